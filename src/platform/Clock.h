#pragma once
// Waits of the port links (the programmer's delays, the monitor link's
// pauses) go through a clock, so that a link on the simulated port runs in
// virtual time and no test ever sleeps.

#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    // Microseconds since the clock was made.
    virtual std::uint64_t Now() const = 0;
    virtual void Wait(std::uint64_t microseconds) = 0;
};

// Real time: Wait sleeps.
class TSystemClock : public IClock {
public:
    TSystemClock();
    std::uint64_t Now() const override;
    void Wait(std::uint64_t microseconds) override;

private:
    std::int64_t Start;
};

// Virtual time: Wait only moves the time on.
class TVirtualClock : public IClock {
public:
    std::uint64_t Now() const override { return Time; }
    void Wait(std::uint64_t microseconds) override { Time += microseconds; }
    // Time the waits asked for, in total.
    std::uint64_t Time = 0;
};
