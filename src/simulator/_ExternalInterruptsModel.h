#pragma once
// The external interrupt pins INT0, INT1, ..., clock cycle by clock cycle:
// each
// sets its flag INTFn by its sense field ISCn1:ISCn0 (1 on any change when
// the chip's external-interrupt type is 1 and never when it is 0, 2 on a
// falling and 3 on a rising edge, each seen at the cycle after the pin's
// change); with 0 the flag is the low level's request: set while the pin
// is low and the interrupt enabled, clear otherwise, so that, as on the
// chips, a level interrupt leaves no flag behind. A chip whose
// interrupt has a single sense bit ISCn (the ATmega161's INT2) senses the
// falling edge with it clear and the rising edge with it set. The
// pin-change flag PCIF is set when any bit of PINB changes, whether or not
// PCIE is set. Edges only ever set flags: the interrupt controller checks
// the enable bits and clears a flag on entry. An interrupt without a flag
// bit remembers its edge in a latch of its own, which serves as its flag.
//
// On the chips whose clock stops in power-down and power-save and takes
// the reset time-out to start again (the AT90S chips), a low level that
// would wake the sleeping core starts that start-up; the core wakes at its
// end, and runs the level's interrupt only if the level still asks for it
// then (and SREG's I allows it); otherwise it goes on after its SLEEP.
//
// The chip loader tells the model the chip's external-interrupt type,
// which also gives the captions of the sense values.

#include "chip/_Chip.h"
#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TExternalInterruptRecord {
    // I/O bit indexes of "INT" n, "INTF" n and "ISC" n "0"; the pin of
    // the input function "INT" n; -1 when absent.
    std::int32_t IntBit = -1;
    std::int32_t FlagBit = -1;
    std::int32_t SenseBit = -1;
    std::int32_t PinIndex = -1;
    // The pin level of the previous cycle.
    std::uint8_t PrevLevel = 0;
    // The edge remembered by an interrupt with sense bits but no flag bit
    // (the AT90S1200's INT0, whose chip has no GIFR): set by the edge the
    // sense bits choose, cleared by the interrupt's entry (the interrupt
    // controller reads it) and while the low level is sensed.
    std::uint8_t Latch = 0;

    // Resolved: the single edge bit "ISC" n of a chip without SenseBit;
    // the pin's stored level (null without a pin: never flagged).
    std::int32_t EdgeBit = -1;
    TIOBitRef Int, Flag, Edge;
    TIOFieldRef Sense;
    const std::uint8_t* Level = nullptr;
};

class TExternalInterruptsModel : public TPeripheralModel, public IChipListener {
public:
    TExternalInterruptsModel() = default;
    // Stops listening to the chip.
    ~TExternalInterruptsModel() override;
    TExternalInterruptsModel(const TExternalInterruptsModel&) = delete;
    TExternalInterruptsModel& operator=(const TExternalInterruptsModel&) = delete;

    // Bound by the owner (Join does): the pin model and where the error
    // boxes go.
    TPinModel* Pins = nullptr;
    IUserServices* UI = nullptr;

    // ---- IChipListener: the chip's ExternalInterruptsType, at every
    // load. Refills SenseCaptions; a type other than 0 and 1 gives the
    // error box "Bad ExternalInterruptType" and no caption for value 1.
    void SetInterruptType(std::uint32_t type) override;

    // Listens to the chip from now on.
    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    // Every previous level 0: a pin already at 1 makes a rising edge in the
    // first cycle.
    void Reset() override;
    void AdvanceTo(std::int64_t cycle) override;
    // The cycle after a pin's change (an edge, a level that asks for its
    // interrupt); Never while every pin stands and every level interrupt's
    // flag stands as its pin asks.
    std::int64_t NextEvent() override;
    bool WatchesPin(std::int32_t pin) const override;

    // One cycle.
    void Tick()
    {
        std::uint8_t* data = Machine->Model.SRAM.Data.data();
        if (PinB >= 0)
            PinChange(data);
        for (TExternalInterruptRecord* r : Sensed)
            Sense(*r, data);
        if (WakeAt <= Now + 1)
            EndWakeUp(data);
    }

    // The pin-change part of a cycle: the levels of port B's pins as the
    // pins have them.
    void PinChange(std::uint8_t* data)
    {
        const std::uint8_t v = PortBLevels();
        if (v != PrevPINB)
            PCIF.Set(data, true);
        PrevPINB = v;
    }

    // Index i of the records (tab i of the window).
    std::vector<TExternalInterruptRecord> Records;
    std::uint32_t InterruptType = 0;
    // Item i is the caption of the sense value i.
    std::vector<std::string> SenseCaptions{"The low level", "Disabled", "The falling edge", "The rising edge"};
    std::int32_t PCIEBit = -1, PCIFBit = -1;
    // I/O register number of "PINB", -1 when absent.
    std::int32_t PINBRegister = -1;
    std::uint8_t PrevPINB = 0;

    // The start-up time of a wake-up from power-down or power-save by a
    // level, in microseconds (0: the core wakes at once); the cycle at
    // which the running one ends (Never: none).
    std::int64_t WakeUpMicroseconds = 0;
    std::int64_t WakeAt = Never;
    // The cycle the core's last sleep began at (Never: none since the
    // reset).
    std::int64_t SleepSince = Never;

    // The level the record's pin last stored (0 without a pin).
    bool PinLevel(const TExternalInterruptRecord& r) const { return r.Level && *r.Level; }
    // The sense value of the record: its two bits, else 2 or 3 by its
    // single edge bit, else -1.
    std::int32_t SenseValue(const TExternalInterruptRecord& r) const;

private:
    void Sense(TExternalInterruptRecord& r, std::uint8_t* data);
    // A level asks for its interrupt: a wake-up starts if the core sleeps
    // where the clock stops. At its end the core wakes, with the interrupt
    // or without.
    void StartWakeUp();
    void EndWakeUp(const std::uint8_t* data);
    // The core has entered sleep (the core's call-back): a level that
    // asks already starts the wake-up. Another model's call-back bound
    // before it is called first.
    void SleepEntered();
    TCPUAction SleptBefore;
    // A level-sensed record whose pin is low and interrupt enabled.
    static bool Asks(const TExternalInterruptRecord& r, const std::uint8_t* data);
    // Port B's pins' stored levels, bit n for PBn (a missing pin 0).
    std::uint8_t PortBLevels() const;
    // A tick would change a flag or a previous level.
    bool Moves(const std::uint8_t* data) const;
    std::array<std::int32_t, 8> PortBPins{-1, -1, -1, -1, -1, -1, -1, -1};

    TMachine* Machine = nullptr;
    TIOBitRef PCIF;
    std::int32_t PinB = -1;
    // The records that can be flagged, in order.
    std::vector<TExternalInterruptRecord*> Sensed;
    // The pins of the interrupts that have neither sense nor edge bits
    // (they request while the pin is low), which the interrupt controller
    // reads.
    std::vector<std::int32_t> LevelPins;
    // The chip listened to, from the first join on.
    TChip* ListenedChip = nullptr;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind ExternalInterruptsModelKind;
