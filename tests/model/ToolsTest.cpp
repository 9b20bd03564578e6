/*
 * Checks how Intel HEX text becomes a flat byte image and how a file on disk is converted to a
 * .bin beside it. Most cases build their input with Record, which adds a correct checksum, so a
 * refusal comes from the one fault a case plants. Refusal turns the reader's exception into its
 * message, which lets the table of damaged inputs compare plain strings. The last two tests feed
 * the reader the output of the AVR tools and are skipped where those are not installed.
 */
#include "model/_Tools.h"

#include "platform/RecordingUserServices.h"
#include "platform/SysUtils.h"
#include "support/AvrTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// A data record with its checksum.
std::string Record(unsigned address, const TBytes& data, unsigned type = 0)
{
    char text[16];
    // Only the low byte of the sum counts. For address 0 and data 0C 94 it is 2 + 0x0C + 0x94 =
    // 0xA2, so the checksum is 0x100 - 0xA2 = 0x5E.
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF, type);
    std::string line = text;
    for (std::uint8_t b : data) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    // The outer mask matters when the low byte of the sum is 0: 0x100 would otherwise print as
    // three digits instead of 00.
    std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text + "\n";
}

const std::string End = ":00000001FF\n";

TBytes Counting(std::size_t n, std::uint8_t first = 0)
{
    TBytes b(n);
    // The cast wraps after 255. Counting(4, 16) gives 16 to 19, which continues Counting(16) so
    // that both together equal Counting(20).
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// The reader's message for a text, empty when it reads.
std::string Refusal(const std::string& text)
{
    try {
        TTools::ReadHex(text);
    } catch (const EDamagedFile& e) {
        return e.Message;
    }
    return "";
}

TEST(ToolsReadHex, RecordsMakeTheImageFromAddressZero)
{
    EXPECT_EQ(TTools::ReadHex(Record(0, Counting(16)) + Record(0x10, Counting(4, 16)) + End), Counting(20));
    // Gaps are 0; the image ends with the highest record, also when records
    // come in falling order.
    TBytes gap(0x24);
    // The record at 0x20 holds four bytes, so the image ends at 0x24, the size given to gap; bytes
    // 1 to 0x1F keep their initial 0.
    gap[0x20] = 1, gap[0x21] = 2, gap[0x22] = 3, gap[0x23] = 4, gap[0] = 9;
    EXPECT_EQ(TTools::ReadHex(Record(0x20, {1, 2, 3, 4}) + Record(0, {9}) + End), gap);
    // No end record: read to the end; lower-case end record and digits.
    EXPECT_EQ(TTools::ReadHex(Record(0, {1, 2})), (TBytes{1, 2}));
    // The record behind the end record also sets address 0. Were it still read, it would be
    // refused as an overlap.
    EXPECT_EQ(TTools::ReadHex(":02000000abcd86\n:00000001ff\n:0100000011EE\n"), (TBytes{0xAB, 0xCD}));
    // Windows line ends, blank lines and trailing blanks.
    EXPECT_EQ(TTools::ReadHex("\r\n:0100000011EE \r\n\r\n:00000001FF\r\n"), TBytes{0x11});
    EXPECT_EQ(TTools::ReadHex(End), TBytes{});
    EXPECT_EQ(TTools::ReadHex(""), TBytes{});
    // A data record without bytes sets none.
    EXPECT_EQ(TTools::ReadHex(Record(0x100, {}) + End), TBytes{});
    // The empty record at 0x100 must not stretch the image either, so it stays one byte long.
    EXPECT_EQ(TTools::ReadHex(Record(0, {7}) + Record(0x100, {}) + End), TBytes{7});
}

TEST(ToolsReadHex, ExtendedAddressRecords)
{
    // Segment: base 0x1000 * 16; linear: base 0x0002 << 16.
    const std::string text = Record(0, {0x10, 0x00}, 2) + Record(0x0004, {0xAA}) + Record(0, {0x00, 0x02}, 4) +
                             Record(0x0001, {0xBB}) + Record(0, {0, 0, 0, 0}, 5) + End;
    // The linear base replaces the segment base. If the two were added, BB would land at 0x30001
    // instead of 0x20001. The type 5 record puts no bytes into the image.
    const TBytes image = TTools::ReadHex(text);
    ASSERT_EQ(image.size(), 0x20002u);
    EXPECT_EQ(image[0x10004], 0xAA);
    EXPECT_EQ(image[0x20001], 0xBB);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0), static_cast<std::ptrdiff_t>(image.size() - 2));
}

TEST(ToolsReadHex, DamagedFilesAreRefusedWithTheLine)
{
    // This record covers addresses 0 to 2, so the Overlap row's byte at address 2 hits its last
    // one.
    const std::string good = Record(0, {1, 2, 3});
    struct TRow {
        const char* Name;
        std::string Text;
        std::string Message;
    } rows[] = {
        {"NoColon", good + " " + good, "\" : \" - expected"},
        {"Checksum", good + ":0300000001020300\n", "Error in HEX file, line 2: checksum error"},
        {"HexDigit", ":03000000010G03F7\n", "Error in HEX file, line 1: not a hexadecimal digit"},
        {"Short", ":0300000001020\n", "Error in HEX file, line 1: the record is shorter than its byte count"},
        {"ShortHeader", ":00000001\n", "Error in HEX file, line 1: the record is shorter than its byte count"},
        {"Long", ":030000000102030400\n", "Error in HEX file, line 1: the record is longer than its byte count"},
        {"Overlap", good + Record(2, {7}), "Error in HEX file, line 2: the record overlaps an earlier one at address 0002"},
        {"OutOfRange", Record(0, {0x00, 0x80}, 4) + Record(0, {1}),
            "Error in HEX file, line 2: address 800000 is out of range"},
        {"UnknownType", Record(0, {1}, 6), "Error in HEX file, line 1: unknown record type 6"},
        {"BadExtended", Record(0, {1}, 4), "Error in HEX file, line 1: bad extended address record"},
        {"BadEnd", Record(0, {1}, 1), "Error in HEX file, line 1: bad end record"},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(Refusal(row.Text), row.Message) << row.Name;
    // The end of the image may reach the last byte of the range.
    EXPECT_EQ(TTools::ReadHex(Record(0, {0x00, 0x7F}, 4) + Record(0xFFFF, {1})).size(), TTools::MaxImageSize);
}

TEST(ToolsConvertHexToBinary, WritesTheBinBesideTheFile)
{
    TTempDir dir;
    TRecordingUserServices ui;
    TTools tools(ui);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the converter opens it.
    std::ofstream(dir.File("prog.hex")) << Record(0, {0x0C, 0x94}) + End;
    EXPECT_TRUE(tools.ConvertHexToBinary(dir.File("prog.hex")));
    EXPECT_EQ(ReadTextFile(dir.File("prog.bin")), "\x0C\x94");
    EXPECT_TRUE(ui.Boxes.empty());
}

TEST(ToolsConvertHexToBinary, ADamagedFileWritesNothing)
{
    TTempDir dir;
    TRecordingUserServices ui;
    TTools tools(ui);
    // The blank before the second colon is the fault. The first record is sound, so the refusal
    // comes after some data has already been read, and the old .bin must survive that too.
    std::ofstream(dir.File("prog.hex")) << Record(0, {1}) + " :00000001FF\n";
    std::ofstream(dir.File("prog.bin")) << "old";
    EXPECT_FALSE(tools.ConvertHexToBinary(dir.File("prog.hex")));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "\" : \" - expected");
    EXPECT_EQ(ui.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(ui.Boxes[0].Buttons, mbOK);
    EXPECT_EQ(ReadTextFile(dir.File("prog.bin")), "old");

    // Without the reset, the box from the damaged file would be counted again for the missing one.
    ui.Reset();
    EXPECT_FALSE(tools.ConvertHexToBinary(dir.File("missing.hex")));
    EXPECT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ReadTextFile(dir.File("missing.bin")), "");
}

// Images written by avr-objcopy from raw binaries: below 64 KB plain, up to
// 1 MB with segment records, above with linear records.
TEST(ToolsReadHex, ReadsWhatObjcopyWrites)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    // A fixed seed gives the same images on each run, so a failure can be repeated.
    std::mt19937 random(18);
    // 70000 lies above 65536 and 1100000 above 1048576, so the sizes reach each of the three
    // address forms.
    for (std::size_t size : {std::size_t{1}, std::size_t{17}, std::size_t{4096}, std::size_t{70000},
             std::size_t{1100000}}) {
        SCOPED_TRACE(size);
        TTempDir dir;
        TBytes bytes(size);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        std::ofstream(dir.File("image.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        const TRun run = RunProgram({"avr-objcopy", "-I", "binary", "-O", "ihex", dir.File("image.bin"),
                                        dir.File("image.hex")},
            dir.File("err"));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(TTools::ReadHex(ReadTextFile(dir.File("image.hex"))), bytes);
    }
}

TEST(ToolsReadHex, ReadsWhatAnAvrGccBuildWrites)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    // The used attribute keeps the unreferenced table in the build and volatile keeps the
    // counter's updates, so the HEX file has both constant data and code to compare with the flash
    // contents.
    const TAvrBuild build = BuildAvr("t.c",
        "const char text[] __attribute__((used)) = \"table in program memory\";\n"
        "volatile long counter = 12345;\n"
        "int main(void) { for (;;) ++counter; }\n",
        "atmega163");
    ASSERT_TRUE(build.Ok) << build.Errors;
    EXPECT_EQ(TTools::ReadHex(build.Hex), build.Flash);
}

} // namespace
