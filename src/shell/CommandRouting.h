#pragma once
// The main window's routing of every menu item, tool button and key: each
// goes to the controller, to the flow-chart editor (a few keys, which test
// for a page and the flow chart themselves), or to one of the main
// window's operations.
//
// Keys: a shortcut of the menu that the window shows takes the key first;
// its item acts when it and every menu above it are enabled, and the key
// goes no further either way. Any other key goes to the key map's row for
// its exact shift state (Shift, Alt, Ctrl; no mouse buttons), and then the
// command states are recomputed, unless a pasted fragment floats. Tab acts
// when released; a typed character goes to the controller.

#include "platform/Keys.h"
#include "shell/_AlgorithmTools.h"

#include <functional>

class TController;
class TEditor;
class IMainWindow;
class IMainWindowOperations;

class TCommandRouting {
public:
    TCommandRouting(TController& controller, TEditor& editor, TCommandStates& states, TAlgorithmTools& tools,
        IMainWindowOperations& operations, IMainWindow& window);

    // A menu item's or tool button's click.
    void Execute(TCommand command);
    // True when a menu shortcut took the key: no character follows it.
    bool KeyDown(TKey key, TShiftState shift);
    void KeyUp(TKey key, TShiftState shift);
    void KeyPress(char c);

    // The command of a shortcut in the menu shown; false when none has it.
    bool FindShortcut(TKey key, TShiftState shift, TCommand& command) const;

    // Run with Monitor Chip: compiles with the monitor, programs the chip,
    // then the debugging layout and the monitor debugger.
    void RunWithMonitorChip();

    // The uninstall command; true when it ran (the window then closes).
    std::function<bool()> OnUninstall;
    // A stop point was set or removed (the debugger reads them again).
    std::function<void()> OnStopPointsChanged;

private:
    void KeyMapRow(TKey key, TShiftState shift);

    TController& Controller;
    TEditor& Editor;
    TCommandStates& States;
    TAlgorithmTools& Tools;
    IMainWindowOperations& Operations;
    IMainWindow& Window;
};
