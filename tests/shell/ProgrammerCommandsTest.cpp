// Run with Chip and Reset Chip from the shell when the programmer's port
// is the simulated one: enabled with a chip, Reset Chip resets the chip on
// the cable, Run with Chip compiles and hands on to the programming window.

#include "support/Examples.h"
#include "support/ShellRig.h"
#include "support/TempDir.h"

#include "platform/ProgramFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The port is chosen when the shell is made.
struct TSimulatedPortVariable {
    TSimulatedPortVariable() { ::setenv("TRELMIX_PARPORT", "simulated", 1); }
    ~TSimulatedPortVariable() { ::unsetenv("TRELMIX_PARPORT"); }
};

struct ProgrammerCommands : ::testing::Test {
    ProgrammerCommands() { SetProgramFolderForTests(TRELMIX_PROGRAM_DIR); }
    ~ProgrammerCommands() override { SetProgramFolderForTests(""); }
    TSimulatedPortVariable Variable;
    TShellRig Rig;
    TTempDir Folder;
};

TEST_F(ProgrammerCommands, AreLiveWithAChipOnTheSimulatedPort)
{
    TShellCore& core = *Rig.Core;
    EXPECT_TRUE(core.Programmer.ActiveHW());
    EXPECT_FALSE(core.States.Enabled(TCommand::RunwithChipMenu)) << "no project, no chip";
    // The LED blinker, whose layout file selects the AT90S2313.
    std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.Path(), std::filesystem::copy_options::recursive);
    Rig.Open(Folder.File("Blink.alp"));
    ASSERT_EQ(core.Chip.GetName(), "AT90S2313");
    core.AlgorithmTools.UpdateCommands();
    EXPECT_TRUE(core.States.Enabled(TCommand::RunwithChipMenu));
    EXPECT_TRUE(core.States.Enabled(TCommand::RunWithChipToolButton));
    EXPECT_TRUE(core.States.Enabled(TCommand::ResetChipMenu));

    core.Operations.ResetChip();
    ASSERT_NE(core.Programmer.SimulatedChip(), nullptr);
    EXPECT_EQ(core.Programmer.SimulatedChip()->Resets, 1);

    std::vector<bool> runs;
    core.Operations.OnRunProgrammer = [&](bool withMonitor) { runs.push_back(withMonitor); };
    EXPECT_TRUE(core.Controller.RunWithChip());
    EXPECT_EQ(runs, std::vector<bool>{false});
}

TEST(ProgrammerCommandsWithoutAPort, ResetChipIsUnavailable)
{
    ::setenv("TRELMIX_PARPORT", "/dev/parport-not-here", 1);
    TShellRig rig;
    ::unsetenv("TRELMIX_PARPORT");
    EXPECT_FALSE(rig.Core->Programmer.ActiveHW());
    EXPECT_FALSE(rig.Core->States.Enabled(TCommand::ResetChipMenu));
    EXPECT_FALSE(rig.Core->Operations.CanProgramChip());
}

} // namespace
