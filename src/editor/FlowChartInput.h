#pragma once
// The keys and mouse events of the flow-chart view, routed to the editor
// as the main window's key map and the command controller do for the
// algorithm view: the key rows and the menu shortcuts that reach the flow
// chart, each admitted only in the controller's states that admit it, and
// the menu commands only while their command state enables them. The
// view widget passes its events here unchanged.
//
// Every event runs guarded: a failure that escapes (a damaged page) is
// shown in an error box and ends that event only.

#include "platform/Keys.h"

#include <cstdint>
#include <functional>

class TEditor;

// What the flow-chart view hands its events to: the editor's own routing
// (TFlowChartInput), or a host that shows more than the flow chart on the
// same surface (the main window, whose controller also routes to the data
// table drawn there).
class IViewInput {
public:
    virtual ~IViewInput() = default;

    virtual void KeyDown(TKey key, TShiftState shift) = 0;
    virtual void KeyUp(TKey key, TShiftState shift) = 0;
    // A typed character, a Windows-1251 byte.
    virtual void KeyPress(char c) = 0;
    virtual void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) = 0;
    virtual void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) = 0;
    virtual void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) = 0;
    virtual void DoubleClick() = 0;
    // The wheel: delta in eighths of a degree (120 a notch).
    virtual void Wheel(std::int32_t delta, TShiftState shift) = 0;
    // The caret's blink, every 500 ms.
    virtual void Blink() = 0;
    virtual void HScroll(std::int32_t position) = 0;
    virtual void VScroll(std::int32_t position) = 0;

    // False while the surface shows something else than the flow chart:
    // the view then leaves the picture and the scroll bars to the host.
    virtual bool FlowChartShown() const { return true; }
    // The surface took a new size; the editor's geometry has it already.
    virtual void Resized(std::int32_t /*width*/, std::int32_t /*height*/) {}
    // After every event the view handed on, whatever became of it.
    virtual void EventDone() {}
};

// Wheel turns as scroll steps: three rows a notch, columns with Shift;
// parts of a notch (a touchpad's small steps) add up until they make one.
class TWheelSteps {
public:
    struct TSteps {
        std::int32_t Columns = 0;
        std::int32_t Rows = 0;
    };
    TSteps Take(std::int32_t delta, TShiftState shift);

private:
    std::int32_t Rest = 0;
};

class TFlowChartInput : public IViewInput {
public:
    explicit TFlowChartInput(TEditor& editor) : Editor(editor) {}

    void KeyDown(TKey key, TShiftState shift) override;
    void KeyUp(TKey key, TShiftState shift) override;
    void KeyPress(char c) override;
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) override;
    void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    void DoubleClick() override;
    void Wheel(std::int32_t delta, TShiftState shift) override;
    void Blink() override;
    void HScroll(std::int32_t position) override;
    void VScroll(std::int32_t position) override;

private:
    bool Project() const;
    bool Editing() const;
    // Runs one event's work; a failure is shown, not passed on.
    void Guarded(const std::function<void()>& work);
    void UpdateCommands();
    void MenuShortcut(TKey key, TShiftState shift);

    TEditor& Editor;
    TWheelSteps WheelSteps;
};
