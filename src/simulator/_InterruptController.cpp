#include "simulator/_InterruptController.h"

#include "simulator/_CPU.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint8_t IBit = 0x80;

} // namespace

TInterruptController::TInterruptController(
    TWComponents& model, TCPU& cpu, const TProcessorState& processor, IUserServices& ui)
    : Model(model), CPU(cpu), Processor(processor), UI(ui)
{
}

std::int32_t TInterruptController::BitAddress(std::int32_t bit) const
{
    if (bit < 0 || bit >= Model.IOBits.GetCount())
        return -1;
    const std::uint64_t a = std::uint64_t{Model.IORegisters.IOBase} + Model.IOBits[bit].Register;
    return a < Model.SRAM.Data.size() ? static_cast<std::int32_t>(a) : -1;
}

std::uint8_t TInterruptController::BitMask(std::int32_t bit) const
{
    if (BitAddress(bit) < 0)
        return 0;
    return static_cast<std::uint8_t>(1u << (Model.IOBits[bit].Bit & 7u));
}

void TInterruptController::SetupForChip()
{
    TXDim<TInterruptRecord>& table = Model.Interrupts;
    const std::int32_t count = table.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        table[i].EnableBitIndex = -1;
        table[i].FlagBitIndex = -1;
        table[i].PinIndex = -1;
    }
    Resolved.clear();
    WakeUpTimed = WakeUpDone = false;
    SmAddress = Sm0Address = Sm1Address = AsAddress = -1;
    SREGByte = nullptr;
    SREGBase = nullptr;
    if (Processor.SREGIndex >= 0) {
        const std::uint64_t a = std::uint64_t{Model.IORegisters.IOBase} + static_cast<std::uint32_t>(Processor.SREGIndex);
        if (a < Model.SRAM.Data.size()) {
            SREGBase = Model.SRAM.Data.data();
            SREGByte = SREGBase + a;
        }
    }

    // Later bits of the same name replace earlier ones.
    const std::int32_t bits = std::min(Model.ChipIOBitCount, Model.IOBits.GetCount());
    for (std::int32_t j = 0; j < bits; ++j) {
        const TIOBitRecord& bit = Model.IOBits[j];
        for (std::int32_t i = 0; i < count; ++i) {
            TInterruptRecord& e = table[i];
            if (e.EnableBitName == bit.Name)
                e.EnableBitIndex = j;
            if (!e.FlagBitName.empty() && e.FlagBitName == bit.Name) {
                e.FlagBitIndex = j;
                const std::int32_t a = BitAddress(j);
                if (e.WriteOneToClear && a >= 0 && static_cast<std::size_t>(a) < Model.SRAM.W1CMask.size())
                    Model.SRAM.W1CMask[static_cast<std::size_t>(a)] |= BitMask(j);
            }
        }
    }
    const std::int32_t pins = Model.Pins.Pins.GetCount();
    for (std::int32_t k = 0; k < pins; ++k)
        for (std::int32_t i = 0; i < count; ++i)
            if (!table[i].PinName.empty() && Model.Pins.HasName(k, table[i].PinName))
                table[i].PinIndex = k;

    auto resolve = [&](const char* name, std::int32_t& address, std::uint8_t& mask) {
        const std::int32_t bit = Model.FindIOBitExact(name);
        address = BitAddress(bit);
        mask = BitMask(bit);
    };
    resolve("SM", SmAddress, SmMask);
    resolve("SM0", Sm0Address, Sm0Mask);
    resolve("SM1", Sm1Address, Sm1Mask);
    resolve("AS2", AsAddress, AsMask);
    for (std::int32_t i = 1; i < count; ++i) {
        const TInterruptRecord& e = table[i];
        if (e.EnableBitIndex < 0)
            ShowErrorBox(UI, "Can not detect Interrupt Enable of \"" + e.Name + "\"");
        if (e.FlagBitIndex < 0 && e.PinIndex < 0)
            ShowErrorBox(UI, "Can not detect Interrupt Flag of \"" + e.Name + "\"");
        TResolved r;
        r.EnableAddress = BitAddress(e.EnableBitIndex);
        r.EnableMask = BitMask(e.EnableBitIndex);
        r.FlagAddress = BitAddress(e.FlagBitIndex);
        r.FlagMask = BitMask(e.FlagBitIndex);
        r.Pin = r.FlagAddress < 0 ? e.PinIndex : -1;
        r.ActiveHigh = e.WriteOneToClear != 0;
        r.ClearOnEntry = e.ClearOnEntry != 0;
        r.Vector = e.Vector;
        const std::string& flag = e.FlagBitName;
        const std::string source = flag.rfind("INTF", 0) == 0 ? flag.substr(4)
                                   : e.PinName.rfind("INT", 0) == 0 && flag.empty() ? e.PinName.substr(3)
                                                                                      : std::string();
        if (!source.empty()) {
            // INTn: a level interrupt while both sense bits are 0; an edge
            // needs the clock that sleeps.
            r.Wake = TResolved::TWake::Level;
            const std::int32_t sense0 = Model.FindIOBitExact("ISC" + source + "0");
            const std::int32_t sense1 = Model.FindIOBitExact("ISC" + source + "1");
            r.SenseAddress = BitAddress(sense0 >= 0 ? sense0 : sense1);
            r.SenseMask = static_cast<std::uint8_t>(BitMask(sense0) | (BitAddress(sense1) == r.SenseAddress ? BitMask(sense1) : 0));
            if (sense0 < 0 && sense1 < 0) {
                // A single edge bit senses edges only; no sense bits at all,
                // the level.
                if (Model.FindIOBitExact("ISC" + source) >= 0)
                    r.Wake = TResolved::TWake::Idle;
                else
                    r.SenseAddress = -2;
            }
        } else if (flag == "PCIF") {
            r.Wake = TResolved::TWake::PinChange;
        } else if (flag == "ADIF") {
            r.Wake = TResolved::TWake::Adc;
        } else if (flag == "TOV2" || flag == "OCF2") {
            r.Wake = TResolved::TWake::AsyncTimer;
        }
        Resolved.push_back(r);
    }
    // The entries by their enable bytes, so that a look for a pending one
    // passes over every byte whose enable bits are all clear at once.
    EnableBytes.clear();
    ByEnable.clear();
    std::vector<std::uint16_t> order;
    for (std::size_t k = 0; k < Resolved.size(); ++k)
        if (Resolved[k].EnableAddress >= 0)
            order.push_back(static_cast<std::uint16_t>(k));
    std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
        return Resolved[a].EnableAddress < Resolved[b].EnableAddress;
    });
    for (const std::uint16_t k : order) {
        const TResolved& r = Resolved[k];
        if (EnableBytes.empty() || EnableBytes.back().Address != r.EnableAddress)
            EnableBytes.push_back({r.EnableAddress, 0, static_cast<std::uint16_t>(ByEnable.size()), 0});
        EnableBytes.back().Mask |= r.EnableMask;
        ++EnableBytes.back().Count;
        ByEnable.push_back(k);
    }
}

const TInterruptController::TResolved* TInterruptController::Chosen() const
{
    // SREG's I read where the set-up found it (the data space not sized
    // anew since); the core's own byte on a chip without SREG.
    const bool i = SREGByte && Model.SRAM.Data.data() == SREGBase ? (*SREGByte & 0x80) != 0
                                                                  : (CPU.GetSREG() & 0x80) != 0;
    if (!i || CPU.InterruptsHeld || Resolved.empty())
        return nullptr;
    if (CPU.Sleeping && !AnyPending())
        return nullptr;
    return Pending();
}

const TInterruptController::TResolved* TInterruptController::Pending() const
{
    const std::uint8_t* data = Model.SRAM.Data.data();
    for (const TResolved& r : Resolved) {
        if (r.EnableAddress < 0 || !(data[r.EnableAddress] & r.EnableMask))
            continue;
        bool level;
        if (r.FlagAddress >= 0)
            level = (data[r.FlagAddress] & r.FlagMask) != 0;
        else if (r.SensesEdge(data))
            level = *r.Latch == 0; // a pin interrupt is active low
        else if (r.Pin >= 0 && Pins)
            level = Pins->GetPin(r.Pin);
        else
            continue;
        if (level != r.ActiveHigh)
            continue;
        return &r;
    }
    return nullptr;
}

TInterruptController::TSleepMode TInterruptController::SleepMode() const
{
    const std::uint8_t* data = Model.SRAM.Data.data();
    auto bit = [data](std::int32_t a, std::uint8_t m) { return a >= 0 && (data[a] & m) != 0; };
    if (SmAddress >= 0)
        return bit(SmAddress, SmMask) ? TSleepMode::PowerDown : TSleepMode::Idle;
    const int mode = (bit(Sm1Address, Sm1Mask) ? 2 : 0) + (bit(Sm0Address, Sm0Mask) ? 1 : 0);
    return static_cast<TSleepMode>(mode);
}

bool TInterruptController::Wakes(const TResolved& r, TSleepMode mode, const std::uint8_t* data) const
{
    switch (r.Wake) {
    case TResolved::TWake::Level:
        return r.SenseAddress == -2 || (r.SenseAddress >= 0 && (data[r.SenseAddress] & r.SenseMask) == 0);
    case TResolved::TWake::PinChange:
        return true;
    case TResolved::TWake::Adc:
        return mode == TSleepMode::AdcNoiseReduction;
    case TResolved::TWake::AsyncTimer:
        return (mode == TSleepMode::PowerSave || mode == TSleepMode::AdcNoiseReduction) && AsAddress >= 0 &&
               (data[AsAddress] & AsMask) != 0;
    default:
        return false;
    }
}

bool TInterruptController::AnyEnabledPending() const
{
    const std::uint8_t* data = Model.SRAM.Data.data();
    // Beyond idle only some sources wake a sleeping core.
    const TSleepMode mode = CPU.Sleeping ? SleepMode() : TSleepMode::Idle;
    for (const TEnableByte& byte : EnableBytes) {
        if (!(data[byte.Address] & byte.Mask))
            continue;
        for (std::uint16_t k = byte.First; k < byte.First + byte.Count; ++k) {
            const TResolved& r = Resolved[ByEnable[k]];
            if (!(data[r.EnableAddress] & r.EnableMask))
                continue;
            if (mode != TSleepMode::Idle && !Wakes(r, mode, data))
                continue;
            // A level waking the core from power-down or power-save waits
            // for the clock's start-up.
            if (WakeUpTimed && !WakeUpDone && r.Wake == TResolved::TWake::Level &&
                (mode == TSleepMode::PowerDown || mode == TSleepMode::PowerSave))
                continue;
            if (r.FlagAddress >= 0) {
                if (((data[r.FlagAddress] & r.FlagMask) != 0) == r.ActiveHigh)
                    return true;
            } else if (r.SensesEdge(data)) {
                if (*r.Latch)
                    return true;
            } else if (r.Pin >= 0 && Pins) {
                return true;
            }
        }
    }
    return false;
}

void TInterruptController::BindEdgeLatch(std::int32_t pin, std::uint8_t* latch)
{
    for (TResolved& r : Resolved)
        if (pin >= 0 && r.Pin == pin && r.SenseAddress >= 0)
            r.Latch = latch;
}

bool TInterruptController::FlagEnabled(std::int32_t address, std::uint8_t mask) const
{
    const std::uint8_t* data = Model.SRAM.Data.data();
    for (const TResolved& r : Resolved)
        if (r.FlagAddress == address && (r.FlagMask & mask) && r.EnableAddress >= 0 &&
            (data[r.EnableAddress] & r.EnableMask))
            return true;
    return false;
}

TInterruptController::TEnableBit TInterruptController::EnableOf(std::int32_t address, std::uint8_t mask) const
{
    for (const TResolved& r : Resolved)
        if (r.FlagAddress == address && (r.FlagMask & mask) && r.EnableAddress >= 0)
            return {r.EnableAddress, r.EnableMask};
    return {};
}

void TInterruptController::MarkBytes(std::vector<std::uint8_t>& bytes) const
{
    for (const TResolved& r : Resolved)
        for (const std::int32_t a : {r.EnableAddress, r.FlagAddress})
            if (a >= 0 && static_cast<std::size_t>(a) < bytes.size())
                bytes[static_cast<std::size_t>(a)] = 1;
}

void TInterruptController::Enter(const TResolved& r)
{
    CPU.SetSREG(static_cast<std::uint8_t>(CPU.GetSREG() & ~IBit));
    // Only a flag is cleared by the entry, as the chips do: an active-low
    // source (EEPROM ready's EEWE) is a status bit that the entry leaves.
    if (r.ClearOnEntry && r.ActiveHigh && r.FlagAddress >= 0)
        Model.SRAM.Data[static_cast<std::size_t>(r.FlagAddress)] &= static_cast<std::uint8_t>(~r.FlagMask);
    // A remembered edge is the flag of its interrupt.
    if (r.Latch)
        *r.Latch = 0;
    // A sleeping core returns to the word after its SLEEP; the wake-up
    // costs the chip 4 more cycles.
    std::int32_t cycles = 4;
    if (CPU.Sleeping) {
        CPU.Sleeping = false;
        CPU.PC += 1;
        cycles += 4;
        WakeUpDone = false;
    }
    CPU.PushPC(0);
    CPU.PC = r.Vector;
    CPU.CyclesLeft = cycles;
    ++Entries;
}

std::int32_t TInterruptController::Count() const { return Model.Interrupts.GetCount(); }

bool TInterruptController::Enabled(std::int32_t entry) const
{
    if (entry < 0 || entry >= Count())
        return false;
    return Model.GetIOBit(Model.Interrupts[entry].EnableBitIndex);
}

bool TInterruptController::Flag(std::int32_t entry) const
{
    if (entry < 0 || entry >= Count())
        return false;
    const TInterruptRecord& e = Model.Interrupts[entry];
    if (e.FlagBitIndex >= 0)
        return Model.GetIOBit(e.FlagBitIndex);
    if (static_cast<std::size_t>(entry - 1) < Resolved.size()) {
        const TResolved& r = Resolved[static_cast<std::size_t>(entry - 1)];
        if (r.SensesEdge(Model.SRAM.Data.data()))
            return *r.Latch != 0;
    }
    if (e.PinIndex >= 0 && Pins)
        return Pins->GetPin(e.PinIndex);
    return false;
}

void TInterruptController::SetEnabled(std::int32_t entry, bool value)
{
    if (entry >= 0 && entry < Count())
        Model.SetIOBits(Model.Interrupts[entry].EnableBitIndex, 1, value ? 1 : 0);
}

void TInterruptController::SetFlag(std::int32_t entry, bool value)
{
    if (entry < 0 || entry >= Count())
        return;
    const TInterruptRecord& e = Model.Interrupts[entry];
    Model.SetIOBits(e.FlagBitIndex, 1, value ? 1 : 0);
    if (e.PinIndex >= 0 && Pins)
        Pins->SetPinLevel(e.PinIndex, value);
}

void TInterruptController::SetClearOnEntry(std::int32_t entry, bool clear)
{
    if (entry < 1 || entry >= Count())
        return;
    Model.Interrupts[entry].ClearOnEntry = clear ? 1 : 0;
    if (static_cast<std::size_t>(entry - 1) < Resolved.size())
        Resolved[static_cast<std::size_t>(entry - 1)].ClearOnEntry = clear;
}

bool TInterruptController::InterruptsEnabled() const { return (CPU.GetSREG() & IBit) != 0; }

void TInterruptController::SetInterruptsEnabled(bool value)
{
    const std::uint8_t s = CPU.GetSREG();
    CPU.SetSREG(static_cast<std::uint8_t>(value ? (s | IBit) : (s & ~IBit)));
}
