// The environment as a user meets it: the real program started on a
// virtual X display (Xvfb), driven with xdotool. The Blink example is
// opened through File / Open, a field's statement is changed, the page is
// saved through File / Save and compiled with Ctrl+F9; the Intel HEX file
// holds what avr-gcc assembles from the example's source with the same
// change. Then a statement with an error: the compile shows the faulty
// object with the caret at the error's column, where a typed character
// lands (the saved page shows it). Then debugging: F9 opens the simulator
// and its processor window in the debugging layout, a stop point set with
// F5 stops a run, F7 steps, F10 resets and the debug menu's Close closes
// the simulator; pictures of the debugging layout in both languages.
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
#include "programmer/ChipProgrammer.h"
#include "shell/ShellSettings.h"
#include "shell/Version.h"
#include "support/ModelFixture.h"
#include "support/Process.h"
#include "support/Examples.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>


namespace {

using namespace std::chrono_literals;

// Runs a command on the display; its standard output as bytes.
std::string OnDisplayBytes(const std::string& display, const std::string& command)
{
    const std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(full.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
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

bool Painted(const std::string& display, const std::string& window);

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
        Display = UnusedDisplay(300 + ::getpid() % 600);
        ASSERT_TRUE(Xvfb.Start({"Xvfb", Display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {}));
        ASSERT_TRUE(WaitFor([&] { return !OnDisplay(Display, "xdpyinfo >/dev/null && echo up").empty(); }))
            << "the display did not come up";
        std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.File("Blink"),
            std::filesystem::copy_options::recursive);
        WriteSettings("E");
        StartProgram(true);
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

    // Gives a window the keyboard focus and waits until it has it. A window
    // found by its name may not be mapped yet, and the X server refuses the
    // focus to an unmapped window: the request is made again until it holds.
    ::testing::AssertionResult FocusOn(const std::string& id)
    {
        Run("timeout 20 xdotool windowfocus --sync " + id);
        if (WaitFor([&] {
                if (id.empty())
                    return false;
                if (Focus() == id)
                    return true;
                Run("timeout 20 xdotool windowfocus " + id);
                return Focus() == id;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "window " << id << " did not take the focus: " << Seen();
    }
    // The main window has the keyboard again (a closed dialog gives it back
    // to the screen, not to the window that opened it).
    ::testing::AssertionResult FocusMain() { return FocusOn(Window()); }
    // A compile just asked for has ended and the main window has the
    // keyboard again. The compile shows its modal "Compiling..." box, which
    // takes the keyboard while it stands and leaves it to the screen; keys
    // typed then are lost. Its end is seen as the box gone after it was
    // seen, or after the focus left the main window (a box too brief to be
    // caught); a compile with neither seen within the limit is taken as
    // over.
    ::testing::AssertionResult CompileOver()
    {
        const std::string main = Window();
        WaitFor([&] { return !ShownNamed("^Varkoda$").empty() || Focus() != main; }, 20s);
        if (!WaitFor([&] { return ShownNamed("^Varkoda$").empty(); }))
            return ::testing::AssertionFailure() << "the compile did not end: " << Seen();
        return FocusMain();
    }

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
    ::testing::AssertionResult OpenThroughTheDialog(const std::string& name, const std::string& title = "^Open")
    {
        if (auto menu = FileMenu(1); !menu)
            return menu;
        std::string dialog;
        if (!WaitFor([&] {
                dialog = ShownNamed(title);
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

    // Opens the project through File / Open (the dialog's title in the
    // program's language) and waits for its title.
    void OpenProject(const std::string& project, const std::string& dialogTitle = "^Open")
    {
        ASSERT_TRUE(OpenThroughTheDialog(project, dialogTitle));
        ASSERT_TRUE(WaitFor([&] { return Title().find(" - Blink.alp") != std::string::npos; }, 120s))
            << "the title is \"" << Title() << "\": " << Seen();
        ASSERT_TRUE(FocusMain());
    }
    // A visible window of the program by its exact title; empty when none.
    std::string VisibleWindow(const std::string& title)
    {
        return Run("xdotool search --onlyvisible --name '^" + title + "$' | head -1");
    }
    // A picture of the screen, or of one window, as PNG; its bytes (empty
    // when it could not be taken).
    std::string Grab(const std::string& file, const std::string& window = "")
    {
        std::filesystem::remove(file);
        Run("QT_QPA_PLATFORM=xcb '" TRELMIX_PROGRAM_DIR "/grab_screen' '" + file + "' " + window);
        return std::filesystem::exists(file) ? ReadTextFile(file) : std::string();
    }
    // The window's picture once two in a row are the same.
    std::string SteadyPicture(const std::string& file, const std::string& window)
    {
        std::string last = Grab(file, window), now;
        WaitFor([&] {
            now = Grab(file, window);
            const bool same = !now.empty() && now == last;
            last = now;
            return same;
        });
        return now;
    }
    // The settings the program starts with: Intel HEX images, the language.
    void WriteSettings(const char* language)
    {
        TQtSettings settings(QString::fromStdString(Folder.File("config") + "/Varkoda/CurrentUser.ini"));
        settings.WriteInteger(GeneralKey, "Type of output file", 1);
        settings.WriteString(GeneralKey, "Language", language);
    }
    // firstStart: the first with the fixture's settings, which tells of the
    // missing parallel port in a box.
    void StartProgram(bool firstStart = false)
    {
        ASSERT_TRUE(App.Start({Program}, {"DISPLAY=" + Display, "QT_QPA_PLATFORM=xcb",
                                             "XDG_CONFIG_HOME=" + Folder.File("config"), "HOME=" + Folder.Path(),
                                             "XDG_RUNTIME_DIR=" + Folder.Path()}));
        // The main window shows first. The first start without a parallel
        // port then says so in a box above it, which is kept as a picture
        // and answered; on a later start the window is painted with no box.
        ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("Varkoda for AVR.*").empty(); })) << "no main window: " << Seen();
        std::string box;
        if (!firstStart) {
            EXPECT_TRUE(WaitFor([&] { return Painted(Display, VisibleWindow("Varkoda for AVR.*")); })) << Seen();
            ASSERT_TRUE(ShownNamed("^Error$").empty()) << "a box at a later start: " << Seen();
        } else {
            ASSERT_TRUE(WaitFor([&] { return !(box = ShownNamed("^Error$")).empty(); })) << "no box: " << Seen();
            EXPECT_TRUE(WaitFor([&] { return Painted(Display, box); })) << Seen();
            EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-port-advice.png").toStdString(), "").empty());
            PortAdviceBoxes.push_back(box);
            ASSERT_TRUE(FocusOn(box));
            Keys("Return");
            ASSERT_TRUE(WaitFor([&] { return ShownNamed("^Error$").empty(); })) << Seen();
        }
        ASSERT_TRUE(WaitFor([&] { return !Window().empty(); })) << "no main window: " << Seen();
        ASSERT_TRUE(FocusMain());
    }
    // The boxes that start-up showed.
    std::vector<std::string> PortAdviceBoxes;

    // The example copied into the test's folder with a stop point on the
    // field whose text is statement, opened at start-up, with the
    // programmer's port the simulated one: the project file, empty when the
    // page has no such field.
    std::string MonitorProject(const std::string& example, const std::string& statement)
    {
        std::filesystem::copy(
            ExamplesFolder() + "/" + example, Folder.File(example), std::filesystem::copy_options::recursive);
        const std::string project = Folder.File(example + "/" + example + ".alp");
        {
            TModelFixture m;
            TPg page(m.Ctx);
            page.LoadFromFile(project);
            TPg* current = &page;
            TPObj o(&current);
            o.Pos = 0;
            o.Read();
            bool found = false;
            do {
                if (o.ObjType == 'F' && std::string(o.Text) == statement) {
                    o.SetFlags(static_cast<std::uint16_t>(o.Flags() | ofBreakPoint));
                    found = true;
                }
            } while (!found && o.Next());
            if (!found)
                return {};
            page.SaveToFile("Varkoda for AVR. Version " + VersionText);
        }
        TQtSettings settings(QString::fromStdString(Folder.File("config") + "/Varkoda/CurrentUser.ini"));
        settings.WriteString(GeneralKey, "AutoLoad", project);
        settings.WriteString(TProgrammerOptions::Key, TChipProgrammer::DeviceValue, "simulated:" + Folder.File("chip.bin"));
        return project;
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

    // The third field, "1 -> r16" (after the two that set the stack
    // pointer), becomes "3 -> r16"; File / Save.
    Keys("Down Down Down Down Down Down Home Delete");
    Type("3");
    const auto saved = std::filesystem::last_write_time(project);
    ASSERT_TRUE(FileMenu(2));
    ASSERT_TRUE(Saved(project, saved));
    EXPECT_EQ(FieldTexts(project).at(2), "3 -> r16");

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

    // An error: the fifth field, "0 -> r19", becomes "(1 -> r19", which
    // lacks its closing bracket after "1". The compile stops there with the
    // caret at the error's column, where the next typed character goes;
    // File / Save shows where that was. The character is typed once the
    // compile is over.
    Keys("Down Down Home Delete");
    Type("(1");
    Keys("ctrl+F9");
    ASSERT_TRUE(CompileOver());
    Type("Q");
    const auto before = std::filesystem::last_write_time(project);
    ASSERT_TRUE(FileMenu(2));
    ASSERT_TRUE(Saved(project, before));
    EXPECT_TRUE(ShownNamed("^Information$").empty()) << "a success box after an error: " << Seen();
    const std::vector<std::string> fields = FieldTexts(project);
    ASSERT_GE(fields.size(), 5u);
    EXPECT_EQ(fields[4], "(1Q -> r19") << "the caret stood behind the bracket's contents";

    App.Stop();
}


// The whole screen of the display, or one window, as a picture (xwd's
// dump, true colour); why there is none, in error.
QImage Screen(const std::string& display, std::string& error, const std::string& window = "")
{
    const std::string dump = OnDisplayBytes(display, "xwd -silent " + (window.empty() ? "-root" : "-id " + window));
    auto card = [&](std::size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * i;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    };
    if (dump.size() < 100)
        {
        error = "xwd gave " + std::to_string(dump.size()) + " bytes";
        return {};
    }
    const std::uint32_t header = card(0), width = card(4), height = card(5), byteOrder = card(7), bits = card(11),
                        line = card(12), colours = card(19);
    const std::size_t start = header + 12u * colours;
    // xwd may name 24 bits per pixel for pixels it stores in 32: the line
    // length tells.
    const std::uint32_t pixel = width ? line / width : 0;
    if ((bits != 24 && bits != 32) || pixel < 3 || dump.size() < start + std::size_t(line) * height)
    {
        error = "an xwd dump of " + std::to_string(bits) + " bits per pixel, " + std::to_string(dump.size()) + " bytes";
        return {};
    }
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + start + std::size_t(y) * line + pixel * x;
            const std::uint32_t v = byteOrder == 0 ? std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16
                                                   : std::uint32_t(p[pixel - 1]) | p[pixel - 2] << 8 | p[pixel - 3] << 16;
            image.setPixel(int(x), int(y), v | 0xFF000000u);
        }
    return image;
}

// The screen (or a window) kept as a test artefact; why not, or empty.
std::string KeepScreen(const std::string& display, const QString& name, const std::string& window = "")
{
    std::string error;
    const QImage image = Screen(display, error, window);
    if (image.isNull())
        return error;
    return image.save(ArtefactPath(name)) ? std::string() : "not saved: " + ArtefactPath(name).toStdString();
}

// The window has been painted: its middle is no longer the black of a
// window just mapped.
bool Painted(const std::string& display, const std::string& window)
{
    std::string error;
    const QImage image = Screen(display, error, window);
    return !image.isNull() && (image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF) != 0;
}

// Run with Chip on the simulated port: the project opens at start-up,
// Shift+Ctrl+F9 compiles it and shows the programming window, Start
// programs the simulated chip, whose memories the port keeps in a file:
// its program memory is then the compiled HEX file's image.
class RunWithChipEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "avr-objcopy"})
            if (!HaveProgram(tool))
                GTEST_SKIP() << tool << " is not installed";
        Program = TRELMIX_PROGRAM_DIR "/Trelmix";
        if (!std::filesystem::exists(Program))
            GTEST_SKIP() << "the environment is not built";
        Display = UnusedDisplay(300 + ::getpid() % 600);
        ASSERT_TRUE(Xvfb.Start({"Xvfb", Display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {}));
        ASSERT_TRUE(WaitFor([&] { return !OnDisplay(Display, "xdpyinfo >/dev/null && echo up").empty(); }));
        std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.File("Blink"), std::filesystem::copy_options::recursive);
        const std::string config = Folder.File("config");
        {
            TQtSettings settings(QString::fromStdString(config + "/Varkoda/CurrentUser.ini"));
            settings.WriteInteger(GeneralKey, "Type of output file", 1);
            settings.WriteString(GeneralKey, "Language", "E");
            settings.WriteString(GeneralKey, "AutoLoad", Folder.File("Blink/Blink.alp"));
        }
        ASSERT_TRUE(App.Start({Program}, {"DISPLAY=" + Display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + config,
                                             "HOME=" + Folder.Path(), "XDG_RUNTIME_DIR=" + Folder.Path(),
                                             "TRELMIX_PARPORT=simulated:" + Folder.File("chip.bin")}));
    }
    std::string Find(const std::string& name) { return OnDisplay(Display, "xdotool search --name '" + name + "' | head -1"); }
    void Keys(const std::string& keys) { OnDisplay(Display, "xdotool key --delay 40 " + keys); }

    TTempDir Folder;
    std::string Program;
    std::string Display;
    TProcess Xvfb;
    TProcess App;
};

TEST_F(RunWithChipEndToEnd, ProgramsTheSimulatedChipWithTheExamplesProgram)
{
    ASSERT_TRUE(WaitFor([&] { return OnDisplay(Display, "xdotool getwindowname " + Find("^Varkoda for AVR")) ==
                                     "Varkoda for AVR - Blink.alp"; }))
        << "the project did not open";
    OnDisplay(Display, "xdotool windowfocus --sync " + Find("^Varkoda for AVR"));
    Keys("shift+ctrl+F9");
    // The compile may tell of its success first.
    ASSERT_TRUE(WaitFor([&] {
        if (!Find("^Information$").empty())
            Keys("Return");
        return !Find("^Programming chip$").empty();
    }, 20s)) << "no programming window";
    EXPECT_TRUE(WaitFor([&] { return Painted(Display, Find("^Programming chip$")); }, 20s))
        << OnDisplay(Display, "sh -c 'for w in $(xdotool search --name .); do echo $w $(xdotool getwindowname $w) "
                              "$(xdotool getwindowgeometry $w | tr \"\\n\" \" \"); done'");
    EXPECT_EQ(KeepScreen(Display, "RunWithChip-window.png", Find("^Programming chip$")), "");
    EXPECT_EQ(KeepScreen(Display, "RunWithChip-screen.png"), "");
    OnDisplay(Display, "xdotool windowfocus --sync " + Find("^Programming chip$"));
    Keys("Return");
    // The outcome, whole, in a box: the counts and the lock bits.
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = Find("^Information$")).empty() && Painted(Display, box); }, 60s))
        << "no outcome box";
    EXPECT_EQ(KeepScreen(Display, "RunWithChip-outcome.png"), "");
    EXPECT_EQ(KeepScreen(Display, "RunWithChip-outcome-box.png", box), "");
    OnDisplay(Display, "xdotool windowfocus --sync " + box);
    Keys("Return");
    ASSERT_TRUE(WaitFor([&] { return Find("^Programming chip$").empty(); }, 60s)) << "the window stayed";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Folder.File("chip.bin")); }));
    // The outcome stands in the status bar too.
    EXPECT_EQ(KeepScreen(Display, "RunWithChip-done.png"), "");

    const std::string image = HexImage(Folder.File("Blink/Blink.hex"));
    ASSERT_FALSE(image.empty());
    const std::string chip = ReadTextFile(Folder.File("chip.bin"));
    ASSERT_EQ(chip.size(), 2048u + 128u) << "AT90S2313: 1024 program words and 128 EEPROM bytes";
    EXPECT_EQ(chip.substr(0, image.size()), image);
    EXPECT_EQ(chip.substr(image.size(), 2048 - image.size()), std::string(2048 - image.size(), '\xFF'));
    App.Stop();
}

TEST_F(EndToEnd, DebugsTheBlinkerInTheSimulator)
{
    const std::string project = Folder.File("Blink/Blink.alp");
    // The processor window is to open when debugging starts.
    {
        std::vector<std::string> lines = SplitLines(ReadTextFile(Folder.File("Blink/Blink.bld")));
        const auto block = std::find(lines.begin(), lines.end(), "ProcessorForm:");
        ASSERT_NE(block, lines.end());
        *(block + 5) = "Showed";
        std::ofstream(Folder.File("Blink/Blink.bld"), std::ios::binary) << JoinLines(lines);
    }
    OpenProject(project);

    // F9 compiles and opens the simulator with its processor window.
    Keys("F9");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("Processor").empty(); })) << "no processor window";
    const std::string processor = VisibleWindow("Processor");
    const std::string atStart = SteadyPicture(Folder.File("processor-start.png"), processor);
    ASSERT_FALSE(atStart.empty()) << "no picture of the processor window";

    // A stop point on "r19 ^ r16", the first field of the loop; F9 runs to
    // it: the program counter has moved.
    OnDisplay(Display, "xdotool windowfocus --sync " + Window());
    Keys("Down Down Down Down Down Down Down Down Down Down F5 F9");
    std::string atStop;
    ASSERT_TRUE(WaitFor([&] {
        atStop = SteadyPicture(Folder.File("processor-stop.png"), processor);
        return !atStop.empty() && atStop != atStart;
    })) << "the run did not stop with the processor window changed";
    Grab(ArtefactPath("EndToEnd-debug-en.png").toStdString());

    // F7 executes one instruction: the window changes again. F10 resets:
    // the window shows what it showed at the start.
    Keys("F7");
    std::string stepped;
    ASSERT_TRUE(WaitFor([&] {
        stepped = SteadyPicture(Folder.File("processor-step.png"), processor);
        return !stepped.empty() && stepped != atStop;
    })) << "the step left the processor window as it was";
    std::filesystem::copy_file(Folder.File("processor-step.png"), ArtefactPath("EndToEnd-processor-en.png").toStdString(),
        std::filesystem::copy_options::overwrite_existing);
    Keys("F10");
    EXPECT_TRUE(WaitFor([&] { return SteadyPicture(Folder.File("processor-reset.png"), processor) == atStart; }))
        << "after the reset the processor window differs from the start";

    // Debug / Close: the simulator closes, with its window.
    FileMenu(0);
    EXPECT_TRUE(WaitFor([&] { return VisibleWindow("Processor").empty(); })) << "the processor window stayed";
    App.Stop();

    // The debugging layout in Russian.
    WriteSettings("R");
    StartProgram();
    OpenProject(project, "^Открыть$");
    Keys("F9");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("Processor").empty(); })) << "no processor window";
    SteadyPicture(Folder.File("processor-ru.png"), VisibleWindow("Processor"));
    EXPECT_FALSE(Grab(ArtefactPath("EndToEnd-debug-ru.png").toStdString()).empty());
    App.Stop();
}

// The working registers, the SRAM map and the labels' watch open with the
// debugging as the layout file says; a step changes the registers shown,
// and a register edited in its window changes what the program computes
// from it.
TEST_F(EndToEnd, StepsAndEditsThroughTheRegisterMapAndWatchWindows)
{
    const std::string project = Folder.File("Blink/Blink.alp");
    {
        std::vector<std::string> lines = SplitLines(ReadTextFile(Folder.File("Blink/Blink.bld")));
        for (const char* form : {"WorkingRegistersForm:", "SRAMMapForm:", "PgmWatchForm:"}) {
            const auto block = std::find(lines.begin(), lines.end(), form);
            ASSERT_NE(block, lines.end()) << form;
            *(block + 5) = "Showed";
        }
        // The watch of the label "Loop", in hexadecimal.
        const auto watch = std::find(lines.begin(), lines.end(), "PgmWatchForm:");
        lines.insert(watch + 7, {"Loop", "3", "Unsigned"});
        std::ofstream(Folder.File("Blink/Blink.bld"), std::ios::binary) << JoinLines(lines);
    }
    OpenProject(project);
    Keys("F9");
    for (const char* title : {"Working Registers", "SRAM Map", "Program Watch"})
        ASSERT_TRUE(WaitFor([&] { return !VisibleWindow(title).empty(); })) << "no window " << title;
    const std::string registers = VisibleWindow("Working Registers");
    const std::string atStart = SteadyPicture(Folder.File("registers-start.png"), registers);
    ASSERT_FALSE(atStart.empty());
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-sram-map.png").toStdString(), VisibleWindow("SRAM Map")).empty());
    EXPECT_FALSE(
        SteadyPicture(ArtefactPath("EndToEnd-labels-watch.png").toStdString(), VisibleWindow("Program Watch")).empty());

    // The stack pointer set, then "1 -> r16": the registers shown change.
    OnDisplay(Display, "xdotool windowfocus --sync " + Window());
    Keys("F7 F7 F7");
    std::string stepped;
    ASSERT_TRUE(WaitFor([&] {
        stepped = SteadyPicture(Folder.File("registers-step.png"), registers);
        return !stepped.empty() && stepped != atStart;
    })) << "the step left the registers window as it was";

    // Three more steps: r19 := 0 xor r16 = 1.
    Keys("F7 F7 F7");
    std::string plain;
    ASSERT_TRUE(WaitFor([&] {
        plain = SteadyPicture(Folder.File("registers-plain.png"), registers);
        return !plain.empty() && plain != stepped;
    }));

    // Again from the reset, with r16 edited to 3 after "1 -> r16":
    // after the same steps the window shows other values than without
    // the edit.
    Keys("F10 F7 F7 F7");
    // The reset leaves the registers; the steps mark r16 again.
    ASSERT_TRUE(WaitFor([&] {
        const std::string again = SteadyPicture(Folder.File("registers-again.png"), registers);
        return !again.empty() && again != plain;
    })) << "the reset and the step left the registers window as it was";
    // A double click on the second column's first row, r16.
    {
        const std::string geometry = OnDisplay(Display, "xdotool getwindowgeometry --shell " + registers);
        int x = 0, y = 0, width = 0;
        std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &x);
        std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &y);
        std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
        OnDisplay(Display, "xdotool mousemove " + std::to_string(x + width * 3 / 4) + " " + std::to_string(y + 6)
                + " click --repeat 2 --delay 80 1");
    }
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("Edit .*").empty(); })) << "no value editor";
    Keys("ctrl+a BackSpace");
    Type("3");
    Keys("Return");
    ASSERT_TRUE(WaitFor([&] { return VisibleWindow("Edit .*").empty(); })) << "the value editor stayed";
    std::string afterEdit;
    ASSERT_TRUE(WaitFor([&] {
        afterEdit = SteadyPicture(ArtefactPath("EndToEnd-registers-after-edit.png").toStdString(), registers);
        return !afterEdit.empty() && afterEdit != plain;
    }));
    OnDisplay(Display, "xdotool windowfocus --sync " + Window());
    Keys("F7 F7 F7");
    std::string edited;
    EXPECT_TRUE(WaitFor([&] {
        edited = SteadyPicture(ArtefactPath("EndToEnd-registers-edited.png").toStdString(), registers);
        return !edited.empty() && edited != afterEdit && edited != plain;
    })) << "the edit did not change what the program computed";
    Grab(ArtefactPath("EndToEnd-debug-windows.png").toStdString());
    App.Stop();
}

// The timer interrupt example debugged with its timer 0 window open: the
// steps that start the timer show its clock source in the window, and a
// run, stopped with F2, leaves the counter elsewhere. (That the program
// toggles PB0 every 16,384 cycles is checked headless, from the pin
// model.)
TEST_F(EndToEnd, RunsTheTimerInterruptExampleWithTheTimerWindowOpen)
{
    std::filesystem::copy(ExamplesFolder() + "/TimerInterrupt", Folder.File("TimerInterrupt"),
        std::filesystem::copy_options::recursive);
    const std::string project = Folder.File("TimerInterrupt/TimerInterrupt.alp");
    {
        std::vector<std::string> lines = SplitLines(ReadTextFile(Folder.File("TimerInterrupt/TimerInterrupt.bld")));
        for (const char* form : {"ProcessorForm:", "Timer0Form:"}) {
            const auto block = std::find(lines.begin(), lines.end(), form);
            ASSERT_NE(block, lines.end()) << form;
            *(block + 5) = "Showed";
        }
        std::ofstream(Folder.File("TimerInterrupt/TimerInterrupt.bld"), std::ios::binary) << JoinLines(lines);
    }
    ASSERT_TRUE(OpenThroughTheDialog(project));
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - TimerInterrupt.alp") != std::string::npos; }, 120s))
        << "the title is \"" << Title() << "\": " << Seen();
    ASSERT_TRUE(FocusMain());

    Keys("F9");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("Timer 0").empty(); }, 120s)) << "no timer 0 window: " << Seen();
    const std::string timer = VisibleWindow("Timer 0");
    const std::string atStart = SteadyPicture(ArtefactPath("EndToEnd-timer0-start.png").toStdString(), timer);
    ASSERT_FALSE(atStart.empty()) << "no picture of the timer 0 window";

    // Steps through the set-up: the stack pointer, PB0 as an output, then 3
    // into TCCR0, the clock divided by 64. The window changes once the
    // prescaler counts (its row shows the divider's digits): a step at a
    // time until then, so that a key lost on the way does not matter.
    OnDisplay(Display, "xdotool windowfocus --sync " + Window());
    std::string started;
    bool changed = false;
    for (int step = 0; step < 16 && !changed; ++step) {
        Keys("F7");
        changed = WaitFor([&] {
            started = SteadyPicture(ArtefactPath("EndToEnd-timer0-started.png").toStdString(), timer);
            return !started.empty() && started != atStart;
        }, 3s);
    }
    ASSERT_TRUE(changed) << "the steps left the timer 0 window as it was: "
                         << (Grab(ArtefactPath("EndToEnd-timer-steps.png").toStdString()).empty() ? "" : "see the picture");

    // A run: the window is disabled while it goes on. Stopped with F2, it
    // shows the counter moved on.
    Keys("F9");
    std::string running;
    ASSERT_TRUE(WaitFor([&] {
        running = SteadyPicture(Folder.File("timer-running.png"), timer);
        return !running.empty() && running != started;
    })) << "the run left the timer 0 window as it was";
    Keys("F2");
    std::string stopped;
    ASSERT_TRUE(WaitFor([&] {
        stopped = SteadyPicture(ArtefactPath("EndToEnd-timer0-stopped.png").toStdString(), timer);
        return !stopped.empty() && stopped != running && stopped != started;
    }, 60s)) << "the stop left the timer 0 window as it was";
    Grab(ArtefactPath("EndToEnd-timer-debug.png").toStdString());
    App.Stop();
}

// The timer interrupt example in the simulator with the pins window and
// the port B window open: runs stopped at whatever moment show PB0 both
// low and high in both windows (the handler toggles it every 16,384
// cycles), as the pictures kept show.
TEST_F(EndToEnd, TheTimerInterruptTogglesPB0InThePinsAndPortWindows)
{
    std::filesystem::copy(ExamplesFolder() + "/TimerInterrupt", Folder.File("TimerInterrupt"),
        std::filesystem::copy_options::recursive);
    const std::string project = Folder.File("TimerInterrupt/TimerInterrupt.alp");
    {
        std::vector<std::string> lines = SplitLines(ReadTextFile(Folder.File("TimerInterrupt/TimerInterrupt.bld")));
        for (const char* form : {"PinsForm:", "PortBForm:"}) {
            const auto block = std::find(lines.begin(), lines.end(), form);
            ASSERT_NE(block, lines.end()) << form;
            *(block + 5) = "Showed";
        }
        // The port window left of the pins window, so that neither covers
        // the other in the pictures.
        *(std::find(lines.begin(), lines.end(), "PortBForm:") + 1) = "20";
        std::ofstream(Folder.File("TimerInterrupt/TimerInterrupt.bld"), std::ios::binary) << JoinLines(lines);
    }
    ASSERT_TRUE(OpenThroughTheDialog(project));
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - TimerInterrupt.alp") != std::string::npos; }, 120s))
        << "the title is \"" << Title() << "\": " << Seen();
    ASSERT_TRUE(FocusMain());
    Keys("F9");
    for (const char* title : {"Pins", "Port B"})
        ASSERT_TRUE(WaitFor([&] { return !VisibleWindow(title).empty(); })) << "no window " << title << ": " << Seen();
    const std::string pins = VisibleWindow("Pins"), port = VisibleWindow("Port B");
    ASSERT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-pins-start.png").toStdString(), pins).empty());

    // Run, Stop, and look: until each window has shown two states.
    std::set<std::string> pinsSeen, portSeen;
    for (int attempt = 0; attempt < 40 && (pinsSeen.size() < 2 || portSeen.size() < 2); ++attempt) {
        FocusMain();
        Keys("F9 F2");
        const std::string p = SteadyPicture(Folder.File("pins.png"), pins);
        const std::string q = SteadyPicture(Folder.File("port.png"), port);
        if (!p.empty() && pinsSeen.insert(p).second)
            std::filesystem::copy_file(Folder.File("pins.png"),
                ArtefactPath(QStringLiteral("EndToEnd-pins-%1.png").arg(pinsSeen.size())).toStdString(),
                std::filesystem::copy_options::overwrite_existing);
        if (!q.empty() && portSeen.insert(q).second)
            std::filesystem::copy_file(Folder.File("port.png"),
                ArtefactPath(QStringLiteral("EndToEnd-portB-%1.png").arg(portSeen.size())).toStdString(),
                std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_GE(pinsSeen.size(), 2u) << "the pins window did not show PB0 toggling";
    EXPECT_GE(portSeen.size(), 2u) << "the port B window did not show PB0 toggling";
    Grab(ArtefactPath("EndToEnd-timer-interrupt.png").toStdString());
    App.Stop();
}

// Every example as its layout file comes: F9 opens the simulator with the
// windows that show what the example does, in both languages. The titles
// of the windows shown are listed; pictures of the screen are kept.
TEST_F(EndToEnd, EveryExampleOpensTheWindowsThatShowWhatItDoes)
{
    App.Stop();
    const std::map<std::string, std::set<std::string>> expected = {
        {"AdcReading", {"Processor", "Working Registers", "ADC", "Pins"}},
        {"Blink", {"Processor", "Working Registers", "Port B"}},
        {"EepromCounter", {"Processor", "Working Registers", "EEPROM Map"}},
        {"FarCall", {"Processor", "Working Registers", "Port B"}},
        {"TimerInterrupt", {"Processor", "Working Registers", "Timer 0", "Port B"}},
        {"UartEcho", {"Processor", "Working Registers", "UART"}},
    };
    ASSERT_EQ(ExampleNames().size(), expected.size()) << "a new example needs its windows here";
    for (const char* language : {"E", "R"}) {
        for (const std::string& name : ExampleNames()) {
            SCOPED_TRACE(name + " " + language);
            const std::string folder = Folder.File(std::string(language) + "-" + name);
            std::filesystem::copy(ExamplesFolder() + "/" + name, folder, std::filesystem::copy_options::recursive);
            WriteSettings(language);
            TQtSettings(QString::fromStdString(Folder.File("config") + "/Varkoda/CurrentUser.ini"))
                .WriteString(GeneralKey, "AutoLoad", folder + "/" + name + ".alp");
            StartProgram();
            ASSERT_TRUE(WaitFor([&] { return Title().find(" - " + name + ".alp") != std::string::npos; }, 120s))
                << "the title is \"" << Title() << "\": " << Seen();
            ASSERT_TRUE(FocusMain());
            Keys("F9");
            const std::set<std::string>& titles = expected.at(name);
            std::set<std::string> shown;
            const bool all = WaitFor([&] {
                shown.clear();
                const std::string main = Window();
                for (const std::string& id : Shown())
                    if (id != main)
                        shown.insert(Run("xdotool getwindowname " + id));
                shown.erase("");
                return shown == titles;
            }, 120s);
            std::string listed;
            for (const std::string& t : shown)
                listed += " \"" + t + "\"";
            std::cout << name << " (" << language << "):" << listed << "\n";
            EXPECT_TRUE(all) << "shown:" << listed << "; " << Seen();
            EXPECT_FALSE(Grab(ArtefactPath(QString::fromStdString("EndToEnd-example-" + name + "-" + language + ".png"))
                                  .toStdString())
                             .empty());
            App.Stop();
        }
    }
}

} // namespace

// The UART echo example with the UART window open from the layout file:
// bytes typed into the window's send line while the program runs come back
// in its receive view.
TEST_F(EndToEnd, BytesTypedIntoTheUartWindowComeBackFromTheEchoProgram)
{
    std::filesystem::copy(ExamplesFolder() + "/UartEcho", Folder.File("UartEcho"),
        std::filesystem::copy_options::recursive);
    const std::string project = Folder.File("UartEcho/UartEcho.alp");
    {
        std::vector<std::string> lines = SplitLines(ReadTextFile(Folder.File("UartEcho/UartEcho.bld")));
        const auto block = std::find(lines.begin(), lines.end(), "UARTForm:");
        ASSERT_NE(block, lines.end());
        *(block + 5) = "Showed";
        std::ofstream(Folder.File("UartEcho/UartEcho.bld"), std::ios::binary) << JoinLines(lines);
    }
    ASSERT_TRUE(OpenThroughTheDialog(project));
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - UartEcho.alp") != std::string::npos; }, 120s))
        << "the title is \"" << Title() << "\": " << Seen();
    ASSERT_TRUE(FocusMain());

    // F9 compiles and opens the simulator with the UART window; F9 runs.
    Keys("F9");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("UART").empty(); })) << "no UART window: " << Seen();
    const std::string uart = VisibleWindow("UART");
    ASSERT_TRUE(FocusMain());
    Keys("F9");

    // Alt+T chooses the line's page, whose send line takes the keys.
    ASSERT_TRUE(FocusOn(uart));
    Keys("alt+t");
    Type("Hi");
    Keys("Return");
    // The upper part of the window is the page (the chip's controls below
    // it are greyed during the run): it changes once the echo is shown.
    auto page = [&](const std::string& png) {
        QImage image;
        image.loadFromData(QByteArray::fromStdString(png), "PNG");
        return image.copy(0, 0, image.width(), 170);
    };
    const std::string typed = SteadyPicture(Folder.File("uart-typed.png"), uart);
    ASSERT_FALSE(typed.empty());
    std::string echoed;
    ASSERT_TRUE(WaitFor([&] {
        echoed = SteadyPicture(Folder.File("uart-echoed.png"), uart);
        return !echoed.empty() && page(echoed) != page(typed);
    }, 60s)) << "the receive view stayed empty";
    std::filesystem::copy_file(Folder.File("uart-echoed.png"), ArtefactPath("EndToEnd-uart-echo.png").toStdString(),
        std::filesystem::copy_options::overwrite_existing);

    // The text view holds what was typed: selected, it is the X selection.
    {
        const std::string geometry = OnDisplay(Display, "xdotool getwindowgeometry --shell " + uart);
        int x = 0, y = 0;
        std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &x);
        std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &y);
        Run("xdotool mousemove " + std::to_string(x + 100) + " " + std::to_string(y + 85) + " click 1");
    }
    std::string selected;
    EXPECT_TRUE(WaitFor([&] {
        Keys("ctrl+a");
        return (selected = Selection()) == "Hi";
    }, 30s)) << "the receive view holds \"" << selected << "\"";
    Grab(ArtefactPath("EndToEnd-uart-debug.png").toStdString());
    App.Stop();
}

// Run with Monitor Chip on the simulated port, whose far end is a second
// simulated chip running the program with its monitor: the timer example
// (AT90S8515) with a stop point on "1 -> r20" opens at start-up; Shift+F9
// compiles with the monitor and shows the programming window, Return
// programs the simulated chip, and, with no box for the success (the
// status bar tells it), the debugger waits for the monitor's stop report:
// the flow chart shows the execution point's blue box.
TEST_F(EndToEnd, RunsTheTimerExampleWithTheMonitorOnTheSimulatedPort)
{
    if (!std::filesystem::exists(TRELMIX_PROGRAM_DIR "/CallMonitor90.mnt"))
        GTEST_SKIP() << "the monitor pieces are not built";
    App.Stop();
    const std::string project = MonitorProject("TimerInterrupt", "1 -> r20");
    ASSERT_FALSE(project.empty());
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - TimerInterrupt.alp") != std::string::npos; }, 120s))
        << "the title is \"" << Title() << "\": " << Seen();
    ASSERT_TRUE(FocusMain());
    // Pixels of the execution point's blue on the screen.
    auto blue = [&] {
        Grab(Folder.File("screen.png"));
        const QImage image(QString::fromStdString(Folder.File("screen.png")));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
        return n;
    };
    const int before = blue();

    Keys("shift+F9");
    ASSERT_TRUE(WaitFor([&] {
        if (!ShownNamed("^Information$").empty())
            Keys("Return");
        return !ShownNamed("^Programming with monitor chip$").empty();
    }, 120s)) << "no programming window: " << Seen();
    ASSERT_TRUE(FocusOn(ShownNamed("^Programming with monitor chip$")));
    Keys("Return");
    // The programming's success needs no box on the way to debugging: the
    // window closes and the debugger goes on, the outcome in the status
    // bar.
    bool boxed = false;
    ASSERT_TRUE(WaitFor([&] {
        boxed = boxed || !ShownNamed("^Information$").empty();
        return ShownNamed("^Programming with monitor chip$").empty();
    }, 120s)) << "the window stayed: " << Seen();
    // The execution point: the blue box at the stop's field.
    int after = 0;
    EXPECT_TRUE(WaitFor([&] {
        boxed = boxed || !ShownNamed("^Information$").empty();
        return (after = blue()) >= before + 100;
    }, 120s)) << "no execution point shown: " << before << " blue pixels before, " << after << " after; " << Seen();
    EXPECT_FALSE(boxed) << "a box told of the programming";
    std::filesystem::copy_file(Folder.File("screen.png"), ArtefactPath("EndToEnd-monitor-stop.png").toStdString(),
        std::filesystem::copy_options::overwrite_existing);
    App.Stop();
}

// In Russian the message boxes carry Russian titles and buttons, and the
// file dialog speaks Qt's Russian: the open dialog, the compile's success
// box and the close question are kept as pictures of their windows, once
// they hold still.
TEST_F(EndToEnd, RussianBoxesAndFileDialog)
{
    App.Stop();
    WriteSettings("R");
    StartProgram();
    ASSERT_TRUE(FileMenu(1));
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = ShownNamed("^Открыть$")).empty() && Painted(Display, dialog); }))
        << "no open dialog titled in Russian: " << Seen();
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-open-dialog-ru.png").toStdString(), dialog).empty());
    ASSERT_TRUE(FocusOn(dialog));
    Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return ShownNamed("^Открыть$").empty(); })) << Seen();
    ASSERT_TRUE(OpenThroughTheDialog(Folder.File("Blink/Blink.alp"), "^Открыть$"));
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - Blink.alp") != std::string::npos; }, 120s)) << Seen();
    ASSERT_TRUE(FocusMain());

    Keys("ctrl+F9");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = ShownNamed("^Информация$")).empty() && Painted(Display, box); }, 120s))
        << "no success box titled in Russian: " << Seen();
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-box-information-ru.png").toStdString(), box).empty());
    ASSERT_TRUE(FocusOn(box));
    Keys("Return");
    ASSERT_TRUE(WaitFor([&] { return ShownNamed("^Информация$").empty(); })) << Seen();

    // File / Close Project asks; Escape answers No. The compile saved
    // everything, so Save all is disabled and the keys pass over it:
    // Close Project is the sixth item they reach.
    ASSERT_TRUE(FileMenu(5));
    ASSERT_TRUE(WaitFor([&] { return !(box = ShownNamed("^Подтверждение$")).empty() && Painted(Display, box); }))
        << "no question titled in Russian: " << Seen();
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-box-confirm-ru.png").toStdString(), box).empty());
    ASSERT_TRUE(FocusOn(box));
    Keys("Escape");
    EXPECT_TRUE(WaitFor([&] { return ShownNamed("^Подтверждение$").empty(); })) << Seen();
    EXPECT_NE(Title().find(" - Blink.alp"), std::string::npos) << "No keeps the project open";
    App.Stop();
}

namespace {

// Pixels darker than the greyed text of a disabled control in the upper
// part of a window (its controls' captions when enabled).
int DarkPixels(const std::string& display, const std::string& window, int height)
{
    std::string error;
    const QImage image = Screen(display, error, window);
    int n = 0;
    for (int y = 0; y < std::min(height, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) < 0x40 && qGreen(p) < 0x40 && qBlue(p) < 0x40;
        }
    return n;
}

} // namespace

// The first start without a parallel port (the fixture's) told why in a
// box, whole; the next start leaves it in the status bar.
TEST_F(EndToEnd, TheFirstStartWithoutAPortTellsWhyInABoxOnce)
{
    EXPECT_EQ(PortAdviceBoxes.size(), 1u);
    App.Stop();
    StartProgram();
    EXPECT_EQ(PortAdviceBoxes.size(), 1u) << "the second start asked again";
    Grab(ArtefactPath("EndToEnd-second-start.png").toStdString());
    App.Stop();
}

// The UART echo on the monitor, its stop point on "r17 -> UDR", which only
// a received byte reaches: the chip does not report, and a few seconds
// after its reset a box says so with the likely causes; then the windows
// are usable again. After that session the simulator's UART window is
// live at once, not greyed until the first run.
TEST_F(EndToEnd, AMonitorChipThatDoesNotReportIsToldOfAndTheNextSimulationIsLive)
{
    if (!std::filesystem::exists(TRELMIX_PROGRAM_DIR "/CallMonitor90.mnt"))
        GTEST_SKIP() << "the monitor pieces are not built";
    App.Stop();
    const std::string project = MonitorProject("UartEcho", "r17 -> UDR");
    ASSERT_FALSE(project.empty());
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - UartEcho.alp") != std::string::npos; }, 120s)) << Seen();
    ASSERT_TRUE(FocusMain());

    Keys("shift+F9");
    ASSERT_TRUE(WaitFor([&] {
        if (!ShownNamed("^Information$").empty())
            Keys("Return");
        return !ShownNamed("^Programming with monitor chip$").empty();
    }, 120s)) << "no programming window: " << Seen();
    ASSERT_TRUE(FocusOn(ShownNamed("^Programming with monitor chip$")));
    Keys("Return");
    // No box for the programming's success: the debugger opens.
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("UART").empty(); }, 120s)) << "no UART window: " << Seen();
    EXPECT_TRUE(ShownNamed("^Information$").empty()) << Seen();
    const std::string uart = VisibleWindow("UART");
    // While the chip is waited for, the windows are disabled: the fewest
    // dark pixels seen before the box (the windows are enabled again just
    // before it shows, which a loaded machine may let a look see).
    int greyed = -1;
    ASSERT_TRUE(WaitFor([&] {
        if (!ShownNamed("^Warning$").empty())
            return true;
        const int dark = DarkPixels(Display, uart, 170);
        greyed = greyed < 0 ? dark : std::min(greyed, dark);
        return false;
    }, 120s)) << "no box about the silent chip: " << Seen();
    const std::string box = ShownNamed("^Warning$");
    ASSERT_TRUE(WaitFor([&] { return Painted(Display, box); })) << Seen();
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-monitor-no-report.png").toStdString(), "").empty());
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-monitor-no-report-box.png").toStdString(), box).empty());
    ASSERT_TRUE(FocusOn(box));
    Keys("Return");
    ASSERT_TRUE(WaitFor([&] { return ShownNamed("^Warning$").empty(); })) << Seen();
    int usable = 0;
    EXPECT_TRUE(WaitFor([&] { return (usable = DarkPixels(Display, uart, 170)) > 2 * greyed + 50; }))
        << "the UART window stayed greyed: " << greyed << " dark pixels before the box, " << usable << " after";
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-monitor-after-box.png").toStdString(), "").empty());

    // Debug / Close, then Run with Simulator: the UART window is live.
    ASSERT_TRUE(FileMenu(0));
    ASSERT_TRUE(WaitFor([&] { return VisibleWindow("UART").empty(); })) << "the UART window stayed: " << Seen();
    ASSERT_TRUE(FocusMain());
    Keys("F9");
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindow("UART").empty(); }, 120s)) << "no UART window: " << Seen();
    const std::string again = VisibleWindow("UART");
    int live = 0;
    EXPECT_TRUE(WaitFor([&] { return (live = DarkPixels(Display, again, 170)) * 10 >= usable * 9; }))
        << "the UART window is greyed: " << live << " dark pixels, " << usable << " when usable";
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-uart-after-monitor.png").toStdString(), "").empty());
    App.Stop();
}

// An edit saved by File / Save, or by a compile, with the cursor still on
// the object: File / Exit ends the program without asking about the page.
TEST_F(EndToEnd, ExitAfterASaveOrACompileAsksNothing)
{
    const std::string project = Folder.File("Blink/Blink.alp");
    TQtSettings(QString::fromStdString(Folder.File("config") + "/Varkoda/CurrentUser.ini"))
        .WriteString(GeneralKey, "AutoLoad", project);
    for (const bool compile : {false, true}) {
        SCOPED_TRACE(compile ? "compile" : "save");
        if (compile) {
            StartProgram();
            ASSERT_TRUE(WaitFor([&] { return Title().find(" - Blink.alp") != std::string::npos; }, 120s)) << Seen();
        } else {
            OpenProject(project);
        }
        ASSERT_TRUE(FocusMain());
        // "20 -> r18" becomes "10 -> r18" (or back).
        Keys("Down Down Down Down Down Down Down Down Down Down Down Down Home Delete");
        Type(compile ? "2" : "1");
        const auto before = std::filesystem::last_write_time(project);
        if (compile) {
            Keys("ctrl+F9");
            ASSERT_TRUE(ConfirmBox());
        } else {
            ASSERT_TRUE(FileMenu(2));
        }
        ASSERT_TRUE(Saved(project, before));
        const std::vector<std::string> fields = FieldTexts(project);
        ASSERT_GE(fields.size(), 8u);
        EXPECT_EQ(fields[7], compile ? "20 -> r18" : "10 -> r18");
        Grab(ArtefactPath(QString::fromStdString(std::string("EndToEnd-exit-after-") + (compile ? "compile" : "save") + ".png"))
                 .toStdString());
        // File / Exit, the menu's last item.
        ASSERT_TRUE(FocusMain());
        const std::size_t shown = Shown().size();
        const std::string geometry = Run("xdotool getwindowgeometry --shell " + Window());
        int x = 0, y = 0;
        std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &x);
        std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &y);
        Run("xdotool mousemove " + std::to_string(x + 15) + " " + std::to_string(y + 10) + " click 1");
        ASSERT_TRUE(WaitFor([&] { return Shown().size() > shown; })) << "the File menu did not open: " << Seen();
        Keys("Up Return");
        std::string question;
        bool ended = false;
        EXPECT_TRUE(WaitFor([&] {
            ended = App.WaitForExit(std::chrono::milliseconds(200));
            return ended || !(question = ShownNamed("^Confirm")).empty();
        }, 60s));
        if (!question.empty()) {
            ADD_FAILURE() << "asked about the saved page";
            Grab(ArtefactPath("EndToEnd-exit-question.png").toStdString());
            ASSERT_TRUE(FocusOn(question));
            Keys("Escape");
        }
        ASSERT_TRUE(ended || App.WaitForExit(60s)) << "the program did not end: " << Seen();
    }
}

// A UART setter's description as its hint: the receiver's and the
// transmitter's parts on lines of their own, a blank line between.
TEST_F(EndToEnd, TheUartSettersHintBreaksItsLines)
{
    std::filesystem::copy(ExamplesFolder() + "/UartEcho", Folder.File("UartEcho"), std::filesystem::copy_options::recursive);
    const std::string project = Folder.File("UartEcho/UartEcho.alp");
    std::ofstream(project, std::ios::binary) << ExamplePageImage({"UartEcho.alp", R"(
Y 0 "// The UART set up by its setter: receiver and transmitter enabled."
V 8 3 "Start"
S kind=11 payload=01,00,00,01,00,00,00,00,01
F "NOP"
)", ""});
    ASSERT_TRUE(OpenThroughTheDialog(project));
    ASSERT_TRUE(WaitFor([&] { return Title().find(" - UartEcho.alp") != std::string::npos; }, 120s)) << Seen();
    ASSERT_TRUE(FocusMain());
    // The setter's silver box on the screen; the pointer rests on it.
    Grab(Folder.File("page.png"));
    const QImage page(QString::fromStdString(Folder.File("page.png")));
    int sx = 0, sy = 0, n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0) {
                sx += x;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 50) << "no setter drawn";
    const std::size_t shown = Shown().size();
    std::string tip;
    EXPECT_TRUE(WaitFor([&] {
        Run("xdotool mousemove " + std::to_string(sx / n) + " " + std::to_string(sy / n + 1));
        Run("xdotool mousemove " + std::to_string(sx / n + 1) + " " + std::to_string(sy / n));
        return Shown().size() > shown;
    }, 60s)) << "no hint: " << Seen();
    for (const std::string& id : Shown())
        if (id != Window())
            tip = id;
    ASSERT_FALSE(tip.empty());
    ASSERT_TRUE(WaitFor([&] { return Painted(Display, tip); })) << Seen();
    EXPECT_EQ(KeepScreen(Display, "EndToEnd-uart-setter-hint.png", tip), "");
    EXPECT_FALSE(SteadyPicture(ArtefactPath("EndToEnd-uart-setter-hint-screen.png").toStdString(), "").empty());
    // Four lines of text and a blank one: taller than two lines would be.
    const std::string geometry = Run("xdotool getwindowgeometry --shell " + tip);
    int height = 0;
    std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
    EXPECT_GE(height, 70) << "the hint's lines were not broken";
    App.Stop();
}
