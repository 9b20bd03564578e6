#pragma once
// The main window's key map: every key of the page views that is not a
// menu shortcut, with its exact shift state (Shift, Alt, Ctrl; no mouse
// buttons), the action it asks of the view shown, the states of the
// command controller that admit it, and whether the command states are
// recomputed right after it. Tab and Shift+Tab act when released. The
// menu shortcuts are the menu items' own, in the command table; the
// window's routing tries them first.

#include "editor/PageView.h"
#include "platform/Keys.h"

#include <cstdint>
#include <span>

// The controller's states that admit an action.
enum class TAdmission : std::uint8_t {
    // Any state: the view itself checks that it has a page to act on.
    Always,
    // A page is open (editing, simulating or floating).
    PageOpen,
    // A page is open while editing or while a fragment floats.
    Moving,
    // A page is open while editing.
    Editing,
};

struct TKeyBinding {
    TKey Key;
    TShiftState Shift;
    // Acts when the key is released, not when it is pressed.
    bool OnRelease;
    TViewAction Action;
    TAdmission Admits;
    // The command states are recomputed after the action.
    bool Recomputes;
};

std::span<const TKeyBinding> KeyBindings();

// The binding of the key with the shift state, pressed or released; null
// when the key map has none.
const TKeyBinding* FindKeyBinding(TKey key, TShiftState shift, bool released);
