// Setup without its window: the pages in both languages, the free space,
// the default folder, the installation into a private home folder with its
// menu entries and first settings, and the uninstaller removing exactly
// that again.
#include "installer/_DesktopEntry.h"
#include "installer/_Pack.h"
#include "installer/_Product.h"
#include "installer/_Setup.h"
#include "installer/_UnInstaller.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingUserServices.h"
#include "support/FileTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string Elf = std::string("\x7f" "ELF\2\1\1", 7);

// An archive like the one the build makes, small.
std::string SmallArchive(std::int32_t required = -1)
{
    TPack pack(ProductTitle, ProductFolderName);
    pack.Enter(ProductRootFolder);
    pack.File("Trelmix", Elf + "environment");
    pack.File("UninstallQZ.dcx", Elf + "uninstaller");
    pack.File(ProductIconFile, "png");
    pack.Enter("help");
    pack.Enter("en");
    pack.File("index.md", "# Help");
    pack.Up();
    pack.Enter("ru");
    pack.File("index.md", "# Help ru");
    pack.Up();
    pack.Up();
    pack.Enter("examples");
    pack.Enter("Blink");
    pack.File("Blink.alp", "page");
    if (required >= 0 || required < -1) {
        pack.HasRequiredSize = true;
        pack.RequiredSize = required;
    }
    return pack.Bytes();
}

std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// A setup on a private home folder, its archive written there.
struct TSetupRig {
    explicit TSetupRig(const std::string& archive = SmallArchive())
    {
        fs::create_directories(Home.File("home"));
        std::ofstream(Home.File("data.z"), std::ios::binary) << archive;
        Platform.Home = Home.File("home");
        Platform.DataHome = Home.File("home/.local/share");
        Platform.SettingsFile = Home.File("home/.config/Varkoda/CurrentUser.ini");
        Platform.IsFolder = [](const std::string& f) { return fs::is_directory(f); };
        Platform.FreeBytes = [this](const std::string&) { return Free; };
    }
    TSetup& Make()
    {
        Setup = std::make_unique<TSetup>(UI, Settings, Platform);
        return *Setup;
    }
    TSetup& Started()
    {
        Make();
        EXPECT_TRUE(Setup->Start(Home.File("data.z")));
        return *Setup;
    }
    TTempDir Home;
    TSetupPlatform Platform;
    std::int64_t Free = 1'000'000'000;
    TRecordingUserServices UI;
    TMemorySettings Settings;
    std::unique_ptr<TSetup> Setup;
};

// ------------------------------------------------------------ pages

struct TLanguageCase {
    const char* Name;
    int Language;
    const char *Caption, *Next, *Start, *Back, *Exit, *Browse, *LanguageGroup, *LanguageLabel, *Destination,
        *Progress, *Required, *Free, *Question;
};
void PrintTo(const TLanguageCase& c, std::ostream* os) { *os << c.Name; }

const TLanguageCase Languages[] = {
    {"English", 0, "Setup", "Next >>", "Start", "<< Back", "Exit", "Browse...", "Language", "Select the language:",
        "Destination folder", "Progress", "Required: 0 kb", "Free: 1000000 kb",
        "Do your want to cancel setup the Varkoda for AVR?"},
    {"Russian", 1, "Установка", "Далее >>", "Старт", "<< Назад", "Выход", "Выбрать...", "Язык", "Выберите язык:",
        "Папка размещения", "Процесс", "Необходимо: 0 kb", "Свободно: 1000000 kb",
        "Вы хотите прекратить установку Varkoda for AVR?"},
};

class Pages : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(Pages, FlowWithEveryCaption)
{
    const TLanguageCase& c = GetParam();
    TSetupRig rig;
    TSetup& s = rig.Started();
    s.LanguageComboBoxChange(c.Language);
    const TSetupView& v = s.View;

    // The language page.
    EXPECT_EQ(s.Page, 0);
    EXPECT_EQ(U(v.Caption), c.Caption);
    EXPECT_EQ(U(v.StartCaption), c.Next);
    EXPECT_EQ(U(v.LanguageGroupCaption), c.LanguageGroup);
    EXPECT_EQ(U(v.LanguageLabel), c.LanguageLabel);
    EXPECT_EQ(U(v.ExitCaption), c.Exit);
    EXPECT_EQ(U(v.RequiredLabel), c.Required);
    EXPECT_EQ(U(v.FreeLabel), c.Free);
    EXPECT_EQ(v.LanguageIndex, c.Language);
    EXPECT_TRUE(v.LanguageGroupVisible);
    EXPECT_FALSE(v.GroupVisible);
    EXPECT_FALSE(v.BackVisible);

    // The destination page.
    EXPECT_FALSE(s.StartButtonClick());
    EXPECT_EQ(s.Page, 1);
    EXPECT_EQ(U(v.StartCaption), c.Start);
    EXPECT_EQ(U(v.GroupCaption), c.Destination);
    EXPECT_EQ(U(v.BackCaption), c.Back);
    EXPECT_EQ(U(v.BrowseCaption), c.Browse);
    EXPECT_FALSE(v.LanguageGroupVisible);
    EXPECT_TRUE(v.GroupVisible && v.BackVisible && v.FolderVisible && v.BrowseVisible && v.StartEnabled);
    EXPECT_FALSE(v.ProgressVisible);

    // Back, and on again.
    s.BackButtonClick();
    EXPECT_EQ(s.Page, 0);
    EXPECT_EQ(U(v.StartCaption), c.Next);
    EXPECT_TRUE(v.LanguageGroupVisible);
    s.StartButtonClick();
    EXPECT_EQ(s.Page, 1);

    // Exit: No keeps the window, Yes closes it; nothing is installed.
    rig.UI.Answers = {TModalResult::mrNo, TModalResult::mrYes};
    EXPECT_FALSE(s.ExitButtonClick());
    EXPECT_TRUE(s.ExitButtonClick());
    ASSERT_EQ(rig.UI.Boxes.size(), 2u);
    EXPECT_EQ(U(rig.UI.Boxes[0].Text), c.Question);
    EXPECT_EQ(rig.UI.Boxes[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_FALSE(fs::exists(rig.Platform.Home + "/.local/opt"));
    EXPECT_EQ(s.Page, 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, Pages, ::testing::ValuesIn(Languages),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Pages, SwitchingTheLanguageKeepsThePage)
{
    TSetupRig rig;
    TSetup& s = rig.Started();
    s.StartButtonClick();
    s.LanguageComboBoxChange(1);
    EXPECT_EQ(s.Page, 1);
    EXPECT_EQ(U(s.View.StartCaption), "Старт");
    EXPECT_EQ(U(s.View.GroupCaption), "Папка размещения");
    EXPECT_TRUE(s.View.BackVisible);
    s.LanguageComboBoxChange(0);
    EXPECT_EQ(s.Page, 1);
    EXPECT_EQ(s.View.StartCaption, "Start");
    EXPECT_EQ(s.View.LanguageIndex, 0);
}

TEST(Pages, ABadArchiveEndsSetupBeforeItsPages)
{
    TSetupRig rig("\2\0\0\0");
    EXPECT_FALSE(rig.Make().Start(rig.Home.File("data.z")));
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "Bad version of file: \"" + rig.Home.File("data.z") + "\"");
    TSetupRig missing;
    EXPECT_FALSE(missing.Make().Start(missing.Home.File("none.z")));
    EXPECT_EQ(missing.UI.Boxes.at(0).Text, "Can not open file " + missing.Home.File("none.z"));
}

// ------------------------------------------------------------ free space

struct TSpaceCase {
    const char* Name;
    std::int64_t Free;
    std::int32_t Required;
    int Page;
    const char* FreeLabel;
    const char* RequiredLabel;
    bool Enabled;
};
void PrintTo(const TSpaceCase& c, std::ostream* os) { *os << c.Name; }

const TSpaceCase Spaces[] = {
    {"ShortOnTheFolderPage", 5'999, 6'000, 1, "Free: 5 kb (SETUP IMPOSSIBLE!!!)", "Required: 6 kb", false},
    {"ShortOnTheLanguagePageStillLeadsOn", 5'999, 6'000, 0, "Free: 5 kb (SETUP IMPOSSIBLE!!!)", "Required: 6 kb", true},
    {"UnknownFreeSpace", -1, 6'000, 1, "Free: 0 kb (SETUP IMPOSSIBLE!!!)", "Required: 6 kb", false},
    {"JustEnough", 6'000, 6'000, 1, "Free: 6 kb", "Required: 6 kb", true},
    {"MoreThan32Bits", 5'000'000'000'000, 2'000'000'000, 1, "Free: 5000000000 kb", "Required: 2000000 kb", true},
    {"NegativeRequiredSize", -1, -1500, 1, "Free: 0 kb", "Required: -1 kb", true},
};

class FreeSpace : public ::testing::TestWithParam<TSpaceCase> {};

TEST_P(FreeSpace, LabelAndStart)
{
    const TSpaceCase& c = GetParam();
    TSetupRig rig(SmallArchive(c.Required));
    rig.Free = c.Free;
    TSetup& s = rig.Started();
    if (c.Page == 1) {
        ASSERT_FALSE(s.StartButtonClick());
    }
    EXPECT_EQ(s.Page, c.Page);
    EXPECT_EQ(s.View.FreeLabel, c.FreeLabel);
    EXPECT_EQ(s.View.RequiredLabel, c.RequiredLabel);
    EXPECT_EQ(s.View.StartEnabled, c.Enabled);
    if (!c.Enabled) {
        EXPECT_FALSE(s.StartButtonClick()) << "a disabled Start does nothing";
        EXPECT_EQ(s.Page, 1);
        // Browse stays there: another folder with room enables Start.
        EXPECT_TRUE(s.View.BrowseVisible);
        rig.Free = 1'000'000'000;
        s.ChooseFolder(rig.Home.Path());
        EXPECT_TRUE(s.View.StartEnabled);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FreeSpace, ::testing::ValuesIn(Spaces),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FreeSpace, FromTheFileSystemOfTheNearestFolderThatExists)
{
    TTempDir folder;
    const std::int64_t here = FileSystemFreeBytes(folder.Path());
    EXPECT_GT(here, 0);
    EXPECT_GT(FileSystemFreeBytes(folder.File("not/made/yet")), 0);
    EXPECT_EQ(FileSystemFreeBytes(""), -1);
}

// ------------------------------------------------------------ default folder

struct TFolderCase {
    const char* Name;
    bool Root;
    std::set<std::string> Folders; // those that exist
    const char* DataHome;
    const char* BaseDir;
};
void PrintTo(const TFolderCase& c, std::ostream* os) { *os << c.Name; }

const TFolderCase FolderCases[] = {
    {"PerUserOptFolder", false, {"/home/u/.local/opt/", "/home/u/.local/share/"}, "/home/u/.local/share", "/home/u/.local/opt/"},
    {"XdgDataFolderWhenNoOptFolder", false, {"/home/u/.local/share/"}, "/home/u/.local/share", "/home/u/.local/share/"},
    {"XdgDataFolderElsewhere", false, {"/data/u/"}, "/data/u", "/data/u/"},
    {"NeitherTheFirstIsMade", false, {}, "/home/u/.local/share", "/home/u/.local/opt/"},
    {"RootInstallsIntoOpt", true, {"/home/u/.local/opt/", "/opt/"}, "/home/u/.local/share", "/opt/"},
};

class DefaultFolder : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(DefaultFolder, ChosenByTheProbe)
{
    const TFolderCase& c = GetParam();
    TSetupRig rig;
    rig.Platform.Home = "/home/u";
    rig.Platform.DataHome = c.DataHome;
    rig.Platform.Root = c.Root;
    std::vector<std::string> asked;
    rig.Platform.IsFolder = [&](const std::string& f) {
        asked.push_back(f);
        return c.Folders.count(f) != 0;
    };
    std::string measured;
    rig.Platform.FreeBytes = [&](const std::string& f) {
        measured = f;
        return std::int64_t(1'000'000);
    };
    TSetup& s = rig.Started();
    EXPECT_EQ(s.BaseDir, c.BaseDir);
    EXPECT_EQ(s.View.FolderLabel, std::string(c.BaseDir) + "Varkoda");
    EXPECT_EQ(measured, c.BaseDir) << "the free space is that of the chosen folder";
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultFolder, ::testing::ValuesIn(FolderCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DefaultFolder, AChosenFolderGetsOneSlash)
{
    TSetupRig rig;
    TSetup& s = rig.Started();
    s.ChooseFolder("/srv/tools/");
    EXPECT_EQ(s.BaseDir, "/srv/tools/");
    s.ChooseFolder("/srv/tools");
    EXPECT_EQ(s.BaseDir, "/srv/tools/");
    EXPECT_EQ(s.View.FolderLabel, "/srv/tools/Varkoda");
}

// ------------------------------------------------------------ desktop entries

struct TExecCase {
    const char* Name;
    const char* Path;
    const char* Exec;
};
void PrintTo(const TExecCase& c, std::ostream* os) { *os << c.Name; }

const TExecCase ExecCases[] = {
    {"Plain", "/opt/Varkoda/AVR/Trelmix", R"("/opt/Varkoda/AVR/Trelmix")"},
    {"Blanks", "/home/a b/Trelmix", R"("/home/a b/Trelmix")"},
    {"DoubleQuote", "/home/say \"hi\"/Trelmix", R"("/home/say \\"hi\\"/Trelmix")"},
    {"Dollar", "/home/$HOME/Trelmix", R"("/home/\\$HOME/Trelmix")"},
    {"Backslash", "/home/a\\b/Trelmix", R"("/home/a\\\\b/Trelmix")"},
    {"Backtick", "/home/`x`/Trelmix", R"("/home/\\`x\\`/Trelmix")"},
    {"Percent", "/home/100%/Trelmix", R"("/home/100%%/Trelmix")"},
    {"SingleQuote", "/home/it's/Trelmix", R"("/home/it's/Trelmix")"},
};

class ExecKey : public ::testing::TestWithParam<TExecCase> {};

TEST_P(ExecKey, QuotedByTheDesktopEntryRules)
{
    EXPECT_EQ(DesktopExecArgument(GetParam().Path), GetParam().Exec);
}

INSTANTIATE_TEST_SUITE_P(Table, ExecKey, ::testing::ValuesIn(ExecCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DesktopEntry, FileUrlEncodesAllButTheUnreserved)
{
    EXPECT_EQ(FileUrl("/a b/\"q\"/$x/%/ü.md"), "file:///a%20b/%22q%22/%24x/%25/%C3%BC.md");
}

// ------------------------------------------------------------ installation

bool HaveValidator()
{
    return std::system("desktop-file-validate --help >/dev/null 2>&1") == 0;
}

// desktop-file-validate's verdict: its output, empty when the entry passes.
std::string Validate(const std::string& file)
{
    const std::string out = file + ".validation";
    const int rc = std::system(("desktop-file-validate '" + file + "' >'" + out + "' 2>&1").c_str());
    const std::string text = ReadTextFile(out);
    fs::remove(out);
    return rc == 0 ? text : "failed: " + text;
}

// The Exec key's value of an entry, its string escapes and quoting undone
// by the format's rules: the program's path.
std::string ExecProgram(const std::string& entry)
{
    const std::size_t at = entry.find("\nExec=");
    std::string value = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            unescaped += value[i];
        }
    }
    EXPECT_TRUE(unescaped.size() >= 2 && unescaped.front() == '"' && unescaped.back() == '"') << unescaped;
    std::string path;
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        if (unescaped[i] == '\\')
            path += unescaped[++i];
        else if (unescaped[i] == '%' && unescaped[i + 1] == '%')
            path += unescaped[i++];
        else
            path += unescaped[i];
    }
    return path;
}

struct TInstallCase {
    const char* Name;
    const char* Folder; // below home; empty for the default folder
    int Language;
};
void PrintTo(const TInstallCase& c, std::ostream* os) { *os << c.Name; }

const TInstallCase InstallCases[] = {
    {"DefaultFolderInEnglish", "", 0},
    {"OddFolderNameInRussian", "my \"odd\" $HOME 100% `tools`", 1},
};

class Installation : public ::testing::TestWithParam<TInstallCase> {};

TEST_P(Installation, UnpacksMakesTheEntriesWritesTheSettingsAndIsRemovedAgain)
{
    const TInstallCase& c = GetParam();
    TSetupRig rig;
    TSetup& s = rig.Started();
    std::string base = rig.Platform.Home + "/.local/opt/";
    if (*c.Folder) {
        base = rig.Platform.Home + "/" + c.Folder + "/";
        fs::create_directories(base);
        s.ChooseFolder(base);
    }
    const TFileTree withFolder = ReadFileTree(rig.Platform.Home);
    s.LanguageComboBoxChange(c.Language);
    int changes = 0;
    s.OnViewChange = [&] { ++changes; };
    ASSERT_FALSE(s.StartButtonClick());
    ASSERT_TRUE(s.StartButtonClick()) << "the window closes after the installation";
    EXPECT_EQ(s.Page, 2);
    EXPECT_TRUE(s.View.ProgressVisible);
    EXPECT_FALSE(s.View.StartVisible || s.View.ExitVisible || s.View.BackVisible || s.View.BrowseVisible);
    EXPECT_GT(changes, 19) << "the unpacking, the menu folder and three entries of six steps each";
    EXPECT_LE(s.View.Progress, SetupProgressMax);

    // The tree.
    const std::string program = base + "Varkoda/AVR";
    EXPECT_EQ(s.DestDir, program);
    EXPECT_EQ(ReadTextFile(program + "/Trelmix"), Elf + "environment");
    EXPECT_EQ(fs::status(program + "/Trelmix").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(ReadTextFile(program + "/help/ru/index.md"), "# Help ru");

    // The box, after the settings.
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    const std::string item = "applications/Varkoda/AVR/Varkoda";
    EXPECT_EQ(U(rig.UI.Boxes[0].Text), c.Language == 1
                                           ? "Инсталляция Varkoda for AVR была завершена успешно!\r\n\r\nПункт стартового меню: " + item
                                           : "The installation of Varkoda for AVR was finished successfully!\r\n\r\nStart menu item: " + item);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    const std::string menu = rig.Platform.DataHome + "/applications/Varkoda/AVR";
    EXPECT_EQ(rig.Settings.ReadString("Software\\Varkoda\\Versions\\AVR", "Destination folder"), program);
    EXPECT_EQ(rig.Settings.ReadString("Software\\Varkoda\\Versions\\AVR", "Start menu folder"), menu);
    EXPECT_EQ(rig.Settings.ReadString("Software\\Varkoda\\General\\", "Language"), c.Language == 1 ? "R" : "E");

    // The three entries.
    const std::string environment = ReadTextFile(menu + "/Varkoda.desktop");
    EXPECT_EQ(ExecProgram(environment), program + "/Trelmix");
    EXPECT_NE(environment.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(environment.find("\nIcon=" + DesktopString(program + "/Trelmix.png") + "\n"), std::string::npos);
    const std::string help = ReadTextFile(menu + "/Help.desktop");
    EXPECT_NE(help.find("\nURL=" + FileUrl(program + (c.Language == 1 ? "/help/ru/index.md" : "/help/en/index.md")) + "\n"),
        std::string::npos)
        << help;
    const std::string web = ReadTextFile(menu + "/Web.desktop");
    EXPECT_NE(web.find(std::string("\nURL=") + HomePage(c.Language) + "\n"), std::string::npos) << web;
    if (HaveValidator()) {
        for (const char* entry : {"Varkoda", "Help", "Web"})
            EXPECT_EQ(Validate(menu + "/" + entry + ".desktop"), "") << entry;
    }

    // A file the user added stays, with its folder; everything else goes.
    std::ofstream(program + "/examples/Blink/Blink.bld") << "the user's";
    rig.Settings.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32");
    rig.Settings.WriteString("Software\\Varkoda\\General\\", "AutoLoad", "/x.alp");
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings)) << rig.UI.Boxes.back().Text;
    TFileTree expected = withFolder;
    for (const char* kept : {"Varkoda", "Varkoda/AVR", "Varkoda/AVR/examples", "Varkoda/AVR/examples/Blink"})
        expected[fs::relative(base + std::string(kept), rig.Platform.Home).string()] = "dir 755";
    if (!*c.Folder)
        expected[".local"] = expected[".local/opt"] = "dir 755";
    expected[fs::relative(program + "/examples/Blink/Blink.bld", rig.Platform.Home).string()] = "file 644 the user's";
    EXPECT_EQ(FileTreeDifference(expected, ReadFileTree(rig.Platform.Home)), "");
    EXPECT_FALSE(rig.Settings.KeyExists("Software\\Varkoda\\Versions"));
    EXPECT_FALSE(rig.Settings.ValueExists("Software\\Varkoda\\General\\", "Language"));
    EXPECT_TRUE(rig.Settings.ValueExists("Software\\Varkoda\\General\\", "AutoLoad")) << "not Setup's";
}

INSTANTIATE_TEST_SUITE_P(Table, Installation, ::testing::ValuesIn(InstallCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Installation, SetupThenUninstallLeavesTheHomeFolderAsItWas)
{
    TSetupRig rig;
    std::ofstream(rig.Platform.Home + "/.profile") << "mine";
    fs::create_directories(rig.Platform.DataHome + "/applications");
    std::ofstream(rig.Platform.DataHome + "/applications/other.desktop") << "other";
    const TFileTree before = ReadFileTree(rig.Platform.Home);
    TSetup& s = rig.Started();
    s.StartButtonClick();
    ASSERT_TRUE(s.StartButtonClick());
    ASSERT_NE(ReadFileTree(rig.Platform.Home), before);
    rig.Settings.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32");
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings));
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Platform.Home)), "");
    EXPECT_TRUE(rig.Settings.KeyIsEmpty("")) << "the settings Setup wrote and the mark are gone";
}

TEST(Installation, InstalledTwiceTheUninstallerStillRemovesTheFoldersOfTheFirst)
{
    TSetupRig rig;
    const TFileTree before = ReadFileTree(rig.Platform.Home);
    for (int run = 0; run < 2; ++run) {
        TSetup& s = rig.Started();
        s.StartButtonClick();
        ASSERT_TRUE(s.StartButtonClick());
    }
    rig.Settings.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32");
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings));
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Platform.Home)), "");
}

struct TFailureCase {
    const char* Name;
    std::function<void(TSetupRig&)> Break;
    const char* Error; // "@" for the home folder
};
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

const TFailureCase Failures[] = {
    {"BadCommand",
        [](TSetupRig& r) {
            TPack pack(ProductTitle, ProductFolderName);
            pack.Enter("AVR");
            std::ofstream(r.Home.File("data.z"), std::ios::binary) << pack.Bytes() + "\3";
        },
        "Bad Command: 03"},
    {"TruncatedArchive",
        [](TSetupRig& r) {
            const std::string a = SmallArchive();
            std::ofstream(r.Home.File("data.z"), std::ios::binary) << a.substr(0, a.size() - 2);
        },
        "Damaged file: \"@data.z\" (a length past the end)"},
    {"FolderCannotBeMade", [](TSetupRig& r) { std::ofstream(r.Platform.Home + "/.local") << "a file"; },
        "Can not create folder @home/.local/opt/Varkoda: Not a directory"},
    {"SettingsCannotBeWritten", [](TSetupRig& r) { r.Settings.FailWrites = true; }, "Failed to write the settings"},
};

class InstallationFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(InstallationFailure, EndsWithItsErrorAndNoSuccess)
{
    const TFailureCase& c = GetParam();
    TSetupRig rig;
    c.Break(rig);
    TSetup& s = rig.Started();
    s.StartButtonClick();
    EXPECT_TRUE(s.StartButtonClick()) << "the window closes";
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    std::string error = c.Error;
    if (const std::size_t at = error.find('@'); at != std::string::npos)
        error.replace(at, 1, rig.Home.Path() + "/");
    EXPECT_EQ(rig.UI.Boxes[0].Text, error);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    rig.Settings.FailWrites = false;
    EXPECT_FALSE(rig.Settings.KeyExists("Software\\Varkoda")) << "no settings after a failure";
}

INSTANTIATE_TEST_SUITE_P(Table, InstallationFailure, ::testing::ValuesIn(Failures),
    [](const auto& info) { return std::string(info.param.Name); });

// ------------------------------------------------------------ uninstaller

TEST(Uninstaller, RunsOnlyAfterTheEnvironmentsMark)
{
    TSetupRig rig;
    TSetup& s = rig.Started();
    s.StartButtonClick();
    ASSERT_TRUE(s.StartButtonClick());
    const TFileTree installed = ReadFileTree(rig.Platform.Home);
    rig.UI.Reset();
    EXPECT_FALSE(RemoveInstallation(rig.UI, rig.Settings));
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "Start the uninstallation from Varkoda: Options / UnInstall...");
    EXPECT_EQ(ReadFileTree(rig.Platform.Home), installed);
}

TEST(Uninstaller, AHalfDoneRunLeavesTheMarkClear)
{
    TSetupRig rig;
    TSetup& s = rig.Started();
    s.StartButtonClick();
    ASSERT_TRUE(s.StartButtonClick());
    const std::string list = s.DestDir + "/" + InstalledListFile;
    std::ofstream(list, std::ios::app) << "garbage\n";
    rig.Settings.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32");
    rig.UI.Reset();
    EXPECT_FALSE(RemoveInstallation(rig.UI, rig.Settings));
    EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Damaged file " + list);
    EXPECT_FALSE(rig.Settings.ValueExists("Software\\Varkoda\\Versions\\", "Uninstall"));
    // A second start without the environment's question does nothing.
    EXPECT_FALSE(RemoveInstallation(rig.UI, rig.Settings));
    EXPECT_TRUE(fs::exists(s.DestDir + "/Trelmix"));
}

} // namespace

namespace {

// A program started from a folder is seen running from it, and no longer
// once it has ended; another folder's program is not.
TEST(Uninstaller, SeesAProgramRunningFromTheInstalledFolder)
{
    TTempDir folder;
    fs::copy_file("/bin/sleep", folder.File("Trelmix"));
    EXPECT_FALSE(ProgramRunsFrom(folder.Path()));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(folder.File("Trelmix").c_str(), "Trelmix", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const bool seen = [&] {
        for (int i = 0; i < 500; ++i) {
            if (ProgramRunsFrom(folder.Path()))
                return true;
            ::usleep(10'000);
        }
        return false;
    }();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ProgramRunsFrom(folder.File("other")));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(ProgramRunsFrom(folder.Path()));
    EXPECT_FALSE(ProgramRunsFrom(""));
}

} // namespace
