// Qt's keys as the core takes them.
#include "support/qt/QtTestApp.h"
#include "platform/qt/QtKeys.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

// The leak suppressions of this program (fontconfig's cache) are in
// QtCanvasTest.cpp: a program has one.

TEST(QtKeys, KeysOfTheKeyMap)
{
    const std::pair<int, TKey> cases[] = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB}, {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_PageUp, VK_PRIOR},
        {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN}, {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE}, {Qt::Key_F1, VK_F1}, {Qt::Key_F3, 0x72}, {Qt::Key_F12, VK_F12},
        {Qt::Key_A, 'A'}, {Qt::Key_Z, 'Z'}, {Qt::Key_0, '0'}, {Qt::Key_9, '9'}, {Qt::Key_Space, VK_SPACE},
        // keys the key map does not know
        {Qt::Key_F13, 0}, {Qt::Key_Shift, 0}, {Qt::Key_Control, 0}, {0x0416 /* Cyrillic Zhe */, 0},
        {Qt::Key_unknown, 0},
    };
    for (const auto& [qt, vk] : cases)
        EXPECT_EQ(QtKeyToKey(qt), vk) << std::hex << qt;
}

TEST(QtKeys, ShiftStates)
{
    EnsureApp(); // key events need the application's keyboard device
    EXPECT_EQ(QtShiftState(Qt::NoModifier), 0u);
    EXPECT_EQ(QtShiftState(Qt::ShiftModifier | Qt::ControlModifier), TShiftState(ssShift | ssCtrl));
    EXPECT_EQ(QtShiftState(Qt::AltModifier | Qt::KeypadModifier | Qt::MetaModifier), TShiftState(ssAlt));
    EXPECT_EQ(QtShiftState(Qt::ShiftModifier, Qt::LeftButton | Qt::RightButton), TShiftState(ssShift | ssLeft | ssRight));
    EXPECT_EQ(QtShiftState(Qt::NoModifier, Qt::MiddleButton), TShiftState(ssMiddle));

    // Shift+Tab comes as Backtab, with or without the modifier.
    const QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::NoModifier);
    EXPECT_EQ(QtEventKey(backtab), VK_TAB);
    EXPECT_EQ(QtEventShift(backtab), TShiftState(ssShift));
    const QKeyEvent ctrlIns(QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(QtEventKey(ctrlIns), VK_INSERT);
    EXPECT_EQ(QtEventShift(ctrlIns), TShiftState(ssCtrl));
}

TEST(QtKeys, TypedTextInTheCodePage)
{
    struct Case {
        QString Text;
        int Char;
    } cases[] = {
        {QStringLiteral("a"), 'a'},
        {QStringLiteral(" "), ' '},
        {QStringLiteral("`"), '`'},
        {QString::fromUtf8("Ж"), 0xC6},
        {QString::fromUtf8("ё"), 0xB8},
        {QString::fromUtf8("±"), 0xB1},
        {QString::fromUtf8("€"), 0x88},
        {QString::fromUtf8("№"), 0xB9},
        // not one printable character of the code page
        {QString(), -1},
        {QStringLiteral("ab"), -1},
        {QStringLiteral("\b"), -1},
        {QStringLiteral("\x1b"), -1},
        {QStringLiteral("\x03"), -1},
        {QStringLiteral("\x7f"), -1},
        {QString::fromUtf8("中"), -1},
        {QString::fromUtf8("😀"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtTextToChar(c.Text), c.Char) << c.Text.toStdString();
        if (c.Char >= 0) {
            EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(c.Char))), c.Text.toStdString());
        }
    }
}
