#pragma once
// The watchdog, cycle by cycle: while WDE is set a countdown from the
// time-out that WDP selects (16 ms doubled per step, in cycles of the
// processor's clock) runs out into a reset of the whole chip; WDR and every
// reset reload it; with WDTOE on the chip, WDE can be cleared only within
// four cycles of setting WDTOE, and a WDE cleared outside that window is
// set again in the same cycle.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"

#include <array>
#include <cstdint>

class TWatchdog : public TPeripheralModel {
public:
    // Time-outs per WDP value, microseconds.
    static constexpr std::array<std::int64_t, 8> TimeoutMicroseconds{
        16000, 32000, 64000, 128000, 256000, 512000, 1024000, 2048000};

    void SetupForChip(TMachine& machine) override;
    // Also on every WDR.
    void Reset() override;
    void Tick() override;
    bool Ticks() const override { return Enable.Exists(); }
    // Quiet while off, and while on until the time-out, outside the
    // turn-off window.
    bool Advances() const override { return true; }
    bool KeepsToItself() const override { return true; }
    // Its quiet ticks count inside the model only.
    bool AdvanceWrites(std::uint32_t) const override { return false; }
    std::int64_t QuietTicks() override;
    void Advance(std::int64_t ticks) override;

    // The countdown's full value for the WDP field as it stands (WDP 0
    // without the field).
    std::int64_t ReloadValue() const;

    std::int32_t PrescalerBit = -1, EnableBit = -1, TurnOffBit = -1;
    std::int64_t Countdown = 0;
    std::int32_t TurnOffWindow = 0;
    bool PrevEnable = false;
    bool EnableLatched = false;

private:
    TMachine* Machine = nullptr;
    TIOFieldRef Prescaler;
    TIOBitRef Enable, TurnOff;
};
