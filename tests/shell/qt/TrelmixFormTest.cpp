// The main window under the offscreen platform.
#include "support/qt/QtTestApp.h"

#include "platform/MemorySettings.h"
#include "shell/ShellCore.h"
#include "shell/qt/AlgorithmPanel.h"
#include "shell/qt/_TrelmixForm.h"
#include "support/PageBuilder.h"
#include "support/ShellRig.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TApp {
    TApp() { EnsureApp(); }
};

class TrelmixFormTest : public ::testing::Test, public TApp {
protected:
    TMemorySettings Settings;
    TTempDir Folder;
};

TEST_F(TrelmixFormTest, Screenshot)
{
    TShellRig pages;
    const std::string project = pages.Page("blink.alp", R"(
        Y 0 "Blinks a LED on port B"
        T "r16 = 1"
        V 5 3 "Start"
        F "r16 -> PORTB"
        F "NOP"
        C "r16 = 0" path=3,0,0,-2 to="Start"
        J path=-2,0,0,-4 to="Start"
    )");
    TTrelmixForm form(Settings);
    form.FileDialogHook = [&](TFileDialog, std::string& name) {
        name = project;
        return true;
    };
    std::vector<std::string> boxes;
    form.Services().Answer = [&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
        boxes.push_back(text);
        return TModalResult::mrOk;
    };
    form.resize(900, 600);
    form.show();
    form.Core().Routing.Execute(TCommand::OpenMenu);
    form.AlgorithmPanel->Refresh();
    QApplication::processEvents();
    form.grab().save(ArtefactPath("MainWindow-en-edit.png"));
    for (auto& b : boxes) std::printf("box: %s\n", b.c_str());
}

} // namespace
