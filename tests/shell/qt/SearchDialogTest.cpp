#include "shell/qt/_SearchForm.h"

#include "model/_XStr.h"
#include "support/EditorHarness.h"
#include "support/qt/QtTestApp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TSearchDialogRig : TQtApp {
    TSearchDialogRig() { H.Shell.SearchDialog = &Search; }
    // The user's answer to the next showing: text, case box, kind button.
    void Answer(const QString& text, bool caseSensitive, QRadioButton* kind, bool cancel = false,
        const QString& picture = QString())
    {
        QTimer::singleShot(0, [=, this] {
            EXPECT_TRUE(Form.isVisible());
            EXPECT_TRUE(Form.Edit->hasFocus() || !Form.isActiveWindow());
            for (QRadioButton* b : Form.KindButtons)
                EXPECT_TRUE(b->isEnabled());
            Form.Edit->setText(text);
            Form.CaseCheckBox->setChecked(caseSensitive);
            kind->setChecked(true);
            if (!picture.isEmpty()) {
                EXPECT_TRUE(KeepPicture(Form, picture));
            }
            (cancel ? Form.CancelButton : Form.SearchButton)->click();
        });
    }

    TEditorHarness H{R"(
        Y 0 "Head"
        V 5 4 "Loop"
        F "LDI r16, 1"
        F "ldi r17, 2"
        C "r16 = 0" to="Loop"
    )"};
    TXStr XStr{H.UI, H.Messages};
    TPageSearch Search{H.DB, XStr, H.UI, H.Messages};
    TSearchForm Form{Search, H.UI};
};

TEST(SearchDialog, TextsInBothLanguages)
{
    TSearchDialogRig r;
    EXPECT_EQ(r.Form.windowTitle(), "Search");
    EXPECT_EQ(r.Form.TextToFindLabel->text(), "Text to find");
    EXPECT_EQ(r.Form.CaseCheckBox->text(), "Case sensitive");
    EXPECT_EQ(r.Form.InGroupBox->title(), "In:");
    EXPECT_EQ(r.Form.VertexRadioButton->text(), "Vetrex");
    EXPECT_EQ(r.Form.ConditionVectorRadioButton->text(), "Conditions vector");
    EXPECT_TRUE(r.Form.AllRadioButton->isChecked());
    EXPECT_TRUE(r.Form.SearchButton->isDefault());
    EXPECT_EQ(r.Form.Edit->maxLength(), 255);
    r.Form.SetLanguage('R');
    EXPECT_EQ(r.Form.windowTitle(), QString::fromUtf8("Поиск"));
    EXPECT_EQ(r.Form.CaseCheckBox->text(), QString::fromUtf8("Учитывать реистр"));
    EXPECT_EQ(r.Form.InGroupBox->title(), QString::fromUtf8("В объектах"));
    EXPECT_EQ(r.Form.JMPVectorRadioButton->text(), QString::fromUtf8("Вектор перехода"));
    EXPECT_EQ(r.Form.AllRadioButton->text(), QString::fromUtf8("Во всех"));
    r.Form.SetLanguage('X');
    EXPECT_EQ(r.Form.windowTitle(), QString::fromUtf8("Поиск")) << "another letter changes nothing";
}

TEST(SearchDialog, TheUsersChoicesRunTheSearch)
{
    TSearchDialogRig r;
    // Case sensitive, fields only: "ldi" is the second field.
    r.Answer(QStringLiteral("ldi"), true, r.Form.FieldRadioButton, false, QStringLiteral("SearchForm.png"));
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.H.CursorIndex(), 3);
    EXPECT_EQ(r.Search.Kind, 'F');
    EXPECT_TRUE(r.Search.CaseSensitive);
    // Conditions vector: the condition's target.
    r.Answer(QStringLiteral("loop"), false, r.Form.ConditionVectorRadioButton);
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.H.CursorIndex(), 4);
    EXPECT_EQ(r.H.LineText(), "Loop");
    // Cancelled: nothing moves, the text stays for the next showing.
    r.Form.SetLanguage('R');
    r.Answer(QStringLiteral("Head"), false, r.Form.AllRadioButton, true, QStringLiteral("SearchForm_ru.png"));
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.H.CursorIndex(), 4);
    EXPECT_EQ(r.Search.Text, "Head");
    EXPECT_TRUE(r.Search.Cancelled);
    EXPECT_TRUE(r.H.UI.Boxes.empty());
}

TEST(SearchDialog, TheEmptyTextBeepsAndTheDialogStays)
{
    TSearchDialogRig r;
    QTimer::singleShot(0, [&] {
        r.Form.Edit->clear();
        r.Form.SearchButton->click();
        EXPECT_TRUE(r.Form.isVisible());
        EXPECT_EQ(r.H.UI.Beeps, 1);
        r.Form.Edit->setText(QStringLiteral("r17"));
        r.Form.SearchButton->click();
    });
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.H.CursorIndex(), 3);
}

} // namespace
