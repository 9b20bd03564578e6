/*
 * Searches a data table through a scripted dialog and checks where the line editor lands. Find
 * queues an answer and calls Table.Search; the hook on ShowModal takes that answer, fills in the
 * form and presses one of its buttons, after which the table searches on from the caret. Places
 * are compared as section, row, cell and caret, the first three counted from 0 and the caret from
 * 1. Queued answers must be in place before the call that shows the dialog. The last test leaves
 * the table out and calls the form directly.
 */
#include "editor/DataTableFixture.h"

#include <gtest/gtest.h>

namespace {

using TWhere = std::array<std::int32_t, 4>;

// The dialog is answered by a script: each showing takes the next answer.
class SearchInDataTable : public ::testing::Test, public TDataTableFixture {
protected:
    // What the user does in one showing of the dialog: the text, the case box, and which button
    // ends it.
    struct TAnswer {
        std::string Text; // UTF-8
        bool CaseSensitive = false;
        bool Cancel = false;
    };

    SearchInDataTable()
    {
        // Stands in for the modal dialog and returns as soon as a button handler has run. A failed
        // ASSERT leaves just this function, so the test goes on after it.
        Search.ShowModal = [this](TDataTableSearch& form) {
            ++Shown;
            ASSERT_FALSE(form.Cancelled); // cleared by the show
            // A showing that the test did not expect fails here, before front() is called on an
            // empty vector.
            ASSERT_FALSE(Answers.empty());
            const TAnswer a = Answers.front();
            Answers.erase(Answers.begin());
            // The tests write UTF-8, but the form searches cp1251 text with one byte per letter,
            // which is why carets count letters in Cyrillic cells too.
            form.Text = Utf8ToCp1251(a.Text);
            form.CaseSensitive = a.CaseSensitive;
            if (a.Cancel)
                form.CancelButtonClick();
            else
                form.SearchButtonClick();
        };
    }

    void Find(const std::string& text, bool caseSensitive = false)
    {
        Answers.push_back({text, caseSensitive});
        Table.Search();
    }

    std::vector<TAnswer> Answers;
    // Tells whether a search opened the dialog or reused the last text.
    int Shown = 0;
};

} // namespace

TEST_F(SearchInDataTable, SearchThenSearchNext)
{
    SetRows("5: K|xxxyxxxy");
    // In "xxxyxxxy" the text "xy" begins at characters 3 and 7, the two carets expected below. A
    // third search finds nothing more and reports it.
    Goto(5, 0, 1, 1);
    Find("xy");
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 3}));
    Table.SearchNext();
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 7}));
    EXPECT_TRUE(UI.Boxes.empty());
    Table.SearchNext();
    ASSERT_EQ(UI.Boxes.size(), 1u);
    EXPECT_EQ(UI.Boxes[0].Text, "Text: \" xy \" not Found");
    EXPECT_EQ(UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(UI.Boxes[0].Buttons, TMsgDlgButtons(mbOK));
    // Not found: the line editor stays where it was.
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 7}));
    EXPECT_TRUE(Table.EditorShown);
    // Both repeats, even the failing one, took the text from the first showing.
    EXPECT_EQ(Shown, 1);
}

// The character at the caret belongs to the searched range: in "abxy" with caret 3, the match is
// at 3. The other rows continue into the next cell, row and section.
TEST_F(SearchInDataTable, AMatchAtTheCaretIsFound)
{
    struct Case {
        const char* What;
        const char* Rows;
        TWhere From;
        const char* Text;
        TWhere Found;
    } cases[] = {
        {"the first character of the current cell", "5: xyab", {5, 0, 0, 1}, "xy", {5, 0, 0, 1}},
        {"the second character", "5: axyb", {5, 0, 0, 1}, "xy", {5, 0, 0, 2}},
        {"right at the caret", "5: abxy", {5, 0, 0, 3}, "xy", {5, 0, 0, 3}},
        {"a whole cell", "5: xy", {5, 0, 0, 1}, "xy", {5, 0, 0, 1}},
        {"the first character of the next cell", "5: ab|xyz", {5, 0, 0, 1}, "xy", {5, 0, 1, 1}},
        {"the next row", "5: ab\n5: c|d|xy", {5, 0, 2, 1}, "xy", {5, 1, 2, 1}},
        {"across sections", "0: a\n4: B|P.1\n5: C", {0, 0, 0, 1}, "P.1", {4, 0, 1, 1}},
        {"a disabled row", "3: P|5\n3! Q|xy\n", {3, 0, 0, 1}, "xy", {3, 1, 1, 1}},
        {"Cyrillic", "5: Имя|Значение", {5, 0, 0, 1}, "чен", {5, 0, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetRows(c.Rows);
        UI.Reset();
        Goto(c.From[0], c.From[1], c.From[2], c.From[3]);
        Find(c.Text);
        EXPECT_TRUE(UI.Boxes.empty());
        EXPECT_EQ(Where(), c.Found);
    }
}

// The search stores the cell trimmed first; the caret keeps its place in
// the text, so a match right at the caret is still found after leading
// blanks were typed.
TEST_F(SearchInDataTable, TrimmingTheCellKeepsTheCaretInItsPlace)
{
    struct Case {
        const char* What;
        const char* Typed;
        // For "   abxy" the caret 6 stands at the "x"; trimming removes three blanks and must move
        // it to 3. A caret within the blanks goes to 1.
        std::int32_t Caret; // after typing; 0: behind the text
        const char* Text;
        TWhere Found;
    } cases[] = {
        {"blanks before the match", "  xy", 3, "xy", {5, 0, 0, 1}},
        {"blanks before other text", "   abxy", 6, "xy", {5, 0, 0, 3}},
        {"caret in the blanks", "   xy", 2, "xy", {5, 0, 0, 1}},
        {"blanks behind the text", "xy   ", 0, "y", {5, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The first cell is empty, so it holds exactly what is typed. The "y" in the second cell
        // catches the last case, whose caret is behind "xy" and must not find the "y" before it.
        SetRows("5: |y");
        UI.Reset();
        Goto(5, 0, 0, 1);
        Type(c.Typed);
        if (c.Caret > 0)
            EStr.Caret = c.Caret;
        Find(c.Text);
        EXPECT_TRUE(UI.Boxes.empty());
        EXPECT_EQ(Where(), c.Found);
    }
}
TEST_F(SearchInDataTable, OnlyRepeatingMovesPastTheMatch)
{
    SetRows("5: xyxy|xy");
    Goto(5, 0, 0, 1);
    Find("xy");
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 1}));
    // The dialog again: the same match.
    Find("xy");
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 1}));
    // Repeating moves on, one match at a time, into the next cell.
    Table.SearchNext();
    // A repeat steps past the match because the caret still stands on it.
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 3}));
    Table.SearchNext();
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 1}));
    // Moved away from the match, a repeat searches from the caret.
    Goto(5, 0, 0, 1);
    // The last match was in cell 1, so the caret no longer stands on it, and the match right at
    // the caret counts again.
    Table.SearchNext();
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 1}));
    // Overlapping matches are each found.
    SetRows("5: aaaa");
    Goto(5, 0, 0, 1);
    Find("aa");
    Table.SearchNext();
    Table.SearchNext();
    // The matches are at 1, 2 and 3: a repeat advances by one character, not by the length of the
    // text.
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 3}));
}

TEST_F(SearchInDataTable, TheCaseBoxMeansWhatItsLabelSays)
{
    SetRows("5: Name|ABC|abc");
    struct Case {
        bool CaseSensitive;
        const char* Text;
        // A negative section stands for no match, where one message box is expected instead.
        TWhere Found;
    } cases[] = {
        {true, "abc", {5, 0, 2, 1}},
        {false, "abc", {5, 0, 1, 1}},
        {true, "ABC", {5, 0, 1, 1}},
        {false, "AbC", {5, 0, 1, 1}},
        {true, "name", {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        SCOPED_TRACE(c.CaseSensitive);
        UI.Reset();
        Goto(5, 0, 0, 1);
        Find(c.Text, c.CaseSensitive);
        if (c.Found[0] < 0) {
            EXPECT_EQ(UI.Boxes.size(), 1u);
        } else {
            EXPECT_TRUE(UI.Boxes.empty());
            EXPECT_EQ(Where(), c.Found);
        }
    }
}

TEST_F(SearchInDataTable, TextBeforeTheCaretIsNotFound)
{
    SetRows(R"(
        0: target
        5: abc|xy target
    )");
    // "target" begins at caret 4 of this cell, so from 6 just its tail is left, and the other one
    // lies in an earlier section.
    Goto(5, 0, 1, 6);
    Find("target");
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 6}));
    Goto(5, 0, 1, 4);
    Find("target");
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 4}));
    // It does not wrap around to the start.
    Table.SearchNext();
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 4}));
    // One box from the first Find and one from the repeat; the search that succeeded in between
    // shows none.
    EXPECT_EQ(UI.Boxes.size(), 2u);
}

TEST_F(SearchInDataTable, CancelledOrEmptySearchesNothing)
{
    SetRows("5: K|xy");
    Goto(5, 0, 0, 1);
    Answers.push_back({"xy", false, true});
    Table.Search();
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 1}));
    EXPECT_TRUE(Table.EditorShown);
    Answers.push_back({"", false, false});
    Table.Search();
    // Pressing Search with an empty text counts as cancelling, so no message about missing text
    // appears.
    EXPECT_TRUE(Search.Cancelled);
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 1}));
    EXPECT_TRUE(UI.Boxes.empty());

    // Search Next with an empty text opens the dialog.
    Answers.push_back({"xy"});
    Table.SearchNext();
    EXPECT_EQ(Shown, 3);
    EXPECT_EQ(Where(), (TWhere{5, 0, 1, 1}));
    // ... and with a text, it does not.
    Table.SearchNext();
    EXPECT_EQ(Shown, 3);
}

TEST_F(SearchInDataTable, TheEditBeingTypedIsSearchedToo)
{
    SetRows("5: K");
    // Caret 0 puts the caret behind the text, so typing turns "K" into "Kneedle".
    Goto(5, 0, 0, 0);
    Type("needle");
    Table.KeyHome();
    // The typed text is stored before searching, so "eed" is found at the third character although
    // the cell was never left.
    Find("eed");
    EXPECT_EQ(Where(), (TWhere{5, 0, 0, 3}));
    EXPECT_EQ(Cell(), "Kneedle");
}

TEST(DataTableSearchForm, FindNextInOneCell)
{
    TModelFixture f;
    TXStr xstr(f.UI, f.Messages);
    TDataTableSearch form;
    struct Case {
        const char* Cell;
        // Positions here count from 0, unlike the carets above, and the start itself is included:
        // "c" in "abc" from 2 matches at 2.
        std::int32_t From;
        const char* Text;
        bool CaseSensitive;
        std::int32_t Match; // -1: none
    } cases[] = {
        {"xxxyxxxy", 0, "xy", false, 2},
        {"xxxyxxxy", 3, "xy", false, 6},
        {"xxxyxxxy", 7, "xy", false, -1},
        {"xy", 0, "xyz", false, -1},
        {"", 0, "x", false, -1},
        {"abc", 0, "", false, -1},
        {"aBc", 0, "bc", false, 1},
        {"aBc", 0, "bc", true, -1},
        {"aBc", 0, "Bc", true, 1},
        {"abc", 2, "c", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cell);
        SCOPED_TRACE(c.From);
        xstr.SetText(c.Cell);
        xstr.Position = c.From;
        form.Text = c.Text;
        form.CaseSensitive = c.CaseSensitive;
        form.MatchPosition = -1;
        EXPECT_EQ(form.FindNext(xstr), c.Match >= 0);
        EXPECT_EQ(form.MatchPosition, c.Match);
        if (c.Match >= 0) {
            // A match also moves the string's position to its first character.
            EXPECT_EQ(xstr.Position, c.Match);
        }
    }

    // The buttons.
    form.Text = "";
    // FormShow clears Cancelled, so it has to run before each button press whose effect is
    // checked.
    form.FormShow();
    form.SearchButtonClick();
    EXPECT_TRUE(form.Cancelled);
    form.Text = "a";
    form.FormShow();
    EXPECT_FALSE(form.Cancelled);
    form.SearchButtonClick();
    EXPECT_FALSE(form.Cancelled);
    form.CancelButtonClick();
    EXPECT_TRUE(form.Cancelled);
}
