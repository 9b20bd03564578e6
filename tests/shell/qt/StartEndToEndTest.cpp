// The environment's start as a user meets it, on a virtual X display
// (Xvfb) with a window manager (openbox) that frames the windows: on a
// small screen, and on a large one at a scale factor of 2, the main window
// comes up with its frame inside the screen, the status bar in view; the
// first start without a parallel port shows the main window and the box
// that tells of the port above it. Pictures of each are kept as artefacts.
//
// Every step waits for a state it can see; a failure says what was on the
// display.
#include "support/qt/QtTestApp.h"

#include "platform/qt/QtSettings.h"
#include "shell/ShellSettings.h"
#include "support/Examples.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool HaveTool(const char* tool)
{
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A window's rectangle on the screen, its window manager's frame
// included.
struct TRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class StartEndToEnd : public ::testing::Test {
protected:
    // A display of the size ("1024x768") with the window manager running.
    void StartDisplay(const std::string& size)
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        if (!std::filesystem::exists(TRELMIX_PROGRAM_DIR "/Trelmix"))
            GTEST_SKIP() << "the environment is not built";
        Display = UnusedDisplay(300 + ::getpid() % 600);
        ASSERT_TRUE(Xvfb.Start({"Xvfb", Display, "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"}, {}));
        ASSERT_TRUE(WaitFor([&] { return !Run("xdpyinfo >/dev/null && echo up").empty(); }))
            << "the display did not come up";
        ASSERT_TRUE(WindowManager.Start({"openbox", "--sm-disable"}, {"DISPLAY=" + Display, "HOME=" + Folder.Path()}));
        ASSERT_TRUE(WaitFor([&] { return Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }))
            << "the window manager did not come up";
    }
    // The environment, started with its settings in the test's folder.
    void StartProgram(const std::vector<std::string>& env)
    {
        std::vector<std::string> all = {"DISPLAY=" + Display, "QT_QPA_PLATFORM=xcb",
            "XDG_CONFIG_HOME=" + Folder.File("config"), "HOME=" + Folder.Path(), "XDG_RUNTIME_DIR=" + Folder.Path()};
        all.insert(all.end(), env.begin(), env.end());
        ASSERT_TRUE(App.Start({TRELMIX_PROGRAM_DIR "/Trelmix"}, all));
    }
    TQtSettings Settings() { return TQtSettings(QString::fromStdString(Folder.File("config") + "/Varkoda/CurrentUser.ini")); }

    std::string Run(const std::string& command) { return OnDisplay(Display, command); }
    // The first visible window of the program whose name matches; empty
    // when none.
    std::string Shown(const std::string& pattern)
    {
        return Run("xdotool search --all --onlyvisible --pid " + std::to_string(App.Pid) + " --name '" + pattern +
                   "' | head -1");
    }
    std::string MainWindow() { return Shown("^Varkoda for AVR"); }
    // The window's rectangle with its frame, as the window manager has
    // placed it.
    TRect Framed(const std::string& window)
    {
        // xwininfo's absolute place: xdotool counts the frame's offset
        // twice for a window inside a frame.
        TRect r;
        const std::string geometry = Run("xwininfo -id " + window);
        for (auto [key, field] : {std::pair{"Absolute upper-left X:", &r.X}, {"Absolute upper-left Y:", &r.Y},
                 {"Width:", &r.Width}, {"Height:", &r.Height}})
            if (const auto at = geometry.find(key); at != std::string::npos)
                *field = std::atoi(geometry.c_str() + at + std::strlen(key));
        int left = 0, right = 0, top = 0, bottom = 0;
        const std::string extents = Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
        if (const auto at = extents.find(" = "); at != std::string::npos)
            std::sscanf(extents.c_str() + at + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom);
        return {r.X - left, r.Y - top, r.Width + left + right, r.Height + top + bottom};
    }
    static std::string Text(const TRect& r)
    {
        return std::to_string(r.Width) + "x" + std::to_string(r.Height) + "+" + std::to_string(r.X) + "+" +
               std::to_string(r.Y);
    }
    // What the display shows, for a failure's message.
    std::string Seen()
    {
        std::string seen = "the windows shown:";
        std::istringstream in(Run("xdotool search --onlyvisible --pid " + std::to_string(App.Pid)));
        for (std::string id; std::getline(in, id);)
            if (!id.empty())
                seen += " " + id + " \"" + Run("xdotool getwindowname " + id) + "\" " + Text(Framed(id));
        return seen;
    }
    // A picture of the screen, kept as an artefact; the picture.
    QImage Keep(const QString& name)
    {
        const QString file = ArtefactPath(name);
        std::filesystem::remove(file.toStdString());
        Run("QT_QPA_PLATFORM=xcb '" TRELMIX_PROGRAM_DIR "/grab_screen' '" + file.toStdString() + "'");
        return QImage(file);
    }

    TTempDir Folder;
    std::string Display;
    TProcess Xvfb;
    TProcess WindowManager;
    TProcess App;
};

struct TScreenCase {
    const char* Name;
    const char* Size;
    int Width, Height;
    const char* Scale; // QT_SCALE_FACTOR, or empty
};

class SmallScreens : public StartEndToEnd, public ::testing::WithParamInterface<TScreenCase> {};

// The blinker's layout file asks for a window 960 high: on these screens
// its frame is pulled inside, the status bar at the bottom in view, where a
// compile error shows.
TEST_P(SmallScreens, TheMainWindowAndItsFrameFitTheScreen)
{
    const TScreenCase& c = GetParam();
    StartDisplay(c.Size);
    std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.File("Blink"), std::filesystem::copy_options::recursive);
    {
        TQtSettings settings = Settings();
        settings.WriteString(GeneralKey, "Language", "E");
        settings.WriteString(GeneralKey, "AutoLoad", Folder.File("Blink/Blink.alp"));
    }
    std::vector<std::string> env = {"TRELMIX_PARPORT=simulated:" + Folder.File("chip.bin")};
    if (*c.Scale)
        env.push_back(std::string("QT_SCALE_FACTOR=") + c.Scale);
    StartProgram(env);

    std::string main;
    ASSERT_TRUE(WaitFor([&] {
        main = MainWindow();
        return !main.empty() && Run("xdotool getwindowname " + main) == "Varkoda for AVR - Blink.alp";
    })) << "no main window with the project: " << Seen();
    // The window manager frames the window after it is shown; the window
    // then comes inside the screen, frame and all.
    TRect r;
    const bool inside = WaitFor([&] {
        r = Framed(main);
        return Run("xprop -id " + main + " _NET_FRAME_EXTENTS").find(" = ") != std::string::npos && r.X >= 0 &&
               r.Y >= 0 && r.X + r.Width <= c.Width && r.Y + r.Height <= c.Height;
    }, 30s);
    const QImage screen = Keep(QStringLiteral("SmallScreen-%1.png").arg(QString::fromLatin1(c.Name)));
    EXPECT_TRUE(inside) << "the framed window is " << Text(r) << " on " << c.Size << ": " << Seen();
    // It still takes the screen's height: the layout's height was cut, not
    // dropped.
    EXPECT_GE(r.Height, c.Height * 9 / 10) << Text(r);
    EXPECT_FALSE(screen.isNull());
    App.Stop();
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreens,
    ::testing::Values(TScreenCase{"1024x768", "1024x768", 1024, 768, ""},
        TScreenCase{"1920x1200AtScale2", "1920x1200", 1920, 1200, "2"}),
    [](const ::testing::TestParamInfo<TScreenCase>& info) { return info.param.Name; });

// The window manager's list of the windows it manages, bottom first.
std::vector<unsigned long> Stacking(const std::string& listing)
{
    std::vector<unsigned long> ids;
    for (std::size_t at = listing.find("0x"); at != std::string::npos; at = listing.find("0x", at + 2))
        ids.push_back(std::stoul(listing.substr(at), nullptr, 16));
    return ids;
}

// The first start without a parallel port: the main window is on the
// screen, painted, when the box that tells why shows, and the box stands
// above it.
TEST_F(StartEndToEnd, TheFirstStartShowsTheMainWindowWithThePortBoxAboveIt)
{
    StartDisplay("1280x1024");
    {
        TQtSettings settings = Settings();
        settings.WriteString(GeneralKey, "Language", "E");
    }
    StartProgram({"TRELMIX_PARPORT=/dev/parport-not-here"});
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = Shown("^Error$")).empty(); })) << "no box: " << Seen();
    const std::string main = MainWindow();
    ASSERT_FALSE(main.empty()) << "the box stands alone: " << Seen();
    // The main window painted: a place of it beside the box is no longer
    // the black of a window just mapped.
    const TRect window = Framed(main);
    QImage screen;
    EXPECT_TRUE(WaitFor([&] {
        screen = Keep(QStringLiteral("FirstStart-port-box.png"));
        return !screen.isNull() &&
               (screen.pixel(window.X + window.Width / 8, window.Y + window.Height * 3 / 4) & 0xFFFFFF) != 0;
    })) << "the main window is not painted: " << Seen();
    const std::vector<unsigned long> stacking = Stacking(Run("xprop -root _NET_CLIENT_LIST_STACKING"));
    const auto below = std::find(stacking.begin(), stacking.end(), std::stoul(main));
    const auto above = std::find(stacking.begin(), stacking.end(), std::stoul(box));
    ASSERT_NE(below, stacking.end()) << Seen();
    ASSERT_NE(above, stacking.end()) << Seen();
    EXPECT_LT(below, above) << "the box is below the main window";

    // Answered, the box goes and the main window stays.
    Run("timeout 20 xdotool windowactivate --sync " + box);
    Run("xdotool key --window " + box + " Return");
    EXPECT_TRUE(WaitFor([&] { return Shown("^Error$").empty(); })) << Seen();
    EXPECT_FALSE(MainWindow().empty()) << Seen();
    App.Stop();
}

} // namespace
