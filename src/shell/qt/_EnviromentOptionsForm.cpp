#include "shell/qt/_EnviromentOptionsForm.h"

#include "shell/qt/DialogSupport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int Cell = 28;

QColor QtColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

} // namespace

// ---------------------------------------------------------------- colour grid

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void TColorGrid::SetForegroundIndex(int index)
{
    Foreground = index >= 0 && index < 16 ? index : -1;
    update();
}

QRect TColorGrid::CellRect(int index) const { return {(index % 4) * Cell, (index / 4) * Cell, Cell, Cell}; }

int TColorGrid::IndexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= 4 * Cell || point.y() >= 4 * Cell)
        return -1;
    return point.y() / Cell * 4 + point.x() / Cell;
}

void TColorGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        const QRect r = CellRect(i);
        p.fillRect(r, QtColor(TEnviromentOptions::GridColors[static_cast<std::size_t>(i)]));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (Foreground >= 0) {
        const QRect r = CellRect(Foreground);
        const TColor c = TEnviromentOptions::GridColors[static_cast<std::size_t>(Foreground)];
        // The mark in black on light colours, in white on dark ones.
        const bool light = 299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c) > 128000;
        p.setPen(QPen(light ? QColor(0, 0, 0) : QColor(255, 255, 255), 2));
        p.drawRect(r.adjusted(2, 2, -3, -3));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("FG"));
    }
}

void TColorGrid::mousePressEvent(QMouseEvent* event)
{
    const int index = IndexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0)
        return;
    SetForegroundIndex(index);
    emit Change(index);
}

// ---------------------------------------------------------------- dialog

TEnviromentOptionsForm::TEnviromentOptionsForm(TEnviromentOptions& options, IUserServices& ui, QWidget* owner)
    : QDialog(owner), Options(options), UI(ui), Owner(owner)
{
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    // A single border: the client area keeps its size.
    setFixedSize(377, 240);

    PageControl = new QTabWidget(this);
    GeneralTabSheet = new QWidget;
    LanguageLabel = new QLabel(GeneralTabSheet);
    LanguageComboBox = new QComboBox(GeneralTabSheet);
    LanguageComboBox->addItems({QString(), QString()});
    OutputTypeLabel = new QLabel(GeneralTabSheet);
    OutputFileTypeComboBox = new QComboBox(GeneralTabSheet);
    for (const char* item : TEnviromentOptions::OutputTypeItems)
        OutputFileTypeComboBox->addItem(QString::fromUtf8(item));
    auto* general = new QGridLayout(GeneralTabSheet);
    general->addWidget(LanguageLabel, 0, 0);
    general->addWidget(LanguageComboBox, 0, 1);
    general->addWidget(OutputTypeLabel, 1, 0);
    general->addWidget(OutputFileTypeComboBox, 1, 1);
    general->setColumnStretch(1, 1);
    general->setRowStretch(2, 1);

    ColorsTabSheet = new QWidget;
    ColorsListBox = new QListWidget(ColorsTabSheet);
    for (int i = 0; i < 8; ++i)
        ColorsListBox->addItem(QString());
    ColorGrid = new TColorGrid(ColorsTabSheet);
    auto* colors = new QHBoxLayout(ColorsTabSheet);
    colors->addWidget(ColorsListBox, 1);
    colors->addWidget(ColorGrid, 0, Qt::AlignTop);

    PageControl->addTab(GeneralTabSheet, QString());
    PageControl->addTab(ColorsTabSheet, QString());

    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(ButtonRow(OkButton, CancelButton));

    connect(OkButton, &QPushButton::clicked, this, &TEnviromentOptionsForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TEnviromentOptionsForm::CancelButtonClick);
    connect(ColorsListBox, &QListWidget::currentRowChanged, this, &TEnviromentOptionsForm::ColorsListBoxClick);
    connect(ColorGrid, &TColorGrid::Change, this, &TEnviromentOptionsForm::ColorGridChange);
    connect(LanguageComboBox, &QComboBox::activated, this, [this](int index) { Options.LanguageIndex = index; });
    connect(
        OutputFileTypeComboBox, &QComboBox::activated, this, [this](int index) { Options.OutputTypeIndex = index; });

    ShowTexts();
    ShowState();
    Options.ShowModal = [this](TEnviromentOptions&) { ShowModal(); };
}

TEnviromentOptionsForm::~TEnviromentOptionsForm() { Options.ShowModal = nullptr; }

void TEnviromentOptionsForm::SetLanguage(char letter)
{
    Options.SetLanguage(letter);
    ShowTexts();
}

void TEnviromentOptionsForm::ShowTexts()
{
    const TEnviromentOptionsTexts& t = Options.Texts();
    setWindowTitle(DialogText(t.Caption));
    PageControl->setTabText(0, DialogText(t.GeneralPage));
    PageControl->setTabText(1, DialogText(t.ColorsPage));
    LanguageLabel->setText(DialogText(t.LanguageLabel));
    OutputTypeLabel->setText(DialogText(t.OutputTypeLabel));
    // The items are replaced in place: the choices stay.
    for (int i = 0; i < 2; ++i)
        LanguageComboBox->setItemText(i, DialogText(t.LanguageItems[static_cast<std::size_t>(i)]));
    for (int i = 0; i < 8; ++i)
        ColorsListBox->item(i)->setText(DialogText(t.ColorItems[static_cast<std::size_t>(i)]));
}

void TEnviromentOptionsForm::ShowState()
{
    const QSignalBlocker languages(LanguageComboBox);
    const QSignalBlocker types(OutputFileTypeComboBox);
    const QSignalBlocker items(ColorsListBox);
    LanguageComboBox->setCurrentIndex(Options.LanguageIndex);
    OutputFileTypeComboBox->setCurrentIndex(Options.OutputTypeIndex);
    ColorsListBox->setCurrentRow(Options.ColorIndex);
    ColorGrid->SetForegroundIndex(Options.GridIndex);
}

void TEnviromentOptionsForm::ShowModal()
{
    ShowState();
    exec();
}

void TEnviromentOptionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreWindow(*this, Owner);
}

void TEnviromentOptionsForm::ColorsListBoxClick(int row)
{
    Options.SelectColorItem(row);
    ColorGrid->SetForegroundIndex(Options.GridIndex);
}

void TEnviromentOptionsForm::ColorGridChange(int index) { Options.ChooseGridColor(index); }

void TEnviromentOptionsForm::OkButtonClick()
{
    RunGuarded(UI, [&] { Options.Apply(); });
    accept();
}

void TEnviromentOptionsForm::CancelButtonClick() { reject(); }
