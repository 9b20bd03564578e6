// The flow-chart view under the offscreen platform: keys, typed text,
// clicks, the wheel and the scroll bars sent with QTest reach the editor;
// the picture is painted from the page with its selection and a floating
// fragment, and kept as artefacts/FlowChartView.png in the build folder.
#include "support/qt/QtTestApp.h"

#include "editor/ViewInput.h"
#include "editor/_Editor.h"
#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "editor/qt/FlowChartView.h"
#include "platform/MemorySettings.h"
#include "support/EditorHarness.h"
#include "support/PageBuilder.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

QRgb Rgb(TColor c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)) & 0xFFFFFF; }

int Count(const QImage& image, const QRect& r, TColor c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == Rgb(c) ? 1 : 0;
    return n;
}

// The application object comes first, before any widget.
struct TApp {
    TApp() { EnsureApp(); }
};

// The view attached as the main window attaches it: to the editor of the
// environment's shell and to the window's routing.
class FlowChartViewTest : public ::testing::Test, public TApp {
protected:
    FlowChartViewTest()
    {
        View.resize(920, 560);
        View.Attach(Editor, Input);
        View.show();
        Editor.Reset();
        Box = View.PaintBox();
        Box->setFocus();
    }

    ~FlowChartViewTest() override { View.Detach(); }

    QImage Picture()
    {
        View.PaintNow();
        return Box->Image().copy();
    }

    TFlowChartView View;
    TEditorHarness H{View.Canvas(), EditorSamplePages()[0].Lines};
    TDB& DB = H.DB;
    TWPage& WPage = H.WPage;
    TEditor& Editor = H.Editor;
    IViewInput& Input = H.Input();
    TPaintBox* Box = nullptr;
};

TEST_F(FlowChartViewTest, KeysAndTypedTextReachTheEditor)
{
    EXPECT_GT(WPage.VisibleRows, 20) << "the geometry follows the paint box";
    QTest::keyClick(Box, Qt::Key_PageDown);
    QTest::keyClick(Box, Qt::Key_Down);
    EXPECT_EQ(Editor.Cur.ObjType, 'S');
    QTest::keyClick(Box, Qt::Key_Down);
    QTest::keyClick(Box, Qt::Key_End);
    QTest::keyClicks(Box, " +1");
    // A Cyrillic letter goes in as its Windows-1251 byte.
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Ж"));
    QApplication::sendEvent(Box, &cyrillic);
    EXPECT_EQ(*Editor.EStr.Text, "r16 = #hFF +1\xC6");
    // Alt+letters are the menu's shortcuts, not text.
    QTest::keyClick(Box, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(Editor.Cur.ObjType, 'F');
    EXPECT_EQ(*Editor.EStr.Text, "NOP");
    QTest::keyClick(Box, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Editor.Cur.ObjType, 'F');
    EXPECT_EQ(Editor.Cur.Text, "r16 = #hFF +1\xC6") << "Alt+Backspace undid the insertion";
    // Tab is taken by the editor on its release, not by the focus chain.
    QTest::keyClick(Box, Qt::Key_PageUp);
    ASSERT_EQ(Editor.Cur.ObjType, 'V');
    QTest::keyClick(Box, Qt::Key_Tab);
    EXPECT_EQ(Editor.EStr.Alignment, -1) << "the vertex's text went to the left";
}

TEST_F(FlowChartViewTest, ClicksTheWheelAndTheScrollBarsReachTheEditor)
{
    // "DDRB = r16" is centred on column 5, row 7.
    QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, QPoint(5 * 18 + 10, 7 * 18 + 9));
    EXPECT_EQ(Editor.Cur.Text, "DDRB = r16");
    EXPECT_EQ(Editor.EStr.Caret, 7);

    QWheelEvent wheel(QPointF(100, 100), Box->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -240), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Box, &wheel);
    EXPECT_EQ(DB.Current->Algorithm.ViewRow, 6);
    View.PaintNow();
    EXPECT_EQ(View.VerticalBar()->value(), 6) << "the bar follows the view";
    View.VerticalBar()->setValue(2);
    EXPECT_EQ(DB.Current->Algorithm.ViewRow, 2);
    View.HorizontalBar()->setValue(4);
    EXPECT_EQ(DB.Current->Algorithm.ViewColumn, 4);
}

TEST_F(FlowChartViewTest, APageWithASelectionAndAFloatingFragment)
{
    // The "Done" chain copied and floating at (24, 3).
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Box, Qt::Key_PageDown);
    ASSERT_EQ(Editor.Cur.Text, "Done");
    QTest::keyClick(Box, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Box, Qt::Key_C, Qt::ControlModifier);
    QTest::mouseMove(Box, QPoint(24 * 18, 3 * 18));
    QTest::keyClick(Box, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(H.State(), TControllerState::Floating);

    // Whole chains by a rubber band: the "Loop" chain, rows 9 to 14. The
    // fragment follows the mouse meanwhile; the arrow keys move it back.
    const QPoint from(3 * 18 + 4, 10 * 18 + 4), to(8 * 18, 11 * 18);
    QTest::mousePress(Box, Qt::LeftButton, Qt::ShiftModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Box->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
        Qt::ShiftModifier);
    QApplication::sendEvent(Box, &move);
    QTest::mouseRelease(Box, Qt::LeftButton, Qt::ShiftModifier, to);
    ASSERT_EQ(Editor.Selector.RangeCount(), 1);
    EXPECT_TRUE(Editor.Selector.ChainsSelected());
    while (Editor.Selector.FloatingColumn() < 24)
        QTest::keyClick(Box, Qt::Key_Right);
    while (Editor.Selector.FloatingRow() > 2)
        QTest::keyClick(Box, Qt::Key_Up);
    EXPECT_EQ(H.State(), TControllerState::Floating);

    const QImage image = Picture();
    const QString file = ArtefactPath(QStringLiteral("FlowChartView.png"));
    EXPECT_TRUE(View.grab().save(file)) << file.toStdString();

    // The floating fragment in the PrePaste silver at (24, 2), one row up.
    EXPECT_GT(Count(image, QRect(24 * 18 - 20, 2 * 18, 60, 18), clSilver), 20);
    EXPECT_EQ(Count(image, QRect(24 * 18 - 20, 2 * 18, 60, 18), clBlack), 0);
    // The selected chain in the Selected red ("PORTB = r16" on row 10),
    // the "Start" chain in black ("DDRB = r16" on row 7).
    EXPECT_GT(Count(image, QRect(2 * 18, 10 * 18, 6 * 18, 18), clRed), 20);
    EXPECT_EQ(Count(image, QRect(2 * 18, 10 * 18, 6 * 18, 18), clBlack), 0);
    EXPECT_GT(Count(image, QRect(2 * 18, 7 * 18, 6 * 18, 18), clBlack), 20);
}

// A host that shows another picture on the same paint box, as the main
// window shows the data table: while the flow chart is not shown the view
// neither paints it nor sets the scroll bars, and paints it when it is
// shown again; the host hears of every resize and of the end of every
// event.
class THostInput : public IViewInput {
public:
    explicit THostInput(IViewInput& routing) : Routing(routing) {}
    bool KeyDown(TKey key, TShiftState shift) override { return Routing.KeyDown(key, shift); }
    void KeyUp(TKey key, TShiftState shift) override { Routing.KeyUp(key, shift); }
    void KeyPress(char c) override { Routing.KeyPress(c); }
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override
    {
        Routing.MouseDown(x, y, shift, button);
    }
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) override { Routing.MouseMove(x, y, shift); }
    void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override
    {
        Routing.MouseUp(x, y, shift, button);
    }
    void DoubleClick() override { Routing.DoubleClick(); }
    void Wheel(std::int32_t delta, TShiftState shift) override { Routing.Wheel(delta, shift); }
    void Blink() override { Routing.Blink(); }
    void HScroll(std::int32_t position) override { Routing.HScroll(position); }
    void VScroll(std::int32_t position) override { Routing.VScroll(position); }
    bool FlowChartShown() const override { return Shown; }
    void Resized(std::int32_t width, std::int32_t height) override { Sizes.emplace_back(width, height); }
    void EventDone() override { ++Events; }

    IViewInput& Routing;
    bool Shown = true;
    std::vector<std::pair<int, int>> Sizes;
    int Events = 0;
};

TEST_F(FlowChartViewTest, AHostThatShowsAnotherPictureKeepsItsPictureAndBars)
{
    THostInput host{Input};
    View.Attach(Editor, host);
    host.Shown = false;
    ICanvas& canvas = View.Canvas();
    canvas.SetBrush({clWhite, TBrushStyle::bsSolid});
    canvas.FillRect({0, 0, Box->width(), Box->height()});
    View.RequestRepaint();
    View.SetScrollRanges(40, 12, 50, 9);
    const QImage other = Picture();
    EXPECT_EQ(Count(other, other.rect(), clBlack), 0) << "the flow chart was painted over the host's picture";
    EXPECT_EQ(View.VerticalBar()->value(), 0);

    View.resize(700, 400);
    QApplication::processEvents();
    ASSERT_FALSE(host.Sizes.empty());
    EXPECT_EQ(host.Sizes.back(), std::make_pair(Box->width(), Box->height()));

    int before = host.Events;
    QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_GE(host.Events, before + 2) << "the press and the release";
    before = host.Events;
    View.VerticalBar()->setRange(0, 10);
    View.VerticalBar()->setValue(3);
    EXPECT_EQ(host.Events, before + 1) << "the bar";

    host.Shown = true;
    View.RequestRepaint();
    const QImage chart = Picture();
    EXPECT_GT(Count(chart, chart.rect(), clBlack), 100) << "shown again, the flow chart is painted";
}

} // namespace
