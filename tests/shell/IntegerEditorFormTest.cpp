/*
 * Checks an integer editor's text, stored value and refusals against a table of scripted sessions,
 * and its shown text also against a second formatter written here. Each table row sets up a fresh
 * editor, shows it, plays its steps, closes it, and then compares the value, the entered flag and
 * what the recording services collected. Properties must be set before the editor is shown,
 * because the first text is formed from them. A separate test follows one editor through changes
 * of radix, lock and language, and through its modal call.
 */
#include "shell/_IntegerEditorForm.h"

#include "model/_AlgorithmMessages.h"
#include "model/_XStr.h"
#include "platform/RecordingUserServices.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An independent formatter of the value editor's text, from the rules of
// the display (the digit count is that of the limit, leading zeros written
// as "0" except in decimal, where the number is left-aligned and padded
// with blanks; a signed value carries its sign, a signed zero none; the
// characters radix shows the bytes lowest first, a zero byte as a blank),
// built on std::to_chars rather than on digit loops.
std::string Reference(std::uint64_t value, int radix, bool isSigned, std::uint64_t max)
{
    if (radix == 4) {
        int n = 0;
        // The limit sets the number of characters, and the test on n gives a limit of 0 one
        // character too. With 65535 the loop runs twice, so 0x4241 yields 0x41 and then 0x42,
        // shown as "AB".
        for (std::uint64_t m = max; n == 0 || m != 0; m >>= 8)
            ++n;
        std::string s;
        for (int i = 0; i < n; ++i) {
            const auto byte = static_cast<char>((value >> (8 * i)) & 0xFF);
            s += byte == 0 ? ' ' : byte;
        }
        return s;
    }
    // Radix numbers outside 0 to 4 fall through to 16, matching the rows that expect a caller's 7
    // to be shown as hexadecimal.
    const int base = radix == 0 ? 2 : radix == 1 ? 8 : radix == 2 ? 10 : 16;
    auto digits = [base](std::uint64_t v) {
        // A 64-bit value needs up to 64 binary digits. std::to_chars writes no terminating zero,
        // so the string must end at r.ptr.
        char buf[72];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, base);
        std::string s(buf, r.ptr);
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    const std::size_t width = digits(max).size();
    std::string sign;
    if (isSigned) {
        // Half the limit rounded up is the sign bit when the limit is all one bits: 255 gives 127
        // + 1 = 128. Computing max + 1 first would overflow to 0 for a full 64-bit limit.
        const std::uint64_t signBit = max / 2 + (max & 1);
        if (value & signBit) {
            // Two's complement magnitude within the limit: 200 has bit 128 set, so 255 - 200 + 1 =
            // 56, and the text becomes "-56".
            value = max - value + 1;
            sign = "-";
        } else {
            sign = "+";
        }
    }
    if (base != 10) {
        // The value must not exceed the limit, or the unsigned subtraction below could wrap to a
        // huge count. The sign is outside the width: a signed 0xFF with limit 255 becomes "-", one
        // zero and "1".
        const std::string d = digits(value);
        return sign + std::string(width - d.size(), '0') + d;
    }
    if (value == 0) // no digit: a "0" in place of the sign, or alone
        return "0" + std::string(width - (isSigned ? 0 : 1), ' ');
    // Padding counts digits only, so a signed text is one character longer than an unsigned one:
    // -56 under limit 255 gets one blank.
    const std::string d = digits(value);
    return sign + d + std::string(width - d.size(), ' ');
}

// One scripted session: the starting properties, the steps, and the state expected after closing.
// A step's text can not contain "|", since that character ends the step.
struct TEditorCase {
    const char* Name;
    std::int64_t Value;
    std::uint8_t Radix;
    bool Signed;
    bool SignLocked;
    std::int64_t Max;
    const char* Shown; // the text when the dialog is shown
    // Steps, "|" between them: "type:TEXT", "radix:N", "sign:0/1", "enter", "cancel", and
    // "expect:TEXT", the text shown at that point.
    const char* Steps;
    const char* Final; // the text at the end
    std::int64_t Result;
    bool Entered;
    int RangeBoxes;
    bool StatusMessage; // the scanner refused the text
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const TEditorCase& c, std::ostream* os) { *os << c.Name; }

// Negative input wraps by Max + 1: under 255, -1 becomes 255 and -256 becomes 0, while -300 is
// refused. Switching radix or sign first reads the text by the old settings and stores it, so a
// later cancel keeps that value: FF, then decimal, then 77 and cancel leaves 255. A refused entry
// keeps the old value but still expects Entered to be true.
const TEditorCase EditorCases[] = {
    {"SignedByteShowsMinus56ThenMinus1Is255", 200, 2, false, false, 255, "200", "sign:1|expect:-56 |type:-1|enter",
        "-1", 255, true, 0, false},
    {"AboveMaxIsOutOfRangeAndKeepsTheValue", 7, 2, false, false, 255, "7  ", "type:300|enter", "300", 7, true, 1,
        false},
    {"Minus300IsNoByte", 7, 2, false, false, 255, "7  ", "type:-300|enter", "-300", 7, true, 1, false},
    {"Minus256WrapsToZero", 7, 2, false, false, 255, "7  ", "type:-256|enter", "-256", 0, true, 0, false},
    {"Minus1InAWordIs65535", 0, 3, false, false, 65535, "0000", "type:-1|enter", "-1", 65535, true, 0, false},
    {"MinusInHexadecimal", 0, 3, false, false, 255, "00", "type:-#1|enter", "-#1", 0, true, 0, true},
    {"HexadecimalToBinaryReadsTheHexFirst", 0x5A, 3, false, false, 255, "5A", "type:a5|radix:0|expect:10100101",
        "10100101", 0xA5, false, 0, false},
    {"BinaryLeadingZerosUpToTheLimit", 5, 0, false, false, 15, "0101", "enter", "0101", 5, true, 0, false},
    {"OctalDigits", 8, 1, false, false, 255, "010", "type:17|enter", "17", 15, true, 0, false},
    {"CharactersLowestByteFirst", 0x4241, 4, false, false, 65535, "AB", "type:ba|enter", "ba", 0x6162, true, 0, false},
    {"CharactersZeroByteAsBlank", 0x41, 4, false, false, 65535, "A ", "enter", "A", 0x41, true, 0, false},
    {"SignedOffForCharacters", 0xC8, 2, true, false, 255, "-56 ", "radix:4|expect:\xC8", "\xC8", 0xC8, false, 0, false},
    {"CallersRadix7IsHexadecimal", 0x3C, 7, false, false, 255, "3C", "enter", "3C", 0x3C, true, 0, false},
    {"SignedHexadecimal", 0xFF, 3, true, false, 255, "-01", "type:+7F|enter", "+7F", 0x7F, true, 0, false},
    {"SignedZero", 0, 2, true, false, 255, "0   ", "enter", "0", 0, true, 0, false},
    {"NotANumberGoesToTheStatusBar", 9, 2, false, false, 255, "9  ", "type:12G|enter", "12G", 9, true, 0, true},
    {"EmptyHexadecimalIsZero", 9, 3, false, false, 255, "09", "type:  |enter", "", 0, true, 0, false},
    {"CancelKeepsWhatTheLastSwitchRead", 1, 3, false, false, 255, "01", "type:FF|radix:2|expect:255|type:77|cancel",
        "77", 255, false, 0, false},
    {"CancelWithoutSwitchKeepsTheValue", 1, 3, false, false, 255, "01", "type:FF|cancel", "FF", 1, false, 0, false},
    {"DoubleWordMinus1", 5, 3, false, false, 4294967295, "00000005", "type:-1|radix:3|expect:FFFFFFFF", "FFFFFFFF",
        4294967295, false, 0, false},
    {"SwitchingSignRereadsTheText", 1, 2, false, false, 255, "1  ", "type:250|sign:1|expect:-6  ", "-6  ", 250, false,
        0, false},
};

class IntegerEditor : public ::testing::TestWithParam<TEditorCase> {};

TEST_P(IntegerEditor, ShowsReadsAndRefusesAsTheTableSays)
{
    const TEditorCase& c = GetParam();
    TRecordingUserServices ui;
    TAlgorithmMessages messages;
    TXStr xstr(ui, messages);
    TIntegerEditor editor(xstr, ui, messages);
    editor.Value = c.Value;
    editor.Radix = c.Radix;
    editor.Signed = c.Signed;
    editor.SignLocked = c.SignLocked;
    editor.Max = c.Max;

    editor.Show();
    EXPECT_EQ(editor.EditText, c.Shown);
    // Takes radix and sign from the editor, not the row, because showing may have replaced the
    // caller's radix.
    EXPECT_EQ(editor.EditText,
        Reference(static_cast<std::uint64_t>(c.Value), editor.Radix, editor.Signed, static_cast<std::uint64_t>(c.Max)))
        << "the independent formatter";

    std::stringstream steps(c.Steps);
    for (std::string step; std::getline(steps, step, '|');) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A step matching no branch ends the test through FAIL, so a misspelt step can not
        // pass unnoticed.
        if (step.rfind("type:", 0) == 0)
            editor.EditText = step.substr(5);
        else if (step.rfind("radix:", 0) == 0)
            editor.SelectRadix(static_cast<std::uint8_t>(std::stoi(step.substr(6))));
        else if (step.rfind("sign:", 0) == 0)
            editor.SetSigned(step.substr(5) == "1");
        else if (step == "enter")
            editor.Enter();
        else if (step == "cancel")
            editor.Cancel();
        else if (step.rfind("expect:", 0) == 0) {
            EXPECT_EQ(editor.EditText, step.substr(7)) << "after " << c.Steps;
            // Working is the number held at this step; the row's starting value would be out of
            // date after typed text was read.
            EXPECT_EQ(editor.EditText,
                Reference(static_cast<std::uint64_t>(editor.Working), editor.Radix, editor.Signed,
                    static_cast<std::uint64_t>(c.Max)))
                << "the independent formatter, after " << c.Steps;
        } else
            FAIL() << "unknown step " << step;
    }
    editor.Close();

    EXPECT_EQ(editor.EditText, c.Final);
    EXPECT_EQ(editor.Value, c.Result);
    EXPECT_EQ(editor.Entered, c.Entered);
    // Every recorded box must be the range error, so an unexpected box of another kind fails here
    // as well.
    int rangeBoxes = 0;
    for (const auto& box : ui.Boxes) {
        EXPECT_EQ(box.Text, "Value out of range");
        EXPECT_EQ(box.Type, TMsgDlgType::mtError);
        EXPECT_EQ(box.Buttons, TMsgDlgButtons(mbOK));
        ++rangeBoxes;
    }
    EXPECT_EQ(rangeBoxes, c.RangeBoxes);
    EXPECT_EQ(!ui.StatusTexts.empty(), c.StatusMessage);
    EXPECT_EQ(ui.Beeps, c.RangeBoxes + (c.StatusMessage ? 1 : 0)) << "every refusal beeps once";
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerEditor, ::testing::ValuesIn(EditorCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(IntegerEditorState, TheControlsFollowTheRadixAndTheLock)
{
    TRecordingUserServices ui;
    TAlgorithmMessages messages;
    TXStr xstr(ui, messages);
    TIntegerEditor editor(xstr, ui, messages);
    editor.Radix = 9;
    editor.Show();
    EXPECT_EQ(editor.Radix, 3);
    EXPECT_EQ(editor.Caption(), "Edit hexadecimal");
    EXPECT_TRUE(editor.SignEnabled());
    EXPECT_TRUE(editor.UpperCaseInput());
    editor.SelectRadix(4);
    EXPECT_EQ(editor.Caption(), "Edit characters");
    EXPECT_FALSE(editor.SignEnabled());
    EXPECT_FALSE(editor.ShownSigned());
    EXPECT_FALSE(editor.UpperCaseInput()) << "characters keep their case";
    editor.SelectRadix(0);
    EXPECT_EQ(editor.Caption(), "Edit binary");
    // Locked only after leaving the characters radix, which disables the sign by itself and would
    // hide the lock's effect.
    editor.SignLocked = true;
    EXPECT_FALSE(editor.SignEnabled());

    messages.SetLanguage('R');
    editor.SelectRadix(2);
    // Max is not set in this test, so 999 has to lie above the editor's own default. The switch to
    // hexadecimal rereads it as decimal and refuses it.
    editor.EditText = "999";
    editor.SelectRadix(3);
    // Stops the test here if there is no box, since the next line indexes the first one.
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, messages[alValueOutOfRange]) << "the message in the current language";

    // Execute: the dialog closed with Enter gives true, with Cancel false.
    editor.ShowModal = [](TIntegerEditor& e) {
        e.EditText = "12";
        e.Enter();
    };
    // Starts from a different value, so that 0x12 can only come from reading "12" as hexadecimal;
    // the refused text above did not prevent the radix switch.
    editor.Value = 1;
    EXPECT_TRUE(editor.Execute());
    EXPECT_EQ(editor.Value, 0x12) << "read in the radix shown";
    editor.ShowModal = [](TIntegerEditor& e) { e.Cancel(); };
    EXPECT_FALSE(editor.Execute());
    EXPECT_EQ(editor.Value, 0x12);
}

} // namespace
