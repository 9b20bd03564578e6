// The installer's archive: what the packer writes, what the unpacker makes
// of it, and the archives it refuses without writing outside the chosen
// folder.
#include "installer/_Pack.h"
#include "installer/_UnPack.h"
#include "platform/CodePage.h"
#include "platform/RecordingUserServices.h"
#include "product/InstallerTexts.h"
#include "support/FileTree.h"
#include "support/Locale.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

std::string I32(std::int32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}
std::string Z(std::string_view text) { return std::string(text) + '\0'; }
std::string Header(std::int32_t version = 1, std::string_view folder = "Varkoda")
{
    return I32(version) + Z("Varkoda for AVR") + Z(folder) + I32(100);
}
std::string Enter(std::string_view n) { return '\0' + Z(n); }
std::string File(std::string_view n, std::string_view content)
{
    return '\2' + Z(n) + I32(static_cast<std::int32_t>(content.size())) + std::string(content);
}
const std::string Up = "\1";
const std::string Elf = std::string("\x7f" "ELF\2\1\1", 7);

// A folder with the destination inside it and a file beside the
// destination, so that a test sees anything written outside.
struct TPlace {
    TPlace()
    {
        fs::create_directory(Dest());
        std::ofstream(Outside.File("beside")) << "beside";
    }
    std::string Dest() const { return Outside.File("dest"); }
    std::string Archive() const { return Outside.File("data.z"); }
    void Write(const std::string& bytes) const { std::ofstream(Archive(), std::ios::binary) << bytes; }
    // The tree outside the destination (the archive itself not counted).
    TFileTree Around() const
    {
        TFileTree t = ReadFileTree(Outside.Path());
        for (auto it = t.begin(); it != t.end();)
            it = it->first == "data.z" || it->first.starts_with("dest/") ? t.erase(it) : std::next(it);
        return t;
    }
    TTempDir Outside;
};

// ------------------------------------------------------------ round trip

struct TRoundTrip {
    const char* Name;
    std::function<void(TPack&)> Pack;
    TFileTree Tree; // what the destination holds afterwards
    const char* Root;
    const char* Program; // below the destination; empty for none
    int Reports = -1;    // progress reports; -1 when not counted
    std::function<void(const std::string&)> Before = nullptr;
};
void PrintTo(const TRoundTrip& c, std::ostream* os) { *os << c.Name; }

const TRoundTrip RoundTrips[] = {
    {"FoldersSideBySide",
        [](TPack& p) {
            p.Enter("A");
            p.File("a.txt", "first");
            p.Up();
            p.Enter("B");
            p.File("b.txt", "second");
        },
        {{"A", "dir 755"}, {"A/a.txt", "file 644 first"}, {"B", "dir 755"}, {"B/b.txt", "file 644 second"}}, "A", ""},
    {"NestedFoldersAndAnEmptyFile",
        [](TPack& p) {
            p.Enter("Root");
            p.Enter("help");
            p.Enter("en");
            p.File("empty.md", "");
            p.Up();
            p.Up();
            p.File("top", "t");
        },
        {{"Root", "dir 755"}, {"Root/help", "dir 755"}, {"Root/help/en", "dir 755"},
            {"Root/help/en/empty.md", "file 644 "}, {"Root/top", "file 644 t"}},
        "Root", ""},
    {"AFileReplacedByTheArchive",
        [](TPack& p) {
            p.Enter("A");
            p.File("x", "new");
        },
        {{"A", "dir 755"}, {"A/x", "file 644 new"}}, "A", "",
        -1,
        [](const std::string& dest) {
            fs::create_directory(dest + "/A");
            std::ofstream(dest + "/A/x") << "an older and longer file";
            fs::permissions(dest + "/A/x", fs::perms::owner_read);
        }},
    {"ProgramsAreMadeExecutableAndTheOneWithoutExtensionIsTheProgramFile",
        [](TPack& p) {
            p.Enter("AVR");
            p.File("Trelmix", Elf);
            p.File("UninstallQZ.dcx", Elf);
            p.File("script", "#!/bin/sh\n");
            p.File("README", "text");
        },
        {{"AVR", "dir 755"}, {"AVR/Trelmix", "file 755 " + Elf}, {"AVR/UninstallQZ.dcx", "file 755 " + Elf},
            {"AVR/script", "file 755 #!/bin/sh\n"}, {"AVR/README", "file 644 text"}},
        "AVR", "AVR/script"},
    {"AProgramWithAnExtensionIsNotTheProgramFile",
        [](TPack& p) {
            p.Enter("AVR");
            p.File("Trelmix.EXE", Elf);
        },
        {{"AVR", "dir 755"}, {"AVR/Trelmix.EXE", "file 755 " + Elf}}, "AVR", ""},
    // One report for the file however many eighths it spans, and one for
    // the command that closes its folder.
    {"OneLargeFileAndTheCloseOfItsFolderReportOnceEach",
        [](TPack& p) {
            p.Enter("A");
            p.File("big", std::string(100000, 'x'));
        },
        {{"A", "dir 755"}, {"A/big", "file 644 " + std::string(100000, 'x')}}, "A", "", 2},
};

class RoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(RoundTrip, PackAndUnpack)
{
    const TRoundTrip& c = GetParam();
    TPlace place;
    TPack pack("Varkoda for AVR", "Varkoda");
    c.Pack(pack);
    place.Write(pack.Bytes());
    if (c.Before)
        c.Before(place.Dest());
    const TFileTree around = place.Around();

    TRecordingUserServices ui;
    TUnPack archive(ui);
    ASSERT_TRUE(archive.Open(place.Archive()));
    EXPECT_EQ(archive.Title, "Varkoda for AVR");
    EXPECT_EQ(archive.FolderName, "Varkoda");
    EXPECT_EQ(archive.RequiredSize, pack.ContentBytes());
    int reports = 0;
    archive.OnProgress = [&] { ++reports; };
    archive.DestDir = place.Dest();
    archive.UnPack();

    EXPECT_TRUE(ui.Boxes.empty());
    EXPECT_EQ(FileTreeDifference(c.Tree, ReadFileTree(place.Dest())), "");
    EXPECT_EQ(archive.RootDir, c.Root);
    EXPECT_EQ(archive.ExeFileName, *c.Program ? place.Dest() + "/" + c.Program : "");
    if (c.Reports >= 0) {
        EXPECT_EQ(reports, c.Reports);
    }
    EXPECT_EQ(ui.PendingRuns, reports) << "the window is kept responsive at each report";
    EXPECT_EQ(place.Around(), around);
    EXPECT_TRUE(archive.Buffer.empty());
}

INSTANTIATE_TEST_SUITE_P(Archives, RoundTrip, ::testing::ValuesIn(RoundTrips),
    [](const auto& info) { return std::string(info.param.Name); });

// The packer's bytes against a hand-written archive.
TEST(Packer, WritesTheFormatByteForByte)
{
    TPack pack("T", "F");
    pack.Enter("A");
    pack.File("x.z", "ab");
    pack.Up();
    const std::string expected{
        '\x01', '\x00', '\x00', '\x00',           // version 1
        'T', '\x00',                              // title
        'F', '\x00',                              // folder name
        '\x02', '\x00', '\x00', '\x00',           // required size: the two bytes of content
        '\x00', 'A', '\x00',                      // enter A
        '\x02', 'x', '.', 'z', '\x00',            // file x.z
        '\x02', '\x00', '\x00', '\x00', 'a', 'b', // its length and content
        '\x01'};                                  // up
    EXPECT_EQ(pack.Bytes(), expected);
}

TEST(Packer, RefusesWhatTheUnpackerWouldRefuse)
{
    TPack pack("T", "F");
    EXPECT_THROW(pack.Up(), EInOutError);
    EXPECT_THROW(pack.Enter(".."), EInOutError);
    EXPECT_THROW(pack.File("a/b", ""), EInOutError);
    EXPECT_THROW(pack.File("", ""), EInOutError);
    for (const char* name : {"x\ny", "tab\t", "\x1f", "cr\r"}) {
        EXPECT_THROW(pack.File(name, ""), EInOutError) << PrintableName(name);
        EXPECT_THROW(pack.Enter(name), EInOutError) << PrintableName(name);
    }
    for (const char* name : {"Uninstall.lst", "Uninstall.chk"})
        EXPECT_THROW(pack.File(name, ""), EInOutError) << name;
    EXPECT_NO_THROW(pack.Enter("Uninstall.lst")) << "a folder of that name is no record";
    for (const char* folder : {"..", "", "a/b", "../../../outside/escaped", "x\ny"})
        EXPECT_THROW(TPack("T", folder), EInOutError) << PrintableName(folder);
    TTempDir folder;
    fs::create_symlink("/etc/passwd", folder.File("link"));
    EXPECT_THROW(pack.Add(folder.Path()), EInOutError);
    TTempDir named;
    std::ofstream(named.File("x\ny")) << "1";
    EXPECT_THROW(pack.Add(named.Path()), EInOutError) << "a file of the tree named with a line break";
}

TEST(Packer, ClosesEveryFolderItEntered)
{
    TPack pack("T", "F");
    pack.Enter("A");
    pack.Enter("B");
    pack.File("x", "1");
    const std::string bytes = pack.Bytes();
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\1\1");
    TPlace place;
    place.Write(bytes);
    TRecordingUserServices ui;
    TUnPack archive(ui);
    ASSERT_TRUE(archive.Open(place.Archive()));
    archive.DestDir = place.Dest();
    EXPECT_NO_THROW(archive.UnPack());
    EXPECT_EQ(ReadTextFile(place.Dest() + "/A/B/x"), "1");
}

TEST(Packer, AddsAFolderTreeSorted)
{
    TTempDir source;
    fs::create_directories(source.File("AVR/help/en"));
    std::ofstream(source.File("AVR/b")) << "2";
    std::ofstream(source.File("AVR/a")) << "1";
    std::ofstream(source.File("AVR/help/en/index.md")) << "#";
    TPack pack("T", "F");
    pack.Add(source.File("AVR"));
    TPack expected("T", "F");
    expected.Enter("AVR");
    expected.File("a", "1");
    expected.File("b", "2");
    expected.Enter("help");
    expected.Enter("en");
    expected.File("index.md", "#");
    expected.Up();
    expected.Up();
    expected.Up();
    EXPECT_EQ(pack.Bytes(), expected.Bytes());
}

// ------------------------------------------------------------ refusals

struct TRefusal {
    const char* Name;
    std::string Bytes;     // the archive; the destination's content below
    std::string OpenBox;   // the box Open shows (UTF-8); empty when it opens
    std::string Error;     // the unpacking's error (UTF-8; "@" stands for the destination)
    std::function<void(const TPlace&)> Plant = nullptr;
    int Language = 0;
    const char* SystemLocale = nullptr; // the C library's locale during the run
};
void PrintTo(const TRefusal& c, std::ostream* os) { *os << c.Name; }

const std::string Quoted = "\"@data.z\"";
std::string DamagedBox(const std::string& what) { return "Damaged file: " + Quoted + " (" + what + ")"; }
const TRefusal Refusals[] = {
    {"Version2", Header(2) + Enter("A"), "Bad version of file: " + Quoted, ""},
    {"SmallerThanEightBytes", I32(1) + "ab", DamagedBox("the title has no end"), ""},
    {"NoVersionAtAll", "\1\0", "Bad version of file: " + Quoted, ""},
    {"HeaderWithoutRequiredSize", I32(1) + Z("T") + Z("F") + "\0\0", DamagedBox("the required size is missing"), ""},
    // A size below nothing would count as room enough on any disk.
    {"NegativeRequiredSize", I32(1) + Z("T") + Z("F") + I32(-2'000'000'000) + Enter("A") + Up,
        DamagedBox("a negative required size: -2000000000"), ""},
    {"RequiredSizeMinusOne", I32(1) + Z("T") + Z("F") + I32(-1) + Enter("A") + Up,
        DamagedBox("a negative required size: -1"), ""},
    // The header's folder name: the product folder made in the chosen one.
    {"ProductFolderDotDot", Header(1, "..") + Enter("A") + Up, DamagedBox("the product folder: the name \"..\""), ""},
    {"ProductFolderEscaping", Header(1, "../../../outside/escaped") + Enter("A") + Up,
        DamagedBox("the product folder: a name with a separator"), ""},
    {"ProductFolderDotDotInside", Header(1, "Var/../../../../outside/x") + Enter("A") + Up,
        DamagedBox("the product folder: a name with a separator"), ""},
    {"ProductFolderAbsolute", Header(1, "/tmp") + Enter("A") + Up, DamagedBox("the product folder: a name with a separator"), ""},
    {"ProductFolderEmpty", Header(1, "") + Enter("A") + Up, DamagedBox("the product folder: an empty name"), ""},
    {"ProductFolderWithALineBreak", Header(1, "Var\nkoda") + Enter("A") + Up,
        DamagedBox("the product folder: a name with a control character"), ""},
    {"Command3", Header() + Enter("A") + File("a", "1") + "\3", "", "Bad Command: 03"},
    {"CommandFF", Header() + "\xff", "", "Bad Command: FF"},
    {"NameWithoutItsZeroByte", Header() + Enter("A") + "\2abc", "", DamagedBox("a file name without its end")},
    {"TruncatedLength", Header() + Enter("A") + '\2' + Z("a") + "\5\0", "", DamagedBox("a length past the end")},
    {"NegativeLength", Header() + Enter("A") + '\2' + Z("a") + I32(-1) + "xyz", "", DamagedBox("a negative length")},
    {"LengthPastTheEnd", Header() + Enter("A") + '\2' + Z("a") + I32(10) + "short", "", DamagedBox("a length past the end")},
    {"DotDot", Header() + Enter("A") + Enter(".."), "", DamagedBox("the name \"..\"")},
    {"Dot", Header() + Enter("."), "", DamagedBox("the name \".\"")},
    {"EmptyName", Header() + Enter("A") + File("", "x"), "", DamagedBox("an empty name")},
    {"AbsoluteName", Header() + Enter("/tmp"), "", DamagedBox("a name with a separator")},
    {"NameWithASeparator", Header() + Enter("A") + File("..\\x", "1"), "", DamagedBox("a name with a separator")},
    {"DrivePrefix", Header() + Enter("C:"), "", DamagedBox("a name with a drive")},
    {"UpAtTheRoot", Header() + Enter("A") + Up + Up + File("x", "1"), "", DamagedBox("going up above the destination")},
    // A line break in a name would be a line of its own in the list.
    {"FileNameWithALineBreak", Header() + Enter("A") + File("x\nD y", "1") + Up, "",
        DamagedBox("a name with a control character")},
    {"FolderNameWithATab", Header() + Enter("A\tB") + Up, "", DamagedBox("a name with a control character")},
    {"FileNameWithAnEscape", Header() + Enter("A") + File("\x1b[2J", "1") + Up, "", DamagedBox("a name with a control character")},
    // Cut at a command boundary: the rest of the files never came.
    {"EndsInsideAFolder", Header() + Enter("AVR") + File("Trelmix", "1"), "", DamagedBox("the commands end inside a folder")},
    {"EndsTwoFoldersDeep", Header() + Enter("AVR") + Enter("help") + File("a", "1") + Up, "",
        DamagedBox("the commands end inside a folder")},
    {"NoCommands", Header(), "", DamagedBox("no folder")},
    {"FilesButNoFolder", Header() + File("x", "1"), "", DamagedBox("no folder")},
    // The installation's record is Setup's to write.
    {"CarriesTheList", Header() + Enter("AVR") + File("Uninstall.lst", "F /home/u/victim.txt\n") + Up, "",
        DamagedBox("a file named as the installation's list: Uninstall.lst")},
    {"CarriesTheCheckFile", Header() + Enter("AVR") + Enter("help") + File("Uninstall.chk", "") + Up + Up, "",
        DamagedBox("a file named as the installation's list: Uninstall.chk")},
    // Nor the name a file is written under before it is renamed into place.
    {"CarriesANewCopysName", Header() + Enter("AVR") + File(".Trelmix.setup-new", "") + Up, "",
        DamagedBox("a file named as the installation's list: .Trelmix.setup-new")},
    {"FolderLinkPlanted", Header() + Enter("A") + File("x", "inside") + Up, "",
        "Can not enter folder @dest/A: a link is not followed",
        [](const TPlace& p) {
            fs::create_directory(p.Outside.File("target"));
            fs::create_directory_symlink(p.Outside.File("target"), p.Dest() + "/A");
        }},
    {"FileLinkPlanted", Header() + Enter("A") + File("x", "inside") + Up, "",
        "Can not write file @dest/A/x: a link is not followed",
        [](const TPlace& p) {
            fs::create_directory(p.Dest() + "/A");
            fs::create_symlink(p.Outside.File("beside"), p.Dest() + "/A/x");
        }},
    {"DestinationIsALink", Header() + Enter("A") + File("x", "inside") + Up, "",
        "Can not enter folder @dest: a link is not followed",
        [](const TPlace& p) {
            fs::remove(p.Dest());
            fs::create_directory(p.Outside.File("target"));
            fs::create_directory_symlink(p.Outside.File("target"), p.Dest());
        }},
    // In Russian.
    {"RussianBadVersion", Header(2), "Недопустимая версия файла: " + Quoted, "", nullptr, 1},
    {"RussianProductFolder", Header(1, "..") + Enter("A") + Up, "Поврежденный файл: " + Quoted + " (папка продукта: имя \"..\")",
        "", nullptr, 1},
    {"RussianCut", Header() + Enter("AVR") + File("Trelmix", "1"), "",
        "Поврежденный файл: " + Quoted + " (команды кончаются внутри папки)", nullptr, 1},
    {"RussianControlCharacter", Header() + Enter("A") + File("x\ny", "1") + Up, "",
        "Поврежденный файл: " + Quoted + " (имя с управляющим символом)", nullptr, 1},
    {"RussianBadCommand", Header() + "\x07", "", "Неверная команда: 07", nullptr, 1},
    {"RussianNegativeRequiredSize", I32(1) + Z("T") + Z("F") + I32(-5) + Enter("A") + Up,
        "Поврежденный файл: " + Quoted + " (необходимый размер отрицателен: -5)", "", nullptr, 1},
    {"RussianFileLinkPlanted", Header() + Enter("A") + File("x", "inside") + Up, "",
        "Невозможно записать файл @dest/A/x: символическая ссылка не допускается",
        [](const TPlace& p) {
            fs::create_directory(p.Dest() + "/A");
            fs::create_symlink(p.Outside.File("beside"), p.Dest() + "/A/x");
        },
        1},
    // The system's reasons in the chosen language, whatever the system's.
    {"FolderWhereAFileIs", Header() + Enter("A") + File("x", "inside") + Up, "",
        "Can not enter folder @dest/A: Not a directory",
        [](const TPlace& p) { std::ofstream(p.Dest() + "/A") << "a file"; }, 0, RussianLocale},
    {"RussianFolderWhereAFileIs", Header() + Enter("A") + File("x", "inside") + Up, "",
        "Невозможно войти в папку @dest/A: часть пути не является папкой",
        [](const TPlace& p) { std::ofstream(p.Dest() + "/A") << "a file"; }, 1, RussianLocale},
};

class Refusal : public ::testing::TestWithParam<TRefusal> {};

std::string At(std::string text, const std::string& folder)
{
    for (std::size_t i; (i = text.find('@')) != std::string::npos;)
        text.replace(i, 1, folder + "/");
    return text;
}

TEST_P(Refusal, EndsWithItsErrorAndWritesNothingOutside)
{
    const TRefusal& c = GetParam();
    const TLocaleGuard locale(c.SystemLocale);
    ASSERT_TRUE(locale) << "the locale " << c.SystemLocale << " is not installed";
    TPlace place;
    place.Write(c.Bytes);
    if (c.Plant)
        c.Plant(place);
    const TFileTree around = place.Around();
    const TFileTree inside = ReadFileTree(place.Dest());

    TRecordingUserServices ui;
    TUnPack archive(ui);
    archive.Language = c.Language;
    const bool opened = archive.Open(place.Archive());
    if (!c.OpenBox.empty()) {
        EXPECT_FALSE(opened);
        ASSERT_EQ(ui.Boxes.size(), 1u);
        EXPECT_EQ(Cp1251ToUtf8(ui.Boxes[0].Text), At(c.OpenBox, place.Outside.Path()));
        EXPECT_EQ(ui.Boxes[0].Buttons, TMsgDlgButtons(mbOK));
        archive.DestDir = place.Dest();
        archive.UnPack(); // nothing open: nothing done
    } else {
        ASSERT_TRUE(opened);
        archive.DestDir = place.Dest();
        if (!c.Plant) {
            EXPECT_THROW(archive.Check(), EUnPackError) << "found by the check alone";
        }
        try {
            archive.UnPack();
            ADD_FAILURE() << "unpacked";
        } catch (const EUnPackError& e) {
            EXPECT_EQ(Cp1251ToUtf8(e.Message), At(c.Error, place.Outside.Path()));
        }
        EXPECT_TRUE(ui.Boxes.empty()) << "the installer shows the error";
        if (!c.Plant) {
            EXPECT_EQ(ReadFileTree(place.Dest()), inside) << "a damaged archive is found before anything is written";
        }
    }
    EXPECT_EQ(FileTreeDifference(around, place.Around()), "");
}

INSTANTIATE_TEST_SUITE_P(Archives, Refusal, ::testing::ValuesIn(Refusals),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Refusal, AMissingArchive)
{
    TRecordingUserServices ui;
    TUnPack archive(ui);
    EXPECT_FALSE(archive.Open("/nonexistent/data.z"));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "Can not open file /nonexistent/data.z");
    TRecordingUserServices russian;
    TUnPack inRussian(russian);
    inRussian.Language = 1;
    EXPECT_FALSE(inRussian.Open("/nonexistent/data.z"));
    EXPECT_EQ(Cp1251ToUtf8(russian.Boxes.at(0).Text), "Невозможно открыть файл /nonexistent/data.z");
}

// The archive the build makes, cut where its second file begins: a command
// boundary, so only the missing close of its folders tells.
TEST(Refusal, TheBuildsArchiveCutBeforeItsSecondFile)
{
    const std::string built = ReadTextFile(TRELMIX_PROGRAM_DIR "/data.z");
    if (built.empty())
        GTEST_SKIP() << "the archive is not built";
    std::size_t at = 4;
    for (int text = 0; text < 2; ++text)
        at = built.find('\0', at) + 1;
    at += 4;
    int files = 0;
    while (at < built.size()) {
        const char command = built[at];
        if (command == '\2' && ++files == 2)
            break;
        ++at;
        if (command == '\0') {
            at = built.find('\0', at) + 1;
        } else if (command == '\2') {
            at = built.find('\0', at) + 1;
            at += 4 + static_cast<std::uint32_t>(static_cast<unsigned char>(built[at]) |
                                                 static_cast<unsigned char>(built[at + 1]) << 8 |
                                                 static_cast<unsigned char>(built[at + 2]) << 16 |
                                                 static_cast<unsigned char>(built[at + 3]) << 24);
        }
    }
    ASSERT_EQ(files, 2);
    TPlace place;
    place.Write(built.substr(0, at));
    TRecordingUserServices ui;
    TUnPack archive(ui);
    ASSERT_TRUE(archive.Open(place.Archive()));
    archive.DestDir = place.Dest();
    try {
        archive.UnPack();
        ADD_FAILURE() << "unpacked";
    } catch (const EUnPackError& e) {
        EXPECT_EQ(e.Message, "Damaged file: \"" + place.Archive() + "\" (the commands end inside a folder)");
    }
    EXPECT_TRUE(ReadFileTree(place.Dest()).empty()) << "nothing written";
    EXPECT_TRUE(archive.Written.empty());
}

} // namespace
