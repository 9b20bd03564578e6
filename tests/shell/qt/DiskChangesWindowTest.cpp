// The main window under the offscreen platform when another program has
// saved the page it shows: the question is a real box, in both languages,
// and No keeps the other's file; the exit with a layout file and a
// settings file that can not be written shows one box naming both.
#include "support/qt/QtTestApp.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/MemorySettings.h"
#include "platform/qt/QtSettings.h"
#include "shell/ShellCore.h"
#include "shell/ShellSettings.h"
#include "shell/qt/AlgorithmPanel.h"
#include "shell/qt/_TrelmixForm.h"
#include "support/Examples.h"
#include "support/ModelFixture.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

struct TSeenBox {
    std::string Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    std::vector<std::string> Buttons;
};

// Answers the next message box with the button once it shows, and tells
// what it showed; its picture is kept.
void AnswerNextBox(QMessageBox::StandardButton button, TSeenBox& seen, const QString& picture)
{
    QTimer::singleShot(0, [button, &seen, picture] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            AnswerNextBox(button, seen, picture);
            return;
        }
        seen.Title = box->windowTitle().toStdString();
        seen.Text = box->text().toStdString();
        seen.Icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen.Buttons.push_back(b->text().toStdString());
        KeepPicture(*box, picture);
        box->button(button)->click();
    });
}

class DiskChangesWindow : public ::testing::TestWithParam<char>, public TQtApp {
protected:
    DiskChangesWindow()
    {
        fs::copy(ExamplesFolder() + "/Blink", Folder.File("project"), fs::copy_options::recursive);
    }

    // boxes: the boxes are answered with OK and recorded there instead of
    // shown.
    std::unique_ptr<TTrelmixForm> OpenBlink(ISettings& settings, std::vector<std::string>* boxes = nullptr)
    {
        auto form = std::make_unique<TTrelmixForm>(settings);
        MarkPortAdviceShown(settings, form->Core().Programmer.Device());
        if (boxes)
            form->Services().Answer = [boxes](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
                boxes->push_back(Cp1251ToUtf8(text));
                return TModalResult::mrOk;
            };
        form->FileDialogHook = [this](TFileDialog, std::string& name) {
            name = Folder.File("project/Blink.alp");
            return true;
        };
        form->Startup();
        form->show();
        form->Core().Routing.Execute(TCommand::OpenMenu);
        QApplication::processEvents();
        return form;
    }

    TTempDir Folder;
};

} // namespace

TEST_P(DiskChangesWindow, ThePageAnotherProgramSavedIsKeptOnNoAndOverwrittenOnYes)
{
    const char language = GetParam();
    TMemorySettings settings;
    auto form = OpenBlink(settings);
    const std::string file = Folder.File("project/Blink.alp");
    ASSERT_EQ(form->Core().DB.PageFileName(0), file);
    form->Core().Ops.SetLanguage(language);
    QTest::keyClicks(form->AlgorithmPanel->PaintBox(), QStringLiteral("x"));
    QApplication::processEvents();
    ASSERT_TRUE(form->Core().DB.Modified());

    // Another document store reads the page and saves it.
    TModelFixture other;
    TDB db(other.Ctx);
    db.OpenFile(file);
    db.Current->SaveToFile("Another program");
    const std::string theirs = ReadTextFile(file);

    const std::string text =
        language == 'R' ? "Файл \"" + file + "\" изменён на диске после того, как был прочитан.\r\nПерезаписать его?"
                        : "The file \"" + file + "\" has been changed on disk since it was read.\r\nOverwrite it?";
    const std::vector<std::string> buttons =
        language == 'R' ? std::vector<std::string>{"&Да", "&Нет"} : std::vector<std::string>{"&Yes", "&No"};
    TSeenBox seen;
    AnswerNextBox(QMessageBox::No, seen, QStringLiteral("ChangedOnDisk-%1.png").arg(QChar(language)));
    form->Core().Routing.Execute(TCommand::SaveMenu);
    EXPECT_EQ(seen.Text, text);
    EXPECT_EQ(seen.Icon, QMessageBox::Question);
    EXPECT_THAT(seen.Buttons, ::testing::UnorderedElementsAreArray(buttons));
    EXPECT_EQ(seen.Title, language == 'R' ? "Подтверждение" : "Confirm");
    EXPECT_EQ(ReadTextFile(file), theirs);
    EXPECT_TRUE(form->Core().DB.Modified());

    TSeenBox again;
    AnswerNextBox(QMessageBox::Yes, again, QStringLiteral("ChangedOnDisk-%1-again.png").arg(QChar(language)));
    form->Core().Routing.Execute(TCommand::SaveMenu);
    EXPECT_EQ(again.Text, text);
    EXPECT_NE(ReadTextFile(file), theirs);
    EXPECT_FALSE(form->Core().DB.Modified());
    form->Services().Answer = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TModalResult::mrOk; };
}

INSTANTIATE_TEST_SUITE_P(Languages, DiskChangesWindow, ::testing::Values('E', 'R'),
    [](const ::testing::TestParamInfo<char>& info) { return std::string(info.param == 'R' ? "Russian" : "English"); });

// The settings in a folder that is a file, and the project's folder made
// a file after the project was opened: closing the window says so once.
TEST_P(DiskChangesWindow, ExitWithNeitherFileWritableShowsOneBoxNamingBoth)
{
    const char language = GetParam();
    std::ofstream(Folder.File("config")) << "a file where the settings' folder should be";
    const QString settingsFile = QString::fromStdString(Folder.File("config/CurrentUser.ini"));
    TQtSettings settings(settingsFile);
    std::vector<std::string> boxes;
    auto form = OpenBlink(settings, &boxes);
    form->Core().Ops.SetLanguage(language);
    fs::rename(Folder.File("project"), Folder.File("moved"));
    std::ofstream(Folder.File("project")) << "a file where the project's folder was";
    // Not at the start, where the port's box comes every time the
    // settings can not keep that it came.
    boxes.clear();
    EXPECT_TRUE(form->close());
    const std::string layout = Folder.File("project/Blink.bld");
    const std::string settingsText = "Failed to write the settings file " + Folder.File("config/CurrentUser.ini");
    // The settings' own text names their file; a reason may follow it.
    EXPECT_THAT(boxes,
        ElementsAre(::testing::StartsWith(language == 'R' ? "Файл расположения \"" + layout +
                                          "\" (окна и опции проекта) не записан: " +
                                          Cp1251ToUtf8(SystemErrorText(ENOTDIR, 'R')) + "\r\nНастройки не записаны: " +
                                          settingsText
                                    : "The layout file \"" + layout +
                                          "\" (the windows and the project options) was not written: Not a "
                                          "directory\r\nThe settings were not written: " +
                                          settingsText)));
    form.reset();
    EXPECT_EQ(boxes.size(), 1u) << "once: the window's end writes the settings again without a word";
}
