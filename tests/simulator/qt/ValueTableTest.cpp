/*
 * Checks a table of named values that reads and writes bytes of a data space, or a getter and
 * setter, through one owning form. A test adds rows and calls Arrange before it looks at cell
 * texts or sizes, because padding and columns are worked out there. Reads and writes go to the
 * memory at the time of the call, so a test can change SRAM after the layout is done. An edit
 * started by key, double click or call goes through the shared integer editor and its modal
 * dialog; when entered, it writes the row, then calls OnEdited, then the change callback that the
 * rig counts.
 */
#include "simulator/qt/_WTable.h"

#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_XStr.h"
#include "platform/RecordingUserServices.h"
#include "shell/qt/_IntegerEditorForm.h"
#include "simulator/qt/_BaseForm.h"
#include "support/qt/QtTestApp.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Table comes last because it is built on Form, SRAM, Editor and UI, and so it is also destroyed
// first. Changes counts calls of the table's own callback; Edits moves only in a test that sets
// OnEdited.
struct TTableRig : TQtApp {
    // The data space has 0x100 bytes, so 0xFF is the last valid address.
    TTableRig() { SRAM.SetSize(0x100, 0x60); }

    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TIntegerEditor Editor{XStr, UI, Messages};
    TIntegerEditorForm Dialog{Editor, UI};
    TAVRMessages AVRMessages;
    TSRAM SRAM{UI, AVRMessages};
    TWindowLayout Block{"ProcessorForm", 10, 10, 200, 100, false, true};
    TBaseForm Form{Block};
    int Changes = 0;
    int Edits = 0;
    TWTable Table{Form, &SRAM, Editor, UI, [this] { ++Changes; }};
};

// Six byte rows named by their number of letters: row i is "R" repeated
// i + 1 times, at address 0x60 + i.
void AddLetterRows(TWTable& t, int count)
{
    // The last three arguments are the range 255, the radix index 3 for hexadecimal and the size
    // of one byte.
    for (int i = 0; i < count; ++i)
        t.AddRow(0x60 + i, std::string(static_cast<std::size_t>(i + 1), 'R'), false, false, false, 255, 3, 1);
}

// RowsPerColumn is Rows / Columns rounded down: 7 rows in 2 columns give 3, and the seventh row
// has no cell.
struct TSplitCase {
    const char* Name;
    int Rows;
    int Columns;
    int RowsPerColumn;
    const char* FirstCell; // row 0
    const char* LastLaidOutCell; // row Columns * RowsPerColumn - 1
};

class ValueTableSplit : public ::testing::TestWithParam<TSplitCase> {};

// Names are padded to the longest in their own column, not in the table. With 6 rows in 2 columns
// the left column holds R to RRR, so row 0 is one leading space, R padded to 3 and the value: "
// R:A0". Only the last column's cells end in a space.
TEST_P(ValueTableSplit, ArrangesColumnsAndPadsNamesPerColumn)
{
    const TSplitCase& c = GetParam();
    TTableRig r;
    AddLetterRows(r.Table, c.Rows);
    // The low digit of each value is the row's index, so a cell's text also tells which row it
    // shows: A5 is row 5.
    for (int i = 0; i < c.Rows; ++i)
        r.SRAM.Data[static_cast<std::size_t>(0x60 + i)] = static_cast<std::uint8_t>(0xA0 + i);
    r.Table.SetColumns(c.Columns);
    r.Table.Arrange();
    EXPECT_EQ(r.Table.RowsPerColumn, c.RowsPerColumn);
    EXPECT_EQ(r.Table.CellText(0), c.FirstCell);
    EXPECT_EQ(r.Table.CellText(c.Columns * c.RowsPerColumn - 1), c.LastLaidOutCell);
    // The names lose their padding when asked for.
    EXPECT_EQ(r.Table.GetTrimmedName(0), "R");
    // An index one past the last row gives an empty name and no failure.
    EXPECT_EQ(r.Table.GetTrimmedName(c.Rows), "");
    // A column of rows: one text height a row.
    EXPECT_EQ(r.Table.PaintBox->height(), c.RowsPerColumn * r.Table.RowHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueTableSplit,
    ::testing::Values(TSplitCase{"OneColumn", 6, 1, 6, "      R:A0 ", " RRRRRR:A5 "},
        TSplitCase{"TwoColumns", 6, 2, 3, "   R:A0", " RRRRRR:A5 "},
        TSplitCase{"ThreeColumns", 6, 3, 2, "  R:A0", " RRRRRR:A5 "},
        // Rows beyond Columns x RowsPerColumn are not laid out.
        TSplitCase{"UnevenSplitDropsTheRest", 7, 2, 3, "   R:A0", " RRRRRR:A5 "}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ValueTable, ValuesAreLittleEndianBytesOfTheDataSpaceOrAGetter)
{
    TTableRig r;
    std::int64_t held = 0x1234;
    r.Table.AddRow(0x70, "Word", false, true, false, 0xFFFF, 3, 2);
    r.Table.AddRow(0x72, "Signed", true, false, true, 255, 2, 1);
    r.Table.AddRowEx("Getter", 3, false, true, false, 0xFFFF, [&] { return held; }, [&](std::int64_t v) { held = v; });
    r.SRAM.Data[0x70] = 0x34;
    r.SRAM.Data[0x71] = 0x12;
    // In a signed byte row 0xFE reads as 254 - 256 = -2.
    r.SRAM.Data[0x72] = 0xFE;
    r.Table.Arrange();
    EXPECT_EQ(r.Table.GetValue(0), 0x1234);
    EXPECT_EQ(r.Table.CellText(0), "   Word:1234 ");
    EXPECT_EQ(r.Table.CellText(1), " Signed:  -2 ");
    r.Table.SetValue(0, 0xBEEF);
    EXPECT_EQ(r.SRAM.Data[0x70], 0xEF);
    EXPECT_EQ(r.SRAM.Data[0x71], 0xBE);
    r.Table.SetValue(2, 7);
    EXPECT_EQ(held, 7);
    EXPECT_EQ(r.Table.CellText(2), " Getter:0007 ");
}

TEST(ValueTable, RowsFollowTheirAddressThroughAChangeOfDataSpace)
{
    TTableRig r;
    // Two bytes at 0xFE take up exactly the last two addresses of the data space, so losing one
    // address later cuts the row in half.
    r.Table.AddRow(0xFE, "Edge", false, false, false, 0xFFFF, 3, 2);
    r.SRAM.Data[0xFE] = 0x11;
    r.SRAM.Data[0xFF] = 0x22;
    EXPECT_EQ(r.Table.GetValue(0), 0x2211);
    // Another chip: a smaller data space, its memory made anew. The row
    // reads what is there now; the byte beyond it reads 0 and a write
    // leaves nothing outside the data space.
    r.SRAM.SetSize(0xFF, 0x60);
    r.SRAM.Data[0xFE] = 0x33;
    EXPECT_EQ(r.Table.GetValue(0), 0x33);
    // Only the low byte 0x55 has a place, at 0xFE. The high byte 0x44 would go to 0xFF, which no
    // longer exists, and is dropped.
    r.Table.SetValue(0, 0x4455);
    EXPECT_EQ(r.SRAM.Data[0xFE], 0x55);
    EXPECT_EQ(r.SRAM.Data.size(), 0xFFu);
    // With no data space at all a row reads 0.
    r.Table.SetDataSpace(nullptr);
    EXPECT_EQ(r.Table.GetValue(0), 0);
    // There is nowhere to write to; the call has only to return without touching memory.
    r.Table.SetValue(0, 1);
}

TEST(ValueTable, AnEnteredEditWritesValueSignAndRadixThenTellsTheOwner)
{
    TTableRig r;
    AddLetterRows(r.Table, 3);
    r.Table.OnEdited = [&] {
        EXPECT_EQ(r.Changes, 0); // before the change call
        ++r.Edits;
    };
    r.Table.Arrange();
    r.Table.KeyDown(Qt::Key_Down);
    ASSERT_EQ(r.Table.Selected, 1);
    r.SRAM.Data[0x61] = 0x10;
    // The dialog is modal, so its steps are handed over beforehand: they run inside the Return key
    // below, which comes back only after the dialog has closed.
    WhileShown(r.Dialog, [&] {
        EXPECT_EQ(r.Dialog.GroupBox->title(), "RR");
        EXPECT_EQ(r.Dialog.Edit->text(), "10");
        // The radix is switched before the text is typed, so 200 is read as decimal. Read as
        // hexadecimal it would be 512, above the row's range of 255.
        r.Dialog.RadixButtons[2]->click();
        r.Dialog.Edit->setText("200");
        r.Dialog.EnterButton->click();
    });
    r.Table.KeyDown(Qt::Key_Return);
    EXPECT_EQ(r.SRAM.Data[0x61], 200);
    EXPECT_EQ(r.Table.GetBase(1), 2);
    EXPECT_EQ(r.Table.CellText(1), "  RR:200 ");
    EXPECT_EQ(r.Edits, 1);
    EXPECT_EQ(r.Changes, 1);
}

TEST(ValueTable, ACancelledEditWritesNothing)
{
    TTableRig r;
    AddLetterRows(r.Table, 2);
    r.Table.Arrange();
    r.SRAM.Data[0x60] = 0x10;
    WhileShown(r.Dialog, [&] {
        // A radix switch reads the typed text into the editor's value
        // before the user gives up.
        r.Dialog.Edit->setText("7F");
        r.Dialog.RadixButtons[2]->click();
        r.Dialog.CancelButton->click();
    });
    // Opens the dialog on the selected row, row 0. The steps above have typed 7F and switched to
    // decimal, and Cancel must drop both the value and the radix.
    r.Table.Edit();
    EXPECT_EQ(r.SRAM.Data[0x60], 0x10);
    EXPECT_EQ(r.Table.GetBase(0), 3);
    EXPECT_EQ(r.Changes, 0);
}

TEST(ValueTable, TheLastChangedRowIsRedThenBlueAndADisabledTableSilver)
{
    TTableRig r;
    AddLetterRows(r.Table, 3);
    r.Table.Arrange();
    EXPECT_EQ(r.Table.RowColour(0), 0x000000u);
    // The result tells whether some row covers the address. The miss below returns false but keeps
    // LastChanged, so the row can still be shown as the older change.
    EXPECT_TRUE(r.Table.HighlightAddress(0x61));
    EXPECT_EQ(r.Table.LastChanged, 1);
    EXPECT_EQ(r.Table.RowColour(1), 0xFF0000u);
    // The next instruction writes no byte of the table: the row turns blue.
    EXPECT_FALSE(r.Table.HighlightAddress(0x90));
    EXPECT_EQ(r.Table.LastChanged, 1);
    EXPECT_EQ(r.Table.RowColour(1), 0x0000FFu);
    EXPECT_EQ(r.Table.RowColour(0), 0x000000u);
    r.Table.SetHighlight(2);
    EXPECT_EQ(r.Table.RowColour(2), 0xFF0000u);
    r.Table.SetEnabled(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.Table.RowColour(i), 0xC0C0C0u);
    // Disabling only covers the highlight: once enabled again, row 2 is still the fresh one, which
    // the picture below relies on.
    r.Table.SetEnabled(true);

    // The paint box draws the fresh row in pure red, and only that row.
    r.Form.show();
    const QImage image = r.Table.PaintBox->grab().toImage();
    EXPECT_TRUE(KeepPicture(*r.Table.PaintBox, "ValueTable_Highlight.png"));
    // Looks through the row's strip of pixels. One pixel of exact red is enough, so blended edges
    // of the letters do not matter.
    auto hasRed = [&](int row) {
        for (int y = row * r.Table.RowHeight; y < (row + 1) * r.Table.RowHeight && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(255, 0, 0))
                    return true;
        return false;
    };
    EXPECT_FALSE(hasRed(0));
    EXPECT_FALSE(hasRed(1));
    EXPECT_TRUE(hasRed(2));
}

TEST(ValueTable, SelectionStaysOnARowThroughClearAndArrange)
{
    TTableRig r;
    AddLetterRows(r.Table, 6);
    r.Table.Arrange();
    for (int i = 0; i < 5; ++i)
        r.Table.KeyDown(Qt::Key_Down);
    ASSERT_EQ(r.Table.Selected, 5);
    r.Table.SetHighlight(5);
    r.Table.Clear();
    EXPECT_EQ(r.Table.Selected, 0);
    EXPECT_EQ(r.Table.LastChanged, -1);
    AddLetterRows(r.Table, 6);
    r.Table.Arrange();
    for (int i = 0; i < 5; ++i)
        r.Table.KeyDown(Qt::Key_Down);
    // Rows rebuilt shorter without a Clear: Arrange pulls the selection in.
    r.Table.Clear();
    AddLetterRows(r.Table, 2);
    // Clear has put the selection back to 0, so it is set by hand to a row that no longer exists.
    // With two rows, Arrange must bring 5 down to 1.
    r.Table.Selected = 5;
    r.Table.Arrange();
    EXPECT_EQ(r.Table.Selected, 1);
    // Editing an empty table shows nothing and writes nothing.
    r.Table.Clear();
    // No dialog steps are prepared here, so a dialog that did open would have nobody to close it.
    r.Table.Edit();
    EXPECT_EQ(r.Changes, 0);
}

TEST(ValueTable, KeysMoveTheSelectionWithinRowsAndColumns)
{
    TTableRig r;
    AddLetterRows(r.Table, 6);
    r.Table.SetColumns(2);
    r.Table.Arrange();
    struct TMove {
        int Key;
        int Selected;
    };
    // Rows 0 to 2 are the left column and 3 to 5 the right, so Left and Right move by 3: from 0 to
    // 3, and later from 5 to 2. A move past an edge leaves the selection where it is.
    const TMove moves[] = {{Qt::Key_Up, 0}, {Qt::Key_Left, 0}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3},
        {Qt::Key_Down, 4}, {Qt::Key_Down, 5}, {Qt::Key_Down, 5}, {Qt::Key_Left, 2}, {Qt::Key_Left, 2}};
    for (const TMove& m : moves) {
        r.Table.KeyDown(m.Key);
        EXPECT_EQ(r.Table.Selected, m.Selected) << "after key " << m.Key;
    }
    // The window's keys reach the first table made on it only.
    TWTable second(r.Form, &r.SRAM, r.Editor, r.UI, [] {});
    AddLetterRows(second, 2);
    second.Arrange();
    // The last move left the first table on row 2, so one Up sent to the form must give 1.
    QTest::keyClick(&r.Form, Qt::Key_Up);
    EXPECT_EQ(r.Table.Selected, 1);
    EXPECT_EQ(second.Selected, 0);
}

TEST(ValueTable, AClickSelectsTheCellUnderItAndADoubleClickEditsIt)
{
    TTableRig r;
    AddLetterRows(r.Table, 4);
    r.Table.SetColumns(2);
    r.Table.Arrange();
    r.Form.show();
    // Four rows in two columns put rows 2 and 3 on the right, so the middle of the second line
    // there is row 3.
    const int y = r.Table.RowHeight + r.Table.RowHeight / 2; // the second line
    const int x = r.Table.PaintBox->width() - 4;              // the right column
    QTest::mouseClick(r.Table.PaintBox, Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(r.Table.Selected, 3);
    QTest::mouseClick(r.Table.PaintBox, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(r.Table.Selected, 0);
    bool shown = false;
    WhileShown(r.Dialog, [&] {
        shown = true;
        r.Dialog.CancelButton->click();
    });
    // The second argument marks a double click. The call returns once the prepared steps have
    // cancelled the dialog.
    r.Table.MouseDown(QPoint(2, 2), true);
    EXPECT_TRUE(shown);
}

TEST(ValueTable, ElevenColumnsAreRefused)
{
    TTableRig r;
    r.Table.SetColumns(10);
    EXPECT_EQ(r.Table.Columns, 10);
    // Ten columns are the most. A refused call leaves the old number in place and reports through
    // the message box, which the rig records.
    r.Table.SetColumns(11);
    EXPECT_EQ(r.Table.Columns, 10);
    ASSERT_EQ(r.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.UI.Boxes[0].Text, "Too Many Columns");
    EXPECT_EQ(r.UI.Boxes[0].Type, TMsgDlgType::mtError);
}

TEST(ValueTable, AutoSizeFitsTheOwnerToThePanelWithAtLeastTheLeastWidth)
{
    TTableRig r;
    AddLetterRows(r.Table, 2);
    r.Table.AutoWidth = true;
    r.Table.AutoHeight = true;
    // With the table 20 down from the top, the form's height has to include that offset and not
    // just the panel's height.
    r.Table.SetPosition(0, 20);
    r.Table.Arrange();
    EXPECT_EQ(r.Form.width(), r.Table.Right());
    EXPECT_EQ(r.Form.height(), r.Table.Bottom());
    // Two short rows need less than 400, so the least width decides. It takes effect at the next
    // Arrange, and since the table starts at 0 the form becomes 400 wide too.
    r.Table.MinWidth = 400;
    r.Table.Arrange();
    EXPECT_EQ(r.Table.Panel->width(), 400);
    EXPECT_EQ(r.Form.width(), 400);
}

} // namespace
