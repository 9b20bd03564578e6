// How the simulator windows stand and draw: the character cell of the
// text windows measured against the font, a click's column through the
// same cell, the modal dialogs above the window that opened them, the
// pop-up menus' "Code" sub-menu and shortcut texts, the UART0 and UART1
// windows' places through the layout file, the places that come back as
// written, the least sizes that keep a window readable and the places of
// a project's first windows. Pictures of the windows are kept as
// artefacts.

#include "shell/qt/_IntegerEditorForm.h"
#include "simulator/qt/_AddWatchForm.h"
#include "simulator/qt/_AllInterruptsForm.h"
#include "simulator/qt/_MapForm.h"
#include "simulator/qt/_PinsForm.h"
#include "simulator/qt/_PortForm.h"
#include "simulator/qt/_UARTForm.h"
#include "simulator/qt/_WatchForm.h"
#include "simulator/qt/_WorkingRegistersForm.h"

#include "WindowsRig.h"
#include "support/Examples.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using W = TDebugWindow;

constexpr const char* Program = R"(
V 2 2 "Start"
F "5 -> r16"
F "r16 -> Table"
F "NOP"
)";
// A 20-byte array: 16 elements on its first line, with the address.
constexpr const char* Rows = "0: Table|#h70|Byte|20\n0: Count|#h90";

struct TPlacesRig : TWindowsRig {
    explicit TPlacesRig(const char* chip = "AT90S8515") : TWindowsRig(chip) { Forms->SetLabels(C.Web); }
    void Start()
    {
        Compile(Program, Rows);
        Debug.Start();
    }
    TWatchForm& Watch() { return Forms->Form<TWatchForm>("SRAMWatchForm"); }
    TMapForm& Map() { return Forms->Form<TMapForm>("SRAMMapForm"); }
};

// The left edge of character column n as the font lays a line out.
double FontColumn(const QFont& font, int n) { return QFontMetricsF(font).horizontalAdvance(QString(n, 'X')); }

TEST(TextCell, IsTheFontsRealAdvance)
{
    TPlacesRig r;
    TWatchForm& w = r.Watch();
    const QFontMetricsF metrics(w.PaintBox->font());
    EXPECT_DOUBLE_EQ(w.Cell.Width, metrics.horizontalAdvance(QLatin1Char('X')));
    // The grid's columns are the font's: column 60 lies where 60
    // characters of the font end (no rounding of the cell drifts them).
    EXPECT_NEAR(w.Cell.Left(60), FontColumn(w.PaintBox->font(), 60), 0.01);
    EXPECT_EQ(w.Cell.Column(w.Cell.Left(60) + 0.5), 60);
    EXPECT_EQ(w.Cell.Column(w.Cell.Left(61) - 0.01), 60);
    EXPECT_EQ(w.Cell.Column(-1), -1);
}

// The watch line drawn by the window is the line drawn by the font in one
// run: every glyph once, where the font puts it.
TEST(TextCell, AWatchLineIsDrawnOnceWhereTheFontPutsItsGlyphs)
{
    TPlacesRig r;
    r.Start();
    TWatchForm& w = r.Watch();
    w.ShowAllWatches();
    w.resize(700, 120);
    w.ShowForm();
    w.Fresh = false;
    w.MarkAddress = -1;
    const QImage drawn = w.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage once(drawn.size(), QImage::Format_RGB32);
    once.fill(Qt::white);
    {
        QPainter p(&once);
        p.setFont(w.PaintBox->font());
        p.setPen(Qt::black);
        const QFontMetrics m(w.PaintBox->font());
        const std::vector<std::string> lines = w.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            p.drawText(QPointF(0, static_cast<int>(i) * w.CharHeight + m.ascent()), QString::fromLatin1(lines[i].c_str()));
    }
    KeepPicture(*w.PaintBox, "WatchWindow-line.png");
    once.save(ArtefactPath("WatchWindow-line-by-the-font.png"));
    EXPECT_EQ(drawn, once) << "the pictures differ: see the artefacts";
}

// A click on the last element of the array's first line selects it: the
// column is found through the same cell as the drawing's, also far right.
TEST(TextCell, AClickFarRightSelectsTheElementUnderIt)
{
    TPlacesRig r;
    r.Start();
    TWatchForm& w = r.Watch();
    w.ShowAllWatches();
    w.resize(700, 120);
    w.ShowForm();
    const std::string line = w.Lines().at(0);
    // "Table:070: 05 00 ... 00": the 16th element is the last two digits.
    const int column = static_cast<int>(line.size()) - 1;
    const int x = static_cast<int>(std::floor(FontColumn(w.PaintBox->font(), column) + 1));
    w.MouseDown(QPoint(x, w.CharHeight / 2), false);
    EXPECT_EQ(w.SelectedWatch, 0);
    EXPECT_EQ(w.SelectedElement, 15);

    TMapForm& map = r.Map();
    map.ShowForm();
    const std::string first = map.LineText(0);
    const int mapColumn = static_cast<int>(first.size()) - 1;
    map.MouseDown(QPoint(3 + static_cast<int>(std::floor(FontColumn(map.PaintBox->font(), mapColumn) + 1)), 2), false);
    EXPECT_EQ(map.Selected, map.CellsPerLine - 1);
}

TEST(TextCell, AClickInTheRegistersSecondColumnSelectsItsRow)
{
    TPlacesRig r;
    r.Start();
    TWorkingRegistersForm& regs = r.Forms->Form<TWorkingRegistersForm>("WorkingRegistersForm");
    regs.ShowForm();
    TWTable& t = *regs.RegistersTable;
    // The last character of row 16's cell (r16, the first of the second
    // column).
    const int chars = static_cast<int>(t.CellText(0).size() + t.CellText(16).size()) - 2;
    const int x = static_cast<int>(std::floor(FontColumn(t.PaintBox->font(), chars) + 1));
    t.MouseDown(QPoint(x, 2), false);
    EXPECT_EQ(t.Selected, 16);
    KeepPicture(regs, "WorkingRegisters-selected.png");
}

// ---------------------------------------------------------------- dialogs

TEST(ModalDialogs, OpenAboveTheWindowTheyAreOpenedFrom)
{
    TPlacesRig r;
    r.Start();
    QWidget home;
    TIntegerEditorForm editor(r.ValueEditor, r.C.UI, &home);
    TMapForm& map = r.Map();
    map.ShowForm();
    map.activateWindow();
    QApplication::setActiveWindow(&map);
    ASSERT_EQ(QApplication::activeWindow(), &map);
    bool checked = false;
    WhileShown(editor, [&] {
        EXPECT_EQ(editor.parentWidget(), &map) << "the dialog belongs to the map while it is open";
        EXPECT_TRUE(editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(editor.isModal());
        KeepPicture(editor, "ValueEditor-above-map.png");
        checked = true;
        editor.CancelButtonClick();
    });
    map.Edit();
    EXPECT_TRUE(checked);
    EXPECT_EQ(editor.parentWidget(), &home) << "afterwards it is its owner's again";
    EXPECT_FALSE(editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Add Watch, from the watch window.
    TWatchForm& w = r.Watch();
    w.ShowForm();
    TAddWatchForm& add = *r.Forms->AddWatchForm;
    QWidget* addHome = add.parentWidget();
    checked = false;
    WhileShown(add, [&] {
        EXPECT_EQ(add.parentWidget(), &w);
        EXPECT_TRUE(add.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        checked = true;
        add.CancelClick();
    });
    w.AddWatch();
    EXPECT_TRUE(checked);
    EXPECT_EQ(add.parentWidget(), addHome);
}

TEST(ModalDialogs, FromAWindowThatDoesNotStayOnTopNothingMoves)
{
    TPlacesRig r;
    QWidget home, plain;
    TIntegerEditorForm editor(r.ValueEditor, r.C.UI, &home);
    plain.show();
    QApplication::setActiveWindow(&plain);
    WhileShown(editor, [&] {
        EXPECT_EQ(editor.parentWidget(), &home);
        editor.CancelButtonClick();
    });
    r.ValueEditor.Execute();
}

// ---------------------------------------------------------------- menus

TEST(PopupMenus, PortsHaveTheCodeSubMenuAndWatchesShowTheirShortcuts)
{
    TPlacesRig r;
    r.Start();
    TPortForm& port = r.Forms->Form<TPortForm>("PortBForm");
    const QList<QAction*> items = port.PopupMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Code");
    ASSERT_EQ(items[0]->menu(), port.CodeMenu);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Close");
    QStringList radixes;
    for (QAction* a : port.CodeMenu->actions())
        radixes << a->text();
    EXPECT_EQ(radixes, (QStringList{"Binary", "Octal", "Decimal", "Hexdecimal"}));
    port.CodeMenu->actions()[1]->trigger();
    EXPECT_EQ(port.Radix, 1);

    TWatchForm& w = r.Watch();
    QStringList shortcuts;
    for (QAction* a : w.PopupMenu->actions())
        shortcuts << a->text().section('\t', 1);
    EXPECT_EQ(shortcuts, (QStringList{"Ins", "Shift+Ins", "Del", "", "Shift+Del", ""}));
    // The keys stay the window's: Ins adds through the dialog once.
    int shown = 0;
    r.Forms->AddWatchForm->ShowModal = [&](TAddWatchForm& d) {
        ++shown;
        d.CancelClick();
    };
    w.ShowForm();
    QTest::keyClick(&w, Qt::Key_Insert);
    EXPECT_EQ(shown, 1);

    w.PopupMenu->popup(QPoint(0, 0));
    KeepPicture(*w.PopupMenu, "WatchWindow-popup.png");
    w.PopupMenu->hide();
    port.PopupMenu->popup(QPoint(0, 0));
    port.CodeMenu->popup(QPoint(120, 0));
    KeepPicture(*port.PopupMenu, "PortWindow-popup.png");
    KeepPicture(*port.CodeMenu, "PortWindow-popup-code.png");
    port.CodeMenu->hide();
    port.PopupMenu->hide();
}

// ---------------------------------------------------------------- places

TEST(WindowPlaces, TheUARTsWindowsPlacesGoIntoTheLayoutFileAndComeBack)
{
    TPlacesRig r("ATmega161");
    TUARTForm& uart1 = r.Forms->Form<TUARTForm>("UART1Form");
    uart1.MoveTo(333, 444);
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    EXPECT_EQ(r.Layouts.Block(DebugWindowNamed("UART1Form")).Left, 333);
    EXPECT_EQ(r.Layouts.Block(DebugWindowNamed("UART1Form")).Top, 444);
    uart1.MoveTo(0, 0);
    TLineReader in(lines);
    r.Layouts.LoadLayout(in);
    EXPECT_EQ(uart1.geometry().topLeft(), QPoint(333, 444));
}

// Shown, closed by the end of debugging, written and read again, three
// times over: the port window stands where it stood.
TEST(WindowPlaces, PortWindowsComeBackWhereTheyWere)
{
    TPlacesRig r;
    r.Compile(Program, Rows);
    TWindowLayout& block = r.Layouts.Block(DebugWindowNamed("PortBForm"));
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    const auto at = std::find(lines.begin(), lines.end(), "PortBForm:");
    ASSERT_NE(at, lines.end());
    *(at + 1) = "210";
    *(at + 2) = "210";
    *(at + 5) = "Showed";
    for (int round = 0; round < 3; ++round) {
        TLineReader in(lines);
        r.Layouts.LoadLayout(in);
        r.Debug.Start();
        TPortForm& port = r.Forms->Form<TPortForm>("PortBForm");
        ASSERT_TRUE(port.isVisible());
        EXPECT_EQ(port.geometry().topLeft(), QPoint(210, 210)) << "round " << round;
        r.Debug.Finish();
        lines.clear();
        r.Layouts.SaveLayout(lines);
        EXPECT_EQ(block.Left, 210) << "round " << round;
        EXPECT_EQ(block.Top, 210) << "round " << round;
    }
}

// Shrunk as far as the user can, each window still shows a whole line.
TEST(WindowPlaces, ShrunkWindowsStayReadable)
{
    TPlacesRig r("ATmega163");
    r.Start();
    TMapForm& map = r.Map();
    map.ShowForm();
    map.resize(10, 10);
    EXPECT_GE(map.PaintBox->width(), static_cast<int>(std::ceil(FontColumn(map.PaintBox->font(),
        static_cast<int>(map.LineText(0).size()))))) << "a line of the map fits";
    EXPECT_GE(map.height(), 2 * map.CharHeight);
    KeepPicture(map, "SRAMMap-shrunk.png");

    TWatchForm& w = r.Watch();
    w.ShowAllWatches();
    w.ShowForm();
    w.resize(10, 10);
    EXPECT_GE(w.PaintBox->width(), static_cast<int>(std::ceil(w.Cell.Left(28))));
    EXPECT_GE(w.height(), 2 * w.CharHeight);
    KeepPicture(w, "SRAMWatch-shrunk.png");

    TPinsForm& pins = r.Forms->Form<TPinsForm>("PinsForm");
    pins.ShowForm();
    pins.resize(10, 10);
    EXPECT_GE(pins.width(), 20 * pins.CharHeight);
    EXPECT_GE(pins.height(), 4 * pins.CharHeight);
    KeepPicture(pins, "Pins-shrunk.png");

    TAllInterruptsForm& flags = r.Forms->Form<TAllInterruptsForm>("AllInterruptsForm");
    flags.ShowForm();
    const int full = flags.height();
    flags.resize(10, 10);
    EXPECT_EQ(flags.height(), full) << "every flag's row stays";
    EXPECT_GE(flags.width(), flags.ICheckBox->width() + 12 * 16);
    KeepPicture(flags, "AllInterrupts-shrunk.png");
}

// Every window as a new project places it, for a chip that has most of
// them: each wholly on a 1280 x 1024 screen, at least a row high (the
// windows of ports the chip lacks show only their bit numbers), and
// painted (more than its background); a picture of the screen.
TEST(WindowPlaces, EveryWindowOfANewProject)
{
    TWindowsRig r("ATmega163");
    r.Compile(Program, Rows);
    r.Debug.Start();
    const QRect screenArea(0, 0, 1280, 1024);
    QImage screen(screenArea.size(), QImage::Format_RGB32);
    screen.fill(QColor(0x30, 0x60, 0x90));
    std::size_t windows = 0;
    for (const TDebugWindowInfo& info : DebugWindows()) {
        auto* form = dynamic_cast<TBaseForm*>(r.Debug.View(info.Window));
        if (!form)
            continue;
        form->ShowForm();
        const QRect g = form->geometry();
        EXPECT_TRUE(screenArea.contains(g)) << info.FormName << " leaves the screen: "
                                            << ::testing::PrintToString(std::vector<int>{g.x(), g.y(), g.width(), g.height()});
        EXPECT_GE(g.width(), 60) << info.FormName;
        EXPECT_GE(g.height(), 15) << info.FormName;
        const QImage picture = form->grab().toImage();
        bool painted = false;
        for (int y = 0; y < picture.height() && !painted; y += 2)
            for (int x = 0; x < picture.width() && !painted; x += 2)
                painted = picture.pixel(x, y) != picture.pixel(0, 0);
        EXPECT_TRUE(painted) << info.FormName << " shows nothing";
        QPainter(&screen).drawPixmap(g.topLeft(), form->grab());
        ++windows;
    }
    EXPECT_GE(windows, 20u) << "the ATmega163's windows";
    screen.save(ArtefactPath("NewProject-every-window.png"));
    r.Debug.Finish();
}

// Each example opens its windows where its layout file puts them: none
// over another, none over the main window's menu and tool bars as the
// layout file places the main window. Pictures of the screen as the
// windows stand (the main window grey).
TEST(WindowPlaces, EachExamplesWindowsStandApartBelowTheMainWindowsMenu)
{
    for (const std::string& name : ExampleNames()) {
        SCOPED_TRACE(name);
        const TExample e = ReadExample(name);
        TWindowsRig r(e.Chip.c_str());
        for (std::size_t i = 1; i < e.Pages.size(); ++i)
            r.C.AddPageFile(e.Pages[i].FileName, e.Pages[i].Lines, e.Pages[i].Rows);
        r.C.SetProject(e.Pages[0].Lines, e.Pages[0].Rows, e.Pages[0].FileName);
        ASSERT_EQ(r.C.Run(), "");
        const std::vector<std::string> lines = SplitLines(ExampleLayoutText(e));
        const auto section = std::find(lines.begin(), lines.end(), "Simulator Windows:");
        ASSERT_NE(section, lines.end());
        TLineReader in(lines, static_cast<std::size_t>(section - lines.begin()) + 2);
        r.Layouts.LoadLayout(in);
        r.Debug.Start();
        // The main window's menu and tool bars.
        const QRect menu(std::stoi(lines.at(1)), std::stoi(lines.at(2)), std::stoi(lines.at(3)), 80);
        std::vector<std::pair<std::string, QRect>> shown;
        QImage screen(1280, 1024, QImage::Format_RGB32);
        screen.fill(QColor(0x30, 0x60, 0x90));
        QPainter(&screen).fillRect(QRect(menu.topLeft(), QSize(menu.width(), std::stoi(lines.at(4)))), Qt::lightGray);
        for (const TDebugWindowInfo& info : DebugWindows()) {
            auto* form = dynamic_cast<TBaseForm*>(r.Debug.View(info.Window));
            if (!form || !form->isVisible())
                continue;
            const QRect g = form->geometry();
            EXPECT_FALSE(g.intersects(menu)) << info.FormName << " covers the main window's menu";
            for (const auto& [other, place] : shown)
                EXPECT_FALSE(g.intersects(place)) << info.FormName << " over " << other << ": "
                                                  << ::testing::PrintToString(std::vector<int>{g.x(), g.y(), g.width(),
                                                         g.height(), place.x(), place.y(), place.width(), place.height()});
            shown.emplace_back(std::string(info.FormName), g);
            QPainter(&screen).drawPixmap(g.topLeft(), form->grab());
        }
        std::vector<std::string> titles;
        for (const auto& [form, place] : shown)
            titles.push_back(form);
        EXPECT_EQ(shown.size(), e.Windows.size()) << ::testing::PrintToString(titles);
        screen.save(ArtefactPath(QString::fromStdString("Example-" + name + "-windows.png")));
        r.Debug.Finish();
    }
}

} // namespace
