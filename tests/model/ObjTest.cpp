/*
 * Tests the records of a page, from the bytes of one record to the repair of a damaged page and
 * the conversion from version 1. Most tests state a page as text lines that the page builder turns
 * into bytes. T_PObj then walks or patches the records in the buffer, or TEObj decodes a record,
 * changes it and writes it back, and the page is dumped to lines for comparison. Positions are
 * byte offsets into the buffer. A record holds its length at both ends, which is what lets a walk
 * go either way.
 */
#include "model/_Obj.h"

#include "model/_DB.h"
#include "platform/SysUtils.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Takes the first buffer by value, so the caller's own stays as it was and can be used for the
// next case.
TBytes Cat(TBytes a, const TBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Overwrites a word in place, low byte first: 300 becomes 0x2C, 0x01. The buffer must already
// reach past at + 1, since nothing is added.
void Put16(TBytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Start of every record of a page stated as lines, worked out line by line.
std::vector<std::int32_t> Starts(std::string_view lines)
{
    std::vector<std::int32_t> starts;
    std::int32_t at = 0;
    std::size_t from = 0;
    while (from < lines.size()) {
        std::size_t end = lines.find('\n', from);
        if (end == std::string_view::npos)
            end = lines.size();
        // Each line is built alone and its size added up, so the offsets do not depend on the
        // walking code under test. Blank lines build no bytes and get no entry, which keeps index
        // i on the i-th record. WalkPage begins 0, 24, 40: its vertex takes 19 + 5 bytes, its
        // first field 15 + 1.
        const TBytes one = BuildRecords(lines.substr(from, end - from));
        if (!one.empty()) {
            starts.push_back(at);
            at += static_cast<std::int32_t>(one.size());
        }
        from = end + 1;
    }
    return starts;
}

// Gathers the texts for a comparison and checks on the way that each box was an error box with
// only an OK button.
std::vector<std::string> BoxTexts(const TRecordingUserServices& ui)
{
    std::vector<std::string> texts;
    for (const auto& b : ui.Boxes) {
        EXPECT_EQ(b.Type, TMsgDlgType::mtError);
        EXPECT_EQ(b.Buttons, mbOK);
        texts.push_back(b.Text);
    }
    return texts;
}

struct TPlace {
    char Type;
    std::int32_t Column, Row;
    bool operator==(const TPlace&) const = default;
};

// Lets GoogleTest print a place as V(10,5) in a failure message. It has to stand in the namespace
// of TPlace to be found there.
std::ostream& operator<<(std::ostream& os, const TPlace& p)
{
    return os << p.Type << '(' << p.Column << ',' << p.Row << ')';
}

// One page with every type, chains headed by 'V' and 'Y'.
const char* const WalkPage = R"(
    V 10 5 "Start"
    F "a"
    C "b" path=1,1 to="x"
    L "Loop"
    J path=2,1 to="Start"
    S kind=3
    V 20 30 "Two"
    F "c"
    Y 7 "first"
    T "next"
)";
// A vertex carries its own place, and each record after it lies one row lower in the same column,
// so the setter five records after (10,5) is at (10,10). A 'Y' record stores only its row; its
// column is 1, and the 'T' after it keeps that column.
const std::vector<TPlace> WalkPlaces = {{'V', 10, 5}, {'F', 10, 6}, {'C', 10, 7}, {'L', 10, 8}, {'J', 10, 9},
    {'S', 10, 10}, {'V', 20, 30}, {'F', 20, 31}, {'Y', 1, 7}, {'T', 1, 8}};

} // namespace

// ------------------------------------------------------------ layout

TEST(ObjWidth, CellsForTextLength)
{
    // The width is one cell for each four characters begun, plus one, and at least 2. So 8
    // characters give 2 + 1 = 3, 9 give 3 + 1 = 4, and an empty text still takes 2.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {100, 26}};
    for (auto [n, w] : cases)
        EXPECT_EQ(ObjWidth(n), w) << n;
}

// The bytes of every type, as TEObj encodes them and the page builder
// states them; the cursor and TEObj read them back unchanged.
TEST(ObjLayout, EveryTypeByteByByte)
{
    // Each case states one record three ways: as a line, as the fields of a TEObj and as bytes.
    // The bytes begin with the type, the length word, the flags and, from byte 5, the four-byte
    // link. Then come the type's own items, the comment and the length again. Offsets inside a
    // record count from its type letter: in "NOP" the comment offset is 15, the byte after the
    // text's zero at 14.
    struct Case {
        const char* line;
        std::function<void(TEObj&)> fill;
        TBytes bytes;
    };
    const Case cases[] = {
        {"F \"NOP\"", [](TEObj& e) { e.ObjType = 'F', e.Text = "NOP"; },
            {'F', 18, 0, 0, 0, 0, 0, 0, 0, 15, 0, 'N', 'O', 'P', 0, 0, 18, 0}},
        {"F \"NOP\" flags=0x80 link=16909060 comment=\"c\"",
            [](TEObj& e) { e.ObjType = 'F', e.Text = "NOP", e.Flags = 0x80, e.Link = 0x01020304, e.Comment = "c"; },
            {'F', 19, 0, 0x80, 0, 4, 3, 2, 1, 15, 0, 'N', 'O', 'P', 0, 'c', 0, 19, 0}},
        {"T \"x\"", [](TEObj& e) { e.ObjType = 'T', e.Text = "x"; },
            {'T', 16, 0, 0, 0, 0, 0, 0, 0, 13, 0, 'x', 0, 0, 16, 0}},
        {"V 10 261 \"St\" dir=-1", [](TEObj& e) { e.ObjType = 'V', e.Column = 10, e.Row = 261, e.Dir = -1, e.Text = "St"; },
            {'V', 21, 0, 0, 0, 0, 0, 0, 0, 5, 1, 10, 18, 0, 0xFF, 'S', 't', 0, 0, 21, 0}},
        {"Y 7 \"ab\"", [](TEObj& e) { e.ObjType = 'Y', e.Row = 7, e.Text = "ab"; },
            {'Y', 19, 0, 0, 0, 0, 0, 0, 0, 7, 0, 16, 0, 'a', 'b', 0, 0, 19, 0}},
        {"L \"Lp\" dir=-1", [](TEObj& e) { e.ObjType = 'L', e.Dir = -1, e.Text = "Lp"; },
            {'L', 18, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0xFF, 'L', 'p', 0, 0, 18, 0}},
        {"C \"A\" path=3,-2 dir=-1 to=\"Lo\"",
            [](TEObj& e) {
                // Moves are signed bytes, so -2 is stored as 0xFE. The three offsets in the bytes
                // follow from the text: "A" and its zero fill 15 and 16, the path count stands at
                // 17 with two moves behind it, the direction at 20, the second text from 21, and
                // the comment at 24.
                e.ObjType = 'C', e.Text = "A", e.PathCount = 2, e.Path[0] = 3, e.Path[1] = -2, e.Dir = -1;
                e.Text2 = "Lo";
            },
            {'C', 27, 0, 0, 0, 0, 0, 0, 0, 17, 0, 20, 0, 24, 0, 'A', 0, 2, 3, 0xFE, 0xFF, 'L', 'o', 0, 0, 27, 0}},
        {"J path=2,1 to=\"S\"",
            [](TEObj& e) { e.ObjType = 'J', e.PathCount = 2, e.Path[0] = 2, e.Path[1] = 1, e.Text2 = "S"; },
            {'J', 22, 0, 0, 0, 0, 0, 0, 0, 16, 0, 19, 0, 2, 2, 1, 1, 'S', 0, 0, 22, 0}},
        {"S kind=3 payload=01,02,FF comment=\"k\"",
            [](TEObj& e) {
                e.ObjType = 'S', e.SetterKind = 3, e.PayloadCount = 3, e.Comment = "k";
                e.Payload[0] = 1, e.Payload[1] = 2, e.Payload[2] = 0xFF;
            },
            {'S', 21, 0, 0, 0, 0, 0, 0, 0, 17, 0, 3, 0, 3, 1, 2, 0xFF, 'k', 0, 21, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BuildRecords(c.line), c.bytes);

        // The page starts empty, so after Insert the buffer holds this one record and can be
        // compared whole.
        TTestPage page;
        TEObj e(&page.Current);
        c.fill(e);
        EXPECT_EQ(e.Size(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(e.Insert(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(page.Bytes(), c.bytes);

        // The cursor reads what TEObj wrote, so the two decoders are checked against each other
        // and not only against the bytes.
        T_PObj obj(&page.Current);
        obj.Read();
        EXPECT_EQ(obj.RecSize(), e.Size());
        EXPECT_EQ(obj.ObjType, e.ObjType);
        EXPECT_EQ(obj.Text, e.Text);
        EXPECT_EQ(obj.Text2, e.Text2);
        EXPECT_EQ(obj.Comment, e.Comment);
        EXPECT_EQ(obj.Flags(), e.Flags);
        EXPECT_EQ(obj.Link(), e.Link);
        EXPECT_EQ(obj.Path.Count(), e.PathCount);
        for (int i = 0; i < e.PathCount; ++i)
            EXPECT_EQ(obj.Path[i], e.Path[static_cast<std::size_t>(i)]);
        // The other types store no direction, so there is nothing in their records to compare.
        if (e.ObjType == 'V' || e.ObjType == 'L' || e.ObjType == 'C' || e.ObjType == 'J') {
            EXPECT_EQ(obj.Dir, e.Dir);
        }
        if (e.ObjType == 'S') {
            EXPECT_EQ(obj.SetterKind, e.SetterKind);
            EXPECT_EQ(TBytes(obj.Payload.begin(), obj.Payload.end()), TBytes(e.Payload.begin(), e.Payload.begin() + 3));
        }

        // Decoded and written back over itself, nothing changes.
        TEObj back(&page.Current);
        // Load followed by Replace must be lossless: a size change of 0 and the same bytes. An
        // item that Load dropped or Replace encoded otherwise would show here.
        back.Load();
        EXPECT_EQ(back.Replace(), 0);
        EXPECT_EQ(page.Bytes(), c.bytes);
    }
}

TEST(ObjLayout, NopFieldRepeatsItsLengthAtTheEnd)
{
    const TBytes b = BuildRecords(R"(F "NOP")");
    ASSERT_EQ(b.size(), 18u);
    // The length word at bytes 1 and 2 is repeated in the last two bytes. A walk back reads it
    // just before the current record to find where the previous one starts.
    EXPECT_EQ(b[16], b[1]);
    EXPECT_EQ(b[17], b[2]);
}

TEST(ObjLayout, TypesWithoutSomeItemsDecodeThemEmpty)
{
    TTestPage page(R"(
        J path=1 to="T"
        S kind=9 payload=05
        F "f"
    )");
    T_PObj obj(&page.Current);
    obj.Read();
    // A null data pointer tells "this type has no such text" from an empty text, so the test looks
    // at data() and not at the size.
    EXPECT_EQ(obj.Text.data(), nullptr); // a jump vector has no first text
    EXPECT_EQ(obj.Text2, "T");
    ASSERT_TRUE(obj.Next());
    EXPECT_EQ(obj.Text.data(), nullptr);
    EXPECT_FALSE(obj.Path);
    EXPECT_EQ(obj.SetterKind, 9);
    ASSERT_TRUE(obj.Next());
    EXPECT_EQ(obj.Text, "f");
    EXPECT_EQ(obj.Text2.data(), nullptr);
    EXPECT_FALSE(obj.Path);
    // The setter read just before left kind 9 and a payload. Reading a record of another type must
    // reset them, or they would seem to belong to it.
    EXPECT_EQ(obj.SetterKind, 0);
    EXPECT_TRUE(obj.Payload.empty());
}

// ------------------------------------------------------------ walking

TEST(ObjWalk, ForwardAndBackOverEveryType)
{
    TTestPage page(WalkPage);
    const std::vector<std::int32_t> starts = Starts(WalkPage);
    T_PObj obj(&page.Current);

    std::vector<TPlace> forward;
    std::vector<std::int32_t> positions;
    obj.Read();
    // Read must come first, because the loop body uses the current record before Next moves on.
    // When Next returns false the cursor has not moved, so the walk back can start from the same
    // record.
    do {
        forward.push_back({obj.ObjType, obj.Column, obj.Row});
        positions.push_back(obj.Pos);
    } while (obj.Next());
    EXPECT_EQ(forward, WalkPlaces);
    EXPECT_EQ(positions, starts);
    EXPECT_EQ(obj.Pos, starts.back()); // the last record stays under the cursor

    std::vector<TPlace> back;
    do
        back.insert(back.begin(), {obj.ObjType, obj.Column, obj.Row});
    while (obj.Prev());
    EXPECT_EQ(back, WalkPlaces);
    EXPECT_EQ(obj.Pos, 0);
    EXPECT_TRUE(page.UI.Boxes.empty());
}

TEST(ObjWalk, ResyncFindsRowAndColumnFromTheVertex)
{
    TTestPage page(WalkPage);
    const std::vector<std::int32_t> starts = Starts(WalkPage);
    T_PObj obj(&page.Current);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        obj.Pos = starts[i];
        // The impossible place makes sure that Resync works out row and column from the chain and
        // does not build on what the cursor held before.
        obj.Column = obj.Row = -99;
        obj.Resync();
        EXPECT_EQ((TPlace{obj.ObjType, obj.Column, obj.Row}), WalkPlaces[i]) << i;
    }
}

TEST(ObjWalk, StepBackOntoAndOffVertices)
{
    TTestPage page(WalkPage);
    const std::vector<std::int32_t> starts = Starts(WalkPage);
    T_PObj obj(&page.Current);
    // From the field after a vertex onto the vertex: the vertex's own place.
    obj.Pos = starts[7];
    obj.Resync();
    ASSERT_TRUE(obj.Prev());
    EXPECT_EQ((TPlace{obj.ObjType, obj.Column, obj.Row}), (TPlace{'V', 20, 30}));
    // From a vertex back onto a setter: recounted from the setter's chain.
    ASSERT_TRUE(obj.Prev());
    EXPECT_EQ((TPlace{obj.ObjType, obj.Column, obj.Row}), (TPlace{'S', 10, 10}));
    // Off a text block's first line onto a field of a 'V' chain.
    obj.Pos = starts[8];
    obj.Resync();
    ASSERT_TRUE(obj.Prev());
    EXPECT_EQ((TPlace{obj.ObjType, obj.Column, obj.Row}), (TPlace{'F', 20, 31}));
}

TEST(ObjWalk, PageWithoutLeadingVertexCountsFromRowZero)
{
    TTestPage page(R"(
        F "a"
        F "b"
        V 3 9 "c"
    )");
    T_PObj obj(&page.Current);
    // With no vertex in front, the first record counts as row 0 of column 0 and the chain starts
    // at position 0. Stepping back off the later vertex must reach the same (0,1) as the way
    // forward did.
    obj.Read();
    ASSERT_TRUE(obj.Next());
    EXPECT_EQ((TPlace{obj.ObjType, obj.Column, obj.Row}), (TPlace{'F', 0, 1}));
    ASSERT_TRUE(obj.Next());
    ASSERT_TRUE(obj.Prev());
    EXPECT_EQ((TPlace{obj.ObjType, obj.Column, obj.Row}), (TPlace{'F', 0, 1}));
    EXPECT_EQ(obj.ChainStart(obj.Pos), 0);
}

TEST(ObjWalk, EmptyPage)
{
    TTestPage page;
    T_PObj obj(&page.Current);
    obj.Read();
    // On a page without records the type is 0, the steps report false and the searches give 0.
    // None of this is damage, so no box appears and nothing is thrown.
    EXPECT_EQ(obj.ObjType, 0);
    EXPECT_FALSE(obj.Next());
    EXPECT_FALSE(obj.Prev());
    EXPECT_EQ(obj.VertexFrom(0), 0);
    std::int32_t p = 0;
    EXPECT_FALSE(obj.StepNext(p));
    EXPECT_EQ(obj.NextType(0), 0);
    EXPECT_NO_THROW(CheckRecords(&page.Current));
    EXPECT_TRUE(page.UI.Boxes.empty());
}

TEST(ObjWalk, CursorFollowsItsPageVariable)
{
    TTestPage a(R"(F "on a")"), b(R"(F "on b")");
    TPg* current = &a.Page;
    // The cursor is given the address of the page variable, not the page. Pointing the variable at
    // another page is therefore enough to move the cursor there, but its fields change only at the
    // next Read.
    T_PObj obj(&current);
    obj.Read();
    EXPECT_EQ(obj.Text, "on a");
    current = &b.Page;
    obj.Read();
    EXPECT_EQ(obj.Text, "on b");
    TPg* other = &a.Page;
    obj.SetPageRef(&other);
    obj.Read();
    EXPECT_EQ(obj.Text, "on a");
}

TEST(ObjWalk, PositionsAndChains)
{
    TTestPage page(WalkPage);
    const std::vector<std::int32_t> s = Starts(WalkPage);
    const std::int32_t last = s.back();
    T_PObj obj(&page.Current);

    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        EXPECT_EQ(obj.NextPos(s[i]), s[i + 1]);
        EXPECT_EQ(obj.PrevPos(s[i + 1]), s[i]);
        EXPECT_EQ(obj.RecSizeAt(s[i]), s[i + 1] - s[i]);
    }
    std::int32_t p = last;
    // StepNext and StepPrev work on the position passed in. When there is no record to go to they
    // return false and leave it alone, so a caller can keep using it.
    EXPECT_FALSE(obj.StepNext(p));
    EXPECT_EQ(p, last);
    p = 0;
    EXPECT_FALSE(obj.StepPrev(p));
    p = s[3];
    EXPECT_TRUE(obj.StepPrev(p));
    EXPECT_EQ(p, s[2]);

    EXPECT_TRUE(obj.IsVertexAt(s[0]));
    EXPECT_TRUE(obj.IsVertexAt(s[8]));
    EXPECT_FALSE(obj.IsVertexAt(s[1]));
    // Type 0 means that there is no neighbour on that side.
    EXPECT_EQ(obj.PrevType(0), 0);
    EXPECT_EQ(obj.PrevType(s[1]), 'V');
    EXPECT_EQ(obj.NextType(s[5]), 'V');
    EXPECT_EQ(obj.NextType(last), 0);

    const std::pair<std::int32_t, std::int32_t> chainStart[] = {
        {s[0], s[0]}, {s[3], s[0]}, {s[5], s[0]}, {s[6], s[6]}, {s[7], s[6]}, {s[9], s[8]}};
    for (auto [from, start] : chainStart)
        EXPECT_EQ(obj.ChainStart(from), start) << from;
    // FindChainStart returns false at the page's first record, where there is no way back, and
    // otherwise moves the position to the head of the chain.
    p = 0;
    EXPECT_FALSE(obj.FindChainStart(p));
    p = s[4];
    EXPECT_TRUE(obj.FindChainStart(p));
    EXPECT_EQ(p, s[0]);

    EXPECT_EQ(obj.VertexFrom(s[1]), s[6]);
    // The search includes the position it starts from: a vertex finds itself. To get the following
    // vertex the caller has to start one record later.
    EXPECT_EQ(obj.VertexFrom(s[6]), s[6]);
    EXPECT_EQ(obj.VertexFrom(s[9]), last); // none after: the last record
    p = s[7];
    EXPECT_TRUE(obj.FindVertexFrom(p));
    EXPECT_EQ(p, s[8]);
    p = s[9];
    // Without a later vertex the position still moves to the last record. Only the returned false
    // tells this from a vertex that was found.
    EXPECT_FALSE(obj.FindVertexFrom(p));
    EXPECT_EQ(p, last);

    EXPECT_EQ(obj.NextChainStart(s[0]), s[6]);
    EXPECT_EQ(obj.NextChainStart(s[6]), s[8]);
    // In the last chain NextChainStart and ChainEnd give the same position, the last record. A
    // caller has to check with IsVertexAt whether a next chain really starts there.
    EXPECT_EQ(obj.NextChainStart(s[8]), last);
    EXPECT_EQ(obj.ChainEnd(s[0]), s[5]);
    EXPECT_EQ(obj.ChainEnd(s[6]), s[7]);
    EXPECT_EQ(obj.ChainEnd(s[8]), last);
}

TEST(ObjWalk, DeleteAt)
{
    TTestPage page(R"(
        V 0 0 "A"
        F "gone"
        F "kept"
    )");
    T_PObj obj(&page.Current);
    // DeleteAt takes the start of a record, here the one after the vertex, and removes it whole;
    // the records behind it close up.
    obj.DeleteAt(obj.NextPos(0));
    EXPECT_EQ(page.Dump(), RecordLines(R"(
        V 0 0 "A"
        F "kept"
    )"));
}

// ------------------------------------------------------------ in place

TEST(ObjInPlace, FlagsAndLinkChangeInTheBuffer)
{
    TTestPage page(R"(
        F "a" link=77
        F "b" flags=0x80
    )");
    T_PObj obj(&page.Current);
    obj.Read();
    EXPECT_FALSE(obj.IsBreakPointAt(0));
    EXPECT_TRUE(obj.IsBreakPointAt(obj.NextPos(0)));
    // Flags and link have a fixed size and place in a record, so they are overwritten where they
    // are and no record moves. The two flags together read back as 0xC0, and setting the link of
    // the second record leaves its 0x80 alone.
    obj.SetFlags(ofBreakPoint | ofDisabled);
    obj.ClearLink();
    obj.Next();
    obj.SetLink(5);
    EXPECT_EQ(page.Dump(), RecordLines(R"(
        F "a" flags=0xC0
        F "b" flags=0x80 link=5
    )"));
}

TEST(ObjInPlace, MoveByChecksTheGrid)
{
    // A column fits a byte and a row a word, so a vertex may move within 0 to 255 and 0 to 65535.
    // A 'Y' record takes the change of row, ignores the change of column and still reports
    // success. Records that carry no place of their own cannot be moved and give false.
    struct Case {
        const char* page;
        int columns, rows;
        bool ok;
        const char* after;
    } cases[] = {
        {"V 10 5 \"A\"", 3, -2, true, "V 13 3 \"A\""},
        {"V 10 0 \"A\"", 0, -1, false, "V 10 0 \"A\""},
        {"V 10 65535 \"A\"", 0, 1, false, "V 10 65535 \"A\""},
        {"V 10 5 \"A\"", 300, 0, false, "V 10 5 \"A\""},
        {"V 250 5 \"A\"", 10, 2, false, "V 250 7 \"A\""}, // the row moved before the column failed
        {"V 3 5 \"A\"", -3, 0, true, "V 0 5 \"A\""},
        {"Y 5 \"A\"", 7, 1, true, "Y 6 \"A\""},
        {"F \"A\"", 0, 1, false, "F \"A\""},
        {"L \"A\"", 1, 0, false, "L \"A\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " by " + std::to_string(c.columns) + "," + std::to_string(c.rows));
        TTestPage page(c.page);
        T_PObj obj(&page.Current);
        obj.Read();
        EXPECT_EQ(obj.MoveBy(c.columns, c.rows), c.ok);
        EXPECT_EQ(page.Dump(), RecordLines(c.after));
        // The cursor's own place moved with the record.
        T_PObj fresh(&page.Current);
        fresh.Read();
        EXPECT_EQ(obj.Column, fresh.Column);
        EXPECT_EQ(obj.Row, fresh.Row);
        obj.Read();
        if (obj.ObjType == 'Y') {
            EXPECT_EQ(obj.Column, 1);
        }
    }
}

// ------------------------------------------------------------ extents

TEST(ObjExtents, PathEndsAndRows)
{
    // Moves alternate between column and row. From (10,6) the path 3,-4,2,6 goes to column 13, row
    // 2, column 15 and row 8. It ends at (15,8), and the rows touched run from 2 to 8, so the
    // least and greatest row come from the points on the way, not just from the two ends.
    struct Case {
        const char* record; // the second record of a chain at (10, 5)
        std::int32_t endColumn, endRow, minRow, maxRow;
    } cases[] = {
        {"C \"A\" dir=-1", 8, 6, 6, 6}, // no path: ObjWidth(1) = 2 to the left
        {"C \"ABCDEFGHI\"", 14, 6, 6, 6},
        {"C \"A\" path=3,-4,2,6", 15, 8, 2, 8},
        {"C \"A\" path=5", 15, 6, 6, 6},
        {"J path=-5,2", 5, 8, 6, 8},
        {"J", 10, 6, 6, 6},
        {"F \"A\"", 10, 6, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        TTestPage page(std::string("V 10 5 \"V\"\n") + c.record);
        T_PObj obj(&page.Current);
        obj.Read();
        ASSERT_TRUE(obj.Next());
        EXPECT_EQ(obj.EndColumn, c.endColumn);
        EXPECT_EQ(obj.EndRow, c.endRow);
        EXPECT_EQ(obj.MinRow, c.minRow);
        EXPECT_EQ(obj.MaxRow, c.maxRow);

        TEObj e(&page.Current);
        e.Pos = obj.Pos;
        e.Reload();
        // Values of -1 show that CalcExtents fills all four fields itself and does not keep what
        // Reload may have left in them.
        e.EndColumn = e.EndRow = e.MinRow = e.MaxRow = -1;
        e.CalcExtents();
        EXPECT_EQ(e.EndColumn, c.endColumn);
        EXPECT_EQ(e.EndRow, c.endRow);
        EXPECT_EQ(e.MinRow, c.minRow);
        EXPECT_EQ(e.MaxRow, c.maxRow);
        EXPECT_EQ(e.Width, ObjWidth(static_cast<std::int32_t>(e.Text.size())));
    }
}

TEST(ObjExtents, RunningRowRange)
{
    TTestPage page(R"(
        V 0 5 "V"
        F "f"
        C "c" path=0,-4
        J path=0,5
        F "g"
    )");
    T_PObj obj(&page.Current);
    obj.Read();
    std::vector<std::pair<int, int>> ranges;
    do
        ranges.push_back({obj.RangeMin, obj.RangeMax});
    while (obj.Next());
    // The range grows over neighbouring 'C' and 'J' records. The 'C' at row 7 goes up to row 3,
    // giving 3 to 7; the 'J' at row 8 goes down to 13 and widens this to 3 to 13. The field after
    // them starts afresh at its own row 9.
    const std::vector<std::pair<int, int>> expected = {{5, 5}, {6, 6}, {3, 7}, {3, 13}, {9, 9}};
    EXPECT_EQ(ranges, expected);

    TEObj e(&page.Current);
    e.ResetRange();
    e.Pos = Starts(R"(V 0 5 "V"
F "f")")[1];
    e.Reload();
    e.CalcExtents();
    EXPECT_EQ(std::make_pair(e.RangeMin, e.RangeMax), std::make_pair(6, 6));
    ASSERT_TRUE(e.LoadNext());
    e.CalcExtents();
    ASSERT_TRUE(e.LoadNext());
    e.CalcExtents();
    EXPECT_EQ(std::make_pair(e.RangeMin, e.RangeMax), std::make_pair(3, 13));
    // After ResetRange the same 'J' counts alone, from its own row 8 to 13. Without the reset the
    // rows of the 'C' before it would still be in the range, as in the check above.
    e.ResetRange();
    e.CalcExtents();
    EXPECT_EQ(std::make_pair(e.RangeMin, e.RangeMax), std::make_pair(8, 13));
}

// ------------------------------------------------------------ TEObj

TEST(ObjEdit, LoadStepsLikeTheCursor)
{
    TTestPage page(WalkPage);
    const std::vector<std::int32_t> s = Starts(WalkPage);
    TEObj e(&page.Current);
    e.Pos = 0;
    e.Load();
    std::vector<TPlace> places{{e.ObjType, e.Column, e.Row}};
    while (e.LoadNext())
        places.push_back({e.ObjType, e.Column, e.Row});
    EXPECT_EQ(places, WalkPlaces);
    EXPECT_EQ(e.Pos, s.back());
    ASSERT_TRUE(e.LoadPrev());
    EXPECT_EQ(e.Pos, s[8]);
    EXPECT_EQ(e.Text, "first");

    // Load keeps the object's own place for records that do not carry one.
    e.Pos = s[3];
    // The false place shows the difference between the two calls. Load reads only the record and
    // leaves 44 and 12 standing, while Reload counts from the vertex and gets (10,8). After Pos is
    // set by hand only Reload gives a true place.
    e.Column = 44;
    e.Row = 12;
    e.Load();
    EXPECT_EQ((TPlace{e.ObjType, e.Column, e.Row}), (TPlace{'L', 44, 12}));
    e.Reload();
    EXPECT_EQ((TPlace{e.ObjType, e.Column, e.Row}), (TPlace{'L', 10, 8}));
    e.Pos = 0;
    e.Load();
    EXPECT_FALSE(e.LoadPrev());
}

TEST(ObjEdit, ReplaceGrowsAndShrinksInPlace)
{
    // The edited record lies between two others, so a wrong shift of the bytes behind it would
    // spoil "z" in the dump.
    const char* before = R"(
        V 0 0 "A"
        F "abc"
        F "z"
    )";
    struct Case {
        const char* text;
        std::int32_t delta;
    } cases[] = {{"abcdefghij", 7}, {"", -3}, {"xyz", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTestPage page(before);
        TEObj e(&page.Current);
        e.Pos = Starts(before)[1];
        e.Load();
        e.Text = c.text;
        // Replace returns the change in size. Going from three characters to ten gives 7, to none
        // gives -3, and another text of three gives 0. Positions kept for later records have to be
        // moved by this number.
        EXPECT_EQ(e.Replace(), c.delta);
        EXPECT_EQ(page.Dump(), RecordLines(std::string("V 0 0 \"A\"\nF \"") + c.text + "\"\nF \"z\""));
    }
}

TEST(ObjEdit, InsertOpensRoomAtThePosition)
{
    TTestPage page(R"(
        V 0 0 "A"
        F "z"
    )");
    TEObj e(&page.Current);
    // The page's size less that of its last record is where that record starts, so the new one
    // goes in front of "z".
    e.Pos = page.Page.Algorithm.Size() - static_cast<std::int32_t>(BuildRecords(R"(F "z")").size());
    e.ObjType = 'C';
    e.Text = "PINB.0 = 1";
    e.Text2 = "A";
    e.Dir = -1;
    e.PathCount = 2;
    e.Path[0] = -3;
    e.Path[1] = -1;
    e.Flags = ofMacro | ofLongBranch;
    EXPECT_EQ(e.Insert(), e.Size());
    EXPECT_EQ(page.Dump(), RecordLines(R"(
        V 0 0 "A"
        C "PINB.0 = 1" path=-3,-1 dir=-1 to="A" flags=0x30
        F "z"
    )"));
}

TEST(ObjEdit, SetterKeepsItsComment)
{
    TTestPage page;
    TEObj e(&page.Current);
    e.ObjType = 'S';
    // The two bytes differ, so a swap of low and high byte would turn kind 258 into 513 and show
    // up.
    e.SetterKind = 0x0102;
    e.PayloadCount = 2;
    e.Payload[0] = 0xAA;
    e.Payload[1] = 0x55;
    e.Comment = "timer 0";
    e.Insert();

    TEObj back(&page.Current);
    back.Load();
    EXPECT_EQ(back.Comment, "timer 0");
    EXPECT_EQ(back.SetterKind, 0x0102);
    ASSERT_EQ(back.PayloadCount, 2);
    EXPECT_EQ(back.Payload[1], 0x55);
    back.PayloadCount = 3;
    back.Payload[2] = 0x01;
    // One more payload byte lengthens the record by 1 and pushes the comment behind it along, so
    // its offset has to be worked out again.
    EXPECT_EQ(back.Replace(), 1);
    EXPECT_EQ(page.Dump(), RecordLines(R"(S kind=258 payload=AA,55,01 comment="timer 0")"));
}

TEST(ObjEdit, SetJumpTakesTextAndPathOnlyWhenBothExist)
{
    TTestPage page(R"(
        J path=4,-2,1 to="Target"
        F "no path"
    )");
    T_PObj obj(&page.Current);
    obj.Read();
    TEObj e(&page.Current);
    e.ObjType = 'C';
    e.SetJump(obj.Text2, obj.Path);
    EXPECT_EQ(e.Text2, "Target");
    ASSERT_EQ(e.PathCount, 3);
    EXPECT_EQ(e.Path[1], -2);

    obj.Next();
    // The field has neither a second text nor a path, so SetJump leaves the earlier target and its
    // three moves in place. A caller that wants them gone must clear them itself.
    e.SetJump(obj.Text2, obj.Path);
    EXPECT_EQ(e.Text2, "Target");
    EXPECT_EQ(e.PathCount, 3);
}

TEST(ObjEdit, SizeLimitAt65534)
{
    for (const bool tooLong : {false, true}) {
        SCOPED_TRACE(tooLong ? "65535 bytes" : "65534 bytes");
        TTestPage page(R"(F "old")");
        const TBytes before = page.Bytes();
        TEObj e(&page.Current);
        e.Load();
        // A field without a comment takes 15 bytes besides its text, so 65519 characters give
        // 65534, the greatest length allowed, and 65520 give 65535. The larger number would still
        // fit the length word but is refused.
        e.Text.assign(tooLong ? 65520 : 65519, 'x');
        std::int32_t length = 0;
        EXPECT_EQ(e.CheckSize(length), !tooLong);
        EXPECT_EQ(length, tooLong ? 65535 : 65534);
        if (tooLong) {
            EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{"Object too long"});
            // A record that is too long is turned down by Replace, Insert and Write alike: no size
            // change is reported and the buffer keeps its old bytes.
            EXPECT_EQ(e.Replace(), 0);
            EXPECT_EQ(e.Insert(), 0);
            e.Write();
            EXPECT_EQ(page.Bytes(), before);
            continue;
        }
        EXPECT_TRUE(page.UI.Boxes.empty());
        // The old record with "old" took 15 + 3 = 18 bytes.
        EXPECT_EQ(e.Replace(), 65534 - 18);
        T_PObj obj(&page.Current);
        obj.Read();
        EXPECT_EQ(obj.RecSize(), 65534);
        EXPECT_EQ(obj.Text.size(), 65519u);
        EXPECT_NO_THROW(CheckRecords(&page.Current));
        EXPECT_TRUE(page.UI.Boxes.empty());
    }
}

TEST(ObjEdit, TooLongMessageFollowsTheLanguage)
{
    TTestPage page;
    page.Messages.SetLanguage('R');
    TEObj e(&page.Current);
    e.ObjType = 'J';
    // The message is compared with the page's own table after the language was switched, so a text
    // fixed in the code would fail.
    e.Text2.assign(70000, 'x');
    EXPECT_EQ(e.Insert(), 0);
    EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{page.Messages[alObjectTooLong]});
    EXPECT_EQ(page.Page.Algorithm.Size(), 0);
}

// ------------------------------------------------------------ damage

// A last record that ends past the buffer or leaves a stray byte is
// repaired, by the page check and by the walk alike.
TEST(ObjDamage, EndIsRepaired)
{
    const TBytes vertex = BuildRecords(R"(V 0 0 "A")");
    const TBytes nop = BuildRecords(R"(F "NOP")");
    const TBytes whole = Cat(vertex, nop);
    TBytes far = nop; // length word 40 on an 18-byte record
    far[1] = 40;
    const TBytes nopK = BuildRecords(R"(F "NOP" comment="k")"); // 19 bytes
    // The cut leaves 16 of 19 bytes, with the 'k' as the last one at byte 15. Only the first 15
    // are expected back; byte 15 becomes zero, so the record ends with an empty comment, followed
    // by the length 19.
    TBytes nopKRepaired(nopK.begin(), nopK.begin() + 15); // the opened bytes are zeroed
    nopKRepaired.insert(nopKRepaired.end(), {0, 0, 19, 0});
    // The length word is believed and the record is stretched to 40 bytes. Its first 17 stay, the
    // old trailing 18 in byte 16 among them, then zeros follow up to byte 37 and the new trailing
    // 40 closes it.
    TBytes farRepaired(far.begin(), far.begin() + 17);
    farRepaired.resize(38, 0);
    farRepaired.push_back(40);
    farRepaired.push_back(0);

    struct Case {
        const char* name;
        TBytes damaged, repaired;
    } cases[] = {
        {"one stray byte", Cat(whole, {0x5A}), whole},
        {"trailing length cut", TBytes(whole.begin(), whole.end() - 1), whole},
        {"comment and trailing length cut", TBytes(whole.begin(), whole.end() - 3), whole},
        {"length word past the end", Cat(vertex, far), Cat(vertex, farRepaired)},
        {"comment's zero and trailing length cut", Cat(vertex, TBytes(nopK.begin(), nopK.end() - 3)),
            Cat(vertex, nopKRepaired)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TTestPage page;
            page.SetBytes(c.damaged);
            CheckRecords(&page.Current);
            EXPECT_EQ(page.Bytes(), c.repaired);
            EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{"Error of End!"});
            // A second check of the repaired page adds no box, which shows that the repair leaves
            // a page the check accepts.
            CheckRecords(&page.Current);
            EXPECT_EQ(page.UI.Boxes.size(), 1u);
        }
        {
            TTestPage page;
            page.SetBytes(c.damaged);
            T_PObj obj(&page.Current);
            obj.Pos = static_cast<std::int32_t>(vertex.size());
            // The result is false although the repair succeeded, since no record follows the
            // repaired one. The cursor stays on it.
            EXPECT_FALSE(obj.StepForward());
            EXPECT_EQ(page.Bytes(), c.repaired);
            EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{"Error of End!"});
            EXPECT_EQ(obj.Text, "NOP"); // read again from the repaired buffer
        }
    }
}

// A last record cut at any byte has one outcome, told once: either the
// repair makes it a readable record (one "Error of End!" box), or the page
// is damaged (EDamagedFile) and no box tells of a repair that is thrown
// away. The page check and the walk agree on which.
TEST(ObjDamage, ACutLastRecordIsRepairedOrRefusedNeverBoth)
{
    const TBytes vertex = BuildRecords(R"(V 0 0 "A")");
    for (const char* last : {R"(F "NOP")", R"(C "r16 = 1" path=3,0,0,2 dir=-1 to="Loop")", R"(J path=2,1 to="A")",
             R"(S kind=3 payload=1,2,3)"}) {
        const TBytes record = BuildRecords(last);
        int repaired = 0, refused = 0;
        // Starting at 3 keeps the type and the length word, so the size the record had can still
        // be read. Shorter remains are covered by the tests for stray bytes and a cut head.
        for (std::size_t cut = 3; cut < record.size(); ++cut) {
            SCOPED_TRACE(std::string(last) + " cut to " + std::to_string(cut));
            const TBytes damaged = Cat(vertex, TBytes(record.begin(), record.begin() + static_cast<long>(cut)));
            bool checkRefused = false;
            {
                TTestPage page;
                page.SetBytes(damaged);
                try {
                    CheckRecords(&page.Current);
                    EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{"Error of End!"});
                    // A repair brings the record back to the length its head gives, wherever it
                    // was cut.
                    EXPECT_EQ(page.Bytes().size(), vertex.size() + record.size());
                    ++repaired;
                } catch (const EDamagedFile&) {
                    EXPECT_TRUE(page.UI.Boxes.empty());
                    EXPECT_EQ(page.Bytes(), damaged); // nothing changed either
                    checkRefused = true;
                    ++refused;
                }
            }
            TTestPage page;
            page.SetBytes(damaged);
            T_PObj obj(&page.Current);
            obj.Pos = static_cast<std::int32_t>(vertex.size());
            // The walk must take the same side as the check did on the same bytes, so it is run on
            // a fresh page with the outcome of the check in hand.
            if (checkRefused) {
                EXPECT_THROW(obj.StepForward(), EDamagedFile);
                EXPECT_TRUE(page.UI.Boxes.empty());
            } else {
                EXPECT_FALSE(obj.StepForward());
                EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{"Error of End!"});
            }
        }
        // Both outcomes occur.
        EXPECT_GT(repaired, 0) << last;
        EXPECT_GT(refused, 0) << last;
    }
}

TEST(ObjDamage, WalkRepairsAStrayByteAfterTheLastRecord)
{
    TTestPage page;
    page.SetBytes(Cat(BuildRecords("V 0 0 \"A\"\nF \"x\""), {0}));
    T_PObj obj(&page.Current);
    obj.Read();
    ASSERT_TRUE(obj.Next());
    std::int32_t p = obj.Pos;
    // StepNext only looks and leaves the buffer alone. The repair comes with Next, which drops the
    // byte, shows one box and still returns false because no record follows.
    EXPECT_FALSE(obj.StepNext(p)); // a stray byte is no record
    EXPECT_EQ(p, obj.Pos);
    EXPECT_FALSE(obj.Next());
    EXPECT_EQ(page.Dump(), RecordLines("V 0 0 \"A\"\nF \"x\""));
    EXPECT_EQ(page.UI.Boxes.size(), 1u);
    EXPECT_FALSE(obj.Next()); // repaired: a plain end now
    EXPECT_EQ(page.UI.Boxes.size(), 1u);
}

// Structural damage of the second record (at 0x14, after a 20-byte vertex):
// EDamagedFile from the page check, from the cursor reading it and from a
// walk over the page; no box, no read outside the buffer, no endless walk.
TEST(ObjDamage, BadRecordsAreReported)
{
    using TMutate = std::function<void(TBytes&, std::size_t)>;
    const TMutate none = [](TBytes&, std::size_t) {};
    // Room for 128 moves before the trailing length, so only the count is wrong.
    const std::string LongTarget = "C \"b\" path=1,1 to=\"" + std::string(150, 't') + "\"";
    // Each mutation gets the start q of the second record and breaks one rule there. For "NOP" the
    // length is 18, the text's zero stands at q + 14, the comment's at q + 15 and the trailing
    // length at q + 16. Cases for a text without its zero overwrite both zeros, since the first
    // alone would let the text run on to the comment's.
    struct Case {
        const char* name;
        const char* record;
        TMutate mutate;
    } cases[] = {
        {"length 0", "F \"NOP\"", [](TBytes& b, std::size_t q) { Put16(b, q + 1, 0); }},
        {"length below the type's layout", "F \"NOP\"", [](TBytes& b, std::size_t q) { Put16(b, q + 1, 14); }},
        {"length word above the record's", "F \"NOP\"", [](TBytes& b, std::size_t q) { Put16(b, q + 1, 20); }},
        {"trailing length differs", "F \"NOP\"", [](TBytes& b, std::size_t q) { b[q + 16] = 19; }},
        {"comment offset past the record", "F \"NOP\"", [](TBytes& b, std::size_t q) { Put16(b, q + 9, 18); }},
        {"comment offset into the head", "F \"NOP\"", [](TBytes& b, std::size_t q) { Put16(b, q + 9, 4); }},
        {"comment offset at the trailing length", "L \"Lp\"", [](TBytes& b, std::size_t q) { Put16(b, q + 9, 16); }},
        {"text without its zero", "F \"NOP\"", [](TBytes& b, std::size_t q) { b[q + 14] = b[q + 15] = 'x'; }},
        {"vertex text without its zero", "V 0 0 \"A\"", [](TBytes& b, std::size_t q) { b[q + 16] = b[q + 17] = 'x'; }},
        {"text block line without its zero", "Y 3 \"A\"", [](TBytes& b, std::size_t q) { b[q + 14] = b[q + 15] = 'x'; }},
        {"path count above 127", LongTarget.c_str(), [](TBytes& b, std::size_t q) { b[q + 17] = 128; }},
        {"path past the record", "C \"b\" path=1,1 to=\"x\"", [](TBytes& b, std::size_t q) { b[q + 17] = 9; }},
        {"path offset past the record", "C \"b\" path=1,1 to=\"x\"", [](TBytes& b, std::size_t q) { Put16(b, q + 9, 300); }},
        {"path offset into the head", "C \"b\" path=1,1 to=\"x\"", [](TBytes& b, std::size_t q) { Put16(b, q + 9, 3); }},
        {"direction offset past the record", "C \"b\" path=1,1 to=\"x\"",
            [](TBytes& b, std::size_t q) { Put16(b, q + 11, 26); }},
        {"second text without its zero", "C \"b\" to=\"x\"", [](TBytes& b, std::size_t q) { b[q + 20] = b[q + 21] = 'y'; }},
        {"jump path count above 127", "J path=2,1 to=\"S\"", [](TBytes& b, std::size_t q) { b[q + 13] = 0x80; }},
        {"jump direction offset past the record", "J path=2,1 to=\"S\"",
            [](TBytes& b, std::size_t q) { Put16(b, q + 9, 40); }},
        {"payload past the record", "S kind=3 payload=01,02", [](TBytes& b, std::size_t q) { b[q + 13] = 10; }},
        {"unknown type letter", "F \"NOP\"", [](TBytes& b, std::size_t q) { b[q] = 'Q'; }},
        {"record head cut", "raw 46 05", none},
        {"two stray bytes", "raw 00 00", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lines = std::string("V 0 0 \"A\"\n") + c.record + "\nF \"z\"";
        const bool last = std::string_view(c.record).starts_with("raw");
        // A raw record goes last on the page. With "z" behind it, the bytes of that record would
        // be taken for the rest of the cut head.
        TBytes bytes = BuildRecords(last ? std::string("V 0 0 \"A\"\n") + c.record : lines);
        // 20 is the size of the vertex in front, 19 bytes and one letter, and is the 0x14 of the
        // expected message.
        c.mutate(bytes, 20);
        {
            TTestPage page;
            page.SetBytes(bytes);
            try {
                CheckRecords(&page.Current);
                ADD_FAILURE() << "no EDamagedFile";
            } catch (const EDamagedFile& e) {
                EXPECT_EQ(e.Message, "Damaged page: bad record at address 0x14");
            }
            EXPECT_TRUE(page.UI.Boxes.empty());
        }
        {
            TTestPage page;
            page.SetBytes(bytes);
            T_PObj obj(&page.Current);
            obj.Pos = 20;
            EXPECT_THROW(obj.Read(), EDamagedFile);
            // The vertex itself is good, so reading at 0 works and the damage has to be found by
            // stepping onto the next record.
            obj.Pos = 0;
            obj.Read();
            // The limit ends a walk that does not get anywhere. The expression then finishes
            // without an exception and the test fails instead of hanging.
            int steps = 0;
            EXPECT_THROW(
                while (obj.Next() && ++steps < 100) {}, EDamagedFile);
            EXPECT_TRUE(page.UI.Boxes.empty());
        }
    }
}

TEST(ObjDamage, BadTrailingLengthStopsAWalkBack)
{
    // The first record is 18 bytes long. A trailing length of 0 would keep the walk on the spot,
    // 14 would land at byte 4 inside the record, and 100 would lead to a place before the buffer.
    for (const unsigned trailing : {0u, 14u, 100u}) {
        SCOPED_TRACE(trailing);
        TBytes bytes = BuildRecords("F \"NOP\"\nF \"z\"");
        Put16(bytes, 16, trailing);
        TTestPage page;
        page.SetBytes(bytes);
        T_PObj obj(&page.Current);
        obj.Pos = 18;
        EXPECT_THROW(obj.StepBack(), EDamagedFile);
        // A field has to look for its vertex by walking back, so ChainStart and Resync meet the
        // same bad length as StepBack does.
        EXPECT_THROW(obj.ChainStart(18), EDamagedFile);
        EXPECT_THROW(obj.Resync(), EDamagedFile);
        EXPECT_THROW(CheckRecords(&page.Current), EDamagedFile);
    }
}

// ------------------------------------------------------------ version 1

TEST(ObjVersion1, ReaderDecodesEveryType)
{
    struct Case {
        const char* line;
        TBytes bytes;
        char type;
        std::int32_t column, row, dir;
        const char *text, *text2;
        std::int32_t pathCount;
    } cases[] = {
        {"V 10 261 \"St\" dir=-1 flags=0x80 comment=\"c\"",
            {'V', 10, 5, 1, 0xFF, 'S', 't', 0, 0x80, 'c', 0, 0}, 'V', 10, 261, -1, "St", "", 0},
        {"Y 7 \"ab\"", {'Y', 7, 0, 'a', 'b', 0, 0, 0, 0}, 'Y', 5, 7, 1, "ab", "", 0},
        {"F \"x\" flags=0x40", {'F', 'x', 0, 0x40, 0, 0}, 'F', 0, 0, 1, "x", "", 0},
        {"T \"\"", {'T', 0, 0, 0, 0}, 'T', 0, 0, 1, "", "", 0},
        {"L \"L\" dir=-1", {'L', 0xFF, 'L', 0, 0, 0, 0}, 'L', 0, 0, -1, "L", "", 0},
        {"C \"c\" path=3,-1 dir=-1 to=\"T\"", {'C', 2, 3, 0xFF, 'c', 0, 0xFF, 'T', 0, 0, 0, 0}, 'C', 0, 0, -1, "c", "T", 2},
        {"J path=1 to=\"T\"", {'J', 1, 1, 1, 'T', 0, 0, 0, 0}, 'J', 0, 0, 1, "", "T", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TBytes bytes = BuildVersion1Records(c.line);
        EXPECT_EQ(bytes, c.bytes);
        TXPObj x;
        // Fields and text lines store no place and no direction, so these values must come back
        // untouched; that is why the cases expect 0, 0 and 1 for them. A 'Y' record sets its
        // column to 5 here, unlike the cursor, which gives 1.
        x.Column = x.Row = 0;
        x.Dir = 1;
        ASSERT_TRUE(x.Read(bytes, 0));
        // Version 1 records carry no length, so Length comes from decoding, and a reader of a
        // whole page needs it to find the next record.
        EXPECT_EQ(x.Length, static_cast<std::int32_t>(bytes.size()));
        EXPECT_EQ(x.ObjType, c.type);
        EXPECT_EQ(x.Column, c.column);
        EXPECT_EQ(x.Row, c.row);
        EXPECT_EQ(x.Dir, c.dir);
        EXPECT_EQ(x.Text, c.text);
        EXPECT_EQ(x.Text2, c.text2);
        EXPECT_EQ(x.Path.Count(), c.pathCount);
        // Cut anywhere, the record is refused.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(x.Read(std::span(bytes.data(), n), 0)) << n;
    }
}

TEST(ObjVersion1, ConvertsRecordByRecord)
{
    TTestPage page;
    // The vertex's comment is missing from the expected page below: the conversion keeps places,
    // texts, paths and flags but drops version 1 comments.
    page.SetVersion1(R"(
        V 10 5 "Start" dir=-1 flags=0x80 comment="dropped"
        F "a" flags=0x40
        C "b" path=3,0,0,2 dir=-1 to="Start" flags=0x20
        L "Loop" dir=-1
        J path=2,1 to="Loop"
        Y 7 "first"
        T "next"
    )");
    ConvertVersion1Records(&page.Current);
    EXPECT_EQ(page.Dump(), RecordLines(R"(
        V 10 5 "Start" dir=-1 flags=0x80
        F "a" flags=0x40
        C "b" path=3,0,0,2 dir=-1 to="Start" flags=0x20
        L "Loop" dir=-1
        J path=2,1 to="Loop"
        Y 7 "first"
        T "next"
    )"));
    EXPECT_TRUE(page.UI.Boxes.empty());
    EXPECT_NO_THROW(CheckRecords(&page.Current));
}

TEST(ObjVersion1, EmptyPageNeedsNothing)
{
    TTestPage page;
    ConvertVersion1Records(&page.Current);
    EXPECT_EQ(page.Page.Algorithm.Size(), 0);
    EXPECT_TRUE(page.UI.Boxes.empty());
}

// A conversion that fails leaves the page as it was.
TEST(ObjVersion1, FailureHalfWayLeavesThePage)
{
    // The two good records come first so that each failure happens after part of the page has been
    // read. Their 16 bytes are the address 10 in the boxes, which is hex.
    const std::string head = "V 0 0 \"A\"\nF \"b\"\n"; // 10 + 6 bytes
    const std::string longText(65520, 'x');
    struct Case {
        const char* name;
        std::string lines;
        std::string box;
    } cases[] = {
        {"unknown type letter", head + "raw 51 00\nF \"c\"", "Error in Database at address 10"},
        {"setter in version 1", head + "raw 53 00 00", "Error in Database at address 10"},
        {"text past the end", head + "raw 46 41 42", "Error in Database at address 10"},
        {"path past the end", head + "raw 43 05 01", "Error in Database at address 10"},
        {"path count above 127", head + "raw 43 80 01 00 01 00 00 00 00", "Error in Database at address 10"},
        {"spare byte missing", head + "raw 46 00 00 00", "Error in Database at address 10"},
        {"too long to encode", head + "F \"" + longText + "\"", "Object too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestPage page;
        page.SetVersion1(c.lines);
        const TBytes before = page.Bytes();
        // EAbort follows once the box has been shown. The bytes and the version number must be the
        // old ones, so the page is still a valid version 1 page and not half of each.
        EXPECT_THROW(ConvertVersion1Records(&page.Current), EAbort);
        EXPECT_EQ(page.Bytes(), before);
        EXPECT_EQ(page.Page.Version, 1);
        EXPECT_EQ(BoxTexts(page.UI), std::vector<std::string>{c.box});
    }
}

TEST(ObjVersion1, LongestTextStillConverts)
{
    TTestPage page;
    // 65519 characters and 15 other bytes make the 65534 that a record may have. One character
    // more is the "Object too long" case above.
    const std::string text(65519, 'x');
    page.SetVersion1("F \"" + text + "\"");
    ConvertVersion1Records(&page.Current);
    EXPECT_EQ(page.Page.Algorithm.Size(), 65534);
    EXPECT_EQ(page.Dump(), RecordLines("F \"" + text + "\""));
}
