// The object painter against a recording canvas: every object type, its
// markers and arrows, drawn at the pixel positions that follow from the
// grid (cell 18 x 18 pixels, "X" 7 pixels wide in the 9-point grid font).
#include "editor/_WObj.h"

#include "editor/_WPage.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingCanvas.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Puts one record of a small page under the painter, draws it on a recording canvas and compares
// the recorded calls, in order, with strings worked out from the grid. Obj walks the records of
// Page, and Painter draws the record Obj stands on with the cell size, colours and limits held in
// Geometry. Draw does this round for one record; the later tests first change Geometry, the view
// origin or a callback, or call the painter's single drawing methods directly. A member used in
// another's initialiser has to be declared before it.
class WObjTest : public ::testing::Test {
protected:
    WObjTest()
    {
        // Sets the 18-pixel cell, the 25 visible rows and the 9-point grid font. The text widths
        // in the expected strings rest on that font at 7 pixels a character.
        Geometry.SetSize(640, 480, Canvas);
        Painter.Canvas = &Canvas;
        // The painter holds a pointer to Obj, so moving Obj in Draw is enough to choose what
        // DrawObject paints.
        Painter.Obj = &Obj;
    }

    // Draws record number index (0-based) of the page with the colour and
    // marker style given, and returns what reached the canvas.
    std::vector<std::string> Draw(std::string_view lines, int index, TColor color = clBlack, std::uint8_t style = 0)
    {
        Page.Set(lines);
        // Obj outlives a single call and a test may call Draw several times with different pages,
        // so its position is set back by hand before the first record is read.
        Obj.Pos = 0;
        Obj.Row = 0;
        Obj.Column = 0;
        Obj.Read();
        // An index past the last record fails here, at the step that could not be made, and not
        // only later as a puzzling list of drawing calls.
        for (int i = 0; i < index; ++i)
            EXPECT_TRUE(Obj.Next());
        Painter.Color = color;
        Painter.MarkerStyle = style;
        // Cleared just before drawing, so the returned list holds this record's calls alone even
        // when the test has drawn something earlier.
        Canvas.Clear();
        Painter.DrawObject();
        return Canvas.Draws();
    }

    TTestPage Page;
    TMemorySettings Settings;
    // The settings store is empty when the geometry loads from it, so the default colours apply:
    // fuchsia for the stop point, blue for the execution point and red for the execution point
    // with an error.
    TWPage Geometry{Settings};
    TRecordingCanvas Canvas{640, 480};
    TWObj Painter{Geometry, &Page.Current};
    T_PObj Obj{&Page.Current};
};

// The hexagon of a condition at (10, 3) whose text is 2 cells wide, in a
// pen of the colour given.
std::string Hexagon(const std::string& pen = "clBlack")
{
    // The 21 pixels of "A=0" round up to 2 cells, and the box reaches that far to each side of the
    // centre: 180 - 36 = 144 and 180 + 36 = 216. The top and bottom edges stop half a cell short,
    // at 153 and 207. The first point is repeated to close the outline.
    return "Polyline((153, 54), (207, 54), (216, 58), (216, 67), (207, 71), (153, 71), (144, 67), (144, 58), "
           "(153, 54)) pen(" +
        pen + ", 1)";
}

// The tick for text that starts at 170: its right end lies 2 pixels left of the text. The pen is
// left out because the same points are drawn in white for an execution point and in fuchsia for a
// stop point.
const std::string Tick168 = "Polyline((168, 58), (162, 68), (159, 63))";

struct TDrawCase {
    const char* Name;
    const char* Lines;
    // Counted from 0, so in a page that opens with a vertex, 1 is the first object below it.
    int Index;
    // Handed to the painter as it is. The disabled cases therefore give silver themselves, beside
    // the flag 0x40 in Lines.
    TColor Color;
    // Carries the execution point styles only. A stop point comes from the flag 0x80 in the
    // record, which is why FieldStopPoint has style 0 and still expects a tick.
    std::uint8_t Style;
    // In drawing order, which matters where calls overlap: the box of an execution point must come
    // before the ticks that lie on it.
    std::vector<std::string> Expected;
};

// Adds the table's parameter to the fixture, so the cases share Draw with the plain tests further
// down.
class WObjDrawTest : public WObjTest, public ::testing::WithParamInterface<TDrawCase> {};

TEST_P(WObjDrawTest, DrawsAtTheGridsCoordinates)
{
    const TDrawCase& c = GetParam();
    // The match is exact in number and order, so an additional call to the canvas fails a case
    // just as a wrong coordinate does.
    EXPECT_THAT(Draw(c.Lines, c.Index, c.Color, c.Style), ElementsAreArray(c.Expected));
}

// A cell is 18 pixels and the first object lies one row below its vertex, so V 10 2 puts it at x0
// = 180, y0 = 54. A path lists moves in cells, across and down in turn: 5,2 ends at 180 + 90 = 270
// in row 5, whose middle is 99. The target text starts 4 pixels right of the end, here 274. On the
// left it ends 4 pixels before it: after path -5, "L1" starts at 90 - 4 - 14 = 72.
const TDrawCase DrawCases[] = {
    // Fields: the text centred on the cell's left edge (x0 = 180, y0 = 54).
    {"Field", "V 10 2\nF \"NOP\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"NOP\") font(clBlack) brush(clWhite)"}},
    {"FieldMacroBold", "V 10 2\nF \"NOP\" flags=0x20", 1, clBlack, 0,
        {"TextOut(170, 54, \"NOP\") font(clBlack, bold) brush(clWhite)"}},
    {"FieldDisabledColour", "V 10 2\nF \"NOP\" flags=0x40", 1, clSilver, 0,
        {"TextOut(170, 54, \"NOP\") font(clSilver) brush(clWhite)"}},
    {"FieldSelectedColour", "V 10 2\nF \"NOP\"", 1, clRed, 0,
        {"TextOut(170, 54, \"NOP\") font(clRed) brush(clWhite)"}},
    {"FieldStopPoint", "V 10 2\nF \"NOP\" flags=0x80", 1, clBlack, 0,
        {"TextOut(170, 54, \"NOP\") font(clBlack) brush(clWhite)", Tick168 + " pen(clFuchsia, 2)"}},
    {"FieldExecutionPoint", "V 10 2\nF \"NOP\"", 1, clBlack, msExePoint,
        {"TextOut(170, 54, \"NOP\") font(clBlack) brush(clWhite)", "FillRect(157, 56, 170, 70) brush(clBlue)",
            Tick168 + " pen(clWhite, 2)"}},
    {"FieldStopAndExecutionPoint", "V 10 2\nF \"NOP\" flags=0x80", 1, clBlack, msExePoint,
        {"TextOut(170, 54, \"NOP\") font(clBlack) brush(clWhite)", "FillRect(157, 56, 170, 70) brush(clBlue)",
            Tick168 + " pen(clWhite, 2)", Tick168 + " pen(clFuchsia, 2)"}},
    {"FieldErrorExecutionPoint", "V 10 2\nF \"NOP\" flags=0x80", 1, clBlack, msErrorExePoint,
        {"TextOut(170, 54, \"NOP\") font(clBlack) brush(clWhite)", "FillRect(157, 56, 170, 70) brush(clRed)",
            Tick168 + " pen(clWhite, 2)", Tick168 + " pen(clFuchsia, 2)"}},
    // The previous execution point's box is painted white; the stop point
    // stays.
    {"FieldPreviousExecutionPoint", "V 10 2\nF \"NOP\" flags=0x80", 1, clBlack, msPrevExePoint,
        {"TextOut(170, 54, \"NOP\") font(clBlack) brush(clWhite)", "FillRect(157, 56, 170, 70) brush(clWhite)",
            Tick168 + " pen(clWhite, 2)", Tick168 + " pen(clFuchsia, 2)"}},

    // Conditions: text "A=0" is 2 cells wide; the target text at the path's
    // end, on the side of the direction.
    {"StraightCondition", "V 10 2\nC \"A=0\" to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(220, 54, \"L1\") font(clBlack) brush(clWhite)", Hexagon()}},
    {"StraightConditionLeft", "V 10 2\nC \"A=0\" dir=-1 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(126, 54, \"L1\") font(clBlack) brush(clWhite)", Hexagon()}},
    // A first move no longer than the text's width draws no line.
    {"ConditionFirstMoveWithinBox", "V 10 2\nC \"A=0\" path=2 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(220, 54, \"L1\") font(clBlack) brush(clWhite)", Hexagon()}},
    {"ConditionArrowRight", "V 10 2\nC \"A=0\" path=3 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(238, 54, \"L1\") font(clBlack) brush(clWhite)", Hexagon(),
            "Polyline((216, 63), (234, 63)) pen(clBlack, 1)",
            "Polyline((225, 60), (234, 63), (225, 66)) pen(clBlack, 1)"}},
    {"ConditionArrowLeft", "V 10 2\nC \"A=0\" path=-5 dir=-1 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(72, 54, \"L1\") font(clBlack) brush(clWhite)", Hexagon(),
            "Polyline((144, 63), (90, 63)) pen(clBlack, 1)",
            "Polyline((99, 60), (90, 63), (99, 66)) pen(clBlack, 1)"}},
    // A bent arrow: its corner is cut a third of a row before and after.
    {"ConditionArrowDown", "V 10 2\nC \"A=0\" path=5,2 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(274, 90, \"L1\") font(clBlack) brush(clWhite)", Hexagon(),
            "Polyline((216, 63), (264, 63), (270, 69), (270, 99)) pen(clBlack, 1)",
            "Polyline((267, 90), (270, 99), (273, 90)) pen(clBlack, 1)"}},
    {"ConditionArrowUpThenLeft", "V 10 2\nC \"A=0\" path=4,-2,-1 dir=-1 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)",
            "TextOut(216, 18, \"L1\") font(clBlack) brush(clWhite)", Hexagon(),
            "Polyline((216, 63), (246, 63), (252, 57), (252, 33), (246, 27), (234, 27)) pen(clBlack, 1)",
            "Polyline((243, 24), (234, 27), (243, 30)) pen(clBlack, 1)"}},
    {"ConditionLongBranchPennant", "V 10 2\nC \"A=0\" flags=0x30 to=\"L1\"", 1, clBlack, 0,
        {"TextOut(170, 54, \"A=0\") font(clBlack, bold) brush(clWhite)",
            "TextOut(220, 54, \"L1\") font(clBlack) brush(clWhite)",
            "Polyline((220, 54), (229, 57), (220, 60), (220, 54)) pen(clBlack, 1)", Hexagon()}},
    {"ConditionSelected", "V 10 2\nC \"A=0\" to=\"L1\"", 1, clRed, 0,
        {"TextOut(170, 54, \"A=0\") font(clRed) brush(clWhite)",
            "TextOut(220, 54, \"L1\") font(clRed) brush(clWhite)", Hexagon("clRed")}},
    {"ConditionStopPointExecutionPoint", "V 10 2\nC \"A=0\" flags=0x80 to=\"L1\"", 1, clBlack, msExePoint,
        {"TextOut(170, 54, \"A=0\") font(clBlack) brush(clWhite)", "FillRect(157, 56, 170, 70) brush(clBlue)",
            Tick168 + " pen(clWhite, 2)", Tick168 + " pen(clFuchsia, 2)",
            "TextOut(220, 54, \"L1\") font(clBlack) brush(clWhite)", Hexagon()}},
    // A longer text widens the box: "SREG.Z = 1" (10 characters) is 4 cells.
    {"ConditionWideText", "V 10 2\nC \"SREG.Z = 1\" to=\"L1\"", 1, clBlack, 0,
        {"TextOut(145, 54, \"SREG.Z = 1\") font(clBlack) brush(clWhite)",
            "TextOut(256, 54, \"L1\") font(clBlack) brush(clWhite)",
            "Polyline((117, 54), (243, 54), (252, 58), (252, 67), (243, 71), (117, 71), (108, 67), (108, 58), "
            "(117, 54)) pen(clBlack, 1)"}},

    // Jump vectors: the stub, then the path from the row's middle.
    {"JumpPath", "V 10 2\nJ path=3,2 to=\"L2\"", 1, clBlack, 0,
        {"Polyline((180, 54), (180, 57), (186, 63), (228, 63), (234, 69), (234, 99)) pen(clBlack, 1)",
            "Polyline((231, 90), (234, 99), (237, 90)) pen(clBlack, 1)",
            "TextOut(238, 90, \"L2\") font(clBlack) brush(clWhite)"}},
    {"JumpWithoutPath", "V 10 2\nJ to=\"X\"", 1, clBlack, 0,
        {"Polyline((180, 54), (180, 57)) pen(clBlack, 1)", "Polyline((177, 54), (180, 63), (183, 54)) pen(clBlack, 1)",
            "TextOut(184, 54, \"X\") font(clBlack) brush(clWhite)"}},
    {"JumpStopPoint", "V 10 2\nJ to=\"X\" flags=0x80", 1, clBlack, 0,
        {"Polyline((174, 58), (168, 68), (165, 63)) pen(clFuchsia, 2)",
            "Polyline((180, 54), (180, 57)) pen(clBlack, 1)", "Polyline((177, 54), (180, 63), (183, 54)) pen(clBlack, 1)",
            "TextOut(184, 54, \"X\") font(clBlack) brush(clWhite)"}},
    {"JumpStopPointLeft", "V 10 2\nJ path=-2 dir=-1 to=\"X\" flags=0x80", 1, clBlack, 0,
        {"Polyline((194, 58), (188, 68), (185, 63)) pen(clFuchsia, 2)",
            "Polyline((180, 54), (180, 57), (174, 63), (144, 63)) pen(clBlack, 1)",
            "Polyline((153, 60), (144, 63), (153, 66)) pen(clBlack, 1)",
            "TextOut(133, 54, \"X\") font(clBlack) brush(clWhite)"}},
    {"JumpUp", "V 10 2\nJ path=0,-1 to=\"X\"", 1, clBlack, 0,
        {"Polyline((180, 54), (180, 57), (180, 63), (180, 63), (180, 57), (180, 45)) pen(clBlack, 1)",
            "Polyline((177, 54), (180, 45), (183, 54)) pen(clBlack, 1)",
            "TextOut(184, 36, \"X\") font(clBlack) brush(clWhite)"}},

    // Labels: the line through the cell, the text on its side.
    {"Label", "V 10 2\nL \"Loop\"", 1, clBlack, 0,
        {"Line((180, 55), (180, 73)) pen(clBlack, 1)", "TextOut(184, 54, \"Loop\") font(clBlack) brush(clWhite)"}},
    {"LabelLeftStopPoint", "V 10 2\nL \"Loop\" dir=-1 flags=0x80", 1, clBlack, 0,
        {"Line((180, 55), (180, 73)) pen(clBlack, 1)", "TextOut(148, 54, \"Loop\") font(clBlack) brush(clWhite)",
            "Polyline((146, 58), (140, 68), (137, 63)) pen(clFuchsia, 2)"}},
    {"LabelInterruptBold", "V 10 2\nL \"Loop\" flags=0x20", 1, clBlack, 0,
        {"Line((180, 55), (180, 73)) pen(clBlack, 1)",
            "TextOut(184, 54, \"Loop\") font(clBlack, bold) brush(clWhite)"}},

    // Vertices: the marker left of the chain, the stub down, the name.
    {"Vertex", "V 10 2 \"Start\"", 0, clBlack, 0,
        {"Line((180, 45), (180, 54)) pen(clBlack, 1)", "TextOut(184, 36, \"Start\") font(clBlack) brush(clWhite)"}},
    {"VertexStopPoint", "V 10 2 \"Start\" flags=0x80", 0, clBlack, 0,
        {"Polyline((174, 40), (168, 50), (165, 45)) pen(clFuchsia, 2)", "Line((180, 45), (180, 54)) pen(clBlack, 1)",
            "TextOut(184, 36, \"Start\") font(clBlack) brush(clWhite)"}},
    {"VertexLeftExecutionPoint", "V 10 2 \"Start\" dir=-1", 0, clBlack, msExePoint,
        {"FillRect(183, 38, 196, 52) brush(clBlue)", "Polyline((194, 40), (188, 50), (185, 45)) pen(clWhite, 2)",
            "Line((180, 45), (180, 54)) pen(clBlack, 1)", "TextOut(141, 36, \"Start\") font(clBlack) brush(clWhite)"}},

    // Setters: a silver box of six cells with a grey shadow, the name bold.
    {"Setter", "V 10 2\nS kind=99", 1, clBlack, 0,
        {"FillRect(126, 54, 234, 72) brush(clSilver)", "Polyline((234, 54), (234, 71), (126, 71)) pen(clGray, 1)",
            "TextOut(156, 54, \"Unknown\") font(clBlack, bold) brush(clSilver)"}},
    {"SetterStopPoint", "V 10 2\nS kind=99 flags=0x80", 1, clBlack, 0,
        {"FillRect(126, 54, 234, 72) brush(clSilver)", "Polyline((234, 54), (234, 71), (126, 71)) pen(clGray, 1)",
            "Polyline((124, 58), (118, 68), (115, 63)) pen(clFuchsia, 2)",
            "TextOut(156, 54, \"Unknown\") font(clBlack, bold) brush(clSilver)"}},
    {"SetterDisabled", "V 10 2\nS kind=99 flags=0x40", 1, clSilver, 0,
        {"FillRect(126, 54, 234, 72) brush(clSilver)", "Polyline((234, 54), (234, 71), (126, 71)) pen(clGray, 1)",
            "TextOut(156, 54, \"Unknown\") font(clSilver, bold) brush(clSilver)"}},

    // Text blocks: at column 0, a dotted line above the head and below the
    // block's last line.
    {"TextHead", "Y 5 \"#define A\"\nT \"B\"", 0, clBlack, 0,
        {"TextOut(4, 90, \"#define A\") font(clBlack) brush(clWhite)", "Line((0, 90), (640, 90)) pen(clGray, 1, dot)"}},
    {"TextLastLine", "Y 5 \"#define A\"\nT \"B\"\nV 10 8", 1, clBlack, 0,
        {"TextOut(4, 108, \"B\") font(clBlack) brush(clWhite)", "Line((0, 126), (640, 126)) pen(clGray, 1, dot)"}},
    {"TextHeadAlone", "Y 5 \"Дата\"", 0, clBlack, 0,
        {"TextOut(4, 90, \"Дата\") font(clBlack) brush(clWhite)", "Line((0, 90), (640, 90)) pen(clGray, 1, dot)",
            "Line((0, 108), (640, 108)) pen(clGray, 1, dot)"}},
};

INSTANTIATE_TEST_SUITE_P(Objects, WObjDrawTest, ::testing::ValuesIn(DrawCases),
    [](const ::testing::TestParamInfo<TDrawCase>& info) { return std::string(info.param.Name); });

TEST_F(WObjTest, SetterNameComesFromTheSetterDialog)
{
    // With no callback set, the table's setters show "Unknown"; here the kind stored in the record
    // is passed on and the returned text is drawn.
    Painter.GetSetterName = [](std::uint16_t kind) { return kind == 3 ? std::string("Timer0") : std::string("?"); };
    const auto draws = Draw("V 10 2\nS kind=3", 1);
    // An assertion that stops the test, because the next line reads the third call by index. The
    // first two calls are the box and its shadow.
    ASSERT_EQ(draws.size(), 3u);
    // "Timer0" is 42 pixels wide and centred on 180, which gives 180 - 21 = 159.
    EXPECT_EQ(draws[2], "TextOut(159, 54, \"Timer0\") font(clBlack, bold) brush(clSilver)");
}

TEST_F(WObjTest, ConditionsAndJumpsRaiseTheHighestRowUsed)
{
    // Starts from 0 so that any rise comes from the draws below.
    Geometry.MaxRow = 0;
    Draw("V 10 2\nC \"A=0\" path=5,2 to=\"L1\"", 1);
    // The condition stands in row 3 and its path goes down 2, so the row reached is 5, not the row
    // of the object itself.
    EXPECT_EQ(Geometry.MaxRow, 5);
    Draw("V 10 2\nJ path=1,7 to=\"L1\"", 1);
    // Row 3 plus 7 down gives 10.
    EXPECT_EQ(Geometry.MaxRow, 10);
    // Other objects leave it to the painting pass.
    Draw("V 10 20\nF \"NOP\"", 1);
    // The field is in row 21, well past 10, and still does not raise the value.
    EXPECT_EQ(Geometry.MaxRow, 10);
}

TEST_F(WObjTest, TheViewOriginShiftsEverything)
{
    Page.Page.Algorithm.ViewColumn = 2;
    Page.Page.Algorithm.ViewRow = 1;
    // Two columns and one row are taken off the usual position: 170 - 36 = 134 and 54 - 18 = 36.
    EXPECT_THAT(Draw("V 10 2\nF \"NOP\"", 1),
        ElementsAreArray({"TextOut(134, 36, \"NOP\") font(clBlack) brush(clWhite)"}));
}

TEST_F(WObjTest, ObjectsAboveTheViewAreSkipped)
{
    // The objects below stand in row 3, one above the first visible row.
    Page.Page.Algorithm.ViewRow = 4;
    EXPECT_THAT(Draw("V 10 2\nF \"NOP\"", 1), IsEmpty());
    // A condition whose path reaches into the view is drawn.
    const auto draws = Draw("V 10 2\nC \"A=0\" path=5,2 to=\"L1\"", 1);
    // Guards the access to the first element on the next line.
    ASSERT_FALSE(draws.empty());
    // The condition's own text is drawn above the canvas, at (3 - 4) * 18 = -18. The path going
    // down to row 5 is what keeps the object from being skipped.
    EXPECT_EQ(draws[0], "TextOut(170, -18, \"A=0\") font(clBlack) brush(clWhite)");
}

TEST_F(WObjTest, ObjectsFarBelowTheClipRectangleAreSkipped)
{
    // 25 visible rows: a top row r is drawn while (r - 26) * 18 <= 480.
    ASSERT_EQ(Geometry.VisibleRows, 25);
    // The first field is in row 52, the last one allowed: (52 - 26) * 18 = 468. It is drawn
    // although its y of 936 is far below the canvas.
    EXPECT_THAT(Draw("V 10 51\nF \"NOP\"\nF \"NOP\"", 1), ElementsAreArray({"TextOut(170, 936, \"NOP\") font(clBlack) brush(clWhite)"}));
    // The second field is in row 53, and (53 - 26) * 18 = 486 is past 480.
    EXPECT_THAT(Draw("V 10 51\nF \"NOP\"\nF \"NOP\"", 2), IsEmpty());
    // For a condition the top of its path counts.
    EXPECT_FALSE(Draw("V 10 60\nC \"A=0\" path=3,-9 to=\"L1\"", 1).empty());
    // The condition is in row 61. Going up 9 reaches row 52 and is drawn; going up 8 reaches only
    // row 53 and is not.
    EXPECT_THAT(Draw("V 10 60\nC \"A=0\" path=3,-8 to=\"L1\"", 1), IsEmpty());
}

TEST_F(WObjTest, MarkersOnlyNearTheClipRectangle)
{
    struct TCase {
        int X, Y;
        bool Drawn;
    };
    // The cases come in pairs on either side of a limit. On this canvas x may run from 0 to 660,
    // and y from -18, one row above the top, to 480, with the limits themselves included.
    const TCase cases[] = {
        {0, 0, true}, {-1, 0, false}, {660, 0, true}, {661, 0, false},
        {10, -18, true}, {10, -19, false}, {10, 480, true}, {10, 481, false},
    };
    for (const TCase& c : cases) {
        Canvas.Clear();
        Painter.DrawMarker(c.X, c.Y, msStopPoint);
        // A stop point by itself is a single tick, hence one call when the marker is drawn.
        EXPECT_EQ(Canvas.Draws().size(), c.Drawn ? 1u : 0u) << c.X << ", " << c.Y;
    }
    // Style 2 alone (no stop point) draws nothing.
    Canvas.Clear();
    Painter.DrawMarker(10, 10, TWObj::MarkerKind(0));
    EXPECT_THAT(Canvas.Draws(), IsEmpty());
}

TEST_F(WObjTest, MarkerKindFromTheStopPointBit)
{
    // The result is 2, with 1 added when the stop point bit is set. Other flags do not affect it,
    // so a disabled macro object still gives 2.
    EXPECT_EQ(TWObj::MarkerKind(0), 2);
    EXPECT_EQ(TWObj::MarkerKind(ofBreakPoint), 3);
    EXPECT_EQ(TWObj::MarkerKind(ofDisabled | ofMacro), 2);
    EXPECT_EQ(TWObj::MarkerKind(ofBreakPoint | ofDisabled), 3);
}

TEST_F(WObjTest, MarkerUsesTheGeometryAndTheColours)
{
    // The printer's scaled grid: pens and offsets follow the cell size.
    Geometry.CellWidth = 75;
    // Both cell sizes are set directly, without SetSize, so the font and the visible counts stay
    // those of the screen grid.
    Geometry.RowHeight = 75;
    Geometry.ExePointColor = RGBColor(1, 2, 3);
    Geometry.BreakPointColor = RGBColor(4, 5, 6);
    // Both bits together show the full order: the box, the white tick of the execution point, then
    // the stop point's tick on the same points, covering the white one.
    Painter.DrawMarker(100, 0, msStopPoint | msExePoint);
    // Going from 18 to 75 pixels a cell widens the pen from 2 to 8 and the tick's step to its
    // lowest point from 6 to 25. The colours print with red in the lowest byte, so RGBColor(1, 2,
    // 3) reads $00030201.
    EXPECT_THAT(Canvas.Draws(), ElementsAreArray({
                                    "FillRect(55, 10, 108, 65) brush($00030201)",
                                    "Polyline((100, 18), (75, 57), (63, 37)) pen(clWhite, 8)",
                                    "Polyline((100, 18), (75, 57), (63, 37)) pen($00060504, 8)",
                                }));
}

TEST_F(WObjTest, SeparatorsOnlyWhenTheRowStartsInsideTheClipRectangle)
{
    // The arguments are the row, the record's own type and the type of the record after it, 0
    // standing for none. A head with nothing after it gets a line above and one below. The lower
    // one would be at 486, but only the row's start at 468 is tested against the clip rectangle.
    Painter.DrawSeparator(26, 'Y', 0); // y0 = 468
    EXPECT_EQ(Canvas.Draws().size(), 2u);
    Canvas.Clear();
    Painter.DrawSeparator(27, 'Y', 0); // y0 = 486
    EXPECT_THAT(Canvas.Draws(), IsEmpty());
    // A line inside the block draws nothing, and the pen is solid again.
    Painter.DrawSeparator(3, 'T', 'T');
    EXPECT_THAT(Canvas.Draws(), IsEmpty());
    // Checked after the dotted lines of the first call, so a dotted pen left behind would show up
    // here.
    EXPECT_EQ(Canvas.Pen().Style, TPenStyle::psSolid);
}

TEST_F(WObjTest, DrawTextAlignments)
{
    struct TCase {
        int Alignment;
        int X;
    };
    // "Start" is 35 pixels wide; the cell's left edge is at 180.
    for (const TCase c : {TCase{0, 163}, TCase{1, 184}, TCase{-1, 141}}) {
        Canvas.Clear();
        Painter.DrawText(10, 0, false, clWhite, clBlack, 0, "Start", c.Alignment);
        // Centred, the text starts at 180 - 17 = 163, as half of 35 is rounded down. To the right
        // it keeps a gap of 4, giving 184, and to the left it ends 4 short: 180 - 4 - 35 = 141.
        EXPECT_THAT(Canvas.Draws(), ElementsAreArray({"TextOut(" + std::to_string(c.X) +
                                        ", 0, \"Start\") font(clBlack) brush(clWhite)"}));
    }
}

} // namespace
