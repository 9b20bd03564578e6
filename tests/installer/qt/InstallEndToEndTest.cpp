// The installation as a user goes through it, on a private home folder:
// Setup installs the archive the build made (Russian, a folder whose name
// holds blanks, quotes and "$"), the environment starts from the installed
// folder on a virtual X display (Xvfb), opens an installed example and
// ends, its settings still in Russian; then the environment's "Uninstall"
// parameter asks in Russian, the language it was left in, the uninstaller runs from its private copy, says it is
// done, and the home folder holds nothing of the installation any more
// but the example's layout file, which the environment rewrote.
//
// Then the uninstall from the running environment with a modified page:
// Options / UnInstall..., Yes, and Cancel at the page's question end the
// uninstall with nothing done and the environment open; again, Yes and OK
// save the page, the window closes without another question, and the
// uninstaller, which waits for the environment's end, removes the
// installation but the saved page and the settings the environment wrote
// as it ended.
#include "installer/_Setup.h"
#include "installer/_UnInstaller.h"
#include "platform/RecordingUserServices.h"
#include "platform/qt/QtSettings.h"
#include "shell/ShellSettings.h"
#include "support/FileTree.h"
#include "support/Process.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"
#include "support/qt/QtTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InstallEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "desktop-file-validate"})
            if (!HaveProgram(tool))
                GTEST_SKIP() << tool << " is not installed";
        Archive = TRELMIX_PROGRAM_DIR "/data.z";
        if (!fs::exists(Archive))
            GTEST_SKIP() << "the archive is not built";
        EnsureApp();
        fs::create_directories(Home());
        fs::create_directories(Root.File("tmp"));
        fs::create_directories(Root.File("run"));
        fs::permissions(Root.File("run"), fs::perms::owner_all, fs::perm_options::replace);
        Display = UnusedDisplay(300 + ::getpid() % 600);
        // No reset when the last client leaves: the next program would find
        // no server while it resets.
        ASSERT_TRUE(Xvfb.Start({"Xvfb", Display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {}));
        ASSERT_TRUE(WaitFor([&] { return !OnDisplay(Display, "xdpyinfo >/dev/null && echo up").empty(); }));
    }

    std::string Home() const { return Root.File("home"); }
    std::string SettingsFile() const { return Home() + "/.config/Varkoda/CurrentUser.ini"; }
    std::vector<std::string> Environment() const
    {
        return {"DISPLAY=" + Display, "QT_QPA_PLATFORM=xcb", "HOME=" + Home(), "XDG_CONFIG_HOME=" + Home() + "/.config",
            "XDG_DATA_HOME=" + Home() + "/.local/share", "XDG_CACHE_HOME=" + Root.File("cache"),
            "XDG_RUNTIME_DIR=" + Root.File("run"), "TMPDIR=" + Root.File("tmp")};
    }
    std::string Window(const std::string& name)
    {
        return OnDisplay(Display, "xdotool search --name '" + name + "' | head -1");
    }
    void Picture(const std::string& name)
    {
        const std::string grab = TRELMIX_PROGRAM_DIR "/screen_grab";
        if (fs::exists(grab)) {
            EXPECT_EQ(std::system(("DISPLAY=" + Display + " '" + grab + "' '" + ArtefactFile(name) + "'").c_str()), 0);
        }
    }

    // A visible window by its exact title; empty when none.
    std::string Shown(const std::string& title)
    {
        return OnDisplay(Display, "xdotool search --onlyvisible --name '^" + title + "$' | head -1");
    }
    // Gives the window the keyboard and presses the keys.
    void KeysTo(const std::string& window, const std::string& keys)
    {
        OnDisplay(Display, "timeout 20 xdotool windowfocus --sync " + window);
        OnDisplay(Display, "xdotool key --delay 60 " + keys);
    }
    // The first start without a parallel port shows the window, then tells
    // why in a box above it (in the language set up): answered.
    void AnswerThePortAdvice()
    {
        std::string box;
        ASSERT_TRUE(WaitFor([&] { return !Shown("Varkoda for AVR.*").empty(); }, 30s)) << "no window";
        ASSERT_TRUE(WaitFor([&] { return !(box = Shown("(Error|Ошибка)")).empty(); }, 30s)) << "no box about the port";
        Picture("Installed_PortAdvice.png");
        KeysTo(box, "Return");
    }
    // The environment's menu bar, opened at "File" with a click, then keys.
    void MenuKeys(pid_t environment, const std::string& keys)
    {
        const std::string windows = "xdotool search --onlyvisible --pid " + std::to_string(environment) + " | wc -l";
        const std::string window = Window("^Varkoda for AVR");
        const std::string geometry = OnDisplay(Display, "xdotool getwindowgeometry --shell " + window);
        int x = 0, y = 0;
        std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &x);
        std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &y);
        OnDisplay(Display, "timeout 20 xdotool windowfocus --sync " + window);
        const std::string before = OnDisplay(Display, windows);
        OnDisplay(Display, "xdotool mousemove " + std::to_string(x + 15) + " " + std::to_string(y + 10) + " click 1");
        const bool open = WaitFor([&] { return OnDisplay(Display, windows) != before; }, 20s);
        if (!open)
            Picture("Uninstall_NoMenu.png");
        ASSERT_TRUE(open) << "the File menu did not open: " << before << " windows before";
        OnDisplay(Display, "xdotool key --delay 60 " + keys);
    }
    // Setup, without its window, into the folder; the program's folder.
    std::string Install(const std::string& base, int language)
    {
        TQtSettings settings(QString::fromStdString(SettingsFile()));
        TRecordingUserServices ui;
        TSetupPlatform platform = TSetupPlatform::System(SettingsFile());
        platform.Home = Home();
        platform.DataHome = Home() + "/.local/share";
        platform.Root = false;
        TSetup setup(ui, settings, platform);
        EXPECT_TRUE(setup.Start(Archive));
        setup.LanguageComboBoxChange(language);
        setup.StartButtonClick();
        setup.ChooseFolder(base);
        EXPECT_TRUE(setup.View.StartEnabled) << setup.View.FreeLabel;
        EXPECT_TRUE(setup.StartButtonClick());
        EXPECT_EQ(ui.Boxes.size(), 1u);
        EXPECT_TRUE(!ui.Boxes.empty() && ui.Boxes[0].Type == TMsgDlgType::mtInformation) << ui.Boxes.at(0).Text;
        return setup.DestDir;
    }

    TTempDir Root;
    std::string Archive, Display;
    TProcess Xvfb;
};

TEST_F(InstallEndToEnd, InstallStartAnExampleAndUninstall)
{
    const std::string base = Home() + "/my \"odd\" $HOME folder";
    fs::create_directories(base);
    std::ofstream(Home() + "/.profile") << "the user's own";
    const TFileTree before = ReadFileTree(Home());

    // Setup, without its window.
    const std::string program = Install(base, 1);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(program, base + "/Varkoda/AVR");
    for (const char* file : {"Trelmix", "UninstallQZ.dcx"})
        EXPECT_EQ(fs::status(program + "/" + file).permissions() & fs::perms::owner_exec, fs::perms::owner_exec) << file;
    for (const char* file : {"ATmega163.Chp", "help/en/index.md", "help/ru/index.md", "examples/Blink/Blink.alp",
             "Trelmix.png", "Uninstall.lst", "CallMonitor90.mnt", "SubMonitor90.mnt", "CallMonitorMega.mnt",
             "SubMonitorMega.mnt"})
        EXPECT_TRUE(fs::is_regular_file(program + "/" + file)) << file;
    const std::string menu = Home() + "/.local/share/applications/Varkoda/AVR";
    for (const char* entry : {"Varkoda", "Help", "Web"}) {
        const std::string file = menu + "/" + entry + ".desktop";
        EXPECT_EQ(std::system(("desktop-file-validate '" + file + "'").c_str()), 0) << ReadTextFile(file);
    }
    {
        const TQtSettings settings(QString::fromStdString(SettingsFile()));
        EXPECT_EQ(settings.ReadString(GeneralKey, "Language"), "R");
    }

    // The environment from the installed folder, with an installed example
    // as the project it had open last.
    {
        TQtSettings settings(QString::fromStdString(SettingsFile()));
        settings.WriteString(GeneralKey, "AutoLoad", program + "/examples/Blink/Blink.alp");
    }
    TProcess app;
    ASSERT_TRUE(app.Start({program + "/Trelmix"}, Environment()));
    AnswerThePortAdvice();
    ASSERT_TRUE(WaitFor([&] { return !Window("^Varkoda for AVR - Blink.alp$").empty(); }, 30s)) << "no example open";
    Picture("Installed_Environment.png");
    // File / Exit (the menu's last item).
    const std::string window = Window("^Varkoda for AVR");
    const std::string geometry = OnDisplay(Display, "xdotool getwindowgeometry --shell " + window);
    int x = 0, y = 0;
    std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &x);
    std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &y);
    OnDisplay(Display, "xdotool windowfocus --sync " + window);
    OnDisplay(Display, "xdotool mousemove " + std::to_string(x + 15) + " " + std::to_string(y + 10) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return OnDisplay(Display, "xdotool search --onlyvisible --class Trelmix | wc -l") != "1"; }, 10s));
    OnDisplay(Display, "xdotool key --delay 60 Up Return");
    ASSERT_TRUE(app.WaitForExit(30s)) << "the environment did not end";
    {
        const TQtSettings settings(QString::fromStdString(SettingsFile()));
        EXPECT_EQ(settings.ReadString(GeneralKey, "Language"), "R") << "the environment read the language back";
    }

    // The uninstall parameter: the question, in the language the
    // environment was left in, answered Yes.
    TProcess uninstall;
    ASSERT_TRUE(uninstall.Start({program + "/Trelmix", "Uninstall"}, Environment()));
    ASSERT_TRUE(WaitFor([&] { return !Shown("Деинсталляция").empty(); }, 30s)) << "no question";
    Picture("Installed_UninstallQuestion.png");
    KeysTo(Shown("Деинсталляция"), "Return");
    ASSERT_TRUE(uninstall.WaitForExit(30s));
    // The uninstaller's own box, once it has removed the installation.
    ASSERT_TRUE(WaitFor([&] { return !Shown("Деинсталляция").empty(); }, 60s))
        << FileTreeDifference(before, ReadFileTree(Home())) << "\nerror box: " << Window("^Error$");
    EXPECT_FALSE(fs::exists(program + "/Trelmix"));
    Picture("Installed_Uninstalled.png");
    KeysTo(Shown("Деинсталляция"), "Return");
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(Root.File("tmp")); }, 30s)) << "the uninstaller's copy stays";

    // Nothing of the installation is left and nothing else was touched.
    // What the environment wrote itself stays: its settings file, without
    // a value Setup or the uninstall command wrote, the copy of the
    // example's page it keeps when it reads a page, and the example's
    // layout file, which it wrote again as it ended (kept as changed), with
    // the folders that hold them.
    TFileTree after = ReadFileTree(Home());
    for (const std::string own : {".config", ".config/Varkoda", ".config/Varkoda/CurrentUser.ini"})
        EXPECT_EQ(after.erase(own), 1u) << own;
    const std::string example = fs::relative(program, Home()).string() + "/examples/Blink";
    EXPECT_EQ(after.erase(example + "/Blink.al~"), 1u);
    EXPECT_EQ(after.erase(example + "/Blink.bld"), 1u);
    for (std::string folder = example; folder != fs::relative(base, Home()).string();
         folder = fs::path(folder).parent_path().string())
        EXPECT_EQ(after.erase(folder), 1u) << folder;
    EXPECT_EQ(FileTreeDifference(before, after), "");
    const TQtSettings settings(QString::fromStdString(SettingsFile()));
    EXPECT_FALSE(settings.KeyExists("Software\\Varkoda\\Versions"));
    EXPECT_FALSE(settings.ValueExists(GeneralKey, "Language"));
    EXPECT_TRUE(settings.ValueExists(GeneralKey, "AutoLoad")) << "the environment's own";
}

TEST_F(InstallEndToEnd, UninstallFromTheRunningEnvironmentWithAModifiedPage)
{
    const std::string base = Home() + "/tools";
    fs::create_directories(base);
    const TFileTree before = ReadFileTree(Home());
    const std::string program = Install(base, 0);
    ASSERT_FALSE(HasFailure());
    const std::string page = program + "/examples/Blink/Blink.alp";
    const std::string installedPage = ReadTextFile(page);
    {
        TQtSettings settings(QString::fromStdString(SettingsFile()));
        settings.WriteString(GeneralKey, "AutoLoad", page);
    }
    TProcess app;
    ASSERT_TRUE(app.Start({program + "/Trelmix"}, Environment()));
    AnswerThePortAdvice();
    ASSERT_TRUE(WaitFor([&] { return !Window("^Varkoda for AVR - Blink.alp$").empty(); }, 30s)) << "no example open";
    // The first field's statement changed: the page is modified.
    KeysTo(Window("^Varkoda for AVR"), "Down Down Down Down Home Delete 3");
    const TFileTree installed = ReadFileTree(Home());
    const auto mark = [&] {
        const TQtSettings settings(QString::fromStdString(SettingsFile()));
        return settings.ValueExists(UninstallMarkKey, UninstallMarkValue);
    };

    // Options (left of "?", left of "File") / UnInstall... (its third
    // item, the menu opened at its first): Yes, then Cancel at the page's
    // question.
    MenuKeys(app.Pid, "Left Left Down Down Return");
    ASSERT_TRUE(WaitFor([&] { return !Shown("Uninstall").empty(); }, 30s)) << "no question";
    Picture("Uninstall_Question.png");
    KeysTo(Shown("Uninstall"), "Return");
    ASSERT_TRUE(WaitFor([&] { return !Shown("Warning").empty(); }, 30s)) << "no question about the page";
    Picture("Uninstall_PageQuestion.png");
    KeysTo(Shown("Warning"), "Escape");
    ASSERT_TRUE(WaitFor([&] { return Shown("Warning").empty(); }, 30s));
    EXPECT_TRUE(app.Running()) << "the environment stays open";
    EXPECT_FALSE(Window("^Varkoda for AVR").empty());
    EXPECT_FALSE(mark()) << "nothing recorded";
    EXPECT_TRUE(fs::is_empty(Root.File("tmp"))) << "no uninstaller started";
    EXPECT_EQ(FileTreeDifference(installed, ReadFileTree(Home())), "");
    Picture("Uninstall_Cancelled.png");

    // Again: Yes, and OK saves the page; the window closes at once.
    MenuKeys(app.Pid, "Left Left Down Down Return");
    ASSERT_TRUE(WaitFor([&] { return !Shown("Uninstall").empty(); }, 30s)) << "no question";
    KeysTo(Shown("Uninstall"), "Return");
    ASSERT_TRUE(WaitFor([&] { return !Shown("Warning").empty(); }, 30s)) << "no question about the page";
    KeysTo(Shown("Warning"), "Return");
    ASSERT_TRUE(app.WaitForExit(60s)) << "the environment did not end";
    EXPECT_NE(ReadTextFile(page), installedPage) << "the page was saved";

    // The uninstaller waited for that end: it says it is done, naming the
    // saved page, which it kept.
    ASSERT_TRUE(WaitFor([&] { return !Shown("Uninstall").empty(); }, 90s))
        << FileTreeDifference(installed, ReadFileTree(Home())) << "\nerror box: " << Shown("Error");
    Picture("Uninstall_Done.png");
    KeysTo(Shown("Uninstall"), "Return");
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(Root.File("tmp")); }, 30s)) << "the uninstaller's copy stays";
    EXPECT_FALSE(fs::exists(program + "/Trelmix"));
    EXPECT_FALSE(fs::exists(program + "/Uninstall.lst"));

    TFileTree after = ReadFileTree(Home());
    for (const std::string own : {".config", ".config/Varkoda", ".config/Varkoda/CurrentUser.ini"})
        EXPECT_EQ(after.erase(own), 1u) << own;
    const std::string example = fs::relative(program, Home()).string() + "/examples/Blink";
    EXPECT_EQ(after.erase(example + "/Blink.alp"), 1u) << "the saved page is kept";
    EXPECT_EQ(after.erase(example + "/Blink.al~"), 1u);
    for (std::string folder = example; folder != "tools"; folder = fs::path(folder).parent_path().string())
        EXPECT_EQ(after.erase(folder), 1u) << folder;
    EXPECT_EQ(FileTreeDifference(before, after), "") << "no layout file written, nothing else left";
    const TQtSettings settings(QString::fromStdString(SettingsFile()));
    EXPECT_FALSE(settings.ValueExists(GeneralKey, "Language")) << "removed after the environment wrote its settings";
    EXPECT_FALSE(settings.KeyExists("Software\\Varkoda\\Versions"));
    EXPECT_TRUE(settings.ValueExists(GeneralKey, "AutoLoad")) << "the environment's own";
}

} // namespace

namespace {

TEST_F(InstallEndToEnd, TheSetupProgramOpensTheArchiveBesideItAndShowsItsFirstPage)
{
    const std::string setup = TRELMIX_PROGRAM_DIR "/Setup";
    if (!fs::exists(setup))
        GTEST_SKIP() << "Setup is not built";
    TProcess program;
    ASSERT_TRUE(program.Start({"/bin/sh", "-c", "cd '" TRELMIX_PROGRAM_DIR "' && exec ./Setup"}, Environment()));
    ASSERT_TRUE(WaitFor([&] { return !Window("^Setup$").empty(); }, 30s)) << "no Setup window";
    Picture("Setup_Program.png");
    EXPECT_TRUE(program.Running());
    program.Stop();
    EXPECT_FALSE(fs::exists(Home() + "/.local/opt")) << "nothing installed";
}

} // namespace
