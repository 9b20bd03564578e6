#include "simulator/_Machine.h"

#include <algorithm>

TMachine::TMachine(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs)
    : Model(model), Processor(processor), UI(ui), Messages(msgs), CPU(model, processor, ui, msgs),
      Interrupts(model, CPU, processor, ui)
{
}

void TMachine::AddPeripheral(TPeripheralModel& peripheral)
{
    if (std::find(All.begin(), All.end(), &peripheral) == All.end())
        All.push_back(&peripheral);
}

void TMachine::SetupForChip()
{
    Processor.SetupForChip(Model, UI);
    Interrupts.SetupForChip();
    Tickers.clear();
    Lookers.clear();
    for (TPeripheralModel* p : All) {
        p->Available = false;
        p->SetupForChip(*this);
        if (p->Ticks())
            Tickers.push_back(p);
        if (p->LooksAfterStep())
            Lookers.push_back(p);
    }
    Keeps.clear();
    MovesLines.clear();
    PinTicker = Tickers.size();
    for (std::size_t i = 0; i < Tickers.size(); ++i) {
        TPeripheralModel* p = Tickers[i];
        Keeps.push_back(p->Advances() && p->KeepsToItself() ? 1 : 0);
        MovesLines.push_back(p->MovesLinesWhileQuiet() ? 1 : 0);
        if (p->ClassifiesPins() && PinTicker == Tickers.size())
            PinTicker = i;
    }
    AnyMovesLines = std::find(MovesLines.begin(), MovesLines.end(), 1) != MovesLines.end();
    HasModels = !Tickers.empty() || !Lookers.empty();
    CanAdvance = std::all_of(Lookers.begin(), Lookers.end(), [](TPeripheralModel* p) { return p->AfterStepWaits(); }) &&
                 std::all_of(Tickers.begin(), Tickers.end(), [](TPeripheralModel* p) { return p->Advances(); });
    WatchedTaken = false;
}

void TMachine::Reset()
{
    Model.ClearIORegisters();
    CPU.Reset();
    Interrupts.Reset();
    InterruptEntered = false;
    for (TPeripheralModel* p : All)
        p->Reset();
    WatchedTaken = false;
    ++Resets;
}

void TMachine::RequestReset()
{
    if (OnResetRequest)
        OnResetRequest();
    else
        Reset();
}

void TMachine::ClockModels()
{
    // A reset from a tick leaves the core fetching at address 0, so the
    // step ends with the first instruction there.
    do {
        for (TPeripheralModel* p : Tickers)
            p->Tick();
    } while (!CPU.Clock());
}

void TMachine::ModelsAfterStep()
{
    for (TPeripheralModel* p : Lookers)
        p->AfterStep();
}

// ---------------------------------------------------------------------------
// Runs of steps

namespace {

constexpr std::uint16_t WdrWord = 0x95A8;

} // namespace

bool TMachine::Ends(TRun& run, TRunEnd& end)
{
    if (StopRequest) {
        end = TRunEnd::StopRequest;
        return true;
    }
    if (run.StopAtSleep && SleptWithInterruptsOff()) {
        end = TRunEnd::Slept;
        return true;
    }
    const std::uint32_t pc = CPU.PC;
    if (pc / 64 < run.StopWords && ((run.StopBits[pc / 64] >> (pc % 64)) & 1u)) {
        end = TRunEnd::StopPoint;
        return true;
    }
    return false;
}

TMachine::TRunEnd TMachine::RunStepByStep(TRun& run)
{
    TRunEnd end = TRunEnd::Steps;
    while (run.Steps < run.MaxSteps) {
        if (CPU.CycleCounter >= run.CycleLimit)
            return TRunEnd::CycleLimit;
        Step();
        ++run.Steps;
        if (Ends(run, end))
            return end;
    }
    return end;
}

void TMachine::TakeWatched()
{
    const TSRAM& sram = Model.SRAM;
    const std::size_t size = sram.Data.size();
    Watched.assign(size, 0);
    const std::uint64_t io = sram.Data.empty() ? 0 : Model.IORegisters.IOBase;
    const std::uint64_t ioEnd = std::min<std::uint64_t>(io + Model.IORegisters.PortCount, size);
    for (std::uint64_t a = io; a < ioEnd; ++a)
        Watched[static_cast<std::size_t>(a)] = 1;
    // The processor's own registers, which no model reads.
    for (const std::int32_t index : {Processor.SREGIndex, Processor.SPLIndex, Processor.SPHIndex})
        if (index >= 0 && io + static_cast<std::uint32_t>(index) < size)
            Watched[static_cast<std::size_t>(io + static_cast<std::uint32_t>(index))] = 0;
    for (std::size_t a = 0; a < size && a < sram.ReadActions.size() && a < sram.WriteActions.size(); ++a)
        if (sram.ReadActions[a] || sram.WriteActions[a])
            Watched[a] = 1;
    WrittenBy.clear();
    NotingHookOf.clear();
    KeepingHookOf.clear();
    if (Tickers.size() <= 32 && Keeps.size() == Tickers.size()) {
        WrittenBy.assign(size, 0);
        NotingHookOf.assign(size, 0);
        KeepingHookOf.assign(size, 0);
        for (std::size_t a = 0; a < size; ++a) {
            if (!Watched[a])
                continue;
            const auto address = static_cast<std::uint32_t>(a);
            for (std::size_t i = 0; i < Tickers.size(); ++i) {
                if (Tickers[i]->AdvanceWrites(address))
                    WrittenBy[a] |= Keeps[i] ? 1u << i : ~0u;
                if (a < sram.ReadActions.size() && sram.ReadActions[a] && Keeps[i] &&
                    Tickers[i]->ReadHookNotesOnly(address))
                    NotingHookOf[a] = 1u << i;
                if (a < sram.WriteActions.size() && sram.WriteActions[a] && Keeps[i] &&
                    Tickers[i]->WriteHookKeepsToItself(address))
                    KeepingHookOf[a] = 1u << i;
            }
        }
    }
    WatchedFor = sram.Data.data();
    WatchedSize = size;
    WatchedGeneration = sram.ActionsGeneration;
    WatchedTaken = true;
}

void TMachine::CatchUp(std::size_t i, std::int64_t cycle)
{
    const std::int64_t ticks = cycle - SyncedAt[i];
    if (ticks > 0) {
        Tickers[i]->Advance(ticks);
        SyncedAt[i] = cycle;
    }
}

void TMachine::CatchUpAll(std::int64_t cycle) { CatchUpList(nullptr, cycle); }

void TMachine::CatchUpList(const std::vector<std::size_t>* list, std::int64_t cycle)
{
    const std::size_t n = list ? list->size() : Tickers.size();
    auto at = [&](std::size_t k) { return list ? (*list)[k] : k; };
    if (AnyMovesLines && PinTicker < Tickers.size()) {
        // The pins' classification at cycle sees the lines of the cycle
        // before: those that move them later in a cycle's order than the
        // pins are brought there first.
        for (std::size_t k = 0; k < n; ++k)
            if (at(k) > PinTicker && MovesLines[at(k)])
                CatchUp(at(k), cycle - 1);
    }
    for (std::size_t k = 0; k < n; ++k)
        CatchUp(at(k), cycle);
}

void TMachine::SyncedAll()
{
    std::fill(SyncedAt.begin(), SyncedAt.end(), CPU.CycleCounter);
}

void TMachine::LookAhead(std::size_t i)
{
    const std::int64_t quiet = Tickers[i]->QuietTicks();
    QuietUntil[i] = quiet >= TPeripheralModel::QuietForEver ? TPeripheralModel::QuietForEver : SyncedAt[i] + quiet;
}

void TMachine::LookAheadAll()
{
    Horizon = TPeripheralModel::QuietForEver;
    for (std::size_t i = 0; i < Tickers.size(); ++i) {
        LookAhead(i);
        Horizon = std::min(Horizon, QuietUntil[i]);
    }
    Pending = Interrupts.AnyPending();
}

void TMachine::ExactStep()
{
    CatchUpAll(CPU.CycleCounter);
    Owing = false;
    Step();
    SyncedAll();
    Owing = true;
    TakeLookChanged();
    LookAheadAll();
    TakeLookDue();
}

void TMachine::EventStep()
{
    // The tickers whose quiet stretch may end within the instruction, with
    // those that depend on other models' ticks. A watchdog reset from a
    // tick resets every model: then every one ticks.
    const std::int64_t now = CPU.CycleCounter;
    const std::int64_t end = now + TCPU::LongestInstructionCycles;
    EventTickers.clear();
    for (std::size_t i = 0; i < Tickers.size(); ++i) {
        // The pins, which do not keep to themselves, tick in every event
        // step: so do the models whose lines they read.
        if (Keeps[i] && QuietUntil[i] >= end && !MovesLines[i])
            continue;
        if (i == WatchdogTicker) {
            ExactStep();
            return;
        }
        EventTickers.push_back(i);
    }
    CatchUpList(&EventTickers, now);
    const std::uint64_t resets = Resets;
    CPU.BeginStep();
    InterruptEntered = false;
    Owing = false;
    std::int64_t ticked = 0;
    try {
        InterruptEntered = Interrupts.Dispatch();
        do {
            for (const std::size_t i : EventTickers)
                Tickers[i]->Tick();
            ++ticked;
        } while (!CPU.Clock());
    } catch (...) {
        // The ticked ones have ticked up to the failing cycle; the others
        // are caught up by Run.
        for (const std::size_t i : EventTickers)
            SyncedAt[i] = CPU.CycleCounter;
        Owing = true;
        throw;
    }
    ModelsAfterStep();
    Owing = true;
    if (Resets != resets) {
        // A tick has reset the machine: every model starts again (the
        // watchdog bound to WDR takes ExactStep; a resetting model that is
        // not comes here).
        SyncedAll();
        TakeLookChanged();
        LookAheadAll();
        TakeLookDue();
        return;
    }
    // Cycles a tick added (the EEPROM's read stall) pass without ticks,
    // for the others too.
    const std::int64_t skipped = CPU.CycleCounter - now - ticked;
    if (skipped != 0)
        for (std::size_t i = 0; i < Tickers.size(); ++i)
            if (SyncedAt[i] <= now) {
                SyncedAt[i] += skipped;
                if (QuietUntil[i] < TPeripheralModel::QuietForEver)
                    QuietUntil[i] += skipped;
            }
    for (const std::size_t i : EventTickers) {
        SyncedAt[i] = CPU.CycleCounter;
        LookAhead(i);
    }
    if (TakeLookChanged()) {
        LookAheadAll();
    } else {
        Horizon = *std::min_element(QuietUntil.begin(), QuietUntil.end());
        Pending = Interrupts.AnyPending();
    }
    TakeLookDue();
}

bool TMachine::QuickRead()
{
    const std::int64_t a = CPU.OnlyReadAt();
    const TSRAM& sram = Model.SRAM;
    if (a < 0 || static_cast<std::size_t>(a) >= WrittenBy.size())
        return false;
    const std::uint32_t writers = WrittenBy[static_cast<std::size_t>(a)];
    // A hook that only notes the read from the data space as it stands.
    if (sram.ReadActions[static_cast<std::size_t>(a)] && !NotingHookOf[static_cast<std::size_t>(a)])
        return false;
    const std::int64_t last = CPU.CycleCounter + TCPU::LongestInstructionCycles;
    if (writers == ~0u || last > Horizon || last >= LookDue)
        return false;
    // The first cycle's ticks come before the read, as in a step.
    InterruptEntered = false;
    for (std::size_t i = 0; i < Tickers.size(); ++i)
        if (writers & (1u << i))
            CatchUp(i, CPU.CycleCounter + 1);
    CPU.RunInstruction();
    return true;
}

bool TMachine::QuickWrite()
{
    // The word and its byte first: most instructions that come here are
    // no OUT, or write a byte without such a hook.
    if (KeepingHookOf.empty())
        return false;
    const std::int64_t at = CPU.OnlyWrittenAt();
    if (at < 0)
        return false;
    const auto a = static_cast<std::size_t>(at);
    if (a >= KeepingHookOf.size() || !KeepingHookOf[a] || WrittenBy[a] == ~0u || CPU.CyclesLeft != 0 ||
        CPU.Sleeping || !CPU.CanFetch())
        return false;
    const std::int64_t last = CPU.CycleCounter + TCPU::LongestInstructionCycles;
    if (last > Horizon || last >= LookDue)
        return false;
    // The first cycle's ticks come before the write, as in a step: the
    // pins' among them see the lines the hook may move.
    const std::uint32_t owner = KeepingHookOf[a];
    const std::uint32_t caught = owner | WrittenBy[a];
    EventTickers.clear();
    for (std::size_t i = 0; i < Tickers.size(); ++i)
        if ((caught & (1u << i)) || i == PinTicker || MovesLines[i])
            EventTickers.push_back(i);
    InterruptEntered = false;
    CatchUpList(&EventTickers, CPU.CycleCounter + 1);
    CPU.RunInstruction();
    for (std::size_t i = 0; i < Tickers.size(); ++i)
        if (owner & (1u << i))
            LookAhead(i);
    Horizon = *std::min_element(QuietUntil.begin(), QuietUntil.end());
    // Nothing was pending before (the run takes the exact step then); a
    // hook that set a flag would make something pending.
    Pending = Interrupts.AnyPending();
    return true;
}

void TMachine::TakeLookDue()
{
    LookDue = TPeripheralModel::QuietForEver;
    for (TPeripheralModel* p : Lookers)
        LookDue = std::min(LookDue, p->AfterStepDue());
}

void TMachine::LookAfterStep()
{
    if (Lookers.empty())
        return;
    ModelsAfterStep();
    TakeLookDue();
    // A look that set a flag or changed a register a ticking model reads.
    if (TakeLookChanged())
        LookAheadAll();
}

bool TMachine::TakeLookChanged()
{
    bool changed = false;
    for (TPeripheralModel* p : Lookers) {
        changed = changed || p->LookChanged;
        p->LookChanged = false;
    }
    return changed;
}

bool TMachine::CarefulStep()
{
    if (CPU.CycleCounter + 1 > Horizon) {
        ExactStep();
        return false;
    }
    // The first cycle's ticks see the state before the instruction.
    const std::int64_t first = CPU.CycleCounter + 1;
    InterruptEntered = false;
    if (WatchdogTicker < Tickers.size() && Model.Pgm.Words[CPU.PC] == WdrWord) {
        // WDR restarts the watchdog and touches nothing else.
        CatchUp(WatchdogTicker, first);
        CPU.RunInstruction();
        LookAhead(WatchdogTicker);
        Horizon = *std::min_element(QuietUntil.begin(), QuietUntil.end());
        return false;
    }
    CatchUpAll(first);
    CPU.RunInstruction();
    LookAheadAll();
    if (CPU.CycleCounter > Horizon) {
        // The instruction's further cycles one by one, as Step clocks them
        // (a reset from a tick ends them with the instruction at address 0).
        const std::int64_t rest = CPU.CycleCounter - first;
        CPU.CycleCounter -= rest;
        CPU.CyclesLeft = static_cast<std::int32_t>(rest);
        Owing = false;
        ClockModels();
        SyncedAll();
        Owing = true;
        LookAheadAll();
    }
    return true;
}

TMachine::TRunEnd TMachine::Run(TRun& run)
{
    if (!CanAdvance)
        return RunStepByStep(run);
    const TSRAM& sram = Model.SRAM;
    if (!WatchedTaken || WatchedFor != sram.Data.data() || WatchedSize != sram.Data.size() ||
        WatchedGeneration != sram.ActionsGeneration)
        TakeWatched();
    // The working registers with a mask or a hook: every step the general way.
    const std::uint32_t rb = Model.WorkingRegisters.RegisterBase;
    bool plainRegisters = std::uint64_t{rb} + 32 <= sram.Data.size();
    for (std::uint32_t a = rb; plainRegisters && a < rb + 32; ++a)
        plainRegisters = Watched[a] == 0 && sram.ImplMask[a] == 0xFF && sram.W1CMask[a] == 0;
    if (!plainRegisters)
        return RunStepByStep(run);

    SyncedAt.assign(Tickers.size(), CPU.CycleCounter);
    QuietUntil.assign(Tickers.size(), 0);
    WatchdogTicker = Tickers.size();
    for (std::size_t i = 0; i < Tickers.size(); ++i)
        if (CPU.WatchdogReset && Tickers[i] == CPU.WatchdogReset.Self)
            WatchdogTicker = i;
    Owing = true;
    LookAheadAll();
    TakeLookDue();
    // The looking models have not looked since whatever was changed from
    // outside before this run: they look after the first step, whatever it
    // is.
    bool lookFirst = !Lookers.empty();
    TRunEnd end = TRunEnd::Steps;
    TCPU::TPlainRun plain;
    plain.StopBits = run.StopBits;
    plain.StopWords = run.StopWords;
    plain.MaxSteps = run.MaxSteps;
    try {
        while (run.Steps < run.MaxSteps) {
            if (CPU.CycleCounter >= run.CycleLimit) {
                end = TRunEnd::CycleLimit;
                break;
            }
            // A hook runs only in a step that caught the models up first
            // (its byte is watched); one that has moved hooks, or memories
            // sized anew, change what is watched.
            if (sram.ActionsGeneration != WatchedGeneration || WatchedFor != sram.Data.data() ||
                WatchedSize != sram.Data.size()) {
                // What is watched and what the models wait for taken again.
                CatchUpAll(CPU.CycleCounter);
                TakeWatched();
                LookAheadAll();
            }
            if (Pending || CPU.CyclesLeft != 0 || !CPU.CanFetch()) {
                lookFirst = false;
                ExactStep();
                ++run.Steps;
                if (Ends(run, end))
                    break;
                continue;
            }
            if (CPU.Sleeping) {
                // Each step is one cycle in which nothing but the models'
                // ticks happens; the quiet ones pass in one go.
                if (CPU.CycleCounter + 1 > Horizon) {
                    lookFirst = false;
                    ExactStep();
                    ++run.Steps;
                    if (Ends(run, end))
                        break;
                    continue;
                }
                std::int64_t n = std::min({run.MaxSteps - run.Steps, Horizon - CPU.CycleCounter,
                    run.CycleLimit - CPU.CycleCounter, std::max<std::int64_t>(1, LookDue - CPU.CycleCounter)});
                InterruptEntered = false;
                CPU.BeginStep();
                // The tests after each step give the same answer for every
                // one of them: the first that stops stops at once.
                ++CPU.CycleCounter;
                ++run.Steps;
                if (lookFirst) {
                    lookFirst = false;
                    LookAfterStep();
                    if (Ends(run, end))
                        break;
                    continue;
                }
                if (Ends(run, end))
                    break;
                --n;
                CPU.CycleCounter += n;
                run.Steps += n;
                if (CPU.CycleCounter >= LookDue) {
                    LookAfterStep();
                    if (Ends(run, end))
                        break;
                }
                continue;
            }
            plain.Watched = Watched.data();
            plain.StartBefore = std::min(run.CycleLimit, LookDue);
            plain.EndBy = Horizon;
            InterruptEntered = false;
            const std::int64_t before = run.Steps;
            plain.MaxSteps = lookFirst ? run.Steps + 1 : run.MaxSteps;
            const TCPU::TPlainEnd stop = CPU.RunPlain(plain, run.Steps);
            const bool first = lookFirst && run.Steps > before;
            if (first)
                lookFirst = false;
            if (first || CPU.CycleCounter >= LookDue) {
                // After the run's first step, or the last plain step has
                // reached a look's due cycle.
                LookAfterStep();
                if (Ends(run, end))
                    break;
            }
            if (stop == TCPU::TPlainEnd::StopPoint) {
                end = TRunEnd::StopPoint;
                break;
            }
            if (stop == TCPU::TPlainEnd::Event && run.Steps < run.MaxSteps && CPU.CycleCounter < run.CycleLimit) {
                // A plain instruction whose cycles may reach a model's
                // event: the models of that event tick with it.
                lookFirst = false;
                EventStep();
                ++run.Steps;
                if (Ends(run, end))
                    break;
                continue;
            }
            if (stop == TCPU::TPlainEnd::Steps || run.Steps >= run.MaxSteps || CPU.CycleCounter >= run.CycleLimit)
                continue;
            // A read that changes nothing a model reads.
            if (stop == TCPU::TPlainEnd::NotPlain && !lookFirst && (QuickRead() || QuickWrite())) {
                ++run.Steps;
                if (Ends(run, end))
                    break;
                continue;
            }
            // An instruction that needs the models, or one near the next
            // event.
            if (CarefulStep() || lookFirst || CPU.CycleCounter >= LookDue)
                LookAfterStep();
            lookFirst = false;
            ++run.Steps;
            if (Ends(run, end))
                break;
        }
    } catch (...) {
        if (Owing)
            CatchUpAll(CPU.CycleCounter);
        Owing = false;
        throw;
    }
    CatchUpAll(CPU.CycleCounter);
    Owing = false;
    // The looks the plain steps did not need: the stopwatches' counts up
    // to the end.
    ModelsAfterStep();
    return end;
}
