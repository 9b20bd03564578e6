#pragma once
// The main window's drawing area: the paint box on which both views of
// the current page are drawn (the flow chart and the data table), its two
// scroll bars and the small panel in their corner, inside a white panel
// with a lowered bevel. The paint box's mouse, paint and scroll events go
// to the controller; keys go to the main window's key map.
//
// The flow chart is painted retained: a repaint request marks the picture
// stale and the next paint event paints it whole. The data table draws on
// the paint box's buffer as its commands run.

#include "editor/EditorShell.h"
#include "editor/qt/PaintBox.h"

#include <QFrame>
#include <QScrollBar>

#include <functional>
#include <string>

class TShellCore;

class TAlgorithmPanel : public QFrame, public IEditorView {
    Q_OBJECT
public:
    explicit TAlgorithmPanel(QWidget* parent = nullptr);
    ~TAlgorithmPanel() override;

    ICanvas& Canvas() { return Box->Canvas(); }
    TPaintBox* PaintBox() const { return Box; }
    QScrollBar* XScrollBar() const { return HBar; }
    QScrollBar* YScrollBar() const { return VBar; }

    // The core, made on Canvas(); none detaches it.
    void Attach(TShellCore* core);

    // Runs one event's work; what escapes is shown as an error box.
    std::function<void(const std::function<void()>&)> Guard;

    // What the editor asks of its view.
    void RequestRepaint() override;
    void SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos) override;
    void SetCursorShape(TViewCursor shape) override;
    void ShowHint(const std::string& text) override;

    // After a command: the flow chart painted when stale, the data table's
    // scroll bar and mouse cursor shown, the picture on the screen.
    void Refresh();
    // The view mode changed.
    void ViewChanged();
    // The flow chart painted now when it is stale.
    void PaintNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run(const std::function<void()>& work);
    void Resized();
    bool AlgorithmView() const;

    TPaintBox* Box;
    QScrollBar* HBar;
    QScrollBar* VBar;
    QWidget* Corner;
    TShellCore* Core = nullptr;
    bool Stale = true;
    QSize PageSize;
};
