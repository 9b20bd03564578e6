// The fragment selection: Shift+Up and Shift+Down, the rubber band, and
// the copy buffer's contents.
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives an editor through its harness with key strings and mouse events, then checks which
// records the selection covers, where the cursor ends and what the copy buffer holds. Two
// parameterized suites run tables of cases, one for Shift with the arrow keys and one for the
// rubber band; single tests cover the band's drawing, copying and pasting. Each test starts from a
// fresh harness on the same page. Selections are written as ranges of record indexes with both
// ends included.
constexpr const char* Chains = ChainsPage;

struct TExtendCase {
    const char* Name;
    int Start;
    const char* Keys;
    std::vector<std::string> Selection;
    int Cursor;
};

std::ostream& operator<<(std::ostream& os, const TExtendCase& c) { return os << c.Name; }

class SelectorExtend : public ::testing::TestWithParam<TExtendCase> {};

TEST_P(SelectorExtend, GrowsAndShrinks)
{
    const TExtendCase& c = GetParam();
    TEditorHarness h(Chains);
    h.Editor.PlaceCursor(h.Positions()[static_cast<std::size_t>(c.Start)], true);
    h.Keys(c.Keys);
    EXPECT_THAT(h.Selection(), ElementsAreArray(c.Selection));
    EXPECT_EQ(h.CursorIndex(), c.Cursor);
}

// Records 0-2 are a text block, and the chains after it are 3-5, 6-7 and 8-9. Inside one chain the
// selection grows record by record, but from a vertex or onto another head it takes whole chains.
// So from 4, two steps down give 3-7, and one step back up leaves 3-5, not the earlier 4-5.
const TExtendCase ExtendCases[] = {
    {"DownFromAVertexSelectsItsChain", 3, "{S-Down}", {"3-5"}, 5},
    {"FurtherStepsAddWholeChains", 3, "{S-Down}{S-Down}", {"3-7"}, 7},
    {"UpBackToTheStartEmptiesIt", 3, "{S-Down}{S-Down}{S-Up}{S-Up}", {}, 3},
    {"DownFromATextHeadSelectsLineByLine", 0, "{S-Down}{S-Down}", {"0-2"}, 2},
    {"DownOntoAnotherHeadSelectsWholeChains", 1, "{S-Down}{S-Down}", {"0-5"}, 5},
    {"UpFromAHeadSelectsWholeChains", 3, "{S-Up}", {"0-5"}, 0},
    {"UpInsideAChain", 5, "{S-Up}", {"4-5"}, 4},
    {"DownThenUpInsideAChainEmptiesIt", 4, "{S-Down}{S-Up}", {}, 4},
    {"AChainSelectionShrinksByChains", 4, "{S-Down}{S-Down}{S-Up}", {"3-5"}, 5},
    {"UpAtTheFirstRecordSelectsNothing", 0, "{S-Up}", {}, 0},
    {"AnyOtherKeyDropsTheSelection", 4, "{S-Down}{Home}", {}, 5},
};

INSTANTIATE_TEST_SUITE_P(Keys, SelectorExtend, ::testing::ValuesIn(ExtendCases),
    [](const auto& info) { return std::string(info.param.Name); });

struct TBandCase {
    const char* Name;
    // Corners in cells; the band runs from 2 pixels into the first cell
    // to 3 pixels into the second.
    int Left, Top, Right, Bottom;
    std::vector<std::string> Selection;
};

std::ostream& operator<<(std::ostream& os, const TBandCase& c) { return os << c.Name; }

class SelectorBand : public ::testing::TestWithParam<TBandCase> {};

TEST_P(SelectorBand, SelectsWholeChains)
{
    const TBandCase& c = GetParam();
    TEditorHarness h(Chains);
    h.Press(h.X(c.Left) + 2, h.Y(c.Top) + 2, ssShift | ssLeft);
    h.Move(h.X(c.Right) + 3, h.Y(c.Bottom) + 3, ssShift | ssLeft);
    EXPECT_TRUE(h.Editor.Selector.Banding());
    // The release reports Shift without the left button. Until it arrives the band is still open,
    // so Banding is checked on both sides of it.
    h.Release(h.X(c.Right) + 3, h.Y(c.Bottom) + 3, ssShift);
    EXPECT_FALSE(h.Editor.Selector.Banding());
    EXPECT_THAT(h.Selection(), ElementsAreArray(c.Selection));
    EXPECT_EQ(h.Editor.Selector.ChainsSelected(), !c.Selection.empty());
}

// Columns 6 to 9 miss the vertex of chain 3-5 although rows 3 to 9 cross that chain, so nothing is
// selected. The text block is found even from columns 20 to 30.
const TBandCase BandCases[] = {
    {"PartOfAChainsRowsSelectsTheWholeChain", 4, 5, 6, 7, {"3-5"}},
    {"AHeadOnTheBottomRowIsNotSelected", 4, 5, 6, 8, {"3-5"}},
    {"TheBandUpsideDown", 6, 8, 4, 5, {"3-5"}},
    {"AVertexMustBeInsideTheColumns", 6, 3, 9, 9, {}},
    {"TextBlocksCountByRowsOnly", 20, 1, 30, 3, {"0-2"}},
    {"SeveralChains", 0, 0, 9, 13, {"0-2", "3-5", "6-7", "8-9"}},
};

INSTANTIATE_TEST_SUITE_P(Bands, SelectorBand, ::testing::ValuesIn(BandCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SelectorBandDrawing, ARubberBandIsATealOverlayThatEndsWithAnotherKeySet)
{
    TEditorHarness h(Chains);
    h.Press(20, 30, ssShift | ssLeft);
    h.Move(100, 80, ssShift | ssLeft);
    h.Paint();
    int bands = 0;
    // The corner list returns to its first point to close the rectangle. Exactly one match is
    // wanted, since a second xor drawing would wipe out the first.
    for (const std::string& d : h.Canvas.Draws())
        if (d.find("Polyline((20, 30), (100, 30), (100, 80), (20, 80), (20, 30))") != std::string::npos &&
            d.find("clTeal, 1, xor") != std::string::npos)
            ++bands;
    EXPECT_EQ(bands, 1);
    h.Move(110, 90, ssLeft); // Shift let go: the band ends, nothing selected
    EXPECT_FALSE(h.Editor.Selector.Banding());
    // The button comes up after the band has already ended, and this must not make a selection
    // after all.
    h.Release(110, 90, 0);
    EXPECT_THAT(h.Selection(), IsEmpty());
}

TEST(SelectorBuffer, CopiedChainsStartAtTheOrigin)
{
    TEditorHarness h(Chains);
    h.Keys("{PgDn}{S-Down}{S-Down}{C-C}");
    const TP0& b = h.Editor.Selector.Buffer().Algorithm;
    // The whole buffer is dumped, so a surplus record fails too. A moves to 0 0 and B keeps its
    // distance of 4 rows from it.
    EXPECT_THAT(DumpRecords({b.Memory(), static_cast<std::size_t>(b.Size())}),
        ElementsAre("V 0 0 \"A\"", "F \"f1\"", "F \"f2\"", "V 0 4 \"B\"", "F \"g1\""));
    EXPECT_TRUE(h.Editor.Selector.BufferHoldsChains());
    // B's vertex is on row 4 and its field on the row below, so rows 0 to 5 make 6.
    EXPECT_EQ(h.Editor.Selector.BufferRowCount(), 6);
}

TEST(SelectorBuffer, PastingNeedsAUsableBufferThatFits)
{
    TEditorHarness h(Chains);
    EXPECT_FALSE(h.Editor.Selector.CanPaste());
    const std::vector<std::uint8_t> before = h.Bytes();
    h.Keys("{C-V}");
    EXPECT_EQ(h.Bytes(), before) << "nothing to paste yet";
    // No selection is made before Ctrl+C, yet the buffer then holds text.
    h.Keys("{Down}{C-C}");
    EXPECT_TRUE(h.Editor.Selector.BufferIsText());
    EXPECT_TRUE(h.Editor.Selector.CanPaste());
    h.Keys("{PgDn}");
    EXPECT_FALSE(h.Editor.Selector.CanPaste()) << "text lines do not go behind a vertex";
}

} // namespace
