#pragma once
// The value editor as the windows that edit one integer of the simulated
// chip use it: the caller fills in the value, its radix, its sign mode, its
// limit and its name, runs the modal dialog and takes the value, radix and
// sign mode back. The dialog itself is the shell's; the simulator's
// windows reach it through this.
//
// Texts are Windows-1251.

#include <cstdint>
#include <string>

class IValueEditor {
public:
    virtual ~IValueEditor() = default;

    // Set by the caller before Execute, read back afterwards.
    std::int64_t Value = 0;
    // 0 binary, 1 octal, 2 decimal, 3 hexadecimal, 4 characters; above 4
    // is taken as 3.
    std::uint8_t Radix = 2;
    bool Signed = false;
    bool SignLocked = false;
    std::int64_t Max = 255; // the largest unsigned value: 255 for a byte
    std::string ValueName;  // the group box's caption

    // Shows the dialog modally; true when it was closed with Enter.
    virtual bool Execute() = 0;
};
