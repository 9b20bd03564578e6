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

class TFlowChartInput {
public:
    explicit TFlowChartInput(TEditor& editor) : Editor(editor) {}

    void KeyDown(TKey key, TShiftState shift);
    void KeyUp(TKey key, TShiftState shift);
    // A typed character, a Windows-1251 byte.
    void KeyPress(char c);
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button);
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift);
    void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button);
    void DoubleClick();
    // The wheel: delta in eighths of a degree (120 a notch), three rows a
    // notch, columns with Shift.
    void Wheel(std::int32_t delta, TShiftState shift);
    void Blink();
    void HScroll(std::int32_t position);
    void VScroll(std::int32_t position);

private:
    bool Project() const;
    bool Editing() const;
    // Runs one event's work; a failure is shown, not passed on.
    void Guarded(const std::function<void()>& work);
    void UpdateCommands();
    void MenuShortcut(TKey key, TShiftState shift);

    TEditor& Editor;
    std::int32_t WheelRest = 0;
};
