#pragma once
// Qt's keys, modifiers and typed text as the core takes them
// (platform/Keys.h): the virtual-key numbers of the key map, the shift
// state, and typed characters as Windows-1251 bytes.

#include "platform/Keys.h"

#include <QString>
#include <Qt>

class QKeyEvent;
class QMouseEvent;

// The virtual key of a Qt key; 0 for a key the core has no number for.
// Shift+Tab, which Qt reports as Backtab, is VK_TAB.
TKey QtKeyToKey(int qtKey);

// Shift, Alt and Ctrl (the keypad and meta modifiers do not count), and
// the mouse buttons held.
TShiftState QtShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

// The Windows-1251 byte of a typed text of one character; -1 when the
// text is not one printable character the code page has.
int QtTextToChar(const QString& text);

// The same, from an event.
TKey QtEventKey(const QKeyEvent& event);
TShiftState QtEventShift(const QKeyEvent& event);
TShiftState QtEventShift(const QMouseEvent& event);
