#pragma once
// The debugger: binds the simulator windows to the chip and drives them in
// fixed orders (set-up, reset, refresh, enable, show and close), executes
// single instructions cycle by cycle on its simulated machine, runs the
// program in batches with the stop conditions after every instruction,
// and implements trace into, over and out, stop points and run-to targets.
// The execution point and the command states go to the controller.
//
// Windows are views: the per-cycle work is the machine's, and a window is
// told to refresh after a step or a run, never per cycle. Every window of
// the table may be present or not.
//
// A run is driven from outside, one batch per event of the event loop:
// Run, the traces that run and Run to Cursor start it and ask the
// controller to schedule batches; the controller calls RunBatch once per
// event while Running(). A stop request (Stop, a stopwatch, closing) is
// honoured after the current batch; no batch ever waits for events.
//
// Stop points are read from the flags of the objects that produced the
// program words, kept as one bit per program word. The bits are read again
// when a run starts and whenever StopPointsChanged is called (the shell
// calls it when it toggles a stop point); besides, every batch reads up to
// StopPointScan objects' flags in turn, so that a flag changed behind the
// debugger's back is honoured after a few batches at most (from the next
// one for programs of up to StopPointScan objects).
//
// Errors of a step (of the core or of any model) stop the run and leave the
// state as the failing instruction made it; Run and the traces are then
// refused, and their commands disabled, until Reset.
//
// Monitor mode (the program was compiled with the monitor): the real chip
// runs the program and the commands drive it through the monitor link on
// the parallel port. Run, Trace Over, Trace Out and Run to Cursor let the
// chip run to its next stop point; Trace Into has no meaning there. The
// link's exchanges run as a job that RunBatch advances, one slice of port
// accesses per event, while Running(): Stop, Reset and closing give the
// pending wait up, and every command that talks to the chip starts a new
// job, so no older wait ever goes on. While the chip is halted, an edit
// in a window (Refresh) writes the whole state to the chip and reads it
// back. A chip that has not reported within NoReportSeconds of its reset
// is told of once in a box with the likely causes (a program that sets no
// stack pointer, the cable, the chip's clock), and so is a halted chip
// that has not answered a command (Continue's, or an edit's write and
// read-back) within as long; the windows are enabled again and the wait
// goes on. While the chip runs on from a stop point to the next, which may
// take as long as the program does, the status bar says so.

#include "simulator/DebugWindows.h"
#include "simulator/_Machine.h"
#include "simulator/_MonitorLink.h"

#include "model/_Obj.h"
#include "platform/Clock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TChip;
class TChipModels;
class TPeripherialComponents;
class TPg;

// A simulator window as the debugger drives it. Every call has a default
// that does nothing, so a window implements only the calls it answers:
// the set-up for the chip, the reset, the refresh, the enabling, the
// highlights after a step, the show at the start of debugging, the close
// at its end and the View menu's show.
class IDebugView {
public:
    virtual ~IDebugView() = default;
    // The chip's models were made afresh: a window of a model (its row's)
    // takes the new one, and any other of the set it shows, before
    // anything else of the set-up; the old ones are gone.
    virtual void TakeModel(TPeripheralModel& model, TChipModels& models)
    {
        (void)model;
        (void)models;
    }
    // Bind to the loaded chip (after TakeModel); every index resolved for
    // the previous chip is reset first.
    virtual void SetupForChip() {}
    // After the machine's reset (no highlight).
    virtual void ResetView() {}
    // Show the machine's state (only while visible).
    virtual void RefreshView() {}
    virtual void EnableControls(bool enabled) { (void)enabled; }
    // After a single step and after a run's last instruction: the
    // highlights of what the last instruction wrote.
    virtual void AfterStep() {}
    // Start of debugging: shown when its Showed flag is set.
    virtual void ShowAtStart() {}
    // End of debugging: records whether it was open, then closes.
    virtual void CloseAtFinish() {}
    // The View menu's item: shown, not modal.
    virtual void ShowWindow() {}
};

// The controller and the command states, as the debugger calls them.
class IDebugController {
public:
    virtual ~IDebugController() = default;
    // The execution point on the flow chart; objectPosition NoObject (or no
    // page) for words of no object.
    virtual void ShowExePoint(std::int32_t objectPosition, TPg* page, bool isError) = 0;
    // Running: Stop and the stop-point commands enabled; Reset, Run, the
    // traces and Close disabled. Not running: the reverse.
    virtual void SetTraceCommands(bool running) = 0;
    virtual void SetResetOnlyCommands() = 0;
    // After an error: only Reset, Close and the stop-point commands.
    virtual void SetResetAndStopPointCommands() = 0;
    virtual void SetResetAndRunCommands() = 0;
    // A run has started: call TDebug::RunBatch once per event of the event
    // loop while TDebug::Running().
    virtual void ScheduleBatches() = 0;
};

// The object and page that produced a program word.
struct TSourcePosition {
    std::int32_t Object = NoObject;
    TPg* Page = nullptr;
    friend bool operator==(const TSourcePosition&, const TSourcePosition&) = default;
};

class TDebug {
public:
    TDebug(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs,
        IDebugController& controller);
    TDebug(const TDebug&) = delete;
    TDebug& operator=(const TDebug&) = delete;

    // The chip's models: they join the machine now, and every set-up
    // makes them afresh (TChipModels::Renew) and gives the windows the
    // new ones. periphery and chip may be null.
    void SetModels(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip);
    TChipModels* Models() const { return ChipModels; }

    void SetView(TDebugWindow window, IDebugView* view);
    IDebugView* View(TDebugWindow window) const { return Views[static_cast<std::size_t>(window)]; }

    // ---- the main window's commands

    // Opening the simulator: a random data space, every window and model
    // set up for the chip, the windows shown, the machine reset.
    void Start();
    void Run();
    // Takes effect after the current batch.
    void Stop();
    void TraceInto();
    void TraceOver();
    void TraceOut();
    // Runs until the program reaches the object (or another stop).
    void RunToCursor(std::int32_t objectPosition, TPg* page);
    // Reset, then the windows refreshed.
    void ResetDebug();
    // Closing the simulator: a run in progress ends first (no batch runs
    // afterwards), the windows close, any wait is given up.
    void Finish();

    // ---- the run loop

    bool Running() const { return InRun || Link.Busy(); }
    // One batch of up to BatchSize instructions with the stop conditions
    // after each; ends the run when a stop was requested or met. In
    // monitor mode: up to LinkSlice port accesses of the link's job.
    void RunBatch();
    std::int32_t BatchSize = 1000;
    std::uint64_t LinkSlice = 20000;

    // ---- called by windows and models

    // After any edit of the machine state, and after every run.
    void Refresh();
    // The machine's reset with every window's ResetView; also from inside
    // a step (the watchdog), after which the step and the run go on from
    // address 0.
    void Reset(TMachine::TResetKind kind = TMachine::TResetKind::PowerOn);
    // Shows every window whose caption is exactly the item's.
    void WindowMenuClick(std::string_view caption);
    // A stop point was toggled: the bits are read again at once.
    void StopPointsChanged() { RebuildStopPoints(); }
    std::size_t StopPointScan = 512;

    // ---- the frame's steps

    void SetupWindows();
    void AfterReset();
    void RefreshWindows();
    void EnableWindows(bool enabled);
    void ShowExecPoint();
    // One instruction, errors caught: the run stops and the stop is marked
    // as an error.
    void Step();

    // The object and page of the word at the program counter; NoObject for
    // words of no object and outside the program.
    TSourcePosition Position() const;
    TSourcePosition PositionAt(std::uint32_t word) const;
    // The object that produced the word carries a stop point (as last
    // read).
    bool StopPointAt(std::uint32_t word) const;

    // Between Start and Finish.
    bool Active() const { return Started; }

    // ---- monitor mode

    // The port of the monitor link (the programmer's); claimed from Start
    // to Finish in monitor mode.
    void SetMonitorPort(IParallelPort* port);
    // The debugger was started on a program compiled with the monitor.
    bool MonitorMode() const { return Monitor; }
    // The monitor-mode run: the chip continues (when halted) and the
    // next stop report and state are waited for.
    void RunOnChip();
    // How long a chip may take from its reset to its first report, or a
    // halted chip to answer a command, before the box says so, and the
    // clock that measures it (real time unless set).
    static constexpr std::uint64_t NoReportSeconds = 5;
    void SetClock(IClock& clock) { WaitClock = &clock; }

    TMachine Machine;
    TMonitorLink Link;

    // The run's target; NoObject / none for none.
    std::int32_t TargetObject = NoObject;
    TPg* TargetPage = nullptr;
    bool TraceOutMode = false;
    bool SingleStepMode = false;
    bool StoppedByError = false;
    bool AbortWait = false;
    bool ChipHalted = false;
    // The run's stop request is the machine's, which models may set.
    bool StopRequested() const { return Machine.StopRequest; }

private:
    void StartRun();
    void EndRun();
    // A step's error: the run stops and the stop is marked as an error.
    void StepFailed();
    // Every object's stop-point flag read again into the bits; n objects'
    // from where the last scan ended.
    void RebuildStopPoints();
    void ScanStopPoints(std::size_t n);
    void ReadStopPoint(std::size_t object);
    std::size_t ScanNext = 0;
    // The object at the page position read with the debugger's own cursor;
    // false when it can not be read.
    bool ReadObject(TPg* page, std::int32_t position);

    // The models made afresh at every set-up, and what they bind to.
    void RenewModels();
    TChipModels* ChipModels = nullptr;
    const TPeripherialComponents* ModelPeriphery = nullptr;
    TChip* ModelChip = nullptr;

    IUserServices& UI;
    IDebugController& Controller;
    const TAVRMessages& Messages;
    std::vector<IDebugView*> Views;

    bool Started = false;
    bool InRun = false;
    // The run's state between batches: where it started (until the
    // execution leaves that object) and the calls not yet returned from.
    TSourcePosition RunStart;
    bool HaveStart = false;
    std::int32_t Depth = 0;
    // Steps since the run started.
    std::int64_t RunSteps = 0;
    void Continue();
    void ViewsAfterStep();
    // Monitor mode: the chip's state has been read (after a stop report or
    // a write); the port held for the link.
    void ChipStopped();
    bool HoldPort();
    void ReleasePort();
    bool Monitor = false;
    bool PortHeld = false;
    // From a reset until the chip's first report, and from a command to a
    // halted chip until it has answered: when the box is due.
    void CheckWaits();
    void AwaitAnswer();
    bool AwaitingFirstReport = false;
    std::uint64_t FirstReportDue = 0;
    bool AwaitingAnswer = false;
    std::uint64_t AnswerDue = 0;
    TSystemClock SystemClock;
    IClock* WaitClock = &SystemClock;

    // One bit per program word; the distinct objects that produced words,
    // each with the words it covers, so that a rebuild reads every object
    // once.
    std::vector<std::uint64_t> StopBits;
    struct TObjectWords {
        TSourcePosition Position;
        std::vector<std::uint32_t> Words;
        bool Flagged = false;
    };
    std::vector<TObjectWords> Objects;
    // At set-up: the objects of the compiled program.
    void BuildObjects();

    TPg* CursorPage = nullptr;
    TPObj Cursor{&CursorPage};
};
