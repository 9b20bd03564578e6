/*
 * Runs the chip and clock pages of the project options dialog. A chip picked in the list is loaded
 * at once, so Cancel has to load the earlier one again, while the clock frequency is written only
 * by its own Ok button. Execute calls FormShow, which records the starting selection, then the
 * window, then FormClose; the flag Left tells FormClose whether a chip page button has settled the
 * outcome already.
 */
#include "shell/_ProjectOptions.h"

#include "chip/_Chip.h"
#include "chip/_ProcessorState.h"
#include "model/_DB.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <algorithm>
#include <cstdio>

namespace {

// The last address of a memory of size bytes or words, in hexadecimal
// without leading zeros; "----" when the chip has none of it.
std::string LastAddress(std::uint32_t size)
{
    // Handled first because size - 1 would wrap round to FFFFFFFF. A size of 8192 gives 1FFF.
    if (size == 0)
        return "----";
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(size - 1));
    return text;
}

// The sorted list's order: letter case ignored, then as written.
bool ListOrder(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that Windows-1251 letters above 127 sort after the ASCII ones.
        const auto ca = static_cast<unsigned char>(UpCase(a[i]));
        const auto cb = static_cast<unsigned char>(UpCase(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Only names that differ in nothing but letter case, or not at all, get here; the plain
    // comparison gives them a fixed order.
    return a < b;
}

} // namespace

// ---------------------------------------------------------------- chip page

TChipselector::TChipselector(TProjectOptions& owner, TChip& chip, TDB& db, IUserServices& ui)
    : Owner(owner), Chip(chip), DB(db), UI(ui)
{
}

void TChipselector::Execute() { Owner.Execute(TProjectOptions::ChipPage); }

std::vector<std::string> TChipselector::ChipNames()
{
    std::vector<std::string> names = TChip::DescriptionNames();
    std::sort(names.begin(), names.end(), ListOrder);
    return names;
}

void TChipselector::Prepare()
{
    Items.clear();
    ItemIndex = -1;
    ProgramSpace.clear();
    SRAMSpace.clear();
    EEPROMSpace.clear();
    Items = ChipNames();
    const auto found = std::find(Items.begin(), Items.end(), Chip.GetName());
    if (!Chip.GetName().empty() && found != Items.end()) {
        ItemIndex = static_cast<std::int32_t>(found - Items.begin());
        ShowSpaces();
    }
    // Taken after the search, because the buttons and Closed measure a change against this index.
    // It stays -1 when the current chip is not in the list.
    InitialIndex = ItemIndex;
    Cancelled = false;
    Changed = false;
    Left = false;
}

void TChipselector::ShowSpaces()
{
    if (Chip.GetName().empty()) {
        ProgramSpace.clear();
        SRAMSpace.clear();
        EEPROMSpace.clear();
        return;
    }
    const TMemorySizes& sizes = Chip.Description.Sizes;
    ProgramSpace = LastAddress(sizes.ProgramSize);
    SRAMSpace = LastAddress(sizes.SRAMSize);
    EEPROMSpace = LastAddress(sizes.EEPROMSize);
}

void TChipselector::Load()
{
    const bool any = ItemIndex >= 0 && ItemIndex < static_cast<std::int32_t>(Items.size());
    // With no valid entry the empty name is passed, which unloads the chip.
    Chip.LoadFromFile(any ? Items[static_cast<std::size_t>(ItemIndex)] : std::string());
    // Whatever was compiled was compiled for another chip, or for none.
    DB.Compiled = 0;
    // A chip that did not load is not selected: the list shows the chip
    // that is.
    if (any && Chip.GetName().empty())
        ItemIndex = -1;
    ShowSpaces();
}

void TChipselector::Select(std::int32_t index)
{
    ItemIndex = index >= 0 && index < static_cast<std::int32_t>(Items.size()) ? index : -1;
    Load();
}

bool TChipselector::OkButtonClick()
{
    if (ItemIndex < 0) {
        UI.Beep();
        return false;
    }
    Changed = ItemIndex != InitialIndex;
    // Keeps FormClose from running Closed after this button.
    Left = true;
    if (Changed)
        DB.SetModified(true);
    return true;
}

void TChipselector::CancelButtonClick()
{
    // Loads only when the selection has moved, since Load clears the compiled mark even for the
    // same chip.
    if (ItemIndex != InitialIndex) {
        ItemIndex = InitialIndex;
        Load();
    }
    Cancelled = true;
    Left = true;
}

void TChipselector::Closed()
{
    Cancelled = false;
    Changed = ItemIndex != InitialIndex;
    Left = true;
    if (Changed)
        DB.SetModified(true);
}

// ---------------------------------------------------------------- the dialog

TProjectOptions::TProjectOptions(TChip& chip, TDB& db, TProcessorState& processor, IUserServices& ui)
    : Chipselector(*this, chip, db, ui), Processor(processor)
{
    SetClockValue(Processor.ClockFrequency);
}

void TProjectOptions::Execute(TPage page)
{
    ActivePage = page;
    FormShow();
    if (ShowModal)
        ShowModal(*this);
    FormClose();
}

void TProjectOptions::FormShow()
{
    Chipselector.Prepare();
    SetClockValue(Processor.ClockFrequency);
}

void TProjectOptions::SetClockValue(std::int64_t value)
{
    // Clamped in 64 bits before narrowing, so 5000000000 becomes 20000000 and not a wrapped
    // number; 0 becomes 1.
    ClockValue = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, MinClock, MaxClock));
}

void TProjectOptions::ClockOkButtonClick() { Processor.ClockFrequency = ClockValue; }

void TProjectOptions::FormClose()
{
    // Closed sets Left, so when the window has called FormClose already, the call from Execute
    // does nothing. The clock page's Ok does not set Left, so a chip chosen before it is still
    // counted as a change here.
    if (!Chipselector.Left)
        Chipselector.Closed();
}
