// Fuse and lock bits: the patterns bound to the bits, the lock lists mapped
// onto lock bits, the two passes and their verification on the simulated
// chip, and the fuse boxes read from the chip.

#include "support/ProgrammerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

TEST(BitPatterns, GiveAOneForEveryCharacterOtherThanZero)
{
    EXPECT_EQ(TProgrammerBits::PatternBytes("1010 1100|1111 1BA1|xxxx xxxx|xxxx xxxx"),
              (std::array<std::uint8_t, 4>{0xAC, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(TProgrammerBits::PatternBytes("0101 1000|0000 1000|xxxx 0xxx|0000 1baF"),
              (std::array<std::uint8_t, 4>{0x58, 0x08, 0xF7, 0x0F}));
    // A short pattern: the missing characters give 0.
    EXPECT_EQ(TProgrammerBits::PatternBytes("1111"), (std::array<std::uint8_t, 4>{0xF0, 0, 0, 0}));
}

struct TBindCase {
    const char* Name;
    const char* Symbol;
    int ReadInstruction, ReadByte, ReadMask;
    int WriteInstruction, WriteByte, WriteMask;
};

class BitBinding : public ::testing::TestWithParam<TBindCase> {};

TEST_P(BitBinding, FindsTheFirstPlaceOfTheSymbol)
{
    const TBindCase c = GetParam();
    TChipBits bits;
    bits.FuseBits = {{c.Symbol, "X"}};
    bits.WriteBits = {"1010 1100|1011 111W|xxxx xxxx|xxxx xxxx", "1010 1100|1010 0000|xxxx xxxx|D1T1 xxxx"};
    bits.ReadBits = {"0101 0000|xxxx xxxx|xxxx xxxx|xxRx xxxT", "0101 1000|xxxx xxxx|xxxx xxxx|Txxx xxxx"};
    TProgrammerBits b;
    b.LoadChipBits(bits);
    ASSERT_EQ(b.FuseBits.size(), 1u);
    const TProgrammerBit& bit = b.FuseBits[0];
    EXPECT_EQ(bit.Read.Instruction, c.ReadInstruction);
    EXPECT_EQ(bit.Write.Instruction, c.WriteInstruction);
    if (c.ReadInstruction >= 0) {
        EXPECT_EQ(bit.Read.Byte, c.ReadByte);
        EXPECT_EQ(bit.Read.Mask, c.ReadMask);
    }
    if (c.WriteInstruction >= 0) {
        EXPECT_EQ(bit.Write.Byte, c.WriteByte);
        EXPECT_EQ(bit.Write.Mask, c.WriteMask);
    }
    EXPECT_EQ(TProgrammerBits::Shown(bit), c.WriteInstruction >= 0);
}

INSTANTIATE_TEST_SUITE_P(Symbols, BitBinding,
                         ::testing::Values(TBindCase{"OnlyInAReadPattern", "R", 0, 3, 0xDF, -1, 0, 0},
                                           TBindCase{"OnlyInAWritePattern", "W", -1, 0, 0, 0, 1, 0xFE},
                                           TBindCase{"InNoPattern", "N", -1, 0, 0, -1, 0, 0},
                                           TBindCase{"TwiceTheFirstCounts", "T", 0, 3, 0xFE, 1, 3, 0xDF},
                                           TBindCase{"LongerThanOneCharacter", "DT", -1, 0, 0, -1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TLockCase {
    const char* Name;
    int Memory, Boot0, Boot1;
    std::vector<std::string> Programmed;
};

class LockLists : public ::testing::TestWithParam<TLockCase> {};

TEST_P(LockLists, MapOntoTheLockBits)
{
    const TLockCase c = GetParam();
    TProgrammerBits b;
    b.LoadChipBits(ChipDescriptionOf("ATmega163").Bits);
    EXPECT_TRUE(b.HasMemoryLock() && b.HasBootLock0() && b.HasBootLock1());
    b.MemoryLock = c.Memory;
    b.BootLock0 = c.Boot0;
    b.BootLock1 = c.Boot1;
    b.MapLockLists();
    std::vector<std::string> programmed;
    for (const TProgrammerBit& bit : b.LockBits)
        if (bit.Checked)
            programmed.push_back(bit.Name);
    EXPECT_EQ(programmed, c.Programmed);
}

INSTANTIATE_TEST_SUITE_P(
    Items, LockLists,
    ::testing::Values(TLockCase{"NoLock", 0, 0, 0, {}}, TLockCase{"FurtherProgramming", 1, 0, 0, {"LockBit1"}},
                      TLockCase{"FurtherProgrammingAndVerify", 2, 0, 0, {"LockBit1", "LockBit2"}},
                      TLockCase{"BootNoSPMUpdate", 0, 1, 0, {"BootLockBit01"}},
                      TLockCase{"BootLPMAndSPMProhibited", 0, 2, 2, {"BootLockBit01", "BootLockBit02", "BootLockBit11", "BootLockBit12"}},
                      TLockCase{"BootNotAllowedToRead", 0, 3, 3, {"BootLockBit02", "BootLockBit12"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LockLists, AChipWithoutLockBitsShowsNone)
{
    TProgrammerBits b;
    b.LoadChipBits(ChipDescriptionOf("ATtiny11").Bits);
    EXPECT_FALSE(b.HasMemoryLock() || b.HasBootLock0() || b.HasBootLock1());
    EXPECT_TRUE(b.FuseBits.empty());
    b.LoadChipBits(ChipDescriptionOf("AT90S8515").Bits);
    EXPECT_TRUE(b.HasMemoryLock());
    EXPECT_FALSE(b.HasBootLock0());
}

// A run that writes only the bits.
TRunOutcome WriteBits(TProgrammerRig& rig, bool fuses, bool locks)
{
    rig.Bits.FusesKnown = true;
    TProgrammingChoices choices;
    choices.ChipErase = choices.WriteProgram = choices.WriteEEPROM = false;
    choices.WriteFuseBits = fuses;
    choices.WriteLockBits = locks;
    return rig.Program({}, {}, choices);
}

TEST(FuseAndLockPasses, ProgramTheCheckedBitsAndLeaveTheOthersUnprogrammed)
{
    TProgrammerRig rig("ATmega163");
    for (TProgrammerBit& b : rig.Bits.FuseBits)
        b.Checked = b.Name == "BODEN" || b.Name == "CKSEL1" || b.Name == "BOOTSZ0";
    rig.Bits.MemoryLock = 2;
    rig.Bits.BootLock0 = 3;
    rig.Device.LogInstructions = true;
    ASSERT_EQ(WriteBits(rig, true, true), TRunOutcome::Succeeded) << rig.Run.Outcome;
    for (const TProgrammerBit& b : rig.Bits.FuseBits)
        EXPECT_EQ(rig.Device.CellOf(b.Name), b.Name == "BODEN" || b.Name == "CKSEL1" || b.Name == "BOOTSZ0" ? 0 : 1) << b.Name;
    for (const char* name : {"LockBit1", "LockBit2", "BootLockBit02"})
        EXPECT_EQ(rig.Device.CellOf(name), 0) << name;
    for (const char* name : {"BootLockBit01", "BootLockBit11", "BootLockBit12"})
        EXPECT_EQ(rig.Device.CellOf(name), 1) << name;

    // The fuse pass writes the two fuse instructions that carry checked
    // bits (0xA0 and 0xA8), the lock pass only the lock instruction.
    std::vector<std::uint8_t> writes;
    for (const auto& i : rig.Device.Log)
        if (i[0] == 0xAC && i[1] != 0x53)
            writes.push_back(i[1]);
    EXPECT_EQ(writes, (std::vector<std::uint8_t>{0xA0, 0xA8, 0xFF}));
}

TEST(FuseAndLockPasses, AnUncheckedBitInAWrittenInstructionIsWrittenUnprogrammed)
{
    TProgrammerRig rig("ATmega163");
    rig.Device.SetCell("CKSEL0", 0);
    for (TProgrammerBit& b : rig.Bits.FuseBits)
        b.Checked = b.Name == "BODEN";
    ASSERT_EQ(WriteBits(rig, true, false), TRunOutcome::Succeeded);
    EXPECT_EQ(rig.Device.CellOf("CKSEL0"), 1);
    EXPECT_EQ(rig.Device.CellOf("BODEN"), 0);
}

TEST(FuseAndLockPasses, BitsThatDoNotTakeFailTheirVerification)
{
    for (const bool fuses : {true, false}) {
        TProgrammerRig rig("ATmega163");
        rig.Device.StuckCells = true;
        for (TProgrammerBit& b : rig.Bits.FuseBits)
            b.Checked = b.Name == "BOOTRST";
        rig.Bits.MemoryLock = 1;
        EXPECT_EQ(WriteBits(rig, fuses, !fuses), TRunOutcome::Failed);
        ASSERT_EQ(rig.UI.Boxes.size(), 1u);
        EXPECT_EQ(rig.UI.Boxes[0].Text, fuses ? "Can not write fuse bit" : "Can not write lock bits");
    }
}

TEST(FuseAndLockPasses, ABitOnlyInAWritePatternIsWrittenButNotVerified)
{
    // The AT90S8515's lock bits can be written, not read.
    TProgrammerRig rig("AT90S8515");
    rig.Bits.MemoryLock = 2;
    ASSERT_EQ(WriteBits(rig, false, true), TRunOutcome::Succeeded);
    EXPECT_EQ(rig.Device.CellOf("LockBit1"), 0);
    EXPECT_EQ(rig.Device.CellOf("LockBit2"), 0);
}

TEST(FuseAndLockPasses, PortErrorsBeyondTheLimitEndTheTransferAndTheVerificationFails)
{
    TProgrammerRig rig("ATmega163");
    for (TProgrammerBit& b : rig.Bits.FuseBits)
        b.Checked = b.Name == "BOOTRST";
    rig.Link.PortErrors = 51;
    EXPECT_EQ(WriteBits(rig, true, false), TRunOutcome::Failed);
    EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Can not write fuse bit");
    EXPECT_EQ(rig.Device.CellOf("BOOTRST"), 1);
}

TEST(ReadFuseBits, TheBoxesStartFromWhatTheChipHolds)
{
    TProgrammerRig rig("ATmega163");
    rig.Device.SetCell("BODLEVEL", 0);
    rig.Device.SetCell("BOOTSZ1", 0);
    ASSERT_TRUE(rig.Bits.ReadFuseBits(rig.Link));
    for (const TProgrammerBit& b : rig.Bits.FuseBits)
        EXPECT_EQ(b.Checked, b.Name == "BODLEVEL" || b.Name == "BOOTSZ1") << b.Name;
    EXPECT_TRUE(rig.Device.Running);

    // Writing them back changes nothing.
    ASSERT_EQ(WriteBits(rig, true, false), TRunOutcome::Succeeded);
    EXPECT_EQ(rig.Device.CellOf("BODLEVEL"), 0);
    EXPECT_EQ(rig.Device.CellOf("BOOTSZ1"), 0);
    EXPECT_EQ(rig.Device.CellOf("BODEN"), 1);

    rig.Device.Present = false;
    EXPECT_FALSE(rig.Bits.ReadFuseBits(rig.Link));
}

TEST(SimulatedChip, SerialProgrammingEndsWithSPIENUnprogrammedOrRSTDISBLProgrammed)
{
    for (const char* fuse : {"SPIEN", "RSTDISBL"}) {
        TProgrammerRig rig("ATtiny12");
        rig.Device.SetCell(fuse, std::string(fuse) == "SPIEN" ? 1 : 0);
        EXPECT_EQ(rig.Program({0x1234}, {}), TRunOutcome::Failed) << fuse;
        EXPECT_EQ(rig.UI.Boxes.at(0).Text.rfind("Can not enable programming\r\nEcho = FF\r\n", 0), 0u);
    }
}

// ---------------------------------------------------------------------------
// Every chip's fuse and lock bits, as the window writes them: the boxes read
// from the chip, one changed, the run's fuse or lock pass, and the chip's
// cells afterwards. The other bits of a fuse instruction start in mixed
// states and stay as they were.

enum class TBitAction { Program, Unprogram, ToggleOneOfSeveral, ReadFailure };

struct TFuseCase {
    std::string Chip;
    std::string Bit;
    TBitAction Action;
};

void PrintTo(const TFuseCase& c, std::ostream* os) { *os << c.Chip << " " << c.Bit << " " << static_cast<int>(c.Action); }

std::vector<TFuseCase> FuseCases()
{
    std::vector<TFuseCase> cases;
    for (const std::string& chip : ProgrammableChipNames()) {
        TProgrammerBits bits;
        bits.LoadChipBits(ChipDescriptionOf(chip).Bits);
        bool first = true;
        for (const TProgrammerBit& b : bits.FuseBits) {
            if (!TProgrammerBits::Shown(b))
                continue;
            for (TBitAction a : {TBitAction::Program, TBitAction::Unprogram, TBitAction::ToggleOneOfSeveral})
                // A chip with RSTDISBL programmed no longer answers serial
                // programming: it can not be unprogrammed this way.
                if (!(a == TBitAction::Unprogram && b.Name == "RSTDISBL"))
                    cases.push_back({chip, b.Name, a});
            if (first)
                cases.push_back({chip, b.Name, TBitAction::ReadFailure});
            first = false;
        }
    }
    return cases;
}

std::string FuseCaseName(const ::testing::TestParamInfo<TFuseCase>& info)
{
    const char* action[] = {"Program", "Unprogram", "ToggleOneOfSeveral", "ReadFailure"};
    return info.param.Chip + "_" + info.param.Bit + "_" + action[static_cast<int>(info.param.Action)];
}

// Sets the chip's fuse cells before the run: the bit as the action needs
// it, the bits of its instruction alternately programmed and not.
void Prepare(TProgrammerRig& rig, const TFuseCase& c)
{
    const TProgrammerBit* target = nullptr;
    for (const TProgrammerBit& b : rig.Bits.FuseBits)
        if (b.Name == c.Bit)
            target = &b;
    ASSERT_NE(target, nullptr);
    int n = 0;
    for (const TProgrammerBit& b : rig.Bits.FuseBits)
        if (&b != target && b.Write.Instruction == target->Write.Instruction && !TProgrammerBits::FixedInSerialMode(b) &&
            b.Name != "RSTDISBL")
            rig.Device.SetCell(b.Name, c.Action == TBitAction::ToggleOneOfSeveral ? n++ % 2 : 1);
    rig.Device.SetCell(c.Bit, c.Action == TBitAction::Unprogram ? 0 : 1);
}

class EveryFuseBit : public ::testing::TestWithParam<TFuseCase> {};

TEST_P(EveryFuseBit, IsWrittenAsTheBoxSaysAndVerifiedBothWays)
{
    const TFuseCase c = GetParam();
    TProgrammerRig rig(c.Chip);
    Prepare(rig, c);
    std::map<std::string, int> before;
    for (const TProgrammerBit& b : rig.Bits.FuseBits)
        before[b.Name] = rig.Device.CellOf(b.Name);
    const bool wasPresent = rig.Device.Present;
    if (c.Action == TBitAction::ReadFailure)
        rig.Device.Present = false;
    const bool read = rig.Bits.ReadFuseBits(rig.Link);
    rig.Device.Present = wasPresent;
    rig.UI.Boxes.clear();
    TProgrammerBit* box = nullptr;
    for (TProgrammerBit& b : rig.Bits.FuseBits)
        if (b.Name == c.Bit)
            box = &b;
    ASSERT_NE(box, nullptr);

    TProgrammingChoices choices;
    choices.ChipErase = choices.WriteProgram = choices.WriteEEPROM = false;
    choices.WriteFuseBits = true;
    if (c.Action == TBitAction::ReadFailure) {
        EXPECT_FALSE(read);
        EXPECT_FALSE(rig.Bits.FusesKnown);
        // Whatever the boxes say now, nothing is written.
        box->Checked = true;
        const std::uint64_t sent = rig.Device.Instructions;
        EXPECT_EQ(rig.Program({}, {}, choices), TRunOutcome::Failed);
        ASSERT_EQ(rig.UI.Boxes.size(), 1u);
        EXPECT_EQ(rig.UI.Boxes[0].Text,
                  "The fuse bits have not been read from the chip: show the Fuse Bits tab to read them before writing them");
        EXPECT_EQ(rig.Device.Instructions, sent) << "the chip is not touched";
        for (const auto& [name, cell] : before)
            EXPECT_EQ(rig.Device.CellOf(name), cell) << name;
        // Read again, the boxes are known and can be written.
        ASSERT_TRUE(rig.Bits.ReadFuseBits(rig.Link));
        EXPECT_TRUE(rig.Bits.FusesKnown);
        return;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(box->Checked, before[c.Bit] == 0) << "the box shows the chip's bit";
    box->Checked = !box->Checked;
    ASSERT_EQ(rig.Program({}, {}, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
    for (const auto& [name, cell] : before)
        EXPECT_EQ(rig.Device.CellOf(name), name == c.Bit ? 1 - cell : cell) << name;
    const bool powerCycle = ProgrammingDelaysOf(rig.Description).PowerOffAfterFuseWrite;
    EXPECT_EQ(rig.Run.Outcome.find("\r\nFuse bits written, programmed: ") != std::string::npos &&
                  rig.Run.Outcome.find("; power the chip off and on before verifying them") != std::string::npos,
              powerCycle);
    if (powerCycle) {
        // Only after power off and on does the chip show the change.
        rig.Device.PowerCycle();
        ASSERT_TRUE(rig.Bits.ReadFuseBits(rig.Link));
        EXPECT_EQ(box->Checked, before[c.Bit] != 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, EveryFuseBit, ::testing::ValuesIn(FuseCases()), FuseCaseName);

// A bit that did not take fails the run, whichever way it was asked for;
// on a chip that shows its fuse bits only after a power cycle the outcome
// says so instead.
TEST(FuseBitVerification, AFailedUnprogrammingIsAFailureToo)
{
    for (const char* chip : {"ATmega163", "AT90S8535", "AT90S4433"}) {
        SCOPED_TRACE(chip);
        TProgrammerRig rig(chip);
        TProgrammerBit* bit = nullptr;
        for (TProgrammerBit& b : rig.Bits.FuseBits)
            if (TProgrammerBits::Shown(b) && !bit)
                bit = &b;
        ASSERT_NE(bit, nullptr);
        rig.Device.SetCell(bit->Name, 0);
        ASSERT_TRUE(rig.Bits.ReadFuseBits(rig.Link));
        ASSERT_TRUE(bit->Checked);
        bit->Checked = false;
        rig.Device.StuckCells = true;
        TProgrammingChoices choices;
        choices.ChipErase = choices.WriteProgram = choices.WriteEEPROM = false;
        choices.WriteFuseBits = true;
        const TRunOutcome outcome = rig.Program({}, {}, choices);
        EXPECT_EQ(rig.Device.CellOf(bit->Name), 0);
        if (ProgrammingDelaysOf(rig.Description).PowerOffAfterFuseWrite) {
            EXPECT_EQ(outcome, TRunOutcome::Succeeded) << "it can not tell before the power cycle";
            EXPECT_NE(rig.Run.Outcome.find("power the chip off and on"), std::string::npos);
        } else {
            EXPECT_EQ(outcome, TRunOutcome::Failed);
            EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Can not write fuse bit");
        }
    }
}

// SPIEN, which serial programming can not change, is not offered; the
// instruction that carries it sends it programmed, as the chip holds it.
TEST(FixedBits, SPIENIsNotOfferedAndGoesOutProgrammed)
{
    for (const char* chip : {"ATtiny12", "ATtiny15"}) {
        SCOPED_TRACE(chip);
        TProgrammerRig rig(chip);
        const TProgrammerBit* spien = nullptr;
        for (const TProgrammerBit& b : rig.Bits.FuseBits)
            if (b.Name == "SPIEN")
                spien = &b;
        ASSERT_NE(spien, nullptr);
        EXPECT_GE(spien->Write.Instruction, 0) << "the pattern carries it";
        EXPECT_FALSE(TProgrammerBits::Shown(*spien));
        ASSERT_TRUE(rig.Bits.ReadFuseBits(rig.Link));
        for (TProgrammerBit& b : rig.Bits.FuseBits)
            b.Checked = b.Name == "BODEN";
        rig.Device.LogInstructions = true;
        TProgrammingChoices choices;
        choices.ChipErase = choices.WriteProgram = choices.WriteEEPROM = false;
        choices.WriteFuseBits = true;
        ASSERT_EQ(rig.Program({}, {}, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
        int writes = 0;
        for (const auto& i : rig.Device.Log)
            if (i[0] == 0xAC && (i[1] & 0xE0) == 0xA0) {
                ++writes;
                EXPECT_EQ(i[static_cast<std::size_t>(spien->Write.Byte)] & ~spien->Write.Mask, 0) << "SPIEN programmed";
            }
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(rig.Device.CellOf("SPIEN"), 0);
        EXPECT_EQ(rig.Device.CellOf("BODEN"), 0);
        // A later run still reaches the chip.
        EXPECT_EQ(rig.Program({0x1234}, {}), TRunOutcome::Succeeded);
    }
}

struct TLockCase2 {
    std::string Chip;
    int Memory, Boot0, Boot1;
};

void PrintTo(const TLockCase2& c, std::ostream* os) { *os << c.Chip << " " << c.Memory << c.Boot0 << c.Boot1; }

std::vector<TLockCase2> LockCases()
{
    std::vector<TLockCase2> cases;
    for (const std::string& chip : ProgrammableChipNames()) {
        TProgrammerBits bits;
        bits.LoadChipBits(ChipDescriptionOf(chip).Bits);
        if (!bits.HasMemoryLock())
            continue;
        for (int m = 0; m <= 2; ++m)
            cases.push_back({chip, m, 0, 0});
        if (bits.HasBootLock0())
            for (int b = 1; b <= 3; ++b)
                cases.push_back({chip, 0, b, 4 - b});
    }
    return cases;
}

class EveryLockSetting : public ::testing::TestWithParam<TLockCase2> {};

// Programmed after an erase as the lists say, and verified where the chip
// reads its lock bits back, both the bits programmed and those left
// unprogrammed; where it can not, the outcome says so. Without an erase a
// lock bit the chip still holds is not "written": it fails where the chip
// shows it.
TEST_P(EveryLockSetting, IsProgrammedAndVerifiedWhereTheChipCanReadIt)
{
    const TLockCase2 c = GetParam();
    TProgrammerRig rig(c.Chip);
    rig.Bits.MemoryLock = c.Memory;
    rig.Bits.BootLock0 = c.Boot0;
    rig.Bits.BootLock1 = c.Boot1;
    bool readable = true;
    for (const TProgrammerBit& b : rig.Bits.LockBits)
        readable = readable && b.Read.Instruction >= 0;
    TProgrammingChoices choices;
    choices.WriteProgram = choices.WriteEEPROM = false;
    choices.WriteLockBits = true;
    ASSERT_EQ(rig.Program({}, {}, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
    rig.Bits.MapLockLists();
    for (const TProgrammerBit& b : rig.Bits.LockBits)
        EXPECT_EQ(rig.Device.CellOf(b.Name), b.Checked ? 0 : 1) << b.Name;
    EXPECT_EQ(rig.Run.Outcome.find("\r\nLock bits written, programmed: ") != std::string::npos &&
                  rig.Run.Outcome.find("; not verified (the chip can not read them back)") != std::string::npos,
              !readable);

    // Unprogramming them needs the erase. In lock mode 3 the AT90S2333,
    // AT90S4414, AT90S4433 and AT90S8515 give no signature: the device check is left out.
    rig.Bits.MemoryLock = rig.Bits.BootLock0 = rig.Bits.BootLock1 = 0;
    rig.UI.Boxes.clear();
    choices.ChipErase = false;
    choices.CheckDevice = false;
    const TRunOutcome again = rig.Program({}, {}, choices);
    const bool anyProgrammed = c.Memory > 0 || c.Boot0 > 0;
    if (readable && anyProgrammed) {
        EXPECT_EQ(again, TRunOutcome::Failed);
        EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Can not write lock bits");
    } else {
        EXPECT_EQ(again, TRunOutcome::Succeeded) << rig.Run.Outcome;
    }
    choices.ChipErase = true;
    ASSERT_EQ(rig.Program({}, {}, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
    for (const TProgrammerBit& b : rig.Bits.LockBits)
        EXPECT_EQ(rig.Device.CellOf(b.Name), 1) << b.Name;
}

INSTANTIATE_TEST_SUITE_P(Chips, EveryLockSetting, ::testing::ValuesIn(LockCases()), [](const auto& info) {
    return info.param.Chip + "_Memory" + std::to_string(info.param.Memory) + "_Boot" + std::to_string(info.param.Boot0) +
           std::to_string(info.param.Boot1);
});

std::vector<std::string> MemoryLockChips()
{
    std::vector<std::string> chips;
    for (const std::string& chip : ProgrammableChipNames()) {
        TProgrammerBits bits;
        bits.LoadChipBits(ChipDescriptionOf(chip).Bits);
        if (bits.HasMemoryLock())
            chips.push_back(chip);
    }
    return chips;
}

class MemoryLock : public ::testing::TestWithParam<std::string> {};

// The lock mode that disables further programming: the chip takes no write
// of its program memory or EEPROM until a chip erase, so a run without the
// erase fails to verify and leaves the memories as they were. The second
// images only clear bits of the first, which an unlocked chip takes
// without an erase; the erase opens the locked chip again.
TEST_P(MemoryLock, RefusesEveryMemoryWriteUntilAChipErase)
{
    const std::vector<std::uint16_t> first = {0x1234, 0x5678, 0xFFFF, 0x0F0F};
    const std::vector<std::uint16_t> second = {0x1230, 0x5678, 0x00FF, 0x0F0F};
    const std::vector<std::uint8_t> firstBytes = {0x11, 0x22}, secondBytes = {0x10, 0x22};
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        TProgrammerRig rig(GetParam());
        const bool eeprom = !rig.Device.EEPROM.empty();
        rig.Bits.MemoryLock = locked ? 1 : 0;
        TProgrammingChoices choices;
        choices.WriteLockBits = true;
        ASSERT_EQ(rig.Program(first, firstBytes, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
        EXPECT_EQ(rig.Device.CellOf("LockBit1"), locked ? 0 : 1);

        choices.ChipErase = false;
        choices.WriteLockBits = false;
        rig.UI.Boxes.clear();
        const TRunOutcome again = rig.Program(second, secondBytes, choices);
        EXPECT_EQ(std::vector<std::uint16_t>(rig.Device.Flash.begin(), rig.Device.Flash.begin() + 4), locked ? first : second);
        if (eeprom) {
            EXPECT_EQ(rig.Device.EEPROM[0], locked ? 0x11 : 0x10);
        }
        if (locked) {
            EXPECT_EQ(again, TRunOutcome::Failed);
            EXPECT_GT(rig.Device.LockedWrites, 0);
            ASSERT_FALSE(rig.UI.Boxes.empty());
            EXPECT_NE(rig.UI.Boxes.back().Text.find("program memory"), std::string::npos) << rig.UI.Boxes.back().Text;
            // An EEPROM write alone is refused too.
            choices.WriteProgram = false;
            EXPECT_EQ(rig.Program({}, secondBytes, choices), eeprom ? TRunOutcome::Failed : TRunOutcome::Succeeded);
            if (eeprom) {
                EXPECT_EQ(rig.Device.EEPROM[0], 0x11);
            }
            choices.WriteProgram = true;
        } else {
            EXPECT_EQ(again, TRunOutcome::Succeeded) << rig.Run.Outcome;
            EXPECT_EQ(rig.Device.LockedWrites, 0);
        }

        choices.ChipErase = true;
        ASSERT_EQ(rig.Program(second, secondBytes, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
        EXPECT_EQ(std::vector<std::uint16_t>(rig.Device.Flash.begin(), rig.Device.Flash.begin() + 4), second);
        EXPECT_EQ(rig.Device.CellOf("LockBit1"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, MemoryLock, ::testing::ValuesIn(MemoryLockChips()),
    [](const auto& info) { return info.param; });

} // namespace
