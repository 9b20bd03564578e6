/* The benchmark's program with calls and memory traffic, built with
   avr-gcc: rounds of filling 256 bytes from a generator through a pointer,
   copying them, sorting the copy by insertion and a recursive Fibonacci,
   about 100 million cycles in all; the sum in "result", then CLI, SLEEP. */
#include <stdint.h>
#include <string.h>

#define ROUNDS 250

static uint8_t buffer[256];
static uint8_t copy[256];
volatile uint32_t result;

__attribute__((noinline)) static uint16_t fibonacci(uint8_t n)
{
    return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2);
}

__attribute__((noinline)) static void fill(uint8_t* b, uint16_t n, uint32_t* seed)
{
    for (uint16_t i = 0; i < n; ++i) {
        *seed = *seed * 1103515245UL + 12345;
        b[i] = (uint8_t)(*seed >> 16);
    }
}

__attribute__((noinline)) static void sort(uint8_t* b, uint16_t n)
{
    for (uint16_t i = 1; i < n; ++i) {
        uint8_t x = b[i];
        uint16_t j = i;
        while (j > 0 && b[j - 1] > x) {
            b[j] = b[j - 1];
            --j;
        }
        b[j] = x;
    }
}

int main(void)
{
    uint32_t seed = 1, sum = 0;
    for (uint8_t round = 0; round < ROUNDS; ++round) {
        fill(buffer, sizeof buffer, &seed);
        memcpy(copy, buffer, sizeof copy);
        sort(copy, sizeof copy);
        sum += copy[0] + (uint32_t)copy[128] * 256 + copy[255] + fibonacci(14);
    }
    result = sum;
    __asm__ volatile("cli\n\tsleep");
    return 0;
}
