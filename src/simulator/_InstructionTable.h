#pragma once
// The AVR instruction set as one table, in the manner of binutils' AVR
// opcode table: each instruction's bit pattern, words, cycles and reach
// stand once, in its row, and the decoder and every side table of the core
// are made from the rows at compile time.
//
// The instruction set is decoded the same way for every chip.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Where a row's operands lie in the word.
enum class TOperands : std::uint8_t {
    None,
    TwoRegisters,  // Rd, Rr: ....  ..rd dddd rrrr
    RegisterPairs, // Rd, Rr even: dddd rrrr, each times 2
    UpperPair,     // Rd, Rr of r16 to r31: dddd rrrr
    UpperEight,    // Rd, Rr of r16 to r23: .ddd .rrr
    SREGBranch,    // R the SREG bit, K the signed 7-bit offset
    WordPair,      // Rd of r24, r26, r28, r30; K 6 bits
    IOBit,         // R the bit, K the I/O address 0 to 31
    UpperConstant, // Rd of r16 to r31, K 8 bits
    Relative,      // K the signed 12-bit offset
    Register,      // Rd (or Rr) 5 bits
    IORegister,    // Rd (or Rr), K the I/O address 0 to 63
    Displacement,  // Rd (or Rr), K the displacement q
    SREGBit,       // R the SREG bit: .sss ....
    RegisterBit,   // Rd (or Rr), R the bit
    Absolute,      // K the address bits 16 to 21 of the first word
};

// What follows the row's cycles: a taken branch takes one cycle more, a
// skip one more for each word it skips.
enum class TAfter : std::uint8_t { Next, Branch, Skip };

// The data-space bytes an instruction reaches beyond the working registers
// (None: registers, SREG and program memory only). X, Y and Z: the byte the
// pointer gives, then the pointer plus 1 (Inc); the pointer less 1, stored
// before the access (Dec); the pointer plus the displacement K (Q).
enum class TDataReach : std::uint8_t {
    None,
    IO, // the I/O register of K
    X, XInc, XDec, Y, YInc, YDec, YQ, Z, ZInc, ZDec, ZQ,
    Direct, // the address in the next word
    Push, Pop, PushPC, PopPC,
};

// What the instruction does with the bytes it reaches.
enum class TDataAccess : std::uint8_t { None, Read, Write, Modify };

// Plain: the core alone. Machine: always needs the machine. Model: needs it
// and calls into a model's code beyond the data space's hooks.
enum class TCoreNeeds : std::uint8_t { Plain, Machine, Model };

// One row a line: name, bits ('0' and '1' fixed, every other letter an
// operand's), operands, words, cycles (no branch taken, nothing skipped),
// after, reach, access, writes (the working registers written through the
// data space's write by an instruction that touches the data space in no
// other way: 1 Rd, 2 Rd and Rd + 1), needs. The first row that matches a
// word decodes it, so a row stands before the rows it is a special case of
// (LD Rd, Z before LDD Rd, Z+q). Unknown matches no word.
#define TRELMIX_INSTRUCTIONS(INSN)                                                                 \
    INSN(Unknown,  "",                    None,          1, 1, Next,   None,   None,   0, Machine) \
    INSN(ADD,      "0000 11rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(ADC,      "0001 11rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(SUB,      "0001 10rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(SBC,      "0000 10rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(CP,       "0001 01rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   0, Plain)   \
    INSN(CPC,      "0000 01rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   0, Plain)   \
    INSN(AND,      "0010 00rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(OR,       "0010 10rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(EOR,      "0010 01rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   1, Plain)   \
    INSN(MOV,      "0010 11rd dddd rrrr", TwoRegisters,  1, 1, Next,   None,   None,   0, Plain)   \
    INSN(MUL,      "1001 11rd dddd rrrr", TwoRegisters,  1, 2, Next,   None,   None,   0, Plain)   \
    INSN(CPSE,     "0001 00rd dddd rrrr", TwoRegisters,  1, 1, Skip,   None,   None,   0, Plain)   \
    INSN(MOVW,     "0000 0001 dddd rrrr", RegisterPairs, 1, 1, Next,   None,   None,   0, Plain)   \
    INSN(MULS,     "0000 0010 dddd rrrr", UpperPair,     1, 2, Next,   None,   None,   0, Plain)   \
    INSN(MULSU,    "0000 0011 0ddd 0rrr", UpperEight,    1, 2, Next,   None,   None,   0, Plain)   \
    INSN(FMUL,     "0000 0011 0ddd 1rrr", UpperEight,    1, 2, Next,   None,   None,   0, Plain)   \
    INSN(FMULS,    "0000 0011 1ddd 0rrr", UpperEight,    1, 2, Next,   None,   None,   0, Plain)   \
    INSN(FMULSU,   "0000 0011 1ddd 1rrr", UpperEight,    1, 2, Next,   None,   None,   0, Plain)   \
    INSN(BRBS,     "1111 00kk kkkk ksss", SREGBranch,    1, 1, Branch, None,   None,   0, Plain)   \
    INSN(BRBC,     "1111 01kk kkkk ksss", SREGBranch,    1, 1, Branch, None,   None,   0, Plain)   \
    INSN(ADIW,     "1001 0110 KKdd KKKK", WordPair,      1, 2, Next,   None,   None,   2, Plain)   \
    INSN(SBIW,     "1001 0111 KKdd KKKK", WordPair,      1, 2, Next,   None,   None,   2, Plain)   \
    INSN(CBI,      "1001 1000 AAAA Abbb", IOBit,         1, 2, Next,   IO,     Modify, 0, Machine) \
    INSN(SBIC,     "1001 1001 AAAA Abbb", IOBit,         1, 1, Skip,   IO,     Read,   0, Machine) \
    INSN(SBI,      "1001 1010 AAAA Abbb", IOBit,         1, 2, Next,   IO,     Modify, 0, Machine) \
    INSN(SBIS,     "1001 1011 AAAA Abbb", IOBit,         1, 1, Skip,   IO,     Read,   0, Machine) \
    INSN(CPI,      "0011 KKKK dddd KKKK", UpperConstant, 1, 1, Next,   None,   None,   0, Plain)   \
    INSN(SBCI,     "0100 KKKK dddd KKKK", UpperConstant, 1, 1, Next,   None,   None,   1, Plain)   \
    INSN(SUBI,     "0101 KKKK dddd KKKK", UpperConstant, 1, 1, Next,   None,   None,   1, Plain)   \
    INSN(ORI,      "0110 KKKK dddd KKKK", UpperConstant, 1, 1, Next,   None,   None,   1, Plain)   \
    INSN(ANDI,     "0111 KKKK dddd KKKK", UpperConstant, 1, 1, Next,   None,   None,   1, Plain)   \
    INSN(LDI,      "1110 KKKK dddd KKKK", UpperConstant, 1, 1, Next,   None,   None,   1, Plain)   \
    INSN(RJMP,     "1100 kkkk kkkk kkkk", Relative,      1, 2, Next,   None,   None,   0, Plain)   \
    INSN(RCALL,    "1101 kkkk kkkk kkkk", Relative,      1, 3, Next,   PushPC, Write,  0, Plain)   \
    INSN(LD_Z,     "1000 000d dddd 0000", Register,      1, 2, Next,   Z,      Read,   0, Plain)   \
    INSN(LD_Y,     "1000 000d dddd 1000", Register,      1, 2, Next,   Y,      Read,   0, Plain)   \
    INSN(ST_Z,     "1000 001r rrrr 0000", Register,      1, 2, Next,   Z,      Write,  0, Plain)   \
    INSN(ST_Y,     "1000 001r rrrr 1000", Register,      1, 2, Next,   Y,      Write,  0, Plain)   \
    INSN(LDS,      "1001 000d dddd 0000", Register,      2, 2, Next,   Direct, Read,   0, Plain)   \
    INSN(LD_ZInc,  "1001 000d dddd 0001", Register,      1, 2, Next,   ZInc,   Read,   0, Plain)   \
    INSN(LD_ZDec,  "1001 000d dddd 0010", Register,      1, 2, Next,   ZDec,   Read,   0, Plain)   \
    INSN(LPM_Z,    "1001 000d dddd 0100", Register,      1, 3, Next,   None,   None,   0, Plain)   \
    INSN(LPM_ZInc, "1001 000d dddd 0101", Register,      1, 3, Next,   None,   None,   0, Plain)   \
    INSN(LD_YInc,  "1001 000d dddd 1001", Register,      1, 2, Next,   YInc,   Read,   0, Plain)   \
    INSN(LD_YDec,  "1001 000d dddd 1010", Register,      1, 2, Next,   YDec,   Read,   0, Plain)   \
    INSN(LD_X,     "1001 000d dddd 1100", Register,      1, 2, Next,   X,      Read,   0, Plain)   \
    INSN(LD_XInc,  "1001 000d dddd 1101", Register,      1, 2, Next,   XInc,   Read,   0, Plain)   \
    INSN(LD_XDec,  "1001 000d dddd 1110", Register,      1, 2, Next,   XDec,   Read,   0, Plain)   \
    INSN(POP,      "1001 000d dddd 1111", Register,      1, 2, Next,   Pop,    Read,   0, Plain)   \
    INSN(STS,      "1001 001r rrrr 0000", Register,      2, 2, Next,   Direct, Write,  0, Plain)   \
    INSN(ST_ZInc,  "1001 001r rrrr 0001", Register,      1, 2, Next,   ZInc,   Write,  0, Plain)   \
    INSN(ST_ZDec,  "1001 001r rrrr 0010", Register,      1, 2, Next,   ZDec,   Write,  0, Plain)   \
    INSN(ST_YInc,  "1001 001r rrrr 1001", Register,      1, 2, Next,   YInc,   Write,  0, Plain)   \
    INSN(ST_YDec,  "1001 001r rrrr 1010", Register,      1, 2, Next,   YDec,   Write,  0, Plain)   \
    INSN(ST_X,     "1001 001r rrrr 1100", Register,      1, 2, Next,   X,      Write,  0, Plain)   \
    INSN(ST_XInc,  "1001 001r rrrr 1101", Register,      1, 2, Next,   XInc,   Write,  0, Plain)   \
    INSN(ST_XDec,  "1001 001r rrrr 1110", Register,      1, 2, Next,   XDec,   Write,  0, Plain)   \
    INSN(PUSH,     "1001 001r rrrr 1111", Register,      1, 2, Next,   Push,   Write,  0, Plain)   \
    INSN(LDD_Z,    "10q0 qq0d dddd 0qqq", Displacement,  1, 2, Next,   ZQ,     Read,   0, Plain)   \
    INSN(LDD_Y,    "10q0 qq0d dddd 1qqq", Displacement,  1, 2, Next,   YQ,     Read,   0, Plain)   \
    INSN(STD_Z,    "10q0 qq1r rrrr 0qqq", Displacement,  1, 2, Next,   ZQ,     Write,  0, Plain)   \
    INSN(STD_Y,    "10q0 qq1r rrrr 1qqq", Displacement,  1, 2, Next,   YQ,     Write,  0, Plain)   \
    INSN(COM,      "1001 010d dddd 0000", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(NEG,      "1001 010d dddd 0001", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(SWAP,     "1001 010d dddd 0010", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(INC,      "1001 010d dddd 0011", Register,      1, 1, Next,   None,   None,   0, Plain)   \
    INSN(ASR,      "1001 010d dddd 0101", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(LSR,      "1001 010d dddd 0110", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(ROR,      "1001 010d dddd 0111", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(DEC,      "1001 010d dddd 1010", Register,      1, 1, Next,   None,   None,   1, Plain)   \
    INSN(IN,       "1011 0AAd dddd AAAA", IORegister,    1, 1, Next,   IO,     Read,   0, Plain)   \
    INSN(OUT,      "1011 1AAr rrrr AAAA", IORegister,    1, 1, Next,   IO,     Write,  0, Plain)   \
    INSN(BSET,     "1001 0100 0sss 1000", SREGBit,       1, 1, Next,   None,   None,   0, Plain)   \
    INSN(BCLR,     "1001 0100 1sss 1000", SREGBit,       1, 1, Next,   None,   None,   0, Plain)   \
    INSN(BLD,      "1111 100d dddd 0bbb", RegisterBit,   1, 1, Next,   None,   None,   0, Plain)   \
    INSN(BST,      "1111 101d dddd 0bbb", RegisterBit,   1, 1, Next,   None,   None,   0, Plain)   \
    INSN(SBRC,     "1111 110r rrrr 0bbb", RegisterBit,   1, 1, Skip,   None,   None,   0, Plain)   \
    INSN(SBRS,     "1111 111r rrrr 0bbb", RegisterBit,   1, 1, Skip,   None,   None,   0, Plain)   \
    INSN(JMP,      "1001 010k kkkk 110k", Absolute,      2, 3, Next,   None,   None,   0, Plain)   \
    INSN(CALL,     "1001 010k kkkk 111k", Absolute,      2, 4, Next,   PushPC, Write,  0, Plain)   \
    INSN(NOP,      "0000 0000 0000 0000", None,          1, 1, Next,   None,   None,   0, Plain)   \
    INSN(IJMP,     "1001 0100 0000 1001", None,          1, 2, Next,   None,   None,   0, Plain)   \
    INSN(ICALL,    "1001 0101 0000 1001", None,          1, 3, Next,   PushPC, Write,  0, Plain)   \
    INSN(RET,      "1001 0101 0000 1000", None,          1, 4, Next,   PopPC,  Read,   0, Plain)   \
    INSN(RETI,     "1001 0101 0001 1000", None,          1, 4, Next,   PopPC,  Read,   0, Plain)   \
    INSN(SLEEP,    "1001 0101 1000 1000", None,          1, 1, Next,   None,   None,   0, Model)   \
    INSN(WDR,      "1001 0101 1010 1000", None,          1, 1, Next,   None,   None,   0, Model)   \
    INSN(LPM,      "1001 0101 1100 1000", None,          1, 3, Next,   None,   None,   0, Plain)   \
    INSN(ELPM,     "1001 0101 1101 1000", None,          1, 3, Next,   None,   None,   0, Plain)   \
    INSN(SPM,      "1001 0101 1110 1000", None,          1, 1, Next,   None,   None,   0, Machine)

// The instruction a program word holds, by its row.
enum class TOp : std::uint8_t {
#define TRELMIX_OP_NAME(name, ...) name,
    TRELMIX_INSTRUCTIONS(TRELMIX_OP_NAME)
#undef TRELMIX_OP_NAME
};

// A decoded program word. D and R are register numbers (0 to 31) or, for
// the bit instructions, R is the bit; K is the constant, offset, I/O
// address, displacement or, for the absolute jumps and calls, the address
// bits of the first word (bits 16 to 21).
struct TDecoded {
    std::uint16_t Word = 0;
    TOp Op = TOp::Unknown;
    std::uint8_t D = 0;
    std::uint8_t R = 0;
    std::int16_t K = 0;
};

// One row of the table, its bits made into the pattern and the mask.
struct TInstructionRow {
    std::uint16_t Pattern = 0;
    std::uint16_t Mask = 0;
    TOperands Operands = TOperands::None;
    std::uint8_t Words = 1;
    std::uint8_t Cycles = 1;
    TAfter After = TAfter::Next;
    TDataReach Reach = TDataReach::None;
    TDataAccess Access = TDataAccess::None;
    std::uint8_t RegisterWrites = 0;
    TCoreNeeds Needs = TCoreNeeds::Plain;
    // Of the pointer reaches (X to ZQ): the pointer's low register (26, 28,
    // 30; 0 for the other reaches), its step (+1 after the access, -1
    // before it) and whether K is added to it. Made from the reach.
    std::uint8_t Pointer = 0;
    std::int8_t Step = 0;
    bool Displaced = false;

    constexpr bool Matches(std::uint16_t word) const { return (word & Mask) == Pattern; }
    // The most cycles the instruction takes: a taken branch one more, a
    // skip over a two-word instruction two more.
    constexpr std::uint8_t Longest() const
    {
        return static_cast<std::uint8_t>(Cycles + (After == TAfter::Branch ? 1 : After == TAfter::Skip ? 2 : 0));
    }
    // The instruction's access is a read of the one byte its reach gives
    // (an I/O register, the byte of X, Y or Z, a direct address) and all it
    // does in the data space beyond the working registers.
    constexpr bool OnlyReadsOneByte() const
    {
        return Access == TDataAccess::Read && Reach != TDataReach::None && Reach < TDataReach::Push;
    }
};

namespace InstructionTable {

// A row from its columns: the bits made into the pattern and the mask, the
// pointer facts made from the reach.
constexpr TInstructionRow Row(const char* bits, TOperands operands, unsigned words, unsigned cycles, TAfter after,
    TDataReach reach, TDataAccess access, unsigned writes, TCoreNeeds needs)
{
    TInstructionRow row;
    for (; *bits; ++bits) {
        if (*bits == ' ')
            continue;
        row.Pattern = static_cast<std::uint16_t>(row.Pattern << 1 | (*bits == '1' ? 1 : 0));
        row.Mask = static_cast<std::uint16_t>(row.Mask << 1 | (*bits == '0' || *bits == '1' ? 1 : 0));
    }
    row.Operands = operands;
    row.Words = static_cast<std::uint8_t>(words);
    row.Cycles = static_cast<std::uint8_t>(cycles);
    row.After = after;
    row.Reach = reach;
    row.Access = access;
    row.RegisterWrites = static_cast<std::uint8_t>(writes);
    row.Needs = needs;
    if (reach >= TDataReach::X && reach <= TDataReach::ZQ) {
        row.Pointer = reach <= TDataReach::XDec ? 26 : reach <= TDataReach::YQ ? 28 : 30;
        row.Step = reach == TDataReach::XInc || reach == TDataReach::YInc || reach == TDataReach::ZInc   ? 1
                   : reach == TDataReach::XDec || reach == TDataReach::YDec || reach == TDataReach::ZDec ? -1
                                                                                                      : 0;
        row.Displaced = reach == TDataReach::YQ || reach == TDataReach::ZQ;
    }
    return row;
}

} // namespace InstructionTable

// Every row, by TOp.
inline constexpr auto InstructionSet = std::to_array<TInstructionRow>({
#define TRELMIX_ROW(name, bits, operands, words, cycles, after, reach, access, writes, needs)                          \
    InstructionTable::Row(bits, TOperands::operands, words, cycles, TAfter::after, TDataReach::reach,                   \
        TDataAccess::access, writes, TCoreNeeds::needs),
    TRELMIX_INSTRUCTIONS(TRELMIX_ROW)
#undef TRELMIX_ROW
});

constexpr const TInstructionRow& InstructionOf(TOp op) { return InstructionSet[static_cast<std::size_t>(op)]; }

// How many rows, and so instructions, there are.
inline constexpr std::size_t InstructionCount = InstructionSet.size();

namespace InstructionTable {

// The two-word rows, each pair whose patterns differ in one bit under the
// same mask made one test.
struct TWordTest {
    std::uint16_t Pattern = 0;
    std::uint16_t Mask = 0;
};
inline constexpr auto TwoWordTests = [] {
    std::array<TWordTest, InstructionCount> tests{};
    std::size_t count = 0;
    for (const TInstructionRow& row : InstructionSet) {
        if (row.Words != 2)
            continue;
        bool merged = false;
        for (std::size_t i = 0; i < count && !merged; ++i) {
            const unsigned differ = (tests[i].Pattern ^ row.Pattern) & 0xFFFFu;
            if (tests[i].Mask == row.Mask && differ != 0 && (differ & (differ - 1)) == 0) {
                tests[i].Mask = static_cast<std::uint16_t>(tests[i].Mask & ~differ);
                tests[i].Pattern = static_cast<std::uint16_t>(tests[i].Pattern & ~differ);
                merged = true;
            }
        }
        if (!merged)
            tests[count++] = {row.Pattern, row.Mask};
    }
    return std::pair{tests, count};
}();

template <std::size_t... I>
constexpr bool IsTwoWord(std::uint16_t word, std::index_sequence<I...>)
{
    return (((word & TwoWordTests.first[I].Mask) == TwoWordTests.first[I].Pattern) || ...);
}

} // namespace InstructionTable

// No row before a two-word row matches a word of its, so that its words
// are two-word words whatever else the table holds.
static_assert([] {
    for (std::size_t i = 1; i < InstructionCount; ++i)
        for (std::size_t j = 1; j < i && InstructionSet[i].Words == 2; ++j)
            if (((InstructionSet[i].Pattern ^ InstructionSet[j].Pattern) & InstructionSet[i].Mask &
                    InstructionSet[j].Mask) == 0)
                return false;
    return true;
}());

// Words of the two-word instructions.
constexpr bool IsTwoWordInstruction(std::uint16_t word)
{
    return InstructionTable::IsTwoWord(word, std::make_index_sequence<InstructionTable::TwoWordTests.second>());
}

namespace InstructionTable {

// The rows a word of each high byte can match, in the table's order (made
// at compile time, so that a word is tried against a few rows only).
constexpr bool MayMatch(const TInstructionRow& row, unsigned high)
{
    return ((row.Pattern ^ (high << 8)) & row.Mask & 0xFF00u) == 0;
}

inline constexpr std::size_t MostRowsOfAHighByte = [] {
    std::size_t most = 0;
    for (unsigned high = 0; high < 256; ++high) {
        std::size_t count = 0;
        for (std::size_t i = 1; i < InstructionCount; ++i)
            count += MayMatch(InstructionSet[i], high) ? 1 : 0;
        most = count > most ? count : most;
    }
    return most;
}();

struct TCandidates {
    std::uint8_t Count = 0;
    std::array<std::uint8_t, MostRowsOfAHighByte> Rows{};
};

// Row 0 (Unknown) matches no word.
inline constexpr std::array<TCandidates, 256> RowsByHighByte = [] {
    std::array<TCandidates, 256> t{};
    for (unsigned high = 0; high < 256; ++high)
        for (std::size_t i = 1; i < InstructionCount; ++i)
            if (MayMatch(InstructionSet[i], high))
                t[high].Rows[t[high].Count++] = static_cast<std::uint8_t>(i);
    return t;
}();

// Operand fields of the instruction set's encodings.
constexpr unsigned Dst5(std::uint16_t w) { return (w >> 4) & 0x1F; }
constexpr unsigned Src5(std::uint16_t w) { return (w & 0x0F) | ((w >> 5) & 0x10); }
constexpr unsigned Upper4(std::uint16_t w) { return 16 + ((w >> 4) & 0x0F); }
constexpr int K8(std::uint16_t w) { return ((w >> 4) & 0xF0) | (w & 0x0F); }
constexpr int IO6(std::uint16_t w) { return (w & 0x0F) | ((w >> 5) & 0x30); }
constexpr int IO5(std::uint16_t w) { return (w >> 3) & 0x1F; }
constexpr int Q6(std::uint16_t w) { return (w & 0x07) | ((w >> 7) & 0x18) | ((w >> 8) & 0x20); }
// A signed field of the given bits.
constexpr int Signed(unsigned field, unsigned bits)
{
    const int value = static_cast<int>(field & ((1u << bits) - 1));
    return value & (1 << (bits - 1)) ? value - (1 << bits) : value;
}

constexpr TDecoded Make(std::uint16_t w, TOp op, unsigned d = 0, unsigned r = 0, int k = 0)
{
    return {w, op, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(r), static_cast<std::int16_t>(k)};
}

constexpr TDecoded Operands(std::uint16_t w, TOp op, TOperands layout)
{
    switch (layout) {
    case TOperands::None: return Make(w, op);
    case TOperands::TwoRegisters: return Make(w, op, Dst5(w), Src5(w));
    case TOperands::RegisterPairs: return Make(w, op, 2 * ((w >> 4) & 0x0F), 2 * (w & 0x0F));
    case TOperands::UpperPair: return Make(w, op, Upper4(w), 16 + (w & 0x0F));
    case TOperands::UpperEight: return Make(w, op, 16 + ((w >> 4) & 7), 16 + (w & 7));
    case TOperands::SREGBranch: return Make(w, op, 0, w & 7, Signed(w >> 3, 7));
    case TOperands::WordPair: return Make(w, op, 24 + 2 * ((w >> 4) & 3), 0, (w & 0x0F) | ((w >> 2) & 0x30));
    case TOperands::IOBit: return Make(w, op, 0, w & 7, IO5(w));
    case TOperands::UpperConstant: return Make(w, op, Upper4(w), 0, K8(w));
    case TOperands::Relative: return Make(w, op, 0, 0, Signed(w, 12));
    case TOperands::Register: return Make(w, op, Dst5(w));
    case TOperands::IORegister: return Make(w, op, Dst5(w), 0, IO6(w));
    case TOperands::Displacement: return Make(w, op, Dst5(w), 0, Q6(w));
    case TOperands::SREGBit: return Make(w, op, 0, (w >> 4) & 7);
    case TOperands::RegisterBit: return Make(w, op, Dst5(w), w & 7);
    case TOperands::Absolute: return Make(w, op, 0, 0, (w & 1) | ((w >> 3) & 0x3E));
    }
    return Make(w, TOp::Unknown);
}

} // namespace InstructionTable
