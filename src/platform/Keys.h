#pragma once
// Keys as the core sees them: the Windows virtual-key numbers of the keys
// the key map handles, and the set of held shift keys and mouse buttons.
// The Qt layer translates its key events into these (platform/qt/QtKeys.h),
// so that the editors' key handling is plain C++ and testable without Qt.

#include <cstdint>

using TKey = std::uint16_t;

inline constexpr TKey VK_BACK = 0x08;
inline constexpr TKey VK_TAB = 0x09;
inline constexpr TKey VK_RETURN = 0x0D;
inline constexpr TKey VK_ESCAPE = 0x1B;
inline constexpr TKey VK_SPACE = 0x20;
inline constexpr TKey VK_PRIOR = 0x21; // PgUp
inline constexpr TKey VK_NEXT = 0x22;  // PgDn
inline constexpr TKey VK_END = 0x23;
inline constexpr TKey VK_HOME = 0x24;
inline constexpr TKey VK_LEFT = 0x25;
inline constexpr TKey VK_UP = 0x26;
inline constexpr TKey VK_RIGHT = 0x27;
inline constexpr TKey VK_DOWN = 0x28;
inline constexpr TKey VK_INSERT = 0x2D;
inline constexpr TKey VK_DELETE = 0x2E;
// Digits and letters are their upper-case ASCII codes: '0'..'9', 'A'..'Z'.
inline constexpr TKey VK_F1 = 0x70; // VK_F1 + n - 1 is Fn, up to F12
inline constexpr TKey VK_F12 = 0x7B;

// Held keys and buttons: or them together. Keys carry no button bits;
// mouse events are told apart by the exact set.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

// The shift keys alone, without the mouse bits.
inline constexpr TShiftState KeyShift(TShiftState s)
{
    return s & (ssShift | ssAlt | ssCtrl);
}

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
