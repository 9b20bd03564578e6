// The external interrupts, cycle by cycle: the sense modes of INT0 on the
// pin levels set from outside the chip, the chip's external-interrupt type
// as the chip loader gives it, the single edge bit of the ATmega161's INT2,
// the pin change of PINB, and the records a chip gets.

#include "MachineRig.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// GIFR and MCUCR are at the same data-space addresses on these chips.
constexpr std::uint32_t GIFR = 0x5A, MCUCR = 0x55, EMCUCR = 0x56;

struct TSenseCase {
    const char* Name;
    const char* Chip;
    std::uint32_t SenseRegister;
    std::uint8_t Sense; // written into the sense register
    std::uint8_t Enable; // written into GIMSK
    const char* Interrupt; // the record's pin function
    std::uint8_t FlagMask;
    const char* Levels; // the pin's level before each cycle
    const char* Flags;  // the flag after each cycle (read and cleared)
};

void PrintTo(const TSenseCase& c, std::ostream* os) { *os << c.Name; }

class Sense : public ::testing::TestWithParam<TSenseCase> {};

TEST_P(Sense, FlagPerCycle)
{
    const TSenseCase& c = GetParam();
    TMachineRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const std::int32_t n = c.Interrupt[3] - '0';
    ASSERT_LT(static_cast<std::size_t>(n), r.Models.Get<TExternalInterruptsModel>().Records.size());
    const std::int32_t pin = r.Models.Get<TExternalInterruptsModel>().Records[static_cast<std::size_t>(n)].PinIndex;
    ASSERT_GE(pin, 0);
    r.Data(c.SenseRegister) = c.Sense;
    r.Data(0x5B) = c.Enable;
    std::string flags;
    for (const char* l = c.Levels; *l; ++l) {
        r.Models.Get<TPinModel>().SetPinLevel(pin, *l == '1');
        r.Tick();
        flags += (r.Data(GIFR) & c.FlagMask) ? '1' : '0';
        r.Data(GIFR) &= static_cast<std::uint8_t>(~c.FlagMask);
    }
    EXPECT_EQ(flags, c.Flags);
}

const TSenseCase SenseCases[] = {
    // Requested in every cycle while low, also right after the flag was
    // cleared (entry to the interrupt).
    {"LowLevelEveryCycleWhileEnabled", "ATmega163", MCUCR, 0x00, 0x40, "INT0", 0x40, "110001", "001110"},
    // The chips use no flag for a level interrupt: nothing is left for
    // an edge mode chosen later.
    {"LowLevelNoFlagWhileDisabled", "ATmega163", MCUCR, 0x00, 0x00, "INT0", 0x40, "110001", "000000"},
    {"AnyChangeOnType1", "ATmega163", MCUCR, 0x01, 0x00, "INT0", 0x40, "1100101", "1010111"},
    {"AnyChangeNeverOnType0", "AT90S8515", MCUCR, 0x01, 0x00, "INT0", 0x40, "1100101", "0000000"},
    {"FallingEdge", "ATmega163", MCUCR, 0x02, 0x00, "INT0", 0x40, "110010", "001001"},
    // After the reset the previous level is 0: a pin at 1 rises.
    {"RisingEdgeAfterResetWithPinHigh", "ATmega163", MCUCR, 0x03, 0x00, "INT0", 0x40, "110011", "100010"},
    {"Int1HasItsOwnSenseBits", "ATmega163", MCUCR, 0x08, 0x00, "INT1", 0x80, "1101", "0010"},
    {"Int2SingleBitClearSensesFalling", "ATmega161", EMCUCR, 0x00, 0x00, "INT2", 0x20, "1101", "0010"},
    {"Int2SingleBitSetSensesRising", "ATmega161", EMCUCR, 0x01, 0x00, "INT2", 0x20, "0101", "0101"},
};

INSTANTIATE_TEST_SUITE_P(ExternalInterrupts, Sense, ::testing::ValuesIn(SenseCases),
    [](const ::testing::TestParamInfo<TSenseCase>& i) { return std::string(i.param.Name); });

TEST(ExternalInterrupts, RecordsFollowTheChipsIntBits)
{
    const std::pair<const char*, std::size_t> chips[] = {{"ATmega163", 2}, {"ATmega161", 3}, {"ATtiny12", 1},
        {"AT90S2313", 2}};
    for (const auto& [chip, count] : chips) {
        TMachineRig r(chip);
        ASSERT_TRUE(r.Chip.Loaded()) << chip;
        const TExternalInterruptsModel& e = r.Models.Get<TExternalInterruptsModel>();
        ASSERT_EQ(e.Records.size(), count) << chip;
        for (const TExternalInterruptRecord& rec : e.Records) {
            EXPECT_GE(rec.IntBit, 0) << chip;
            EXPECT_GE(rec.FlagBit, 0) << chip;
            EXPECT_GE(rec.PinIndex, 0) << chip;
        }
        for (const auto& box : r.Chip.UI.Boxes)
            EXPECT_EQ(box.Text.find("PCI"), std::string::npos) << chip << ": " << box.Text;
    }
}

TEST(ExternalInterrupts, ChipLoaderGivesTheTypeAndItsCaptions)
{
    TMachineRig r("AT90S8515");
    TExternalInterruptsModel& e = r.Models.Get<TExternalInterruptsModel>();
    EXPECT_EQ(e.InterruptType, 0u);
    EXPECT_EQ(e.SenseCaptions,
        (std::vector<std::string>{"The low level", "Disabled", "The falling edge", "The rising edge"}));
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    r.Chip.Chip.LoadFromFile("ATmega163");
    SetProgramFolderForTests("");
    EXPECT_EQ(e.InterruptType, 1u);
    EXPECT_EQ(e.SenseCaptions[1], "Any logical change");

    r.Chip.UI.Boxes.clear();
    e.SetInterruptType(2);
    ASSERT_EQ(r.Chip.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.Chip.UI.Boxes[0].Text, "Bad ExternalInterruptType");
    EXPECT_EQ(e.SenseCaptions, (std::vector<std::string>{"The low level", "The falling edge", "The rising edge"}));
}

TEST(ExternalInterrupts, AnyPinOfPortBChangesSetPcifWhateverPcie)
{
    TMachineRig r("ATtiny12");
    ASSERT_TRUE(r.Chip.Loaded());
    TExternalInterruptsModel& e = r.Models.Get<TExternalInterruptsModel>();
    ASSERT_GE(e.PCIFBit, 0);
    ASSERT_GE(e.PINBRegister, 0);
    constexpr std::uint8_t PCIF = 0x20;
    const std::uint32_t gimsk = 0x5B;
    r.Data(gimsk) = 0; // PCIE clear
    r.Tick();
    r.Data(GIFR) = 0;
    for (const char* pin : {"PB0", "PB3", "PB4"}) {
        const std::int32_t p = r.PinOf(pin);
        ASSERT_GE(p, 0) << pin;
        r.Models.Get<TPinModel>().SetPinLevel(p, true);
        r.Tick();
        EXPECT_NE(r.Data(GIFR) & PCIF, 0) << pin;
        r.Data(GIFR) = 0;
        r.Tick();
        EXPECT_EQ(r.Data(GIFR) & PCIF, 0) << pin << ": no change, no flag";
        r.Models.Get<TPinModel>().SetPinLevel(p, false);
        r.Tick();
        r.Data(GIFR) = 0;
    }
}

TEST(ExternalInterrupts, FallingEdgeOnInt0EntersItsVector)
{
    TMachineRig r;
    r.SetupNops({0x9478}); // SEI
    const std::int32_t pin = r.Models.Get<TExternalInterruptsModel>().Records[0].PinIndex;
    r.Models.Get<TPinModel>().SetPinLevel(pin, true);
    r.Data(MCUCR) = 0x02;
    r.Data(0x5B) = 0x40; // INT0
    for (int i = 0; i < 10; ++i)
        r.Machine.Step();
    ASSERT_EQ(r.Machine.Interrupts.Entries, 0);
    r.Models.Get<TPinModel>().SetPinLevel(pin, false);
    r.Machine.Step();
    r.Machine.Step();
    EXPECT_EQ(r.Machine.Interrupts.Entries, 1);
    EXPECT_EQ(r.Machine.CPU.PC, 2u);
    EXPECT_EQ(r.Data(GIFR) & 0x40, 0) << "cleared on entry";
}

// INT0 in its edge modes is entered once per edge, on the AT90S1200 (no
// GIFR: the edge is remembered inside the chip) as on a chip with INTF0;
// the low level enters it again and again while the pin is low. Each level
// of the string is held for 20 steps of a program that waits with
// interrupts on and returns from the interrupt at once.
struct TEdgeCase {
    const char* Name;
    const char* Chip;
    std::uint8_t Sense; // ISC01:ISC00
    const char* Levels;
    // INT0 enabled only after the levels (else before them).
    bool EnableAfter;
    int Entries; // -1: more entries than the levels have edges
};

void PrintTo(const TEdgeCase& c, std::ostream* os) { *os << c.Name; }

class Int0Edges : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(Int0Edges, EnterOncePerEdge)
{
    const TEdgeCase& c = GetParam();
    TMachineRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const std::int32_t int0 = r.Model.FindIOBitExact("INT0");
    const std::int32_t isc00 = r.Model.FindIOBitExact("ISC00");
    ASSERT_GE(int0, 0);
    ASSERT_GE(isc00, 0);
    std::uint32_t main = 2;
    for (std::int32_t i = 0; i < r.Model.Interrupts.GetCount(); ++i)
        main = std::max<std::uint32_t>(main, r.Model.Interrupts[i].Vector + 1);
    std::vector<std::uint16_t> words(main, 0x9518); // RETI
    words[0] = static_cast<std::uint16_t>(0xC000 | ((main - 1) & 0x0FFF)); // RJMP main
    words.push_back(0x9478); // SEI
    words.push_back(0xCFFF); // RJMP .
    r.SetupNops(words, 0);
    const std::int32_t pin = r.Models.Get<TExternalInterruptsModel>().Records[0].PinIndex;
    ASSERT_GE(pin, 0);
    const std::uint32_t mcucr = r.Model.IORegisters.IOBase + r.Model.IOBits[isc00].Register;
    const std::uint32_t gimsk = r.Model.IORegisters.IOBase + r.Model.IOBits[int0].Register;
    const std::uint8_t enable = static_cast<std::uint8_t>(1u << r.Model.IOBits[int0].Bit);
    r.Data(mcucr) = static_cast<std::uint8_t>(c.Sense << r.Model.IOBits[isc00].Bit);
    auto steps = [&r](int n) {
        TMachine::TRun run;
        run.MaxSteps = n;
        r.Machine.Run(run);
    };
    if (!c.EnableAfter)
        r.Data(gimsk) = enable;
    for (const char* l = c.Levels; *l; ++l) {
        r.Models.Get<TPinModel>().SetPinLevel(pin, *l == '1');
        steps(20);
    }
    if (c.EnableAfter) {
        r.Data(gimsk) = enable;
        steps(20);
    }
    if (c.Entries < 0)
        EXPECT_GT(r.Machine.Interrupts.Entries, 3);
    else
        EXPECT_EQ(r.Machine.Interrupts.Entries, c.Entries);
}

const TEdgeCase EdgeCases[] = {
    {"At90s1200FallingThreePulses", "AT90S1200", 2, "1010101", false, 3},
    {"At90s1200RisingThreePulses", "AT90S1200", 3, "0101010", false, 3},
    {"At90s1200FallingOneEdgeHeldLow", "AT90S1200", 2, "10000000", false, 1},
    {"At90s1200RisingOneEdgeHeldHigh", "AT90S1200", 3, "01111111", false, 1},
    // The edge is remembered while INT0 is off and entered once when on.
    {"At90s1200EdgeBeforeTheEnable", "AT90S1200", 2, "10", true, 1},
    // ISC01:ISC00 = 01 is reserved: nothing.
    {"At90s1200ReservedSense", "AT90S1200", 1, "1010101", false, 0},
    {"At90s1200LowLevelWhileLow", "AT90S1200", 0, "10", false, -1},
    {"At90s1200LowLevelNotRememberedHigh", "AT90S1200", 0, "101", true, 0},
    {"At90s2313FallingThreePulses", "AT90S2313", 2, "1010101", false, 3},
    {"At90s2313RisingOneEdgeHeldHigh", "AT90S2313", 3, "01111111", false, 1},
    {"At90s2313EdgeBeforeTheEnable", "AT90S2313", 2, "10", true, 1},
};

INSTANTIATE_TEST_SUITE_P(ExternalInterrupts, Int0Edges, ::testing::ValuesIn(EdgeCases),
    [](const ::testing::TestParamInfo<TEdgeCase>& i) { return std::string(i.param.Name); });

} // namespace
