// The ADC and the analog comparator on the ATmega163, cycle by cycle and
// instruction by instruction: the prescaler and the conversion's clocks,
// the first conversion's length, sampling at the start, left adjustment,
// free running, switching off, the quiet stretches the run loop passes in
// one go, the comparator's strict comparison and its interrupt modes.

#include "MachineRig.h"
#include "support/CompilerRig.h"
#include "support/Examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Data-space addresses of the ATmega163 (I/O number + 0x20) and bits.
constexpr std::uint32_t ADMUX = 0x27, ADCSR = 0x26, ADCH = 0x25, ADCL = 0x24, ACSR = 0x28;
constexpr std::uint8_t ADEN = 0x80, ADSC = 0x40, ADFR = 0x20, ADIF = 0x10, ADLAR = 0x20;
constexpr std::uint8_t ACD = 0x80, ACO = 0x20, ACI = 0x10;

struct TConversionCase {
    const char* Name;
    std::uint8_t Adcsr; // written with ADEN and ADSC
    std::uint8_t Admux;
    std::int32_t Input; // on the pin of the input MUX selects
    bool First;         // the first conversion since switching on
    int Cycles;         // from the write to ADIF
    std::uint8_t High, Low;
    std::uint32_t FirstPrescaler = 1; // the chip's "ADPS_000:" value
};

void PrintTo(const TConversionCase& c, std::ostream* os) { *os << c.Name; }

class Conversion : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(Conversion, EndsWithResultFlagAndStartBitAtOnce)
{
    const TConversionCase& c = GetParam();
    TMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    r.Periphery.ADC.SetFirstPrescaler(c.FirstPrescaler);
    TADCModel& adc = r.Models.ADC;
    ASSERT_TRUE(adc.Ticks());
    adc.FirstConversion = c.First;
    r.Data(ADMUX) = c.Admux;
    r.Models.Pins.SetPinAnalog(adc.ChannelPins[static_cast<std::size_t>(c.Admux & 7)], c.Input);
    r.Data(ADCSR) = static_cast<std::uint8_t>(c.Adcsr | ADEN | ADSC);
    const int cycles = r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; });
    EXPECT_EQ(cycles, c.Cycles);
    EXPECT_EQ(r.Data(ADCSR) & ADSC, 0) << "ADSC drops with ADIF";
    EXPECT_EQ(r.Data(ADCH), c.High);
    EXPECT_EQ(r.Data(ADCL), c.Low);
    EXPECT_FALSE(adc.Converting);
}

// The ADC clock that first sees ADSC (the divider's first) starts the
// conversion; 13 ADC clocks later it ends.
const TConversionCase ConversionCases[] = {
    {"Divider2EndsAfter13AdcClocks", 1, 0, 0x2A5, false, 2 + 13 * 2, 0x02, 0xA5},
    {"Divider128", 7, 0, 0x155, false, 128 + 13 * 128, 0x01, 0x55},
    // The chips take 25 ADC clocks for the first conversion after ADEN is
    // set.
    {"FirstConversionTakes25AdcClocks", 1, 0, 0x100, true, 2 + 25 * 2, 0x01, 0x00},
    {"LeftAdjustedFullScale", 2, ADLAR, 1023, false, 4 + 13 * 4, 0xFF, 0xC0},
    {"OnlyTheLowThreeMuxBitsSelect", 1, 0x19, 700, false, 2 + 13 * 2, 0x02, 0xBC},
    // A chip whose code 0 is invalid: the ADC clock is the CPU clock.
    {"InvalidPrescalerCodeClocksEveryCycle", 0, 0, 5, false, 1 + 13, 0x00, 0x05, 0},
    {"Code0DividesBy2WhereTheChipSaysSo", 0, 0, 5, false, 2 + 13 * 2, 0x00, 0x05, 1},
};

INSTANTIATE_TEST_SUITE_P(ADC, Conversion, ::testing::ValuesIn(ConversionCases),
    [](const ::testing::TestParamInfo<TConversionCase>& i) { return std::string(i.param.Name); });

TEST(ADC, InputIsHeldFromTheStartingClock)
{
    TMachineRig r;
    const std::int32_t pin = r.Models.ADC.ChannelPins[0];
    r.Models.ADC.FirstConversion = false;
    r.Models.Pins.SetPinAnalog(pin, 300);
    r.Data(ADCSR) = ADEN | ADSC | 1;
    r.Tick();
    r.Tick(); // the starting clock
    r.Models.Pins.SetPinAnalog(pin, 900);
    ASSERT_GT(r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; }), 0);
    EXPECT_EQ(r.Data(ADCH) * 256 + r.Data(ADCL), 300);
}

TEST(ADC, FreeRunningResultsFollowEvery13ClocksWithTheInputAtThePreviousResult)
{
    TMachineRig r;
    const std::int32_t pin = r.Models.ADC.ChannelPins[0];
    r.Models.ADC.FirstConversion = false;
    r.Models.Pins.SetPinAnalog(pin, 100);
    r.Data(ADCSR) = ADEN | ADSC | ADFR | 1;
    std::string seen;
    for (const std::int32_t next : {200, 300, 400}) {
        const int cycles = r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; });
        r.Data(ADCSR) &= static_cast<std::uint8_t>(~ADIF);
        seen += std::to_string(cycles) + ":" + std::to_string(r.Data(ADCH) * 256 + r.Data(ADCL)) + " ";
        r.Models.Pins.SetPinAnalog(pin, next);
        EXPECT_NE(r.Data(ADCSR) & ADSC, 0) << "ADSC stays set";
    }
    EXPECT_EQ(seen, "28:100 26:100 26:200 ");
}

TEST(ADC, SwitchingOffDuringAConversionDropsItAndWaitsForAStart)
{
    TMachineRig r;
    TADCModel& adc = r.Models.ADC;
    r.Models.Pins.SetPinAnalog(adc.ChannelPins[0], 500);
    r.Data(ADCSR) = ADEN | ADSC | 1;
    for (int i = 0; i < 10; ++i)
        r.Tick();
    ASSERT_TRUE(adc.Converting);
    r.Data(ADCSR) = 1;
    r.Tick();
    EXPECT_FALSE(adc.Converting);
    EXPECT_EQ(adc.PrescalerCount, 0);
    EXPECT_EQ(adc.ClockCount, 0);
    EXPECT_EQ(adc.SampledValue, 0);
    r.Data(ADCSR) = ADSC | 1;
    r.Tick();
    EXPECT_EQ(r.Data(ADCSR) & ADSC, 0) << "no start while off";
    r.Data(ADCSR) = ADEN | 1;
    EXPECT_EQ(r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; }, 500), -1);
    EXPECT_EQ(r.Data(ADCH) + r.Data(ADCL), 0) << "no result written";
    // Switched on again, the next conversion is a first one.
    r.Data(ADCSR) = ADEN | ADSC | 1;
    EXPECT_EQ(r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; }), 2 + 25 * 2);
}

TEST(ADC, InterruptEntersTheAdcVectorAndClearsTheFlag)
{
    TMachineRig r;
    r.SetupNops({0x9478}); // SEI
    r.Data(ADCSR) = ADEN | ADSC | 0x08 /* ADIE */ | 1;
    for (int i = 0; i < 100 && r.Machine.Interrupts.Entries == 0; ++i)
        r.Machine.Step();
    ASSERT_EQ(r.Machine.Interrupts.Entries, 1);
    EXPECT_EQ(r.Machine.CPU.PC, 0x1Cu);
    EXPECT_EQ(r.Data(ADCSR) & ADIF, 0);
}

// The run loop's way against ticking: one rig ticks every cycle, its twin
// passes the ticks its ADC calls quiet in two Advance calls; after every
// stretch both hold the same registers and the same counters, no quiet
// tick changed a register, and the tick after a stretch does something: a
// result with ADIF, or a start (a first conversion's 13th clock only
// counts and lies within a stretch).
struct TQuietCase {
    const char* Name;
    std::uint8_t Adcsr;     // written after the prelude's ticks
    bool First;             // the next conversion to end is a first one
    int Prelude;            // ticks with ADCSR = PreludeAdcsr before
    std::uint8_t PreludeAdcsr;
    std::int32_t RestartDelay; // set before the prelude
    std::uint32_t FirstPrescaler = 1;
};

void PrintTo(const TQuietCase& c, std::ostream* os) { *os << c.Name; }

class AdcQuietStretches : public ::testing::TestWithParam<TQuietCase> {};

// The ADC's registers, and its counters with them.
std::string AdcRegisters(TMachineRig& r)
{
    std::string s;
    for (const std::uint32_t x : {ADMUX, ADCSR, ADCH, ADCL})
        s += " " + std::to_string(r.Data(x));
    return s;
}
std::string AdcState(TMachineRig& r)
{
    const TADCModel& a = r.Models.ADC;
    return std::to_string(a.PrescalerCount) + " " + std::to_string(a.ClockCount) + " " +
        std::to_string(a.Converting) + " " + std::to_string(a.SampledValue) + " " + std::to_string(a.RestartDelay) +
        " " + std::to_string(a.FirstConversion) + " |" + AdcRegisters(r);
}

TEST_P(AdcQuietStretches, AdvanceEqualsTicks)
{
    const TQuietCase& c = GetParam();
    TMachineRig ticked, advanced;
    std::int32_t input = 100;
    for (TMachineRig* r : {&ticked, &advanced}) {
        // The stretches between the ends (AdcQuietEnds passes them).
        r->Models.ADC.QuietEnds = false;
        r->Periphery.ADC.SetFirstPrescaler(c.FirstPrescaler);
        r->Models.ADC.FirstConversion = c.First;
        r->Models.ADC.RestartDelay = c.RestartDelay;
        r->Models.Pins.SetPinAnalog(r->Models.ADC.ChannelPins[0], input);
        r->Data(ADCSR) = c.PreludeAdcsr;
        for (int i = 0; i < c.Prelude; ++i)
            r->Tick();
        r->Data(ADCSR) = c.Adcsr;
    }
    TADCModel& adc = advanced.Models.ADC;
    ASSERT_EQ(AdcState(ticked), AdcState(advanced));
    constexpr std::int64_t Cycles = 4000;
    std::int64_t cycle = 0;
    while (cycle < Cycles) {
        const std::int64_t quiet = adc.QuietTicks();
        const std::int64_t n = std::min(quiet, Cycles - cycle);
        if (n > 0) {
            const std::string registers = AdcRegisters(ticked);
            for (std::int64_t i = 0; i < n; ++i) {
                ticked.Tick();
                ASSERT_EQ(AdcRegisters(ticked), registers)
                    << "quiet tick " << i << " of " << quiet << " from cycle " << cycle;
            }
            // In two goes, as the run loop catches up around an access.
            const std::int64_t part = n / 2 + 1;
            adc.Advance(part);
            if (part < n)
                adc.Advance(n - part);
            cycle += n;
            ASSERT_EQ(AdcState(ticked), AdcState(advanced)) << "after " << n << " quiet ticks, at cycle " << cycle;
            if (n < quiet)
                break;
        }
        const bool converting = ticked.Models.ADC.Converting;
        const std::string registers = AdcRegisters(ticked);
        ticked.Tick();
        advanced.Tick();
        ++cycle;
        if (ticked.Data(ADCSR) & ADEN)
            EXPECT_TRUE(ticked.Models.ADC.Converting != converting || AdcRegisters(ticked) != registers)
                << "nothing happened in the tick after " << quiet << " quiet ones, at cycle " << cycle;
        // The program takes the flag, and the input changes.
        input += 37;
        for (TMachineRig* r : {&ticked, &advanced}) {
            r->Data(ADCSR) &= static_cast<std::uint8_t>(~ADIF);
            r->Models.Pins.SetPinAnalog(r->Models.ADC.ChannelPins[0], input);
        }
        ASSERT_EQ(AdcState(ticked), AdcState(advanced)) << "after the tick at cycle " << cycle;
    }
}

const TQuietCase QuietCases[] = {
    {"EnabledIdleCountsThePrescalerForEver", ADEN | 7, false, 0, 0, 0},
    {"SingleConversion", ADEN | ADSC | 2, false, 0, 0, 0},
    {"FirstConversionRunsThroughItsThirteenthClock", ADEN | ADSC | 3, true, 0, 0, 0},
    {"FreeRunning", ADEN | ADSC | ADFR | 1, false, 0, 0, 0},
    {"FreeRunningAfterAFirstConversion", ADEN | ADSC | ADFR | 4, true, 0, 0, 0},
    {"FreeRunningRestartDelayCountsDown", ADEN | ADSC | ADFR | 2, false, 0, 0, 5},
    {"IdleFreeRunningRestartDelayWithoutAStart", ADEN | ADFR | 2, false, 0, 0, 5},
    {"SmallerDividerWhileTheCountIsAboveIt", ADEN | ADSC | ADFR | 1, false, 100, ADEN | ADSC | ADFR | 7, 0},
    {"LargerDividerMidConversion", ADEN | ADSC | 7, false, 9, ADEN | ADSC | 1, 0},
    {"SwitchedOffMidConversion", ADSC | 2, false, 40, ADEN | ADSC | 2, 0},
    {"InvalidPrescalerCodeClocksEveryCycle", ADEN | ADSC | ADFR, false, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(ADC, AdcQuietStretches, ::testing::ValuesIn(QuietCases),
    [](const ::testing::TestParamInfo<TQuietCase>& i) { return std::string(i.param.Name); });

// The ends of conversions that cannot interrupt, on an input that stands
// still, pass within quiet stretches. As the run loop does, one rig's ADC
// ticks only where QuietTicks says it must and is brought forward with
// Advance (in two goes) before each change from outside; the other ticks
// every cycle. Both hold the same state after every change and at the end,
// and the ends were quiet (or, where they cannot be, ticked).
struct TQuietEndCase {
    const char* Name;
    std::uint8_t Adcsr;
    std::uint8_t Admux;
    bool First;
    // The input pin: a port output (DDRA bit 0), and the changes from
    // outside every Every cycles: a new input value or port level, ADIF
    // cleared, ADLAR flipped.
    bool Output;
    int MaxLoudTicks;
};

void PrintTo(const TQuietEndCase& c, std::ostream* os) { *os << c.Name; }

class AdcQuietEnds : public ::testing::TestWithParam<TQuietEndCase> {};

TEST_P(AdcQuietEnds, AdvanceThroughEndsEqualsTicks)
{
    constexpr std::uint32_t PORTA = 0x3B, DDRA = 0x3A;
    constexpr int Cycles = 6000, Every = 700;
    const TQuietEndCase& c = GetParam();
    TMachineRig exact, lazy;
    for (TMachineRig* r : {&exact, &lazy}) {
        r->Models.ADC.FirstConversion = c.First;
        r->Models.Pins.SetPinAnalog(r->Models.ADC.ChannelPins[0], 300);
        r->Data(DDRA) = c.Output ? 1 : 0;
        r->Data(ADMUX) = c.Admux;
        r->Data(ADCSR) = c.Adcsr;
    }
    TADCModel& adc = lazy.Models.ADC;
    std::int64_t quiet = adc.QuietTicks(), owed = 0;
    int loud = 0;
    const auto catchUp = [&] {
        if (owed > 0) {
            const std::int64_t part = owed / 2 + 1;
            adc.Advance(std::min(part, owed));
            if (part < owed)
                adc.Advance(owed - part);
        }
        owed = 0;
    };
    int ends = 0;
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        if (cycle > 0 && cycle % Every == 0) {
            catchUp();
            ASSERT_EQ(AdcState(exact), AdcState(lazy)) << "before the change at cycle " << cycle;
            const int change = cycle / Every;
            for (TMachineRig* r : {&exact, &lazy}) {
                if (change % 3 == 0)
                    r->Data(ADMUX) ^= ADLAR;
                else if (change % 3 == 1)
                    r->Data(ADCSR) &= static_cast<std::uint8_t>(~ADIF);
                else if (c.Output)
                    r->Data(PORTA) ^= 1;
                else
                    r->Models.Pins.SetPinAnalog(r->Models.ADC.ChannelPins[0], 300 + 50 * change);
            }
            quiet = adc.QuietTicks();
        }
        const std::uint8_t flags = exact.Data(ADCSR);
        exact.Tick();
        ends += !(flags & ADIF) && (exact.Data(ADCSR) & ADIF);
        for (TPeripheralModel* p : lazy.Machine.Peripherals())
            if (p != &adc && p->Ticks())
                p->Tick();
        if (quiet > 0) {
            ++owed;
            --quiet;
        } else {
            catchUp();
            adc.Tick();
            ++loud;
            quiet = adc.QuietTicks();
        }
    }
    catchUp();
    EXPECT_EQ(AdcState(exact), AdcState(lazy)) << "at the end";
    EXPECT_EQ(exact.Chip.Model.SRAM.Data, lazy.Chip.Model.SRAM.Data);
    EXPECT_GE(ends, 1);
    EXPECT_LE(loud, c.MaxLoudTicks) << "the quiet stretches are that long";
    // ADIF that can interrupt: every end is ticked.
    if (c.Adcsr & 0x08) {
        EXPECT_GE(loud, ends);
    }
}

const TQuietEndCase QuietEndCases[] = {
    {"FreeRunning", ADEN | ADSC | ADFR | 2, 0, false, false, 6},
    {"FreeRunningLeftAdjusted", ADEN | ADSC | ADFR | 1, ADLAR, false, false, 6},
    {"FreeRunningAfterAFirstConversion", ADEN | ADSC | ADFR | 3, 0, true, false, 6},
    {"SingleConversion", ADEN | ADSC | 2, 0, false, false, 2},
    {"FreeRunningOnAPortOutput", ADEN | ADSC | ADFR | 2, 0, false, true, 12},
    {"InterruptEnabled", ADEN | ADSC | ADFR | 0x08 | 2, 0, false, false, 400},
};

INSTANTIATE_TEST_SUITE_P(ADC, AdcQuietEnds, ::testing::ValuesIn(QuietEndCases),
    [](const ::testing::TestParamInfo<TQuietEndCase>& i) { return std::string(i.param.Name); });

TEST(ADC, ChipWithoutAdcDoesNotTick)
{
    TMachineRig r("AT90S2313");
    ASSERT_TRUE(r.Chip.Loaded());
    EXPECT_FALSE(r.Models.ADC.Available);
    EXPECT_FALSE(r.Models.ADC.Ticks());
    EXPECT_EQ(r.Models.ADC.SampleInput(), 0);
}

// ---------------------------------------------------------------- comparator

struct TComparatorCase {
    const char* Name;
    std::uint8_t Acsr;
    std::int32_t Positive, Negative;
    bool PrevOutput;
    bool Aco, Aci;
};

void PrintTo(const TComparatorCase& c, std::ostream* os) { *os << c.Name; }

class Comparator : public ::testing::TestWithParam<TComparatorCase> {};

TEST_P(Comparator, AfterTheNextInstruction)
{
    const TComparatorCase& c = GetParam();
    TMachineRig r;
    r.SetupNops();
    TAnalogComparatorModel& ac = r.Models.AnalogComparator;
    ASSERT_TRUE(ac.LooksAfterStep());
    ac.PrevOutput = c.PrevOutput;
    r.Models.Pins.SetPinAnalog(ac.PositivePin, c.Positive);
    r.Models.Pins.SetPinAnalog(ac.NegativePin, c.Negative);
    r.Data(ACSR) = c.Acsr;
    r.Machine.Step();
    EXPECT_EQ((r.Data(ACSR) & ACO) != 0, c.Aco);
    EXPECT_EQ((r.Data(ACSR) & ACI) != 0, c.Aci);
}

const TComparatorCase ComparatorCases[] = {
    {"EqualInputsGiveZero", 0, 600, 600, false, false, false},
    {"ToggleModeFlagsARise", 0, 601, 600, false, true, true},
    {"ToggleModeFlagsAFall", 0, 600, 601, true, false, true},
    {"NoneModeNeverFlags", 1, 601, 600, false, true, false},
    {"FallingModeIgnoresARise", 2, 601, 600, false, true, false},
    {"FallingModeFlagsAFall", 2, 0, 1, true, false, true},
    {"RisingModeFlagsARise", 3, 601, 600, false, true, true},
    {"RisingModeIgnoresAFall", 3, 0, 1, true, false, false},
    {"NoChangeNoFlag", 0, 601, 600, true, true, false},
    {"DisabledKeepsTheOutput", ACD, 601, 600, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(AnalogComparator, Comparator, ::testing::ValuesIn(ComparatorCases),
    [](const ::testing::TestParamInfo<TComparatorCase>& i) { return std::string(i.param.Name); });

TEST(AnalogComparator, DisabledFollowsTheInputsOnlyWhenAskedToCompare)
{
    TMachineRig r;
    r.SetupNops();
    TAnalogComparatorModel& ac = r.Models.AnalogComparator;
    r.Data(ACSR) = ACD;
    r.Models.Pins.SetPinAnalog(ac.PositivePin, 1000);
    r.Models.Pins.SetPinAnalog(ac.NegativePin, 10);
    r.Machine.Step();
    EXPECT_EQ(r.Data(ACSR) & ACO, 0);
    ac.CompareInputs(); // what the window's refresh does
    EXPECT_NE(r.Data(ACSR) & ACO, 0);
    EXPECT_EQ(r.Data(ACSR) & ACI, 0);
}

TEST(AnalogComparator, PreviousOutputSurvivesTheReset)
{
    TMachineRig r;
    r.SetupNops();
    TAnalogComparatorModel& ac = r.Models.AnalogComparator;
    r.Models.Pins.SetPinAnalog(ac.PositivePin, 700);
    r.Models.Pins.SetPinAnalog(ac.NegativePin, 100);
    r.Machine.Step();
    ASSERT_TRUE(ac.PrevOutput);
    r.Machine.Reset();
    r.Machine.Step();
    EXPECT_EQ(r.Data(ACSR) & ACI, 0) << "no change against the output before the reset";
}

// ---------------------------------------------------------------- the example

TEST(AdcReading, ShowsTheInputOnPortBAfterTheConversionTime)
{
    const TExample e = ReadExample("AdcReading");
    TTempDir dir;
    std::filesystem::copy(ExamplesFolder() + "/AdcReading", dir.Path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    TCompilerRig compiler;
    ASSERT_TRUE(compiler.Load(e.Chip));
    compiler.OpenProject(dir.File(e.Pages.front().FileName));
    ASSERT_EQ(compiler.Run(), "");

    TMachineRig r(e.Chip);
    r.Setup(compiler.Words());
    const std::int32_t pin = r.Models.ADC.ChannelPins[0];
    constexpr std::uint32_t PORTB = 0x38;
    // The program divides the clock by 32: a conversion takes 13 ADC
    // clocks, the first after switching on 25, each started at the next
    // ADC clock after ADSC is set.
    constexpr std::int64_t Clock = 32;
    std::int64_t started = -1;
    std::vector<std::int64_t> lengths;
    // One instruction, with the start and the end of a conversion noted.
    auto step = [&] {
        const bool busy = r.Data(ADCSR) & ADSC;
        r.Machine.Step();
        const bool now = r.Data(ADCSR) & ADSC;
        if (!busy && now)
            started = r.Machine.CPU.CycleCounter;
        if (busy && !now)
            lengths.push_back(r.Machine.CPU.CycleCounter - started);
    };
    for (const std::int32_t input : {0x2C0, 0x0FF, 0x3FF, 0x155}) {
        r.Models.Pins.SetPinAnalog(pin, input);
        // Two conversions: the one running holds the old input.
        const std::size_t done = lengths.size() + 2;
        while (lengths.size() < done) {
            step();
            ASSERT_LT(r.Machine.CPU.CycleCounter, 100000);
        }
        // The loop copies ADCH out within a few instructions.
        for (int i = 0; i < 6; ++i)
            step();
        EXPECT_EQ(r.Data(PORTB), input >> 2) << "input 0x" << std::hex << input;
    }
    ASSERT_EQ(lengths.size(), 8u);
    EXPECT_GT(lengths[0], 25 * Clock);
    EXPECT_LE(lengths[0], 26 * Clock + 2);
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        EXPECT_GT(lengths[i], 13 * Clock) << i;
        EXPECT_LE(lengths[i], 14 * Clock + 2) << i;
    }
}

} // namespace
