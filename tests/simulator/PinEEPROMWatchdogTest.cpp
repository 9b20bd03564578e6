// The pin model, the EEPROM access registers and the watchdog on the
// ATmega163, cycle by cycle: the pin kinds and what each writes into PINxn,
// the analog threshold, the EEPROM's master-write window and write time,
// the read stall, the watchdog's time-outs and its turn-off window.

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Data-space addresses of the ATmega163 (I/O number + 0x20).
constexpr std::uint32_t PINB = 0x36, DDRB = 0x37, PORTB = 0x38, EECR = 0x3C, EEDR = 0x3D, EEARL = 0x3E,
                        EEARH = 0x3F, WDTCR = 0x41;
// The first three are masks for EECR and the last two for WDTCR. They are masks, not bit numbers,
// so the tests combine them directly with | and &.
constexpr std::uint8_t EERE = 1 << 0, EEWE = 1 << 1, EEMWE = 1 << 2, WDE = 1 << 3, WDTOE = 1 << 4;

// A stand-in peripheral whose output hooks the tests set.
struct TFakePeripheral {
    // What the bound output hook reports. It is read anew at each call, so a test may change it
    // after binding.
    TPinDrive Out;
    bool Claim = false;
    int SetterCalls = 0;
    bool SetterLevel = false;

    // Each hook carries a plain pointer to this object and a captureless function that casts it
    // back. The object therefore has to stay alive and in place for as long as the pin model may
    // call the hook.
    TPinOutputGetter Getter()
    {
        return {this, [](void* s, TPinDrive& d) {
                    const TPinDrive& o = static_cast<TFakePeripheral*>(s)->Out;
                    d.Enable = o.Enable;
                    d.Level = o.Level;
                    d.Owned = o.Owned;
                }};
    }
    TPinInputSetter Setter()
    {
        return {this, [](void* s, bool level) {
                    auto* p = static_cast<TFakePeripheral*>(s);
                    ++p->SetterCalls;
                    p->SetterLevel = level;
                }};
    }
    TPinInputClaim ClaimHook()
    {
        return {this, [](void* s) { return static_cast<TFakePeripheral*>(s)->Claim; }};
    }
};

// The chip's name, the program folder set for its load.
std::string FromProgramFolder(const char* chip)
{
    // This runs while the argument for the base class is evaluated, so the folder is set before
    // TChipMachine's constructor gets the chip's name. TRig's constructor body clears it again.
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    return chip;
}

// A whole ATmega163 with a one-NOP program. Most tests play the program's part themselves: they
// write I/O registers through Data and let time pass with Tick. Those that need the core's own
// timing load instruction words and call Machine.Step.
class TRig : public TChipMachine {
public:
    // The chip is loaded (its models made) before the members below take
    // them.
    TRig() : TChipMachine(FromProgramFolder("ATmega163"))
    {
        // The base class has loaded the chip by now, so the folder can be cleared and does not
        // carry over into later tests.
        SetProgramFolderForTests("");
        LoadProgram({0x0000});
        // A reset asked for from inside the machine, such as the watchdog's, ends here. It is
        // counted and then carried out, so a test can check both that it happened and what the
        // registers hold afterwards.
        Machine.OnResetRequest = [this](TMachine::TResetKind) {
            ++Resets;
            Machine.Reset();
        };
    }
    // Cycles in which the models work and the core does nothing.
    void Tick(std::int64_t cycles = 1) { Machine.PassCycles(cycles); }
    std::int32_t PB0() { return Pins.FindBySecondName("PB0"); }

    TChipMachine& Chip = *this;
    TEEPROMControl& EEPROM = Models.Get<TEEPROMControl>();
    TWatchdog& Watchdog = Models.Get<TWatchdog>();
    TPinModel& Pins = Models.Get<TPinModel>();
    int Resets = 0;
};

// ---- pins

TEST(PinModel, FindsThePortBitsOfEveryPortPinByTheirExactNames)
{
    TRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    const std::int32_t pb0 = r.PB0();
    ASSERT_GE(pb0, 0);
    const TPinEntry& e = r.Pins.Entry(pb0);
    // The entry holds indexes into the chip's I/O bit table, so the names show whether the look-up
    // found the right bit in each of the three registers.
    EXPECT_EQ(r.Chip.Model.IOBits[e.PortBit].Name, "PORTB0");
    EXPECT_EQ(r.Chip.Model.IOBits[e.DirBit].Name, "DDB0");
    EXPECT_EQ(r.Chip.Model.IOBits[e.PinBit].Name, "PINB0");
    // The interrupt controller reads pin levels from the model.
    EXPECT_EQ(r.Machine.Interrupts.Pins, &r.Pins);
}

// One row of the truth table: Dir and Port become DDB0 and PORTB0, Drive is what the fake
// peripheral puts out, and Claim is its wish to have the pin as an input. Kind and Level are the
// expected results.
struct TKindCase {
    const char* Name;
    bool Dir, Port;
    TPinDrive Drive;
    bool Claim;
    std::int32_t Kind;
    std::uint8_t Level; // what PINB0 reads after a cycle; the user's level is 1
};

class PinKind : public ::testing::TestWithParam<TKindCase> {};

TEST_P(PinKind, DecidesWhoDrivesThePinAndWritesTheLevelIntoItsPinBit)
{
    const TKindCase& c = GetParam();
    TRig r;
    const std::int32_t pb0 = r.PB0();
    TFakePeripheral p;
    // This has to come before the binding and the DDRB write. On an output pin the level would go
    // to the port bit or to the peripheral's setter instead of being kept as the user's.
    r.Pins.SetPinLevel(pb0, true); // free: the user's level
    r.Pins.BindPeripheral(pb0, p.Getter(), p.Setter());
    r.Pins.BindPinHook(pb0, p.ClaimHook());
    p.Out = c.Drive;
    p.Claim = c.Claim;
    r.Data(DDRB) = c.Dir ? 1 : 0;
    r.Data(PORTB) = c.Port ? 1 : 0;
    // Cleared so that a 1 read after the tick must have been written by the model in that cycle.
    r.Data(PINB) = 0;
    // Asked before the tick: the kind follows from the registers and hooks as they stand, without
    // a cycle having to pass.
    EXPECT_EQ(r.Pins.GetPinKind(pb0), c.Kind);
    r.Tick();
    EXPECT_EQ(r.Data(PINB) & 1, c.Level);
    TPinState s;
    ASSERT_TRUE(r.Pins.GetPin(pb0, s));
    EXPECT_EQ(s.Driven, c.Kind != PinFree);
    EXPECT_EQ(s.FromChip, s.Driven);
    if (s.Driven) {
        // A driven pin has no analog value of its own: it reads 0 when low and full scale when
        // high.
        EXPECT_EQ(s.Analog, s.Level * TPinModel::AnalogMax);
    }
}

// The values are Enable, Level and Owned. OwnedOff carries level 1 although disabled, so a model
// that used the level without looking at Enable would read 1 where the port's 0 is expected.
constexpr TPinDrive NoDrive{0, 0, 0}, EnabledLow{1, 0, 0}, EnabledHigh{1, 1, 0}, OwnedOff{0, 1, 1},
                    OwnedLow{1, 0, 1};

// The rows amount to an order of precedence. A claim frees an output pin even from an enabled
// peripheral. Otherwise an enabled peripheral drives the pin if the direction bit is set or it
// owns the pin. Failing that, the direction bit chooses between the port bit and the user's level.
// As that level is 1, a row expecting 0 shows that the chip drives the pin.
INSTANTIATE_TEST_SUITE_P(TruthTable, PinKind,
    ::testing::Values(TKindCase{"InputKeepsTheUsersLevel", false, false, NoDrive, false, PinFree, 1},
        TKindCase{"InputIgnoresAnEnabledPeripheral", false, false, EnabledLow, false, PinFree, 1},
        TKindCase{"OutputFollowsPortLow", true, false, NoDrive, false, PinPortOutput, 0},
        TKindCase{"OutputFollowsPortHigh", true, true, NoDrive, false, PinPortOutput, 1},
        TKindCase{"EnabledPeripheralTakesAnOutputPin", true, true, EnabledLow, false, PinPeripheralOutput, 0},
        TKindCase{"PeripheralLevelHigh", true, false, EnabledHigh, false, PinPeripheralOutput, 1},
        TKindCase{"ClaimMakesAnOutputPinAnInput", true, true, EnabledLow, true, PinFree, 1},
        TKindCase{"OwnedPinDrivenWhateverTheDirection", false, true, OwnedLow, false, PinPeripheralOutput, 0},
        TKindCase{"OwnedButDisabledFollowsTheDirectionBit", true, false, OwnedOff, false, PinPortOutput, 0},
        TKindCase{"OwnedButDisabledInput", false, true, OwnedOff, false, PinFree, 1}),
    [](const ::testing::TestParamInfo<TKindCase>& i) { return std::string(i.param.Name); });

TEST(PinModel, AnalogValuesAboveTheThresholdReadAsOne)
{
    TRig r;
    const std::int32_t pb0 = r.PB0();
    TPinState s;
    // The threshold is strict: 512 still reads as 0 and 513 is the first value that reads as 1. No
    // tick is needed before GetPin or PINB shows the new level.
    r.Pins.SetPinAnalog(pb0, 512);
    r.Pins.GetPin(pb0, s);
    EXPECT_EQ(s.Level, 0);
    EXPECT_EQ(s.Analog, 512);
    r.Pins.SetPinAnalog(pb0, 513);
    r.Pins.GetPin(pb0, s);
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(s.Analog, 513);
    EXPECT_EQ(r.Data(PINB) & 1, 1);
    // On a driven pin the value sets the port bit, and is not kept.
    r.Data(DDRB) = 1;
    r.Pins.SetPinAnalog(pb0, 600);
    r.Pins.GetPin(pb0, s);
    EXPECT_EQ(r.Data(PORTB) & 1, 1);
    EXPECT_EQ(s.Analog, TPinModel::AnalogMax);
}

TEST(PinModel, TheUsersLevelOnAnOutputPinSetsThePortBitAndOnAPeripheralOutputGoesToItsSetter)
{
    TRig r;
    const std::int32_t pb0 = r.PB0();
    r.Data(DDRB) = 1;
    r.Pins.SetPinLevel(pb0, true);
    EXPECT_EQ(r.Data(PORTB), 1);
    r.Pins.SetPinLevel(pb0, false);
    EXPECT_EQ(r.Data(PORTB), 0);
    TFakePeripheral p;
    // DDRB is still 1 here, which lets this enabled peripheral, which does not own the pin, take
    // it over from the port.
    p.Out = EnabledLow;
    r.Pins.BindPeripheral(pb0, p.Getter(), p.Setter());
    r.Pins.SetPinLevel(pb0, true);
    EXPECT_EQ(p.SetterCalls, 1);
    EXPECT_TRUE(p.SetterLevel);
    // The port bit keeps the 0 from the step before, so the user's 1 reached the setter alone.
    EXPECT_EQ(r.Data(PORTB), 0);
}

TEST(PinModel, LevelsSurviveTheChipsResetAndIndexesOutsideTheTableAreIgnored)
{
    TRig r;
    const std::int32_t pb0 = r.PB0();
    r.Pins.SetPinLevel(pb0, true);
    r.Machine.Reset();
    // The user's level is kept in the pin model, not in the I/O registers, and this cycle writes
    // it into PINB again after the reset.
    r.Tick();
    EXPECT_EQ(r.Data(PINB) & 1, 1);

    TPinState s;
    // A marker value: GetPin has to leave the caller's state untouched when it returns false.
    // Count() is the first index past the end.
    s.Analog = 77;
    EXPECT_FALSE(r.Pins.GetPin(-1, s));
    EXPECT_FALSE(r.Pins.GetPin(r.Pins.Count(), s));
    EXPECT_EQ(s.Analog, 77);
    TFakePeripheral p;
    r.Pins.BindPeripheral(-1, p.Getter(), p.Setter());
    r.Pins.SetPinLevel(-1, true);
    r.Pins.SetPinAnalog(-1, 1000);
    EXPECT_EQ(r.Pins.GetPinKind(-1), PinFree);
    // A binding at index -1 must not land in some other entry, so the whole table is searched for
    // the fake's pointer.
    for (std::int32_t i = 0; i < r.Pins.Count(); ++i)
        EXPECT_NE(r.Pins.Entry(i).OutputGetter.Self, &p);
}

TEST(PinModel, CaptionsNameTheDriverAndTheInputFunctions)
{
    TRig r;
    const std::int32_t pb0 = r.PB0();
    const std::int32_t pd7 = r.Pins.FindBySecondName("PD7"); // output function OC2A, no input function
    ASSERT_GE(pd7, 0);
    r.Tick();
    EXPECT_EQ(r.Pins.Caption(pb0), "PinB0 (T0)");
    EXPECT_EQ(r.Pins.Caption(pd7), "PinD7");
    r.Data(DDRB) = 1;
    r.Data(0x31) = 0x80; // DDRD: PD7 an output
    r.Tick();
    EXPECT_EQ(r.Pins.Caption(pb0), "PortB0 (T0)");
    TFakePeripheral p;
    p.Out = EnabledHigh;
    // The direction bit set above is needed here, since EnabledHigh does not own its pin. Once the
    // peripheral drives it, the caption changes from the port bit to the output function's name.
    r.Pins.BindPeripheral(pd7, p.Getter(), p.Setter());
    r.Tick();
    EXPECT_EQ(r.Pins.Caption(pd7), "OC2A");
}

TEST(PinModel, ASetUpForAnotherChipDropsEveryHook)
{
    TRig r;
    TFakePeripheral p;
    r.Pins.BindPeripheral(r.PB0(), p.Getter(), p.Setter());
    // Setting up again drops the hook, so the table no longer points at a peripheral of the
    // earlier set-up.
    r.Machine.SetupForChip();
    EXPECT_FALSE(r.Pins.Entry(r.PB0()).OutputGetter);
}

// ---- EEPROM

TEST(EEPROMControl, MasterEnableThenWriteCompletesAfterTheWriteCycles)
{
    TRig r;
    // A short write time keeps the test countable. EEARH and EEARL together give 0x01 * 256 + 0x12
    // = 0x112.
    r.EEPROM.WriteCycles = 100;
    r.Data(EEARL) = 0x12;
    r.Data(EEARH) = 0x01;
    r.Data(EEDR) = 0xA5;
    r.Data(EECR) = EEMWE;
    r.Tick();
    // The |= keeps EEMWE set beside EEWE, one cycle into the master window, so the write is
    // accepted. EEWE then stays set for 99 ticks, and the byte changes on the hundredth.
    r.Data(EECR) |= EEWE;
    for (int i = 0; i < 99; ++i) {
        r.Tick();
        ASSERT_TRUE(r.Data(EECR) & EEWE) << "cycle " << i;
    }
    EXPECT_EQ(r.Chip.Model.EEPROM.Data[0x112], 0xFF);
    EXPECT_EQ(r.Data(EECR) & EEMWE, 0); // cleared on the fourth cycle
    r.Tick();
    EXPECT_EQ(r.Data(EECR) & EEWE, 0);
    EXPECT_EQ(r.Chip.Model.EEPROM.Data[0x112], 0xA5);
    EXPECT_EQ(r.Chip.Model.EEPROM.LastWritten, 0x112);
}

struct TNoWriteCase {
    const char* Name;
    int CyclesAfterMaster; // -1: no master enable at all
};
class EEPROMNoWrite : public ::testing::TestWithParam<TNoWriteCase> {};

TEST_P(EEPROMNoWrite, WriteEnableOutsideTheMasterWindowIsClearedAndWritesNothing)
{
    TRig r;
    r.EEPROM.WriteCycles = 10;
    r.Data(EEDR) = 0x33;
    if (GetParam().CyclesAfterMaster >= 0) {
        r.Data(EECR) = EEMWE;
        for (int i = 0; i < GetParam().CyclesAfterMaster; ++i)
            r.Tick();
    }
    r.Data(EECR) |= EEWE;
    // Twenty cycles are twice the write time, so a write started by mistake would have finished
    // and shown up in byte 0, the address left in EEAR.
    for (int i = 0; i < 20; ++i)
        r.Tick();
    EXPECT_EQ(r.Data(EECR) & EEWE, 0);
    EXPECT_EQ(r.Chip.Model.EEPROM.Data[0], 0xFF);
    EXPECT_EQ(r.Chip.Model.EEPROM.LastWritten, -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EEPROMNoWrite,
    ::testing::Values(TNoWriteCase{"WriteEnableAlone", -1}, TNoWriteCase{"FiveCyclesAfterMasterEnable", 5}),
    [](const ::testing::TestParamInfo<TNoWriteCase>& i) { return std::string(i.param.Name); });

TEST(EEPROMControl, AReadLoadsTheDataRegisterAtOnceAndHaltsTheCoreTwoCyclesWhileTheTimersCount)
{
    constexpr std::uint32_t TCCR0 = 0x53, TCNT0 = 0x52;
    TRig r;
    // In the SBI word the low three bits are the bit number and the five above them the I/O
    // address: 0x9AE0 is bit 0 of 0x1C, which is EECR at 0x3C in data space.
    r.LoadProgram({0x9AE0, 0x0000}); // SBI EECR, EERE; NOP
    r.Chip.Model.EEPROM.Data[0x1FF] = 0x5A;
    r.Data(EEARL) = 0xFF;
    r.Data(EEARH) = 0x01;
    // Timer 0 runs at the undivided clock, so TCNT0 equals the number of cycles passed, the halt
    // included.
    r.Data(TCCR0) = 1;
    r.Machine.Step();
    EXPECT_EQ(r.Data(EEDR), 0x5A);
    EXPECT_EQ(r.Data(EECR) & EERE, 0);
    // SBI's two cycles and the halt's two.
    EXPECT_EQ(r.Machine.CPU.CycleCounter, 4);
    EXPECT_EQ(r.Data(TCNT0), 4) << "timer 0 counts through the halt";
}

TEST(EEPROMControl, AWriteHaltsTheCoreTwoCyclesAfterWriteEnable)
{
    TRig r;
    // SBI EECR, EEMWE; SBI EECR, EEWE; NOP
    r.LoadProgram({0x9AE2, 0x9AE1, 0x0000});
    // Setting EEMWE costs just the two cycles of SBI; the halt comes with EEWE in the next step.
    r.Machine.Step();
    EXPECT_EQ(r.Machine.CPU.CycleCounter, 2);
    r.Machine.Step();
    EXPECT_EQ(r.Machine.CPU.CycleCounter, 6) << "two cycles of SBI, two of the halt";
    EXPECT_TRUE(r.Data(EECR) & EEWE);
}

TEST(EEPROMControl, AddressesBeyondTheEEPROMWrapIntoTheImage)
{
    TRig r;
    const std::uint32_t size = r.Chip.Model.EEPROM.Size;
    ASSERT_EQ(size, 512u);
    r.Chip.Model.EEPROM.Data[3] = 0x77;
    r.Data(EEARL) = 0x03;
    // The address is 0xFE03, and 0xFE00 is 127 times 512, so byte 3 is meant for both the read and
    // the write.
    r.Data(EEARH) = 0xFE; // far beyond 512
    r.Data(EECR) = EERE;
    r.Tick();
    EXPECT_EQ(r.Data(EEDR), 0x77);
    r.EEPROM.WriteCycles = 1;
    r.Data(EEDR) = 0x11;
    // Setting both bits at once also starts a write, and with a write time of one cycle the next
    // tick finishes it.
    r.Data(EECR) = EEMWE | EEWE;
    r.Tick();
    EXPECT_EQ(r.Chip.Model.EEPROM.Data[3], 0x11);
    EXPECT_EQ(r.Chip.Model.EEPROM.Data.size(), size);
}

// EEWE set means a write is in progress, and the data sheets have the
// program wait for it to clear before the next. A second EEMWE and EEWE
// while the first write runs starts nothing: no halt, no new write time;
// the running write ends when it would have, with one byte written.
TEST(EEPROMControl, ASecondWriteWhileTheFirstRunsStartsNothing)
{
    // SBI EECR, EEMWE; SBI EECR, EEWE; 10 NOPs; then either the same pair
    // again or four NOPs (the same cycles); RJMP .
    struct TOutcome {
        // The cycle counter on reaching the closing loop, and when EEWE is first seen clear. A
        // halt for the second pair would raise the first; a restarted write time would raise the
        // second.
        std::int64_t AtTheLoop = 0, Cleared = 0;
        std::int32_t Writes = 0;
    };
    auto run = [](bool second) {
        TRig r;
        std::vector<std::uint16_t> words{0x9AE2, 0x9AE1};
        words.insert(words.end(), 10, 0x0000);
        if (second)
            words.insert(words.end(), {0x9AE2, 0x9AE1});
        else
            words.insert(words.end(), 4, 0x0000);
        // The loop's word address differs between the two programs, 14 with the second pair and 16
        // with the NOPs. Their cycles agree, as two SBIs take four cycles like four NOPs.
        const std::uint32_t loop = static_cast<std::uint32_t>(words.size());
        words.push_back(0xCFFF);
        r.LoadProgram(words);
        r.EEPROM.WriteCycles = 100;
        r.Data(EEARL) = 0x07;
        r.Data(EEDR) = 0xA5;
        TOutcome o;
        std::uint8_t before = r.Chip.Model.EEPROM.Data[7];
        while (r.Machine.CPU.PC != loop)
            r.Machine.Step();
        o.AtTheLoop = r.Machine.CPU.CycleCounter;
        EXPECT_TRUE(r.Data(EECR) & EEWE);
        // Each pass of the RJMP takes two cycles, so the end of the write is seen in steps of two.
        // Both runs enter the loop at the same cycle, which keeps the comparison exact.
        while (r.Data(EECR) & EEWE) {
            r.Machine.Step();
            if (r.Chip.Model.EEPROM.Data[7] != before) {
                ++o.Writes;
                before = r.Chip.Model.EEPROM.Data[7];
            }
        }
        o.Cleared = r.Machine.CPU.CycleCounter;
        EXPECT_EQ(r.Chip.Model.EEPROM.Data[7], 0xA5);
        return o;
    };
    const TOutcome one = run(false), two = run(true);
    EXPECT_EQ(two.AtTheLoop, one.AtTheLoop) << "no second halt";
    EXPECT_EQ(two.Cleared, one.Cleared) << "the write's time is the first's";
    EXPECT_EQ(one.Writes, 1);
    EXPECT_EQ(two.Writes, 1);
}

TEST(EEPROMControl, AResetStopsARunningWriteWithoutWriting)
{
    TRig r;
    r.EEPROM.WriteCycles = 10;
    r.Data(EEDR) = 0x42;
    r.Data(EECR) = EEMWE | EEWE;
    r.Tick();
    // One of the ten cycles has passed, so the write is under way. The twenty ticks that follow
    // would be ample to finish it.
    r.Machine.Reset();
    for (int i = 0; i < 20; ++i)
        r.Tick();
    EXPECT_EQ(r.Chip.Model.EEPROM.Data[0], 0xFF);
}

// ---- watchdog

struct TTimeoutCase {
    const char* Name;
    std::int32_t Clock;
    std::uint8_t Wdp;
    std::int64_t Cycles;
};
// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const TTimeoutCase& c, std::ostream* os) { *os << c.Name; }
class WatchdogTimeout : public ::testing::TestWithParam<TTimeoutCase> {};

TEST_P(WatchdogTimeout, ReloadsFromTheTimeoutAndTheClock)
{
    const TTimeoutCase& c = GetParam();
    TRig r;
    r.Chip.Processor.ClockFrequency = c.Clock;
    r.Data(WDTCR) = c.Wdp;
    EXPECT_EQ(r.Watchdog.ReloadValue(), c.Cycles);
}

// The time-out is 16 ms doubled Wdp times, counted in clock cycles: 4000000 * 0.016 = 64000, and
// 128 times that for Wdp 7. At 3686400 Hz the product is 58982.4 and the fraction is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, WatchdogTimeout,
    ::testing::Values(TTimeoutCase{"Wdp0At4MHz", 4000000, 0, 64000}, TTimeoutCase{"Wdp7At4MHz", 4000000, 7, 8192000},
        TTimeoutCase{"Wdp3At1MHz", 1000000, 3, 128000}, TTimeoutCase{"Wdp0At3686400Hz", 3686400, 0, 58982}),
    [](const ::testing::TestParamInfo<TTimeoutCase>& i) { return std::string(i.param.Name); });

TEST(Watchdog, ResetsTheChipAfterTheTimeoutUnlessAWatchdogResetIntervenes)
{
    TRig r;
    r.Chip.Processor.ClockFrequency = 4000000;
    r.Data(WDTCR) = WDE;
    // Starts the count afresh with the clock and prescaler just set: 64000 cycles, so 63999 must
    // pass quietly and one more resets the chip.
    r.Watchdog.Reset();
    r.Tick(63999);
    EXPECT_EQ(r.Resets, 0);
    r.Tick();
    EXPECT_EQ(r.Resets, 1);
    EXPECT_EQ(r.Data(WDTCR), 0); // the I/O registers as after the reset

    // The reset has cleared WDE, so the watchdog must be turned on again. The 63000 and 63999
    // cycles below add up to well over one time-out, and just the restart between them prevents a
    // second reset.
    r.Data(WDTCR) = WDE;
    r.Tick(63000);
    r.Machine.CPU.WatchdogReset();
    r.Tick(63999);
    EXPECT_EQ(r.Resets, 1);
}

TEST(Watchdog, WDEClearsOnlyWithinFourCyclesOfTheTurnOffEnable)
{
    TRig r;
    r.Data(WDTCR) = WDE;
    r.Tick();
    // Without an open window the model sets WDE again in the next cycle, so a program cannot turn
    // the watchdog off with a single write.
    r.Data(WDTCR) = 0;
    r.Tick();
    EXPECT_EQ(r.Data(WDTCR) & WDE, WDE) << "cleared without WDTOE";

    r.Data(WDTCR) = WDTOE | WDE;
    r.Tick();
    r.Tick();
    // Two cycles into the window the change is accepted. The &= leaves WDTOE set, and the four
    // further ticks let it run out.
    r.Data(WDTCR) &= static_cast<std::uint8_t>(~WDE);
    r.Tick();
    EXPECT_EQ(r.Data(WDTCR) & WDE, 0);
    for (int i = 0; i < 4; ++i)
        r.Tick();
    EXPECT_EQ(r.Data(WDTCR), 0); // WDTOE closed again, the watchdog off

    // Too late: the window has closed after four cycles.
    r.Data(WDTCR) = WDTOE | WDE;
    for (int i = 0; i < 4; ++i)
        r.Tick();
    r.Data(WDTCR) &= static_cast<std::uint8_t>(~WDE);
    r.Tick();
    EXPECT_EQ(r.Data(WDTCR) & WDE, WDE);
}

} // namespace
