// The flow-chart editor's arrows, the Tab key, the object flags, setter
// objects, the mouse and the execution point.
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// The record at index once the cursor's text is stored.
std::string Record(TEditorHarness& h, std::size_t index)
{
    // The text under the cursor is held apart from the page until it is stored, so this has to run
    // before the dump or the returned line would miss what was just typed.
    h.Editor.StoreEditString(false);
    // An index past the last record makes at() throw, which fails the calling test instead of
    // reading beyond the vector.
    return WithoutLink(h.Dump().at(index));
}

// A 127-move path of alternating steps of one, ending with a row move
// when even is set.
std::string LongPath(int count)
{
    // Joins count ones with commas, so LongPath(3) gives "1,1,1" and a count of 0 gives an empty
    // string. Moves alternate between columns and rows, starting with columns: 126 moves end in a
    // row move and 127 in a column move.
    std::string p;
    for (int i = 0; i < count; ++i)
        p += (i ? "," : "") + std::string("1");
    return p;
}

// One run of keys on one object. The structs hold bare pointers and are copied by ValuesIn, so
// each text must outlive the whole test run, as literals and namespace-scope strings do.
struct TArrowCase {
    const char* Name;
    const char* Object; // the record at row 3 under a vertex at column 10, row 2
    const char* Keys;
    const char* Result;
    // The cases at the grid's side edges override this. With a first move of 3 cells, column 252
    // reaches exactly 255, column 254 would pass it, and column 2 going left would end at -1.
    int Column = 10;
};

// Lets GoogleTest print a failing case by its name instead of by the raw bytes of the struct. It
// has to be in the struct's own namespace to be found.
std::ostream& operator<<(std::ostream& os, const TArrowCase& c) { return os << c.Name; }

class EditorArrow : public ::testing::TestWithParam<TArrowCase> {};

TEST_P(EditorArrow, BendsThePath)
{
    const TArrowCase& c = GetParam();
    // The case name is part of the input here: a name containing "Row0" puts the vertex at row 0
    // instead of row 2. The object then stands at row 1, so one move up is possible and a second
    // is refused. Renaming such a case changes what it tests.
    const std::string page = "Y 0\nV " + std::to_string(c.Column) + " " + (std::string(c.Name).find("Row0") != std::string::npos ? "0" : "2") +
        "\n" + c.Object;
    TEditorHarness h(page);
    // The cursor starts on record 0, the page's Y record; two steps take it past the vertex to the
    // object, record 2.
    h.Keys("{Down}{Down}");
    h.Keys(c.Keys);
    EXPECT_EQ(Record(h, 2), RecordLines(c.Result).at(0));
    // An empty string means that the record check found nothing wrong. It is asked after each
    // case, as a refused move must leave a valid page too.
    EXPECT_EQ(PageProblems(&h.DB.Current), "");
}

// These strings own the characters that the case table points to through c_str(). They have to be
// defined above the table, since objects of one source file are initialised in the order in which
// they are written.
const std::string Path126 = LongPath(126);
const std::string Path127 = LongPath(127);
const std::string Condition126 = "C \"ab\" path=" + Path126;
const std::string Condition127 = "C \"ab\" path=" + Path127;

// In a path the first number is a column move, the second a row move, and so on in turn. "ab" is 2
// cells wide, so its first column move is 3. Further keys change the last move or add one in the
// other direction: Right, Down, Down gives 3, then 3,1, then 3,2. A move that returns to zero is
// dropped. A single move is limited to 127 cells and a path to 127 moves; keys beyond either limit
// leave the record as it was.
const TArrowCase ArrowCases[] = {
    // A condition "ab", 2 cells wide.
    {"RightOnAStraightConditionMakesAPathOfWidthPlusOne", "C \"ab\"", "{A-Right}", "C \"ab\" path=3"},
    {"LeftThenShortensItAndRemovesIt", "C \"ab\"", "{A-Right}{A-Left}", "C \"ab\""},
    {"AFurtherLeftMovesTheTargetToTheLeft", "C \"ab\"", "{A-Right}{A-Left}{A-Left}", "C \"ab\" dir=-1"},
    {"LeftOfALeftTargetGrowsTheArrow", "C \"ab\" dir=-1", "{A-Left}", "C \"ab\" path=-3 dir=-1"},
    {"DownOnAStraightConditionBendsIt", "C \"ab\" dir=-1", "{A-Down}", "C \"ab\" path=3,1"},
    {"DownThenUpGivesTheStraightConditionBack", "C \"ab\"", "{A-Down}{A-Up}", "C \"ab\""},
    {"UpOnAStraightConditionGoesUp", "C \"ab\"", "{A-Up}", "C \"ab\" path=3,-1"},
    {"ARowMoveAfterAColumnMove", "C \"ab\"", "{A-Right}{A-Down}{A-Down}", "C \"ab\" path=3,2"},
    {"AColumnMoveAfterARowMove", "C \"ab\"", "{A-Down}{A-Left}{A-Left}", "C \"ab\" path=3,1,-2 dir=-1"},
    {"ALastMoveBackToZeroIsRemoved", "C \"ab\"", "{A-Down}{A-Right}{A-Left}", "C \"ab\" path=3,1 dir=1"},
    {"NotPastRow0Row0", "C \"ab\"", "{A-Up}{A-Up}", "C \"ab\" path=3,-1"},
    {"NotPastColumn255", "C \"ab\"", "{A-Right}{A-Right}", "C \"ab\" path=3", 252},
    {"AStraightArrowThatWouldLeaveTheGridStays", "C \"ab\"", "{A-Right}", "C \"ab\"", 254},
    {"NotPastColumn0", "C \"ab\" dir=-1", "{A-Left}", "C \"ab\" dir=-1", 2},
    {"AMoveStopsAt127", "C \"ab\" path=127", "{A-Right}", "C \"ab\" path=127"},
    {"ARowMoveStopsAt127", "C \"ab\" path=3,127", "{A-Down}", "C \"ab\" path=3,127"},
    {"A126MovePathTakesOneMore", Condition126.c_str(), "{A-Right}", Condition127.c_str()},
    {"A127MovePathTakesNoMore", Condition127.c_str(), "{A-Down}", Condition127.c_str()},
    // A jump vector.
    {"UpOnAStraightJumpDoesNothing", "J", "{A-Up}", "J"},
    {"DownBendsAStraightJumpDown", "J", "{A-Down}", "J path=0,1"},
    {"DownThenUpStraightensItAgain", "J", "{A-Down}{A-Up}", "J"},
    {"RightAndLeftSetItsSide", "J", "{A-Left}", "J path=-1 dir=-1"},
    {"RightThenLeftRemovesTheMove", "J", "{A-Right}{A-Left}", "J"},
    {"ARowMoveAfterAColumnMoveOfAJump", "J", "{A-Right}{A-Down}", "J path=1,1"},
    {"AJumpsRowMoveStopsAt127", "J path=0,127", "{A-Down}", "J path=0,127"},
    {"OtherObjectsHaveNoArrow", "F \"x\"", "{A-Right}{A-Down}", "F \"x\""},
};

// The last argument takes each test's name from its case. GoogleTest requires these names to be
// unique within the suite and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Keys, EditorArrow, ::testing::ValuesIn(ArrowCases),
    [](const auto& info) { return std::string(info.param.Name); });

// Three arrow keys in a row count as one edit, so a single undo has to bring back the original
// bytes. The cursor also changes from the condition's text to its target text, which travels with
// the arrow's end.
TEST(EditorArrows, ArrowEditsAreOneUndoStepAndMoveTheTargetText)
{
    TEditorHarness h("Y 0\nV 10 2\nC \"ab\" to=\"Loop\"");
    const std::vector<std::uint8_t> before = h.Bytes();
    h.Keys("{Down}{Down}{A-Right}{A-Down}{A-Down}");
    EXPECT_TRUE(h.Editor.SecondText);
    EXPECT_EQ(h.LineText(), "Loop");
    // The path becomes 3,2: the condition at column 10, row 3 has its target 3 columns right and 2
    // rows down, at column 13, row 5.
    EXPECT_EQ(h.Editor.EStr.Column, 13);
    EXPECT_EQ(h.Editor.EStr.Row, 5);
    EXPECT_EQ(h.UndoCount(), 1);
    h.Keys("{A-BS}");
    EXPECT_EQ(h.Bytes(), before);
}

// The drag goes from cell (13, 3) to cell (15, 6), 2 columns and 3 rows away. The existing column
// move of 3 stays, and the difference is added as a row move of 3 and a column move of 2, giving
// 3,3,2.
TEST(EditorArrows, TheMouseDragsTheEndOfAnArrow)
{
    TEditorHarness h("Y 0\nV 10 2\nC \"ab\" path=3 to=\"x\"\nF \"f\"");
    // The path's end is cell (13, 3): Alt+Left there arms the drag.
    const std::int32_t x = h.X(13) + 2, y = h.Y(3) + 9;
    h.Press(x, y, ssAlt | ssLeft);
    EXPECT_EQ(h.CursorIndex(), 2);
    EXPECT_TRUE(h.Editor.SecondText);
    h.Move(h.X(15), h.Y(6) + 9, ssAlt | ssLeft);
    EXPECT_EQ(Record(h, 2), "C \"ab\" path=3,3,2 to=\"x\"");
    h.Release(h.X(15), h.Y(6) + 9, 0);
    // The button state still says Alt and left button, so only the release seen before can keep
    // this move from stretching the arrow further.
    h.Move(h.X(20), h.Y(9) + 9, ssAlt | ssLeft);
    EXPECT_EQ(Record(h, 2), "C \"ab\" path=3,3,2 to=\"x\"") << "the drag ended with the release";
    EXPECT_EQ(h.UndoCount(), 1);
}

// ---------------------------------------------------------------- Tab

struct TTabCase {
    const char* Name;
    const char* Object;
    const char* Keys;
    const char* Result;
};

std::ostream& operator<<(std::ostream& os, const TTabCase& c) { return os << c.Name; }

// A condition has a text of its own, so its first Tab only goes to the target and the second one
// flips. A jump and a label flip at the first Tab.
class EditorTab : public ::testing::TestWithParam<TTabCase> {};

TEST_P(EditorTab, FlipsTheSide)
{
    const TTabCase& c = GetParam();
    TEditorHarness h(std::string("Y 0\nV 10 2\n") + c.Object);
    h.Keys("{Down}{Down}");
    h.Keys(c.Keys);
    EXPECT_EQ(Record(h, 2), RecordLines(c.Result).at(0));
}

// The side can flip when the arrow is straight or ends in a row move, where the text may stand on
// either side of the line. After a closing column move, the direction of that move settles the
// side and Tab changes nothing.
const TTabCase TabCases[] = {
    {"FirstTabGoesToTheTarget", "C \"ab\" to=\"t\"", "{Tab}", "C \"ab\" to=\"t\""},
    {"ASecondTabMovesAStraightTargetAcross", "C \"ab\" to=\"t\"", "{Tab}{Tab}", "C \"ab\" dir=-1 to=\"t\""},
    {"AfterARowMoveTheTextSideFlips", "C \"ab\" path=3,1 to=\"t\"", "{Tab}{Tab}", "C \"ab\" path=3,1 dir=-1 to=\"t\""},
    {"AfterAColumnMoveNothingFlips", "C \"ab\" path=3 to=\"t\"", "{Tab}{Tab}", "C \"ab\" path=3 to=\"t\""},
    {"AStraightJumpFlips", "J to=\"t\"", "{Tab}", "J dir=-1 to=\"t\""},
    {"AJumpEndingInARowMoveFlips", "J path=1,1 to=\"t\"", "{Tab}", "J path=1,1 dir=-1 to=\"t\""},
    {"AJumpEndingInAColumnMoveDoesNot", "J path=1 to=\"t\"", "{Tab}", "J path=1 to=\"t\""},
    {"ALabelFlips", "L \"l\"", "{Tab}", "L \"l\" dir=-1"},
    {"AFieldDoesNot", "F \"f\"", "{Tab}", "F \"f\""},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditorTab, ::testing::ValuesIn(TabCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EditorTabKey, AVertexFlipsAndTheFlipIsAnUndoStep)
{
    TEditorHarness h("Y 0\nV 10 2 \"v\"");
    h.Keys("{Down}{Tab}");
    EXPECT_EQ(Record(h, 1), "V 10 2 \"v\" dir=-1");
    // The step's name is checked as well as its effect, so renaming the step in the editor breaks
    // this test.
    EXPECT_EQ(h.Page().Algorithm.UndoRing.LastName(), "Mirror");
    h.Keys("{A-BS}");
    EXPECT_EQ(Record(h, 1), "V 10 2 \"v\"");
}

// ---------------------------------------------------------------- flags

struct TFlagCase {
    const char* Name;
    const char* Object;
    const char* Keys;
    const char* Result;
    // The answer expected before any key is pressed. It tells whether this kind of object can
    // carry a stop point, not whether F5 will set one: a disabled field answers true and F5 still
    // refuses it.
    bool CanSetStopPoint;
};

std::ostream& operator<<(std::ostream& os, const TFlagCase& c) { return os << c.Name; }

class EditorFlag : public ::testing::TestWithParam<TFlagCase> {};

TEST_P(EditorFlag, Toggles)
{
    const TFlagCase& c = GetParam();
    TEditorHarness h(std::string("Y 0\nV 10 2\n") + c.Object);
    // Goes straight to record 2, the last of the page, whichever kind of object the case puts
    // there.
    h.Keys("{C-PgDn}");
    EXPECT_EQ(h.Editor.CanSetStopPoint(), c.CanSetStopPoint);
    h.Keys(c.Keys);
    EXPECT_EQ(Record(h, 2), RecordLines(c.Result).at(0));
}

// The flag bits in these cases are 0x80 for a stop point, 0x40 for disabled, 0x20 for a macro and
// 0x10 for a long branch. On a vertex, 0x20 marks an interrupt label. Setting a long branch brings
// the macro bit along, giving 0x30, but clearing it leaves 0x20 behind; F2 on 0x30 clears both. F5
// on 0xC0 takes 0x80 away and leaves 0x40.
const TFlagCase FlagCases[] = {
    {"F5SetsAFieldsStopPoint", "F \"f\"", "{F5}", "F \"f\" flags=0x80", true},
    {"F5TwiceClearsIt", "F \"f\"", "{F5}{F5}", "F \"f\"", true},
    {"NoStopPointOnAPlainVertex", "V 3 8 \"v\"", "{F5}", "V 3 8 \"v\"", false},
    {"AStopPointOnAnInterruptLabelsVertex", "V 3 8 \"v\" flags=0x20", "{F5}", "V 3 8 \"v\" flags=0xA0", true},
    {"AnInterruptLabelByItsPrefix", "L \"i:INT0\"", "{F5}", "L \"i:INT0\" flags=0x80", true},
    {"ThePrefixAfterALeadingNumber", "L \"12I:INT0\"", "{F5}", "L \"12I:INT0\" flags=0x80", true},
    {"APrefixAfterABlankIsNone", "L \"12 I:INT0\"", "{F5}", "L \"12 I:INT0\"", false},
    {"NoStopPointOnText", "Y 8 \"t\"", "{F5}", "Y 8 \"t\"", false},
    // A disabled object makes no code to stop at: F5 refuses it, but
    // takes away a stop point it had before it was disabled.
    {"NoStopPointOnADisabledField", "F \"f\" flags=0x40", "{F5}", "F \"f\" flags=0x40", true},
    {"F5TakesADisabledFieldsStopPointAway", "F \"f\" flags=0xC0", "{F5}", "F \"f\" flags=0x40", true},
    {"F2ClearsMacroAndLongBranch", "C \"c\" flags=0x30", "{F2}", "C \"c\"", true},
    {"F2MakesAMacro", "F \"f\"", "{F2}", "F \"f\" flags=0x20", true},
    {"CtrlAltJSetsLongBranchAndMacro", "C \"c\"", "{CA-J}", "C \"c\" flags=0x30", true},
    {"CtrlAltJTwiceKeepsTheMacro", "C \"c\"", "{CA-J}{CA-J}", "C \"c\" flags=0x20", true},
    {"LongBranchIsOnlyForConditions", "F \"f\"", "{CA-J}", "F \"f\"", true},
    {"F4DisablesAndEnables", "F \"f\"", "{F4}", "F \"f\" flags=0x40", true},
    {"CtrlF5DeletesEveryStopPoint", "F \"f\" flags=0x80", "{C-F5}", "F \"f\"", true},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditorFlag, ::testing::ValuesIn(FlagCases),
    [](const auto& info) { return std::string(info.param.Name); });

// A stop point marks the page as modified but leaves the undo count alone, while disabling and the
// macro bit add one step each.
TEST(EditorFlags, StopPointsTakeNoUndoStepTheOtherFlagsDo)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"f\"\nF \"g\" flags=0x80");
    h.Keys("{PgDn}{Down}{F5}");
    EXPECT_EQ(h.UndoCount(), 0);
    EXPECT_TRUE(h.Page().Modified);
    h.Keys("{F4}{F2}");
    EXPECT_EQ(h.UndoCount(), 2);
    // Clears the stop points of the whole page, not just the one under the cursor: record 3 loses
    // its 0x80 too. Record 2 keeps 0x40 and 0x20, together 0x60.
    h.Keys("{C-F5}");
    EXPECT_EQ(Record(h, 3), "F \"g\"");
    EXPECT_EQ(Record(h, 2), "F \"f\" flags=0x60");
    EXPECT_TRUE(h.Editor.IsVertexOrLabel() == false);
    EXPECT_FALSE(h.Editor.IsEnabled());
    EXPECT_FALSE(h.Editor.IsNotMacro());
}

// With editing off and debugging on, F5 still works, while the typed x and F4 are ignored. Either
// of them getting through would show in the text or as 0x40 in the flags.
TEST(EditorFlags, StopPointsCanBeToggledWhileSimulating)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"f\"");
    h.Keys("{C-PgDn}");
    h.SetState(TControllerState::Simulating);
    h.Editor.SetEditable(false);
    h.Editor.SetDebug(true);
    h.Keys("{F5}x{F4}");
    EXPECT_EQ(Record(h, 2), "F \"f\" flags=0x80");
}

// ---------------------------------------------------------------- templates and setters

TEST(EditorTemplates, AreInsertedAtTheCaretWithTheMacroBit)
{
    // End puts the caret behind "ab", so the template is appended. The second argument sets the
    // macro bit, 0x20, on the record.
    TEditorHarness h("Y 0\nV 10 2\nF \"ab\"");
    h.Keys("{C-PgDn}{End}");
    h.Editor.InsertTemplate(" + 1", true);
    EXPECT_EQ(Record(h, 2), "F \"ab + 1\" flags=0x20");
    // 260 more characters do not fit behind the 6 already there. The insertion is refused as a
    // whole with one beep instead of being cut to length.
    h.Editor.InsertTemplate(std::string(260, 'x'), false);
    EXPECT_EQ(h.UI.Beeps, 1);
    EXPECT_EQ(Record(h, 2), "F \"ab + 1\" flags=0x20") << "a template that does not fit changes nothing";
}

// The harness's shell stands in for the setter dialog and answers an accepted one with kind 1 and
// payload 10,20. SetterNew tells an edit from an insertion.
TEST(EditorSetters, EditingAsksTheDialog)
{
    TEditorHarness h("Y 0\nV 10 2\nS kind=4 payload=01\nF \"f\"");
    h.Keys("{PgDn}{Down}{S-Enter}");
    EXPECT_EQ(h.Shell.SetterShows, 1);
    EXPECT_FALSE(h.Shell.SetterNew);
    EXPECT_EQ(Record(h, 2), "S kind=1 payload=10,20");
    EXPECT_EQ(h.UndoCount(), 0) << "a setter's edit takes no undo step";

    h.Shell.SetterOk = false;
    h.Keys("{S-Enter}");
    EXPECT_EQ(Record(h, 2), "S kind=1 payload=10,20");

    // Without the component the dialog must not open at all: the user gets a beep and an error
    // box, and the count of shown dialogs stays at the 2 from the accepted and the cancelled edit.
    h.Shell.HasComponent = false;
    h.Keys("{S-Enter}");
    EXPECT_EQ(h.UI.Beeps, 1);
    // An ASSERT, since the next lines read the first box and would run past an empty list.
    ASSERT_EQ(h.UI.Boxes.size(), 1u);
    EXPECT_EQ(h.UI.Boxes[0].Text, "This peripherial component does not exist in selected chip");
    EXPECT_EQ(h.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(h.Shell.SetterShows, 2);
}

// The checks come in order: the chip first, without which no dialog is shown, then the dialog,
// whose cancel leaves bytes and cursor untouched. Only an OK inserts the setter behind the
// cursor's record and moves the cursor to it. Unlike editing a setter, inserting one can be
// undone.
TEST(EditorSetters, InsertingNeedsAChipAndAnOk)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"f\"");
    h.Keys("{C-PgDn}");
    const std::vector<std::uint8_t> before = h.Bytes();
    h.SetChipDefined(false);
    h.Keys("{A-S}");
    EXPECT_EQ(h.ChipChecks(), 1);
    EXPECT_EQ(h.Shell.SetterShows, 0);
    h.SetChipDefined(true);
    h.Shell.SetterOk = false;
    h.Keys("{A-S}");
    EXPECT_EQ(h.Shell.SetterShows, 1);
    EXPECT_TRUE(h.Shell.SetterNew);
    EXPECT_EQ(h.Bytes(), before);
    EXPECT_EQ(h.CursorIndex(), 2);
    h.Shell.SetterOk = true;
    h.Keys("{A-S}");
    EXPECT_EQ(Record(h, 3), "S kind=1 payload=10,20");
    EXPECT_EQ(h.CursorIndex(), 3);
    h.Keys("{A-BS}");
    EXPECT_EQ(h.Bytes(), before);
}

TEST(EditorSetters, TheHintDescribesTheSetterUnderTheMouse)
{
    TEditorHarness h("Y 0\nV 10 2\nS kind=4 payload=01,02,03");
    // The setter's box: 3 cells either side of column 10, row 3.
    h.Move(h.X(8), h.Y(3) + 9, 0);
    EXPECT_EQ(h.Shell.Hint, "Setter of kind 4 with 3 bytes");
    h.Move(h.X(13) + 1, h.Y(3) + 9, 0);
    EXPECT_EQ(h.Shell.Hint, "");
    // The hint was emptied by the move before. Had it still shown the setter's text, this could
    // not tell an ignored move from one that set the same text again.
    h.Move(h.X(8), h.Y(3) + 9, ssLeft);
    EXPECT_EQ(h.Shell.Hint, "") << "nothing changes while a button is held";
    // A double click on it opens the dialog.
    h.Click(h.X(10), h.Y(3) + 9);
    // A double click carries no position here, so the click before it has to bring the mouse to
    // the setter.
    h.Input().DoubleClick();
    EXPECT_EQ(h.Shell.SetterShows, 1);
}

// ---------------------------------------------------------------- mouse

struct THitCase {
    const char* Name;
    const char* Object; // at row 3 under a vertex at column 10, row 2 (records 0 to 2)
    // Pixels, 18 to a cell. For a centred "ab", 14 pixels wide, the text starts at 180 - 7 = 173
    // and the box covers 170 to 191, so 169 and 192 miss. In "abcdef" the text starts at 159; a
    // point three characters and 2 pixels further on gives caret 4.
    std::int32_t X;
    std::int32_t Y;
    int Record;        // hit, or -1
    int Caret = 0;     // the caret after a hit; 0: not checked
    bool SecondText = false;
};

std::ostream& operator<<(std::ostream& os, const THitCase& c) { return os << c.Name; }

class EditorHit : public ::testing::TestWithParam<THitCase> {};

TEST_P(EditorHit, OnTheTextBox)
{
    const THitCase& c = GetParam();
    TEditorHarness h(std::string("Y 0\nV 10 2 \"\"\n") + c.Object + "\nY 9 \"text line\"");
    // Parks the cursor on the text line, record 3, so that a miss shows as a cursor that stayed
    // there. A hit on records 1 or 2 has to move it.
    h.Editor.PlaceCursor(h.Positions()[3], true);
    // Calls the hit test directly instead of pressing the mouse, so no drag or pan starts and its
    // return value can be checked.
    const bool hit = h.Editor.ClickObject(c.X, c.Y, ssLeft);
    EXPECT_EQ(hit, c.Record >= 0);
    EXPECT_EQ(h.CursorIndex(), c.Record >= 0 ? c.Record : 3);
    if (c.Caret) {
        EXPECT_EQ(h.Editor.EStr.Caret, c.Caret);
    }
    EXPECT_EQ(h.Editor.SecondText, c.SecondText);
}

// Cell (10, 3) has its top-left pixel at (180, 54); "X" is 7 pixels wide,
// half of it 3. A centred text of W pixels starts at 180 - W div 2 and its
// box runs from there - 3 to there - 3 + W + 7, both ends included.
const THitCase HitCases[] = {
    {"AFieldsLeftEdge", "F \"ab\"", 170, 54, 2, 1},
    {"LeftOfItsLeftEdge", "F \"ab\"", 169, 60, -1},
    {"AFieldsRightEdge", "F \"ab\"", 191, 72, 2, 3},
    {"RightOfItsRightEdge", "F \"ab\"", 192, 60, -1},
    {"BelowItsRow", "F \"ab\"", 180, 73, -1},
    {"TheCharacterUnderThePointer", "F \"abcdef\"", 159 + 3 * 7 + 2, 60, 2, 4},
    {"AConditionsText", "C \"ab\" to=\"tt\"", 180, 60, 2, 2},
    // Its target stands right of the box's side, column 12.
    {"AConditionsTarget", "C \"ab\" to=\"tt\"", 216 + 3 + 1, 60, 2, 1, true},
    {"AVertexTextRightOfItsPoint", "V 10 3 \"ab\"", 201, 60, 2, 3},
    {"AVertexTextLeftOfItsPoint", "V 10 3 \"ab\" dir=-1", 160, 60, 2, 1},
    {"NotRightOfALeftText", "V 10 3 \"ab\" dir=-1", 182, 60, -1},
    {"TheFirstRecordWinsOnASharedEdge", "V 10 3 \"ab\" dir=-1", 182, 54, 1},
    {"ASettersBox", "S kind=2", 123, 60, 2},
    {"ASettersBoxRightEnd", "S kind=2", 238, 60, 2},
    {"PastTheSettersBox", "S kind=2", 239, 60, -1},
    {"ATextLineFromTheLeftMargin", "F \"f\"", 0, 9 * 18 + 5, 3, 1},
    {"ATextLinesEnd", "F \"f\"", 9 * 7 + 3, 9 * 18 + 5, 3},
    {"PastATextLinesEnd", "F \"f\"", 9 * 7 + 4, 9 * 18 + 5, -1},
};

INSTANTIATE_TEST_SUITE_P(Points, EditorHit, ::testing::ValuesIn(HitCases),
    [](const auto& info) { return std::string(info.param.Name); });

// The view moves against the pointer: 40 pixels left and 20 up are 2 whole columns and 1 whole row
// of 18 pixels, so the view's column and row grow by 2 and 1.
TEST(EditorMouse, AClickOnEmptySpacePansThePageByWholeCells)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"f\"");
    h.Press(500, 300, ssLeft);
    EXPECT_EQ(h.Shell.Cursor, TViewCursor::crSizeAll);
    h.Move(500 - 40, 300 - 20, ssLeft);
    EXPECT_EQ(h.Page().Algorithm.ViewColumn, 2);
    EXPECT_EQ(h.Page().Algorithm.ViewRow, 1);
    // Only whole cells are used up by a move, so the reference point is now (500 - 36, 300 - 18) =
    // (464, 282) and the leftover pixels count towards the next move. Two rows down would take the
    // view to row -1, and it stops at 0.
    h.Move(464 + 18, 282 + 40, ssLeft); // one cell right, two down
    EXPECT_EQ(h.Page().Algorithm.ViewColumn, 1);
    EXPECT_EQ(h.Page().Algorithm.ViewRow, 0) << "never above row 0";
    h.Release(500, 300, 0);
    EXPECT_EQ(h.Shell.Cursor, TViewCursor::crDefault);
}

// The field takes its place from the vertex above it, so dragging the field changes the vertex
// record and the whole chain follows. Distances count from the press: 10 pixels are no cell, 40 by
// 20 are 2 columns and 1 row, and 60 are 3 columns. The separate chain at column 20 must stay put.
TEST(EditorMouse, DraggingAFieldMovesItsChainAndUndoesInOneStep)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"abc\"\nF \"d\"\nV 20 9 \"other\"");
    const std::vector<std::uint8_t> before = h.Bytes();
    h.Press(180, 60, ssLeft);
    EXPECT_EQ(h.CursorIndex(), 2);
    h.Move(180 + 10, 60, ssLeft);
    EXPECT_EQ(Record(h, 1), "V 10 2 \"\"") << "less than a cell";
    h.Move(180 + 40, 60 + 20, ssLeft);
    EXPECT_EQ(Record(h, 1), "V 12 3 \"\"");
    h.Move(180 + 60, 60 + 20, ssLeft);
    EXPECT_EQ(Record(h, 1), "V 13 3 \"\"");
    h.Release(180 + 60, 60 + 20, 0);
    // Still reports the left button as held, so it checks that the release, not the button state,
    // ended the drag.
    h.Move(180 + 200, 60, ssLeft);
    EXPECT_EQ(Record(h, 1), "V 13 3 \"\"") << "the drag ended";
    EXPECT_EQ(Record(h, 4), "V 20 9 \"other\"");
    h.Keys("{A-BS}");
    EXPECT_EQ(h.Bytes(), before);
}

TEST(EditorMouse, ShiftCtrlAltClickPlacesAVertex)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"f\"\nV 10 8");
    // The new vertex goes in relative to the cursor's chain, so the cursor is first set on that
    // chain's last record. The vertex becomes record 3 and pushes the one at row 8 back.
    h.Editor.PlaceCursor(h.Positions()[2], false);
    h.Press(h.X(30) + 5, h.Y(20) + 5, ssShift | ssCtrl | ssAlt | ssLeft);
    EXPECT_EQ(Record(h, 3), "V 30 20 \"\"") << "behind the last record of the cursor's chain";
    EXPECT_EQ(h.CursorIndex(), 3);
    EXPECT_EQ(h.UndoCount(), 0);
}

// ---------------------------------------------------------------- execution point

TEST(EditorExePoint, BoxesInTheExePointColoursAndCloseDebugRemovesThem)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"one\"\nF \"two\"");
    h.WPage.ExePointColor = clBlue;
    h.WPage.ErrorExePointColor = clMaroon;
    // Repaints and counts the filled rectangles drawn with the given brush colour; rfind at
    // position 0 is a test for a prefix. The two colours must differ, or a normal and an error box
    // could not be told apart.
    auto boxes = [&](const std::string& colour) {
        h.Paint();
        int n = 0;
        for (const std::string& d : h.Canvas.Draws())
            if (d.rfind("FillRect", 0) == 0 && d.find("brush(" + colour) != std::string::npos)
                ++n;
        return n;
    };
    const std::int32_t two = h.Positions()[3];
    h.Editor.ShowExePoint(two, nullptr, false);
    EXPECT_EQ(h.CursorIndex(), 0) << "the cursor does not move there";
    EXPECT_EQ(boxes("clBlue"), 1);
    // The last argument selects the error colour. The page has one execution point at a time, so
    // the box on the other record has to vanish.
    h.Editor.ShowExePoint(h.Positions()[2], nullptr, true);
    EXPECT_EQ(boxes("clMaroon"), 1);
    EXPECT_EQ(boxes("clBlue"), 0);
    h.Editor.EndDebug();
    EXPECT_EQ(boxes("clMaroon"), 0);
    EXPECT_EQ(boxes("clBlue"), 0);
    EXPECT_EQ(h.Editor.ExePos, -1);
}

// A position must be the exact start of a record. One byte into the field and an offset far beyond
// the page are both refused, leaving -1, which means no execution point.
TEST(EditorExePoint, OnlyARecordOfThePageIsTaken)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"one\"");
    h.Editor.ShowExePoint(h.Positions()[2] + 1, nullptr, false);
    EXPECT_EQ(h.Editor.ExePos, -1);
    h.Editor.ShowExePoint(100000, nullptr, false);
    EXPECT_EQ(h.Editor.ExePos, -1);
    h.Editor.ShowExePoint(h.Positions()[2], nullptr, false);
    EXPECT_EQ(h.Editor.ExePos, h.Positions()[2]);
}

TEST(EditorExePoint, AnotherPageBecomesCurrent)
{
    TEditorHarness h("Y 0\nV 10 2\nF \"one\"");
    TPg* first = h.DB.Current;
    h.DB.AddPage(1);
    // Adding a page makes it the current one, which is how the test gets hold of it. The first
    // page is made current again below, so that showing the point really has to switch pages.
    TPg* second = h.DB.Current;
    const std::vector<std::uint8_t> bytes = BuildRecords("Y 0\nV 3 4\nF \"x\"\nF \"y\"");
    second->Algorithm.Assign(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    h.DB.Current = first;
    const std::int32_t y = static_cast<std::int32_t>(bytes.size()) - 16; // "y", 16 bytes, is the last record
    // The position is an offset into the given page's records, not into those of the page that is
    // current at the time of the call.
    h.Editor.ShowExePoint(y, second, false);
    EXPECT_EQ(h.DB.Current, second);
    EXPECT_EQ(h.Tabs.Selected(), second->TabIndex) << "its tab selected";
    EXPECT_EQ(h.Editor.ExePos, y);
    EXPECT_EQ(h.CursorIndex(), 0);
}

} // namespace
