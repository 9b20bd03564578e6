// Setup without its window: the pages in both languages, the free space,
// the default folder, the installation into a private home folder with its
// menu entries, first settings and record, the uninstaller removing
// exactly that again, and the installations that are refused: each with
// its message, nothing written outside the chosen folder and nothing left
// behind.
#include "SetupRig.h"

#include "installer/InstalledList.h"
#include "installer/_DesktopEntry.h"
#include "installer/_UnInstaller.h"
#include "support/FileTree.h"
#include "support/Locale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// An archive written command by command, as no packer would.
std::string I32(std::int32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}
std::string Z(std::string_view text) { return std::string(text) + '\0'; }
std::string RawArchive(const std::string& commands, std::string_view folder = ProductFolderName)
{
    return I32(1) + Z(ProductTitle) + Z(folder) + I32(100) + commands;
}
std::string RawFile(std::string_view name, std::string_view content)
{
    return '\2' + Z(name) + I32(static_cast<std::int32_t>(content.size())) + std::string(content);
}
std::string RawFolder(std::string_view name) { return '\0' + Z(name); }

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

// The header's folder name is the product folder made in the chosen one:
// one plain name, or the archive is refused before its pages.
TEST(Pages, AnArchiveWhoseProductFolderIsNoPlainNameEndsSetup)
{
    for (const char* folder : {"..", "../../../outside/escaped", "Var/../../../../outside/x", "", "/home"}) {
        TSetupRig rig(RawArchive(RawFolder("AVR") + RawFile("Trelmix", Elf) + "\1", folder));
        const TFileTree before = ReadFileTree(rig.Home.Path());
        EXPECT_FALSE(rig.Make().Start(rig.Home.File("data.z"))) << folder;
        ASSERT_EQ(rig.UI.Boxes.size(), 1u) << folder;
        EXPECT_TRUE(rig.UI.Boxes[0].Text.starts_with("Damaged file: \"" + rig.Home.File("data.z") + "\" (the product folder: "))
            << rig.UI.Boxes[0].Text;
        EXPECT_EQ(ReadFileTree(rig.Home.Path()), before);
    }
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

// An archive that claims to need less than nothing is damaged: Setup says
// so in a box and ends before a page with a Start shows.
TEST(FreeSpace, ANegativeRequiredSizeIsADamagedArchive)
{
    TSetupRig rig(SmallArchive(-2'000'000'000));
    rig.Free = -1;
    TSetup& s = rig.Make();
    EXPECT_FALSE(s.Start(rig.Home.File("data.z")));
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(U(rig.UI.Boxes[0].Text),
        "Damaged file: \"" + rig.Home.File("data.z") + "\" (a negative required size: -2000000000)");
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(s.Archive.Size, 0u) << "nothing kept to install from";
}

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

TEST(DefaultFolder, AChosenFolderWithAControlCharacterIsRefused)
{
    TSetupRig rig;
    TSetup& s = rig.Started();
    const std::string before = s.BaseDir;
    rig.Platform.IsFolder = nullptr;
    s.ChooseFolder("/srv/new\nline/");
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "A folder name with a control character can not be used: /srv/new\\x0Aline/");
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(s.BaseDir, before);
    EXPECT_EQ(s.View.FolderLabel, before + "Varkoda");
    s.LanguageComboBoxChange(1);
    s.ChooseFolder("/srv/\ttab");
    EXPECT_EQ(U(rig.UI.Boxes.at(1).Text), "Нельзя использовать имя папки с управляющим символом: /srv/\\x09tab");
}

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
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings, rig.Platform.SettingsFile)) << rig.UI.Boxes.back().Text;
    EXPECT_EQ(U(rig.UI.Boxes.back().Text), c.Language == 1 ? "Деинсталляция Varkoda завершена." : "The uninstallation of Varkoda is done.");
    EXPECT_EQ(U(rig.UI.Boxes.back().Caption), c.Language == 1 ? "Деинсталляция" : "Uninstall");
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
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings, rig.Platform.SettingsFile));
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
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings, rig.Platform.SettingsFile));
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Platform.Home)), "");
}

// The record Setup leaves: every entry where the uninstaller may remove
// it, and the size and time of every file it wrote, as the file is.
TEST(Installation, TheRecordNamesWhatWasMadeWithItsSizesAndTimes)
{
    TSetupRig rig;
    ASSERT_TRUE(rig.Install());
    const std::string list = rig.Program() + "/Uninstall.lst";
    std::vector<TInstalledEntry> entries;
    ASSERT_TRUE(ParseInstalledList(ReadTextFile(list), entries));
    const TInstallationPlaces places{rig.Platform.Home + "/.local/opt/Varkoda",
        rig.Platform.DataHome + "/applications/Varkoda/AVR", rig.Platform.SettingsFile};
    std::set<std::string> files;
    for (const TInstalledEntry& e : entries) {
        EXPECT_TRUE(MayBeListed(e, places)) << e.Kind << " " << e.Path;
        if (e.Kind == 'F')
            files.insert(e.Path);
    }
    EXPECT_EQ(entries.back(), (TInstalledEntry{'F', list}));
    EXPECT_TRUE(files.count(rig.Program() + "/Uninstall.chk"));
    EXPECT_TRUE(files.count(rig.Program() + "/examples/Blink/Blink.alp"));
    EXPECT_TRUE(files.count(places.MenuFolder + "/Varkoda.desktop"));
    const std::vector<TCheckedFile> states = ParseCheckFile(ReadTextFile(rig.Program() + "/Uninstall.chk"));
    EXPECT_EQ(states.size(), files.size() - 2) << "every file but the record's own two";
    for (const TCheckedFile& f : states) {
        EXPECT_TRUE(files.count(f.Path)) << f.Path;
        TFileState now;
        ASSERT_TRUE(PlainFileState(f.Path, now)) << f.Path;
        EXPECT_EQ(now, f.State) << f.Path;
        EXPECT_EQ(now.Size, static_cast<std::int64_t>(fs::file_size(f.Path)));
    }
}

// Installed twice into the same folder, the second archive without a file
// of the first and the settings file made in between: the list keeps what
// only the first made, and the uninstaller removes all of it.
TEST(Installation, ASecondInstallationKeepsWhatTheFirstMadeInTheList)
{
    TSetupRig rig(SmallArchive(-1, [](TPack& p) { p.File("old.txt", "from the first"); }));
    const TFileTree before = ReadFileTree(rig.Platform.Home);
    ASSERT_TRUE(rig.Install());
    fs::create_directories(fs::path(rig.Platform.SettingsFile).parent_path());
    std::ofstream(rig.Platform.SettingsFile) << "[General]\n";
    rig.WriteArchive(SmallArchive());
    rig.UI.Reset();
    ASSERT_TRUE(rig.Install());
    std::vector<TInstalledEntry> entries;
    ASSERT_TRUE(ParseInstalledList(ReadTextFile(rig.Program() + "/Uninstall.lst"), entries));
    const auto has = [&](char kind, const std::string& path) {
        return std::count(entries.begin(), entries.end(), TInstalledEntry{kind, path});
    };
    EXPECT_EQ(has('F', rig.Program() + "/old.txt"), 1);
    EXPECT_EQ(has('S', rig.Platform.SettingsFile), 1);
    EXPECT_EQ(has('D', rig.Platform.Home + "/.local/opt/Varkoda"), 1);
    EXPECT_EQ(has('F', rig.Program() + "/Trelmix"), 1) << "once, though written twice";
    EXPECT_EQ(has('F', rig.Program() + "/Uninstall.lst"), 1);
    rig.Mark();
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings, rig.Platform.SettingsFile)) << rig.UI.Boxes.back().Text;
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Platform.Home)), "");
}

// A list already in the program's folder (one an older archive carried,
// or one edited by hand) that names things outside the installation: the
// installation merges only what the uninstaller may remove, so the
// uninstallation afterwards leaves everything outside as it was.
TEST(Installation, AnEarlierListNamingThingsOutsideIsNotMerged)
{
    TSetupRig rig;
    std::ofstream(rig.Home.File("victim.txt")) << "outside";
    fs::create_directory(rig.Home.File("empty"));
    fs::create_directories(rig.Program());
    const std::string outside[] = {"F " + rig.Home.File("victim.txt"), "D " + rig.Home.File("empty"),
        "S " + rig.Home.File("victim.txt"), "F " + rig.Program() + "/../../../../../victim.txt"};
    std::string planted;
    for (const std::string& line : outside)
        planted += line + "\n";
    // Where the installation will write its own.
    std::ofstream(rig.Program() + "/Uninstall.lst") << planted;
    std::ofstream(rig.Program() + "/Uninstall.chk") << "7 0.000000000 " + rig.Home.File("victim.txt") + "\n";
    // The tree outside the home folder, where the installation goes.
    const auto outsideHome = [&] {
        TFileTree t = ReadFileTree(rig.Home.Path());
        for (auto it = t.begin(); it != t.end();)
            it = it->first == "home" || it->first.starts_with("home/") ? t.erase(it) : std::next(it);
        return t;
    };
    const TFileTree around = outsideHome();
    ASSERT_TRUE(rig.Install());
    const std::string list = ReadTextFile(rig.Program() + "/Uninstall.lst");
    for (const std::string& line : outside)
        EXPECT_EQ(list.find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(ReadTextFile(rig.Program() + "/Uninstall.chk").find("victim"), std::string::npos);
    rig.Mark();
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings, rig.Platform.SettingsFile)) << rig.UI.Boxes.back().Text;
    EXPECT_EQ(FileTreeDifference(around, outsideHome()), "") << "nothing outside the installation removed";
    EXPECT_EQ(ReadTextFile(rig.Home.File("victim.txt")), "outside");
    EXPECT_TRUE(fs::is_directory(rig.Home.File("empty")));
}

// ------------------------------------------------------------ refused installations

struct TFailureCase {
    const char* Name;
    std::function<void(TSetupRig&)> Break;
    const char* Error; // UTF-8; "@" for the rig's folder
    int Language = 0;
    const char* SystemLocale = nullptr; // the C library's locale during the run
};
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

const TFailureCase Failures[] = {
    {"BadCommand",
        [](TSetupRig& r) {
            TPack pack(ProductTitle, ProductFolderName);
            pack.Enter("AVR");
            r.WriteArchive(pack.Bytes() + "\3");
        },
        "Bad Command: 03"},
    {"TruncatedArchive",
        [](TSetupRig& r) {
            const std::string a = SmallArchive();
            r.WriteArchive(a.substr(0, a.size() - 5));
        },
        "Damaged file: \"@data.z\" (a length past the end)"},
    {"CutAtACommandBoundary",
        [](TSetupRig& r) {
            const std::string a = SmallArchive();
            r.WriteArchive(a.substr(0, a.size() - 3));
        },
        "Damaged file: \"@data.z\" (the commands end inside a folder)"},
    {"CarriesTheList",
        [](TSetupRig& r) {
            r.WriteArchive(RawArchive(RawFolder("AVR") + RawFile("Trelmix", Elf) +
                                      RawFile("Uninstall.lst", "F " + r.Home.File("victim") + "\n") + "\1"));
        },
        "Damaged file: \"@data.z\" (a file named as the installation's list: Uninstall.lst)"},
    {"FileNameWithALineBreak",
        [](TSetupRig& r) {
            r.WriteArchive(RawArchive(RawFolder("AVR") + RawFile("x\nF victim", "1") + "\1"));
        },
        "Damaged file: \"@data.z\" (a name with a control character)"},
    {"ProductFolderIsALink",
        [](TSetupRig& r) {
            fs::create_directories(r.Platform.Home + "/.local/opt");
            fs::create_directory(r.Home.File("elsewhere"));
            fs::create_directory_symlink(r.Home.File("elsewhere"), r.Platform.Home + "/.local/opt/Varkoda");
        },
        "Can not enter folder @home/.local/opt/Varkoda: a link is not followed"},
    {"DefaultFolderWithAControlCharacter",
        [](TSetupRig& r) {
            r.Platform.Home = r.Home.File("a\nb");
            fs::create_directories(r.Platform.Home + "/.local/opt");
        },
        "A folder name with a control character can not be used: @a\\x0Ab/.local/opt/Varkoda"},
    {"FolderCannotBeMade", [](TSetupRig& r) { std::ofstream(r.Platform.Home + "/.local") << "a file"; },
        "Can not create folder @home/.local/opt/Varkoda: Not a directory"},
    // Failures after the first files are written: what this installation
    // made anew goes again, what was there stays.
    {"AFileCannotBeWritten",
        [](TSetupRig& r) {
            fs::create_directories(r.Platform.Home + "/.local/opt/Varkoda/AVR/help/en/index.md");
            std::ofstream(r.Platform.Home + "/.local/opt/Varkoda/AVR/help/en/index.md/the user's") << "kept";
        },
        "Can not write file @home/.local/opt/Varkoda/AVR/help/en/index.md: Is a directory"},
    {"AMenuEntryCannotBeWritten",
        [](TSetupRig& r) { fs::create_directories(r.Platform.DataHome + "/applications/Varkoda/AVR/Help.desktop/x"); },
        "Can not write file @home/.local/share/applications/Varkoda/AVR/Help.desktop: Is a directory"},
    {"SettingsCannotBeWritten", [](TSetupRig& r) { r.Settings.FailWrites = true; },
        "Can not write the settings: Failed to write the settings"},
    {"RussianTruncatedArchive",
        [](TSetupRig& r) {
            const std::string a = SmallArchive();
            r.WriteArchive(a.substr(0, a.size() - 5));
        },
        "Поврежденный файл: \"@data.z\" (длина выходит за конец файла)", 1},
    {"RussianProductFolderIsALink",
        [](TSetupRig& r) {
            fs::create_directories(r.Platform.Home + "/.local/opt");
            fs::create_directory(r.Home.File("elsewhere"));
            fs::create_directory_symlink(r.Home.File("elsewhere"), r.Platform.Home + "/.local/opt/Varkoda");
        },
        "Невозможно войти в папку @home/.local/opt/Varkoda: символическая ссылка не допускается", 1},
    {"RussianSettingsCannotBeWritten", [](TSetupRig& r) { r.Settings.FailWrites = true; },
        "Невозможно записать настройки: Невозможно записать файл настроек", 1},
    // The system's reasons in the chosen language, whatever the system's.
    {"RussianFolderCannotBeMade", [](TSetupRig& r) { std::ofstream(r.Platform.Home + "/.local") << "a file"; },
        "Невозможно создать папку @home/.local/opt/Varkoda: часть пути не является папкой", 1, RussianLocale},
    {"FolderCannotBeMadeOnARussianSystem", [](TSetupRig& r) { std::ofstream(r.Platform.Home + "/.local") << "a file"; },
        "Can not create folder @home/.local/opt/Varkoda: Not a directory", 0, RussianLocale},
    {"RussianAMenuEntryCannotBeWritten",
        [](TSetupRig& r) { fs::create_directories(r.Platform.DataHome + "/applications/Varkoda/AVR/Help.desktop/x"); },
        "Невозможно записать файл @home/.local/share/applications/Varkoda/AVR/Help.desktop: это папка", 1,
        RussianLocale},
};

class InstallationFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(InstallationFailure, EndsWithItsErrorAndLeavesNothingBehind)
{
    const TFailureCase& c = GetParam();
    const TLocaleGuard locale(c.SystemLocale);
    ASSERT_TRUE(locale) << "the locale " << c.SystemLocale << " is not installed";
    TSetupRig rig;
    c.Break(rig);
    const TFileTree before = ReadFileTree(rig.Home.Path());
    TSetup& s = rig.Started();
    s.LanguageComboBoxChange(c.Language);
    s.StartButtonClick();
    EXPECT_TRUE(s.StartButtonClick()) << "the window closes";
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    std::string error = c.Error;
    if (const std::size_t at = error.find('@'); at != std::string::npos)
        error.replace(at, 1, rig.Home.Path() + "/");
    EXPECT_EQ(U(rig.UI.Boxes[0].Text), error);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    rig.Settings.FailWrites = false;
    EXPECT_FALSE(rig.Settings.KeyExists("Software\\Varkoda")) << "no settings after a failure";
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Home.Path())), "") << "nothing written, nothing left";
}

INSTANTIATE_TEST_SUITE_P(Table, InstallationFailure, ::testing::ValuesIn(Failures),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
