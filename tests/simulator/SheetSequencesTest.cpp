// What the data sheets say a program sees, chip by chip, in four places
// where an outside check found the machine differing:
// - the EEPROM write sequence: EEWE takes only while EEMWE is already set,
//   and EEMWE is set only by a write of EEWE 0, so one write of both
//   starts nothing (the AT90S1200, without EEMWE, writes with EEWE alone);
// - an SPI slave's MISO is the program's to make an output: with its
//   DDxn bit clear the pin stays an input and reads what is outside;
// - the AT90S chips' Timer 1 with clear on compare shows the compare value
//   C for one cycle and then 0, at every prescaler: "C, 0, 0, 0, 0, 0, 0,
//   0" at CK/8, the period C times the prescaler;
// - a level interrupt waking the AT90S chips from power-down or power-save
//   waits for the clock's start-up (the reset time-out, 16 ms): the level
//   held that long runs the handler then, a shorter one wakes the core
//   without it, after its SLEEP.
// Each on the machine's run, its single steps and the rule of one cycle at
// a time.

#include "support/ChipMachineRig.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

enum class TWay { Run, Steps, CycleAtATime };
const TWay Ways[] = {TWay::Run, TWay::Steps, TWay::CycleAtATime};
const char* WayName(TWay w) { return w == TWay::Run ? "run" : w == TWay::Steps ? "steps" : "one cycle at a time"; }

class TRig : public TChipMachineRig {
public:
    TRig(const std::string& chip, TWay way) : TChipMachineRig(chip), Way(way) {}
    // The program from the source, with the machine's way set and the
    // stack at the data space's top.
    bool Assemble(const std::string& source)
    {
        if (!LoadAssembly(source.c_str(), "at90s8515"))
            return false;
        Machine.OneCycleAtATime = Way == TWay::CycleAtATime;
        Machine.CPU.SetSP(static_cast<std::uint32_t>(Model.SRAM.Data.size() - 1));
        return true;
    }
    // The machine on until the total cycles reach the limit, or the
    // program counter stops at the word (-1: none); false at the limit.
    bool RunTo(std::int64_t cycles, std::int32_t stopAt = -1)
    {
        if (Way != TWay::Run) {
            while (Machine.TotalCycles() < cycles) {
                Machine.Step();
                if (stopAt >= 0 && Machine.CPU.PC == static_cast<std::uint32_t>(stopAt))
                    return true;
            }
            return false;
        }
        std::vector<std::uint64_t> bits(Model.Pgm.Words.size() / 64 + 1, 0);
        if (stopAt >= 0)
            bits[static_cast<std::size_t>(stopAt) / 64] |= std::uint64_t{1} << (stopAt % 64);
        TMachine::TRun run;
        run.MaxSteps = std::numeric_limits<std::int64_t>::max();
        run.CycleLimit = cycles;
        run.StopBits = bits.data();
        run.StopWords = bits.size();
        return Machine.Run(run) == TMachine::TRunEnd::StopPoint;
    }
    // An I/O register's I/O number (for IN and OUT), a bit's mask.
    std::string Io(const char* name) { return std::to_string(Reg(name) - Model.IORegisters.IOBase); }
    std::string Mask(const char* name) { return std::to_string(Bit(name).Mask); }
    std::string BitNo(const char* name)
    {
        unsigned m = Bit(name).Mask, n = 0;
        while (m > 1)
            m >>= 1, ++n;
        return std::to_string(n);
    }
    const TWay Way;
};

// ---------------------------------------------------------------- EEPROM

const char* const EEPROMChips[] = {"AT90S1200", "AT90S2313", "AT90S2323", "AT90S2333", "AT90S2343", "AT90S4414",
    "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535", "ATmega103", "ATmega161", "ATmega163", "ATmega603",
    "ATtiny12", "ATtiny15", "ATtiny22"};

struct TEEPROMCase {
    const char* Name;
    // The write of EECR, with E for EECR, M for EEMWE's bit, W for EEWE's.
    const char* Sequence;
    // Written on the chips with EEMWE, and on the AT90S1200.
    bool Written, WrittenWithoutMaster;
};
void PrintTo(const TEEPROMCase& c, std::ostream* os) { *os << c.Name; }

const TEEPROMCase EEPROMCases[] = {
    {"OneWriteOfBoth", "ldi r16, MW\nout E, r16\n", false, true},
    {"MasterThenWrite", "sbi E, M\nsbi E, W\n", true, true},
    {"MasterThenBothInOneWrite", "sbi E, M\nldi r16, MW\nout E, r16\n", true, true},
    {"WriteAlone", "sbi E, W\n", false, true},
    {"MasterThenWriteTooLate", "sbi E, M\nnop\nnop\nnop\nsbi E, W\n", false, true},
};

std::string Replaced(std::string s, const std::string& what, const std::string& with)
{
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

class EEPROMWriteSequence : public ::testing::TestWithParam<std::tuple<const char*, TEEPROMCase>> {};

TEST_P(EEPROMWriteSequence, WritesAsTheSheetSays)
{
    const auto& [chip, c] = GetParam();
    for (const TWay way : Ways) {
        TRig r(chip, way);
        ASSERT_TRUE(r.Chip.Loaded());
        const bool master = r.Model.FindIOBitExact("EEMWE") >= 0;
        std::string eecr = c.Sequence;
        if (master) {
            eecr = Replaced(eecr, "MW", std::to_string(r.Bit("EEMWE").Mask | r.Bit("EEWE").Mask));
            eecr = Replaced(eecr, ", M\n", ", " + r.BitNo("EEMWE") + "\n");
        } else {
            // Without EEMWE its writes are no-ops of the same length.
            eecr = Replaced(eecr, "MW", r.Mask("EEWE"));
            eecr = Replaced(eecr, "sbi E, M\n", "nop\nnop\n");
        }
        eecr = Replaced(eecr, ", W\n", ", " + r.BitNo("EEWE") + "\n");
        eecr = Replaced(eecr, " E,", " " + r.Io("EECR") + ",");
        const std::string address = r.Model.IORegisters.NumberOfExact("EEARL") >= 0 ? "EEARL" : "EEAR";
        const std::string source = "ldi r16, 0x5A\nout " + r.Io("EEDR") + ", r16\nldi r16, 3\nout " +
                                   r.Io(address.c_str()) + ", r16\n" + eecr + "1: rjmp 1b\n";
        ASSERT_TRUE(r.Assemble(source)) << r.AssemblyErrors;
        r.Models.Get<TEEPROMControl>().WriteCycles = 50;
        const std::uint8_t before = r.Model.EEPROM.Data[3];
        r.RunTo(200);
        const bool written = master ? c.Written : c.WrittenWithoutMaster;
        EXPECT_EQ(r.Model.EEPROM.Data[3], written ? 0x5A : before) << WayName(way);
        EXPECT_EQ(r.Read(r.Reg("EECR")) & (r.Bit("EEWE").Mask | (master ? r.Bit("EEMWE").Mask : 0)), 0)
            << WayName(way) << ": EEWE and EEMWE read 0 at the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, EEPROMWriteSequence,
    ::testing::Combine(::testing::ValuesIn(EEPROMChips), ::testing::ValuesIn(EEPROMCases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, TEEPROMCase>>& i) {
        return std::string(std::get<0>(i.param)) + "_" + std::get<1>(i.param).Name;
    });

// ---------------------------------------------------------------- SPI slave MISO

const char* const SPIChips[] = {"AT90S2333", "AT90S4414", "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535",
    "ATmega103", "ATmega161", "ATmega163", "ATmega603"};

struct TMisoCase {
    const char* Name;
    bool Selected;   // SS held low from outside
    bool Output;     // MISO's DDxn bit set
    bool Outside;    // the level outside holds MISO at (a pull-up: 1)
    bool Expected;   // what the program reads in MISO's PINxn bit
    bool FromChip;   // the chip drives the pin
};
void PrintTo(const TMisoCase& c, std::ostream* os) { *os << c.Name; }

// The slave has 0x00 to send: a MISO it drives reads 0.
const TMisoCase MisoCases[] = {
    {"SelectedInputPulledUp", true, false, true, true, false},
    {"SelectedInputPulledDown", true, false, false, false, false},
    {"NotSelectedInputPulledUp", false, false, true, true, false},
    {"SelectedOutputSendsItsBit", true, true, true, false, true},
};

class SPISlaveMiso : public ::testing::TestWithParam<std::tuple<const char*, TMisoCase>> {};

TEST_P(SPISlaveMiso, IsAnOutputOnlyWhereTheProgramMakesIt)
{
    const auto& [chip, c] = GetParam();
    for (const TWay way : Ways) {
        TRig r(chip, way);
        ASSERT_TRUE(r.Chip.Loaded());
        TPinModel& pins = r.Models.Get<TPinModel>();
        const TSPIModel& spi = r.Models.Get<TSPIModel>();
        ASSERT_GE(spi.MISOPin, 0);
        const TIOBitRef dir = pins.Entry(spi.MISOPin).Dir;
        const TIOBitRef pin = pins.Entry(spi.MISOPin).Pin;
        const std::string source = "ldi r16, " + std::to_string(c.Output ? dir.Mask : 0) + "\nout " +
                                   std::to_string(dir.Address - 0x20) + ", r16\nldi r16, " + r.Mask("SPE") +
                                   "\nout " + r.Io("SPCR") + ", r16\nldi r16, 0\nout " + r.Io("SPDR") +
                                   ", r16\nnop\nnop\nin r20, " + std::to_string(pin.Address - 0x20) +
                                   "\n1: rjmp 1b\n";
        ASSERT_TRUE(r.Assemble(source)) << r.AssemblyErrors;
        pins.SetPinLevel(spi.SSPin, !c.Selected);
        pins.SetPinLevel(spi.MISOPin, c.Outside);
        r.RunTo(40);
        EXPECT_EQ((r.Data(20) & pin.Mask) != 0, c.Expected) << WayName(way);
        EXPECT_EQ(pins.GetPinState(spi.MISOPin).FromChip != 0, c.FromChip) << WayName(way);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, SPISlaveMiso,
    ::testing::Combine(::testing::ValuesIn(SPIChips), ::testing::ValuesIn(MisoCases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, TMisoCase>>& i) {
        return std::string(std::get<0>(i.param)) + "_" + std::get<1>(i.param).Name;
    });

// ---------------------------------------------------------------- AT90S Timer 1 CTC

const char* const Timer1Chips[] = {
    "AT90S2313", "AT90S2333", "AT90S4414", "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535"};

struct TCtcCase {
    const char* Name;
    int ClockSelect, Prescaler;
};
void PrintTo(const TCtcCase& c, std::ostream* os) { *os << c.Name; }

const TCtcCase CtcCases[] = {{"Ck", 1, 1}, {"Ck8", 2, 8}, {"Ck64", 3, 64}, {"Ck256", 4, 256}, {"Ck1024", 5, 1024}};

class AT90STimer1Ctc : public ::testing::TestWithParam<std::tuple<const char*, TCtcCase>> {};

// The program starts Timer 1 (compare value 2, clear on compare) and the
// machine reads TCNT1L every cycle as the program would: from the first
// cycle that shows 2 on, the sheet's sequence, period after period.
TEST_P(AT90STimer1Ctc, ShowsTheCompareValueForOneCycle)
{
    const auto& [chip, c] = GetParam();
    const int n = c.Prescaler;
    // One period from the cycle that shows C = 2: C, then 0 up to the next
    // count (at CK that cycle's count is lost), then 1.
    std::string period;
    const int cycles = n == 1 ? 3 : 2 * n;
    for (int k = 0; k < cycles; ++k) {
        const int v = k == 0 ? 2 : n == 1 ? k - 1 : k < n ? 0 : 1;
        period += std::to_string(v) + ",";
    }
    for (const TWay way : {TWay::Run, TWay::CycleAtATime}) {
        TRig r(chip, way);
        ASSERT_TRUE(r.Chip.Loaded());
        const std::string source = "ldi r16, 0\nout " + r.Io("OCR1AH") + ", r16\nldi r16, 2\nout " +
                                   r.Io("OCR1AL") + ", r16\nldi r16, " +
                                   std::to_string(r.Bit("CTC1").Mask | c.ClockSelect) + "\nout " + r.Io("TCCR1B") +
                                   ", r16\n1: rjmp 1b\n";
        ASSERT_TRUE(r.Assemble(source)) << r.AssemblyErrors;
        r.RunTo(8);
        const std::uint32_t low = r.Reg("TCNT1L");
        int guard = 0;
        while (r.Read(low) != 2 && guard++ < 4 * n + 8)
            r.Tick();
        ASSERT_EQ(r.Read(low), 2) << WayName(way);
        std::string seen;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < cycles; ++k) {
                seen += std::to_string(r.Read(low)) + ",";
                r.Tick();
            }
        EXPECT_EQ(seen, period + period) << WayName(way);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, AT90STimer1Ctc,
    ::testing::Combine(::testing::ValuesIn(Timer1Chips), ::testing::ValuesIn(CtcCases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, TCtcCase>>& i) {
        return std::string(std::get<0>(i.param)) + "_" + std::get<1>(i.param).Name;
    });

// ---------------------------------------------------------------- waking by a level

const char* const PowerDownChips[] = {"AT90S1200", "AT90S2313", "AT90S2323", "AT90S2333", "AT90S2343",
    "AT90S4414", "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535"};

struct TWakeCase {
    const char* Name;
    enum TMode { Idle, PowerDown, PowerSave } Mode;
    // Cycles the level is held low for; 0: for good.
    std::int64_t Low;
    // The handler runs, and how many cycles after the level went low at
    // the earliest and at the latest (-1: at the wake-up's end).
    bool Handler;
    std::int64_t Earliest, Latest;
};
void PrintTo(const TWakeCase& c, std::ostream* os) { *os << c.Name; }

constexpr std::int64_t AtWakeUp = -1;
const TWakeCase WakeCases[] = {
    {"PowerDownLevelHeld", TWakeCase::PowerDown, 0, true, AtWakeUp, AtWakeUp},
    {"PowerDownLevelTooShort", TWakeCase::PowerDown, 200, false, 0, 0},
    {"PowerDownLevelGoneJustBefore", TWakeCase::PowerDown, 63990, false, 0, 0},
    {"PowerSaveLevelHeld", TWakeCase::PowerSave, 0, true, AtWakeUp, AtWakeUp},
    {"IdleAtOnce", TWakeCase::Idle, 200, true, 1, 12},
};

class LevelWakeUp : public ::testing::TestWithParam<std::tuple<const char*, TWakeCase>> {};

TEST_P(LevelWakeUp, WaitsForTheClocksStartUp)
{
    const auto& [chip, c] = GetParam();
    for (const TWay way : Ways) {
        TRig r(chip, way);
        ASSERT_TRUE(r.Chip.Loaded());
        // Power-down: SM, or SM1 alone; power-save: SM1 and SM0, on the
        // chips that have it.
        const bool one = r.Model.FindIOBitExact("SM") >= 0;
        if (c.Mode == TWakeCase::PowerSave && (one || r.Model.FindIOBitExact("SM0") < 0))
            continue;
        std::uint8_t mode = 0;
        if (c.Mode == TWakeCase::PowerDown)
            mode = r.Bit(one ? "SM" : "SM1").Mask;
        else if (c.Mode == TWakeCase::PowerSave)
            mode = static_cast<std::uint8_t>(r.Bit("SM1").Mask | r.Bit("SM0").Mask);
        // Vector 1 is INT0's on every AT90S chip; the handler at word 32
        // (byte 64) turns INT0 off, the word after SLEEP marks r20.
        const std::string source = "rjmp 2f\nrjmp 3f\n.org 32\n2: ldi r16, " +
                                   std::to_string(mode | r.Bit("SE").Mask) + "\nout " + r.Io("MCUCR") +
                                   ", r16\nldi r16, " + r.Mask("INT0") + "\nout " + r.Io("GIMSK") +
                                   ", r16\nsei\nsleep\nldi r20, 1\n1: rjmp 1b\n.org 64\n3: ldi r16, 0\nout " +
                                   r.Io("GIMSK") + ", r16\nreti\n";
        ASSERT_TRUE(r.Assemble(source)) << r.AssemblyErrors;
        TPinModel& pins = r.Models.Get<TPinModel>();
        const std::int32_t int0 = pins.FindLastByInputName("INT0");
        ASSERT_GE(int0, 0);
        pins.SetPinLevel(int0, true);
        r.RunTo(100);
        ASSERT_TRUE(r.Machine.CPU.Sleeping) << WayName(way);
        const std::int64_t low = r.Machine.TotalCycles();
        pins.SetPinLevel(int0, false);
        // 16 ms at the machine's clock.
        const std::int64_t wakeUp = 16 * r.Processor.ClockHz() / 1000;
        const std::int64_t until = low + wakeUp + 1000;
        bool handler;
        if (c.Low > 0) {
            handler = r.RunTo(low + c.Low, 32);
            if (!handler) {
                pins.SetPinLevel(int0, true);
                handler = r.RunTo(until, 32);
            }
        } else {
            handler = r.RunTo(until, 32);
        }
        EXPECT_EQ(handler, c.Handler) << WayName(way);
        if (handler) {
            const std::int64_t at = r.Machine.TotalCycles() - low;
            EXPECT_GE(at, c.Earliest == AtWakeUp ? wakeUp : c.Earliest) << WayName(way);
            EXPECT_LE(at, c.Latest == AtWakeUp ? wakeUp + 12 : c.Latest) << WayName(way);
        } else {
            EXPECT_FALSE(r.Machine.CPU.Sleeping) << WayName(way) << ": the core wakes without the handler";
            EXPECT_EQ(int(r.Data(20)), 1) << WayName(way) << ": and goes on after SLEEP";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, LevelWakeUp,
    ::testing::Combine(::testing::ValuesIn(PowerDownChips), ::testing::ValuesIn(WakeCases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, TWakeCase>>& i) {
        return std::string(std::get<0>(i.param)) + "_" + std::get<1>(i.param).Name;
    });

// The level is low before SLEEP, with SREG's I clear: the start-up begins
// as the core sleeps, and at its end the core goes on after SLEEP without
// the interrupt.
class LevelLowBeforeSleep : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelLowBeforeSleep, WakesAfterTheStartUpWithoutTheInterrupt)
{
    for (const TWay way : Ways) {
        TRig r(GetParam(), way);
        ASSERT_TRUE(r.Chip.Loaded());
        const bool one = r.Model.FindIOBitExact("SM") >= 0;
        const std::uint8_t mode = r.Bit(one ? "SM" : "SM1").Mask;
        // SLEEP at word 20, the word after it at 21.
        const std::string source = "rjmp 2f\nrjmp 3f\n.org 32\n2: ldi r16, " +
                                   std::to_string(mode | r.Bit("SE").Mask) + "\nout " + r.Io("MCUCR") +
                                   ", r16\nldi r16, " + r.Mask("INT0") + "\nout " + r.Io("GIMSK") +
                                   ", r16\nsleep\nldi r20, 1\n1: rjmp 1b\n.org 64\n3: ldi r21, 1\nreti\n";
        ASSERT_TRUE(r.Assemble(source)) << r.AssemblyErrors;
        TPinModel& pins = r.Models.Get<TPinModel>();
        const std::int32_t int0 = pins.FindLastByInputName("INT0");
        ASSERT_GE(int0, 0);
        pins.SetPinLevel(int0, false);
        r.RunTo(20);
        ASSERT_TRUE(r.Machine.CPU.Sleeping) << WayName(way);
        const std::int64_t wakeUp = 16 * r.Processor.ClockHz() / 1000;
        ASSERT_TRUE(r.RunTo(wakeUp + 1000, 21)) << WayName(way) << ": the core wakes";
        const std::int64_t at = r.Machine.TotalCycles();
        EXPECT_GE(at, wakeUp) << WayName(way);
        EXPECT_LE(at, wakeUp + 20) << WayName(way);
        EXPECT_FALSE(r.Machine.CPU.Sleeping) << WayName(way);
        EXPECT_EQ(int(r.Data(21)), 0) << WayName(way) << ": without the interrupt";
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, LevelLowBeforeSleep, ::testing::ValuesIn(PowerDownChips),
    [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace
