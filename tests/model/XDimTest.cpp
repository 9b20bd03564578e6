/*
 * Pins down the capacity steps of a growing array, the extraction of single bytes from a 64-bit
 * value and the padding of string lists to a common length. Each test builds its own objects, so
 * no state passes between tests and their order does not matter.
 */
#include "model/_Arithmetic.h"
#include "model/_FStringList.h"
#include "model/_XDim.h"

#include <gtest/gtest.h>

TEST(XDim, GrowsAndShrinksByWholeSteps)
{
    TXDim<int> a(4);
    EXPECT_EQ(a.Capacity(), 4);
    for (int i = 0; i < 9; ++i)
        a.Add(i);
    EXPECT_EQ(a.GetCount(), 9);
    // Nine items in steps of 4 need three steps, 3 * 4 = 12.
    EXPECT_EQ(a.Capacity(), 12);
    EXPECT_EQ(a.LastIndex(), 8);
    a.Delete(0);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[7], 8);
    EXPECT_EQ(a.Capacity(), 8); // a whole step is free again
    // Indexes -1 and GetCount() lie just outside the valid range, and both calls must leave the 8
    // items alone.
    a.Delete(-1);
    a.Delete(a.GetCount());
    EXPECT_EQ(a.GetCount(), 8);
}

TEST(XDim, AddAfterTheLastDeleteFreedTheBlock)
{
    TXDim<int> a(16);
    a.Add(7);
    a.Delete(0);
    EXPECT_EQ(a.GetBlocks(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.LastIndex(), -1);
    a.Add(8);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a[0], 8);
    EXPECT_EQ(a.Capacity(), 16);
}

TEST(XDim, SetCountGrowsByOneStepAtCapacity)
{
    TXDim<int> a(2);
    a.SetCount(2);
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.Capacity(), 4);
    a.SetCount(0);
    EXPECT_EQ(a.LastIndex(), -1);
}

TEST(Arithmetic, ByteOf)
{
    EXPECT_EQ(TArithmetic::ByteOf(0, -1), 255);
    // Index 7 is the most significant byte and index 0 the least.
    EXPECT_EQ(TArithmetic::ByteOf(7, 0x1234567890ABCDEFLL), 0x12);
    EXPECT_EQ(TArithmetic::ByteOf(0, 0x1234567890ABCDEFLL), 0xEF);
    EXPECT_EQ(TArithmetic::ByteOf(3, 0x1234567890ABCDEFLL), 0x90);
    EXPECT_EQ(TArithmetic::ByteOf(7, INT64_MIN), 0x80);
}

TEST(FStringList, UpLength)
{
    TFStringList empty;
    empty.UpLength(true);
    EXPECT_TRUE(empty.empty());

    TFStringList same{"ab", "cd"};
    same.UpLength(false);
    EXPECT_EQ(same, (TFStringList{"ab", "cd"}));

    TFStringList left{"a", "abc", ""};
    left.UpLength(true);
    EXPECT_EQ(left, (TFStringList{"a  ", "abc", "   "}));

    TFStringList right{"a", "abc"};
    right.UpLength(false);
    EXPECT_EQ(right, (TFStringList{"  a", "abc"}));
}
