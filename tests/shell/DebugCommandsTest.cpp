// The simulator's commands through the shell, headless: Run with Simulator
// opens the debugger in the debugging layout at the program's start; the
// debug menu's Run, Stop, Trace Into, Reset and Close reach it with the
// command states of a stopped and a running debugger; a run is driven one
// batch at a time by whoever the shell asks to schedule batches (here the
// test), and Stop takes effect after the current batch.
#include "support/ShellRig.h"

#include "model/_Obj.h"

#include <gtest/gtest.h>

namespace {

using C = TCommand;

// A loop with a stop point on its third field.
constexpr const char* LoopPage = R"(
    V 2 2 "Start"
    F "1 -> r16"
    V 2 4 "Loop"
    F "r16 ++"
    F "r16 -> PORTB" flags=0x80
    J to="Loop"
)";

class DebugCommands : public ::testing::Test {
protected:
    DebugCommands()
    {
        Rig.Open(Rig.Page("Loop.alp", LoopPage));
        Rig.Core->Ops.SetChipName("AT90S2313");
        Rig.Core->ScheduleBatches = [this] { ++Scheduled; };
    }
    TShellCore& Core() { return *Rig.Core; }
    bool Enabled(C c) const { return Rig.Core->States.Enabled(c); }
    // The page position of the record whose text is the given one.
    std::int32_t Object(const char* text)
    {
        TPObj o(&Core().DB.Current);
        o.Pos = 0;
        o.Read();
        do {
            if (std::string(o.Text) == text)
                return o.Pos;
        } while (o.Next());
        return -1;
    }
    // Runs the batches the shell asked for, as the window's timer does; the
    // number run.
    int RunBatches(int limit = 1000)
    {
        int n = 0;
        while (Core().Debug.Running() && n < limit) {
            Core().Debug.RunBatch();
            ++n;
        }
        return n;
    }
    void Open()
    {
        Core().Controller.RunWithSimulator();
        ASSERT_TRUE(Core().Debug.Active()) << "the simulator did not open";
    }

    TShellRig Rig;
    int Scheduled = 0;
};

TEST_F(DebugCommands, RunWithSimulatorOpensTheDebuggingLayoutAtTheStart)
{
    EXPECT_TRUE(Enabled(C::RunwithSimulatorMenu));
    EXPECT_TRUE(Enabled(C::RunWithSimulatorToolButton));
    Open();
    EXPECT_EQ(Core().Controller.State(), TControllerState::Simulating);
    EXPECT_TRUE(Core().States.DebugLayout());
    EXPECT_EQ(Core().Editor.ExePos, Object("1 -> r16"));
    for (C c : {C::RunDebugMenu, C::ResetDebugMenu, C::TraceIntoDebugMenu, C::TraceOverDebugMenu,
             C::TraceOutDebugMenu, C::CloseDebugMenu, C::CloseDebugToolButton, C::DebugAddDeleteBreakPointsMenu})
        EXPECT_TRUE(Enabled(c)) << CommandInfo(c).Name;
    EXPECT_FALSE(Enabled(C::StopDebugMenu));
    EXPECT_FALSE(Enabled(C::StopDebugToolButton));

    // Trace Into: one instruction, the execution point follows.
    Core().Routing.Execute(C::TraceIntoDebugMenu);
    EXPECT_EQ(Core().Debug.Machine.CPU.PC, 1u);
    EXPECT_EQ(Core().Editor.ExePos, Object("r16 ++"));
    // Reset: back to address 0.
    Core().Routing.Execute(C::ResetDebugToolButton);
    EXPECT_EQ(Core().Debug.Machine.CPU.PC, 0u);
    EXPECT_EQ(Core().Editor.ExePos, Object("1 -> r16"));

    // Close: the editing layout again.
    Core().Routing.Execute(C::CloseDebugToolButton);
    EXPECT_FALSE(Core().Debug.Active());
    EXPECT_FALSE(Core().States.DebugLayout());
    EXPECT_EQ(Core().Controller.State(), TControllerState::Editing);
    EXPECT_EQ(Core().Editor.ExePos, -1);
}

TEST_F(DebugCommands, RunStopsAtTheStopPointWithTheRunningStatesMeanwhile)
{
    Open();
    Core().Routing.Execute(C::RunDebugMenu);
    ASSERT_TRUE(Core().Debug.Running());
    EXPECT_EQ(Scheduled, 1);
    EXPECT_TRUE(Enabled(C::StopDebugMenu));
    EXPECT_TRUE(Enabled(C::DebugAddDeleteBreakPointsMenu));
    for (C c : {C::RunDebugMenu, C::ResetDebugMenu, C::TraceIntoDebugMenu, C::CloseDebugMenu,
             C::ToggleAlgorithmDataDebugToolButton})
        EXPECT_FALSE(Enabled(c)) << CommandInfo(c).Name;
    EXPECT_EQ(RunBatches(), 1);
    EXPECT_FALSE(Core().Debug.Running());
    EXPECT_EQ(Core().Editor.ExePos, Object("r16 -> PORTB"));
    EXPECT_TRUE(Enabled(C::RunDebugMenu));
    EXPECT_FALSE(Enabled(C::StopDebugMenu));
}

TEST_F(DebugCommands, StopTakesEffectAfterTheCurrentBatch)
{
    Open();
    Core().Routing.Execute(C::DebugDeleteAllBreakPointsMenu);
    Core().Routing.Execute(C::RunDebugToolButton);
    EXPECT_EQ(RunBatches(3), 3) << "nothing stops the loop";
    Core().Routing.Execute(C::StopDebugMenu);
    EXPECT_TRUE(Core().Debug.Running()) << "not before the batch";
    EXPECT_EQ(RunBatches(), 1);
    EXPECT_FALSE(Core().Debug.Running());
    EXPECT_TRUE(Enabled(C::RunDebugMenu));
    // A stop point set while stopped is honoured by the next run.
    Core().Editor.PlaceCursor(Object("r16 ++"), false);
    Core().Routing.Execute(C::DebugAddDeleteBreakPointsMenu);
    Core().Routing.Execute(C::RunDebugMenu);
    RunBatches();
    EXPECT_EQ(Core().Editor.ExePos, Object("r16 ++"));
}

TEST_F(DebugCommands, AStopPointSetDuringARunIsHonouredFromTheNextBatch)
{
    Open();
    // Only the command's word to the debugger makes it read the flags.
    Core().Debug.StopPointScan = 0;
    Core().Routing.Execute(C::DebugDeleteAllBreakPointsMenu);
    Core().Routing.Execute(C::RunDebugMenu);
    EXPECT_EQ(RunBatches(2), 2);
    ASSERT_TRUE(Core().Debug.Running());
    Core().Editor.PlaceCursor(Object("r16 ++"), false);
    ASSERT_TRUE(Enabled(C::DebugAddDeleteBreakPointsMenu)) << "stop points are set during a run";
    Core().Routing.Execute(C::DebugAddDeleteBreakPointsMenu);
    EXPECT_EQ(RunBatches(), 1);
    EXPECT_EQ(Core().Editor.ExePos, Object("r16 ++"));
}

TEST_F(DebugCommands, ClosingTheSimulatorDuringARunEndsTheRun)
{
    Open();
    Core().Routing.Execute(C::DebugDeleteAllBreakPointsMenu);
    Core().Routing.Execute(C::RunDebugMenu);
    RunBatches(2);
    ASSERT_TRUE(Core().Debug.Running());
    Core().Controller.CloseDebug();
    EXPECT_FALSE(Core().Debug.Running());
    EXPECT_FALSE(Core().Debug.Active());
    // A batch the window still had queued does nothing.
    const std::uint32_t pc = Core().Debug.Machine.CPU.PC;
    Core().Debug.RunBatch();
    EXPECT_EQ(Core().Debug.Machine.CPU.PC, pc);
    // The debug commands act no more once the simulator is closed.
    Core().Ops.RunSimulator();
    EXPECT_FALSE(Core().Debug.Running());
}

} // namespace
