#include "editor/DataTableFixture.h"
#include "model/_LineMessage.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using TWhere = std::array<std::int32_t, 4>;

class DataTable : public ::testing::Test, public TDataTableFixture {};

} // namespace

// ------------------------------------------------------------ sections

TEST_F(DataTable, TheSixSectionsMatchTheDataBlock)
{
    ASSERT_EQ(Table.SectionCount(), DataSectionCount);
    const char* titles[] = {"SRAM:", "Working registers:", "EEPROM:", "I/O registers:", "I/O bits:", "Constants:"};
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        EXPECT_EQ(Table.SectionTitles[static_cast<std::size_t>(s)].Text, titles[s]);
        EXPECT_EQ(Table.CellsPerSection[static_cast<std::size_t>(s)], DataSectionCells[static_cast<std::size_t>(s)]);
        EXPECT_EQ(Table.ColumnTitles[static_cast<std::size_t>(s)].back(), "Commentary");
        for (std::int32_t w : Table.Widths[static_cast<std::size_t>(s)])
            EXPECT_EQ(w, 64);
    }
    EXPECT_EQ(Table.ColumnTitles[2], (std::vector<std::string>{"Name", "Address", "Format", "Count", "Value", "Commentary"}));
    EXPECT_EQ(Table.ColumnTitles[4][1], "I/O bit");
}

// ------------------------------------------------------------ editing and undo

TEST_F(DataTable, TypedTextIsStoredTrimmedAndMarksThePage)
{
    Goto(0, 0, 0);
    DB.SetModified(false);
    Type("  Var ");
    EXPECT_EQ(Cell(), "  Var ");
    Table.KeyTab();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"Var"}));
    EXPECT_TRUE(DB.Modified());

    // Del alone changes the page too.
    Goto(0, 0, 0);
    Table.StoreEdit(false);
    DB.SetModified(false);
    Table.DeleteAt();
    Table.StoreEdit(false);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"ar"}));
    EXPECT_TRUE(DB.Modified());

    // A blank typed between words is kept while typing goes on.
    Goto(5, 0, 0);
    Type("a b");
    Table.KeyTab();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"a b"}));
}

TEST_F(DataTable, RunsOfOneEditAreUndoneInOneStep)
{
    struct Case {
        const char* What;
        std::function<void(TDataTableFixture&)> Edit;
        std::vector<std::string> AfterOneUndo;
    } cases[] = {
        {"typing", [](TDataTableFixture& f) { f.Type("abc"); }, {"x"}},
        {"typing, a step, typing",
            [](TDataTableFixture& f) {
                f.Type("ab");
                f.Table.KeyLeft();
                f.Type("c");
            },
            {"xab"}},
        {"Backspace", [](TDataTableFixture& f) {
             f.Table.KeyEnd();
             f.Table.DeleteBefore();
             f.Table.DeleteBefore();
         },
            {"x"}},
        {"typing then Backspace",
            [](TDataTableFixture& f) {
                f.Type("yz");
                f.Table.DeleteBefore();
            },
            {"xyz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetRows("0: x");
        Data().UndoRing.Clear();
        Goto(0, 0, 0, 2);
        c.Edit(*this);
        EXPECT_TRUE(Table.CanUndo());
        Table.Undo();
        EXPECT_EQ(Rows(0), c.AfterOneUndo);
        EXPECT_EQ(Cell(), c.AfterOneUndo[0]);
        EXPECT_EQ(EStr.Caret, 1);
    }
    while (Table.CanUndo())
        Table.Undo();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"x"}));
}

TEST_F(DataTable, EnterAndInsertAddRowsToTheCurrentSection)
{
    SetRows(R"(
        0: a
        0: b
        1: r16
    )");
    Goto(0, 1, 2);
    Table.EnterKey();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"r16"}));
    EXPECT_EQ(Where(), (TWhere{0, 2, 0, 1}));
    Type("c");
    Table.KeyUp();
    Table.InsertRow();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"a", "", "b", "c"}));
    EXPECT_EQ(Where(), (TWhere{0, 1, 0, 1}));
    EXPECT_TRUE(DB.Modified());

    Table.Undo();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"a", "b", "c"}));
    Table.Undo();
    Table.Undo();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DataTable, DisablingARowIsOneUndoStepEachTime)
{
    SetRows("5: A|1");
    Data().UndoRing.Clear();
    Goto(5, 0, 1);
    Table.ToggleRowDisabled();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"!A|1"}));
    Table.ToggleRowDisabled();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"A|1"}));
    EXPECT_EQ(Data().UndoRing.GetCount(), 2);
    Table.Undo();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"!A|1"}));
}

TEST_F(DataTable, RowSelectionStaysInItsSection)
{
    SetRows(R"(
        0: a
        0: b
        0: c
        1: r
    )");
    Goto(0, 0, 0);
    Table.KeyShiftDown();
    Table.KeyShiftDown();
    std::int32_t first, last;
    ASSERT_TRUE(Table.SelectedRows(first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    // The last row of the section: no further.
    Table.KeyShiftDown();
    EXPECT_EQ(Where()[1], 2);
    EXPECT_EQ(Where()[0], 0);
    // Back onto the anchor clears it.
    Table.KeyShiftUp();
    Table.KeyShiftUp();
    EXPECT_FALSE(Table.SelectedRows(first, last));
    // Above the anchor it grows the other way.
    Goto(0, 2, 0);
    Table.KeyShiftUp();
    ASSERT_TRUE(Table.SelectedRows(first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(Table.Selector.FirstByte, Data().RowStart);
    // Esc drops it.
    Table.Redraw();
    EXPECT_FALSE(Table.SelectedRows(first, last));
}

TEST_F(DataTable, DeletingEveryRowOfASectionLeavesOneEmptyRow)
{
    SetRows(R"(
        0: a|1
        3: P|5
        3: Q|6
        4: B|P.1
    )");
    Goto(3, 0, 1);
    Table.KeyShiftDown();
    Table.DeleteSelection();
    EXPECT_EQ(Rows(3), (std::vector<std::string>{""}));
    EXPECT_EQ(Rows(4), (std::vector<std::string>{"B|P.1"}));
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"a|1"}));
    EXPECT_EQ(Where()[0], 3);
    // The block stays sound.
    EXPECT_NO_THROW(TPD::CheckBlock(Data().Memory(), static_cast<std::size_t>(Data().Size())));
    Table.Undo();
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"P|5", "Q|6"}));

    // Without a selection the current row goes.
    Goto(3, 1, 0);
    Table.DeleteSelection();
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"P|5"}));
    EXPECT_EQ(Where(), (TWhere{3, 0, 0, 1}));
}

TEST_F(DataTable, RowsPasteOnlyIntoTheSectionTheyCameFrom)
{
    SetRows(R"(
        0: v
        5: A|1
        5: B|2
    )");
    Goto(5, 0, 0);
    Table.KeyShiftDown();
    Table.CopyToClipboard();
    EXPECT_TRUE(Table.Selector.HoldsRows);
    EXPECT_EQ(Table.Selector.CopiedRows, 2);

    Goto(0, 0, 0);
    const std::int32_t undo = Data().UndoRing.GetCount();
    Table.PasteFromClipboard();
    EXPECT_EQ(UI.Beeps, 1);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"v"}));
    EXPECT_EQ(Data().UndoRing.GetCount(), undo);

    Goto(5, 0, 1);
    Table.PasteFromClipboard();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"A|1", "A|1", "B|2", "B|2"}));
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 1}));
    EXPECT_NO_THROW(TPD::CheckBlock(Data().Memory(), static_cast<std::size_t>(Data().Size())));
    Table.Undo();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"A|1", "B|2"}));
}

TEST_F(DataTable, CutIsCopyAndDeleteInOneStep)
{
    SetRows(R"(
        5: A|1
        5: B|2
    )");
    Data().UndoRing.Clear();
    Goto(5, 0, 0);
    Table.CutToClipboard();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"B|2"}));
    EXPECT_EQ(Data().UndoRing.GetCount(), 1);
    Table.PasteFromClipboard();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"B|2", "A|1"}));
    Table.Undo();
    Table.Undo();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"A|1", "B|2"}));
}

TEST_F(DataTable, SelectedTextGoesThroughTheLineEditor)
{
    SetRows(R"(
        5: Alpha|1
        5: Beta|2
    )");
    Goto(5, 0, 0, 1);
    Table.KeyShiftRight();
    Table.KeyShiftRight();
    Table.CopyToClipboard();
    EXPECT_EQ(EStr.Clipboard, "Al");
    EXPECT_FALSE(Table.Selector.HoldsRows);
    Goto(5, 1, 0, 0);
    Table.PasteFromClipboard();
    Table.KeyTab();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"Alpha|1", "BetaAl|2"}));

    // Copying rows afterwards makes Paste insert rows again.
    Goto(5, 0, 0);
    Table.CopyToClipboard();
    Table.PasteFromClipboard();
    EXPECT_EQ(Rows(5).size(), 3u);

    // Delete with text selected deletes the text only.
    Goto(5, 0, 0, 1);
    Table.KeyShiftEnd();
    Table.DeleteSelection();
    Table.KeyTab();
    EXPECT_EQ(Rows(5), (std::vector<std::string>{"|1", "Alpha|1", "BetaAl|2"}));
}

// ------------------------------------------------------------ navigation

TEST_F(DataTable, NavigationAcrossCellsRowsAndSections)
{
    SetRows(R"(
        0: a|b|c|d|e
        0: f
        2: g|h|i|j|k|l
        3: m|n|o
        5: p|q|r
    )");
    struct Case {
        const char* What;
        TWhere From;
        std::function<void(TDataTable&)> Step;
        TWhere To;
    } cases[] = {
        {"Tab", {0, 0, 4, 1}, [](TDataTable& t) { t.KeyTab(); }, {0, 1, 0, 2}},
        {"Tab into the next section", {0, 1, 4, 1}, [](TDataTable& t) { t.KeyTab(); }, {1, 0, 0, 1}},
        {"Tab on the last cell", {5, 0, 2, 1}, [](TDataTable& t) { t.KeyTab(); }, {5, 0, 2, 1}},
        {"Shift+Tab", {1, 0, 0, 1}, [](TDataTable& t) { t.KeyShiftTab(); }, {0, 1, 4, 1}},
        {"Shift+Tab on the first cell", {0, 0, 0, 1}, [](TDataTable& t) { t.KeyShiftTab(); }, {0, 0, 0, 1}},
        {"Left at the start", {0, 0, 1, 1}, [](TDataTable& t) { t.KeyLeft(); }, {0, 0, 0, 2}},
        {"Left inside", {0, 0, 1, 2}, [](TDataTable& t) { t.KeyLeft(); }, {0, 0, 1, 1}},
        {"Right at the end", {0, 0, 1, 2}, [](TDataTable& t) { t.KeyRight(); }, {0, 0, 2, 1}},
        {"Right inside", {0, 0, 1, 1}, [](TDataTable& t) { t.KeyRight(); }, {0, 0, 1, 2}},
        {"Right on the last cell", {5, 0, 2, 2}, [](TDataTable& t) { t.KeyRight(); }, {5, 0, 2, 2}},
        {"Down", {0, 0, 3, 1}, [](TDataTable& t) { t.KeyDown(); }, {0, 1, 3, 1}},
        {"Down into the next section", {0, 1, 3, 1}, [](TDataTable& t) { t.KeyDown(); }, {1, 0, 3, 1}},
        {"Down cuts the cell to the section", {2, 0, 5, 1}, [](TDataTable& t) { t.KeyDown(); }, {3, 0, 2, 2}},
        {"Down on the last row", {5, 0, 1, 1}, [](TDataTable& t) { t.KeyDown(); }, {5, 0, 1, 1}},
        {"Up into the section above", {3, 0, 1, 1}, [](TDataTable& t) { t.KeyUp(); }, {2, 0, 1, 2}},
        {"Up on the first row", {0, 0, 2, 1}, [](TDataTable& t) { t.KeyUp(); }, {0, 0, 2, 1}},
        {"End", {0, 0, 0, 1}, [](TDataTable& t) { t.KeyEnd(); }, {0, 0, 0, 2}},
        {"Home", {0, 0, 0, 2}, [](TDataTable& t) { t.KeyHome(); }, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Goto(c.From[0], c.From[1], c.From[2], c.From[3]);
        c.Step(Table);
        EXPECT_EQ(Where(), c.To);
        EXPECT_TRUE(EStr.CellMode);
        EXPECT_EQ(EStr.Text, &Data().CellText);
    }
}

// ------------------------------------------------------------ widths

TEST_F(DataTable, WidthsAreForcedIntoRangeAndScaled)
{
    struct Case {
        std::int32_t Stored, CellWidth, Used, Corrected;
    } cases[] = {
        {64, 18, 64, 64}, {5, 18, 16, 16}, {300, 18, 256, 256}, {64, 36, 128, 64}, {5, 36, 32, 16}, {50, 10, 28, 50},
    };
    for (const Case& c : cases) {
        TWPage page(Settings);
        page.CellWidth = c.CellWidth;
        TAVRDataTable table(Ctx, DB, EStr, page, XStr, Search);
        table.Widths[1][2] = c.Stored;
        EXPECT_EQ(table.ColumnWidth(1, 2), c.Used) << c.Stored << " at " << c.CellWidth;
        EXPECT_EQ(table.Widths[1][2], c.Corrected);
    }
}

TEST_F(DataTable, WidthsBlockRoundTrip)
{
    Table.Widths[0][0] = 100;
    Table.Widths[5][2] = 17;
    std::vector<std::string> lines = {"before"};
    Table.WriteWidths(lines);
    ASSERT_EQ(lines.size(), 1u + 1u + 24u);
    EXPECT_EQ(lines[1], "DataTableWidths");
    EXPECT_EQ(lines[2], "100");
    EXPECT_EQ(lines.back(), "17");

    TAVRDataTable other(Ctx, DB, EStr, WPage, XStr, Search);
    lines.push_back("after");
    std::size_t at = 1;
    other.ReadWidths(lines, at);
    EXPECT_EQ(at, lines.size() - 1);
    EXPECT_EQ(other.Widths, Table.Widths);

    // A width of 5 reads as 5 and is used as 16.
    std::vector<std::string> block = {"DataTableWidths", "5"};
    block.resize(25, "64");
    at = 0;
    other.ReadWidths(block, at);
    EXPECT_EQ(other.ColumnWidth(0, 0), 16);
}

TEST_F(DataTable, ABadWidthsBlockFailsAndChangesNothing)
{
    std::vector<std::string> good = {"DataTableWidths"};
    good.resize(25, "70");
    struct Case {
        const char* What;
        std::size_t Line;
        const char* Text;
        bool Cut;
    } cases[] = {
        {"a word", 5, "wide", false},
        {"a fraction", 7, "64.5", false},
        {"an empty line", 24, "", false},
        {"too large for 32 bits", 3, "4294967296", false},
        {"cut short", 20, "", true},
        {"nothing at all", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> lines = good;
        if (c.Cut)
            lines.resize(c.Line);
        else
            lines[c.Line] = c.Text;
        TAVRDataTable table(Ctx, DB, EStr, WPage, XStr, Search);
        std::size_t at = 0;
        EXPECT_THROW(table.ReadWidths(lines, at), EDamagedFile);
        EXPECT_EQ(at, 0u);
        EXPECT_EQ(table.Widths[0][0], 64);
    }
    // Blanks and a line end around a number, and signs, are read.
    std::vector<std::string> lines = good;
    lines[1] = " 80\r";
    lines[2] = "-3";
    lines[3] = "+90";
    std::size_t at = 0;
    Table.ReadWidths(lines, at);
    EXPECT_EQ(Table.Widths[0][0], 80);
    EXPECT_EQ(Table.Widths[0][1], -3);
    EXPECT_EQ(Table.Widths[0][2], 90);
    EXPECT_EQ(Table.ColumnWidth(0, 1), 16);
}

// ------------------------------------------------------------ geometry and the mouse

TEST_F(DataTable, HitTests)
{
    SetRows(R"(
        0: Var|0x60|Word|2|two words
        0: W
        1: R
    )");
    // Lines: 0 "SRAM:", 1 its titles, 2 and 3 its rows, 4 "Working
    // registers:", 5 titles, 6 its row. Columns of 64 pixels; the
    // commentary runs to the right edge (640).
    struct Case {
        std::int32_t X, Y;
        bool Found;
        std::int32_t Section, Row, Cell;
    } cases[] = {
        {10, 2 * 18 + 9, true, 0, 0, 0},
        {70, 2 * 18 + 9, true, 0, 0, 1},
        {630, 3 * 18 + 9, true, 0, 1, 4},
        {200, 6 * 18 + 1, true, 1, 0, 3},
        {64, 2 * 18 + 9, false, -1, -1, -1},    // on a border
        {10, 2 * 18, false, -1, -1, -1},        // on the line between rows
        {10, 0 * 18 + 9, false, -1, -1, -1},    // the heading
        {10, 1 * 18 + 9, false, -1, -1, -1},    // the column titles
        {10, 400, false, -1, -1, -1},           // below the table
        {640, 2 * 18 + 9, false, -1, -1, -1},   // right of the paint box
    };
    for (const Case& c : cases) {
        const TDataTable::TCellHit hit = Table.CellAt(c.X, c.Y);
        EXPECT_EQ(hit.Found, c.Found) << c.X << "," << c.Y;
        EXPECT_EQ(hit.Section, c.Section) << c.X << "," << c.Y;
        EXPECT_EQ(hit.Row, c.Row) << c.X << "," << c.Y;
        EXPECT_EQ(hit.Cell, c.Cell) << c.X << "," << c.Y;
    }

    // Scrolled by three lines, line 3 is at the top.
    Data().ViewRow = 3;
    EXPECT_EQ(Table.CellAt(10, 9).Row, 1);
    EXPECT_EQ(Table.CellAt(10, 3 * 18 + 9).Section, 1);

    // Borders within 3 pixels on a column-title line.
    Data().ViewRow = 0;
    std::int32_t s = -1, col = -1;
    EXPECT_TRUE(Table.BorderAt(67, 18 + 5, s, col));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(Table.BorderAt(253, 18 + 5, s, col));
    EXPECT_EQ(col, 3);
    EXPECT_FALSE(Table.BorderAt(68, 18 + 5, s, col));
    EXPECT_FALSE(Table.BorderAt(64, 2 * 18 + 5, s, col)); // a row line
    EXPECT_FALSE(Table.BorderAt(639, 18 + 5, s, col));    // the commentary has none
    EXPECT_TRUE(Table.BorderAt(127, 5 * 18 + 5, s, col));
    EXPECT_EQ(s, 1);
    EXPECT_EQ(col, 1);
}

TEST_F(DataTable, TheMouseUsesTheGeometryThePainterDraws)
{
    SetRows(R"(
        0: Var|0x60|Word|2|two words
        0: W|||8
        2: E|1|Byte||1, 2, 3|ee
        3: P|5
        4: B|P.1
        5: K|7|a constant
    )");
    Table.Widths[2][4] = 100;
    Goto(5, 0, 2);
    Canvas.Clear();
    Table.Paint();
    // Every cell text the painter drew lies in the cell that a click at
    // its middle finds; the other texts are column titles.
    int cells = 0;
    for (const std::string& draw : Canvas.Draws()) {
        int l, t, r, b, n = 0;
        if (std::sscanf(draw.c_str(), "TextRect((%d, %d, %d, %d), %*d, %*d, \"%n", &l, &t, &r, &b, &n) != 4 || n == 0)
            continue;
        const std::size_t close = draw.find("\") font(", static_cast<std::size_t>(n));
        ASSERT_NE(close, std::string::npos) << draw;
        const std::string text = draw.substr(static_cast<std::size_t>(n), close - static_cast<std::size_t>(n));
        const std::string color = draw.substr(close + 8, draw.find_first_of(",)", close + 8) - close - 8);
        const TDataTable::TCellHit hit = Table.CellAt((l + r) / 2, (t + b) / 2);
        if (!hit.Found) {
            EXPECT_EQ(color, "clGreen") << draw;
            continue;
        }
        ++cells;
        EXPECT_EQ(hit.Rect, (TRect{l, t, r, b})) << draw;
        const std::vector<std::string> rows = Rows(hit.Section);
        std::string row = rows[static_cast<std::size_t>(hit.Row)] + "|||||";
        std::string cell;
        for (std::int32_t k = 0, from = 0; k <= hit.Cell; ++k) {
            const auto bar = row.find('|', static_cast<std::size_t>(from));
            cell = row.substr(static_cast<std::size_t>(from), bar - static_cast<std::size_t>(from));
            from = static_cast<std::int32_t>(bar) + 1;
        }
        EXPECT_EQ(cell, text) << draw;
    }
    EXPECT_EQ(cells, 19); // every non-empty cell, the current one drawn by the line editor
    // The current cell is the line editor's, in the Edit colour.
    const std::string editor = R"(TextRect((128, 324, 640, 342), 132, 324, "a constant") font(clRed) brush(clWhite))";
    EXPECT_NE(std::find(Canvas.Draws().begin(), Canvas.Draws().end(), editor), Canvas.Draws().end());
}

TEST_F(DataTable, ClickPutsTheCaretAtTheNearestCharacter)
{
    SetRows("0: Var|0x60");
    struct Case {
        std::int32_t X;
        std::int32_t Caret;
    } cases[] = {
        {64 + 4 + 2, 1}, {64 + 4 + 3 * 7 + 3, 4}, {64 + 4 + 2 * 7 + 4, 4}, {64 + 4 + 2 * 7 + 3, 3}, {127, 5}, {65, 1},
    };
    for (const Case& c : cases) {
        Goto(5, 0, 0);
        Table.MouseDown(c.X, 2 * 18 + 9, ssLeft, TMouseButton::mbLeft);
        EXPECT_EQ(Where(), (TWhere{0, 0, 1, c.Caret})) << c.X;
    }
    // Other buttons and clicks outside cells move nothing.
    Goto(5, 0, 0);
    Table.MouseDown(70, 2 * 18 + 9, ssRight, TMouseButton::mbRight);
    Table.MouseDown(70, 9, ssLeft, TMouseButton::mbLeft);
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 1}));
}

TEST_F(DataTable, DraggingAColumnBorder)
{
    SetRows("0: Var|0x60");
    Table.MouseMove(66, 18 + 5, 0);
    EXPECT_EQ(Table.Cursor, TCursorShape::crHSplit);
    Table.MouseMove(80, 18 + 5, 0);
    EXPECT_EQ(Table.Cursor, TCursorShape::crDefault);

    Table.MouseDown(65, 18 + 5, ssLeft, TMouseButton::mbLeft);
    EXPECT_EQ(Table.Resizing, 1);
    Table.MouseMove(75, 18 + 5, ssLeft);
    Table.MouseMove(95, 18 + 5, ssLeft);
    EXPECT_EQ(Table.Widths[0][0], 64 + 30);
    EXPECT_EQ(Table.ColumnLeft(0, 1), 94);
    // Narrower than 16 is corrected when used.
    Table.MouseMove(-200, 18 + 5, ssLeft);
    EXPECT_EQ(Table.ColumnWidth(0, 0), 16);
    // Releasing the button ends the resize.
    Table.MouseMove(-200, 18 + 5, 0);
    EXPECT_EQ(Table.Resizing, 0);
    EXPECT_EQ(Table.Widths[1][0], 64);
}

// ------------------------------------------------------------ drawing

TEST_F(DataTable, PaintShowsSectionsRowsAndTheirStates)
{
    SetRows(R"(
        0: Var|0x60
        0! Off
        0: Sel
        0: Sel2
    )");
    Goto(0, 2, 1);
    Table.KeyShiftDown();
    Canvas.Clear();
    Table.Paint();
    const auto& draws = Canvas.Draws();
    auto has = [&](const std::string& d) { return std::find(draws.begin(), draws.end(), d) != draws.end(); };
    EXPECT_TRUE(has("FillRect(0, 0, 640, 18) brush(clSilver)"));
    EXPECT_TRUE(has(R"(TextOut(4, 0, "SRAM:") font(clMaroon, bold) brush(clear))"));
    EXPECT_TRUE(has(R"(TextRect((0, 18, 64, 36), 4, 18, "Name") font(clGreen) brush(clear))"));
    EXPECT_TRUE(has(R"(TextOut(260, 18, "Commentary") font(clGreen) brush(clear))"));
    EXPECT_TRUE(has(R"(TextRect((0, 36, 64, 54), 4, 36, "Var") font(clBlack) brush(clWhite))"));
    EXPECT_TRUE(has(R"(TextRect((0, 54, 64, 72), 4, 54, "Off") font(clSilver) brush(clWhite))"));
    EXPECT_TRUE(has(R"(TextRect((0, 72, 64, 90), 4, 72, "Sel") font(clRed) brush(clWhite))"));
    EXPECT_TRUE(has(R"(TextRect((0, 90, 64, 108), 4, 90, "Sel2") font(clRed) brush(clWhite))"));
    EXPECT_TRUE(has("Line((0, 53), (640, 53)) pen(clSilver, 1, dot)"));
    // Headings remember where they were drawn: 4 SRAM rows, then 2 lines.
    EXPECT_EQ(Table.SectionTitles[0].Line, 0);
    EXPECT_EQ(Table.SectionTitles[1].Line, 6 * 18);
    EXPECT_EQ(Table.SectionTitles[5].Line, (6 + 4 * 3) * 18);
    // 21 lines: 6 sections of 2 heading lines, 4 + 5 x 1 rows; 25 visible.
    EXPECT_EQ(Table.VScroll, (TScrollBarState{0, 0}));
    EXPECT_EQ(Table.HScroll, (TScrollBarState{256 - WPage.VisibleColumns, 0}));

    // Scrolled: the lines move up, the scroll bar follows.
    Data().ViewRow = 2;
    Table.SetSize(640, 200);
    WPage.SetSize(640, 200, Canvas);
    Canvas.Clear();
    Table.Paint();
    EXPECT_TRUE(has(R"(TextRect((0, 0, 64, 18), 4, 0, "Var") font(clBlack) brush(clWhite))"));
    EXPECT_EQ(Table.VScroll, (TScrollBarState{21 - WPage.VisibleRows, 2}));
}

TEST_F(DataTable, TheCurrentCellScrollsIntoView)
{
    std::string rows;
    for (int i = 0; i < 40; ++i)
        rows += "5: K" + std::to_string(i) + "|" + std::to_string(i) + "\n";
    SetRows(rows);
    Goto(5, 0, 0);
    for (int i = 0; i < 39; ++i)
        Table.KeyDown();
    const std::int32_t line = Data().DisplayLine;
    EXPECT_EQ(line, 2 * 5 + 5 + 2 + 39);
    EXPECT_EQ(Data().ViewRow, line - WPage.VisibleRows + 1);
    EXPECT_GE(EStr.LineTop(), 0);
    EXPECT_LT(EStr.LineTop() + WPage.RowHeight, 480);
    Table.KeyTab();
    for (int i = 0; i < 60; ++i)
        Table.KeyUp();
    EXPECT_EQ(Data().ViewRow, 2);
}

// ------------------------------------------------------------ positions kept for other views

TEST_F(DataTable, ErrorCellAndSavedCaret)
{
    SetRows(R"(
        5: A|1
        5: B|x
        5: C|3
    )");
    Data().IndexSections();
    Data().Sections[5].RowsDone = 1;
    Data().Sections[5].CellsRead = 2;
    Table.ShowErrorCell(5);
    EXPECT_EQ(Where(), (TWhere{5, 1, 1, 1}));

    Goto(5, 2, 0, 2);
    Table.SaveCaret();
    EStr.Text = nullptr; // the flow chart takes the editor
    Table.RestoreCaret();
    EXPECT_EQ(Where(), (TWhere{5, 2, 0, 2}));
    Data().CellPosition = 4;
    Table.Rebuild();
    EXPECT_EQ(Where(), (TWhere{0, 0, 0, 1}));
}

TEST_F(DataTable, WithoutAPageNothingHappens)
{
    DB.Clear();
    Table.Paint();
    Table.KeyPress('a');
    Table.EnterKey();
    Table.KeyDown();
    Table.Undo();
    Table.Search();
    Table.MouseDown(10, 40, ssLeft, TMouseButton::mbLeft);
    EXPECT_FALSE(Table.CanUndo());
    EXPECT_FALSE(Table.CellAt(10, 40).Found);
    EXPECT_EQ(Table.Lines().Count, 0);
}
