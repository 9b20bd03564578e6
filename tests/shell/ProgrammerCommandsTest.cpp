// Run with Chip and Reset Chip from the shell when the programmer's port
// is the simulated one: enabled with a chip that has serial programming,
// Reset Chip resets the chip on the cable, Run with Chip compiles and hands
// on to the programming window. Without a port the chip commands are
// disabled and say why: their status tips, and the status bar at start.

#include "support/Examples.h"
#include "support/ShellRig.h"
#include "support/TempDir.h"

#include "platform/CodePage.h"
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

TEST_F(ProgrammerCommands, AChipWithoutSerialProgrammingOffersNoneOfThem)
{
    TShellCore& core = *Rig.Core;
    // The chip commands need a project, as the run commands do.
    std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.Path(), std::filesystem::copy_options::recursive);
    Rig.Open(Folder.File("Blink.alp"));
    for (const char* chip : {"ATtiny11", "AT90S2313", "ATtiny10"}) {
        SCOPED_TRACE(chip);
        core.Chip.LoadFromFile(chip);
        ASSERT_EQ(core.Chip.GetName(), chip);
        core.AlgorithmTools.UpdateCommands();
        const bool serial = core.Chip.ProgrammerMode() >= 0;
        for (TCommand c : {TCommand::ResetChipMenu, TCommand::RunwithChipMenu, TCommand::RunWithChipToolButton,
                 TCommand::RunWithMonitorChipMenu, TCommand::RunWithMonitorChipToolButton}) {
            EXPECT_EQ(core.States.Enabled(c), serial) << CommandInfo(c).Name;
            EXPECT_EQ(core.States.StatusTip(c), "") << "the port is there";
        }
    }
}

const TCommand ChipCommands[] = {TCommand::ResetChipMenu, TCommand::RunwithChipMenu, TCommand::RunWithChipToolButton,
    TCommand::RunWithMonitorChipMenu, TCommand::RunWithMonitorChipToolButton};

TEST(ProgrammerCommandsWithoutAPort, AreDisabledAndSayWhyInTheirStatusTipsAndAtStart)
{
    ::setenv("TRELMIX_PARPORT", "/dev/parport-not-here", 1);
    TShellRig rig;
    ::unsetenv("TRELMIX_PARPORT");
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    TShellCore& core = *rig.Core;
    EXPECT_FALSE(core.Programmer.ActiveHW());
    core.Chip.LoadFromFile("AT90S2313");
    SetProgramFolderForTests("");
    core.AlgorithmTools.UpdateCommands();
    EXPECT_FALSE(core.Operations.CanProgramChip());
    const std::string why = "Can not open the parallel port /dev/parport-not-here: No such file or directory. The chip "
                            "commands need the parallel port: choose one with the setting \"Port Device\" or "
                            "TRELMIX_PARPORT=simulated";
    for (TCommand c : ChipCommands) {
        EXPECT_FALSE(core.States.Enabled(c)) << CommandInfo(c).Name;
        EXPECT_EQ(core.States.StatusTip(c), why) << CommandInfo(c).Name;
    }
    EXPECT_EQ(core.States.StatusTip(TCommand::CompileMenu), "");

    // The first start without the port says it whole in a box, once.
    core.Startup();
    ASSERT_FALSE(rig.UI.StatusTexts.empty());
    EXPECT_EQ(rig.UI.StatusTexts.back(), why);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "Can not Open Port Driver\r\n" + why);
    core.Startup();
    EXPECT_EQ(rig.UI.Boxes.size(), 1u) << "the next start leaves it in the status bar";
    EXPECT_EQ(rig.UI.StatusTexts.back(), why);

    core.Ops.SetLanguage('R');
    EXPECT_EQ(Cp1251ToUtf8(core.States.StatusTip(TCommand::ResetChipMenu)),
        "Невозможно открыть параллельный порт /dev/parport-not-here: нет такого файла или папки. Для команд работы "
        "с кристаллом нужен параллельный порт: укажите его в параметре «Port Device» или TRELMIX_PARPORT=simulated");

    // Another port that can not be opened is told of again.
    core.Programmer.OpenPort("/dev/parport-nor-here");
    core.Startup();
    ASSERT_EQ(rig.UI.Boxes.size(), 2u);
    EXPECT_EQ(rig.UI.Boxes[1].Text.rfind("Can not Open Port Driver\r\nCan not open the parallel port /dev/parport-nor-here", 0),
        0u);
}

} // namespace
