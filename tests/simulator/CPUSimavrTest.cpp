// The core against simavr, an independent simulator: avr-gcc-built C
// programs, and random instruction streams compared after every
// instruction. simavr's ATmega16 stands in for the ATmega163 and the
// AT90S8515 (simavr has neither): the same registers, SREG and stack
// pointer places, and SRAM from 0x60. Where the width of the program
// counter counts, a model of simavr's with the chip's program memory
// stands in: the ATmega8 (4K words) for the AT90S8515, the ATmega128 (64K
// words, RAMPZ at the same place) for the ATmega103.

#include "support/AvrTools.h"
#include "support/SimulatedChip.h"
#include "support/Simavr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t SREG = 0x5F, SPL = 0x5D;

// ---------------------------------------------------------------------------
// C programs. Each ends with CLI and SLEEP; its results are in SRAM.

const char* const Prelude = R"(
#include <avr/pgmspace.h>
#include <stdint.h>
#include <string.h>
#define END() __asm__ volatile("cli\n\tsleep")
static uint32_t seed = 12345;
static uint16_t next(void) { seed = seed * 1103515245UL + 12345; return (uint16_t)(seed >> 16); }
)";

struct TProgram {
    const char* Name;
    const char* Source;
};

const TProgram Programs[] = {
    {"Sorting", R"(
int16_t a[40];
uint8_t b[24];
static void insertion(int16_t* v, uint8_t n) {
    for (uint8_t i = 1; i < n; ++i) {
        int16_t x = v[i]; int8_t j = i - 1;
        while (j >= 0 && v[j] > x) { v[j + 1] = v[j]; --j; }
        v[j + 1] = x;
    }
}
static void quick(uint8_t* v, int lo, int hi) {
    if (lo >= hi) return;
    uint8_t p = v[(lo + hi) / 2]; int i = lo, j = hi;
    while (i <= j) {
        while (v[i] < p) ++i;
        while (v[j] > p) --j;
        if (i <= j) { uint8_t t = v[i]; v[i] = v[j]; v[j] = t; ++i; --j; }
    }
    quick(v, lo, j); quick(v, i, hi);
}
int main(void) {
    for (uint8_t i = 0; i < 40; ++i) a[i] = (int16_t)next();
    for (uint8_t i = 0; i < 24; ++i) b[i] = (uint8_t)next();
    insertion(a, 40);
    quick(b, 0, 23);
    END();
}
)"},
    {"Crc", R"(
uint8_t data[64];
uint16_t crc16;
uint32_t crc32;
uint8_t crc8;
int main(void) {
    for (uint8_t i = 0; i < 64; ++i) data[i] = (uint8_t)next();
    uint16_t c = 0xFFFF;
    for (uint8_t i = 0; i < 64; ++i) {
        c ^= (uint16_t)data[i] << 8;
        for (uint8_t k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    }
    crc16 = c;
    uint32_t d = 0xFFFFFFFFUL;
    for (uint8_t i = 0; i < 64; ++i) {
        d ^= data[i];
        for (uint8_t k = 0; k < 8; ++k) d = (d >> 1) ^ (0xEDB88320UL & -(d & 1));
    }
    crc32 = ~d;
    uint8_t e = 0;
    for (uint8_t i = 0; i < 64; ++i) {
        e ^= data[i];
        for (uint8_t k = 0; k < 8; ++k) e = (e & 0x80) ? (uint8_t)((e << 1) ^ 0x07) : (uint8_t)(e << 1);
    }
    crc8 = e;
    END();
}
)"},
    {"Arithmetic", R"(
volatile uint8_t u8[8];
volatile int8_t s8[8];
volatile uint16_t u16[8];
volatile int16_t s16[8];
volatile uint32_t u32[8];
volatile int32_t s32[8];
int main(void) {
    uint8_t a = (uint8_t)next(), b = (uint8_t)next();
    u8[0] = a + b; u8[1] = a - b; u8[2] = a & b; u8[3] = a | b; u8[4] = a ^ b; u8[5] = a >> 3;
    u8[6] = (uint8_t)(a << 2); u8[7] = a > b;
    s8[0] = (int8_t)a >> 2; s8[1] = -(int8_t)b; s8[2] = (int8_t)a < (int8_t)b; s8[3] = ~a;
    uint16_t c = next(), d = next();
    u16[0] = c + d; u16[1] = c - d; u16[2] = c >> 5; u16[3] = c << 3; u16[4] = c > d; u16[5] = c ^ d;
    s16[0] = (int16_t)c >> 4; s16[1] = (int16_t)c < (int16_t)d; s16[2] = -(int16_t)d;
    uint32_t e = ((uint32_t)next() << 16) | next(), f = ((uint32_t)next() << 16) | next();
    u32[0] = e + f; u32[1] = e - f; u32[2] = e >> 7; u32[3] = e << 9; u32[4] = e > f; u32[5] = e & ~f;
    s32[0] = (int32_t)e >> 11; s32[1] = (int32_t)e < (int32_t)f; s32[2] = -(int32_t)f;
    for (uint8_t i = 0; i < 30; ++i) { e = (e << 1) | (e >> 31); f += e; }
    u32[6] = e; u32[7] = f;
    END();
}
)"},
    {"MultiplyDivide", R"(
volatile uint8_t m8[4];
volatile uint16_t m16[6];
volatile int16_t q16[4];
volatile uint32_t m32[6];
volatile int32_t q32[4];
int main(void) {
    for (uint8_t round = 0; round < 4; ++round) {
        uint8_t a = (uint8_t)next() | 1, b = (uint8_t)next() | 1;
        m8[0] = a * b; m8[1] = a / b; m8[2] = a % b; m8[3] = (uint8_t)((uint16_t)a * b >> 8);
        uint16_t c = next(), d = next() | 1;
        m16[0] = c * d; m16[1] = c / d; m16[2] = c % d; m16[3] = (uint16_t)((uint32_t)c * d >> 16);
        m16[4] = c / 10; m16[5] = c % 7;
        q16[0] = (int16_t)c / (int16_t)(d | 0x8000); q16[1] = (int16_t)c % 13; q16[2] = (int16_t)c * -3;
        uint32_t e = ((uint32_t)next() << 16) | next(), f = (((uint32_t)next() << 8) | next()) | 1;
        m32[0] = e * f; m32[1] = e / f; m32[2] = e % f; m32[3] = e / 1000; m32[4] = e % 1000; m32[5] = e * 10;
        q32[0] = (int32_t)e / -(int32_t)f; q32[1] = (int32_t)e % 77; q32[2] = (int32_t)e * -5;
    }
    END();
}
)"},
    {"Recursion", R"(
volatile uint16_t fib;
volatile uint32_t fact;
volatile uint16_t ack;
volatile uint8_t depth, hanoi;
static uint16_t fibonacci(uint8_t n) { return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2); }
static uint32_t factorial(uint8_t n) { return n ? n * factorial(n - 1) : 1; }
static uint16_t ackermann(uint16_t m, uint16_t n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}
static void move(uint8_t n, uint8_t from, uint8_t to, uint8_t via) {
    if (n == 0) return;
    move(n - 1, from, via, to); ++hanoi; move(n - 1, via, to, from);
}
int main(void) {
    fib = fibonacci(15);
    fact = factorial(12);
    ack = ackermann(2, 3);
    move(6, 1, 3, 2);
    END();
}
)"},
    {"PointersAndTables", R"(
static const uint8_t squares[16] PROGMEM = {0,1,4,9,16,25,36,49,64,81,100,121,144,169,196,225};
static const uint16_t powers[8] PROGMEM = {1,3,9,27,81,243,729,2187};
static const char text[] PROGMEM = "the table in program memory";
struct item { uint8_t key; uint16_t value; struct item* next; };
struct item items[6];
volatile uint16_t sums[4];
char copy[32];
static uint16_t add(uint16_t a, uint16_t b) { return a + b; }
static uint16_t sub(uint16_t a, uint16_t b) { return a - b; }
static uint16_t (*const ops[2])(uint16_t, uint16_t) = {add, sub};
int main(void) {
    uint16_t s = 0;
    for (uint8_t i = 0; i < 16; ++i) s += pgm_read_byte(&squares[i]);
    sums[0] = s;
    s = 0;
    for (uint8_t i = 0; i < 8; ++i) s ^= pgm_read_word(&powers[i]);
    sums[1] = s;
    strcpy_P(copy, text);
    for (uint8_t i = 0; i < 6; ++i) { items[i].key = i; items[i].value = next(); items[i].next = i ? &items[i - 1] : 0; }
    s = 0;
    for (struct item* p = &items[5]; p; p = p->next) s = ops[p->key & 1](s, p->value);
    sums[2] = s;
    sums[3] = strlen(copy);
    END();
}
)"},
};

// Programs larger than half the program memory of the AT90S8515: avr-gcc
// links them with calls and jumps that reach their targets across the end
// of program memory.
const TProgram AcrossTheEnd = {"FloatsAndLongDivision", R"(
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
char text[96];
volatile double in = 0.7, y;
volatile uint64_t a = 0x123456789ABCDEFULL, b = 0x12345ULL, q, r;
int main(void) {
    double x = in;
    y = sin(x) + cos(x) * exp(x) - log(x + 2) + atan2(x, 3.0) + pow(x, 1.5);
    q = a / b; r = a % b;
    sprintf(text, "%f %e %lu", y, x / 7.0, (unsigned long)(q >> 8));
    y += strtod("12.5e-1", 0);
    END();
}
)"};

// A table above 64 KB of the ATmega103's program memory, read with ELPM at
// RAMPZ:Z (66,000 bytes of padding come before it: -fno-toplevel-reorder
// keeps the order). At 0x0F00 the table's 64 KB page, at 0x0F01 whether
// every byte read is the table's.
const TProgram FarTable = {"FarTable", R"(
const uint8_t pad1[22000] PROGMEM = {1};
const uint8_t pad2[22000] PROGMEM = {2};
const uint8_t pad3[22000] PROGMEM = {3};
#define TABLE {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7, 9, 5}
const uint8_t table[32] PROGMEM = TABLE;
static const uint8_t expected[32] = TABLE;
uint8_t copy[32];
volatile uint16_t sum;
int main(void) {
    const uint_farptr_t p = pgm_get_far_address(table);
    uint8_t same = 1;
    uint16_t s = 0;
    for (uint8_t i = 0; i < 32; ++i) {
        copy[i] = pgm_read_byte_far(p + i);
        s += copy[i];
        same &= copy[i] == expected[i];
    }
    sum = s + pgm_read_byte_far(pgm_get_far_address(pad3)) + pgm_read_byte_far(pgm_get_far_address(pad1));
    *(volatile uint8_t*)0x0F00 = (uint8_t)(p >> 16);
    *(volatile uint8_t*)0x0F01 = same;
    END();
}
)"};

struct TBuildCase {
    const TProgram* Program;
    const char* Mcu;    // avr-gcc's chip
    const char* Chip;   // the chip description the core runs it on
    const char* Simavr; // simavr's chip
    const char* Optimisation;
    std::vector<std::string> Flags = {};
    // The SRAM compared from here (simavr's ATmega128 has I/O registers
    // up to 0xFF; the build puts its data from 0x100).
    std::uint32_t SRAMStart = 0x60;
    // A larger chip of simavr's, whose program counter does not wrap where
    // the chip's does: the build must not get to its SLEEP there.
    const char* Wider = nullptr;
    // Bytes the program leaves at addresses: {address, value}.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> Results = {};
};

void PrintTo(const TBuildCase& c, std::ostream* os) { *os << c.Program->Name << " " << c.Mcu << " " << c.Optimisation; }

std::vector<TBuildCase> BuildCases()
{
    std::vector<TBuildCase> cases;
    for (const TProgram& p : Programs)
        for (const char* opt : {"-Os", "-O2"}) {
            cases.push_back({&p, "atmega163", "ATmega163", "atmega16", opt});
            cases.push_back({&p, "at90s8515", "AT90S8515", "atmega16", opt});
        }
    for (const char* opt : {"-Os", "-O0"})
        cases.push_back({&AcrossTheEnd, "at90s8515", "AT90S8515", "atmega8", opt,
            {"-Wl,-u,vfprintf", "-lprintf_flt", "-lm"}, 0x60, "atmega16"});
    for (const char* opt : {"-Os", "-O2"})
        cases.push_back({&FarTable, "atmega103", "ATmega103", "atmega128", opt,
            {"-fno-toplevel-reorder", "-Wl,--section-start=.data=0x800100"}, 0x100, nullptr, {{0x0F00, 1}, {0x0F01, 1}}});
    return cases;
}

std::string Hex2(unsigned v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

class CPUSimavrPrograms : public ::testing::TestWithParam<TBuildCase> {};

TEST_P(CPUSimavrPrograms, EndInTheSameState)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TBuildCase& c = GetParam();
    std::vector<std::string> flags = {c.Optimisation, "-std=gnu99"};
    flags.insert(flags.end(), c.Flags.begin(), c.Flags.end());
    const TAvrBuild build = BuildAvr("t.c", std::string(Prelude) + c.Program->Source, c.Mcu, flags);
    ASSERT_TRUE(build.Ok) << build.Errors;
    if (c.Wider) {
        TSimavr wider(c.Wider);
        ASSERT_TRUE(wider.Ok());
        ASSERT_TRUE(wider.LoadHex(build.Hex));
        EXPECT_FALSE(wider.RunUntilSleep(20000000)) << "the build does not rely on the wrap-around";
    }

    TSimulatedChip chip(c.Chip);
    ASSERT_TRUE(chip.Loaded());
    chip.LoadImage(build.Flash);
    ASSERT_EQ(chip.RunUntilSleep(20000000), std::nullopt);

    TSimavr sim(c.Simavr);
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    ASSERT_TRUE(sim.RunUntilSleep(20000000));
    const TSimavrState s = sim.State();

    const std::vector<std::uint8_t>& data = chip.Model.SRAM.Data;
    // simavr counts every instruction these programs use as the data sheets
    // do (CALL 4 cycles, LDS and STS 2, skips over two words 2 more).
    EXPECT_EQ(chip.CPU.CycleCounter, static_cast<std::int64_t>(s.Cycles));
    EXPECT_EQ(chip.CPU.PC, s.Pc);
    EXPECT_EQ(chip.CPU.GetSP(), s.Sp);
    EXPECT_EQ(Hex2(chip.CPU.GetSREG()), Hex2(s.Sreg));
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(Hex2(data[static_cast<std::size_t>(r)]), Hex2(s.Regs[r])) << "r" << r;
    // The SRAM of the smaller chip.
    for (std::size_t a = c.SRAMStart; a < data.size(); ++a)
        ASSERT_EQ(Hex2(data[a]), Hex2(s.Data.at(a))) << "SRAM 0x" << std::hex << a;
    for (const auto& [address, value] : c.Results)
        EXPECT_EQ(Hex2(data.at(address)), Hex2(value)) << "at 0x" << std::hex << address;

    // Runs of instructions end where single steps end.
    TSimulatedChip runs(c.Chip);
    runs.LoadImage(build.Flash);
    ASSERT_EQ(runs.RunUntilSleep(20000000, true), std::nullopt);
    EXPECT_EQ(runs.CPU.CycleCounter, chip.CPU.CycleCounter);
    EXPECT_EQ(runs.CPU.PC, chip.CPU.PC);
    EXPECT_EQ(runs.Model.SRAM.Data, data);
    EXPECT_EQ(runs.Model.SRAM.LastAccess, chip.Model.SRAM.LastAccess);
}

INSTANTIATE_TEST_SUITE_P(Builds, CPUSimavrPrograms, ::testing::ValuesIn(BuildCases()),
    [](const ::testing::TestParamInfo<TBuildCase>& info) {
        std::string name = std::string(info.param.Program->Name) + "_" + info.param.Mcu + "_" +
                           (info.param.Optimisation + 1);
        return name;
    });

// ---------------------------------------------------------------------------
// Random instruction streams without I/O, compared after every instruction.

// A piece of a stream: one instruction, or a few that belong together (a
// pointer loaded right before its access). Jumps and branches land on the
// start of a piece.
struct TPiece {
    std::vector<std::uint16_t> Words;
    enum { Plain, Branch, Jump } Kind = Plain;
    std::size_t Target = 0; // piece index for a branch or jump
};

class TStream {
public:
    explicit TStream(unsigned seed) : Random(seed) {}

    std::vector<std::uint16_t> Make(std::size_t pieces)
    {
        std::vector<TPiece> stream;
        // SREG: C, Z, H and T at random, S = N xor V as every flag group leaves
        // it (the multiplications make S N xor V again, simavr leaves it).
        const unsigned n = Bit(), v = Bit();
        const unsigned sreg = (Random() & 0x63) | n << 2 | v << 3 | (n ^ v) << 4;
        stream.push_back({{Ldi(16, sreg), static_cast<std::uint16_t>(0xBE0F | 0x0000)}}); // out 0x3F, r16
        stream.back().Words[1] = 0xBF0F;
        stream.push_back({{Ldi(16, Random() & 0xFF)}});
        std::size_t pushes = 0;
        while (stream.size() < pieces) {
            const unsigned kind = Random() % 100;
            if (kind < 8) {
                TPiece p;
                p.Kind = Random() % 3 ? TPiece::Branch : TPiece::Jump;
                p.Target = stream.size() + 1 + Random() % 4;
                stream.push_back(p);
            } else if (kind < 20) {
                stream.push_back(Memory());
            } else if (kind < 22 && pushes < 24) {
                ++pushes;
                stream.push_back({{static_cast<std::uint16_t>(0x920F | Reg() << 4),
                    static_cast<std::uint16_t>(0x900F | Reg() << 4)}});
            } else {
                std::uint16_t word = Single();
                // simavr takes ADIW and SBIW whose constant has the low bits
                // 1100 to 1111 and the high bits 00 for two-word instructions
                // when it skips them (it tests the mask of JMP and CALL one bit
                // short); a skip is never followed by one.
                while (!stream.empty() && !stream.back().Words.empty() && IsSkip(stream.back().Words.back()) && (word & 0xFC0F) >= 0x940C &&
                       (word & 0xFC0F) <= 0x940F && (word & 0xFE00) == 0x9600)
                    word = Single();
                stream.push_back({{word}});
            }
        }
        stream.push_back({{0x94F8}}); // cli
        stream.push_back({{0x9588}}); // sleep
        stream.push_back({{0x0000}});
        // Word addresses of the pieces, then the branch offsets.
        std::vector<std::size_t> start(stream.size() + 1, 0);
        for (std::size_t i = 0; i < stream.size(); ++i)
            start[i + 1] = start[i] + std::max<std::size_t>(stream[i].Words.size(), 1);
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i < stream.size(); ++i) {
            TPiece& p = stream[i];
            if (p.Kind != TPiece::Plain) {
                const std::size_t target = std::min(p.Target, stream.size() - 3);
                const int k = static_cast<int>(start[target]) - static_cast<int>(start[i]) - 1;
                if (p.Kind == TPiece::Jump)
                    p.Words = {static_cast<std::uint16_t>(0xC000 | (k & 0x0FFF))};
                else
                    p.Words = {static_cast<std::uint16_t>((Random() % 2 ? 0xF000 : 0xF400) | (k & 0x7F) << 3 |
                                                          (Random() % 8))};
            }
            words.insert(words.end(), p.Words.begin(), p.Words.end());
        }
        return words;
    }

private:
    static bool IsSkip(std::uint16_t w)
    {
        return (w & 0xFC00) == 0x1000 || (w & 0xFC08) == 0xFC00;
    }
    unsigned Bit() { return Random() & 1; }
    unsigned Reg() { return Random() % 32; }
    static std::uint16_t Ldi(unsigned d, unsigned k)
    {
        return static_cast<std::uint16_t>(0xE000 | (k & 0xF0) << 4 | (d - 16) << 4 | (k & 0x0F));
    }
    static std::uint16_t TwoRegisters(std::uint16_t op, unsigned d, unsigned r)
    {
        return static_cast<std::uint16_t>(op | d << 4 | (r & 0x0F) | (r & 0x10) << 5);
    }

    std::uint16_t Single()
    {
        static const std::uint16_t twoRegisters[] = {0x0C00, 0x1C00, 0x1800, 0x0800, 0x2000, 0x2800, 0x2400,
            0x2C00, 0x1400, 0x0400, 0x1000, 0x9C00};
        static const std::uint16_t immediates[] = {0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0xE000};
        static const std::uint16_t oneRegister[] = {0x9400, 0x9401, 0x9402, 0x9403, 0x9405, 0x9406, 0x9407, 0x940A};
        static const std::uint16_t multiplies[] = {0x0300, 0x0308, 0x0380, 0x0388};
        static const unsigned sregBits[] = {0, 1, 5, 6}; // C, Z, H, T
        const unsigned k = Random() & 0xFF;
        switch (Random() % 12) {
        case 0:
        case 1:
        case 2: return TwoRegisters(twoRegisters[Random() % 12], Reg(), Reg());
        case 3:
        case 4: return static_cast<std::uint16_t>(immediates[Random() % 6] | (k & 0xF0) << 4 | (Random() % 16) << 4 | (k & 0x0F));
        case 5:
        case 6: return static_cast<std::uint16_t>(oneRegister[Random() % 8] | Reg() << 4);
        case 7: return static_cast<std::uint16_t>((Random() % 2 ? 0x9600 : 0x9700) | (k & 0x30) << 2 | (Random() % 4) << 4 | (k & 0x0F));
        case 8:
            return static_cast<std::uint16_t>(Random() % 2 ? 0x0100 | (Random() % 256)
                                                          : multiplies[Random() % 4] | (Random() % 8) << 4 | Random() % 8);
        case 9: return static_cast<std::uint16_t>(0x0200 | (Random() % 256));
        case 10: return static_cast<std::uint16_t>((Random() % 2 ? 0x9408 : 0x9488) | sregBits[Random() % 4] << 4);
        default: {
            static const std::uint16_t bitOps[] = {0xF800, 0xFA00, 0xFC00, 0xFE00};
            return static_cast<std::uint16_t>(bitOps[Random() % 4] | Reg() << 4 | Random() % 8);
        }
        }
    }

    // A pointer loaded into X, Y or Z (low byte first), then an access of
    // SRAM from 0x100 to 0x2FF; or LDS and STS there.
    TPiece Memory()
    {
        const unsigned address = 0x100 + Random() % 0x1C0;
        const unsigned form = Random() % 4;
        if (form == 0) {
            const bool store = Random() % 2;
            return {{static_cast<std::uint16_t>((store ? 0x9200 : 0x9000) | Reg() << 4), static_cast<std::uint16_t>(address)}};
        }
        const unsigned pointer = form == 1 ? 26 : form == 2 ? 28 : 30;
        unsigned d = Reg();
        while (d == pointer || d == pointer + 1)
            d = Reg();
        const bool store = Random() % 2;
        std::uint16_t access = 0;
        switch (Random() % 4) {
        case 0: // plain
            access = pointer == 26 ? (store ? 0x920C : 0x900C) : static_cast<std::uint16_t>((store ? 0x8200 : 0x8000) | (pointer == 28 ? 8 : 0));
            break;
        case 1: // post-increment
            access = static_cast<std::uint16_t>((store ? 0x9200 : 0x9000) | (pointer == 26 ? 0xD : pointer == 28 ? 0x9 : 0x1));
            break;
        case 2: // pre-decrement
            access = static_cast<std::uint16_t>((store ? 0x9200 : 0x9000) | (pointer == 26 ? 0xE : pointer == 28 ? 0xA : 0x2));
            break;
        default: { // displacement (X has none: plain)
            const unsigned q = Random() % 64;
            access = pointer == 26 ? (store ? 0x920C : 0x900C)
                                   : static_cast<std::uint16_t>((store ? 0x8200 : 0x8000) | (pointer == 28 ? 8 : 0) |
                                                                (q & 7) | (q & 0x18) << 7 | (q & 0x20) << 8);
        }
        }
        access = static_cast<std::uint16_t>(access | d << 4);
        return {{Ldi(pointer, address & 0xFF), Ldi(pointer + 1, address >> 8), access}};
    }

    std::mt19937 Random;
};

// "" when the core's bytes from..to equal simavr's, else the first that differs.
std::string FirstDifference(const std::vector<std::uint8_t>& ours, const std::uint8_t* theirs, std::size_t from,
    std::size_t to)
{
    for (std::size_t a = from; a < to; ++a)
        if (ours[a] != theirs[a])
            return "data 0x" + Hex2(static_cast<unsigned>(a >> 8)) + Hex2(a & 0xFF) + ": " + Hex2(ours[a]) +
                   " against simavr's " + Hex2(theirs[a]);
    return "";
}

TEST(CPUSimavrStreams, RandomInstructionsAgreeAfterEveryInstruction)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    TSimulatedChip chip("ATmega163");
    ASSERT_TRUE(chip.Loaded());
    std::size_t compared = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("stream " + std::to_string(seed));
        TStream stream(seed);
        const std::vector<std::uint16_t> words = stream.Make(300);
        std::mt19937 random(seed * 7919);

        chip.LoadProgram(words);
        TSimavr sim("atmega16");
        ASSERT_TRUE(sim.Ok());
        sim.LoadWords(words);
        std::vector<std::uint8_t>& data = chip.Model.SRAM.Data;
        std::fill(data.begin(), data.end(), 0);
        for (std::uint16_t a = 0; a < 32; ++a)
            data[a] = static_cast<std::uint8_t>(random());
        for (std::uint16_t a = 0x100; a < 0x300; ++a)
            data[a] = static_cast<std::uint8_t>(random());
        data[SPL] = 0xFF;
        data[SPL + 1] = 0x03;
        for (std::uint16_t a = 0; a < 0x300; ++a)
            if (a < 32 || a >= 0x100 || a == SPL || a == SPL + 1)
                sim.SetData(a, data[a]);

        for (int step = 0; step < 2000; ++step) {
            const std::uint32_t pc = chip.CPU.PC;
            const std::uint16_t word = words.at(pc);
            std::optional<std::string> error;
            try {
                chip.CPU.RunInstruction();
            } catch (const EAVRMessage& e) {
                error = e.Message;
            }
            ASSERT_EQ(error, std::nullopt) << "at 0x" << std::hex << pc;
            const bool running = sim.Step();
            const TSimavrState s = sim.State();
            ++compared;
            const std::string where = "after the word " + Hex2(word >> 8) + Hex2(word & 0xFF) + " at " + std::to_string(pc);
            ASSERT_EQ(chip.CPU.PC, s.Pc) << where;
            ASSERT_EQ(chip.CPU.CycleCounter, static_cast<std::int64_t>(s.Cycles)) << where;
            ASSERT_EQ(Hex2(chip.CPU.GetSREG()), Hex2(s.Sreg)) << where;
            ASSERT_EQ(chip.CPU.GetSP(), s.Sp) << where;
            ASSERT_EQ(FirstDifference(data, s.Regs, 0, 32), "") << where;
            ASSERT_EQ(FirstDifference(data, s.Data.data(), 0x60, data.size()), "") << where;
            if (chip.CPU.Opcode == 0x9588)
                break;
            ASSERT_TRUE(running);
        }
        ASSERT_EQ(chip.CPU.Opcode, 0x9588);
    }
    EXPECT_GT(compared, 25000u);
}

} // namespace
