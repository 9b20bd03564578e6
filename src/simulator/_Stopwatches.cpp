#include "simulator/_Stopwatches.h"

#include "simulator/_ChipModels.h"

#include <algorithm>

void TStopwatches::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    Available = true;
}

void TStopwatches::Inherit(const TPeripheralModel& previous)
{
    const auto* p = dynamic_cast<const TStopwatches*>(&previous);
    for (std::size_t i = 0; p && i < Count; ++i) {
        TStopwatch& s = Stopwatches[i];
        const TStopwatch& q = p->Stopwatches[i];
        s.StopEnable = q.StopEnable;
        s.Limit = q.Limit;
        s.ClearAfterStop = q.ClearAfterStop;
    }
}

void TStopwatches::Reset()
{
    for (TStopwatch& s : Stopwatches) {
        s.Count = 0;
        s.Stopped = false;
        s.PendingClear = false;
        s.StopShown = false;
    }
    LastStop = -1;
}

void TStopwatches::AdvanceTo(std::int64_t cycle)
{
    const std::int64_t cycles = cycle - Now;
    Now = cycle;
    if (cycles <= 0)
        return;
    for (std::size_t i = 0; i < Count; ++i)
        Advance(i, cycles);
    IsRefreshed = false;
}

// The cycles of one instruction at once: the pending clear belongs to the
// first of them, and the stop to the one at which the count reaches the
// limit, if it had been below the limit at some cycle or had not stopped.
void TStopwatches::Advance(std::size_t index, std::int64_t cycles)
{
    TStopwatch& s = Stopwatches[index];
    if (s.PendingClear && IsRefreshed) {
        s.PendingClear = false;
        s.Count -= s.Limit;
    }
    const std::int64_t first = s.Count + 1;
    s.Count += cycles;
    if (!s.StopEnable)
        return;
    if (s.Count < s.Limit) {
        s.Stopped = false;
    } else if (!s.Stopped || first < s.Limit) {
        Machine->StopRequest = true;
        s.Stopped = true;
        s.StopShown = true;
        LastStop = static_cast<std::int32_t>(index);
        if (s.ClearAfterStop)
            s.PendingClear = true;
    }
}

std::int64_t TStopwatches::NextEvent()
{
    // The first cycle count at which Advance could ask for a stop.
    std::int64_t due = Never;
    for (const TStopwatch& s : Stopwatches) {
        if (!s.StopEnable)
            continue;
        const std::int64_t count = s.PendingClear && IsRefreshed ? s.Count - s.Limit : s.Count;
        if (count < s.Limit)
            due = std::min(due, Now + (s.Limit - count));
        else if (!s.Stopped)
            due = std::min(due, Now + 1);
    }
    return due;
}

void TStopwatches::Refreshed()
{
    for (TStopwatch& s : Stopwatches)
        s.StopShown = false;
    LastStop = -1;
    IsRefreshed = true;
}

void TStopwatches::Clear(std::size_t index)
{
    if (index >= Count)
        return;
    Stopwatches[index].Count = 0;
    Stopwatches[index].PendingClear = false;
}

std::string TStopwatches::FormatTime(std::int64_t count) const
{
    return FormatTime(count, Machine ? static_cast<std::int32_t>(Machine->Processor.ClockHz()) : 1);
}

std::string TStopwatches::FormatTime(std::int64_t count, std::int32_t clockHz)
{
    if (clockHz < 1)
        clockHz = 1;
    // Nanoseconds, rounded to the nearest (halves away from zero): whole
    // seconds, then the nanoseconds of the rest, so that no product
    // overflows.
    const bool negative = count < 0;
    const std::uint64_t c = negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const auto clock = static_cast<std::uint64_t>(clockHz);
    std::uint64_t seconds = c / clock;
    const std::uint64_t rest = (c % clock) * 1000000000u; // below 2^31 * 10^9
    std::uint64_t nanoseconds = rest / clock;
    if (2 * (rest % clock) >= clock)
        ++nanoseconds;
    if (nanoseconds == 1000000000u) {
        ++seconds;
        nanoseconds = 0;
    }
    std::string fraction = std::to_string(nanoseconds);
    fraction.insert(0, 9 - fraction.size(), '0');
    std::string s = seconds ? std::to_string(seconds) + fraction : std::to_string(nanoseconds);
    if (s.size() < 4)
        s.insert(0, 4 - s.size(), '0');
    std::string result = "." + s.substr(s.size() - 3);
    std::size_t end = s.size() - 3;
    while (end > 0) {
        const std::size_t start = end >= 3 ? end - 3 : 0;
        result = " " + s.substr(start, end - start) + result;
        end = start;
    }
    return negative ? " -" + result.substr(1) : result;
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{29}, "ProcessTimeForm", "Process Time", {"", 29, TMenuRule::WhenAvailable},
        {27, 615, 710, 300, 210, false, false, TLayoutKind::ProcessTime}, {29, 21, 29, NotInOrder},
        NthModel<TStopwatches>},
};

constexpr TModelKind StopwatchesKind{MakeModels<TStopwatches>, KindWindows};
