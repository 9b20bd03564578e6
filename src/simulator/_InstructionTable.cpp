#include "simulator/_InstructionTable.h"

namespace {

// The rows a word of each high byte can match, in the table's order (made
// at compile time, so that a word is tried against a few rows only).
constexpr bool MayMatch(const TInstructionRow& row, unsigned high)
{
    return ((row.Pattern ^ (high << 8)) & row.Mask & 0xFF00u) == 0;
}

constexpr std::size_t MostRowsOfAHighByte = [] {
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
constexpr std::array<TCandidates, 256> RowsByHighByte = [] {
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

} // namespace

TDecoded DecodeInstruction(std::uint16_t word)
{
    const TCandidates& candidates = RowsByHighByte[word >> 8];
    for (std::size_t i = 0; i < candidates.Count; ++i) {
        const std::size_t row = candidates.Rows[i];
        if (InstructionSet[row].Matches(word))
            return Operands(word, static_cast<TOp>(row), InstructionSet[row].Operands);
    }
    return Make(word, TOp::Unknown);
}
