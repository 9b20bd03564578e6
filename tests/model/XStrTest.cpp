/*
 * Checks the scanning, formatting and byte conversion of TXStr, mostly with tables of inputs and
 * expected results. A scan case goes from ScanCases through RunCase, which makes one call and
 * turns whatever it read into text; the test then compares that text, the result and the final
 * Position. Scans that must fail are recognised by the ELineMessage they throw, which LineMessage
 * converts to a UTF-8 string. The fixture supplies a temporary program folder with a translation
 * table, while the static functions are tested without it.
 */
#include "model/_LineMessage.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

namespace {

// Selects the TXStr call that RunCase makes. A new enumerator needs its own case there, otherwise
// the call ends in the last return, which reports false with nothing read.
enum class TOp {
    AtEnd,
    SkipBlanks,
    SkipSeparators,
    SkipWord,
    SkipName,
    ReadName,
    ReadWord,
    MatchText,
    MatchTextCI,
    MatchName,
    ReadNumber,
    ReadString,
    MatchSize,
    ReadSize
};

// One row of the scan table. When Error is set, the test compares only the message and Position,
// so Result and Out have no effect in such a row.
struct TScanCase {
    const char* Line;
    TOp Op;
    const char* Literal; // for the Match operations
    bool Result;
    int Position;       // after the call, or where the error was raised
    std::string Out;    // the number, string, size or name read
    const char* Error;  // the line message, nullptr when none
};

// These are the English wordings, so they match only while the language has not been switched to
// 'R'. A new fixture starts in English.
const char* const BadRadix = "Radix letter B, O or H expected after \"#\"";
const char* const TooLong = "Number too long";
const char* const SizeExpected = "\"Int16\", \"Int24\" or \"Int32\" expected";

// The longest binary number accepted has 32 digits; with all of them set it is 2^32 - 1 =
// 4294967295.
const std::string Ones32(32, '1');

// The table of translation "up" used below: a -> A, b -> B.
const TScanCase ScanCases[] = {
    // End of statement and blanks.
    {"", TOp::AtEnd, "", true, 0, "", nullptr},
    {"// note", TOp::AtEnd, "", true, 0, "", nullptr},
    {"/x", TOp::AtEnd, "", false, 0, "", nullptr},
    {"   x", TOp::SkipBlanks, "", true, 3, "", nullptr},
    {"   // note", TOp::SkipBlanks, "", false, 3, "", nullptr},
    {"\t x", TOp::SkipBlanks, "", true, 0, "", nullptr}, // only character 32 is a blank
    {" , ,x", TOp::SkipSeparators, "", true, 4, "", nullptr},
    {", , ", TOp::SkipSeparators, "", false, 4, "", nullptr},
    {"abc def", TOp::SkipWord, "", true, 3, "", nullptr},
    {"abc//def", TOp::SkipWord, "", false, 3, "", nullptr},
    // Names.
    {"r16,x", TOp::SkipName, "", true, 3, "", nullptr},
    {"_a1 b", TOp::SkipName, "", true, 3, "", nullptr},
    {"1ab", TOp::SkipName, "", false, 0, "", nullptr},
    {"PORTB.3", TOp::ReadName, "", true, 5, "PORTB", nullptr},
    {"1ab+", TOp::ReadName, "", true, 3, "1ab", nullptr},
    {"+ab", TOp::ReadName, "", false, 0, "", nullptr},
    {"file.bin rest", TOp::ReadWord, "", true, 8, "file.bin", nullptr},
    {"a//b c", TOp::ReadWord, "", true, 4, "a//b", nullptr},
    // Literal and whole-word matches.
    {"abc", TOp::MatchText, "ab", true, 2, "", nullptr},
    {"abc", TOp::MatchText, "AB", false, 0, "", nullptr},
    {"ab", TOp::MatchText, "abc", false, 0, "", nullptr},
    {"abc", TOp::MatchText, "", false, 0, "", nullptr},
    {"", TOp::MatchText, "a", false, 0, "", nullptr},
    {"aBc", TOp::MatchTextCI, "AbC", true, 3, "", nullptr},
    {"DB: 1", TOp::MatchTextCI, "db:", true, 3, "", nullptr},
    {"int8 x", TOp::MatchName, "Int8", true, 4, "", nullptr},
    {"INT8", TOp::MatchName, "int8", true, 4, "", nullptr},
    {"Int8+1", TOp::MatchName, "Int8", true, 4, "", nullptr},
    {"Int8x", TOp::MatchName, "Int8", false, 0, "", nullptr},
    {"Int8_", TOp::MatchName, "Int8", false, 0, "", nullptr},
    {"Int80", TOp::MatchName, "Int8", false, 0, "", nullptr},
    {"Int", TOp::MatchName, "Int8", false, 0, "", nullptr},
    {"x", TOp::MatchName, "", false, 0, "", nullptr},
    // Numbers in every radix.
    {"#b101", TOp::ReadNumber, "", true, 5, "5", nullptr},
    {"#O17", TOp::ReadNumber, "", true, 4, "15", nullptr},
    {"#o17", TOp::ReadNumber, "", true, 4, "15", nullptr},
    {"#hFF", TOp::ReadNumber, "", true, 4, "255", nullptr},
    {"#Hff", TOp::ReadNumber, "", true, 4, "255", nullptr},
    {"#B11", TOp::ReadNumber, "", true, 4, "3", nullptr},
    {"12", TOp::ReadNumber, "", true, 2, "12", nullptr},
    {"12ab", TOp::ReadNumber, "", true, 2, "12", nullptr},
    {"#b102", TOp::ReadNumber, "", true, 4, "2", nullptr},
    {"#o78", TOp::ReadNumber, "", true, 3, "7", nullptr},
    {"#h", TOp::ReadNumber, "", true, 2, "0", nullptr},
    {"#hG", TOp::ReadNumber, "", true, 2, "0", nullptr},
    {"A12", TOp::ReadNumber, "", false, 0, "", nullptr},
    {"-1", TOp::ReadNumber, "", false, 0, "", nullptr},
    // The longest numbers of each radix, and one digit more.
    {"99999999999", TOp::ReadNumber, "", true, 11, "99999999999", nullptr},
    {"123456789012", TOp::ReadNumber, "", false, 0, "", TooLong},
    {"#hFFFFFFFF", TOp::ReadNumber, "", true, 10, "4294967295", nullptr},
    {"#h123456789", TOp::ReadNumber, "", false, 2, "", TooLong},
    {"#o77777777777", TOp::ReadNumber, "", true, 13, "8589934591", nullptr},
    {"#o777777777777", TOp::ReadNumber, "", false, 2, "", TooLong},
    {"#x1", TOp::ReadNumber, "", false, 1, "", BadRadix},
    {"#", TOp::ReadNumber, "", false, 1, "", BadRadix},
    {"# h1", TOp::ReadNumber, "", false, 1, "", BadRadix},
    // Quoted strings, with and without a translation.
    {"\"ab\"", TOp::ReadString, "", true, 4, "ab", nullptr},
    {"\"\" x", TOp::ReadString, "", true, 2, "", nullptr},
    {"\"a b,c\"", TOp::ReadString, "", true, 7, "a b,c", nullptr},
    {"x\"ab\"", TOp::ReadString, "", false, 0, "", nullptr},
    {"\"ab", TOp::ReadString, "", false, 3, "", "\" expexted"},
    {"\"a//b\"", TOp::ReadString, "", false, 2, "", "\" expexted"},
    {"\"ab\"()", TOp::ReadString, "", false, 5, "", " expexted (*.dcd)"},
    {"\"ab\"(up", TOp::ReadString, "", false, 7, "", ") expexted"},
    {"\"ab\"(up//)", TOp::ReadString, "", false, 7, "", ") expexted"},
    {"\"abc\"(up) x", TOp::ReadString, "", true, 9, "ABc", nullptr},
    {"\"abc\"(up.dcd)", TOp::ReadString, "", true, 13, "ABc", nullptr},
    {"\"ab\" (up)", TOp::ReadString, "", true, 4, "ab", nullptr},
    // Size keywords.
    {"Int8", TOp::MatchSize, "", true, 4, "1", nullptr},
    {"Int16", TOp::MatchSize, "", true, 5, "2", nullptr},
    {"int24 x", TOp::MatchSize, "", true, 5, "3", nullptr},
    {"INT32", TOp::MatchSize, "", true, 5, "4", nullptr},
    {"Byte", TOp::MatchSize, "", true, 4, "1", nullptr},
    {"word", TOp::MatchSize, "", true, 4, "2", nullptr},
    {"DWord", TOp::MatchSize, "", true, 5, "4", nullptr},
    {"Int64", TOp::MatchSize, "", false, 0, "", nullptr},
    {"Words", TOp::MatchSize, "", false, 0, "", nullptr},
    {"", TOp::ReadSize, "", true, 0, "1", nullptr},
    {"Int24", TOp::ReadSize, "", true, 5, "3", nullptr},
    {"Long", TOp::ReadSize, "", false, 0, "", SizeExpected},
};

// GoogleTest builds a new fixture object for each test, so the position, the language and the
// recorded beeps do not carry over. X is initialised from UI and Messages and therefore has to be
// declared after them.
class XStrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table shows both spellings of a pair: quoted characters, and hexadecimal codes,
        // where 62=42 turns b into B. There is no entry for c, so "abc" becomes "ABc". The
        // temporary stream is destroyed at the end of the statement, which closes the file before
        // a test reads it.
        std::ofstream(Dir.File("up.dcd")) << "\"a\"=\"A\"\r\n62=42\r\n";
        // The strings name their table without a folder, as (up) or (up.dcd), so the program
        // folder has to point here before the first of them is read.
        SetProgramFolderForTests(Dir.Path());
    }
    // The folder is set through a free function and outlives the fixture. Resetting it keeps later
    // tests from looking in this test's directory.
    void TearDown() override { SetProgramFolderForTests(""); }

    // The text of the line message that f raises, in UTF-8.
    template <typename F>
    std::string LineMessage(F f)
    {
        // The result of f is dropped, so a lambda of any return type will do. Only ELineMessage is
        // caught; another exception passes through and makes GoogleTest fail the test.
        try {
            f();
        } catch (const ELineMessage& e) {
            // The expected literals are UTF-8 while the message is in code page 1251. The Russian
            // comparisons depend on this conversion.
            return Cp1251ToUtf8(e.Message);
        }
        // A visible marker instead of an empty string, so that a missing exception can be told
        // from one with an empty text.
        return "(no line message)";
    }

    TTempDir Dir;
    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TXStr X{UI, Messages};
};

// Runs one case; returns the operation's result and what it read.
bool RunCase(TXStr& x, const TScanCase& c, std::string& out)
{
    // Operations that only move the position leave out as the caller passed it, which is why their
    // rows have an empty Out.
    switch (c.Op) {
    case TOp::AtEnd:
        return x.AtEnd();
    case TOp::SkipBlanks:
        return x.SkipBlanks();
    case TOp::SkipSeparators:
        return x.SkipSeparators();
    case TOp::SkipWord:
        return x.SkipWord();
    case TOp::SkipName:
        return x.SkipName();
    case TOp::ReadName:
        out = x.ReadName();
        // ReadName returns only the text, so success is derived from it: "+ab" yields an empty
        // name and thus false.
        return !out.empty();
    case TOp::ReadWord:
        out = x.ReadWord();
        return !out.empty();
    case TOp::MatchText:
        return x.MatchText(c.Literal);
    case TOp::MatchTextCI:
        return x.MatchTextCI(c.Literal);
    case TOp::MatchName:
        return x.MatchName(c.Literal);
    case TOp::ReadNumber:
        // Number is looked at only after a successful read. The text is decimal whatever the radix
        // of the input, so "#hFF" gives "255".
        if (!x.ReadNumber())
            return false;
        out = std::to_string(x.Number);
        return true;
    case TOp::ReadString:
        // Here an empty text is no sign of failure: two adjacent quotes are a valid empty string,
        // and the result is true with Position 2.
        if (!x.ReadString())
            return false;
        out = x.String;
        return true;
    case TOp::MatchSize:
        // An unknown word such as Int64 gives false and leaves Position at 0, in contrast to
        // ReadSize, which raises an error for one.
        if (!x.MatchSize())
            return false;
        out = std::to_string(x.Size);
        return true;
    case TOp::ReadSize:
        // There is no false outcome here. An empty line gives size 1 without moving, and an
        // unknown word such as Long throws before out is assigned.
        out = std::to_string(x.ReadSize());
        return true;
    }
    // Each case above returns, so this is reached only by a value that has no case.
    return false;
}

} // namespace

TEST_F(XStrTest, ScansEveryKindOfToken)
{
    // One X serves all rows, so what an earlier row read may still be in its members. Text and
    // Position have to be set anew each time.
    for (const TScanCase& c : ScanCases) {
        SCOPED_TRACE(std::string("line: ") + c.Line);
        // Set the text directly, so that leading blanks stay for the cases about them.
        X.SetText(c.Line);
        // SetText leaves Position behind the leading blanks, at 3 for "   x". Without this reset
        // SkipBlanks would have nothing left to skip.
        X.Position = 0;
        // Declared inside the loop so that text read by one row cannot satisfy the next.
        std::string out;
        if (c.Error) {
            // If the operation does not throw, the marker text returned by LineMessage fails the
            // comparison.
            EXPECT_EQ(LineMessage([&] { RunCase(X, c, out); }), c.Error);
        } else {
            EXPECT_EQ(RunCase(X, c, out), c.Result);
            EXPECT_EQ(out, c.Out);
        }
        // Checked after errors as well, since Position then tells where the line is wrong: "#x1"
        // stops at 1, on the letter, and a number that is too long stops at its first digit.
        EXPECT_EQ(X.Position, c.Position);
    }
}

TEST_F(XStrTest, LongBinaryNumbers)
{
    X.SetText("#b" + Ones32);
    ASSERT_TRUE(X.ReadNumber());
    // Number has to be wider than 32 bits all the same, because the decimal limit of eleven digits
    // reaches 99999999999.
    EXPECT_EQ(X.Number, 4294967295);
    X.SetText("#b1" + Ones32);
    EXPECT_EQ(LineMessage([&] { X.ReadNumber(); }), TooLong);
    // Position 2 is the first digit after "#b", not the digit that was one too many.
    EXPECT_EQ(X.Position, 2);
}

TEST_F(XStrTest, LineMessageBeepsAndShowsItsText)
{
    X.SetText("#x1");
    // Besides throwing, the error reaches the user services as one beep and one status text.
    EXPECT_THROW(X.ReadNumber(), ELineMessage);
    EXPECT_EQ(UI.Beeps, 1);
    // A fatal assertion, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(UI.StatusTexts.size(), 1u);
    EXPECT_EQ(UI.StatusTexts[0], BadRadix);
}

TEST_F(XStrTest, OwnMessagesInRussian)
{
    X.SetLanguage('R');
    X.SetText("#x1");
    EXPECT_EQ(LineMessage([&] { X.ReadNumber(); }), "После \"#\" должна быть буква системы счисления B, O или H");
    // Twelve decimal digits, one more than the limit.
    X.SetText("123456789012");
    EXPECT_EQ(LineMessage([&] { X.ReadNumber(); }), "Слишком длинное число");
    EXPECT_EQ(LineMessage([&] { X.StrToValue("1 x"); }), "Лишние символы после значения");
    X.SetLanguage('X'); // any other letter changes nothing
    EXPECT_EQ(LineMessage([&] { X.StrToValue("1 x"); }), "Лишние символы после значения");
    // The language can be switched back on the same object, and the next message raised already
    // uses it.
    X.SetLanguage('E');
    EXPECT_EQ(LineMessage([&] { X.StrToValue("1 x"); }), "Characters after the value");
}

TEST_F(XStrTest, SetTextSkipsLeadingBlanks)
{
    // The result tells whether anything besides blanks and a comment is left. Position is already
    // on the x, at index 2.
    EXPECT_TRUE(X.SetText("  x"));
    EXPECT_EQ(X.Position, 2);
    EXPECT_FALSE(X.SetText("   // only a comment"));
    EXPECT_FALSE(X.SetText(""));
    // The line ends at a zero byte.
    X.SetText(std::string("ab\0cd", 5));
    // The explicit length 5 carries the zero byte and "cd" into the std::string, so the length of
    // 2 is the work of SetText and not of the string's constructor.
    EXPECT_EQ(X.Length(), 2);
    // A position put outside the text reads as the end.
    X.Position = 10;
    EXPECT_TRUE(X.AtEnd());
    EXPECT_FALSE(X.ReadNumber());
    // The negative side needs its own check, as -3 used as an index would address memory before
    // the text.
    X.Position = -3;
    EXPECT_TRUE(X.AtEnd());
    EXPECT_FALSE(X.MatchName("ab"));
}

TEST_F(XStrTest, StrToValue)
{
    // A quoted value packs its characters with the first one in the lowest byte: "XY" is 89 * 256
    // + 88 = 22872. Text in which no value is found, such as "abc", an empty string or a lone
    // minus, gives 0 and no error.
    struct {
        const char* Text;
        std::int64_t Value;
    } cases[] = {
        {"-5", -5},
        {"+\"XY\"", 89 * 256 + 88},
        {"#hFF", 255},
        {"-#h1", -1},
        {"  7  ", 7},
        {"\"ABCDEFGHIJ\"", 0x4847464544434241}, // the first eight characters
        {"-\"A\"", -65},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"\"ab\"(up)", 'A' + 256 * 'B'},
    };
    // StrToValue gets its text as an argument, so these loops need no SetText, and a text refused
    // in one round does not disturb the next.
    for (const auto& c : cases)
        EXPECT_EQ(X.StrToValue(c.Text), c.Value) << c.Text;
    // Anything after the value is refused, a comment too: a dialog's value
    // has none.
    for (const char* text : {"12 x", "\"a\"b", "5 // c", "5//c", "-5 //", "\"a\" // c"})
        EXPECT_EQ(LineMessage([&] { X.StrToValue(text); }), "Characters after the value") << text;
    // An error found while reading the number keeps its own message and is not replaced by the one
    // about trailing characters.
    EXPECT_EQ(LineMessage([&] { X.StrToValue("#x1"); }), BadRadix);
}

TEST(XStrCharacters, NameClassesAndCaseFolding)
{
    for (char c : std::string("AZaz_"))
        EXPECT_TRUE(IsNameStart(c) && IsNameChar(c)) << c;
    // Digits may continue a name but not begin one. That is why SkipName refuses "1ab", while
    // ReadName accepts it.
    for (char c : std::string("09"))
        EXPECT_TRUE(!IsNameStart(c) && IsNameChar(c)) << c;
    // The length 14 counts thirteen characters and the zero byte after them. Without it the string
    // would end before the zero byte, which would then go untested.
    for (char c : std::string(" .,:+-*/()\"#@\0", 14))
        EXPECT_FALSE(IsNameChar(c)) << c;
    // Letters outside the Latin alphabet are no name characters and keep their case.
    std::string ya = Utf8ToCp1251("я");
    // In code page 1251 this letter is the single byte 0xFF, which is -1 where char is signed, so
    // the classification must not depend on char being non-negative.
    EXPECT_FALSE(IsNameChar(ya[0]));
    EXPECT_EQ(UpCase(ya[0]), ya[0]);
    EXPECT_EQ(UpCase('q'), 'Q');
    EXPECT_EQ(UpCase('Q'), 'Q');
    EXPECT_EQ(UpCase('['), '[');
    EXPECT_TRUE(SameTextCI("PortB", "PORTB"));
    // The first text is a prefix of the second, so comparing only the common part would wrongly
    // report equality.
    EXPECT_FALSE(SameTextCI("PortB", "PORTB1"));
    EXPECT_FALSE(SameTextCI("a[", "A{")); // '[' and '{' differ by 32 but are not letters
    // Reading stops at the first character that cannot be in a name, here the dot. If that is the
    // very first character, the result is empty.
    EXPECT_EQ(TXStr::ReadNameOf("TOV0.1"), "TOV0");
    EXPECT_EQ(TXStr::ReadNameOf("(x"), "");
}

// FormatValue(radix, signed, suppress zeros, maximum, value).
TEST(XStrFormatValue, EveryRadix)
{
    const std::uint64_t Max64 = std::numeric_limits<std::uint64_t>::max();
    const std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
    // The expected texts show the numbering: 0 binary, 1 octal, 2 decimal, 3 hexadecimal, 4
    // characters. In the number radixes the field is as wide as Maximum written in that radix, so
    // 255 takes three columns in decimal and two in hexadecimal. Decimal values stand on the left
    // with blanks after them, the others get leading zeros.
    struct {
        int Radix;
        // Takes the top bit of the width given by Maximum as the sign: under 255 the value 255 is
        // -1, and under 65535 the value 32768 is -32768. The sign adds one column, so -1 under 255
        // fills four.
        bool Signed;
        // Drops the padding, whether zeros or blanks. It also affects the sign of zero:
        // hexadecimal "+00" becomes "0".
        bool Suppress;
        // Exact powers matter because the digit count changes there: 999 needs three decimal
        // columns, 1000 needs four.
        std::uint64_t Maximum;
        // Carries a bit pattern, so -1 stands for all 64 bits set and prints unsigned as
        // 18446744073709551615.
        std::int64_t Value;
        const char* Text;
    } cases[] = {
        {3, false, false, 255, 10, "0A"},
        {2, false, false, 255, 7, "7  "},
        {2, true, false, 255, 255, "-1  "},
        {0, false, true, 15, 5, "101"},
        {0, false, false, 15, 5, "0101"},
        {1, false, false, 255, 8, "010"},
        {2, false, true, 255, 7, "7"},
        {2, false, false, 65535, 1234, "1234 "},
        {3, true, false, 255, 5, "+05"},
        {3, true, false, 255, 0x80, "-80"},
        {3, true, false, 65535, 0xFFFF, "-0001"},
        {2, true, false, 65535, 32767, "+32767"},
        {2, true, false, 65535, 32768, "-32768"},
        // Zero: decimal fields keep their width, a signed zero has no sign.
        {2, false, false, 255, 0, "0  "},
        {2, true, false, 255, 0, "0   "},
        {3, false, false, 255, 0, "00"},
        {3, false, true, 255, 0, "0"},
        {3, true, true, 255, 0, "0"},
        {3, true, false, 255, 0, "+00"},
        // Widths at exact powers of the radix, and for maximum 1.
        {3, false, false, 256, 255, "0FF"},
        {3, false, false, 256, 256, "100"},
        {3, false, false, 16, 15, "0F"},
        {2, false, false, 1000, 7, "7   "},
        {2, false, false, 999, 7, "7  "},
        {2, false, false, 10, 0, "0 "},
        {1, false, false, 64, 8, "010"},
        {1, false, false, 63, 8, "10"},
        {0, false, false, 16, 1, "00001"},
        {0, false, false, 1, 1, "1"},
        {0, false, false, 1, 0, "0"},
        {2, false, false, 1, 0, "0"},
        {3, false, false, 1, 1, "1"},
        {0, true, false, 1, 1, "-1"},
        {4, false, false, 1, 'A', "A"},
        // Characters: least significant byte first, a zero byte as a blank.
        {4, false, false, 255, 'A', "A"},
        {4, false, false, 256, 'A' + 256 * 'B', "AB"},
        {4, false, false, 65535, 'A', "A "},
        {4, false, false, 0xFFFFFFFF, 0x44434241, "ABCD"},
        // Any other radix is hexadecimal.
        {7, false, false, 255, 171, "AB"},
        {-1, false, false, 255, 171, "AB"},
        // The whole 64 bits.
        {3, false, false, Max64, -1, "FFFFFFFFFFFFFFFF"},
        {2, true, false, Max64, Min64, "-9223372036854775808 "},
        {2, true, false, Max64, -1, "-1                   "},
        {2, true, true, Max64, std::numeric_limits<std::int64_t>::max(), "+9223372036854775807"},
        {2, false, false, Max64, -1, "18446744073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXStr::FormatValue(c.Radix, c.Signed, c.Suppress, c.Maximum, c.Value), c.Text)
            << "radix " << c.Radix << " signed " << c.Signed << " suppress " << c.Suppress << " max " << c.Maximum
            << " value " << c.Value;
}

// Unsigned values with leading zeros, against the C library's formatting
// (and std::bitset for binary), at the maxima around each power of the radix.
TEST(XStrFormatValue, AgreesWithPrintf)
{
    // Builds the expected text without using TXStr. The width is the length of max printed in the
    // same radix, and v is then printed in a field of that width.
    auto reference = [](int radix, std::uint64_t max, std::uint64_t v) {
        char digits[80], out[80];
        // The ll conversions of snprintf require unsigned long long, and uint64_t may be a
        // different type on some platforms.
        unsigned long long m = max, x = v;
        switch (radix) {
        case 0: {
            std::string b = std::bitset<64>(max).to_string();
            // The position of the first '1' is the number of leading zeros: for max 16 it is 59,
            // so the width is 5. The limit of 63 keeps one column for zero, where find returns
            // npos.
            std::size_t width = 64 - std::min<std::size_t>(b.find('1'), 63);
            // Keeps the low width bits. No set bit is lost, because the loops below pass no v
            // above max.
            return std::bitset<64>(v).to_string().substr(64 - width);
        }
        case 1:
            // The inner snprintf returns the digit count of max, which the asterisk takes as the
            // field width. Its text in digits is not used.
            std::snprintf(out, sizeof out, "%0*llo", std::snprintf(digits, sizeof digits, "%llo", m), x);
            return std::string(out);
        case 2:
            // The minus flag puts the padding after the digits, matching the left-aligned decimal
            // fields.
            std::snprintf(out, sizeof out, "%-*llu", std::snprintf(digits, sizeof digits, "%llu", m), x);
            return std::string(out);
        default:
            std::snprintf(out, sizeof out, "%0*llX", std::snprintf(digits, sizeof digits, "%llX", m), x);
            return std::string(out);
        }
    };
    // Indexed by the radix number, so the order has to follow the numbering of FormatValue.
    const std::uint64_t bases[] = {2, 8, 10, 16};
    for (int radix = 0; radix < 4; ++radix) {
        std::uint64_t power = 1;
        // Dividing the limit first keeps the multiplication below from overflowing. For base 2 the
        // last power is 2^63, as that is already greater than (2^64 - 1) / 2.
        for (int k = 0; power <= std::numeric_limits<std::uint64_t>::max() / bases[radix]; ++k) {
            power *= bases[radix];
            // The smallest maximum is 2 - 1 = 1, so max - 1 does not wrap around and the value 1
            // never exceeds max.
            for (std::uint64_t max : {power - 1, power, power + 1})
                for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{1}, max / 3, max - 1, max})
                    EXPECT_EQ(TXStr::FormatValue(radix, false, false, max, static_cast<std::int64_t>(v)),
                        reference(radix, max, v))
                        << "radix " << radix << " max " << max << " value " << v;
        }
    }
}

TEST(XStrFormatValue, AlignText)
{
    // A positive second argument puts the blanks after the text; 0 and -1 put them before it.
    EXPECT_EQ(TXStr::AlignText("ab", 1, 5), "ab   ");
    EXPECT_EQ(TXStr::AlignText("ab", 0, 5), "   ab");
    EXPECT_EQ(TXStr::AlignText("ab", -1, 4), "  ab");
    // The width is a minimum, so a longer text comes back uncut.
    EXPECT_EQ(TXStr::AlignText("abcdef", 1, 3), "abcdef");
}

TEST(XStrBytes, LittleEndian)
{
    // Twelve bytes are four more than a 64-bit value holds. Reading all twelve must therefore give
    // the same result as reading the first eight.
    std::uint8_t bytes[12] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(TXStr::BytesToValue(bytes, 0), 0);
    EXPECT_EQ(TXStr::BytesToValue(bytes, 1), 0x78);
    EXPECT_EQ(TXStr::BytesToValue(bytes, 3), 0x345678);
    // The literal has its top bit set and is unsigned. The cast keeps the bits and makes the
    // comparison a signed one.
    EXPECT_EQ(TXStr::BytesToValue(bytes, 8), static_cast<std::int64_t>(0x9ABCDEF012345678));
    EXPECT_EQ(TXStr::BytesToValue(bytes, 12), static_cast<std::int64_t>(0x9ABCDEF012345678));

    std::uint8_t out[12];
    // The filler differs from the bytes written below, so a byte that was left alone can be
    // recognised.
    std::fill(std::begin(out), std::end(out), 0xEE);
    // Three bytes hold the low 24 bits, 0x456789, with the lowest byte first. The leading 0x123 is
    // dropped.
    TXStr::ValueToBytes(out, 3, 0x123456789);
    EXPECT_EQ(out[0], 0x89);
    EXPECT_EQ(out[1], 0x67);
    EXPECT_EQ(out[2], 0x45);
    EXPECT_EQ(out[3], 0xEE); // untouched
    // -2 is the byte FE followed by seven times FF. Positions past the eighth are filled with 0,
    // not with copies of the sign.
    TXStr::ValueToBytes(out, 10, -2);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(out[i], 0xFF);
    EXPECT_EQ(out[0], 0xFE);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[9], 0);
}
