#pragma once
// The option letters of the chip's statement templates. The chip text base
// writes them as letters, the chip description carries them as a mask, and
// the template matcher folds operands by them: the generator and the
// matcher share this one table.

#include <array>
#include <cstdint>
#include <string_view>

// Option letters. Each letter of a template's option line in the chip text
// base sets one bit of its option mask; the chip description carries the
// mask. Letter case matters: k and K, q and Q, r and R, h and H differ.

enum TClicheOption : std::uint32_t {
    optk = 0x1,     // a second word follows: the SRAM variable's address, or constant 0
    optq = 0x2,     // constant 0 is a 6-bit displacement (0 to 63)
    optR = 0x4,     // the two register operands are swapped before encoding
    optM = 0x8,     // with K: constant 0 is negated before encoding
    optS = 0x10,    // with A, B or 8: a constant other than 0 or 1 declines the template
    optK = 0x20,    // constant 0 is an 8-bit immediate; a single register must be r16 to r31
    optQ = 0x40,    // constant 0 is a 6-bit immediate whose sign selects the opposite instruction
    optL = 0x80,    // constant 0 is a 22-bit program address; a second word follows
    optC = 0x100,   // constant 0 is the target of a 7-bit relative branch
    optN = 0x200,   // with K: constant 0 is complemented before encoding
    optD = 0x400,   // the one register operand is used twice
    optA = 0x800,   // constant 0 (0 or 1) goes to bit 9
    optB = 0x1000,  // constant 0 (0 or 1) goes to bit 10
    opt8 = 0x2000,  // constant 0 (0 or 1) goes to bit 7
    optr = 0x4000,  // constant 0 is the target of a 12-bit relative jump
    optW = 0x8000,  // two even registers encoded as register pairs
    optH = 0x10000, // two registers r16 to r31 in 4-bit fields
    opth = 0x20000, // two registers r16 to r23 in 3-bit fields
};

struct TClicheOptionLetter {
    char Letter;
    std::uint32_t Bit;
};

// The letter -> bit table of the option lines, in mask order. The chip-file
// generator writes masks by it and the emitter reads them by it.
inline constexpr std::array<TClicheOptionLetter, 18> ClicheOptionLetters = {{
    {'k', optk}, {'q', optq}, {'R', optR}, {'M', optM}, {'S', optS}, {'K', optK}, {'Q', optQ}, {'L', optL},
    {'C', optC}, {'N', optN}, {'D', optD}, {'A', optA}, {'B', optB}, {'8', opt8}, {'r', optr}, {'W', optW},
    {'H', optH}, {'h', opth},
}};

// The mask of a run of option letters (the option line after its colon);
// characters that are no option letter add nothing.
std::uint32_t ClicheOptionMask(std::string_view letters);
