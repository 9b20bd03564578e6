#pragma once
// The numbered texts that the compiler, the machine model, the simulator
// and the programmer show about the user's AVR program, the chip and the
// programming run, in English and Russian, and the exception that carries
// one of them to the user.
//
// Callers join an entry with values and further entries themselves; the
// entries carry their own blanks, colons and line breaks for that.

#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <array>
#include <string>
#include <utility>

// Texts of this system that the numbered table has no entry for, in the
// same two languages.
enum TAVRExtra : int {
    // A macro statement whose operand lies in a go-between register that
    // the statement overwrites.
    axGoBetweenOperand,
    // A program word that the simulated core does not decode: the word,
    // then its address, follow each text.
    axUnknownInstruction,
    axAtAddress,
    // A label whose address in the second pass differs from the first; the
    // label's name follows.
    axLabelMoved,
    // The monitor is linked only into chips with SRAM for its stack.
    axMonitorNeedsSRAM,
    // ... and a stack pointer at SPL, through which it reports the stack.
    axMonitorNeedsSPL,
    // A stack pointer edited on a halted chip that leaves the monitor's
    // register frame no room inside the data space: the data space's size
    // follows.
    axMonitorNoFrameRoom,
    // The monitor's link to the PC runs over PB4 to PB7.
    axMonitorNeedsLinkPins,
    axCount
};

class TAVRMessages {
public:
    static constexpr int Count = 142;
    using TTable = std::array<std::string, Count>;
    using TExtraTable = std::array<std::string, axCount>;

    TAVRMessages(); // English

    // "E" selects English, "R" Russian; any other letter changes nothing.
    void SetLanguage(char letter);

    // Texts are Windows-1251; index 0 to Count - 1.
    const std::string& operator[](int index) const { return (*Messages)[static_cast<std::size_t>(index)]; }
    const TTable& Table() const { return *Messages; }
    // A text beyond the numbered ones, in the current language.
    const std::string& Extra(TAVRExtra id) const { return (*Extras)[static_cast<std::size_t>(id)]; }

private:
    const TTable* Messages;
    const TExtraTable* Extras;
};

// An error in the user's program, the chip or the programming run. Creating
// one already beeps and shows its text in the status bar: some callers make
// one only for that and then raise something else.
class EAVRMessage : public Exception {
public:
    EAVRMessage(IUserServices& ui, std::string text) : Exception(std::move(text))
    {
        ui.Beep();
        ui.SetStatusText(Message);
    }
};
