#pragma once
// What the core asks of the user interface: a beep, the status-bar text,
// message boxes with the class library's buttons, and running pending
// window messages during long work. The Qt back end lives in platform/qt;
// tests use TRecordingUserServices.

#include "platform/SysUtils.h"

#include <exception>
#include <string>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons are a set: or them together.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};
using TMsgDlgButtons = unsigned;

enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

class IUserServices {
public:
    virtual ~IUserServices() = default;
    virtual void Beep() = 0;
    // Text is Windows-1251.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The same box with a caption of its own in place of its type's
    // (Windows-1251).
    virtual TModalResult MessageBox(
        const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons)
    {
        (void)caption;
        return MessageDlg(text, type, buttons);
    }
    virtual void ProcessMessages() = 0;
};

// The title of a box of the type and the caption of a button, in the
// language ('R' Russian, any other letter English); Windows-1251. A custom
// box has no title of its own: the text is empty.
const std::string& MsgDlgTitle(TMsgDlgType type, char language);
const std::string& MsgDlgButtonCaption(TMsgDlgBtn button, char language);

// The error box every core part shows: error icon, button OK.
inline void ShowErrorBox(IUserServices& ui, const std::string& text)
{
    ui.MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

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
