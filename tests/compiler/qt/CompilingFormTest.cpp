// The compiling progress window under the offscreen platform, driven by a
// real compile: its steps, its place over the page area, and that it is
// application-modal while shown, so that no input reaches the environment. A picture of it at 50 %
// is kept as artefacts/CompilingForm.png.

#include "compiler/qt/_CompilingForm.h"

#include "support/CompilerRig.h"
#include "support/qt/QtTestApp.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

struct TSpy : ICompileProgress {
    explicit TSpy(TCompilingForm& form) : Form(form) {}
    void Start() override
    {
        Form.Start();
        Record();
    }
    void HalfDone() override
    {
        Form.HalfDone();
        Record();
        Form.grab().save(ArtefactPath("CompilingForm.png"));
    }
    void Finish() override
    {
        Form.Finish();
        Record();
    }
    void Record()
    {
        Values.push_back(Form.ProgressBar->value());
        Visible.push_back(Form.isVisible());
        Modal.push_back(QApplication::activeModalWidget() == &Form);
    }
    TCompilingForm& Form;
    std::vector<int> Values;
    std::vector<bool> Visible;
    std::vector<bool> Modal;
};

} // namespace

TEST(CompilingForm, ShowsTheCompileAndBlocksInput)
{
    EnsureApp();
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 800, 600);
    QWidget pageArea(&mainWindow);
    pageArea.setGeometry(10, 40, 600, 400);
    mainWindow.show();

    TCompilingForm form(&pageArea);
    EXPECT_EQ(form.Label1->text(), "Compiling...");
    EXPECT_EQ(form.windowTitle(), "Varkoda");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);

    TCompilerRig rig("AT90S2313");
    ASSERT_TRUE(rig.Loaded());
    TSpy spy(form);
    rig.Compiler.SetProgress(&spy);
    rig.SetProject("V 2 2 \"Top\"\nF \"NOP\"\nJ to=\"Top\"\n");
    ASSERT_EQ(rig.Run(), "");

    EXPECT_EQ(spy.Values, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(spy.Visible, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(spy.Modal, (std::vector<bool>{true, true, false}));

    // Centred over the page area.
    const QPoint area = pageArea.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(form.x(), area.x() + (600 - form.width()) / 2);
    EXPECT_EQ(form.y(), area.y() + (400 - form.height()) / 2);

    // Finish on a hidden window (a compile that returns at once) closes
    // nothing and shows nothing.
    form.Finish();
    EXPECT_FALSE(form.isVisible());
}
