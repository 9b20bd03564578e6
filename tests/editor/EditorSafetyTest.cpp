// What keeps the editor and its pages safe: an empty algorithm gets a text
// head, damaged records end the editor's walks without reading outside
// the buffer or looping, and while a fragment floats or a chip is debugged
// through the monitor nothing but stop points changes the page.
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(EditorSafety, AnEmptyAlgorithmGetsATextHead)
{
    TEditorHarness h;
    h.LoadBytes({});
    EXPECT_THAT(h.Dump(), ElementsAre("Y 0 \"\""));
    EXPECT_EQ(h.Editor.Cur.ObjType, 'Y');
    h.Keys("Title{Enter}{A-T}");
    h.Editor.StoreEditString(false);
    EXPECT_THAT(h.Dump(), ElementsAre("Y 0 \"Title\"", "T \"\"", "T \"\""));
    // A page emptied behind the editor's back is caught the same way.
    h.Page().Algorithm.Assign(nullptr, 0);
    h.Editor.RestorePagePosition();
    EXPECT_THAT(h.Dump(), ElementsAre("Y 0 \"\""));
    h.Paint();
}

// Pages with one damaged record in the middle (after the first three),
// as no page reader would pass them.
const char* const DamagedPages[] = {
    "raw 46 05 00 00 00 00 00 00 00 00 00 00 00 00 00", // an 'F' whose length is below its layout
    "raw 46 00 00 00 00 00 00 00 00 00 00 00 00 00 00", // length 0
    "raw 51 0F 00 00 00 00 00 00 00 09 00 00 00 0F 00", // no such type letter
    "raw 46 0F 00 00 00 00 00 00 00 09 00 58 00 0E 00", // the trailing length differs
    "raw 46 0F 00 00 00 00 00 00 00 30 00 58 00 0F 00", // the comment's offset points outside
    "raw 43 16 00 00 00 00 00 00 00 10 00 11 00 13 00 00 7F 01 00 00 16 00", // a path count past the record
};

class EditorDamagedPage : public ::testing::TestWithParam<const char*> {};

TEST_P(EditorDamagedPage, EndsTheWalksAndShowsTheDamage)
{
    const std::string lines = std::string("Y 0 \"head\"\nV 5 2 \"A\"\nF \"ok\"\n") + GetParam() + "\nF \"after\"\nV 5 9";
    TEditorHarness h;
    h.LoadBytes(BuildRecords(lines));
    std::mt19937 random(12345);
    const char* keys[] = {"{Down}", "{Up}", "{PgDn}", "{PgUp}", "{C-PgDn}", "{C-PgUp}", "{S-Down}", "{S-Up}", "{Enter}",
        "{A-V}", "{A-T}", "{C-Del}", "{C-X}", "{C-C}", "{C-V}", "{C-Right}", "{SC-Down}", "{A-Right}", "{A-BS}", "{Del}",
        "{BS}", "x", "{F5}", "{C-F5}", "{F4}", "{Tab}"};
    for (int i = 0; i < 300; ++i) {
        const int pick = std::uniform_int_distribution<int>(0, 29)(random);
        if (pick < 26) {
            h.Keys(keys[pick]);
        } else {
            const std::int32_t x = std::uniform_int_distribution<int>(0, 400)(random);
            const std::int32_t y = std::uniform_int_distribution<int>(0, 300)(random);
            h.Click(x, y, pick == 27 ? TShiftState(ssAlt) : TShiftState(0));
            h.Move(x + 5, y + 5, 0);
        }
        h.Paint();
    }
    for (const auto& box : h.UI.Boxes)
        EXPECT_THAT(box.Text, HasSubstr("Damaged page")) << "only the damage is reported";
    EXPECT_FALSE(h.UI.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Records, EditorDamagedPage, ::testing::ValuesIn(DamagedPages));

// Every key and gesture of the random user, with the page debugged through
// the monitor (the state stays editing) or a fragment floating.
void EveryEventLeavesThePage(TEditorHarness& h, const std::vector<std::uint8_t>& expected, unsigned seed)
{
    std::mt19937 random(seed);
    const char* keys[] = {"{Down}", "{Up}", "{PgDn}", "{PgUp}", "{C-PgDn}", "{C-PgUp}", "{S-Down}", "{S-Up}", "{Enter}",
        "{A-V}", "{A-F}", "{A-T}", "{A-S}", "{C-Del}", "{C-X}", "{C-C}", "{C-V}", "{S-Ins}", "{S-Del}", "{C-Right}",
        "{C-Down}", "{SC-Down}", "{SC-Up}", "{A-Right}", "{A-Down}", "{A-BS}", "{Del}", "{BS}", "x", "-", "{F2}", "{F4}",
        "{CA-J}", "{Tab}", "{S-Enter}", "{S-Home}", "{S-End}", "{Home}", "{End}", "{Left}", "{Right}"};
    const std::size_t count = sizeof keys / sizeof keys[0];
    for (int i = 0; i < 400; ++i) {
        const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, count + 3)(random);
        const std::int32_t x = std::uniform_int_distribution<int>(0, 600)(random);
        const std::int32_t y = std::uniform_int_distribution<int>(0, 400)(random);
        if (pick < count) {
            h.Keys(keys[pick]);
        } else if (pick == count) {
            h.Press(x, y, ssCtrl | ssLeft);
            h.Move(x + 40, y + 40, ssCtrl | ssLeft);
            h.Release(x + 40, y + 40, ssCtrl);
        } else if (pick == count + 1) {
            h.Press(x, y, ssAlt | ssLeft);
            h.Move(x + 40, y + 40, ssAlt | ssLeft);
            h.Release(x + 40, y + 40, ssAlt);
        } else if (pick == count + 2) {
            h.Press(x, y, ssShift | ssCtrl | ssAlt | ssLeft);
            h.Release(x, y, ssShift | ssCtrl | ssAlt);
        } else {
            h.Click(x, y);
            h.Input().DoubleClick();
        }
        h.Editor.StoreEditString(false);
        ASSERT_EQ(h.Bytes(), expected) << "event " << i << ": " << (pick < count ? keys[pick] : "a gesture");
    }
}

TEST(EditorSafety, WhileTheMonitorDebugsOnlyStopPointsChange)
{
    const TSamplePage& page = EditorSamplePages()[0];
    TEditorHarness h(page.Lines);
    h.Keys("{PgDn}{PgDn}{Down}"); // a field with a stop point
    h.Editor.SetDebug(true);
    h.Editor.SetEditable(false);
    const std::vector<std::uint8_t> start = h.Bytes();
    h.Keys("{F5}");
    EXPECT_NE(h.Bytes(), start) << "stop points still toggle";
    h.Keys("{F5}");
    EXPECT_EQ(h.Bytes(), start);
    EveryEventLeavesThePage(h, start, 99);
    EXPECT_EQ(h.UI.Boxes.size(), 0u);
    h.Editor.EndDebug();
    h.Keys("{C-PgUp}{PgDn}{Enter}");
    EXPECT_NE(h.Bytes(), start) << "editable again after Close Debug";
}

TEST(EditorSafety, WhileAFragmentFloatsOnlyItMoves)
{
    const TSamplePage& page = EditorSamplePages()[1];
    TEditorHarness h(page.Lines);
    h.Keys("{PgDn}{S-Down}{C-C}{C-PgDn}{C-V}");
    ASSERT_EQ(h.State(), TControllerState::Floating);
    const std::int32_t start = h.Editor.Selector.FloatingStart();
    const std::vector<std::uint8_t> all = h.Bytes();
    const std::vector<std::uint8_t> page0(all.begin(), all.begin() + start);
    std::mt19937 random(7);
    const char* keys[] = {"{Down}", "{PgDn}", "{C-PgDn}", "{C-PgUp}", "{Enter}", "{A-V}", "{C-Del}", "{C-X}", "{C-V}",
        "{S-Ins}", "{SC-Down}", "{A-Right}", "{A-BS}", "{Del}", "{BS}", "x", "{F2}", "{F4}", "{F5}", "{Tab}"};
    for (int i = 0; i < 200; ++i) {
        h.Keys(keys[std::uniform_int_distribution<int>(0, 19)(random)]);
        const std::int32_t x = std::uniform_int_distribution<int>(0, 600)(random);
        const std::int32_t y = std::uniform_int_distribution<int>(0, 400)(random);
        h.Press(x, y, ssAlt | ssLeft);
        h.Release(x, y, ssAlt);
        ASSERT_EQ(h.State(), TControllerState::Floating);
        ASSERT_LT(h.Editor.Cur.Pos, start) << "the cursor stays off the floating records";
        const std::vector<std::uint8_t> bytes = h.Bytes();
        ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + start), page0) << "event " << i;
    }
    h.Keys("{Esc}");
    EXPECT_EQ(PageProblems(&h.DB.Current), "");
}

} // namespace
