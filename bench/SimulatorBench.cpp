// Simulated clock cycles per second of the core on a core-only program, the
// 32-bit LCG loop of lcg.S on the ATmega163's description: in runs of
// instructions (simrun's way), one instruction a step, and one clock at a
// time (the debugger's way, here with no peripheral to tick). Beside them
// the same program on simavr's own runner (the simavr program, ATmega16),
// with the ratio of the core's rates to simavr's.

#include "SimRunner.h"
#include "SimavrTime.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t Limit = 10000000000;

// x after the loop, as the host computes it.
std::uint32_t ExpectedX()
{
    std::uint32_t x = 1;
    for (std::uint32_t i = 0; i < 32u * 65536u; ++i)
        x = x * 1664525u + 1013904223u;
    return x;
}

// Loads the program; the reason when it cannot, else "".
std::string LoadLcg(TSimRunner& runner)
{
    std::string hex;
    try {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(TRELMIX_LCG_HEX);
        hex.assign(bytes.begin(), bytes.end());
    } catch (const Exception& e) {
        return e.Message + " (binutils-avr assembles it at build time)";
    }
    return runner.Load("ATmega163", hex);
}

// The run ended at its SLEEP with the right x.
std::string Check(const TSimRunner& runner, TSimRunner::TEnd end)
{
    if (end != TSimRunner::TEnd::Slept)
        return end == TSimRunner::TEnd::Error ? runner.Error : "no SLEEP";
    const std::vector<std::uint8_t>& d = runner.Model.SRAM.Data;
    const std::uint32_t x = d[0x60] | d[0x61] << 8 | d[0x62] << 16 | static_cast<std::uint32_t>(d[0x63]) << 24;
    return x == ExpectedX() ? "" : "wrong result";
}

void CoreRuns(benchmark::State& state)
{
    TSimRunner runner;
    if (const std::string problem = LoadLcg(runner); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::int64_t cycles = 0;
    std::string problem;
    for (auto _ : state) {
        state.PauseTiming();
        runner.Restart();
        state.ResumeTiming();
        const TSimRunner::TEnd end = runner.Run(Limit);
        cycles += runner.CPU.CycleCounter;
        problem = Check(runner, end);
    }
    if (!problem.empty())
        state.SkipWithError(problem.c_str());
    state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(CoreRuns)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Steps the way a debugger does, with nothing else to clock: one
// instruction a step, or one clock at a time.
template <bool OneClockAtATime>
void CoreSteps(benchmark::State& state)
{
    TSimRunner runner;
    if (const std::string problem = LoadLcg(runner); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::int64_t cycles = 0;
    bool slept = false;
    for (auto _ : state) {
        state.PauseTiming();
        runner.Restart();
        state.ResumeTiming();
        TCPU& cpu = runner.CPU;
        slept = false;
        while (!slept && cpu.CycleCounter < Limit) {
            if constexpr (OneClockAtATime) {
                cpu.BeginStep();
                while (!cpu.Clock()) {
                }
            } else {
                cpu.RunInstruction();
            }
            slept = cpu.Opcode == 0x9588 && !(cpu.GetSREG() & 0x80);
        }
        cycles += cpu.CycleCounter;
    }
    if (!slept || !Check(runner, TSimRunner::TEnd::Slept).empty())
        state.SkipWithError("the program did not end as expected");
    state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(CoreSteps<false>)->Name("CoreSteps")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(CoreSteps<true>)->Name("CoreClocks")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void SimavrProgram(benchmark::State& state)
{
    TSimRunner runner;
    if (const std::string problem = LoadLcg(runner); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // The core's cycles are the program's: the tests hold the two
    // simulators to equal counts.
    const std::string problem = Check(runner, runner.Run(Limit));
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const double cycles = static_cast<double>(runner.CPU.CycleCounter);
    double simavr = 0, core = 0;
    for (auto _ : state) {
        const double seconds = SimavrSeconds(TRELMIX_LCG_HEX);
        if (seconds < 0) {
            state.SkipWithError("the simavr program could not be run");
            return;
        }
        state.SetIterationTime(seconds);
        simavr += seconds;
        runner.Restart();
        runner.Run(Limit);
        core += runner.Seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cycles/s"] = cycles * n / simavr;
    state.counters["core cycles/s"] = cycles * n / core;
    state.counters["core/simavr"] = simavr / core;
}
BENCHMARK(SimavrProgram)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
