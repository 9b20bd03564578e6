#pragma once
// What the shell's dialogs share at the Qt edge: the conversion of the
// core's Windows-1251 texts, the handler guard that shows what escapes a
// command as an error box, and placing a dialog in the middle of the screen
// or of its owner.

#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <QString>

#include <exception>
#include <string>

class QHBoxLayout;
class QPushButton;
class QWidget;

QString DialogText(const std::string& cp1251);
std::string CoreText(const QString& text);

// Centres the window on its owner's window, or on the screen without one.
void CentreWindow(QWidget& window, const QWidget* owner);

// A dialog's pair of buttons (Ok and Cancel, Enter and Cancel, ...) on the
// right of a row.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second);
