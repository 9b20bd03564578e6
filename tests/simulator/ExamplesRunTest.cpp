// Every example project of examples/, compiled as the environment compiles
// it, runs on the simulated core of its chip without an error: a million
// cycles from reset, or until it executes SLEEP with interrupts off. A
// shipped example that stops the simulation at once (a stack pointer past
// the chip's SRAM, a jump out of the program) is a broken example.

#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/SimulatedChip.h"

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
