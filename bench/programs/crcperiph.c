/* The CRC rounds of crc.c with every peripheral of the chip at work, as a
   program that uses them all would keep them: timers 0, 1 and 2 counting
   the undivided clock, the watchdog on with a WDR in every round, the UART
   sending at 9600 baud (4 MHz) without a pause, the SPI master (SS, MOSI
   and SCK outputs) sending at its slowest rate without a pause, the ADC converting in free-running
   mode, the analog comparator on, INT0 sensing rising edges and an EEPROM
   read in every round. No interrupt is taken: the program polls.
   With SPI_EACH_ROUND the SPI sends one byte a round instead of one after
   the other (crcperiphspi.c). */
#include <avr/io.h>

#ifndef SPI_EACH_ROUND
#define SPI_EACH_ROUND 0
#endif

static uint8_t sent;

#define START()                                                                                                        \
    (TCCR0 = 1, TCCR1B = 1, TCCR2 = 1, WDTCR = 0x0F, UBRR = 25, UCSRB = (1 << TXEN),                                   \
        DDRB = (1 << PB4) | (1 << PB5) | (1 << PB7), SPCR = (1 << SPE) | (1 << MSTR) | (1 << SPR1) | (1 << SPR0), SPDR = 0, ADMUX = 0,                            \
        ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | 7, ACSR = 0, MCUCR = (1 << ISC01) | (1 << ISC00),            \
        GIMSK = (1 << INT0))
#define EACH_ROUND()                                                                                                   \
    do {                                                                                                               \
        __asm__ volatile("wdr");                                                                                       \
        EEAR = sent & 63;                                                                                              \
        EECR |= (1 << EERE);                                                                                           \
        sent ^= EEDR;                                                                                                  \
        if (SPI_EACH_ROUND && (SPSR & (1 << SPIF)))                                                                    \
            SPDR = sent;                                                                                               \
    } while (0)
#define EACH_BYTE()                                                                                                    \
    do {                                                                                                               \
        if (UCSRA & (1 << UDRE))                                                                                       \
            UDR = ++sent;                                                                                              \
        if (!SPI_EACH_ROUND && (SPSR & (1 << SPIF)))                                                                   \
            SPDR = sent;                                                                                               \
    } while (0)
#include "crc.c"
