/*
 * Shows a watchdog's I/O bits and countdown in a small window and lets the user change them. The
 * constructor builds the controls and a table without rows; SetupForChip must then run to add the
 * row and fit the panel to the chip. A click writes bits into the machine and calls Debug.Refresh,
 * while RefreshView carries the bits back into the controls. TakeModel swaps the watchdog, but the
 * table row follows only at the next SetupForChip.
 */
#include "simulator/qt/_WatchDogTimerForm.h"

#include "simulator/_Watchdog.h"
#include "simulator/qt/_WTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int PanelWidth = 200;
constexpr int LineHeight = 22;
// The time-out at 1 MHz, the least range of the time-out row.
constexpr std::int64_t LeastRange = 2047999;

} // namespace

TWatchDogTimerForm::TWatchDogTimerForm(TDebug& debug, TWatchdog& watchdog, TWindowLayout& block,
    IValueEditor& editor, IUserServices& ui, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), Watchdog(&watchdog)
{
    SizeFollowsChip = true;
    setWindowTitle(QStringLiteral("Watch Dog Timer"));
    setToolTip(QStringLiteral("Watch Dog Timer"));
    ControlPanel = new QWidget(this);
    ControlPanel->setFont(QApplication::font());
    PrescalerLabel = new QLabel(QStringLiteral("Timeout Period"), ControlPanel);
    PrescalerLabel->setGeometry(8, 4, PanelWidth - 16, LineHeight - 4);
    WDPComboBox = new QComboBox(ControlPanel);
    WDPComboBox->setGeometry(8, 4 + LineHeight - 4, PanelWidth - 16, LineHeight + 2);
    WDPComboBox->setFocusPolicy(Qt::NoFocus);
    for (const char* item : {"16 ms", "32 ms", "64 ms", "128 ms", "256 ms", "512 mc", "1024 ms", "2048 ms"})
        WDPComboBox->addItem(QString::fromLatin1(item));
    WDECheckBox = new QCheckBox(QStringLiteral("Enable"), ControlPanel);
    WDECheckBox->setGeometry(8, 4 + 2 * LineHeight + 4, PanelWidth - 16, LineHeight - 2);
    WDTOECheckBox = new QCheckBox(QStringLiteral("Turn-Off Enable"), ControlPanel);
    WDTOECheckBox->setGeometry(8, 4 + 3 * LineHeight + 4, PanelWidth - 16, LineHeight - 2);
    for (QCheckBox* box : {WDECheckBox, WDTOECheckBox})
        box->setFocusPolicy(Qt::NoFocus);
    ControlPanel->setGeometry(0, 0, PanelWidth, WDTOECheckBox->y() + CharHeight + CharHeight / 2);
    // clicked fires for the user's clicks but not for setChecked, so RefreshView can set the boxes
    // without writing the bits back. The lambdas read Watchdog when they run, so they follow a
    // model swapped by TakeModel.
    connect(WDECheckBox, &QCheckBox::clicked, this, [this](bool checked) { BoxMouseUp(Watchdog->EnableBit, checked); });
    connect(WDTOECheckBox, &QCheckBox::clicked, this,
        [this](bool checked) { BoxMouseUp(Watchdog->TurnOffBit, checked); });
    // The index is written as the value of the three prescaler bits, so the order of the items
    // matters: "128 ms" at index 3 writes 3. Setting the index in RefreshView does not fire
    // activated.
    connect(WDPComboBox, &QComboBox::activated, this, [this](int i) {
        Debug.Machine.Model.SetIOBits(Watchdog->PrescalerBit, 3, i & 7);
        Debug.Refresh();
    });
    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->MinWidth = PanelWidth;
    Table->SetPosition(0, ControlPanel->height() + 1);
    Table->Arrange();
}

TWatchDogTimerForm::~TWatchDogTimerForm() = default;

void TWatchDogTimerForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    // The cast to a reference throws std::bad_cast when the model is not a TWatchdog, and the old
    // pointer then stays.
    Watchdog = &dynamic_cast<TWatchdog&>(model);
}

void TWatchDogTimerForm::BoxMouseUp(std::int32_t bit, bool checked)
{
    Debug.Machine.Model.SetIOBit(bit, checked ? 1 : 0);
    Debug.Refresh();
}

std::int64_t TWatchDogTimerForm::TimeoutRange() const
{
    // Every reload the clock can give: the longest period, rounded as the
    // model rounds it.
    const std::int64_t longest = TWatchdog::TimeoutMicroseconds.back();
    // Adding half the divisor rounds to the nearest cycle: a product of 1499999 gives 1, one of
    // 1500000 gives 2.
    const std::int64_t reload = (longest * Debug.Machine.Processor.ClockHz() + 500000) / 1000000;
    // The upper limit lets RefreshView cast the result to 32 bits without loss.
    return std::clamp<std::int64_t>(reload, LeastRange, 0x7FFFFFFF);
}

void TWatchDogTimerForm::SetupForChip()
{
    // The model has looked up its bits and shown what it lacks already.
    // The window is there when the chip has the enable bit.
    Available = Watchdog->EnableBit >= 0;
    WDTOECheckBox->setVisible(Watchdog->TurnOffBit >= 0);
    // The panel ends below the lowest visible box. Without the turn-off box it is one LineHeight,
    // 22 pixels, shorter, and the table moves up with it.
    const QCheckBox* last = Watchdog->TurnOffBit >= 0 ? WDTOECheckBox : WDECheckBox;
    ControlPanel->resize(PanelWidth, last->y() + CharHeight + CharHeight / 2);
    Table->SetDataSpace(&Debug.Machine.Model.SRAM);
    // Clearing first keeps a single row however often the set-up runs. The row's callbacks hold
    // the TWatchdog itself, not the member pointer, so the row must be rebuilt after TakeModel.
    Table->Clear();
    TWatchdog& w = *Watchdog;
    Table->AddRowEx("Timeout, cycles", Radix, true, true, false, TimeoutRange(),
        [&w] { return w.Countdown; }, [&w](std::int64_t v) { w.Countdown = v; });
    Table->SetPosition(0, ControlPanel->height() + 1);
    Table->SetColumns(1);
    Table->Arrange();
    SizedForChip();
}

void TWatchDogTimerForm::ResetView() { Table->SetHighlight(-1); }

void TWatchDogTimerForm::RefreshView()
{
    // A hidden window is left as it is; FormShow calls this method to catch up.
    if (!isVisible())
        return;
    const TWComponents& m = Debug.Machine.Model;
    WDTOECheckBox->setChecked(m.GetIOBits(Watchdog->TurnOffBit, 1) == 1);
    WDECheckBox->setChecked(m.GetIOBits(Watchdog->EnableBit, 1) == 1);
    WDPComboBox->setCurrentIndex(m.GetIOBits(Watchdog->PrescalerBit, 3));
    // The clock may have changed since the set-up.
    const std::int64_t range = TimeoutRange();
    // Count is 0 until SetupForChip has added the row. Comparing first avoids a new layout at each
    // refresh while the clock stays the same.
    if (Table->Count() > 0 && Table->Row(0).Range != range) {
        Table->SetRange(0, static_cast<std::int32_t>(range));
        Table->Arrange();
    }
    Table->PaintBox->update();
}

void TWatchDogTimerForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    ControlPanel->setEnabled(enabled);
    Table->SetEnabled(enabled);
}
