/*
 * Runs a two-page dialog over a TProjectOptions, which keeps the active page, the chip selector
 * and the clock value. ShowState fills the controls from it. A chip choice goes to the
 * Chipselector and is then shown again from the state, while the clock field writes each change
 * straight into the options. Each page has its own Ok and Cancel, and PageChanged keeps the active
 * page and the default button in step with the tab. Closing by the window's box is told apart from
 * Esc by the ClosingByBox flag, which closeEvent sets and reject reads.
 */
#include "shell/qt/_ProjectOptions.h"

#include "shell/qt/DialogSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// CaptionLabel, the chip page, its group box, the clock page, its group
// box, the unit label.
using TCaptions = std::array<const char*, 6>;
// SetLanguage reads both tables by position, so an entry must keep the same place in each.
const TCaptions English = {"Project options", "Chip", "Select chip type", "Clock", "Clock frequency", "( Hz )"};
const TCaptions Russian
    = {"Опции проекта", "Кристалл", "Выберите тип кристалла", "Частота", "Тактовая частота", "( Гц )"};

} // namespace

TProjectOptionsForm::TProjectOptionsForm(TProjectOptions& options, IUserServices& ui, QWidget* parent)
    : QDialog(parent), Options(options), UI(ui)
{
    setWindowTitle(QStringLiteral("Varkoda"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    CaptionLabel = new QLabel(this);
    QFont title = CaptionLabel->font();
    title.setBold(true);
    // The title is scaled from the label's own font, so it follows the system size: 10 points
    // become 13.
    title.setPointSizeF(title.pointSizeF() * 1.3);
    CaptionLabel->setFont(title);
    PageControl = new QTabWidget(this);

    ChipTabSheet = new QWidget;
    ChipGroupBox = new QGroupBox(ChipTabSheet);
    ChipComboBox = new QComboBox(ChipGroupBox);
    ChipComboBox->setMinimumWidth(180);
    ProgramSpaceLabel = new QLabel(ChipGroupBox);
    SRAMSpaceLabel = new QLabel(ChipGroupBox);
    EEPROMSpaceLabel = new QLabel(ChipGroupBox);
    auto* sizes = new QFormLayout;
    sizes->addRow(QStringLiteral("Program space:"), ProgramSpaceLabel);
    sizes->addRow(QStringLiteral("SRAM space:"), SRAMSpaceLabel);
    sizes->addRow(QStringLiteral("EEPROM space:"), EEPROMSpaceLabel);
    auto* chipBox = new QVBoxLayout(ChipGroupBox);
    chipBox->addWidget(ChipComboBox);
    chipBox->addLayout(sizes);
    ChipOkButton = new QPushButton(QStringLiteral("Ok"), ChipTabSheet);
    ChipCancelButton = new QPushButton(QStringLiteral("Cancel"), ChipTabSheet);
    auto* chipPage = new QVBoxLayout(ChipTabSheet);
    chipPage->addWidget(ChipGroupBox);
    chipPage->addStretch();
    chipPage->addLayout(ButtonRow(ChipOkButton, ChipCancelButton));

    ClockTabSheet = new QWidget;
    ClockGroupBox = new QGroupBox(ClockTabSheet);
    ClockSpinEdit = new QSpinBox(ClockGroupBox);
    ClockSpinEdit->setRange(TProjectOptions::MinClock, TProjectOptions::MaxClock);
    // The range has to be set first: a QSpinBox stops at 99 by default and would cut this value
    // down. The change signal is not connected yet, so this start value does not reach the
    // options.
    ClockSpinEdit->setValue(4000000);
    ClockSpinEdit->setMinimumWidth(140);
    ClockLabel = new QLabel(ClockGroupBox);
    auto* clockBox = new QHBoxLayout(ClockGroupBox);
    clockBox->addWidget(ClockSpinEdit);
    clockBox->addWidget(ClockLabel);
    clockBox->addStretch();
    ClockOkButton = new QPushButton(QStringLiteral("Ok"), ClockTabSheet);
    ClockCancelButton = new QPushButton(QStringLiteral("Cancel"), ClockTabSheet);
    auto* clockPage = new QVBoxLayout(ClockTabSheet);
    clockPage->addWidget(ClockGroupBox);
    clockPage->addStretch();
    clockPage->addLayout(ButtonRow(ClockOkButton, ClockCancelButton));

    // The tabs get their titles from SetLanguage, which addresses them as 0 for the chip and 1 for
    // the clock, so they must be added in this order.
    PageControl->addTab(ChipTabSheet, QString());
    PageControl->addTab(ClockTabSheet, QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel);
    layout->addWidget(PageControl);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The activated signal reports a choice by the user only; setting the index in ShowState does
    // not emit it.
    connect(ChipComboBox, &QComboBox::activated, this, &TProjectOptionsForm::ChipComboBoxChange);
    connect(ChipOkButton, &QPushButton::clicked, this, &TProjectOptionsForm::ChipOkButtonClick);
    connect(ChipCancelButton, &QPushButton::clicked, this, &TProjectOptionsForm::ChipCancelButtonClick);
    connect(ClockOkButton, &QPushButton::clicked, this, &TProjectOptionsForm::ClockOkButtonClick);
    connect(ClockCancelButton, &QPushButton::clicked, this, &TProjectOptionsForm::ClockCancelButtonClick);
    connect(PageControl, &QTabWidget::currentChanged, this, &TProjectOptionsForm::PageChanged);
    connect(ClockSpinEdit, &QSpinBox::valueChanged, this, [this](int value) { Options.SetClockValue(value); });

    SetLanguage('E');
    // Adding the first tab made it current before currentChanged was connected, so the handler is
    // called by hand to set the default buttons and the active page.
    PageChanged(0);
    // The options call back into this object, and the destructor clears the callback; the options
    // must therefore outlive the form.
    Options.ShowModal = [this](TProjectOptions&) { ShowModal(); };
}

TProjectOptionsForm::~TProjectOptionsForm() { Options.ShowModal = nullptr; }

void TProjectOptionsForm::SetLanguage(char letter)
{
    if (letter != 'E' && letter != 'R')
        return;
    const TCaptions& c = letter == 'R' ? Russian : English;
    CaptionLabel->setText(QString::fromUtf8(c[0]));
    PageControl->setTabText(0, QString::fromUtf8(c[1]));
    ChipGroupBox->setTitle(QString::fromUtf8(c[2]));
    PageControl->setTabText(1, QString::fromUtf8(c[3]));
    ClockGroupBox->setTitle(QString::fromUtf8(c[4]));
    ClockLabel->setText(QString::fromUtf8(c[5]));
}

void TProjectOptionsForm::ShowState()
{
    const TChipselector& s = Options.Chipselector;
    {
        // Clearing and refilling moves the current index several times. The blocker keeps those
        // steps from being reported and ends with this inner block.
        const QSignalBlocker blocker(ChipComboBox);
        ChipComboBox->clear();
        for (const std::string& name : s.Items)
            ChipComboBox->addItem(DialogText(name));
        ChipComboBox->setCurrentIndex(s.ItemIndex);
    }
    ProgramSpaceLabel->setText(DialogText(s.ProgramSpace));
    SRAMSpaceLabel->setText(DialogText(s.SRAMSpace));
    EEPROMSpaceLabel->setText(DialogText(s.EEPROMSpace));
    // Without the blocker, setValue would emit valueChanged and the connected lambda would write
    // the field's value back into the options, so merely showing a value outside the spin box's
    // range would replace it with the limit.
    const QSignalBlocker blocker(ClockSpinEdit);
    ClockSpinEdit->setValue(Options.ClockValue);
}

void TProjectOptionsForm::ShowModal()
{
    ClosingByBox = false;
    // If the tab differs from the current one, this runs PageChanged; if not, no signal comes and
    // the default buttons already fit.
    PageControl->setCurrentIndex(Options.ActivePage);
    ShowState();
    exec();
}

void TProjectOptionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreWindow(*this, nullptr);
}

void TProjectOptionsForm::PageChanged(int index)
{
    // Any index other than the clock page counts as the chip page, so ActivePage holds one of the
    // two, which reject relies on.
    Options.ActivePage = index == TProjectOptions::ClockPage ? TProjectOptions::ClockPage : TProjectOptions::ChipPage;
    // Each page has its own default button.
    const bool chip = Options.ActivePage == TProjectOptions::ChipPage;
    ChipOkButton->setDefault(chip);
    ClockOkButton->setDefault(!chip);
    // Push buttons in a QDialog are auto-default from the start, and Enter could otherwise fall to
    // the button of the hidden page; so this is switched together with the default.
    ChipOkButton->setAutoDefault(chip);
    ClockOkButton->setAutoDefault(!chip);
}

void TProjectOptionsForm::ChipComboBoxChange(int index)
{
    // The list's change event: choosing the entry already selected is none.
    if (index == Options.Chipselector.ItemIndex)
        return;
    RunGuarded(UI, [&] { Options.Chipselector.Select(index); });
    // The combo box already shows the new entry, but the selector decides: its index and the
    // chip's memory sizes are read back, whatever Select did.
    ShowState();
}

void TProjectOptionsForm::ChipOkButtonClick()
{
    // The dialog closes only when the selector returns true; a refusal or an error leaves it open.
    bool close = false;
    RunGuarded(UI, [&] { close = Options.Chipselector.OkButtonClick(); });
    if (close)
        accept();
}

void TProjectOptionsForm::ChipCancelButtonClick()
{
    RunGuarded(UI, [&] { Options.Chipselector.CancelButtonClick(); });
    // The base class is called directly: this class's reject would come back here on the chip page
    // and never end.
    QDialog::reject();
}

void TProjectOptionsForm::ClockOkButtonClick()
{
    // The value is taken from the field once more, so the core's Ok handler works on the number
    // shown.
    Options.SetClockValue(ClockSpinEdit->value());
    Options.ClockOkButtonClick();
    accept();
}

void TProjectOptionsForm::ClockCancelButtonClick() { QDialog::reject(); }

void TProjectOptionsForm::closeEvent(QCloseEvent* event)
{
    // The close box: neither page's buttons; the core takes it as a close
    // that keeps the chip chosen.
    ClosingByBox = true;
    // For a visible dialog the base class calls the virtual reject from here, so the flag must be
    // set before this call. It is cleared afterwards so that a later Esc acts as a cancel button
    // again.
    QDialog::closeEvent(event);
    ClosingByBox = false;
}

void TProjectOptionsForm::reject()
{
    // On this path neither ChipCancelButtonClick nor ClockCancelButtonClick runs; the dialog is
    // just closed.
    if (ClosingByBox) {
        QDialog::reject();
        return;
    }
    // Esc is the cancel button of the page shown.
    if (Options.ActivePage == TProjectOptions::ChipPage)
        ChipCancelButtonClick();
    else
        ClockCancelButtonClick();
}
