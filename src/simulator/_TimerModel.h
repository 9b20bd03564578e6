#pragma once
// One timer/counter of the chip, clock cycle by clock cycle, from the
// chip's timer description: the clock source chosen by the clock-select
// field (the system clock divided or multiplied, an edge of the T pin, or
// on a timer with an AS bit the prescaled clock or the T pin's rising
// edges), counting up, or up and down in phase-correct PWM, to the top
// value the PWM mode gives; the overflow flag; clear on compare match;
// two compare units with their output modes driving the OCnA / OCnB pins
// (double-buffered compare values in PWM); input capture with noise
// canceller and edge select; forced compare. The registers live in the
// data space and are read and written directly every cycle, so a
// program's write takes effect at the next cycle. Interrupts are the
// interrupt controller's: it reads the flags through the chip's table.
//
// A compare is made once per count of the counter, whatever the clock
// source, so that a counter standing past its compare value (an external
// clock between edges) does not match again every cycle.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <array>
#include <cstdint>
#include <string>

class TChip;
class TCustomTimer;

struct TClockSource {
    char Kind = 0; // 'C' system clock, 'T' external pin; 0 when not recognised
    char Op = 0;   // with 'C': '*' or '/'; with 'T': '+' rising, '-' falling edge
    std::int32_t Factor = 0;
};

class TTimerModel : public TPeripheralModel {
public:
    explicit TTimerModel(std::int32_t number) : TimerNumber(number) {}

    // Bound by the owner before the set-up: the chip's description of this
    // timer (none: the timer is absent), the chip, whose CTCPWM tells at
    // set-up whether its PWM with CTC set is fast PWM (none: never), and
    // the pin model (none: no pins).
    const TCustomTimer* Description = nullptr;
    const TChip* Chip = nullptr;
    TPinModel* Pins = nullptr;
    std::uint32_t CTCPWM = 0;

    void SetupForChip(TMachine& machine) override;
    void Reset() override;
    void Tick() override;
    bool Ticks() const override { return Available; }
    // Quiet while it counts the system clock (divided) in normal or CTC
    // mode between two events (an overflow, a compare match, a clear on
    // compare), or stands stopped; every other mode ticks.
    bool Advances() const override { return true; }
    std::int64_t QuietTicks() override;
    void Advance(std::int64_t ticks) override;
    // Its registers are its own (the flags it shares a register with are
    // bits of their own), and so are its clock and capture pins unless
    // another model drives them.
    bool KeepsToItself() const override
    {
        return !Pins || (Pins->DrivenOnlyBy(TPin, this) && Pins->DrivenOnlyBy(IcpPin, this));
    }
    // The count and the flags of the overflows and matches on the way.
    bool AdvanceWrites(std::uint32_t address) const override
    {
        const auto a = static_cast<std::int32_t>(address);
        return a == Tcnt.Low || a == Tcnt.High || a == Tov.Address || a == OcfA.Address || a == OcfB.Address;
    }

    // The clock-select captions decoded; an unknown caption gives the error
    // box and leaves its entry as it was. At most 16 are read.
    void DecodeClockSources(IUserServices& ui, const std::vector<std::string>& captions);

    const std::int32_t TimerNumber;
    std::array<TClockSource, 16> ClockSources{};
    std::int32_t CounterWidth = 1;
    std::int32_t Top = 255;
    std::int32_t ClockSelect = 0, PwmMode = 0, ComA = 0, ComB = 0, PrevComA = 0, PrevComB = 0;
    std::int32_t OcrA = 0, OcrB = 0, OcrALatch = 0, OcrBLatch = 0;
    std::int32_t Counter = 0;
    std::int32_t Direction = 1;
    std::int32_t PrescalerCount = 0;
    std::int32_t TPin = -1, IcpPin = -1;
    std::int32_t OcAPin = -1, OcBPin = -1;
    std::uint8_t TLevel = 0, TLevelPrev = 0;
    std::uint8_t CaptureHistory = 0;
    std::uint8_t OutputA = 0, OutputB = 0;

private:
    void ReadRegisters(const std::uint8_t* data);
    void Prescale(std::uint8_t* data);
    void Increment(std::uint8_t* data);
    void Compare(std::uint8_t* data);
    void InputCapture(std::uint8_t* data);
    void ForceCompare(std::uint8_t* data);
    void WriteBack(std::uint8_t* data);
    static void OutputAction(std::int32_t mode, std::uint8_t& output);
    void Drive(TPinDrive& drive, const TIOFieldRef& com, std::uint8_t output) const;
    // For QuietTicks and Advance: the divider of the system clock the
    // counter counts at with the registers as they stand, 0 when it does
    // not count, -1 when its counting is not one of the quiet kinds.
    std::int64_t QuietDivider(const std::uint8_t* data) const;
    // The counts from counter until the counter is value again (1 to
    // period), counting up and wrapping at period, a power of two (256 or
    // 65,536: the counters' widths), so that no division is needed.
    static std::int64_t CountsTo(std::int64_t counter, std::int64_t value, std::int64_t period)
    {
        return ((value - counter - 1) & (period - 1)) + 1;
    }

    TMachine* Machine = nullptr;
    bool HasAS = false;
    // A count happened this cycle (the compare looks only then).
    bool Counted = false;
    TIOWordRef Tcnt, OcrARef, OcrBRef, Icr;
    TIOFieldRef Cs, Pwm, ComARef, ComBRef;
    TIOBitRef Ctc, Ices, Icnc, FocA, FocB, Tov, OcfA, OcfB, Icf, As;
    // The enable bits of the interrupts of TOV, OCFA and OCFB, which the
    // look ahead reads at every event.
    TInterruptController::TEnableBit TovEnable, OcfAEnable, OcfBEnable;
};
