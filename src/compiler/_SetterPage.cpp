/*
 * Gives the setter pages their common steps: looking names up in the chip's tables, turning
 * control states into a register byte, and appending the statements that store it. A failed lookup
 * comes back as a not-found slot or -1, and the bit arithmetic accepts that result and yields 0,
 * so pages can pass lookups straight on without testing them. BitIn is the shared test behind
 * ChipBitIn, FlagIn, FieldIn and NamedBits, which keeps a bit's weight out of other registers.
 */
#include "compiler/_SetterPage.h"

#include "model/_XStr.h"
#include "platform/CodePage.h"

std::string LanguageText(char language, const char* english, const char* russian)
{
    return Utf8ToCp1251(language == 'R' ? russian : english);
}

TRegisterSlot FirstChipRegister(const TWComponents& model, std::string_view name)
{
    const TIORegisters& io = model.IORegisters;
    for (std::int32_t i = 0; i < io.ChipNameCount; ++i)
        if (io.Names[i].Name == name)
            return {i, static_cast<std::int32_t>(io.Names[i].Number)};
    return {};
}

TRegisterSlot LastChipRegister(const TWComponents& model, std::string_view name)
{
    const TIORegisters& io = model.IORegisters;
    // Running backwards makes the first hit the last entry of that name, which matters only when
    // the chip's table lists a name twice.
    for (std::int32_t i = io.ChipNameCount - 1; i >= 0; --i)
        if (io.Names[i].Name == name)
            return {i, static_cast<std::int32_t>(io.Names[i].Number)};
    return {};
}

std::int32_t ChipBit(const TWComponents& model, std::string_view name)
{
    return model.FindIOBitExact(name, true);
}

std::int32_t ChipBitIn(const TWComponents& model, std::string_view name, TRegisterSlot reg)
{
    const std::int32_t bit = ChipBit(model, name);
    return BitIn(model, bit, reg) ? bit : -1;
}

std::string RegisterName(const TWComponents& model, TRegisterSlot slot, std::string_view fallback)
{
    if (slot.Found() && slot.Index < model.IORegisters.Names.GetCount())
        return model.IORegisters.Names[slot.Index].Name;
    return std::string(fallback);
}

std::string BitName(const TWComponents& model, std::int32_t bit, std::string_view fallback)
{
    if (bit >= 0 && bit < model.IOBits.GetCount())
        return model.IOBits[bit].Name;
    return std::string(fallback);
}

std::uint8_t Weight(const TWComponents& model, std::int32_t bit)
{
    if (bit < 0 || bit >= model.IOBits.GetCount())
        return 0;
    // The mask keeps the shift at 0 to 7, so the result fits the byte: bit number 6 gives 64.
    return static_cast<std::uint8_t>(1u << (model.IOBits[bit].Bit & 7));
}

bool BitIn(const TWComponents& model, std::int32_t bit, TRegisterSlot reg)
{
    return reg.Found() && bit >= 0 && bit < model.IOBits.GetCount() &&
           model.IOBits[bit].Register == static_cast<std::uint32_t>(reg.Number);
}

std::uint8_t FlagIn(const TWComponents& model, std::int32_t bit, TRegisterSlot reg, bool set)
{
    return set && BitIn(model, bit, reg) ? Weight(model, bit) : 0;
}

std::uint8_t FieldIn(const TWComponents& model, std::int32_t lowestBit, TRegisterSlot reg, std::uint32_t index)
{
    if (!BitIn(model, lowestBit, reg))
        return 0;
    // Multiplying by the lowest weight shifts the index into place: weight 16 and index 3 give 48.
    // Weight 64 and index 5 give 320, of which the low byte, 64, remains.
    return static_cast<std::uint8_t>((std::uint32_t{Weight(model, lowestBit)} * index) & 0xFF);
}

void LoadAndStore(TStatements& out, std::uint32_t value, std::string_view reg)
{
    out.push_back(Dec(value) + "->r16");
    out.push_back("r16->" + std::string(reg));
}

std::uint8_t NamedBits(const TWComponents& model, TRegisterSlot reg)
{
    std::uint8_t bits = 0;
    for (std::int32_t i = 0; i < model.ChipIOBitCount && i < model.IOBits.GetCount(); ++i)
        if (BitIn(model, i, reg))
            bits = static_cast<std::uint8_t>(bits | Weight(model, i));
    return bits;
}

void StoreKeeping(TStatements& out, std::uint8_t value, std::string_view reg, std::uint8_t kept)
{
    if (kept == 0) {
        LoadAndStore(out, value, reg);
        return;
    }
    const std::string name(reg);
    out.push_back(name + "->r16");
    out.push_back("r16&#h" + TXStr::FormatValue(3, false, false, 0xFF, kept));
    // The AND above has cleared the bits outside kept, and value loses its kept bits here, so the
    // OR can't change them. With value 149 and kept 240 the mask leaves the upper four bits and
    // the OR adds 5.
    out.push_back("r16!" + Dec(value & static_cast<std::uint8_t>(~kept)));
    out.push_back("r16->" + name);
}

std::string CaptionAt(const std::vector<std::string>& captions, std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(captions.size()))
        return {};
    return captions[static_cast<std::size_t>(index)];
}

std::string Dec(std::int64_t value)
{
    return std::to_string(value);
}
