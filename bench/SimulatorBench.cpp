// Simulated clock cycles per second of the core, on the ATmega163's
// description, beside simavr's own runner (the simavr program, ATmega16) on
// the same HEX files, with the ratio of the core's rate to simavr's:
// - the 32-bit LCG loop of programs/lcg.S in runs of instructions (simrun's
//   way), one instruction a step, and one clock at a time (the debugger's
//   way, here with no peripheral to tick);
// - one loop per instruction class (calls and returns, PUSH and POP, SRAM
//   loads and stores, I/O registers, register arithmetic) and three
//   avr-gcc-built programs (sorting, CRC, 32-bit arithmetic with calls),
//   each in runs of instructions beside simavr;
// - the LCG loop and the CRC rounds on the debugger's whole machine with
//   timers 0, 1 and 2 counting and the watchdog on (programs/lcgtimers.S,
//   programs/crctimers.c), and the CRC rounds with every peripheral at
//   work (programs/crcperiph.c).

#include "SimRunner.h"
#include "SimavrTime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t Limit = 10000000000;

std::string ProgramFile(const std::string& name) { return std::string(TRELMIX_BENCH_PROGRAMS) + "/" + name + ".hex"; }

// Loads the program; the reason when it cannot, else "".
std::string LoadProgram(TSimRunner& runner, const std::string& name)
{
    const std::string problem = runner.LoadFile("ATmega163", ProgramFile(name));
    return problem.empty() ? "" : problem + " (binutils-avr and gcc-avr build the programs at build time)";
}

// x after the LCG loop, as the host computes it.
std::uint32_t ExpectedX()
{
    std::uint32_t x = 1;
    for (std::uint32_t i = 0; i < 32u * 65536u; ++i)
        x = x * 1664525u + 1013904223u;
    return x;
}

// The run ended at its SLEEP; the LCG loop with the right x.
std::string Check(const TSimRunner& runner, TSimRunner::TEnd end, const std::string& name)
{
    if (end != TSimRunner::TEnd::Slept)
        return end == TSimRunner::TEnd::Error ? runner.Error : "no SLEEP";
    if (name != "lcg" && name != "lcgtimers")
        return "";
    const std::vector<std::uint8_t>& d = runner.Model.SRAM.Data;
    const std::uint32_t x = d[0x60] | d[0x61] << 8 | d[0x62] << 16 | static_cast<std::uint32_t>(d[0x63]) << 24;
    return x == ExpectedX() ? "" : "wrong result";
}

void CoreRuns(benchmark::State& state)
{
    TSimRunner runner;
    if (const std::string problem = LoadProgram(runner, "lcg"); !problem.empty()) {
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
        problem = Check(runner, end, "lcg");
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
    if (const std::string problem = LoadProgram(runner, "lcg"); !problem.empty()) {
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
    if (!slept || !Check(runner, TSimRunner::TEnd::Slept, "lcg").empty())
        state.SkipWithError("the program did not end as expected");
    state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(CoreSteps<false>)->Name("CoreSteps")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(CoreSteps<true>)->Name("CoreClocks")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The program on simavr and on the core in runs of instructions, one after
// the other in each iteration. The iteration time is simavr's wall time;
// the counters give both rates in wall time and the core's over simavr's
// in processor time, which a loaded machine disturbs less.
void BesideSimavr(benchmark::State& state, const std::string& name, bool wholeMachine = false)
{
    TSimRunner runner(wholeMachine);
    if (const std::string problem = LoadProgram(runner, name); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // The core's cycles are the program's: the tests hold the two
    // simulators to equal counts.
    const std::string problem = Check(runner, runner.Run(Limit), name);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const double cycles = static_cast<double>(runner.Cycles());
    TTimes simavr{0, 0}, core{0, 0};
    for (auto _ : state) {
        const TTimes times = SimavrTimes(ProgramFile(name));
        if (times.Wall < 0) {
            state.SkipWithError("the simavr program could not be run");
            return;
        }
        state.SetIterationTime(times.Wall);
        simavr.Wall += times.Wall;
        simavr.Processor += times.Processor;
        runner.Restart();
        const double before = ThreadSeconds();
        runner.Run(Limit);
        core.Processor += ThreadSeconds() - before;
        core.Wall += runner.Seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cycles/s"] = cycles * n / simavr.Wall;
    state.counters["core cycles/s"] = cycles * n / core.Wall;
    state.counters["core/simavr"] = simavr.Processor / core.Processor;
}

// The LCG loop keeps the name it has always had.
void SimavrProgram(benchmark::State& state) { BesideSimavr(state, "lcg"); }
BENCHMARK(SimavrProgram)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

const bool Registered = [] {
    const struct {
        const char* Name;
        const char* File;
    } programs[] = {
        {"CallsAndReturns", "calls"},
        {"PushAndPop", "pushpop"},
        {"SRAMLoadsAndStores", "sram"},
        {"IOInAndOut", "io"},
        {"RegisterArithmetic", "registers"},
        {"GccSorting", "sort"},
        {"GccCrc", "crc"},
        {"GccArithmetic32WithCalls", "arith32"},
    };
    for (const auto& p : programs)
        benchmark::RegisterBenchmark((std::string("Simavr/") + p.Name).c_str(), BesideSimavr, std::string(p.File), false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
    // The debugger's machine with timers 0, 1 and 2 counting and the
    // watchdog on, every model ticking each cycle; simavr's ATmega16 runs
    // the same timers and watchdog.
    benchmark::RegisterBenchmark("Simavr/MachineWithTimersAndWatchdog", BesideSimavr, std::string("lcgtimers"), true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    // The same with avr-gcc's code: the CRC rounds of crc.c.
    benchmark::RegisterBenchmark("Simavr/GccCrcOnTheMachineWithTimersAndWatchdog", BesideSimavr,
        std::string("crctimers"), true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    // The same with every peripheral of the chip at work: the UART and the
    // SPI sending, the ADC converting, the comparator and INT0 sensing.
    benchmark::RegisterBenchmark("Simavr/GccCrcOnTheMachineWithEveryPeripheral", BesideSimavr,
        std::string("crcperiph"), true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    // And with the SPI sending one byte a round.
    benchmark::RegisterBenchmark("Simavr/GccCrcOnTheMachineWithEveryPeripheralSpiByteARound", BesideSimavr,
        std::string("crcperiphspi"), true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    return true;
}();

} // namespace
