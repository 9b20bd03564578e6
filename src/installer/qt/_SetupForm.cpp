#include "installer/qt/_SetupForm.h"

#include "platform/CodePage.h"
#include "product/qt/WindowIcon.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString Q(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

// A new child widget of parent at x, y with width w and height h.
template <class TWidget>
TWidget* Place(QWidget* parent, int x, int y, int w, int h)
{
    auto* widget = new TWidget(parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// The icon box: the application's icon at its top left corner.
class TIconBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, WindowIcon().pixmap(32, 32));
    }
};

} // namespace

TSetupForm::TSetupForm(IUserServices& ui, ISettings& settings, TSetupPlatform platform)
    : Setup(ui, settings, std::move(platform))
{
    setObjectName(QStringLiteral("SetupForm"));
    setAutoFillBackground(true);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(blue);
    resize(800, 600);

    Panel = new QWidget(this);
    Panel->setAutoFillBackground(true);
    // The panel in the desktop's own colours, not the window's blue.
    QPalette own = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
             QPalette::Button, QPalette::ButtonText})
        own.setColor(role, own.color(role));
    Panel->setPalette(own);
    Panel->setFixedSize(440, 250);

    RequiredLabel = Place<QLabel>(Panel, 12, 10, 360, 18);
    FreeLabel = Place<QLabel>(Panel, 12, 30, 360, 18);
    PaintBox = Place<TIconBox>(Panel, 396, 10, 32, 32);

    GroupBox = Place<QGroupBox>(Panel, 12, 56, 416, 124);
    FolderLabel = Place<QLabel>(GroupBox, 12, 26, 392, 36);
    FolderLabel->setWordWrap(true);
    BrowseButton = Place<QPushButton>(GroupBox, 300, 76, 104, 30);
    ProgressBar = Place<QProgressBar>(GroupBox, 12, 50, 392, 22);
    ProgressBar->setRange(0, SetupProgressMax);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    LanguageGroupBox = Place<QGroupBox>(Panel, 12, 56, 416, 124);
    LanguageLabel = Place<QLabel>(LanguageGroupBox, 12, 30, 200, 20);
    LanguageComboBox = Place<QComboBox>(LanguageGroupBox, 12, 56, 200, 26);
    LanguageComboBox->addItems({QStringLiteral("English"), QStringLiteral("Russian")});

    BackButton = Place<QPushButton>(Panel, 12, 200, 104, 32);
    StartButton = Place<QPushButton>(Panel, 208, 200, 104, 32);
    ExitButton = Place<QPushButton>(Panel, 324, 200, 104, 32);

    ChooseFolderDialog = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Directory for setup:"),
            QString::fromStdString(Setup.BaseDir));
    };
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
    connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
    connect(BackButton, &QPushButton::clicked, this, [this] { BackButtonClick(); });
    connect(LanguageComboBox, &QComboBox::activated, this, [this](int index) { LanguageComboBoxChange(index); });
    Setup.OnViewChange = [this] {
        Refresh();
        repaint();
    };
}

void TSetupForm::Refresh()
{
    const TSetupView& v = Setup.View;
    setWindowTitle(Q(v.Caption));
    RequiredLabel->setText(Q(v.RequiredLabel));
    FreeLabel->setText(Q(v.FreeLabel));
    FolderLabel->setText(QString::fromStdString(v.FolderLabel));
    GroupBox->setTitle(Q(v.GroupCaption));
    LanguageGroupBox->setTitle(Q(v.LanguageGroupCaption));
    LanguageLabel->setText(Q(v.LanguageLabel));
    BackButton->setText(Q(v.BackCaption));
    StartButton->setText(Q(v.StartCaption));
    ExitButton->setText(Q(v.ExitCaption));
    BrowseButton->setText(Q(v.BrowseCaption));
    LanguageGroupBox->setVisible(v.LanguageGroupVisible);
    GroupBox->setVisible(v.GroupVisible);
    BackButton->setVisible(v.BackVisible);
    StartButton->setVisible(v.StartVisible);
    ExitButton->setVisible(v.ExitVisible);
    FolderLabel->setVisible(v.FolderVisible);
    BrowseButton->setVisible(v.BrowseVisible);
    ProgressBar->setVisible(v.ProgressVisible);
    StartButton->setEnabled(v.StartEnabled);
    LanguageComboBox->setCurrentIndex(v.LanguageIndex);
    ProgressBar->setValue(v.Progress);
    update();
}

void TSetupForm::BrowseButtonClick()
{
    const QString folder = ChooseFolderDialog ? ChooseFolderDialog() : QString();
    if (folder.isEmpty())
        return;
    Setup.ChooseFolder(folder.toStdString());
    Refresh();
}

void TSetupForm::StartButtonClick()
{
    const bool finished = Setup.StartButtonClick();
    Refresh();
    if (finished)
        close();
}

void TSetupForm::ExitButtonClick()
{
    if (Setup.ExitButtonClick())
        close();
}

void TSetupForm::BackButtonClick()
{
    Setup.BackButtonClick();
    Refresh();
}

void TSetupForm::LanguageComboBoxChange(int index)
{
    Setup.LanguageComboBoxChange(index);
    Refresh();
}

void TSetupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(Qt::white);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    QFont title(QStringLiteral("New Times Roman"), 24);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    const QString text = Q(Setup.Archive.Title);
    p.setPen(Qt::black);
    p.drawText(QRect(20, 20, width(), 60), Qt::AlignLeft | Qt::AlignTop, text);
    p.setPen(QColor(0, 255, 255));
    p.drawText(QRect(18, 18, width(), 60), Qt::AlignLeft | Qt::AlignTop, text);
}

void TSetupForm::CentrePanel()
{
    Panel->move((width() - Panel->width()) / 2, (height() - Panel->height()) / 2);
}

void TSetupForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CentrePanel();
}

void TSetupForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CentrePanel();
    Refresh();
}
