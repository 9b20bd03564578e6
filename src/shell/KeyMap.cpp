#include "shell/KeyMap.h"

namespace {

using A = TViewAction;
using W = TAdmission;
constexpr bool Down = false, Up = true;
constexpr bool Recompute = true, Keep = false;

// clang-format off
constexpr TKeyBinding Bindings[] = {
    {VK_BACK,   0,               Down, A::Backspace,      W::Editing,  Recompute},
    {VK_RETURN, 0,               Down, A::Enter,          W::Editing,  Recompute},
    {VK_ESCAPE, 0,               Down, A::Escape,         W::Moving,   Recompute},
    {VK_PRIOR,  0,               Down, A::PageUp,         W::Always,   Keep},
    {VK_NEXT,   0,               Down, A::PageDown,       W::Always,   Keep},
    {VK_HOME,   0,               Down, A::Home,           W::Editing,  Recompute},
    {VK_END,    0,               Down, A::End,            W::Editing,  Recompute},
    {VK_LEFT,   0,               Down, A::Left,           W::Moving,   Recompute},
    {VK_RIGHT,  0,               Down, A::Right,          W::Moving,   Recompute},
    {VK_UP,     0,               Down, A::Up,             W::PageOpen, Recompute},
    {VK_DOWN,   0,               Down, A::Down,           W::PageOpen, Recompute},
    {VK_INSERT, 0,               Down, A::Insert,         W::Editing,  Recompute},
    {VK_DELETE, 0,               Down, A::Delete,         W::Editing,  Recompute},
    {VK_TAB,    0,               Up,   A::Tab,            W::Editing,  Recompute},

    {VK_RETURN, ssShift,         Down, A::ShiftEnter,     W::Editing,  Recompute},
    // The selection steps of Shift+Home, End, Up and Down recompute no
    // states of their own.
    {VK_HOME,   ssShift,         Down, A::ShiftHome,      W::Editing,  Keep},
    {VK_END,    ssShift,         Down, A::ShiftEnd,       W::Editing,  Keep},
    {VK_LEFT,   ssShift,         Down, A::ShiftLeft,      W::Moving,   Recompute},
    {VK_RIGHT,  ssShift,         Down, A::ShiftRight,     W::Moving,   Recompute},
    {VK_UP,     ssShift,         Down, A::ShiftUp,        W::Editing,  Keep},
    {VK_DOWN,   ssShift,         Down, A::ShiftDown,      W::Editing,  Keep},
    {VK_INSERT, ssShift,         Down, A::Paste,          W::Editing,  Recompute},
    {VK_DELETE, ssShift,         Down, A::Cut,            W::Editing,  Recompute},
    {VK_TAB,    ssShift,         Up,   A::ShiftTab,       W::Editing,  Recompute},

    {VK_BACK,   ssAlt,           Down, A::Undo,           W::Editing,  Recompute},
    {VK_LEFT,   ssAlt,           Down, A::VectorLeft,     W::Always,   Keep},
    {VK_RIGHT,  ssAlt,           Down, A::VectorRight,    W::Always,   Keep},
    {VK_UP,     ssAlt,           Down, A::VectorUp,       W::Always,   Keep},
    {VK_DOWN,   ssAlt,           Down, A::VectorDown,     W::Always,   Keep},

    {VK_PRIOR,  ssCtrl,          Down, A::FirstObject,    W::Always,   Keep},
    {VK_NEXT,   ssCtrl,          Down, A::LastObject,     W::Always,   Keep},
    {VK_LEFT,   ssCtrl,          Down, A::MoveLeft,       W::Always,   Keep},
    {VK_RIGHT,  ssCtrl,          Down, A::MoveRight,      W::Always,   Keep},
    {VK_UP,     ssCtrl,          Down, A::MoveUp,         W::Always,   Keep},
    {VK_DOWN,   ssCtrl,          Down, A::MoveDown,       W::Always,   Keep},
    {VK_INSERT, ssCtrl,          Down, A::Copy,           W::Editing,  Recompute},

    {VK_UP,     ssShift | ssCtrl, Down, A::ShiftRowsUp,   W::Always,   Keep},
    {VK_DOWN,   ssShift | ssCtrl, Down, A::ShiftRowsDown, W::Always,   Keep},
};
// clang-format on

} // namespace

std::span<const TKeyBinding> KeyBindings() { return Bindings; }

const TKeyBinding* FindKeyBinding(TKey key, TShiftState shift, bool released)
{
    const TShiftState s = KeyShift(shift);
    for (const TKeyBinding& b : Bindings)
        if (b.Key == key && b.Shift == s && b.OnRelease == released)
            return &b;
    return nullptr;
}
