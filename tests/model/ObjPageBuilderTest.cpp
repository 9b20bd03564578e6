// The page notation of the test fixtures: later tests state their pages in
// it, so it must build what it says and dump any buffer faithfully.

#include "platform/CodePage.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

} // namespace

TEST(PageBuilder, CanonicalLinesComeBackUnchanged)
{
    // Canonical form leaves out items that have their default value, writes flags in hex and link
    // in decimal, and keeps one order of items. The numbers include limits of their fields: row
    // 65535, link 4294967295, moves -128 and 127.
    const std::vector<std::string> lines = {
        "V 10 5 \"Start\"",
        "V 0 65535 \"\" dir=-1 flags=0xA0 link=4294967295 comment=\"c\"",
        "Y 7 \"first line\"",
        "T \"next line\"",
        "F \"r16 -> PORTB\"",
        "C \"SREG.Z = 1\" path=3,0,0,2 dir=-1 to=\"Loop\" flags=0x80",
        "C \"\" path=-128,127",
        "J path=2,1 to=\"Start\"",
        "J",
        "L \"Loop\" dir=-1",
        "S kind=3 payload=01,02,FF",
        "S kind=65535 comment=\"k\"",
    };
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    EXPECT_EQ(RecordLines(text), lines);
}

TEST(PageBuilder, AnyOrderAndSpellingGivesTheCanonicalLine)
{
    // Numbers may come in decimal or as 0x hex: flags=128 becomes 0x80 and kind=0x10 becomes 16.
    // Payload bytes are hex without a prefix, so 1,ff becomes 01,FF. A dir of 1 is the default and
    // disappears. Spaces between items are free, but the two inside the quotes belong to the text
    // and stay.
    const std::pair<const char*, const char*> cases[] = {
        {"C \"x\" flags=128 to=\"L\" dir=-1 path=1,2", "C \"x\" path=1,2 dir=-1 to=\"L\" flags=0x80"},
        {"V 1 2", "V 1 2 \"\""},
        {"L \"a\" dir=1", "L \"a\""},
        {"S kind=0x10 payload=1,ff", "S kind=16 payload=01,FF"},
        {"J path= to=\"\"", "J"},
        {"  F   \"a  b\"   link=0x10  ", "F \"a  b\" link=16"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(RecordLines(in), std::vector<std::string>{out}) << in;
}

TEST(PageBuilder, BlankAndCommentLinesAreSkipped)
{
    EXPECT_EQ(BuildRecords("\n  // a note\n\nF \"a\"\n   \n"), BuildRecords("F \"a\""));
    EXPECT_TRUE(BuildRecords("").empty());
}

TEST(PageBuilder, TextsAreWindows1251)
{
    const TBytes b = BuildRecords("F \"Пуск\"");
    // The text of an 'F' record starts at byte 11, so the four letters, one byte each in
    // Windows-1251, fill bytes 11 to 14.
    EXPECT_EQ(TBytes(b.begin() + 11, b.begin() + 15), Bytes(Utf8ToCp1251("Пуск")));
    EXPECT_EQ(DumpRecords(b), std::vector<std::string>{"F \"Пуск\""});

    // A quote and a backslash need a backslash before them. 0x01 is a control character and 0x98
    // has no letter in Windows-1251, so both can only be written as \x and two hex digits.
    const char* escaped = R"(F "a\"b\\c\x01\x98")";
    const TBytes e = BuildRecords(escaped);
    EXPECT_EQ(TBytes(e.begin() + 11, e.begin() + 18), (TBytes{'a', '"', 'b', '\\', 'c', 0x01, 0x98}));
    EXPECT_EQ(DumpRecords(e), std::vector<std::string>{escaped});
}

TEST(PageBuilder, BytesThatNoLineBuildsComeOutRaw)
{
    TBytes odd = BuildRecords("F \"NOP\"");
    odd[9] = 14; // the comment offset at the text's zero: readable, but not as written
    struct Case {
        const char* name;
        TBytes bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"odd offset word", [&] {
             // A good record follows the odd one, to show that the dump takes the raw record's 18
             // bytes (0x12) from its length word and reads lines again right after them.
             TBytes b = odd;
             const TBytes z = BuildRecords("F \"z\"");
             b.insert(b.end(), z.begin(), z.end());
             return b;
         }(),
            {"raw 46 12 00 00 00 00 00 00 00 0E 00 4E 4F 50 00 00 12 00", "F \"z\""}},
        {"unknown letter", {'Q', 5, 0}, {"raw 51 05 00"}},
        {"length past the end", {'F', 0x40, 0, 0}, {"raw 46 40 00 00"}},
        {"two bytes", {'F', 1}, {"raw 46 01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DumpRecords(c.bytes), c.lines);
        std::string text;
        for (const auto& l : c.lines)
            text += l + "\n";
        EXPECT_EQ(BuildRecords(text), c.bytes);
    }
}

// Whatever the bytes, the dump builds them back.
TEST(PageBuilder, DumpBuildsBackEveryBuffer)
{
    const TBytes page = BuildRecords(R"(
        V 10 5 "Start" dir=-1
        C "SREG.Z = 1" path=3,0,0,2 to="Loop" flags=0x80
        J path=2,1 to="Start" link=3
        S kind=3 payload=01,02,FF
        Y 7 "first"
        T "next" comment="n"
        L "Loop"
    )");
    // mt19937 gives the same numbers on every platform, and they are used through % rather than a
    // distribution, so a failing round can be repeated anywhere.
    std::mt19937 random(1234);
    for (int round = 0; round < 1000; ++round) {
        TBytes b = page;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            const std::size_t at = random() % b.size();
            switch (random() % 3) {
            case 0: b[at] = static_cast<std::uint8_t>(random()); break;
            case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: b.resize(at); break;
            }
            // A cut at 0 empties the buffer, and the next change would then divide by a size of
            // zero.
            if (b.empty())
                break;
        }
        ASSERT_EQ(BuildRecords([&] {
            std::string text;
            for (const auto& l : DumpRecords(b))
                text += l + "\n";
            return text;
        }()),
            b) << "round " << round;
    }
}

TEST(PageBuilder, MalformedLinesAreRefused)
{
    // Several numbers lie just past their field: column 256, row 65536, payload 100, which is hex
    // and needs more than a byte. Others break the notation itself, with an unknown type, a
    // repeated item, an item the type does not have, or an open quote.
    const char* lines[] = {
        "X \"a\"",
        "V 10",
        "V 256 0",
        "Y 65536",
        "F \"a\" dir=1",
        "J \"text\"",
        "F \"a\" flags=1 flags=2",
        "F \"a",
        "F \"a\"b",
        "F \"a\\q\"",
        "C path=200",
        "S kind=1 payload=100",
        "S payload=01",
        "F \"a\" colour=1",
        "F \"a\" comment=x",
        "F \"a\" flags=-1",
        "F \"\xE4\xB8\xAD\"", // a letter Windows-1251 lacks
    };
    for (const char* l : lines) {
        try {
            BuildRecords(std::string("F \"ok\"\n") + l);
            ADD_FAILURE() << "accepted: " << l;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("page line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(PageBuilder, Version1Records)
{
    // Version 1 stores the row low byte first (261 = 5 + 1 * 256), one byte of flags after the
    // text, then the comment and a closing zero. There is no length word.
    EXPECT_EQ(BuildVersion1Records("V 10 261 \"St\" dir=-1 flags=0x80 comment=\"c\""),
        (TBytes{'V', 10, 5, 1, 0xFF, 'S', 't', 0, 0x80, 'c', 0, 0}));
    EXPECT_EQ(BuildVersion1Records("raw 51 00"), (TBytes{0x51, 0}));
    // Version 1 has no setter, no place for a link and a single byte for flags, so 256 does not
    // fit.
    for (const char* bad : {"S kind=1", "F \"a\" link=1", "F \"a\" flags=256"})
        EXPECT_THROW(BuildVersion1Records(bad), std::invalid_argument) << bad;
}
