#include "shell/_IntegerEditorForm.h"

#include "model/_AlgorithmMessages.h"
#include "model/_LineMessage.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <array>

namespace {

constexpr std::array<const char*, TIntegerEditor::RadixCount> RadixNames
    = {"binary", "octal", "decimal", "hexadecimal", "characters"};
constexpr std::array<const char*, TIntegerEditor::RadixCount> RadixPrefixes = {"#B", "#O", "", "#H", ""};

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

TIntegerEditor::TIntegerEditor(TXStr& xstr, IUserServices& ui, const TAlgorithmMessages& messages)
    : XStr(xstr), UI(ui), Messages(messages)
{
}

const char* TIntegerEditor::RadixName(std::uint8_t radix) { return RadixNames[radix < RadixCount ? radix : 3]; }

bool TIntegerEditor::Execute()
{
    Show();
    if (ShowModal)
        ShowModal(*this);
    Close();
    return Entered;
}

void TIntegerEditor::Show()
{
    Entered = false;
    if (Radix >= RadixCount)
        Radix = 3;
    Working = Value;
    Display();
}

void TIntegerEditor::Display()
{
    // Characters carry no sign: the box is cleared for them.
    if (Radix == 4)
        Signed = false;
    // A negative limit would be no field at all; it formats as an empty one.
    const std::uint64_t maximum = Max < 0 ? 0 : static_cast<std::uint64_t>(Max);
    EditText = TXStr::FormatValue(Radix, Signed, false, maximum, Working);
}

std::string TIntegerEditor::Caption() const { return std::string("Edit ") + RadixName(Radix); }

bool TIntegerEditor::SignEnabled() const { return !SignLocked && Radix != 4; }

bool TIntegerEditor::ShownSigned() const { return Signed && Radix != 4; }

TIntegerEditor::TParse TIntegerEditor::ParseValue()
{
    EditText = Trim(EditText);
    std::string text;
    if (Radix == 4) {
        text = '"' + EditText + '"';
    } else {
        std::string rest = EditText;
        if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            text = rest[0];
            rest.erase(0, 1);
        }
        text += RadixPrefixes[Radix < RadixCount ? Radix : 3];
        text += rest;
    }

    std::int64_t result = 0;
    try {
        result = XStr.StrToValue(text);
    } catch (const ELineMessage&) {
        return TParse::NotANumber; // the scanner has beeped and written the status bar
    }

    // The range of the field, signed or not: -(Max + 1) to Max. Checked
    // before a negative value is wrapped, so that -300 is no byte. Wide
    // arithmetic: Max may be as large as the type.
    const __int128 max = Max < 0 ? 0 : Max;
    const __int128 value = result;
    if (value < -(max + 1) || value > max) {
        UI.Beep();
        UI.MessageDlg(Messages[alValueOutOfRange], TMsgDlgType::mtError, mbOK);
        return TParse::OutOfRange;
    }
    Working = static_cast<std::int64_t>(value < 0 ? value + max + 1 : value);
    return TParse::Accepted;
}

void TIntegerEditor::SelectRadix(std::uint8_t radix)
{
    ParseValue();
    Radix = radix < RadixCount ? radix : 3;
    Display();
}

void TIntegerEditor::SetSigned(bool isSigned)
{
    ParseValue();
    Signed = isSigned;
    Display();
}

TIntegerEditor::TParse TIntegerEditor::Enter()
{
    const TParse result = ParseValue();
    Entered = true;
    return result;
}

void TIntegerEditor::Cancel() { Entered = false; }
