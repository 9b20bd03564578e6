#include "shell/qt/_IntegerEditorForm.h"

#include "model/_AlgorithmMessages.h"
#include "model/_XStr.h"
#include "platform/RecordingUserServices.h"
#include "support/qt/QtTestApp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TValueDialogRig : TQtApp {
    void While(std::function<void()> user) { WhileShown(Form, std::move(user)); }
    void Picture(const QString& name) { EXPECT_TRUE(KeepPicture(Form, name)); }

    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TIntegerEditor Editor{XStr, UI, Messages};
    TIntegerEditorForm Form{Editor, UI};
};

TEST(IntegerEditorDialog, EditsTheValueInTheRadixChosen)
{
    TValueDialogRig r;
    r.Editor.Value = 200;
    r.Editor.Radix = 2;
    r.Editor.Max = 255;
    r.Editor.ValueName = "PORTB";
    r.While([&] {
        EXPECT_EQ(r.Form.windowTitle(), "Edit decimal");
        EXPECT_EQ(r.Form.GroupBox->title(), "PORTB");
        EXPECT_EQ(r.Form.Edit->text(), "200");
        EXPECT_TRUE(r.Form.Edit->hasSelectedText());
        EXPECT_TRUE(r.Form.RadixButtons[2]->isChecked());
        EXPECT_TRUE(r.Form.EnterButton->isDefault());
        r.Form.SignedCheckBox->click();
        EXPECT_EQ(r.Form.Edit->text(), "-56 ");
        r.Picture(QStringLiteral("IntegerEditor_Decimal.png"));
        r.Form.RadixButtons[3]->click();
        EXPECT_EQ(r.Form.windowTitle(), "Edit hexadecimal");
        EXPECT_EQ(r.Form.Edit->text(), "-38");
        // Typed letters become capitals in a numeric radix.
        r.Form.Edit->clear();
        QTest::keyClicks(r.Form.Edit, "7f");
        EXPECT_EQ(r.Form.Edit->text(), "7F");
        r.Form.EnterButton->click();
    });
    EXPECT_TRUE(r.Editor.Execute());
    EXPECT_EQ(r.Editor.Value, 0x7F);
    EXPECT_EQ(r.Editor.Radix, 3);
    EXPECT_TRUE(r.Editor.Signed);
}

TEST(IntegerEditorDialog, CharactersAndTheRangeBox)
{
    TValueDialogRig r;
    r.Editor.Value = 0x4241;
    r.Editor.Radix = 4;
    r.Editor.Max = 65535;
    r.Editor.ValueName = "TCNT1";
    r.While([&] {
        EXPECT_EQ(r.Form.Edit->text(), "AB");
        EXPECT_FALSE(r.Form.SignedCheckBox->isEnabled());
        EXPECT_FALSE(r.Form.SignedCheckBox->isChecked());
        r.Form.Edit->clear();
        QTest::keyClicks(r.Form.Edit, "ab");
        EXPECT_EQ(r.Form.Edit->text(), "ab") << "characters keep their case";
        r.Picture(QStringLiteral("IntegerEditor_Characters.png"));
        r.Form.EnterButton->click();
    });
    EXPECT_TRUE(r.Editor.Execute());
    EXPECT_EQ(r.Editor.Value, 0x6261);

    // Out of range: the box in the current language, the dialog closes,
    // the value stays.
    r.Messages.SetLanguage('R');
    r.Editor.Radix = 2;
    r.Editor.Max = 255;
    r.Editor.Value = 7;
    r.Editor.SignLocked = true;
    r.While([&] {
        EXPECT_FALSE(r.Form.SignedCheckBox->isEnabled());
        r.Form.Edit->setText(QStringLiteral("-300"));
        r.Picture(QStringLiteral("IntegerEditor_Decimal_ru.png"));
        r.Form.EnterButton->click();
    });
    EXPECT_TRUE(r.Editor.Execute());
    EXPECT_EQ(r.Editor.Value, 7);
    ASSERT_EQ(r.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.UI.Boxes[0].Text, r.Messages[alValueOutOfRange]);

    // Esc and the close box cancel.
    r.While([&] { QTest::keyClick(&r.Form, Qt::Key_Escape); });
    EXPECT_FALSE(r.Editor.Execute());
    r.While([] {});
    EXPECT_FALSE(r.Editor.Execute());
}

} // namespace
