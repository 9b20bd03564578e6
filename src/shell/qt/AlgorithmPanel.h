#pragma once
// The main window's drawing area: the editor's flow-chart view (its paint
// box, two scroll bars and the small panel in their corner) inside a white
// panel with a lowered bevel. Both views of the current page are drawn on
// that paint box, the flow chart by the view and the data table by its own
// commands; the view hands its keys, mouse, wheel, scroll-bar and blink
// events to the main window's routing, which sends them to the view shown
// (the window's own key filter sees keys first and sends them there too).

#include "editor/qt/FlowChartView.h"

#include <QFrame>

class TShellCore;

class TAlgorithmPanel : public QFrame {
    Q_OBJECT
public:
    explicit TAlgorithmPanel(QWidget* parent = nullptr);
    ~TAlgorithmPanel() override;

    TFlowChartView* View() const { return ViewWidget; }
    ICanvas& Canvas() { return ViewWidget->Canvas(); }
    TPaintBox* PaintBox() const { return ViewWidget->PaintBox(); }
    QScrollBar* XScrollBar() const { return ViewWidget->HorizontalBar(); }
    QScrollBar* YScrollBar() const { return ViewWidget->VerticalBar(); }

    // The core, made on Canvas(); none detaches it.
    void Attach(TShellCore* core);

    // After a command: the flow chart painted when stale, the data table's
    // scroll bar and mouse cursor shown, the picture on the screen.
    void Refresh();
    // The view mode changed.
    void ViewChanged();

private:
    bool FlowChartShown() const;

    TFlowChartView* ViewWidget;
    TShellCore* Core = nullptr;
};
