// The ADC and the analog comparator on the ATmega163, cycle by cycle and
// instruction by instruction: the prescaler and the conversion's clocks,
// the first conversion's length, sampling at the start, left adjustment,
// free running, switching off, the counting in one go held to the rule of
// one cycle, the comparator's strict comparison and its interrupt modes.

#include "MachineRig.h"
#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/AllModels.h"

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
    TADCModel& adc = r.Models.Get<TADCModel>();
    ASSERT_TRUE(adc.Available);
    adc.FirstConversion = c.First;
    r.Data(ADMUX) = c.Admux;
    r.Models.Get<TPinModel>().SetPinAnalog(adc.ChannelPins[static_cast<std::size_t>(c.Admux & 7)], c.Input);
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
    const std::int32_t pin = r.Models.Get<TADCModel>().ChannelPins[0];
    r.Models.Get<TADCModel>().FirstConversion = false;
    r.Models.Get<TPinModel>().SetPinAnalog(pin, 300);
    r.Data(ADCSR) = ADEN | ADSC | 1;
    r.Tick();
    r.Tick(); // the starting clock
    r.Models.Get<TPinModel>().SetPinAnalog(pin, 900);
    ASSERT_GT(r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; }), 0);
    EXPECT_EQ(r.Data(ADCH) * 256 + r.Data(ADCL), 300);
}

TEST(ADC, FreeRunningResultsFollowEvery13ClocksWithTheInputAtThePreviousResult)
{
    TMachineRig r;
    const std::int32_t pin = r.Models.Get<TADCModel>().ChannelPins[0];
    r.Models.Get<TADCModel>().FirstConversion = false;
    r.Models.Get<TPinModel>().SetPinAnalog(pin, 100);
    r.Data(ADCSR) = ADEN | ADSC | ADFR | 1;
    std::string seen;
    for (const std::int32_t next : {200, 300, 400}) {
        const int cycles = r.TicksUntil([&] { return (r.Data(ADCSR) & ADIF) != 0; });
        r.Data(ADCSR) &= static_cast<std::uint8_t>(~ADIF);
        seen += std::to_string(cycles) + ":" + std::to_string(r.Data(ADCH) * 256 + r.Data(ADCL)) + " ";
        r.Models.Get<TPinModel>().SetPinAnalog(pin, next);
        EXPECT_NE(r.Data(ADCSR) & ADSC, 0) << "ADSC stays set";
    }
    EXPECT_EQ(seen, "28:100 26:100 26:200 ");
}

TEST(ADC, SwitchingOffDuringAConversionDropsItAndWaitsForAStart)
{
    TMachineRig r;
    TADCModel& adc = r.Models.Get<TADCModel>();
    r.Models.Get<TPinModel>().SetPinAnalog(adc.ChannelPins[0], 500);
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

// The ADC's counting in one go against its rule of one cycle: one rig's
// machine advances every model a cycle at a time, its twin's in stretches
// of many cycles; between the stretches the program's side changes things
// (ADIF taken, the input moved, ADLAR flipped, the input pin's port level
// toggled), and after every stretch both hold the same registers and
// counters.
struct TOneGoCase {
    const char* Name;
    std::uint8_t Adcsr;     // written after the prelude's cycles
    std::uint8_t Admux;
    bool First;             // the next conversion to end is a first one
    int Prelude;            // cycles with ADCSR = PreludeAdcsr before
    std::uint8_t PreludeAdcsr;
    std::int32_t RestartDelay; // set before the prelude
    std::uint32_t FirstPrescaler = 1;
    bool Output = false; // the input pin a port output
};

void PrintTo(const TOneGoCase& c, std::ostream* os) { *os << c.Name; }

class AdcInOneGo : public ::testing::TestWithParam<TOneGoCase> {};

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
    const TADCModel& a = r.Models.Get<TADCModel>();
    return std::to_string(a.PrescalerCount) + " " + std::to_string(a.ClockCount) + " " +
        std::to_string(a.Converting) + " " + std::to_string(a.SampledValue) + " " + std::to_string(a.RestartDelay) +
        " " + std::to_string(a.FirstConversion) + " |" + AdcRegisters(r);
}

TEST_P(AdcInOneGo, EqualsTheCycleRule)
{
    constexpr std::uint32_t PORTA = 0x3B, DDRA = 0x3A;
    const TOneGoCase& c = GetParam();
    TMachineRig cycles, oneGo;
    cycles.Machine.OneCycleAtATime = true;
    std::int32_t input = 100;
    for (TMachineRig* r : {&cycles, &oneGo}) {
        r->Periphery.ADC.SetFirstPrescaler(c.FirstPrescaler);
        r->Models.Get<TADCModel>().FirstConversion = c.First;
        r->Models.Get<TADCModel>().RestartDelay = c.RestartDelay;
        r->Models.Get<TPinModel>().SetPinAnalog(r->Models.Get<TADCModel>().ChannelPins[0], input);
        r->Data(DDRA) = c.Output ? 1 : 0;
        r->Data(ADMUX) = c.Admux;
        r->Data(ADCSR) = c.PreludeAdcsr;
        r->Machine.PassCycles(c.Prelude);
        r->Data(ADCSR) = c.Adcsr;
    }
    ASSERT_EQ(AdcState(cycles), AdcState(oneGo));
    std::uint32_t roll = 12345;
    int ends = 0;
    for (int stretch = 0; stretch < 40; ++stretch) {
        roll = roll * 1103515245u + 12345u;
        const std::int64_t n = 1 + (roll >> 8) % 400;
        const std::uint8_t flags = cycles.Data(ADCSR);
        cycles.Machine.PassCycles(n);
        oneGo.Machine.PassCycles(n);
        ends += !(flags & ADIF) && (cycles.Data(ADCSR) & ADIF);
        ASSERT_EQ(AdcState(cycles), AdcState(oneGo)) << "after stretch " << stretch << " of " << n << " cycles";
        input = (input + 37) % 1024;
        const unsigned change = (roll >> 20) % 4;
        for (TMachineRig* r : {&cycles, &oneGo}) {
            if (change == 0)
                r->Data(ADCSR) &= static_cast<std::uint8_t>(~ADIF);
            else if (change == 1 && c.Output)
                r->Data(PORTA) ^= 1;
            else if (change == 1)
                r->Models.Get<TPinModel>().SetPinAnalog(r->Models.Get<TADCModel>().ChannelPins[0], input);
            else if (change == 2)
                r->Data(ADMUX) ^= ADLAR;
        }
    }
    if ((c.Adcsr & ADEN) && (c.Adcsr & ADSC)) {
        EXPECT_GE(ends, 1);
    }
}

const TOneGoCase OneGoCases[] = {
    {"EnabledIdleCountsThePrescalerForEver", ADEN | 7, 0, false, 0, 0, 0},
    {"SingleConversion", ADEN | ADSC | 2, 0, false, 0, 0, 0},
    {"FirstConversionRunsThroughItsThirteenthClock", ADEN | ADSC | 3, 0, true, 0, 0, 0},
    {"FreeRunning", ADEN | ADSC | ADFR | 1, 0, false, 0, 0, 0},
    {"FreeRunningLeftAdjusted", ADEN | ADSC | ADFR | 1, ADLAR, false, 0, 0, 0},
    {"FreeRunningAfterAFirstConversion", ADEN | ADSC | ADFR | 4, 0, true, 0, 0, 0},
    {"FreeRunningRestartDelayCountsDown", ADEN | ADSC | ADFR | 2, 0, false, 0, 0, 5},
    {"IdleFreeRunningRestartDelayWithoutAStart", ADEN | ADFR | 2, 0, false, 0, 0, 5},
    {"SmallerDividerWhileTheCountIsAboveIt", ADEN | ADSC | ADFR | 1, 0, false, 100, ADEN | ADSC | ADFR | 7, 0},
    {"LargerDividerMidConversion", ADEN | ADSC | 7, 0, false, 9, ADEN | ADSC | 1, 0},
    {"SwitchedOffMidConversion", ADSC | 2, 0, false, 40, ADEN | ADSC | 2, 0},
    {"InvalidPrescalerCodeClocksEveryCycle", ADEN | ADSC | ADFR, 0, false, 0, 0, 0, 0},
    {"FreeRunningOnAPortOutput", ADEN | ADSC | ADFR | 2, 0, false, 0, 0, 0, 1, true},
    {"InterruptEnabled", ADEN | ADSC | ADFR | 0x08 | 2, 0, false, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(ADC, AdcInOneGo, ::testing::ValuesIn(OneGoCases),
    [](const ::testing::TestParamInfo<TOneGoCase>& i) { return std::string(i.param.Name); });

TEST(ADC, ChipWithoutAdcDoesNotTick)
{
    TMachineRig r("AT90S2313");
    ASSERT_TRUE(r.Chip.Loaded());
    EXPECT_FALSE(r.Models.Get<TADCModel>().Available);
    EXPECT_EQ(r.Models.Get<TADCModel>().SampleInput(), 0);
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
    TAnalogComparatorModel& ac = r.Models.Get<TAnalogComparatorModel>();
    ASSERT_TRUE(ac.LooksAtBoundaries());
    ac.PrevOutput = c.PrevOutput;
    r.Models.Get<TPinModel>().SetPinAnalog(ac.PositivePin, c.Positive);
    r.Models.Get<TPinModel>().SetPinAnalog(ac.NegativePin, c.Negative);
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
    TAnalogComparatorModel& ac = r.Models.Get<TAnalogComparatorModel>();
    r.Data(ACSR) = ACD;
    r.Models.Get<TPinModel>().SetPinAnalog(ac.PositivePin, 1000);
    r.Models.Get<TPinModel>().SetPinAnalog(ac.NegativePin, 10);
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
    TAnalogComparatorModel& ac = r.Models.Get<TAnalogComparatorModel>();
    r.Models.Get<TPinModel>().SetPinAnalog(ac.PositivePin, 700);
    r.Models.Get<TPinModel>().SetPinAnalog(ac.NegativePin, 100);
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
    const std::int32_t pin = r.Models.Get<TADCModel>().ChannelPins[0];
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
        r.Models.Get<TPinModel>().SetPinAnalog(pin, input);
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
