// The chip loader over arbitrary chip descriptions, from memory: the parse,
// the checks and the filling of the machine model. A refused file is the
// expected outcome; a crash, undefined behaviour, or a load that leaves the
// chip store and the model disagreeing are faults.

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/RecordingUserServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// What holds after every load, good or refused.
void CheckConsistent(const TChip& chip, const TWComponents& model)
{
    const TChipDescription& d = chip.Description;
    const TMemorySizes& s = d.Sizes;
    Check(model.Pgm.Size == s.ProgramSize && model.Pgm.Words.size() == s.ProgramSize);
    Check(model.SRAM.Size == s.SRAMSize && model.SRAM.Data.size() == s.SRAMSize);
    Check(model.SRAM.ImplMask.size() == s.SRAMSize && model.SRAM.ReadActions.size() == s.SRAMSize);
    Check(model.EEPROM.Data.size() == s.EEPROMSize);
    Check(std::uint64_t{s.PortsOrg} + s.PortsSize <= s.SRAMSize);
    Check(std::uint64_t{s.RegistersOrg} + s.RegistersSize <= s.SRAMSize);
    Check(model.IORegisters.Names.GetCount() == static_cast<std::int32_t>(d.IORegisters.size()));
    Check(model.IORegisters.ChipNameCount == model.IORegisters.Names.GetCount());
    Check(model.ChipIOBitCount == model.IOBits.GetCount());
    for (const TIOBitRecord& b : model.IOBits)
        Check(b.Register < s.PortsSize && b.Bit < 8);
    Check(model.Interrupts.GetCount() == static_cast<std::int32_t>(d.Interrupts.size()));
    Check(model.VectorTableEnd >= 0 && static_cast<std::uint32_t>(model.VectorTableEnd) <= s.ProgramSize);
    Check(model.Pins.Pins.GetCount() == static_cast<std::int32_t>(d.Pins.size()));
    for (const std::string& p : d.Bits.WriteBits)
        Check(p.size() == 39);
    if (chip.GetName().empty())
        Check(s.ProgramSize == 0 && s.SRAMSize == 0 && d.IORegisters.empty() && chip.BufferSize() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordingUserServices ui;
    TAVRMessages msgs;
    TWComponents model(ui, msgs);
    TChip chip(ui, msgs, &model);
    // The first byte picks the family, so every vector-table rule is met.
    static const char* const names[] = {"X1", "AT90S8515", "ATtiny22", "ATmega163"};
    const char* name = names[size > 0 ? data[0] % 4 : 0];

    chip.LoadFromImage(name, std::vector<std::uint8_t>(data, data + size), "fuzz.Chp");
    const bool loaded = !chip.GetName().empty();
    Check(loaded == ui.Boxes.empty());
    CheckConsistent(chip, model);

    if (loaded) {
        // The model works on what was loaded: a compilation's clear, the
        // simulator's start, the I/O bit accessors on every chip bit.
        model.Clear();
        model.RandomizeSRAM();
        for (std::int32_t i = 0; i < model.IOBits.GetCount(); ++i) {
            model.SetIOBits(i, 3, 5);
            model.SetIOBit(i, model.GetIOBit(i) ? 0 : 1);
            (void)model.GetIOBits(i, 8);
        }
        for (const TPortNameRecord& r : model.IORegisters.Names)
            model.SetIOWord(static_cast<std::int32_t>(r.Number), static_cast<std::int32_t>(r.Number) + 1,
                model.GetIOWord(static_cast<std::int32_t>(r.Number), 0) + 1);
        // A refused reload empties it all again.
        chip.LoadFromImage(name, {}, "empty.Chp");
        Check(chip.GetName().empty());
        CheckConsistent(chip, model);
    }
    return 0;
}
