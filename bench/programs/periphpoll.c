/* Every peripheral at work and polled, a port written every round: timers
   0, 1 and 2 counting the undivided clock, the watchdog on with a WDR each
   round, the UART sending whenever its data register is empty, the SPI
   master sending whenever its transfer is done, the ADC free running (each
   result summed and its flag cleared), Timer 1's overflow flag counted and
   cleared, Timer 0's count read, PORTC written. No interrupt is taken. The
   sums end in SRAM; then CLI, SLEEP. PORTC_DIRECTION is DDRC's value
   (periphpollin.c makes PORTC a port of inputs and runs the loop longer). */
#include <avr/io.h>
#include <stdint.h>

#ifndef PORTC_DIRECTION
#define PORTC_DIRECTION 0xFF
#endif
/* How many times the loop's 50,000 rounds run. */
#ifndef PASSES
#define PASSES 1
#endif

volatile uint32_t results;
volatile uint16_t overflows;
volatile uint8_t counted;

int main(void)
{
    DDRC = PORTC_DIRECTION;
    TCCR0 = 1;
    TCCR1B = 1;
    TCCR2 = 1;
    WDTCR = 0x0F;
    UBRR = 25;
    UCSRB = 1 << TXEN;
    DDRB = (1 << PB4) | (1 << PB5) | (1 << PB7);
    SPCR = (1 << SPE) | (1 << MSTR) | (1 << SPR1);
    SPDR = 0;
    ADMUX = 0;
    ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | 7;
    uint8_t sent = 0, t0 = 0;
    uint16_t ovf = 0;
    uint32_t sum = 0;
    for (uint8_t pass = 0; pass < PASSES; ++pass)
    for (uint16_t n = 0; n < 50000; ++n) {
        __asm__ volatile("wdr");
        if (UCSRA & (1 << UDRE))
            UDR = ++sent;
        if (SPSR & (1 << SPIF))
            SPDR = sent;
        if (ADCSR & (1 << ADIF)) {
            sum += ADC;
            ADCSR |= 1 << ADIF;
        }
        if (TIFR & (1 << TOV1)) {
            ++ovf;
            TIFR = 1 << TOV1;
        }
        t0 ^= TCNT0;
        PORTC = (uint8_t)n;
    }
    results = sum;
    overflows = ovf;
    counted = t0;
    __asm__ volatile("cli\n\tsleep");
    return 0;
}
