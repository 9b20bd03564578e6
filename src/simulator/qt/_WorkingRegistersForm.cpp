/*
 * Two tables over the chip's data space, one row per register and one per multi-byte name, whose
 * radix and sign are held in three places: the row, the layout settings and the program's name
 * table. SetupForChip carries the settings into rows and name entries, while KeepDisplay carries
 * the rows back after an edit, a radix choice or a layout capture. FitTables then evens out the
 * widths, since another radix needs more or fewer digits. ApplyLayout leaves both tables empty
 * until SetupForChip runs again.
 */
#include "simulator/qt/_WorkingRegistersForm.h"

#include "model/_XStr.h"
#include "simulator/WindowLayouts.h"
#include "simulator/qt/_WTable.h"

#include <QAction>
#include <QActionGroup>

#include <algorithm>

namespace {

constexpr int RegisterCount = 32;

// Stored radix numbers may be out of range: -1 or 7 becomes 3, the hexadecimal entry of the menu,
// while 0 to 3 pass unchanged.
std::uint8_t Radix(std::int32_t base) { return static_cast<std::uint8_t>(base < 0 || base > 3 ? 3 : base); }

} // namespace

TWorkingRegistersForm::TWorkingRegistersForm(TDebug& debug, TWorkingRegistersLayout& block, IValueEditor& editor,
    IUserServices& ui, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), Settings(block)
{
    setWindowTitle(QStringLiteral("Working Registers"));
    setToolTip(QStringLiteral("Working Registers"));
    TSRAM* data = &debug.Machine.Model.SRAM;
    RegistersTable = std::make_unique<TWTable>(*this, data, editor, ui, [this] { Debug.Refresh(); });
    RegistersTable->AutoWidth = true;
    RegistersTable->SetPosition(0, 0);
    VariablesTable = std::make_unique<TWTable>(*this, data, editor, ui, [this] { Debug.Refresh(); });
    VariablesTable->AutoHeight = true;
    RegistersTable->OnEdited = [this] {
        KeepDisplay();
        FitTables();
    };
    VariablesTable->OnEdited = [this] {
        KeepDisplay();
        FitTables();
    };
    RadixItems = new QActionGroup(this);
    // The position here is the radix code itself: it is passed to SetAllBases, which also finds
    // the action to check by that index, so the order must not change.
    const char* const radixes[] = {"Binary", "Octal", "Decimal", "Hexadecimal"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* a = RadixItems->addAction(QString::fromLatin1(radixes[tag]));
        a->setCheckable(true);
        a->setChecked(tag == 3);
        connect(a, &QAction::triggered, this, [this, tag] { SetAllBases(static_cast<std::uint8_t>(tag)); });
        addAction(a);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setFocusPolicy(Qt::StrongFocus);
}

// Defined here because the header only forward-declares TWTable, and unique_ptr needs the complete
// type to delete it.
TWorkingRegistersForm::~TWorkingRegistersForm() = default;

void TWorkingRegistersForm::SetupForChip()
{
    TWComponents& model = Debug.Machine.Model;
    const TWorkingRegisters& regs = model.WorkingRegisters;
    Available = true;
    RegistersTable->SetDataSpace(&model.SRAM);
    VariablesTable->SetDataSpace(&model.SRAM);
    const auto base = static_cast<std::int32_t>(regs.RegisterBase);

    // A register's name: the last one-byte name the program or the chip
    // gives it, else "r" and its number.
    if (Settings.Registers.empty())
        Settings.Registers.assign(RegisterCount, TRowDisplay{});
    RegistersTable->Clear();
    // A stored list shorter than 32 gives fewer rows, so other methods must test Count() before
    // they use a register number as a row.
    const int rows = std::min<int>(RegisterCount, static_cast<int>(Settings.Registers.size()));
    for (int n = 0; n < rows; ++n) {
        std::string name = "r" + std::to_string(n);
        for (const TRegisterNameRecord& e : regs.Names)
            if (e.Size == 1 && e.Number == static_cast<std::uint32_t>(n))
                name = e.Name;
        const TRowDisplay& d = Settings.Registers[static_cast<std::size_t>(n)];
        RegistersTable->AddRow(base + n, name, false, false, d.Signed, 255, Radix(d.Base), 1);
    }
    RegistersTable->SetColumns(2);
    RegistersTable->AutoWidth = false;
    RegistersTable->MinWidth = 0;
    RegistersTable->Arrange();
    VariablesTable->SetPosition(0, RegistersTable->Bottom() + 1);

    // The variables by name: the settings kept for a name go to the
    // program's entry of that name, wherever it now stands.
    TNameTable<TRegisterNameRecord>& names = model.WorkingRegisters.Names;
    // Collected apart because the loop still searches the old list. Replacing that list afterwards
    // drops names the program no longer has and gives every row an entry, which KeepDisplay needs
    // as it updates entries but adds none.
    std::vector<TNamedDisplay> kept;
    VariablesTable->Clear();
    for (std::int32_t i = 0; i < names.GetCount(); ++i) {
        TRegisterNameRecord& e = names[i];
        if (e.Size == 1)
            continue;
        for (const TNamedDisplay& v : Settings.Variables)
            if (SameTextCI(v.Name, e.Name)) {
                // Written through the reference into the program's own name table. A name without
                // stored settings keeps the radix and sign its entry already had.
                e.Base = Radix(v.Display.Base);
                e.Signed = v.Display.Signed;
                break;
            }
        const std::uint8_t size = std::clamp<std::uint8_t>(e.Size, 1, 4);
        // The largest unsigned value of the row: size 2 gives 65535 and size 4 gives 4294967295.
        // The shift is done in 64 bits because 1 << 32 does not fit a 32-bit int.
        const std::int64_t range = (std::int64_t{1} << (8 * size)) - 1;
        VariablesTable->AddRow(base + static_cast<std::int32_t>(e.Number), e.Name, false, false, e.Signed != 0,
            range, Radix(e.Base), size);
        kept.push_back({e.Name, {e.Base, e.Signed != 0}});
    }
    Settings.Variables = std::move(kept);
    VariablesTable->SetColumns(1);
    VariablesTable->SetPosition(0, RegistersTable->Bottom() + 1);
    FitTables();
}

void TWorkingRegistersForm::FitTables()
{
    // Both tables as wide as the wider one; the window fits it.
    for (TWTable* t : {RegistersTable.get(), VariablesTable.get()}) {
        // The minimum left by the previous call is dropped first, otherwise the tables could grow
        // but not shrink back after a change to a shorter radix.
        t->MinWidth = 0;
        t->AutoWidth = false;
        t->Arrange();
    }
    const int width = std::max(RegistersTable->Right(), VariablesTable->Right());
    for (TWTable* t : {RegistersTable.get(), VariablesTable.get()}) {
        t->MinWidth = width;
        t->AutoWidth = true;
        t->Arrange();
    }
}

void TWorkingRegistersForm::KeepDisplay()
{
    // With empty tables neither loop runs, so the stored settings stay as they are.
    for (int n = 0; n < RegistersTable->Count() && n < static_cast<int>(Settings.Registers.size()); ++n)
        Settings.Registers[static_cast<std::size_t>(n)] = {RegistersTable->GetBase(n), RegistersTable->GetSigned(n)};
    TNameTable<TRegisterNameRecord>& names = Debug.Machine.Model.WorkingRegisters.Names;
    for (int i = 0; i < VariablesTable->Count(); ++i) {
        const TRowDisplay d{VariablesTable->GetBase(i), VariablesTable->GetSigned(i)};
        const std::string name = VariablesTable->GetTrimmedName(i);
        for (TNamedDisplay& v : Settings.Variables)
            if (SameTextCI(v.Name, name))
                v.Display = d;
        // The name table is looked up separately from the settings, and a name it lacks gives a
        // negative index and is passed over.
        const std::int32_t entry = names.IndexOf(name);
        if (entry >= 0) {
            names[entry].Base = static_cast<std::uint8_t>(d.Base);
            names[entry].Signed = d.Signed;
        }
    }
}

void TWorkingRegistersForm::SetAllBases(std::uint8_t base)
{
    for (TWTable* t : {RegistersTable.get(), VariablesTable.get()})
        for (int i = 0; i < t->Count(); ++i)
            t->SetBase(i, base);
    FitTables();
    // Checking an action does not emit triggered, so this does not call the method again. value()
    // gives null for an index outside the group.
    if (QAction* a = RadixItems->actions().value(base))
        a->setChecked(true);
    KeepDisplay();
    RefreshView();
}

void TWorkingRegistersForm::CaptureLayout(TWindowLayout& block)
{
    KeepDisplay();
    const std::int32_t width = block.Width, height = block.Height;
    TBaseForm::CaptureLayout(block);
    // Before its first set-up the window has no rows to size it by: the
    // size read stays.
    if (RegistersTable->Count() == 0) {
        block.Width = width;
        block.Height = height;
    }
}

// Clearing the rows also protects the new settings: a KeepDisplay before the next set-up would
// otherwise copy the old rows over them.
void TWorkingRegistersForm::ApplyLayout(const TWindowLayout& block)
{
    TBaseForm::ApplyLayout(block);
    // The rows are built from the settings just read at the next set-up.
    RegistersTable->Clear();
    VariablesTable->Clear();
}

void TWorkingRegistersForm::ResetView()
{
    RegistersTable->SetHighlight(-1);
    VariablesTable->SetHighlight(-1);
}

void TWorkingRegistersForm::AfterStep()
{
    // Register rows are indexed by distance from the register base: with base 0, an access to
    // address 26 highlights row 26, while address 40 only clears Fresh. The Count() test covers
    // short or emptied tables. The variables table gets the plain address, as its rows span
    // several bytes.
    const std::int32_t a = Debug.Machine.Model.SRAM.LastAccess;
    const auto base = static_cast<std::int32_t>(Debug.Machine.Model.WorkingRegisters.RegisterBase);
    if (a >= base && a < base + RegisterCount && a - base < RegistersTable->Count())
        RegistersTable->SetHighlight(a - base);
    else
        RegistersTable->Fresh = false;
    VariablesTable->HighlightAddress(a);
}

void TWorkingRegistersForm::RefreshView()
{
    // Nothing is lost by skipping a hidden window, because FormShow calls this method again.
    if (!isVisible())
        return;
    RegistersTable->PaintBox->update();
    VariablesTable->PaintBox->update();
}

void TWorkingRegistersForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    RegistersTable->SetEnabled(enabled);
    VariablesTable->SetEnabled(enabled);
}
