#include "simulator/_ExternalInterruptsModel.h"

#include "simulator/_ChipModels.h"
#include "chip/_Chip.h"

#include <algorithm>

void TExternalInterruptsModel::SetInterruptType(std::uint32_t type)
{
    InterruptType = type;
    SenseCaptions = {"The low level"};
    if (type == 0)
        SenseCaptions.push_back("Disabled");
    else if (type == 1)
        SenseCaptions.push_back("Any logical change");
    else if (UI)
        UI->MessageDlg("Bad ExternalInterruptType", TMsgDlgType::mtError, mbOK);
    SenseCaptions.push_back("The falling edge");
    SenseCaptions.push_back("The rising edge");
}

void TExternalInterruptsModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    const TWComponents& m = machine.Model;
    // Set up again for the same chip (a new chip has new models): the
    // lists start again.
    Records.clear();
    Sensed.clear();
    LevelPins.clear();
    const std::int32_t bits = std::min(m.ChipIOBitCount, m.IOBits.GetCount());
    auto first = [&](const std::string& name) {
        for (std::int32_t i = 0; i < bits; ++i)
            if (m.IOBits[i].Name == name)
                return i;
        return -1;
    };
    auto last = [&](const std::string& name) {
        for (std::int32_t i = bits - 1; i >= 0; --i)
            if (m.IOBits[i].Name == name)
                return i;
        return -1;
    };
    for (std::int32_t n = 0;; ++n) {
        const std::string number = std::to_string(n);
        const std::int32_t intBit = first("INT" + number);
        if (intBit < 0)
            break;
        TExternalInterruptRecord r;
        r.IntBit = intBit;
        r.FlagBit = last("INTF" + number);
        r.SenseBit = last("ISC" + number + "0");
        if (r.SenseBit < 0)
            r.EdgeBit = last("ISC" + number);
        if (Pins)
            for (std::int32_t p = 0; p < Pins->Count() && r.PinIndex < 0; ++p)
                if (m.Pins.HasName(p, "INT" + number))
                    r.PinIndex = p;
        Records.push_back(r);
    }
    for (std::int32_t i = 0; i < bits; ++i) {
        if (m.IOBits[i].Name == "PCIE")
            PCIEBit = i;
        if (m.IOBits[i].Name == "PCIF")
            PCIFBit = i;
    }
    for (std::int32_t i = 0; i < m.IORegisters.Names.GetCount() && PINBRegister < 0; ++i)
        if (m.IORegisters.Names[i].Name == "PINB")
            PINBRegister = static_cast<std::int32_t>(m.IORegisters.Names[i].Number);
    if ((PCIEBit < 0) != (PCIFBit < 0))
        machine.UI.MessageDlg("Detect Error PCIF and PCIE", TMsgDlgType::mtError, mbOK);
    if (PCIEBit >= 0 && PINBRegister < 0)
        machine.UI.MessageDlg("Can not Detect PinB for PCIE in ExternalInterruptsForm", TMsgDlgType::mtError, mbOK);

    for (TExternalInterruptRecord& r : Records) {
        r.Int.Resolve(m, r.IntBit);
        r.Flag.Resolve(m, r.FlagBit);
        r.Sense.Resolve(m, r.SenseBit, 2);
        r.Edge.Resolve(m, r.EdgeBit);
        r.Level = Pins && Pins->Valid(r.PinIndex) ? &Pins->Entry(r.PinIndex).State.Level : nullptr;
        // Without a pin or sense bits a record is never flagged.
        if (r.Level && (r.Sense.Exists() || r.Edge.Exists())) {
            Sensed.push_back(&r);
            if (!r.Flag.Exists() && r.Sense.Exists())
                machine.Interrupts.BindEdgeLatch(r.PinIndex, &r.Latch);
        }
        else if (r.Level)
            LevelPins.push_back(r.PinIndex);
    }
    // Every bit of PINB counts, so only the flag needs a place.
    PCIF.Resolve(m, PCIFBit);
    if (PCIF.Exists())
        PinB = TIOWordRef::AddressOf(m, PINBRegister);
    PortBPins.fill(-1);
    if (PinB >= 0 && Pins)
        for (int b = 0; b < 8; ++b) {
            PortBPins[static_cast<std::size_t>(b)] = Pins->FindBySecondName("PB" + std::to_string(b));
            Pins->MayWatch(PortBPins[static_cast<std::size_t>(b)], *this);
        }
    for (TExternalInterruptRecord* r : Sensed)
        Pins->MayWatch(r->PinIndex, *this);
    for (const std::int32_t pin : LevelPins)
        Pins->MayWatch(pin, *this);
    // The flags are set as the pins move; the sense bits and the enable
    // bits (a level interrupt's flag follows its enable bit) say what is
    // seen at once.
    for (const TExternalInterruptRecord& r : Records)
        for (const std::int32_t a : {r.Int.Address, r.Flag.Address, r.Sense.Address, r.Edge.Address})
            machine.Own(a, *this);
    machine.Own(PCIF.Address, *this);
    // The AT90S chips' reset time-out: 16 ms at 5 V, counted by the
    // watchdog's oscillator; their sheets make it the wake-up time from
    // power-down and power-save too.
    const bool at90s = ListenedChip && ListenedChip->GetName().rfind("AT90S", 0) == 0;
    WakeUpMicroseconds = at90s ? 16000 : 0;
    bool levels = false;
    for (const TExternalInterruptRecord* r : Sensed)
        levels = levels || r->Sense.Exists();
    machine.Interrupts.WakeUpTimed = WakeUpMicroseconds > 0 && levels;
    if (machine.Interrupts.WakeUpTimed) {
        SleptBefore = machine.CPU.SleepEntered.Self == this ? TCPUAction{} : machine.CPU.SleepEntered;
        machine.CPU.SleepEntered = TCPUAction::Bind<&TExternalInterruptsModel::SleepEntered>(this);
    }
    Available = !Records.empty() || PCIF.Exists();
    Reset();
}

void TExternalInterruptsModel::Reset()
{
    for (TExternalInterruptRecord& r : Records) {
        r.PrevLevel = 0;
        r.Latch = 0;
    }
    PrevPINB = 0;
    WakeAt = Never;
    SleepSince = Never;
}

void TExternalInterruptsModel::StartWakeUp()
{
    TMachine& m = *Machine;
    // Not in the ticks of the cycles before the sleep began.
    if (!m.Interrupts.WakeUpTimed || WakeAt != Never || m.Interrupts.WakeUpDone || !m.CPU.Sleeping ||
        Now < SleepSince)
        return;
    const TInterruptController::TSleepMode mode = m.Interrupts.SleepMode();
    if (mode != TInterruptController::TSleepMode::PowerDown && mode != TInterruptController::TSleepMode::PowerSave)
        return;
    const auto cycles = static_cast<std::int64_t>(
        static_cast<double>(WakeUpMicroseconds) * m.Processor.ClockHz() / 1e6 + 0.5);
    WakeAt = Now + 1 + std::max<std::int64_t>(cycles, 1);
}

bool TExternalInterruptsModel::Asks(const TExternalInterruptRecord& r, const std::uint8_t* data)
{
    return r.Sense.Address >= 0 && ((data[r.Sense.Address] >> r.Sense.Shift) & 3) == 0 && *r.Level == 0 &&
           r.Int.Get(data);
}

void TExternalInterruptsModel::SleepEntered()
{
    if (Machine)
        SleepSince = Machine->CPU.CycleCounter;
    if (SleptBefore)
        SleptBefore();
    if (!Machine || !Available)
        return;
    Machine->Advance(*this, Machine->CPU.CycleCounter);
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    bool asks = false;
    for (const TExternalInterruptRecord* r : Sensed)
        asks = asks || Asks(*r, data);
    if (!asks)
        return;
    StartWakeUp();
    if (WakeAt != Never)
        Machine->Replan(*this);
}

void TExternalInterruptsModel::EndWakeUp(const std::uint8_t* data)
{
    WakeAt = Never;
    TMachine& m = *Machine;
    if (!m.CPU.Sleeping)
        return;
    bool asks = false;
    for (const TExternalInterruptRecord* r : Sensed)
        asks = asks || Asks(*r, data);
    if (asks && m.Interrupts.InterruptsEnabled()) {
        // The controller enters it at the boundary, from sleep.
        m.Interrupts.WakeUpDone = true;
        return;
    }
    // The level has gone: the core wakes and goes on after its SLEEP.
    m.CPU.Sleeping = false;
    m.CPU.PC += 1;
}

std::int32_t TExternalInterruptsModel::SenseValue(const TExternalInterruptRecord& r) const
{
    if (!Machine)
        return -1;
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (r.Sense.Exists())
        return r.Sense.Get(data);
    if (r.Edge.Exists())
        return r.Edge.Get(data) ? 3 : 2;
    return -1;
}

std::uint8_t TExternalInterruptsModel::PortBLevels() const
{
    unsigned v = 0;
    for (int b = 7; b >= 0; --b) {
        v <<= 1;
        const std::int32_t pin = PortBPins[static_cast<std::size_t>(b)];
        if (Pins && Pins->Valid(pin))
            v |= Pins->Entry(pin).State.Level & 1u;
    }
    return static_cast<std::uint8_t>(v);
}

bool TExternalInterruptsModel::Moves(const std::uint8_t* data) const
{
    if (PinB >= 0 && PortBLevels() != PrevPINB)
        return true;
    for (const TExternalInterruptRecord* r : Sensed) {
        const std::uint8_t level = *r->Level;
        if (level != r->PrevLevel)
            return true;
        const bool levelSense = r->Sense.Address >= 0 && ((data[r->Sense.Address] >> r->Sense.Shift) & 3) == 0;
        if (levelSense && (r->Flag.Exists() ? r->Flag.Get(data) != (level == 0 && r->Int.Get(data)) : r->Latch != 0))
            return true;
    }
    return false;
}

void TExternalInterruptsModel::AdvanceTo(std::int64_t cycle)
{
    // A tick that changes nothing stands for all the ticks after it until
    // a pin moves (a change of a watched pin is an event).
    while (Now < cycle) {
        if (!Machine->OneCycleAtATime && !Moves(Machine->Model.SRAM.Data.data())) {
            // Up to the wake-up's end, whose tick is made.
            const std::int64_t to = std::min(cycle, WakeAt - 1);
            if (to > Now) {
                Now = to;
                continue;
            }
        }
        Tick();
        ++Now;
    }
}

std::int64_t TExternalInterruptsModel::NextEvent()
{
    return Moves(Machine->Model.SRAM.Data.data()) ? Now + 1 : WakeAt;
}

bool TExternalInterruptsModel::WatchesPin(std::int32_t pin) const
{
    for (const std::int32_t p : PortBPins)
        if (p == pin && PinB >= 0)
            return true;
    for (const TExternalInterruptRecord* r : Sensed)
        if (r->PinIndex == pin)
            return true;
    // The interrupt controller reads a level-only interrupt's pin (INT0 to
    // INT3 of the ATmega103): its level must be the cycle's.
    return std::find(LevelPins.begin(), LevelPins.end(), pin) != LevelPins.end();
}

void TExternalInterruptsModel::Sense(TExternalInterruptRecord& r, std::uint8_t* data)
{
    const std::uint8_t level = *r.Level;
    std::int32_t sense;
    if (r.Sense.Address >= 0)
        sense = (data[r.Sense.Address] >> r.Sense.Shift) & 3;
    else
        sense = r.Edge.Get(data) ? 3 : 2;
    bool raise = false;
    switch (sense) {
    case 0:
        // A level interrupt uses no flag on the chips: the pin requests
        // the interrupt while it is low and the interrupt enabled. The
        // flag stands for that request, so that none is left over for
        // another mode; without a flag the controller reads the pin.
        r.Flag.Set(data, level == 0 && r.Int.Get(data));
        r.Latch = 0;
        if (level == 0 && r.Int.Get(data))
            StartWakeUp();
        break;
    case 1:
        raise = InterruptType == 1 && level != r.PrevLevel;
        break;
    case 2:
        raise = r.PrevLevel && !level;
        break;
    default:
        raise = !r.PrevLevel && level;
        break;
    }
    if (raise) {
        if (r.Flag.Exists())
            r.Flag.Set(data, true);
        else
            r.Latch = 1;
    }
    r.PrevLevel = level;
}

TExternalInterruptsModel::~TExternalInterruptsModel()
{
    if (ListenedChip)
        ListenedChip->RemoveListener(*this);
}

void TExternalInterruptsModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    (void)periphery;
    Pins = models.Find<TPinModel>();
    UI = &Host->UI;
    // The chip tells its type at every load, from the first it is
    // listened to.
    if (chip && !ListenedChip) {
        ListenedChip = chip;
        chip->AddListener(*this);
        if (!chip->GetName().empty())
            SetInterruptType(chip->Description.ExternalInterruptsType);
    }
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{17}, "ExternalInterruptsForm", "External Interrupts", {"Interrupts", 21, TMenuRule::Always},
        {17, 995, 745, 260, 160, false, false}, {18, 12, 18, NotInOrder}, NthModel<TExternalInterruptsModel>},
};

constexpr TModelKind ExternalInterruptsModelKind{MakeModels<TExternalInterruptsModel>, KindWindows};
