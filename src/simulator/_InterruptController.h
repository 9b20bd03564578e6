#pragma once
// The simulated chip's interrupt controller: the chip's interrupt table
// (the machine model's Interrupts, in chip-file order, which is the
// priority) resolved to enable bits, flag bits and pins when the machine is
// set up for a chip, and the dispatcher that the machine's step calls once
// before the cycles of every step.
//
// Dispatch enters at most one interrupt per step: with SREG's I set and
// the core not holding interrupts back (one more instruction runs after
// SEI and RETI), the first entry of the table whose enable bit reads 1 and
// whose flag bit or pin stands at its active level (1 for a
// write-one-to-clear flag, 0 otherwise) is entered: I := 0, a
// clear-on-entry flag (of the active-high kind; an active-low source is a
// status bit that stays) is cleared, a sleeping core wakes past its SLEEP
// word, the program counter is pushed and becomes the vector, and the
// entry takes 4 cycles (8 from sleep) in which no instruction executes.
// The controller keeps no state of its own between steps: what is pending
// is read from the I/O bits and pins every time.
//
// The interrupt flags window shows and edits the same bits through the
// accessors below.

#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "platform/UserServices.h"
#include "simulator/_CPU.h"

#include <cstdint>
#include <vector>

// The logic level of a package pin, given by the pin model.
class IPinLevels {
public:
    virtual ~IPinLevels() = default;
    virtual bool GetPin(std::int32_t pin) const = 0;
    virtual void SetPinLevel(std::int32_t pin, bool level) = 0;
};

class TInterruptController {
public:
    TInterruptController(TWComponents& model, TCPU& cpu, const TProcessorState& processor, IUserServices& ui);
    TInterruptController(const TInterruptController&) = delete;
    TInterruptController& operator=(const TInterruptController&) = delete;

    // For the loaded chip: every index of the table reset to -1, then the
    // enable bits, flag bits (marking the write-one-to-clear ones in the
    // data space's mask) and pins found by name, exactly; an error box for
    // every interrupt from entry 1 on whose enable bit, or whose flag bit
    // and pin both, are missing. Such an interrupt never fires.
    void SetupForChip();

    // Once per step, before its cycles: true when an interrupt was entered.
    // A stack error while entering passes on (I and the flag already
    // cleared, the program counter restored).
    bool Dispatch()
    {
        const TResolved* r = Chosen();
        if (!r)
            return false;
        Enter(*r);
        return true;
    }
    // The data-space address of the flag that Dispatch would clear now:
    // NoEntry when it would enter none, -1 when the one it would enter
    // has no flag (a level on a pin).
    // mask, when given, receives the flag's bit.
    static constexpr std::int32_t NoEntry = -2;
    std::int32_t EntryFlag(std::uint8_t* mask = nullptr) const
    {
        const TResolved* r = Chosen();
        const std::int32_t flag = !r ? NoEntry : r->ClearOnEntry && r->ActiveHigh ? r->FlagAddress : -1;
        if (mask)
            *mask = flag >= 0 ? r->FlagMask : 0;
        return flag;
    }

    // Some interrupt could be entered if SREG's I allowed it: its enable
    // bit reads 1 and its flag stands at its active level, or it reads a
    // pin (whose level the pin model may not have taken yet); while the
    // core sleeps, only one that wakes it from its sleep mode counts.
    bool AnyPending() const
    {
        // Most of the time no enable bit is set at all.
        const std::uint8_t* data = Model.SRAM.Data.data();
        for (const TEnableByte& byte : EnableBytes)
            if (data[byte.Address] & byte.Mask)
                return AnyEnabledPending();
        return false;
    }
    // The sleep modes of the chips' SM bits (SM alone: idle or power-down).
    enum class TSleepMode : std::uint8_t { Idle, AdcNoiseReduction, PowerDown, PowerSave };
    TSleepMode SleepMode() const;
    // Some interrupt of the table has this flag bit (data-space address
    // and mask) and its enable bit set.
    bool FlagEnabled(std::int32_t address, std::uint8_t mask) const;
    // The enable bit of the first interrupt of the table with this flag
    // bit, for a model that asks FlagEnabled often: unset when none.
    struct TEnableBit {
        std::int32_t Address = -1;
        std::uint8_t Mask = 0;
        bool Get(const std::uint8_t* data) const { return Address >= 0 && (data[Address] & Mask) != 0; }
    };
    TEnableBit EnableOf(std::int32_t address, std::uint8_t mask) const;
    // Sets the entries of the bytes that hold an enable or a flag bit of
    // the table (one entry per data-space byte).
    void MarkBytes(std::vector<std::uint8_t>& bytes) const;

    // For a pin interrupt with sense bits but no flag bit (the AT90S1200's
    // INT0): the byte in which the external interrupts model remembers an
    // edge. While the sense bits choose an edge, the interrupt is pending
    // while the byte is not 0 and its entry clears it; with both sense bits
    // 0 the pin's low level requests it, as without the byte. The byte must
    // outlive the set-up; the next SetupForChip drops it.
    void BindEdgeLatch(std::int32_t pin, std::uint8_t* latch);

    // The pin model the pin interrupts read and the flags window drives;
    // null until one is bound (a pin interrupt then never fires).
    IPinLevels* Pins = nullptr;

    // Where a level interrupt's wake-up from power-down and power-save
    // takes the chip's start-up time (the external interrupts model times
    // it, WakeUpTimed), such an interrupt wakes the core only once that
    // time is over (WakeUpDone); an entry from sleep ends it.
    bool WakeUpTimed = false;
    bool WakeUpDone = false;

    // ---- for the interrupt flags window; entries 1 to Count() - 1

    // The table's entries, entry 0 (the reset) included.
    std::int32_t Count() const;
    // The enable bit reads 1.
    bool Enabled(std::int32_t entry) const;
    // The flag bit's value, else the pin's level, else false.
    bool Flag(std::int32_t entry) const;
    // Written directly: no hooks, no write-one-to-clear mask; the pin
    // through the pin model. Missing bits and pins are ignored.
    void SetEnabled(std::int32_t entry, bool value);
    void SetFlag(std::int32_t entry, bool value);
    // Whether entering the interrupt clears its flag (a model whose flag
    // follows a data register, not the entry, turns it off after the
    // set-up). Entries outside the table are ignored.
    void SetClearOnEntry(std::int32_t entry, bool clear);
    // SREG's I.
    bool InterruptsEnabled() const;
    void SetInterruptsEnabled(bool value);

    // Interrupts entered since the last Reset (for runners and tests).
    std::int64_t Entries = 0;
    void Reset()
    {
        Entries = 0;
        WakeUpDone = false;
    }

private:
    // An entry resolved for the dispatcher: data-space addresses and masks,
    // -1 / 0 when absent.
    struct TResolved {
        std::int32_t EnableAddress = -1;
        std::uint8_t EnableMask = 0;
        std::int32_t FlagAddress = -1;
        std::uint8_t FlagMask = 0;
        std::int32_t Pin = -1;
        bool ActiveHigh = false;
        bool ClearOnEntry = true;
        std::uint32_t Vector = 0;
        // What may wake a sleeping core beyond idle: an external
        // interrupt sensing the low level (its two sense bits 0), the pin
        // change interrupt, the ADC (in ADC noise reduction), the
        // asynchronous timer (with its AS bit set, in power-save).
        enum class TWake : std::uint8_t { Idle, Level, PinChange, Adc, AsyncTimer } Wake = TWake::Idle;
        std::int32_t SenseAddress = -1;
        std::uint8_t SenseMask = 0;
        // A pin interrupt's remembered edge (BindEdgeLatch), null when none.
        std::uint8_t* Latch = nullptr;
        // The remembered edge stands for the pin: the sense bits choose an
        // edge.
        bool SensesEdge(const std::uint8_t* data) const
        {
            return Latch && SenseAddress >= 0 && (data[SenseAddress] & SenseMask) != 0;
        }
    };
    // AnyPending once some enable bit is set.
    bool AnyEnabledPending() const;
    // The entry may end the core's sleep in the sleep mode.
    bool Wakes(const TResolved& r, TSleepMode mode, const std::uint8_t* data) const;
    // The interrupt Dispatch enters now, null when none.
    const TResolved* Chosen() const;
    const TResolved* Pending() const;
    void Enter(const TResolved& r);
    std::int32_t BitAddress(std::int32_t bit) const;
    std::uint8_t BitMask(std::int32_t bit) const;

    TWComponents& Model;
    TCPU& CPU;
    const TProcessorState& Processor;
    IUserServices& UI;
    std::vector<TResolved> Resolved; // entries 1 on, in table order
    // The bytes holding enable bits, each with the union of its bits and
    // its entries (ByEnable[First] to ByEnable[First + Count - 1], places
    // in Resolved).
    struct TEnableByte {
        std::int32_t Address = -1;
        std::uint8_t Mask = 0;
        std::uint16_t First = 0;
        std::uint16_t Count = 0;
    };
    std::vector<TEnableByte> EnableBytes;
    std::vector<std::uint16_t> ByEnable;
    // SM, or SM0 and SM1; the asynchronous timer's AS bit.
    std::int32_t SmAddress = -1, Sm0Address = -1, Sm1Address = -1, AsAddress = -1;
    std::uint8_t SmMask = 0, Sm0Mask = 0, Sm1Mask = 0, AsMask = 0;
    const std::uint8_t* SREGByte = nullptr;
    const std::uint8_t* SREGBase = nullptr;
};
