// The ADC and the external interrupts against simavr's ATmega16, whose
// ADC and external interrupts have the ATmega163's registers at the same
// places: avr-gcc-built programs run on the whole simulated machine of the
// ATmega163 and on simavr, with the same analog input and the same pin
// levels driven at the same cycles, end in the same registers, SRAM and
// cycle count, or in the difference that the chips' data sheets explain,
// which the case's row records.

#include "MachineRig.h"
#include "support/AvrTools.h"
#include "support/Simavr.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const Prelude = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>
#define END() __asm__ volatile("cli\n\tsleep")
)";

// A pin driven from outside from a cycle on.
struct TDrive {
    std::int64_t Cycle;
    char Port;
    int Bit;
    bool Level;
};

struct TPeripheralCase {
    const char* Name;
    const char* Source;
    std::vector<TDrive> Drives;
    // On ADC0, -1 for none; simavr gets it in millivolts against 5 V.
    std::int32_t Analog = -1;
    // Ours minus simavr's, with the reason.
    std::int64_t CycleDifference = 0;
    const char* Why = "";
    // SRAM bytes that differ by the same reason: {address, ours, simavr's}.
    std::vector<std::array<std::uint32_t, 3>> DataDifferences = {};
};

void PrintTo(const TPeripheralCase& c, std::ostream* os) { *os << c.Name; }

std::string Hex2(unsigned v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

// Each conversion starts at the ADC clock after ADSC is set (the
// prescaler runs from ADEN on, as the data sheets draw it); simavr counts
// the conversion from the write.
constexpr const char* AdcStart = "the conversion starts at the next ADC clock";
// The model sees a pin's change at the next clock cycle, during the next
// instruction, as the chips synchronise their INT pins to the clock; simavr
// flags it at the change itself, one instruction earlier.
constexpr const char* PinSeenNextCycle = "the pin's change is seen at the next cycle";

// The drives begin at the pin's idle level: a pin that goes low while its
// sense field is still 0 (the low level) makes simavr enter the interrupt
// again and again after the program has chosen an edge.
const TPeripheralCase Cases[] = {
    {"AdcThreeSingleConversions", R"(
volatile uint16_t result[3], spins[3];
int main(void) {
    ADMUX = _BV(REFS0);
    for (uint8_t i = 0; i < 3; i++) {
        ADCSR = _BV(ADEN) | _BV(ADSC) | _BV(ADPS2) | _BV(ADPS0);
        uint16_t n = 0;
        while (ADCSR & _BV(ADSC))
            n++;
        result[i] = ADC;
        spins[i] = n;
    }
    END();
})", {}, 512, 72, AdcStart,
        // The busy loops spin 6, 5 and 1 times more (r20: the last count).
        {{20, 0x46, 0x45}, {0x60, 0x8B, 0x85}, {0x62, 0x4A, 0x45}, {0x64, 0x46, 0x45}}},
    {"AdcInterrupt", R"(
volatile uint16_t result;
volatile uint8_t done;
ISR(ADC_vect) { result = ADC; done = 1; }
int main(void) {
    ADMUX = _BV(REFS0) | _BV(ADLAR);
    ADCSR = _BV(ADEN) | _BV(ADIE) | _BV(ADSC) | _BV(ADPS1);
    sei();
    uint16_t n = 0;
    while (!done)
        n++;
    result += n;
    END();
})", {}, 700, 12, AdcStart,
        // One spin more; the stack's leftover is the interrupted address.
        {{18, 0x0D, 0x0C}, {24, 0x0D, 0x0C}, {0x61, 0x0D, 0x0C}, {0x45D, 0x5B, 0x56}}},
    {"Int0FallingEdge", R"(
volatile uint16_t n, at;
volatile uint8_t done;
ISR(INT0_vect) { at = n; done++; }
int main(void) {
    MCUCR = _BV(ISC01);
    GIMSK = _BV(INT0);
    sei();
    while (!done)
        n++;
    END();
})", {{0, 'D', 2, true}, {3000, 'D', 2, false}}, -1, 4, PinSeenNextCycle},
    {"Int1RisingEdge", R"(
volatile uint16_t n, at;
volatile uint8_t done;
ISR(INT1_vect) { at = n; done++; }
int main(void) {
    MCUCR = _BV(ISC11) | _BV(ISC10);
    GIMSK = _BV(INT1);
    sei();
    while (!done)
        n++;
    END();
})", {{0, 'D', 3, true}, {500, 'D', 3, false}, {2500, 'D', 3, true}}, -1, 4, PinSeenNextCycle},
    {"Int1LowLevelWhileHeldLow", R"(
volatile uint16_t n, entries;
ISR(INT1_vect) { entries++; }
int main(void) {
    GIMSK = _BV(INT1);
    sei();
    while (n < 1500)
        n++;
    END();
})", {{0, 'D', 3, true}, {2000, 'D', 3, false}, {2600, 'D', 3, true}}, -1, 56, PinSeenNextCycle,
        // 14 entries both; the stack's leftovers are interrupted addresses.
        {{0x458, 0x68, 0x69}, {0x459, 0x20, 0x2D}, {0x45D, 0x54, 0x57}}},
    {"Int0AnyChange", R"(
volatile uint16_t n, entries;
ISR(INT0_vect) { entries++; }
int main(void) {
    MCUCR = _BV(ISC00);
    GIMSK = _BV(INT0);
    sei();
    while (n < 1500)
        n++;
    END();
})", {{0, 'D', 2, true}, {2000, 'D', 2, false}, {3000, 'D', 2, true}, {4000, 'D', 2, false}}, -1, 12,
        PinSeenNextCycle, {{0x457, 0xFA, 0x00}, {0x458, 0xCB, 0xCC}, {0x459, 0x35, 0x20}, {0x45D, 0x5A, 0x62}}},
};

class PeripheralSimavr : public ::testing::TestWithParam<TPeripheralCase> {};

TEST_P(PeripheralSimavr, EndInTheSameState)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TPeripheralCase& c = GetParam();
    const TAvrBuild build = BuildAvr("t.c", std::string(Prelude) + c.Source, "atmega163", {"-Os", "-std=gnu99"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    constexpr std::int64_t Limit = 2000000;

    TMachineRig ours;
    ASSERT_TRUE(ours.Chip.Loaded());
    ours.SetupImage(build.Flash);
    if (c.Analog >= 0)
        ours.Models.Get<TPinModel>().SetPinAnalog(ours.Models.Get<TADCModel>().ChannelPins[0], c.Analog);
    std::size_t next = 0;
    bool slept = false;
    while (ours.Machine.CPU.CycleCounter < Limit && !slept) {
        for (; next < c.Drives.size() && c.Drives[next].Cycle <= ours.Machine.CPU.CycleCounter; ++next) {
            const std::string pin = std::string("P") + c.Drives[next].Port + std::to_string(c.Drives[next].Bit);
            ours.Models.Get<TPinModel>().SetPinLevel(ours.PinOf(pin.c_str()), c.Drives[next].Level);
        }
        ours.Machine.Step();
        slept = ours.Machine.SleptWithInterruptsOff();
    }
    ASSERT_TRUE(slept) << "ours ran into the limit";

    TSimavr sim("atmega16");
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    if (c.Analog >= 0)
        // simavr converts millivolts times 1023 by 5000, rounding down.
        sim.SetAdcInput(0, (static_cast<std::uint32_t>(c.Analog) * 5000 + 1022) / 1023);
    next = 0;
    bool running = true;
    while (running && sim.Cycles() < static_cast<std::uint64_t>(Limit)) {
        for (; next < c.Drives.size() && c.Drives[next].Cycle <= static_cast<std::int64_t>(sim.Cycles()); ++next)
            sim.SetPin(c.Drives[next].Port, c.Drives[next].Bit, c.Drives[next].Level);
        running = sim.Step();
    }
    ASSERT_TRUE(sim.SleptWithInterruptsOff()) << "simavr ran into the limit";
    const TSimavrState s = sim.State();

    const TCPU& cpu = ours.Machine.CPU;
    EXPECT_EQ(cpu.CycleCounter - static_cast<std::int64_t>(s.Cycles), c.CycleDifference) << c.Why;
    EXPECT_EQ(cpu.PC, s.Pc);
    EXPECT_EQ(cpu.GetSP(), s.Sp);
    EXPECT_EQ(Hex2(cpu.GetSREG()), Hex2(s.Sreg));
    const std::vector<std::uint8_t>& data = ours.Chip.Model.SRAM.Data;
    std::vector<std::uint8_t> expected(s.Data.begin(), s.Data.end());
    for (const auto& [address, mine, theirs] : c.DataDifferences) {
        ASSERT_LT(address, expected.size());
        EXPECT_EQ(Hex2(expected[address]), Hex2(theirs)) << "simavr at 0x" << std::hex << address;
        expected[address] = static_cast<std::uint8_t>(mine);
    }
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(Hex2(data[static_cast<std::size_t>(r)]), Hex2(expected[static_cast<std::size_t>(r)])) << "r" << r;
    for (std::size_t a = 0x60; a < data.size(); ++a)
        EXPECT_EQ(Hex2(data[a]), Hex2(expected.at(a))) << "SRAM 0x" << std::hex << a;
}

INSTANTIATE_TEST_SUITE_P(ATmega16, PeripheralSimavr, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<TPeripheralCase>& i) { return std::string(i.param.Name); });

} // namespace
