#pragma once
// What the project options dialog holds and does without its window: the
// chip page, where the chip type of the project is chosen from the chip
// descriptions in the program folder and the sizes of its memories are
// shown, and the clock page, where the simulated clock frequency is set.
// The window (shell/qt/_ProjectOptions.h) shows and edits this state.
//
// A chip chosen in the list is loaded at once. Every load clears the
// document's compiled mark; a changed chip marks the current page
// modified, so that the project's layout file keeps the new name.
//
// Texts are Windows-1251.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IUserServices;
class TChip;
class TDB;
class TProcessorState;
class TProjectOptions;

// The chip page's logic.
class TChipselector {
public:
    TChipselector(TProjectOptions& owner, TChip& chip, TDB& db, IUserServices& ui);

    // Makes the chip page active and shows the dialog modally; then
    // Cancelled and Changed tell the caller what happened.
    void Execute();

    // The dialog's show: the list refilled from the chip descriptions in the
    // program folder, the current chip selected, the sizes shown.
    void Prepare();
    // The names of the chip descriptions (NAME.Chp) in the program folder,
    // sorted as the list sorts them: letter case ignored.
    static std::vector<std::string> ChipNames();

    // Choosing a list entry (-1: none): its chip is loaded at once and its
    // sizes are shown; with none the chip is unloaded. A chip that does not
    // load (its error box is shown) leaves nothing selected.
    void Select(std::int32_t index);
    // The chip's memory sizes as the labels show them: the last address in
    // hexadecimal, "----" for a memory the chip lacks; empty without a chip.
    void ShowSpaces();

    // "Ok": false (the beep, the dialog stays) while nothing is selected.
    bool OkButtonClick();
    // "Cancel": the selection the dialog was shown with comes back, its
    // chip loaded again.
    void CancelButtonClick();
    // Every other way the dialog closes (its close box, the clock page's
    // buttons): the chip chosen stays, and a chip that differs from the one
    // the dialog was shown with counts as a change.
    void Closed();

    std::vector<std::string> Items;
    std::int32_t ItemIndex = -1;
    std::string ProgramSpace;
    std::string SRAMSpace;
    std::string EEPROMSpace;

    std::int32_t InitialIndex = -1;
    bool Cancelled = false;
    bool Changed = false;
    // The chip page has been left through one of its buttons.
    bool Left = false;

private:
    void Load();

    TProjectOptions& Owner;
    TChip& Chip;
    TDB& DB;
    IUserServices& UI;
};

class TProjectOptions {
public:
    enum TPage : int { ChipPage = 0, ClockPage = 1 };

    static constexpr std::int32_t MinClock = 1;
    static constexpr std::int32_t MaxClock = 20000000;

    TProjectOptions(TChip& chip, TDB& db, TProcessorState& processor, IUserServices& ui);

    // Shows the dialog modally on a page; Options / "Project Options..."
    // shows it on the page last shown.
    void Execute(TPage page);
    void Execute() { Execute(ActivePage); }

    // The dialog's show: the chip page prepared, the spin edit set from the
    // clock frequency.
    void FormShow();
    // The spin edit's value, kept within 1 to 20000000.
    void SetClockValue(std::int64_t value);
    // The clock page's "Ok": the clock frequency from the spin edit.
    void ClockOkButtonClick();
    // The dialog has closed, by whatever means.
    void FormClose();

    // Shows the dialog modally; FormShow has run, and the window calls the
    // buttons' operations and FormClose. Without a window (tests) the state
    // stands as it was set.
    std::function<void(TProjectOptions&)> ShowModal;

    TChipselector Chipselector;
    TProcessorState& Processor;
    TPage ActivePage = ChipPage;
    std::int32_t ClockValue = 4000000;
};
