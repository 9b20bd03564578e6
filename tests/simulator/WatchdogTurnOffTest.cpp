// The watchdog's timed turn-off on every chip with WDTOE, as programs do
// it: WDTOE and WDE written 1 by one OUT, then, a number of cycles later,
// WDE written 0 by another (or WDTCR read back). WDTOE reads 1 in its
// write's cycle and the three after it, and only a WDE clear in those
// cycles is taken: one, two or three cycles later the watchdog is off, four
// or more and it resets the chip at its time-out.

#include "MachineRig.h"
#include "support/AvrWords.h"
#include "support/MachineCompare.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct TTurnOffCase {
    std::string Chip;
    // Cycles from the write of WDTOE | WDE to the second access.
    int Gap;
    // The second access: a write of 0 (else a read of WDTCR).
    bool Clear;
};

void PrintTo(const TTurnOffCase& c, std::ostream* os)
{
    *os << c.Chip << (c.Clear ? "_Clear" : "_Read") << c.Gap << "CyclesLater";
}

class WatchdogTurnOff : public ::testing::TestWithParam<TTurnOffCase> {};

TEST_P(WatchdogTurnOff, TakesTheClearOnlyWithinTheFourCyclesOfWdtoe)
{
    const TTurnOffCase& c = GetParam();
    TMachineRig r(c.Chip);
    ASSERT_TRUE(r.Chip.Loaded());
    const std::int32_t wde = r.Model.FindIOBitExact("WDE");
    const std::int32_t wdtoe = r.Model.FindIOBitExact("WDTOE");
    ASSERT_GE(wde, 0);
    ASSERT_GE(wdtoe, 0);
    const unsigned wdtcr = r.Model.IOBits[wde].Register;
    ASSERT_EQ(r.Model.IOBits[wdtoe].Register, wdtcr);
    const unsigned wdeMask = 1u << r.Model.IOBits[wde].Bit, toeMask = 1u << r.Model.IOBits[wdtoe].Bit;
    const std::uint32_t address = r.Model.IORegisters.IOBase + wdtcr;

    std::vector<std::uint16_t> words{Ldi(16, wdeMask), Out(wdtcr, 16), Ldi(17, 0), Ldi(16, toeMask | wdeMask),
        Out(wdtcr, 16)};
    words.insert(words.end(), static_cast<std::size_t>(c.Gap - 1), 0x0000);
    words.push_back(c.Clear ? Out(wdtcr, 17) : In(18, wdtcr));
    const std::uint32_t end = static_cast<std::uint32_t>(words.size());
    words.push_back(0xCFFF); // RJMP .
    r.Processor.ClockFrequency = 1000000; // WDP 0: 16,000 cycles
    r.Setup(words);
    int resets = 0;
    r.Machine.OnResetRequest = [&](TMachine::TResetKind) {
        ++resets;
        r.Machine.Reset();
    };

    const bool inWindow = c.Gap <= 3;
    while (r.Machine.CPU.PC != end)
        r.Machine.Step();
    if (c.Clear) {
        EXPECT_EQ((r.Data(address) & wdeMask) == 0, inWindow) << "WDE after the clear";
    } else {
        const std::uint8_t r18 = r.Data(r.Model.WorkingRegisters.RegisterBase + 18);
        EXPECT_EQ((r18 & toeMask) != 0, inWindow) << "WDTOE as read";
        EXPECT_NE(r18 & wdeMask, 0u);
    }
    // WDTOE is cleared by the hardware after its four cycles.
    r.Machine.Step();
    r.Machine.Step();
    r.Machine.Step();
    EXPECT_EQ(r.Data(address) & toeMask, 0u);

    // Off, the watchdog never resets the chip; on, it does at its time-out.
    TMachine::TRun run;
    run.MaxSteps = 1 << 30;
    run.CycleLimit = r.Machine.TotalCycles() + 17000;
    r.Machine.Run(run);
    EXPECT_EQ(resets, c.Clear && inWindow ? 0 : 1);
}

std::vector<TTurnOffCase> TurnOffCases()
{
    std::vector<TTurnOffCase> cases;
    for (const char* chip : EveryChip) {
        TMachineRig r(chip);
        if (r.Model.FindIOBitExact("WDTOE") < 0)
            continue;
        for (int gap = 1; gap <= 5; ++gap)
            for (const bool clear : {true, false})
                cases.push_back({chip, gap, clear});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryChipWithWdtoe, WatchdogTurnOff, ::testing::ValuesIn(TurnOffCases()),
    [](const ::testing::TestParamInfo<TTurnOffCase>& i) {
        std::ostringstream s;
        PrintTo(i.param, &s);
        return s.str();
    });

// The chips the turn-off is held to: every one with WDTOE, all but the
// AT90S1200, whose WDE clears at any time.
TEST(WatchdogTurnOff, EveryChipButTheAt90s1200HasWdtoe)
{
    int with = 0;
    for (const char* chip : EveryChip) {
        TMachineRig r(chip);
        ASSERT_TRUE(r.Chip.Loaded()) << chip;
        if (r.Model.FindIOBitExact("WDTOE") >= 0)
            ++with;
        else
            EXPECT_EQ(std::string(chip), "AT90S1200");
    }
    EXPECT_EQ(with, 18);
}

TEST(WatchdogTurnOff, At90s1200ClearsWdeAtAnyTime)
{
    TMachineRig r("AT90S1200");
    ASSERT_TRUE(r.Chip.Loaded());
    const std::int32_t wde = r.Model.FindIOBitExact("WDE");
    ASSERT_GE(wde, 0);
    const unsigned wdtcr = r.Model.IOBits[wde].Register;
    const unsigned mask = 1u << r.Model.IOBits[wde].Bit;
    r.Setup({Ldi(16, mask), Out(wdtcr, 16), 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, Ldi(17, 0), Out(wdtcr, 17), 0xCFFF});
    for (int i = 0; i < 9; ++i)
        r.Machine.Step();
    EXPECT_EQ(r.Data(r.Model.IORegisters.IOBase + wdtcr) & mask, 0u);
}

// A WDR within the window leaves it open: it reloads the countdown only.
TEST(WatchdogTurnOff, WdrInTheWindowLeavesItOpen)
{
    TMachineRig r("AT90S8515");
    ASSERT_TRUE(r.Chip.Loaded());
    const std::int32_t wdeBit = r.Model.FindIOBitExact("WDE");
    const std::int32_t toeBit = r.Model.FindIOBitExact("WDTOE");
    ASSERT_GE(wdeBit, 0);
    ASSERT_GE(toeBit, 0);
    const unsigned wdtcr = r.Model.IOBits[wdeBit].Register;
    const unsigned wde = 1u << r.Model.IOBits[wdeBit].Bit, wdtoe = 1u << r.Model.IOBits[toeBit].Bit;
    r.Setup({Ldi(16, wde), Out(wdtcr, 16), Ldi(17, 0), Ldi(16, wdtoe | wde), Out(wdtcr, 16), 0x95A8, Out(wdtcr, 17),
        0xCFFF});
    for (int i = 0; i < 7; ++i)
        r.Machine.Step();
    EXPECT_EQ(r.Data(r.Model.IORegisters.IOBase + wdtcr) & wde, 0u);
}

} // namespace
