#include "simulator/_Machine.h"

#include "simulator/_IORefs.h"
#include "simulator/_PinModel.h"

#include <algorithm>
#include <bit>

TMachine::TMachine(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs)
    : Model(model), Processor(processor), UI(ui), Messages(msgs), CPU(model, processor, ui, msgs),
      Interrupts(model, CPU, processor, ui)
{
}

TMachine::~TMachine()
{
    TSRAM& sram = Model.SRAM;
    if (sram.Sync.Self == this) {
        sram.ClearSynced();
        sram.Sync = {};
    }
}

void TPeripheralModel::BringUpFor(std::uint32_t address, std::int64_t cycle)
{
    (void)address;
    Host->Advance(*this, cycle);
}

void TMachine::AddPeripheral(TPeripheralModel& peripheral)
{
    if (std::find(All.begin(), All.end(), &peripheral) != All.end() || All.size() >= 64)
        return;
    peripheral.Index = static_cast<std::uint32_t>(All.size());
    peripheral.Host = this;
    All.push_back(&peripheral);
}

void TMachine::RemovePeripherals()
{
    All.clear();
    Lookers.clear();
    Next.clear();
    NextAny = TPeripheralModel::Never;
    std::fill(Owners.begin(), Owners.end(), 0);
    OwnedBits.clear();
    EntryOwners.clear();
    PinWatchers = PinDrivers = 0;
    Pins = nullptr;
    WatchedTaken = false;
    // Nothing may call the models that are about to go.
    Model.SRAM.ClearActions();
    CPU.SleepEntered = {};
    CPU.WatchdogReset = {};
}

void TMachine::Own(std::int32_t address, TPeripheralModel& model, std::uint8_t how, std::uint8_t bits)
{
    TSRAM& sram = Model.SRAM;
    if (address < 0 || static_cast<std::size_t>(address) >= Owners.size() || model.Host != this)
        return;
    const auto a = static_cast<std::size_t>(address);
    const std::uint64_t key = std::uint64_t{a} * 64 + model.Index;
    const bool had = (Owners[a] >> model.Index) & 1u;
    const auto known = OwnedBits.find(key);
    // Bits told before, or every bit for an owner that told none.
    const std::uint8_t before = !had ? 0 : known != OwnedBits.end() ? known->second : 0xFF;
    OwnedBits[key] = static_cast<std::uint8_t>(before | bits);
    Owners[a] |= std::uint64_t{1} << model.Index;
    sram.SetSynced(address, static_cast<std::uint8_t>(sram.Synced[a] | how));
}

std::uint64_t TMachine::OwnersOf(std::int32_t address) const
{
    return address >= 0 && static_cast<std::size_t>(address) < Owners.size() ? Owners[static_cast<std::size_t>(address)]
                                                                             : 0;
}

std::uint64_t TMachine::OwnersOf(std::int32_t address, std::uint8_t bits) const
{
    const std::uint64_t all = OwnersOf(address);
    if ((all & (all - 1)) == 0)
        return all;
    std::uint64_t owners = 0;
    for (std::uint64_t o = all; o != 0; o &= o - 1) {
        const auto index = static_cast<std::uint64_t>(std::countr_zero(o));
        const auto known = OwnedBits.find(static_cast<std::uint64_t>(address) * 64 + index);
        if (known == OwnedBits.end() || (known->second & bits) != 0)
            owners |= std::uint64_t{1} << index;
    }
    return owners;
}

namespace {

// The reset flags of the chips that have them, by kind.
struct TResetFlags {
    TIOBitRef PowerOn, External, Watchdog;
};

TResetFlags ResetFlagsOf(const TWComponents& m)
{
    TResetFlags f;
    f.PowerOn.Resolve(m, m.FindIOBitExact("PORF"));
    f.External.Resolve(m, m.FindIOBitExact("EXTRF"));
    f.Watchdog.Resolve(m, m.FindIOBitExact("WDRF"));
    return f;
}

} // namespace

void TMachine::SetupForChip()
{
    Processor.SetupForChip(Model, UI);
    Interrupts.SetupForChip();
    TSRAM& sram = Model.SRAM;
    // The hooks and marks of the previous set-up go; the models bind theirs
    // again.
    sram.ClearActions();
    sram.ClearSynced();
    CPU.SleepEntered = {};
    CPU.WatchdogReset = {};
    sram.Sync = {this, &TMachine::BeforeAccess, &TMachine::AfterAccess};
    Owners.assign(sram.Data.size(), 0);
    OwnedBits.clear();
    EntryOwners.clear();
    Lookers.clear();
    // The pins first: the others bind to them.
    if (Pins) {
        Pins->Available = false;
        Pins->Look = false;
        Pins->SetupForChip(*this);
    }
    for (TPeripheralModel* p : All) {
        if (p != Pins) {
            p->Available = false;
            p->Look = false;
            p->SetupForChip(*this);
        }
        if (p->LooksAtBoundaries())
            Lookers.push_back(p);
    }
    Next.assign(All.size(), TPeripheralModel::Never);
    for (TPeripheralModel* p : All)
        p->Now = CPU.CycleCounter;
    PinWatchers = PinDrivers = 0;
    if (Pins)
        for (std::int32_t i = 0; i < Pins->Count(); ++i) {
            const TPinEntry& e = Pins->Entry(i);
            for (const TPeripheralModel* w : e.Watchers)
                PinWatchers |= std::uint64_t{1} << w->Index;
            if (e.Driver)
                PinDrivers |= std::uint64_t{1} << e.Driver->Index;
        }
    WatchedTaken = false;
    ResetPending = false;
    CyclesBeforeReset = 0;
}

void TMachine::Reset(TResetKind kind)
{
    // The reset flags stay as they were but for the kind's own, which is
    // set; a power-on reset starts them from its flag alone.
    const TResetFlags flags = ResetFlagsOf(Model);
    std::uint8_t* data = Model.SRAM.Data.data();
    const std::int32_t flagsAddress =
        flags.PowerOn.Exists() ? flags.PowerOn.Address : flags.External.Exists() ? flags.External.Address
                                                                                  : flags.Watchdog.Address;
    const std::uint8_t kept = flagsAddress >= 0 ? data[flagsAddress] : 0;
    Model.ClearIORegisters();
    data = Model.SRAM.Data.data();
    if (flagsAddress >= 0) {
        if (kind != TResetKind::PowerOn)
            data[flagsAddress] = kept;
        const TIOBitRef& flag = kind == TResetKind::PowerOn  ? flags.PowerOn
                                : kind == TResetKind::External ? flags.External
                                                               : flags.Watchdog;
        flag.Set(data, true);
    }
    CyclesBeforeReset += CPU.CycleCounter;
    CPU.Reset();
    Interrupts.Reset();
    InterruptEntered = false;
    ResetPending = false;
    StallCycles = 0;
    for (TPeripheralModel* p : All) {
        p->Now = 0;
        p->Reset();
        p->Now = 0;
        // The registers are cleared: a model that looks once per
        // instruction takes them at the first boundary (the comparator's
        // output bit shows its inputs again).
        p->Look = p->LooksAtBoundaries();
    }
    if (Next.size() != All.size())
        Next.assign(All.size(), TPeripheralModel::Never);
    for (TPeripheralModel* p : All)
        Next[p->Index] = p->Available ? p->NextEvent() : TPeripheralModel::Never;
    TakeNextAny();
    WatchedTaken = false;
}

void TMachine::RequestReset(TResetKind kind)
{
    ResetPending = true;
    PendingKind = kind;
}

bool TMachine::DoPendingReset()
{
    if (!ResetPending)
        return false;
    ResetPending = false;
    // What the models keep across the reset (a prescaler's count, say, or
    // the level of a pin left to itself) is as of the reset's cycle, also
    // for a model that has run behind.
    AdvanceAll();
    if (Pins)
        Pins->Settle();
    if (OnResetRequest)
        OnResetRequest(PendingKind);
    else
        Reset(PendingKind);
    return true;
}

// ---------------------------------------------------------------------------
// The schedule

void TMachine::TakeNextAny()
{
    NextAny = TPeripheralModel::Never;
    for (const std::int64_t n : Next)
        NextAny = std::min(NextAny, n);
}

void TMachine::Replan(TPeripheralModel& model)
{
    if (model.Index >= Next.size())
        return;
    std::int64_t next = model.Available ? model.NextEvent() : TPeripheralModel::Never;
    // An event is always ahead of what the model has done.
    if (next <= model.Now)
        next = model.Now + 1;
    const std::int64_t was = Next[model.Index];
    Next[model.Index] = next;
    if (next < NextAny)
        NextAny = next;
    else if (was == NextAny && next != was)
        TakeNextAny();
}

void TMachine::HandleEventsThrough(std::int64_t cycle)
{
    while (NextAny <= cycle) {
        // The earliest event, the first model in order among those at it.
        const std::int64_t at = NextAny;
        std::size_t i = 0;
        while (i < Next.size() && Next[i] != at)
            ++i;
        if (i == Next.size()) {
            TakeNextAny();
            continue;
        }
        TPeripheralModel& p = *All[i];
        if (p.Now < at)
            p.AdvanceTo(at);
        Replan(p);
    }
}

void TMachine::Advance(TPeripheralModel& model, std::int64_t cycle)
{
    if (cycle <= model.Now)
        return;
    if (OneCycleAtATime) {
        while (model.Now < cycle) {
            const std::int64_t next = model.Now + 1;
            HandleEventsThrough(next);
            if (model.Now < next) {
                model.AdvanceTo(next);
                Replan(model);
            }
        }
        return;
    }
    HandleEventsThrough(cycle);
    if (model.Now < cycle) {
        model.AdvanceTo(cycle);
        Replan(model);
    }
}

void TMachine::AdvanceDriver(TPeripheralModel& model, std::int64_t cycle)
{
    while (model.Now < cycle) {
        const std::int64_t next = OneCycleAtATime ? model.Now + 1 : cycle;
        HandleEventsThrough(next - 1);
        if (model.Now < next) {
            model.AdvanceTo(next);
            Replan(model);
        }
    }
}

void TMachine::AdvanceAll()
{
    const std::int64_t now = CPU.CycleCounter;
    if (OneCycleAtATime) {
        std::int64_t from = now;
        for (const TPeripheralModel* p : All)
            from = std::min(from, p->Now);
        for (std::int64_t t = from + 1; t <= now; ++t) {
            HandleEventsThrough(t);
            for (TPeripheralModel* p : All)
                if (p->Now < t) {
                    p->AdvanceTo(t);
                    Replan(*p);
                }
        }
    }
    HandleEventsThrough(now);
    for (TPeripheralModel* p : All)
        if (p->Now < now) {
            p->AdvanceTo(now);
            Replan(*p);
        }
}

void TMachine::BringUpOwners(std::uint32_t address)
{
    const std::int64_t now = CPU.CycleCounter;
    HandleEventsThrough(now);
    for (std::uint64_t owners = Owners[address]; owners != 0; owners &= owners - 1)
        All[static_cast<std::size_t>(std::countr_zero(owners))]->BringUpFor(address, now);
}

void TMachine::BeforeAccess(void* self, std::uint32_t address, bool write)
{
    TMachine& m = *static_cast<TMachine*>(self);
    if (address >= m.Owners.size())
        return;
    const std::int64_t now = m.CPU.CycleCounter;
    m.BringUpOwners(address);
    // A write that may free a pin: the pins it reaches show, before it,
    // what the registers and their drivers give them, so that a pin left
    // to itself keeps the level it had, however long nothing looked.
    if (write && m.Pins && m.Pins->Index < 64) {
        const std::uint64_t owners = m.Owners[address];
        if (owners & ((std::uint64_t{1} << m.Pins->Index) | m.PinDrivers))
            m.Pins->BeforeWrite(address, owners & m.PinDrivers, now);
    }
}

void TMachine::AfterAccess(void* self, std::uint32_t address, bool write)
{
    TMachine& m = *static_cast<TMachine*>(self);
    if (address >= m.Owners.size())
        return;
    for (std::uint64_t owners = m.Owners[address]; owners != 0; owners &= owners - 1) {
        TPeripheralModel& p = *m.All[static_cast<std::size_t>(std::countr_zero(owners))];
        p.Accessed(address, write);
        m.Replan(p);
    }
    // A driver's registers decide what its pins carry: the pins take them
    // at the next cycle.
    if (write && m.Pins && (m.Owners[address] & m.PinDrivers)) {
        m.Pins->DriversWritten(m.Owners[address] & m.PinDrivers, m.CPU.CycleCounter + 1);
        m.Replan(*m.Pins);
    }
    if (write && m.Pins && (m.Owners[address] & m.PinWatchers)) {
        // What the models watch may have changed with their registers: a
        // pin a model starts watching shows its level as of now, and the
        // pins and the models that drive them are asked again.
        m.Advance(*m.Pins, m.CPU.CycleCounter);
        m.Replan(*m.Pins);
        for (std::uint64_t drivers = m.PinDrivers; drivers != 0; drivers &= drivers - 1)
            m.Replan(*m.All[static_cast<std::size_t>(std::countr_zero(drivers))]);
    }
}

// ---------------------------------------------------------------------------
// Steps

void TMachine::Resume()
{
    // Every model up to the counter (a window's edit comes between
    // steps); then each takes what was changed, looks at the next
    // boundary, and is asked for its next event.
    AdvanceAll();
    for (TPeripheralModel* p : All) {
        p->Resume();
        if (p->LooksAtBoundaries())
            p->Look = true;
    }
    if (Next.size() != All.size())
        Next.assign(All.size(), TPeripheralModel::Never);
    for (TPeripheralModel* p : All)
        Next[p->Index] = TPeripheralModel::Never;
    for (TPeripheralModel* p : All)
        Replan(*p);
    TakeNextAny();
    Pending = Interrupts.AnyPending();
}

void TMachine::Looks()
{
    for (TPeripheralModel* p : Lookers)
        if (p->Look) {
            p->Look = false;
            p->AtBoundary();
            Replan(*p);
        }
}

void TMachine::EndInstruction()
{
    for (;;) {
        if (StallCycles != 0) {
            CPU.CycleCounter += StallCycles;
            StallCycles = 0;
        }
        HandleEventsThrough(CPU.CycleCounter);
        if (OneCycleAtATime)
            AdvanceAll();
        Looks();
        if (!DoPendingReset())
            break;
        // A reset from inside the step: the step goes on with the first
        // instruction at address 0, as the chip fetches it at once.
        CPU.RunInstruction();
    }
    Pending = Interrupts.AnyPending();
}

void TMachine::CarefulStep()
{
    CPU.BeginStep();
    InterruptEntered = false;
    try {
        // An entry clears a flag: the models that keep it have made their
        // ticks up to the boundary first, as in a single step, and are
        // asked again what they wait for after it.
        if (Pending) {
            std::uint8_t mask = 0;
            const std::int32_t flag = Interrupts.EntryFlag(&mask);
            if (flag != TInterruptController::NoEntry) {
                // A flag no model keeps, or a level on a pin (which the
                // pins may not have taken yet): every model, as the rule
                // of one cycle has them. Of the models sharing the flag's
                // byte (the timers' TIFR) only the flag's own.
                const std::uint64_t owners = OneCycleAtATime ? 0 : EntryOwnersOf(flag, mask);
                if (owners != 0)
                    BringUpOwners(static_cast<std::uint32_t>(flag));
                else
                    AdvanceAll();
                InterruptEntered = Interrupts.Dispatch();
                if (InterruptEntered && flag >= 0)
                    for (TPeripheralModel* p : All)
                        if (owners == 0 || ((owners >> p->Index) & 1u))
                            Replan(*p);
            }
        }
        CPU.RunInstruction();
    } catch (...) {
        // The models up to the failing instruction's cycles.
        AdvanceAll();
        throw;
    }
    EndInstruction();
}

std::uint64_t TMachine::EntryOwnersOf(std::int32_t flag, std::uint8_t mask)
{
    if (flag < 0)
        return 0;
    const std::uint64_t key = static_cast<std::uint64_t>(flag) * 8 + static_cast<std::uint64_t>(std::countr_zero(mask));
    for (const auto& [k, owners] : EntryOwners)
        if (k == key)
            return owners;
    const std::uint64_t owners = OwnersOf(flag, mask);
    EntryOwners.emplace_back(key, owners);
    return owners;
}

void TMachine::SettleAll()
{
    AdvanceAll();
    if (Pins)
        Pins->Settle();
}

void TMachine::Step()
{
    Resume();
    try {
        CarefulStep();
    } catch (...) {
        // The pins show what the failing instruction drove, as after a
        // run that ends with the same error.
        SettleAll();
        throw;
    }
    SettleAll();
}

void TMachine::PassCycles(std::int64_t cycles)
{
    Resume();
    // Up to each event in one go; a reset an event asks for comes at once.
    for (std::int64_t left = cycles; left > 0;) {
        const std::int64_t step =
            OneCycleAtATime ? 1 : std::min(left, std::max<std::int64_t>(NextAny - CPU.CycleCounter, 1));
        CPU.CycleCounter += step;
        left -= step;
        HandleEventsThrough(CPU.CycleCounter);
        if (OneCycleAtATime)
            AdvanceAll();
        DoPendingReset();
    }
    SettleAll();
}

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

void TMachine::TakeWatched()
{
    const TSRAM& sram = Model.SRAM;
    const std::size_t size = sram.Data.size();
    Watched.assign(size, 0);
    for (std::size_t a = 0; a < size; ++a)
        if ((a < sram.Synced.size() && sram.Synced[a]) || (a < sram.ReadActions.size() && sram.ReadActions[a]) ||
            (a < sram.WriteActions.size() && sram.WriteActions[a]))
            Watched[a] = 1;
    // A write of an enable or flag bit may make an interrupt pending.
    Interrupts.MarkBytes(Watched);
    WatchedFor = sram.Data.data();
    WatchedSize = size;
    WatchedGeneration = sram.ActionsGeneration;
    WatchedTaken = true;
    const std::uint32_t rb = Model.WorkingRegisters.RegisterBase;
    WatchedRegisterBase = rb;
    PlainRegisters = std::uint64_t{rb} + 32 <= size;
    for (std::uint32_t a = rb; PlainRegisters && a < rb + 32; ++a)
        PlainRegisters = Watched[a] == 0 && sram.ImplMask[a] == 0xFF && sram.W1CMask[a] == 0;
}

TMachine::TRunEnd TMachine::Run(TRun& run)
{
    Resume();
    TRunEnd end = TRunEnd::Steps;
    const TSRAM& sram = Model.SRAM;
    TCPU::TPlainRun plain;
    plain.StopBits = run.StopBits;
    plain.StopWords = run.StopWords;
    try {
        while (run.Steps < run.MaxSteps) {
            if (TotalCycles() >= run.CycleLimit) {
                end = TRunEnd::CycleLimit;
                break;
            }
            if (!WatchedTaken || sram.ActionsGeneration != WatchedGeneration || WatchedFor != sram.Data.data() ||
                WatchedSize != sram.Data.size() || WatchedRegisterBase != Model.WorkingRegisters.RegisterBase)
                TakeWatched();
            // The working registers with a mask or a hook, a pending
            // interrupt, an entry's cycles, a core that cannot fetch, the
            // reference: the general way.
            if (!PlainRegisters || OneCycleAtATime || Pending || CPU.CyclesLeft != 0 || !CPU.CanFetch()) {
                CarefulStep();
                ++run.Steps;
                if (Ends(run, end))
                    break;
                continue;
            }
            const std::int64_t limitCycle = run.CycleLimit - CyclesBeforeReset;
            if (CPU.Sleeping) {
                // Each step is one cycle in which only the models work: the
                // cycles up to the next event pass in one go. The tests
                // after each give the same answer for every one of them.
                CPU.BeginStep();
                InterruptEntered = false;
                ++CPU.CycleCounter;
                ++run.Steps;
                EndInstruction();
                if (Ends(run, end))
                    break;
                const std::int64_t n = std::min({run.MaxSteps - run.Steps, NextAny - CPU.CycleCounter,
                    limitCycle - CPU.CycleCounter});
                if (n > 0 && CPU.Sleeping && !Pending) {
                    CPU.CycleCounter += n;
                    run.Steps += n;
                    EndInstruction();
                    if (Ends(run, end))
                        break;
                }
                continue;
            }
            plain.Watched = Watched.data();
            plain.StartBefore = std::min(NextAny, limitCycle);
            plain.MaxSteps = run.MaxSteps;
            InterruptEntered = false;
            const std::int64_t before = run.Steps;
            const TCPU::TPlainEnd stop = CPU.RunPlain(plain, run.Steps);
            if (run.Steps > before) {
                EndInstruction();
                if (Ends(run, end))
                    break;
            }
            if (stop != TCPU::TPlainEnd::NotPlain || run.Steps >= run.MaxSteps || Pending)
                continue;
            // An instruction that reaches a byte of the models.
            CarefulStep();
            ++run.Steps;
            if (Ends(run, end))
                break;
        }
    } catch (...) {
        SettleAll();
        throw;
    }
    SettleAll();
    return end;
}
