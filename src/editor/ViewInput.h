#pragma once
// What the flow-chart view hands its events to: the main window's routing
// (shell/CommandRouting.h), which sends keys through the one key map and
// everything else through the command controller to the view of the page
// that is shown, the flow chart or the data table drawn on the same
// surface. The view widget passes its events on unchanged.

#include "platform/Keys.h"

#include <cstdint>

class IViewInput {
public:
    virtual ~IViewInput() = default;

    // True when a menu shortcut took the key: no character follows it.
    virtual bool KeyDown(TKey key, TShiftState shift) = 0;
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
    virtual bool FlowChartShown() const = 0;
    // The surface took a new size; the editor's geometry has it already.
    virtual void Resized(std::int32_t width, std::int32_t height) = 0;
    // After every event the view handed on, whatever became of it.
    virtual void EventDone() = 0;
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
