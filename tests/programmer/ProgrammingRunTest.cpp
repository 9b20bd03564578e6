// Whole programming runs on the simulated chip: images written and read
// back, the counts of instructions and progress steps, and every way a run
// can fail or be cancelled.

#include "chip/_Chip.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/ProgrammerRig.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

namespace {

std::vector<std::uint16_t> RandomWords(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::vector<std::uint16_t> w(n);
    for (auto& x : w)
        x = static_cast<std::uint16_t>(g());
    // Some erased words and bytes, which are only read back.
    for (std::size_t i = 3; i < n; i += 97)
        w[i] = 0xFFFF;
    for (std::size_t i = 5; i < n; i += 101)
        w[i] |= 0x00FF;
    return w;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(g());
    return b;
}

std::string Name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// A chip at one end of its write times: every write takes avrdude.conf's
// shortest or its longest time.
struct TChipAtEnd {
    std::string Chip;
    bool Longest;
};

void PrintTo(const TChipAtEnd& c, std::ostream* os) { *os << c.Chip << (c.Longest ? " longest" : " shortest"); }

std::vector<TChipAtEnd> ProgrammableChipsAtBothEnds()
{
    std::vector<TChipAtEnd> cases;
    for (const std::string& c : ProgrammableChipNames())
        for (bool longest : {false, true})
            cases.push_back({c, longest});
    return cases;
}

std::string ChipAtEndName(const ::testing::TestParamInfo<TChipAtEnd>& info)
{
    return info.param.Chip + (info.param.Longest ? "_LongestDelays" : "_ShortestDelays");
}

class FullChip : public ::testing::TestWithParam<TChipAtEnd> {};

TEST_P(FullChip, ImagesThatFillTheMemoriesAreWrittenAndReadBack)
{
    TProgrammerRig rig(GetParam().Chip);
    rig.Device.SetWriteTimes(GetParam().Longest ? 1 : 0);
    const auto words = RandomWords(rig.Description.Sizes.ProgramSize, 1);
    const auto bytes = RandomBytes(rig.Description.Sizes.EEPROMSize, 2);
    ASSERT_EQ(rig.Program(words, bytes), TRunOutcome::Succeeded) << rig.Run.Outcome;
    EXPECT_EQ(rig.Device.Flash, words);
    EXPECT_EQ(rig.Device.EEPROM, bytes);
    EXPECT_EQ(rig.Device.Erases, 1);
    EXPECT_EQ(rig.Device.WritesWhileBusy, 0);
    EXPECT_EQ(rig.Device.AbortedWrites, 0);
    EXPECT_TRUE(rig.Device.Running) << "the lines are released at the end";
    // The outcome's box only; the status bar begins with the same counts.
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(rig.UI.Boxes[0].Text, rig.Run.Outcome);
    EXPECT_EQ(rig.UI.StatusTexts.back().rfind("Chip programmed and verified: " + std::to_string(words.size()) +
                                                  " program words, " + std::to_string(bytes.size()) + " EEPROM bytes",
                  0),
        0u);
    const std::int32_t page = TProgrammingRun::PageSize(rig.Description.ProgrammerMode);
    const std::size_t steps = page ? (words.size() + page - 1) / page + bytes.size() / 128 : words.size() / 128 + bytes.size() / 128;
    // The read-back of everything written after the last write: one step
    // every 128 reads.
    const std::size_t readBackSteps = (words.size() + bytes.size()) / 128;
    EXPECT_EQ(rig.Run.ProgressSteps, static_cast<int>(steps + readBackSteps));
    // The bar reaches 100 at the program memory's end (an EEPROM of fewer
    // than 128 bytes leaves it at its phase's 0).
    EXPECT_NE(std::find(rig.Host.Percents.begin(), rig.Host.Percents.end(), 100), rig.Host.Percents.end());
    EXPECT_EQ(rig.Link.PortErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, FullChip, ::testing::ValuesIn(ProgrammableChipsAtBothEnds()), ChipAtEndName);

// Every chip at both ends of its write times, with what the chip held
// before (a chip erase that is cut short leaves it) and with the values
// polling cannot tell from a busy location, last of all too (a write that
// is not waited out is cut short by RESET at the end): never a write while
// another runs, none cut short, everything read back.
class WriteTimes : public ::testing::TestWithParam<TChipAtEnd> {};

TEST_P(WriteTimes, AreWaitedOutAtBothEnds)
{
    TProgrammerRig rig(GetParam().Chip);
    rig.Device.SetWriteTimes(GetParam().Longest ? 1 : 0);
    std::fill(rig.Device.Flash.begin(), rig.Device.Flash.end(), 0x0000);
    std::fill(rig.Device.EEPROM.begin(), rig.Device.EEPROM.end(), 0x5A);
    const TProgrammingDelays& d = ProgrammingDelaysOf(rig.Description);
    auto words = RandomWords(300, 5);
    auto bytes = RandomBytes(std::min<std::size_t>(40, rig.Device.EEPROM.size()), 6);
    for (std::size_t i = 0; i < 2; ++i) {
        words[10 + i] = static_cast<std::uint16_t>(d.Flash.Busy[i] | d.Flash.Busy[1 - i] << 8);
        bytes[10 + i] = d.EEPROM.Busy[i];
    }
    words.back() = static_cast<std::uint16_t>(0xFF00 | d.Flash.Busy[1]);
    bytes.back() = d.EEPROM.Busy[0];
    bytes[bytes.size() - 2] = 0x00;
    ASSERT_EQ(rig.Program(words, bytes), TRunOutcome::Succeeded) << rig.Run.Outcome;
    EXPECT_EQ(rig.Device.WritesWhileBusy, 0);
    EXPECT_EQ(rig.Device.AbortedWrites, 0);
    EXPECT_EQ(rig.Device.Erases, 1);
    EXPECT_TRUE(std::equal(words.begin(), words.end(), rig.Device.Flash.begin()));
    EXPECT_TRUE(std::all_of(rig.Device.Flash.begin() + static_cast<std::ptrdiff_t>(words.size()), rig.Device.Flash.end(),
                            [](std::uint16_t w) { return w == 0xFFFF; }))
        << "erased";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rig.Device.EEPROM.begin()));
    EXPECT_EQ(rig.Link.PortErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, WriteTimes, ::testing::ValuesIn(ProgrammableChipsAtBothEnds()), ChipAtEndName);

// Instructions of a run: the enable, the signature, the erase, the two
// enables after it, then per byte (byte mode) the write when the byte is
// not 0xFF and its one read-back; per page the loads, the page write and
// the reads; per EEPROM byte a write and a read. A chip at its longest
// write times costs one read a millisecond from the shortest to the
// longest time for the first byte of each memory that is polled; the
// others start reading at the time it took.
struct TCountCase {
    const char* Chip;
    std::size_t Words;
    std::size_t Bytes;
    bool Longest;
};

void PrintTo(const TCountCase& c, std::ostream* os)
{
    *os << c.Chip << " " << c.Words << "/" << c.Bytes << (c.Longest ? " longest" : " shortest");
}

class InstructionCounts : public ::testing::TestWithParam<TCountCase> {};

TEST_P(InstructionCounts, AreTheAlgorithmsOwn)
{
    const TCountCase c = GetParam();
    TProgrammerRig rig(c.Chip);
    rig.Device.SetWriteTimes(c.Longest ? 1 : 0);
    const auto words = RandomWords(c.Words, 3);
    const auto bytes = RandomBytes(c.Bytes, 4);
    ASSERT_EQ(rig.Program(words, bytes), TRunOutcome::Succeeded) << rig.Run.Outcome;
    const std::int32_t page = TProgrammingRun::PageSize(rig.Description.ProgrammerMode);
    const TProgrammingDelays& d = ProgrammingDelaysOf(rig.Description);
    auto polls = [&](const TWriteDelay& w) { return c.Longest ? (w.Max - w.Min + 999) / 1000 : 0; };
    std::uint64_t expected = 1 + 3 + 1 + 1 + 1;
    if (page == 0) {
        for (std::uint16_t w : words)
            for (std::uint8_t b : {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)})
                expected += b == 0xFF ? 1 : 2;
        expected += polls(d.Flash);
    } else {
        expected += words.size() * 4 + (words.size() + page - 1) / page;
    }
    expected += bytes.size() * 2;
    if (!bytes.empty())
        expected += polls(d.EEPROM);
    // The read-back after the last write: each word's two bytes, each
    // EEPROM byte.
    expected += words.size() * 2 + bytes.size();
    EXPECT_EQ(rig.Link.Instructions, expected);
    EXPECT_EQ(rig.Device.Instructions, expected);
}

INSTANTIATE_TEST_SUITE_P(Chips, InstructionCounts,
                         ::testing::Values(TCountCase{"AT90S8515", 300, 130, false}, TCountCase{"AT90S8515", 300, 130, true},
                                           TCountCase{"AT90S4414", 200, 20, false}, TCountCase{"AT90S4414", 200, 20, true},
                                           TCountCase{"ATmega163", 100, 10, false}, TCountCase{"ATmega163", 129, 0, false},
                                           TCountCase{"ATmega103", 300, 3, false}, TCountCase{"ATmega103", 300, 3, true},
                                           TCountCase{"ATtiny12", 50, 5, false}, TCountCase{"ATtiny12", 50, 5, true}),
                         [](const auto& info) {
                             return std::string(info.param.Chip) + "_" + std::to_string(info.param.Words) + "Words" +
                                    std::to_string(info.param.Bytes) + "Bytes" + (info.param.Longest ? "Longest" : "Shortest");
                         });

// A description made from a text base without the serial programming
// section: each write is waited out at the longest time of any chip, and
// the chip is taken to echo programming enable.
TEST(ProgrammingRun, ADescriptionWithoutSerialProgrammingTimesWaitsTheLongest)
{
    TProgrammerRig rig("AT90S8515");
    TChipDescription older = rig.Description;
    older.SerialProgramming.reset();
    const TProgrammingTarget target = ProgrammingTargetOf("AT90S8515", older);
    EXPECT_TRUE(target.EnableEcho);
    const auto words = RandomWords(20, 1);
    const auto bytes = RandomBytes(10, 2);
    ASSERT_EQ(rig.Run.Run({words, 19, bytes, 9}, {}, target), TRunOutcome::Succeeded) << rig.Run.Outcome;
    const TProgrammingDelays& d = rig.Link.Delays();
    EXPECT_EQ(d.Flash.Max, 56000u);
    EXPECT_FALSE(d.Flash.Polled || d.EEPROM.Polled);
    // No byte is polled for: 40 program bytes and 10 EEPROM bytes waited
    // out whole, besides the chip erase.
    EXPECT_GE(rig.Clock.Time, 40u * 56000 + 10u * 20000 + 112000);
    EXPECT_TRUE(std::equal(words.begin(), words.end(), rig.Device.Flash.begin()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rig.Device.EEPROM.begin()));
}

TEST(ProgrammingRun, EmptyImagesWriteNothing)
{
    TProgrammerRig rig("ATmega163");
    ASSERT_EQ(rig.Program({}, {}), TRunOutcome::Succeeded);
    EXPECT_EQ(rig.Device.Instructions, 7u);
    EXPECT_EQ(rig.Run.ProgressSteps, 0);
    EXPECT_EQ(rig.Device.Flash, std::vector<std::uint16_t>(rig.Description.Sizes.ProgramSize, 0xFFFF));
}

TEST(ProgrammingRun, WithoutWritingProgramMemoryThePhaseStillEnablesButWritesNoWord)
{
    TProgrammerRig rig("AT90S2313");
    TProgrammingChoices choices;
    choices.WriteProgram = false;
    choices.WriteEEPROM = false;
    ASSERT_EQ(rig.Program(RandomWords(50, 1), {}, choices), TRunOutcome::Succeeded);
    EXPECT_EQ(rig.Device.Instructions, 7u);
    EXPECT_EQ(rig.Device.Flash[0], 0xFFFF);
}

// Examples compiled as the environment compiles them.
class ExampleImages : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleImages, AreWhatTheSimulatedChipHoldsAfterTheRun)
{
    const TExample e = ReadExample(GetParam());
    TCompilerRig c;
    std::filesystem::copy(ExamplesFolder() + "/" + GetParam(), c.Folder.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(c.Load(e.Chip));
    c.OpenProject(c.File(e.Pages.front().FileName));
    ASSERT_EQ(c.Run(), "");
    const TPgm& pgm = c.Model.Pgm;
    const TEEPROM& ee = c.Model.EEPROM;
    ASSERT_GE(pgm.Highest, 0);

    TProgrammerRig rig(e.Chip);
    TProgrammingImages images{pgm.Words, pgm.Highest, ee.Data, ee.Highest};
    ASSERT_EQ(rig.Run.Run(images, {}, ProgrammingTargetOf(e.Chip, rig.Description)), TRunOutcome::Succeeded)
        << rig.Run.Outcome;
    for (std::int32_t a = 0; a <= pgm.Highest; ++a)
        ASSERT_EQ(rig.Device.Flash[static_cast<std::size_t>(a)], pgm.Words[static_cast<std::size_t>(a)]) << "word " << a;
    for (std::size_t a = static_cast<std::size_t>(pgm.Highest + 1); a < rig.Device.Flash.size(); ++a)
        ASSERT_EQ(rig.Device.Flash[a], 0xFFFF);
    for (std::int32_t a = 0; a <= ee.Highest; ++a)
        ASSERT_EQ(rig.Device.EEPROM[static_cast<std::size_t>(a)], ee.Data[static_cast<std::size_t>(a)]) << "EEPROM byte " << a;
}

INSTANTIATE_TEST_SUITE_P(Projects, ExampleImages, ::testing::ValuesIn(ExampleNames()), Name);

// ---------------------------------------------------------------------------
// Failures

#define NoAnswer \
    "No chip answered, or its answers are out of step: check the cable, the chip's supply and its clock, or try Lower speed"

struct TFailureCase {
    const char* Name;
    const char* Chip;
    std::function<void(TProgrammerRig&)> Fault;
    const char* Box;
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class Failures : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(Failures, EndTheRunWithTheirMessageAndReleaseTheLines)
{
    const TFailureCase& c = GetParam();
    TProgrammerRig rig(c.Chip);
    c.Fault(rig);
    const auto before = rig.Device.Flash;
    // Images of zeros: every cell must go from 1 to 0, and the messages
    // name 00.
    EXPECT_EQ(rig.Program(std::vector<std::uint16_t>(200, 0), std::vector<std::uint8_t>(8, 0)), TRunOutcome::Failed);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, c.Box);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_GE(rig.UI.Beeps, 1);
    EXPECT_TRUE(rig.Device.Running);
    std::string flat = c.Box;
    for (char& ch : flat)
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    EXPECT_EQ(rig.UI.StatusTexts.back(), "Programming failed: " + flat);
    if (std::string(c.Name).find("Chip") != std::string::npos) {
        EXPECT_EQ(rig.Device.Flash, before) << "a refused chip keeps its contents";
    }
}

void Signature(TProgrammerRig& r, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) { r.Device.Signature = {b0, b1, b2}; }
void Prefill(TProgrammerRig& r) { std::fill(r.Device.Flash.begin(), r.Device.Flash.end(), 0x1234); }

INSTANTIATE_TEST_SUITE_P(
    Runs, Failures,
    ::testing::Values(
        TFailureCase{"NoChip", "AT90S8515", [](TProgrammerRig& r) { r.Device.Present = false; },
                     "Can not enable programming\r\nEcho = FF\r\n" NoAnswer},
        // The AT90S1200 gives no echo: the signature shows that nothing
        // answers, or that the answers are out of step.
        TFailureCase{"NoChipOnTheAT90S1200", "AT90S1200", [](TProgrammerRig& r) { Prefill(r), r.Device.Present = false; },
                     NoAnswer "\r\nSignature = FF FF FF"},
        TFailureCase{"AnAT90S1200OutOfStep", "AT90S1200", [](TProgrammerRig& r) { Prefill(r), r.Device.BitSlip = 3; },
                     NoAnswer "\r\nSignature = 00 00 00"},
        TFailureCase{"SignatureOfOneLevel", "AT90S8515", [](TProgrammerRig& r) { Prefill(r), Signature(r, 0x1E, 0x1E, 0x1E); },
                     NoAnswer "\r\nSignature = 1E 1E 1E"},
        TFailureCase{"SignatureWithALineHeld", "AT90S8515", [](TProgrammerRig& r) { Prefill(r), Signature(r, 0x3C, 0x00, 0x27); },
                     NoAnswer "\r\nSignature = 3C 00 27"},
        TFailureCase{"ChipOfAnotherMaker", "AT90S8515",
                     [](TProgrammerRig& r) { Prefill(r), Signature(r, 0x1F, 0x93, 0x01); },
                     "This chip is not manufactured by ATMEL"},
        TFailureCase{"UnknownChip", "AT90S8515", [](TProgrammerRig& r) { Prefill(r), Signature(r, 0x1E, 0x93, 0x06); },
                     "Unknown chip type connected"},
        TFailureCase{"WrongChip", "AT90S8515", [](TProgrammerRig& r) { Prefill(r), Signature(r, 0x1E, 0x94, 0x02); },
                     "Connected Chip ( ATmega163 )is equalate to selected type\r\n(Code= 0294 )"},
        TFailureCase{"NeverReadyByBytes", "AT90S2313", [](TProgrammerRig& r) { r.Device.NeverReadyFault = true; },
                     "Can not write byte(0): 00 to program memory\r\nat address: 0000.\r\nReaded value: 7F"},
        TFailureCase{"CellThatDoesNotTakeByBytes", "AT90S2313",
                     [](TProgrammerRig& r) { r.Device.StuckFlashWords = {0x2A}; },
                     "Can not write byte(0): 00 to program memory\r\nat address: 002A.\r\nReaded value: FF"},
        TFailureCase{"NeverReadyByPages", "ATmega163", [](TProgrammerRig& r) { r.Device.NeverReadyFault = true; },
                     "Can not write to program memory at address: 0\r\nWord to wtite: 0000. Readed Word: FFFF"},
        TFailureCase{"CellThatDoesNotTakeByPages", "ATmega163",
                     [](TProgrammerRig& r) { r.Device.StuckFlashWords = {0x46}; },
                     "Can not write to program memory at address: 46\r\nWord to wtite: 0000. Readed Word: FFFF"},
        TFailureCase{"EEPROMCellThatDoesNotTake", "ATmega163",
                     [](TProgrammerRig& r) { r.Device.StuckEEPROMBytes = {3}; },
                     "Can not write byte(1): 00 to EEPROM \r\nat address: 0003.\r\nReaded value: FF"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A port that fails its data read-back while a condition holds.
struct TFaultyPort : IParallelPort {
    TFaultyPort(IParallelPort& port) : Inner(port) {}
    bool ActiveHW() const override { return true; }
    void writeData(std::uint8_t v) override { Inner.writeData(v); }
    std::uint8_t readData() override
    {
        const std::uint8_t v = Inner.readData();
        if (Fail && Fail()) {
            ++Faults;
            return static_cast<std::uint8_t>(v ^ 0x80);
        }
        return v;
    }
    std::uint8_t readStatus() override { return Inner.readStatus(); }
    IParallelPort& Inner;
    std::function<bool()> Fail;
    int Faults = 0;
};

struct TPortFaultCase {
    const char* Name;
    // Fails the reads from the instruction count given, once or for good.
    std::function<bool(const TSerialProgrammingChip&)> When;
    bool Persistent;
    TRunOutcome Outcome;
};

void PrintTo(const TPortFaultCase& c, std::ostream* os) { *os << c.Name; }

class PortErrors : public ::testing::TestWithParam<TPortFaultCase> {};

TEST_P(PortErrors, AreRetriedInTheProgramAndBitPhasesAndEndTheRunWithTheirTextElsewhere)
{
    const TPortFaultCase& c = GetParam();
    TProgrammerRig rig("ATmega163");
    TFaultyPort port(rig.Port);
    TProgrammerLink link(port, rig.Clock, rig.UI, rig.Messages, rig.Host);
    TProgrammingRun run(link, rig.Bits, port);
    bool fired = false;
    port.Fail = [&] {
        if (!c.When(rig.Device) || (fired && !c.Persistent))
            return false;
        fired = true;
        return true;
    };
    ASSERT_TRUE(rig.Bits.ReadFuseBits(rig.Link));
    rig.Device.Instructions = 0;
    for (auto& b : rig.Bits.FuseBits)
        b.Checked = b.Name == "BOOTRST";
    const auto words = RandomWords(300, 7);
    const auto bytes = RandomBytes(20, 8);
    TProgrammingChoices choices;
    choices.WriteFuseBits = true;
    const TRunOutcome outcome =
        run.Run({words, 299, bytes, 19}, choices, ProgrammingTargetOf("ATmega163", rig.Description));
    EXPECT_EQ(outcome, c.Outcome) << run.Outcome;
    EXPECT_GE(link.PortErrors, 1);
    EXPECT_EQ(rig.Host.Label, "NE=" + std::to_string(link.PortErrors));
    EXPECT_TRUE(rig.Device.Running);
    if (c.Outcome == TRunOutcome::Succeeded) {
        EXPECT_EQ(rig.Device.Flash[299], words[299]);
        EXPECT_EQ(rig.Device.EEPROM[19], bytes[19]);
        EXPECT_EQ(rig.Device.CellOf("BOOTRST"), 0);
        // The outcome's box only.
        ASSERT_EQ(rig.UI.Boxes.size(), 1u);
        EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    } else {
        ASSERT_EQ(rig.UI.Boxes.size(), 1u);
        EXPECT_EQ(rig.UI.Boxes[0].Text, "Parallel port error");
    }
}

bool InPhase(const TSerialProgrammingChip& d, std::uint64_t from) { return d.Instructions >= from; }

INSTANTIATE_TEST_SUITE_P(
    Phases, PortErrors,
    ::testing::Values(
        TPortFaultCase{"Entry", [](const auto&) { return true; }, false, TRunOutcome::Failed},
        TPortFaultCase{"ProgramMemoryOnce", [](const auto& d) { return InPhase(d, 200); }, false, TRunOutcome::Succeeded},
        TPortFaultCase{"ProgramMemoryForGood", [](const auto& d) { return InPhase(d, 200); }, true, TRunOutcome::Failed},
        TPortFaultCase{"EEPROM", [](const auto& d) { return InPhase(d, 7 + 300 * 4 + 5 + 4); }, false, TRunOutcome::Failed},
        TPortFaultCase{"ReadBack", [](const auto& d) { return InPhase(d, 7 + 300 * 4 + 5 + 40 + 2); }, false, TRunOutcome::Failed},
        TPortFaultCase{"FuseBitsOnce", [](const auto& d) { return InPhase(d, 7 + 300 * 4 + 5 + 40 + 300 * 2 + 20 + 2); }, false,
                       TRunOutcome::Succeeded}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Cancel, NoGoesOnAndOKEndsTheRunAtOnce)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "No");
        TProgrammerRig rig("AT90S8515");
        rig.Host.CancelAtPoll = 2;
        rig.UI.Answers.push_back(confirm ? TModalResult::mrOk : TModalResult::mrNo);
        const auto words = RandomWords(1000, 9);
        const TRunOutcome outcome = rig.Program(words, {});
        // No goes on to the outcome's box.
        ASSERT_EQ(rig.UI.Boxes.size(), confirm ? 1u : 2u);
        EXPECT_EQ(rig.UI.Boxes[0].Text, "Cancel process?");
        EXPECT_EQ(rig.UI.Boxes[0].Buttons, static_cast<TMsgDlgButtons>(mbNo | mbOK));
        EXPECT_TRUE(rig.Device.Running);
        if (confirm) {
            EXPECT_EQ(outcome, TRunOutcome::Cancelled);
            EXPECT_EQ(rig.UI.StatusTexts.back(), "Programming cancelled");
            EXPECT_EQ(rig.Run.ProgressSteps, 2);
            EXPECT_EQ(rig.Device.Flash[255], words[255]);
            EXPECT_EQ(rig.Device.Flash[256], 0xFFFF);
        } else {
            EXPECT_EQ(outcome, TRunOutcome::Succeeded);
            EXPECT_EQ(rig.Device.Flash[999], words[999]);
        }
    }
}

TEST(ProgrammingRun, AnUnavailablePortIsRefusedWithItsReason)
{
    TNullPort port("Can not open the parallel port /dev/parport7: No such file or directory");
    TVirtualClock clock;
    TRecordingUserServices ui;
    TAVRMessages msgs;
    TRecordingHost host;
    TProgrammerLink link(port, clock, ui, msgs, host);
    TProgrammerBits bits;
    TProgrammingRun run(link, bits, port);
    EXPECT_EQ(run.Run({}, {}, {"AT90S8515", 0, 0x0193}), TRunOutcome::Failed);
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text,
              "The parallel port is not available: Can not open the parallel port /dev/parport7: No such file or directory");
}

// The device check names a connected chip by the chip description that has
// its signature.
TEST(KnownChips, AreFoundInTheChipDescriptionsBySignature)
{
    const std::vector<std::string> chips = EveryChipName();
    ASSERT_EQ(chips.size(), 19u);
    std::vector<std::pair<std::uint32_t, std::string>> codes;
    for (const std::string& c : chips)
        codes.emplace_back(ChipDescriptionOf(c).ChipCode, c);
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    for (const auto& [code, chip] : codes)
        EXPECT_EQ(TChip::NameOfChipCode(code), chip) << HexText(code, 4);
    EXPECT_EQ(TChip::NameOfChipCode(0x0193), "AT90S8515");
    EXPECT_EQ(TChip::NameOfChipCode(0x0693), "");
    SetProgramFolderForTests("");
}

// A folder with a damaged description and one from an older text base:
// the damaged one is passed over without a box, the older one found.
TEST(KnownChips, ADescriptionThatDoesNotLoadIsPassedOver)
{
    TTempDir dir;
    const std::vector<std::uint8_t> good = ReadFileBytes(std::string(TRELMIX_PROGRAM_DIR) + "/AT90S8515.Chp");
    std::vector<std::uint8_t> damaged = good;
    damaged.resize(damaged.size() - 3);
    WriteFileAtomic(dir.Path() + "/AAA.Chp", std::string(damaged.begin(), damaged.end()));
    WriteFileAtomic(dir.Path() + "/BBB.Chp", std::string(good.begin(), good.end()));
    SetProgramFolderForTests(dir.Path());
    EXPECT_EQ(TChip::NameOfChipCode(0x0193), "BBB");
    SetProgramFolderForTests("");
}

} // namespace
