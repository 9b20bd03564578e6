/*
 * Shows the A/D converter's registers and inner counters and lets the user change them.
 * SetupForChip finds the models in the machine, hides what the chip lacks and rebuilds the table's
 * rows; RefreshView then copies the register bits into the controls. In the other direction the
 * control handlers write straight into the data space, or into the pin model for the slider, and
 * call Debug.Refresh. Refreshing must not set off those handlers, so signals are blocked where Qt
 * would send them for a change made by code.
 */
#include "simulator/qt/_ADCForm.h"

#include "simulator/_ChipModels.h"

#include "chip/_Periphery.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "simulator/_ADCModel.h"
#include "simulator/qt/MachineModels.h"
#include "simulator/qt/_WTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {

// The panel's size also places the table: it starts one pixel below, at 157, and is at least 312
// wide.
constexpr int PanelWidth = 312;
constexpr int PanelHeight = 156;

// Clearing and filling a combo box changes its current index, and the blocker keeps those steps
// from being signalled. The captions are held in code page 1251 and must be converted before Qt
// takes them as UTF-8.
void FillItems(QComboBox* box, const std::vector<std::string>& captions)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& c : captions)
        box->addItem(QString::fromStdString(Cp1251ToUtf8(c)));
}

} // namespace

// Builds the controls with fixed places; what depends on the chip, such as captions, visibility
// and table rows, waits for SetupForChip.
TADCForm::TADCForm(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug)
{
    SizeFollowsChip = true;
    setObjectName(QStringLiteral("ADCForm"));
    setWindowTitle(QStringLiteral("ADC"));
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(0, 0, PanelWidth, PanelHeight);
    auto box = [this](const char* name, const char* caption, int left, int top) {
        auto* b = new QCheckBox(QString::fromLatin1(caption), Panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, 140, 18);
        b->setFocusPolicy(Qt::NoFocus);
        // Qt sends clicked for the user's action but not for setChecked, so RefreshView can set
        // the boxes without writing back to the registers.
        connect(b, &QCheckBox::clicked, this, [this, b] { CheckBoxMouseUp(b); });
        return b;
    };
    ADENCheckBox = box("ADENCheckBox", "Enable", 8, 6);
    ADSCCheckBox = box("ADSCCheckBox", "Start", 8, 24);
    ADFRCheckBox = box("ADFRCheckBox", "Free Run", 8, 42);
    ADIFCheckBox = box("ADIFCheckBox", "Interrupt Flag", 8, 60);
    ADIECheckBox = box("ADIECheckBox", "Interrupt Enable", 8, 78);
    ADLARCheckBox = box("ADLARCheckBox", "Left Ajust Result", 8, 96);
    auto label = [this](const char* name, const char* caption, int left, int top) {
        auto* l = new QLabel(QString::fromLatin1(caption), Panel);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(left, top, 80, 16);
        return l;
    };
    auto combo = [this](const char* name, int left, int top, int width) {
        auto* c = new QComboBox(Panel);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(left, top, width, 20);
        c->setFocusPolicy(Qt::NoFocus);
        // The activated signal comes from the user's choice alone, even when the same item is
        // chosen again.
        connect(c, &QComboBox::activated, this, [this, c] { ComboBoxChange(c); });
        return c;
    };
    ADPSLabel = label("ADPSLabel", "Prescaler", 160, 4);
    ADPSComboBox = combo("ADPSComboBox", 160, 20, 144);
    MUXLabel = label("MUXLabel", "Chanel:", 160, 44);
    MUXComboBox = combo("MUXComboBox", 160, 60, 144);
    REFSLabel = label("REFSLabel", "Reference:", 160, 84);
    REFSComboBox = combo("REFSComboBox", 160, 100, 144);
    TrackBar = new QSlider(Qt::Horizontal, Panel);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setGeometry(8, 124, 200, 24);
    TrackBar->setFocusPolicy(Qt::NoFocus);
    TrackBar->setMaximum(TPinModel::AnalogMax);
    // Unlike the signals used above, valueChanged is also sent when code moves the slider, so
    // RefreshView has to block it.
    connect(TrackBar, &QSlider::valueChanged, this, [this](int v) { TrackBarChange(v); });
    InputLabel = new QLabel(Panel);
    InputLabel->setObjectName(QStringLiteral("InputLabel"));
    InputLabel->setGeometry(216, 128, 88, 16);

    // The callback refreshes the debugger as a whole, so an edit in the table can show in other
    // windows too.
    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->MinWidth = Panel->width();
    Table->SetPosition(0, Panel->height() + 1);
    Table->Arrange();
}

TADCForm::~TADCForm() = default;

// A model of another type leaves Model null, and the handlers then do nothing. SetupForChip
// replaces both pointers with what it finds in the machine.
void TADCForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    Model = dynamic_cast<TADCModel*>(&model);
    Pins = models.Find<TPinModel>();
}

// Runs for a newly chosen chip. The old rows are cleared before the test for an ADC, because their
// getters and setters refer to the model they were made for.
void TADCForm::SetupForChip()
{
    TMachine& m = Debug.Machine;
    Model = FindMachineModel<TADCModel>(m);
    Pins = FindMachineModel<TPinModel>(m);
    Available = Model && Model->Available;
    Table->SetDataSpace(&m.Model.SRAM);
    Table->Clear();
    if (!Available) {
        SetShowed(false);
        Table->Arrange();
        return;
    }
    const TCustomADC& d = *Model->Description;
    // A negative bit number in the description means the chip has no such bit, so its control is
    // hidden.
    ADFRCheckBox->setVisible(d.ADFR >= 0);
    REFSComboBox->setVisible(d.REFS0 >= 0);
    REFSLabel->setVisible(d.REFS0 >= 0);
    ADLARCheckBox->setVisible(d.ADLAR >= 0);
    TrackBar->setMaximum(TPinModel::AnalogMax);
    const auto radix = static_cast<std::uint8_t>(Radix);
    const auto timeRadix = static_cast<std::uint8_t>(TimeRadix);
    // The result is one 16-bit value starting at its low register, hence the limit of 65535.
    Table->AddRow(Model->Result.Low, "ADC Register", false, true, false, 65535, radix, 2);
    // These rows reach into the model's counters, not into registers, and are left out in monitor
    // mode. The lambdas hold a reference to the model, so it must outlive the rows.
    if (!m.Model.MonitorMode) {
        TADCModel& a = *Model;
        Table->AddRowEx("Prescaler", radix, true, true, false, 127, [&a] { return std::int64_t{a.PrescalerCount}; },
            [&a](std::int64_t v) { a.PrescalerCount = static_cast<std::int32_t>(v); });
        Table->AddRowEx("Clock pulses", timeRadix, true, true, false, 27, [&a] { return std::int64_t{a.ClockCount}; },
            [&a](std::int64_t v) { a.ClockCount = static_cast<std::int32_t>(v); });
        // Unlike the two rows above, this one is bound to a field of the form, which RefreshView
        // computes from the prescaler and the clock.
        Table->AddRowEx("Conversion time, mks", timeRadix, true, true, false, 1000000,
            [this] { return std::int64_t{ConversionTime}; },
            [this](std::int64_t v) { ConversionTime = static_cast<std::int32_t>(v); });
    }
    Table->Arrange();
    FillItems(ADPSComboBox, d.PrescalerCaptions);
    FillItems(MUXComboBox, d.MuxCaptions);
    FillItems(REFSComboBox, d.ReferenceCaptions);
    SizedForChip();
}

void TADCForm::ResetView() { Table->SetHighlight(-1); }

// Does nothing while the window is hidden, so the controls and ConversionTime can be out of date
// until the next refresh with the window shown.
void TADCForm::RefreshView()
{
    if (!isVisible() || !Available || !Model)
        return;
    const std::uint8_t* data = Debug.Machine.Model.SRAM.Data.data();
    TADCModel& a = *Model;
    ADENCheckBox->setChecked(a.Aden.Get(data));
    ADSCCheckBox->setChecked(a.Adsc.Get(data));
    ADIFCheckBox->setChecked(a.Adif.Get(data));
    ADIECheckBox->setChecked(a.Adie.Get(data));
    ADFRCheckBox->setChecked(a.Adfr.Get(data));
    ADLARCheckBox->setChecked(a.Adlar.Get(data));
    {
        const QSignalBlocker b1(ADPSComboBox), b2(MUXComboBox), b3(REFSComboBox);
        // The field's value is used directly as the item index, so the captions must stand in the
        // order of the field's values. The same goes for the two boxes below.
        ADPSComboBox->setCurrentIndex(a.Adps.Get(data));
        if (a.Refs.Exists())
            REFSComboBox->setCurrentIndex(a.Refs.Get(data));
        MUXComboBox->setCurrentIndex(a.MuxField.Get(data));
    }
    // Shown as 15 ADC clocks in single mode and 14 free running.
    const std::int32_t freeRun = a.Adfr.Get(data) ? 1 : 0;
    // The index is -1 when nothing is selected. Any index outside the divider table gives a
    // divider of 0 and so a time of 0.
    const std::int32_t index = ADPSComboBox->currentIndex();
    const std::int32_t divider = index >= 0 && index < TCustomADC::PrescalerCount
        ? a.Description->Dividers[static_cast<std::size_t>(index)]
        : 0;
    const std::int32_t hz = Debug.Machine.Processor.ClockFrequency;
    // Microseconds, rounded to the nearest. With a divider of 64 at 8000000 Hz a cycle is 0.125,
    // so single mode gives 15 * 64 * 0.125 = 120 and free running 14 * 64 * 0.125 = 112. The
    // division must stay in floating point: as integers, any clock above 1 MHz would give 0.
    ConversionTime = hz > 0 ? static_cast<std::int32_t>(std::llround((15 - freeRun) * divider * (1000000.0 / hz))) : 0;
    const std::int32_t input = a.SampleInput();
    InputLabel->setText(QString::fromStdString(
        "Inp:" + TXStr::FormatValue(Radix, false, false, TPinModel::AnalogMax, input)));
    {
        // Without the blocker, moving the slider here would call TrackBarChange, which writes the
        // pin and asks for another refresh from inside this one.
        const QSignalBlocker b(TrackBar);
        TrackBar->setValue(input);
    }
    Table->PaintBox->update();
}

// Qt keeps a child that was disabled by its own call disabled when its parent is enabled again, so
// the controls turned off one by one here must also be turned on one by one.
void TADCForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{ADENCheckBox, ADSCCheckBox, ADFRCheckBox, ADIFCheckBox,
             ADIECheckBox, ADLARCheckBox, ADPSComboBox, MUXComboBox, REFSComboBox, ADPSLabel, MUXLabel, TrackBar,
             InputLabel})
        w->setEnabled(enabled);
    Table->SetEnabled(enabled);
}

void TADCForm::CheckBoxMouseUp(QCheckBox* box)
{
    if (!Model)
        return;
    TADCModel& a = *Model;
    // The last branch takes whatever box is left, so a new check box needs a branch of its own or
    // it would write ADLAR.
    const TIOBitRef* bit = box == ADENCheckBox ? &a.Aden
        : box == ADSCCheckBox                  ? &a.Adsc
        : box == ADFRCheckBox                  ? &a.Adfr
        : box == ADIFCheckBox                  ? &a.Adif
        : box == ADIECheckBox                  ? &a.Adie
                                               : &a.Adlar;
    bit->Set(Debug.Machine.Model.SRAM.Data.data(), box->isChecked());
    Debug.Refresh();
}

// Stores the chosen index as the field's value, the reverse of what RefreshView does; no selection
// is stored as 0. A box that is neither the prescaler nor the channel box is taken as the
// reference.
void TADCForm::ComboBoxChange(QComboBox* box)
{
    if (!Model)
        return;
    std::uint8_t* data = Debug.Machine.Model.SRAM.Data.data();
    const std::int32_t index = box->currentIndex();
    // The input field with all of the chip's MUX bits.
    const TIOFieldRef& field = box == ADPSComboBox ? Model->Adps : box == MUXComboBox ? Model->MuxField : Model->Refs;
    field.Set(data, index < 0 ? 0 : index);
    Debug.Refresh();
}

// Sets the analog level of the pin behind the input that is selected at this moment, so after a
// change of channel the slider acts on another pin. The refresh then reads the level back through
// SampleInput.
void TADCForm::TrackBarChange(int position)
{
    if (!Model || !Pins)
        return;
    Pins->SetPinAnalog(Model->ChannelPins[static_cast<std::size_t>(Model->SelectedInput())], position);
    Debug.Refresh();
}
