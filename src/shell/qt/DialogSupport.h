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

// Runs a command of an event handler; an error that escapes it is shown in
// an error box, as the class library's default handler does. An abort is
// silent: the user has been told already.
template <typename F> void RunGuarded(IUserServices& ui, F&& command)
{
    try {
        command();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowErrorBox(ui, e.Message);
    } catch (const std::exception& e) {
        ShowErrorBox(ui, e.what());
    }
}

// Centres the window on its owner's window, or on the screen without one.
void CentreWindow(QWidget& window, const QWidget* owner);

// A dialog's pair of buttons (Ok and Cancel, Enter and Cancel, ...) on the
// right of a row.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second);
