// Fuse and lock bits: the patterns bound to the bits, the lock lists mapped
// onto lock bits, the two passes and their verification on the simulated
// chip, and the fuse boxes read from the chip.

#include "support/ProgrammerRig.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Can not enable programming\r\nEcho = FF");
    }
}

} // namespace
