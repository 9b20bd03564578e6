#pragma once
// The user services on Qt: the beep, the status message (handed to
// whoever shows it, the main window's status bar), message boxes with the
// class library's buttons and icons, and running pending events. Texts
// come from the core in Windows-1251 and are converted here.

#include "platform/UserServices.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class TQtUserServices : public IUserServices {
public:
    explicit TQtUserServices(QWidget* parent = nullptr) : Parent(parent) {}

    void Beep() override;
    void SetStatusText(const std::string& text) override;
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult MessageBox(
        const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ProcessMessages() override;

    // The box MessageDlg shows, not yet shown: its icon, title, text,
    // buttons, default button (OK, else Yes) and escape button (Cancel,
    // else No, else OK).
    static std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, TMsgDlgType type,
        TMsgDlgButtons buttons, QWidget* parent = nullptr);
    // The result of a box closed with one of its buttons.
    static TModalResult ResultOf(QMessageBox::StandardButton button);

    // Answers the boxes in place of showing them, when set (tests).
    std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)> Answer;

    // Shows the status message; without one the text is dropped.
    std::function<void(const QString&)> OnStatusText;
    // The boxes' owner window.
    QWidget* Parent;
};
