#include "shell/qt/_ProjectOptions.h"

#include "chip/_Chip.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "support/ChipImage.h"
#include "support/ModelFixture.h"
#include "support/TempDir.h"
#include "support/qt/QtTestApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two shipped chips in a program folder of their own, one with EEPROM and
// one without.
struct TOptionsDialogRig : TQtApp, TModelFixture {
    TOptionsDialogRig()
    {
        for (const char* chip : {"AT90S2313", "ATtiny10"})
            WriteChipFile(Folder.File(std::string(chip) + ".Chp"), BuiltChipDescription(chip));
        SetProgramFolderForTests(Folder.Path());
        DB.AddPage(0);
    }
    ~TOptionsDialogRig() { SetProgramFolderForTests(""); }

    // What the user does while the dialog is shown; then the close box.
    void While(std::function<void()> user) { WhileShown(Form, std::move(user)); }
    void Choose(const QString& chip)
    {
        const int index = Form.ChipComboBox->findText(chip);
        ASSERT_GE(index, 0);
        Form.ChipComboBox->setCurrentIndex(index);
        emit Form.ChipComboBox->activated(index);
    }
    void Picture(const QString& name) { EXPECT_TRUE(KeepPicture(Form, name)); }

    TTempDir Folder;
    TAVRMessages AVR;
    TWComponents Model{UI, AVR};
    TChip Chip{UI, AVR, &Model};
    TDB DB{Ctx};
    TProcessorState Processor;
    TProjectOptions Options{Chip, DB, Processor, UI};
    TProjectOptionsForm Form{Options, UI};
};

TEST(ProjectOptionsDialog, TextsInBothLanguages)
{
    TOptionsDialogRig r;
    EXPECT_EQ(r.Form.windowTitle(), "Varkoda");
    EXPECT_EQ(r.Form.CaptionLabel->text(), "Project options");
    EXPECT_EQ(r.Form.PageControl->tabText(0), "Chip");
    EXPECT_EQ(r.Form.ChipGroupBox->title(), "Select chip type");
    EXPECT_EQ(r.Form.PageControl->tabText(1), "Clock");
    EXPECT_EQ(r.Form.ClockGroupBox->title(), "Clock frequency");
    EXPECT_EQ(r.Form.ClockLabel->text(), "( Hz )");
    EXPECT_EQ(r.Form.ClockSpinEdit->minimum(), 1);
    EXPECT_EQ(r.Form.ClockSpinEdit->maximum(), 20000000);
    r.Form.SetLanguage('R');
    EXPECT_EQ(r.Form.windowTitle(), "Varkoda") << "the caption does not change";
    EXPECT_EQ(r.Form.CaptionLabel->text(), QString::fromUtf8("Опции проекта"));
    EXPECT_EQ(r.Form.PageControl->tabText(0), QString::fromUtf8("Кристалл"));
    EXPECT_EQ(r.Form.ChipGroupBox->title(), QString::fromUtf8("Выберите тип кристалла"));
    EXPECT_EQ(r.Form.PageControl->tabText(1), QString::fromUtf8("Частота"));
    EXPECT_EQ(r.Form.ClockGroupBox->title(), QString::fromUtf8("Тактовая частота"));
    EXPECT_EQ(r.Form.ClockLabel->text(), QString::fromUtf8("( Гц )"));
}

TEST(ProjectOptionsDialog, ChoosingAChipLoadsItAndOkMarksThePage)
{
    TOptionsDialogRig r;
    r.DB.Compiled = 1;
    r.While([&] {
        EXPECT_EQ(r.Form.PageControl->currentIndex(), 0);
        EXPECT_EQ(r.Form.ChipComboBox->count(), 2);
        EXPECT_EQ(r.Form.ChipComboBox->currentIndex(), -1);
        r.Choose(QStringLiteral("ATtiny10"));
        EXPECT_EQ(r.Chip.GetName(), "ATtiny10");
        EXPECT_EQ(r.Form.ProgramSpaceLabel->text(), "1FF");
        EXPECT_EQ(r.Form.SRAMSpaceLabel->text(), "5F");
        EXPECT_EQ(r.Form.EEPROMSpaceLabel->text(), "----");
        r.Picture(QStringLiteral("ProjectOptions_Chip_ATtiny10.png"));
        r.Choose(QStringLiteral("AT90S2313"));
        EXPECT_EQ(r.Form.ProgramSpaceLabel->text(), "3FF");
        EXPECT_EQ(r.Form.SRAMSpaceLabel->text(), "DF");
        EXPECT_EQ(r.Form.EEPROMSpaceLabel->text(), "7F");
        r.Picture(QStringLiteral("ProjectOptions_Chip.png"));
        r.Form.ChipOkButton->click();
    });
    r.Options.Chipselector.Execute();
    EXPECT_EQ(r.Chip.GetName(), "AT90S2313");
    EXPECT_TRUE(r.Options.Chipselector.Changed);
    EXPECT_EQ(r.DB.Current->Modified, 1);
    EXPECT_EQ(r.DB.Compiled, 0);
}

TEST(ProjectOptionsDialog, EscOnTheChipPageCancelsTheCloseBoxKeepsTheChip)
{
    TOptionsDialogRig r;
    r.Chip.LoadFromFile("AT90S2313");
    r.While([&] {
        r.Choose(QStringLiteral("ATtiny10"));
        QTest::keyClick(&r.Form, Qt::Key_Escape);
        EXPECT_FALSE(r.Form.isVisible());
    });
    r.Options.Chipselector.Execute();
    EXPECT_TRUE(r.Options.Chipselector.Cancelled);
    EXPECT_EQ(r.Chip.GetName(), "AT90S2313") << "the old chip loaded again";
    EXPECT_EQ(r.DB.Current->Modified, 0);

    r.While([&] { r.Choose(QStringLiteral("ATtiny10")); }); // then the close box
    r.Options.Chipselector.Execute();
    EXPECT_FALSE(r.Options.Chipselector.Cancelled);
    EXPECT_TRUE(r.Options.Chipselector.Changed) << "the close box after another chip counts as a change";
    EXPECT_EQ(r.Chip.GetName(), "ATtiny10");
    EXPECT_EQ(r.DB.Current->Modified, 1);
}

TEST(ProjectOptionsDialog, OkWithNothingSelectedBeepsAndStays)
{
    TOptionsDialogRig r;
    r.While([&] {
        r.Form.ChipOkButton->click();
        EXPECT_TRUE(r.Form.isVisible());
        EXPECT_EQ(r.UI.Beeps, 1);
        r.Form.SetLanguage('R');
        r.Picture(QStringLiteral("ProjectOptions_Chip_ru.png"));
        r.Form.ChipCancelButton->click();
    });
    r.Options.Chipselector.Execute();
    EXPECT_TRUE(r.Options.Chipselector.Cancelled);
}

TEST(ProjectOptionsDialog, TheClockPage)
{
    TOptionsDialogRig r;
    r.While([&] {
        EXPECT_EQ(r.Form.PageControl->currentIndex(), 1);
        EXPECT_EQ(r.Form.ClockSpinEdit->value(), 4000000);
        EXPECT_TRUE(r.Form.ClockOkButton->isDefault());
        r.Form.ClockSpinEdit->setValue(0);
        EXPECT_EQ(r.Form.ClockSpinEdit->value(), 1) << "0 is refused";
        r.Form.ClockSpinEdit->setValue(30000000);
        EXPECT_EQ(r.Form.ClockSpinEdit->value(), 20000000);
        r.Form.ClockSpinEdit->setValue(8000000);
        r.Picture(QStringLiteral("ProjectOptions_Clock.png"));
        r.Form.ClockOkButton->click();
    });
    r.Options.Execute(TProjectOptions::ClockPage);
    EXPECT_EQ(r.Processor.ClockFrequency, 8000000);
    r.Form.SetLanguage('R');
    r.While([&] {
        r.Form.ClockSpinEdit->setValue(1000);
        r.Picture(QStringLiteral("ProjectOptions_Clock_ru.png"));
        QTest::keyClick(&r.Form, Qt::Key_Escape);
    });
    r.Options.Execute();
    EXPECT_EQ(r.Processor.ClockFrequency, 8000000) << "Esc on the clock page is its Cancel";
    EXPECT_EQ(r.DB.Current->Modified, 0);
}

} // namespace
