/* A 32-bit LCG loop with Timer 0 counting, Timer 1 clearing on compare
   (OCR1A = 999), the ADC free running and the UART sending a byte whenever
   its data register is empty: what a program that keeps its peripherals
   busy in the background does while it computes. No interrupt is taken.
   The state ends in SRAM; then CLI, SLEEP. */
#include <avr/io.h>
#include <stdint.h>

volatile uint32_t state;

int main(void)
{
    TCCR0 = 1;
    OCR1A = 999;
    TCCR1B = (1 << CTC1) | 1;
    ADMUX = 0;
    ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | 7;
    UBRR = 25;
    UCSRB = 1 << TXEN;
    uint32_t x = 1;
    uint8_t sent = 0;
    for (uint32_t i = 0; i < 200000; ++i) {
        x = x * 1664525UL + 1013904223UL;
        if (UCSRA & (1 << UDRE))
            UDR = ++sent;
    }
    state = x;
    __asm__ volatile("cli\n\tsleep");
    return 0;
}
