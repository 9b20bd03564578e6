/*
 * Puts Qt widgets over the payloads that hold peripheral settings, with one page or panel per kind
 * of setting. Constructors build the widgets once, and caption texts, chip-dependent lists and
 * visibility are filled in later from the core setter object behind the page. Show copies payload
 * bytes into the widgets and Store turns the widgets back into a payload, so the byte positions
 * read in Show have to agree with the argument order used in Store. Lists have to be filled before
 * a payload is shown, because an index beyond the list selects nothing. Programmatic changes
 * either block signals or are followed by explicit updates, so that dependent labels and lists
 * match the widgets.
 */
#include "compiler/qt/SetterPages.h"

#include "platform/CodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

// The core keeps text in code page 1251, while fromStdString expects UTF-8, hence the conversion
// first. "a\r\nb" comes out as "a\nb".
QString SetterText(const std::string& text)
{
    // The core breaks lines with "\r\n"; a label breaks them at "\n".
    return QString::fromStdString(Cp1251ToUtf8(text)).remove(QLatin1Char('\r'));
}

namespace {

// Refills a list from scratch. Callers pick the selection afterwards and refresh whatever depends
// on it, since the refill itself reports no change.
void SetItems(QComboBox* list, const TCaptionList& captions)
{
    // clear() and the first addItem() both move the current index, so without the blocker
    // connected slots would run on an empty or half-filled list.
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& c : captions)
        list->addItem(SetterText(c));
}

// Rewrites the items in place, keeping the choice (0 when there was none).
void RewriteItems(QComboBox* list, const TCaptionList& captions)
{
    // The index has to be read before SetItems, which clears the list and loses it. Index 2 stays
    // 2 when four captions arrive, index 5 falls back to 0, and an empty list ends at -1. The
    // final setCurrentIndex runs unblocked, so a move away from the first item does emit a signal.
    const int index = list->currentIndex();
    SetItems(list, captions);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : (list->count() > 0 ? 0 : -1));
}

// The selection as a payload byte; no selection stores 0.
std::uint8_t Selected(const QComboBox* list)
{
    // The cast keeps the low eight bits, so indexes up to 255 survive; 256 would be stored as 0.
    return static_cast<std::uint8_t>(list->currentIndex() < 0 ? 0 : list->currentIndex());
}

// Selects the item; an index outside the list selects nothing.
void Select(QComboBox* list, int index)
{
    // Together with Selected this turns a bad byte into 0: byte 9 on a list of four items shows no
    // choice, and the next Store writes 0.
    list->setCurrentIndex(index < list->count() ? index : -1);
}

// The box starts without a caption; the page's ApplyLanguage or Show supplies it.
QCheckBox* Box(QWidget* parent)
{
    return new QCheckBox(parent);
}

// A page of one group box: a labelled list, then a column of boxes.
template <std::size_t N>
QGroupBox* ListAndBoxesPage(QWidget* page, QLabel*& label, QComboBox*& list, std::array<QCheckBox*, N>& boxes)
{
    // The new widgets are written into the caller's own members through the reference parameters.
    // Qt's parent tree owns them, so the page needs no deletes.
    auto* group = new QGroupBox(page);
    label = new QLabel(group);
    list = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(label, 0, 0);
    grid->addWidget(list, 0, 1);
    // Box i goes to row 1 + i across both columns, below the list in row 0. With N = 5 the boxes
    // fill rows 1 to 5, and row 6 takes the spare height.
    for (std::size_t i = 0; i < N; ++i) {
        boxes[i] = Box(group);
        grid->addWidget(boxes[i], static_cast<int>(1 + i), 0, 1, 2);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(static_cast<int>(1 + N), 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    return group;
}

} // namespace

// ---------------------------------------------------------------- stack pointer

TSPPage::TSPPage(TSPSetter& page, QWidget* parent) : QWidget(parent), Page(page)
{
    Group = new QGroupBox(this);
    LoadEndBox = Box(Group);
    ValueLabel = new QLabel(Group);
    ValueEdit = new QLineEdit(Group);
    auto* grid = new QGridLayout(Group);
    grid->addWidget(LoadEndBox, 0, 0, 1, 2);
    grid->addWidget(ValueLabel, 1, 0);
    grid->addWidget(ValueEdit, 1, 1);
    grid->setRowStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);
    // toggled also fires for setChecked, but not when the state stays the same, which is why Show
    // calls UpdateEnabling as well.
    connect(LoadEndBox, &QCheckBox::toggled, this, &TSPPage::UpdateEnabling);
}

void TSPPage::ApplyLanguage()
{
    Group->setTitle(SetterText(Page.GroupCaption));
    LoadEndBox->setText(SetterText(Page.CheckCaption));
    ValueLabel->setText(SetterText(Page.ValueCaption));
}

// A new chip brings its own end address, which replaces whatever was typed. When the setting does
// not exist on the chip, the old text is left alone.
void TSPPage::ChipChanged()
{
    if (Page.Exists)
        ValueEdit->setText(SetterText(TSPSetter::ValueText(Page.EndAddress())));
}

// An empty payload stands for loading the end address, so a byte count of 0 checks the box. The
// edit field is filled in both cases, which gives the user a starting value on unchecking it.
void TSPPage::Show(const TSetterPayload& p)
{
    LoadEndBox->setChecked(p.Count() == 0);
    ValueEdit->setText(SetterText(TSPSetter::ValueText(Page.Value(p))));
    UpdateEnabling();
}

TSetterPayload TSPPage::Store(TXStr& xstr) const
{
    // The typed text is handed over unparsed, converted back to the core's code page; Page.Store
    // interprets it together with the check box.
    return Page.Store(LoadEndBox->isChecked(), Utf8ToCp1251(ValueEdit->text().toStdString()), xstr);
}

// A typed value matters only while the end address is not requested, so the field and its label
// are enabled exactly when the box is unchecked.
void TSPPage::UpdateEnabling()
{
    ValueLabel->setEnabled(!LoadEndBox->isChecked());
    ValueEdit->setEnabled(!LoadEndBox->isChecked());
}

// ---------------------------------------------------------------- timers

TTimerPanel::TTimerPanel(QWidget* parent) : QWidget(parent)
{
    // The panel is not bound to one timer. Show supplies the timer page and kind, along with the
    // captions that other pages set in ApplyLanguage.
    Group = new QGroupBox(this);
    CSLabel = new QLabel(Group);
    CSList = new QComboBox(Group);
    PeriodLabel = new QLabel(Group);
    PeriodLabel->setWordWrap(true);
    COMALabel = new QLabel(Group);
    COMAList = new QComboBox(Group);
    COMBLabel = new QLabel(Group);
    COMBList = new QComboBox(Group);
    PWMLabel = new QLabel(Group);
    PWMList = new QComboBox(Group);
    CTCBox = Box(Group);
    ICNCBox = Box(Group);
    FallingButton = new QRadioButton(Group);
    RisingButton = new QRadioButton(Group);
    FOCABox = Box(Group);
    FOCBBox = Box(Group);

    auto* grid = new QGridLayout(Group);
    grid->addWidget(CSLabel, 0, 0);
    grid->addWidget(CSList, 0, 1);
    grid->addWidget(PeriodLabel, 1, 0, 1, 2);
    grid->addWidget(PWMLabel, 2, 0);
    grid->addWidget(PWMList, 2, 1);
    grid->addWidget(COMALabel, 3, 0);
    grid->addWidget(COMAList, 3, 1);
    grid->addWidget(COMBLabel, 4, 0);
    grid->addWidget(COMBList, 4, 1);
    grid->addWidget(CTCBox, 5, 0, 1, 2);
    grid->addWidget(ICNCBox, 6, 0, 1, 2);
    grid->addWidget(FallingButton, 7, 0, 1, 2);
    grid->addWidget(RisingButton, 8, 0, 1, 2);
    grid->addWidget(FOCABox, 9, 0);
    grid->addWidget(FOCBBox, 9, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(10, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);

    // The clock choice drives the period text and the PWM choice drives the captions of both COM
    // lists. Show blocks these two signals while loading and does the same updates itself.
    connect(CSList, &QComboBox::currentIndexChanged, this, &TTimerPanel::UpdatePeriod);
    connect(PWMList, &QComboBox::currentIndexChanged, this, &TTimerPanel::RefillCOMLists);
}

// Rebinds the panel to a timer and loads its payload. The payload is an in-out argument: the
// clamped copy is written back, so the caller holds the same values as the widgets.
void TTimerPanel::Show(const TCustomTimerSetter& page, std::uint16_t kind, TSetterPayload& working)
{
    // The slots read Page and Store passes on Kind, so both are set before anything is loaded.
    Page = &page;
    Kind = kind;
    Group->setTitle(SetterText(page.GroupCaption));
    CSLabel->setText(SetterText(page.CSLabel));
    COMALabel->setText(SetterText(page.COMALabel));
    COMBLabel->setText(SetterText(page.COMBLabel));
    PWMLabel->setText(SetterText(page.PWMLabel));
    CTCBox->setText(SetterText(page.CTCCaption));
    ICNCBox->setText(SetterText(page.ICNCCaption));
    FallingButton->setText(SetterText(page.FallingCaption));
    RisingButton->setText(SetterText(page.RisingCaption));
    FOCABox->setText(SetterText(page.FOCACaption));
    FOCBBox->setText(SetterText(page.FOCBCaption));

    // Controls the timer lacks are hidden, not removed. They are still loaded below and still read
    // by Store.
    COMALabel->setVisible(page.HasCOMA());
    COMAList->setVisible(page.HasCOMA());
    COMBLabel->setVisible(page.HasCOMB());
    COMBList->setVisible(page.HasCOMB());
    PWMLabel->setVisible(page.HasPWM());
    PWMList->setVisible(page.HasPWM());
    CTCBox->setVisible(page.HasCTC());
    ICNCBox->setVisible(page.HasICNC());
    FallingButton->setVisible(page.HasICES());
    RisingButton->setVisible(page.HasICES());
    FOCABox->setVisible(page.HasFOCA());
    FOCBBox->setVisible(page.HasFOCB());

    // Both lists need their items before the selections below, since Select compares the index
    // with the item count.
    SetItems(CSList, page.CSCaptions());
    SetItems(PWMList, page.PWMCaptions());
    working = page.Clamped(working);
    {
        // Unblocked, selecting the PWM mode would refill the COM lists and selecting the clock
        // would rebuild the period text while the panel is half loaded.
        const QSignalBlocker blockCS(CSList);
        const QSignalBlocker blockPWM(PWMList);
        Select(CSList, working.B(1));
        Select(PWMList, working.B(4));
    }
    // The COM captions depend on whether a PWM mode is active, so this has to follow the PWM
    // selection and precede the COM selections. PWM index 2 asks for the PWM captions; index 0, or
    // no selection, asks for the others.
    SetItems(COMAList, page.COMCaptions(PWMList->currentIndex() > 0));
    SetItems(COMBList, page.COMCaptions(PWMList->currentIndex() > 0));
    Select(COMAList, working.B(2));
    Select(COMBList, working.B(3));
    CTCBox->setChecked(working.Flag(5));
    ICNCBox->setChecked(working.Flag(6));
    (working.Flag(7) ? RisingButton : FallingButton)->setChecked(true);
    FOCABox->setChecked(working.Flag(8));
    FOCBBox->setChecked(working.Flag(9));
    // The clock list was changed with its signal blocked, so the period text has to be brought up
    // to date by hand.
    UpdatePeriod();
}

TSetterPayload TTimerPanel::Store() const
{
    // The arguments follow bytes 1 to 9 as Show reads them. RisingButton alone is enough for byte
    // 7, because radio buttons under one parent exclude each other.
    return TCustomTimerSetter::Store(Kind, Selected(CSList), Selected(COMAList), Selected(COMBList), Selected(PWMList),
        CTCBox->isChecked(), ICNCBox->isChecked(), RisingButton->isChecked(), FOCABox->isChecked(),
        FOCBBox->isChecked());
}

// Rewrites the captions of both COM lists when the PWM mode changes. The chosen indexes are kept
// where they still fit, so the stored byte stays the same while its wording changes; an index past
// the new end becomes 0.
void TTimerPanel::RefillCOMLists()
{
    // Without a page there is nowhere to take captions from.
    if (!Page)
        return;
    for (QComboBox* list : {COMAList, COMBList})
        RewriteItems(list, Page->COMCaptions(PWMList->currentIndex() > 0));
}

// Shows empty brackets until a page is bound. With no clock selected, PeriodText receives -1.
void TTimerPanel::UpdatePeriod()
{
    PeriodLabel->setText(Page ? SetterText(Page->PeriodText(CSList->currentIndex())) : QStringLiteral("( )"));
}

// ---------------------------------------------------------------- timer interrupt mask

TTIMSKPage::TTIMSKPage(TAVRSetter& setter, QWidget* parent) : QWidget(parent), Setter(setter)
{
    Group = new QGroupBox(this);
    auto* row = new QHBoxLayout(Group);
    for (std::size_t t = 0; t < TimerGroups.size(); ++t) {
        TimerGroups[t] = new QGroupBox(Group);
        auto* column = new QVBoxLayout(TimerGroups[t]);
        // The loop variable is a reference to the array's pointer, so the assignment stores the
        // new box in Boxes[t] and not in a temporary copy.
        for (QCheckBox*& box : Boxes[t]) {
            box = Box(TimerGroups[t]);
            column->addWidget(box);
        }
        column->addStretch();
        row->addWidget(TimerGroups[t]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);
}

void TTIMSKPage::ApplyLanguage()
{
    Group->setTitle(SetterText(Setter.TIMSKSetter.GroupCaption));
    // Timer pages are found by adding 0, 1 or 2 to skTimer0, so the three timer kinds must have
    // consecutive values, and TimerPage must return a page for each of them because the result is
    // dereferenced at once.
    for (std::uint32_t t = 0; t < 3; ++t) {
        const TCustomTimerSetter& page = *Setter.TimerPage(skTimer0 + t);
        TimerGroups[t]->setTitle(SetterText(page.TIMSKGroupCaption));
        for (std::size_t k = 0; k < 4; ++k)
            Boxes[t][k]->setText(SetterText(page.TIMSKCaptions[k]));
    }
}

void TTIMSKPage::ChipChanged()
{
    for (std::uint32_t t = 0; t < 3; ++t) {
        const TCustomTimerSetter& page = *Setter.TimerPage(skTimer0 + t);
        TimerGroups[t]->setVisible(page.Exists());
        // A negative bit number means the chip has no such interrupt, and that box is hidden. A
        // timer the chip lacks loses its whole group.
        const auto bits = page.TIMSKBits();
        for (std::size_t k = 0; k < 4; ++k)
            Boxes[t][k]->setVisible(bits[k] >= 0);
    }
}

void TTIMSKPage::Show(const TSetterPayload& p)
{
    // The captions belong to the timer pages, so they are read again on each Show to pick up
    // changes made there.
    ApplyLanguage();
    // Four consecutive bytes belong to each timer, counted from 1. Timer 2, box 3 reads byte 1 + 4
    // * 2 + 3 = 12, the last one.
    for (std::size_t t = 0; t < 3; ++t)
        for (std::size_t k = 0; k < 4; ++k)
            Boxes[t][k]->setChecked(p.Flag(static_cast<int>(1 + 4 * t + k)));
}

TSetterPayload TTIMSKPage::Store() const
{
    // Three timers with four flags make twelve bytes, zeroed first and then written with the same
    // index formula as in Show. The formula and this size have to change together.
    TSetterPayload p(skTIMSK, std::vector<std::uint8_t>(12, 0));
    for (std::size_t t = 0; t < 3; ++t)
        for (std::size_t k = 0; k < 4; ++k)
            p.Set(static_cast<int>(1 + 4 * t + k), Boxes[t][k]->isChecked());
    return p;
}

// ---------------------------------------------------------------- watchdog

TWDTCRPage::TWDTCRPage(TWDTCRSetter& page, QWidget* parent) : QWidget(parent), Page(page)
{
    Group = new QGroupBox(this);
    PeriodLabel = new QLabel(Group);
    PeriodList = new QComboBox(Group);
    VoltageList = new QComboBox(Group);
    // The voltage captions come from a static function and are filled once here; ApplyLanguage
    // leaves them alone.
    SetItems(VoltageList, TWDTCRSetter::VoltageCaptions());
    VoltageList->setCurrentIndex(0);
    EnableBox = Box(Group);
    TurnOffBox = Box(Group);
    auto* grid = new QGridLayout(Group);
    grid->addWidget(PeriodLabel, 0, 0);
    grid->addWidget(PeriodList, 0, 1);
    grid->addWidget(VoltageList, 0, 2);
    grid->addWidget(EnableBox, 1, 0, 1, 3);
    grid->addWidget(TurnOffBox, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);
    FillPeriods();
    // Connected after the voltage list has been filled and set, so building the page does not call
    // SetVoltage and overwrite the voltage held by Page.
    connect(VoltageList, &QComboBox::currentIndexChanged, this, &TWDTCRPage::VoltageChanged);
}

void TWDTCRPage::ApplyLanguage()
{
    Group->setTitle(SetterText(Page.GroupCaption));
    PeriodLabel->setText(SetterText(Page.PeriodLabel));
    EnableBox->setText(SetterText(Page.EnableCaption));
    TurnOffBox->setText(SetterText(Page.TurnOffCaption));
}

// The period captions depend on the supply voltage and the chip, so they are rewritten when either
// changes, keeping the chosen period where it still fits.
void TWDTCRPage::FillPeriods()
{
    RewriteItems(PeriodList, Page.PeriodCaptions());
}

// The voltage affects how the periods are worded and is not part of what Store passes on.
// SetVoltage has to come first, because PeriodCaptions takes no argument and relies on the page's
// own state.
void TWDTCRPage::VoltageChanged(int index)
{
    Page.SetVoltage(index);
    FillPeriods();
}

void TWDTCRPage::ChipChanged()
{
    if (!Page.Exists)
        return;
    TurnOffBox->setVisible(Page.HasTurnOff());
    {
        // The index comes from Page.Voltage itself, so letting the signal through would write the
        // same value back and refill the periods an extra time.
        const QSignalBlocker block(VoltageList);
        VoltageList->setCurrentIndex(Page.Voltage);
    }
    FillPeriods();
    // FillPeriods keeps the previous index, so a new chip needs this explicit return to the first
    // period.
    PeriodList->setCurrentIndex(0);
}

void TWDTCRPage::Show(const TSetterPayload& p)
{
    // Relies on the periods filled by the constructor or ChipChanged; a byte beyond them leaves
    // the list without a choice.
    Select(PeriodList, p.B(1));
    EnableBox->setChecked(p.Flag(2));
    TurnOffBox->setChecked(p.Flag(3));
}

TSetterPayload TWDTCRPage::Store() const
{
    return TWDTCRSetter::Store(Selected(PeriodList), EnableBox->isChecked(), TurnOffBox->isChecked());
}

// ---------------------------------------------------------------- ADC

TADCPage::TADCPage(TADCSetter& page, QWidget* parent) : QWidget(parent), Page(page)
{
    ControlGroup = new QGroupBox(this);
    PrescalerLabel = new QLabel(ControlGroup);
    PrescalerList = new QComboBox(ControlGroup);
    ClockLabel = new QLabel(ControlGroup);
    RangeLabel = new QLabel(ControlGroup);
    StartBox = Box(ControlGroup);
    FreeRunningBox = Box(ControlGroup);
    ClearFlagBox = Box(ControlGroup);
    InterruptBox = Box(ControlGroup);
    EnableBox = Box(ControlGroup);
    auto* control = new QGridLayout(ControlGroup);
    control->addWidget(PrescalerLabel, 0, 0);
    control->addWidget(PrescalerList, 0, 1);
    control->addWidget(ClockLabel, 1, 0, 1, 2);
    control->addWidget(RangeLabel, 2, 0, 1, 2);
    control->addWidget(EnableBox, 3, 0);
    control->addWidget(StartBox, 3, 1);
    control->addWidget(FreeRunningBox, 4, 0);
    control->addWidget(ClearFlagBox, 4, 1);
    control->addWidget(InterruptBox, 5, 0);
    control->setColumnStretch(1, 1);

    MuxGroup = new QGroupBox(this);
    InputLabel = new QLabel(MuxGroup);
    InputList = new QComboBox(MuxGroup);
    LeftAdjustBox = Box(MuxGroup);
    ReferenceLabel = new QLabel(MuxGroup);
    ReferenceList = new QComboBox(MuxGroup);
    auto* mux = new QGridLayout(MuxGroup);
    mux->addWidget(InputLabel, 0, 0);
    mux->addWidget(InputList, 0, 1);
    mux->addWidget(ReferenceLabel, 1, 0);
    mux->addWidget(ReferenceList, 1, 1);
    mux->addWidget(LeftAdjustBox, 2, 0, 1, 2);
    mux->setColumnStretch(1, 1);

    // These two boxes carry register names, which need no translation. They sit outside the groups
    // they control, so they stay usable while a group's contents are disabled.
    ADCSRBox = new QCheckBox(QStringLiteral("ADCSR"), this);
    ADMUXBox = new QCheckBox(QStringLiteral("ADMUX"), this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(ADCSRBox, 0, 0);
    layout->addWidget(ControlGroup, 1, 0);
    layout->addWidget(ADMUXBox, 2, 0);
    layout->addWidget(MuxGroup, 3, 0);
    layout->setRowStretch(4, 1);

    connect(ADCSRBox, &QCheckBox::toggled, this, &TADCPage::UpdateEnabling);
    connect(ADMUXBox, &QCheckBox::toggled, this, &TADCPage::UpdateEnabling);
    connect(PrescalerList, &QComboBox::currentIndexChanged, this, &TADCPage::UpdateClock);
}

void TADCPage::ApplyLanguage()
{
    ControlGroup->setTitle(SetterText(Page.ControlGroupCaption));
    PrescalerLabel->setText(SetterText(Page.PrescalerLabel));
    RangeLabel->setText(SetterText(Page.RangeNote));
    StartBox->setText(SetterText(Page.StartCaption));
    FreeRunningBox->setText(SetterText(Page.FreeRunningCaption));
    ClearFlagBox->setText(SetterText(Page.ClearFlagCaption));
    InterruptBox->setText(SetterText(Page.InterruptCaption));
    EnableBox->setText(SetterText(Page.EnableCaption));
    MuxGroup->setTitle(SetterText(Page.MuxGroupCaption));
    InputLabel->setText(SetterText(Page.InputLabel));
    LeftAdjustBox->setText(SetterText(Page.LeftAdjustCaption));
    ReferenceLabel->setText(SetterText(Page.ReferenceLabel));
    // The clock text is composed by the page, so it has to be fetched again along with the other
    // captions.
    UpdateClock();
}

void TADCPage::ChipChanged()
{
    // The description is fetched only once the chip is known to have an ADC.
    if (!Page.Exists())
        return;
    const TCustomADC& d = Page.Description();
    // As in the interrupt mask page, a negative bit number marks a bit the chip lacks and hides
    // its control. REFS0 alone decides for both the reference label and its list.
    EnableBox->setVisible(d.ADEN >= 0);
    StartBox->setVisible(d.ADSC >= 0);
    FreeRunningBox->setVisible(d.ADFR >= 0);
    ClearFlagBox->setVisible(d.ADIF >= 0);
    InterruptBox->setVisible(d.ADIE >= 0);
    SetItems(PrescalerList, d.PrescalerCaptions);
    PrescalerList->setCurrentIndex(0);
    // SetItems is silent, and setting index 0 on a list already standing at 0 emits nothing, so
    // the clock text would otherwise still describe the previous chip.
    UpdateClock();
    LeftAdjustBox->setVisible(d.ADLAR >= 0);
    ReferenceLabel->setVisible(d.REFS0 >= 0);
    ReferenceList->setVisible(d.REFS0 >= 0);
    SetItems(InputList, d.MuxCaptions);
    InputList->setCurrentIndex(InputList->count() > 0 ? 0 : -1);
    SetItems(ReferenceList, d.ReferenceCaptions);
    ReferenceList->setCurrentIndex(0);
}

void TADCPage::Show(TSetterPayload& working)
{
    // Values are fitted to the current chip and handed back to the caller before use. ChipChanged
    // must have filled the lists earlier, or the selections below would find them empty.
    working = Page.Clamped(working);
    Select(PrescalerList, working.B(1));
    InterruptBox->setChecked(working.Flag(2));
    ClearFlagBox->setChecked(working.Flag(3));
    FreeRunningBox->setChecked(working.Flag(4));
    StartBox->setChecked(working.Flag(5));
    EnableBox->setChecked(working.Flag(6));
    Select(InputList, working.B(7));
    LeftAdjustBox->setChecked(working.Flag(8));
    Select(ReferenceList, working.B(9));
    ADCSRBox->setChecked(working.Flag(10));
    ADMUXBox->setChecked(working.Flag(11));
    // A fresh box is already unchecked, so loading a 0 flag fires no toggled signal and the
    // controls would stay enabled. The clock text needs its own call for the same reason when the
    // prescaler index does not move.
    UpdateEnabling();
    UpdateClock();
}

TSetterPayload TADCPage::Store() const
{
    // The arguments keep the order of bytes 1 to 11 in Show. Disabled controls are read too, so
    // their values survive while a register box is unchecked.
    return TADCSetter::Store(Selected(PrescalerList), InterruptBox->isChecked(), ClearFlagBox->isChecked(),
        FreeRunningBox->isChecked(), StartBox->isChecked(), EnableBox->isChecked(), Selected(InputList),
        LeftAdjustBox->isChecked(), Selected(ReferenceList), ADCSRBox->isChecked(), ADMUXBox->isChecked());
}

void TADCPage::UpdateEnabling()
{
    const bool control = ADCSRBox->isChecked();
    // The list type is spelled out because labels, lists and boxes have different pointer types,
    // from which no common element type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{PrescalerLabel, PrescalerList, ClockLabel, RangeLabel, StartBox,
             FreeRunningBox, ClearFlagBox, InterruptBox, EnableBox})
        w->setEnabled(control);
    const bool mux = ADMUXBox->isChecked();
    for (QWidget* w :
        std::initializer_list<QWidget*>{InputLabel, InputList, LeftAdjustBox, ReferenceLabel, ReferenceList})
        w->setEnabled(mux);
}

void TADCPage::UpdateClock()
{
    ClockLabel->setText(SetterText(Page.ClockLabel(PrescalerList->currentIndex())));
}

// ---------------------------------------------------------------- external interrupt mask

TGIMSKPage::TGIMSKPage(TGIMSKSetter& page, QWidget* parent) : QWidget(parent), Page(page)
{
    Group = new QGroupBox(this);
    auto* grid = new QGridLayout(Group);
    // Four boxes per column: Int 6 lands in row 6 % 4 = 2, column 6 / 4 = 1. The pin change box
    // takes row 4 beneath both columns.
    for (std::size_t n = 0; n < IntBoxes.size(); ++n) {
        IntBoxes[n] = new QCheckBox(QStringLiteral("Int %1").arg(n), Group);
        grid->addWidget(IntBoxes[n], static_cast<int>(n % 4), static_cast<int>(n / 4));
    }
    PinChangeBox = Box(Group);
    grid->addWidget(PinChangeBox, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);
}

void TGIMSKPage::ApplyLanguage()
{
    Group->setTitle(SetterText(Page.GroupCaption));
    PinChangeBox->setText(SetterText(Page.PinChangeCaption));
}

void TGIMSKPage::ChipChanged()
{
    if (!Page.Exists)
        return;
    for (std::int32_t n = 0; n < 8; ++n)
        IntBoxes[static_cast<std::size_t>(n)]->setVisible(Page.HasInt(n));
    PinChangeBox->setVisible(Page.HasPinChange());
}

void TGIMSKPage::Show(const TSetterPayload& p)
{
    // Byte 1 is a bit mask with interrupt n at bit n, so the value 5 checks Int 0 and Int 2. The
    // pin change flag has a byte of its own.
    for (std::int32_t n = 0; n < 8; ++n)
        if (Page.HasInt(n))
            IntBoxes[static_cast<std::size_t>(n)]->setChecked((p.B(1) >> n) & 1u);
    PinChangeBox->setChecked(p.Flag(2));
}

TSetterPayload TGIMSKPage::Store() const
{
    // The eight states go over as booleans indexed by interrupt number, and packing them is left
    // to Page.Store.
    std::array<bool, 8> ints{};
    for (std::size_t n = 0; n < ints.size(); ++n)
        ints[n] = IntBoxes[n]->isChecked();
    return Page.Store(ints, PinChangeBox->isChecked());
}

// ---------------------------------------------------------------- MCU control

TMCUCRPage::TMCUCRPage(TMCUCRSetter& page, TSetterStateWords&, QWidget* parent) : QWidget(parent), Page(page)
{
    // Captions are taken from the page during construction, where other pages fetch them in
    // ApplyLanguage.
    Group = new QGroupBox(SetterText(page.GroupCaption), this);
    SleepGroup = new QGroupBox(SetterText(page.SleepGroupCaption), Group);
    SleepEnableBox = new QCheckBox(SetterText(page.SleepEnableCaption), SleepGroup);
    SleepModeLabel = new QLabel(SetterText(page.SleepModeLabel), SleepGroup);
    SleepModeList = new QComboBox(SleepGroup);
    auto* sleep = new QGridLayout(SleepGroup);
    sleep->addWidget(SleepEnableBox, 0, 0, 1, 2);
    sleep->addWidget(SleepModeLabel, 1, 0);
    sleep->addWidget(SleepModeList, 1, 1);
    sleep->setColumnStretch(1, 1);

    SenseGroup = new QGroupBox(SetterText(page.SenseGroupCaption), Group);
    // This is a bare tab strip without pages of its own. One list below serves every tab, and
    // Senses holds the values of the tabs not on view.
    SenseTabs = new QTabBar(SenseGroup);
    SenseTabs->setDrawBase(true);
    SenseTabs->setExpanding(false);
    SenseList = new QComboBox(SenseGroup);
    auto* sense = new QVBoxLayout(SenseGroup);
    sense->addWidget(SenseTabs);
    sense->addWidget(SenseList);

    PullUpBox = new QCheckBox(SetterText(page.PullUpCaption), Group);
    auto* group = new QVBoxLayout(Group);
    group->addWidget(SleepGroup);
    group->addWidget(SenseGroup);
    group->addWidget(PullUpBox);
    group->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group);

    connect(SenseTabs, &QTabBar::currentChanged, this, &TMCUCRPage::SenseTabChanged);
}

void TMCUCRPage::ChipChanged()
{
    if (!Page.Exists)
        return;
    {
        // Rebuilding the tabs moves the current index. With signals on, SenseTabChanged would save
        // the old list choice under the new chip's tabs.
        const QSignalBlocker block(SenseTabs);
        while (SenseTabs->count() > 0)
            SenseTabs->removeTab(0);
        // The number on a tab is also its index into Senses. With Tabs holding 0 and 2, the second
        // tab has position 1 but uses Senses[2], so the entries must stay below the size of
        // Senses.
        for (std::int32_t n : Page.Tabs)
            SenseTabs->addTab(QString::number(n));
        SenseTabs->setCurrentIndex(SenseTabs->count() > 0 ? 0 : -1);
    }
    // The blocked signal could not update SenseTab, so it is copied here; it is -1 when the chip
    // has no tabs.
    SenseTab = SenseTabs->currentIndex();
    SenseGroup->setVisible(!Page.Tabs.empty());
    SleepEnableBox->setVisible(Page.HasSleepEnable());
    SleepModeLabel->setVisible(Page.HasSleepMode());
    SleepModeList->setVisible(Page.HasSleepMode());
    SetItems(SleepModeList, Page.SleepCaptions());
    SleepModeList->setCurrentIndex(SleepModeList->count() > 0 ? 0 : -1);
    SetItems(SenseList, Page.SenseCaptions);
    SenseList->setCurrentIndex(0);
    PullUpBox->setVisible(true);
}

void TMCUCRPage::Show(const TSetterPayload& p)
{
    SleepEnableBox->setChecked(p.Flag(1));
    Select(SleepModeList, p.B(2));
    PullUpBox->setChecked(p.Flag(3));
    // Senses[n] comes from byte 4 + n, so n = 2 reads byte 6. Entries without a tab are loaded as
    // well and reach Store unchanged.
    for (std::size_t n = 0; n < Senses.size(); ++n)
        Senses[n] = p.B(static_cast<int>(4 + n));
    // SaveSense is deliberately not called here: the list still shows the previous payload's
    // choice, which would overwrite the value just loaded.
    SenseTab = SenseTabs->currentIndex();
    if (SenseTab >= 0)
        Select(SenseList, Senses[static_cast<std::size_t>(Page.Tabs[static_cast<std::size_t>(SenseTab)])]);
}

// Writes the visible choice into the slot of the tab that SenseTab names. The range check covers
// both the absence of tabs and a position outside Page.Tabs.
void TMCUCRPage::SaveSense()
{
    if (SenseTab >= 0 && static_cast<std::size_t>(SenseTab) < Page.Tabs.size())
        Senses[static_cast<std::size_t>(Page.Tabs[static_cast<std::size_t>(SenseTab)])] = Selected(SenseList);
}

void TMCUCRPage::SenseTabChanged(int index)
{
    // The save must come before SenseTab changes, since it writes to the tab being left. Going
    // from tab 0 to tab 1 with Tabs 0 and 1 stores the list in Senses[0], then shows Senses[1].
    SaveSense();
    SenseTab = index;
    if (index >= 0 && static_cast<std::size_t>(index) < Page.Tabs.size())
        Select(SenseList, Senses[static_cast<std::size_t>(Page.Tabs[static_cast<std::size_t>(index)])]);
}

TSetterPayload TMCUCRPage::Store()
{
    // The choice on the visible tab reaches Senses only on a tab change or here; without this call
    // the last edit would be lost. This is also why Store is not const.
    SaveSense();
    return TMCUCRSetter::Store(SleepEnableBox->isChecked(), Selected(SleepModeList), PullUpBox->isChecked(), Senses);
}

// ---------------------------------------------------------------- analog comparator

TACSRPage::TACSRPage(TACSRSetter& page, QWidget* parent) : QWidget(parent), Page(page)
{
    Group = ListAndBoxesPage(this, ModeLabel, ModeList, Boxes);
}

void TACSRPage::ApplyLanguage()
{
    Group->setTitle(SetterText(Page.GroupCaption));
    ModeLabel->setText(SetterText(Page.ModeLabel));
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setText(SetterText(Page.BoxCaptions[i]));
    // Refilling returns the mode to the first item, so the payload's mode appears again only after
    // the next Show.
    SetItems(ModeList, Page.ModeCaptions);
    ModeList->setCurrentIndex(0);
}

void TACSRPage::ChipChanged()
{
    if (!Page.Exists)
        return;
    // The mode list depends on ACIS0 alone, while the boxes follow their own bit numbers; negative
    // values hide them.
    ModeLabel->setVisible(Page.ACIS0 >= 0);
    ModeList->setVisible(Page.ACIS0 >= 0);
    const auto bits = Page.BoxBits();
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setVisible(bits[i] >= 0);
}

void TACSRPage::Show(const TSetterPayload& p)
{
    Select(ModeList, p.B(1));
    // The mode takes byte 1, so box i reads byte 2 + i, and box 4 reads byte 6. Store passes the
    // boxes in this same order.
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setChecked(p.Flag(static_cast<int>(2 + i)));
}

TSetterPayload TACSRPage::Store() const
{
    return TACSRSetter::Store(Selected(ModeList), Boxes[0]->isChecked(), Boxes[1]->isChecked(), Boxes[2]->isChecked(),
        Boxes[3]->isChecked(), Boxes[4]->isChecked());
}

// ---------------------------------------------------------------- SPI

TSPIPage::TSPIPage(TSPISetter& page, QWidget* parent) : QWidget(parent), Page(page)
{
    Group = ListAndBoxesPage(this, RateLabel, RateList, Boxes);
    // The last box selects which set of rate captions applies. clicked fires for the user but not
    // for setChecked, so code that sets the box has to call FillRates itself.
    connect(Boxes[6], &QCheckBox::clicked, this, &TSPIPage::FillRates);
    FillRates();
}

void TSPIPage::ApplyLanguage()
{
    Group->setTitle(SetterText(Page.GroupCaption));
    RateLabel->setText(SetterText(Page.RateLabel));
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setText(SetterText(Page.BoxCaptions[i]));
}

void TSPIPage::FillRates()
{
    RewriteItems(RateList, Page.RateCaptions(Boxes[6]->isChecked()));
}

void TSPIPage::ChipChanged()
{
    if (!Page.Exists())
        return;
    RateLabel->setVisible(Page.HasRate());
    RateList->setVisible(Page.HasRate());
    const auto bits = Page.BoxBits();
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setVisible(bits[i] >= 0);
    // FillRates keeps the current index, so this reset to the first rate survives the refill for
    // the new chip.
    RateList->setCurrentIndex(0);
    FillRates();
}

void TSPIPage::Show(const TSetterPayload& p)
{
    // The order matters: box 6, loaded from byte 2 + 6 = 8, decides the rate captions, FillRates
    // then builds the list, and only after that can byte 1 select a rate.
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setChecked(p.Flag(static_cast<int>(2 + i)));
    FillRates();
    Select(RateList, p.B(1));
}

TSetterPayload TSPIPage::Store() const
{
    std::array<bool, 7> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = Boxes[i]->isChecked();
    return TSPISetter::Store(Selected(RateList), boxes);
}

// ---------------------------------------------------------------- UARTs

TUARTPanel::TUARTPanel(TControlUARTTabSheet& texts, QWidget* parent) : QWidget(parent), Texts(texts)
{
    ControlWriteBox = Box(this);
    ControlGroup = new QGroupBox(this);
    ReceiverGroup = new QGroupBox(ControlGroup);
    RxEnableBox = Box(ReceiverGroup);
    RxCompleteBox = Box(ReceiverGroup);
    RxBit8Box = Box(ReceiverGroup);
    auto* rx = new QVBoxLayout(ReceiverGroup);
    for (QWidget* w : {RxEnableBox, RxCompleteBox, RxBit8Box})
        rx->addWidget(w);
    rx->addStretch();
    TransmitterGroup = new QGroupBox(ControlGroup);
    TxEnableBox = Box(TransmitterGroup);
    TxCompleteBox = Box(TransmitterGroup);
    TxBit8Box = Box(TransmitterGroup);
    EmptyBox = Box(TransmitterGroup);
    auto* tx = new QVBoxLayout(TransmitterGroup);
    for (QWidget* w : {TxEnableBox, TxCompleteBox, TxBit8Box, EmptyBox})
        tx->addWidget(w);
    NineBitBox = Box(ControlGroup);
    auto* control = new QGridLayout(ControlGroup);
    control->addWidget(ReceiverGroup, 0, 0);
    control->addWidget(TransmitterGroup, 0, 1);
    control->addWidget(NineBitBox, 1, 0, 1, 2);

    UBRRWriteBox = new QCheckBox(QStringLiteral("UBRR"), this);
    BaudGroup = new QGroupBox(QStringLiteral("UBRR"), this);
    NumberField = new QSpinBox(BaudGroup);
    // The spin box limits whatever it is given to this range, so setValue(5000) would leave 4095.
    NumberField->setRange(0, 4095);
    BaudLabel = new QLabel(BaudGroup);
    auto* baud = new QHBoxLayout(BaudGroup);
    baud->addWidget(NumberField);
    baud->addWidget(BaudLabel, 1);

    UCSRAWriteBox = new QCheckBox(QStringLiteral("UCSRA"), this);
    UCSRAGroup = new QGroupBox(QStringLiteral("UCSRA"), this);
    DoubleSpeedBox = Box(UCSRAGroup);
    auto* ucsra = new QVBoxLayout(UCSRAGroup);
    ucsra->addWidget(DoubleSpeedBox);

    auto* layout = new QGridLayout(this);
    layout->addWidget(ControlWriteBox, 0, 0, 1, 2);
    layout->addWidget(ControlGroup, 1, 0, 1, 2);
    layout->addWidget(UBRRWriteBox, 2, 0);
    layout->addWidget(UCSRAWriteBox, 2, 1);
    layout->addWidget(BaudGroup, 3, 0);
    layout->addWidget(UCSRAGroup, 3, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);

    // clicked ignores setChecked, so loading a payload does not trigger these slots and Show calls
    // both updates at its end.
    for (QCheckBox* w : {ControlWriteBox, UBRRWriteBox, UCSRAWriteBox})
        connect(w, &QCheckBox::clicked, this, &TUARTPanel::UpdateEnabling);
    // Unlike clicked, valueChanged also fires when code sets the number, which Show has to block.
    connect(NumberField, &QSpinBox::valueChanged, this, &TUARTPanel::UpdateBaudRate);
    connect(DoubleSpeedBox, &QCheckBox::clicked, this, &TUARTPanel::UpdateBaudRate);
}

// Receiver and transmitter share the enable, complete and data bit texts. The control group's
// title is missing here because it depends on the UART page and is set in Show.
void TUARTPanel::ApplyLanguage()
{
    const TControlUARTTabSheet& t = Texts;
    ReceiverGroup->setTitle(SetterText(t.ReceiverCaption));
    TransmitterGroup->setTitle(SetterText(t.TransmitterCaption));
    RxEnableBox->setText(SetterText(t.EnableCaption));
    TxEnableBox->setText(SetterText(t.EnableCaption));
    RxCompleteBox->setText(SetterText(t.CompleteCaption));
    TxCompleteBox->setText(SetterText(t.CompleteCaption));
    RxBit8Box->setText(SetterText(t.DataBit8Caption));
    TxBit8Box->setText(SetterText(t.DataBit8Caption));
    EmptyBox->setText(SetterText(t.EmptyCaption));
    NineBitBox->setText(SetterText(t.NineBitCaption));
    DoubleSpeedBox->setText(SetterText(t.DoubleSpeedCaption));
}

void TUARTPanel::Show(const TCustomUARTSetter& page, const TSetterPayload& p)
{
    Page = &page;
    const QString control = SetterText(page.ControlCaption());
    ControlGroup->setTitle(control);
    ControlWriteBox->setText(control);
    // Without double speed on the chip, the whole UCSRA part disappears, including the box that
    // enables it.
    UCSRAGroup->setVisible(page.HasU2X());
    UCSRAWriteBox->setVisible(page.HasU2X());
    RxEnableBox->setChecked(p.Flag(1));
    RxCompleteBox->setChecked(p.Flag(2));
    RxBit8Box->setChecked(p.Flag(3));
    TxEnableBox->setChecked(p.Flag(4));
    TxCompleteBox->setChecked(p.Flag(5));
    TxBit8Box->setChecked(p.Flag(6));
    EmptyBox->setChecked(p.Flag(7));
    NineBitBox->setChecked(p.Flag(8));
    ControlWriteBox->setChecked(p.Flag(9));
    {
        // Without the blocker the baud rate would be worked out from the new number and the
        // previous double speed setting, which is loaded further down.
        const QSignalBlocker block(NumberField);
        NumberField->setValue(static_cast<int>(page.Number(p)));
    }
    UBRRWriteBox->setChecked(p.Flag(12));
    DoubleSpeedBox->setChecked(p.Flag(13));
    UCSRAWriteBox->setChecked(p.Flag(14));
    UpdateBaudRate();
    UpdateEnabling();
}

TSetterPayload TUARTPanel::Store() const
{
    // Until Show has bound a page there is nothing to store through, so the result is a
    // default-constructed payload.
    if (!Page)
        return {};
    // Entry i of this array matches byte 1 + i in Show, so the order of the nine boxes must not
    // change on one side alone.
    const std::array<bool, 9> flags = {RxEnableBox->isChecked(), RxCompleteBox->isChecked(), RxBit8Box->isChecked(),
        TxEnableBox->isChecked(), TxCompleteBox->isChecked(), TxBit8Box->isChecked(), EmptyBox->isChecked(),
        NineBitBox->isChecked(), ControlWriteBox->isChecked()};
    return Page->Store(flags, static_cast<std::uint32_t>(NumberField->value()), UBRRWriteBox->isChecked(),
        DoubleSpeedBox->isChecked(), UCSRAWriteBox->isChecked());
}

void TUARTPanel::UpdateEnabling()
{
    // Three write boxes gate three independent sets of controls. Disabling keeps the values, and
    // Store still reads them.
    const bool control = ControlWriteBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ControlGroup, ReceiverGroup, TransmitterGroup, RxEnableBox,
             RxCompleteBox, RxBit8Box, TxEnableBox, TxCompleteBox, TxBit8Box, EmptyBox, NineBitBox})
        w->setEnabled(control);
    const bool baud = UBRRWriteBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{BaudGroup, NumberField, BaudLabel})
        w->setEnabled(baud);
    const bool ucsra = UCSRAWriteBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{UCSRAGroup, DoubleSpeedBox})
        w->setEnabled(ucsra);
}

// The rate depends on both the number and the double speed box, so either one triggers this.
// Without a page the label keeps its text.
void TUARTPanel::UpdateBaudRate()
{
    if (Page)
        BaudLabel->setText(SetterText(Page->BaudRateText(static_cast<std::uint32_t>(NumberField->value()),
            DoubleSpeedBox->isChecked())));
}
