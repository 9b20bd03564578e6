#include "model/_AVRMessages.h"
#include "platform/CodePage.h"
#include "platform/RecordingUserServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int N = TAVRMessages::Count;

const char* const English[] = {
    "", "Object \"TEXT\" expected.", "", "Name or array expected", "Redundant parametr",
    "It is incumbent to fill", "Undeclared section", "Name expected", "Negative result of expression ",
    "Error in expression", "", "Index is ", " ( Can be from 0 to ", "\")\" expected", "Reserves word",
    "Name is already declared as", "SRAM address: ", "It is standard notification of the register",
    "It is standard notification of the port", "Length expected", "EEPROM address: ", ", out of limit: ",
    "Can not load file in this section", "File name expected", "File size out of limit", "File not found",
    "Data expected", "Expression or value expected", "Program address: ", "Value:", "Address:",
    " of program is already occupited", "Previous macros not closed",
    "It impossible to set address of label into macros", "Macros is already declared here",
    "register name", "port name", "SRAM addresses name", "EEPROM addresses name", "constant name",
    "label name", "Label belong to macros: ", "Label not belong to current macros",
    "\"EndMacro\" expected", "Macros was not declared", "Byte number expected",
    "Byte number can be from 0 to 7", "Too many immediate values", "Too many registers", "Too many ports",
    "Bit index expected", "Bit index can be from 0 to 7", "Too many bits indexes", "Template not found",
    "Registers index is ", "Constant is: ", ", can be less or equal then 255",
    ", can be less or equal then 63", "Port index is: ", ", here can be less or equal then 31",
    ", can be 0 or 1", "Program address: ", "Can not to save file \"", ", can be from 16 to 31 here",
    "Vector too long", "\"SKIP\" - condition expected", "Unknown condition", "Vector without address",
    "Vector and Label are in different macroses", "Can not call macro here", "Too many parametrs",
    "Number of parameter expected", "Parameter can be in macro only", "Too great number of parameter ",
    "Can not load file ", "File \" ", " \" not found", "Chip type undefined",
    "Can not enable programming\r\nEcho = ", "Can not write byte", " to program memory\r\nat address: ",
    "\r\nReaded value: ", " to EEPROM \r\nat address: ", "This chip is not manufactured by ATMEL",
    "Unknown chip type connected", "Connected Chip ( ", " )is equalate to selected type",
    "Can not write to program memory at address: ", "\r\nWord to wtite: ", ". Readed Word: ",
    "Program size: ", " words.\r\nFree: ", " words ", "Cancel process?", "Writing to EEPROM",
    "Writing to program memory", "Can not write lock bits", "I/O register bit name",
    "I/O register name expected", "\" . \" expected", "Bit index expected", "Program Counter: ",
    "Stack pointer: ", ", less then Stack limit: ", ", out of SRAM space: ", ", out of end of program: ",
    "Hardware stack is full", "Hardware stack is empty", "Conflict at pin ",
    "Too many breakpoints for monitor", "It is standard interrupts name",
    "It impossible to define interrupts label into macros", "Interrupts name expected",
    "Unknown interrupts name", "Bad file name", "Undeclared name", "Unknown macro condition",
    "Declared as \"Int16\" working register expected", "Working registers type are differs",
    "Macro condition is for one byte register only", "Too many SRAM variables",
    "Too many EEPROM variables", "One-byte working register expected",
    "The double I\\O register can not be recipient of result in such macrooperation",
    "Unknown macrooperation", "The format of operands must be equal",
    "The constant can not be the receiver of result", "Can not write fuse bit",
    "I/O Register name expected", "String expected", "(\") expected", "EEPROM Data Size: ",
    " bytes.\n\rFree: ", " bytes ", "SRAM Data Size: ", "Register index can be from 16 to 31 only",
    "Register index can be from 16 to 23 only", "Register index can be 0,2,4...30", "", "", "", "",
};
static_assert(std::size(English) == N);

std::string U(const TAVRMessages& m, int i) { return Cp1251ToUtf8(m.Table()[static_cast<std::size_t>(i)]); }

// The characters a caller relies on when it joins an entry with values.
bool IsJoint(char c) { return c == ' ' || c == ':' || c == ',' || c == '.' || c == '\r' || c == '\n'; }

std::string Lead(const std::string& s)
{
    return s.substr(0, static_cast<std::size_t>(std::find_if_not(s.begin(), s.end(), IsJoint) - s.begin()));
}

std::string Trail(const std::string& s)
{
    return s.substr(s.size() - static_cast<std::size_t>(std::find_if_not(s.rbegin(), s.rend(), IsJoint) - s.rbegin()));
}

bool HasCyrillic(const std::string& cp1251)
{
    return std::any_of(cp1251.begin(), cp1251.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xC0 || b == 0xA8 || b == 0xB8;
    });
}

} // namespace

TEST(AVRMessages, EveryEnglishEntry)
{
    TAVRMessages m;
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(m.Table()[static_cast<std::size_t>(i)], English[i]) << "English entry " << i;
    m.SetLanguage('R');
    m.SetLanguage('E');
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(m.Table()[static_cast<std::size_t>(i)], English[i]) << "English entry " << i << " after switching back";
}

// The names callers quote point at the entries that say what the names say;
// the entries beside the empty ones and those of equal text are the ones a
// slip would miss.
TEST(AVRMessages, NamedEntries)
{
    struct TCase {
        TAVRMessage Name;
        const char* Text;
    };
    const TCase cases[] = {
        {avObjectTextExpected, "Object \"TEXT\" expected."},
        {avNameOrArrayExpected, "Name or array expected"},
        {avIndexIs, "Index is "},
        {avProgramAddress, "Program address: "},
        {avBitIndexExpected, "Bit index expected"},
        {avIOBitIndexExpected, "Bit index expected"},
        {avBitRegisterNameExpected, "I/O register name expected"},
        {avIORegisterNameExpected, "I/O Register name expected"},
        {avStackPointer, "Stack pointer: "},
        {avBelowStackLimit, ", less then Stack limit: "},
        {avHardwareStackFull, "Hardware stack is full"},
        {avBytesFree, " bytes.\n\rFree: "},
        {avEvenRegisterOnly, "Register index can be 0,2,4...30"},
    };
    TAVRMessages m;
    for (const TCase& c : cases)
        EXPECT_EQ(m[c.Name], c.Text) << "entry " << int(c.Name);
    EXPECT_EQ(m.Table()[61], m[avProgramAddress]);
}

// The Russian entries whose wording callers depend on, some of them joined
// differently from the English ones.
TEST(AVRMessages, RussianEntriesWithFixedWording)
{
    struct TCase {
        int Index;
        const char* Text;
    };
    const TCase cases[] = {
        {12, "( может быть от 0 до "},
        {35, " имя регистра"},
        {62, "Невозможно сохранить файл \" "},
        {81, "Прочитанное значение: "},
        {101, "Програмный счётчик вышел за предел программы"},
        {132, " байт.\r\nСвободно "},
    };
    TAVRMessages m;
    m.SetLanguage('R');
    for (const TCase& c : cases)
        EXPECT_EQ(U(m, c.Index), c.Text) << "Russian entry " << c.Index;
    // The kinds of an earlier declaration follow "already declared as" and a blank.
    for (int i = 36; i <= 40; ++i) {
        EXPECT_EQ(U(m, i).substr(0, 1), " ") << "Russian entry " << i;
        EXPECT_NE(U(m, i).substr(1, 1), " ") << "Russian entry " << i;
    }
}

TEST(AVRMessages, RussianTableIsCompleteAndInTheCodePage)
{
    TAVRMessages m;
    m.SetLanguage('R');
    for (int i = 0; i < N; ++i) {
        const std::string en = English[i];
        const std::string& ru = m.Table()[static_cast<std::size_t>(i)];
        if (en.empty()) {
            EXPECT_EQ(ru, "") << "Russian entry " << i;
            continue;
        }
        EXPECT_TRUE(HasCyrillic(ru)) << "Russian entry " << i << " is not translated: " << Cp1251ToUtf8(ru);
        // A character the code page lacks would have become '?'.
        EXPECT_EQ(std::count(ru.begin(), ru.end(), '?'), std::count(en.begin(), en.end(), '?'))
            << "Russian entry " << i << ": " << Cp1251ToUtf8(ru);
        EXPECT_EQ(Cp1251ToUtf8(ru).find("\xEF\xBF\xBD"), std::string::npos) << "Russian entry " << i;
    }
}

// Callers add no separators, so every Russian entry starts and ends with the
// blanks, colons and line breaks of its English one, except where the
// Russian callers join differently.
TEST(AVRMessages, RussianJointsMatchEnglish)
{
    TAVRMessages m;
    m.SetLanguage('R');
    for (int i = 0; i < N; ++i) {
        const bool joinedDifferently =
            i == 12 || (i >= 35 && i <= 40) || i == 62 || i == 81 || i == 101 || i == 103 || i == 132;
        if (joinedDifferently)
            continue;
        const std::string en = English[i];
        const std::string& ru = m.Table()[static_cast<std::size_t>(i)];
        EXPECT_EQ(Lead(ru), Lead(en)) << "Russian entry " << i << ": " << Cp1251ToUtf8(ru);
        EXPECT_EQ(Trail(ru), Trail(en)) << "Russian entry " << i << ": " << Cp1251ToUtf8(ru);
    }
}

TEST(AVRMessages, LanguageLetters)
{
    TAVRMessages m;
    m.SetLanguage('R');
    const std::string russian = m[avNameExpected];
    EXPECT_NE(russian, English[avNameExpected]);
    for (char other : {'X', 'e', 'r', '\0'}) {
        m.SetLanguage(other);
        EXPECT_EQ(m[avNameExpected], russian) << "letter " << int(other);
    }
    m.SetLanguage('E');
    EXPECT_EQ(m[avNameExpected], "Name expected");
    m.SetLanguage('X');
    EXPECT_EQ(m[avNameExpected], "Name expected");

    // Each instance has its own current table.
    TAVRMessages other;
    m.SetLanguage('R');
    EXPECT_EQ(other[avNameExpected], "Name expected");
}

TEST(AVRMessages, CreatingTheExceptionBeepsAndShowsItsText)
{
    TRecordingUserServices ui;
    TAVRMessages m;
    m.SetLanguage('R');
    const std::string text = m[avSRAMAddress] + "300" + m[avOutOfLimit] + "255";
    {
        EAVRMessage shownOnly(ui, text); // made only to tell the user, never raised
        EXPECT_EQ(ui.Beeps, 1);
        ASSERT_EQ(ui.StatusTexts.size(), 1u);
        EXPECT_EQ(ui.StatusTexts[0], text);
        EXPECT_EQ(shownOnly.Message, text);
        EXPECT_STREQ(shownOnly.what(), text.c_str());
    }
    EXPECT_TRUE(ui.Boxes.empty());

    ui.Reset();
    try {
        throw EAVRMessage(ui, "Hardware stack is full");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Hardware stack is full");
    }
    EXPECT_EQ(ui.Beeps, 1);
    EXPECT_EQ(ui.StatusTexts, std::vector<std::string>{"Hardware stack is full"});
}

// The texts beyond the numbered ones follow the language with the table.
TEST(AVRMessages, ExtraTextsFollowTheLanguage)
{
    TAVRMessages m;
    const std::string english = m.Extra(axGoBetweenOperand);
    EXPECT_NE(english.find("r16 and r17"), std::string::npos);
    EXPECT_FALSE(HasCyrillic(english));
    m.SetLanguage('R');
    EXPECT_TRUE(HasCyrillic(m.Extra(axGoBetweenOperand)));
    m.SetLanguage('X');
    EXPECT_TRUE(HasCyrillic(m.Extra(axGoBetweenOperand)));
    m.SetLanguage('E');
    EXPECT_EQ(m.Extra(axGoBetweenOperand), english);
}
