#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {
std::int64_t SteadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TSystemClock::TSystemClock() : Start(SteadyMicros()) {}

std::uint64_t TSystemClock::Now() const { return static_cast<std::uint64_t>(SteadyMicros() - Start); }

void TSystemClock::Wait(std::uint64_t microseconds)
{
    if (microseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
