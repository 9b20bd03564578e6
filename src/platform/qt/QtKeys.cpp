#include "platform/qt/QtKeys.h"

#include "platform/CodePage.h"

#include <QKeyEvent>
#include <QMouseEvent>

TKey QtKeyToKey(int qtKey)
{
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<TKey>(qtKey); // the same codes as the virtual keys
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<TKey>(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

TShiftState QtShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

int QtTextToChar(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    if (codes.size() != 1 || codes[0] < 32 || codes[0] == 127)
        return -1;
    return CodePointToCp1251(static_cast<char32_t>(codes[0]));
}

TKey QtEventKey(const QKeyEvent& event)
{
    return QtKeyToKey(event.key());
}

TShiftState QtEventShift(const QKeyEvent& event)
{
    TShiftState s = QtShiftState(event.modifiers());
    // Qt reports Shift+Tab as Backtab, sometimes without the modifier.
    if (event.key() == Qt::Key_Backtab)
        s |= ssShift;
    return s;
}

TShiftState QtEventShift(const QMouseEvent& event)
{
    TShiftState s = QtShiftState(event.modifiers(), event.buttons());
    if (event.type() == QEvent::MouseButtonDblClick)
        s |= ssDouble;
    return s;
}
