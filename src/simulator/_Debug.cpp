#include "simulator/_Debug.h"

#include "simulator/_ChipModels.h"

#include <map>
#include <utility>

namespace {

using W = TDebugWindow;

// The frame's orders over the windows.
template <typename F>
void ForEach(const std::vector<IDebugView*>& views, TViewOrder order, F f)
{
    for (W w : DebugWindowOrder(order))
        if (IDebugView* v = views[static_cast<std::size_t>(w)])
            f(*v);
}

template <typename F>
void ForEachInWindowOrder(const std::vector<IDebugView*>& views, F f)
{
    for (IDebugView* v : views)
        if (v)
            f(*v);
}

} // namespace

TDebug::TDebug(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs,
    IDebugController& controller)
    : Machine(model, processor, ui, msgs), Link(model, processor, ui, msgs), UI(ui), Controller(controller),
      Messages(msgs), Views(DebugWindows().size(), nullptr)
{
    Machine.OnResetRequest = [this](TMachine::TResetKind kind) { Reset(kind); };
}

void TDebug::SetModels(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    ChipModels = &models;
    ModelPeriphery = periphery;
    ModelChip = chip;
    models.AddTo(Machine, periphery, chip);
}

void TDebug::RenewModels()
{
    if (!ChipModels)
        return;
    ChipModels->Renew(Machine, ModelPeriphery, ModelChip);
    for (const TDebugWindowInfo& info : DebugWindows())
        if (IDebugView* v = Views[static_cast<std::size_t>(info.Window)]; v && info.Model)
            if (TPeripheralModel* model = info.Model(*ChipModels))
                v->TakeModel(*model, *ChipModels);
}

void TDebug::SetView(TDebugWindow window, IDebugView* view) { Views[static_cast<std::size_t>(window)] = view; }

// ---------------------------------------------------------------------------
// The frame

void TDebug::Start()
{
    if (InRun || Link.Busy())
        Finish();
    Monitor = Machine.Model.MonitorMode;
    ChipHalted = false;
    Machine.Model.RandomizeSRAM();
    SetupWindows();
    Started = true;
    ForEachInWindowOrder(Views, [](IDebugView& v) { v.ShowAtStart(); });
    ShowExecPoint();
    AfterReset();
}

void TDebug::SetupWindows()
{
    RenewModels();
    Machine.SetupForChip();
    ForEach(Views, TViewOrder::Setup, [](IDebugView& v) { v.SetupForChip(); });
    BuildObjects();
    Reset();
}

void TDebug::Reset(TMachine::TResetKind kind)
{
    Machine.Reset(kind);
    ForEach(Views, TViewOrder::Reset, [](IDebugView& v) { v.ResetView(); });
    TargetObject = NoObject;
    TargetPage = nullptr;
    StoppedByError = false;
    TraceOutMode = false;
    SingleStepMode = false;
    UI.SetStatusText("");
    ChipHalted = false;
    AbortWait = true;
    AwaitingFirstReport = false;
    AwaitingAnswer = false;
    Link.Abort();
}

void TDebug::AfterReset()
{
    if (Monitor) {
        if (!HoldPort()) {
            // Without the port only Reset (which tries again) and Close.
            Controller.SetResetOnlyCommands();
            RefreshWindows();
            return;
        }
        Link.NewOperation();
        AbortWait = false;
        Link.ResetChip();
        RunOnChip();
        AwaitingFirstReport = true;
        FirstReportDue = WaitClock->Now() + NoReportSeconds * 1000000;
        return;
    }
    Controller.SetTraceCommands(false);
    RefreshWindows();
}

void TDebug::ResetDebug()
{
    if (!Started)
        return;
    if (InRun) {
        // The run ends where it stands; the reset then starts afresh.
        Machine.StopRequest = true;
        InRun = false;
        EnableWindows(true);
    }
    // The Reset command stands for the chip's RESET pin.
    Reset(TMachine::TResetKind::External);
    AfterReset();
}

void TDebug::RefreshWindows()
{
    ForEach(Views, TViewOrder::Refresh, [](IDebugView& v) { v.RefreshView(); });
    ShowExecPoint();
}

void TDebug::Refresh()
{
    if (!Monitor || !ChipHalted || Link.Busy()) {
        RefreshWindows();
        return;
    }
    // An edit while the chip is halted goes to the chip at once, and the
    // windows show what the chip reports back.
    Controller.SetResetOnlyCommands();
    EnableWindows(false);
    Link.NewOperation();
    AbortWait = false;
    if (!Link.WriteChipState()) {
        // Refused before anything was sent: the chip is still halted.
        if (StoppedByError)
            Controller.SetResetAndStopPointCommands();
        else
            Controller.SetResetAndRunCommands();
        EnableWindows(true);
        RefreshWindows();
        return;
    }
    Link.ReadChipState();
    Link.Then([this] { ChipStopped(); });
    AwaitAnswer();
    Controller.ScheduleBatches();
}

void TDebug::EnableWindows(bool enabled)
{
    ForEachInWindowOrder(Views, [enabled](IDebugView& v) { v.EnableControls(enabled); });
}

void TDebug::ViewsAfterStep()
{
    ForEach(Views, TViewOrder::AfterStep, [](IDebugView& v) { v.AfterStep(); });
}

void TDebug::ShowExecPoint()
{
    if (Monitor) {
        // The stop reached; none while the chip runs.
        const TStopEntry& stop = Machine.Model.StopTable[Machine.Model.StopIndex];
        if (ChipHalted)
            Controller.ShowExePoint(stop.ObjectLink, stop.PageLink, StoppedByError);
        else
            Controller.ShowExePoint(NoObject, nullptr, false);
        return;
    }
    const TSourcePosition p = Position();
    Controller.ShowExePoint(p.Object, p.Page, StoppedByError);
}

void TDebug::WindowMenuClick(std::string_view caption)
{
    for (std::size_t i = 0; i < Views.size(); ++i)
        if (Views[i] && DebugWindows()[i].Caption == caption)
            Views[i]->ShowWindow();
}

void TDebug::Finish()
{
    if (InRun) {
        Machine.StopRequest = true;
        InRun = false;
    }
    TraceOutMode = false;
    SingleStepMode = false;
    Link.Abort();
    AwaitingFirstReport = false;
    AwaitingAnswer = false;
    ReleasePort();
    ChipHalted = false;
    ForEachInWindowOrder(Views, [](IDebugView& v) { v.CloseAtFinish(); });
    UI.SetStatusText("");
    EnableWindows(true);
    AbortWait = true;
    Started = false;
}

// ---------------------------------------------------------------------------
// Steps and runs

void TDebug::Step()
{
    StoppedByError = false;
    try {
        Machine.Step();
    } catch (...) {
        StepFailed();
    }
    if (!InRun)
        ViewsAfterStep();
}

void TDebug::StepFailed()
{
    // An EAVRMessage has shown its text already; the state stays as the
    // failing instruction left it.
    Machine.StopRequest = true;
    StoppedByError = true;
    Controller.SetResetAndStopPointCommands();
}

void TDebug::TraceInto()
{
    // The chip runs from stop point to stop point only.
    if (!Started || InRun || StoppedByError || Monitor)
        return;
    Step();
    Refresh();
}

void TDebug::Run()
{
    if (!Started || InRun || StoppedByError)
        return;
    TargetObject = NoObject;
    TargetPage = nullptr;
    Continue();
}

void TDebug::RunToCursor(std::int32_t objectPosition, TPg* page)
{
    if (!Started || InRun || StoppedByError)
        return;
    if (Monitor) {
        Continue();
        return;
    }
    TargetObject = page ? objectPosition : NoObject;
    TargetPage = TargetObject == NoObject ? nullptr : page;
    Continue();
}

void TDebug::TraceOut()
{
    if (!Started || InRun || StoppedByError)
        return;
    if (Monitor) {
        Continue();
        return;
    }
    TraceOutMode = true;
    Continue();
}

void TDebug::TraceOver()
{
    if (!Started || InRun || StoppedByError)
        return;
    if (Monitor) {
        Continue();
        return;
    }
    const TSourcePosition here = Position();
    std::int32_t next = NoObject;
    if (here.Object != NoObject && ReadObject(here.Page, here.Object)) {
        if ((Cursor.Flags() & ofMacro) || Cursor.ObjType == 'S') {
            TargetObject = NoObject;
            TargetPage = nullptr;
            SingleStepMode = true;
            Continue();
            return;
        }
        // The next enabled field, condition or jump of the page.
        try {
            std::int32_t p = here.Object;
            while (Cursor.StepNext(p)) {
                if (!ReadObject(here.Page, p))
                    break;
                if ((Cursor.Flags() & ofDisabled) || Cursor.ObjType == 'L' || Cursor.ObjType == 'V')
                    continue;
                next = p;
                break;
            }
        } catch (const std::exception&) {
            next = NoObject;
        }
    }
    Step();
    if (!StoppedByError && Machine.CPU.CallDone) {
        TargetObject = next;
        TargetPage = next == NoObject ? nullptr : here.Page;
        Continue();
        return;
    }
    TargetObject = NoObject;
    TargetPage = nullptr;
    Refresh();
}

void TDebug::Stop()
{
    Machine.StopRequest = true;
    if (Link.Busy()) {
        // The wait is given up; Reset and Close remain.
        AbortWait = true;
        AwaitingFirstReport = false;
        AwaitingAnswer = false;
        Link.Abort();
    }
}

void TDebug::Continue()
{
    if (Monitor) {
        if (ChipHalted && !Link.Busy()) {
            Link.NewOperation();
            AbortWait = false;
            RunOnChip();
        }
        return;
    }
    StartRun();
}

// ---------------------------------------------------------------------------
// Monitor mode

void TDebug::SetMonitorPort(IParallelPort* port)
{
    if (port != Link.GetPort()) {
        Link.Abort();
        ReleasePort();
    }
    Link.SetPort(port);
}

bool TDebug::HoldPort()
{
    if (PortHeld)
        return true;
    IParallelPort* port = Link.GetPort();
    if (!port || !port->ActiveHW() || !port->Claim()) {
        const char language = Messages.Language();
        ShowErrorBox(UI, Messages.Extra(axMonitorPortUnusable) +
                             (port ? port->ErrorText(language) : TNullPort().ErrorText(language)));
        return false;
    }
    PortHeld = true;
    return true;
}

void TDebug::ReleasePort()
{
    if (PortHeld && Link.GetPort())
        Link.GetPort()->Release();
    PortHeld = false;
}

void TDebug::RunOnChip()
{
    Controller.SetResetOnlyCommands();
    EnableWindows(false);
    StoppedByError = false;
    bool continued = false;
    if (ChipHalted) {
        ChipHalted = false;
        continued = true;
        // The monitor takes the command at once; then the chip runs as
        // long as the program takes to its next stop point.
        Link.ExchangeByte(TMonitorLink::ContinueCommand);
        AwaitAnswer();
        Link.Then([this] {
            AwaitingAnswer = false;
            UI.SetStatusText(Messages.Extra(axMonitorChipRuns));
        });
    }
    Link.WaitForStop();
    if (continued)
        Link.Then([this] { UI.SetStatusText(""); });
    Link.ReadChipState();
    Link.Then([this] { ChipStopped(); });
    Controller.ScheduleBatches();
}

void TDebug::AwaitAnswer()
{
    AwaitingAnswer = true;
    AnswerDue = WaitClock->Now() + NoReportSeconds * 1000000;
}

void TDebug::ChipStopped()
{
    AwaitingFirstReport = false;
    AwaitingAnswer = false;
    ChipHalted = true;
    StoppedByError = Link.StateError;
    RefreshWindows();
    if (StoppedByError)
        Controller.SetResetAndStopPointCommands();
    else
        Controller.SetResetAndRunCommands();
    EnableWindows(true);
}

void TDebug::CheckWaits()
{
    if (!Link.Busy())
        return;
    const bool noReport = AwaitingFirstReport && WaitClock->Now() >= FirstReportDue;
    const bool noAnswer = AwaitingAnswer && WaitClock->Now() >= AnswerDue;
    if (!noReport && !noAnswer)
        return;
    // Once per wait. The box may run the event loop, and with it further
    // batches of this wait: the flags are cleared first.
    AwaitingFirstReport = false;
    AwaitingAnswer = false;
    EnableWindows(true);
    const std::string seconds = std::to_string(NoReportSeconds);
    UI.MessageDlg(noReport ? Messages.Extra(axMonitorNoReport) + seconds + Messages.Extra(axMonitorNoReportCauses)
                           : Messages.Extra(axMonitorNoAnswer) + seconds + Messages.Extra(axMonitorNoAnswerCauses),
        TMsgDlgType::mtWarning, mbOK);
}

void TDebug::StartRun()
{
    Controller.SetTraceCommands(true);
    EnableWindows(false);
    RunStart = Position();
    HaveStart = true;
    Machine.StopRequest = false;
    Depth = 0;
    RunSteps = 0;
    RebuildStopPoints();
    InRun = true;
    Controller.ScheduleBatches();
}

void TDebug::RunBatch()
{
    if (Link.Busy()) {
        Link.Poll(LinkSlice);
        CheckWaits();
        return;
    }
    if (!InRun)
        return;
    if (!Machine.StopRequest) {
        ScanStopPoints(StopPointScan);
        TCPU& cpu = Machine.CPU;
        const std::vector<std::int32_t>& objects = Machine.Model.Pgm.ObjectLinks;
        const std::vector<TPg*>& pages = Machine.Model.Pgm.PageLinks;
        // One handler for the batch: a failing step ends it as Step would.
        StoppedByError = false;
        // A plain run: only the stop points are looked at, through the
        // bitmap, by the machine's own run of steps.
        const bool plain = !TraceOutMode && !SingleStepMode && !HaveStart && TargetObject == NoObject;
        TMachine::TRun run;
        bool counted = false;
        try {
            std::int32_t i = 0;
            if (plain) {
                run.MaxSteps = BatchSize;
                run.StopBits = StopBits.data();
                run.StopWords = StopBits.size();
                const TMachine::TRunEnd end = Machine.Run(run);
                RunSteps += run.Steps;
                counted = true;
                if (end == TMachine::TRunEnd::StopPoint)
                    Machine.StopRequest = true;
                i = BatchSize;
            }
            for (; i < BatchSize; ++i) {
                Machine.Step();
                ++RunSteps;
                if (Machine.StopRequest)
                    break;
                if (TraceOutMode) {
                    if (cpu.CallDone || Machine.InterruptEntered) {
                        ++Depth;
                    } else if (cpu.ReturnDone) {
                        if (Depth == 0) {
                            Machine.StopRequest = true;
                            break;
                        }
                        --Depth;
                    }
                }
                const std::uint32_t pc = cpu.PC;
                if (HaveStart) {
                    // Still on the object the run started at: nothing else
                    // is tested until the execution has left it.
                    if (PositionAt(pc) == RunStart)
                        continue;
                    HaveStart = false;
                }
                if (SingleStepMode ||
                    (TargetObject != NoObject && pc < objects.size() && objects[pc] == TargetObject &&
                        pages[pc] == TargetPage) ||
                    StopPointAt(pc)) {
                    Machine.StopRequest = true;
                    break;
                }
            }
        } catch (...) {
            if (plain && !counted)
                RunSteps += run.Steps;
            ++RunSteps;
            StepFailed();
        }
    }
    if (Machine.StopRequest)
        EndRun();
}

void TDebug::EndRun()
{
    InRun = false;
    TraceOutMode = false;
    SingleStepMode = false;
    TargetObject = NoObject;
    TargetPage = nullptr;
    if (!StoppedByError)
        Controller.SetTraceCommands(false);
    EnableWindows(true);
    if (RunSteps > 0)
        ViewsAfterStep();
    Refresh();
}

// ---------------------------------------------------------------------------
// Positions and stop points

TSourcePosition TDebug::PositionAt(std::uint32_t word) const
{
    const TPgm& pgm = Machine.Model.Pgm;
    if (word >= pgm.ObjectLinks.size() || word >= pgm.PageLinks.size())
        return {};
    const std::int32_t object = pgm.ObjectLinks[word];
    TPg* page = pgm.PageLinks[word];
    if (object < 0 || !page)
        return {};
    return {object, page};
}

TSourcePosition TDebug::Position() const { return PositionAt(Machine.CPU.PC); }

bool TDebug::StopPointAt(std::uint32_t word) const
{
    const std::size_t i = word / 64;
    return i < StopBits.size() && ((StopBits[i] >> (word % 64)) & 1u);
}

bool TDebug::ReadObject(TPg* page, std::int32_t position)
{
    if (!page || position < 0)
        return false;
    CursorPage = page;
    Cursor.Pos = position;
    try {
        Cursor.Read();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TDebug::BuildObjects()
{
    Objects.clear();
    ScanNext = 0;
    const TPgm& pgm = Machine.Model.Pgm;
    const std::size_t words = std::min(pgm.ObjectLinks.size(), pgm.PageLinks.size());
    StopBits.assign((words + 63) / 64, 0);
    std::map<std::pair<TPg*, std::int32_t>, std::size_t> index;
    for (std::size_t w = 0; w < words; ++w) {
        const TSourcePosition p = PositionAt(static_cast<std::uint32_t>(w));
        if (p.Object == NoObject)
            continue;
        auto [it, added] = index.try_emplace({p.Page, p.Object}, Objects.size());
        if (added)
            Objects.push_back({p, {}, false});
        Objects[it->second].Words.push_back(static_cast<std::uint32_t>(w));
    }
    RebuildStopPoints();
}

void TDebug::RebuildStopPoints()
{
    for (std::size_t i = 0; i < Objects.size(); ++i)
        ReadStopPoint(i);
}

void TDebug::ScanStopPoints(std::size_t n)
{
    if (n >= Objects.size()) {
        RebuildStopPoints();
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (ScanNext >= Objects.size())
            ScanNext = 0;
        ReadStopPoint(ScanNext++);
    }
}

void TDebug::ReadStopPoint(std::size_t object)
{
    TObjectWords& o = Objects[object];
    bool flagged = false;
    CursorPage = o.Position.Page;
    try {
        flagged = Cursor.IsBreakPointAt(o.Position.Object);
    } catch (const std::exception&) {
        flagged = false;
    }
    if (flagged == o.Flagged)
        return;
    o.Flagged = flagged;
    for (std::uint32_t w : o.Words) {
        const std::uint64_t bit = std::uint64_t{1} << (w % 64);
        if (flagged)
            StopBits[w / 64] |= bit;
        else
            StopBits[w / 64] &= ~bit;
    }
}
