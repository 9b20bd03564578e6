#pragma once
// The user services on Qt: the beep, the status message (handed to
// whoever shows it, the main window's status bar), message boxes with the
// class library's buttons and icons, titled and captioned in the user's
// language, and running pending events. Texts come from the core in
// Windows-1251 and are converted here.

#include "platform/UserServices.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QTranslator;
class QWidget;

class TQtUserServices : public IUserServices {
public:
    explicit TQtUserServices(QWidget* parent = nullptr);
    ~TQtUserServices() override;
    TQtUserServices(const TQtUserServices&) = delete;
    TQtUserServices& operator=(const TQtUserServices&) = delete;

    void Beep() override;
    void SetStatusText(const std::string& text) override;
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult MessageBox(
        const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ProcessMessages() override;

    // The language of the boxes' titles and buttons, and of the texts Qt
    // shows itself (the file dialogs): 'R' Russian, with Qt's own Russian
    // translation installed while this object lives; 'E' English; any
    // other letter changes nothing. False when Qt's Russian translation
    // could not be loaded: the boxes are Russian all the same.
    bool SetLanguage(char letter);
    char Language() const { return LanguageLetter; }

    // The box MessageDlg shows, not yet shown: its icon, title, text,
    // buttons, default button (OK, else Yes) and escape button (Cancel,
    // else No, else OK); title and button captions in the language.
    static std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, TMsgDlgType type,
        TMsgDlgButtons buttons, QWidget* parent = nullptr, char language = 'E');
    // The result of a box closed with one of its buttons.
    static TModalResult ResultOf(QMessageBox::StandardButton button);

    // Answers the boxes in place of showing them, when set (tests).
    std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)> Answer;

    // Shows the status message; without one the text is dropped.
    std::function<void(const QString&)> OnStatusText;
    // The boxes' owner window.
    QWidget* Parent;

private:
    char LanguageLetter = 'E';
    std::unique_ptr<QTranslator> QtTranslation;
};
