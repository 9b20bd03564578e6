// Run with Monitor Chip from the shell: without a parallel port the port
// says why and the commands stay disabled (Shift+F9 does nothing); on the
// simulated port they are live, the monitor debugging puts its far-end
// chip on the cable (with the programmer's Inverted signals option for an
// inverting one), stops where that chip reports, and gives the cable back
// to the programmer's simulated chip when it ends.

#include "support/Examples.h"
#include "support/FakeMonitorChip.h"
#include "support/ShellRig.h"
#include "support/TempDir.h"

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The port is chosen when the shell is made.
struct TPortVariable {
    explicit TPortVariable(const char* value) { ::setenv("TRELMIX_PARPORT", value, 1); }
    ~TPortVariable() { ::unsetenv("TRELMIX_PARPORT"); }
};

constexpr TCommand MonitorChipCommands[] = {TCommand::RunWithMonitorChipMenu, TCommand::RunWithMonitorChipToolButton};

struct MonitorCommands : ::testing::Test {
    explicit MonitorCommands(const char* port = "simulated") : Variable(port)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Rig = std::make_unique<TShellRig>();
    }
    ~MonitorCommands() override
    {
        Rig.reset();
        SetProgramFolderForTests("");
    }
    // An example project opened, its chip loaded.
    void OpenExample(const char* name)
    {
        std::filesystem::copy(ExamplesFolder() + "/" + name, Folder.Path(), std::filesystem::copy_options::recursive);
        Rig->Open(Folder.File(std::string(name) + ".alp"));
        Rig->Core->AlgorithmTools.UpdateCommands();
    }
    bool Enabled(TCommand c) const { return Rig->Core->States.Enabled(c); }

    TPortVariable Variable;
    std::unique_ptr<TShellRig> Rig;
    TTempDir Folder;
};

struct MonitorCommandsWithoutAPort : MonitorCommands {
    MonitorCommandsWithoutAPort() : MonitorCommands("/dev/parport-not-here") {}
};

} // namespace

TEST_F(MonitorCommandsWithoutAPort, StayDisabledAndThePortSaysWhy)
{
    TShellCore& core = *Rig->Core;
    OpenExample("TimerInterrupt");
    ASSERT_EQ(core.Chip.GetName(), "AT90S8515");
    EXPECT_FALSE(core.Programmer.ActiveHW());
    EXPECT_EQ(core.Programmer.ParallelPort().OpenError(),
        "Can not open the parallel port /dev/parport-not-here: No such file or directory");
    for (TCommand c : MonitorChipCommands)
        EXPECT_FALSE(Enabled(c)) << CommandInfo(c).Name;
    // The shortcut of a disabled command does nothing: no compile.
    Rig->Keys("{S-F9}");
    EXPECT_FALSE(core.Model.MonitorMode);
    EXPECT_FALSE(core.Debug.Active());
}

TEST_F(MonitorCommands, AreLiveOnTheSimulatedPortAndDebugThroughTheFarEndChip)
{
    TShellCore& core = *Rig->Core;
    OpenExample("TimerInterrupt");
    for (TCommand c : MonitorChipCommands)
        EXPECT_TRUE(Enabled(c)) << CommandInfo(c).Name;

    // A compiled program whose stop 4 is the page's second object.
    core.Ops.ExecuteCompiler(false);
    core.Model.MonitorMode = true;
    T_PObj obj(&core.DB.Current);
    std::int32_t second = 0;
    ASSERT_TRUE(obj.StepNext(second));
    core.Model.StopTable[4] = {second, core.DB.Current};

    TFakeMonitorChip* far = nullptr;
    core.MakeMonitorFarEnd = [&] {
        auto chip = std::make_unique<TFakeMonitorChip>(core.Model.SRAM.Size, core.Model.EEPROM.Size,
            TMonitorLink::SyncWord);
        chip->SetFrame(static_cast<std::uint16_t>(core.Model.SRAM.Size - 0x30), std::vector<std::uint8_t>(20, 0));
        chip->Stops = {{4, {}}};
        far = chip.get();
        return chip;
    };
    core.Processor.StackLimit = 0x60;
    // A cable with inverting buffers and the programmer's option for it.
    auto& port = dynamic_cast<TSimulatedPort&>(core.Programmer.ParallelPort());
    port.InvertingCable = true;
    core.Programmer.Options.InvertedSignals = true;
    core.AlgorithmTools.ShowDebugToolBar();
    core.Ops.OpenMonitorChip();
    EXPECT_TRUE(core.Debug.Link.InvertedSignals);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(core.MonitorFarEnd(), far);
    EXPECT_TRUE(core.Debug.MonitorMode());
    for (int i = 0; i < 2000 && core.Debug.Running(); ++i)
        core.Debug.RunBatch();
    ASSERT_TRUE(core.Debug.ChipHalted);
    EXPECT_EQ(far->Resets, 1);
    EXPECT_EQ(core.Editor.ExePos, second);
    EXPECT_TRUE(Enabled(TCommand::RunDebugMenu));
    EXPECT_FALSE(Enabled(TCommand::TraceIntoDebugMenu));

    // Closing gives the cable back to the programmer's chip.
    core.Controller.CloseDebug();
    EXPECT_FALSE(core.Debug.Active());
    EXPECT_EQ(core.MonitorFarEnd(), nullptr);
    core.Operations.ResetChip();
    ASSERT_NE(core.Programmer.SimulatedChip(), nullptr);
    EXPECT_EQ(core.Programmer.SimulatedChip()->Resets, 1);
}
