/* A main loop that polls the UART's and the SPI's status flags and writes
   PORTC every round: the UART sending whenever its data register is empty,
   the SPI master sending whenever its transfer is done, a count on the
   port. No interrupt is taken. The count ends in SRAM; then CLI, SLEEP. */
#include <avr/io.h>
#include <stdint.h>

volatile uint16_t rounds;

int main(void)
{
    DDRC = 0xFF;
    UBRR = 25;
    UCSRB = 1 << TXEN;
    DDRB = (1 << PB4) | (1 << PB5) | (1 << PB7);
    SPCR = (1 << SPE) | (1 << MSTR) | (1 << SPR1);
    SPDR = 0;
    uint8_t sent = 0;
    uint16_t n;
    for (n = 0; n < 60000; ++n) {
        if (UCSRA & (1 << UDRE))
            UDR = ++sent;
        if (SPSR & (1 << SPIF))
            SPDR = sent;
        PORTC = (uint8_t)n;
    }
    rounds = n;
    __asm__ volatile("cli\n\tsleep");
    return 0;
}
