// The ADC's noise canceler: on the chips with an ADC noise reduction sleep
// mode, a program that enables the converter and its interrupt and sleeps
// in that mode or idle gets a conversion started, whose interrupt wakes
// the core with the input's value in ADCL:ADCH; in power-down, with the
// converter off, and on the chips without that mode, the core sleeps on.

#include "MachineRig.h"
#include "support/AllModels.h"
#include "support/AvrWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum class TMode { Idle = 0, AdcNoiseReduction = 1, PowerDown = 2 };

struct TSleepStartCase {
    const char* Name;
    const char* Chip;
    TMode Mode;
    bool Enabled; // ADEN set before the sleep
    bool Starts;
};

void PrintTo(const TSleepStartCase& c, std::ostream* os) { *os << c.Name; }

class AdcSleepStart : public ::testing::TestWithParam<TSleepStartCase> {};

TEST_P(AdcSleepStart, StartsAConversionWhoseInterruptWakesTheCore)
{
    const TSleepStartCase& c = GetParam();
    TMachineRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const TWComponents& m = r.Model;
    auto bit = [&m](const char* name) {
        const std::int32_t b = m.FindIOBitExact(name);
        return b < 0 ? nullptr : &m.IOBits[b];
    };
    const TIOBitRecord* aden = bit("ADEN");
    const TIOBitRecord* adie = bit("ADIE");
    const TIOBitRecord* adps0 = bit("ADPS0");
    const TIOBitRecord* se = bit("SE");
    ASSERT_TRUE(aden && adie && adps0 && se);
    ASSERT_EQ(adie->Register, aden->Register);
    const TIOBitRecord* sm = bit("SM");
    const TIOBitRecord* sm0 = bit("SM0");
    const TIOBitRecord* sm1 = bit("SM1");
    unsigned mcucr = 1u << se->Bit;
    const int mode = static_cast<int>(c.Mode);
    if (sm) {
        ASSERT_NE(c.Mode, TMode::AdcNoiseReduction);
        mcucr |= (mode == 2 ? 1u : 0u) << sm->Bit;
    } else {
        ASSERT_TRUE(sm0 && sm1);
        mcucr |= ((mode & 1u) << sm0->Bit) | (((mode >> 1) & 1u) << sm1->Bit);
    }
    const unsigned adcsr = (c.Enabled ? 1u << aden->Bit : 0u) | 1u << adie->Bit | 1u << adps0->Bit;

    std::uint32_t main = 2;
    for (std::int32_t i = 0; i < m.Interrupts.GetCount(); ++i)
        main = std::max<std::uint32_t>(main, m.Interrupts[i].Vector + 2);
    std::vector<std::uint16_t> words(main, 0x9518); // RETI
    words[0] = static_cast<std::uint16_t>(0xC000 | ((main - 1) & 0x0FFF)); // RJMP main
    for (const std::uint16_t w : {Ldi(16, adcsr), Out(aden->Register, 16), Ldi(16, mcucr), Out(se->Register, 16),
             std::uint16_t{0x9478}, std::uint16_t{0x9588}}) // SEI, SLEEP
        words.push_back(w);
    const std::uint32_t after = static_cast<std::uint32_t>(words.size());
    words.push_back(0xCFFF); // RJMP .
    r.SetupNops(words, 0);
    r.Models.Get<TPinModel>().SetPinAnalog(r.Models.Get<TADCModel>().ChannelPins[0], 0x2A5);

    TMachine::TRun run;
    run.MaxSteps = 1 << 30;
    run.CycleLimit = 20000;
    r.Machine.Run(run);
    const TIOWordRef& result = r.Models.Get<TADCModel>().Result;
    ASSERT_GE(result.Low, 0);
    ASSERT_GE(result.High, 0);
    auto value = [&] { return r.Data(result.Low) | r.Data(result.High) << 8; };
    if (c.Starts) {
        EXPECT_EQ(r.Machine.Interrupts.Entries, 1);
        EXPECT_FALSE(r.Machine.CPU.Sleeping);
        EXPECT_EQ(r.Machine.CPU.PC, after);
        EXPECT_EQ(value(), 0x2A5);
    } else {
        EXPECT_EQ(r.Machine.Interrupts.Entries, 0);
        EXPECT_TRUE(r.Machine.CPU.Sleeping);
        EXPECT_EQ(value(), 0);
    }
}

const TSleepStartCase SleepStartCases[] = {
    {"Atmega163AdcNoiseReduction", "ATmega163", TMode::AdcNoiseReduction, true, true},
    {"Atmega163Idle", "ATmega163", TMode::Idle, true, true},
    {"Atmega163PowerDown", "ATmega163", TMode::PowerDown, true, false},
    {"Atmega163AdcOff", "ATmega163", TMode::AdcNoiseReduction, false, false},
    {"Attiny15AdcNoiseReduction", "ATtiny15", TMode::AdcNoiseReduction, true, true},
    {"Attiny15Idle", "ATtiny15", TMode::Idle, true, true},
    {"Attiny15PowerDown", "ATtiny15", TMode::PowerDown, true, false},
    // The chips whose sleep modes have no ADC noise reduction.
    {"At90s8535Idle", "AT90S8535", TMode::Idle, true, false},
    {"At90s4433Idle", "AT90S4433", TMode::Idle, true, false},
    {"Atmega103Idle", "ATmega103", TMode::Idle, true, false},
};

INSTANTIATE_TEST_SUITE_P(Chips, AdcSleepStart, ::testing::ValuesIn(SleepStartCases),
    [](const ::testing::TestParamInfo<TSleepStartCase>& i) { return std::string(i.param.Name); });

} // namespace
