// One instruction at a time on the ATmega163's description: registers and
// memory before, the words (assembled by avr-as), then registers, SREG,
// memory, the program counter, the cycles and the last-access mark after.
// Every byte of the data space that a row does not name must be unchanged.

#include "support/AvrTools.h"
#include "support/SimulatedChip.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each row of Cases is a complete small experiment. RowWords assembles the rows once and hands
// each test its own sixteen words, found by the row's name. The test loads them into a new chip,
// sets the stack pointer, the row's bytes and SREG in that order, and then copies the whole data
// space. It writes the row's expected changes into the copy, runs one instruction and compares the
// chip with the copy. A stray write is therefore caught as surely as a missing one, provided the
// copy is taken after the setup and before the run.
constexpr std::uint32_t SREG = 0x5F, SPL = 0x5D, SPH = 0x5E;
// SREG bits.
constexpr std::uint8_t C = 0x01, Z = 0x02, N = 0x04, V = 0x08, S = 0x10, H = 0x20, T = 0x40, I = 0x80;

using TBytes = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// Rows are filled in by position, so the order of the members is part of the table's format. In
// AddPlain the numbers after {{1, 0x08}} are Sreg 0, Pc 1, Cycles 1 and LastAccess 1. A member
// added anywhere but at the end shifts the meaning of the existing rows.
struct TCase {
    // Must be unique: the test finds its row by this text and would take the first of two equal
    // names. It also becomes part of the gtest name, so it is limited to characters gtest accepts
    // there.
    std::string Name;
    // Only the first instruction is run. What follows it is there to be skipped or to be read by
    // LPM, and the whole must fit in 16 words. Jump operands are in bytes while Pc is in words:
    // "jmp 0x10" ends at Pc 8.
    std::string Asm;     // lines separated by ';', no labels
    // Written after the default stack pointer, so a row can set its own, as Pop does with 0x45E. A
    // value for SREG here would be lost, since SregBefore is written later.
    TBytes Before;       // data-space bytes (registers are addresses 0 to 31)
    std::uint8_t SregBefore = 0;
    // A result equal to the old value may be left out: MulsOfMinusOnes gives 0x0001 and names only
    // r0, because r1 was 0 and stays 0. SREG belongs in Sreg, which overrides an entry for it
    // here.
    TBytes After;        // bytes that change
    std::uint8_t Sreg = 0;
    // A word address, with the instruction itself at 0. "brne .+4" when taken gives 0 + 1 + 2 = 3,
    // and a two-word instruction that does not jump gives 2.
    std::uint32_t Pc = 1; // after the instruction
    int Cycles = 1;
    // A data-space address, or -1 when the instruction leaves no mark. Results that the core
    // stores directly leave none, so MOV marks its register while MOVW expects -1. Where two bytes
    // are written with marks, the second one counts: ADIW on r24 expects 25, and RCALL expects
    // 0x45E, the lower of its two stack bytes.
    std::int32_t LastAccess = -1;
};

// gtest finds this by its name and argument type and uses it in failure messages; without it a row
// would be printed as raw bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name << ": " << c.Asm; }

// Two bytes of a 16-bit value at a low address (pointer registers, SP).
TBytes Word(std::uint32_t low, unsigned value)
{
    // Low byte first: Word(26, 0x100) gives {26, 0x00} and {27, 0x01}. The casts drop whatever
    // lies above 16 bits.
    return {{low, static_cast<std::uint8_t>(value)}, {low + 1, static_cast<std::uint8_t>(value >> 8)}};
}

// Joins two lists for a row, such as a pointer and the byte it points to. The entries are applied
// in order, so if both sides name an address, the right-hand one wins. A bare braced list cannot
// be an operand, which is why the rows spell out TBytes{...}.
TBytes operator+(TBytes a, const TBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Flags are worked out by hand from the operands. AddOverflowToNegative: 0x7F + 0x01 = 0x80
// carries out of bit 3 (H), turns two positive numbers into a negative one (V) and sets bit 7 (N);
// S is N xor V, so it is absent. FmulCarry: 0xC0 * 0xC0 = 0x9000, whose bit 15 goes to C before
// the shift leaves 0x2000, hence r1 = 0x20 and no entry for r0.
const std::vector<TCase> Cases = {
    // ----- add: ADD, ADC
    {"AddPlain", "add r1, r2", {{1, 0x05}, {2, 0x03}}, 0, {{1, 0x08}}, 0, 1, 1, 1},
    {"AddHalfCarry", "add r1, r2", {{1, 0x08}, {2, 0x08}}, 0, {{1, 0x10}}, H, 1, 1, 1},
    {"AddCarryZeroOverflow", "add r1, r2", {{1, 0x80}, {2, 0x80}}, 0, {{1, 0x00}}, C | Z | V | S, 1, 1, 1},
    {"AddOverflowToNegative", "add r1, r2", {{1, 0x7F}, {2, 0x01}}, 0, {{1, 0x80}}, H | V | N, 1, 1, 1},
    {"AdcCarryInKeepsIAndT", "adc r1, r2", {{1, 0xFF}, {2, 0x00}}, I | T | C, {{1, 0x00}}, I | T | H | Z | C, 1, 1, 1},
    {"AddSelfShiftsLeft", "add r1, r1", {{1, 0xC0}}, 0, {{1, 0x80}}, C | N | S, 1, 1, 1},
    // ----- subtract: SUB, SUBI, CP, CPI
    {"SubPlain", "sub r1, r2", {{1, 0x05}, {2, 0x03}}, C | Z, {{1, 0x02}}, 0, 1, 1, 1},
    {"SubBorrow", "sub r1, r2", {{1, 0x03}, {2, 0x05}}, 0, {{1, 0xFE}}, C | H | N | S, 1, 1, 1},
    {"SubOverflow", "sub r1, r2", {{1, 0x80}, {2, 0x01}}, 0, {{1, 0x7F}}, H | V | S, 1, 1, 1},
    {"SubiZero", "subi r16, 0x10", {{16, 0x10}}, 0, {{16, 0x00}}, Z, 1, 1, 16},
    {"CpStoresNothing", "cp r1, r2", {{1, 0x01}, {2, 0x02}}, 0, {}, C | H | N | S, 1, 1, -1},
    {"CpiOverflow", "cpi r16, 0x80", {{16, 0x00}}, 0, {}, C | V | N, 1, 1, -1},
    // ----- subtract with carry: SBC, SBCI, CPC (Z chained)
    {"SbcBorrowIn", "sbc r1, r2", {{1, 0x00}, {2, 0x00}}, C | Z, {{1, 0xFF}}, C | H | N | S, 1, 1, 1},
    {"SbcZeroKeepsZ", "sbc r1, r2", {{1, 0x05}, {2, 0x05}}, Z, {{1, 0x00}}, Z, 1, 1, 1},
    {"SbcZeroWithoutZ", "sbc r1, r2", {{1, 0x05}, {2, 0x05}}, 0, {{1, 0x00}}, 0, 1, 1, 1},
    {"CpcEqualBytesWithoutZ", "cpc r1, r2", {{1, 0x00}, {2, 0x00}}, 0, {}, 0, 1, 1, -1},
    {"CpcEqualBytesWithZ", "cpc r1, r2", {{1, 0x00}, {2, 0x00}}, Z, {}, Z, 1, 1, -1},
    {"SbciHalfBorrow", "sbci r17, 0x01", {{17, 0x10}}, C, {{17, 0x0E}}, H, 1, 1, 17},
    // ----- logic: AND, OR, EOR, ANDI, ORI (V cleared, H and C kept)
    {"AndZeroKeepsHAndC", "and r1, r2", {{1, 0xF0}, {2, 0x0F}}, H | V | C, {{1, 0x00}}, H | Z | C, 1, 1, 1},
    {"OrNegative", "or r1, r2", {{1, 0x80}, {2, 0x01}}, 0, {{1, 0x81}}, N | S, 1, 1, 1},
    {"EorSelfClears", "eor r1, r1", {{1, 0x5A}}, V, {{1, 0x00}}, Z, 1, 1, 1},
    {"AndiMasks", "andi r16, 0x0F", {{16, 0xFF}}, N | S, {{16, 0x0F}}, 0, 1, 1, 16},
    {"OriNegative", "ori r16, 0x80", {{16, 0x00}}, 0, {{16, 0x80}}, N | S, 1, 1, 16},
    // ----- one register: COM, NEG, INC, DEC, shifts, SWAP
    {"ComOfZero", "com r1", {{1, 0x00}}, V, {{1, 0xFF}}, C | N | S, 1, 1, 1},
    {"NegHalfBorrow", "neg r1", {{1, 0x08}}, 0, {{1, 0xF8}}, H | C | N | S, 1, 1, 1},
    {"NegOfMinimum", "neg r1", {{1, 0x80}}, 0, {{1, 0x80}}, V | C | N, 1, 1, 1},
    {"NegOfZero", "neg r1", {{1, 0x00}}, C, {}, Z, 1, 1, 1},
    {"IncOverflowKeepsC", "inc r1", {{1, 0x7F}}, C, {{1, 0x80}}, C | V | N, 1, 1, 1},
    {"IncWraps", "inc r1", {{1, 0xFF}}, 0, {{1, 0x00}}, Z, 1, 1, 1},
    {"DecOverflow", "dec r1", {{1, 0x80}}, 0, {{1, 0x7F}}, V | S, 1, 1, 1},
    {"DecToZero", "dec r1", {{1, 0x01}}, 0, {{1, 0x00}}, Z, 1, 1, 1},
    {"LsrToZero", "lsr r1", {{1, 0x01}}, N, {{1, 0x00}}, C | Z | V | S, 1, 1, 1},
    {"RorCarryIn", "ror r1", {{1, 0x02}}, C, {{1, 0x81}}, N | V, 1, 1, 1},
    {"AsrKeepsSign", "asr r1", {{1, 0x81}}, 0, {{1, 0xC0}}, C | N | S, 1, 1, 1},
    {"SwapNoFlags", "swap r1", {{1, 0x12}}, 0x3F, {{1, 0x21}}, 0x3F, 1, 1, 1},
    // ----- add word, subtract word: ADIW, SBIW (low byte, then high byte written)
    {"AdiwWrapsToZero", "adiw r24, 1", Word(24, 0xFFFF), 0, Word(24, 0x0000), Z | C, 1, 2, 25},
    {"AdiwOverflow", "adiw r24, 1", Word(24, 0x7FFF), 0, Word(24, 0x8000), V | N, 1, 2, 25},
    {"AdiwLargeConstant", "adiw r30, 63", Word(30, 0x00C1), 0, Word(30, 0x0100), 0, 1, 2, 31},
    {"SbiwBorrow", "sbiw r26, 1", Word(26, 0x0000), 0, Word(26, 0xFFFF), C | N | S, 1, 2, 27},
    {"SbiwOverflow", "sbiw r26, 1", Word(26, 0x8000), 0, Word(26, 0x7FFF), V | S, 1, 2, 27},
    // ----- multiply: r1:r0 stored directly, N and V kept, S made N xor V
    {"MulOfZero", "mul r2, r3", {{2, 0x00}, {3, 0x55}, {0, 0x11}, {1, 0x22}}, N | V | C, {{0, 0}, {1, 0}},
        N | V | Z, 1, 2, -1},
    {"MulCarry", "mul r2, r3", {{2, 0xFF}, {3, 0xFF}}, N | S, {{0, 0x01}, {1, 0xFE}}, N | S | C, 1, 2, -1},
    {"MulsOfMinusOnes", "muls r16, r17", {{16, 0xFF}, {17, 0xFF}}, 0, {{0, 0x01}}, 0, 1, 2, -1},
    {"MulsNegative", "muls r16, r17", {{16, 0x80}, {17, 0x7F}}, 0, {{0, 0x80}, {1, 0xC0}}, C, 1, 2, -1},
    {"MulsuNegative", "mulsu r16, r17", {{16, 0xFF}, {17, 0xFF}}, 0, {{0, 0x01}, {1, 0xFF}}, C, 1, 2, -1},
    {"FmulCarryBeforeShift", "fmul r16, r17", {{16, 0x80}, {17, 0x80}}, 0, {{1, 0x80}}, 0, 1, 2, -1},
    {"FmulCarry", "fmul r16, r17", {{16, 0xC0}, {17, 0xC0}}, 0, {{1, 0x20}}, C, 1, 2, -1},
    {"FmulsOfMinimum", "fmuls r16, r17", {{16, 0x80}, {17, 0x80}}, 0, {{1, 0x80}}, 0, 1, 2, -1},
    {"FmulsuNegative", "fmulsu r16, r17", {{16, 0x80}, {17, 0x80}}, 0, {{1, 0x80}}, C, 1, 2, -1},
    {"FmulToZero", "fmul r16, r17", {{16, 0x80}, {17, 0x00}, {0, 1}}, 0, {{0, 0}}, Z, 1, 2, -1},
    // ----- registers: MOV, MOVW, LDI
    {"Mov", "mov r1, r2", {{2, 0x42}}, 0, {{1, 0x42}}, 0, 1, 1, 1},
    {"MovwStoresDirectly", "movw r2, r4", {{4, 0x12}, {5, 0x34}}, 0, {{2, 0x12}, {3, 0x34}}, 0, 1, 1, -1},
    {"Ldi", "ldi r31, 0xFF", {}, 0, {{31, 0xFF}}, 0, 1, 1, 31},
    // ----- indirect loads: 2 cycles, the pointer updated directly
    {"LdX", "ld r0, X", Word(26, 0x100) + TBytes{{0x100, 0xAB}}, 0, {{0, 0xAB}}, 0, 1, 2, 0},
    {"LdXPostIncrement", "ld r0, X+", Word(26, 0x100) + TBytes{{0x100, 0xAB}}, 0, {{0, 0xAB}, {26, 0x01}}, 0, 1, 2, 0},
    {"LdXPreDecrement", "ld r0, -X", Word(26, 0x101) + TBytes{{0x100, 0xAB}}, 0, {{0, 0xAB}, {26, 0x00}}, 0, 1, 2, 0},
    {"LdY", "ld r5, Y", Word(28, 0x1FF) + TBytes{{0x1FF, 0x5C}}, 0, {{5, 0x5C}}, 0, 1, 2, 5},
    {"LdYPostIncrementCarries", "ld r5, Y+", Word(28, 0x1FF) + TBytes{{0x1FF, 0x5C}}, 0,
        Word(28, 0x200) + TBytes{{5, 0x5C}}, 0, 1, 2, 5},
    {"LdYPreDecrementBorrows", "ld r5, -Y", Word(28, 0x200) + TBytes{{0x1FF, 0x5C}}, 0,
        Word(28, 0x1FF) + TBytes{{5, 0x5C}}, 0, 1, 2, 5},
    {"LdZ", "ld r17, Z", Word(30, 0x60) + TBytes{{0x60, 0x01}}, 0, {{17, 0x01}}, 0, 1, 2, 17},
    {"LdZPostIncrement", "ld r17, Z+", Word(30, 0x60) + TBytes{{0x60, 0x01}}, 0, {{17, 0x01}, {30, 0x61}}, 0, 1, 2,
        17},
    {"LdZPreDecrement", "ld r17, -Z", Word(30, 0x61) + TBytes{{0x60, 0x01}}, 0, {{17, 0x01}, {30, 0x60}}, 0, 1, 2,
        17},
    {"LddY", "ldd r0, Y+5", Word(28, 0x100) + TBytes{{0x105, 0x5A}}, 0, {{0, 0x5A}}, 0, 1, 2, 0},
    {"LddZFarthest", "ldd r0, Z+63", Word(30, 0x100) + TBytes{{0x13F, 0x3F}}, 0, {{0, 0x3F}}, 0, 1, 2, 0},
    {"LdsTwoCycles", "lds r0, 0x0100", {{0x100, 0x99}}, 0, {{0, 0x99}}, 0, 2, 2, 0},
    {"LdFromIO", "ld r0, Z", Word(30, 0x5F), C | Z, {{0, C | Z}}, C | Z, 1, 2, 0},
    // ----- indirect stores: the address becomes the last access
    {"StX", "st X, r0", Word(26, 0x100) + TBytes{{0, 0x77}}, 0, {{0x100, 0x77}}, 0, 1, 2, 0x100},
    {"StXPostIncrement", "st X+, r0", Word(26, 0x100) + TBytes{{0, 0x77}}, 0, {{0x100, 0x77}, {26, 0x01}}, 0, 1, 2,
        0x100},
    {"StXPreDecrement", "st -X, r0", Word(26, 0x101) + TBytes{{0, 0x77}}, 0, {{0x100, 0x77}, {26, 0x00}}, 0, 1, 2,
        0x100},
    {"StYPostIncrement", "st Y+, r3", Word(28, 0x100) + TBytes{{3, 0x33}}, 0, {{0x100, 0x33}, {28, 0x01}}, 0, 1, 2,
        0x100},
    {"StYPreDecrement", "st -Y, r3", Word(28, 0x101) + TBytes{{3, 0x33}}, 0, {{0x100, 0x33}, {28, 0x00}}, 0, 1, 2,
        0x100},
    {"StZ", "st Z, r3", Word(30, 0x100) + TBytes{{3, 0x33}}, 0, {{0x100, 0x33}}, 0, 1, 2, 0x100},
    {"StZPostIncrement", "st Z+, r3", Word(30, 0x100) + TBytes{{3, 0x33}}, 0, {{0x100, 0x33}, {30, 0x01}}, 0, 1, 2,
        0x100},
    {"StZPreDecrement", "st -Z, r3", Word(30, 0x101) + TBytes{{3, 0x33}}, 0, {{0x100, 0x33}, {30, 0x00}}, 0, 1, 2,
        0x100},
    {"StdY", "std Y+10, r3", Word(28, 0x100) + TBytes{{3, 0x33}}, 0, {{0x10A, 0x33}}, 0, 1, 2, 0x10A},
    {"StdZ", "std Z+1, r3", Word(30, 0x100) + TBytes{{3, 0x33}}, 0, {{0x101, 0x33}}, 0, 1, 2, 0x101},
    {"StsTwoCycles", "sts 0x0100, r0", {{0, 0x77}}, 0, {{0x100, 0x77}}, 0, 2, 2, 0x100},
    {"StoreIntoRegister", "st X, r0", Word(26, 0x0005) + TBytes{{0, 0x77}}, 0, {{5, 0x77}}, 0, 1, 2, 5},
    // ----- the stack: SP moved directly, the pushed byte written
    {"Push", "push r0", {{0, 0x77}}, 0, TBytes{{0x45F, 0x77}} + Word(SPL, 0x45E), 0, 1, 2, 0x45F},
    {"Pop", "pop r0", Word(SPL, 0x45E) + TBytes{{0x45F, 0x99}}, 0, TBytes{{0, 0x99}} + Word(SPL, 0x45F), 0, 1, 2, 0},
    // ----- program memory: 3 cycles; Z even for the low byte, odd for the high
    {"LpmLowByte", "lpm r0, Z;nop;.word 0xBEEF", Word(30, 4), 0, {{0, 0xEF}}, 0, 1, 3, 0},
    {"LpmHighByte", "lpm r2, Z;nop;.word 0xBEEF", Word(30, 5), 0, {{2, 0xBE}}, 0, 1, 3, 2},
    {"LpmPostIncrement", "lpm r2, Z+;nop;.word 0xBEEF", Word(30, 5), 0, {{2, 0xBE}, {30, 6}}, 0, 1, 3, 2},
    {"LpmIntoR0", "lpm;nop;.word 0xBEEF", Word(30, 5), 0, {{0, 0xBE}}, 0, 1, 3, 0},
    {"ElpmLikeLpm", ".word 0x95D8;nop;.word 0xBEEF", Word(30, 4), 0, {{0, 0xEF}}, 0, 1, 3, 0},
    // ----- I/O registers
    {"InReadsSREG", "in r0, 0x3f", {}, I | C, {{0, I | C}}, I | C, 1, 1, 0},
    {"Out", "out 0x12, r16", {{16, 0x5A}}, 0, {{0x32, 0x5A}}, 0, 1, 1, 0x32},
    {"OutSREG", "out 0x3f, r16", {{16, 0x83}}, 0, {}, 0x83, 1, 1, SREG},
    {"Sbi", "sbi 0x18, 3", {{0x38, 0x01}}, 0, {{0x38, 0x09}}, 0, 1, 2, 0x38},
    {"Cbi", "cbi 0x18, 0", {{0x38, 0x09}}, 0, {{0x38, 0x08}}, 0, 1, 2, 0x38},
    // ----- SREG and register bits, stored directly
    {"Sec", "sec", {}, 0, {}, C, 1, 1, -1},
    {"Ses", "ses", {}, 0, {}, S, 1, 1, -1},
    {"Sei", "sei", {}, C, {}, I | C, 1, 1, -1},
    {"Clz", "clz", {}, 0xFF, {}, 0xFD, 1, 1, -1},
    {"Cli", "cli", {}, 0xFF, {}, 0x7F, 1, 1, -1},
    {"BstSetsT", "bst r1, 7", {{1, 0x80}}, 0, {}, T, 1, 1, -1},
    {"BstClearsT", "bst r1, 6", {{1, 0x80}}, T | C, {}, C, 1, 1, -1},
    {"BldFromT", "bld r2, 0", {{2, 0x80}}, T, {{2, 0x81}}, T, 1, 1, -1},
    {"BldClears", "bld r2, 7", {{2, 0x81}}, 0, {{2, 0x01}}, 0, 1, 1, -1},
    // ----- branches: taken 2 cycles, not taken 1
    {"BrneTaken", "brne .+4", {}, 0, {}, 0, 3, 2, -1},
    {"BrneNotTaken", "brne .+4", {}, Z, {}, Z, 1, 1, -1},
    {"BreqBackwards", "breq .-2", {}, Z, {}, Z, 0, 2, -1},
    {"BrcsTaken", "brcs .+2", {}, C, {}, C, 2, 2, -1},
    {"BrtcTaken", "brtc .+0", {}, 0, {}, 0, 1, 2, -1},
    {"BrieNotTaken", "brie .+6", {}, 0, {}, 0, 1, 1, -1},
    // ----- jumps and calls; the return address high byte at the lower address
    {"Rjmp", "rjmp .+6", {}, 0, {}, 0, 4, 2, -1},
    {"RjmpToSelf", "rjmp .-2", {}, 0, {}, 0, 0, 2, -1},
    {"Rcall", "rcall .+6", {}, 0, TBytes{{0x45F, 0x01}, {0x45E, 0x00}} + Word(SPL, 0x45D), 0, 4, 3, 0x45E},
    {"CallFourCycles", "call 0x10", {}, 0, TBytes{{0x45F, 0x02}, {0x45E, 0x00}} + Word(SPL, 0x45D), 0, 8, 4, 0x45E},
    {"Jmp", "jmp 0x10", {}, 0, {}, 0, 8, 3, -1},
    {"Ijmp", "ijmp", Word(30, 5), 0, {}, 0, 5, 2, -1},
    {"Icall", "icall", Word(30, 5), 0, TBytes{{0x45F, 0x01}, {0x45E, 0x00}} + Word(SPL, 0x45D), 0, 5, 3, 0x45E},
    {"Ret", "ret", Word(SPL, 0x45D) + TBytes{{0x45E, 0x00}, {0x45F, 0x05}}, 0, Word(SPL, 0x45F), 0, 5, 4, -1},
    {"RetiSetsI", "reti", Word(SPL, 0x45D) + TBytes{{0x45E, 0x00}, {0x45F, 0x05}}, C, Word(SPL, 0x45F), I | C, 5, 4,
        -1},
    // ----- skips: one word 1 extra cycle, two words 2
    {"CpseSkipsOneWord", "cpse r1, r2;nop", {{1, 3}, {2, 3}}, 0, {}, 0, 2, 2, -1},
    {"CpseSkipsLds", "cpse r1, r2;lds r0, 0x100", {{1, 3}, {2, 3}}, 0, {}, 0, 3, 3, -1},
    {"CpseNoSkip", "cpse r1, r2;lds r0, 0x100", {{1, 3}, {2, 4}}, 0, {}, 0, 1, 1, -1},
    {"SbrcSkipsJmp", "sbrc r1, 0;jmp 0", {{1, 0xFE}}, 0, {}, 0, 3, 3, -1},
    {"SbrcNoSkip", "sbrc r1, 0;jmp 0", {{1, 0x01}}, 0, {}, 0, 1, 1, -1},
    {"SbrsSkipsOneWord", "sbrs r1, 7;nop", {{1, 0x80}}, 0, {}, 0, 2, 2, -1},
    {"SbrsSkipsCall", "sbrs r1, 7;call 0", {{1, 0x80}}, 0, {}, 0, 3, 3, -1},
    // One word, though simavr skips two here (ADIW and SBIW with these constants).
    {"SbrsSkipsAdiw", "sbrs r1, 7;adiw r24, 12", {{1, 0x80}}, 0, {}, 0, 2, 2, -1},
    {"SbicSkips", "sbic 0x16, 1;nop", {{0x36, 0xFD}}, 0, {}, 0, 2, 2, -1},
    {"SbicNoSkip", "sbic 0x16, 1;nop", {{0x36, 0x02}}, 0, {}, 0, 1, 1, -1},
    {"SbisSkipsSts", "sbis 0x16, 1;sts 0x100, r0", {{0x36, 0x02}}, 0, {}, 0, 3, 3, -1},
    // ----- whole words
    {"Nop", "nop", {}, 0, {}, 0, 1, 1, -1},
    {"SleepWithoutSE", "sleep", {}, 0, {}, 0, 1, 1, -1},
    {"Wdr", "wdr", {}, 0, {}, 0, 1, 1, -1},
    {"SpmDoesNothing", "spm", {{0, 0xFF}, {1, 0xFF}}, 0, {}, 0, 1, 1, -1},
};

// Every row's words, assembled together in one run: row i at word 16 i.
// The rows use no labels, so each assembles as it would at address 0.
const std::vector<std::vector<std::uint16_t>>& RowWords()
{
    // Runs on the first call only; later calls return the same vectors, so the assembler is not
    // started again for each row.
    static const std::vector<std::vector<std::uint16_t>> words = [] {
        std::ostringstream source;
        for (std::size_t i = 0; i < Cases.size(); ++i) {
            // .org counts bytes, two to a word: row 3 starts at byte 96, word 48. The assembler
            // refuses to move .org backwards, so a row longer than 16 words fails the build
            // instead of running into the next.
            source << ".org " << 32 * i << "\n";
            std::string text = Cases[i].Asm;
            // avr-as takes ';' as the start of a comment, so without this change everything after
            // a row's first instruction would vanish. "lpm;nop;.word 0xBEEF" becomes three lines,
            // with 0xBEEF in word 2, which is bytes 4 and 5 as the LPM rows expect.
            for (char& c : text)
                if (c == ';')
                    c = '\n';
            source << text << "\n";
        }
        const TAssembly a = AssembleAvr(source.str(), "atmega163", true);
        // An ASSERT would not compile here, because it returns without a value from a lambda that
        // must return one. A failure is thus recorded only in the test that made the first call,
        // and the rows are still cut from whatever words there are.
        EXPECT_TRUE(a.Ok) << a.Errors;
        // Sixteen words each, the program ending after them.
        std::vector<std::vector<std::uint16_t>> rows(Cases.size(), std::vector<std::uint16_t>(16));
        // The second bound matters for the last row, whose words end before its sixteen are full.
        // The places left over keep 0x0000, which is NOP.
        for (std::size_t i = 0; i < Cases.size(); ++i)
            for (std::size_t w = 16 * i; w < 16 * i + 16 && w < a.Words.size(); ++w)
                rows[i][w - 16 * i] = a.Words[w];
        return rows;
    }();
    return words;
}

class CPUTable : public ::testing::TestWithParam<TCase> {};

TEST_P(CPUTable, OneInstruction)
{
    const TCase& c = GetParam();
    TSimulatedChip chip("ATmega163");
    ASSERT_TRUE(chip.Loaded());
    // The parameter is the row itself and carries no index, so the index is looked up by name. If
    // no name matches, row ends at Cases.size() and the ASSERT below stops the test before the
    // table is read out of range.
    std::size_t row = 0;
    while (row < Cases.size() && Cases[row].Name != c.Name)
        ++row;
    ASSERT_LT(row, RowWords().size());
    // The row's words are loaded on their own, not at their place in the joint assembly, so Pc and
    // the Z addresses of the LPM rows count from the row's first word.
    chip.LoadProgram(RowWords()[row]);

    // 0x45F is the last byte of the ATmega163's SRAM: 1024 bytes from 0x60. PUSH writes there and
    // leaves SP at 0x45E. This comes before the row's own bytes so that they can replace it.
    for (const auto& [address, value] : Word(SPL, 0x45F))
        chip.Data(address) = value;
    for (const auto& [address, value] : c.Before)
        chip.Data(address) = value;
    chip.Data(SREG) = c.SregBefore;
    // A copy, not a reference, so the run cannot change it. It also takes in whatever the chip
    // holds after loading, so registers need not start at zero for the comparison to hold.
    std::vector<std::uint8_t> expected = chip.Model.SRAM.Data;
    // at() throws for an address outside the data space, so a mistyped row fails instead of
    // writing past the vector.
    for (const auto& [address, value] : c.After)
        expected.at(address) = value;
    // Set for every row, even when SREG should not change. That is why OutSREG has an empty After
    // and gives 0x83 only as Sreg.
    expected[SREG] = c.Sreg;

    // A skip belongs to the instruction that makes it: CpseSkipsLds passes the two words of LDS
    // within this one call and ends at Pc 3 after 3 cycles.
    chip.CPU.RunInstruction();
    EXPECT_EQ(chip.CPU.CycleCounter, c.Cycles);
    EXPECT_EQ(chip.CPU.PC, c.Pc);
    EXPECT_EQ(chip.Model.SRAM.LastAccess, c.LastAccess);
    // The loop below covers this byte too, but here a wrong flag is reported by name. int{} makes
    // gtest print numbers instead of characters.
    EXPECT_EQ(int{chip.Data(SREG)}, int{c.Sreg}) << "SREG";
    // EXPECT rather than ASSERT, so one run lists all the bytes that differ, for example both
    // halves of a wrong pointer.
    for (std::size_t a = 0; a < expected.size(); ++a)
        EXPECT_EQ(int{chip.Model.SRAM.Data[a]}, int{expected[a]}) << "data-space byte 0x" << std::hex << a;
    // No row may raise a status text, not even those for SLEEP without SE and SPM, which are
    // expected to do nothing but advance.
    EXPECT_TRUE(chip.UI.StatusTexts.empty());
}

// Naming the tests after their rows lets a single one be chosen with a gtest filter, as
// Rows/CPUTable.OneInstruction/AddPlain.
INSTANTIATE_TEST_SUITE_P(Rows, CPUTable, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<TCase>& info) { return info.param.Name; });

} // namespace
