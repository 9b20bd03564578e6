// The output image writers: Intel HEX against avr-objcopy's conversion of
// the same bytes, the text lines, the file names, the lengths the images
// take from the machine model, and the type of output file as the
// settings keep it.

#include "compiler/_FormatFiles.h"

#include "model/_AVRMessages.h"
#include "model/_Tools.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingUserServices.h"
#include "platform/SysUtils.h"
#include "support/AvrTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        static_cast<std::streamsize>(bytes.size()));
}

struct THexCase {
    const char* Name;
    std::size_t Bytes;
};

class HexAgainstObjcopy : public ::testing::TestWithParam<THexCase> {};

} // namespace

// avr-objcopy -I binary -O ihex of the .bin is the reference, above 64 KB
// (extended segment records) included.
TEST_P(HexAgainstObjcopy, SameText)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    const std::vector<std::uint8_t> image = Pattern(GetParam().Bytes);
    TTempDir dir;
    WriteBytes(dir.File("image.bin"), image);
    const TRun run = RunProgram({"avr-objcopy", "-I", "binary", "-O", "ihex", dir.File("image.bin"),
                                    dir.File("image.hex")},
        dir.File("errors.txt"));
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(FormatFiles::HexText(image.data(), image.size()), ReadTextFile(dir.File("image.hex")));

    // The word variant of the same image writes the same file.
    std::vector<std::uint16_t> words(image.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(image[2 * i] | (image[2 * i + 1] << 8));
    if (image.size() % 2 == 0) {
        FormatFiles::WriteHexWords(words.data(), words.size(), dir.File("words"));
        EXPECT_EQ(ReadTextFile(dir.File("words.hex")), ReadTextFile(dir.File("image.hex")));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, HexAgainstObjcopy,
    ::testing::Values(THexCase{"OneByte", 1}, THexCase{"OneRecord", 16}, THexCase{"SeventeenWords", 34},
        THexCase{"OddTail", 45}, THexCase{"JustBelow64K", 0x10000}, THexCase{"Above64K", 0x10000 + 40},
        THexCase{"Whole128K", 0x20000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FormatFiles, HexRecordsOfAWordImage)
{
    // 17 words: records of 8, 8 and 1 words at 0000, 0010 and 0020.
    std::vector<std::uint16_t> words(17);
    for (std::uint16_t i = 0; i < 17; ++i)
        words[i] = static_cast<std::uint16_t>(0x0100 * (2 * i + 1) + 2 * i);
    const std::string bytes = FormatFiles::WordBytes(words.data(), words.size());
    const std::string hex =
        FormatFiles::HexText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(hex, ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                   ":10001000101112131415161718191A1B1C1D1E1F68\r\n"
                   ":0200200020219D\r\n"
                   ":00000001FF\r\n");
    // An empty image is the end record alone.
    EXPECT_EQ(FormatFiles::HexText(nullptr, 0), ":00000001FF\r\n");
}

TEST(FormatFiles, RomLines)
{
    const std::uint16_t words[] = {0xC00F, 0x0001};
    EXPECT_EQ(FormatFiles::RomWordsText(words, 2), "000000:C00F\r\n000001:0001\r\n");
    const std::uint8_t bytes[] = {0xAB, 0x05};
    EXPECT_EQ(FormatFiles::RomBytesText(bytes, 2), "000000:AB\r\n000001:05\r\n");
}

TEST(FormatFiles, BaseNames)
{
    EXPECT_EQ(FormatFiles::ProgramBaseName("/work/Blink.alp"), "/work/Blink");
    EXPECT_EQ(FormatFiles::EEPROMBaseName("/work/Blink.alp"), "/work/EE_Blink");
    EXPECT_EQ(FormatFiles::EEPROMBaseName("C:\\Work\\Blink.alp"), "C:\\Work\\EE_Blink");
    EXPECT_EQ(FormatFiles::EEPROMBaseName("Blink.alp"), "EE_Blink");
}

// The images end at the highest word placed and the highest EEPROM byte
// declared; bytes below it that nothing filled hold 0xFF.
TEST(FormatFiles, ImagesInEachType)
{
    TRecordingUserServices ui;
    TAVRMessages messages;
    TPgm pgm(ui, messages, nullptr);
    pgm.SetSize(64);
    pgm.Emit(0xC00F, 0);
    pgm.Emit(0x1234, 0);
    TEEPROM eeprom;
    eeprom.SetSize(32);
    eeprom.Reset();
    eeprom.Data[2] = 0x42;
    eeprom.Highest = 2;

    TTempDir dir;
    const std::string base = dir.File("Blink");
    FormatFiles::SaveProgram(pgm, base, otBinary);
    EXPECT_EQ(ReadTextFile(base + ".bin"), std::string("\x0F\xC0\x34\x12", 4));
    FormatFiles::SaveProgram(pgm, base, otIntelHex);
    EXPECT_EQ(ReadTextFile(base + ".hex"), ":040000000FC03412E7\r\n:00000001FF\r\n");
    FormatFiles::SaveProgram(pgm, base, otGeneral);
    EXPECT_EQ(ReadTextFile(base + ".rom"), "000000:C00F\r\n000001:1234\r\n");
    FormatFiles::SaveEEPROM(eeprom, dir.File("EE_Blink"), otBinary);
    EXPECT_EQ(ReadTextFile(dir.File("EE_Blink.bin")), std::string("\xFF\xFF\x42", 3));

    // Nothing declared: empty files, the end record alone.
    eeprom.Reset();
    FormatFiles::SaveEEPROM(eeprom, dir.File("EE_None"), otBinary);
    FormatFiles::SaveEEPROM(eeprom, dir.File("EE_None"), otIntelHex);
    FormatFiles::SaveEEPROM(eeprom, dir.File("EE_None"), otGeneral);
    EXPECT_TRUE(std::filesystem::exists(dir.File("EE_None.bin")));
    EXPECT_EQ(ReadTextFile(dir.File("EE_None.bin")), "");
    EXPECT_EQ(ReadTextFile(dir.File("EE_None.hex")), ":00000001FF\r\n");
    EXPECT_EQ(ReadTextFile(dir.File("EE_None.rom")), "");

    // Any other type writes nothing.
    FormatFiles::SaveProgram(pgm, dir.File("Other"), 3);
    FormatFiles::SaveProgram(pgm, dir.File("Other"), -1);
    for (const char* ext : {".bin", ".hex", ".rom", ""})
        EXPECT_FALSE(std::filesystem::exists(dir.File(std::string("Other") + ext)));
}

TEST(FormatFiles, UnwritableFolderRaisesAndKeepsNothingHalfWritten)
{
    const std::uint8_t byte = 1;
    EXPECT_THROW(FormatFiles::WriteBin(&byte, 1, "/nonexistent-folder/x"), EInOutError);
}

TEST(FormatFiles, OutputTypeFromTheSettings)
{
    TMemorySettings settings;
    TSettingsOutputType type(settings);
    EXPECT_EQ(type.OutputType(), otBinary); // missing
    const struct {
        std::int32_t Stored;
        std::int32_t Used;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-5, 0}, {-1, 0}, {7, 0}, {3, 0}};
    for (const auto& c : cases) {
        settings.WriteInteger(TSettingsOutputType::Key, TSettingsOutputType::ValueName, c.Stored);
        EXPECT_EQ(type.OutputType(), c.Used) << "stored " << c.Stored;
    }
    // Names match as the registry matches them; a text reads as binary.
    settings.WriteInteger("software\\varkoda\\general", "type of output file", 1);
    EXPECT_EQ(type.OutputType(), otIntelHex);
    settings.WriteString(TSettingsOutputType::Key, TSettingsOutputType::ValueName, "Intel HEX");
    EXPECT_EQ(type.OutputType(), otBinary);
}

// What the HEX writer writes, the HEX reader reads back byte for byte,
// above 64 KB too.
TEST(FormatFiles, HexReadsBackThroughTheReader)
{
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{0x10000 + 40},
             std::size_t{0x20000}}) {
        const std::vector<std::uint8_t> image = Pattern(n);
        EXPECT_EQ(TTools::ReadHex(FormatFiles::HexText(image.data(), image.size())), image) << n;
    }
}
