#pragma once
// The flow-chart view: the paint box with its two scroll bars, the small
// panel in their corner and the caret's blink timer. It maps Qt's keys,
// typed text, mouse, wheel, scroll bars and paint events to the main
// window's routing (which also drives the data table shown on the same
// paint box), and carries out what the editor asks of its view (repaint,
// scroll ranges, mouse cursor, hint). It has no editing logic of its own.
//
// Painting is retained: a repaint request marks the picture stale and
// schedules a paint; the paint event has the editor paint the whole
// visible page, caret and rubber band into the back buffer, and shows it.

#include "editor/EditorShell.h"
#include "editor/qt/PaintBox.h"

#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <string>

class QKeyEvent;
class TEditor;
class IViewInput;

// A key event of Qt as the routing takes it: a key pressed (a menu shortcut
// takes it whole, else the character it types follows it) or released.
// Characters typed with Ctrl or Alt are shortcuts, not text.
void SendKeyEvent(const QKeyEvent& event, IViewInput& input);

class TFlowChartView : public QWidget, public IEditorView {
    Q_OBJECT
public:
    explicit TFlowChartView(QWidget* parent = nullptr);
    ~TFlowChartView() override;

    // The canvas the editor measures and paints on: the paint box's.
    ICanvas& Canvas() { return Box->Canvas(); }
    TPaintBox* PaintBox() const { return Box; }
    QScrollBar* HorizontalBar() const { return HBar; }
    QScrollBar* VerticalBar() const { return VBar; }
    QWidget* Corner() const { return CornerBox; }

    // Binds the editor, made on Canvas(), and its input routing; the view
    // becomes the editor's view and the caret blinks.
    void Attach(TEditor& editor, IViewInput& input);
    // Lets both go: later events reach nothing.
    void Detach();

    // What the editor asks of its view.
    void RequestRepaint() override;
    void SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos) override;
    void SetCursorShape(TViewCursor shape) override;
    void ShowHint(const std::string& text) override;

    // Paints a stale picture now (the paint event does it otherwise).
    void PaintNow();
    const std::string& Hint() const { return Box->Hint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one event's work, then tells the input the event is done; what
    // escapes either is shown in an error box (a silent abort shows
    // nothing).
    template <typename F>
    void Guarded(F work);
    template <typename F>
    void Reported(F work);
    void Resized();

    TPaintBox* Box;
    QScrollBar* HBar;
    QScrollBar* VBar;
    QWidget* CornerBox;
    QTimer Blink;
    TEditor* Editor = nullptr;
    IViewInput* Input = nullptr;
    bool Stale = true;
    QSize PageSize;
};
