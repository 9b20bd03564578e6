// The main window's programming window on the simulated port: Run with
// Chip's hand-off programs the chip; with the monitor, the debugger goes on
// only after a run that succeeded or was skipped; the window follows the
// main window's language. Without a port the chip commands say why in the
// status bar, from the menu and the tool bar alike.

#include "support/qt/QtTestApp.h"

#include "platform/MemorySettings.h"
#include "programmer/ProgrammingRun.h"
#include "programmer/qt/_ProgrammerForm.h"
#include "shell/ShellCore.h"
#include "shell/qt/_TrelmixForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QGroupBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ProgrammerWindow : ::testing::Test, TQtApp {
    ProgrammerWindow()
    {
        ::setenv("TRELMIX_PARPORT", "simulated", 1);
        Form = std::make_unique<TTrelmixForm>(Settings);
        ::unsetenv("TRELMIX_PARPORT");
        Form->Services().Answer = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TModalResult::mrOk; };
        Core().Operations.SetChipName("AT90S2313");
        TPgm& pgm = Core().Model.Pgm;
        for (std::int32_t i = 0; i < 20; ++i)
            pgm.Words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0x1000 + i);
        pgm.Highest = 19;
    }
    TShellCore& Core() { return Form->Core(); }
    TProgrammerForm& Window() { return *Form->ProgrammerForm; }
    // Runs the programmer's operation; the user's work while the window is
    // shown; whether the operation went on.
    bool Run(bool withMonitor, const std::function<void()>& user)
    {
        WhileShown(Window(), user);
        try {
            Core().Operations.RunProgrammer(withMonitor);
        } catch (const EAbort&) {
            return false;
        }
        return true;
    }
    void Start()
    {
        QTest::mouseClick(Window().StartButton, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Window().HasOutcome; }, 60000));
    }

    TMemorySettings Settings;
    std::unique_ptr<TTrelmixForm> Form;
};

TEST_F(ProgrammerWindow, RunWithChipProgramsTheChipOnTheCable)
{
    ASSERT_TRUE(Core().Operations.CanProgramChip());
    EXPECT_TRUE(Run(false, [&] { Start(); }));
    EXPECT_EQ(Window().LastOutcome, TRunOutcome::Succeeded);
    EXPECT_EQ(Core().Programmer.SimulatedChip()->Flash[19], 0x1013);
    EXPECT_FALSE(Window().SkipButton->isVisible());
}

TEST_F(ProgrammerWindow, WithTheMonitorTheDebuggerGoesOnOnlyAfterASuccessOrASkip)
{
    EXPECT_TRUE(Run(true, [&] { Start(); }));
    EXPECT_TRUE(Run(true, [&] { QTest::mouseClick(Window().SkipButton, Qt::LeftButton); }));
    EXPECT_FALSE(Run(true, [&] { QTest::mouseClick(Window().CancelButton, Qt::LeftButton); })) << "closed";
    Core().Programmer.SimulatedChip()->Present = false;
    EXPECT_FALSE(Run(true, [&] { Start(); })) << "failed";
    EXPECT_EQ(Window().LastOutcome, TRunOutcome::Failed);
}

// On the way to a debugging session a programming that succeeded needs no
// box: its outcome stands whole in the status bar and stays there as the
// debugging starts; a failure keeps its box, and so does the programmer's
// own run. At the end the progress shows the last step done, not at 0%.
TEST_F(ProgrammerWindow, WithTheMonitorASuccessGoesToTheStatusBarAndAFailureKeepsItsBox)
{
    std::vector<std::pair<std::string, TMsgDlgType>> boxes;
    int progressAtTheBox = -1;
    bool kept = false;
    Form->Services().Answer = [&](const std::string& text, TMsgDlgType type, TMsgDlgButtons) {
        boxes.emplace_back(text, type);
        progressAtTheBox = Window().ProgressBar->value();
        if (type == TMsgDlgType::mtInformation && !kept)
            kept = KeepPicture(Window(), "ProgrammerWindow-at-the-outcome.png");
        return TModalResult::mrOk;
    };
    std::vector<std::string> status;
    Form->Services().OnStatusText = [&, shown = Form->Services().OnStatusText](const QString& text) {
        status.push_back(text.toStdString());
        if (shown)
            shown(text);
    };

    // The programmer's own run: the box, whole, over the window showing
    // its last step done.
    EXPECT_TRUE(Run(false, [&] { Start(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, TMsgDlgType::mtInformation);
    const std::string outcome = boxes[0].first;
    EXPECT_EQ(outcome.rfind("Chip programmed and verified: 20 program words, 0 EEPROM bytes", 0), 0u) << outcome;
    EXPECT_EQ(progressAtTheBox, 100);
    EXPECT_EQ(Window().ProgressGroupBox->title().toStdString(), "Writing to EEPROM");
    EXPECT_TRUE(kept);

    // With the monitor: no box, the same outcome on the status bar's line,
    // kept for the debugging's start.
    boxes.clear();
    EXPECT_TRUE(Run(true, [&] { Start(); }));
    EXPECT_EQ(Window().LastOutcome, TRunOutcome::Succeeded);
    EXPECT_TRUE(boxes.empty()) << boxes.front().first;
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), TProgrammingRun::StatusLine(outcome));
    EXPECT_EQ(Window().ProgressBar->value(), 100);
    EXPECT_EQ(Core().Operations.MonitorStartStatus, TProgrammingRun::StatusLine(outcome));
    Core().Operations.MonitorStartStatus.clear();

    // Skipped: nothing to tell.
    EXPECT_TRUE(Run(true, [&] { QTest::mouseClick(Window().SkipButton, Qt::LeftButton); }));
    EXPECT_EQ(Core().Operations.MonitorStartStatus, "");

    // A failure with the monitor keeps its box.
    Core().Programmer.SimulatedChip()->Present = false;
    EXPECT_FALSE(Run(true, [&] { Start(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, TMsgDlgType::mtError);
}

TEST_F(ProgrammerWindow, FollowsTheMainWindowsLanguage)
{
    Core().Operations.SetLanguage('R');
    EXPECT_EQ(Window().StartButton->text(), QString::fromUtf8("Старт"));
    // The captions as they stand, the label's typo included.
    EXPECT_EQ(Window().PageControl->tabText(TProgrammerForm::tabLockBits).toStdString(), "Блокирующие биты");
    EXPECT_EQ(Window().WriteLockBitsCheckBox->text().toStdString(), "Запись блокирующих битов");
    EXPECT_EQ(Window().WriteFuseBitsCheckBox->text().toStdString(), "Запись fuse битов");
    EXPECT_EQ(Window().MemoryLockLabel->text().toStdString(), "Бокировка программы");
    Core().Operations.SetLanguage('E');
    EXPECT_EQ(Window().StartButton->text(), "Start");
    EXPECT_EQ(Window().PageControl->tabText(TProgrammerForm::tabLockBits).toStdString(), "Lock bits");
    EXPECT_EQ(Window().WriteLockBitsCheckBox->text().toStdString(), "Write lock bits");
    EXPECT_EQ(Window().WriteFuseBitsCheckBox->text().toStdString(), "Write fuse bits");
}

TEST(ProgrammerWindowWithoutAPort, TheChipCommandsSayWhyInTheStatusBar)
{
    TQtApp app;
    TMemorySettings settings;
    ::setenv("TRELMIX_PARPORT", "/dev/parport-not-here", 1);
    TTrelmixForm form(settings);
    ::unsetenv("TRELMIX_PARPORT");
    form.resize(1200, 600); // every tool button on the bar
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString why = "Can not open the parallel port /dev/parport-not-here: No such file or directory. The chip commands "
                        "need the parallel port: choose one with the setting \"Port Device\" or TRELMIX_PARPORT=simulated";
    QAction* item = form.findChild<QAction*>("ResetChipMenu");
    QAction* button = form.findChild<QAction*>("RunWithChipToolButton");
    ASSERT_TRUE(item && button);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(item->statusTip(), why);

    // The pointer on the disabled tool button.
    QWidget* tool = form.findChild<QToolBar*>("MainToolBar")->widgetForAction(button);
    ASSERT_TRUE(tool && tool->isVisible());
    EXPECT_EQ(tool->statusTip(), why);
    QTest::mouseMove(tool, tool->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.statusBar()->currentMessage() == why; }, 10000))
        << form.statusBar()->currentMessage().toStdString();
    form.statusBar()->clearMessage();

    // The pointer on the disabled menu item.
    auto* menu = qobject_cast<QMenu*>(item->parent());
    ASSERT_NE(menu, nullptr);
    // Without a project the menu itself is disabled, as at start-up; it is
    // enabled as a project would enable it, to reach the item inside.
    menu->menuAction()->setEnabled(true);
    form.menuBar()->setActiveAction(menu->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 10000));
    const QPoint at = menu->actionGeometry(item).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(menu->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.statusBar()->currentMessage() == why; }, 10000))
        << form.statusBar()->currentMessage().toStdString();
}

} // namespace
