#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Asks iconv, the independent reference, for the code point of one byte;
// 0 when iconv finds the byte undefined. -1 when iconv is not there.
long IconvCodePoint(unsigned char byte)
{
    char cmd[128];
    std::snprintf(cmd, sizeof cmd, "printf '\\%03o' | iconv -f CP1251 -t UTF-32BE 2>/dev/null | od -An -tx1", byte);
    FILE* p = popen(cmd, "r");
    if (!p)
        return -1;
    unsigned a, b, c, d;
    int n = std::fscanf(p, "%x %x %x %x", &a, &b, &c, &d);
    pclose(p);
    return n == 4 ? long((a << 24) | (b << 16) | (c << 8) | d) : 0;
}

} // namespace

TEST(CodePage, AgreesWithIconvForEveryByte)
{
    if (std::system("command -v iconv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "iconv is not installed";
    for (int b = 0; b < 256; ++b) {
        if (b == 0)
            continue; // a NUL byte cannot pass through the shell
        long ref = IconvCodePoint(static_cast<unsigned char>(b));
        ASSERT_GE(ref, 0) << "iconv could not be run";
        EXPECT_EQ(long(Cp1251ToCodePoint(static_cast<unsigned char>(b))), ref) << "byte " << b;
    }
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
