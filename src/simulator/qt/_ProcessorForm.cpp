/*
 * Shows and edits processor state held by Debug.Machine: SREG as eight check boxes and the rest as
 * rows of a TWTable. SetupForChip rebuilds the rows for the chip and records the stack pointer's
 * row in SPRow, which AfterStep uses to highlight it. Rows made with AddRowEx carry a getter and a
 * setter that work on the machine directly, so the form keeps no copy of the values.
 */
#include "simulator/qt/_ProcessorForm.h"

#include "platform/UserServices.h"
#include "simulator/qt/_WTable.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

namespace {

constexpr int PanelHeight = 36;
constexpr int BitPitch = 22;
constexpr int FirstBitLeft = 48;
constexpr std::uint8_t Hex = 3;
constexpr std::uint8_t Decimal = 2;

} // namespace

TProcessorForm::TProcessorForm(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
    QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), UI(ui)
{
    SizeFollowsChip = true;
    setWindowTitle(QStringLiteral("Processor"));
    setToolTip(QStringLiteral("Processor"));
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    SREGPanel = new QFrame(this);
    SREGPanel->setFont(font);
    SREGPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SREGPanel->setGeometry(0, 0, FirstBitLeft + 8 * BitPitch + 4, PanelHeight);
    SREGLabel = new QLabel(QStringLiteral("SREG"), SREGPanel);
    SREGLabel->setGeometry(6, 10, 40, 16);
    const char* const names = "CZNVSHTI";
    for (int bit = 0; bit < 8; ++bit) {
        // Bit 7 lands at 48 and bit 0 at 48 + 7 * 22 = 202.
        const int left = FirstBitLeft + (7 - bit) * BitPitch;
        auto* label = new QLabel(QString(QLatin1Char(names[bit])), SREGPanel);
        label->setObjectName(QStringLiteral("SREGLabel%1").arg(bit));
        label->setGeometry(left + 3, 1, 14, 14);
        SREGLabels[static_cast<std::size_t>(bit)] = label;
        auto* box = new QCheckBox(SREGPanel);
        box->setObjectName(QStringLiteral("SREGCheckBox%1").arg(bit));
        box->setGeometry(left, 16, 18, 18);
        box->setFocusPolicy(Qt::NoFocus);
        connect(box, &QCheckBox::clicked, this, [this, bit](bool checked) { SREGCheckBoxClick(bit, checked); });
        SREGCheckBoxes[static_cast<std::size_t>(bit)] = box;
    }
    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->SetPosition(0, PanelHeight + 1);
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->MinWidth = SREGPanel->width();
    Table->Arrange();
    setFocusPolicy(Qt::StrongFocus);
}

TProcessorForm::~TProcessorForm() = default;

void TProcessorForm::SetupForChip()
{
    TMachine& m = Debug.Machine;
    const TProcessorState& p = m.Processor;
    SPRow = -1;
    Available = true;
    Table->SetDataSpace(&m.Model.SRAM);
    Table->Clear();
    if (!m.Model.MonitorMode) {
        // The lambdas hold a reference into the machine, so the machine must outlive the table's
        // rows.
        TCPU& cpu = m.CPU;
        Table->AddRowEx("Program counter", Hex, false, true, false, m.Model.Pgm.Size, [&cpu] {
            return static_cast<std::int64_t>(cpu.PC);
        }, [&cpu](std::int64_t v) { cpu.PC = static_cast<std::uint32_t>(v); });
    }
    const std::int64_t dataSize = m.Model.SRAM.Size;
    // Taken before the row is added, so it is that row's index: 1 below the program counter, 0 in
    // monitor mode.
    SPRow = Table->Count();
    if (p.SPLIndex >= 0) {
        Table->AddRow(static_cast<std::int32_t>(m.Model.IORegisters.IOBase) + p.SPLIndex, "Stack pointer", false,
            true, false, dataSize, Hex, 2);
        TProcessorState& state = m.Processor;
        // Only the low 16 bits are shown and edited; the high bits stay. With StackLimit 0x10060,
        // entering 0x0200 leaves 0x10200.
        Table->AddRowEx("Stack limit", Hex, false, true, false, dataSize, [&state] {
            return static_cast<std::int64_t>(state.StackLimit & 0xFFFF);
        }, [&state](std::int64_t v) { state.StackLimit = (state.StackLimit & ~0xFFFF) | static_cast<std::int32_t>(v & 0xFFFF); });
    } else {
        // Without SPL there is no address to show; the row edits the number of entries on the
        // hardware stack.
        TCPU& cpu = m.CPU;
        Table->AddRowEx("Stack pointer", Hex, false, true, false, 3, [&cpu] {
            return static_cast<std::int64_t>(cpu.HardwareStack.Count);
        }, [&cpu](std::int64_t v) { cpu.HardwareStack.Count = static_cast<std::int32_t>(v); });
    }
    Table->AddRowEx("Clock frequency", Decimal, true, true, false, 0x7FFFFFFF, [&m] {
        return static_cast<std::int64_t>(m.Processor.ClockFrequency);
    }, [this](std::int64_t v) { SetClockFrequency(v); });
    Table->Arrange();
    SizedForChip();
}

void TProcessorForm::SetClockFrequency(std::int64_t hertz)
{
    // Every model that divides by the clock would divide by nothing.
    if (hertz <= 0 || hertz > 0x7FFFFFFF) {
        UI.Beep();
        ShowErrorBox(UI, Debug.Machine.Messages.Extra(axClockNotAboveZero));
        return;
    }
    // Past the check the value lies within 1 to 2147483647, so the cast to 32 bits loses nothing.
    // A refused value leaves the old frequency in place.
    Debug.Machine.Processor.ClockFrequency = static_cast<std::int32_t>(hertz);
}

void TProcessorForm::ResetView() { Table->SetHighlight(-1); }

void TProcessorForm::RefreshView()
{
    if (!isVisible())
        return;
    // Read once for all eight boxes; 0x82, for example, ticks bit 7 (I) and bit 1 (Z).
    const std::uint8_t sreg = Debug.Machine.CPU.GetSREG();
    for (int bit = 0; bit < 8; ++bit)
        SREGCheckBoxes[static_cast<std::size_t>(bit)]->setChecked((sreg >> bit) & 1);
    Table->PaintBox->update();
}

void TProcessorForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    SREGPanel->setEnabled(enabled);
    Table->SetEnabled(enabled);
}

void TProcessorForm::AfterStep()
{
    const TMachine& m = Debug.Machine;
    // The sign tests on the indexes below matter: with an SPHIndex of -1 and a base of 0x20, the
    // sum 0x1F would otherwise match an access just below the I/O registers.
    const std::int32_t access = m.Model.SRAM.LastAccess;
    const std::int32_t base = static_cast<std::int32_t>(m.Model.IORegisters.IOBase);
    const TProcessorState& p = m.Processor;
    // A program store into SPL or SPH is highlighted; pushes, pops, calls
    // and returns change the stack pointer directly.
    if (SPRow >= 0 && access >= 0
        && ((p.SPLIndex >= 0 && access == base + p.SPLIndex) || (p.SPHIndex >= 0 && access == base + p.SPHIndex)))
        Table->SetHighlight(SPRow);
    else
        Table->Fresh = false;
}

void TProcessorForm::SREGCheckBoxClick(int bit, bool checked)
{
    TCPU& cpu = Debug.Machine.CPU;
    // For bit 1 the mask is 0x02; OR sets the flag, AND with the complement clears it, and the
    // other seven flags are passed back as they were.
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    cpu.SetSREG(static_cast<std::uint8_t>(checked ? cpu.GetSREG() | mask : cpu.GetSREG() & ~mask));
    Debug.Refresh();
}
