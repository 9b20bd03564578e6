#include "model/_DataLine.h"
#include "model/_LineMessage.h"
#include "platform/CodePage.h"
#include "platform/RecordingUserServices.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

class DataLineTest : public ::testing::Test {
protected:
    // The bytes that ReadDataLine stores for line, or the line message's text.
    std::string Read(const std::string& line, bool pad = false, std::size_t capacity = 16)
    {
        X.SetText(line);
        std::vector<std::uint8_t> buffer(capacity, 0xEE);
        try {
            if (!DataLine.ReadDataLine(buffer, pad))
                return "no data line";
        } catch (const ELineMessage& e) {
            return Cp1251ToUtf8(e.Message);
        }
        return Hex(buffer, DataLine.Count);
    }

    static std::string Hex(const std::vector<std::uint8_t>& bytes, int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", bytes[static_cast<std::size_t>(i)]);
            s += b;
        }
        return s;
    }

    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TXStr X{UI, Messages};
    TExpression Expression{X, UI, Messages};
    TDataLine DataLine{X, Expression, UI, Messages};
};

} // namespace

TEST_F(DataLineTest, Lists)
{
    struct {
        const char* Line;
        bool Pad;
        const char* Result;
    } cases[] = {
        {"DB: 1, 2, 300", false, "01 02 2C"},
        {"DW: 1", false, "01 00"},
        {"DB: Int16 1", false, "01 00"},
        {"DB:Int24 #h123456", false, "56 34 12"},
        {"DB: DWord -1", false, "FF FF FF FF"},
        {"DB: Byte 258", false, "02"},
        {"DW: #h1234, 5", false, "34 12 05 00"},
        {"db: 1 2,,3", false, "01 02 03"},
        {"dw: 1", false, "01 00"},
        {"DB: 1, 2 // note", false, "01 02"},
        {"DB: 2*3+1, (1+1)*4", false, "07 08"},
        // Quoted strings are text here, of any length; a quote ends the item.
        {"DB: \"ab\", 0", false, "61 62 00"},
        {"DB: \"abcdef\"", false, "61 62 63 64 65 66"},
        {"DB: \"a\"+1", false, "61 01"},
        {"DB: \"\"", false, ""},
        // Padding to an even count.
        {"DB: 1, 2, 3", true, "01 02 03 00"},
        {"DB: 1, 2", true, "01 02"},
        {"DB: \"abc\"", true, "61 62 63 00"},
        // Errors.
        {"DW: \"ab\"", false, "One-byte format expected"},
        {"DB: Int16 \"ab\"", false, "One-byte format expected"},
        {"DB:", false, "Data expected"},
        {"DB:   // nothing", false, "Data expected"},
        {"DB: Int16", false, "Data expected"},
        {"DB: 1, y", false, "Data expected"},
        {"DB: 1/0", false, "Division by zero"},
        {"DX: 1", false, "no data line"},
        {"1, 2", false, "no data line"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.Line, c.Pad), c.Result) << c.Line;
}

TEST_F(DataLineTest, BufferFull)
{
    EXPECT_EQ(Read("DB: 1, 2", false, 2), "01 02");
    EXPECT_EQ(Read("DB: 1, 2, 3", false, 2), "Out of memory");
    EXPECT_EQ(DataLine.Count, 2);
    EXPECT_EQ(Read("DW: 1, 2", false, 3), "Out of memory");
    EXPECT_EQ(Read("DB: \"abc\"", false, 2), "Out of memory");
    // The padding byte needs room too.
    EXPECT_EQ(Read("DB: 1", true, 1), "Out of memory");
    EXPECT_EQ(Read("DB: 1", false, 0), "Out of memory");
}

TEST_F(DataLineTest, ReadItemsWithoutKeyword)
{
    std::array<std::uint8_t, 8> buffer{};
    X.SetText("1, #h0102");
    ASSERT_TRUE(DataLine.ReadItems(buffer, 2, false));
    EXPECT_EQ(DataLine.Count, 4);
    EXPECT_EQ(buffer[2], 0x02);
    EXPECT_EQ(buffer[3], 0x01);

    for (const char* line : {"", "   ", "// note", "name", "1, name"}) {
        X.SetText(line);
        EXPECT_FALSE(DataLine.ReadItems(buffer, 1, false)) << line;
    }
}

TEST_F(DataLineTest, PassZeroStoresZeros)
{
    Expression.Pass = 0;
    EXPECT_EQ(Read("DB: 1, 2, \"a\""), "00 00 61");
}

TEST_F(DataLineTest, CharacterLiteralsWorkAgainAfterAList)
{
    // A list that ends with a string leaves the evaluator as it found it.
    EXPECT_EQ(Read("DB: 1, \"ab\""), "01 61 62");
    X.SetText("\"a\"+1");
    ASSERT_TRUE(Expression.Evaluate());
    EXPECT_EQ(Expression.Value, 'a' + 1);
}
