/* CRC: CRC-16-CCITT, CRC-32 and CRC-8 bit by bit over a 128-byte block
   that changes each round. The checksums end in SRAM; then CLI, SLEEP. */
#include <stdint.h>

#define ROUNDS 900

/* What a variant does before the rounds and in each. */
#ifndef START
#define START()
#endif
#ifndef EACH_ROUND
#define EACH_ROUND()
#endif
#ifndef EACH_BYTE
#define EACH_BYTE()
#endif

uint8_t data[128];
volatile uint16_t crc16;
volatile uint32_t crc32;
volatile uint8_t crc8;

int main(void)
{
    START();
    for (uint8_t i = 0; i < 128; ++i)
        data[i] = (uint8_t)(i * 37 + 11);
    for (uint16_t round = 0; round < ROUNDS; ++round) {
        EACH_ROUND();
        uint16_t c = 0xFFFF;
        for (uint8_t i = 0; i < 128; ++i) {
            EACH_BYTE();
            c ^= (uint16_t)data[i] << 8;
            for (uint8_t k = 0; k < 8; ++k)
                c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        }
        crc16 = c;
        uint32_t d = 0xFFFFFFFFUL;
        for (uint8_t i = 0; i < 128; ++i) {
            EACH_BYTE();
            d ^= data[i];
            for (uint8_t k = 0; k < 8; ++k)
                d = (d >> 1) ^ (0xEDB88320UL & -(d & 1));
        }
        crc32 = ~d;
        uint8_t e = 0;
        for (uint8_t i = 0; i < 128; ++i) {
            e ^= data[i];
            for (uint8_t k = 0; k < 8; ++k)
                e = (e & 0x80) ? (uint8_t)((e << 1) ^ 0x07) : (uint8_t)(e << 1);
        }
        crc8 = e;
        data[round & 127] ^= (uint8_t)c;
    }
    __asm__ volatile("cli\n\tsleep");
    for (;;) {
    }
}
