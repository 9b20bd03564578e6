#pragma once
// What the key map and the editing commands ask of the view of the
// current page. Both views of a page implement it, the flow-chart editor
// and the data table, so that one table of key bindings and one set of
// commands serve whichever is shown; an action a view has no use for does
// nothing there. The mouse and the caret's blink go to the view shown the
// same way. Which state of the environment admits an action is the command
// controller's business, not the view's.

#include "platform/Keys.h"

#include <cstdint>

enum class TViewAction : std::uint8_t {
    // Caret and cursor.
    Home,
    End,
    Left,
    Right,
    Up,
    Down,
    ShiftHome,
    ShiftEnd,
    ShiftLeft,
    ShiftRight,
    ShiftUp,
    ShiftDown,
    Tab,
    ShiftTab,
    PageUp,
    PageDown,
    FirstObject,
    LastObject,
    // Text and rows.
    Backspace,
    Delete,
    Enter,
    ShiftEnter,
    Insert,
    Escape,
    // The flow chart's blocks and arrows.
    MoveLeft,
    MoveRight,
    MoveUp,
    MoveDown,
    ShiftRowsUp,
    ShiftRowsDown,
    VectorLeft,
    VectorRight,
    VectorUp,
    VectorDown,
    // The editing commands.
    Copy,
    Cut,
    Paste,
    DeleteSelected,
    Undo,
    Find,
    FindNext,
    ToggleEnabled,
};

class IPageView {
public:
    virtual ~IPageView() = default;
    virtual void Act(TViewAction action) = 0;
    // A typed character, a Windows-1251 byte.
    virtual void TypeChar(char c) = 0;
    // The mouse over the paint box, in its pixels; shift as held, buttons
    // included.
    virtual void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) = 0;
    virtual void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) = 0;
    virtual void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) = 0;
    // The caret's blink, every 500 ms.
    virtual void Blink() = 0;
};
