#pragma once
// The common base of every simulator tool window: a top-level tool window
// that stays on top and sees keys before its controls, with a fixed-pitch
// canvas font and its character metrics, the three flags the debugger and
// the menus use (Showed: shown when debugging starts; Available: the chip
// has what the window shows; Sizeable: the layout block restores the
// size), the screen clamp when the window is shown, and the window's block
// of the project's layout file, which the window gives its state before
// the block is written and takes it from once the block is read. It is a
// view of the debugger: shown at the start of debugging when its block
// says so, closed at the end, shown by the View menu, unless it says
// otherwise.

#include "platform/ScreenBounds.h"
#include "simulator/WindowLayouts.h"
#include "simulator/_Debug.h"

#include <QMouseEvent>
#include <QWidget>

#include <cstdint>
#include <functional>

class QKeyEvent;

// The character cell of a fixed-pitch font: the font's real advance of
// "X", which is seldom a whole number of pixels (a text drawn at rounded
// places drifts from where the font puts its glyphs), the line height and
// the ascent. Text grids place their columns at multiples of Width and map
// mouse positions back through it.
struct TTextCell {
    double Width = 0;
    int Height = 0;
    int Ascent = 0;
    // The column under x; -1 left of the first.
    int Column(double x) const;
    // The left edge of a column.
    double Left(int column) const { return column * Width; }
};
TTextCell TextCell(const QFont& font);

// x times the screen's pixels per inch, divided by 120 (remainder dropped).
std::int32_t ScaleByPixelsPerInch(std::int32_t x, std::int32_t pixelsPerInch);

class TBaseForm : public QWidget, public IWindowLayoutView, public IDebugView {
    Q_OBJECT
public:
    // block: the window's block of the layout file; the window carries its
    // Showed and Sizeable flags and follows it from now on.
    TBaseForm(TWindowLayout& block, QWidget* parent = nullptr);
    ~TBaseForm() override;

    // ---- IDebugView
    void ShowAtStart() override
    {
        if (Showed())
            ShowForm();
    }
    void CloseAtFinish() override { CloseForm(); }
    void ShowWindow() override { ShowForm(); }

    bool Showed() const { return Block.Showed; }
    void SetShowed(bool showed) { Block.Showed = showed; }
    bool Sizeable() const { return Block.Sizeable; }
    bool Available = false;

    // The width and height in pixels of "X" in the canvas font, rounded
    // (for placing controls), and the font's exact cell (for text grids).
    int CharWidth = 0;
    int CharHeight = 0;
    TTextCell Cell;

    // The screen the clamp uses; the window's screen when not set (tests
    // give one).
    std::function<TWindowBounds()> ScreenSize;

    // The key handler of the window: the first value table made on it
    // installs its own.
    std::function<void(QKeyEvent*)> KeyHandler;

    // Shows the window: the clamp, then the window's own refresh.
    void ShowForm();
    // Closes it, recording whether it was open.
    void CloseForm();

    // ---- IWindowLayoutView
    void CaptureLayout(TWindowLayout& block) override;
    void ApplyLayout(const TWindowLayout& block) override;

    TWindowLayout& Layout() { return Block; }

    // Places the window's inside (without the frame a window manager
    // adds) at left, top; the layout block keeps the same place.
    void MoveTo(int left, int top);

protected:
    // The window's refresh when shown.
    virtual void FormShow() {}
    // For a window whose size its set-up gives from what the chip has:
    // until the first set-up, and again from a block read until the next
    // set-up, the block keeps the size it was read with, so that a layout
    // file is written back as it was read whether or not debugging has run.
    bool SizeFollowsChip = false;
    // Called at the end of such a window's set-up.
    void SizedForChip() { ChipSized = true; }
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RecordShowed();

    TWindowLayout& Block;
    bool MinimizedAtShow = false;
    bool ChipSized = false;
};

// A window's paint box drawn by the window: paint() for a paint event,
// mouseDown(point, doubleClick) for a left-button press or double click.
// True when the event was one of these and has been handled.
template <typename Paint, typename MouseDown>
bool PaintBoxEvent(QEvent* event, Paint paint, MouseDown mouseDown)
{
    if (event->type() == QEvent::Paint) {
        paint();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            mouseDown(e->position().toPoint(), event->type() == QEvent::MouseButtonDblClick);
        return true;
    }
    return false;
}
