/*
 * Keeps the widgets of one timer window and the machine's timer bits in step. The constructor
 * makes a control for every feature once; SetupForChip then rebuilds the table and shows only the
 * controls whose bits, registers or pins the chip's description provides, and RefreshView copies
 * the current state into them. User actions go the other way: a handler writes the bit, field, pin
 * or output and then calls Debug.Refresh. After TakeModel swaps the model, SetupForChip has to
 * run, because the table rows and lists still belong to the previous one.
 */
#include "simulator/qt/_TimerForm.h"

#include "simulator/_ChipModels.h"

#include "chip/_Periphery.h"
#include "platform/CodePage.h"
#include "simulator/WindowLayouts.h"
#include "simulator/_PinModel.h"
#include "simulator/_TimerModel.h"
#include "simulator/qt/_WTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// The tabs' area is fixed at this size whatever the chip offers; only the value table below it,
// placed at PanelHeight + 1, changes its height with the rows.
constexpr int PanelWidth = 370;
constexpr int PanelHeight = 150;
constexpr int LineHeight = 22;

// Captions from the timer description are in code page 1251, so they pass through UTF-8 to become
// a QString. Literals in this file are plain Latin and skip this step.
QString Text(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

QCheckBox* Box(const char* caption, QWidget* parent, int left, int top, int width = 150)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setGeometry(left, top, width, LineHeight - 2);
    // A control that takes no focus leaves the keyboard with whatever had it, so a click on a bit
    // does not redirect later key strokes.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* Label(const char* caption, QWidget* parent, int left, int top, int width = 40)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(left, top, width, LineHeight - 2);
    return label;
}

QComboBox* List(QWidget* parent, int left, int top, int width)
{
    auto* list = new QComboBox(parent);
    list->setGeometry(left, top, width, LineHeight + 2);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

void Fill(QComboBox* list, const std::vector<std::string>& items)
{
    // Clearing also drops the current selection, so a caller has to set the index again after
    // filling.
    list->clear();
    for (const std::string& item : items)
        list->addItem(Text(item));
}

} // namespace

// Timer is held as a pointer because TakeModel may replace it, while TimerNumber is read once here
// and stays fixed for the window's life. Nothing in the constructor looks at the chip's
// description; which controls are visible is settled in SetupForChip.
TTimerForm::TTimerForm(TDebug& debug, TTimerModel& timer, TPinModel& pins, TTimerLayout& block,
    IValueEditor& editor, IUserServices& ui, QWidget* parent)
    : TBaseForm(block, parent), TimerNumber(timer.TimerNumber), Debug(debug), Timer(&timer), Pins(&pins),
      Settings(block)
{
    SizeFollowsChip = true;
    const QString caption = QStringLiteral("Timer %1").arg(TimerNumber);
    setWindowTitle(caption);
    setToolTip(caption);
    ToolsPanel = new QWidget(this);
    ToolsPanel->setFont(QApplication::font());
    ToolsPanel->setGeometry(0, 0, PanelWidth, PanelHeight);
    PageControl = new QTabWidget(ToolsPanel);
    PageControl->setGeometry(0, 0, PanelWidth, PanelHeight);
    PageControl->setFocusPolicy(Qt::NoFocus);

    // Each page is created without a parent. The later addTab call gives it to PageControl, which
    // then owns it along with the controls placed on it.
    InterruptsTabSheet = new QWidget;
    TIMSKLabel = Label("Enable", InterruptsTabSheet, 8, 2, 120);
    TIFRLabel = Label("Flags", InterruptsTabSheet, 165, 2, 120);
    // These three arrays run in parallel: entry k of the captions names entry k of both box lists.
    // The pointers to members let one loop create the enable box on the left and the flag box on
    // the right, in rows at 22, 44, 66 and 88.
    const char* const captions[] = {"Overflow", "Input Capture", "Output CompareA", "Output CompareB"};
    QCheckBox** enables[] = {&TOIECheckBox, &TICIECheckBox, &OCIEACheckBox, &OCIEBCheckBox};
    QCheckBox** flags[] = {&TOVCheckBox, &ICFCheckBox, &OCFACheckBox, &OCFBCheckBox};
    for (int k = 0; k < 4; ++k) {
        *enables[k] = Box(captions[k], InterruptsTabSheet, 8, 22 + LineHeight * k);
        *flags[k] = Box(captions[k], InterruptsTabSheet, 165, 22 + LineHeight * k);
    }
    PageControl->addTab(InterruptsTabSheet, QStringLiteral("Interrupts"));

    LinesTabSheet = new QWidget;
    InputGroupBox = new QGroupBox(QStringLiteral("Input Lines"), LinesTabSheet);
    InputGroupBox->setGeometry(4, 4, 150, 76);
    TCheckBox = Box("T pin", InputGroupBox, 10, 22, 130);
    ICPCheckBox = Box("Capture pin", InputGroupBox, 10, 22 + LineHeight, 130);
    OutputGroupBox = new QGroupBox(QStringLiteral("Output Lines"), LinesTabSheet);
    OutputGroupBox->setGeometry(164, 4, 150, 76);
    OCACheckBox = Box("CompareA", OutputGroupBox, 10, 22, 130);
    OCBCheckBox = Box("CompareB", OutputGroupBox, 10, 22 + LineHeight, 130);
    PageControl->addTab(LinesTabSheet, QStringLiteral(" Lines"));

    ClockModeTabSheet = new QWidget;
    CSComboBox = List(ClockModeTabSheet, 8, 4, 300);
    ICNCCheckBox = Box("Input Capture Noise Canceler", ClockModeTabSheet, 8, 32, 300);
    ICES0RadioButton = new QRadioButton(QStringLiteral("Input Capture Falling Edge"), ClockModeTabSheet);
    ICES0RadioButton->setGeometry(8, 32 + LineHeight, 300, LineHeight - 2);
    ICES1RadioButton = new QRadioButton(QStringLiteral("Input Capture Rising Edge"), ClockModeTabSheet);
    ICES1RadioButton->setGeometry(8, 32 + 2 * LineHeight, 300, LineHeight - 2);
    // The radio buttons are made without the Box helper, so their focus policy is set here. They
    // share one parent, which makes them exclusive by Qt's default.
    for (QRadioButton* b : {ICES0RadioButton, ICES1RadioButton})
        b->setFocusPolicy(Qt::NoFocus);
    PageControl->addTab(ClockModeTabSheet, QStringLiteral("Clock"));

    CompareTabSheet = new QWidget;
    COMALabel = Label("A:", CompareTabSheet, 8, 6);
    COMAComboBox = List(CompareTabSheet, 50, 4, 258);
    COMBLabel = Label("B:", CompareTabSheet, 8, 34);
    COMBComboBox = List(CompareTabSheet, 50, 32, 258);
    PWMLabel = Label("PWM:", CompareTabSheet, 8, 62);
    PWMComboBox = List(CompareTabSheet, 50, 60, 258);
    CTCCheckBox = Box("Clear on Compare", CompareTabSheet, 8, 88, 300);
    PageControl->addTab(CompareTabSheet, QStringLiteral("Compare"));

    ASSRTabSheet = new QWidget;
    ASCheckBox = Box("Asinchronous", ASSRTabSheet, 8, 4, 300);
    TCNUBCheckBox = Box("Timer/Counter Update Busy", ASSRTabSheet, 8, 4 + LineHeight, 300);
    OCRUBCheckBox = Box("OCR Update Busy", ASSRTabSheet, 8, 4 + 2 * LineHeight, 300);
    TCRUBCheckBox = Box("TCCR Update Busy", ASSRTabSheet, 8, 4 + 3 * LineHeight, 300);
    PageControl->addTab(ASSRTabSheet, QStringLiteral("ASSR"));

    // Each box is paired with a member of the description rather than with a bit number, because
    // the number depends on the chip and is looked up at the time of use. ICES is absent since two
    // radio buttons show it, and the multi-bit fields and the pins have handlers of their own.
    BitBoxes = {{ICNCCheckBox, &TCustomTimer::ICNC}, {CTCCheckBox, &TCustomTimer::CTC},
        {ASCheckBox, &TCustomTimer::AS}, {TCNUBCheckBox, &TCustomTimer::TCNUB},
        {OCRUBCheckBox, &TCustomTimer::OCRUB}, {TCRUBCheckBox, &TCustomTimer::TCRUB},
        {TOIECheckBox, &TCustomTimer::TOIE}, {TICIECheckBox, &TCustomTimer::TICIE},
        {OCIEACheckBox, &TCustomTimer::OCIEA}, {OCIEBCheckBox, &TCustomTimer::OCIEB},
        {TOVCheckBox, &TCustomTimer::TOV}, {ICFCheckBox, &TCustomTimer::ICF}, {OCFACheckBox, &TCustomTimer::OCFA},
        {OCFBCheckBox, &TCustomTimer::OCFB}};
    for (const TBitBox& b : BitBoxes) {
        auto bit = b.Bit;
        // The clicked signal is emitted for user actions only, not for setChecked. RefreshView can
        // therefore update the boxes without writing the same bits back into the machine. The
        // lists rely on activated in the same way.
        connect(b.Box, &QCheckBox::clicked, this, [this, bit](bool checked) { BitBoxMouseUp(bit, checked); });
    }
    connect(CSComboBox, &QComboBox::activated, this, [this](int i) {
        // The list index is the field's value, so the captions must stand in the order of the
        // clock select codes. Timer is read when the user picks an item, so a model taken later is
        // the one that is written.
        if (Timer->Description)
            SetField(Timer->Description->CS0, Timer->Description->CSBitCount, i);
    });
    connect(PWMComboBox, &QComboBox::activated, this, [this](int i) {
        if (Timer->Description)
            SetField(Timer->Description->PWM0, Timer->Description->PWMBitCount, i);
    });
    // The compare mode fields are two bits wide, so indexes 0 to 3 are stored unchanged.
    connect(COMAComboBox, &QComboBox::activated, this, [this](int i) { SetField(Bit(&TCustomTimer::COMA0), 2, i); });
    connect(COMBComboBox, &QComboBox::activated, this, [this](int i) { SetField(Bit(&TCustomTimer::COMB0), 2, i); });
    // Both buttons share one handler that reads the final state of the pair: rising edge stores 1,
    // falling edge stores 0.
    for (QRadioButton* b : {ICES0RadioButton, ICES1RadioButton})
        connect(b, &QRadioButton::clicked, this,
            [this] { SetField(Bit(&TCustomTimer::ICES), 1, ICES1RadioButton->isChecked() ? 1 : 0); });
    connect(TCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        // An input line is driven through the pin model, as an outside signal would be, and not by
        // writing to the timer.
        Pins->SetPinLevel(Timer->TPin, checked);
        Debug.Refresh();
    });
    connect(ICPCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        Pins->SetPinLevel(Timer->IcpPin, checked);
        Debug.Refresh();
    });
    connect(OCACheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        // An output line is changed in the timer model itself; the pin model is not involved here.
        Timer->OutputA = checked ? 1 : 0;
        Debug.Refresh();
    });
    connect(OCBCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        Timer->OutputB = checked ? 1 : 0;
        Debug.Refresh();
    });

    // The table reads registers straight from the machine's data space and calls back after an
    // edit, so that a value typed here is followed by the same refresh as a click.
    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->SetPosition(0, PanelHeight + 1);
    Table->MinWidth = PanelWidth;
    // An edit may have changed a row's radix, so the radixes are saved after each one. Without
    // this, the next SetupForChip would bring back the old ones.
    Table->OnEdited = [this] { RememberRowBases(); };
    Table->Arrange();
}

// Defined here because TWTable is only declared in the header, and the unique_ptr needs the
// complete type to delete it.
TTimerForm::~TTimerForm() = default;

void TTimerForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    // The cast is to a reference, so a model of another type throws std::bad_cast instead of
    // leaving a null pointer. The callbacks of the prescaler row keep referring to the previous
    // model until SetupForChip rebuilds the table.
    Timer = &dynamic_cast<TTimerModel&>(model);
    Pins = &models.Get<TPinModel>();
}

// Turns a member of the description into this chip's bit number, or -1 when the timer has no
// description.
std::int32_t TTimerForm::Bit(std::int32_t TCustomTimer::*bit) const
{
    return Timer->Description ? Timer->Description->*bit : -1;
}

void TTimerForm::SetField(std::int32_t bit, std::int32_t width, std::int32_t value)
{
    // A value of -1, which a list gives for no selection, writes nothing. Otherwise the value is
    // cut to the field's width: for width 2 the mask is 3, so 5 would be stored as 1. The refresh
    // follows in either case and puts the controls back to the real state.
    if (value >= 0 && width > 0)
        Debug.Machine.Model.SetIOBits(bit, width, value & ((1 << width) - 1));
    Debug.Refresh();
}

void TTimerForm::BitBoxMouseUp(std::int32_t TCustomTimer::*bit, bool checked)
{
    Debug.Machine.Model.SetIOBit(Bit(bit), checked ? 1 : 0);
    Debug.Refresh();
}

// With a prescaler row at 0, table row 1 maps to slot 0; without one, row 0 does. The saved
// radixes thus stay with the same registers whether or not the monitor is in use.
int TTimerForm::RowBaseIndex(int row) const { return row - (PrescalerRow >= 0 ? 1 : 0); }

void TTimerForm::RememberRowBases()
{
    // Starting at PrescalerRow + 1 skips the prescaler, whose radix is not saved: this is row 1
    // when it exists and row 0 when PrescalerRow is -1. Rows beyond the end of RowBases are left
    // out.
    for (int row = PrescalerRow + 1; row < Table->Count(); ++row) {
        const int k = RowBaseIndex(row);
        if (k >= 0 && k < static_cast<int>(Settings.RowBases.size()))
            Settings.RowBases[static_cast<std::size_t>(k)] = Table->GetBase(row);
    }
}

void TTimerForm::AddRegisterRow(const std::string& name, std::int32_t low, std::int32_t high)
{
    const TWComponents& m = Debug.Machine.Model;
    // The description holds register numbers, while the table needs a data space address. A
    // negative address means there is nothing to show, and no row is added.
    const std::int32_t address = TIOWordRef::AddressOf(m, low);
    if (address < 0)
        return;
    // The high register follows the low one in the data space.
    const std::uint8_t size = high >= 0 && Timer->CounterWidth == 2 ? 2 : 1;
    const std::int64_t range = size == 2 ? 65535 : 255;
    // Count is the index that the new row is about to get, so the slot must be worked out before
    // AddRow. Slots go by position and not by register name: when a chip lacks one compare
    // register, the rows after it move up a slot. A row without a slot starts in hexadecimal.
    const int k = RowBaseIndex(Table->Count());
    const std::int32_t base = k >= 0 && k < static_cast<int>(Settings.RowBases.size())
        ? Settings.RowBases[static_cast<std::size_t>(k)]
        : RadixHex;
    Table->AddRow(address, name, false, true, false, range, static_cast<std::uint8_t>(base), size);
}

bool TTimerForm::TabShown(QWidget* sheet) const
{
    const int i = PageControl->indexOf(sheet);
    return i >= 0 && PageControl->isTabVisible(i);
}

// Fits the window to the current chip. The order matters: the table is emptied, the prescaler row
// comes first, everything optional is hidden, and only then are the parts the description names
// added or shown. It can run again for another chip because nothing from the previous set-up is
// kept.
void TTimerForm::SetupForChip()
{
    TWComponents& m = Debug.Machine.Model;
    Table->SetDataSpace(&m.SRAM);
    Table->Clear();
    // Reset before any row is added, because RowBaseIndex reads it for each register row.
    PrescalerRow = -1;
    if (!m.MonitorMode) {
        TTimerModel& t = *Timer;
        // The count lives in the model and not in a register, so the row works through a pair of
        // callbacks. They refer to the model current at this moment. The range of 0 is a
        // placeholder until RefreshView knows the selected clock source.
        Table->AddRowEx("Prescaler", Radix, false, true, false, 0,
            [&t] { return static_cast<std::int64_t>(t.PrescalerCount); },
            [&t](std::int64_t v) { t.PrescalerCount = static_cast<std::int32_t>(v); });
        PrescalerRow = 0;
    }
    OCIEACheckBox->setText(QStringLiteral("Output CompareA"));
    OCFACheckBox->setText(QStringLiteral("Output CompareA"));
    OCACheckBox->setText(QStringLiteral("CompareA"));
    // Hiding everything first means that the early return below leaves no control from the
    // previous chip, and that the code after it only has to deal with what exists.
    for (QWidget* w : std::initializer_list<QWidget*>{TICIECheckBox, OCIEACheckBox, OCIEBCheckBox, ICFCheckBox,
             OCFACheckBox, OCFBCheckBox, OutputGroupBox, OCACheckBox, OCBCheckBox, ICNCCheckBox, ICES0RadioButton,
             ICES1RadioButton, CTCCheckBox, PWMComboBox, PWMLabel, COMALabel, COMBLabel, COMAComboBox,
             COMBComboBox, TCheckBox, ICPCheckBox})
        w->setVisible(false);
    CSComboBox->clear();
    PWMComboBox->clear();
    COMAComboBox->clear();
    COMBComboBox->clear();
    PageControl->setTabVisible(PageControl->indexOf(ASSRTabSheet), false);
    // The model has been set up for the chip already.
    Available = Timer->Available;
    const TCustomTimer* d = Timer->Description;
    if (!Available || !d) {
        // A chip without this timer closes the window's shown state and ends here, with a table
        // that holds at most the prescaler row.
        SetShowed(false);
        Table->Arrange();
        SizedForChip();
        return;
    }
    const std::string n = std::to_string(TimerNumber);
    AddRegisterRow("TCNT" + n, d->TCNT.Number, d->TCNTH.Number);
    // The name is put together from the timer number and the description's letter, so timer 1 with
    // the letter A gives OCR1A.
    if (d->OCRA.Found())
        AddRegisterRow("OCR" + n + d->COMLetter, d->OCRA.Number, d->OCRAH.Number);
    if (d->OCRB.Found())
        AddRegisterRow("OCR" + n + "B", d->OCRB.Number, d->OCRBH.Number);
    if (d->ICR.Found())
        AddRegisterRow("ICR" + n, d->ICR.Number, d->ICRH.Number);
    if (d->OCRA.Found()) {
        CTCCheckBox->setText(QStringLiteral("Clear on CompareA"));
        // A compare unit may exist without a pin for its output, so the box depends on the pin
        // number as well as on the register.
        OCACheckBox->setVisible(Timer->OcAPin >= 0);
    }
    if (d->OCRB.Found())
        OCBCheckBox->setVisible(Timer->OcBPin >= 0);
    OutputGroupBox->setVisible(d->OCRA.Found() || d->OCRB.Found());
    Table->SetColumns(1);
    Table->Arrange();
    // Bits that the chip lacks are negative in the description; 0 is a valid bit number.
    const auto has = [](std::int32_t bit) { return bit >= 0; };
    TICIECheckBox->setVisible(has(d->TICIE));
    OCIEACheckBox->setVisible(has(d->OCIEA));
    OCIEBCheckBox->setVisible(has(d->OCIEB));
    ICFCheckBox->setVisible(has(d->ICF));
    OCFACheckBox->setVisible(has(d->OCFA));
    OCFBCheckBox->setVisible(has(d->OCFB));
    ICNCCheckBox->setVisible(has(d->ICNC));
    ICES0RadioButton->setVisible(has(d->ICES));
    ICES1RadioButton->setVisible(has(d->ICES));
    CTCCheckBox->setVisible(has(d->CTC));
    PWMComboBox->setVisible(has(d->PWM0));
    PWMLabel->setVisible(has(d->PWM0));
    COMALabel->setVisible(has(d->COMA0));
    COMAComboBox->setVisible(has(d->COMA0));
    COMBLabel->setVisible(has(d->COMB0));
    COMBComboBox->setVisible(has(d->COMB0));
    // The clock and PWM captions depend on the chip alone and are filled once here. The compare
    // mode lists stay empty until RefreshView, as their captions also depend on the PWM mode.
    Fill(CSComboBox, d->CSCaptions);
    Fill(PWMComboBox, d->PWMCaptions);
    PageControl->setTabVisible(PageControl->indexOf(ASSRTabSheet), has(d->AS));
    TCheckBox->setVisible(Timer->TPin >= 0);
    ICPCheckBox->setVisible(Timer->IcpPin >= 0);
    SizedForChip();
}

void TTimerForm::ResetView() { Table->SetHighlight(-1); }

void TTimerForm::RefreshView()
{
    // A hidden window is not kept up to date, which is why FormShow calls this method when the
    // window opens.
    if (!Available || !isVisible() || !Timer->Description)
        return;
    const TCustomTimer& d = *Timer->Description;
    const TWComponents& m = Debug.Machine.Model;
    TPinState s;
    // The state is used only when GetPin succeeds; for a pin it cannot give, the box keeps its
    // last mark.
    if (Pins->GetPin(Timer->TPin, s))
        TCheckBox->setChecked(s.Level != 0);
    if (Pins->GetPin(Timer->IcpPin, s))
        ICPCheckBox->setChecked(s.Level != 0);
    OCACheckBox->setChecked(Timer->OutputA != 0);
    OCBCheckBox->setChecked(Timer->OutputB != 0);
    for (const TBitBox& b : BitBoxes)
        b.Box->setChecked(m.GetIOBit(d.*b.Bit));
    if (m.GetIOBit(d.ICES))
        ICES1RadioButton->setChecked(true);
    else
        ICES0RadioButton->setChecked(true);
    const std::int32_t cs = m.GetIOBits(d.CS0, d.CSBitCount);
    // A code with no caption selects nothing. With five captions, for example, code 6 gives index
    // -1 and an empty list box instead of a wrong name.
    CSComboBox->setCurrentIndex(cs < CSComboBox->count() ? cs : -1);
    const std::int32_t pwm = m.GetIOBits(d.PWM0, d.PWMBitCount);
    PWMComboBox->setCurrentIndex(pwm < PWMComboBox->count() ? pwm : -1);
    // Entry 0 of the PWM list counts as PWM off, and so does an empty selection. This reads the
    // list, so it has to come after the index has been set above.
    const bool pwmOn = PWMComboBox->currentIndex() > 0;
    for (auto [list, bit] : {std::pair{COMAComboBox, d.COMA0}, std::pair{COMBComboBox, d.COMB0}}) {
        // The same two bits have different meanings with PWM on and off, so the captions are
        // replaced on each refresh. The index is set afterwards because filling loses it.
        Fill(list, d.GetCOMModes(pwmOn));
        const std::int32_t com = m.GetIOBits(bit, 2);
        list->setCurrentIndex(com < list->count() ? com : -1);
    }
    if (PrescalerRow >= 0) {
        // The prescaler's range is the division factor of the selected clock source, or 0 when the
        // code lies outside the list of sources.
        const std::int32_t factor =
            cs >= 0 && cs < static_cast<std::int32_t>(Timer->ClockSources.size())
            ? Timer->ClockSources[static_cast<std::size_t>(cs)].Factor
            : 0;
        // The row is as wide as its range's digits.
        if (Table->Row(PrescalerRow).Range != factor) {
            // The layout is redone only when the factor has changed, so ordinary refreshes cost no
            // more than a repaint.
            Table->SetRange(PrescalerRow, factor);
            Table->Arrange();
        }
    }
    // The register values are not copied here; the table is just asked to repaint itself.
    Table->PaintBox->update();
}

void TTimerForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    ToolsPanel->setEnabled(enabled);
    Table->SetEnabled(enabled);
}
