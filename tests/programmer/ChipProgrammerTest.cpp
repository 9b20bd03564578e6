// The programmer as the environment holds it: the port chosen from the
// environment variable or the setting, the simulated chip that keeps its
// memories in a file, and Reset Chip.

#include "support/ProgrammerRig.h"
#include "support/TempDir.h"

#include "chip/_WComponents.h"
#include "platform/Files.h"
#include "platform/MemorySettings.h"
#include "platform/ProgramFolder.h"
#include "programmer/ChipProgrammer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct TEnvironment {
    TEnvironment(const std::string& chip, const std::string& device = "")
    {
        if (!device.empty())
            Programmer.OpenPort(device);
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Chip.AddListener(Programmer);
        Chip.LoadFromFile(chip);
        SetProgramFolderForTests("");
    }
    ~TEnvironment() { Chip.RemoveListener(Programmer); }
    TRecordingUserServices UI;
    TAVRMessages Messages;
    TMemorySettings Settings;
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TChipProgrammer Programmer{UI, Messages, Settings, Chip, Model};
};

TEST(ChipProgrammer, TheSimulatedChipKeepsItsMemoriesInItsFile)
{
    TTempDir dir;
    const std::string file = dir.File("chip.bin");
    {
        TEnvironment e("AT90S2313", "simulated:" + file);
        ASSERT_TRUE(e.Programmer.ActiveHW());
        ASSERT_NE(e.Programmer.SimulatedChip(), nullptr);
        e.Model.Pgm.Words[0] = 0xC00A;
        e.Model.Pgm.Highest = 0;
        e.Model.EEPROM.Data[1] = 0x42;
        e.Model.EEPROM.Highest = 1;
        IProgrammerHost host;
        TProgrammerLink link(e.Programmer.ParallelPort(), e.Programmer.Clock(), e.UI, e.Messages, host);
        TProgrammingRun run(link, e.Programmer.Bits, e.Programmer.ParallelPort());
        ASSERT_EQ(run.Run(e.Programmer.Images(), {}, e.Programmer.Target()), TRunOutcome::Succeeded) << run.Outcome;
        e.Programmer.SaveSimulatedChip();
    }
    const auto bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), 2048u + 128u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xC0);
    EXPECT_EQ(bytes[2048 + 1], 0x42);

    TEnvironment again("AT90S2313", "simulated:" + file);
    EXPECT_EQ(again.Programmer.SimulatedChip()->Flash[0], 0xC00A);
    EXPECT_EQ(again.Programmer.SimulatedChip()->EEPROM[1], 0x42);

    // A file of another chip's size is not taken: an erased chip.
    TEnvironment other("ATmega163", "simulated:" + file);
    EXPECT_EQ(other.Programmer.SimulatedChip()->Flash[0], 0xFFFF);
}

TEST(ChipProgrammer, TheVariableComesBeforeTheSettingAndTheSettingBeforeTheDefault)
{
    TEnvironment e("AT90S2313");
    ::unsetenv(TChipProgrammer::DeviceVariable);
    e.Programmer.OpenPort();
    EXPECT_EQ(e.Programmer.Device(), "/dev/parport0");
    e.Settings.WriteString(TProgrammerOptions::Key, "port device", "/dev/parport-not-here");
    e.Programmer.OpenPort();
    EXPECT_EQ(e.Programmer.Device(), "/dev/parport-not-here");
    EXPECT_FALSE(e.Programmer.ActiveHW());
    ::setenv(TChipProgrammer::DeviceVariable, "simulated", 1);
    e.Programmer.OpenPort();
    ::unsetenv(TChipProgrammer::DeviceVariable);
    EXPECT_EQ(e.Programmer.Device(), "simulated");
    EXPECT_TRUE(e.Programmer.ActiveHW());
    EXPECT_NE(e.Programmer.SimulatedChip(), nullptr) << "the selected chip on the cable";
}

TEST(ChipProgrammer, ResetChipPulsesResetOrSaysWhyItCannot)
{
    TEnvironment e("AT90S2313", "simulated");
    IProgrammerHost host;
    e.Programmer.ResetChip(host);
    EXPECT_EQ(e.Programmer.SimulatedChip()->Resets, 1);
    EXPECT_TRUE(e.Programmer.SimulatedChip()->Running);
    EXPECT_TRUE(e.UI.Boxes.empty());

    e.Programmer.OpenPort("/dev/parport-not-here");
    e.Programmer.ResetChip(host);
    ASSERT_EQ(e.UI.Boxes.size(), 1u);
    EXPECT_EQ(e.UI.Boxes[0].Text,
              "The parallel port is not available: Can not open the parallel port /dev/parport-not-here: No such file or directory");
}

TEST(ChipProgrammer, AFailedChipLoadLeavesNothingOnTheCable)
{
    TEnvironment e("AT90S2313", "simulated");
    ASSERT_NE(e.Programmer.SimulatedChip(), nullptr);
    e.Chip.LoadFromFile("NoSuchChip");
    EXPECT_EQ(e.Programmer.SimulatedChip(), nullptr);
    EXPECT_TRUE(e.Programmer.Bits.FuseBits.empty() && e.Programmer.Bits.LockBits.empty());
}

} // namespace
