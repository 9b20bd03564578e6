#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "support/ModelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::string Content(const TPCustom& b)
{
    return std::string(reinterpret_cast<const char*>(b.Memory()), static_cast<std::size_t>(b.Size()));
}

class DB : public ::testing::Test, public TModelFixture {};

} // namespace

// ------------------------------------------------------------ undo rings

TEST(Undo, NamedRunsMakeOneStep)
{
    struct Case {
        std::vector<std::string> names;
        int snapshots;
    } cases[] = {
        {{"Key", "Key", "Key"}, 1},
        {{"Key", "//", "Key"}, 2},
        {{"", ""}, 2},
        {{"Key", "DeleteAt", "Key"}, 3},
        {{"//", "//"}, 0},
        {{"Move", "Move", "", "Move"}, 3},
    };
    for (const auto& c : cases) {
        TUndo u;
        std::uint8_t b = 0;
        for (const auto& n : c.names)
            u.Push(n, &b, 1, 0, 0, 0, 0);
        EXPECT_EQ(u.GetCount(), c.snapshots) << ::testing::PrintToString(c.names);
    }
}

TEST(Undo, RingOfFiftyOverwritesTheOldest)
{
    TUndo u;
    for (std::uint8_t i = 1; i <= 51; ++i)
        u.Push("", &i, 1, i, 0, 0, 0);
    EXPECT_EQ(u.GetCount(), 50);
    TUndoSnapshot s;
    std::vector<int> popped;
    while (u.Pop(s))
        popped.push_back(s.Bytes[0]);
    ASSERT_EQ(popped.size(), 50u);
    EXPECT_EQ(popped.front(), 51);
    EXPECT_EQ(popped.back(), 2); // the 1st was overwritten by the 51st
    EXPECT_TRUE(u.IsEmpty());
}

TEST(Undo, RepeatingAnUndoneActionSnapshotsAgain)
{
    TUndo u;
    std::uint8_t b = 0;
    u.Push("Key", &b, 1, 0, 0, 0, 0);
    TUndoSnapshot s;
    ASSERT_TRUE(u.Pop(s));
    u.Push("Key", &b, 1, 0, 0, 0, 0);
    EXPECT_EQ(u.GetCount(), 1);
    u.Clear();
    EXPECT_TRUE(u.IsEmpty());
    EXPECT_EQ(u.LastName(), "Key"); // clearing keeps the run
}

TEST_F(DB, BufferUndoRestoresContentViewAndPositions)
{
    TP0 b(Ctx, 8);
    b.InsertBytes(Bytes("abc").data(), 0, 3);
    b.ViewColumn = 5;
    b.ViewRow = 6;
    b.SaveUndo("Key", 2, 3);
    b.InsertBytes(Bytes("XYZ").data(), 1, 3);
    b.ViewColumn = 0;
    EXPECT_EQ(Content(b), "aXYZbc");
    std::int32_t pos = -1, caret = -1;
    ASSERT_TRUE(b.Undo(pos, caret));
    EXPECT_EQ(Content(b), "abc");
    EXPECT_EQ(b.ViewColumn, 5);
    EXPECT_EQ(b.ViewRow, 6);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(caret, 3);
    EXPECT_FALSE(b.Undo(pos, caret));
    EXPECT_EQ(Content(b), "abc");
}

TEST_F(DB, EveryPageHasTwoRings)
{
    TPg page(Ctx);
    page.Algorithm.SaveUndo("Key", 0, 0);
    page.Data.SaveUndo("Key", 0, 0);
    page.Data.SaveUndo("", 0, 0);
    EXPECT_EQ(page.Algorithm.UndoRing.GetCount(), 1);
    EXPECT_EQ(page.Data.UndoRing.GetCount(), 2);
}

// ------------------------------------------------------------ byte buffer

TEST_F(DB, BufferGrowsAndShrinksBySteps)
{
    TPCustom b(Ctx, 4);
    EXPECT_EQ(b.Capacity(), 4);
    EXPECT_EQ(b.LastIndex, -1);
    b.InsertBytes(Bytes("hello").data(), 0, 5);
    EXPECT_EQ(b.Capacity(), 4 + 5 + 4);
    EXPECT_EQ(b.Changed, 1);
    b.InsertBytes(Bytes("--").data(), 2, 2);
    EXPECT_EQ(Content(b), "he--llo");
    b.DeleteBytes(2, 2);
    EXPECT_EQ(Content(b), "hello");
    b.DeleteBytes(0, 4);
    EXPECT_EQ(Content(b), "o");
    EXPECT_LT(b.Capacity(), 13);
    b.DeleteBytes(5, 1); // past the end: nothing
    EXPECT_EQ(Content(b), "o");
    b.SetCapacity(0);
    EXPECT_EQ(b.LastIndex, -1);
}

// ------------------------------------------------------------ document

TEST_F(DB, PagesAndTheCurrentPage)
{
    TDB db(Ctx);
    EXPECT_EQ(db.Current, nullptr);
    EXPECT_FALSE(db.Modified());
    db.AddPage(0);
    db.AddPage(1);
    db.AddPage(2);
    EXPECT_EQ(db.LastIndex(), 2);
    db.SelectTab(1);
    EXPECT_EQ(db.Current, db.Page(1));
    db.SelectTab(9);
    EXPECT_EQ(db.Current, db.Page(1));
    db.SelectIndex(-1);
    EXPECT_EQ(db.Current, nullptr);
    EXPECT_FALSE(db.Modified());

    db.SelectIndex(2);
    db.DeletePage(0); // another page: the current one stays
    EXPECT_EQ(db.Current, db.Page(1));
    db.DeletePage(1); // the current page
    EXPECT_EQ(db.Current, nullptr);
    db.DeletePage(5);
    EXPECT_EQ(db.LastIndex(), 0);
}

TEST_F(DB, ModifiedClearsTheCompiledMarkAndStatus)
{
    TDB db(Ctx);
    db.SetModified(true); // no page: nothing
    EXPECT_TRUE(UI.StatusTexts.empty());
    db.AddPage(0);
    db.Compiled = 1;
    db.SetModified(true);
    EXPECT_TRUE(db.Modified());
    EXPECT_TRUE(db.AnyModified());
    EXPECT_EQ(db.Compiled, 0);
    ASSERT_EQ(UI.StatusTexts.size(), 1u);
    EXPECT_EQ(UI.StatusTexts[0], "");
    db.Compiled = 1;
    db.SetModified(false);
    EXPECT_EQ(db.Compiled, 1);
    EXPECT_FALSE(db.AnyModified());
}

TEST_F(DB, DeleteTabRenumbersTheTabsAbove)
{
    TDB db(Ctx);
    for (int t = 0; t < 4; ++t)
        db.AddPage(t);
    db.Page(3)->TabIndex = -1; // a page the compiler brought in
    db.DeleteTab(1);
    ASSERT_EQ(db.LastIndex(), 2);
    EXPECT_EQ(db.Page(0)->TabIndex, 0);
    EXPECT_EQ(db.Page(1)->TabIndex, 1);
    EXPECT_EQ(db.Page(2)->TabIndex, -1);
    db.Clear();
    EXPECT_EQ(db.LastIndex(), -1);
    EXPECT_EQ(db.Current, nullptr);
}
