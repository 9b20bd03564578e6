// Compiled setter objects configure their peripheral as the data sheet
// says: the words the setter and the template matcher make for the
// ATmega163 run on simavr, whose ATmega16 has the same timer, UART, SPI,
// external-interrupt and watchdog registers and the same pull-up disable
// bit in SFIOR at the same places, and the
// I/O registers simavr holds afterwards are compared with the values the
// data sheet gives for the chosen options.

#include "support/CompilerRig.h"
#include "support/Simavr.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One I/O register after the run: (value & Mask) == Value.
struct TRegisterCheck {
    const char* Name;
    std::uint8_t Io; // I/O address
    std::uint8_t Mask;
    std::uint8_t Value;
};

struct TSimavrCase {
    const char* Name;
    std::vector<TSetterPayload> Objects;
    std::vector<TRegisterCheck> Checks;
    // Words that run after the objects, before the SLEEP that ends the run.
    std::vector<std::uint16_t> After = {};
    // Words that run before the objects.
    std::vector<std::uint16_t> Before = {};
};

// About 262,000 cycles (65 ms at 4 MHz): r25:r24 counted down from 0.
const std::vector<std::uint16_t> Delay = {
    0xE080, // ldi r24, 0
    0xE090, // ldi r25, 0
    0x9701, // sbiw r24, 1
    0xF7F1, // brne .-4
};

void PrintTo(const TSimavrCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TSimavrCase Cases[] = {
    // CS02:0 = 011: clk/64.
    {"Timer0Prescaler", {{skTimer0, Zeros(16, {3})}}, {{"TCCR0", 0x33, 0xFF, 0x03}}},
    // COM1A1:0 = 10 with PWM11:10 = 01: 8-bit PWM, non-inverted output A;
    // CS12:0 = 010: clk/8.
    {"Timer1PwmMode", {{skTimer1, Zeros(16, {2, 2, 0, 1})}},
        {{"TCCR1A", 0x2F, 0xFF, 0x81}, {"TCCR1B", 0x2E, 0xFF, 0x02}}},
    // CTC1 (bit 3 of TCCR1B) with clk/64, input capture on the rising
    // edge with the noise canceller (ICES1 bit 6, ICNC1 bit 7).
    {"Timer1ClearOnCompare", {{skTimer1, Zeros(16, {3, 0, 0, 0, 1, 1, 1})}},
        {{"TCCR1A", 0x2F, 0xFF, 0x00}, {"TCCR1B", 0x2E, 0xFF, 0xCB}}},
    // CTC2 (bit 3) and CS22:0 = 111: clk/1024.
    {"Timer2ClearOnCompare", {{skTimer2, Zeros(16, {7, 0, 0, 0, 1})}}, {{"TCCR2", 0x25, 0xFF, 0x0F}}},
    // UBRR = 281: 25 in UBRR, 1 in UBRRHI's low nibble; RXEN, TXEN and
    // CHR9 (9-bit frames) in UCSRB; U2X (bit 1 of UCSRA).
    {"UARTBaudAndFrame", {{skUART, Zeros(20, {1, 0, 0, 1, 0, 0, 0, 1, 1, 25, 1, 1, 1, 1})}},
        {{"UCSRB", 0x0A, 0xFF, 0x1C}, {"UBRR", 0x09, 0xFF, 25}, {"UBRRHI", 0x20, 0x0F, 0x01},
            {"UCSRA", 0x0B, 0x02, 0x02}}},
    // SPR1:0 = 10 (fosc/64, fosc/32 with SPI2X), MSTR and SPE; SPI2X is
    // bit 0 of SPSR.
    {"SPIRate", {{skSPI, {2, 0, 0, 1, 0, 1, 0, 1}}}, {{"SPCR", 0x0D, 0xFF, 0x52}, {"SPSR", 0x0E, 0x01, 0x01}}},
    {"SPIRateNormalSpeed", {{skSPI, {1, 1, 1, 1, 1, 1, 0, 0}}}, {{"SPCR", 0x0D, 0xFF, 0x7D}, {"SPSR", 0x0E, 0x01, 0x00}}},
    // ISC01:00 = 11 rising edge of INT0, ISC11:10 = 10 falling edge of INT1;
    // INT0 (bit 6) and INT1 (bit 7) enabled in GIMSK.
    {"ExternalInterruptSense", {{skMCUCR, {0, 0, 0, 3, 2, 0, 0, 0, 0}}, {skGIMSK, {3, 0}}},
        {{"MCUCR", 0x35, 0xFF, 0x0B}, {"GIMSK", 0x3B, 0xFF, 0xC0}}},
    // WDP2:0 = 111 (the longest period) and WDE. simavr models the timed
    // sequence of later chips, where a new period needs WDTOE set just
    // before; on the ATmega163 the period may change at any time. So a
    // first object sets WDTOE and WDE, the second, two cycles later, the
    // period: the value is the data sheet's on either, WDTOE cleared.
    {"WatchdogPeriod", {{skWDTCR, {0, 1, 1}}, {skWDTCR, {7, 1, 0}}}, {{"WDTCR", 0x21, 0x1F, 0x0F}}},
    // A running watchdog turned off: WDE reads 0, and with the shortest
    // period (16 ms) the delay after it ends without a watchdog reset
    // (WDRF, bit 3 of MCUCSR, still 0; a reset would also start the
    // program again and never reach the SLEEP). The watchdog is started
    // by words of its own, WDTOE then WDE (simavr takes WDE only in the
    // timed sequence, even to start the watchdog), and runs for a few
    // cycles, so that the object's sequence opens a window of its own.
    {"WatchdogTurnedOff", {{skWDTCR, {0, 0, 1}}}, {{"WDTCR", 0x21, 0x08, 0x00}, {"MCUCSR", 0x34, 0x08, 0x00}}, Delay,
        {
            0xE100, // ldi r16, 1<<WDTOE
            0xBD01, // out WDTCR, r16
            0xE008, // ldi r16, 1<<WDE
            0xBD01, // out WDTCR, r16
            0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // nop
        }},
    // PUD is bit 2 of SFIOR; SFIOR's other bits stay as they were.
    {"PullUpDisable", {{skMCUCR, {0, 0, 1, 0, 0, 0, 0, 0, 0}}}, {{"SFIOR", 0x30, 0xFF, 0x04}, {"MCUCR", 0x35, 0xFF, 0}}},
    {"PullUpEnable", {{skMCUCR, {0, 0, 1, 0, 0, 0, 0, 0, 0}}, {skMCUCR, {0, 0, 0, 2, 0, 0, 0, 0, 0}}},
        {{"SFIOR", 0x30, 0xFF, 0x00}, {"MCUCR", 0x35, 0xFF, 0x02}}},
    // The stack pointer at the end of SRAM, 0x45F.
    {"StackPointer", {{skSP, {}}}, {{"SPL", 0x3D, 0xFF, 0x5F}, {"SPH", 0x3E, 0xFF, 0x04}}},
};

class SetterOnSimavr : public ::testing::TestWithParam<TSimavrCase> {};

TEST_P(SetterOnSimavr, RegistersHoldTheDataSheetValues)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev is not installed";
    const TSimavrCase& c = GetParam();
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    std::vector<std::uint16_t> words = c.Before;
    const std::vector<std::uint16_t> objects = rig.CompileSetters(c.Objects);
    ASSERT_FALSE(objects.empty());
    words.insert(words.end(), objects.begin(), objects.end());
    words.insert(words.end(), c.After.begin(), c.After.end());
    words.push_back(0x9588); // SLEEP with interrupts off ends the run

    TSimavr sim("atmega16", 4000000);
    ASSERT_TRUE(sim.Ok());
    sim.LoadWords(words);
    ASSERT_TRUE(sim.RunUntilSleep(1000000));
    for (const TRegisterCheck& check : c.Checks)
        EXPECT_EQ(sim.Data(static_cast<std::uint16_t>(0x20 + check.Io)) & check.Mask, check.Value) << check.Name;
}

INSTANTIATE_TEST_SUITE_P(ATmega163, SetterOnSimavr, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<TSimavrCase>& info) { return std::string(info.param.Name); });

} // namespace
