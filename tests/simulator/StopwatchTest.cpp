// The four stopwatches: their counts against the core's cycle counter
// under a program (a taken skip over a two-word instruction, an EEPROM
// read that stalls the core, an interrupt entry), past 32 bits, the stop
// at a limit and the clear after it, and the time text.

#include "support/AvrTools.h"
#include "support/ChipMachineRig.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// ---------------------------------------------------------------- the time text

struct TTimeCase {
    const char* Name;
    std::int64_t Count;
    std::int32_t Clock;
    const char* Text;
};
void PrintTo(const TTimeCase& c, std::ostream* os) { *os << c.Name; }

class TimeText : public ::testing::TestWithParam<TTimeCase> {};

TEST_P(TimeText, IsMicrosecondsWithThreeDecimalsGroupedByThousands)
{
    EXPECT_EQ(TStopwatches::FormatTime(GetParam().Count, GetParam().Clock), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Counts, TimeText,
    ::testing::Values(TTimeCase{"SixCyclesAt4MHz", 6, 4000000, " 1.500"},
        TTimeCase{"ManyCyclesAt4MHz", 4938272, 4000000, " 1 234 568.000"},
        TTimeCase{"Zero", 0, 4000000, " 0.000"}, TTimeCase{"OneCycleAt4MHz", 1, 4000000, " 0.250"},
        TTimeCase{"ThousandMicroseconds", 4000, 4000000, " 1 000.000"},
        TTimeCase{"RoundedDownAt3MHz", 1, 3000000, " 0.333"}, TTimeCase{"RoundedUpAt3MHz", 2, 3000000, " 0.667"},
        TTimeCase{"AHalfNanosecondRoundsUp", 1, 2000000000, " 0.001"},
        TTimeCase{"Beyond32Bits", std::int64_t{1} << 33, 4000000, " 2 147 483 648.000"},
        TTimeCase{"TheLargestCount", INT64_MAX, 1, " 9 223 372 036 854 775 807 000 000.000"},
        TTimeCase{"OneHertz", 3, 1, " 3 000 000.000"}, TTimeCase{"Negative", -6, 4000000, " -1.500"}),
    [](const ::testing::TestParamInfo<TTimeCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- limits and clears

// Steps of so many cycles ("+4"), the debugger's refresh ("R"), the Clear
// button ("C"), the machine's reset ("X"); after each step the count, with
// "S" when it asked for a stop (the next run starts without the request).
struct TLimitCase {
    const char* Name;
    TStopwatch Settings;
    const char* Script;
    const char* Expected;
};
void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

class StopwatchLimit : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(StopwatchLimit, StopsOnceAndClearsFromTheOvershoot)
{
    const TLimitCase& c = GetParam();
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    TStopwatches& w = r.Models.Get<TStopwatches>();
    w.Stopwatches[2] = c.Settings;
    std::istringstream script(c.Script);
    std::string op, seen;
    while (script >> op) {
        if (op == "R") {
            w.Refreshed();
        } else if (op == "C") {
            w.Clear(2);
        } else if (op == "X") {
            r.Machine.Reset();
        } else {
            r.Machine.PassCycles(std::stoll(op.substr(1)));
            seen += (seen.empty() ? "" : ",") + std::to_string(w.Stopwatches[2].Count);
            if (r.Machine.StopRequest)
                seen += "S";
            // The other stopwatches, never enabled, follow the counter.
            EXPECT_EQ(w.Stopwatches[0].Count, r.Machine.CPU.CycleCounter);
            if (r.Machine.StopRequest) {
                EXPECT_EQ(w.StopIndex(), 2);
                EXPECT_TRUE(w.Stopwatches[2].StopShown);
            }
            r.Machine.StopRequest = false;
        }
    }
    EXPECT_EQ(seen, c.Expected);
}

TStopwatch Limit(std::int32_t limit, bool enable, bool clearAfterStop)
{
    TStopwatch s;
    s.Limit = limit;
    s.StopEnable = enable;
    s.ClearAfterStop = clearAfterStop;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Scripts, StopwatchLimit,
    ::testing::Values(
        TLimitCase{"StopsAtTheInstructionThatReachesTheLimit", Limit(10, true, false), "+4 +4 +1 +1 +1",
            "4,8,9,10S,11"},
        TLimitCase{"DisabledNeverStops", Limit(10, false, true), "+4 +4 +4 R +4", "4,8,12,16"},
        TLimitCase{"WithoutClearAfterStopItCountsOnAndStopsNoMore", Limit(10, true, false), "+4 +4 +4 R +4 R +4",
            "4,8,12S,16,20"},
        // Two cycles past the limit, refreshed: the next cycle makes it 3.
        TLimitCase{"ClearAfterStopGoesOnFromTheOvershoot", Limit(10, true, true), "+4 +4 +4 R +1 +4 +4",
            "4,8,12S,3,7,11S"},
        TLimitCase{"TheClearWaitsForTheRefresh", Limit(10, true, true), "+4 +4 +4 +1 +1 R +1", "4,8,12S,13,14,5"},
        TLimitCase{"TheClearButtonDropsThePendingClear", Limit(10, true, true), "+4 +4 +4 C R +1", "4,8,12S,1"},
        TLimitCase{"BelowTheLimitAgainItStopsAgain", Limit(10, true, false), "+12 C +4 +4 +4", "12S,4,8,12S"},
        TLimitCase{"ResetDropsCountsAndStopsButNotSettings", Limit(10, true, true), "+12 X +9 +1", "12S,9,10S"},
        TLimitCase{"ALimitOfZeroStopsAtOnce", Limit(0, true, false), "+1 +1", "1S,2"}),
    [](const ::testing::TestParamInfo<TLimitCase>& i) { return std::string(i.param.Name); });

TEST(Stopwatches, CountPast32Bits)
{
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    TStopwatches& w = r.Models.Get<TStopwatches>();
    w.Stopwatches[1].Count = (std::int64_t{1} << 32) - 3;
    w.Stopwatches[1].StopEnable = true; // at its limit of 1000 long since
    w.Stopwatches[1].Stopped = true;
    r.Machine.PassCycles(5);
    EXPECT_EQ(w.Stopwatches[1].Count, (std::int64_t{1} << 32) + 2);
    EXPECT_FALSE(r.Machine.StopRequest);
    EXPECT_EQ(w.FormatTime(w.Stopwatches[1].Count), " 1 073 741 824.500");
}

// ---------------------------------------------------------------- against the core

// A taken skip over a two-word instruction (3 cycles), an EEPROM read
// (the core stalled), then timer 0 overflowing into an interrupt whose
// handler returns at once, again and again.
constexpr const char* CountedProgram = R"(
    rjmp start
    .org 0x24           ; TIMER0_OVF
    reti
start:
    ldi r16, 0x04
    out 0x3E, r16       ; SPH
    ldi r16, 0x5F
    out 0x3D, r16       ; SPL
    ldi r16, 0x04
    out 0x1E, r16       ; EEARL
    ldi r16, 1
    cpse r16, r16
    lds r0, 0x0060
    sbi 0x1C, 0         ; EERE
    in r17, 0x1D        ; EEDR
    ldi r16, 0x01
    out 0x39, r16       ; TIMSK: TOIE0
    out 0x33, r16       ; TCCR0: CK
    sei
loop:
    sbic 0x16, 0        ; PINB0 low: a skip of one word
    nop
    rjmp loop
)";

TEST(Stopwatches, CountEveryCycleTheCoreCounts)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TChipMachineRig r;
    ASSERT_TRUE(r.LoadAssembly(CountedProgram)) << r.AssemblyErrors;
    r.Chip.Model.EEPROM.Data[4] = 0x77;
    TStopwatches& w = r.Models.Get<TStopwatches>();
    w.Stopwatches[3].Count = 100; // counts on from where it stands
    bool skipped = false, stalled = false;
    int interrupts = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t before = r.Machine.CPU.CycleCounter;
        r.Machine.Step();
        const std::int64_t cycles = r.Machine.CPU.CycleCounter - before;
        if (r.Machine.CPU.Opcode == 0x1300 && cycles == 3) // cpse r16, r16
            skipped = true;
        if (r.Machine.CPU.Opcode == 0x9AE0 && cycles > 2) // sbi EECR, EERE: stalled
            stalled = true;
        if (r.Machine.InterruptEntered)
            ++interrupts;
        for (std::size_t s = 0; s < 3; ++s)
            ASSERT_EQ(w.Stopwatches[s].Count, r.Machine.CPU.CycleCounter) << "step " << i;
        ASSERT_EQ(w.Stopwatches[3].Count, r.Machine.CPU.CycleCounter + 100) << "step " << i;
    }
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(stalled);
    EXPECT_GT(interrupts, 2);
    EXPECT_EQ(r.Chip.Model.SRAM.Data[17], 0x77);
}

} // namespace
