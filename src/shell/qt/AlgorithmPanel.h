#pragma once
// The main window's drawing area: the editor's flow-chart view (its paint
// box, two scroll bars and the small panel in their corner) inside a white
// panel with a lowered bevel. Both views of the current page are drawn on
// that paint box, the flow chart by the view and the data table by its own
// commands; the view's mouse, wheel, scroll-bar and blink events go to the
// controller, which routes them to the view shown. Keys go to the main
// window's key map, which sees them first.

#include "editor/FlowChartInput.h"
#include "editor/qt/FlowChartView.h"

#include <QFrame>

class TShellCore;

class TAlgorithmPanel : public QFrame, private IViewInput {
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
    // ---- IViewInput: the controller's routing to the view shown. Keys
    // never come this way: the window's key map takes them first.
    void KeyDown(TKey, TShiftState) override {}
    void KeyUp(TKey, TShiftState) override {}
    void KeyPress(char) override {}
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) override;
    void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    void DoubleClick() override;
    void Wheel(std::int32_t delta, TShiftState shift) override;
    void Blink() override;
    void HScroll(std::int32_t position) override;
    void VScroll(std::int32_t position) override;
    bool FlowChartShown() const override;
    void Resized(std::int32_t width, std::int32_t height) override;
    void EventDone() override { Refresh(); }

    TFlowChartView* ViewWidget;
    TShellCore* Core = nullptr;
    TWheelSteps WheelSteps;
};
