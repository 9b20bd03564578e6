// The paint box and a page drawn by the object painter on the screen back
// end: colours checked at the cells the grid gives (18 x 18 pixels, "X" 7
// pixels wide), and the picture kept as artefacts/PaintBoxTest.png in the
// build folder for a look.
#include "support/qt/QtTestApp.h"
#include "support/qt/Pixels.h"
#include "editor/qt/PageImage.h"
#include "editor/qt/PaintBox.h"

#include "platform/MemorySettings.h"
#include "support/PageBuilder.h"

#include <QApplication>
#include <QDir>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>

namespace {

// A text block at the top, then a chain at column 3 from row 3 and a second
// chain at column 22.
const char* const FixturePage = R"(
Y 0 "Declarations"
T "#define X 1"
V 3 3 "Start" flags=0x80
F "NOP"
F "r16 -> PORTB" flags=0x40
C "A=0" path=6,3 to="Loop" flags=0x80
S kind=1
J path=4,2 to="Start"
V 22 3 "Other"
C "B=1" flags=0x30 to="X"
F "Selected"
L "Loop"
)";

class PaintBoxTest : public ::testing::Test {
protected:
    PaintBoxTest() { EnsureApp(); }

    TTestPage Page{FixturePage};
    TMemorySettings Settings;
    TWPage Geometry{Settings};
    TWObj Painter{Geometry, &Page.Current};
};

TEST_F(PaintBoxTest, APageDrawnOnTheScreenBackEnd)
{
    // Markers and colours as the painting pass would set them.
    const TPreparePaint prepare = [this](TWObj& p, const T_PObj& r) {
        p.Color = (r.Flags() & ofDisabled) ? Geometry.DisabledColor : Geometry.AlgorithmColor;
        p.MarkerStyle = 0;
        if (r.Text == "NOP")
            p.MarkerStyle = msExePoint;
        if (r.ObjType == 'C' && r.Text == "A=0")
            p.MarkerStyle = msErrorExePoint;
        if (r.Text == "Selected")
            p.Color = Geometry.SelectedColor;
    };
    const QImage image = RenderPageImage(Painter, Geometry, &Page.Current, QSize(640, 480), prepare);
    ASSERT_EQ(image.size(), QSize(640, 480));
    const QString file = ArtefactPath(QStringLiteral("PaintBoxTest.png"));
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    EXPECT_EQ(Geometry.MaxRow, 10); // the jump vector's path ends at row 10

    // Text block: its text from a quarter cell in, dotted grey lines above
    // its head (y 0) and below its last line (y 36).
    EXPECT_GT(Count(image, {4, 0, 4 + 12 * 7, 14}, clBlack), 20);
    EXPECT_EQ(Count(image, {0, 36, 40, 37}, clGray), 20);
    EXPECT_EQ(Count(image, {0, 18, 40, 19}, clGray), 0);

    // "Start" (3, 3): the stop-point tick left of the chain's line, at x 48.
    EXPECT_GT(Count(image, {38, 57, 50, 70}, clFuchsia), 10);
    EXPECT_GT(Count(image, {53, 63, 56, 72}, clBlack), 5); // the vertex's stub down

    // "NOP" (3, 4), the execution point: a blue box with a white tick, left
    // of the text that starts at x 44.
    EXPECT_EQ(Count(image, {31, 74, 34, 78}, clBlue), 12);
    EXPECT_GT(Count(image, {31, 74, 44, 88}, clWhite), 10);
    EXPECT_GT(Count(image, {44, 72, 65, 86}, clBlack), 20);

    // The disabled field (3, 5) in silver, and nothing of it in black.
    EXPECT_GT(Count(image, {12, 90, 96, 104}, clSilver), 30);
    EXPECT_EQ(Count(image, {12, 90, 96, 104}, clBlack), 0);

    // The condition (3, 6) after an error: the red box behind the stop
    // point's tick; the hexagon's top edge; the arrow along row 6's middle.
    EXPECT_EQ(Count(image, {31, 110, 34, 114}, clRed), 12);
    EXPECT_GT(Count(image, {31, 110, 44, 124}, clFuchsia), 10);
    EXPECT_EQ(Count(image, {66, 108, 81, 109}, clBlack), 15);
    EXPECT_EQ(Count(image, {100, 117, 150, 118}, clBlack), 50);
    EXPECT_GT(Count(image, {161, 130, 164, 165}, clBlack), 30); // bent down to row 9

    // The setter (3, 7): a silver box six cells wide with a grey shadow.
    EXPECT_EQ(Count(image, {1, 127, 10, 140}, clSilver), 9 * 13);
    EXPECT_EQ(Count(image, {108, 127, 109, 142}, clGray), 15);

    // The jump vector (3, 8): its stub from the row's top.
    EXPECT_EQ(Count(image, {54, 144, 55, 147}, clBlack), 3);

    // The second chain: the long branch's pennant right of its hexagon,
    // and a selected field in red.
    EXPECT_GT(Count(image, {436, 72, 446, 79}, clBlack), 5);
    EXPECT_GT(Count(image, {368, 90, 424, 104}, clRed), 20);

    // Nothing outside.
    EXPECT_EQ(Count(image, {500, 300, 640, 480}, clWhite), 140 * 180);
}

TEST_F(PaintBoxTest, TheWidgetShowsItsBufferAndRedrawsAfterAResize)
{
    TPaintBox box;
    int paints = 0;
    box.OnPaint = [&](ICanvas& canvas) {
        ++paints;
        Geometry.SetSize(box.width(), box.height(), canvas);
        Painter.Canvas = &canvas;
        T_PObj obj(&Page.Current);
        Painter.Obj = &obj;
        obj.Read();
        do {
            Painter.Color = Geometry.AlgorithmColor;
            Painter.DrawObject();
        } while (obj.Next());
    };
    box.resize(300, 200);
    box.show();
    QApplication::processEvents();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(box.Image().size(), QSize(300, 200));
    EXPECT_EQ(Geometry.VisibleRows, 10);

    // The widget shows the buffer: the setter's silver box.
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(shown.pixel(5, 130) & 0xFFFFFF, Rgb(clSilver));
    EXPECT_EQ(box.Image().pixel(5, 130) & 0xFFFFFF, Rgb(clSilver));

    // Drawing on the canvas between repaints reaches the screen too.
    box.Canvas().SetBrushColor(clBlue);
    box.Canvas().FillRect({250, 150, 260, 160});
    EXPECT_EQ(box.grab().toImage().pixel(255, 155) & 0xFFFFFF, Rgb(clBlue));

    // A resize draws the picture again on a white buffer of the new size.
    const int before = paints;
    box.resize(400, 120);
    QApplication::processEvents();
    EXPECT_GT(paints, before);
    EXPECT_EQ(box.Image().size(), QSize(400, 120));
    EXPECT_EQ(box.Image().pixel(255, 110) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Geometry.VisibleRows, 5);
    EXPECT_EQ(&box.Canvas(), Painter.Canvas); // the same canvas object

    box.Canvas().FillRect({0, 0, 400, 120});
    box.Redraw();
    EXPECT_GT(Count(box.Image(), {53, 63, 56, 72}, clBlack), 5); // the vertex's stub again
}

} // namespace

// A setter's description as its hint: its carriage returns break the
// lines, also the two between the UART's receiver and its transmitter.
TEST_F(PaintBoxTest, TheHintBreaksItsLinesWhereTheTextDoes)
{
    TPaintBox box;
    box.resize(300, 200);
    box.show();
    QApplication::processEvents();
    box.ShowHint("Receiver:\r\n   Enabled\r\rTransmitter:\r\n   Enabled\r\n");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Receiver:\n   Enabled\n\nTransmitter:\n   Enabled\n");
    box.ShowHint("");
    EXPECT_EQ(box.Hint(), "");
}
