// Port operations per programmed byte of a programming run on the
// simulated chip, beside the protocol's minimum for the same write count
// per level: every programmed byte needs its write (or page load) and its
// read-back, 8 shifted bytes, and every shifted bit 3 k level writes and
// one status read. "ratio" is the run's operations over that minimum. The
// fast case is a chip at its shortest write times; at its longest, the
// programmer's reads start at the time the first byte took.

#include "chip/_Chip.h"
#include "model/_AVRMessages.h"
#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/RecordingUserServices.h"
#include "programmer/ProgrammerBits.h"
#include "programmer/ProgrammingRun.h"
#include "programmer/SerialProgrammingChip.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void ProgrammerPortOperations(benchmark::State& state, const char* chipName, bool lowerSpeed, double writeTimes = 0)
{
    TRecordingUserServices ui;
    TAVRMessages msgs;
    TChip chip(ui, msgs);
    chip.LoadFromFile(chipName);
    if (chip.GetName().empty()) {
        state.SkipWithError("no chip description");
        return;
    }
    const TChipDescription& d = chip.Description;
    // Bytes of 0xFF are only read back, so the image has none.
    std::mt19937 g(1);
    std::vector<std::uint16_t> words(1024);
    for (auto& w : words)
        w = static_cast<std::uint16_t>(g() % 0xFE | (g() % 0xFE) << 8);
    std::vector<std::uint8_t> eeprom(64);
    for (auto& b : eeprom)
        b = static_cast<std::uint8_t>(g() % 0xFE);
    const int k = lowerSpeed ? 50 : 1;
    double operations = 0, bytes = 0;
    for (auto _ : state) {
        TSerialProgrammingChip device(d);
        device.SetWriteTimes(writeTimes);
        TVirtualClock clock;
        TSimulatedPort port(device, clock);
        IProgrammerHost host;
        TProgrammerLink link(port, clock, ui, msgs, host);
        link.LowerSpeed = lowerSpeed;
        TProgrammerBits bits;
        TProgrammingRun run(link, bits, port);
        const TRunOutcome outcome = run.Run({words, static_cast<std::int32_t>(words.size()) - 1, eeprom, 63}, {},
                                            ProgrammingTargetOf(chipName, d));
        if (outcome != TRunOutcome::Succeeded) {
            state.SkipWithError("the run failed");
            return;
        }
        operations = static_cast<double>(port.Writes + port.DataReads + port.StatusReads);
        bytes = static_cast<double>(words.size() * 2 + eeprom.size());
    }
    const double minimum = 8.0 * 8.0 * (3.0 * k + 1.0);
    state.counters["ops_per_byte"] = operations / bytes;
    state.counters["minimum"] = minimum;
    state.counters["ratio"] = operations / bytes / minimum;
}

BENCHMARK_CAPTURE(ProgrammerPortOperations, AT90S8515_Bytes, "AT90S8515", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgrammerPortOperations, AT90S8515_BytesLowerSpeed, "AT90S8515", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgrammerPortOperations, AT90S8515_BytesLongestDelays, "AT90S8515", false, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgrammerPortOperations, ATmega163_Pages, "ATmega163", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgrammerPortOperations, ATmega163_PagesLowerSpeed, "ATmega163", true)->Unit(benchmark::kMillisecond);

} // namespace
