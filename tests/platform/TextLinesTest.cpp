// Lines of text files and their decimal numbers.
#include "platform/SysUtils.h"
#include "platform/TextLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

TEST(TextLines, EveryLineEndingAndALastLineWithoutOne)
{
    EXPECT_THAT(SplitLines("a\r\nb\nc\rd"), ElementsAre("a", "b", "c", "d"));
    EXPECT_THAT(SplitLines("a\r\n\r\nb\r\n"), ElementsAre("a", "", "b"));
    EXPECT_THAT(SplitLines(""), ElementsAre());
    EXPECT_THAT(SplitLines("\r\n"), ElementsAre(""));
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines(SplitLines("x\r\ny\r\n")), "x\r\ny\r\n");
}

struct TNumberCase {
    const char* Text;
    bool Ok;
    std::int32_t Value;
};

class ParseNumbers : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(ParseNumbers, DecimalIn32Bits)
{
    std::int32_t v = 77;
    EXPECT_EQ(ParseInt32(GetParam().Text, v), GetParam().Ok);
    EXPECT_EQ(v, GetParam().Ok ? GetParam().Value : 77) << "unchanged when refused";
}

INSTANTIATE_TEST_SUITE_P(Table, ParseNumbers,
    ::testing::Values(TNumberCase{"0", true, 0}, TNumberCase{"4000000", true, 4000000}, TNumberCase{"-5", true, -5},
        TNumberCase{"+7", true, 7}, TNumberCase{" 12 ", true, 12}, TNumberCase{"2147483647", true, 2147483647},
        TNumberCase{"-2147483648", true, INT32_MIN}, TNumberCase{"2147483648", false, 0}, TNumberCase{"", false, 0},
        TNumberCase{" ", false, 0}, TNumberCase{"12a", false, 0}, TNumberCase{"1 2", false, 0},
        TNumberCase{"0x10", false, 0}, TNumberCase{"+-1", false, 0}, TNumberCase{"Showed", false, 0}),
    [](const ::testing::TestParamInfo<TNumberCase>& i) { return "Case" + std::to_string(i.index); });

TEST(TextLines, TheReaderFailsPastTheEndAndOnAWord)
{
    const std::vector<std::string> lines{"5", "five"};
    TLineReader in(lines);
    EXPECT_EQ(in.ReadInteger(), 5);
    EXPECT_EQ(*in.Peek(), "five");
    EXPECT_THROW(in.ReadInteger(), EDamagedFile);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.Peek(), nullptr);
    EXPECT_THROW(in.ReadLine(), EDamagedFile);
}
