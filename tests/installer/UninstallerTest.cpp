// The uninstaller on a real installation in a private home folder: it
// runs only after the environment's mark and after the environment has
// ended, removes what the list names and nothing outside the installation
// (crafted lists, links planted on the way), keeps and names the files
// changed since Setup wrote them, reads a list from before there were sizes
// and times, and says when it is done.
#include "SetupRig.h"

#include "installer/InstalledList.h"
#include "installer/_UnInstaller.h"
#include "support/FileTree.h"
#include "support/Locale.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const Mark = "Uninstall";
const char* const MarkKey = "Software\\Varkoda\\Versions\\";

// An installation made by Setup, the mark set, a file beside the home
// folder that nothing may touch.
struct TInstalled : TSetupRig {
    TInstalled()
    {
        std::ofstream(Home.File("victim.txt")) << "outside";
        EXPECT_TRUE(Install());
        Mark();
        UI.Reset();
    }
    std::string List() const { return Program() + "/Uninstall.lst"; }
    std::string Menu() const { return Platform.DataHome + "/applications/Varkoda/AVR"; }
    bool Remove() { return RemoveInstallation(UI, Settings, Platform.SettingsFile); }
    void AppendToList(const std::string& line) const { std::ofstream(List(), std::ios::app) << line << "\n"; }
};

TEST(Uninstaller, RunsOnlyAfterTheEnvironmentsMark)
{
    TInstalled rig;
    rig.Settings.DeleteValue(MarkKey, Mark);
    const TFileTree installed = ReadFileTree(rig.Home.Path());
    EXPECT_FALSE(rig.Remove());
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "Start the uninstallation from Varkoda: Options / UnInstall...");
    EXPECT_EQ(ReadFileTree(rig.Home.Path()), installed);
}

TEST(Uninstaller, SaysWhenItIsDoneAndLeavesTheHomeFolderAsItWas)
{
    TSetupRig rig;
    const TFileTree before = ReadFileTree(rig.Platform.Home);
    ASSERT_TRUE(rig.Install(1));
    rig.Mark();
    rig.UI.Reset();
    ASSERT_TRUE(RemoveInstallation(rig.UI, rig.Settings, rig.Platform.SettingsFile));
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(U(rig.UI.Boxes[0].Text), "Деинсталляция Varkoda завершена.");
    EXPECT_EQ(U(rig.UI.Boxes[0].Caption), "Деинсталляция");
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Platform.Home)), "");
    EXPECT_TRUE(rig.Settings.KeyIsEmpty(""));
}

// ------------------------------------------------------------ refused lists

struct TListCase {
    const char* Name;
    std::function<void(TInstalled&)> Craft;
    std::string Error; // UTF-8; "@" for the rig's folder, "#" for the list
    int Language = 0;
    const char* SystemLocale = nullptr; // the C library's locale during the run
};
void PrintTo(const TListCase& c, std::ostream* os) { *os << c.Name; }

const std::string Outside = "The file # names @%s, which is outside the installation: nothing was removed";
std::string OutsideOf(const std::string& path)
{
    std::string text = Outside;
    text.replace(text.find("%s"), 2, path);
    return text;
}

const TListCase ListCases[] = {
    {"AFileOutside", [](TInstalled& r) { r.AppendToList("F " + r.Home.File("victim.txt")); }, OutsideOf("victim.txt")},
    {"DotDotBelowTheProductFolder",
        [](TInstalled& r) { r.AppendToList("F " + r.Program() + "/../../../../../victim.txt"); },
        OutsideOf("home/.local/opt/Varkoda/AVR/../../../../../victim.txt")},
    {"AnEmptyComponent", [](TInstalled& r) { r.AppendToList("F " + r.Program() + "//x"); },
        OutsideOf("home/.local/opt/Varkoda/AVR//x")},
    {"AFolderOutside", [](TInstalled& r) { fs::create_directory(r.Home.File("empty")); r.AppendToList("D " + r.Home.File("empty")); },
        OutsideOf("empty")},
    {"AnotherSettingsFile", [](TInstalled& r) { r.AppendToList("S " + r.Home.File("victim.txt")); }, OutsideOf("victim.txt")},
    {"AMenuEntryBelowTheMenuFolder", [](TInstalled& r) { r.AppendToList("F " + r.Menu() + "/sub/x.desktop"); },
        OutsideOf("home/.local/share/applications/Varkoda/AVR/sub/x.desktop")},
    {"TheProductFolderAsAFile", [](TInstalled& r) { r.AppendToList("F " + r.Platform.Home + "/.local/opt/Varkoda"); },
        OutsideOf("home/.local/opt/Varkoda")},
    {"ALinkOnTheWay",
        [](TInstalled& r) {
            // The examples moved outside, a link left in their place.
            fs::rename(r.Program() + "/examples", r.Home.File("examples"));
            fs::create_directory_symlink(r.Home.File("examples"), r.Program() + "/examples");
        },
        OutsideOf("home/.local/opt/Varkoda/AVR/examples/Blink")},
    {"ALinkForTheLastFolder",
        [](TInstalled& r) {
            fs::rename(r.Program() + "/help/en", r.Home.File("en"));
            fs::create_directory_symlink(r.Home.File("en"), r.Program() + "/help/en");
        },
        OutsideOf("home/.local/opt/Varkoda/AVR/help/en/index.md")},
    {"ALineWithACarriageReturn", [](TInstalled& r) { r.AppendToList("F " + r.Program() + "/x\r"); }, "Damaged file #"},
    {"AnUnknownKind", [](TInstalled& r) { r.AppendToList("X " + r.Program() + "/x"); }, "Damaged file #"},
    {"ARelativePath", [](TInstalled& r) { r.AppendToList("F victim.txt"); }, "Damaged file #"},
    {"NoList", [](TInstalled& r) { fs::remove(r.List()); }, "Can not read file #: No such file or directory"},
    {"NoFolderInTheSettings",
        [](TInstalled& r) { r.Settings.DeleteValue("Software\\Varkoda\\Versions\\AVR", "Destination folder"); },
        "Varkoda is not installed: its folder is not in the settings"},
    {"RussianAFileOutside", [](TInstalled& r) { r.AppendToList("F " + r.Home.File("victim.txt")); },
        "В файле # указан @victim.txt вне папки установки: ничего не удалено", 1},
    {"RussianDamaged", [](TInstalled& r) { r.AppendToList("garbage"); }, "Поврежденный файл #", 1},
    // The system's reasons in the chosen language, whatever the system's.
    {"RussianNoList", [](TInstalled& r) { fs::remove(r.List()); }, "Невозможно прочитать файл #: нет такого файла или папки",
        1, RussianLocale},
    {"NoListOnARussianSystem", [](TInstalled& r) { fs::remove(r.List()); },
        "Can not read file #: No such file or directory", 0, RussianLocale},
};

class RefusedList : public ::testing::TestWithParam<TListCase> {};

TEST_P(RefusedList, RemovesNothingAnywhereAndKeepsTheMark)
{
    const TListCase& c = GetParam();
    const TLocaleGuard locale(c.SystemLocale);
    ASSERT_TRUE(locale) << "the locale " << c.SystemLocale << " is not installed";
    TInstalled rig;
    if (c.Language == 1)
        rig.Settings.WriteString("Software\\Varkoda\\General\\", "Language", "R");
    c.Craft(rig);
    const TFileTree before = ReadFileTree(rig.Home.Path());
    EXPECT_FALSE(rig.Remove());
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    std::string error = c.Error;
    if (const std::size_t at = error.find('#'); at != std::string::npos)
        error.replace(at, 1, rig.List());
    if (const std::size_t at = error.find('@'); at != std::string::npos)
        error.replace(at, 1, rig.Home.Path() + "/");
    EXPECT_EQ(U(rig.UI.Boxes[0].Text), error);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(FileTreeDifference(before, ReadFileTree(rig.Home.Path())), "");
    EXPECT_TRUE(rig.Settings.ValueExists(MarkKey, Mark)) << "it can be run again";
    EXPECT_TRUE(rig.Settings.ValueExists("Software\\Varkoda\\General\\", "Language"));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedList, ::testing::ValuesIn(ListCases),
    [](const auto& info) { return std::string(info.param.Name); });

// ------------------------------------------------------------ changed files

TEST(Uninstaller, KeepsAndNamesTheFilesChangedSinceSetupWroteThem)
{
    TInstalled rig;
    const std::string page = rig.Program() + "/examples/Blink/Blink.alp";
    const std::string help = rig.Program() + "/help/en/index.md";
    const std::string entry = rig.Menu() + "/Web.desktop";
    std::ofstream(page, std::ios::trunc) << "compiled in place, a longer page";
    // The same size, another time.
    fs::last_write_time(help, fs::last_write_time(help) + 1s);
    // A link in a file's place is not the file Setup wrote.
    fs::remove(entry);
    fs::create_symlink(rig.Home.File("victim.txt"), entry);
    ASSERT_TRUE(rig.Remove()) << rig.UI.Boxes.back().Text;
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "The uninstallation of Varkoda is done.\r\n\r\n"
                                    "These files were changed after the installation and were kept:\r\n" +
                                        help + "\r\n" + page + "\r\n" + entry);
    EXPECT_EQ(rig.UI.Boxes[0].Caption, "Uninstall");
    EXPECT_EQ(ReadTextFile(page), "compiled in place, a longer page");
    EXPECT_EQ(ReadTextFile(help), "# Help");
    EXPECT_TRUE(fs::is_symlink(entry));
    EXPECT_EQ(ReadTextFile(rig.Home.File("victim.txt")), "outside");
    // Everything else went; the folders that hold the kept files stay.
    EXPECT_FALSE(fs::exists(rig.Program() + "/Trelmix"));
    EXPECT_FALSE(fs::exists(rig.Program() + "/help/ru"));
    EXPECT_FALSE(fs::exists(rig.List()));
    EXPECT_FALSE(fs::exists(rig.Program() + "/Uninstall.chk"));
    EXPECT_TRUE(fs::is_directory(rig.Program() + "/examples/Blink"));
    EXPECT_FALSE(rig.Settings.KeyExists("Software\\Varkoda\\Versions"));
}

// A list Setup wrote before there were sizes and times: no check file, no
// line for one. It reads as it did, and removes what it names.
TEST(Uninstaller, ReadsAListFromBeforeThereWereSizesAndTimes)
{
    TInstalled rig;
    std::string older;
    std::vector<TInstalledEntry> entries;
    ASSERT_TRUE(ParseInstalledList(ReadTextFile(rig.List()), entries));
    for (const TInstalledEntry& e : entries)
        if (e.Path != rig.Program() + "/Uninstall.chk")
            older += std::string(1, e.Kind) + " " + e.Path + "\n";
    fs::remove(rig.Program() + "/Uninstall.chk");
    std::ofstream(rig.List(), std::ios::trunc) << older;
    std::ofstream(rig.Program() + "/examples/Blink/Blink.alp", std::ios::trunc) << "changed, but no record says so";
    ASSERT_TRUE(rig.Remove()) << rig.UI.Boxes.back().Text;
    EXPECT_EQ(rig.UI.Boxes.back().Text, "The uninstallation of Varkoda is done.");
    EXPECT_EQ(FileTreeDifference({}, ReadFileTree(rig.Platform.Home)), "");
}

// ------------------------------------------------------------ the environment's end

// A child process running a copy of sleep, from the folder given.
struct TSleeper {
    explicit TSleeper(const std::string& folder)
    {
        const std::string program = folder + "/sleeper";
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        Pid = ::fork();
        if (Pid == 0) {
            ::execl(program.c_str(), "sleeper", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void Kill()
    {
        if (Pid > 0)
            ::kill(Pid, SIGKILL);
    }
    void Reap()
    {
        if (Pid > 0)
            ::waitpid(Pid, nullptr, 0);
        Pid = -1;
    }
    ~TSleeper()
    {
        Kill();
        Reap();
    }
    pid_t Pid = -1;
};

TEST(Uninstaller, WaitsForTheEnvironmentThatStartedIt)
{
    TInstalled rig;
    TTempDir elsewhere;
    {
        // Nothing to wait for.
        EXPECT_TRUE(AwaitEnvironment(rig.UI, rig.Settings, 0, 0ms));
        EXPECT_TRUE(rig.UI.Boxes.empty());
    }
    {
        // It ends while the uninstaller waits: only then the removal.
        TSleeper environment(elsewhere.Path());
        auto waited = std::async(std::launch::async, [&] { return AwaitEnvironment(rig.UI, rig.Settings, environment.Pid, 60s); });
        EXPECT_EQ(waited.wait_for(0ms), std::future_status::timeout);
        EXPECT_TRUE(fs::exists(rig.Program() + "/Trelmix"));
        environment.Kill();
        EXPECT_TRUE(waited.get()) << "ended, though not yet reaped";
        environment.Reap();
        EXPECT_TRUE(rig.UI.Boxes.empty());
    }
    {
        // It has ended before the uninstaller looks.
        pid_t gone = 0;
        {
            TSleeper environment(elsewhere.Path());
            gone = environment.Pid;
        }
        EXPECT_TRUE(AwaitEnvironment(rig.UI, rig.Settings, gone, 0ms));
    }
}

struct TStillRunningCase {
    const char* Name;
    bool Starter;      // the environment that started it, else a program of the installed folder
    int Language;
    const char* Error; // UTF-8; "@" for the installed folder
};
void PrintTo(const TStillRunningCase& c, std::ostream* os) { *os << c.Name; }

const TStillRunningCase StillRunningCases[] = {
    {"TheStarter", true, 0, "Varkoda is still running, so nothing was removed. Close Varkoda, then start @/UninstallQZ.dcx again."},
    {"AProgramOfTheInstalledFolder", false, 0,
        "Varkoda is still running, so nothing was removed. Close Varkoda, then start @/UninstallQZ.dcx again."},
    {"RussianTheStarter", true, 1,
        "Varkoda еще работает, поэтому ничего не удалено. Закройте Varkoda и снова запустите @/UninstallQZ.dcx."},
};

class StillRunning : public ::testing::TestWithParam<TStillRunningCase> {};

TEST_P(StillRunning, StopsWithItsMessageAndLeavesTheMark)
{
    const TStillRunningCase& c = GetParam();
    TInstalled rig;
    if (c.Language == 1)
        rig.Settings.WriteString("Software\\Varkoda\\General\\", "Language", "R");
    TTempDir elsewhere;
    TSleeper program(c.Starter ? elsewhere.Path() : rig.Program());
    if (!c.Starter) {
        ASSERT_TRUE(WaitFor([&] { return ProgramRunsFrom(rig.Program()); }, 30s));
    }
    const TFileTree before = ReadFileTree(rig.Home.Path());
    EXPECT_FALSE(AwaitEnvironment(rig.UI, rig.Settings, c.Starter ? program.Pid : 0, 300ms));
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    std::string error = c.Error;
    error.replace(error.find('@'), 1, rig.Program());
    EXPECT_EQ(U(rig.UI.Boxes[0].Text), error);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(ReadFileTree(rig.Home.Path()), before);
    EXPECT_TRUE(rig.Settings.ValueExists(MarkKey, Mark));
    // Once it has ended, the uninstaller run again removes the installation.
    program.Kill();
    program.Reap();
    rig.UI.Reset();
    EXPECT_TRUE(AwaitEnvironment(rig.UI, rig.Settings, 0, 30s));
    fs::remove(rig.Program() + "/sleeper");
    EXPECT_TRUE(rig.Remove()) << rig.UI.Boxes.back().Text;
    EXPECT_FALSE(fs::exists(rig.Program()));
}

INSTANTIATE_TEST_SUITE_P(Table, StillRunning, ::testing::ValuesIn(StillRunningCases),
    [](const auto& info) { return std::string(info.param.Name); });

// A program started from a folder is seen running from it, and no longer
// once it has ended; another folder's program is not.
TEST(Uninstaller, SeesAProgramRunningFromTheInstalledFolder)
{
    TTempDir folder;
    EXPECT_FALSE(ProgramRunsFrom(folder.Path()));
    TSleeper program(folder.Path());
    EXPECT_TRUE(WaitFor([&] { return ProgramRunsFrom(folder.Path()); }, 30s));
    EXPECT_FALSE(ProgramRunsFrom(folder.File("other")));
    program.Kill();
    program.Reap();
    EXPECT_FALSE(ProgramRunsFrom(folder.Path()));
    EXPECT_FALSE(ProgramRunsFrom(""));
}

} // namespace
