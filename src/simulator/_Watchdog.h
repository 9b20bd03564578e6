#pragma once
// The watchdog: while WDE is set a countdown from the time-out that WDP
// selects (16 ms doubled per step, in cycles of the processor's clock) runs
// out into a reset of the whole chip; WDR and every reset reload it. A
// prescaler written while the watchdog runs (with WDE or after it) moves
// the time-out at once: the cycles already counted stay counted.
//
// The timed turn-off, on a chip with WDTOE: a write of WDTOE = 1 sets the
// bit for four cycles, its own and the next three, after which the
// hardware clears it; a write that clears WDE is taken only while WDTOE
// reads 1 from an earlier write, so WDE written 0 one, two or three
// cycles after WDTOE and WDE were written 1 turns the watchdog off, and
// four cycles after it leaves WDE set (the bit cannot be cleared: it reads
// 1 at once). A write of WDTOE = 0 clears it early. Without WDTOE, WDE
// can be cleared at any time.
//
// Writes are taken as they come (the program's through Accessed, a
// window's edits through Resume, as of the cycle the model stands at);
// Tick is the rule of one cycle, and AdvanceTo counts the cycles up to the
// end of the turn-off window and to the time-out in one go.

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
    // The machine's reset: the countdown reloaded, the window closed, off.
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
    // Ticks left before the hardware clears WDTOE: 4 after the write that
    // set it; 0 while WDTOE reads 0. A write may clear WDE while it is not
    // 0.
    std::int32_t TurnOffWindow = 0;
    // WDE as the model last left it (a window's edit differs from it).
    bool PrevEnable = false;
    // The watchdog runs: WDE set and not turned off since.
    bool EnableLatched = false;

private:
    // The countdown moved by what the prescaler changed since it was
    // last taken.
    void FollowPrescaler();
    // WDTCR as it stands after a write at Now, against what the model
    // last left: a refused WDE clear undone, the turn-off window opened
    // or closed.
    void TakeWrite();
    std::int64_t NextExactTick() const;

    TMachine* Machine = nullptr;
    TIOFieldRef Prescaler;
    TIOBitRef Enable, TurnOff;
    // The reload value Countdown counts from.
    std::int64_t CountingFrom = 0;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind WatchdogKind;
