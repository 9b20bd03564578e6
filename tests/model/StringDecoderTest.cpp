#include "model/_LineMessage.h"
#include "model/_StringDecoder.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class StringDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(Folder);
        SetProgramFolderForTests(Folder);
    }
    void TearDown() override { SetProgramFolderForTests(""); }

    void Write(const std::string& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary) << contents;
    }

    // The text translated through the table name, or the line message's text.
    std::string Decode(const std::string& name, std::string text)
    {
        try {
            Decoder.Decode(name, text);
            return text;
        } catch (const ELineMessage& e) {
            return "error: " + Cp1251ToUtf8(e.Message);
        }
    }

    std::string Message(const std::string& file, const std::string& line)
    {
        return "error: Can not open file: \"" + file + "\". (" + line + ")";
    }

    TTempDir Dir;
    std::string Folder = Dir.File("program");
    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TStringDecoder Decoder{UI, Messages};
};

} // namespace

TEST_F(StringDecoderTest, FileForms)
{
    struct {
        const char* Contents;
        const char* From;
        const char* To;
    } cases[] = {
        {"41=42", "ABA", "BBB"},
        {"\"a\"=\"b\"", "abc", "bbc"},
        {"6a=\"J\"", "jaj", "JaJ"},             // hexadecimal digits in either case
        {"41=42\n41=43\n", "A", "C"},           // a later line wins
        {"41=42\r\n\r\n\n43=44\r\n", "ABC", "BBD"}, // empty lines are skipped
        {"41=42\r43=44", "AC", "BD"},           // a lone CR ends a line too
        {"\"\"\"=27\n\"=\"=\"-\"", "a\"=", "a'-"}, // the quote and "=" themselves
        {"", "xyz", "xyz"},                     // an empty table translates nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Contents);
        TStringDecoder::TCodeTable codes = TStringDecoder::Identity();
        ASSERT_TRUE(Decoder.ReadTable(c.Contents, codes));
        std::string text = c.From;
        for (char& ch : text)
            ch = static_cast<char>(codes[static_cast<unsigned char>(ch)]);
        EXPECT_EQ(text, c.To);
    }
    // Code 0 and code 255 as targets.
    TStringDecoder::TCodeTable codes = TStringDecoder::Identity();
    ASSERT_TRUE(Decoder.ReadTable("FF=00\n00=ff", codes));
    EXPECT_EQ(codes[255], 0);
    EXPECT_EQ(codes[0], 255);
}

TEST_F(StringDecoderTest, MalformedLines)
{
    const char* lines[] = {"41 =42", " 41=42", "41=42 ", "41= 42", "41=4", "4=42", "41", "41=", "=42", "\"a=42",
        "\"ab\"=42", "\"a\"=\"b", "G1=42", "41=4G", "41-42", "41==42", "4142", "41=42x", "  ", "#41=42"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        TStringDecoder::TCodeTable codes = TStringDecoder::Identity();
        EXPECT_FALSE(Decoder.ReadTable(std::string("41=42\n") + line + "\n43=44", codes));
        EXPECT_EQ(Decoder.Line(), line);
    }
}

TEST_F(StringDecoderTest, TablesAreReadOnceAndSharedByBothNames)
{
    Write(Folder + "/ab.dcd", "\"a\"=\"b\"\n");
    EXPECT_EQ(Decode("ab", "cat"), "cbt");
    EXPECT_EQ(Decode("ab.dcd", "a"), "b");
    EXPECT_EQ(Decoder.Count(), 1);
    EXPECT_EQ(Decoder.CurrentIndex(), 0);
    EXPECT_EQ(Decoder.FileName(), Folder + "/ab.dcd");
    // A changed file is read again only by a new decoder (a restart).
    Write(Folder + "/ab.dcd", "\"a\"=\"z\"\n");
    EXPECT_EQ(Decode("ab", "a"), "b");
    TStringDecoder fresh(UI, Messages);
    std::string text = "a";
    fresh.Decode("ab", text);
    EXPECT_EQ(text, "z");
}

TEST_F(StringDecoderTest, NameWithAnExtensionIsTakenAsIs)
{
    Write(Folder + "/lcd.txt", "41=61");
    Write(Folder + "/lcd.txt.dcd", "41=62");
    EXPECT_EQ(Decode("lcd.txt", "A"), "a");
    EXPECT_EQ(Decode("lcd", "A"), Message(Folder + "/lcd.dcd", ""));
}

TEST_F(StringDecoderTest, MissingFile)
{
    EXPECT_EQ(Decode("nofile", "abc"), Message(Folder + "/nofile.dcd", ""));
    EXPECT_EQ(UI.Beeps, 1);
    ASSERT_EQ(UI.StatusTexts.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(UI.StatusTexts[0]), Message(Folder + "/nofile.dcd", "").substr(7));
    EXPECT_EQ(Decoder.Count(), 0);
    EXPECT_EQ(Decoder.CurrentIndex(), -1);
    // A folder of that name cannot be read either.
    std::filesystem::create_directory(Folder + "/dir.dcd");
    EXPECT_EQ(Decode("dir", "abc"), Message(Folder + "/dir.dcd", ""));
}

TEST_F(StringDecoderTest, FailedLoadLeavesNoPartialTable)
{
    Write(Folder + "/bad.dcd", "41=42\n43 =44\n45=46\n");
    EXPECT_EQ(Decode("bad", "ACE"), Message(Folder + "/bad.dcd", "43 =44"));
    EXPECT_EQ(Decoder.Count(), 0);
    EXPECT_EQ(Decoder.CurrentIndex(), -1);
    // The next use reads the file again and reports again, rather than
    // translating with the lines before the fault.
    EXPECT_EQ(Decode("bad", "ACE"), Message(Folder + "/bad.dcd", "43 =44"));
    Write(Folder + "/bad.dcd", "41=42\n43=44\n45=46\n");
    EXPECT_EQ(Decode("bad", "ACE"), "BDF");
    EXPECT_EQ(Decoder.Count(), 1);
}

TEST_F(StringDecoderTest, NamesLeavingTheProgramFolderAreRefused)
{
    // A valid table lies beside the program folder; no name may reach it.
    Write(Dir.File("outside.dcd"), "41=42");
    std::filesystem::create_directory(Folder + "/sub");
    Write(Folder + "/sub/inner.dcd", "41=42");
    // The message names the full file name, as the program would have
    // read it.
    struct {
        std::string Name;
        std::string File;
    } cases[] = {
        {"../outside", Folder + "/../outside.dcd"},
        {"..\\outside", Folder + "/..\\outside.dcd"},
        {"sub/inner", Folder + "/sub/inner.dcd"},
        {"sub\\inner.dcd", Folder + "/sub\\inner.dcd"},
        {"..", Folder + "/.."},
        {".", Folder + "/."},
        {Dir.File("outside"), Folder + "/" + Dir.File("outside") + ".dcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Decode(c.Name, "A"), Message(c.File, ""));
        EXPECT_EQ(Decoder.FileName(), c.File);
    }
    EXPECT_EQ(Decoder.Count(), 0);
}

TEST_F(StringDecoderTest, CyrillicNamesAndTexts)
{
    // The name comes from the program text in Windows-1251; the file name on
    // disk is UTF-8. A table for a display whose code page puts Cyrillic
    // capitals at 0xA0 and up.
    Write(Folder + "/дисплей.dcd", "C0=A0\n\"" + Utf8ToCp1251("Б") + "\"=A1\n");
    std::string text = Utf8ToCp1251("АБВ");
    Decoder.Decode(Utf8ToCp1251("дисплей"), text);
    EXPECT_EQ(text, std::string("\xA0\xA1") + Utf8ToCp1251("В"));
}

TEST_F(StringDecoderTest, MessageInRussian)
{
    Messages.SetLanguage('R');
    EXPECT_EQ(Decode("nofile", "a"), "error: Невозможно открыть файл: \"" + Folder + "/nofile.dcd\". ()");
}
