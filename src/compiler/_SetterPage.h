#pragma once
// What every page of the setter shares: the objects it reads (the machine
// model's name tables, the peripheral descriptions, the clock frequency),
// its language texts, and the arithmetic by which it turns control states
// into register values and statements.
//
// A register value is built bit by bit: a flag contributes its bit's weight
// (1 shifted left by the bit's number within its register), a multi-bit
// field its index times the weight of its lowest bit, cut to 8 bits. A bit
// the chip lacks, or one that lies in another register than the one being
// written, contributes nothing: writing it into this register would set an
// unrelated bit.
//
// The statements are written in the operator fields' own notation: a load
// of r16 ("95->r16"), a store of r16 into a register by name
// ("r16->TIMSK"), and a few others (bit assignments, masks). Every setter
// object overwrites r16.

#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TStatements = std::vector<std::string>;

// What the pages read. The clock frequency is read, never written.
struct TSetterContext {
    const TWComponents& Model;
    const TPeripherialComponents& Periphery;
    const TProcessorState& Processor;
};

// The two state words several descriptions use ("Enabled", "Disabled").
struct TSetterStateWords {
    std::string Enabled;
    std::string Disabled;

    const std::string& Of(bool on) const { return on ? Enabled : Disabled; }
};

// The English or the Russian text (written in UTF-8 here) in the code page
// of the core, by the language letter ("R" Russian, anything else English).
std::string LanguageText(char language, const char* english, const char* russian);

// The texts of one language: text("Enable", "Включен").
struct TLanguageTexts {
    char Language;
    std::string operator()(const char* english, const char* russian) const
    {
        return LanguageText(Language, english, russian);
    }
};

// The chip's own I/O register of that exact name (letter case included):
// the first / the last entry so named; not found when none.
TRegisterSlot FirstChipRegister(const TWComponents& model, std::string_view name);
TRegisterSlot LastChipRegister(const TWComponents& model, std::string_view name);
// The chip's own I/O bit of that exact name, the last so named; -1.
std::int32_t ChipBit(const TWComponents& model, std::string_view name);

// The chip's own bit of that name when it lies in the register; -1 when
// the chip lacks it or keeps it in another register. The pages that look
// their bits up themselves take only their own register's bits.
std::int32_t ChipBitIn(const TWComponents& model, std::string_view name, TRegisterSlot reg);

// The name of a found register, or the fallback when it was not found.
std::string RegisterName(const TWComponents& model, TRegisterSlot slot, std::string_view fallback);
// The name of a found bit, or the fallback.
std::string BitName(const TWComponents& model, std::int32_t bit, std::string_view fallback);

// 1 shifted left by the bit's number; 0 for an absent bit.
std::uint8_t Weight(const TWComponents& model, std::int32_t bit);
// The bit lies in the register (both found).
bool BitIn(const TWComponents& model, std::int32_t bit, TRegisterSlot reg);
// The weight of a flag's bit when the flag is set and the bit lies in the
// register; else 0.
std::uint8_t FlagIn(const TWComponents& model, std::int32_t bit, TRegisterSlot reg, bool set);
// A field's value, index times the weight of its lowest bit cut to 8 bits,
// when that bit lies in the register; else 0.
std::uint8_t FieldIn(const TWComponents& model, std::int32_t lowestBit, TRegisterSlot reg, std::uint32_t index);

// Appends value + "->r16" and "r16->" + reg.
void LoadAndStore(TStatements& out, std::uint32_t value, std::string_view reg);

// The weights of the chip's own bits that lie in the register, ORed.
std::uint8_t NamedBits(const TWComponents& model, TRegisterSlot reg);

// Writes value into reg but keeps the bits of kept as they are, by a
// read-modify-write: reg + "->r16", "r16&" + kept, "r16!" + the rest of
// value, "r16->" + reg. With nothing to keep, a plain load and store.
void StoreKeeping(TStatements& out, std::uint8_t value, std::string_view reg, std::uint8_t kept);

// The caption at index, or empty when the index is outside the list (a
// payload byte may hold anything).
std::string CaptionAt(const std::vector<std::string>& captions, std::int64_t index);

// Decimal text of a number.
std::string Dec(std::int64_t value);
