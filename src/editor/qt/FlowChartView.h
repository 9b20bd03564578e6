#pragma once
// The flow-chart view: the paint box with its two scroll bars and the
// caret's blink timer. It maps Qt's keys, typed text, mouse, wheel, scroll
// bars and paint events to the editor's input routing and painting, and
// carries out what the editor asks of its view (repaint, scroll ranges,
// mouse cursor, hint). It has no editing logic of its own.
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

class TEditor;
class TFlowChartInput;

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

    // Binds the editor, made on Canvas(), and its input routing; the view
    // becomes the editor's view.
    void Attach(TEditor& editor, TFlowChartInput& input);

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
    // Runs one event's work; what escapes is shown in an error box.
    template <typename F>
    void Guarded(F work);
    void Resized();

    TPaintBox* Box;
    QScrollBar* HBar;
    QScrollBar* VBar;
    QTimer Blink;
    TEditor* Editor = nullptr;
    TFlowChartInput* Input = nullptr;
    bool Stale = true;
    QSize PageSize;
};
