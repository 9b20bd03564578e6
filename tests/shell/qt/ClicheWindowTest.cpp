#include "shell/qt/_ClicheForm.h"

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "compiler/_Cliche.h"
#include "model/_AVRMessages.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "support/EditorHarness.h"
#include "support/qt/QtTestApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The palette of a shipped chip over the editor of a page with one field.
struct TPaletteWindowRig : TQtApp {
    explicit TPaletteWindowRig(const char* chip)
    {
        Chip.AddListener(Cliche);
        Chip.LoadFromFile(chip);
        H.Keys("{C-PgDn}{End}");
        Form.show();
        QApplication::processEvents();
    }
    // The point of an entry's middle.
    QPoint At(int index)
    {
        const auto placed = Form.Arrange();
        const auto& e = placed.at(static_cast<std::size_t>(index));
        return {e.X + e.Width / 2, e.Y + e.Height / 2};
    }
    std::string Field()
    {
        H.Editor.StoreEditString(false);
        return H.Dump()[2];
    }
    void Picture(const QString& name) { EXPECT_TRUE(KeepPicture(Form, name)); }

    TEditorHarness H{"Y 0\nV 10 2\nF \"r16\""};
    TAVRMessages AVR;
    TXStr XStr{H.UI, H.Messages};
    TExpression Expression{XStr, H.UI, H.Messages};
    TWComponents Model{H.UI, AVR};
    TCliche Cliche{H.UI, AVR, H.Messages, XStr, Expression, Model};
    TChip Chip{H.UI, AVR, &Model};
    TClichePalette Palette{Cliche.Templates(), H.Editor};
    TClicheForm Form{Palette, H.UI};
};

TEST(ClicheWindow, TabsEntriesAndInsert)
{
    TPaletteWindowRig r("ATmega163");
    ASSERT_EQ(r.Chip.GetName(), "ATmega163");
    EXPECT_EQ(r.Form.windowTitle(), "Cliches");
    ASSERT_EQ(r.Form.TabControl->count(), 7);
    EXPECT_EQ(r.Form.TabControl->tabText(5), "Macro branch conditions ");
    EXPECT_EQ(r.Form.TabControl->tabText(6), "Macrooperands ( * )");
    EXPECT_FALSE(r.Form.InsertButton->isEnabled());
    EXPECT_TRUE(r.Form.InsertButton->isDefault());
    EXPECT_EQ(r.Form.LineHeight(), QFontMetrics(r.Form.EntryFont()).height());
    // The chip's operations: more than one column fits the window.
    const auto placed = r.Form.Arrange();
    ASSERT_EQ(placed.size(), r.Cliche.Templates()[tkOperations].size());
    EXPECT_GT(placed.back().X, 10) << "the list goes on in further columns";
    r.Picture(QStringLiteral("ClicheForm_Operations.png"));

    QTest::mouseClick(r.Form.PaintBox, Qt::LeftButton, {}, r.At(0));
    EXPECT_TRUE(r.Form.InsertButton->isEnabled());
    const std::string chosen = r.Palette.ChosenText;
    r.Form.InsertButton->click();
    EXPECT_EQ(r.Field(), "F \"r16" + chosen + "\"");
    EXPECT_TRUE(r.Form.isVisible()) << "the window stays open";

    r.Form.TabControl->setCurrentIndex(TClichePalette::MacroOperationsTab);
    EXPECT_FALSE(r.Form.InsertButton->isEnabled()) << "a tab change drops the choice";
    QTest::mouseClick(r.Form.PaintBox, Qt::LeftButton, {}, r.At(1));
    EXPECT_EQ(r.Palette.ChosenText, "* + *");
    r.Picture(QStringLiteral("ClicheForm_MacroOperations.png"));
    r.Form.InsertButton->click();
    EXPECT_EQ(r.Field(), "F \"r16" + chosen + "* + *\" flags=0x20");

    r.Form.TabControl->setCurrentIndex(TClichePalette::MacroOperandsTab);
    QTest::mouseClick(r.Form.PaintBox, Qt::LeftButton, {}, r.At(5));
    EXPECT_EQ(r.Palette.ChosenText, "[X]");
    EXPECT_FALSE(r.Form.InsertButton->isEnabled()) << "operands are shown for reference";
    r.Picture(QStringLiteral("ClicheForm_Macrooperands.png"));

    QTest::keyClick(&r.Form, Qt::Key_Escape);
    EXPECT_FALSE(r.Form.isVisible());
    r.Form.show();
    EXPECT_EQ(r.Form.TabControl->currentIndex(), TClichePalette::MacroOperandsTab) << "it keeps its tab";
}

TEST(ClicheWindow, TheConditionsOfAnAT90S)
{
    TPaletteWindowRig r("AT90S2313");
    r.Form.TabControl->setCurrentIndex(1);
    r.Picture(QStringLiteral("ClicheForm_BranchConditions.png"));
    r.Form.TabControl->setCurrentIndex(2);
    r.Picture(QStringLiteral("ClicheForm_SkipConditions.png"));
    r.Form.TabControl->setCurrentIndex(TClichePalette::MacroConditionsTab);
    r.Picture(QStringLiteral("ClicheForm_MacroConditions.png"));
    r.Form.CloseButton->click();
    EXPECT_FALSE(r.Form.isVisible());
}

} // namespace
