/* A 32-bit LCG through calls while timers 0, 1 and 2 count the undivided
   clock and the watchdog runs (a WDR each round), PORTB, a port of inputs,
   written every round. No interrupt is taken. x ends in SRAM; then CLI,
   SLEEP. */
#include <avr/io.h>
#include <stdint.h>

volatile uint32_t result;

static uint32_t __attribute__((noinline)) multiply(uint32_t x) { return x * 1664525u; }
static uint32_t __attribute__((noinline)) next(uint32_t x) { return multiply(x) + 1013904223u; }

int main(void)
{
    TCCR0 = 1;
    TCCR1B = 1;
    TCCR2 = 1;
    WDTCR = 0x0F;
    DDRB = 0;
    uint32_t x = 1;
    for (uint32_t n = 0; n < 300000; ++n) {
        __asm__ volatile("wdr");
        x = next(x);
        PORTB = (uint8_t)x;
    }
    result = x;
    __asm__ volatile("cli\n\tsleep");
    return 0;
}
