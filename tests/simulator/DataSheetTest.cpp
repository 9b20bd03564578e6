// What the data sheets say a program sees, on avr-gcc-built programs run
// the debugger's way (runs of the whole machine): the watchdog's period
// following its prescaler, the reset flags, pull-ups, the SPI master's SS
// pulled up, and what wakes the chip from power-down. The programs keep
// what they see in a block of SRAM that the start-up code does not clear.

#include "support/ChipMachineRig.h"

#include "support/TempDir.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The results' block: byte 0 counts the program's starts.
constexpr std::uint32_t Results = 0x300;

const char* const Prologue = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>
#define R(i) (*(volatile unsigned char*)(0x300 + (i)))
)";

class TRig : public TChipMachineRig {
public:
    // Runs of the machine until the total cycles reach the limit, the
    // outside set at the given cycles.
    void RunTo(std::int64_t cycles)
    {
        TMachine::TRun run;
        run.MaxSteps = std::numeric_limits<std::int64_t>::max();
        run.CycleLimit = cycles;
        Machine.Run(run);
    }
    std::uint8_t Result(std::uint32_t i) { return Data(Results + i); }
    std::int32_t PinOf(const char* portName) { return Models.Get<TPinModel>().FindBySecondName(portName); }
};

struct TDataSheetCase {
    const char* Name;
    const char* Source; // after the prologue
    // The outside world and the checks, on the loaded machine.
    std::function<void(TRig&)> Check;
};
void PrintTo(const TDataSheetCase& c, std::ostream* os) { *os << c.Name; }

class DataSheet : public ::testing::TestWithParam<TDataSheetCase> {};

TEST_P(DataSheet, TheProgramSeesWhatTheChipShows)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TDataSheetCase& c = GetParam();
    const TAvrBuild build = BuildAvr("t.c", std::string(Prologue) + c.Source, "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TRig r;
    ASSERT_TRUE(r.Chip.Loaded()) << r.Error;
    r.LoadImage(build.Flash);
    c.Check(r);
}

// ATmega163: MCUSR's PORF 0x01, EXTRF 0x02, WDRF 0x08; SPCR's MSTR 0x10,
// SPSR's SPIF 0x80; SS = PB4, INT0 = PD2.
const TDataSheetCase DataSheetCases[] = {
    // WDP written with WDE: the 128K-cycle time-out (about 0.12 s at the
    // watchdog's oscillator), not the 16K one that WDP = 0 would give. In
    // 0.3 s two resets, not eighteen; the flags of each start kept.
    {"WatchdogPeriodFollowsThePrescalerAndResetFlags", R"(
int main(void)
{
    unsigned char n = R(0);
    if (n > 30)
        n = 0;
    R(1 + n) = MCUSR;
    MCUSR = 0;
    R(0) = n + 1;
    wdt_enable(WDTO_120MS);
    for (;;) {
    }
}
)",
        [](TRig& r) {
            r.RunTo(static_cast<std::int64_t>(r.Processor.ClockHz() * 0.3));
            EXPECT_EQ(int(r.Result(0)), 3) << "starts in 0.3 s";
            EXPECT_EQ(int(r.Result(1)), 0x01) << "power-on";
            EXPECT_EQ(int(r.Result(2)), 0x08) << "after the first time-out";
            EXPECT_EQ(int(r.Result(3)), 0x08) << "after the second";
            r.Machine.Reset(TMachine::TResetKind::External);
            r.RunTo(r.Machine.TotalCycles() + 1000);
            EXPECT_EQ(int(r.Result(4)), 0x02) << "after an external reset";
        }},
    // An input that nothing drives, its PORT bit 1: the pull-up reads 1.
    {"PullUpsReadHigh", R"(
int main(void)
{
    DDRB = 0;
    PORTB = 0xFF;
    __asm__ __volatile__("nop");
    R(1) = PINB;
    cli();
    sleep_enable();
    sleep_cpu();
}
)",
        [](TRig& r) {
            r.RunTo(10000);
            EXPECT_EQ(int(r.Result(1)), 0xFF);
            TPinState pb0;
            r.Models.Get<TPinModel>().GetPin(r.PinOf("PB0"), pb0);
            EXPECT_EQ(int(pb0.Level), 1) << "the pins window shows the pulled-up level";
        }},
    // SS an input pulled up, nothing attached: the master stays master;
    // driven low from outside it becomes a slave with SPIF.
    {"SpiMasterKeepsMstrWithSsPulledUp", R"(
int main(void)
{
    DDRB = 0xA0;
    PORTB = 0x10;
    SPCR = (1 << SPE) | (1 << MSTR);
    for (unsigned char i = 0; i < 100; ++i)
        R(1) = SPCR;
    for (;;)
        R(2) = SPCR, R(3) = SPSR;
}
)",
        [](TRig& r) {
            r.RunTo(20000);
            EXPECT_EQ(r.Result(1) & 0x10, 0x10);
            EXPECT_EQ(r.Result(2) & 0x10, 0x10);
            r.Models.Get<TPinModel>().SetPinLevel(r.PinOf("PB4"), false);
            r.RunTo(r.Machine.TotalCycles() + 1000);
            EXPECT_EQ(r.Result(2) & 0x10, 0);
            EXPECT_EQ(r.Result(3) & 0x80, 0x80);
        }},
    // Power-down: an INT0 edge and Timer0 do not wake the chip, a low
    // level on INT0 does.
    {"PowerDownWakesOnlyOnALowLevel", R"(
ISR(INT0_vect) { ++R(1); GIMSK = 0; }
ISR(TIMER0_OVF_vect) { ++R(2); }
int main(void)
{
    MCUCR = (1 << ISC01) | (1 << ISC00);
    GIMSK = 1 << INT0;
    TCCR0 = 1;
    TIMSK = 1 << TOIE0;
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    sei();
    sleep_mode();
    R(3) = 1;
    cli();
    sleep_enable();
    sleep_cpu();
}
)",
        [](TRig& r) {
            const std::int32_t int0 = r.PinOf("PD2");
            r.Models.Get<TPinModel>().SetPinLevel(int0, false);
            r.RunTo(5000);
            r.Models.Get<TPinModel>().SetPinLevel(int0, true);
            r.RunTo(10000);
            r.Models.Get<TPinModel>().SetPinLevel(int0, false);
            r.RunTo(15000);
            r.Models.Get<TPinModel>().SetPinLevel(int0, true);
            r.RunTo(20000);
            EXPECT_TRUE(r.Machine.CPU.Sleeping) << "rising edges do not wake it";
            EXPECT_EQ(int(r.Result(1)), 0);
            EXPECT_EQ(int(r.Result(2)), 0) << "Timer0 does not run or wake it";
            EXPECT_EQ(int(r.Result(3)), 0);
            // The level interrupt: MCUCR's ISC0 = 0 only after a wake, so
            // set it from outside as a window would.
            r.Data(0x55) = static_cast<std::uint8_t>(r.Data(0x55) & ~0x03);
            r.Models.Get<TPinModel>().SetPinLevel(int0, false);
            r.RunTo(25000);
            EXPECT_EQ(int(r.Result(1)), 1) << "a low level wakes it";
            EXPECT_EQ(int(r.Result(3)), 1);
        }},
    // Idle: Timer0's overflow wakes the chip.
    {"IdleWakesOnTimer0", R"(
ISR(TIMER0_OVF_vect) { ++R(2); TIMSK = 0; }
int main(void)
{
    TCCR0 = 1;
    TIMSK = 1 << TOIE0;
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
    sleep_mode();
    R(3) = 1;
    cli();
    sleep_enable();
    sleep_cpu();
}
)",
        [](TRig& r) {
            r.RunTo(5000);
            EXPECT_EQ(int(r.Result(2)), 1);
            EXPECT_EQ(int(r.Result(3)), 1);
        }},
};

INSTANTIATE_TEST_SUITE_P(Programs, DataSheet, ::testing::ValuesIn(DataSheetCases),
    [](const ::testing::TestParamInfo<TDataSheetCase>& i) { return std::string(i.param.Name); });

// simrun --machine on a program the watchdog resets again and again ends
// at the cycle limit, the count covering every start.
TEST(SimrunMachine, AProgramTheWatchdogKeepsResettingEndsAtTheLimit)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const std::string simrun = std::string(TRELMIX_PROGRAM_DIR) + "/simrun";
    if (!std::filesystem::exists(simrun))
        GTEST_SKIP() << "simrun not built";
    const TAvrBuild build = BuildAvr("t.c", std::string(Prologue) + R"(
int main(void)
{
    wdt_enable(WDTO_15MS);
    for (;;) {
    }
}
)",
        "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TTempDir dir;
    const std::string hex = dir.File("wdt.hex");
    std::ofstream(hex) << build.Hex;
    std::string out;
    FILE* p = ::popen((simrun + " --machine ATmega163 " + hex + " 2000000").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    const std::size_t at = out.find("cycles ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::int64_t cycles = std::stoll(out.substr(at + 7));
    EXPECT_GE(cycles, 2000000);
    EXPECT_LT(cycles, 2000000 + 10);
}

} // namespace
