// The Qt canvas: pixels on the back-buffer image, the grid font's metrics
// as the recording canvas states them, and a printer-like device.
#include "support/qt/QtTestApp.h"
#include "platform/qt/QtCanvas.h"

#include "platform/RecordingCanvas.h"
#include "support/TempDir.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QFileInfo>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

class QtCanvasTest : public ::testing::Test {
protected:
    QtCanvasTest() { EnsureApp(); }
    QRgb At(int x, int y) const { return Buffer.Image().pixel(x, y) & 0xFFFFFF; }

    TImageCanvas Buffer{100, 60};
    TQtCanvas& C = Buffer.Canvas();
};

constexpr QRgb White = 0xFFFFFF;

QRgb Rgb(TColor c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)) & 0xFFFFFF; }

TEST_F(QtCanvasTest, TheGridFontIsInstalled)
{
    const QFont f = TQtCanvas::MakeQFont(TFont{}, 96);
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Mono")) << "fonts-liberation2 is missing";
    EXPECT_EQ(f.pixelSize(), 12);
}

// The recording canvas's fixed metrics are the font's: every size of the
// table, regular and bold, Latin and Cyrillic.
TEST_F(QtCanvasTest, MetricsAgreeWithTheRecordingCanvas)
{
    for (int px = 6; px <= 48; ++px)
        for (TFontStyles style : {TFontStyles(0), TFontStyles(fsBold)}) {
            // A size in points that gives px pixels at 72 pixels per inch.
            TFont f;
            f.Size = px;
            f.Style = style;
            QImage probe(1, 1, QImage::Format_RGB32);
            probe.setDotsPerMeterX(2835); // 72 pixels per inch
            probe.setDotsPerMeterY(2835);
            QPainter p(&probe);
            TQtCanvas c(p);
            c.SetFont(f);
            ASSERT_EQ(c.PixelsPerInch().cx, 72);
            const TGridFontMetrics m = GridFontMetrics(px);
            EXPECT_EQ(c.TextExtent("X"), (TSize{m.CharWidth, m.Height()})) << px << " px, style " << int(style);
            EXPECT_EQ(c.TextWidth("\xC6\xE6 SREG.Z = 1 \xB9"), 15 * m.CharWidth) << px; // Жж ... №, 15 characters
        }
}

TEST_F(QtCanvasTest, FillRectIsRightAndBottomExclusive)
{
    C.SetBrushColor(clBlue);
    C.FillRect({10, 10, 20, 15});
    EXPECT_EQ(At(10, 10), Rgb(clBlue));
    EXPECT_EQ(At(19, 14), Rgb(clBlue));
    EXPECT_EQ(At(20, 14), White);
    EXPECT_EQ(At(19, 15), White);
    // A clear brush fills nothing.
    C.SetBrushStyle(TBrushStyle::bsClear);
    C.FillRect({30, 10, 40, 20});
    EXPECT_EQ(At(35, 15), White);
}

TEST_F(QtCanvasTest, LinesInThePen)
{
    C.SetPen({clRed, 1, TPenStyle::psSolid, TPenMode::pmCopy});
    C.MoveTo(5, 5);
    C.LineTo(50, 5);
    EXPECT_EQ(At(5, 5), Rgb(clRed));
    EXPECT_EQ(At(30, 5), Rgb(clRed));
    EXPECT_EQ(At(30, 6), White);
    EXPECT_EQ(C.PenPos(), (TPoint{50, 5}));

    // A dotted line: every other pixel.
    C.SetPen({clGray, 1, TPenStyle::psDot, TPenMode::pmCopy});
    C.MoveTo(0, 20);
    C.LineTo(100, 20);
    int grey = 0;
    for (int x = 10; x < 30; ++x)
        grey += At(x, 20) == Rgb(clGray) ? 1 : 0;
    EXPECT_EQ(grey, 10);
    EXPECT_NE(At(10, 20), At(11, 20));
}

TEST_F(QtCanvasTest, ExclusiveOrTwiceRestores)
{
    C.SetBrushColor(clBlue);
    C.FillRect({0, 30, 100, 40});
    C.SetPen({clWhite, 2, TPenStyle::psSolid, TPenMode::pmXor});
    C.MoveTo(50, 25);
    C.LineTo(50, 45);
    // White inverts: blue becomes yellow, white becomes black.
    EXPECT_EQ(At(50, 35), Rgb(RGBColor(255, 255, 0)));
    EXPECT_EQ(At(50, 27), Rgb(clBlack));
    C.MoveTo(50, 25);
    C.LineTo(50, 45);
    EXPECT_EQ(At(50, 35), Rgb(clBlue));
    EXPECT_EQ(At(50, 27), White);
}

TEST_F(QtCanvasTest, TextOnTheBrushColourOverItsExtent)
{
    C.SetFontColor(clRed);
    C.SetBrushColor(clSilver);
    C.TextOut(10, 10, "XX");
    const TSize e = C.TextExtent("XX");
    ASSERT_EQ(e, (TSize{14, 14}));
    int red = 0, silver = 0, other = 0;
    for (int y = 10; y < 10 + e.cy; ++y)
        for (int x = 10; x < 10 + e.cx; ++x) {
            const QRgb p = At(x, y);
            (p == Rgb(clRed) ? red : p == Rgb(clSilver) ? silver : other)++;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(silver, 100);
    EXPECT_EQ(other, 0); // no antialiasing
    EXPECT_EQ(At(9, 10), White);
    EXPECT_EQ(At(10 + e.cx, 10), White);
    EXPECT_EQ(At(10, 10 + e.cy), White);

    // A clear brush leaves the background.
    C.SetBrushStyle(TBrushStyle::bsClear);
    C.TextOut(40, 10, "XX");
    EXPECT_EQ(At(40, 10), White);
}

TEST_F(QtCanvasTest, TextRectFillsAndClipsToItsRectangle)
{
    C.SetFontColor(clBlack);
    C.SetBrushColor(clAqua);
    C.TextRect({10, 10, 30, 30}, 12, 12, "XXXXXXXXXX");
    EXPECT_EQ(At(10, 10), Rgb(clAqua));
    EXPECT_EQ(At(29, 29), Rgb(clAqua));
    for (int y = 0; y < 60; ++y)
        EXPECT_EQ(At(30, y), White) << y;
}

TEST_F(QtCanvasTest, ClipRectLimitsDrawing)
{
    EXPECT_EQ(C.ClipRect(), (TRect{0, 0, 100, 60}));
    C.SetClipRect({0, 0, 50, 60});
    EXPECT_EQ(C.ClipRect(), (TRect{0, 0, 50, 60}));
    C.SetBrushColor(clGreen);
    C.FillRect({0, 0, 100, 60});
    EXPECT_EQ(At(49, 0), Rgb(clGreen));
    EXPECT_EQ(At(50, 0), White);
    C.ResetClipRect();
    EXPECT_EQ(C.ClipRect(), (TRect{0, 0, 100, 60}));
}

TEST_F(QtCanvasTest, CopyRectMovesThePicture)
{
    C.SetBrushColor(clMaroon);
    C.FillRect({0, 0, 10, 10});
    C.CopyRect({0, 20, 10, 30}, {0, 0, 10, 10});
    EXPECT_EQ(At(5, 25), Rgb(clMaroon));
    // Overlapping: the scroll of a view by one row.
    C.CopyRect({0, 5, 10, 15}, {0, 0, 10, 10});
    EXPECT_EQ(At(5, 14), Rgb(clMaroon));
}

TEST_F(QtCanvasTest, OnlyTheLowThreeBytesOfAColourCount)
{
    C.SetBrushColor(0x7F0000FFu); // a hand-set value with its high byte
    C.FillRect({0, 0, 5, 5});
    EXPECT_EQ(At(2, 2), Rgb(clRed));
}

TEST_F(QtCanvasTest, ResizeKeepsTheCanvasAndItsState)
{
    C.SetPenColor(clTeal);
    Buffer.Resize(200, 30);
    EXPECT_EQ(&Buffer.Canvas(), &C);
    EXPECT_EQ(C.Pen().Color, clTeal);
    EXPECT_EQ(C.ClipRect(), (TRect{0, 0, 200, 30}));
    EXPECT_EQ(At(150, 20), White);
    EXPECT_EQ(C.PixelsPerInch(), (TSize{96, 96}));
}

TEST_F(QtCanvasTest, APrinterDeviceAtItsResolution)
{
    TTempDir dir;
    QPdfWriter pdf(QString::fromStdString(dir.File("page.pdf")));
    pdf.setResolution(600);
    QPainter p(&pdf);
    TQtCanvas c(p);
    EXPECT_EQ(c.PixelsPerInch(), (TSize{600, 600}));
    // 9 points at 600 pixels per inch: 75 pixels, "X" 45 wide.
    EXPECT_EQ(c.TextWidth("XX"), 90);
    c.TextOut(100, 100, "NOP");
    c.CopyRect({0, 0, 10, 10}, {0, 10, 10, 20}); // nothing to copy on a printer
    p.end();
    EXPECT_GT(QFileInfo(QString::fromStdString(dir.File("page.pdf"))).size(), 0);
}

} // namespace
