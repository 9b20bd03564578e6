// The data table drawn on the screen back end: colours checked at the
// cells the geometry gives (18-pixel lines, columns of 64 pixels, 7 pixels
// a character), and the picture kept as artefacts/DataTableViewTest.png in
// the build folder for a look. Also the search dialog, driven as a user
// would. (Its keys and clicks on the screen: shell/qt/AlgorithmPanelTest.)
#include "support/qt/QtTestApp.h"
#include "support/qt/Pixels.h"
#include "editor/DataTableFixture.h"
#include "editor/qt/_SearchInDataTableForm.h"
#include "platform/qt/QtCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class DataTableView : public ::testing::Test, public TDataTableFixture {
protected:
    DataTableView()
    {
        EnsureApp();
        SetRows(SampleDataRows);
    }
};

} // namespace

TEST_F(DataTableView, ColoursAtTheCells)
{
    TImageCanvas image(640, 480);
    WPage.SetSize(640, 480, image.Canvas());
    Table.SetCanvas(&image.Canvas());
    Table.SetSize(640, 480);
    Goto(0, 2, 0);
    Table.KeyShiftDown(); // rows 2 and 3 selected, the editor on row 3
    Goto(5, 0, 2, 3);     // the editor on "Привет", caret after "Пр"
    Table.Paint();
    const QImage& img = image.Image();
    EXPECT_TRUE(img.save(ArtefactPath("DataTableViewTest.png")));

    // Headings: silver bands with the title in dark red.
    const TRect sram = LineRect(0, 0, 640);
    EXPECT_GT(Count(img, sram, clSilver), 600 * 12);
    EXPECT_GT(Count(img, LineRect(0, 0, 64), clMaroon), 20);
    EXPECT_EQ(Count(img, LineRect(0, 120, 640), clMaroon), 0);
    EXPECT_GT(Count(img, LineRect(6, 0, 640), clSilver), 600 * 12); // "Working registers:"
    // Column titles in green, one in each column, the commentary's unclipped.
    for (int c = 0; c < 5; ++c)
        EXPECT_GT(Count(img, LineRect(1, c * 64, c * 64 + 64), clGreen), 10) << c;
    // Rows: black text, the disabled row silver, the selected rows red.
    EXPECT_GT(Count(img, LineRect(2, 0, 64), clBlack), 20);
    EXPECT_GT(Count(img, LineRect(2, 64, 128), clBlack), 20);
    EXPECT_GT(Count(img, LineRect(2, 256, 640), clBlack), 60); // "first variable"
    EXPECT_EQ(Count(img, LineRect(2, 0, 640), clRed), 0);
    EXPECT_GT(Count(img, LineRect(3, 4, 30), clSilver), 20);
    EXPECT_EQ(Count(img, LineRect(3, 4, 64), clBlack), 0);
    EXPECT_GT(Count(img, LineRect(4, 0, 64), clRed), 20);
    EXPECT_GT(Count(img, LineRect(5, 0, 64), clRed), 20);
    // Dotted silver lines under the rows.
    const int dots = Count(img, {0, 2 * 18 + 17, 640, 2 * 18 + 18}, clSilver);
    EXPECT_GT(dots, 250);
    EXPECT_LT(dots, 400);
    // The edited cell: the Cyrillic text in the Edit colour, the caret a
    // black line after two characters (XOR on white).
    const int line = 6 + 3 + 3 + 3 + 3 + 2; // "Constants:" rows
    EXPECT_GT(Count(img, LineRect(line, 128, 640), clRed), 40);
    const int caretX = 128 + 4 + 2 * 7;
    const int caret = Count(img, {caretX - 2, line * 18 + 1, caretX + 2, line * 18 + 17}, clBlack);
    EXPECT_GE(caret, 2 * 13);
    EXPECT_EQ(Count(img, LineRect(line, 128, 640), clBlack), caret);
    EXPECT_GT(Count(img, LineRect(line, 0, 64), clBlack), 5); // "K"
    // Below the table: white.
    EXPECT_EQ(Count(img, {0, (line + 2) * 18, 640, 480}, clWhite), 640 * (480 - (line + 2) * 18));
}

TEST_F(DataTableView, TheSearchDialog)
{
    TSearchInDataTableForm form(Search);
    EXPECT_EQ(form.size(), QSize(242, 122));
    EXPECT_EQ(form.windowTitle(), "Search in data table");
    EXPECT_EQ(form.CaseSencetiveCheckBox->text(), "CaseSencetive");
    EXPECT_TRUE(form.SearchButton->isDefault());

    // The user types a text, ticks the box and presses Search.
    auto answer = [&](const QString& text, bool caseSensitive, bool cancel) {
        QTimer::singleShot(0, [&form, text, caseSensitive, cancel] {
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(form.Edit->hasSelectedText() || form.Edit->text().isEmpty());
            form.Edit->setText(text);
            form.CaseSencetiveCheckBox->setChecked(caseSensitive);
            (cancel ? form.CancelButton : form.SearchButton)->click();
        });
    };
    Goto(0, 0, 0);
    answer(QStringLiteral("VAR"), true, false);
    Table.Search();
    EXPECT_EQ(Search.Text, "VAR");
    EXPECT_TRUE(Search.CaseSensitive);
    EXPECT_FALSE(Search.Cancelled);
    ASSERT_EQ(UI.Boxes.size(), 1u); // case-sensitive: "Var" and "variable" are no match
    EXPECT_EQ(UI.Boxes[0].Text, "Text: \" VAR \" not Found");

    answer(QStringLiteral("вет"), false, false);
    Table.Search();
    EXPECT_EQ(Where(), (std::array<std::int32_t, 4>{5, 0, 2, 4}));

    // Cancelled: nothing is searched; the text stays for the next showing.
    Goto(0, 0, 0);
    answer(QStringLiteral("Sel2"), false, true);
    Table.Search();
    EXPECT_TRUE(Search.Cancelled);
    EXPECT_EQ(Where(), (std::array<std::int32_t, 4>{0, 0, 0, 1}));
    Table.SearchNext();
    EXPECT_EQ(Where(), (std::array<std::int32_t, 4>{0, 3, 0, 1}));
}
