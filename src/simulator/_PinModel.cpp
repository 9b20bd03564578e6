#include "simulator/_PinModel.h"

#include "simulator/_ChipModels.h"

#include <algorithm>
#include <bit>

void TPinModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    Model = &machine.Model;
    const TWComponents& m = *Model;
    Entries.clear();
    ByteOf.assign(m.SRAM.Data.size(), -1);
    Bytes.clear();
    Uses.clear();
    DriversPins.clear();
    DriversPinsTaken = false;
    DueList.clear();
    FirstDue = Never;
    const std::int32_t pins = m.Pins.Pins.GetCount();
    Entries.reserve(static_cast<std::size_t>(pins));
    for (std::int32_t i = 0; i < pins; ++i) {
        TPinEntry e;
        const std::string& second = m.Pins.Pins[i].SecondName;
        if (!second.empty()) {
            const std::string xy = second.substr(1, 2);
            const std::string port = "PORT" + xy, dir = "DD" + xy, pin = "PIN" + xy;
            // Exact names; a later bit of the same name overwrites.
            for (std::int32_t b = 0; b < m.IOBits.GetCount(); ++b) {
                const std::string& name = m.IOBits[b].Name;
                if (name == port)
                    e.PortBit = b;
                if (name == dir)
                    e.DirBit = b;
                if (name == pin)
                    e.PinBit = b;
            }
        }
        e.Port.Resolve(m, e.PortBit);
        e.Dir.Resolve(m, e.DirBit);
        e.Pin.Resolve(m, e.PinBit);
        Entries.push_back(e);
    }
    Pud.Resolve(m, m.FindIOBitExact("PUD"));
    // The port registers are the pins': a write of DDxn or PORTxn changes
    // the pin at the next cycle, a read of PINxn shows it. Each byte's
    // bits lead to their pins.
    struct TBit {
        std::int32_t Address;
        std::uint8_t Bit;
        TPinUse Use;
    };
    std::vector<TBit> bits;
    auto add = [&](const TIOBitRef& ref, std::int32_t pin, std::uint8_t role) {
        if (ref.Exists())
            bits.push_back({ref.Address, static_cast<std::uint8_t>(std::countr_zero(ref.Mask)), {pin, role}});
    };
    for (std::int32_t i = 0; i < pins; ++i) {
        const TPinEntry& e = Entries[static_cast<std::size_t>(i)];
        add(e.Port, i, RolePort);
        add(e.Dir, i, RoleDir);
        add(e.Pin, i, RolePin);
    }
    std::stable_sort(bits.begin(), bits.end(),
        [](const TBit& a, const TBit& b) { return a.Address != b.Address ? a.Address < b.Address : a.Bit < b.Bit; });
    for (std::size_t k = 0; k < bits.size();) {
        const std::int32_t address = bits[k].Address;
        ByteOf[static_cast<std::size_t>(address)] = static_cast<std::int32_t>(Bytes.size());
        TPinByte byte;
        for (std::uint8_t b = 0; b < 8; ++b) {
            byte.Start[b] = static_cast<std::uint16_t>(Uses.size());
            for (; k < bits.size() && bits[k].Address == address && bits[k].Bit == b; ++k) {
                Uses.push_back(bits[k].Use);
                const auto mask = static_cast<std::uint8_t>(1u << b);
                if (bits[k].Use.Role == RolePin)
                    byte.Shown |= mask;
                else
                    byte.Written |= mask;
                if (bits[k].Use.Role == RolePort)
                    byte.Ports |= mask;
                if (bits[k].Use.Role == RoleDir)
                    byte.Dirs |= mask;
            }
        }
        byte.Start[8] = static_cast<std::uint16_t>(Uses.size());
        Bytes.push_back(byte);
    }
    for (std::int32_t i = 0; i < pins; ++i) {
        const TPinEntry& e = Entries[static_cast<std::size_t>(i)];
        machine.Own(e.Dir.Address, *this, TSRAM::SyncWrites);
        machine.Own(e.Port.Address, *this, TSRAM::SyncWrites);
        machine.Own(e.Pin.Address, *this);
    }
    machine.Own(Pud.Address, *this, TSRAM::SyncWrites);
    machine.Interrupts.Pins = this;
    ++LevelChanges;
    Available = pins > 0;
}

// ---------------------------------------------------------------------------
// Classification

std::int32_t TPinModel::Kind(const TPinEntry& e, const std::uint8_t* data, TPinDrive& drive, std::int64_t at) const
{
    const bool claim = e.InputClaim && e.InputClaim.Function(e.InputClaim.Self);
    drive = TPinDrive{};
    drive.At = at;
    if (e.OutputGetter)
        e.OutputGetter.Function(e.OutputGetter.Self, drive);
    if (drive.Owned) {
        if (drive.Enable)
            return PinPeripheralOutput;
        if (e.Dir.Exists())
            return e.Dir.Get(data) ? PinPortOutput : PinFree;
        return e.Port.Exists() ? PinPortOutput : PinFree;
    }
    if (e.Dir.Exists()) {
        if (!e.Dir.Get(data) || claim)
            return PinFree;
        return drive.Enable ? PinPeripheralOutput : PinPortOutput;
    }
    if (e.Port.Exists())
        return PinPortOutput;
    return drive.Enable ? PinPeripheralOutput : PinFree;
}

TPinState TPinModel::Classified(const TPinEntry& e, const std::uint8_t* data, TPinDrive& drive, std::int64_t at) const
{
    TPinState s = e.State;
    switch (Kind(e, data, drive, at)) {
    case PinFree:
        s.Driven = 0;
        s.FromChip = 0;
        if (e.External) {
            // What is attached to the pin outside the chip.
            s.Analog = e.ExternalAnalog;
            s.Level = e.ExternalAnalog > Threshold ? 1 : 0;
        } else if (e.Dir.Exists() && e.Port.Get(data) && !PullUpsOff(data)) {
            // Nothing attached: the pull-up, of an input by its direction
            // bit or of one a peripheral makes an input whatever that bit
            // says (a free pin with its DDxn bit set is such a one).
            s.Level = 1;
            s.Analog = AnalogMax;
        }
        // Otherwise the pin keeps its last level.
        break;
    case PinPortOutput:
        s.Driven = 1;
        s.Level = e.Port.Get(data) ? 1 : 0;
        s.Analog = s.Level * AnalogMax;
        s.FromChip = 1;
        break;
    default:
        s.Driven = 1;
        s.Level = drive.Level ? 1 : 0;
        s.Analog = s.Level * AnalogMax;
        s.FromChip = 1;
        break;
    }
    return s;
}

void TPinModel::Apply(std::int32_t i, std::int64_t at, bool inTick)
{
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    BringDriver(e, at);
    std::uint8_t* data = Data();
    TPinDrive drive;
    const TPinState next = Classified(e, data, drive, at);
    // A watcher may tell a driven pin from a free one at the same level
    // (the SPI's SS).
    const bool changed = next.Level != e.State.Level || next.Analog != e.State.Analog ||
                         next.Driven != e.State.Driven || next.FromChip != e.State.FromChip;
    if (changed && Machine) {
        // The watchers' ticks before the change saw the old level: within
        // the pins' tick, a watcher before them in a cycle's order (a
        // timer) also its tick of the change's cycle.
        for (TPeripheralModel* w : e.Watchers)
            if (w->WatchesPin(i)) {
                if (inTick && w->Index < Index)
                    Machine->AdvanceDriver(*w, at);
                else
                    Machine->Advance(*w, at - 1);
            }
    }
    const bool levelChanged = next.Level != e.State.Level;
    e.State = next;
    e.Drive = drive;
    e.Pin.Set(data, e.State.Level != 0);
    if (!changed)
        return;
    if (levelChanged)
        ++LevelChanges;
    if (Machine)
        for (TPeripheralModel* w : e.Watchers)
            if (w->WatchesPin(i)) {
                w->PinChanged(i);
                Machine->Replan(*w);
            }
}

void TPinModel::BringDriver(const TPinEntry& e, std::int64_t at)
{
    // A driver before the pins in the cycle's order up to the cycle, one
    // after them up to the cycle before (it gives its lines as they were
    // then, also when it has come further).
    if (e.Driver && Machine && e.Driver != this)
        Machine->AdvanceDriver(*e.Driver, e.Driver->Index < Index ? at : at - 1);
}

void TPinModel::Due(std::int32_t i, std::int64_t at)
{
    if (!Valid(i))
        return;
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    // Two changes due: the earlier first, then the later one (a driver's
    // output is taken as of each).
    if (e.DueAt != Never && at != e.DueAt) {
        e.DueAgainAt = e.DueAgainAt == Never ? std::max(at, e.DueAt) : std::max({e.DueAgainAt, at, e.DueAt});
        e.DueAt = std::min(e.DueAt, at);
    } else {
        e.DueAt = at;
    }
    if (!e.Listed) {
        e.Listed = true;
        DueList.push_back(i);
    }
    FirstDue = std::min(FirstDue, at);
}

void TPinModel::TakeOne(std::int32_t i)
{
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    const std::int64_t at = e.DueAt;
    const std::int64_t again = e.DueAgainAt;
    e.DueAt = e.DueAgainAt = Never;
    Apply(i, at, true);
    if (again != Never && again > at)
        Due(i, again);
}

void TPinModel::PruneDue()
{
    FirstDue = Never;
    std::size_t kept = 0;
    for (const std::int32_t i : DueList) {
        TPinEntry& e = Entries[static_cast<std::size_t>(i)];
        if (e.DueAt == Never) {
            e.Listed = false;
            continue;
        }
        DueList[kept++] = i;
        FirstDue = std::min(FirstDue, e.DueAt);
    }
    DueList.resize(kept);
}

void TPinModel::AdvanceTo(std::int64_t cycle)
{
    // The changes in the order of their cycles, and of the pins within a
    // cycle (a pin's watchers see them one after the other).
    while (FirstDue <= cycle) {
        const std::int64_t at = FirstDue;
        // The list's storage taken for this pass (a model brought up
        // below may come back here with its own).
        std::vector<std::int32_t> batch;
        batch.swap(Batch);
        batch.clear();
        for (const std::int32_t i : DueList)
            if (Entries[static_cast<std::size_t>(i)].DueAt == at)
                batch.push_back(i);
        std::sort(batch.begin(), batch.end());
        for (const std::int32_t i : batch) {
            TPinEntry& e = Entries[static_cast<std::size_t>(i)];
            // An earlier pin's change may have made this one due earlier.
            if (e.DueAt != at)
                continue;
            TakeOne(i);
        }
        batch.swap(Batch);
        PruneDue();
    }
    Now = std::max(Now, cycle);
}

std::int64_t TPinModel::NextEvent()
{
    if (FirstDue == Never)
        return Never;
    std::int64_t next = Never;
    for (const std::int32_t i : DueList)
        if (Entries[static_cast<std::size_t>(i)].DueAt < next && Watched(i))
            next = Entries[static_cast<std::size_t>(i)].DueAt;
    return next == Never ? Never : std::max(next, Now + 1);
}

void TPinModel::Accessed(std::uint32_t address, bool write)
{
    if (!write || !Machine)
        return;
    // The pins' next classification sees the write.
    const std::int64_t at = Machine->CPU.CycleCounter + 1;
    if (static_cast<std::int32_t>(address) == Pud.Address) {
        for (std::int32_t i = 0; i < Count(); ++i)
            Due(i, at);
        WrittenAddress = -1;
        return;
    }
    const auto a = static_cast<std::int32_t>(address);
    const std::int32_t place = address < ByteOf.size() ? ByteOf[address] : -1;
    if (place < 0) {
        WrittenAddress = -1;
        return;
    }
    const TPinByte& byte = Bytes[static_cast<std::size_t>(place)];
    // A pin's classification takes its own PORT and DD bits, and writes
    // its PIN bit: a write that leaves them changes nothing for it.
    const std::uint8_t changed =
        (a == WrittenAddress ? static_cast<std::uint8_t>(WrittenBefore ^ Data()[address]) : 0xFF) &
        static_cast<std::uint8_t>(byte.Written | byte.Shown);
    WrittenAddress = -1;
    for (unsigned bits = changed; bits != 0; bits &= bits - 1) {
        const auto b = static_cast<std::size_t>(std::countr_zero(bits));
        for (std::uint16_t u = byte.Start[b]; u < byte.Start[b + 1]; ++u)
            Due(Uses[u].Pin, at);
    }
}

void TPinModel::BringUpFor(std::uint32_t address, std::int64_t cycle)
{
    const std::int32_t place = address < ByteOf.size() ? ByteOf[address] : -1;
    if (place >= 0 && Bytes[static_cast<std::size_t>(place)].Shown == 0) {
        // A write of a port register: the changes due on the pins it
        // reaches are taken before it (the others wait for what reads
        // them; the watched ones have been taken at their cycles).
        Now = std::max(Now, cycle);
        if (FirstDue <= cycle)
            TakeDue(static_cast<std::int32_t>(address), cycle);
        return;
    }
    // A read of a PIN register sees the pins' classification of its cycle,
    // with what their drivers give for it.
    if (place >= 0) {
        const TPinByte& byte = Bytes[static_cast<std::size_t>(place)];
        for (unsigned bits = byte.Shown; bits != 0; bits &= bits - 1) {
            const auto b = static_cast<std::size_t>(std::countr_zero(bits));
            for (std::uint16_t u = byte.Start[b]; u < byte.Start[b + 1]; ++u)
                if (Uses[u].Role == RolePin && Entries[static_cast<std::size_t>(Uses[u].Pin)].Driver)
                    Due(Uses[u].Pin, cycle);
        }
    }
    Machine->Advance(*this, cycle);
    if (FirstDue <= cycle)
        AdvanceTo(cycle);
}

void TPinModel::TakeDue(std::int32_t address, std::int64_t cycle)
{
    // The pins' changes up to cycle, in the order of their cycles and of
    // the pins, for the pins whose port registers are at address.
    std::vector<std::int32_t> waiting;
    waiting.swap(Waiting);
    waiting.clear();
    for (const std::int32_t i : DueList) {
        const TPinEntry& e = Entries[static_cast<std::size_t>(i)];
        if (e.DueAt <= cycle && (e.Port.Address == address || e.Dir.Address == address))
            waiting.push_back(i);
    }
    if (!waiting.empty()) {
        std::sort(waiting.begin(), waiting.end(), [&](std::int32_t a, std::int32_t b) {
            const std::int64_t x = Entries[static_cast<std::size_t>(a)].DueAt,
                               y = Entries[static_cast<std::size_t>(b)].DueAt;
            return x != y ? x < y : a < b;
        });
        for (const std::int32_t i : waiting)
            // A later change of the same pin up to cycle is taken too.
            while (Entries[static_cast<std::size_t>(i)].DueAt <= cycle)
                TakeOne(i);
        PruneDue();
    }
    waiting.swap(Waiting);
}

void TPinModel::Reset()
{
    for (TPinEntry& e : Entries)
        e.DueAt = e.DueAgainAt = Never;
    PruneDue();
    for (std::int32_t i = 0; i < Count(); ++i)
        Due(i, 1);
}

void TPinModel::Resume()
{
    // A window may have written the port registers or the drivers'
    // registers: every pin is classified again at the next cycle.
    const std::int64_t at = Machine ? Machine->CPU.CycleCounter + 1 : 0;
    for (std::int32_t i = 0; i < Count(); ++i)
        Due(i, at);
}

void TPinModel::Show(std::int32_t i, std::int64_t at)
{
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    std::uint8_t* data = Data();
    TPinDrive drive;
    const TPinState next = Classified(e, data, drive, at);
    if (next.Level != e.State.Level)
        ++LevelChanges;
    e.State = next;
    e.Drive = drive;
    e.Pin.Set(data, e.State.Level != 0);
}

template <typename F>
void TPinModel::ForDriversPins(std::uint64_t drivers, F&& f)
{
    if (!DriversPinsTaken) {
        DriversPins.assign(64, {});
        for (std::int32_t i = 0; i < Count(); ++i) {
            const TPeripheralModel* d = Entries[static_cast<std::size_t>(i)].Driver;
            if (d && d->Index < 64)
                DriversPins[d->Index].push_back(i);
        }
        DriversPinsTaken = true;
    }
    for (; drivers != 0; drivers &= drivers - 1)
        for (const std::int32_t i : DriversPins[static_cast<std::size_t>(std::countr_zero(drivers))])
            f(i);
}

void TPinModel::BeforeWrite(std::uint32_t address, std::uint64_t drivers, std::int64_t cycle)
{
    const auto a = static_cast<std::int32_t>(address);
    const std::uint8_t* data = Data();
    // What the byte held, so that the write makes only the pins whose bit
    // it changes due.
    WrittenAddress = a;
    WrittenBefore = data[address];
    // The pin shown as of the cycle: the changes due up to it are taken
    // with the registers before the write.
    bool shown = false;
    auto show = [&](std::int32_t i) {
        if (Watched(i))
            return;
        TPinEntry& e = Entries[static_cast<std::size_t>(i)];
        BringDriver(e, cycle);
        Show(i, cycle);
        if (e.DueAt <= cycle) {
            e.DueAt = e.DueAgainAt > cycle && e.DueAgainAt != Never ? e.DueAgainAt : Never;
            e.DueAgainAt = Never;
            shown = true;
        }
    };
    if (a == Pud.Address) {
        for (std::int32_t i = 0; i < Count(); ++i)
            show(i);
        if (shown)
            PruneDue();
        return;
    }
    const std::int32_t place = address < ByteOf.size() ? ByteOf[address] : -1;
    if (place >= 0) {
        const TPinByte& byte = Bytes[static_cast<std::size_t>(place)];
        // A direction write may free the pin: one whose state may be stale
        // (a change waits, or its driver has run on by itself) shows first
        // what it had.
        for (unsigned bits = byte.Dirs; bits != 0; bits &= bits - 1) {
            const auto b = static_cast<std::size_t>(std::countr_zero(bits));
            for (std::uint16_t u = byte.Start[b]; u < byte.Start[b + 1]; ++u) {
                const TPinEntry& e = Entries[static_cast<std::size_t>(Uses[u].Pin)];
                if (Uses[u].Role == RoleDir && (e.Driver || e.DueAt != Never))
                    show(Uses[u].Pin);
            }
        }
        // A port write changes only the pull-up of a free pin, whose state
        // is stale only while an earlier change waits.
        if (byte.Ports != 0 && FirstDue != Never) {
            std::vector<std::int32_t> waiting;
            waiting.swap(Waiting);
            waiting.assign(DueList.begin(), DueList.end());
            for (const std::int32_t i : waiting) {
                const TPinEntry& e = Entries[static_cast<std::size_t>(i)];
                TPinDrive drive;
                if (e.Port.Address == a && e.DueAt != Never && Kind(e, data, drive, cycle) == PinFree)
                    show(i);
            }
            waiting.swap(Waiting);
        }
    }
    if (drivers != 0)
        ForDriversPins(drivers, show);
    if (shown)
        PruneDue();
}

void TPinModel::Settle()
{
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (Watched(i))
            continue;
        Show(i, Now);
        Entries[static_cast<std::size_t>(i)].DueAt = Entries[static_cast<std::size_t>(i)].DueAgainAt = Never;
    }
    PruneDue();
}

// ---------------------------------------------------------------------------
// For the models

void TPinModel::MayWatch(std::int32_t pin, TPeripheralModel& model)
{
    if (!Valid(pin))
        return;
    std::vector<TPeripheralModel*>& w = Entries[static_cast<std::size_t>(pin)].Watchers;
    if (std::find(w.begin(), w.end(), &model) == w.end())
        w.push_back(&model);
}

bool TPinModel::Watched(std::int32_t pin, const TPeripheralModel* except) const
{
    if (!Valid(pin))
        return false;
    for (const TPeripheralModel* w : Entry(pin).Watchers)
        if (w != except && w->WatchesPin(pin))
            return true;
    return false;
}

void TPinModel::OutputChanged(std::int32_t pin, std::int64_t at)
{
    if (!Valid(pin))
        return;
    Due(pin, at);
    // A driver that comes up behind the pins (it runs on by itself while no
    // other model watches what it drives) tells of a change the pins have
    // passed: it is taken at once.
    if (at <= Now)
        AdvanceTo(Now);
    if (Machine)
        Machine->Replan(*this);
}

void TPinModel::DriversWritten(std::uint64_t drivers, std::int64_t at)
{
    ForDriversPins(drivers, [&](std::int32_t i) { Due(i, at); });
}

void TPinModel::SetExternalLevel(std::int32_t pin, bool level, std::int64_t at)
{
    if (!Valid(pin))
        return;
    TPinEntry& e = Entries[static_cast<std::size_t>(pin)];
    e.External = true;
    e.ExternalAnalog = level ? AnalogMax : 0;
    OutputChanged(pin, at);
}

// ---------------------------------------------------------------------------
// Pin operations

std::uint8_t TPinModel::PresentLevel(std::int32_t i) const
{
    if (!Valid(i))
        return 0;
    TPinDrive drive;
    return Classified(Entry(i), Data(), drive, Machine ? Machine->CPU.CycleCounter + 1 : 0).Level;
}

std::int32_t TPinModel::GetPinKind(std::int32_t i)
{
    if (!Valid(i))
        return PinFree;
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    return Kind(e, Data(), e.Drive, Machine ? Machine->CPU.CycleCounter + 1 : 0);
}

TPinState TPinModel::GetPinState(std::int32_t i)
{
    if (!Valid(i))
        return {};
    Apply(i, Machine ? Machine->CPU.CycleCounter + 1 : 0, false);
    return Entry(i).State;
}

void TPinModel::TakeNextCycle(std::int32_t i)
{
    if (Valid(i) && Machine && Entry(i).DueAt <= Machine->CPU.CycleCounter + 1)
        GetPinState(i);
}

bool TPinModel::GetPin(std::int32_t i, TPinState& state) const
{
    if (!Valid(i))
        return false;
    state = Entry(i).State;
    return true;
}

void TPinModel::SetPinLevel(std::int32_t i, bool level)
{
    // A logic level is the analog value at either end of the range.
    SetPinAnalog(i, level ? AnalogMax : 0);
}

void TPinModel::SetPinAnalog(std::int32_t i, std::int32_t value)
{
    if (!Valid(i))
        return;
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    const bool level = value > Threshold;
    switch (GetPinKind(i)) {
    case PinFree:
        e.External = true;
        e.ExternalAnalog = value;
        break;
    case PinPortOutput:
        e.Port.Set(Data(), level);
        break;
    default:
        if (e.InputSetter)
            e.InputSetter.Function(e.InputSetter.Self, level);
        break;
    }
    // The models see it from the next cycle on.
    GetPinState(i);
}

void TPinModel::BindPeripheral(
    std::int32_t i, TPinOutputGetter getter, TPinInputSetter setter, TPeripheralModel* driver)
{
    if (!Valid(i))
        return;
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    e.OutputGetter = getter;
    e.InputSetter = setter;
    if (driver)
        e.Driver = driver;
    DriversPinsTaken = false;
}

void TPinModel::BindPinHook(std::int32_t i, TPinInputClaim claim, TPeripheralModel* driver)
{
    if (!Valid(i))
        return;
    TPinEntry& e = Entries[static_cast<std::size_t>(i)];
    e.InputClaim = claim;
    if (driver)
        e.Driver = driver;
    DriversPinsTaken = false;
}

void TPinModel::ShowAnalog(std::int32_t i)
{
    if (Valid(i))
        Entries[static_cast<std::size_t>(i)].AnalogShown = true;
}

std::string TPinModel::Caption(std::int32_t i) const
{
    if (!Valid(i) || !Model)
        return {};
    const TPinEntry& e = Entry(i);
    const TPinRecord& r = Model->Pins.Pins[i];
    const std::string xy = r.SecondName.size() > 1 ? r.SecondName.substr(1, 2) : std::string();
    std::string head;
    if (e.State.Driven)
        head = e.Drive.Enable ? r.OutputName : "Port" + xy;
    else if (e.PinBit != -1)
        head = "Pin" + xy;
    std::string inputs;
    for (const std::string& n : r.InputNames)
        if (!n.empty())
            inputs += (inputs.empty() ? "" : "/") + n;
    if (!head.empty() && !r.InputNames[0].empty())
        return head + " (" + inputs + ")";
    if (head.empty())
        return inputs;
    return head;
}

std::int32_t TPinModel::FindBySecondName(std::string_view name) const
{
    if (!Model)
        return -1;
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Model->Pins.Pins[i].SecondName == name)
            return i;
    return -1;
}

std::int32_t TPinModel::FindByOutputName(std::string_view name) const
{
    if (!Model)
        return -1;
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Model->Pins.Pins[i].OutputName == name)
            return i;
    return -1;
}

std::int32_t TPinModel::FindLastByOutputName(std::string_view name) const
{
    std::int32_t found = -1;
    if (Model)
        for (std::int32_t i = 0; i < Count(); ++i)
            if (Model->Pins.Pins[i].OutputName == name)
                found = i;
    return found;
}

std::int32_t TPinModel::FindLastByInputName(std::string_view name) const
{
    std::int32_t found = -1;
    if (Model)
        for (std::int32_t i = 0; i < Count(); ++i)
            if (Model->Pins.HasName(i, name))
                found = i;
    return found;
}

bool TPinModel::ServesNoOtherInput(std::int32_t i, const std::string& name) const
{
    if (!Model || !Valid(i) || i >= Model->Pins.Pins.GetCount())
        return false;
    for (const std::string& n : Model->Pins.Pins[i].InputNames)
        if (!n.empty() && n != name)
            return false;
    return true;
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{19}, "PinsForm", "Pins", {"", 22, TMenuRule::WhenAvailable},
        {19, 250, 240, 360, 400, true, false}, {0, 11, 0, NotInOrder}, NthModel<TPinModel>},
};

constexpr TModelKind PinModelKind{MakeModels<TPinModel>, KindWindows};
