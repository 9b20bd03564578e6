// The flow-chart editor's structural edits: inserting each kind of object,
// splitting and joining text lines, deleting characters and objects, the
// copy buffer and pasting, block moves and row shifts.
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A dump without the link numbers that the link web writes.
std::vector<std::string> Plain(const std::vector<std::string>& dump)
{
    std::vector<std::string> out;
    // Lines keep their order and number, so the tests below can index the result by record number,
    // as in `Plain(h.Dump())[3]`.
    for (const std::string& line : dump)
        out.push_back(WithoutLink(line));
    return out;
}

// Expected pages go through RecordLines so that they may be indented and written loosely: the
// cases give an unnamed vertex both as `V 5 3` and as `V 5 3 ""`, and both must equal the same
// dumped line.
std::vector<std::string> Plain(std::string_view lines) { return RecordLines(lines); }

// Records 0 to 5.
constexpr const char* TwoChains = R"(
    Y 0 "Head"
    V 5 2 "A"
    F "f1"
    F "f2"
    V 5 8 "B"
    F "g1"
)";

// One row of the table below: a page, the record to start on, the keys to send, and what must hold
// afterwards. Records are counted from 0 in page order, text lines and vertices included.
struct TEditCase {
    const char* Name;
    const char* Page;
    int Start;         // the record the cursor starts on
    // A name in braces is one key, with A-, C- and S- for Alt, Ctrl and Shift; characters outside
    // braces are typed as they are.
    const char* Keys;
    const char* Result; // the page after, without link numbers
    int Cursor;        // the record the cursor ends on
    // Compared in each case, so a row that leaves it out also asserts that the editor stayed
    // silent.
    int Beeps = 0;
};

// GoogleTest prints the parameter of a failed case with this operator; without it the message
// would show the raw bytes of the struct. It has to stay in the namespace of TEditCase to be
// found.
std::ostream& operator<<(std::ostream& os, const TEditCase& c) { return os << c.Name; }

class EditorEdit : public ::testing::TestWithParam<TEditCase> {};

TEST_P(EditorEdit, GivesThePage)
{
    const TEditCase& c = GetParam();
    TEditorHarness h(c.Page);
    // The table counts records, but the cursor is placed by position in the page, so the number is
    // looked up in Positions() first.
    h.Editor.PlaceCursor(h.Positions()[static_cast<std::size_t>(c.Start)], true);
    h.Keys(c.Keys);
    // Typed characters may still sit in the line editor. They have to be stored in their record
    // before the dump, or a case such as `{Enter}x` would be compared without its text.
    h.Editor.StoreEditString(false);
    EXPECT_THAT(Plain(h.Dump()), ElementsAreArray(Plain(c.Result)));
    EXPECT_EQ(h.CursorIndex(), c.Cursor);
    EXPECT_EQ(h.UI.Beeps, c.Beeps);
    // An empty string means that the page has no problems. Refused edits are checked too, so a
    // refusal must not leave a half-changed page behind.
    EXPECT_EQ(PageProblems(&h.DB.Current), "");
}

// The vertex `V 5 2` puts "f1" in row 3 and "f2" in row 4. So {A-V} on "f1" gives a vertex in row
// 5, and {A-T} on "f2" a text block in row 7, which pushes chain "B" from row 8 to 9. A refused
// edit repeats its start page as the result. Refused insertions are silent here, while refused
// deletions and the overlong join beep once per key, hence 2 for `{C-Del}{C-X}`.
const TEditCase EditCases[] = {
    // Insertion: behind the cursor object, the new object under the cursor.
    {"EnterOnAFieldInsertsNop", TwoChains, 2, "{Enter}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           F "NOP"
           F "f2"
           V 5 8 "B"
           F "g1")", 3},
    {"TheFirstKeyReplacesNop", TwoChains, 2, "{Enter}x",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           F "x"
           F "f2"
           V 5 8 "B"
           F "g1")", 3},
    {"AVertexCutsTheChainTwoRowsBelow", TwoChains, 2, "{A-V}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           V 5 5 ""
           F "f2"
           V 5 8 "B"
           F "g1")", 3},
    {"NoVertexOnAVertex", TwoChains, 1, "{A-V}", TwoChains, 1},
    {"ALabel", TwoChains, 3, "{A-L}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           F "f2"
           L ""
           V 5 8 "B"
           F "g1")", 4},
    {"ACondition", TwoChains, 2, "{A-C}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           C "-="
           F "f2"
           V 5 8 "B"
           F "g1")", 3},
    {"AJmpVector", TwoChains, 5, "{A-J}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           F "f2"
           V 5 8 "B"
           F "g1"
           J)", 6},
    {"ASetterFromTheDialog", TwoChains, 1, "{A-S}",
        R"(Y 0 "Head"
           V 5 2 "A"
           S kind=1 payload=10,20
           F "f1"
           F "f2"
           V 5 8 "B"
           F "g1")", 2},
    {"NoOperatorsOnText", TwoChains, 0, "{A-F}{A-C}{A-J}{A-S}{A-L}", TwoChains, 0},
    {"ATextBlockThreeRowsBelowAField", TwoChains, 3, "{A-T}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           F "f2"
           Y 7 ""
           V 5 9 "B"
           F "g1")", 4},
    {"NoTextBlockInsideAChain", TwoChains, 2, "{A-T}", TwoChains, 2},
    {"ATextBlockAtTheEnd", TwoChains, 5, "{A-T}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f1"
           F "f2"
           V 5 8 "B"
           F "g1"
           Y 12 "")", 6},

    // Splitting text lines at the caret.
    {"EnterAtTheStartMovesTheLineDown", TwoChains, 0, "{Home}{Enter}",
        R"(Y 0 ""
           T "Head"
           V 5 3 "A"
           F "f1"
           F "f2"
           V 5 9 "B"
           F "g1")", 1},
    {"EnterInsideAnIndentedLineKeepsTheIndentation", R"(
        Y 0 "  abc def"
        V 5 3)", 0, "{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}",
        R"(Y 0 "  abc"
           T "  def"
           V 5 4 "")", 1},
    {"EnterInTheLeadingBlanksLeavesAnEmptyLine", R"(
        Y 0 "  abc"
        V 5 3)", 0, "{Home}{Right}{Enter}",
        R"(Y 0 ""
           T "  abc"
           V 5 4 "")", 1},
    {"EnterOnABlankLine", R"(
        Y 0 "x"
        T ""
        V 5 3)", 1, "{Enter}",
        R"(Y 0 "x"
           T ""
           T ""
           V 5 4 "")", 2},
    {"EnterInTheLastBlockMovesNothingAbove", R"(
        V 5 0 "A"
        F "f"
        Y 4 "one"
        V 30 8 "left of the block, later in rows")", 2, "{End}{Enter}",
        R"(V 5 0 "A"
           F "f"
           Y 4 "one"
           T ""
           V 30 9 "left of the block, later in rows")", 3},

    // Joining text lines.
    {"DelBehindTheEndJoinsTheNextLine", R"(
        Y 0 "abc"
        T "def"
        V 5 3)", 0, "{End}{Del}",
        R"(Y 0 "abcdef"
           V 5 2 "")", 0},
    {"DelFarBehindTheEndKeepsTheBlanks", R"(
        Y 0 "abc"
        T "def"
        V 5 3)", 0, "{End}{Right}{Right}{Del}",
        R"(Y 0 "abc  def"
           V 5 2 "")", 0},
    {"DelBehindTheLastLineDoesNothing", R"(
        Y 0 "abc"
        V 5 3)", 0, "{End}{Del}", R"(
        Y 0 "abc"
        V 5 3)", 0},
    {"DelInsideTheTextDeletesACharacter", R"(
        Y 0 "abc"
        T "def"
        V 5 3)", 0, "{Home}{Del}",
        R"(Y 0 "bc"
           T "def"
           V 5 3 "")", 0},
    {"BackspaceAtTheStartJoinsThePreviousLine", R"(
        Y 0 "abc"
        T "def"
        V 5 3)", 1, "{Home}{BS}",
        R"(Y 0 "abcdef"
           V 5 2 "")", 0},
    {"BackspaceAtTheStartOfAHeadDoesNothing", R"(
        Y 2 "abc"
        V 5 4)", 0, "{Home}{BS}", R"(
        Y 2 "abc"
        V 5 4)", 0},
    {"AJoinLongerThan250Beeps", R"(
        Y 0 "\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41"
        T "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
        V 5 3)", 1, "{Home}{BS}", R"(
        Y 0 "AAAAAAAAAAAAAAAAAAAA"
        T "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
        V 5 3)", 1, 1},

    // Deleting objects.
    {"DeleteTheCursorObject", TwoChains, 2, "{C-Del}",
        R"(Y 0 "Head"
           V 5 2 "A"
           F "f2"
           V 5 8 "B"
           F "g1")", 1},
    {"AVertexBehindATextBlockWithItsChainStays", R"(
        Y 0 "x"
        T "y"
        V 5 3 "A"
        F "f")", 2, "{C-Del}{C-X}", R"(
        Y 0 "x"
        T "y"
        V 5 3 "A"
        F "f")", 2, 2},
    {"AVertexBehindATextBlockGoesWithItsWholeChain", R"(
        Y 0 "x"
        T "y"
        V 5 3 "A"
        F "f")", 2, "{S-Down}{C-Del}",
        R"(Y 0 "x"
           T "y")", 1},
    {"ASelectionThatWouldStrandAFieldStays", R"(
        Y 0 "x"
        T "y"
        V 5 3 "A"
        F "f1"
        F "f2")", 3, "{S-Up}{C-Del}", R"(
        Y 0 "x"
        T "y"
        V 5 3 "A"
        F "f1"
        F "f2")", 2, 1},
    {"ADeletedTextHeadLeavesItsNextLineAsHead", R"(
        Y 0 "x"
        Y 3 "head"
        T "line"
        V 5 6)", 1, "{C-Del}",
        R"(Y 0 "x"
           Y 3 "line"
           V 5 6 "")", 0},
    {"TheFirstRecordIsNeverDeleted", TwoChains, 1, "{S-Up}{C-Del}",
        R"(Y 0 "Head"
           V 5 8 "B"
           F "g1")", 0},
};

// The case name becomes part of the test name, so names in the table must be unique and consist of
// characters that GoogleTest accepts there, without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, EditorEdit, ::testing::ValuesIn(EditCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EditorText, CaretPlacesAfterSplitsAndJoins)
{
    TEditorHarness h(R"(
        Y 0 "  abc def"
        T "ghi"
        V 5 3)");
    // Six steps from the start put the caret in front of "def". Enter drops the blank before it
    // from the upper line and gives the lower one the same two leading blanks, "  def".
    h.Keys("{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}");
    // Carets count from 1, so 3 is the place right behind the two blanks of the indentation.
    EXPECT_EQ(h.Editor.EStr.Caret, 3) << "at the indentation";
    h.Keys("{Down}{Home}{BS}");
    EXPECT_EQ(h.LineText(), "  defghi");
    // The upper line had 5 characters, so the joined text begins at caret 6.
    EXPECT_EQ(h.Editor.EStr.Caret, 6) << "at the join";
    // Typing shows that the caret is also the place where the next character goes in, not merely a
    // number left over from the join.
    h.Keys("X");
    EXPECT_EQ(h.LineText(), "  defXghi");
}

TEST(EditorText, TypingIntoAConditionKeepsTheRestOfItsArrow)
{
    // "abcd" is 2 cells wide; the arrow leaves the box one cell beyond it.
    TEditorHarness h(R"(
        Y 0
        V 5 2
        C "abcd" path=3,2,4
        C "efgh" path=3
    )");
    // The added "e" makes the box one cell wider, so the first leg grows from 3 to 4 and the last
    // one shrinks from 4 to 3. The arrow ends at column 5 + 3 + 4 = 12 before and at 5 + 4 + 3 =
    // 12 after; the leg of 2 between them is untouched.
    h.Keys("{Down}{Down}{End}e");
    h.Editor.StoreEditString(false);
    EXPECT_EQ(Plain(h.Dump())[2], "C \"abcde\" path=4,2,3") << "the end stays at column 12";
    // This arrow has a single leg and no later one that could give up a cell, so its end moves
    // along by one column.
    h.Keys("{Down}{End}i");
    h.Editor.StoreEditString(false);
    EXPECT_EQ(Plain(h.Dump())[3], "C \"efghi\" path=4");
}

// ---------------------------------------------------------------- copy buffer

TEST(EditorClipboard, CopyThenPasteGivesTheRecordsWithLinksCleared)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 5 2 "A" link=7
        F "f1" flags=0x80 comment="kept"
        C "x" path=3 to="A" link=9
        V 5 8 "B"
    )");
    // The cursor goes to "f1", and the selection is then stretched over the condition behind it.
    // Neither record is a vertex, so the later paste goes straight into the page without floating.
    h.Keys("{Down}{Down}{S-Down}{C-Ins}");
    // The buffer holds records in the same form as a page, so the page dump reads it as well. The
    // result is deliberately not passed through Plain, which would hide a link number that was
    // still there: `link=9` must be gone, while the flags, the comment and the target "A" are
    // kept.
    EXPECT_THAT(DumpRecords({h.Editor.Selector.Buffer().Algorithm.Memory(),
                    static_cast<std::size_t>(h.Editor.Selector.Buffer().Algorithm.Size())}),
        ElementsAre("F \"f1\" flags=0x80 comment=\"kept\"", "C \"x\" path=3 to=\"A\""));
    // The cursor goes to the last object, vertex "B", and the records are inserted behind it. The
    // page is compared without links because the link web may have numbered the pasted condition
    // again.
    h.Keys("{C-PgDn}{S-Ins}");
    EXPECT_THAT(Plain(h.Dump()), ElementsAre("Y 0 \"Head\"", "V 5 2 \"A\"", "F \"f1\" flags=0x80 comment=\"kept\"",
                                     "C \"x\" path=3 to=\"A\"", "V 5 8 \"B\"", "F \"f1\" flags=0x80 comment=\"kept\"",
                                     "C \"x\" path=3 to=\"A\""));
    // Record 4 is vertex "B"; the pasted records are 5 and 6.
    EXPECT_EQ(h.CursorIndex(), 4) << "the cursor stays in front of the pasted records";
    EXPECT_TRUE(h.Page().Modified);
}

TEST(EditorClipboard, TextLinesPasteIntoATextBlockAndMakeRoomBelow)
{
    TEditorHarness h(R"(
        Y 0 "one"
        T "two"
        T "three"
        T "four"
        T "five"
        Y 8 "other"
        V 5 10 "below"
        F "f"
    )");
    // The selection covers records 1 to 3, the lines "two", "three" and "four".
    h.Keys("{Down}{S-Down}{S-Down}{C-C}");
    EXPECT_THAT(h.Selection(), ElementsAre()) << "copying drops the selection";
    // The next block head is "other", and the lines go in behind it. Three new rows are needed, so
    // vertex "below" moves from row 10 to 13; its field has no row of its own and follows.
    h.Keys("{PgDn}{C-V}");
    EXPECT_THAT(Plain(h.Dump()),
        ElementsAre("Y 0 \"one\"", "T \"two\"", "T \"three\"", "T \"four\"", "T \"five\"", "Y 8 \"other\"", "T \"two\"",
            "T \"three\"", "T \"four\"", "V 5 13 \"below\"", "F \"f\""));
    EXPECT_EQ(PageProblems(&h.DB.Current), "");
}

TEST(EditorClipboard, ACopiedTextHeadPastesAsALine)
{
    TEditorHarness h(R"(
        Y 0 "head"
        T "line"
        Y 4 "other"
    )");
    // The head loses its row number and turns into a plain line, because it lands inside the block
    // of "other". That block keeps its own head and row 4.
    h.Keys("{C-C}{PgDn}{C-V}");
    EXPECT_THAT(Plain(h.Dump()), ElementsAre("Y 0 \"head\"", "T \"line\"", "Y 4 \"other\"", "T \"head\""));
}

TEST(EditorClipboard, APasteThatDoesNotFitIsRefusedBeforeAnythingMoves)
{
    TEditorHarness h(R"(
        Y 0 "one"
        T "two"
        V 5 4 "A"
        F "f"
        V 5 9 "B"
    )");
    // A text line is copied, and the cursor is then put on field "f" inside chain "A", where text
    // cannot go.
    h.Keys("{Down}{C-C}{PgDn}{Down}");
    // Taken after copying and moving the cursor, so that any difference can come from the paste
    // alone. A paste that first made room and then gave up would show as a changed row of chain
    // "B".
    const std::vector<std::uint8_t> before = h.Bytes();
    const int steps = h.UndoCount();
    h.Keys("{C-V}");
    EXPECT_EQ(h.UI.Beeps, 1);
    EXPECT_EQ(h.Bytes(), before) << "no chain moved";
    // This also shows that copying and moving the cursor do not mark the page as modified.
    EXPECT_FALSE(h.Page().Modified);
    // A refused paste must not leave an empty step that the user would later undo without seeing
    // anything happen.
    EXPECT_EQ(h.UndoCount(), steps);
}

TEST(EditorClipboard, TheLineEditorsClipboardPastesText)
{
    TEditorHarness h(TwoChains);
    // With characters selected in the line editor, {C-C} takes the text "f1" and not the object,
    // and {C-V} puts it at the caret behind "f2".
    h.Keys("{Down}{Down}{Home}{S-Right}{S-Right}{C-C}{Down}{End}{C-V}");
    h.Editor.StoreEditString(false);
    EXPECT_EQ(Plain(h.Dump())[3], "F \"f2f1\"");
    // Copying objects empties the text clipboard: Paste inserts objects again.
    h.Keys("{C-C}{C-V}");
    // No characters are selected this time, so the whole field is copied, with the text just typed
    // into it, and pasted as a new record behind record 3.
    EXPECT_EQ(Plain(h.Dump())[4], "F \"f2f1\"");
}

TEST(EditorClipboard, CutTakesTheObjectsIntoTheBuffer)
{
    TEditorHarness h(TwoChains);
    // The selection covers both fields of chain "A" but not its vertex, so the vertex stays as a
    // chain without fields. Chain "B" keeps row 8: cutting does not close the gap.
    h.Keys("{Down}{Down}{S-Down}{C-X}");
    EXPECT_THAT(Plain(h.Dump()), ElementsAre("Y 0 \"Head\"", "V 5 2 \"A\"", "V 5 8 \"B\"", "F \"g1\""));
    // The cursor falls back to the record in front of the cut ones, as it does after deleting.
    EXPECT_EQ(h.CursorIndex(), 1);
    // Pasting gives both fields back behind the last object, which shows that the cut filled the
    // buffer before it removed the records.
    h.Keys("{C-PgDn}{C-V}");
    EXPECT_THAT(Plain(h.Dump()),
        ElementsAre("Y 0 \"Head\"", "V 5 2 \"A\"", "V 5 8 \"B\"", "F \"g1\"", "F \"f1\"", "F \"f2\""));
}

// ---------------------------------------------------------------- floating chains

TEST(EditorFloating, PastedChainsFloatUntilDropped)
{
    TEditorHarness h(R"(
        Y 0 "Head"
        V 5 2 "A"
        F "a"
        V 5 6 "B"
        F "b"
        V 5 12 "C"
        F "c"
    )");
    // A rubber band over chain B's rows selects it whole.
    h.Press(h.X(3), h.Y(7) + 5, ssShift | ssLeft);
    // The band starts in row 7, below the vertex in row 6, and still the selection begins at the
    // vertex: records 3 and 4.
    h.Move(h.X(8), h.Y(8), ssShift | ssLeft);
    h.Release(h.X(8), h.Y(8), ssShift);
    EXPECT_THAT(h.Selection(), ElementsAre("3-4"));
    h.Keys("{C-C}");
    // The mouse has to be in place before the paste, because the chain appears under it, here at
    // column 20 and row 3.
    h.Move(h.X(20), h.Y(3), 0);
    h.Keys("{C-V}");
    EXPECT_EQ(h.State(), TControllerState::Floating);
    // Every command disabled but moving, dropping and removing it.
    EXPECT_FALSE(h.Core->States.Enabled(TCommand::FileMenu));
    EXPECT_FALSE(h.Core->States.Usable(TCommand::CutMenu));
    EXPECT_FALSE(h.Editor.IsEditable());
    // While it floats, the fragment lies behind the 7 records of the page, as records 7 and 8. The
    // checks below rely on that place.
    EXPECT_THAT(Plain(h.Dump()).back(), "F \"b\"");
    EXPECT_EQ(Plain(h.Dump())[7], "V 20 3 \"B\"") << "its top-left cell under the mouse";

    // Mouse and arrow keys move it cell by cell; editing is refused.
    h.Move(h.X(22), h.Y(4), 0);
    EXPECT_EQ(Plain(h.Dump())[7], "V 22 4 \"B\"");
    // From column 22 and row 4, one step left and two up give 21 and 2. The typed letters, Enter,
    // both deletions and even Undo must do nothing, so the page still has 9 records.
    h.Keys("{Left}{Up}{Up}xyz{Enter}{Del}{A-BS}{C-Del}");
    EXPECT_EQ(Plain(h.Dump())[7], "V 21 2 \"B\"");
    EXPECT_EQ(h.Dump().size(), 9u);

    // A left click drops it in front of the first chain below its row.
    h.Move(h.X(21), h.Y(9), 0);
    // Row 9 lies between chain "B" in row 6 and chain "C" in row 12, so the fragment moves from
    // the end of the page to records 5 and 6.
    h.Click(h.X(21), h.Y(9));
    EXPECT_EQ(h.State(), TControllerState::Editing);
    EXPECT_TRUE(h.Editor.IsEditable());
    EXPECT_THAT(Plain(h.Dump()), ElementsAre("Y 0 \"Head\"", "V 5 2 \"A\"", "F \"a\"", "V 5 6 \"B\"", "F \"b\"",
                                     "V 21 9 \"B\"", "F \"b\"", "V 5 12 \"C\"", "F \"c\""));
    EXPECT_EQ(h.CursorIndex(), 5) << "on the first dropped record";
    EXPECT_EQ(PageProblems(&h.DB.Current), "");

    // Undo takes the whole paste back.
    h.Keys("{A-BS}");
    EXPECT_THAT(Plain(h.Dump()), ElementsAreArray(Plain(R"(
        Y 0 "Head"
        V 5 2 "A"
        F "a"
        V 5 6 "B"
        F "b"
        V 5 12 "C"
        F "c")")));
}

TEST(EditorFloating, EscapeOrARightClickRemovesIt)
{
    TEditorHarness h(TwoChains);
    h.Keys("{PgDn}{S-Down}{S-Down}{C-C}");
    // Read after copying, so the comparison below shows that removing the fragment restores the
    // page byte for byte.
    const std::vector<std::uint8_t> before = h.Bytes();
    h.Keys("{C-V}");
    EXPECT_EQ(h.State(), TControllerState::Floating);
    h.Keys("{Esc}");
    EXPECT_EQ(h.State(), TControllerState::Editing);
    EXPECT_EQ(h.Bytes(), before);
    EXPECT_TRUE(h.Editor.IsEditable());
    // Pasting again without a new copy shows that removing the fragment leaves the copy buffer
    // filled.
    h.Keys("{C-V}");
    // Pressing the button is enough; no release is sent.
    h.Press(10, 10, ssRight, TMouseButton::mbRight);
    EXPECT_EQ(h.State(), TControllerState::Editing);
    EXPECT_EQ(h.Bytes(), before);
}

// ---------------------------------------------------------------- moves

TEST(EditorMoves, CtrlArrowsMoveTheCursorsChain)
{
    TEditorHarness h(TwoChains);
    // The cursor is on field "f1", but the vertex holds the position of the chain, so the change
    // shows in record 1.
    h.Keys("{Down}{Down}{C-Right}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 6 2 \"A\"");
    // The move selects the cursor's own record, not the whole chain.
    EXPECT_THAT(h.Selection(), ElementsAre("2-2"));
    h.Keys("{C-Right}{C-Down}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 7 3 \"A\"");
    EXPECT_EQ(h.UndoCount(), 1) << "a run of moves is one step";
    h.Keys("{Up}");
    EXPECT_THAT(h.Selection(), ElementsAre()) << "navigation drops the selection";
    EXPECT_EQ(h.CursorIndex(), 1);
    // The chain is in row 3, so the fourth step up has no effect, and the step left still works
    // afterwards, from column 7 to 6.
    h.Keys("{C-Up}{C-Up}{C-Up}{C-Up}{C-Left}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 6 0 \"A\"") << "not above row 0";
    // One Undo takes back the moves before and after {Up} together, which leads to the starting
    // place 5, 2 and not to 7, 3.
    h.Keys("{A-BS}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 5 2 \"A\"") << "the moves are one run, the navigation between them no step";
}

TEST(EditorMoves, SelectedChainsMoveWithTheArrowKeys)
{
    TEditorHarness h(TwoChains);
    h.Keys("{Down}{S-Down}{S-Down}"); // chains A and B
    EXPECT_THAT(h.Selection(), ElementsAre("1-5"));
    // With whole chains selected, the plain arrow keys move the selection instead of the cursor.
    // Both vertices shift by the same amount, so the chains keep their distance.
    h.Keys("{Right}{Down}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 6 3 \"A\"");
    EXPECT_EQ(Plain(h.Dump())[4], "V 6 9 \"B\"");
}

TEST(EditorMoves, AVertexStaysInsideTheGrid)
{
    TEditorHarness h(R"(
        Y 0
        V 255 3 "edge"
    )");
    // Column 255 is the last one. The move is refused there and does not wrap round to column 0.
    h.Keys("{Down}{C-Right}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 255 3 \"edge\"");
}

TEST(EditorMoves, RowShiftsMoveEveryChainFromTheCursorsChainOn)
{
    TEditorHarness h(TwoChains);
    // The letters are still being typed when the rows are shifted, so the shift has to keep them.
    // Chains "A" and "B" go down one row, to 3 and 9; the head block in front of the cursor's
    // chain stays in row 0.
    h.Keys("{Down}{Down}ab{SC-Down}");
    EXPECT_THAT(Plain(h.Dump()), ElementsAre("Y 0 \"Head\"", "V 5 3 \"A\"", "F \"abf1\"", "F \"f2\"", "V 5 9 \"B\"", "F \"g1\""))
        << "the typed text is kept";
    // Three steps up bring the chains from rows 3 and 9 to 0 and 6, still 6 rows apart.
    h.Keys("{SC-Up}{SC-Up}{SC-Up}");
    EXPECT_EQ(Plain(h.Dump())[1], "V 5 0 \"A\"");
    EXPECT_EQ(Plain(h.Dump())[4], "V 5 6 \"B\"");
    // Row shifts add no undo step of their own.
    EXPECT_EQ(h.UndoCount(), 1) << "only the typing";
}

} // namespace
