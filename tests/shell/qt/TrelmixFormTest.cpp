// The main window under the offscreen platform.
#include "support/qt/QtTestApp.h"

#include "platform/MemorySettings.h"
#include "shell/ShellCore.h"
#include "shell/qt/AlgorithmPanel.h"
#include "shell/qt/_TrelmixForm.h"
#include "support/PageBuilder.h"
#include "support/Examples.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>

#include <filesystem>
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
    std::filesystem::copy(ExamplesFolder() + "/Blink", Folder.Path(), std::filesystem::copy_options::recursive);
    const std::string project = Folder.File("Blink.alp");
    Settings.WriteInteger("Software\\Varkoda\\General\\", "Type of output file", 1);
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
    form.Startup();
    form.show();
    form.Core().Routing.Execute(TCommand::OpenMenu);
    QApplication::processEvents();
    form.grab().save(ArtefactPath("MainWindow-en-edit.png"));
    QTest::keyClick(form.AlgorithmPanel->PaintBox(), Qt::Key_F9, Qt::ControlModifier);
    QApplication::processEvents();
    for (auto& b : boxes) std::printf("box: %s\n", b.c_str());
    for (auto& f : std::filesystem::directory_iterator(Folder.Path())) std::printf("%s\n", f.path().c_str());
}

} // namespace
