// The flow-chart editor's cursor: navigation, the binding of the line
// editor, scrolling into view, the painting pass and undo, driven through
// the flow chart's key routing on pages from the page builder.
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* Chains = ChainsPage;

struct TNavigationCase {
    const char* Name;
    int Start;       // record the cursor starts on
    const char* Keys;
    int End;         // record the cursor ends on
};

std::ostream& operator<<(std::ostream& os, const TNavigationCase& c) { return os << c.Name; }

class EditorNavigation : public ::testing::TestWithParam<TNavigationCase> {};

TEST_P(EditorNavigation, MovesTheCursor)
{
    const TNavigationCase& c = GetParam();
    TEditorHarness h(Chains);
    h.Editor.PlaceCursor(h.Positions()[static_cast<std::size_t>(c.Start)], true);
    h.Keys(c.Keys);
    EXPECT_EQ(h.CursorIndex(), c.End);
    EXPECT_THAT(h.Dump(), ElementsAreArray(RecordLines(Chains))) << "navigation changes nothing";
}

const TNavigationCase NavigationCases[] = {
    {"DownAndUp", 0, "{Down}{Down}{Down}{Up}", 2},
    {"UpAtTheFirstRecord", 0, "{Up}", 0},
    {"DownAtTheLastRecord", 9, "{Down}", 9},
    {"PgDnToTheNextHead", 0, "{PgDn}", 3},
    {"PgDnFromAHead", 3, "{PgDn}", 6},
    {"PgDnInsideAChain", 4, "{PgDn}", 6},
    {"PgDnOntoATextHead", 7, "{PgDn}", 8},
    {"PgDnOnTheLastChainGoesToTheLastRecord", 8, "{PgDn}", 9},
    {"PgDnOnTheLastRecordStays", 9, "{PgDn}", 9},
    {"PgUpInsideAChainGoesToItsHead", 5, "{PgUp}", 3},
    {"PgUpTwiceGoesToThePreviousHead", 5, "{PgUp}{PgUp}", 0},
    {"PgUpOnAHeadGoesToThePreviousHead", 8, "{PgUp}", 6},
    {"PgUpOnTheFirstRecordStays", 0, "{PgUp}", 0},
    {"CtrlPgUpToTheFirstRecord", 7, "{C-PgUp}", 0},
    {"CtrlPgDnToTheLastRecord", 2, "{C-PgDn}", 9},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditorNavigation, ::testing::ValuesIn(NavigationCases),
    [](const auto& info) { return std::string(info.param.Name); });

// Text lines are bound padded to 250 characters, on the left margin; the
// other objects at their cell with the side of their text.
TEST(EditorBinding, TheLineEditorFollowsTheCursorObject)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 7 2 "Start" dir=-1 flags=0x20
        F "ldi r16, 1" flags=0xA0
        C "r16 = 0" path=4,2 to="Start"
        J path=3 dir=-1 to="Start"
        L "Here"
        S kind=4
    )");
    TEStr& e = h.Editor.EStr;
    ASSERT_TRUE(e.Text);
    EXPECT_EQ(e.Text->size(), 250u);
    EXPECT_EQ(e.Column, 0);
    EXPECT_EQ(e.Alignment, 1);

    h.Keys("{Down}"); // the vertex
    EXPECT_EQ(h.LineText(), "Start");
    EXPECT_EQ(e.Column, 7);
    EXPECT_EQ(e.Row, 2);
    EXPECT_EQ(e.Alignment, -1);
    EXPECT_TRUE(e.Bold);
    EXPECT_EQ(e.MarkerStyle, 0);

    h.Keys("{Down}"); // the field: centred, with its marker
    EXPECT_EQ(e.Alignment, 0);
    EXPECT_EQ(e.MarkerStyle, 3) << "a stop point";
    EXPECT_TRUE(e.Bold);

    h.Keys("{Down}"); // the condition: its own text first
    EXPECT_EQ(h.LineText(), "r16 = 0");
    EXPECT_EQ(e.Row, 4);
    h.Keys("{Tab}"); // then its target, at the end of its path
    EXPECT_EQ(h.LineText(), "Start");
    EXPECT_EQ(e.Column, 11);
    EXPECT_EQ(e.Row, 6);
    EXPECT_TRUE(h.Editor.SecondText);

    h.Keys("{Down}"); // the jump vector: its target only
    EXPECT_EQ(h.LineText(), "Start");
    EXPECT_EQ(e.Column, 10);
    EXPECT_EQ(e.Row, 5);
    EXPECT_EQ(e.Alignment, -1);
    EXPECT_FALSE(h.Editor.SecondText);

    h.Keys("{Down}{Down}"); // a setter switches the line editor off
    EXPECT_FALSE(e.Bound());
    EXPECT_FALSE(e.Active);
    h.Keys("abc");
    EXPECT_EQ(h.CursorLine(), "S kind=4");
}

TEST(EditorBinding, TheFirstKeyReplacesOnlyAfterABindingWithReset)
{
    TEditorHarness h(Chains);
    h.Keys("{PgDn}x"); // PgDn binds with reset
    EXPECT_EQ(h.LineText(), "x");
    h.Keys("{Down}y"); // Down binds without reset: the caret keeps its column
    EXPECT_EQ(h.LineText(), "fy1");
    h.Keys("{Home}{Up}z"); // and so does Up
    EXPECT_EQ(h.LineText(), "zx");
    h.Keys("{C-PgDn}{Up}{Home}{Down}w"); // from a text head onto its line
    EXPECT_EQ(h.LineText(), "wlast");
}

TEST(EditorBinding, StoringTrimsAndTakesTheSideFromTheLineEditor)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 5 2 "Start" flags=0x20
        F "NOP"
    )");
    h.Keys("{Down}{End}  {Home} {Tab}{Down}{Up}");
    EXPECT_EQ(h.Dump()[1], "V 5 2 \"Start\" dir=-1 flags=0x20");
    // A vertex or label whose text became empty is no interrupt label.
    h.Keys("{PgUp}{Down}{End}{BS}{BS}{BS}{BS}{BS}{Down}");
    EXPECT_EQ(h.Dump()[1], "V 5 2 \"\" dir=-1");
    // Text lines keep their leading blanks.
    h.Keys("{C-PgUp}{Home}   {Down}");
    EXPECT_EQ(h.Dump()[0], "Y 0 \"   Head\"");
}

TEST(EditorBinding, HomeAndEnd)
{
    TEditorHarness h(Chains);
    h.Keys("{Down}{End}");
    EXPECT_EQ(h.Editor.EStr.Caret, 9) << "behind the last non-blank character of the padded line";
    h.Keys("{Home}");
    EXPECT_EQ(h.Editor.EStr.Caret, 1);
}

// Rows and columns scroll only when the caret leaves the view (5 columns
// inside the sides); the view origin never goes below 0 and the first
// column stays within 0 to 255.
TEST(EditorScrolling, TheCaretIsScrolledIntoView)
{
    TEditorHarness h(R"(
        Y 0
        V 5 2
        F "NOP"
        V 5 40 "Far down"
        V 80 41 "Far right"
        V 255 42 "Last column"
    )");
    TP0& a = h.Page().Algorithm;
    h.Keys("{Down}");
    EXPECT_EQ(a.ViewRow, 0);
    h.Keys("{Down}{Down}");
    EXPECT_EQ(a.ViewRow, 40 - 29) << "scrolled down by the excess";
    EXPECT_EQ(a.ViewColumn, 0);
    h.Keys("{Down}");
    // Caret column 80 + (3 + 0 * 7) div 18 = 80, kept 5 columns inside the right edge of 49.
    EXPECT_EQ(a.ViewColumn, 80 - 49 + 5);
    h.Keys("{C-PgUp}");
    EXPECT_EQ(a.ViewRow, 0) << "scrolled up to the row";
    EXPECT_EQ(a.ViewColumn, 0);
    h.Keys("{C-PgDn}{End}");
    // Caret column 255 + (3 + 11 * 7) div 18 = 259, 5 inside the right edge.
    EXPECT_EQ(a.ViewColumn, 259 - 44);
    h.Paint();
    EXPECT_EQ(h.Shell.HPos, a.ViewColumn);
    EXPECT_EQ(h.Shell.VPos, a.ViewRow);
    EXPECT_EQ(h.Shell.HMax, 256 - 50);
    EXPECT_EQ(h.Shell.VMax, 42 - 29);

    // The wheel and the scroll bars move the origin, not below 0.
    h.Input().Wheel(120, 0);
    EXPECT_EQ(a.ViewRow, 42 - 29 - 3);
    h.Input().VScroll(0);
    h.Input().Wheel(120, 0);
    EXPECT_EQ(a.ViewRow, 0);
    h.Input().HScroll(7);
    EXPECT_EQ(a.ViewColumn, 7);
    h.Input().Wheel(-240, ssShift);
    EXPECT_EQ(a.ViewColumn, 13);
}

// ---------------------------------------------------------------- painting

int Count(const std::vector<std::string>& draws, const std::string& part1, const std::string& part2 = {})
{
    int n = 0;
    for (const std::string& d : draws)
        if (d.find(part1) != std::string::npos && d.find(part2) != std::string::npos)
            ++n;
    return n;
}

TEST(EditorPainting, TheCursorObjectInTheEditColourTheRestByTheirMarks)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 5 2 "Start"
        F "first"
        F "second" flags=0x40
        F "third"
    )");
    h.Keys("{Down}{Down}");
    h.Canvas.Clear();
    h.Editor.PaintView(h.Canvas);
    const auto& draws = h.Canvas.Draws();
    EXPECT_EQ(Count(draws, "\"first\"", "font(clRed"), 1) << "the cursor object";
    EXPECT_EQ(Count(draws, "\"second\"", "font(clSilver"), 1) << "disabled";
    EXPECT_EQ(Count(draws, "\"third\"", "font(clBlack"), 1);
    EXPECT_EQ(Count(draws, "FillRect(0, 0, 900, 540)", "brush(clWhite"), 1) << "the picture starts white";

    // Selected records take the Selected colour; set it apart to see it.
    h.WPage.SelectedColor = clGreen;
    h.Keys("{S-Down}{S-Down}");
    h.Canvas.Clear();
    h.Editor.PaintView(h.Canvas);
    EXPECT_EQ(Count(h.Canvas.Draws(), "\"second\"", "font(clGreen"), 1);
    EXPECT_EQ(Count(h.Canvas.Draws(), "\"third\"", "font(clRed"), 1) << "the cursor moved on";
}

TEST(EditorPainting, TheCaretIsAnOverlayThatBlinks)
{
    TEditorHarness h(Chains);
    h.Keys("{Down}{End}");
    auto caret = [&] {
        h.Canvas.Clear();
        h.Editor.PaintView(h.Canvas);
        // The caret: a white exclusive-or line at the caret's x.
        const std::int32_t x = h.Editor.EStr.CaretX();
        return Count(h.Canvas.Draws(), "Line((" + std::to_string(x) + ", 20), (" + std::to_string(x) + ", 34))",
            "clWhite, 2, xor");
    };
    EXPECT_EQ(caret(), 1);
    const int repaints = h.Shell.Repaints;
    h.Input().Blink();
    EXPECT_EQ(caret(), 0);
    EXPECT_GT(h.Shell.Repaints, repaints) << "a blink asks for a repaint";
    h.Input().Blink();
    EXPECT_EQ(caret(), 1);
}

// ---------------------------------------------------------------- undo

TEST(EditorUndo, RunsOfOneKindAreOneStep)
{
    TEditorHarness h(Chains);
    h.Keys("{PgDn}{End}word");
    EXPECT_EQ(h.UndoCount(), 1);
    h.Keys("{A-BS}");
    EXPECT_EQ(h.UndoCount(), 0);
    EXPECT_THAT(h.Dump(), ElementsAreArray(RecordLines(Chains))) << "the whole word in one step";

    h.Keys("ab{C-Right}cd");
    EXPECT_EQ(h.UndoCount(), 3) << "typing, moving and typing again";
    h.Keys("{A-BS}");
    EXPECT_EQ(h.Dump()[3], "V 6 4 \"Aab\" link=1");
    h.Keys("{A-BS}{A-BS}");
    EXPECT_THAT(h.Dump(), ElementsAreArray(RecordLines(Chains)));
    EXPECT_EQ(h.CursorIndex(), 3) << "the cursor goes back where the step was taken";
}

TEST(EditorUndo, ANewPageUndoesTwiceToItsTextHead)
{
    TEditorHarness h;
    h.DB.Clear();
    h.DB.AddPage(0); // a new page, empty
    h.Editor.NewAlgorithm();
    // The command states recomputed, as after the New command.
    h.Core->Controller.UpdateCommands();
    EXPECT_THAT(h.Dump(), ElementsAre("Y 0 \"\"", "V 5 2 \"\" link=1", "F \"NOP\""));
    EXPECT_EQ(h.UndoCount(), 2);
    EXPECT_FALSE(h.Page().Modified) << "Reset clears the mark";
    EXPECT_EQ(h.CursorIndex(), 0);
    h.Keys("{A-BS}{A-BS}");
    EXPECT_THAT(h.Dump(), ElementsAre("Y 0 \"\""));
    EXPECT_FALSE(h.Editor.CanUndo());
    h.Keys("{A-BS}");
    EXPECT_THAT(h.Dump(), ElementsAre("Y 0 \"\""));
}

TEST(EditorUndo, PagePositionsAreKeptAcrossPages)
{
    TEditorHarness h(Chains);
    h.Keys("{PgDn}{Down}{End}");
    h.Editor.SavePagePosition();
    h.Keys("{C-PgUp}");
    h.Editor.RestorePagePosition();
    EXPECT_EQ(h.CursorIndex(), 4);
    EXPECT_EQ(h.Editor.EStr.Caret, 3);
    // A remembered position that is no record start puts the cursor on the first record.
    h.Page().Algorithm.SavedObjectPosition = 3;
    h.Editor.RestorePagePosition();
    EXPECT_EQ(h.CursorIndex(), 0);
}

} // namespace

namespace {

TEST(EditorSearch, TheSearchDialogMovesTheCursorAndCaret)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 5 2 "A"
        C "r16 = 0" to="Loop"
        F "ldi r16, 1"
    )");
    h.Keys("{Down}{End}");
    h.Shell.Found = true;
    h.Shell.FoundPosition = h.Positions()[2];
    h.Shell.FoundChar = 2;
    h.Shell.FoundInSecondText = true;
    h.Keys("{C-F}");
    EXPECT_THAT(h.Shell.Searches, ElementsAre(true));
    EXPECT_EQ(h.Shell.SearchedPosition, h.Positions()[1]);
    EXPECT_EQ(h.Shell.SearchedChar, 2);
    EXPECT_EQ(h.CursorIndex(), 2);
    EXPECT_EQ(h.LineText(), "Loop") << "found in the condition's target";
    EXPECT_EQ(h.Editor.EStr.Caret, 2);

    h.Shell.Found = false;
    h.Keys("{F3}");
    EXPECT_THAT(h.Shell.Searches, ElementsAre(true, false)) << "Search Again does not show the dialog";
    EXPECT_EQ(h.CursorIndex(), 2) << "nothing found: the cursor stays";
}

TEST(EditorLifecycle, AVertexInsertedFromTheFirstTextBlockStartsInColumn5)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 9 6 "A"
    )");
    h.Keys("{A-V}");
    h.Editor.StoreEditString(false);
    EXPECT_EQ(h.Dump()[1], "V 5 2 \"\"");
}

TEST(EditorLifecycle, NotEditableTheTextIsNeitherChangedNorStored)
{
    TEditorHarness h(Chains);
    h.Keys("{Down}");
    h.Editor.SetEditable(false);
    h.Keys("xy{Right}{S-End}{Down}{Up}");
    EXPECT_EQ(h.Editor.EStr.Caret, 1);
    EXPECT_FALSE(h.Editor.EStr.HasSelection());
    EXPECT_THAT(h.Dump(), ElementsAreArray(RecordLines(Chains)));
    EXPECT_EQ(h.CursorIndex(), 1) << "the cursor still moves";
}

} // namespace
