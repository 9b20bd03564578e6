#pragma once
// What the value editor dialog holds and does without its window: the
// value a simulator window hands it (with its radix, sign mode, limit and
// name), the text shown for it, and the reading of the text the user typed
// in binary, octal, decimal, hexadecimal or as characters. The window
// (shell/qt/_IntegerEditorForm.h) shows and edits this state.
//
// Texts are Windows-1251.

#include "platform/ValueEditor.h"

#include <cstdint>
#include <functional>
#include <string>

class IUserServices;
class TAlgorithmMessages;
class TXStr;

class TIntegerEditor : public IValueEditor {
public:
    // Radix values: 0 binary, 1 octal, 2 decimal, 3 hexadecimal, 4 characters.
    static constexpr std::uint8_t RadixCount = 5;

    // The outcome of reading the typed text.
    enum class TParse { Accepted, OutOfRange, NotANumber };

    // xstr: the shared scanner that converts the text (its errors beep and
    // go to the status bar); messages: for "Value out of range" in the
    // current language.
    TIntegerEditor(TXStr& xstr, IUserServices& ui, const TAlgorithmMessages& messages);

    // Value, Radix, Signed, SignLocked, Max and ValueName (IValueEditor)
    // are set by the caller before the dialog is shown, read back
    // afterwards.

    // The working copy of the value, and the text in the edit field.
    std::int64_t Working = 0;
    std::string EditText;

    // Shows the dialog modally (Show has run); the window calls Enter or
    // Cancel. Without a window (tests) the state stands as it was set.
    std::function<void(TIntegerEditor&)> ShowModal;
    // Show, the dialog, Close. True when it was closed with Enter.
    bool Execute() override;

    // The dialog's show: the radix taken into range, the working value from
    // Value, displayed.
    void Show();
    // The working value in the edit field with the radix and sign mode.
    void Display();
    // Reads the typed text into the working value: the "Value out of range"
    // box for a value outside -(Max+1) .. Max; the scanner's message for a
    // text that is no number. The working value changes only when accepted.
    TParse ParseValue();
    // The radio buttons and the Signed box: read the text, switch, display.
    void SelectRadix(std::uint8_t radix);
    void SetSigned(bool isSigned);
    // Enter reads the text and closes, even when the text was refused.
    TParse Enter();
    void Cancel();
    // Every close: the working value goes back into Value.
    void Close() { Value = Working; }

    // What the window shows for the state.
    std::string Caption() const; // "Edit " and the radix name
    bool SignEnabled() const; // the Signed box may be changed
    bool ShownSigned() const; // the Signed box's check mark
    bool UpperCaseInput() const { return Radix != 4; } // typed letters become capitals

    // Set by Enter, cleared by Show and Cancel.
    bool Entered = false;

    static const char* RadixName(std::uint8_t radix);

private:
    TXStr& XStr;
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
};
