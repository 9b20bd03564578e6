// The debugger over small compiled projects: where Run, the traces and Run
// to Cursor stop, stop points read from the page during a run, errors,
// a reset from inside a step, Finish during a run, the words of no object,
// and the windows' frame orders.

#include "simulator/_Debug.h"
#include "support/CompilerRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The controller and the command states as recordings.
struct TRecordingController : IDebugController {
    struct TPoint {
        std::int32_t Object;
        TPg* Page;
        bool IsError;
    };
    void ShowExePoint(std::int32_t objectPosition, TPg* page, bool isError) override
    {
        Points.push_back({objectPosition, page, isError});
    }
    void SetTraceCommands(bool running) override { Commands = running ? "running" : "stopped"; }
    void SetResetOnlyCommands() override { Commands = "reset only"; }
    void SetResetAndStopPointCommands() override { Commands = "reset and stop points"; }
    void SetResetAndRunCommands() override { Commands = "reset and run"; }
    void ScheduleBatches() override { ++Scheduled; }

    std::vector<TPoint> Points;
    std::string Commands;
    int Scheduled = 0;
};

// A window that writes down the frame's calls.
struct TRecordingView : IDebugView {
    TRecordingView(std::string name, std::vector<std::string>& log) : Name(std::move(name)), Log(log) {}
    void SetupForChip() override { Log.push_back("setup " + Name); }
    void ResetView() override { Log.push_back("reset " + Name); }
    void RefreshView() override { Log.push_back("refresh " + Name); }
    void EnableControls(bool enabled) override { Log.push_back((enabled ? "enable " : "disable ") + Name); }
    void AfterStep() override { Log.push_back("after " + Name); }
    void ShowAtStart() override { Log.push_back("show " + Name); }
    void CloseAtFinish() override { Log.push_back("close " + Name); }
    void ShowWindow() override { Log.push_back("menu " + Name); }
    std::string Name;
    std::vector<std::string>& Log;
};

// The project: the stack set up, a loop that calls a routine which calls
// another; an interrupt handler for INT0.
constexpr const char* Project = R"(
V 2 2 "Start"
F "#h02 -> r16"
F "r16 -> SPH"
F "#h5F -> r16"
F "r16 -> SPL"
V 2 8 "Loop"
F "r17 ++"
F "RCALL Sub"
L "Back"
F "r18 ++"
J to="Loop"
V 12 2 "Sub"
F "r19 ++"
F "RCALL Inner"
F "RET"
V 12 8 "Inner"
F "r20 ++"
F "RET"
V 22 2 "EXT_INT0" flags=0x20
F "r21 ++"
F "RETI"
)";

// Records of the project by index (0-based, in page order).
enum : int {
    rStart = 0, rLdi1, rSph, rLdi2, rSpl, rLoop, rInc17, rCallSub, rBack, rInc18, rJump,
    rSub, rInc19, rCallInner, rRetSub, rInner, rInc20, rRetInner, rInt0, rInc21, rReti,
};

struct Debugging : ::testing::Test {
    Debugging() : C("AT90S8515"), Debug(C.Model, C.Processor, C.UI, C.AVRMessages, Controller) {}

    void SetUp() override
    {
        ASSERT_TRUE(C.Loaded()) << "the chip description was not built";
        Compile(Project);
    }
    void Compile(const char* project)
    {
        Page = &C.SetProject(project);
        ASSERT_EQ(C.Run(), "");
        Debug.Start();
    }

    // The position of record i of the page.
    std::int32_t At(int i) const
    {
        T_PObj obj(&C.DB.Current);
        std::int32_t p = 0;
        for (int k = 0; k < i; ++k)
            EXPECT_TRUE(obj.StepNext(p));
        return p;
    }
    void SetStopPoint(int i, bool on = true)
    {
        T_PObj obj(&C.DB.Current);
        obj.Pos = At(i);
        obj.Read();
        obj.SetFlags(static_cast<std::uint16_t>(on ? obj.Flags() | ofBreakPoint : obj.Flags() & ~ofBreakPoint));
    }
    // The record the program counter is in; -1 for no object.
    int Here() const
    {
        const TSourcePosition p = Debug.Position();
        return p.Object == NoObject ? -1 : TCompilerRig::RecordIndex(p.Page, p.Object);
    }
    // Batches until the run ends; false when it was still running after
    // the limit.
    bool RunOut(int batches = 1000)
    {
        for (int i = 0; i < batches && Debug.Running(); ++i)
            Debug.RunBatch();
        return !Debug.Running();
    }
    void TraceIntoUntil(int record)
    {
        for (int i = 0; i < 100 && Here() != record; ++i)
            Debug.TraceInto();
        ASSERT_EQ(Here(), record);
    }
    std::uint8_t Reg(int r) const { return C.Model.SRAM.Data[static_cast<std::size_t>(r)]; }

    TCompilerRig C;
    TRecordingController Controller;
    TDebug Debug;
    TPg* Page = nullptr;
};

// ---------------------------------------------------------------- stop semantics

TEST_F(Debugging, StartShowsTheExecutionPointAtReset)
{
    ASSERT_FALSE(Controller.Points.empty());
    EXPECT_FALSE(Controller.Points.back().IsError);
    EXPECT_EQ(Controller.Commands, "stopped");
    EXPECT_EQ(Debug.Machine.CPU.PC, 0u);
    // The jump over the vector table, then the first field.
    Debug.TraceInto();
    EXPECT_EQ(TCompilerRig::RecordIndex(Controller.Points.back().Page, Controller.Points.back().Object), rLdi1);
}

TEST_F(Debugging, AStopPointWhereTheRunStartsStopsOnlyWhenReachedAgain)
{
    TraceIntoUntil(rInc17);
    SetStopPoint(rInc17);
    const std::uint8_t r17 = Reg(17), r19 = Reg(19);
    Debug.Run();
    EXPECT_EQ(Controller.Commands, "running");
    EXPECT_EQ(Controller.Scheduled, 1);
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Here(), rInc17);
    // Once round the loop, the routine called on the way.
    EXPECT_EQ(Reg(17), static_cast<std::uint8_t>(r17 + 1));
    EXPECT_EQ(Reg(19), static_cast<std::uint8_t>(r19 + 1));
    EXPECT_EQ(Controller.Commands, "stopped");
}

TEST_F(Debugging, TraceOverAPlainFieldRunsOneInstruction)
{
    TraceIntoUntil(rInc17);
    const std::int64_t cycles = Debug.Machine.CPU.CycleCounter;
    Debug.TraceOver();
    EXPECT_FALSE(Debug.Running());
    EXPECT_EQ(Here(), rCallSub);
    EXPECT_EQ(Debug.Machine.CPU.CycleCounter - cycles, 1);
}

TEST_F(Debugging, TraceOverACallRunsToTheNextFieldPastTheLabel)
{
    TraceIntoUntil(rCallSub);
    const std::uint8_t r19 = Reg(19), r20 = Reg(20), r18 = Reg(18);
    Debug.TraceOver();
    ASSERT_TRUE(Debug.Running());
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Here(), rInc18);
    EXPECT_EQ(Reg(19), static_cast<std::uint8_t>(r19 + 1));
    EXPECT_EQ(Reg(20), static_cast<std::uint8_t>(r20 + 1));
    EXPECT_EQ(Reg(18), r18);
}

TEST_F(Debugging, TraceOverACallOnTheLastObjectRunsUntilStop)
{
    Compile(R"(
V 2 2 "Start"
F "#h02 -> r16"
F "r16 -> SPH"
F "#h5F -> r16"
F "r16 -> SPL"
J to="Loop"
V 12 2 "Forever"
F "r19 ++"
J to="Forever"
V 22 2 "Loop"
F "RCALL Forever"
)");
    TraceIntoUntil(10);
    Debug.BatchSize = 100;
    Debug.TraceOver();
    EXPECT_FALSE(RunOut(50)) << "stopped without a target";
    Debug.Stop();
    Debug.RunBatch();
    EXPECT_FALSE(Debug.Running());
    EXPECT_TRUE(Here() == 7 || Here() == 8) << Here();
}

TEST_F(Debugging, TraceOutStopsRightAfterTheRoutinesReturn)
{
    TraceIntoUntil(rInc19);
    Debug.TraceOut();
    ASSERT_TRUE(RunOut());
    // The inner call was matched by its return.
    EXPECT_EQ(Here(), rInc18);
    EXPECT_FALSE(Debug.TraceOutMode);
}

TEST_F(Debugging, TraceOutCountsAnInterruptEntryAsACall)
{
    TraceIntoUntil(rInc19);
    // INT0 pending and enabled: entered at the trace's first step; its
    // RETI does not end the trace.
    C.Model.SRAM.Data[0x5B] = 0x40; // GIMSK: INT0
    C.Model.SRAM.Data[0x5A] = 0x40; // GIFR: INTF0
    Debug.Machine.CPU.SetSREG(0x80);
    const std::uint8_t r21 = Reg(21);
    Debug.TraceOut();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Reg(21), static_cast<std::uint8_t>(r21 + 1));
    EXPECT_EQ(Debug.Machine.Interrupts.Entries, 1);
    EXPECT_EQ(Here(), rInc18);
}

TEST_F(Debugging, RunToCursorStopsAtTheObject)
{
    Debug.RunToCursor(At(rInc20), Page);
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Here(), rInc20);
    // The target is gone: the next run goes round the loop without it.
    Debug.BatchSize = 100;
    Debug.Run();
    EXPECT_FALSE(RunOut(20));
    Debug.Stop();
    EXPECT_TRUE(RunOut(1));
}

TEST_F(Debugging, AStopPointToggledDuringARunIsHonouredFromTheNextBatch)
{
    Debug.BatchSize = 50;
    Debug.Run();
    Debug.RunBatch();
    ASSERT_TRUE(Debug.Running());
    SetStopPoint(rInc20);
    Debug.RunBatch();
    EXPECT_FALSE(Debug.Running());
    EXPECT_EQ(Here(), rInc20);
    // Cleared again, with the shell telling: the run goes on past it.
    SetStopPoint(rInc20, false);
    Debug.StopPointsChanged();
    EXPECT_FALSE(Debug.StopPointAt(Debug.Machine.CPU.PC));
    Debug.Run();
    EXPECT_FALSE(RunOut(20));
    Debug.Stop();
    EXPECT_TRUE(RunOut(1));
}

TEST_F(Debugging, AFlagChangedWithoutTellingIsFoundWithinAFewBatches)
{
    // One object's flag read per batch: within as many batches as the
    // program has objects.
    Debug.StopPointScan = 1;
    Debug.BatchSize = 20;
    Debug.Run();
    Debug.RunBatch();
    SetStopPoint(rInc20);
    ASSERT_TRUE(RunOut(30));
    EXPECT_EQ(Here(), rInc20);
}

TEST_F(Debugging, StopTakesEffectAfterTheCurrentBatch)
{
    Debug.BatchSize = 10;
    Debug.Run();
    Debug.RunBatch();
    const std::int64_t cycles = Debug.Machine.CPU.CycleCounter;
    Debug.Stop();
    EXPECT_TRUE(Debug.Running());
    Debug.RunBatch();
    EXPECT_FALSE(Debug.Running());
    EXPECT_EQ(Debug.Machine.CPU.CycleCounter, cycles);
    EXPECT_EQ(Controller.Commands, "stopped");
}

// ---------------------------------------------------------------- errors and resets

TEST_F(Debugging, AnErrorKeepsTheStateAndRefusesRunAndTracesUntilReset)
{
    TraceIntoUntil(rCallSub);
    // The return address would go below the stack limit.
    C.Processor.StackLimit = static_cast<std::int32_t>(Debug.Machine.CPU.GetSP());
    const std::uint32_t pc = Debug.Machine.CPU.PC;
    Debug.Run();
    ASSERT_TRUE(RunOut());
    EXPECT_TRUE(Debug.StoppedByError);
    EXPECT_EQ(Controller.Commands, "reset and stop points");
    EXPECT_TRUE(Controller.Points.back().IsError);
    EXPECT_EQ(Debug.Machine.CPU.PC, pc);
    EXPECT_EQ(C.UI.StatusTexts.back().rfind("Stack pointer: ", 0), 0u) << C.UI.StatusTexts.back();

    const int scheduled = Controller.Scheduled;
    Debug.Run();
    Debug.TraceInto();
    Debug.TraceOver();
    Debug.TraceOut();
    Debug.RunToCursor(At(rInc18), Page);
    EXPECT_FALSE(Debug.Running());
    EXPECT_EQ(Controller.Scheduled, scheduled);
    EXPECT_EQ(Debug.Machine.CPU.PC, pc);
    EXPECT_EQ(Controller.Commands, "reset and stop points");

    C.Processor.StackLimit = 0;
    Debug.ResetDebug();
    EXPECT_FALSE(Debug.StoppedByError);
    EXPECT_EQ(Debug.Machine.CPU.PC, 0u);
    EXPECT_EQ(Controller.Commands, "stopped");
    Debug.TraceInto();
    EXPECT_EQ(Here(), rLdi1);
}

// A model that resets the machine at a cycle it counts to, as the
// watchdog does.
struct TResettingModel : TPeripheralModel {
    void SetupForChip(TMachine& machine) override
    {
        Machine = &machine;
        Available = true;
    }
    void Reset() override { ++Resets; }
    void AdvanceTo(std::int64_t cycle) override
    {
        const std::int64_t before = TickCount;
        TickCount += cycle - Now;
        Now = cycle;
        if (before < ResetAt && TickCount >= ResetAt)
            Machine->RequestReset(TMachine::TResetKind::Watchdog);
    }
    std::int64_t NextEvent() override { return ResetAt > TickCount ? Now + (ResetAt - TickCount) : Never; }
    TMachine* Machine = nullptr;
    std::int64_t TickCount = 0;
    std::int64_t ResetAt = -1;
    int Resets = 0;
};

TEST_F(Debugging, AResetFromInsideAStepGoesOnFromAddressZero)
{
    TResettingModel watchdog;
    Debug.Machine.AddPeripheral(watchdog);
    Debug.Start();
    std::vector<std::string> log;
    TRecordingView processor("processor", log);
    Debug.SetView(TDebugWindow::Processor, &processor);
    TraceIntoUntil(rCallSub);
    const int resets = watchdog.Resets;
    // In the middle of the RCALL's three cycles.
    watchdog.ResetAt = watchdog.TickCount + 2;
    Debug.TraceInto();
    EXPECT_EQ(watchdog.Resets, resets + 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "reset processor"), log.end());
    // The step ended with the first instruction at address 0, the jump
    // over the vector table.
    EXPECT_EQ(Here(), rLdi1);
    EXPECT_EQ(Debug.Machine.CPU.CycleCounter, 2);
    EXPECT_FALSE(Debug.StoppedByError);

    // During a run: the run goes on from address 0 to the stop point.
    SetStopPoint(rInc18);
    watchdog.ResetAt = watchdog.TickCount + 20;
    Debug.Run();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Here(), rInc18);
    EXPECT_EQ(watchdog.Resets, resets + 2);
}

TEST_F(Debugging, FinishEndsARunningLoop)
{
    std::vector<std::string> log;
    TRecordingView processor("processor", log);
    Debug.SetView(TDebugWindow::Processor, &processor);
    Debug.BatchSize = 10;
    Debug.Run();
    Debug.RunBatch();
    ASSERT_TRUE(Debug.Running());
    Debug.Finish();
    EXPECT_FALSE(Debug.Running());
    EXPECT_FALSE(Debug.Active());
    EXPECT_TRUE(Debug.AbortWait);
    const std::int64_t cycles = Debug.Machine.CPU.CycleCounter;
    Debug.RunBatch();
    EXPECT_EQ(Debug.Machine.CPU.CycleCounter, cycles);
    EXPECT_EQ(log.back(), "enable processor");
    EXPECT_NE(std::find(log.begin(), log.end(), "close processor"), log.end());
    // Commands after Finish do nothing.
    Debug.TraceInto();
    EXPECT_EQ(Debug.Machine.CPU.CycleCounter, cycles);
}

// ---------------------------------------------------------------- no object

TEST_F(Debugging, WordsOfNoObjectShowNoObjectAndNeverStop)
{
    // The first words as a data line would leave them.
    C.Model.Pgm.ObjectLinks[0] = NoObject;
    C.Model.Pgm.ObjectLinks[1] = NoObject;
    C.Model.Pgm.PageLinks[1] = nullptr;
    Debug.Start();
    EXPECT_EQ(Controller.Points.back().Object, NoObject);
    EXPECT_EQ(Controller.Points.back().Page, nullptr);
    EXPECT_EQ(Debug.Position(), TSourcePosition{});
    EXPECT_FALSE(Debug.StopPointAt(0));
    // Beyond the program.
    EXPECT_EQ(Debug.PositionAt(0xFFFFFF), TSourcePosition{});
    SetStopPoint(rInc17);
    Debug.Run();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Here(), rInc17);
}

// The compiler's own words of no object: the vector table (the reset jump
// and the RETI of every vector without a handler) and data in program
// memory (a list, a text, a loaded file). Object 0, the page's first
// record, is a real position: a stop point there must not stop on them.
TEST_F(Debugging, TheCompilersWordsOfNoObjectAreNotThePagesFirstObject)
{
    std::ofstream(C.File("four.bin"), std::ios::binary) << std::string("\x01\x02\x03\x04", 4);
    std::string project = Project;
    project += "F \"DB: 1, 2, 3\"\nF \"String: ab\"\nF \"Load: four.bin\"\n";
    Compile(project.c_str());
    ASSERT_EQ(At(0), 0);
    SetStopPoint(0);
    Debug.Start();
    // Reset stands on the jump over the table: no object shown.
    EXPECT_EQ(Controller.Points.back().Object, NoObject);
    const TPgm& pgm = C.Model.Pgm;
    const std::uint32_t table = static_cast<std::uint32_t>(C.Model.VectorTableEnd);
    ASSERT_EQ(table, 13u) << "AT90S8515: 13 vectors of one word";
    std::vector<std::uint32_t> none;
    for (std::uint32_t w = 0; w <= static_cast<std::uint32_t>(pgm.Highest); ++w) {
        EXPECT_FALSE(Debug.StopPointAt(w)) << "word " << w;
        if (Debug.PositionAt(w) == TSourcePosition{})
            none.push_back(w);
    }
    // The words after the table that belong to no object: the data at the
    // end of the program, 2 + 2 + 2 words (the blank after "String:" is
    // text).
    const std::uint32_t end = static_cast<std::uint32_t>(pgm.Highest) + 1;
    std::vector<std::uint32_t> expected{0};
    for (std::uint32_t w = 2; w < table; ++w)
        expected.push_back(w);
    for (std::uint32_t w = end - 6; w < end; ++w)
        expected.push_back(w);
    EXPECT_EQ(none, expected);
    EXPECT_EQ(Here(), -1);
    // INT0's vector jumps to its handler, which is an object.
    EXPECT_EQ(TCompilerRig::RecordIndex(Debug.PositionAt(1).Page, Debug.PositionAt(1).Object), rInt0);
    // The run goes past the table and stops at the stop point it reaches.
    SetStopPoint(rInc17);
    Debug.Run();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Here(), rInc17);
}

// ---------------------------------------------------------------- the frame

TEST_F(Debugging, TheFrameCallsTheWindowsInItsOrders)
{
    std::vector<std::string> log;
    TRecordingView pins("pins", log), registers("registers", log), processor("processor", log),
        interrupts("interrupts", log);
    Debug.SetView(DebugWindowNamed("PinsForm"), &pins);
    Debug.SetView(TDebugWindow::WorkingRegisters, &registers);
    Debug.SetView(TDebugWindow::Processor, &processor);
    Debug.SetView(TDebugWindow::AllInterrupts, &interrupts);
    Debug.Start();
    EXPECT_EQ(log, (std::vector<std::string>{"setup pins", "setup registers", "setup processor", "setup interrupts",
                       "reset processor", "reset registers", "reset pins", "show registers", "show processor",
                       "show interrupts", "show pins", "refresh pins", "refresh processor", "refresh registers",
                       "refresh interrupts"}));
    log.clear();
    Debug.TraceInto();
    EXPECT_EQ(log, (std::vector<std::string>{"after registers", "after processor", "refresh pins",
                       "refresh processor", "refresh registers", "refresh interrupts"}));
    log.clear();
    Debug.BatchSize = 5;
    Debug.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"disable registers", "disable processor", "disable interrupts",
                       "disable pins"}));
    log.clear();
    Debug.RunBatch();
    EXPECT_TRUE(log.empty()) << "windows are left alone during a run";
    Debug.Stop();
    Debug.RunBatch();
    EXPECT_EQ(log, (std::vector<std::string>{"enable registers", "enable processor", "enable interrupts",
                       "enable pins", "after registers", "after processor", "refresh pins", "refresh processor",
                       "refresh registers", "refresh interrupts"}));
    log.clear();
    Debug.WindowMenuClick("Processor");
    Debug.WindowMenuClick("Labels");
    EXPECT_EQ(log, (std::vector<std::string>{"menu processor"}));
    EXPECT_EQ(DebugWindowInfo(TDebugWindow::PgmWatch).FormName, "PgmWatchForm");
    EXPECT_EQ(DebugWindowInfo(DebugWindowNamed("ADCForm")).Caption, "AD Convertor");
}

} // namespace
