/*
 * Runs programs on the simulator's own core for one chip. The constructor loads the chip
 * description into the model, sets up the processor facts if that worked, and resets the core. A
 * program goes in through LoadProgram(), which resets again, and RunUntilSleep() then executes it.
 */
#include "SimulatedChip.h"

#include "platform/ProgramFolder.h"

#include <algorithm>

TSimulatedChip::TSimulatedChip(const std::string& chipName)
{
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    Chip.LoadFromFile(chipName);
    SetProgramFolderForTests("");
    if (Loaded())
        Processor.SetupForChip(Model, UI);
    CPU.Reset();
}

void TSimulatedChip::LoadProgram(const std::vector<std::uint16_t>& words)
{
    TPgm& pgm = Model.Pgm;
    pgm.Reset();
    const std::size_t n = std::min(words.size(), pgm.Words.size());
    std::copy(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n), pgm.Words.begin());
    // Words beyond program memory are dropped; an empty program gives -1.
    pgm.Highest = static_cast<std::int32_t>(n) - 1;
    CPU.Reset();
}

void TSimulatedChip::LoadImage(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> words((bytes.size() + 1) / 2);
    // Even bytes are low halves: 0x88, 0x95 give 0x9588. An odd last byte gets a zero high half.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        words[i / 2] = static_cast<std::uint16_t>(words[i / 2] | bytes[i] << (8 * (i % 2)));
    LoadProgram(words);
}

std::optional<std::string> TSimulatedChip::RunUntilSleep(std::int64_t maxCycles, bool inRuns)
{
    try {
        while (CPU.CycleCounter < maxCycles) {
            if (inRuns)
                CPU.RunInstructions(maxCycles);
            else
                CPU.RunInstruction();
            if (CPU.Opcode == 0x9588 && !(CPU.GetSREG() & 0x80))
                return std::nullopt;
        }
    } catch (const EAVRMessage& e) {
        return e.Message;
    }
    return "no SLEEP within " + std::to_string(maxCycles) + " cycles";
}
