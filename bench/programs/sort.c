/* Sorting: an insertion sort of 16-bit numbers and a quicksort of bytes,
   on pseudo-random data made anew each round. The sums of the sorted
   arrays end in SRAM; then CLI, SLEEP. */
#include <stdint.h>

#define ROUNDS 800

static uint32_t seed = 12345;
static uint16_t next(void)
{
    seed = seed * 1103515245UL + 12345;
    return (uint16_t)(seed >> 16);
}

int16_t a[64];
uint8_t b[96];
volatile uint16_t check;

static void insertion(int16_t* v, uint8_t n)
{
    for (uint8_t i = 1; i < n; ++i) {
        int16_t x = v[i];
        int8_t j = i - 1;
        while (j >= 0 && v[j] > x) {
            v[j + 1] = v[j];
            --j;
        }
        v[j + 1] = x;
    }
}

static void quick(uint8_t* v, int lo, int hi)
{
    if (lo >= hi)
        return;
    uint8_t p = v[(lo + hi) / 2];
    int i = lo, j = hi;
    while (i <= j) {
        while (v[i] < p)
            ++i;
        while (v[j] > p)
            --j;
        if (i <= j) {
            uint8_t t = v[i];
            v[i] = v[j];
            v[j] = t;
            ++i;
            --j;
        }
    }
    quick(v, lo, j);
    quick(v, i, hi);
}

int main(void)
{
    uint16_t sum = 0;
    for (uint16_t round = 0; round < ROUNDS; ++round) {
        for (uint8_t i = 0; i < 64; ++i)
            a[i] = (int16_t)next();
        for (uint8_t i = 0; i < 96; ++i)
            b[i] = (uint8_t)next();
        insertion(a, 64);
        quick(b, 0, 95);
        sum += (uint16_t)a[7] + b[50];
    }
    check = sum;
    __asm__ volatile("cli\n\tsleep");
    for (;;) {
    }
}
