#pragma once
// The About box: the product caption, the version, the maker's e-mail and
// home page as links, an etched rule and the Ok button. Ok, any key that
// reaches the box and a mouse press on the box outside its controls close
// it; a link turns maroon once clicked and is opened through the desktop.

#include <QDialog>
#include <QLabel>

#include <functional>

class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    void SetLanguage(char letter);

    // Opens an address; the desktop's by default, a recorder in tests.
    std::function<void(const QString&)> OpenUrl;

    // A label that reports a click.
    class TLinkLabel : public QLabel {
    public:
        using QLabel::QLabel;
        std::function<void()> OnClick;

    protected:
        void mousePressEvent(QMouseEvent* event) override;
    };

    QLabel* CaptionLabel;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* MailCaptionLabel;
    TLinkLabel* MailLabel;
    QLabel* HomePageCaptionLabel;
    TLinkLabel* HomePageLabel;
    QPushButton* OkButton;

    // The etched rule's height in the client area.
    int RuleY() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void MailLabelClick();
    void HomePageLabelClick();
    void ShowTexts();

    char Language = 'E';
};
