/*
 * Shows the EEPROM control bits as check boxes above a value table for the address and data
 * registers and, without the monitor, the write timing. SetupForChip rebinds everything to the
 * current chip: it clears the table, hides boxes for missing bits, stacks the rest and adds rows
 * below them. Edits go to the machine and end in Debug.Refresh. The write cycle count lives in the
 * model while running and is exchanged with the layout block on capture and apply.
 */
#include "simulator/qt/_EEPROMControlForm.h"

#include "simulator/WindowLayouts.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/qt/_WTable.h"

#include <QApplication>
#include <QCheckBox>

namespace {

constexpr int PanelWidth = 200;
constexpr int LineHeight = 22;

} // namespace

TEEPROMControlForm::TEEPROMControlForm(TDebug& debug, TEEPROMControl& eeprom, TEEPROMControlLayout& block,
    IValueEditor& editor, IUserServices& ui, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), EEPROM(&eeprom), Settings(block)
{
    SizeFollowsChip = true;
    setWindowTitle(QStringLiteral("EEPROM"));
    setToolTip(QStringLiteral("EEPROM"));
    // The model starts with the cycle count from the layout block.
    EEPROM->WriteCycles = Settings.WriteCycles;
    ControlPanel = new QWidget(this);
    ControlPanel->setFont(QApplication::font());
    const std::pair<QCheckBox**, const char*> boxes[] = {{&RECheckBox, "Read Enable"}, {&WECheckBox, "WriteEnable"},
        {&MWECheckBox, "Master Write Enable"}, {&RIECheckBox, "Ready Interrupt Enable"}};
    for (auto [box, caption] : boxes) {
        *box = new QCheckBox(QString::fromLatin1(caption), ControlPanel);
        (*box)->setFocusPolicy(Qt::NoFocus);
    }
    // Pointers to members, not bit numbers: the number is looked up in the model at each click, so
    // it stays right after SetupForChip or TakeModel.
    const std::pair<QCheckBox*, std::int32_t TEEPROMControl::*> bits[] = {{RECheckBox, &TEEPROMControl::ReadBit},
        {WECheckBox, &TEEPROMControl::WriteBit}, {MWECheckBox, &TEEPROMControl::MasterBit},
        {RIECheckBox, &TEEPROMControl::ReadyIntBit}};
    // The init capture copies the pointer, as a structured binding cannot be captured directly in
    // C++17.
    for (auto [box, bit] : bits)
        connect(box, &QCheckBox::clicked, this, [this, bit = bit](bool checked) { BoxMouseUp(bit, checked); });
    PlaceBoxes();
    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->MinWidth = PanelWidth;
    Table->SetPosition(0, ControlPanel->height() + 1);
    Table->Arrange();
}

TEEPROMControlForm::~TEEPROMControlForm() = default;

void TEEPROMControlForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    // The reference cast throws std::bad_cast for a model of another type, so EEPROM never becomes
    // null here.
    EEPROM = &dynamic_cast<TEEPROMControl&>(model);
}

void TEEPROMControlForm::PlaceBoxes()
{
    int top = 4;
    for (QCheckBox* box : {RECheckBox, WECheckBox, MWECheckBox, RIECheckBox}) {
        // Asks whether the box would show if the panel did, so the layout also works while the
        // window is still hidden.
        if (!box->isVisibleTo(ControlPanel))
            continue;
        box->setGeometry(8, top, PanelWidth - 16, LineHeight - 2);
        top += LineHeight;
    }
    // Four boxes start at 4, 26, 48 and 70 and leave top at 92, so the panel is 94 high; with two
    // boxes it is 50.
    ControlPanel->setGeometry(0, 0, PanelWidth, top + 2);
}

void TEEPROMControlForm::BoxMouseUp(std::int32_t TEEPROMControl::*bit, bool checked)
{
    // Writes the single I/O bit whose number the model holds now.
    Debug.Machine.Model.SetIOBit(EEPROM->*bit, checked ? 1 : 0);
    Debug.Refresh();
}

void TEEPROMControlForm::SetupForChip()
{
    TWComponents& m = Debug.Machine.Model;
    Table->SetDataSpace(&m.SRAM);
    // Nothing of the previous chip stays bound.
    Table->Clear();
    // The model has been set up for the chip already.
    Available = EEPROM->Available && EEPROM->AddrLowReg >= 0;
    if (Available) {
        // A negative bit number means the chip lacks the bit. Visibility must be set before
        // PlaceBoxes, which skips hidden boxes, and the table is moved last because it sits under
        // the panel's new height.
        RIECheckBox->setVisible(EEPROM->ReadyIntBit >= 0);
        MWECheckBox->setVisible(EEPROM->MasterBit >= 0);
        PlaceBoxes();
        Table->SetPosition(0, ControlPanel->height() + 1);
        const std::int32_t address = TIOWordRef::AddressOf(m, EEPROM->AddrLowReg);
        // Both address bytes where the high register follows the low one.
        const std::uint8_t size = EEPROM->AddrHighReg >= 0 && EEPROM->AddrHighReg == EEPROM->AddrLowReg + 1 ? 2 : 1;
        // With the low register at 30 and the high one at 31 the row covers 2 bytes; a missing or
        // non-adjacent high register leaves 1.
        Table->AddRow(address, "Address", false, true, false, m.EEPROM.Size, Radix, size);
        const std::int32_t data = TIOWordRef::AddressOf(m, EEPROM->DataReg);
        if (data >= 0)
            Table->AddRow(data, "Data", false, false, false, 255, Radix, 1);
        if (!m.MonitorMode) {
            // The row functions refer to the model object itself, not to the EEPROM pointer, so
            // after TakeModel brings another model the rows must be built again here.
            TEEPROMControl& e = *EEPROM;
            Table->AddRowEx("Writing...", Radix, true, true, false, e.WriteCycles,
                [&e] { return static_cast<std::int64_t>(e.WriteCountdown); },
                [&e](std::int64_t v) { e.WriteCountdown = static_cast<std::int32_t>(v); });
            Table->AddRowEx("Write cycles", Radix, true, true, false, 100000,
                [&e] { return static_cast<std::int64_t>(e.WriteCycles); },
                [&e](std::int64_t v) { e.WriteCycles = static_cast<std::int32_t>(v); });
        }
    }
    Table->SetColumns(1);
    Table->Arrange();
    SizedForChip();
}

// Takes the highlight off the table; no row has index -1.
void TEEPROMControlForm::ResetView() { Table->SetHighlight(-1); }

void TEEPROMControlForm::RefreshView()
{
    if (!isVisible())
        return;
    const TWComponents& m = Debug.Machine.Model;
    RECheckBox->setChecked(m.GetIOBit(EEPROM->ReadBit));
    WECheckBox->setChecked(m.GetIOBit(EEPROM->WriteBit));
    MWECheckBox->setChecked(m.GetIOBit(EEPROM->MasterBit));
    RIECheckBox->setChecked(m.GetIOBit(EEPROM->ReadyIntBit));
    // The table reads its values when painted, so asking for a repaint is enough.
    Table->PaintBox->update();
}

void TEEPROMControlForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    ControlPanel->setEnabled(enabled);
    Table->SetEnabled(enabled);
}

void TEEPROMControlForm::CaptureLayout(TWindowLayout& block)
{
    TBaseForm::CaptureLayout(block);
    // Goes to the block given to the constructor, since the base type of the parameter has no
    // cycle count.
    Settings.WriteCycles = EEPROM->WriteCycles;
}

void TEEPROMControlForm::ApplyLayout(const TWindowLayout& block)
{
    TBaseForm::ApplyLayout(block);
    // Hands the count just read from the layout file to the model; without it the next capture
    // would overwrite it with the old one.
    EEPROM->WriteCycles = Settings.WriteCycles;
}
