/* 32-bit arithmetic with calls: multiplication, division, remainder,
   shifts and a square root in functions that are called, not inlined, on
   numbers of a 32-bit generator. The results end in SRAM; then CLI,
   SLEEP. */
#include <stdint.h>

#define ROUNDS 24000

static uint32_t state = 1;

__attribute__((noinline)) static uint32_t next(void)
{
    state = state * 1664525UL + 1013904223UL;
    return state;
}

__attribute__((noinline)) static uint32_t mix(uint32_t a, uint32_t b)
{
    return (a * b) ^ (a >> 7) ^ (b << 3);
}

__attribute__((noinline)) static int32_t divide(int32_t a, int32_t b)
{
    return b ? a / b + a % b : a;
}

__attribute__((noinline)) static uint16_t root(uint32_t x)
{
    uint32_t r = 0, bit = 1UL << 30;
    while (bit > x)
        bit >>= 2;
    while (bit) {
        if (x >= r + bit) {
            x -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return (uint16_t)r;
}

volatile uint32_t total;
volatile int32_t quotients;
volatile uint16_t roots;

int main(void)
{
    uint32_t t = 0;
    int32_t q = 0;
    uint16_t s = 0;
    for (uint16_t round = 0; round < ROUNDS; ++round) {
        const uint32_t a = next(), b = next();
        t += mix(a, b);
        q += divide((int32_t)a, (int32_t)(b >> 12) - 0x40000);
        s += root(a);
    }
    total = t;
    quotients = q;
    roots = s;
    __asm__ volatile("cli\n\tsleep");
    for (;;) {
    }
}
