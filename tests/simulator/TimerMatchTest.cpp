// When a timer's compare match acts, chip by chip: Timer 1 of the AT90S
// chips matches in the CPU clock cycle after the count that reaches the
// compare value (with clear on compare: a period of the compare value
// times the prescaler, the counter showing the compare value for one
// cycle), while the ATmega161/163 and every Timer 2 clear with the count
// that leaves the compare value (the compare value + 1 counts).
// And what a counter written while it counts reads back, the prescaler
// that runs free and that timers share, and what a prescaler reset bit
// does. Registers and bits by their names in each
// chip.

#include "support/ChipMachineRig.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class TRig : public TChipMachineRig {
public:
    using TChipMachineRig::TChipMachineRig;
    // A flag seen and cleared.
    bool Take(std::initializer_list<const char*> flag)
    {
        const TIOBitRef b = Bit(flag);
        const bool seen = b.Get(Model.SRAM.Data.data());
        b.Set(Model.SRAM.Data.data(), false);
        return seen;
    }
    void Word(const char* high, const char* low, unsigned v)
    {
        Data(Reg(high)) = static_cast<std::uint8_t>(v >> 8);
        Data(Reg(low)) = static_cast<std::uint8_t>(v);
    }
    unsigned Counter1() { return Data(Reg("TCNT1H")) * 256u + Data(Reg("TCNT1L")); }
};

std::string Repeat(const std::string& item, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + item;
    return s;
}

// Per cycle: TCNT1 and the OCF1A and TOV1 flags (cleared when seen).
std::string Timer1(TRig& r)
{
    return std::to_string(r.Counter1()) + (r.Take({"OCF1A", "OCF1"}) ? " OCFA" : "") + (r.Take({"TOV1"}) ? " TOV" : "");
}

struct TMatchTimelineCase {
    const char* Name;
    const char* Chip;
    std::function<void(TRig&)> Arrange;
    int Cycles;
    std::string Expected;
};
void PrintTo(const TMatchTimelineCase& c, std::ostream* os) { *os << c.Name; }

class MatchTimeline : public ::testing::TestWithParam<TMatchTimelineCase> {};

TEST_P(MatchTimeline, CycleByCycle)
{
    const TMatchTimelineCase& c = GetParam();
    TRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    c.Arrange(r);
    std::string seen;
    for (int i = 0; i < c.Cycles; ++i) {
        r.Tick();
        seen += (i ? "," : "") + Timer1(r);
    }
    EXPECT_EQ(seen, c.Expected);
}

// Clear on compare at a clock select.
std::function<void(TRig&)> Ctc(unsigned ocr, std::uint8_t cs)
{
    return [ocr, cs](TRig& r) {
        r.Word("OCR1AH", "OCR1AL", ocr);
        r.Data(r.Reg("TCCR1B")) = cs;
        r.Set("CTC1");
    };
}

const TMatchTimelineCase MatchTimelineCases[] = {
    // The data sheets' own sequences: at CK/8 "C, 0, 0, 0, 0, 0, 0, 0".
    {"AT90S8515ClearsInTheCycleAfterTheCountAtCk8", "AT90S8515", Ctc(3, 2), 32,
        Repeat("0", 7) + "," + Repeat("1", 8) + "," + Repeat("2", 8) + ",3,0 OCFA," + Repeat("0", 6) + ",1"},
    // At CK "C-1 | C | 0 | 1": the reset takes that cycle's count.
    {"AT90S2313ClearsInTheCycleAfterTheCountAtCk", "AT90S2313", Ctc(3, 1), 8, "1,2,3,0 OCFA,1,2,3,0 OCFA"},
    {"AT90S4433ClearsInTheCycleAfterTheCountAtCk8", "AT90S4433", Ctc(1, 2), 24,
        Repeat("0", 7) + ",1,0 OCFA," + Repeat("0", 6) + ",1,0 OCFA," + Repeat("0", 6) + ",1"},
    // Without clear on compare the flag rises one cycle after the count
    // too, and the counter counts on.
    {"AT90S8515FlagsTheCycleAfterTheCountWithoutClear", "AT90S8515",
        [](TRig& r) {
            r.Word("OCR1AH", "OCR1AL", 1);
            r.Data(r.Reg("TCCR1B")) = 2;
        },
        17, Repeat("0", 7) + ",1,1 OCFA," + Repeat("1", 6) + ",2,2"},
    // A program's write that sets the counter to the compare value makes
    // no match: the counter runs past it.
    {"AT90S8515WrittenCounterAtTheCompareValueDoesNotMatch", "AT90S8515",
        [](TRig& r) {
            r.Word("TCNT1H", "TCNT1L", 2);
            Ctc(2, 1)(r);
        },
        3, "3,4,5"},
    // The compare value at the counter's top: the reset is the overflow.
    {"AT90S8515ClearFromTheTopOverflows", "AT90S8515",
        [](TRig& r) {
            r.Word("TCNT1H", "TCNT1L", 65534);
            Ctc(65535, 1)(r);
        },
        3, "65535,0 OCFA TOV,1"},
    // The later generation: the count that leaves the compare value gives
    // 0 and the match.
    {"ATmega163ClearsWithTheCountAfterTheCompareValueAtCk8", "ATmega163", Ctc(1, 2), 16,
        Repeat("0", 7) + "," + Repeat("1", 8) + ",0 OCFA"},
    {"ATmega161ClearsWithTheCountAfterTheCompareValueAtCk", "ATmega161", Ctc(3, 1), 5, "1,2,3,0 OCFA,1"},
};

INSTANTIATE_TEST_SUITE_P(Chips, MatchTimeline, ::testing::ValuesIn(MatchTimelineCases),
    [](const ::testing::TestParamInfo<TMatchTimelineCase>& i) { return std::string(i.param.Name); });

// Clear on compare with a compare value of 100: the cycles between matches.
struct TCtcPeriodCase {
    const char* Name;
    const char* Chip;
    int Timer;
    std::uint8_t Cs;
    int Expected;
};
void PrintTo(const TCtcPeriodCase& c, std::ostream* os) { *os << c.Name; }

class ChipCtcPeriod : public ::testing::TestWithParam<TCtcPeriodCase> {};

TEST_P(ChipCtcPeriod, MatchesRepeat)
{
    const TCtcPeriodCase& c = GetParam();
    TRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const char* flag = c.Timer == 1 ? "OCF1A" : "OCF2";
    if (c.Timer == 1) {
        Ctc(100, c.Cs)(r);
    } else {
        r.Data(r.Reg("OCR2")) = 100;
        r.Data(r.Reg("TCCR2")) = c.Cs;
        r.Set("CTC2");
    }
    std::vector<std::int64_t> matches;
    std::int64_t cycle = 0;
    for (int cycles = 0; cycles <= 4 * c.Expected + 8 && matches.size() < 4; ++cycles) {
        r.Tick();
        ++cycle;
        if (r.Take({flag}))
            matches.push_back(cycle);
    }
    ASSERT_EQ(matches.size(), 4u);
    for (std::size_t i = 1; i < matches.size(); ++i)
        EXPECT_EQ(matches[i] - matches[i - 1], c.Expected) << "period " << i;
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipCtcPeriod,
    ::testing::Values(TCtcPeriodCase{"AT90S8515Ck", "AT90S8515", 1, 1, 101},
        TCtcPeriodCase{"AT90S8515Ck8", "AT90S8515", 1, 2, 800},
        TCtcPeriodCase{"AT90S8515Ck64", "AT90S8515", 1, 3, 6400},
        TCtcPeriodCase{"AT90S8515Ck1024", "AT90S8515", 1, 5, 102400},
        TCtcPeriodCase{"AT90S2313Ck8", "AT90S2313", 1, 2, 800},
        TCtcPeriodCase{"AT90S8535Ck64", "AT90S8535", 1, 3, 6400},
        TCtcPeriodCase{"AT90S8535Timer2Ck8", "AT90S8535", 2, 2, 808},
        TCtcPeriodCase{"ATmega161Ck8", "ATmega161", 1, 2, 808},
        TCtcPeriodCase{"ATmega163Ck64", "ATmega163", 1, 3, 6464}),
    [](const ::testing::TestParamInfo<TCtcPeriodCase>& i) { return std::string(i.param.Name); });

// The counting in one go against the machine's cycle-at-a-time reference
// around the matches of an AT90S Timer 1, with and without its interrupt
// enabled (an event, or counted only when the program looks).
TEST(TimerMatch, AT90SMatchAfterTheCountIsTheSameInOneGoAndCycleByCycle)
{
    for (const bool interrupt : {false, true})
        for (const std::uint8_t cs : {1, 2, 3}) {
            TRig one("AT90S8515"), reference("AT90S8515");
            reference.Machine.OneCycleAtATime = true;
            for (TRig* r : {&one, &reference}) {
                r->Word("OCR1BH", "OCR1BL", 7);
                r->Data(r->Reg("TCCR1A")) = 0x50; // COM1A0, COM1B0: toggle both outputs
                Ctc(9, cs)(*r);
                if (interrupt)
                    r->Set("OCIE1A");
            }
            for (const int n : {1, 5, 8, 63, 64, 65, 71, 72, 73, 500, 577, 640, 641, 5000}) {
                one.Machine.PassCycles(n);
                reference.Machine.PassCycles(n);
                const std::string at = "CS " + std::to_string(cs) + (interrupt ? " with" : " without") +
                                       " the interrupt, after " + std::to_string(n);
                ASSERT_EQ(one.Counter1(), reference.Counter1()) << at;
                ASSERT_EQ(one.Data(one.Reg("TIFR")), reference.Data(reference.Reg("TIFR"))) << at;
                ASSERT_EQ(one.Models.Get<TTimerModel>(1).OutputA, reference.Models.Get<TTimerModel>(1).OutputA) << at;
                ASSERT_EQ(one.Models.Get<TTimerModel>(1).OutputB, reference.Models.Get<TTimerModel>(1).OutputB) << at;
            }
        }
}

// A counter written while its timer counts the undivided clock: the
// written value stands in the write's cycle (the count of that cycle is
// the one the write replaces) and the next cycle counts on from it, as
// the AT90S sheets put it ("continues counting in the timer clock cycle
// after it is preset with the written value"). Two reads right after
// the write: written + 1, written + 2.
struct TWrittenCase {
    const char* Chip;
    int Timer;
};
void PrintTo(const TWrittenCase& c, std::ostream* os) { *os << c.Chip << " timer " << c.Timer; }

class WrittenCounter : public ::testing::TestWithParam<TWrittenCase> {};

std::uint16_t Ldi(unsigned d, unsigned k)
{
    return static_cast<std::uint16_t>(0xE000 | ((k & 0xF0) << 4) | ((d - 16) << 4) | (k & 0x0F));
}
std::uint16_t InOut(bool out, unsigned a, unsigned r)
{
    return static_cast<std::uint16_t>((out ? 0xB800 : 0xB000) | ((a & 0x30) << 5) | (r << 4) | (a & 0x0F));
}

TEST_P(WrittenCounter, CountsOnFromTheWrittenValueInTheNextCycle)
{
    const TWrittenCase& c = GetParam();
    TRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const unsigned base = r.Model.IORegisters.IOBase;
    const bool one = c.Timer == 1;
    const unsigned control = r.Reg(one ? "TCCR1B" : "TCCR0") - base;
    const unsigned low = r.Reg(one ? "TCNT1L" : "TCNT0") - base;
    std::vector<std::uint16_t> words = {Ldi(16, 1), InOut(true, control, 16)}; // CS = CK
    if (one)
        words.insert(words.end(), {Ldi(16, 0), InOut(true, r.Reg("TCNT1H") - base, 16)});
    words.insert(words.end(),
        {Ldi(16, 0x80), InOut(true, low, 16), InOut(false, low, 17), InOut(false, low, 18), 0x0000, 0x0000});
    r.Load(words);
    for (std::size_t i = 0; i + 2 < words.size(); ++i)
        r.Machine.Step();
    EXPECT_EQ(r.Data(17), 0x81);
    EXPECT_EQ(r.Data(18), 0x82);
}

INSTANTIATE_TEST_SUITE_P(Chips, WrittenCounter,
    ::testing::Values(TWrittenCase{"ATmega163", 0}, TWrittenCase{"ATmega163", 1}, TWrittenCase{"ATmega161", 1},
        TWrittenCase{"AT90S8515", 0}, TWrittenCase{"AT90S8515", 1}, TWrittenCase{"AT90S2313", 1},
        TWrittenCase{"AT90S8535", 1}),
    [](const ::testing::TestParamInfo<TWrittenCase>& i) {
        return std::string(i.param.Chip) + "Timer" + std::to_string(i.param.Timer);
    });

} // namespace

namespace {

// A program that starts timers one after the other (LDI, OUT; a start's
// NOPs before it), then, when a bit is named, writes that bit 1 and reads
// its register back into r17; then NOPs. The timeline: each timer and the
// cycles of its counter's first two counts.
struct TStart {
    int Timer;
    unsigned Cs;     // the clock-select field's value (it starts at bit 0)
    int NopsBefore = 0;
};

std::string CountTimeline(TRig& r, const std::vector<TStart>& starts, const char* bit, int cycles)
{
    const unsigned base = r.Model.IORegisters.IOBase;
    std::vector<std::uint16_t> words;
    std::vector<std::uint32_t> counters;
    for (const TStart& t : starts) {
        const std::string n = std::to_string(t.Timer);
        const bool b = r.Model.IORegisters.NumberOfExact(("TCCR" + n + "B").c_str()) >= 0;
        const bool l = r.Model.IORegisters.NumberOfExact(("TCNT" + n + "L").c_str()) >= 0;
        words.resize(words.size() + static_cast<std::size_t>(t.NopsBefore), 0x0000);
        words.insert(words.end(), {Ldi(16, t.Cs), InOut(true, r.Reg(("TCCR" + n + (b ? "B" : "")).c_str()) - base, 16)});
        counters.push_back(r.Reg(("TCNT" + n + (l ? "L" : "")).c_str()));
    }
    if (bit) {
        const TIOBitRef b = r.Bit(bit);
        const unsigned io = static_cast<unsigned>(b.Address) - base;
        words.insert(words.end(), {Ldi(16, b.Mask), InOut(true, io, 16), InOut(false, io, 17)});
    }
    words.resize(words.size() + static_cast<std::size_t>(cycles), 0x0000);
    r.Load(words);
    std::vector<std::string> counts(counters.size());
    std::vector<int> seen(counters.size(), 0);
    std::vector<std::uint8_t> last(counters.size(), 0);
    for (int i = 0; i < cycles; ++i) {
        r.Machine.Step();
        for (std::size_t t = 0; t < counters.size(); ++t)
            if (r.Data(counters[t]) != last[t] && seen[t] < 2) {
                last[t] = r.Data(counters[t]);
                ++seen[t];
                counts[t] += " " + std::to_string(r.Machine.CPU.CycleCounter);
            }
    }
    std::string timeline;
    for (std::size_t t = 0; t < counters.size(); ++t)
        timeline += (t ? ", T" : "T") + std::to_string(starts[t].Timer) + counts[t];
    return timeline;
}

// One prescaler runs free from the reset, whatever the clock selects: a
// divided clock counts at each whole number of its periods from the
// reset, so that a timer started between two of them counts first after
// less than a period, and the timers sharing it count in the same cycles
// (Timers 0 and 1; the ATmega103's Timers 1 and 2). A timer that can run
// from an asynchronous clock (Timer 2 of the ATmega161/163 and AT90S8535,
// the ATmega103's Timer 0) has a prescaler of its own, started with it;
// so have the ATtiny15's two timers, each with its own reset bit.
struct TSharedPrescalerCase {
    const char* Name;
    const char* Chip;
    std::vector<TStart> Starts;
    int Cycles;
    std::string Expected;
};
void PrintTo(const TSharedPrescalerCase& c, std::ostream* os) { *os << c.Name; }

class SharedPrescaler : public ::testing::TestWithParam<TSharedPrescalerCase> {};

TEST_P(SharedPrescaler, CountsFromTheResetInTheSameCycles)
{
    const TSharedPrescalerCase& c = GetParam();
    TRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    EXPECT_EQ(CountTimeline(r, c.Starts, nullptr, c.Cycles), c.Expected);
}

// Timers 0 and 1 at CK/8 started in cycles 2 and 5: both count in cycles 8
// and 16.
TSharedPrescalerCase ThreeCyclesApart(const char* chip)
{
    return {chip, chip, {{0, 2}, {1, 2, 1}}, 20, "T0 8 16, T1 8 16"};
}

const TSharedPrescalerCase SharedPrescalerCases[] = {
    ThreeCyclesApart("AT90S2313"),
    ThreeCyclesApart("AT90S2333"),
    ThreeCyclesApart("AT90S4433"),
    ThreeCyclesApart("AT90S4414"),
    ThreeCyclesApart("AT90S8515"),
    ThreeCyclesApart("ATmega161"),
    // Timer 2 at CK/8, started in cycle 7, counts 8 cycles later.
    {"AT90S4434", "AT90S4434", {{0, 2}, {1, 2, 1}, {2, 2}}, 25, "T0 8 16, T1 8 16, T2 15 23"},
    {"AT90S8535", "AT90S8535", {{0, 2}, {1, 2, 1}, {2, 2}}, 25, "T0 8 16, T1 8 16, T2 15 23"},
    {"ATmega163", "ATmega163", {{0, 2}, {1, 2, 1}, {2, 2}}, 25, "T0 8 16, T1 8 16, T2 15 23"},
    {"ATmega103", "ATmega103", {{1, 2}, {2, 2, 1}, {0, 2}}, 25, "T1 8 16, T2 8 16, T0 15 23"},
    {"ATmega603", "ATmega603", {{1, 2}, {2, 2, 1}, {0, 2}}, 25, "T1 8 16, T2 8 16, T0 15 23"},
    // CK/64 and CK/8 started in cycles 2 and 5.
    {"ATmega163Ck64FirstCountAtTheNextPeriod", "ATmega163", {{1, 3}, {0, 2, 1}}, 130, "T1 64 128, T0 8 16"},
    {"AT90S8515Ck64FirstCountAtTheNextPeriod", "AT90S8515", {{1, 3}, {0, 2, 1}}, 130, "T1 64 128, T0 8 16"},
    // A timer started at the very cycle of a period's end counts a whole
    // period later: CK/8 selected in cycle 8 (seven NOPs before).
    {"AT90S2313StartedAtAPeriodsEnd", "AT90S2313", {{0, 2, 6}, {1, 2}}, 30, "T0 16 24, T1 16 24"},
    // Each of the ATtiny15's timers runs its own prescaler from the reset
    // (its Timer 1's CK/8 is clock select 8); so does a chip's only timer.
    {"ATtiny15", "ATtiny15", {{0, 2}, {1, 8, 1}}, 20, "T0 8 16, T1 8 16"},
    {"AT90S1200", "AT90S1200", {{0, 3, 1}}, 130, "T0 64 128"},
};

INSTANTIATE_TEST_SUITE_P(Chips, SharedPrescaler, ::testing::ValuesIn(SharedPrescalerCases),
    [](const ::testing::TestParamInfo<TSharedPrescalerCase>& i) { return std::string(i.param.Name); });

// A window's edit of a timer's prescaler count moves the prescaler the
// timers share: the next counts of both come as from the edited count.
TEST(SharedPrescaler, AnEditedCountMovesTheSharedPrescaler)
{
    TRig r("ATmega163");
    ASSERT_TRUE(r.Chip.Loaded());
    r.Data(r.Reg("TCCR0")) = 2;
    r.Data(r.Reg("TCCR1B")) = 2;
    r.Machine.PassCycles(2);
    EXPECT_EQ(r.Models.Get<TTimerModel>(0).PrescalerCount, 2);
    r.Models.Get<TTimerModel>(0).PrescalerCount = 6;
    r.Machine.PassCycles(1);
    EXPECT_EQ(r.Data(r.Reg("TCNT0")), 0);
    r.Machine.PassCycles(1);
    EXPECT_EQ(r.Data(r.Reg("TCNT0")), 1);
    EXPECT_EQ(r.Data(r.Reg("TCNT1L")), 1);
    r.Machine.PassCycles(8);
    EXPECT_EQ(r.Data(r.Reg("TCNT0")), 2);
    EXPECT_EQ(r.Data(r.Reg("TCNT1L")), 2);
}

// A prescaler reset bit written 1 by the program: the timers it resets
// count a whole prescaler period (CK/8) after the write, the others keep
// their phase, and the bit reads 0 at the next instruction. The program
// starts the timers at CK/8 in cycles 2, 4 and 6 and writes the bit in the
// cycle after the last start.
struct TPrescalerResetCase {
    const char* Name;
    const char* Chip;
    const char* Bit;
    std::vector<TStart> Starts;
    std::string Expected;
};
void PrintTo(const TPrescalerResetCase& c, std::ostream* os) { *os << c.Name; }

class PrescalerReset : public ::testing::TestWithParam<TPrescalerResetCase> {};

TEST_P(PrescalerReset, RestartsThePrescalerAndReadsZero)
{
    const TPrescalerResetCase& c = GetParam();
    TRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    EXPECT_EQ(CountTimeline(r, c.Starts, c.Bit, 30), c.Expected);
    const TIOBitRef bit = r.Bit(c.Bit);
    EXPECT_EQ(r.Data(17) & bit.Mask, 0) << "the bit reads 0 after the write";
    EXPECT_FALSE(bit.Get(r.Model.SRAM.Data.data()));
}

INSTANTIATE_TEST_SUITE_P(Chips, PrescalerReset,
    ::testing::Values(
        // PSR10, written in cycle 8 after the shared prescaler's count of
        // that cycle, restarts it for Timers 0 and 1; Timer 2 (started in
        // cycle 6) goes on.
        TPrescalerResetCase{"ATmega163Psr10", "ATmega163", "PSR10", {{0, 2}, {1, 2}, {2, 2}}, "T0 8 16, T1 8 16, T2 14 22"},
        TPrescalerResetCase{"ATmega163Psr2", "ATmega163", "PSR2", {{0, 2}, {1, 2}, {2, 2}}, "T0 8 16, T1 8 16, T2 16 24"},
        TPrescalerResetCase{"ATmega161Psr10", "ATmega161", "PSR10", {{0, 2}, {1, 2}, {2, 2}}, "T0 8 16, T1 8 16, T2 14 22"},
        TPrescalerResetCase{"ATmega161Psr2", "ATmega161", "PSR2", {{0, 2}, {1, 2}, {2, 2}}, "T0 8 16, T1 8 16, T2 16 24"},
        // The ATtiny15's two prescalers, each with its own bit; written in
        // cycle 6.
        TPrescalerResetCase{"ATtiny15Psr0", "ATtiny15", "PSR0", {{0, 2}, {1, 8}}, "T0 14 22, T1 8 16"},
        TPrescalerResetCase{"ATtiny15Psr1", "ATtiny15", "PSR1", {{0, 2}, {1, 8}}, "T0 8 16, T1 14 22"}),
    [](const ::testing::TestParamInfo<TPrescalerResetCase>& i) { return std::string(i.param.Name); });

// PSR2 written while Timer 2 runs from its asynchronous clock (AS2): the
// bit reads 1 until the clock's next rising edge resets the prescaler;
// the count comes eight edges later, that edge the first of them.
TEST(PrescalerReset, AsynchronousTimer2TakesTheResetAtTheNextClockEdge)
{
    for (const char* chip : {"ATmega163", "ATmega161"}) {
        TRig r(chip);
        ASSERT_TRUE(r.Chip.Loaded());
        TTimerModel& t2 = r.Models.Get<TTimerModel>(2);
        ASSERT_GE(t2.TPin, 0) << chip;
        r.Set("AS2");
        r.Data(r.Reg("TCCR2")) = 2; // the asynchronous clock / 8
        int edges = 0;
        const auto edge = [&] {
            r.Models.Get<TPinModel>().SetPinLevel(t2.TPin, true);
            r.Tick();
            r.Models.Get<TPinModel>().SetPinLevel(t2.TPin, false);
            r.Tick();
            ++edges;
        };
        for (int i = 0; i < 5; ++i)
            edge();
        const std::uint32_t sfior = r.Reg("SFIOR");
        const TIOBitRef psr2 = r.Bit("PSR2");
        r.Write(sfior, psr2.Mask);
        r.Tick();
        EXPECT_NE(r.Read(sfior) & psr2.Mask, 0) << chip << ": until the edge";
        edges = 0;
        edge();
        EXPECT_EQ(r.Read(sfior) & psr2.Mask, 0) << chip << ": after the edge";
        while (r.Data(r.Reg("TCNT2")) == 0 && edges < 20)
            edge();
        EXPECT_EQ(edges, 8) << chip;
        // Waiting for the edge when the program selects the synchronous
        // clock: the reset is done at once.
        r.Write(sfior, psr2.Mask);
        r.Tick();
        EXPECT_NE(r.Read(sfior) & psr2.Mask, 0) << chip;
        r.Write(r.Reg("ASSR"), 0);
        EXPECT_EQ(r.Read(sfior) & psr2.Mask, 0) << chip << ": with AS2 cleared";
    }
}

} // namespace

namespace {

// The update busy bits of an asynchronous timer's ASSR: a register
// written while the timer runs from its asynchronous clock is taken over
// at the clock's second rising edge after the write, and its bit reads 1
// until then; with the synchronous clock the bit stays 0. The bits read
// only: a write of ASSR with them set leaves them 0. The timeline: the bit
// as the program reads it after the write and after each of two edges.
struct TUpdateBusyCase {
    const char* Name;
    const char* Chip;
    int Timer;
    const char* Register; // written: 5, or for ASSR the AS bit and the busy bit
    const char* Busy;
    bool Asynchronous;
    unsigned Cs; // the clock select before the write
    std::string Expected;
};
void PrintTo(const TUpdateBusyCase& c, std::ostream* os) { *os << c.Name; }

class UpdateBusy : public ::testing::TestWithParam<TUpdateBusyCase> {};

TEST_P(UpdateBusy, SetByTheWriteUntilTheSecondClockEdge)
{
    const TUpdateBusyCase& c = GetParam();
    TRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const std::string n = std::to_string(c.Timer);
    TTimerModel& t = r.Models.Get<TTimerModel>(static_cast<std::size_t>(c.Timer));
    ASSERT_GE(t.TPin, 0);
    const std::uint32_t assr = r.Reg("ASSR");
    const TIOBitRef as = r.Bit(("AS" + n).c_str());
    const TIOBitRef busy = r.Bit(c.Busy);
    r.Write(r.Reg(("TCCR" + n).c_str()), static_cast<std::uint8_t>(c.Cs));
    if (c.Asynchronous)
        r.Write(assr, as.Mask);
    const auto edge = [&] {
        r.Models.Get<TPinModel>().SetPinLevel(t.TPin, true);
        r.Tick();
        r.Models.Get<TPinModel>().SetPinLevel(t.TPin, false);
        r.Tick();
    };
    // The writes of TCCR and ASSR before taken over.
    edge();
    edge();
    r.Tick();
    const std::string reg = c.Register;
    r.Write(r.Reg(c.Register), static_cast<std::uint8_t>(reg == "ASSR" ? (c.Asynchronous ? as.Mask : 0) | busy.Mask : 5));
    r.Tick();
    std::string seen = (r.Read(assr) & busy.Mask) ? "1" : "0";
    for (int i = 0; i < 2; ++i) {
        edge();
        seen += (r.Read(assr) & busy.Mask) ? ",1" : ",0";
    }
    EXPECT_EQ(seen, c.Expected);
    EXPECT_EQ(r.Read(assr) & as.Mask, c.Asynchronous ? as.Mask : 0);
}

const TUpdateBusyCase UpdateBusyCases[] = {
    {"ATmega163Tcnt2", "ATmega163", 2, "TCNT2", "TCN2UB", true, 1, "1,1,0"},
    {"ATmega163Ocr2", "ATmega163", 2, "OCR2", "OCR2UB", true, 1, "1,1,0"},
    {"ATmega163Tccr2", "ATmega163", 2, "TCCR2", "TCR2UB", true, 1, "1,1,0"},
    // The clock edges come while the timer stands too.
    {"ATmega163Tccr2Stopped", "ATmega163", 2, "TCCR2", "TCR2UB", true, 0, "1,1,0"},
    {"ATmega163Tcnt2Synchronous", "ATmega163", 2, "TCNT2", "TCN2UB", false, 1, "0,0,0"},
    {"ATmega163AssrWritten", "ATmega163", 2, "ASSR", "TCN2UB", true, 1, "0,0,0"},
    {"AT90S8535Tcnt2", "AT90S8535", 2, "TCNT2", "TCN2UB", true, 1, "1,1,0"},
    {"AT90S8535Tcnt2Synchronous", "AT90S8535", 2, "TCNT2", "TCN2UB", false, 1, "0,0,0"},
    {"ATmega161Tcnt2", "ATmega161", 2, "TCNT2", "TCN2UB", true, 1, "1,1,0"},
    {"ATmega161Ocr2", "ATmega161", 2, "OCR2", "OCR2UB", true, 1, "1,1,0"},
    // The ATmega103's asynchronous timer is Timer 0.
    {"ATmega103Tcnt0", "ATmega103", 0, "TCNT0", "TCN0UB", true, 1, "1,1,0"},
    {"ATmega103Tccr0", "ATmega103", 0, "TCCR0", "TCR0UB", true, 1, "1,1,0"},
};

INSTANTIATE_TEST_SUITE_P(Chips, UpdateBusy, ::testing::ValuesIn(UpdateBusyCases),
    [](const ::testing::TestParamInfo<TUpdateBusyCase>& i) { return std::string(i.param.Name); });

} // namespace
