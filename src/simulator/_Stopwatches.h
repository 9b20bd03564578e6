#pragma once
// Four stopwatches that count the simulated CPU cycles: each can ask the
// run to stop when its count reaches a limit, and can then go on counting
// from the cycles by which it passed the limit, once the machine's state
// has been shown (the debugger's refresh after the stop). The counts
// follow the core's cycle counter, so that every cycle it counts is
// counted here too: the extra cycles of a taken skip, the cycles the
// EEPROM halts the core, the cycles of an interrupt entry. A count's
// reaching its limit is an event: the run stops after the instruction
// during which it came.

#include "simulator/_Machine.h"

#include <array>
#include <cstdint>
#include <string>

struct TStopwatch {
    // The limit was reached and the stop was asked for; cleared when the
    // count is below the limit again.
    bool Stopped = false;
    // "STOP" is to be shown at the next refresh.
    bool StopShown = false;
    std::int64_t Count = 0;
    bool StopEnable = false;
    std::int32_t Limit = 1000;
    // After a stop, the count goes on from the overshoot once the stop
    // has been shown.
    bool ClearAfterStop = false;
    // The clear after a stop is due at the first cycle after the next
    // refresh.
    bool PendingClear = false;
};

class TStopwatches : public TPeripheralModel {
public:
    static constexpr std::size_t Count = 4;

    // Every chip has them.
    void SetupForChip(TMachine& machine) override;
    // Every stopwatch's settings (stop, limit, clear after the stop).
    void Inherit(const TPeripheralModel& previous) override;
    // Counts, stops and pending clears dropped; the settings stay.
    void Reset() override;
    void AdvanceTo(std::int64_t cycle) override;
    // The first cycle at which a count may ask for a stop.
    std::int64_t NextEvent() override;

    // The machine's state has been shown: the "STOP" marks are dropped,
    // and a pending clear happens at the next cycle. Called at every
    // refresh of the debugger, whether or not the window is open.
    void Refreshed();
    // A stopwatch's count back to 0 (the Clear button), its pending clear
    // dropped.
    void Clear(std::size_t index);
    // The stopwatch that asked for the last stop, -1 when none has since
    // the last Refreshed (so that the window can come to the front on it).
    std::int32_t StopIndex() const { return LastStop; }

    // The count as microseconds with three decimals at the processor's
    // clock: the integer part grouped by thousands, each group with one
    // blank before it (" 1.500" for 6 cycles at 4 MHz).
    std::string FormatTime(std::int64_t count) const;
    static std::string FormatTime(std::int64_t count, std::int32_t clockHz);

    std::array<TStopwatch, Count> Stopwatches{};
    // The machine's state was shown since the last instruction.
    bool IsRefreshed = false;

private:
    void Advance(std::size_t index, std::int64_t cycles);

    TMachine* Machine = nullptr;
    std::int32_t LastStop = -1;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind StopwatchesKind;
