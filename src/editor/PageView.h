#pragma once
// What the key map and the editing commands ask of the view of the
// current page. Both views of a page implement it, the flow-chart editor
// and the data table, so that one table of key bindings and one set of
// commands serve whichever is shown; an action a view has no use for does
// nothing there. Which state of the environment admits an action is the
// command controller's business, not the view's.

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
};
