// The main window under the offscreen platform: made and destroyed, its
// keys and mouse reaching the core as the key map routes them, its menus
// showing the captions of both languages, the tab change and its refusal,
// the status message, printing into a PDF file read back by poppler, and
// pictures of both layouts in both languages kept as artefacts.
#include "support/qt/QtTestApp.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/MemorySettings.h"
#include "shell/ShellCore.h"
#include "editor/qt/FlowChartView.h"
#include "shell/qt/AlgorithmPanel.h"
#include "shell/qt/_ClicheForm.h"
#include "shell/qt/_EnviromentOptionsForm.h"
#include "shell/qt/_HelpForm.h"
#include "shell/qt/_ProjectOptions.h"
#include "shell/qt/_SearchForm.h"
#include "shell/qt/_TrelmixForm.h"
#include "simulator/qt/SimulatorForms.h"
#include "simulator/_PinModel.h"
#include "simulator/qt/_PinsForm.h"
#include "simulator/qt/_PortForm.h"
#include "simulator/qt/_ProcessorForm.h"
#include "simulator/qt/_WatchForm.h"
#include "simulator/qt/_WorkingRegistersForm.h"
#include "simulator/qt/_WTable.h"
#include "model/_AVRMessages.h"
#include "support/ChipList.h"
#include "support/Examples.h"
#include "compiler/qt/_AVRSetterForm.h"
#include "support/ModelFixture.h"
#include "support/PageBuilder.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gmock/gmock.h>
#include "shell/ShellSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

std::string ExamplesFolder();

namespace {

struct TApp {
    TApp() { EnsureApp(); }
};

class TrelmixFormTest : public ::testing::Test, public TApp {
protected:
    TrelmixFormTest()
    {
        std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.Path(), std::filesystem::copy_options::recursive);
        std::filesystem::copy(ExamplesFolder() + "/FarCall", Folder.Path(), std::filesystem::copy_options::recursive);
        // Intel HEX images.
        Settings.WriteInteger("Software\\Varkoda\\General\\", "Type of output file", 1);
    }

    // A main window with its boxes answered and recorded, and its file
    // dialogs answered with the names in Files.
    std::unique_ptr<TTrelmixForm> MakeForm()
    {
        auto form = std::make_unique<TTrelmixForm>(Settings);
        // Not the first start without a port, which tells of it in a box.
        MarkPortAdviceShown(Settings, form->Core().Programmer.Device());
        form->Services().Answer = [this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            Boxes.push_back(Cp1251ToUtf8(text));
            if (Answers.empty())
                return TModalResult::mrOk;
            const TModalResult r = Answers.front();
            Answers.erase(Answers.begin());
            return r;
        };
        form->FileDialogHook = [this](TFileDialog dialog, std::string& name) {
            Dialogs.push_back(dialog);
            if (Files.empty())
                return false;
            name = Files.front();
            Files.erase(Files.begin());
            return true;
        };
        return form;
    }

    // A main window with a new project, of no chip yet.
    std::unique_ptr<TTrelmixForm> NewProject()
    {
        auto form = MakeForm();
        form->Startup();
        form->show();
        form->Core().Routing.Execute(TCommand::NewMenu);
        return form;
    }

    std::unique_ptr<TTrelmixForm> OpenBlink()
    {
        auto form = MakeForm();
        form->Startup();
        form->resize(800, 600);
        form->show();
        Files = {Folder.File("Blink.alp")};
        form->Core().Routing.Execute(TCommand::OpenMenu);
        form->resize(800, 600);
        QApplication::processEvents();
        return form;
    }

    // A page file from page-builder lines.
    std::string WritePage(const std::string& name, std::string_view lines)
    {
        TModelFixture m;
        TPg page(m.Ctx);
        const std::vector<std::uint8_t> records = BuildRecords(lines);
        page.Algorithm.Assign(records.data(), static_cast<std::int32_t>(records.size()));
        page.Version = 3;
        page.FileName = Folder.File(name);
        page.SaveToFile(TShellCore::Signature());
        return page.FileName;
    }

    static void Key(TTrelmixForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form.AlgorithmPanel->PaintBox(), key, modifiers);
        QApplication::processEvents();
    }

    static void Type(TTrelmixForm& form, const char* text)
    {
        QTest::keyClicks(form.AlgorithmPanel->PaintBox(), QString::fromUtf8(text));
        QApplication::processEvents();
    }

    static void Picture(TTrelmixForm& form, const char* name)
    {
        form.AlgorithmPanel->Refresh();
        QApplication::processEvents();
        form.grab().save(ArtefactPath(name));
    }

    TMemorySettings Settings;
    TTempDir Folder;
    std::vector<std::string> Boxes;
    std::vector<TModalResult> Answers;
    std::vector<std::string> Files;
    std::vector<TFileDialog> Dialogs;
};

TEST_F(TrelmixFormTest, MadeAndDestroyedWithAndWithoutAProject)
{
    {
        auto form = MakeForm();
    }
    {
        auto form = MakeForm();
        form->Startup();
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->windowTitle(), "Varkoda for AVR");
        EXPECT_FALSE(form->Action(TCommand::SaveToolButton)->isEnabled()) << "no project";
        form->close();
    }
    auto form = OpenBlink();
    EXPECT_EQ(form->windowTitle(), "Varkoda for AVR - Blink.alp");
    EXPECT_EQ(form->PageTabControl->tabText(0), "Blink");
    EXPECT_EQ(form->StatusPanelText(2), "AT90S2313");
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(form->close());
}

// After Close Project every command is as it is at start-up without a
// project: usable or not (its action and every menu above it enabled), and
// the status panels; a key typed then changes none of it.
TEST_F(TrelmixFormTest, CloseProjectReturnsTheCommandsToTheirStateWithoutAProject)
{
    auto states = [](TTrelmixForm& form) {
        std::vector<std::string> out;
        for (const TCommandInfo& info : CommandTable()) {
            bool usable = form.Action(info.Command) && form.Action(info.Command)->isEnabled();
            for (TCommand c = info.Parent; usable && c != info.Command;) {
                usable = form.Action(c) && form.Action(c)->isEnabled();
                const TCommand up = CommandInfo(c).Parent;
                if (up == c)
                    break;
                c = up;
            }
            out.push_back(std::string(info.Name) + (usable ? " usable" : " not usable"));
        }
        for (int panel = 0; panel < 3; ++panel)
            out.push_back("panel " + std::to_string(panel) + " " + form.StatusPanelText(panel).toStdString());
        return out;
    };
    std::vector<std::string> atStart;
    {
        auto form = MakeForm();
        form->Startup();
        form->show();
        QApplication::processEvents();
        atStart = states(*form);
    }
    auto form = OpenBlink();
    ASSERT_TRUE(form->Action(TCommand::CompileToolButton)->isEnabled());
    Answers = {TModalResult::mrYes};
    form->Action(TCommand::CloseProjectMenu)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(form->Core().DB.Current, nullptr);
    EXPECT_THAT(states(*form), ::testing::ElementsAreArray(atStart));
    for (const TCommand c : {TCommand::CompileMenu, TCommand::RunwithSimulatorMenu, TCommand::SaveMenu,
             TCommand::EditMenu, TCommand::ViewMenu, TCommand::SearchMenu, TCommand::ObjectMenu, TCommand::RunMenu,
             TCommand::CompileToolButton, TCommand::RunWithSimulatorToolButton, TCommand::SaveToolButton})
        EXPECT_FALSE(form->Core().States.Usable(c)) << CommandInfo(c).Name;
    Key(*form, Qt::Key_Down);
    Type(*form, "x");
    EXPECT_THAT(states(*form), ::testing::ElementsAreArray(atStart));
}

// A layout file from a larger screen, or a damaged one: the window opens
// inside the screen, and nothing is painted on a surface too large to be
// made (Qt warns "Painter not active" then).
TEST_F(TrelmixFormTest, ALayoutFilesBoundsBeyondTheScreenOpenInsideIt)
{
    std::string layout = ReadTextFile(Folder.File("Blink.bld"));
    layout.replace(0, layout.find("\r\n\r\n"), "Main Window:\r\n-5000\r\n70000\r\n2000000000\r\n2000000000");
    WriteFileAtomic(Folder.File("Blink.bld"), layout);
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.push_back(m.toStdString());
    });
    auto form = MakeForm();
    form->Startup();
    form->show();
    Files = {Folder.File("Blink.alp")};
    form->Core().Routing.Execute(TCommand::OpenMenu);
    QApplication::processEvents();
    form->grab();
    qInstallMessageHandler(previous);
    // The bounds as the layout file holds them: the window's place and
    // its size.
    const QRect screen = form->screen()->geometry();
    const QRect bounds(form->x(), form->y(), form->width(), form->height());
    EXPECT_TRUE(screen.contains(bounds)) << bounds.x() << " " << bounds.y() << " " << bounds.width() << " "
                                         << bounds.height() << " on " << screen.width() << "x" << screen.height();
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    EXPECT_THAT(warnings, ::testing::Not(::testing::Contains(::testing::HasSubstr("Painter"))));
    EXPECT_EQ(form->windowTitle(), "Varkoda for AVR - Blink.alp");
}

TEST_F(TrelmixFormTest, KeysGoThroughTheKeyMapAndTheMenusShortcuts)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    TPg& page = *core.DB.Current;
    // Down moves the cursor (past the comment's lines, the vertex and the
    // two fields that set the stack pointer, to "1 -> r16"); Del takes the
    // field's text away, typing writes a new one.
    for (int i = 0; i < 6; ++i)
        Key(*form, Qt::Key_Down);
    const std::int32_t field = core.Editor.Cur.Pos;
    EXPECT_EQ(core.Editor.Cur.ObjType, 'F');
    Key(*form, Qt::Key_Home);
    for (int i = 0; i < 8; ++i)
        Key(*form, Qt::Key_Delete);
    Type(*form, "2 -> r16");
    EXPECT_EQ(Cp1251ToUtf8(core.Editor.Cur.Text), "2 -> r16");
    EXPECT_EQ(form->StatusPanelText(1), "Modified");
    // Alt+Backspace undoes once: the menu takes the key before the key map.
    Key(*form, Qt::Key_Down);
    const std::int32_t steps = page.Algorithm.UndoRing.GetCount();
    Key(*form, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(page.Algorithm.UndoRing.GetCount(), steps - 1);
    EXPECT_EQ(core.Editor.Cur.Pos, field);
    // F12 shows the data table, Tab (released) moves its cell, F12 again
    // the flow chart.
    Key(*form, Qt::Key_F12);
    EXPECT_FALSE(core.Controller.AlgorithmView());
    const std::int32_t cell = page.Data.Cell;
    Key(*form, Qt::Key_Tab);
    EXPECT_EQ(page.Data.Cell, cell + 1);
    Key(*form, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(page.Data.Cell, cell);
    Key(*form, Qt::Key_F12);
    EXPECT_TRUE(core.Controller.AlgorithmView());
    // The hidden item's shortcut: the chip-file generator's dialog.
    Key(*form, Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_THAT(Dialogs, ::testing::Contains(TFileDialog::ChipOpenDialog));
    // Ctrl+F9 compiles, saves and tells of the success.
    Key(*form, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_THAT(Boxes.back(), ::testing::StartsWith("Compiled succeful.\r\r\nProgram size: 14 words."));
    EXPECT_TRUE(std::filesystem::exists(Folder.File("Blink.hex")));
    EXPECT_EQ(form->StatusPanelText(1), "") << "saved";
    // F9 opens the simulator in the debugging layout, whose menu's
    // shortcuts act then; Close goes back.
    Boxes.clear();
    Key(*form, Qt::Key_F9);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(core.Controller.State(), TControllerState::Simulating);
    EXPECT_TRUE(form->DebugToolBar->isVisibleTo(form.get()));
    EXPECT_FALSE(form->MainToolBar->isVisibleTo(form.get()));
    Key(*form, Qt::Key_F7);
    EXPECT_EQ(core.Debug.Machine.CPU.PC, 1u) << "F7 traced into";
    form->Action(TCommand::CloseDebugToolButton)->trigger();
    EXPECT_EQ(core.Controller.State(), TControllerState::Editing);
    EXPECT_TRUE(form->MainToolBar->isVisibleTo(form.get()));
}

TEST_F(TrelmixFormTest, TheMouseReachesTheControllerAndTheEditor)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    // The field "r16 -> DDRB" on row 8, column 8 of the Blink example.
    const int x = 8 * 18, y = 8 * 18 + 9;
    QTest::mouseClick(form->AlgorithmPanel->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QApplication::processEvents();
    EXPECT_EQ(Cp1251ToUtf8(core.Editor.Cur.Text), "r16 -> DDRB");
    EXPECT_EQ(form->StatusPanelText(0).toStdString(), "8");
}

// The drawing area is the editor's flow-chart view, one paint box for both
// views of the page; a touchpad's small wheel steps add up to rows there,
// in the flow chart and in the data table alike.
TEST_F(TrelmixFormTest, TheDrawingAreaIsTheEditorsFlowChartView)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    TPaintBox* box = form->AlgorithmPanel->PaintBox();
    ASSERT_NE(qobject_cast<TFlowChartView*>(box->parentWidget()), nullptr);
    EXPECT_EQ(form->findChildren<TPaintBox*>().size(), 1);
    EXPECT_EQ(&form->AlgorithmPanel->View()->Canvas(), &box->Canvas());

    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(100, 100), box->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &e);
    };
    for (int i = 0; i < 3; ++i)
        wheel(-40);
    EXPECT_EQ(core.DB.Current->Algorithm.ViewRow, 3) << "three thirds of a notch scroll three rows";
    EXPECT_EQ(form->AlgorithmPanel->YScrollBar()->value(), 3);

    Key(*form, Qt::Key_F12);
    ASSERT_FALSE(core.Controller.AlgorithmView());
    for (int i = 0; i < 6; ++i)
        wheel(-20);
    EXPECT_EQ(core.DB.Current->Data.ViewRow, 3) << "the data table scrolls as the flow chart does";
    EXPECT_EQ(core.DB.Current->Algorithm.ViewRow, 3) << "the flow chart stays where it was";
    EXPECT_EQ(form->AlgorithmPanel->YScrollBar()->value(), 3) << "the bar shows the data table's row";
}

TEST_F(TrelmixFormTest, MenusShowTheCaptionsOfBothLanguagesWithTheirShortcuts)
{
    auto form = OpenBlink();
    EXPECT_EQ(form->Action(TCommand::FileMenu)->text().toStdString(), "File");
    EXPECT_EQ(form->Action(TCommand::CompileMenu)->text().toStdString(), "Compile\tCtrl+F9");
    EXPECT_EQ(form->Action(TCommand::UndoMenu)->text().toStdString(), "Undo\tAlt+BkSp");
    EXPECT_EQ(form->Action(TCommand::CompileToolButton)->toolTip().toStdString(), "Compile...");
    EXPECT_FALSE(form->Action(TCommand::RunWithMonitorChipMenu)->isVisible());
    form->Core().Ops.SetLanguage('R');
    EXPECT_EQ(form->Action(TCommand::FileMenu)->text().toStdString(), "Файл");
    EXPECT_EQ(form->Action(TCommand::CompileMenu)->text().toStdString(), "Компилировать\tCtrl+F9");
    EXPECT_EQ(form->Action(TCommand::InterruptVectorsMenu)->text().toStdString(), "Прерывания");
    EXPECT_EQ(form->Action(TCommand::TextObjToolButton)->toolTip().toStdString(), "Объект \"Текст\"");
    // The chip's interrupts are items of the Object menu.
    const auto& items = form->InterruptVectorItems();
    ASSERT_EQ(items.size(), 30u);
    EXPECT_TRUE(items[0]->isVisible());
    EXPECT_FALSE(items[29]->isVisible()) << "the AT90S2313 has fewer interrupts";
    // The debugging layout swaps the menus and tool bars.
    form->Core().AlgorithmTools.ShowDebugToolBar();
    EXPECT_FALSE(form->MainToolBar->isVisible());
    EXPECT_TRUE(form->DebugToolBar->isVisible());
    EXPECT_EQ(form->menuBar()->actions().front()->text().toStdString(), "Отладчик");
    form->Core().AlgorithmTools.ShowMainToolBar();
    EXPECT_EQ(form->menuBar()->actions().front()->text().toStdString(), "Файл");
}

TEST_F(TrelmixFormTest, ATabChangeIsRefusedWhileAFragmentFloats)
{
    const char* chains = R"(
        Y 0 "Head"
        V 5 2 "A"
        F "a"
        V 5 6 "B"
        F "b"
    )";
    auto form = MakeForm();
    form->show();
    Files = {WritePage("Tabs.alp", chains), WritePage("Other.alg", chains)};
    form->Core().Routing.Execute(TCommand::OpenMenu);
    form->Core().Routing.Execute(TCommand::OpenMenu);
    QApplication::processEvents();
    ASSERT_EQ(form->PageTabControl->count(), 2);
    TShellCore& core = form->Core();
    form->PageTabControl->setCurrentIndex(0);
    EXPECT_EQ(core.DB.Current->TabIndex, 0);
    // The chain B copied whole and pasted: it floats.
    Key(*form, Qt::Key_PageDown, Qt::ControlModifier);
    Key(*form, Qt::Key_Up);
    Key(*form, Qt::Key_Down, Qt::ShiftModifier);
    Key(*form, Qt::Key_C, Qt::ControlModifier);
    Key(*form, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(core.Controller.State(), TControllerState::Floating);
    form->PageTabControl->setCurrentIndex(1);
    EXPECT_EQ(form->PageTabControl->currentIndex(), 0);
    EXPECT_EQ(core.DB.Current->TabIndex, 0);
    Key(*form, Qt::Key_Escape);
    form->PageTabControl->setCurrentIndex(1);
    EXPECT_EQ(core.DB.Current->TabIndex, 1);
}

TEST_F(TrelmixFormTest, TheStatusMessageAndItsBox)
{
    auto form = OpenBlink();
    form->Core().UI.SetStatusText(Utf8ToCp1251("Template not found"));
    EXPECT_EQ(form->StatusPanelText(3), "Template not found");
    QTest::mouseDClick(form->statusBar(), Qt::LeftButton);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back(), "Template not found");

    // A message wider than the screen (the no-port reason at start is one)
    // is cut in the bar and leaves the window's size alone.
    const int minimum = form->minimumSizeHint().width();
    const std::string longText(400, 'W');
    form->Core().UI.SetStatusText(longText);
    QApplication::processEvents();
    EXPECT_EQ(form->minimumSizeHint().width(), minimum);
    EXPECT_LE(form->width(), form->screen()->geometry().width());
    QTest::mouseDClick(form->statusBar(), Qt::LeftButton);
    EXPECT_EQ(Boxes.back(), longText) << "the box shows all of it";
}

TEST_F(TrelmixFormTest, ClosingAsksAboutEveryModifiedPage)
{
    auto form = MakeForm();
    form->show();
    Files = {Folder.File("FarCall.alp")};
    form->Core().Routing.Execute(TCommand::OpenMenu);
    TShellCore& core = form->Core();
    for (int tab = 1; tab >= 0; --tab) {
        form->PageTabControl->setCurrentIndex(tab);
        Key(*form, Qt::Key_Down);
        Type(*form, "NOP");
    }
    Boxes.clear();
    Answers = {TModalResult::mrNo, TModalResult::mrCancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(Boxes.size(), 2u);
    Answers = {TModalResult::mrNo, TModalResult::mrNo};
    EXPECT_TRUE(form->close());
    (void)core;
}

// ---------------------------------------------------------------- the dialogs

// Alt+S inserts a setter object through the dialog, which works on the
// edit buffer: the kind the cursor's object left there, or one the chip
// lacks, opens on the first page the chip has, on every chip; Ok stores
// that page's kind.
TEST_F(TrelmixFormTest, AltSOpensTheSetterDialogOnAPageTheChipHas)
{
    std::string lines = "V 2 2 \"Start\"\nF \"NOP\"\n";
    for (int kind = 0; kind < SetterKindCount; ++kind)
        lines += "S kind=" + std::to_string(kind) + "\n";
    const std::string page = WritePage("Setters.alp", lines);
    auto form = MakeForm();
    form->Startup();
    form->show();
    Files = {page};
    form->Core().Routing.Execute(TCommand::OpenMenu);
    QApplication::processEvents();
    TShellCore& core = form->Core();
    TAVRSetterForm& dialog = *form->SetterForm;
    ASSERT_EQ(form->windowTitle(), "Varkoda for AVR - Setters.alp");

    // The cursor onto the setter object of the kind (-1: the field).
    auto cursorOn = [&](int kind) {
        Key(*form, Qt::Key_PageUp, Qt::ControlModifier);
        for (int i = 0; i < 64; ++i) {
            if (kind < 0 ? core.Editor.Cur.ObjType == 'F'
                         : core.Editor.Cur.ObjType == 'S' && core.Editor.Cur.SetterKind == kind)
                return true;
            Key(*form, Qt::Key_Down);
        }
        return false;
    };
    for (const std::string& chip : EveryChipName()) {
        SCOPED_TRACE(chip);
        core.Ops.SetChipName(chip);
        ASSERT_EQ(core.Chip.GetName(), chip);
        int first = -1;
        std::vector<int> lacking = {-1};
        for (int kind = SetterKindCount - 1; kind >= 0; --kind) {
            if (core.Setter.ComponentExists(static_cast<std::uint32_t>(kind)))
                first = kind;
            else
                lacking.push_back(kind);
        }
        ASSERT_GE(first, 0) << "no setter page";
        for (int kind : lacking) {
            SCOPED_TRACE(kind < 0 ? std::string("on the field") : "on " + core.Setter.GetSetterName(static_cast<std::uint32_t>(kind)));
            ASSERT_TRUE(cursorOn(kind));
            const std::int32_t before = core.Editor.Cur.Pos;
            const std::uint16_t buffered = core.Editor.Cur.SetterKind;
            const int expected = core.Setter.ComponentExists(buffered) ? buffered : first;
            int shown = -2;
            WhileShown(dialog, [&] {
                shown = dialog.PageControl->currentIndex();
                EXPECT_TRUE(dialog.PageControl->isTabVisible(shown));
                dialog.OkButton->click();
            });
            Key(*form, Qt::Key_S, Qt::AltModifier);
            EXPECT_EQ(shown, expected);
            // The new object stands after the one the cursor was on, of the
            // page's kind.
            EXPECT_NE(core.Editor.Cur.Pos, before);
            EXPECT_EQ(core.Editor.Cur.ObjType, 'S');
            EXPECT_EQ(core.Editor.Cur.SetterKind, expected);
            EXPECT_TRUE(core.Setter.ComponentExists(core.Editor.Cur.SetterKind));
            // Taken back, so that the page keeps one object of each kind.
            Key(*form, Qt::Key_Backspace, Qt::AltModifier);
        }
    }
}

// Step 6 of the getting-started page, as a user takes it in the main
// window, against what the page says of it in both languages: 20 changed
// into 10 and compiled, then " x" typed after "r17 --" and compiled. The
// status bar says "Template not found"; Backspace puts it right; Alt+Backspace
// would take back the 10 as well and move the cursor there.
TEST_F(TrelmixFormTest, TheGettingStartedStepSixIsWhatTheUserSees)
{
    struct TSeen {
        std::string Status, Cursor;
        std::vector<std::string> Fields;
    };
    auto stepSix = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int presses) {
        // The example as it comes: the compile saves it.
        std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.Path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        auto form = OpenBlink();
        TShellCore& core = form->Core();
        auto to = [&](const char* text) {
            for (int i = 0; i < 40 && Cp1251ToUtf8(core.Editor.Cur.Text) != text; ++i)
                Key(*form, Qt::Key_Down);
            return Cp1251ToUtf8(core.Editor.Cur.Text) == text;
        };
        TSeen seen;
        EXPECT_TRUE(to("20 -> r18"));
        Key(*form, Qt::Key_Home);
        Key(*form, Qt::Key_Delete);
        Key(*form, Qt::Key_Delete);
        Type(*form, "10");
        Key(*form, Qt::Key_F9, Qt::ControlModifier);
        EXPECT_TRUE(to("r17 --"));
        Key(*form, Qt::Key_End);
        Type(*form, " x");
        Key(*form, Qt::Key_F9, Qt::ControlModifier);
        seen.Status = form->StatusPanelText(3).toStdString();
        for (int i = 0; i < presses; ++i)
            Key(*form, key, modifiers);
        // The fields as the page holds them once the cursor has left the
        // one it stands on.
        seen.Cursor = Cp1251ToUtf8(core.Editor.Cur.Text);
        Key(*form, Qt::Key_PageUp, Qt::ControlModifier);
        TPg* current = core.DB.Current;
        TPObj o(&current);
        o.Pos = 0;
        o.Read();
        do {
            if (o.ObjType == 'F')
                seen.Fields.push_back(Cp1251ToUtf8(std::string(o.Text)));
        } while (o.Next());
        return seen;
    };
    auto has = [](const std::vector<std::string>& fields, const char* text) {
        return std::find(fields.begin(), fields.end(), text) != fields.end();
    };
    const TSeen backspace = stepSix(Qt::Key_Backspace, Qt::NoModifier, 2);
    EXPECT_EQ(backspace.Status, "Template not found");
    EXPECT_EQ(backspace.Cursor, "r17 --");
    EXPECT_TRUE(has(backspace.Fields, "r17 --"));
    EXPECT_TRUE(has(backspace.Fields, "10 -> r18"));
    const TSeen undo = stepSix(Qt::Key_Backspace, Qt::AltModifier, 1);
    EXPECT_EQ(undo.Cursor, "20 -> r18");
    EXPECT_TRUE(has(undo.Fields, "r17 --"));
    EXPECT_TRUE(has(undo.Fields, "20 -> r18"));
    EXPECT_FALSE(has(undo.Fields, "10 -> r18"));

    // The page's step 6, a paragraph per line.
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const std::string page = ReadTextFile(TRELMIX_TEST_DATA "/../../data/help/" + std::string(language) + "/start.md");
        const std::size_t from = page.find("## 6."), to = page.find("\n## ", from + 1);
        ASSERT_NE(from, std::string::npos);
        std::string step = page.substr(from, to - from);
        std::replace(step.begin(), step.end(), '\n', ' ');
        const bool english = std::string(language) == "en";
        TAVRMessages messages;
        messages.SetLanguage(english ? 'E' : 'R');
        const std::string status = Cp1251ToUtf8(messages[avTemplateNotFound]);
        if (english)
            EXPECT_EQ(status, backspace.Status);
        const std::size_t undoAt = step.find("Alt+Backspace");
        ASSERT_NE(undoAt, std::string::npos);
        EXPECT_NE(step.find(status), std::string::npos) << status;
        EXPECT_LT(step.find("Backspace"), undoAt) << "Backspace puts it right";
        // What the undo takes back: the field, and the 10 with it.
        for (const std::string& text : {undo.Cursor, std::string("10 -> r18"), std::string("r17 --")})
            EXPECT_NE(step.find("`" + text + "`", undoAt), std::string::npos) << text;
    }
}

TEST_F(TrelmixFormTest, TheDialogsOpenFromTheirCommands)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    // ? / Help (F1): the help window with its contents, in the language.
    Key(*form, Qt::Key_F1);
    EXPECT_TRUE(form->HelpForm->isVisible());
    EXPECT_EQ(form->HelpForm->CurrentPage(), "index.md");
    form->HelpForm->close();
    // View / Templates...: the palette, beside the main window.
    core.Routing.Execute(TCommand::TemplatesMenu);
    EXPECT_TRUE(form->ClicheForm->isVisible());
    form->ClicheForm->close();
    // Search / Find... (Ctrl+F): the search dialog finds "DDRB".
    WhileShown(*form->SearchForm, [&] {
        form->SearchForm->Edit->setText(QStringLiteral("DDRB"));
        form->SearchForm->SearchButton->click();
    });
    Key(*form, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Cp1251ToUtf8(core.Editor.Cur.Text), "r16 -> DDRB");
    // Options / Enviroment Options...: Russian chosen, applied everywhere.
    WhileShown(*form->EnviromentOptionsForm, [&] {
        QComboBox* languages = form->EnviromentOptionsForm->LanguageComboBox;
        languages->setCurrentIndex(1);
        emit languages->activated(1);
        form->EnviromentOptionsForm->OkButton->click();
    });
    core.Routing.Execute(TCommand::EnviromentOptionsMenu);
    EXPECT_EQ(form->Action(TCommand::FileMenu)->text().toStdString(), "Файл");
    EXPECT_EQ(form->SearchForm->SearchButton->text().toStdString(), "Найти");
    EXPECT_EQ(core.Operations.Language(), 'R');
    // Options / Project Options...: the dialog on its chip page.
    WhileShown(*form->ProjectOptionsForm, [&] { form->ProjectOptionsForm->ChipCancelButton->click(); });
    core.Routing.Execute(TCommand::ProjectOptionsMenu);
    EXPECT_EQ(core.Chip.GetName(), "AT90S2313");
}

TEST_F(TrelmixFormTest, ACompileWithoutAChipAsksForOne)
{
    auto form = NewProject();
    TShellCore& core = form->Core();
    ASSERT_EQ(core.Chip.GetName(), "");
    WhileShown(*form->ProjectOptionsForm, [&] {
        QComboBox* chips = form->ProjectOptionsForm->ChipComboBox;
        const int at = chips->findText(QStringLiteral("AT90S2313"));
        ASSERT_GE(at, 0);
        chips->setCurrentIndex(at);
        emit chips->activated(at);
        form->ProjectOptionsForm->ChipOkButton->click();
    });
    Files = {Folder.File("New")};
    Key(*form, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(core.Chip.GetName(), "AT90S2313");
    ASSERT_FALSE(Boxes.empty());
    EXPECT_THAT(Boxes.back(), ::testing::StartsWith("Compiled succeful."));
    EXPECT_TRUE(std::filesystem::exists(Folder.File("New.alp")));
    EXPECT_TRUE(std::filesystem::exists(Folder.File("New.hex")));
    EXPECT_TRUE(std::filesystem::exists(Folder.File("New.bld")));
}

// ---------------------------------------------------------------- printing

TEST_F(TrelmixFormTest, PrintedIntoAPdfFileWithThePagesTextsInPlace)
{
    if (!HaveProgram("pdftotext") || !HaveProgram("pdftoppm"))
        GTEST_SKIP() << "poppler-utils is not installed";
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    // What the screen shows, from the view's first column and row.
    TSpyCanvas screen(800, 600, 96);
    screen.SetFont(form->AlgorithmPanel->Canvas().Font());
    ICanvas* painter = core.WObj.Canvas;
    core.WObj.Canvas = &screen;
    core.Editor.Paint(false);
    core.WObj.Canvas = painter;

    const std::string pdf = ArtefactPath("Print.pdf").toStdString();
    std::filesystem::remove(pdf);
    form->PrinterImpl.OutputFile = QString::fromStdString(pdf);
    form->Core().Routing.Execute(TCommand::ToPrinterMenu);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(PdfToPng(pdf, ArtefactPath("Print.png").toStdString(), 72));

    // Every word of every text, at the printer's scale (points: 72 an inch
    // of 96 screen pixels), from the place of the first one. The grid
    // scales exactly; within a text the printer's characters advance by
    // 0.6 of the 9-point font.
    const std::vector<TPdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.empty());
    const double scale = 72.0 / 96.0;
    const TSpyCanvas::TText& first = screen.Texts.front();
    double originX = 0, originY = 0;
    bool found = false;
    int matched = 0, expected = 0;
    for (const TSpyCanvas::TText& t : screen.Texts) {
        const std::string text = Cp1251ToUtf8(t.Text);
        std::size_t from = 0;
        while (from < text.size()) {
            while (from < text.size() && text[from] == ' ')
                ++from;
            if (from >= text.size())
                break;
            std::size_t to = text.find(' ', from);
            if (to == std::string::npos)
                to = text.size();
            const std::string word = text.substr(from, to - from);
            const double x = t.X * scale + static_cast<double>(from) * 0.6 * 9;
            const double y = t.Y * scale;
            ++expected;
            if (!found) {
                for (const TPdfWord& w : words)
                    if (w.Text == word) {
                        originX = w.XMin - x;
                        originY = w.YMin - y;
                        found = true;
                        break;
                    }
            }
            bool here = false;
            for (const TPdfWord& w : words)
                if (w.Text == word && std::abs(w.XMin - originX - x) < 2.0 && std::abs(w.YMin - originY - y) < 3.0)
                    here = true;
            if (here)
                ++matched;
            else
                ADD_FAILURE() << "\"" << word << "\" is not at (" << x << ", " << y << ")";
            from = to;
        }
    }
    (void)first;
    EXPECT_TRUE(found);
    EXPECT_EQ(matched, expected) << "every word of the page in its place";
    EXPECT_GT(expected, 20);
}

// ---------------------------------------------------------------- pictures

TEST_F(TrelmixFormTest, PicturesOfBothLayoutsInBothLanguages)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    Key(*form, Qt::Key_Down);
    Key(*form, Qt::Key_Down);
    Key(*form, Qt::Key_Down);
    Picture(*form, "MainWindow-en-edit.png");
    Key(*form, Qt::Key_F12);
    Picture(*form, "MainWindow-en-data.png");
    Key(*form, Qt::Key_F12);
    core.AlgorithmTools.ShowDebugToolBar();
    Picture(*form, "MainWindow-en-debug.png");
    core.AlgorithmTools.ShowMainToolBar();
    core.Ops.SetLanguage('R');
    core.Controller.UpdateCommands();
    Picture(*form, "MainWindow-ru-edit.png");
    core.AlgorithmTools.ShowDebugToolBar();
    Picture(*form, "MainWindow-ru-debug.png");
    core.AlgorithmTools.ShowMainToolBar();
    // The Object menu open, in Russian.
    QMenu* menu = form->Action(TCommand::ObjectMenu)->menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(form->mapToGlobal(QPoint(200, 30)));
    QApplication::processEvents();
    menu->grab().save(ArtefactPath("MainWindow-ru-object-menu.png"));
    menu->hide();
    // Without a project.
    Answers = {TModalResult::mrYes};
    core.Controller.CloseProject();
    Picture(*form, "MainWindow-ru-noproject.png");
}

// Debugging in the main window: F9 opens the simulator windows, a stop
// point set with F5 stops a run driven by the window's timer (one batch
// per event), F7 steps and the processor window shows what changed, Reset
// and Close; pictures of the debugging layout in both languages.
TEST_F(TrelmixFormTest, DebugsTheBlinkerWithTheSimulatorWindows)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    TProcessorForm& processor = form->SimulatorForms->Form<TProcessorForm>("ProcessorForm");
    auto row = [&](const char* name) {
        for (int i = 0; i < processor.Table->Count(); ++i)
            if (processor.Table->GetTrimmedName(i) == name)
                return i;
        return -1;
    };
    Key(*form, Qt::Key_F9);
    ASSERT_TRUE(core.Debug.Active());
    // The example's layout file opens the processor window with the
    // working registers and port B.
    EXPECT_TRUE(processor.isVisible());
    EXPECT_TRUE(form->SimulatorForms->Form<TWorkingRegistersForm>("WorkingRegistersForm").isVisible());
    EXPECT_TRUE(form->SimulatorForms->Form<TPortForm>("PortBForm").isVisible());
    auto item = [&](const char* caption) {
        for (QAction* a : form->SimulatorItems())
            if (a->text() == caption)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(item("Processor"), nullptr);
    EXPECT_TRUE(item("Processor")->isEnabled());
    // The register, map and watch windows open from their items.
    for (const char* caption : {"Working Registers", "SRAM Map", "Pgm Map", "I/O Map", "EEPROM Map", "SRAM Watch",
             "EEPROM Watch", "Labels"}) {
        QAction* a = item(caption);
        ASSERT_NE(a, nullptr) << caption;
        EXPECT_TRUE(a->isEnabled()) << caption;
    }
    item("Working Registers")->trigger();
    EXPECT_TRUE(form->SimulatorForms->Form<TWorkingRegistersForm>("WorkingRegistersForm").isVisible());
    item("Labels")->trigger();
    EXPECT_TRUE(form->SimulatorForms->Form<TWatchForm>("PgmWatchForm").isVisible());
    // The ports the chip has are shown and open their windows; those it
    // lacks are hidden. The pins window opens from its item.
    EXPECT_TRUE(item("Port B")->isVisible());
    EXPECT_FALSE(item("Port A")->isVisible());
    item("Port B")->trigger();
    EXPECT_TRUE(form->SimulatorForms->Form<TPortForm>("PortBForm").isVisible());
    ASSERT_TRUE(item("Pins")->isEnabled());
    item("Pins")->trigger();
    EXPECT_TRUE(form->SimulatorForms->Form<TPinsForm>("PinsForm").isVisible());
    item("Processor")->trigger();
    ASSERT_TRUE(processor.isVisible());
    EXPECT_EQ(processor.Table->GetValue(row("Program counter")), 0);

    // A stop point on "r19 ^ r16" (the first field after "Loop").
    for (int i = 0; i < 10; ++i)
        Key(*form, Qt::Key_Down);
    const std::int32_t target = core.Editor.Cur.Pos;
    {
        TPObj o(&core.DB.Current);
        o.Pos = target;
        o.Read();
        ASSERT_EQ(std::string(o.Text), "r19 ^ r16");
    }
    Key(*form, Qt::Key_F5);
    ASSERT_TRUE(TPObj(&core.DB.Current).IsBreakPointAt(target)) << "no stop point set";
    Key(*form, Qt::Key_F9);
    EXPECT_TRUE(core.Debug.Running() || core.Editor.ExePos == target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.Debug.Running(); }, 20000));
    EXPECT_EQ(core.Editor.ExePos, target);
    EXPECT_FALSE(form->RunTimer.isActive());
    const std::int64_t pc = processor.Table->GetValue(row("Program counter"));
    const std::uint8_t r19 = core.Model.SRAM.Data[19];
    // F7: "r19 ^ r16" runs; the counter and r19 changed.
    Key(*form, Qt::Key_F7);
    EXPECT_EQ(processor.Table->GetValue(row("Program counter")), pc + 1);
    EXPECT_EQ(core.Model.SRAM.Data[19], r19 ^ core.Model.SRAM.Data[16]);
    Picture(*form, "Debug-en-main.png");
    processor.grab().save(ArtefactPath("Debug-en-processor.png"));
    core.Ops.SetLanguage('R');
    core.Controller.UpdateCommands();
    Picture(*form, "Debug-ru-main.png");
    processor.grab().save(ArtefactPath("Debug-ru-processor.png"));
    core.Ops.SetLanguage('E');

    // Reset: address 0 again; Close: the windows close.
    Key(*form, Qt::Key_F10);
    EXPECT_EQ(processor.Table->GetValue(row("Program counter")), 0);
    form->Action(TCommand::CloseDebugMenu)->trigger();
    EXPECT_FALSE(processor.isVisible());
    EXPECT_FALSE(core.Debug.Active());
    EXPECT_TRUE(core.Operations.Layouts.Processor->Showed) << "open when the simulator closed";
}

// Debugging one chip, then others with other peripherals: each start of
// the simulator makes the chip's models afresh, and every window of a
// model shows the new chip's (its availability and its rows are the new
// model's) and runs on them; no window keeps one of the chip before.
TEST_F(TrelmixFormTest, EachChipsDebuggingShowsTheModelsOfThatChip)
{
    auto form = NewProject();
    TShellCore& core = form->Core();
    Files = {Folder.File("New")};
    const char* const modelWindows[] = {"PortAForm", "PortBForm", "PortCForm", "PortDForm", "Timer0Form",
        "Timer1Form", "Timer2Form", "EEPROMControlForm", "WatchDogTimerForm", "PinsForm", "SPIForm",
        "ProcessTimeForm"};
    struct TChipCase {
        const char* Chip;
        bool PortA;
    };
    const TChipCase chips[] = {{"ATmega163", true}, {"AT90S1200", false}, {"AT90S8515", true}};
    std::vector<const TPeripheralModel*> previous;
    for (const TChipCase& c : chips) {
        SCOPED_TRACE(c.Chip);
        WhileShown(*form->ProjectOptionsForm, [&] {
            QComboBox* list = form->ProjectOptionsForm->ChipComboBox;
            const int at = list->findText(QString::fromLatin1(c.Chip));
            ASSERT_GE(at, 0);
            list->setCurrentIndex(at);
            emit list->activated(at);
            form->ProjectOptionsForm->ChipOkButton->click();
        });
        core.Routing.Execute(TCommand::ProjectOptionsMenu);
        ASSERT_EQ(core.Chip.GetName(), c.Chip);
        Key(*form, Qt::Key_F9, Qt::ControlModifier);
        Key(*form, Qt::Key_F9);
        ASSERT_TRUE(core.Debug.Active());
        if (core.Debug.Running()) {
            Key(*form, Qt::Key_F2);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !core.Debug.Running(); }, 20000));
        }
        // None of the models is one of the chip before.
        for (const auto& m : core.SimModels.All())
            EXPECT_EQ(std::find(previous.begin(), previous.end(), m.get()), previous.end());
        previous.clear();
        for (const auto& m : core.SimModels.All())
            previous.push_back(m.get());
        const TPeripheralModel& portA = *DebugWindowInfo(DebugWindowNamed("PortAForm")).Model(core.SimModels);
        EXPECT_EQ(portA.Available, c.PortA);
        for (const char* name : modelWindows) {
            SCOPED_TRACE(name);
            TBaseForm& window = form->SimulatorForms->Form<TBaseForm>(name);
            const TPeripheralModel& model = *DebugWindowInfo(DebugWindowNamed(name)).Model(core.SimModels);
            // The process time window is there on every chip.
            if (std::string_view(name) != "ProcessTimeForm")
                EXPECT_EQ(window.Available, model.Available);
            if (window.Available)
                window.ShowWindow();
        }
        TPinsForm& pins = form->SimulatorForms->Form<TPinsForm>("PinsForm");
        const auto shownPins = std::count_if(
            pins.LevelBoxes.begin(), pins.LevelBoxes.end(), [](const QCheckBox* b) { return !b->isHidden(); });
        EXPECT_EQ(shownPins, core.SimModels.Get<TPinModel>().Count());
        // Steps and a reset refresh every open window from its model.
        Key(*form, Qt::Key_F7);
        Key(*form, Qt::Key_F7);
        Key(*form, Qt::Key_F10);
        pins.grab().save(ArtefactPath(QStringLiteral("ChipChange-pins-%1.png").arg(QString::fromLatin1(c.Chip))));
        form->Action(TCommand::CloseDebugMenu)->trigger();
        ASSERT_FALSE(core.Debug.Active());
    }
}

TEST_F(TrelmixFormTest, ClosingTheMainWindowDuringARunEndsTheRunAndTheDebugging)
{
    auto form = OpenBlink();
    TShellCore& core = form->Core();
    Key(*form, Qt::Key_F9);
    ASSERT_TRUE(core.Debug.Active());
    Key(*form, Qt::Key_F9);
    ASSERT_TRUE(core.Debug.Running()) << "nothing stops the blinker";
    // Batches run while the events are processed: the window answers.
    std::int64_t cycles = core.Debug.Machine.CPU.CycleCounter;
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.Debug.Machine.CPU.CycleCounter > cycles + 100000; }, 20000));
    // F2 stops the run at the end of a batch; F9 runs on.
    Key(*form, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.Debug.Running(); }, 20000));
    EXPECT_FALSE(form->RunTimer.isActive());
    EXPECT_TRUE(form->Action(TCommand::RunDebugToolButton)->isEnabled());
    EXPECT_FALSE(form->Action(TCommand::StopDebugToolButton)->isEnabled());
    Key(*form, Qt::Key_F9);
    cycles = core.Debug.Machine.CPU.CycleCounter;
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.Debug.Machine.CPU.CycleCounter > cycles + 100000; }, 20000));
    EXPECT_TRUE(core.Debug.Running());
    // Closing ends the run and the debugging; the window stays until it
    // is closed again.
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(core.Debug.Running());
    EXPECT_FALSE(core.Debug.Active());
    EXPECT_FALSE(form->RunTimer.isActive());
    EXPECT_EQ(core.Controller.State(), TControllerState::Editing);
    EXPECT_TRUE(form->MainToolBar->isVisibleTo(form.get()));
    EXPECT_TRUE(form->close());
    form.reset();
    QApplication::processEvents();
}

// The simulator items of the debugging View menu, as the window table
// orders them: the tree, and what the blinker's chip shows of it.
TEST_F(TrelmixFormTest, TheViewMenusSimulatorItemsFollowTheWindowTable)
{
    auto form = OpenBlink();
    QMenu* view = form->Action(TCommand::DebugViewMenu)->menu();
    ASSERT_NE(view, nullptr);
    auto tree = [&](bool visibleOnly) {
        QStringList items;
        bool simulator = false;
        for (QAction* a : view->actions()) {
            if (a->text() == "Processor")
                simulator = true;
            if (!simulator || (visibleOnly && !a->isVisible()))
                continue;
            if (!a->menu()) {
                items << a->text();
                continue;
            }
            QStringList leaves;
            for (QAction* leaf : a->menu()->actions())
                if (!visibleOnly || leaf->isVisible())
                    leaves << leaf->text();
            items << a->text() + " {" + leaves.join(", ") + "}";
        }
        return items;
    };
    EXPECT_EQ(tree(false),
        (QStringList{"Processor", "Working Registers",
            "I/O Registers {I/O Map, Port A, Port B, Port C, Port D, Port E, Port F}",
            "EEPROM {EEPROM Map, EEPROM Watch, EEPROM Control}", "SRAM {SRAM Map, SRAM Watch}", "Pgm {Pgm Map, Labels}",
            "Timers {Timer 0, Timer 1, Timer 2, Watchdog Timer}", "Interrupts {All Interrupts, External Interrupts}",
            "Pins", "Analog Comparator", "AD Convertor", "SPI", "UART", "UARTs {UART0, UART1}", "Process Time"}));
    Key(*form, Qt::Key_F9);
    ASSERT_TRUE(form->Core().Debug.Active());
    // The AT90S2313: ports B and D, timers 0 and 1, one UART, no ADC and
    // no SPI.
    EXPECT_EQ(tree(true),
        (QStringList{"Processor", "Working Registers", "I/O Registers {I/O Map, Port B, Port D}",
            "EEPROM {EEPROM Map, EEPROM Watch, EEPROM Control}", "SRAM {SRAM Map, SRAM Watch}", "Pgm {Pgm Map, Labels}",
            "Timers {Timer 0, Timer 1, Watchdog Timer}", "Interrupts {All Interrupts, External Interrupts}", "Pins",
            "Analog Comparator", "UART", "Process Time"}));
    view->popup(QPoint(0, 0));
    QApplication::processEvents();
    view->grab().save(ArtefactPath("MainWindow-debug-view-menu.png"));
    view->hide();
}

// What a new user opens first: every example project opens through File /
// Open with its chip and no message, and compiles with no message but the
// success box. The pictures show how each page looks.
TEST_F(TrelmixFormTest, EveryExampleOpensAndCompiles)
{
    for (const std::string& name : ExampleNames()) {
        SCOPED_TRACE(name);
        const TExample example = ReadExample(name);
        std::filesystem::copy(ExamplesFolder() + "/" + name, Folder.File(name),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // Fresh settings: no project recorded to open again at start-up.
        Settings = TMemorySettings();
        Settings.WriteInteger("Software\\Varkoda\\General\\", "Type of output file", 1);
        auto form = MakeForm();
        form->Startup();
        form->resize(800, 600);
        form->show();
        Files = {Folder.File(name + "/" + name + ".alp")};
        form->Core().Routing.Execute(TCommand::OpenMenu);
        QApplication::processEvents();
        ASSERT_TRUE(Boxes.empty()) << Boxes.front();
        ASSERT_EQ(form->StatusPanelText(2).toStdString(), example.Chip);
        Picture(*form, ("MainWindow-example-" + name + ".png").c_str());
        form->Core().Routing.Execute(TCommand::CompileMenu);
        QApplication::processEvents();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_THAT(Boxes.front(), ::testing::StartsWith("Compiled succeful.\r\r\nProgram size: "));
        EXPECT_TRUE(std::filesystem::exists(Folder.File(name + "/" + name + ".hex")));
        Boxes.clear();
        EXPECT_TRUE(form->close());
    }
}

} // namespace
