#include "shell/_SearchForm.h"

#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One object of each kind; record numbers in the comments.
constexpr const char* SearchPage = R"(
    Y 0 "Head ldi"
    T "ldi line"
    V 5 4 "Loop"
    F "ldi r16, 1"
    L "Mark ldi"
    C "r16 = 0" to="Loop"
    J to="Loop"
    S kind=1
    F "LDI R17, 2"
)";
//     0 Y, 1 T, 2 V, 3 F, 4 L, 5 C, 6 J, 7 S, 8 F

struct TSearchCase {
    const char* Name;
    char Kind;
    bool CaseSensitive;
    const char* Text;
    // Where the search starts: record, caret, in the second text; and
    // whether it is a Search Again right after a match found there.
    int FromRecord;
    int FromChar;
    bool FromSecond;
    bool Repeat;
    // -1: not found.
    int Record;
    int Char;
    bool Second;
};

void PrintTo(const TSearchCase& c, std::ostream* os) { *os << c.Name; }

const TSearchCase SearchCases[] = {
    // Letter case: the box checked is case-sensitive.
    {"FieldIgnoringCase", 'F', false, "ldi", 0, 1, false, false, 3, 1, false},
    {"FieldIgnoringCaseFindsCapitals", 'F', false, "ldi", 4, 1, false, false, 8, 1, false},
    {"FieldCaseSensitiveSkipsCapitals", 'F', true, "LDI", 0, 1, false, false, 8, 1, false},
    {"FieldCaseSensitiveFindsNoCapitals", 'F', true, "ldi", 4, 1, false, false, -1, 0, false},
    // Each kind searches its objects only.
    {"TextBlockHead", 'T', false, "ldi", 0, 1, false, false, 0, 6, false},
    {"TextBlockLine", 'T', false, "line", 0, 1, false, false, 1, 5, false},
    {"Vertex", 'V', false, "loop", 0, 1, false, false, 2, 1, false},
    {"Label", 'L', false, "ldi", 0, 1, false, false, 4, 6, false},
    {"ConditionText", 'C', false, "r16", 4, 1, false, false, 5, 1, false},
    {"ConditionSkipsItsSecondText", 'C', false, "Loop", 3, 1, false, false, -1, 0, false},
    {"ConditionsVectorOnlySecondTexts", 'c', false, "Loop", 3, 1, false, false, 5, 1, true},
    {"ConditionsVectorNeverConditionTexts", 'c', false, "r16", 0, 1, false, false, -1, 0, false},
    {"JmpVector", 'J', false, "Loop", 0, 1, false, false, 6, 1, false},
    {"SettersAreNeverSearched", '*', false, "Kind", 0, 1, false, false, -1, 0, false},
    // "*": the condition text, then the second text.
    {"AllConditionTextFirst", '*', false, "0", 5, 1, false, false, 5, 7, false},
    {"AllThenTheSecondText", '*', false, "Loop", 3, 1, false, false, 5, 1, true},
    {"AllFromTheSecondTextSkipsTheConditionText", '*', false, "r16", 5, 1, true, false, -1, 0, false},
    {"AllJmpVector", '*', false, "Loop", 5, 2, true, false, 6, 1, false},
    // A match at the caret is found by the first Find; Search Again moves
    // past the match it stands on, also within the same text.
    {"MatchAtTheCaret", '*', false, "Loop", 2, 1, false, false, 2, 1, false},
    {"MatchAtTheCaretInTheSecondText", '*', false, "Loop", 5, 1, true, false, 5, 1, true},
    {"AgainFindsTheNextObject", '*', false, "Loop", 5, 1, true, true, 6, 1, false},
    {"AgainInTheSameText", 'F', false, "1", 3, 6, false, true, 3, 10, false},
    {"FromTheCaretOn", 'F', false, "1", 3, 7, false, false, 3, 10, false},
    // No wrap: nothing before the start is found.
    {"NoWrap", '*', false, "Loop", 7, 1, false, false, -1, 0, false},
    {"AgainAfterTheLastMatch", 'J', false, "Loop", 6, 1, false, true, -1, 0, false},
};

class PageSearch : public ::testing::TestWithParam<TSearchCase> {};

TEST_P(PageSearch, FindsWhereTheTableSays)
{
    const TSearchCase& c = GetParam();
    TEditorHarness h(SearchPage);
    TXStr xstr(h.UI, h.Messages);
    TPageSearch search(h.DB, xstr, h.UI, h.Messages);
    const std::vector<std::int32_t> positions = h.Positions();
    search.Text = c.Text;
    search.Kind = c.Kind;
    search.CaseSensitive = c.CaseSensitive;

    std::int32_t position = positions[static_cast<std::size_t>(c.FromRecord)];
    std::int32_t caret = c.FromChar;
    bool second = c.FromSecond;
    if (c.Repeat) {
        // The match it stands on was found by a search before.
        search.ObjectPosition = position;
        search.CharPosition = caret;
        search.InSecondText = second;
        search.DoSearch(false);
        ASSERT_TRUE(search.Found);
        ASSERT_EQ(search.ObjectPosition, position);
        ASSERT_EQ(search.CharPosition, caret);
    }
    const bool found = search.Find(position, caret, second, false);

    if (c.Record < 0) {
        EXPECT_FALSE(found);
        EXPECT_EQ(position, positions[static_cast<std::size_t>(c.FromRecord)]) << "the position stays";
        EXPECT_EQ(caret, c.FromChar);
        ASSERT_EQ(h.UI.Boxes.size(), 1u);
        EXPECT_EQ(h.UI.Boxes[0].Text, std::string("Text: \" ") + c.Text + " \" not Found");
        EXPECT_EQ(h.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
        EXPECT_EQ(h.UI.Boxes[0].Buttons, TMsgDlgButtons(mbOK));
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(position, positions[static_cast<std::size_t>(c.Record)]);
    EXPECT_EQ(caret, c.Char);
    EXPECT_EQ(second, c.Second);
    EXPECT_TRUE(h.UI.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageSearch, ::testing::ValuesIn(SearchCases), [](const auto& info) { return std::string(info.param.Name); });

// The dialog answered by a script.
struct TDialogRig {
    TDialogRig()
    {
        Search.ShowModal = [this](TPageSearch& form) {
            ++Shown;
            EXPECT_FALSE(form.Cancelled) << "cleared by the show";
            if (Cancel) {
                form.CancelButtonClick();
                return;
            }
            form.Text = Answer;
            form.Kind = Kind;
            // The dialog stays open after a refused click, until a text is given.
            while (!form.SearchButtonClick())
                form.Text = "Loop";
        };
        H.Shell.SearchDialog = &Search;
    }

    TEditorHarness H{SearchPage};
    TXStr XStr{H.UI, H.Messages};
    TPageSearch Search{H.DB, XStr, H.UI, H.Messages};
    std::string Answer;
    char Kind = '*';
    bool Cancel = false;
    int Shown = 0;
};

TEST(PageSearchDialog, TheEmptyTextBeepsAndKeepsTheDialogOpen)
{
    TDialogRig r;
    r.Answer = "";
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.H.UI.Beeps, 1);
    EXPECT_TRUE(r.H.UI.Boxes.empty()) << "no search ran for the empty text";
    EXPECT_EQ(r.Shown, 1);
    EXPECT_EQ(r.H.CursorIndex(), 2) << "then the text given was searched";
}

TEST(PageSearchDialog, FindMovesTheEditorAndSearchAgainRepeats)
{
    TDialogRig r;
    r.Answer = "Loop";
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.Shown, 1);
    EXPECT_EQ(r.H.CursorIndex(), 2);
    EXPECT_EQ(r.H.Editor.EStr.Caret, 1);
    r.H.Keys("{F3}");
    EXPECT_EQ(r.Shown, 1) << "Search Again with a text does not show the dialog";
    EXPECT_EQ(r.H.CursorIndex(), 5);
    EXPECT_EQ(r.H.LineText(), "Loop") << "the condition's second text is being edited";
    r.H.Keys("{F3}");
    EXPECT_EQ(r.H.CursorIndex(), 6);
    r.H.Keys("{F3}");
    EXPECT_EQ(r.H.CursorIndex(), 6) << "no wrap: the cursor stays";
    EXPECT_EQ(r.H.UI.Boxes.size(), 1u);
}

TEST(PageSearchDialog, TheEditorHandsOverTheSecondTextItStandsIn)
{
    TDialogRig r;
    r.Answer = "Loop";
    r.Kind = 'c';
    r.H.Keys("{C-F}");
    ASSERT_EQ(r.H.CursorIndex(), 5);
    ASSERT_EQ(r.H.LineText(), "Loop");
    r.Answer = "r16";
    r.Kind = '*';
    r.H.Keys("{C-F}");
    EXPECT_TRUE(r.H.Shell.SearchedInSecondText);
    // From the second text the condition text is behind the caret.
    EXPECT_EQ(r.H.CursorIndex(), 5);
    EXPECT_EQ(r.H.UI.Boxes.size(), 1u) << "not found";
}

TEST(PageSearchDialog, CancelAndSearchAgainWithoutText)
{
    TDialogRig r;
    r.Cancel = true;
    r.H.Keys("{C-F}");
    EXPECT_EQ(r.Shown, 1);
    EXPECT_EQ(r.H.CursorIndex(), 0);
    r.H.Keys("{F3}");
    EXPECT_EQ(r.Shown, 2) << "Search Again without a text shows the dialog";
    r.Cancel = false;
    r.Answer = "line";
    r.Kind = 'T';
    r.H.Keys("{F3}");
    EXPECT_EQ(r.Shown, 3);
    EXPECT_EQ(r.H.CursorIndex(), 1);
    EXPECT_TRUE(r.H.UI.Boxes.empty());
}

} // namespace
