/*
 * Shows an SPI model's control and status bits, clock rate and line levels, with its counters and
 * data register in a TWTable underneath. Clicks go to the model through SetBit, SetRate or the pin
 * model and end in Debug.Refresh; RefreshView copies the model's state back into the controls.
 * SetupForChip must run after TakeModel, because the table rows hold a reference to the model they
 * were made for. The rate captions depend on the double speed bit, so RefreshView has FillRates
 * rebuild them.
 */
#include "simulator/qt/_SPIForm.h"

#include "chip/_Periphery.h"
#include "simulator/_SPIModel.h"
#include "simulator/qt/_WTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

constexpr int PanelWidth = 300;
constexpr int PanelHeight = 218;
constexpr int BoxHeight = 18;

QCheckBox* MakeBox(const char* name, const char* caption, QWidget* parent, int left, int top, int width)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, BoxHeight);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QRadioButton* MakeRadio(const char* name, const char* caption, QWidget* parent, int left, int top)
{
    auto* button = new QRadioButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, 120, BoxHeight);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QGroupBox* MakeGroup(const char* name, const char* caption, QWidget* parent, QRect geometry)
{
    auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

} // namespace

TSPIForm::TSPIForm(TDebug& debug, TSPIModel& model, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
    QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), Model(&model)
{
    SizeFollowsChip = true;
    setWindowTitle(QStringLiteral("SPI"));
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(0, 0, PanelWidth, PanelHeight);
    SPECheckBox = MakeBox("SPECheckBox", "Enable", Panel, 8, 6, 140);
    SPIECheckBox = MakeBox("SPIECheckBox", "Interrupt Enable", Panel, 8, 24, 140);
    SPIFCheckBox = MakeBox("SPIFCheckBox", "Interrupt Flag", Panel, 8, 42, 140);
    CPOLCheckBox = MakeBox("CPOLCheckBox", "Clock Polarity", Panel, 8, 60, 140);
    CPHACheckBox = MakeBox("CPHACheckBox", "Clock Phase", Panel, 8, 78, 140);
    WCOLCheckBox = MakeBox("WCOLCheckBox", "Write Collision", Panel, 8, 96, 140);
    SPI2XCheckBox = MakeBox("SPI2XCheckBox", "Double Speed", Panel, 8, 114, 140);
    // Qt makes radio buttons with the same parent exclusive, so the two pairs need separate group
    // boxes to be chosen independently.
    MSTRGroupBox = MakeGroup("MSTRGroupBox", "MSTR", Panel, QRect(156, 2, 136, 58));
    MasterRadioButton = MakeRadio("MasterRadioButton", "Master", MSTRGroupBox, 8, 18);
    SlaveRadioButton = MakeRadio("SlaveRadioButton", "Slave", MSTRGroupBox, 8, 36);
    DataOrderGroupBox = MakeGroup("DataOrderGroupBox", "Data Order", Panel, QRect(156, 62, 136, 58));
    DORD1RadioButton = MakeRadio("DORD1RadioButton", "LSB first", DataOrderGroupBox, 8, 18);
    DORD0RadioButton = MakeRadio("DORD0RadioButton", "MSB first", DataOrderGroupBox, 8, 36);
    SPRLabel = new QLabel(QStringLiteral("Clock Rate:"), Panel);
    SPRLabel->setObjectName(QStringLiteral("SPRLabel"));
    SPRLabel->setGeometry(8, 140, 80, 20);
    SPRComboBox = new QComboBox(Panel);
    SPRComboBox->setObjectName(QStringLiteral("SPRComboBox"));
    SPRComboBox->setGeometry(92, 138, 90, 24);
    SPRComboBox->setFocusPolicy(Qt::NoFocus);
    LinesGroupBox = MakeGroup("LinesGroupBox", "Lines", Panel, QRect(8, 166, 284, 46));
    SSCheckBox = MakeBox("SSCheckBox", "SS", LinesGroupBox, 8, 20, 60);
    SCKCheckBox = MakeBox("SCKCheckBox", "SCK", LinesGroupBox, 76, 20, 60);
    MOSICheckBox = MakeBox("MOSICheckBox", "MOSI", LinesGroupBox, 144, 20, 64);
    MISOCheckBox = MakeBox("MISOCheckBox", "MISO", LinesGroupBox, 212, 20, 64);

    // These bits need only SetBit and a refresh. SPE and MSTR are connected separately below
    // because they also call UpdateLines, and DORD because two buttons share it.
    const std::pair<QCheckBox*, TSPIModel::TBit> bits[] = {{SPIECheckBox, TSPIModel::BitSPIE},
        {SPIFCheckBox, TSPIModel::BitSPIF}, {CPOLCheckBox, TSPIModel::BitCPOL}, {CPHACheckBox, TSPIModel::BitCPHA},
        {WCOLCheckBox, TSPIModel::BitWCOL}, {SPI2XCheckBox, TSPIModel::BitSPI2X}};
    // A structured binding cannot be captured by a lambda before C++20, so the bit is copied into
    // b.
    for (const auto& [box, bit] : bits)
        connect(box, &QCheckBox::clicked, this, [this, b = bit](bool checked) { BitClick(b, checked); });
    connect(SPECheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        // The bit is set before UpdateLines, so that call already finds the new state, and the
        // refresh comes after both.
        Model->SetBit(TSPIModel::BitSPE, checked);
        Model->UpdateLines();
        Debug.Refresh();
    });
    for (QRadioButton* button : {MasterRadioButton, SlaveRadioButton})
        connect(button, &QRadioButton::clicked, this, [this] {
            // Both buttons run this. The pair has already switched when clicked arrives, so the
            // Master button alone tells the new role.
            Model->SetBit(TSPIModel::BitMSTR, MasterRadioButton->isChecked());
            Model->UpdateLines();
            Debug.Refresh();
        });
    for (QRadioButton* button : {DORD1RadioButton, DORD0RadioButton})
        connect(button, &QRadioButton::clicked, this, [this] {
            Model->SetBit(TSPIModel::BitDORD, DORD1RadioButton->isChecked());
            Debug.Refresh();
        });
    // activated comes from the user's choice, not from setCurrentIndex, so showing the rate does
    // not write it back.
    connect(SPRComboBox, &QComboBox::activated, this, [this](int index) {
        Model->SetRate(index);
        Debug.Refresh();
    });
    // The pin number is read from the model at the click, so these connections still hold after
    // TakeModel.
    connect(SSCheckBox, &QCheckBox::clicked, this, [this](bool c) { LineClick(Model->SSPin, c); });
    connect(SCKCheckBox, &QCheckBox::clicked, this, [this](bool c) { LineClick(Model->SCKPin, c); });
    connect(MOSICheckBox, &QCheckBox::clicked, this, [this](bool c) { LineClick(Model->MOSIPin, c); });
    connect(MISOCheckBox, &QCheckBox::clicked, this, [this](bool c) { LineClick(Model->MISOPin, c); });

    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->MinWidth = Panel->width();
    Table->SetColumns(1);
    Table->SetPosition(0, Panel->height() + 1);
    Table->Arrange();
    FillRates(false);
}

TSPIForm::~TSPIForm() = default;

void TSPIForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    // Throws std::bad_cast for a model of another type. The rows made by SetupForChip refer to the
    // previous model until it runs again.
    Model = &dynamic_cast<TSPIModel&>(model);
}

void TSPIForm::FillRates(bool doubleSpeed)
{
    const QSignalBlocker blocker(SPRComboBox);
    // clear drops the selection, so the index is saved first and put back at the end. On the first
    // call the box is empty, the index is -1 and nothing is selected afterwards.
    const int index = SPRComboBox->currentIndex();
    SPRComboBox->clear();
    TCustomSPI defaults;
    // Without a chip description a default TCustomSPI supplies the dividers. A divider of 16 reads
    // "CK/16".
    const TCustomSPI& d = Model->Description ? *Model->Description : defaults;
    for (std::int32_t rate = 0; rate < 4; ++rate)
        SPRComboBox->addItem(QStringLiteral("CK/%1").arg(d.DividerFor(doubleSpeed, rate)));
    SPRComboBox->setCurrentIndex(index);
}

void TSPIForm::SetupForChip()
{
    Available = Model->Available;
    if (!Available) {
        SetShowed(false);
        return;
    }
    SPI2XCheckBox->setVisible(Model->HasBit(TSPIModel::BitSPI2X));
    Table->SetDataSpace(&Debug.Machine.Model.SRAM);
    Table->Clear();
    // The row lambdas hold this reference, not the Model pointer, so they stay bound to the model
    // of this set-up.
    TSPIModel& m = *Model;
    // With MonitorMode the prescaler and bit counters get no row; the data register has one either
    // way.
    if (!Debug.Machine.Model.MonitorMode) {
        Table->AddRowEx("Prescaler", Radix, false, true, false, 128,
            [&m] { return static_cast<std::int64_t>(m.PrescalerCount); },
            [&m](std::int64_t v) { m.PrescalerCount = static_cast<std::int32_t>(v); });
        Table->AddRowEx("Current bit", Radix, false, true, false, 7,
            [&m] { return static_cast<std::int64_t>(m.BitCount); },
            [&m](std::int64_t v) { m.BitCount = static_cast<std::int32_t>(v); });
    }
    Table->AddRowEx("Data Register", Radix, false, false, false, 255,
        [&m] { return static_cast<std::int64_t>(m.DataRegister()); },
        [&m](std::int64_t v) { m.SetDataRegister(static_cast<std::uint8_t>(v)); });
    Table->Arrange();
    FillRates(false);
    SizedForChip();
}

void TSPIForm::ResetView() { Table->SetHighlight(-1); }

void TSPIForm::RefreshView()
{
    if (!isVisible() || !Available)
        return;
    const std::pair<QCheckBox*, TSPIModel::TBit> bits[] = {{WCOLCheckBox, TSPIModel::BitWCOL},
        {SPIFCheckBox, TSPIModel::BitSPIF}, {CPHACheckBox, TSPIModel::BitCPHA}, {CPOLCheckBox, TSPIModel::BitCPOL},
        {SPIECheckBox, TSPIModel::BitSPIE}, {SPECheckBox, TSPIModel::BitSPE}, {SPI2XCheckBox, TSPIModel::BitSPI2X}};
    for (const auto& [box, bit] : bits)
        box->setChecked(Model->GetBit(bit));
    // Comes after the loop, because it reads the box the loop has just set, and before the index
    // is taken from Rate, because it rebuilds the list.
    FillRates(SPI2XCheckBox->isChecked());
    const bool dord = Model->GetBit(TSPIModel::BitDORD);
    // Qt ignores unchecking the checked button of an exclusive pair. When dord goes from true to
    // false the first call does nothing and the second moves the mark, so both are needed.
    DORD1RadioButton->setChecked(dord);
    DORD0RadioButton->setChecked(!dord);
    const bool master = Model->GetBit(TSPIModel::BitMSTR);
    MasterRadioButton->setChecked(master);
    SlaveRadioButton->setChecked(!master);
    {
        const QSignalBlocker blocker(SPRComboBox);
        SPRComboBox->setCurrentIndex(Model->Rate());
    }
    TPinState ss;
    // SS shows as high when there is no pin model to ask.
    ss.Level = 1;
    if (Model->Pins)
        Model->Pins->GetPin(Model->SSPin, ss);
    SSCheckBox->setChecked(ss.Level != 0);
    // SS can be ticked only while the chip does not drive the pin itself; isEnabled keeps the box
    // off while the whole form is disabled.
    SSCheckBox->setEnabled(isEnabled() && !ss.FromChip);
    // These three levels come from the model's lines, not from the pin model as for SS.
    SCKCheckBox->setChecked(Model->SCKLine.Level != 0);
    MOSICheckBox->setChecked(Model->MOSILine.Level != 0);
    MISOCheckBox->setChecked(Model->MISOLine.Level != 0);
    Table->PaintBox->update();
}

void TSPIForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    Panel->setEnabled(enabled);
    Table->SetEnabled(enabled);
}

void TSPIForm::ShowAtStart()
{
    if (Showed() && Available)
        ShowForm();
}

void TSPIForm::BitClick(int bit, bool checked)
{
    Model->SetBit(static_cast<TSPIModel::TBit>(bit), checked);
    Debug.Refresh();
}

void TSPIForm::LineClick(std::int32_t pin, bool checked)
{
    if (Model->Pins)
        Model->Pins->SetPinLevel(pin, checked);
    // Called after the pin has its new level, so the lines are not updated from the old one.
    // Without a pin model only this and the refresh happen.
    Model->UpdateLines();
    Debug.Refresh();
}
