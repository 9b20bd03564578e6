// Round trips and properties of the flow-chart editor over realistic
// pages: every edit followed by Undo gives the page's bytes back, copy
// then paste gives the copied records, and random sequences of keys and
// mouse events never crash, never leave a page the page reader would
// refuse, and undo back to the start.
//
// The pages are EditorSamplePages(); EditorExampleProjectTest.cpp runs
// the same kinds of edits over the example projects and compiles them.
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The page as it stands with the cursor object's text stored, and a
// break in the undo runs, so that the next edit takes its own step.
std::vector<std::uint8_t> Settled(TEditorHarness& h)
{
    h.Editor.StoreEditString(false);
    h.Page().Algorithm.SaveUndo("//", 0, 0);
    return h.Bytes();
}

struct TUndoCase {
    const char* Name;
    const char* Keys;
};

std::ostream& operator<<(std::ostream& os, const TUndoCase& c) { return os << c.Name; }

class EditorUndoRoundTrip : public ::testing::TestWithParam<TUndoCase> {};

// On every record of every example page: the edit either changes nothing
// or takes an undo step, and Undo gives the bytes from before it back.
TEST_P(EditorUndoRoundTrip, OnEveryRecord)
{
    const TUndoCase& c = GetParam();
    int undone = 0;
    for (const TSamplePage& page : EditorSamplePages()) {
        TEditorHarness probe(page.Lines);
        const std::size_t records = probe.Positions().size();
        for (std::size_t i = 0; i < records; ++i) {
            SCOPED_TRACE(std::string(page.Name) + ", record " + std::to_string(i));
            TEditorHarness h(page.Lines);
            h.Keys("{C-C}"); // the copy buffer holds the first record
            h.Editor.PlaceCursor(h.Positions()[i], true);
            const std::vector<std::uint8_t> before = Settled(h);
            const int steps = h.UndoCount();
            h.Keys(c.Keys);
            h.Keys("{Esc}"); // a floating paste is dropped or removed
            h.Editor.StoreEditString(false);
            ASSERT_EQ(PageProblems(&h.DB.Current), "");
            EXPECT_TRUE(h.UI.Boxes.empty());
            if (h.UndoCount() == steps) {
                EXPECT_EQ(h.Bytes(), before) << "a change without an undo step";
                continue;
            }
            while (h.UndoCount() > steps)
                h.Keys("{A-BS}");
            EXPECT_EQ(h.Bytes(), before);
            ++undone;
        }
    }
    EXPECT_GT(undone, 0) << "the edit did something somewhere";
}

const TUndoCase UndoCases[] = {
    {"Enter", "{Enter}"},
    {"Typing", "{End}ab+-`"},
    {"TypingReplaces", "{PgUp}{PgDn}xy"},
    {"Del", "{Home}{Del}{Del}"},
    {"DelJoins", "{End}{Del}"},
    {"Backspace", "{End}{BS}"},
    {"BackspaceJoins", "{Home}{BS}"},
    {"InsertVertex", "{A-V}"},
    {"InsertField", "{A-F}"},
    {"InsertLabel", "{A-L}"},
    {"InsertCondition", "{A-C}"},
    {"InsertJmpVector", "{A-J}"},
    {"InsertSetter", "{A-S}"},
    {"InsertText", "{A-T}"},
    {"Delete", "{C-Del}"},
    {"Cut", "{C-X}"},
    {"CutAChainSelection", "{S-Down}{S-Down}{S-Del}"},
    {"CutASelectionUpwards", "{S-Up}{S-Up}{C-X}"},
    {"Paste", "{S-Ins}"},
    {"CopyAndPasteTwice", "{C-Ins}{C-V}{C-V}"},
    {"PasteChains", "{S-Down}{C-C}{C-V}{Down}{Right}{Esc}"},
    {"MoveBlock", "{C-Right}{C-Down}{C-Down}"},
    {"MoveChains", "{S-Down}{S-Down}{Left}{Up}"},
    {"ArrowEdits", "{A-Right}{A-Down}{A-Down}{A-Left}"},
    {"ArrowEditsUp", "{A-Up}{A-Left}"},
    {"Tab", "{Tab}{Tab}"},
    {"Macro", "{F2}"},
    {"Enable", "{F4}"},
    {"LongBranch", "{CA-J}"},
    {"TextClipboard", "{Home}{S-Right}{S-Right}{C-C}{Down}{C-V}"},
    {"TextCut", "{Home}{S-Right}{S-Right}{S-Del}"},
};

INSTANTIATE_TEST_SUITE_P(Edits, EditorUndoRoundTrip, ::testing::ValuesIn(UndoCases),
    [](const auto& info) { return std::string(info.param.Name); });

// The record at position p of bytes as it goes into the copy buffer:
// link number 0, a vertex's cell at the origin.
std::vector<std::uint8_t> AsCopied(const std::vector<std::uint8_t>& bytes, std::int32_t p, std::int32_t end)
{
    std::vector<std::uint8_t> r(bytes.begin() + p, bytes.begin() + end);
    std::fill(r.begin() + 5, r.begin() + 9, 0);
    if (r[0] == 'V')
        std::fill(r.begin() + 9, r.begin() + 12, 0);
    return r;
}

TEST(EditorCopyRoundTrip, CopyThenPasteGivesTheRecordsBytes)
{
    int pasted = 0;
    for (const TSamplePage& page : EditorSamplePages()) {
        TEditorHarness probe(page.Lines);
        const std::vector<std::int32_t> positions = probe.Positions();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            SCOPED_TRACE(std::string(page.Name) + ", record " + std::to_string(i));
            TEditorHarness h(page.Lines);
            h.Editor.PlaceCursor(positions[i], true);
            const std::vector<std::uint8_t> before = Settled(h);
            const std::int32_t end = i + 1 < positions.size() ? positions[i + 1] : static_cast<std::int32_t>(before.size());
            h.Keys("{C-Ins}");
            const TP0& buffer = h.Editor.Selector.Buffer().Algorithm;
            const std::vector<std::uint8_t> copied(buffer.Memory(), buffer.Memory() + buffer.Size());
            if (before[static_cast<std::size_t>(positions[i])] == 'Y') {
                // A text head alone is copied as a text line.
                EXPECT_EQ(copied[0], 'T');
                continue;
            }
            EXPECT_EQ(copied, AsCopied(before, positions[i], end));
            h.Keys("{S-Ins}");
            // The copy right behind its original, byte for byte (the
            // chains below may have moved to make room or along with arrows).
            const std::vector<std::uint8_t> after = h.Bytes();
            ASSERT_GE(after.size(), before.size() + copied.size());
            const auto at = after.begin() + end;
            EXPECT_EQ(std::vector<std::uint8_t>(at, at + static_cast<std::ptrdiff_t>(copied.size())), copied);
            EXPECT_EQ(PageProblems(&h.DB.Current), "");
            h.Keys("{A-BS}");
            EXPECT_EQ(h.Bytes(), before);
            ++pasted;
        }
    }
    EXPECT_GT(pasted, 30);
}

// ---------------------------------------------------------------- random sequences

// One random action: a key, a typed character or a mouse gesture, given
// as its script for failure messages.
class TRandomUser {
public:
    TRandomUser(TEditorHarness& h, unsigned seed, bool undoableOnly) : H(h), Random(seed), UndoableOnly(undoableOnly) {}

    std::string Act()
    {
        static const std::vector<std::string> keys = {"{Up}", "{Down}", "{Left}", "{Right}", "{Home}", "{End}",
            "{PgUp}", "{PgDn}", "{C-PgUp}", "{C-PgDn}", "{S-Up}", "{S-Down}", "{S-Left}", "{S-Right}", "{S-Home}",
            "{S-End}", "{Enter}", "{BS}", "{Del}", "{Esc}", "{Tab}", "{A-Left}", "{A-Right}", "{A-Up}", "{A-Down}",
            "{C-Left}", "{C-Right}", "{C-Up}", "{C-Down}", "{A-T}", "{A-V}", "{A-F}", "{A-L}", "{A-C}", "{A-J}",
            "{A-S}", "{F2}", "{F4}", "{CA-J}", "{C-X}", "{C-C}", "{C-V}", "{C-Del}", "{S-Ins}", "{S-Del}", "{C-Ins}",
            "{A-BS}", "a", "b", "+", "-", "`", " ", "Z", "\xD0\x96"};
        static const std::vector<std::string> lasting = {"{F5}", "{C-F5}", "{SC-Up}", "{SC-Down}", "{S-Enter}"};
        const int kind = Pick(10);
        if (kind < 7) {
            std::string k = keys[static_cast<std::size_t>(Pick(static_cast<int>(keys.size())))];
            if (!UndoableOnly && Pick(12) == 0)
                k = lasting[static_cast<std::size_t>(Pick(static_cast<int>(lasting.size())))];
            H.Keys(k);
            return k;
        }
        const std::int32_t x = Pick(900), y = Pick(540);
        const std::int32_t x2 = x + Pick(121) - 60, y2 = y + Pick(121) - 60;
        std::string what = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        switch (Pick(UndoableOnly ? 6 : 8)) {
        case 0:
            H.Click(x, y);
            return "click" + what;
        case 1:
            Drag(ssLeft, x, y, x2, y2);
            return "drag" + what;
        case 2:
            Drag(ssCtrl | ssLeft, x, y, x2, y2);
            return "ctrl-drag" + what;
        case 3:
            Drag(ssAlt | ssLeft, x, y, x2, y2);
            return "alt-drag" + what;
        case 4:
            Drag(ssShift | ssLeft, x, y, x2, y2);
            return "band" + what;
        case 5:
            H.Move(x, y, 0);
            H.Press(x, y, ssRight, TMouseButton::mbRight);
            H.Release(x, y, 0, TMouseButton::mbRight);
            return "right-click" + what;
        case 6:
            H.Click(x, y);
            H.Input().DoubleClick();
            return "double-click" + what;
        default:
            H.Press(x, y, ssShift | ssCtrl | ssAlt | ssLeft);
            H.Release(x, y, ssShift | ssCtrl | ssAlt);
            return "vertex" + what;
        }
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }

    void Drag(TShiftState held, std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2)
    {
        H.Move(x, y, 0);
        H.Press(x, y, held);
        for (int step = 1; step <= 4; ++step)
            H.Move(x + (x2 - x) * step / 4, y + (y2 - y) * step / 4, held);
        H.Release(x2, y2, held & ~(ssLeft | ssRight));
    }

    TEditorHarness& H;
    std::mt19937 Random;
    bool UndoableOnly;
};

std::string Recent(const std::deque<std::string>& actions)
{
    std::string s;
    for (const std::string& a : actions)
        s += a + " ";
    return s;
}

TEST(EditorProperty, RandomSequencesKeepThePageSound)
{
    for (const TSamplePage& page : EditorSamplePages()) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            TEditorHarness h(page.Lines);
            TRandomUser user(h, seed * 7919u + static_cast<unsigned>(page.Name[0]), false);
            std::deque<std::string> recent;
            for (int step = 0; step < 1000; ++step) {
                recent.push_back(user.Act());
                if (recent.size() > 40)
                    recent.pop_front();
                const std::string problem = PageProblems(&h.DB.Current);
                ASSERT_EQ(problem, "") << page.Name << " seed " << seed << " step " << step << ": " << Recent(recent);
                ASSERT_TRUE(h.UI.Boxes.empty()) << page.Name << " seed " << seed << " step " << step << ": "
                                                << h.UI.Boxes[0].Text << " after " << Recent(recent);
                if (step % 50 == 0) {
                    h.Paint();
                    h.Editor.StoreEditString(false);
                }
            }
            // Undo as far as the ring goes: every state on the way is sound.
            h.Keys("{Esc}");
            while (h.Editor.CanUndo()) {
                h.Keys("{A-BS}");
                ASSERT_EQ(PageProblems(&h.DB.Current), "") << page.Name << " seed " << seed;
            }
        }
    }
}

TEST(EditorProperty, UndoGoesBackToTheStart)
{
    // The undo ring holds 50 steps: sequences of 45 edits that all take
    // their steps, 1,000 events in all per page.
    for (const TSamplePage& page : EditorSamplePages()) {
        for (unsigned seed = 1; seed <= 22; ++seed) {
            TEditorHarness h(page.Lines);
            const std::vector<std::uint8_t> start = h.Bytes();
            TRandomUser user(h, seed * 104729u + static_cast<unsigned>(page.Name[1]), true);
            std::deque<std::string> recent;
            for (int step = 0; step < 45; ++step)
                recent.push_back(user.Act());
            h.Keys("{Esc}");
            ASSERT_LE(h.UndoCount(), 50);
            while (h.Editor.CanUndo())
                h.Keys("{A-BS}");
            ASSERT_EQ(h.Bytes(), start) << page.Name << " seed " << seed << ": " << Recent(recent);
            ASSERT_EQ(PageProblems(&h.DB.Current), "");
        }
    }
}

} // namespace
