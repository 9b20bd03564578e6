// The programmer's own texts: the counts of the outcome in the plural form
// their number takes, in English and Russian.

#include "support/ProgrammerRig.h"

#include "platform/CodePage.h"
#include "programmer/ProgrammerTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TCountCase {
    std::int64_t N;
    const char* EnglishWords;
    const char* RussianWords;
    const char* RussianBytes;
};

void PrintTo(const TCountCase& c, std::ostream* os) { *os << c.N; }

class CountTexts : public ::testing::TestWithParam<TCountCase> {};

TEST_P(CountTexts, TakeTheNumbersPluralForm)
{
    const TCountCase c = GetParam();
    EXPECT_EQ(CountText(c.N, ptWordOne, 'E'), std::to_string(c.N) + c.EnglishWords);
    EXPECT_EQ(CountText(c.N, ptByteOne, 'E'), std::to_string(c.N) + (c.N == 1 ? " EEPROM byte" : " EEPROM bytes"));
    EXPECT_EQ(Cp1251ToUtf8(CountText(c.N, ptWordOne, 'R')), std::to_string(c.N) + c.RussianWords);
    EXPECT_EQ(Cp1251ToUtf8(CountText(c.N, ptByteOne, 'R')), std::to_string(c.N) + c.RussianBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, CountTexts,
    ::testing::Values(TCountCase{0, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{1, " program word", " слово программы", " байт EEPROM"},
                      TCountCase{2, " program words", " слова программы", " байта EEPROM"},
                      TCountCase{4, " program words", " слова программы", " байта EEPROM"},
                      TCountCase{5, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{11, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{12, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{14, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{20, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{21, " program words", " слово программы", " байт EEPROM"},
                      TCountCase{22, " program words", " слова программы", " байта EEPROM"},
                      TCountCase{25, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{101, " program words", " слово программы", " байт EEPROM"},
                      TCountCase{111, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{112, " program words", " слов программы", " байт EEPROM"},
                      TCountCase{123, " program words", " слова программы", " байта EEPROM"},
                      TCountCase{65536, " program words", " слов программы", " байт EEPROM"}),
    [](const auto& info) { return std::to_string(info.param.N); });

TEST(RunOutcome, CountsInTheWindowsLanguage)
{
    for (const char language : {'E', 'R'}) {
        TProgrammerRig rig("AT90S2313");
        rig.Link.Language = language;
        ASSERT_EQ(rig.Program({0x1234}, std::vector<std::uint8_t>(22, 0x42)), TRunOutcome::Succeeded);
        EXPECT_EQ(Cp1251ToUtf8(rig.UI.StatusTexts.back()),
                  language == 'E' ? "Chip programmed and verified: 1 program word, 22 EEPROM bytes; Lock bits: not written"
                                  : "Кристалл запрограммирован и проверен: 1 слово программы, 22 байта EEPROM; "
                                    "Блокирующие биты: не записывались");
    }
}

// The outcome of a run that succeeded, whole in a box: a line for the
// counts, one for the fuse bits and one for the lock bits (each only when
// the chip has such bits), saying what was written and programmed; the
// status bar has the same on one line.
struct TOutcomeCase {
    const char* Name;
    const char* Chip;
    char Language;
    bool Fuses, Locks;
    int MemoryLock;
    std::vector<std::string> CheckedFuses;
    const char* Box;
};
void PrintTo(const TOutcomeCase& c, std::ostream* os) { *os << c.Name; }

const TOutcomeCase OutcomeCases[] = {
    {"NothingButTheMemories", "ATmega163", 'E', false, false, 0, {},
        "Chip programmed and verified: 1 program word, 0 EEPROM bytes\r\nFuse bits: not written\r\nLock bits: not written"},
    {"FusesAndLocks", "ATmega163", 'E', true, true, 1, {"BODEN", "CKSEL1"},
        "Chip programmed and verified: 1 program word, 0 EEPROM bytes\r\n"
        "Fuse bits written and verified, programmed: BODEN, CKSEL1\r\n"
        "Lock bits written and verified, programmed: LockBit1"},
    {"NoneProgrammed", "ATmega163", 'E', true, true, 0, {},
        "Chip programmed and verified: 1 program word, 0 EEPROM bytes\r\n"
        "Fuse bits written and verified, programmed: none\r\nLock bits written and verified, programmed: none"},
    {"LocksTheChipCanNotRead", "AT90S2313", 'E', false, true, 2, {},
        "Chip programmed and verified: 1 program word, 0 EEPROM bytes\r\n"
        "Lock bits written, programmed: LockBit1, LockBit2; not verified (the chip can not read them back)"},
    {"FusesShownAfterAPowerCycle", "AT90S4433", 'E', true, false, 0, {"BODEN"},
        "Chip programmed and verified: 1 program word, 0 EEPROM bytes\r\n"
        "Fuse bits written, programmed: BODEN; power the chip off and on before verifying them\r\nLock bits: not written"},
    {"Russian", "ATmega163", 'R', true, true, 1, {"BODEN"},
        "Кристалл запрограммирован и проверен: 1 слово программы, 0 байт EEPROM\r\n"
        "Fuse биты записаны и проверены, запрограммированы: BODEN\r\n"
        "Блокирующие биты записаны и проверены, запрограммированы: LockBit1"},
    {"RussianNotWritten", "AT90S4433", 'R', false, false, 0, {},
        "Кристалл запрограммирован и проверен: 1 слово программы, 0 байт EEPROM\r\n"
        "Fuse биты: не записывались\r\nБлокирующие биты: не записывались"},
};

class RunOutcomeBox : public ::testing::TestWithParam<TOutcomeCase> {};

TEST_P(RunOutcomeBox, SaysWhatWasDoneToEveryPart)
{
    const TOutcomeCase& c = GetParam();
    TProgrammerRig rig(c.Chip);
    rig.Link.Language = c.Language;
    rig.Bits.FusesKnown = true;
    for (TProgrammerBit& b : rig.Bits.FuseBits)
        b.Checked = std::find(c.CheckedFuses.begin(), c.CheckedFuses.end(), b.Name) != c.CheckedFuses.end() ||
                    TProgrammerBits::FixedInSerialMode(b);
    rig.Bits.MemoryLock = c.MemoryLock;
    TProgrammingChoices choices;
    choices.WriteFuseBits = c.Fuses;
    choices.WriteLockBits = c.Locks;
    ASSERT_EQ(rig.Program({0x1234}, {}, choices), TRunOutcome::Succeeded) << rig.Run.Outcome;
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(Cp1251ToUtf8(rig.UI.Boxes[0].Text), c.Box);
    std::string line = c.Box;
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;)
        line.replace(at, 2, "; ");
    EXPECT_EQ(Cp1251ToUtf8(rig.UI.StatusTexts.back()), line);

    // A run that fails shows its error box only.
    rig.UI.Boxes.clear();
    rig.Device.Present = false;
    ASSERT_EQ(rig.Program({0x1234}, {}, choices), TRunOutcome::Failed);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOutcomeBox, ::testing::ValuesIn(OutcomeCases),
    [](const ::testing::TestParamInfo<TOutcomeCase>& i) { return std::string(i.param.Name); });

TEST(ProgrammerTexts, EveryTextIsThereInBothLanguages)
{
    for (int id = 0; id < ptCount; ++id)
        for (const char language : {'E', 'R'})
            EXPECT_FALSE(ProgrammerText(static_cast<TProgrammerText>(id), language).empty()) << id << language;
    EXPECT_NE(ProgrammerText(ptFuseConfirmTail, 'E').find("the chip can then no longer be programmed through this cable"),
              std::string::npos);
}

} // namespace
