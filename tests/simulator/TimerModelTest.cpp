// The timer/counter models on the ATmega163, cycle by cycle: registers
// written, then per cycle the counter, the flags and the compare outputs,
// for the prescaler, the multiplied clock, clear on compare, phase-correct
// PWM with its double-buffered compare value, input capture with the noise
// canceller, forced compare and an external clock.

#include "chip/_Periphery.h"
#include "platform/ProgramFolder.h"
#include "simulator/_ChipModels.h"
#include "support/AvrTools.h"
#include "support/ChipMachineRig.h"
#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/Simavr.h"
#include "support/SimulatedChip.h"
#include "support/TempDir.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Data-space addresses of the ATmega163 (I/O number + 0x20).
constexpr std::uint32_t TCCR0 = 0x53, TCNT0 = 0x52, TIFR = 0x58, TCCR1A = 0x4F, TCCR1B = 0x4E, TCNT1H = 0x4D,
                        TCNT1L = 0x4C, OCR1AH = 0x4B, OCR1AL = 0x4A, ICR1H = 0x47, ICR1L = 0x46, TCCR2 = 0x45,
                        TCNT2 = 0x44, OCR2 = 0x43, DDRD = 0x31;
constexpr std::uint8_t TOV0 = 1 << 0, TOV1 = 1 << 2, OCF1A = 1 << 4, ICF1 = 1 << 5;

class TRig : public TChipMachineRig {
public:
    using TChipMachineRig::TChipMachineRig;
    void Setup() { Load({0x0000}); }
    void Word(std::uint32_t high, std::uint32_t low, unsigned v)
    {
        Data(high) = static_cast<std::uint8_t>(v >> 8);
        Data(low) = static_cast<std::uint8_t>(v);
    }
    unsigned Word(std::uint32_t high, std::uint32_t low) { return Data(high) * 256u + Data(low); }
};

// A timeline: the registers written, then per cycle what the probe reads
// (for example "255" or "0 TOV"), joined with commas.
struct TTimelineCase {
    const char* Name;
    std::function<void(TRig&)> Arrange;
    int Cycles;
    std::function<std::string(TRig&)> Probe;
    std::string Expected;
};

class Timeline : public ::testing::TestWithParam<TTimelineCase> {};

TEST_P(Timeline, CycleByCycle)
{
    const TTimelineCase& c = GetParam();
    TRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    c.Arrange(r);
    std::string seen;
    for (int i = 0; i < c.Cycles; ++i) {
        r.Tick();
        seen += (i ? "," : "") + c.Probe(r);
    }
    EXPECT_EQ(seen, c.Expected);
}

std::string Flag(TRig& r, std::uint8_t mask, const char* name)
{
    if (!(r.Data(TIFR) & mask))
        return "";
    r.Data(TIFR) &= static_cast<std::uint8_t>(~mask);
    return std::string(" ") + name;
}

std::string Timer0(TRig& r) { return std::to_string(r.Data(TCNT0)) + Flag(r, TOV0, "TOV"); }
std::string Timer1(TRig& r)
{
    return std::to_string(r.Word(TCNT1H, TCNT1L)) + Flag(r, OCF1A, "OCFA") + Flag(r, TOV1, "TOV");
}
std::string Timer1Out(TRig& r) { return Timer1(r) + " o" + std::to_string(r.Models.Get<TTimerModel>(1).OutputA); }
std::string Capture(TRig& r)
{
    return Flag(r, ICF1, "ICF").empty() ? "-" : "ICF@" + std::to_string(r.Word(ICR1H, ICR1L));
}

std::string Repeat(const std::string& item, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + item;
    return s;
}

// The ICP1 pin's level set from outside the chip before each cycle.
std::function<std::string(TRig&)> IcpPulses(std::string levels)
{
    auto step = std::make_shared<std::size_t>(0);
    return [levels, step](TRig& r) {
        const std::string result = Capture(r);
        if (*step < levels.size())
            r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TTimerModel>(1).IcpPin, levels[(*step)++] == '1');
        return result;
    };
}

const TTimelineCase TimelineCases[] = {
    {"Ck8AdvancesEveryEighthCycleAndOverflowsAfter255",
        [](TRig& r) {
            r.Data(TCNT0) = 254;
            r.Data(TCCR0) = 2;
        },
        16, Timer0, Repeat("254", 7) + ",255," + Repeat("255", 7) + ",0 TOV"},
    {"CkTimesTwoCatchesACompareThatTheFirstCountPassed",
        [](TRig& r) {
            r.Periphery.Timers[1].CSCaptions[1] = "CK * 2";
            r.Setup();
            r.Word(OCR1AH, OCR1AL, 9);
            r.Word(TCNT1H, TCNT1L, 9);
            r.Data(TCCR1B) = 1;
        },
        2, Timer1, "11 OCFA,13"},
    // The count that leaves the compare value gives 0 and the match: the
    // counter never shows the value past it.
    {"ClearOnCompareGoesFromTheCompareValueToZero",
        [](TRig& r) {
            r.Word(OCR1AH, OCR1AL, 10);
            r.Word(TCNT1H, TCNT1L, 8);
            r.Data(TCCR1B) = 0x08 | 1; // CTC1, CK
        },
        5, Timer1, "9,10,0 OCFA,1,2"},
    {"ClearOnCompareCountsOneToTheCompareValueAndZero",
        [](TRig& r) {
            r.Word(OCR1AH, OCR1AL, 5);
            r.Data(TCCR1B) = 0x08 | 1;
        },
        8, Timer1, "1,2,3,4,5,0 OCFA,1,2"},
    // A compare value written below the counter is missed: the counter runs
    // to the top and wraps, as on the chips.
    {"ClearOnCompareBelowTheCounterWrapsFirst",
        [](TRig& r) {
            r.Word(OCR1AH, OCR1AL, 3);
            r.Word(TCNT1H, TCNT1L, 65534);
            r.Data(TCCR1B) = 0x08 | 1;
        },
        6, Timer1, "65535,0 TOV,1,2,3,0 OCFA"},
    {"CompareToggleMatchesOnceWithAnExternalClock",
        [](TRig& r) {
            r.Data(TCCR1A) = 0x40; // COM1A0: toggle
            r.Word(OCR1AH, OCR1AL, 0);
            r.Data(TCCR1B) = 7; // T1, rising edge
            r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TTimerModel>(1).TPin, true);
        },
        4, Timer1Out, "1 OCFA o1,1 o1,1 o1,1 o1"},
    {"StoppedAfterAnUnknownClockCaption",
        [](TRig& r) {
            r.Periphery.Timers[0].CSCaptions[2] = "CK / 3";
            r.Setup();
            r.Data(TCCR0) = 2;
        },
        9, Timer0, Repeat("0", 9)},
    {"SinglePulseOnTheCapturePinDoesNotPassTheNoiseCanceller",
        [](TRig& r) { r.Data(TCCR1B) = 0xC1; }, // ICNC1, ICES1, CK
        10, IcpPulses("0010000000"), Repeat("-", 10)},
    {"FourHighSamplesAfterALowOneCaptureOnce",
        [](TRig& r) { r.Data(TCCR1B) = 0xC1; },
        10, IcpPulses("0011111111"), "-,-,-,-,-,-,ICF@7,-,-,-"},
    {"RisingEdgeCapturesWithoutTheNoiseCanceller",
        [](TRig& r) { r.Data(TCCR1B) = 0x41; },
        6, IcpPulses("001111"), "-,-,-,ICF@4,-,-"},
};

INSTANTIATE_TEST_SUITE_P(Timers, Timeline, ::testing::ValuesIn(TimelineCases),
    [](const ::testing::TestParamInfo<TTimelineCase>& i) { return std::string(i.param.Name); });

// Clear on compare repeats every OCR + 1 counts: OCR = 100 gives a match
// every 101 cycles at CK, every 808 at CK/8, on Timer 1 and Timer 2.
struct TCtcPeriodCase {
    const char* Name;
    int Timer;
    std::uint8_t Prescaler; // the CS bits
    int Expected;
};
void PrintTo(const TCtcPeriodCase& c, std::ostream* os) { *os << c.Name; }

class CtcPeriod : public ::testing::TestWithParam<TCtcPeriodCase> {};

TEST_P(CtcPeriod, IsTheCompareValuePlusOneCounts)
{
    const TCtcPeriodCase& c = GetParam();
    TRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    constexpr std::uint8_t OCF2 = 1 << 7;
    const std::uint8_t flag = c.Timer == 1 ? OCF1A : OCF2;
    if (c.Timer == 1) {
        r.Word(OCR1AH, OCR1AL, 100);
        r.Data(TCCR1B) = static_cast<std::uint8_t>(0x08 | c.Prescaler); // CTC1
    } else {
        r.Data(OCR2) = 100;
        r.Data(TCCR2) = static_cast<std::uint8_t>(0x08 | c.Prescaler); // CTC2
    }
    std::vector<int> matches;
    for (int cycle = 1; cycle <= 4 * c.Expected + 8 && matches.size() < 4; ++cycle) {
        r.Tick();
        if (r.Data(TIFR) & flag) {
            r.Data(TIFR) &= static_cast<std::uint8_t>(~flag);
            matches.push_back(cycle);
        }
    }
    ASSERT_EQ(matches.size(), 4u);
    for (std::size_t i = 1; i < matches.size(); ++i)
        EXPECT_EQ(matches[i] - matches[i - 1], c.Expected) << "period " << i;
}

INSTANTIATE_TEST_SUITE_P(Timers, CtcPeriod,
    ::testing::Values(TCtcPeriodCase{"Timer1Ck", 1, 1, 101}, TCtcPeriodCase{"Timer1Ck8", 1, 2, 808},
        TCtcPeriodCase{"Timer2Ck", 2, 1, 101}, TCtcPeriodCase{"Timer2Ck8", 2, 2, 808}),
    [](const ::testing::TestParamInfo<TCtcPeriodCase>& i) { return std::string(i.param.Name); });

TEST(TimerModel, AnUnknownClockCaptionShowsTheErrorBox)
{
    TRig r;
    r.Chip.UI.Boxes.clear();
    r.Periphery.Timers[0].CSCaptions[2] = "CK / 3";
    r.Setup();
    ASSERT_EQ(r.Chip.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.Chip.UI.Boxes[0].Text, "Do not Detected Timer0 ClockSource");
}

TEST(TimerModel, TenBitPhaseCorrectPwmRunsUpAndDownWithItsCompareValueTakenAtTheTop)
{
    TRig r;
    r.Data(TCCR1A) = 0x80 | 0x03; // COM1A1 (clear up, set down), PWM 10-bit
    // Written while the clock stands, the compare value is in use at once.
    r.Word(OCR1AH, OCR1AL, 100);
    r.Tick();
    r.Data(TCCR1B) = 1;
    int top = -1, bottom = -1, up = -1, down = -1, cleared = -1;
    unsigned highest = 0;
    std::uint8_t out = r.Models.Get<TTimerModel>(1).OutputA = 1;
    for (int cycle = 1; cycle <= 2100; ++cycle) {
        if (cycle == 500)
            r.Word(OCR1AH, OCR1AL, 200); // mid-period: in use from the top on
        r.Tick();
        const unsigned t = r.Word(TCNT1H, TCNT1L);
        highest = std::max(highest, t);
        if (t == 1023)
            top = cycle;
        if ((r.Data(TIFR) & TOV1) && bottom < 0)
            bottom = cycle;
        if (r.Models.Get<TTimerModel>(1).OutputA != out) {
            out = r.Models.Get<TTimerModel>(1).OutputA;
            (out ? down : up) = cycle;
        }
        if ((r.Data(TIFR) & OCF1A) && cleared < 0)
            cleared = cycle;
    }
    EXPECT_EQ(highest, 1023u);
    EXPECT_EQ(top, 1023);
    EXPECT_EQ(bottom, 2046); // 1023 up, 1023 down to 0
    // Upwards the compare value written before the start is in use: the
    // counter passes 100 to 101; downwards the one written mid-period,
    // taken at the top: it passes 200 to 199.
    EXPECT_EQ(up, 101);
    EXPECT_EQ(down, 1023 + (1023 - 199));
    EXPECT_EQ(cleared, 101);
}

TEST(TimerModel, ForcedCompareActsWithTheModeOfThePreviousCycleAndReadsZero)
{
    TRig r;
    r.Data(TCCR2) = 0x10; // COM20: toggle, clock stopped
    r.Tick();
    r.Data(TCCR2) = 0x80 | 0x20; // FOC2 with COM21 (clear)
    r.Tick();
    EXPECT_EQ(r.Models.Get<TTimerModel>(2).OutputA, 1) << "toggled with the old mode";
    EXPECT_EQ(r.Data(TCCR2) & 0x80, 0);
    r.Data(TCCR2) = 0x80 | 0x20;
    r.Tick();
    EXPECT_EQ(r.Models.Get<TTimerModel>(2).OutputA, 0) << "cleared with the new mode";
}

TEST(TimerModel, TheCompareOutputDrivesItsPinOnlyWhileEnabledAndAnOutput)
{
    TRig r;
    TPinModel& pins = r.Models.Get<TPinModel>();
    const std::int32_t oc1a = pins.FindByOutputName("OC1A");
    ASSERT_EQ(oc1a, r.Models.Get<TTimerModel>(1).OcAPin);
    ASSERT_GE(oc1a, 0);
    r.Data(DDRD) = 1 << 5;
    r.Models.Get<TTimerModel>(1).OutputA = 1;
    r.Tick();
    EXPECT_EQ(pins.GetPinKind(oc1a), PinPortOutput);
    EXPECT_EQ(pins.Caption(oc1a), "PortD5");
    r.Data(TCCR1A) = 0x40;
    r.Tick();
    EXPECT_EQ(pins.GetPinKind(oc1a), PinPeripheralOutput);
    EXPECT_EQ(pins.Caption(oc1a), "OC1A");
    TPinState s;
    pins.GetPin(oc1a, s);
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(r.Data(0x30) & (1 << 5), 1 << 5); // PIND5
}

TEST(TimerModel, TimerTwoCountsWithTheAsynchronousBitClear)
{
    TRig r;
    r.Data(TCNT2) = 0;
    r.Data(OCR2) = 2;
    r.Data(TCCR2) = 0x01;
    for (int i = 0; i < 3; ++i)
        r.Tick();
    EXPECT_EQ(r.Data(TCNT2), 3);
    EXPECT_EQ(r.Data(TIFR) & 0x80, 0x80); // OCF2
}

TEST(TimerModel, ASetUpForAChipDropsTheClockSourcesOfThePreviousOne)
{
    TRig r;
    r.Periphery.Timers[0].CSCaptions.clear();
    r.Setup();
    r.Data(TCCR0) = 1;
    r.Tick();
    EXPECT_EQ(r.Data(TCNT0), 0);
}

// The cycles at which PB0 changes its level while the program in the rig
// runs up to the cycle given.
std::vector<std::int64_t> PB0Toggles(TRig& r, std::int64_t until)
{
    const std::int32_t pb0 = r.Models.Get<TPinModel>().FindBySecondName("PB0");
    EXPECT_GE(pb0, 0);
    std::vector<std::int64_t> toggles;
    TPinState s;
    std::uint8_t level = 0;
    while (r.Machine.CPU.CycleCounter < until) {
        r.Machine.Step();
        r.Models.Get<TPinModel>().GetPin(pb0, s);
        if (s.Level != level) {
            level = s.Level;
            toggles.push_back(r.Machine.CPU.CycleCounter);
        }
    }
    EXPECT_TRUE(s.Driven);
    return toggles;
}

// The overflow's entry waits for the idle loop's two-cycle jump to end, so
// single periods differ by a cycle; the toggles keep to the grid.
void ExpectPeriod(const std::vector<std::int64_t>& toggles, std::int64_t period)
{
    ASSERT_GE(toggles.size(), 4u);
    for (std::size_t i = 1; i < toggles.size(); ++i) {
        EXPECT_NEAR(toggles[i] - toggles[i - 1], period, 1) << "toggle " << i;
        EXPECT_NEAR(toggles[i] - toggles[0], static_cast<std::int64_t>(i) * period, 1) << "toggle " << i;
    }
}

// The shipped example's comment: timer 0 counts the clock divided by 64, and
// each overflow's interrupt toggles PB0, every 16,384 cycles.
TEST(TimerModel, TheTimerInterruptExampleTogglesPB0Every16384Cycles)
{
    const TExample e = ReadExample("TimerInterrupt");
    TTempDir dir;
    std::filesystem::copy(ExamplesFolder() + "/TimerInterrupt", dir.Path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    TCompilerRig compiler;
    ASSERT_TRUE(compiler.Load(e.Chip));
    compiler.OpenProject(dir.File(e.Pages.front().FileName));
    ASSERT_EQ(compiler.Run(), "");

    TRig r(e.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    r.Chip.LoadProgram(compiler.Words());
    r.Machine.SetupForChip();
    r.Machine.Reset();
    ExpectPeriod(PB0Toggles(r, 5 * 16384 + 1000), 16384);
}

// The same program with timer 0 and its interrupt set by setter objects:
// PB0 toggles at the overflow period that the timer page gives for the
// clock source its hint names, at the processor's clock.
TEST(TimerModel, ATimerSetBySetterObjectsRunsAtThePeriodOfItsHint)
{
    TCompilerRig compiler("AT90S8515");
    ASSERT_TRUE(compiler.Loaded());
    const TCustomTimerSetter& page = *compiler.Setter.TimerPage(skTimer0);
    const TCaptionList& clocks = page.CSCaptions();
    const auto ck256 = std::find(clocks.begin(), clocks.end(), "CK / 256");
    ASSERT_NE(ck256, clocks.end());
    const auto cs = static_cast<std::uint8_t>(ck256 - clocks.begin());
    const TSetterPayload timer(skTimer0, Zeros(16, {cs}));
    EXPECT_EQ(page.Describe(timer), "CS = CK / 256");
    // "( Period: 64000 ns ; Overflow Period: 16384.000 mcs (@4000000 Hz ) )"
    const std::string period = page.PeriodText(cs);
    double microseconds = 0, hertz = 0;
    ASSERT_EQ(std::sscanf(period.c_str() + period.find("Overflow Period:"), "Overflow Period: %lf mcs (@%lf Hz",
                  &microseconds, &hertz),
        2)
        << period;
    const auto cycles = static_cast<std::int64_t>(microseconds * hertz / 1e6 + 0.5);
    EXPECT_EQ(cycles, 256 * 256);

    char payload[80];
    std::snprintf(payload, sizeof payload, "%02X%s", cs, ",00,00,00,00,00,00,00,00,00,00,00,00,00,00,00");
    compiler.SetProject(std::string(R"(
V 8 4 "Start"
F "#h02 -> r16"
F "r16 -> SPH"
F "#h5F -> r16"
F "r16 -> SPL"
F "1 -> r20"
F "r20 -> DDRB"
S kind=1 payload=)") + payload + R"(
S kind=4 payload=01,00,00,00,00,00,00,00,00,00,00,00
F "I = 1"
V 8 16 "Idle"
J path=-5,-1,5
V 22 4 "I:TIMER0_OVF"
F "PUSH r16"
F "SREG -> r16"
F "PUSH r16"
F "PORTB -> r16"
F "r16 ^ r20"
F "r16 -> PORTB"
F "POP r16"
F "r16 -> SREG"
F "POP r16"
F "RETI"
)");
    ASSERT_EQ(compiler.Run(), "");

    TRig r("AT90S8515");
    ASSERT_TRUE(r.Chip.Loaded());
    ASSERT_EQ(r.Chip.Processor.ClockHz(), static_cast<std::int64_t>(hertz));
    r.Chip.LoadProgram(compiler.Words());
    r.Machine.SetupForChip();
    r.Machine.Reset();
    ExpectPeriod(PB0Toggles(r, 5 * cycles + 1000), cycles);
}

// avr-gcc-built programs that count timer events in their interrupt
// handlers and stop after a few, beside simavr's ATmega16, whose timers 0
// and 1 have the ATmega163's registers, bits and vectors.
//
// The differences the runs show, recorded per case:
// - Cycles: the run's end differs from simavr's by 4 to 7 cycles, the same
//   for every prescaler. The cause is the interrupt entry: the data sheet
//   gives it 4 cycles (4 more from sleep), which the model counts, while
//   simavr enters an interrupt without counting any (InterruptEntry below
//   measures it). The events come at the same counter values, but each
//   handler runs 4 cycles later here, so the last one ends 4 cycles later
//   and the 5-cycle waiting loop rounds that up; the interrupts hit other
//   places of the loop, so the pushed return addresses differ and the stack
//   is not compared.
// - simavr restarts timer 1 from 0 when its clock is selected, where the
//   data sheet keeps the value the program wrote to TCNT1; the program
//   starting timer 1 from 0xF000 therefore ends 61,440 cycles earlier
//   here (Shift).
// - With the undivided clock the handler's TCNT0 readings are 4 higher
//   here than in simavr (29 and 25 for the second event): the same 4 entry
//   cycles, which every divider hides (SameReadings false: the variables
//   are not compared for that row).
// - simavr starts a prescaler for a timer when its clock is selected,
//   where the data sheets' prescaler runs free from the reset, shared by
//   Timers 0 and 1 (SharedPrescaler in TimerMatchTest): the program selects
//   Timer 0's clock about cycle 48, so its first count comes at the
//   prescaler's next period's end, 48 cycles earlier than in simavr at
//   CK/64 and above (Shift; at CK/8 the start falls on a period's end).
// - Clear on compare: the counter runs to OCR1A + 1 (the compare flag
//   rises there) and is cleared in the next cycle without a count, as this
//   timer model does by design; the data sheet's counter is cleared at the
//   count after OCR1A, so a period is one cycle longer here than in
//   simavr: 2 cycles over the three events (Shift).
struct TSimavrCase {
    const char* Name;
    const char* Setup; // C statements that start the timer
    const char* Vector;
    std::int64_t Slack = 8;
    std::int64_t Shift = 0; // simavr's cycles minus ours, beyond the slack
    bool SameReadings = true;
};
void PrintTo(const TSimavrCase& c, std::ostream* os) { *os << c.Name; }

class TimerSimavr : public ::testing::TestWithParam<TSimavrCase> {};

TEST_P(TimerSimavr, CountsTheSameEventsInTheSameCycles)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TSimavrCase& c = GetParam();
    const std::string source = std::string(R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
volatile unsigned char events;
volatile unsigned char seen[4];
ISR()") + c.Vector + R"()
{
    if (events < 4)
        seen[events] = TCNT0;
    ++events;
}
int main(void)
{
    )" + c.Setup + R"(
    sei();
    while (events < 3) {
    }
    cli();
    TCCR0 = 0;
    TCCR1B = 0;
    sleep_enable();
    sleep_cpu();
    return 0;
}
)";
    const TAvrBuild build = BuildAvr("t.c", source, "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;

    TRig r;
    ASSERT_TRUE(r.RunImage(build.Flash, 5000000));

    TSimavr sim("atmega16");
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    ASSERT_TRUE(sim.RunUntilSleep(20000000));
    const TSimavrState s = sim.State();
    const std::vector<std::uint8_t>& data = r.Chip.Model.SRAM.Data;
    EXPECT_NEAR(r.Machine.CPU.CycleCounter + c.Shift, static_cast<std::int64_t>(s.Cycles), c.Slack);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(data[static_cast<std::size_t>(i)], s.Regs[i]) << "r" << i;
    // The program's variables (events, the TCNT0 readings) and the rest
    // of SRAM below the stack.
    ASSERT_GT(data.size(), 0x100u);
    if (!c.SameReadings)
        return;
    for (std::size_t a = 0x60; a < data.size() - 0x20; ++a)
        ASSERT_EQ(data[a], s.Data.at(a)) << "SRAM 0x" << std::hex << a;
}

INSTANTIATE_TEST_SUITE_P(Programs, TimerSimavr,
    ::testing::Values(
        TSimavrCase{"Timer0OverflowCk", "TIMSK = 1 << TOIE0; TCCR0 = 1;", "TIMER0_OVF_vect", 8, 0, false},
        TSimavrCase{"Timer0OverflowCk8", "TIMSK = 1 << TOIE0; TCCR0 = 2;", "TIMER0_OVF_vect"},
        TSimavrCase{"Timer0OverflowCk64", "TIMSK = 1 << TOIE0; TCCR0 = 3;", "TIMER0_OVF_vect", 8, 48},
        TSimavrCase{"Timer0OverflowCk256", "TIMSK = 1 << TOIE0; TCCR0 = 4;", "TIMER0_OVF_vect", 8, 48},
        TSimavrCase{"Timer0OverflowCk1024", "TIMSK = 1 << TOIE0; TCCR0 = 5;", "TIMER0_OVF_vect", 8, 48},
        TSimavrCase{"Timer1OverflowCk", "TIMSK = 1 << TOIE1; TCCR1B = 1;", "TIMER1_OVF_vect"},
        TSimavrCase{"Timer1OverflowFromAWrittenCount", "TIMSK = 1 << TOIE1; TCNT1 = 0xF000; TCCR1B = 1;",
            "TIMER1_OVF_vect", 8, 61440},
        TSimavrCase{"Timer1CompareCk8", "TIMSK = 1 << OCIE1A; OCR1A = 999; TCCR1B = 2;", "TIMER1_COMPA_vect"},
        TSimavrCase{"Timer1ClearOnCompareCk8", "TIMSK = 1 << OCIE1A; OCR1A = 999; TCCR1B = (1 << CTC1) | 2;",
            "TIMER1_COMPA_vect", 8, -2}),
    [](const ::testing::TestParamInfo<TSimavrCase>& i) { return std::string(i.param.Name); });

// The two differences above measured without a waiting loop: the main
// program is a row of NOPs, so every interrupt comes at the same place in
// both simulators. Timer 0 counts the undivided clock; the handler keeps
// its readings.
// - The first reading is 5 higher here: the data sheet's 4 entry cycles,
//   which simavr does not count, and 1 because the compare flag rises with
//   the count that leaves OCR1A (to 0), as this timer model has it, where
//   simavr raises it at OCR1A.
// - Clear on compare with OCR1A 99 at the undivided clock: a period of 100
//   counts, OCR1A + 1, in both, as in the data sheet.
// - A handler that only returns makes a run 4 cycles longer per interrupt
//   here (NopSledEntries).
TEST(TimerModel, InterruptEntryAndClearOnCompareBesideSimavr)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TAvrBuild build = BuildAvr("t.c", R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
volatile unsigned char n;
volatile unsigned char t[6];
ISR(TIMER1_COMPA_vect)
{
    if (n < 6)
        t[n++] = TCNT0;
}
int main(void)
{
    TCCR0 = 1;
    OCR1A = 99;
    TCCR1B = (1 << CTC1) | 1;
    TIMSK = 1 << OCIE1A;
    sei();
    __asm__ __volatile__(".rept 900\n nop\n .endr");
    cli();
    sleep_enable();
    sleep_cpu();
}
)", "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TRig r;
    r.Chip.LoadImage(build.Flash);
    r.Machine.SetupForChip();
    r.Machine.Reset();
    for (int i = 0; i < 100000 && !r.Machine.SleptWithInterruptsOff(); ++i)
        r.Machine.Step();
    ASSERT_TRUE(r.Machine.SleptWithInterruptsOff());
    TSimavr sim("atmega16");
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    ASSERT_TRUE(sim.RunUntilSleep(1000000));
    const TSimavrState s = sim.State();
    // n after t in the program's SRAM.
    const std::uint32_t t = 0x60, n = 0x66;
    ASSERT_EQ(r.Data(n), 6);
    ASSERT_EQ(s.Data.at(n), 6);
    EXPECT_EQ(r.Data(t), (s.Data.at(t) + 5) & 0xFF);
    for (std::uint32_t i = 1; i < 6; ++i) {
        EXPECT_EQ((r.Data(t + i) - r.Data(t + i - 1)) & 0xFF, 100) << "period " << i;
        EXPECT_EQ((s.Data.at(t + i) - s.Data.at(t + i - 1)) & 0xFF, 100) << "simavr's period " << i;
    }
}

TEST(TimerModel, NopSledEntriesTakeTheDataSheetsFourCyclesBesideSimavr)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    // Timer 0 overflows at the undivided clock every 256 cycles into a
    // handler that only returns, under a row of NOPs; one case sleeps
    // until the first overflow instead (4 cycles more to wake).
    const std::string head = R"(
        .org 0
        rjmp main
        .org 0x12 * 2
        reti
        .org 0x30 * 2
main:   ldi r16, 0x04
        out 0x3e, r16
        ldi r16, 0x5f
        out 0x3d, r16
        ldi r16, 1
        out 0x39, r16
        sei
        out 0x33, r16
)";
    const struct {
        const char* Name;
        const char* Body;
        std::int64_t Entries;
        std::int64_t Wake; // cycles to wake from sleep
    } cases[] = {
        {"two overflows", ".rept 700\n nop\n .endr\n cli\n sleep\n nop\n", 2, 0},
        {"no overflow", ".rept 200\n nop\n .endr\n cli\n sleep\n nop\n", 0, 0},
        {"woken by the first overflow", "ldi r17, 0x40\n out 0x35, r17\n sleep\n cli\n sleep\n nop\n", 1, 4},
    };
    for (const auto& c : cases) {
        const TAvrBuild build = BuildAvr("t.S", head + c.Body, "atmega163", {"-nostartfiles"});
        ASSERT_TRUE(build.Ok) << build.Errors;
        TRig r;
        r.Chip.LoadImage(build.Flash);
        r.Machine.SetupForChip();
        r.Machine.Reset();
        for (int i = 0; i < 100000 && !r.Machine.SleptWithInterruptsOff(); ++i)
            r.Machine.Step();
        ASSERT_TRUE(r.Machine.SleptWithInterruptsOff()) << c.Name;
        TSimavr sim("atmega16");
        ASSERT_TRUE(sim.LoadHex(build.Hex));
        ASSERT_TRUE(sim.RunUntilSleep(1000000)) << c.Name;
        EXPECT_EQ(r.Machine.Interrupts.Entries, c.Entries) << c.Name;
        EXPECT_EQ(r.Machine.CPU.CycleCounter, static_cast<std::int64_t>(sim.State().Cycles) + 4 * c.Entries + c.Wake)
            << c.Name;
    }
}

} // namespace

