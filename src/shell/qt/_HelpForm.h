#pragma once
// The help window: the markdown pages of the help (shell/_HelpForm.h) in
// the current language, shown from their contents page, with the links
// between the pages followed in the window and the buttons Contents, Back
// and Forward.

#include "shell/_HelpForm.h"

#include <QWidget>

class QTextBrowser;
class QToolButton;
class QUrl;

class THelpForm : public QWidget {
    Q_OBJECT
public:
    THelpForm(THelpContents& contents, QWidget* parent = nullptr);

    // The help's language ("E" or "R"; another letter changes nothing); an
    // open window turns to the contents of the new language.
    void SetLanguage(char letter);
    // Shows the window with the contents page (the Help command, F1).
    void ShowContents();
    // Shows a page of the current language by its file name.
    void ShowPage(const std::string& page);

    // The page shown: its file name; empty when none is.
    std::string CurrentPage() const;

    THelpContents& Contents;
    QTextBrowser* Browser;
    QToolButton* ContentsButton;
    QToolButton* BackButton;
    QToolButton* ForwardButton;

private:
    void ShowTexts();
    // A page that cannot be read shows where it was looked for.
    void Missing(const QString& path);
    void Followed(const QUrl& url);
};
