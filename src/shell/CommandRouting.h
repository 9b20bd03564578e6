#pragma once
// The main window's routing of every menu item, tool button, key and
// event of the page's surface: each goes to the controller, to one of the
// main window's operations, or, for a key, through the key map (KeyMap.h)
// to the view of the page that is shown. The flow-chart view hands its
// events here (IViewInput), and so does the main window for the keys it
// sees first; tests send keys here as the window does.
//
// Keys: a shortcut of the menu that the window shows takes the key first;
// its item acts when it and every menu above it are enabled, and the key
// goes no further either way. Any other key goes to the key map's row for
// its exact shift state, and then the command states are recomputed,
// unless a pasted fragment floats. Tab acts when released; a typed
// character goes to the controller.
//
// Every key and event of the surface runs guarded: a failure that escapes
// (a damaged page) is shown in an error box and ends that event only.

#include "editor/ViewInput.h"
#include "platform/Keys.h"
#include "shell/_AlgorithmTools.h"

#include <functional>

class TController;
class IMainWindow;
class IMainWindowOperations;
class IUserServices;

class TCommandRouting : public IViewInput {
public:
    TCommandRouting(TController& controller, TCommandStates& states, TAlgorithmTools& tools,
        IMainWindowOperations& operations, IMainWindow& window, IUserServices& ui);

    // A menu item's or tool button's click.
    void Execute(TCommand command);

    // ---- IViewInput: the keys and the events of the page's surface.
    bool KeyDown(TKey key, TShiftState shift) override;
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
    bool FlowChartShown() const override;
    void Resized(std::int32_t width, std::int32_t height) override;
    void EventDone() override
    {
        if (OnEventDone)
            OnEventDone();
    }

    // The command of a shortcut in the menu shown; false when none has it.
    bool FindShortcut(TKey key, TShiftState shift, TCommand& command) const;

    // Run with Monitor Chip: compiles with the monitor, programs the chip,
    // then the debugging layout and the monitor debugger.
    void RunWithMonitorChip();

    // The uninstall command; true when it ran (the window then closes).
    std::function<bool()> OnUninstall;
    // A stop point was set or removed (the debugger reads them again).
    std::function<void()> OnStopPointsChanged;
    // After every event of the surface (the window shows the result).
    std::function<void()> OnEventDone;

private:
    TController& Controller;
    TCommandStates& States;
    TAlgorithmTools& Tools;
    IMainWindowOperations& Operations;
    IMainWindow& Window;
    IUserServices& UI;
    TWheelSteps WheelSteps;
};
