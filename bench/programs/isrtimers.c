/* Interrupts about every 100 cycles from two timers: Timer 0 overflowing
   at CK/8 (every 2,048 cycles) and Timer 2 clearing on compare at CK/1
   (OCR2 = 107: every 108 cycles), each handler counting in SRAM, while the
   main loop sums an array and polls the UART's status (nothing arrives).
   The counts and the sum end in SRAM; then CLI, SLEEP. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

volatile uint16_t overflows, matches;
volatile uint32_t total;
static uint8_t values[32];

ISR(TIMER0_OVF_vect) { ++overflows; }
ISR(TIMER2_COMP_vect) { ++matches; }

int main(void)
{
    for (uint8_t i = 0; i < sizeof values; ++i)
        values[i] = (uint8_t)(i * 37 + 5);
    UBRR = 25;
    UCSRB = 1 << TXEN;
    TCCR0 = 2;
    OCR2 = 107;
    TCCR2 = (1 << CTC2) | 1;
    TIMSK = (1 << TOIE0) | (1 << OCIE2);
    sei();
    uint32_t sum = 0;
    while (matches < 60000) {
        for (uint8_t i = 0; i < sizeof values; ++i)
            sum += values[i];
        if (UCSRA & (1 << RXC))
            sum += UDR;
    }
    total = sum;
    __asm__ volatile("cli\n\tsleep");
    return 0;
}
