#pragma once
// The watchdog: while WDE is set a countdown from the time-out that WDP
// selects (16 ms doubled per step, in cycles of the processor's clock) runs
// out into a reset of the whole chip; WDR and every reset reload it; with
// WDTOE on the chip, WDE can be cleared only within four cycles of setting
// WDTOE, and a WDE cleared outside that window is set again in the same
// cycle. A prescaler written while the watchdog runs (with WDE or after
// it) moves the time-out at once: the cycles already counted stay counted.
//
// Tick is the rule of one cycle; AdvanceTo runs it around the turn-off
// window and counts the cycles up to the time-out in one go.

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
    void Resume() override;
    void Accessed(std::uint32_t address, bool write) override;
    void AdvanceTo(std::int64_t cycle) override;
    std::int64_t NextEvent() override;

    // One cycle of the watchdog.
    void Tick();
    // WDR: the cycles up to it counted, then the countdown reloaded.
    void Restart();

    // The countdown's full value for the WDP field as it stands (WDP 0
    // without the field).
    std::int64_t ReloadValue() const;

    std::int32_t PrescalerBit = -1, EnableBit = -1, TurnOffBit = -1;
    std::int64_t Countdown = 0;
    std::int32_t TurnOffWindow = 0;
    bool PrevEnable = false;
    bool EnableLatched = false;

private:
    // The countdown moved by what the prescaler changed since it was
    // last taken.
    void FollowPrescaler();
    std::int64_t NextExactTick() const;

    TMachine* Machine = nullptr;
    TIOFieldRef Prescaler;
    TIOBitRef Enable, TurnOff;
    // The reload value Countdown counts from.
    std::int64_t CountingFrom = 0;
};
