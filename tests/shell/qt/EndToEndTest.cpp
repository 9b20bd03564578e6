// The environment as a user meets it: the real program started on a
// virtual X display (Xvfb), driven with xdotool. The Blink example is
// opened through File / Open, a field's statement is changed, the page is
// saved through File / Save and compiled with Ctrl+F9; the Intel HEX file
// holds what avr-gcc assembles from the example's source with the same
// change. Then a statement with an error: the compile shows the faulty
// object with the caret at the error's column, where a typed character
// lands (the saved page shows it).
//
// Every step waits for a state it can see before the next one: the menu
// open, the dialog holding the keyboard focus, the dialog's name field
// holding the name (read back through the X selection), the title, the
// saved file, the box. The limits are generous, for a loaded machine with
// two cores and a sanitized build, and a failure says what was on the
// display.
#include "support/qt/QtTestApp.h"

#include "model/_DB.h"
#include "model/_Obj.h"
#include "platform/CodePage.h"
#include "platform/qt/QtSettings.h"
#include "shell/ShellSettings.h"
#include "support/ModelFixture.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
std::string ExamplesFolder();

namespace {

using namespace std::chrono_literals;

// A process this test started, ended with it.
class TProcess {
public:
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> all;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& mine : env)
                replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            if (!replaced)
                all.push_back(entry);
        }
        all.insert(all.end(), env.begin(), env.end());
        for (std::string& e : all)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        Env = all;
        return posix_spawnp(&Pid, args[0], nullptr, nullptr, args.data(), envp.data()) == 0;
    }
    bool Running() const { return Pid > 0 && ::waitpid(Pid, nullptr, WNOHANG) == 0; }
    void Stop()
    {
        if (Pid <= 0)
            return;
        ::kill(Pid, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid(Pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(20ms);
        if (::waitpid(Pid, nullptr, WNOHANG) == 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        Pid = -1;
    }
    ~TProcess() { Stop(); }

    pid_t Pid = -1;
    std::vector<std::string> Env;
};

// Runs a command on the display; its standard output.
std::string OnDisplay(const std::string& display, const std::string& command)
{
    const std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(full.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds limit = 60s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// The program image of an Intel HEX file, through avr-objcopy.
std::string HexImage(const std::string& hex)
{
    const std::string bin = hex + ".bin";
    std::filesystem::remove(bin);
    if (std::system(("avr-objcopy -I ihex -O binary '" + hex + "' '" + bin + "' 2>/dev/null").c_str()) != 0)
        return {};
    return ReadTextFile(bin);
}

// The statement texts of a page file's fields, in order.
std::vector<std::string> FieldTexts(const std::string& file)
{
    TModelFixture m;
    TPg page(m.Ctx);
    const std::string image = ReadTextFile(file);
    const std::vector<std::uint8_t> bytes(image.begin(), image.end());
    std::vector<std::string> texts;
    page.FileName = file;
    page.LoadFromImage(bytes.data(), bytes.size());
    TPg* current = &page;
    TPObj o(&current);
    o.Pos = 0;
    o.Read();
    do {
        if (o.ObjType == 'F')
            texts.push_back(Cp1251ToUtf8(std::string(o.Text)));
    } while (o.Next());
    return texts;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xclip", "avr-gcc", "avr-objcopy"})
            if (!HaveProgram(tool))
                GTEST_SKIP() << tool << " is not installed";
        Program = TRELMIX_PROGRAM_DIR "/Trelmix";
        if (!std::filesystem::exists(Program))
            GTEST_SKIP() << "the environment is not built";
        Display = ":" + std::to_string(300 + ::getpid() % 600);
        ASSERT_TRUE(Xvfb.Start({"Xvfb", Display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}));
        ASSERT_TRUE(WaitFor([&] { return !OnDisplay(Display, "xdpyinfo >/dev/null && echo up").empty(); }))
            << "the display did not come up";
        std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.File("Blink"),
            std::filesystem::copy_options::recursive);
        // Intel HEX images, English texts.
        const std::string config = Folder.File("config");
        {
            TQtSettings settings(QString::fromStdString(config + "/Varkoda/CurrentUser.ini"));
            settings.WriteInteger(GeneralKey, "Type of output file", 1);
            settings.WriteString(GeneralKey, "Language", "E");
        }
        ASSERT_TRUE(App.Start({Program}, {"DISPLAY=" + Display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + config,
                                             "HOME=" + Folder.Path(), "XDG_RUNTIME_DIR=" + Folder.Path()}));
        ASSERT_TRUE(WaitFor([&] { return !Window().empty(); })) << "no main window: " << Seen();
        ASSERT_TRUE(FocusMain());
    }

    std::string Run(const std::string& command) { return OnDisplay(Display, command); }
    std::string Window() { return Run("xdotool search --name '^Varkoda for AVR' | head -1"); }
    std::string Title() { return Run("xdotool getwindowname " + Window()); }
    std::string Focus() { return Run("xdotool getwindowfocus"); }
    // The program's windows on the screen (the main window, a menu, a
    // dialog, a box).
    std::vector<std::string> Shown()
    {
        std::vector<std::string> ids;
        std::istringstream in(Run("xdotool search --onlyvisible --pid " + std::to_string(App.Pid)));
        for (std::string id; std::getline(in, id);)
            if (!id.empty())
                ids.push_back(id);
        return ids;
    }
    // The first of them whose name matches the pattern; empty when none.
    std::string ShownNamed(const std::string& pattern)
    {
        return Run("xdotool search --all --onlyvisible --pid " + std::to_string(App.Pid) + " --name '" + pattern +
                   "' | head -1");
    }
    // What the display shows, for a failure's message.
    std::string Seen()
    {
        std::string seen = "the windows shown:";
        for (const std::string& id : Shown())
            seen += " " + id + " \"" + Run("xdotool getwindowname " + id) + "\"";
        return seen + "; the keyboard focus on " + Focus();
    }
    // The X selection, which a text field holds once its text is selected.
    std::string Selection() { return Run("timeout 10 xclip -o"); }

    void Keys(const std::string& keys) { Run("xdotool key --delay 40 " + keys); }
    void Type(const std::string& text) { Run("xdotool type --delay 40 '" + text + "'"); }

    // Gives a window the keyboard focus and waits until it has it.
    ::testing::AssertionResult FocusOn(const std::string& id)
    {
        Run("timeout 20 xdotool windowfocus --sync " + id);
        if (WaitFor([&] { return !id.empty() && Focus() == id; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "window " << id << " did not take the focus: " << Seen();
    }
    // The main window has the keyboard again (a closed dialog gives it back
    // to the screen, not to the window that opened it).
    ::testing::AssertionResult FocusMain() { return FocusOn(Window()); }

    // A click on the menu bar's first menu, "File", then an item by its
    // place, once the menu is seen open.
    ::testing::AssertionResult FileMenu(int item)
    {
        if (auto focused = FocusMain(); !focused)
            return focused;
        const std::size_t before = Shown().size();
        const std::string geometry = Run("xdotool getwindowgeometry --shell " + Window());
        int x = 0, y = 0;
        std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &x);
        std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &y);
        Run("xdotool mousemove " + std::to_string(x + 15) + " " + std::to_string(y + 10) + " click 1");
        if (!WaitFor([&] { return Shown().size() > before; }))
            return ::testing::AssertionFailure() << "the File menu did not open: " << Seen();
        std::string down;
        for (int i = 0; i <= item; ++i)
            down += " Down";
        Keys(down + " Return");
        return ::testing::AssertionSuccess();
    }

    // File / Open, the name typed into the dialog's name field until the
    // field is seen holding it, then Return.
    ::testing::AssertionResult OpenThroughTheDialog(const std::string& name)
    {
        if (auto menu = FileMenu(1); !menu)
            return menu;
        std::string dialog;
        if (!WaitFor([&] {
                dialog = ShownNamed("^Open");
                return !dialog.empty() && Focus() == dialog;
            }))
            return ::testing::AssertionFailure() << "no open dialog with the keyboard focus: " << Seen();
        // A character lost on the way is typed again: the whole field is
        // selected and replaced.
        std::string field;
        bool holds = false;
        for (int attempt = 0; attempt < 3 && !holds; ++attempt) {
            Keys("ctrl+a");
            Type(name);
            Keys("ctrl+a");
            holds = WaitFor([&] { return (field = Selection()) == name; }, 20s);
        }
        if (!holds)
            return ::testing::AssertionFailure() << "the dialog's name field holds \"" << field << "\": " << Seen();
        Keys("Return");
        return ::testing::AssertionSuccess();
    }

    // Answers the box that tells of a compile's success; false when none
    // came.
    ::testing::AssertionResult ConfirmBox()
    {
        std::string box;
        if (!WaitFor([&] {
                box = ShownNamed("^Information$");
                return !box.empty() && Focus() == box;
            }, 120s))
            return ::testing::AssertionFailure() << "no success box with the keyboard focus: " << Seen();
        Keys("Return");
        if (!WaitFor([&] { return ShownNamed("^Information$").empty(); }))
            return ::testing::AssertionFailure() << "the success box stays: " << Seen();
        return FocusMain();
    }

    // Waits for the file's time to move past the one given.
    ::testing::AssertionResult Saved(const std::string& file, std::filesystem::file_time_type before)
    {
        if (WaitFor([&] { return std::filesystem::last_write_time(file) != before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not saved: " << Seen();
    }

    TTempDir Folder;
    std::string Program;
    std::string Display;
    TProcess Xvfb;
    TProcess App;
};

TEST_F(EndToEnd, OpenEditSaveCompileAndFindTheError)
{
    const std::string project = Folder.File("Blink/Blink.alp");
    const std::string hex = Folder.File("Blink/Blink.hex");

    // File / Open, the project's name typed into the dialog.
    ASSERT_TRUE(OpenThroughTheDialog(project));
    ASSERT_TRUE(WaitFor([&] { return Title() == "Varkoda for AVR - Blink.alp"; }, 120s))
        << "the title is \"" << Title() << "\": " << Seen();
    ASSERT_TRUE(FocusMain());

    // The first field, "1 -> r16", becomes "3 -> r16"; File / Save.
    Keys("Down Down Down Down Home Delete");
    Type("3");
    const auto saved = std::filesystem::last_write_time(project);
    ASSERT_TRUE(FileMenu(2));
    ASSERT_TRUE(Saved(project, saved));
    EXPECT_EQ(FieldTexts(project).front(), "3 -> r16");

    // Ctrl+F9 compiles: the HEX file holds what avr-gcc makes of the
    // source with the same change.
    Keys("ctrl+F9");
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(std::filesystem::exists(hex));
    std::string source = ReadTextFile(Folder.File("Blink/Blink.S"));
    source.replace(source.find("ldi     r16, 1"), 14, "ldi     r16, 3");
    std::ofstream(Folder.File("Changed.S")) << source;
    const std::string elf = Folder.File("Changed.elf"), reference = Folder.File("Changed.hex");
    ASSERT_EQ(std::system(("avr-gcc -mmcu=at90s2313 -nostartfiles -nostdlib -o '" + elf + "' '" +
                           Folder.File("Changed.S") + "' && avr-objcopy -O ihex -j .text '" + elf + "' '" +
                           reference + "'")
                              .c_str()),
        0);
    EXPECT_EQ(HexImage(hex), HexImage(reference));
    EXPECT_FALSE(HexImage(hex).empty());

    // An error: the third field, "0 -> r19", becomes "(1 -> r19", which
    // lacks its closing bracket after "1". The compile stops there with the
    // caret at the error's column, where the next typed character goes;
    // File / Save shows where that was. The program takes its events in
    // order, so the character and the save come after the compile.
    Keys("Down Down Home Delete");
    Type("(1");
    Keys("ctrl+F9");
    Type("Q");
    const auto before = std::filesystem::last_write_time(project);
    ASSERT_TRUE(FileMenu(2));
    ASSERT_TRUE(Saved(project, before));
    EXPECT_TRUE(ShownNamed("^Information$").empty()) << "a success box after an error: " << Seen();
    const std::vector<std::string> fields = FieldTexts(project);
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[2], "(1Q -> r19") << "the caret stood behind the bracket's contents";

    App.Stop();
}

} // namespace
