/*
 * Displays local markdown files in a QTextBrowser and moves between them. The buttons and language
 * changes go through ShowPage, which turns a page name into a path with THelpContents, while
 * clicked links go through Followed, which resolves them against the page on show. Both check that
 * the file is readable before loading it and otherwise hand the path to Missing. Back and Forward
 * work on the browser's own history, which also drives whether those buttons are enabled.
 */
#include "shell/qt/_HelpForm.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

THelpForm::THelpForm(THelpContents& contents, QWidget* parent) : QWidget(parent, Qt::Window), Contents(contents)
{
    Browser = new QTextBrowser(this);
    // Pages open in the window; other links (the web) in the browser.
    Browser->setOpenLinks(false);
    ContentsButton = new QToolButton(this);
    BackButton = new QToolButton(this);
    ForwardButton = new QToolButton(this);
    // The history is empty at the start, so both buttons begin disabled; from then on the
    // browser's backwardAvailable and forwardAvailable signals switch them.
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ContentsButton);
    buttons->addWidget(BackButton);
    buttons->addWidget(ForwardButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser, 1);

    connect(ContentsButton, &QToolButton::clicked, this, [this] { ShowPage(THelpContents::ContentsPage); });
    connect(BackButton, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::anchorClicked, this, &THelpForm::Followed);

    // The buttons have no text until this call, which must come after they are created.
    ShowTexts();
    resize(760, 620);
}

void THelpForm::ShowTexts()
{
    const bool russian = Contents.Language() == 'R';
    setWindowTitle(russian ? QString::fromUtf8("Справка") : QStringLiteral("Help"));
    ContentsButton->setText(russian ? QString::fromUtf8("Содержание") : QStringLiteral("Contents"));
    BackButton->setText(russian ? QString::fromUtf8("Назад") : QStringLiteral("Back"));
    ForwardButton->setText(russian ? QString::fromUtf8("Вперёд") : QStringLiteral("Forward"));
}

void THelpForm::SetLanguage(char letter)
{
    const char before = Contents.Language();
    Contents.SetLanguage(letter);
    ShowTexts();
    // The language is compared before and after the call, not with the letter, because the core
    // may leave it unchanged. A hidden window needs no reload, since ShowContents loads the
    // contents page when it opens.
    if (isVisible() && Contents.Language() != before) {
        ShowPage(THelpContents::ContentsPage);
        // Back does not lead into the other language's pages.
        Browser->clearHistory();
    }
}

void THelpForm::ShowContents()
{
    ShowPage(THelpContents::ContentsPage);
    show();
    raise();
    activateWindow();
}

void THelpForm::ShowPage(const std::string& page)
{
    const QString path = QString::fromStdString(Contents.PagePath(page));
    if (!QFileInfo(path).isReadable()) {
        Missing(path);
        return;
    }
    // The resource type is given explicitly, so the file is read as markdown whatever its
    // extension.
    Browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
}

std::string THelpForm::CurrentPage() const
{
    // Only the last part of the path is returned: a source of /help/a.md gives "a.md".
    const QUrl source = Browser->source();
    return source.isEmpty() ? std::string() : QFileInfo(source.toLocalFile()).fileName().toStdString();
}

void THelpForm::Missing(const QString& path)
{
    Browser->setMarkdown((Contents.Language() == 'R' ? QString::fromUtf8("Страница справки не найдена: ")
                                                     : QStringLiteral("The help page was not found: "))
        + QStringLiteral("`") + path + QStringLiteral("`"));
}

void THelpForm::Followed(const QUrl& url)
{
    if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")
        || url.scheme() == QStringLiteral("mailto")) {
        QDesktopServices::openUrl(url);
        return;
    }
    // A page of the help, named relative to the page shown.
    const QUrl target = Browser->source().resolved(url);
    // The local path carries no fragment, so a link "b.md#part" is checked as the file b.md, while
    // the full target, fragment included, goes to the browser, which scrolls to that anchor.
    const QString path = target.toLocalFile();
    if (!QFileInfo(path).isReadable()) {
        Missing(path);
        return;
    }
    Browser->setSource(target, QTextDocument::MarkdownResource);
}
