#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Asks iconv, the independent reference, for the code point of every byte
// but NUL (which cannot pass through the shell): one shell runs iconv on
// each byte, four zero bytes standing for a byte iconv finds undefined,
// and one od prints them all. The test program is built with the
// sanitizers, and each process it starts itself costs a good part of a
// second. Element b is 0 where iconv finds the byte undefined; empty when
// iconv could not be run.
std::vector<long> IconvCodePoints()
{
    std::string cmd = "for o in";
    for (int b = 1; b < 256; ++b) {
        char octal[8];
        std::snprintf(octal, sizeof octal, " %03o", b);
        cmd += octal;
    }
    cmd += "; do printf \"\\\\$o\" | iconv -f CP1251 -t UTF-32BE 2>/dev/null || printf '\\0\\0\\0\\0'; done"
           " | od -An -v -tx1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {};
    std::vector<unsigned> bytes;
    for (unsigned byte; std::fscanf(p, "%x", &byte) == 1;)
        bytes.push_back(byte);
    pclose(p);
    if (bytes.size() != 255 * 4)
        return {};
    std::vector<long> points(1, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        points.push_back(long((bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3]));
    return points;
}

} // namespace

TEST(CodePage, AgreesWithIconvForEveryByte)
{
    if (std::system("command -v iconv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "iconv is not installed";
    const std::vector<long> reference = IconvCodePoints();
    ASSERT_EQ(reference.size(), 256u) << "iconv could not be run";
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(long(Cp1251ToCodePoint(static_cast<unsigned char>(b))), reference[b]) << "byte " << b;
}

TEST(CodePage, RoundTripsEveryDefinedByte)
{
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        if (Cp1251ToCodePoint(static_cast<unsigned char>(b)) == 0) {
            EXPECT_EQ(Cp1251ToUtf8(one), "\xEF\xBF\xBD");
            continue;
        }
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(CodePage, ConvertsText)
{
    struct Case {
        std::string utf8, cp1251;
    } cases[] = {
        {"abc", "abc"},
        {"Объект", "\xCE\xE1\xFA\xE5\xEA\xF2"},
        {"Ёё№", "\xA8\xB8\xB9"},
        {"€", "\x88"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
        EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
    }
}

TEST(CodePage, UnmappableAndMalformedBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xAD" "b"), "a?b"); // a CJK character
    EXPECT_EQ(Utf8ToCp1251("\xFF"), "?");
    EXPECT_EQ(Utf8ToCp1251("\xD0"), "?"); // cut short
    EXPECT_EQ(Utf8ToCp1251("\xF0\x9F\x98\x80"), "?");
}

TEST(CodePage, LineBreaksBecomeLineFeeds)
{
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        // The UART setter's description between its receiver and its
        // transmitter: two breaks.
        {"Receiver:\r\n   Enabled\r\rTransmitter:", "Receiver:\n   Enabled\n\nTransmitter:"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"end\r", "end\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithLineFeeds(c.text), c.shown) << c.text;
}
