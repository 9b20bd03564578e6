#include "shell/qt/_AboutForm.h"

#include "platform/CodePage.h"
#include "product/qt/WindowIcon.h"
#include "shell/_AboutForm.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <cmath>

namespace {

QString Q(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

const QColor Maroon(128, 0, 0);

void SetColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

void TAboutForm::TLinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (OnClick)
        OnClick();
    event->accept();
}

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setModal(true);
    setFixedSize(346, 208);
    OpenUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };

    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    CaptionLabel->setGeometry(0, 14, 346, 32);
    CaptionLabel->setAlignment(Qt::AlignCenter);
    QFont caption(QStringLiteral("Times New Roman"));
    caption.setPixelSize(21);
    CaptionLabel->setFont(caption);
    SetColor(CaptionLabel, Maroon);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 50, 306, 18);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(20, 68, 306, 32);
    Label2->setWordWrap(true);

    MailCaptionLabel = new QLabel(this);
    MailCaptionLabel->setGeometry(20, 104, 100, 18);
    MailLabel = new TLinkLabel(this);
    MailLabel->setObjectName(QStringLiteral("MailLabel"));
    MailLabel->setGeometry(120, 104, 206, 18);
    HomePageCaptionLabel = new QLabel(this);
    HomePageCaptionLabel->setGeometry(20, 122, 100, 18);
    HomePageLabel = new TLinkLabel(this);
    HomePageLabel->setObjectName(QStringLiteral("HomePageLabel"));
    HomePageLabel->setGeometry(120, 122, 206, 18);
    for (TLinkLabel* link : {MailLabel, HomePageLabel}) {
        SetColor(link, Qt::blue);
        link->setCursor(Qt::PointingHandCursor);
    }
    MailLabel->OnClick = [this] { MailLabelClick(); };
    HomePageLabel->OnClick = [this] { HomePageLabelClick(); };

    OkButton = new QPushButton(this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(346 - 105 - 14, 208 - 33 - 12, 105, 33);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    ShowTexts();
}

void TAboutForm::SetLanguage(char letter)
{
    Language = letter;
    ShowTexts();
}

void TAboutForm::ShowTexts()
{
    const TAboutTexts& t = AboutTexts(Language);
    setWindowTitle(Q(t.Caption));
    CaptionLabel->setText(Q(t.Caption));
    Label1->setText(Q(t.Label1));
    Label2->setText(Q(t.Label2));
    MailCaptionLabel->setText(Q(t.MailCaption));
    HomePageCaptionLabel->setText(Q(t.HomePageCaption));
    MailLabel->setText(QString::fromLatin1(MakerMail));
    HomePageLabel->setText(QString::fromLatin1(MakerHomePage));
    OkButton->setText(Q(t.Ok));
}

void TAboutForm::showEvent(QShowEvent* event)
{
    ShowTexts();
    OkButton->setFocus();
    QDialog::showEvent(event);
}

int TAboutForm::RuleY() const
{
    return static_cast<int>(std::lround(height() * 0.7));
}

void TAboutForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(40, OkButton->y(), WindowIcon().pixmap(32, 32));
    const int y = RuleY();
    p.setPen(QColor(128, 128, 128));
    p.drawLine(10, y, width() - 10, y);
    p.setPen(Qt::white);
    p.drawLine(10, y + 1, width() - 10, y + 1);
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    accept();
}

void TAboutForm::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}

void TAboutForm::MailLabelClick()
{
    SetColor(MailLabel, Maroon);
    if (OpenUrl)
        OpenUrl(QStringLiteral("mailto:") + MailLabel->text());
}

void TAboutForm::HomePageLabelClick()
{
    SetColor(HomePageLabel, Maroon);
    if (OpenUrl)
        OpenUrl(HomePageLabel->text());
}
