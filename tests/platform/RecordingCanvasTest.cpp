// The recording canvas: what the painters' tests compare against.
#include "platform/RecordingCanvas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

TEST(RecordingCanvas, RecordsCallsAndDrawsWithTheirState)
{
    TRecordingCanvas c;
    c.SetPen({clRed, 2, TPenStyle::psDot, TPenMode::pmXor});
    c.MoveTo(1, 2);
    c.LineTo(3, 4);
    c.SetBrushColor(clSilver);
    c.FillRect({0, 0, 18, 18});
    c.SetBrushStyle(TBrushStyle::bsClear);
    c.SetFont({"Courier", 12, fsBold | fsItalic, RGBColor(1, 2, 3)});
    c.TextOut(5, 6, "\xC0"); // Windows-1251 А
    c.Polygon({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_THAT(c.Calls, ElementsAre("SetPen(clRed, 2, dot, xor)", "MoveTo(1, 2)", "LineTo(3, 4)",
                             "SetBrush(clSilver, solid)", "FillRect(0, 0, 18, 18)", "SetBrush(clSilver, clear)",
                             "SetFont(\"Courier\", 12, bold+italic, $00030201)", "TextOut(5, 6, \"А\")",
                             "Polygon((0, 0), (1, 1), (2, 0))"));
    EXPECT_THAT(c.Draws(), ElementsAre("Line((1, 2), (3, 4)) pen(clRed, 2, dot, xor)",
                               "FillRect(0, 0, 18, 18) brush(clSilver)",
                               "TextOut(5, 6, \"А\") font($00030201, bold+italic, \"Courier\" 12) brush(clear)",
                               "Polygon((0, 0), (1, 1), (2, 0)) pen(clRed, 2, dot, xor) brush(clear)"));
    EXPECT_EQ(c.PenPos(), (TPoint{3, 4}));
    c.Clear();
    EXPECT_TRUE(c.Calls.empty());
    EXPECT_TRUE(c.Draws().empty());
    EXPECT_EQ(c.Pen().Color, clRed); // the state stays
}

TEST(RecordingCanvas, TextExtentsFromTheGridFont)
{
    TRecordingCanvas c;
    EXPECT_EQ(c.TextExtent("X"), (TSize{7, 14}));        // 9 points at 96 pixels per inch: 12 pixels
    EXPECT_EQ(c.TextExtent("\xC0\xC1\xC2"), (TSize{21, 14})); // one byte, one character
    EXPECT_EQ(c.TextExtent(""), (TSize{0, 14}));
    c.SetFontStyle(fsBold);
    EXPECT_EQ(c.TextWidth("XX"), 14);
    c.SetFontSize(8); // 11 pixels
    EXPECT_EQ(c.TextExtent("X"), (TSize{7, 12}));

    // A printer's resolution: 9 points at 600 pixels per inch are 75 pixels.
    TRecordingCanvas printer(4800, 6600, 600);
    EXPECT_EQ(printer.TextExtent("XXXX").cx, 4 * 45);
}

TEST(RecordingCanvas, ClipRectStaysOnTheSurface)
{
    TRecordingCanvas c(100, 50);
    EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 100, 50}));
    c.SetClipRect({-5, 10, 200, 40});
    EXPECT_EQ(c.ClipRect(), (TRect{0, 10, 100, 40}));
    c.SetClipRect({200, 60, 300, 70});
    EXPECT_EQ(c.ClipRect().Width(), 0);
    c.ResetClipRect();
    EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 100, 50}));
}

TEST(Canvas, PointsToPixelsRoundsAsMulDiv)
{
    EXPECT_EQ(PointsToPixels(9, 96), 12);
    EXPECT_EQ(PointsToPixels(8, 96), 11); // 10.67
    EXPECT_EQ(PointsToPixels(10, 96), 13); // 13.33
    EXPECT_EQ(PointsToPixels(9, 600), 75);
    EXPECT_EQ(PointsToPixels(-9, 96), -12);
}

} // namespace
