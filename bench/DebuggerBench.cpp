// Simulated clock cycles per second of the debugger's whole machine beside
// simavr's on the same programs, in one run: the LCG loop of lcg.S and
// calls.c (calls, a recursion and memory traffic, built with avr-gcc), on
// the ATmega163's description. Two ways:
// - Machine: simrun --machine's loop, the machine stepped instruction by
//   instruction with the interrupt controller and the chip's models;
// - RunLoop: the debugger's own run loop, batch after batch as the event
//   loop drives it, with the program's words linked to the objects of a
//   page, stop points set on that page (one on the word after the
//   program's SLEEP, where the run stops), the chip's models at work and
//   the windows closed.
// simavr runs the program once in each iteration, beside ours; "x simavr"
// is the ratio of the rates, both in processor time. Also avr-gcc's sorting and
// CRC rounds, and the CRC rounds with the chip's timers and watchdog, and
// with every peripheral, at work.

#include "CompileRun.h"
#include "SimRunner.h"
#include "SimavrTime.h"

#include "model/_Obj.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "simulator/_Debug.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Limit = 10000000000;

struct TNoController : IDebugController {
    void ShowExePoint(std::int32_t, TPg*, bool) override {}
    void SetTraceCommands(bool) override {}
    void SetResetOnlyCommands() override {}
    void SetResetAndStopPointCommands() override {}
    void SetResetAndRunCommands() override {}
    void ScheduleBatches() override {}
};

// Loads the program; the reason when it cannot, else "".
std::string LoadProgram(TSimRunner& runner, const char* hexFile)
{
    const std::string problem = runner.LoadFile("ATmega163", hexFile);
    return problem.empty() ? problem : problem + " (the build makes it with the AVR tools)";
}

// simavr's processor time on the program (which a loaded machine disturbs
// less than wall time), once per iteration beside ours, so that a change
// in the machine's speed meets both alike; negative when it cannot be run.
double SimavrSeconds(const char* hexFile) { return SimavrTimes(hexFile).Processor; }

// The counters: both rates and their ratio.
void SetRates(benchmark::State& state, double cycles, double seconds, double simavrSeconds)
{
    const double rate = cycles / seconds;
    state.counters["cycles/s"] = rate;
    if (simavrSeconds > 0) {
        state.counters["simavr cycles/s"] = cycles / simavrSeconds;
        state.counters["x simavr"] = simavrSeconds / seconds;
    }
}

void Machine(benchmark::State& state, const char* hexFile)
{
    TSimRunner runner(true);
    if (const std::string problem = LoadProgram(runner, hexFile); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::int64_t cycles = 0;
    double seconds = 0, simavrSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double simavr = SimavrSeconds(hexFile);
        simavrSeconds = simavrSeconds < 0 || simavr < 0 ? -1 : simavrSeconds + simavr;
        runner.Restart();
        state.ResumeTiming();
        const double before = ThreadSeconds();
        const TSimRunner::TEnd end = runner.Run(Limit);
        seconds += ThreadSeconds() - before;
        if (end != TSimRunner::TEnd::Slept) {
            state.SkipWithError("the program did not reach its SLEEP");
            return;
        }
        cycles += runner.Cycles();
    }
    SetRates(state, static_cast<double>(cycles), seconds, simavrSeconds);
}

void RunLoop(benchmark::State& state, const char* hexFile)
{
    TSimRunner runner(true);
    if (const std::string problem = LoadProgram(runner, hexFile); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // A page whose objects the program's words are linked to, three words
    // an object, as compiled code is; a stop point on the object of the
    // word after the program's SLEEP.
    TCompileRun page;
    try {
        page.ReadProject(TRELMIX_EXAMPLES_DIR "/Blink/Blink.alp");
    } catch (const Exception& e) {
        state.SkipWithError(e.Message.c_str());
        return;
    }
    TPg* pg = page.DB.Current;
    std::vector<std::int32_t> objects;
    {
        T_PObj obj(&page.DB.Current);
        std::int32_t p = 0;
        do
            objects.push_back(p);
        while (obj.StepNext(p));
    }
    if (objects.size() < 3) {
        state.SkipWithError("the page has too few objects");
        return;
    }
    TPgm& pgm = runner.Model.Pgm;
    std::uint32_t stop = 0;
    for (std::uint32_t w = 1; w < pgm.Words.size(); ++w)
        if (pgm.Words[w] == 0x9588 && pgm.Words[w - 1] == 0x94F8) { // CLI, SLEEP
            stop = w + 1;
            break;
        }
    if (stop == 0 || stop >= pgm.Words.size()) {
        state.SkipWithError("no CLI, SLEEP in the program");
        return;
    }
    pgm.Highest = std::max<std::int32_t>(pgm.Highest, static_cast<std::int32_t>(stop));
    const std::size_t plain = objects.size() - 1;
    for (std::uint32_t w = 0; w < stop; ++w) {
        pgm.ObjectLinks[w] = objects[(w / 3) % plain];
        pgm.PageLinks[w] = pg;
    }
    pgm.ObjectLinks[stop] = objects.back();
    pgm.PageLinks[stop] = pg;
    T_PObj flags(&page.DB.Current);
    flags.Pos = objects.back();
    flags.Read();
    flags.SetFlags(flags.Flags() | ofBreakPoint);

    TNoController controller;
    TDebug debug(runner.Model, runner.Processor, runner.UI, runner.Sim.Messages, controller);
    // The chip's models, as the simulator's windows give them to the
    // debugger.
    TChipModels models;
    debug.SetModels(models, &runner.Sim.Periphery, &runner.Chip);
    debug.Start();
    std::int64_t cycles = 0;
    double seconds = 0, simavrSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double simavr = SimavrSeconds(hexFile);
        simavrSeconds = simavrSeconds < 0 || simavr < 0 ? -1 : simavrSeconds + simavr;
        debug.ResetDebug();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        debug.Run();
        while (debug.Running())
            debug.RunBatch();
        seconds += ThreadSeconds() - start;
        if (debug.StoppedByError || debug.Machine.CPU.PC != stop) {
            state.SkipWithError("the run did not stop after the program's SLEEP");
            return;
        }
        cycles += debug.Machine.CPU.CycleCounter;
    }
    SetRates(state, static_cast<double>(cycles), seconds, simavrSeconds);
}

BENCHMARK_CAPTURE(Machine, Lcg, TRELMIX_LCG_HEX)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(Machine, Calls, TRELMIX_CALLS_HEX)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(RunLoop, Lcg, TRELMIX_LCG_HEX)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(RunLoop, Calls, TRELMIX_CALLS_HEX)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// avr-gcc's sorting and CRC rounds, and the CRC rounds with the timers and
// the watchdog at work and with every peripheral at work.
#define TRELMIX_BENCH_BOTH(name, file)                                                                                 \
    BENCHMARK_CAPTURE(Machine, name, TRELMIX_BENCH_PROGRAMS "/" file)                                                  \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)                                                                                                \
        ->UseRealTime();                                                                                               \
    BENCHMARK_CAPTURE(RunLoop, name, TRELMIX_BENCH_PROGRAMS "/" file)                                                  \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)                                                                                                \
        ->UseRealTime()
TRELMIX_BENCH_BOTH(GccSort, "sort.hex");
TRELMIX_BENCH_BOTH(GccCrc, "crc.hex");
TRELMIX_BENCH_BOTH(GccCrcWithTimersAndWatchdog, "crctimers.hex");
TRELMIX_BENCH_BOTH(GccCrcWithEveryPeripheral, "crcperiph.hex");
TRELMIX_BENCH_BOTH(GccCrcWithEveryPeripheralSpiByteARound, "crcperiphspi.hex");
// Programs whose peripherals work while they compute or poll: the LCG
// loop with the timers (one in CTC), the ADC free running and the UART
// sending; a loop polling the UART's and the SPI's flags and writing a
// port every round.
TRELMIX_BENCH_BOTH(GccLcgWithTimersAdcAndUart, "lcgperiph.hex");
TRELMIX_BENCH_BOTH(GccPollingUartSpiAndPort, "polling.hex");
// Interrupts about every 100 cycles from Timer 0's overflow and Timer 2's
// compare match while the main loop sums an array and polls the UART; and
// every peripheral at work and polled with a port written every round.
TRELMIX_BENCH_BOTH(GccInterruptsFromTwoTimersUartPolled, "isrtimers.hex");
TRELMIX_BENCH_BOTH(GccEveryPeripheralPolledPortEachRound, "periphpoll.hex");
// The pins' shapes: bit-banging (OUT, SBI and CBI) on a port of inputs,
// whose writes switch pull-ups nothing reads, and on a port of outputs;
// OUTs of the value the port already holds; the LCG through calls with
// timers 0 to 2 and the watchdog running and a port of inputs written
// every round; every peripheral at work and polled with a port of inputs
// written every round.
TRELMIX_BENCH_BOTH(BitBangInputPort, "bitbangin.hex");
TRELMIX_BENCH_BOTH(BitBangOutputPort, "bitbangout.hex");
TRELMIX_BENCH_BOTH(PortWritesOfTheHeldValue, "portsame.hex");
TRELMIX_BENCH_BOTH(GccLcgCallsTimersWatchdogInputPortEachRound, "lcgcallsport.hex");
TRELMIX_BENCH_BOTH(GccEveryPeripheralPolledInputPortEachRound, "periphpollin.hex");

} // namespace
