// The link web: which target each drawn arrow reaches, and how arrows and
// the blocks they lead to follow an edit that moved objects.

#include "model/_Web.h"

#include "model/_DB.h"
#include "model/_Obj.h"
#include "platform/SysUtils.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Target, next and final of every source.
using TLinks = std::vector<std::array<std::int32_t, 3>>;

TLinks Links(const TWeb& web)
{
    // Target is an index into web.Targets, while Next and Final are indexes into web.Sources; -1
    // stands for none. {1, 0, 0} therefore means target 1, reached by way of source 0.
    TLinks links;
    for (const TWebSource& s : web.Sources)
        links.push_back({s.Target, s.Next, s.Final});
    return links;
}

// The page's lines without the link numbers the web wrote.
std::vector<std::string> Lines(const TTestPage& page)
{
    std::vector<std::string> lines;
    for (std::string l : page.Dump()) {
        const std::size_t at = l.find(" link=");
        // at + 6 is the first digit behind " link=". When the number ends the line, the search
        // returns npos and erase simply cuts to the end.
        if (at != std::string::npos)
            l.erase(at, l.find_first_not_of("0123456789", at + 6) - at);
        lines.push_back(l);
    }
    return lines;
}

// Expected pages pass through the same formatting as the dumped ones, so indentation and a
// left-out empty text, as in "V 0 0", make no difference to a comparison.
std::vector<std::string> Canonical(std::string_view lines) { return RecordLines(lines); }

// Position of the record that the n-th (0-based) line of the page builds.
std::int32_t PositionOf(const TTestPage& page, std::int32_t n)
{
    T_PObj c(&page.Current);
    c.Pos = 0;
    // Records differ in length, so a position is found only by stepping from record to record.
    // With n equal to the number of lines, the result is the position behind the last record.
    for (std::int32_t i = 0; i < n; ++i)
        c.Pos = c.NextPos(c.Pos);
    return c.Pos;
}

// Moves the vertex heading a chain, as a block move does.
void MoveVertex(TTestPage& page, std::int32_t line, std::int32_t columns, std::int32_t rows)
{
    T_PObj c(&page.Current);
    c.Pos = PositionOf(page, line);
    // A failed ASSERT in a helper leaves only the helper; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(c.MoveBy(columns, rows));
}

// Inserts a field behind the record of the given line, as the editor does.
void InsertFieldAfter(TTestPage& page, std::int32_t line)
{
    TEObj e(&page.Current);
    // Inserting at the next record's position puts the field behind the given line. Objects
    // further down that chain move one row down, and later lines count one higher, so a test that
    // also moves a vertex must mind the order.
    e.Pos = PositionOf(page, line + 1);
    e.ObjType = 'F';
    e.Text = "NOP";
    ASSERT_GT(e.Insert(), 0);
}

TWebPath PathOf(std::initializer_list<int> moves)
{
    // Moves alternate, columns first: {5, 3} is 5 to the right, then 3 down, and negative values
    // go left or up. Each value must fit a signed byte, and the list must fit the Moves array, as
    // nothing here checks either.
    TWebPath p;
    for (int m : moves)
        p.Moves[p.Count++] = static_cast<std::int8_t>(m);
    return p;
}

// Only the first Count entries belong to the path; what lies behind them in the array is left out
// of comparisons.
std::vector<int> MovesOf(const TWebPath& p) { return std::vector<int>(p.Moves.begin(), p.Moves.begin() + p.Count); }

} // namespace

// ---------------------------------------------------------------- collecting

TEST(WebCollect, NumbersTargetsAndSourcesInPageOrder)
{
    // Each object of a chain takes one row below its vertex. With the vertex at row 2, the field
    // is at row 3, the condition at 4, the label at 5 and the jump at 6. The Y and T records end
    // up in neither list.
    TTestPage page(R"(
        V 4 2 "Start"
        F "NOP"
        C "SREG.Z = 1" path=3,0,0,2 dir=-1 to="Loop"
        L "Loop"
        J path=2,1
        Y 9 "text"
        T "more"
        V 20 30
        J
    )");
    TWeb web(&page.Current);
    web.Collect();

    ASSERT_EQ(web.Targets.GetCount(), 3);
    const TWebTarget& start = web.Targets[0];
    EXPECT_EQ(start.Page, &page.Page);
    EXPECT_EQ(start.Position, 0);
    EXPECT_EQ(start.ChainVertex, 0);
    EXPECT_EQ(start.Text, "Start");
    EXPECT_EQ(std::make_pair(start.Column, start.Row), std::make_pair(4, 2));
    EXPECT_EQ(start.Address, -1);
    // Link numbers start at 1, one above the index in the list.
    EXPECT_EQ(start.LinkNumber, 1);
    const TWebTarget& loop = web.Targets[1];
    EXPECT_EQ(loop.Position, PositionOf(page, 3));
    EXPECT_EQ(loop.ChainVertex, 0);
    EXPECT_EQ(std::make_pair(loop.Column, loop.Row), std::make_pair(4, 5));
    EXPECT_EQ(web.Targets[2].ChainVertex, PositionOf(page, 7));

    ASSERT_EQ(web.Sources.GetCount(), 3);
    const TWebSource& c = web.Sources[0];
    EXPECT_EQ(c.Position, PositionOf(page, 2));
    EXPECT_EQ(c.ChainVertex, 0);
    // ChainVertex is a position in the page's bytes, whereas ChainVertexTarget is the index of the
    // same vertex in web.Targets. Both happen to be 0 for this chain.
    EXPECT_EQ(c.ChainVertexTarget, 0);
    EXPECT_EQ(std::make_pair(c.Column, c.Row), std::make_pair(4, 4));
    // The condition starts at (4, 4). Its column moves 3 and 0 lead to column 7, its row moves 0
    // and 2 to row 6.
    EXPECT_EQ(std::make_pair(c.EndColumn, c.EndRow), std::make_pair(7, 6));
    EXPECT_EQ(MovesOf(c.Path), (std::vector<int>{3, 0, 0, 2}));
    EXPECT_EQ(c.Text2, "Loop");
    // Collect only gathers the objects. The links stay at -1 until they are resolved, even though
    // this arrow carries a name.
    EXPECT_EQ((std::array{c.Target, c.Next, c.Final}), (std::array{-1, -1, -1}));
    EXPECT_EQ(c.LinkNumber, 1);
    EXPECT_EQ(std::make_pair(web.Sources[1].EndColumn, web.Sources[1].EndRow), std::make_pair(6, 7));
    EXPECT_EQ(web.Sources[2].ChainVertexTarget, 2);
    EXPECT_EQ(web.Sources[2].LinkNumber, 3);

    // The numbers are in the records, each kind counted apart.
    EXPECT_EQ(page.Dump(), Canonical(R"(
        V 4 2 "Start" link=1
        F "NOP"
        C "SREG.Z = 1" path=3,0,0,2 dir=-1 to="Loop" link=1
        L "Loop" link=2
        J path=2,1 link=2
        Y 9 "text"
        T "more"
        V 20 30 "" link=3
        J link=3
    )"));
}

TEST(WebCollect, StaleNumbersAreReplacedAndAnEmptyPageGivesEmptyLists)
{
    TTestPage page("V 0 0 link=77\nJ link=5\nL \"x\" link=5");
    TWeb web(&page.Current);
    web.Build();
    EXPECT_EQ(page.Dump(), Canonical("V 0 0 \"\" link=1\nJ link=1\nL \"x\" link=2"));
    // LastIndex mirrors the end of the page that was read, which is why it falls to -1 for the
    // emptied page below.
    EXPECT_EQ(web.LastIndex, page.Page.Algorithm.LastIndex);

    page.Set("");
    web.Build();
    EXPECT_EQ(web.Targets.GetCount(), 0);
    EXPECT_EQ(web.Sources.GetCount(), 0);
    EXPECT_EQ(web.LastIndex, -1);
    // With empty lists there is nothing to compare or re-route, and the page must not gain a byte.
    web.AdjustPaths();
    EXPECT_TRUE(page.Bytes().empty());
}

TEST(WebCollect, FollowsThePageVariable)
{
    TTestPage page("V 0 0\nJ path=3 to=\"a\"");
    TPg other(page.Ctx);
    const auto otherBytes = BuildRecords("V 1 1\nL \"x\"\nL \"y\"\nJ path=0,-2");
    other.Algorithm.Assign(otherBytes.data(), static_cast<std::int32_t>(otherBytes.size()));

    // The web is given the address of the page variable, not a page, so assigning another page to
    // page.Current is enough to redirect the next Build.
    TWeb web(&page.Current);
    web.Build();
    EXPECT_EQ(web.Targets.GetCount(), 1);
    page.Current = &other;
    web.Build();
    ASSERT_EQ(web.Targets.GetCount(), 3);
    EXPECT_EQ(web.Targets[0].Page, &other);
    // The jump is the third object below the vertex at (1, 1), so it starts at (1, 4). Its path
    // 0,-2 ends at (1, 2), the cell of label "x".
    EXPECT_EQ(Links(web), (TLinks{{1, -1, -1}})); // the label "x"

    // A web built on one page leaves another alone.
    const std::vector<std::uint8_t> before = page.Bytes();
    page.Current = &page.Page;
    MoveVertex(page, 0, 3, 0);
    // This copy is taken after the vertex moved, so the comparison shows only what AdjustPaths
    // does. The lists still belong to the other page, and none of their changes may be written
    // here.
    const std::vector<std::uint8_t> moved = page.Bytes();
    web.AdjustPaths();
    EXPECT_EQ(page.Bytes(), moved);
    EXPECT_NE(moved, before);
}

TEST(WebCollect, ADamagedRecordIsReportedNotWalkedPast)
{
    TTestPage page;
    // The first vertex record takes 19 bytes, so the jump starts at offset 19, with its length
    // word in the two bytes behind the type.
    std::vector<std::uint8_t> bytes = BuildRecords("V 0 0\nJ path=3\nF \"x\"");
    bytes[19 + 1] = 0; // the jump's length word says 0
    bytes[19 + 2] = 0;
    page.SetBytes(bytes);
    TWeb web(&page.Current);
    // A length of 0 would keep a walk on the same record forever; the exception is what ends it.
    EXPECT_THROW(web.Build(), EDamagedFile);
}

// ---------------------------------------------------------------- following arrows

namespace {

// Expected holds one triple of target, next and final for each source, in page order.
struct TResolveCase {
    const char* Name;
    const char* Page;
    TLinks Expected;
};

} // namespace

TEST(WebResolve, EachRuleForFollowingADrawnPath)
{
    // An arrow starts in the row of its own object: the first one below "V 0 0" starts at (0, 1),
    // and path=10,6 runs along row 1 to column 10, then down to row 7. A jump from (0, 5) with
    // path=10 thus meets the vertical part at (10, 5). In the ring cases the links are cut where
    // following them would return to an arrow already passed.
    const TResolveCase cases[] = {
        {"arrow ends on a vertex's cell", R"(
            V 0 0
            C "a" path=5,3
            V 5 4 "B")",
            {{1, -1, -1}}},
        {"arrow ends on a label inside a chain", R"(
            V 0 0
            C "a" path=6,2
            V 6 2 "B"
            L "Here")",
            {{2, -1, -1}}},
        {"two targets on one cell: the first in page order", R"(
            V 0 0
            C "a" path=6,2
            V 6 3 "first"
            V 6 3 "second")",
            {{1, -1, -1}}},
        {"a condition without a path ends its width to the left", R"(
            V 10 0
            C "A" dir=-1
            V 8 1 "B")",
            {{1, -1, -1}}},
        {"a condition without a path ending nowhere", R"(
            V 10 0
            C "A"
            V 8 1 "B")",
            {{-1, -1, -1}}},
        {"a name leads even where the arrow ends nowhere", R"(
            V 0 0
            C "a" path=3 to="Far")",
            {{-1, -1, -1}}},
        {"a target under the arrow's end wins over the name", R"(
            V 0 0
            C "a" path=5,3 to="Elsewhere"
            V 5 4 "B")",
            {{1, -1, -1}}},
        {"arriving horizontally on the middle of a vertical segment", R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 0 4
            J path=10)",
            {{1, -1, -1}, {1, 0, 0}}},
        {"arriving vertically on a horizontal segment", R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 5 10
            J path=0,-10)",
            {{1, -1, -1}, {1, 0, 0}}},
        {"arriving on a segment's end point", R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 20 0
            J path=-10)",
            {{1, -1, -1}, {1, 0, 0}}},
        {"arriving along a segment does not join it", R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 20 0
            J path=-15)",
            {{1, -1, -1}, {-1, -1, -1}}},
        {"arriving vertically on a vertical segment does not join it", R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 10 9
            J path=0,-6)",
            {{1, -1, -1}, {-1, -1, -1}}},
        {"arrows lead on through several others, walked before they are resolved", R"(
            V 5 8
            J path=0,-4
            V 0 4
            J path=10
            V 0 0
            C "a" path=10,6
            V 10 7 "T")",
            {{3, 1, 2}, {3, 2, 2}, {3, -1, -1}}},
        {"leading on to an arrow that leads by name", R"(
            V 0 0
            C "a" path=10,6 to="Named"
            V 0 4
            J path=10)",
            {{-1, -1, -1}, {-1, 0, 0}}},
        {"two arrows ending on each other lead nowhere", R"(
            V 0 2
            J path=10,3
            V 20 5
            J path=-15,-3)",
            {{-1, 1, 1}, {-1, -1, -1}}},
        {"three arrows in a ring lead nowhere", R"(
            V 0 0
            J path=10,4
            V 20 4
            J path=-15,-2
            V 2 2
            J path=8)",
            {{-1, 1, 2}, {-1, 2, 2}, {-1, -1, -1}}},
        {"a jump without moves ends on its own cell, not on others' arrows", R"(
            V 0 0
            J path=0,3
            V 0 2
            J)",
            {{-1, -1, -1}, {-1, -1, -1}}},
    };
    for (const TResolveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestPage page(c.Page);
        TWeb web(&page.Current);
        web.Build();
        EXPECT_EQ(Links(web), c.Expected);
        // Resolved must be set for arrows that lead nowhere as well, so -1 then means "no target"
        // and not "not yet looked at".
        for (const TWebSource& s : web.Sources)
            EXPECT_TRUE(s.Resolved);
    }
}

// The compiler fills the lists itself, for several pages, and resolves them.
TEST(WebResolve, ListsFilledByTheCompilerKeepToEachPage)
{
    TTestPage a, b;
    // The web is bound to page a, yet each entry carries its own page, and that is what decides
    // which objects can meet.
    TWeb web(&a.Current);
    auto target = [&](TPg* page, std::int32_t column, std::int32_t row, std::string name) {
        TWebTarget t;
        t.Page = page;
        t.Column = column;
        t.Row = row;
        t.Text = std::move(name);
        t.Address = 0;
        web.Targets.Add(t);
    };
    auto source = [&](TPg* page, std::int32_t column, std::int32_t row, TWebPath path) {
        TWebSource s;
        s.Page = page;
        s.Column = column;
        s.Row = row;
        s.EndColumn = column;
        s.EndRow = row;
        // Even moves change the column, odd ones the row. From (0, 1), the path {10, 6} ends at
        // (10, 7).
        for (std::int32_t i = 0; i < path.Count; ++i)
            (i % 2 == 0 ? s.EndColumn : s.EndRow) += path.Moves[static_cast<std::size_t>(i)];
        s.Path = path;
        // ResolveLinks has to clear these values. If it relied on Resolved, each 7 would survive
        // into the results below.
        s.Target = s.Next = s.Final = 7; // whatever an earlier compile left
        s.Resolved = true;
        web.Sources.Add(s);
    };
    target(&a.Page, 5, 4, "OnA");
    target(&b.Page, 10, 7, "OnB");
    source(&b.Page, 0, 1, PathOf({5, 3}));   // ends on (5, 4), but that target is on page a
    source(&a.Page, 0, 1, PathOf({5, 3}));   // reaches "OnA"
    source(&b.Page, 0, 1, PathOf({10, 6}));  // reaches "OnB"
    source(&a.Page, 0, 5, PathOf({10}));     // (10, 5) lies on the arrow above, but on page b
    source(&b.Page, 0, 5, PathOf({10}));     // leads on to the arrow on page b
    // Only the resolving step is called, because collecting would replace the hand-filled lists
    // with the records of the current page.
    web.ResolveLinks();
    // Indexes run through the shared lists, not through one page: the last source leads on to
    // source 2 and from there to target 1, both on page b.
    EXPECT_EQ(Links(web), (TLinks{{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {-1, -1, -1}, {1, 2, 2}}));
    EXPECT_EQ(web.Targets[1].Address, 0);
}

// ---------------------------------------------------------------- comparing

TEST(WebCompare, FindsEveryObjectAgainByItsNumber)
{
    TTestPage page(R"(
        V 0 0 "A"
        C "a" path=5,3
        V 5 4 "B"
        L "b"
        J path=2
    )");
    TWeb web(&page.Current);
    web.Build();
    MoveVertex(page, 2, 2, 1);
    InsertFieldAfter(page, 0); // the condition one row down
    web.Compare();

    const TWebTarget& a = web.Targets[0];
    EXPECT_FALSE(a.Gone);
    EXPECT_FALSE(a.Moved);
    const TWebTarget& b = web.Targets[1];
    EXPECT_EQ(b.Position, PositionOf(page, 3));
    EXPECT_EQ(std::make_pair(b.ColumnShift, b.RowShift), std::make_pair(2, 1));
    EXPECT_EQ(std::make_pair(b.Column, b.Row), std::make_pair(7, 5));
    EXPECT_TRUE(b.Moved);
    // The label did not only move along; its link to the vertex must also be renewed, since the
    // inserted field changed B's position in the bytes.
    EXPECT_EQ(web.Targets[2].ChainVertex, PositionOf(page, 3));
    EXPECT_EQ(std::make_pair(web.Targets[2].ColumnShift, web.Targets[2].RowShift), std::make_pair(2, 1));

    const TWebSource& c = web.Sources[0];
    EXPECT_EQ(c.Position, PositionOf(page, 2));
    EXPECT_EQ(std::make_pair(c.ColumnShift, c.RowShift), std::make_pair(0, 1));
    // Compare moves the arrow's end together with its start and leaves the path alone: from (0,
    // 2), the path 5,3 ends at (5, 5), while B now stands at (7, 5). Closing that gap is the work
    // of AdjustPaths.
    EXPECT_EQ(std::make_pair(c.EndColumn, c.EndRow), std::make_pair(5, 5));
    EXPECT_EQ(c.ChainVertexTarget, 0);
    const TWebSource& j = web.Sources[1];
    EXPECT_EQ(j.ChainVertexTarget, 1);
    // B's chain went to column 7, where the jump is at row 7, and its path of 2 ends at (9, 7).
    EXPECT_EQ(std::make_pair(j.EndColumn, j.EndRow), std::make_pair(9, 7));

    // Measured from the last comparison, not from the build.
    web.Compare();
    EXPECT_EQ(std::make_pair(web.Targets[1].ColumnShift, web.Targets[1].RowShift), std::make_pair(0, 0));
    EXPECT_FALSE(web.Targets[1].Moved);
}

TEST(WebCompare, NewCopiedAndReorderedRecordsAreNotMatched)
{
    TTestPage page("V 0 0 \"A\"\nJ path=1\nV 9 9 \"B\"\nJ path=2\nV 20 20 \"C\"\nJ path=3");
    TWeb web(&page.Current);
    // These link numbers are the ones the text below repeats, so the rewritten page can stand for
    // the result of an edit.
    web.Build();
    // A's jump was copied, chain C now stands before chain B, and a new
    // chain was added.
    page.Set(R"(
        V 0 0 "A" link=1
        J path=1 link=1
        J path=1 link=1
        V 20 20 "C" link=3
        J path=3 link=3
        V 9 9 "B" link=2
        J path=2 link=2
        V 30 30
        J path=4
    )");
    web.Compare();
    EXPECT_FALSE(web.Targets[0].Gone);
    EXPECT_FALSE(web.Sources[0].Gone);
    EXPECT_EQ(web.Sources[0].Position, PositionOf(page, 1));
    // Numbers are matched in rising order. Once C with number 3 has been found, the 2 behind it is
    // no longer accepted, so B and its jump count as gone although they are still on the page.
    EXPECT_TRUE(web.Targets[1].Gone);
    EXPECT_TRUE(web.Sources[1].Gone);
    EXPECT_FALSE(web.Targets[2].Gone);
    EXPECT_FALSE(web.Sources[2].Gone);
    EXPECT_EQ(web.Sources[2].Position, PositionOf(page, 4));
}

// ---------------------------------------------------------------- the vertex follow

TEST(WebFollow, TheBlockAnArrowLeadsToMovesWithItForAtMostTenPasses)
{
    // Chain k heads at (4k, 2k); its condition's arrow reaches chain k + 1.
    std::string before, after;
    // The arrow of chain k starts at (4k, 2k + 1), and path=4,1 takes it to (4k + 4, 2k + 2), the
    // head of chain k + 1. The field put into chain 0 lowers the first arrow by a row, which
    // pushes chains 1 to 10 down one after the other. Chain 11 stays at row 22.
    for (int k = 0; k < 12; ++k) {
        const int row = 2 * k + (k >= 1 && k <= 10 ? 1 : 0);
        before += "V " + std::to_string(4 * k) + " " + std::to_string(2 * k) + "\n";
        after += "V " + std::to_string(4 * k) + " " + std::to_string(row) + "\n";
        if (k == 0)
            after += "F \"NOP\"\n";
        if (k < 11) {
            before += "C \"a\" path=4,1\n";
            // Chain 10's condition now starts at row 22, the row of the last block, so its row
            // move goes from 1 to 0 and is dropped.
            after += k == 10 ? "C \"a\" path=4\n" : "C \"a\" path=4,1\n";
        }
    }
    TTestPage page(before);
    TWeb web(&page.Current);
    std::vector<std::pair<std::int32_t, std::int32_t>> shifted;
    // The callback gets the position of the changed record and the number of bytes it grew or, if
    // negative, shrank by.
    web.ShiftPositions = [&](std::int32_t p, std::int32_t d) { shifted.emplace_back(p, d); };
    web.Build();
    InsertFieldAfter(page, 0);
    const std::int32_t lastCondition = PositionOf(page, 2 * 10 + 2);
    web.AdjustPaths();

    // Ten blocks followed; the arrow to the eleventh lost its row move.
    EXPECT_EQ(Lines(page), Canonical(after));
    EXPECT_EQ(shifted, (std::vector<std::pair<std::int32_t, std::int32_t>>{{lastCondition, -1}}));
    // Chain 0 is marked as well, although its own vertex did not move.
    for (int k = 0; k <= 10; ++k)
        EXPECT_TRUE(web.Targets[k].Followed) << k;
    EXPECT_FALSE(web.Targets[11].Followed);
}

TEST(WebFollow, WhatIsNotPushedAlong)
{
    // In the third case the first arrow pushes its block from row 3 to row 4. The second arrow
    // leads back to (0, 0), so instead of moving that vertex its row move goes from -4 to -5.
    struct TCase {
        const char* Name;
        const char* Before;
        std::int32_t InsertAfter; // line behind which a field goes in
        const char* After;
    } cases[] = {
        {"the arrow's own chain vertex stays; the arrow is bent in place", R"(
            V 0 0 "A"
            C "a" path=3,-1,-3)",
            0, R"(
            V 0 0 "A"
            F "NOP"
            C "a" path=3,-2,-3)"},
        {"a label is not a block head: the arrow follows it instead", R"(
            V 0 0
            C "a" path=10,2
            V 10 2
            L "x")",
            0, R"(
            V 0 0
            F "NOP"
            C "a" path=10,1
            V 10 2
            L "x")"},
        {"an arrow that leads back does not push the block it came from", R"(
            V 0 0
            C "a" path=10,2
            V 10 3
            C "b" path=5,-4,-15)",
            0, R"(
            V 0 0
            F "NOP"
            C "a" path=10,2
            V 10 4
            C "b" path=5,-5,-15)"},
        {"a block the arrow leads to by name only stays", R"(
            V 0 0
            C "a" path=10,2 to="x"
            V 10 4 "x")",
            0, R"(
            V 0 0
            F "NOP"
            C "a" path=10,2 to="x"
            V 10 4 "x")"},
        {"an arrow that leads on to another arrow pushes nothing", R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 0 4
            J path=10)",
            3, R"(
            V 0 0
            C "a" path=10,6
            V 10 7 "T"
            V 0 4
            F "NOP"
            J path=10)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestPage page(c.Before);
        TWeb web(&page.Current);
        web.Build();
        // Build has to come before the edit, since it records the places and writes the numbers by
        // which AdjustPaths later finds each object and measures its shift.
        InsertFieldAfter(page, c.InsertAfter);
        web.AdjustPaths();
        EXPECT_EQ(Lines(page), Canonical(c.After));
    }
}

TEST(WebFollow, ABlockTheEditMovedIsNotPushedAgain)
{
    // Chains A and D move down together (rows made for a paste); A's arrow
    // pushes B, and B's arrow, moved along, reaches D, which is already
    // where it belongs.
    TTestPage page(R"(
        V 0 10 "A"
        C "a" path=10,-10
        V 10 1 "B"
        C "b" path=10,10
        V 20 12 "D"
    )");
    TWeb web(&page.Current);
    web.Build();
    // B's arrow first ended at (20, 12). After A's arrow pushes B down a row, it ends at (20, 13),
    // exactly where the second move puts D. A further push would place D at row 14.
    MoveVertex(page, 0, 0, 1);
    MoveVertex(page, 4, 0, 1);
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical(R"(
        V 0 11 "A"
        C "a" path=10,-10
        V 10 2 "B"
        C "b" path=10,10
        V 20 13 "D"
    )"));
}

// ---------------------------------------------------------------- re-routing

TEST(WebReroute, ArrowsFollowTheirTargetsAfterMoves)
{
    // Line counts from 0 in Before. In the "abc" case, shortening the first move from 5 to 1 would
    // end it inside the text, so the path keeps its 5, goes down 3 and comes back by 4 to column
    // 1. In the case of the move that becomes 0, the row moves 2 and 1 then stand side by side and
    // join to 3.
    struct TCase {
        const char* Name;
        const char* Before;
        std::int32_t Line; // the vertex moved
        std::int32_t Columns, Rows;
        const char* After;
    } cases[] = {
        {"target moved right: the last column move grows", R"(
            V 0 0
            C "a" path=5,3
            V 5 4 "B")",
            2, 2, 0, R"(
            V 0 0
            C "a" path=7,3
            V 7 4 "B")"},
        {"target moved down: the last row move grows", R"(
            V 0 0
            J path=5,3,2
            V 7 4 "B")",
            2, 0, 3, R"(
            V 0 0
            J path=5,6,2
            V 7 7 "B")"},
        {"target moved left onto the condition's text: the arrow turns back below it", R"(
            V 0 0
            C "abc" path=5,3
            V 5 4 "B")",
            2, -4, 0, R"(
            V 0 0
            C "abc" path=5,3,-4
            V 1 4 "B")"},
        {"target moved up past a long run: the arrow turns half way", R"(
            V 0 5
            J path=8
            V 8 6 "B")",
            2, 0, -2, R"(
            V 0 5
            J path=4,-2,4
            V 8 4 "B")"},
        {"a move that becomes 0 goes and the moves around it join", R"(
            V 0 0
            J path=3,2,-2,1
            V 1 4 "B")",
            2, 2, 0, R"(
            V 0 0
            J path=3,3
            V 3 4 "B")"},
        {"a straight condition arrow is never bent", R"(
            V 0 0
            C "abc"
            V 2 1 "B")",
            2, 1, 0, R"(
            V 0 0
            C "abc"
            V 3 1 "B")"},
        {"a move of 120 shifted by 10 stays 120", R"(
            V 0 0
            J path=120
            V 120 1 "B")",
            2, 10, 0, R"(
            V 0 0
            J path=120
            V 130 1 "B")"},
        {"an arrow that ends nowhere is left alone", R"(
            V 0 0
            J path=5,3
            V 9 9 "B")",
            2, 2, 0, R"(
            V 0 0
            J path=5,3
            V 11 9 "B")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestPage page(c.Before);
        TWeb web(&page.Current);
        web.Build();
        // Only one vertex is moved, and the arrows that end on it still have their old paths until
        // AdjustPaths runs.
        MoveVertex(page, c.Line, c.Columns, c.Rows);
        web.AdjustPaths();
        EXPECT_EQ(Lines(page), Canonical(c.After));
    }
}

TEST(WebReroute, ASameLengthChangeIsWrittenInPlace)
{
    TTestPage page("V 0 0\nJ path=5,3\nV 5 4 \"B\"");
    TWeb web(&page.Current);
    int calls = 0;
    web.ShiftPositions = [&](std::int32_t, std::int32_t) { ++calls; };
    web.Build();
    MoveVertex(page, 2, 1, 1);
    // Taken after the vertex moved, so the size check covers the re-routing alone.
    const std::int32_t size = page.Page.Algorithm.Size();
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical("V 0 0\nJ path=6,4\nV 6 5 \"B\""));
    EXPECT_EQ(page.Page.Algorithm.Size(), size);
    // The path has two moves before and after, so the record keeps its length. Nothing waits in
    // Changes, and no position has to be shifted.
    EXPECT_EQ(web.Changes.GetCount(), 0);
    EXPECT_EQ(calls, 0);
}

TEST(WebReroute, AnArrowThatLeadsOnIsReattachedToTheNearestSegment)
{
    // The jump below arrives on the first vertical segment of the arrow
    // above; after its chain moves two columns right, the second vertical
    // segment lies nearer in columns and the first in rows. Its end goes
    // back onto the first segment, the nearest as a whole.
    TTestPage page(R"(
        V 10 0
        J path=5,10,3,-4
        V 18 7 "T"
        V 0 3
        J path=15
    )");
    TWeb web(&page.Current);
    web.Build();
    ASSERT_EQ(Links(web), (TLinks{{1, -1, -1}, {1, 0, 0}}));
    // The jump's end goes from (15, 4) to (17, 4). The first vertical segment, at column 15, is 2
    // columns and 0 rows away; the second, at column 18 and rows 7 to 11, is 1 column and 3 rows
    // away. The path shrinks from 15 to 13 to meet the first.
    MoveVertex(page, 3, 2, 0);
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical(R"(
        V 10 0
        J path=5,10,3,-4
        V 18 7 "T"
        V 2 3
        J path=13
    )"));
    // A new Build reads the links from the drawn records, so this shows that the arrow really
    // meets the segment and that the old links were not just kept.
    web.Build();
    EXPECT_EQ(Links(web), (TLinks{{1, -1, -1}, {1, 0, 0}}));
}

TEST(WebReroute, ChainsOfArrowsAreFixedFromTheFarEnd)
{
    // Three jumps lead on to each other, and the last reaches "T"; the
    // target moves, then each arrow before it is put back onto the next.
    TTestPage page(R"(
        V 5 8
        J path=0,-4
        V 0 4
        J path=10
        V 0 0
        C "a" path=10,6
        V 10 7 "T"
    )");
    TWeb web(&page.Current);
    web.Build();
    // The condition must be bent first: its path becomes 13,6, and only then is its vertical
    // segment at column 13. The jump of 10 that met it has to grow to 13, while the jump above
    // column 5 still meets that one on row 5 and needs no change.
    MoveVertex(page, 6, 3, 0);
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical(R"(
        V 5 8
        J path=0,-4
        V 0 4
        J path=13
        V 0 0
        C "a" path=13,6
        V 13 7 "T"
    )"));
    web.Build();
    EXPECT_EQ(Links(web), (TLinks{{3, 1, 2}, {3, 2, 2}, {3, -1, -1}}));
}

TEST(WebReroute, WithNoSegmentToMeetTheArrowGoesOntoTheOtherArrowsEnd)
{
    // The target moves up onto the row of the first arrow's start, which
    // loses its vertical segment; the jump that arrived on it horizontally
    // goes onto that arrow's end, the target itself. Both arrows change
    // their number of moves, so both are written at the end.
    TTestPage page(R"(
        V 10 0
        J path=5,3
        V 0 1
        J path=15
        V 15 4 "T"
    )");
    TWeb web(&page.Current);
    std::vector<std::pair<std::int32_t, std::int32_t>> shifted;
    web.ShiftPositions = [&](std::int32_t p, std::int32_t d) { shifted.emplace_back(p, d); };
    web.Build();
    ASSERT_EQ(Links(web), (TLinks{{2, -1, -1}, {2, 0, 0}}));
    // "T" goes to (15, 1). The first arrow loses its row move, 3 - 3 = 0. The second ended at (15,
    // 2) and must rise one row, so it turns half way: 15 / 2 gives 7, then -1, then the remaining
    // 8.
    MoveVertex(page, 4, 0, -3);
    // Both positions are read before the paths are written, because the first record's change in
    // length moves the second.
    const std::int32_t first = PositionOf(page, 1), second = PositionOf(page, 3);
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical(R"(
        V 10 0
        J path=5
        V 0 1
        J path=7,-1,8
        V 15 1 "T"
    )"));
    // The first record loses one byte, so the second is reported one byte earlier, at second - 1,
    // before it grows by its two new moves.
    EXPECT_EQ(shifted, (std::vector<std::pair<std::int32_t, std::int32_t>>{{first, -1}, {second - 1, 2}}));
    // The lists stay true to the page.
    EXPECT_EQ(web.Sources[1].Position, second - 1);
    EXPECT_EQ(web.Targets[2].Position, PositionOf(page, 4));
    EXPECT_EQ(MovesOf(web.Sources[1].Path), (std::vector<int>{7, -1, 8}));
    web.Build();
    // The jump now ends on the target's own cell, so a new Build finds it directly and no longer
    // by way of the first arrow.
    EXPECT_EQ(Links(web), (TLinks{{2, -1, -1}, {2, -1, -1}}));
}

TEST(WebReroute, GoneObjectsEndTheAdjustment)
{
    // The arrow the jump led on to was deleted: the jump stays as drawn.
    TTestPage page(R"(
        V 10 0
        J path=5,3
        V 0 1
        J path=15
        V 15 4 "T"
    )");
    TWeb web(&page.Current);
    web.Build();
    MoveVertex(page, 2, 1, 0);
    T_PObj c(&page.Current);
    c.DeleteAt(PositionOf(page, 1));
    // The jump's end has moved to (16, 2) with its chain, and with the next arrow gone there is
    // nothing to put it back onto, so the path keeps its 15.
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical("V 10 0\nV 1 1\nJ path=15\nV 15 4 \"T\""));

    // The label an arrow reached was deleted: the arrow stays as drawn.
    page.Set("V 0 0\nJ path=5,1\nV 5 1\nL \"x\"");
    // The lists still describe the page that Set replaced and must be built anew before the next
    // edit is measured.
    web.Build();
    MoveVertex(page, 0, 1, 0);
    c.DeleteAt(PositionOf(page, 3));
    // The arrow reached the label at (5, 2). Its vertex at (5, 1) is still there but does not take
    // the label's place.
    web.AdjustPaths();
    EXPECT_EQ(Lines(page), Canonical("V 1 0\nJ path=5,1\nV 5 1"));
}

// ---------------------------------------------------------------- bending one path

TEST(WebMoveEnd, EachRuleForMovingAnArrowsEnd)
{
    // Width is the width of a condition's text and is 0 for the jumps here. Columns are handled
    // before rows: an empty path moved by 4, -2 first becomes {4} and then {2, -2, 2}. A move down
    // from an empty path needs a leading column move of 0, as rows stand in every second place. A
    // result beyond a signed byte is refused: 120 + 10 stays 120, and joining 100 with 100 leaves
    // the whole path as it was.
    struct TCase {
        const char* Name;
        char Type;
        std::int32_t Width;
        TWebPath Path;
        std::int32_t Columns, Rows;
        std::vector<int> Expected;
    } cases[] = {
        {"jump without moves, columns", 'J', 0, PathOf({}), 3, 0, {3}},
        {"jump without moves, too far", 'J', 0, PathOf({}), 200, 0, {}},
        {"one column move grows", 'J', 0, PathOf({5}), 2, 0, {7}},
        {"condition: past its text", 'C', 2, PathOf({5}), 2, 0, {7}},
        {"condition with one move into its text", 'C', 2, PathOf({5}), -3, 0, {5}},
        {"condition turning back into its text", 'C', 3, PathOf({5, 2}), -3, 0, {5, 2, -3}},
        {"condition turning back onto its own column", 'C', 2, PathOf({4, 3}), -4, 0, {4, 3, -4}},
        {"condition away from its text", 'C', 2, PathOf({-7, 3}), -1, 0, {-8, 3}},
        {"last column move before a row move", 'J', 0, PathOf({5, 2}), 1, 0, {6, 2}},
        {"120 shifted by 10 stays", 'J', 0, PathOf({120}), 10, 0, {120}},
        {"-120 shifted by -8 stays", 'J', 0, PathOf({-120, 1}), -8, 0, {-120, 1}},
        {"column move becomes 0, moves around it join", 'J', 0, PathOf({3, 2, -2, 1}), 2, 0, {3, 3}},
        {"last column move becomes 0", 'J', 0, PathOf({3, 2, -2}), 2, 0, {3, 2}},
        {"a jump's only move becomes 0", 'J', 0, PathOf({2}), -2, 0, {}},
        {"a jump's first of two becomes 0 and stays", 'J', 0, PathOf({2, 3}), -2, 0, {0, 3}},
        {"joined moves that would not fit", 'J', 0, PathOf({3, 100, -2, 100}), 2, 0, {3, 100, -2, 100}},
        {"jump without moves, down", 'J', 0, PathOf({}), 0, 2, {0, 2}},
        {"jump without moves, up: not bent", 'J', 0, PathOf({}), 0, -2, {}},
        {"one move, down", 'J', 0, PathOf({5}), 0, 3, {5, 3}},
        {"one short move, up", 'J', 0, PathOf({1}), 0, -3, {1, -3}},
        {"one long move, up: turn half way", 'J', 0, PathOf({5}), 0, -3, {2, -3, 3}},
        {"condition, up: turn half way past its text", 'C', 2, PathOf({5}), 0, -2, {3, -2, 2}},
        {"condition to the left, up", 'C', 2, PathOf({-7}), 0, -1, {-2, -1, -5}},
        {"condition just past its text, up", 'C', 2, PathOf({3}), 0, -1, {3, -1}},
        {"last row move grows", 'J', 0, PathOf({5, 2}), 0, 1, {5, 3}},
        {"last row move becomes 0", 'J', 0, PathOf({5, 2}), 0, -2, {5}},
        {"row move becomes 0, moves around it join", 'J', 0, PathOf({5, 2, 3}), 0, -2, {8}},
        {"a jump left with one move of 0", 'J', 0, PathOf({0, 2}), 0, -2, {}},
        {"row move past 127 stays", 'J', 0, PathOf({5, 120}), 0, 10, {5, 120}},
        {"one move, too far down", 'J', 0, PathOf({5}), 0, 128, {5}},
        {"condition without moves is never bent", 'C', 2, PathOf({}), 3, 1, {}},
        {"columns first, then rows", 'J', 0, PathOf({5, 2}), 1, 1, {6, 3}},
        {"columns then rows on the new path", 'J', 0, PathOf({}), 4, -2, {2, -2, 2}},
        {"nothing to move", 'J', 0, PathOf({5, 2}), 0, 0, {5, 2}},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // MoveEnd changes the path it is given, so it works on a copy and the original stays
        // available for the check of the result.
        TWebPath path = c.Path;
        const bool changed = TWeb::MoveEnd(path, c.Type, c.Width, c.Columns, c.Rows);
        EXPECT_EQ(MovesOf(path), c.Expected);
        // The return value has to be true exactly when the moves differ, so a refused or empty
        // shift reports false.
        EXPECT_EQ(changed, MovesOf(c.Path) != c.Expected);
    }
}

// ---------------------------------------------------------------- any page

// Random pages of crossing arrows, rings included, moved about at random:
// every build and adjustment ends and leaves sound records.
TEST(WebAnyPage, AdjustingEndsAndLeavesSoundRecords)
{
    // The fixed seed repeats the same 200 pages with the same standard library.
    std::mt19937 random(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        std::string lines;
        // At least one chain is made, so the list of vertices below is never empty and the index
        // range for picking one is valid.
        const int chains = pick(1, 6);
        for (int k = 0; k < chains; ++k) {
            lines += "V " + std::to_string(pick(0, 30)) + " " + std::to_string(pick(0, 30)) + "\n";
            for (int n = pick(0, 3); n > 0; --n) {
                std::string path;
                // Zero moves are possible and leave out path= altogether, which also covers
                // straight conditions and jumps that end on their own cell.
                for (int m = pick(0, 5); m > 0; --m)
                    path += (path.empty() ? "" : ",") + std::to_string(pick(-12, 12));
                lines += (pick(0, 1) ? "C \"a\"" : "J") + std::string(path.empty() ? "" : " path=" + path) + "\n";
                if (pick(0, 3) == 0)
                    lines += "L \"x\"\n";
            }
        }
        // A failing round prints the page it started from, which can then be turned into a case of
        // its own.
        SCOPED_TRACE(lines);
        TTestPage page(lines);
        TWeb web(&page.Current);
        web.Build();
        std::vector<std::int32_t> vertices;
        // A vertex is its own chain vertex; a label's ChainVertex points to another record, so
        // labels are left out.
        for (std::int32_t i = 0; i < web.Targets.GetCount(); ++i)
            if (web.Targets[i].ChainVertex == web.Targets[i].Position)
                vertices.push_back(i);
        // The same vertex may be picked more than once. The positions come from the Build before
        // the first move, so the loop relies on MoveBy leaving the record positions as they were.
        for (int moves = pick(1, 3); moves > 0; --moves) {
            T_PObj c(&page.Current);
            c.Pos = web.Targets[vertices[static_cast<std::size_t>(pick(0, int(vertices.size()) - 1))]].Position;
            // The result is ignored here, unlike in MoveVertex, so a move that returns false does
            // not fail the round.
            c.MoveBy(pick(-3, 3), pick(-3, 3));
        }
        // The order matters: the adjustment must end without an exception, the records it leaves
        // must pass the check, and a new Build must be able to walk them.
        ASSERT_NO_THROW(web.AdjustPaths());
        ASSERT_NO_THROW(CheckRecords(&page.Current));
        ASSERT_NO_THROW(web.Build());
    }
}
