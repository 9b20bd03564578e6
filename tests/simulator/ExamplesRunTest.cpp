// Every example project of examples/, compiled as the environment compiles
// it, runs on the simulated core of its chip without an error: a million
// cycles from reset, or until it executes SLEEP with interrupts off. A
// shipped example that stops the simulation at once (a stack pointer past
// the chip's SRAM, a jump out of the program) is a broken example. The
// EEPROM counter also runs on the whole machine, its EEPROM model
// included, and counts.

#include "MachineRig.h"

#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/SimulatedChip.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr std::int64_t Cycles = 1'000'000;
constexpr std::uint16_t SleepWord = 0x9588;
constexpr std::uint8_t IBit = 0x80;

class ExampleRun : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(ExampleRun, RunsAMillionCyclesWithoutAnError)
{
    const TExample e = ReadExample(GetParam());
    TTempDir dir;
    std::filesystem::copy(ExamplesFolder() + "/" + GetParam(), dir.Path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    TCompilerRig compiler;
    ASSERT_TRUE(compiler.Load(e.Chip));
    compiler.OpenProject(dir.File(e.Pages.front().FileName));
    ASSERT_EQ(compiler.Run(), "");

    TSimulatedChip chip(e.Chip);
    ASSERT_TRUE(chip.Loaded());
    chip.LoadProgram(compiler.Words());
    TCPU& cpu = chip.CPU;
    bool ended = false;
    try {
        while (cpu.CycleCounter < Cycles && !ended) {
            cpu.RunInstructions(Cycles);
            ended = cpu.Opcode == SleepWord && !(cpu.GetSREG() & IBit);
        }
    } catch (const Exception& x) {
        FAIL() << e.Name << " on the " << e.Chip << " stops after " << cpu.CycleCounter << " cycles at word "
               << cpu.PC << ": " << Utf8(x.Message);
    }
    EXPECT_TRUE(ended || cpu.CycleCounter >= Cycles) << cpu.CycleCounter << " cycles";
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(ExampleNames()),
    [](const auto& info) { return info.param; });

// The EEPROM counter counts the chip's resets in its EEPROM byte Count (the
// first, at address 0) and shows the count on port B. Compiled as the
// environment compiles it and run on the simulated machine with the chip's
// models, each run from reset adds one once the write has had its time.
TEST(EepromCounterExample, CountsEveryReset)
{
    const TExample e = ReadExample("EepromCounter");
    TTempDir dir;
    std::filesystem::copy(ExamplesFolder() + "/EepromCounter", dir.Path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    TCompilerRig compiler;
    ASSERT_TRUE(compiler.Load(e.Chip));
    compiler.OpenProject(dir.File(e.Pages.front().FileName));
    ASSERT_EQ(compiler.Run(), "");
    ASSERT_FALSE(compiler.Model.EEPROM.Data.empty());
    ASSERT_EQ(compiler.Model.EEPROM.Data[0], 0) << "the EEPROM image starts the count at 0";

    TMachineRig rig(e.Chip);
    ASSERT_TRUE(rig.Chip.Loaded());
    rig.Setup(compiler.Words());
    rig.Chip.Model.EEPROM.Data = compiler.Model.EEPROM.Data;
    const TIORegisters& io = rig.Chip.Model.IORegisters;
    ASSERT_GE(io.NumberOfExact("PORTB"), 0);
    ASSERT_GE(io.NumberOfExact("EECR"), 0);
    const std::uint32_t portB = io.IOBase + static_cast<std::uint32_t>(io.NumberOfExact("PORTB"));
    const std::uint32_t eecr = io.IOBase + static_cast<std::uint32_t>(io.NumberOfExact("EECR"));
    const std::uint8_t eewe = 1 << 1;
    // The write takes the EEPROM model's write time; twice that is room.
    const std::int64_t budget = 2 * std::int64_t{rig.Models.Get<TEEPROMControl>().WriteCycles} + 1000;
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE("run " + std::to_string(count));
        TMachine::TRun run;
        run.MaxSteps = budget;
        run.CycleLimit = rig.Machine.TotalCycles() + budget;
        rig.Machine.Run(run);
        EXPECT_EQ(rig.Data(eecr) & eewe, 0) << "the write has ended";
        EXPECT_EQ(rig.Chip.Model.EEPROM.Data[0], count);
        EXPECT_EQ(rig.Data(portB), count);
        EXPECT_EQ(rig.Chip.Model.EEPROM.LastWritten, 0);
        rig.Machine.Reset();
    }
}
