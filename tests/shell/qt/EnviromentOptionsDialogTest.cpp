#include "shell/qt/_EnviromentOptionsForm.h"

#include "editor/_WPage.h"
#include "platform/MemorySettings.h"
#include "platform/OutputFileType.h"
#include "support/ModelFixture.h"
#include "support/qt/QtTestApp.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TEnvDialogRig : TQtApp, TModelFixture {
    TEnvDialogRig()
    {
        Options.SetMainLanguage = [this](char letter) {
            ++LanguageCalls;
            Form.SetLanguage(letter);
        };
    }
    void While(std::function<void()> user) { WhileShown(Form, std::move(user)); }
    void Picture(const QString& name) { EXPECT_TRUE(KeepPicture(Form, name)); }
    void ClickCell(int index)
    {
        QTest::mouseClick(Form.ColorGrid, Qt::LeftButton, {}, Form.ColorGrid->CellRect(index).center());
    }

    TMemorySettings Settings;
    TWPage WPage{Settings};
    TEnviromentOptions Options{Settings, WPage, UI};
    TEnviromentOptionsForm Form{Options, UI};
    int LanguageCalls = 0;
};

TEST(EnviromentOptionsDialog, TheFormTextsThenBothLanguages)
{
    TEnvDialogRig r;
    EXPECT_EQ(r.Form.size(), QSize(377, 240));
    EXPECT_EQ(r.Form.windowTitle(), "Varkoda");
    EXPECT_EQ(r.Form.LanguageLabel->text(), "Select the Language:");
    EXPECT_EQ(r.Form.ColorsListBox->item(1)->text(), "Edited object");
    EXPECT_EQ(r.Form.OutputFileTypeComboBox->count(), 3);
    EXPECT_EQ(r.Form.OutputFileTypeComboBox->itemText(1), "Intel HEX");
    EXPECT_TRUE(r.Form.OkButton->isDefault());
    r.Form.SetLanguage('E');
    EXPECT_EQ(r.Form.windowTitle(), "Enviroment Options");
    EXPECT_EQ(r.Form.OutputTypeLabel->text(), "Type of output file:");
    EXPECT_EQ(r.Form.ColorsListBox->item(4)->text(), "Pasting fragment");
    r.Form.SetLanguage('R');
    EXPECT_EQ(r.Form.windowTitle(), QString::fromUtf8("Опции среды"));
    EXPECT_EQ(r.Form.PageControl->tabText(0), QString::fromUtf8("Общие"));
    EXPECT_EQ(r.Form.PageControl->tabText(1), QString::fromUtf8("Цвета"));
    EXPECT_EQ(r.Form.LanguageComboBox->itemText(1), QString::fromUtf8("Русский"));
    EXPECT_EQ(r.Form.ColorsListBox->item(7)->text(), QString::fromUtf8("Точка ошибки исполнения"));
    EXPECT_EQ(r.Form.OutputFileTypeComboBox->itemText(2), "General") << "the same in both languages";
}

TEST(EnviromentOptionsDialog, OkAppliesWhatWasChosen)
{
    TEnvDialogRig r;
    r.Form.SetLanguage('E');
    r.While([&] {
        EXPECT_EQ(r.Form.LanguageComboBox->currentIndex(), 0);
        EXPECT_EQ(r.Form.OutputFileTypeComboBox->currentIndex(), 0);
        r.Picture(QStringLiteral("EnviromentOptions_General.png"));
        r.Form.PageControl->setCurrentIndex(1);
        EXPECT_EQ(r.Form.ColorsListBox->currentRow(), 0);
        EXPECT_EQ(r.Form.ColorGrid->ForegroundIndex(), TEnviromentOptions::GridIndexOf(clBlack));
        r.Form.ColorsListBox->setCurrentRow(5); // "Break point"
        EXPECT_EQ(r.Form.ColorGrid->ForegroundIndex(), TEnviromentOptions::GridIndexOf(clFuchsia));
        r.ClickCell(TEnviromentOptions::GridIndexOf(clLime));
        r.Picture(QStringLiteral("EnviromentOptions_Colors.png"));
        r.Form.PageControl->setCurrentIndex(0);
        r.Form.OutputFileTypeComboBox->setCurrentIndex(1);
        emit r.Form.OutputFileTypeComboBox->activated(1);
        r.Form.LanguageComboBox->setCurrentIndex(1);
        emit r.Form.LanguageComboBox->activated(1);
        r.Form.OkButton->click();
    });
    r.Options.Execute();
    EXPECT_EQ(r.LanguageCalls, 1);
    EXPECT_EQ(r.Form.windowTitle(), QString::fromUtf8("Опции среды")) << "the language reached the dialog";
    EXPECT_EQ(r.WPage.BreakPointColor, clLime);
    EXPECT_EQ(r.Settings.ReadInteger("Software\\Varkoda\\Colors\\", "BreakPoint"), static_cast<int>(clLime));
    EXPECT_EQ(ReadOutputFileType(r.Settings), 1);

    // Russian pictures; then Esc changes nothing.
    r.While([&] {
        r.Picture(QStringLiteral("EnviromentOptions_General_ru.png"));
        r.Form.PageControl->setCurrentIndex(1);
        r.ClickCell(0);
        r.Picture(QStringLiteral("EnviromentOptions_Colors_ru.png"));
        QTest::keyClick(&r.Form, Qt::Key_Escape);
        EXPECT_FALSE(r.Form.isVisible());
    });
    r.Options.Execute();
    EXPECT_EQ(r.WPage.AlgorithmColor, clBlack);
    EXPECT_EQ(r.LanguageCalls, 1);
}

} // namespace
