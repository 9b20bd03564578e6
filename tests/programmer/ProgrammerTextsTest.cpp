// The programmer's own texts: the counts of the outcome in the plural form
// their number takes, in English and Russian.

#include "support/ProgrammerRig.h"

#include "platform/CodePage.h"
#include "programmer/ProgrammerTexts.h"

#include <gtest/gtest.h>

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
                  language == 'E' ? "Chip programmed and verified: 1 program word, 22 EEPROM bytes"
                                  : "Кристалл запрограммирован и проверен: 1 слово программы, 22 байта EEPROM");
    }
}

TEST(ProgrammerTexts, EveryTextIsThereInBothLanguages)
{
    for (int id = 0; id < ptCount; ++id)
        for (const char language : {'E', 'R'})
            EXPECT_FALSE(ProgrammerText(static_cast<TProgrammerText>(id), language).empty()) << id << language;
    EXPECT_NE(ProgrammerText(ptFuseConfirmTail, 'E').find("the chip can then no longer be programmed through this cable"),
              std::string::npos);
}

} // namespace
