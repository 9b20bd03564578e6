/*
 * Scans one line of text from left to right and converts between values and their written or byte
 * form. SetText copies the line and puts the cursor, Position, at its first non-blank; the Skip,
 * Match and Read methods then test the text at the cursor and move past what they accept. A method
 * that finds something else mostly returns false and leaves the cursor alone, so callers can try
 * one form after another, while malformed input ends in Error, which throws. Numbers, strings and
 * sizes read are left in the shared members Number, String and Size, which the next read
 * overwrites. FormatValue, AlignText and the two byte conversions work on their arguments alone.
 */
#include "model/_XStr.h"

#include "model/_LineMessage.h"
#include "model/_MessageTable.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The scanner's messages that the algorithm message table has no entry for.
enum { msgBadRadix, msgNumberTooLong, msgAfterValue, msgCount };

// The texts of both languages stand in the order of the enum, which indexes them.
const char* const EnglishUtf8[msgCount] = {
    "Radix letter B, O or H expected after \"#\"",
    "Number too long",
    "Characters after the value",
};
const char* const RussianUtf8[msgCount] = {
    "После \"#\" должна быть буква системы счисления B, O или H",
    "Слишком длинное число",
    "Лишние символы после значения",
};

// The tables are built on the first call and live until the program ends, so the pointers into
// them that each TXStr keeps in OwnMessages stay valid.
const TBilingualTable<msgCount>& OwnTables()
{
    static const TBilingualTable<msgCount> tables(EnglishUtf8, RussianUtf8);
    return tables;
}

// The value of c as a digit of base, or -1.
int DigitOf(char c, int base)
{
    // A character that is no digit keeps -1, and a digit too large for the base becomes -1 as
    // well: '8' in base 8 ends the number there.
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    return d < base ? d : -1;
}

struct TSizeKeyword {
    const char* Name;
    std::int32_t Bytes;
};
// Tried in this order; MatchName's whole-word test keeps "Int16" from
// being taken for "Int8".
constexpr TSizeKeyword SizeKeywords[] = {
    {"Int8", 1}, {"Int16", 2}, {"Int24", 3}, {"Int32", 4}, {"Byte", 1}, {"Word", 2}, {"DWord", 4}};

} // namespace

// Messages are English until SetLanguage chooses otherwise.
TXStr::TXStr(IUserServices& ui, const TAlgorithmMessages& msgs)
    : UI(ui), Messages(msgs), OwnMessages(OwnTables().English.data()), StringDecoder(ui, msgs)
{
}

// Any letter but 'E' and 'R' leaves the language as it is.
void TXStr::SetLanguage(char letter)
{
    if (letter == 'E')
        OwnMessages = OwnTables().English.data();
    else if (letter == 'R')
        OwnMessages = OwnTables().Russian.data();
}

// Never returns: the callers rely on the throw and have no path of their own after a failure.
void TXStr::Error(const std::string& text)
{
    throw ELineMessage(UI, text);
}

bool TXStr::SetText(std::string_view line)
{
    // Statements are short: a plain loop finds the end sooner than a
    // library call.
    std::size_t n = 0;
    while (n < line.size() && line[n] != '\0')
        ++n;
    Line.assign(line.data(), n);
    Position = 0;
    return SkipBlanks();
}

// Saves the copy when the same line is scanned again; only the cursor goes back to the start.
bool TXStr::ResetText(std::string_view line)
{
    // A line with a zero byte differs from the copy, which ends before it.
    if (line.size() != Line.size() || !std::equal(line.begin(), line.end(), Line.begin()))
        return SetText(line);
    Position = 0;
    return SkipBlanks();
}

// A "//" comment counts as the end of the line, so the skipping methods report nothing left when
// they meet one.
bool TXStr::AtEnd() const
{
    return Char() == '\0' || (Char() == '/' && Char(1) == '/');
}

bool TXStr::SkipBlanks()
{
    while (Char() == ' ')
        ++Position;
    return !AtEnd();
}

bool TXStr::SkipSeparators()
{
    while (Char() == ' ' || Char() == ',')
        ++Position;
    return !AtEnd();
}

// True only when a blank ended the word; at the end of the text or at a comment it is false.
bool TXStr::SkipWord()
{
    while (!AtEnd() && Char() != ' ')
        ++Position;
    return Char() == ' ';
}

bool TXStr::SkipName()
{
    if (!IsNameStart(Char()))
        return false;
    while (IsNameChar(Char()))
        ++Position;
    return true;
}

// Unlike SkipName it makes no IsNameStart test, and gives an empty string when no name character
// stands at the cursor.
std::string TXStr::ReadName()
{
    std::string name;
    while (IsNameChar(Char())) {
        name += Char();
        ++Position;
    }
    return name;
}

std::string TXStr::ReadNameOf(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && IsNameChar(text[n]))
        ++n;
    return std::string(text.substr(0, n));
}

// Stops only at a blank or the end, not at a comment: "a//b" is read whole, where SkipWord stops
// after "a".
std::string TXStr::ReadWord()
{
    std::string word;
    while (Char() != '\0' && Char() != ' ') {
        word += Char();
        ++Position;
    }
    return word;
}

// Compares without moving the cursor. An empty literal never matches, and the sum is taken in 64
// bits so that it cannot overflow.
bool TXStr::Continues(std::string_view literal, bool ignoreCase) const
{
    if (literal.empty() || Position < 0 || std::int64_t{Position} + std::int64_t(literal.size()) > Length())
        return false;
    // The whole literal lies inside the text.
    const char* text = Line.data() + Position;
    if (ignoreCase) {
        for (std::size_t i = 0; i < literal.size(); ++i)
            if (UpCase(text[i]) != UpCase(literal[i]))
                return false;
        return true;
    }
    return std::string_view(text, literal.size()) == literal;
}

bool TXStr::MatchText(std::string_view literal)
{
    if (!Continues(literal, false))
        return false;
    Position += static_cast<std::int32_t>(literal.size());
    return true;
}

bool TXStr::MatchTextCI(std::string_view literal)
{
    if (!Continues(literal, true))
        return false;
    Position += static_cast<std::int32_t>(literal.size());
    return true;
}

// Leaves the cursor on the first character of the match, not behind it, and back where it was when
// nothing is found. Comments are searched too.
bool TXStr::FindText(std::string_view literal, bool ignoreCase)
{
    const std::int32_t start = Position;
    for (std::int32_t p = std::max(start, 0); std::int64_t{p} + std::int64_t(literal.size()) <= Length(); ++p) {
        Position = p;
        if (Continues(literal, ignoreCase))
            return true;
    }
    Position = start;
    return false;
}

// Ignores case and takes whole words only: a name character right after the literal refuses the
// match.
bool TXStr::MatchName(std::string_view literal)
{
    if (!Continues(literal, true) || IsNameChar(Char(static_cast<std::int32_t>(literal.size()))))
        return false;
    Position += static_cast<std::int32_t>(literal.size());
    return true;
}

// Reads decimal digits, or "#" with a radix letter and digits: "#HFF" gives 255. No sign is
// accepted here; StrToValue takes it off first. When false is returned Number is already 0.
bool TXStr::ReadNumber()
{
    Number = 0;
    int base = 10;
    int maxDigits = 11;
    if (Char() == '#') {
        ++Position;
        switch (Char()) {
        case 'b':
        case 'B':
            base = 2;
            maxDigits = 32;
            break;
        case 'o':
        case 'O':
            base = 8;
            maxDigits = 11;
            break;
        case 'h':
        case 'H':
            base = 16;
            maxDigits = 8;
            break;
        default:
            Error(OwnMessages[msgBadRadix]);
        }
        ++Position;
    } else if (Char() < '0' || Char() > '9') {
        return false;
    }

    std::int32_t first = Position;
    int count = 0;
    // A long run of digits may wrap round 2^64 and look small again, so the digits are counted
    // too. Leading zeros count towards the limit.
    std::uint64_t value = 0;
    for (int d; (d = DigitOf(Char(), base)) >= 0; ++Position, ++count)
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // The digit limits keep every value far below 2^63; the sign test
    // guards the limits.
    if (count > maxDigits || value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        // Puts the cursor back on the first digit, so that the error leaves it at the number and
        // not behind it.
        Position = first;
        Error(OwnMessages[msgNumberTooLong]);
    }
    Number = static_cast<std::int64_t>(value);
    return true;
}

// Reads a quoted text into String. A name in brackets directly after the closing quote hands the
// text to StringDecoder under that name. Both loops stop at AtEnd, so a missing quote or bracket
// is an error and not an endless loop.
bool TXStr::ReadString()
{
    if (Char() != '"')
        return false;
    String.clear();
    ++Position;
    while (Char() != '"') {
        if (AtEnd())
            Error("\"" + Messages[alExpected]);
        String += Char();
        ++Position;
    }
    ++Position;
    if (Char() == '(') {
        ++Position;
        std::string name;
        while (Char() != ')') {
            if (AtEnd())
                Error(")" + Messages[alExpected]);
            name += Char();
            ++Position;
        }
        if (name.empty())
            Error(Messages[alExpected] + " (*.dcd)");
        StringDecoder.Decode(name, String);
        ++Position;
    }
    return true;
}

// Size changes only on a match.
bool TXStr::MatchSize()
{
    for (const TSizeKeyword& k : SizeKeywords)
        if (MatchName(k.Name)) {
            Size = k.Bytes;
            return true;
        }
    return false;
}

std::int32_t TXStr::ReadSize()
{
    // With nothing left the size defaults to 1 byte; any other text has to be a size keyword.
    if (Char() == '\0')
        Size = 1;
    else if (!MatchSize())
        Error(Messages[alIntSizeExpected]);
    return Size;
}

// Replaces the scanner's line, cursor and last read values. Text that starts neither a number nor
// a string, such as an empty one, gives 0 without an error.
std::int64_t TXStr::StrToValue(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    SetText(text);
    std::uint64_t value = 0;
    if (ReadNumber()) {
        value = static_cast<std::uint64_t>(Number);
    } else if (ReadString()) {
        // The first character goes into the lowest byte, and those after the eighth are dropped:
        // "AB" in quotes gives 0x4241.
        std::size_t n = std::min<std::size_t>(String.size(), 8);
        for (std::size_t i = 0; i < n; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(String[i])} << (8 * i);
    } else {
        return 0;
    }
    // A dialog's value has no comment: "//" is characters after it too.
    SkipBlanks();
    if (Position < Length())
        Error(OwnMessages[msgAfterValue]);
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}

// The value has to be the field's raw bits, 0 to maximum, and not a sign-extended number. A radix
// index outside 0 to 4 falls back to hexadecimal.
std::string TXStr::FormatValue(int radix, bool isSigned, bool suppressZeros, std::uint64_t maximum,
    std::int64_t value)
{
    static constexpr unsigned Bases[] = {2, 8, 10, 16, 256};
    if (radix < 0 || radix > 4)
        radix = 3;
    const std::uint64_t base = Bases[radix];
    std::uint64_t v = static_cast<std::uint64_t>(value);

    std::string result;
    if (isSigned) {
        // The field's sign bit, (maximum + 1) div 2, without overflowing
        // for a full 64-bit field.
        std::uint64_t signBit = maximum / 2 + (maximum & 1);
        // Turns the two's complement into its magnitude: with maximum 255, the value 200 has bit
        // 128 set and becomes 255 - 200 + 1 = 56, written "-56".
        if (v & signBit) {
            v = maximum - v + 1;
            result = "-";
        } else {
            result = "+";
        }
    }

    // As many digits as the maximum has: 255 takes two hexadecimal digits,
    // 256 three, and 1 one.
    int n = 0;
    for (std::uint64_t m = maximum; n == 0 || m != 0; m /= base)
        ++n;
    // Lowest digit first; 64 places are enough for a full 64-bit maximum in binary.
    std::array<unsigned, 64> digits{};
    for (int i = 0; i < n; ++i, v /= base)
        digits[static_cast<std::size_t>(i)] = static_cast<unsigned>(v % base);

    // Characters come out lowest byte first, the order in which StrToValue packs them, with a
    // blank for each zero byte.
    if (base == 256) {
        for (int i = 0; i < n; ++i) {
            unsigned byte = digits[static_cast<std::size_t>(i)];
            result += byte == 0 ? ' ' : static_cast<char>(byte);
        }
        return result;
    }

    static constexpr char DigitChars[] = "0123456789ABCDEF";
    bool leading = true;
    bool wrote = false;
    int blanks = 0;
    for (int i = n - 1; i >= 0; --i) {
        unsigned d = digits[static_cast<std::size_t>(i)];
        // With maximum 255 the value 5 becomes "05" in hexadecimal, "5" and two blanks in decimal,
        // and plain "5" with zeros suppressed.
        if (leading && d == 0) {
            if (suppressZeros)
                continue;
            if (base == 10) {
                ++blanks; // decimal numbers are left-aligned in a field of constant width
                continue;
            }
        }
        leading = false;
        result += DigitChars[d];
        wrote = true;
    }
    if (!wrote) {
        if (result.empty()) {
            result = "0";
            // The zero stands in the place of one of the blanks, so that 0
            // is as wide as every other unsigned decimal value.
            if (blanks > 0)
                --blanks;
        } else {
            result.back() = '0'; // the sign: a signed zero has none
        }
    }
    result.append(static_cast<std::size_t>(blanks), ' ');
    return result;
}

// A positive direction pads on the right, any other on the left. Text already as wide as the field
// is returned uncut.
std::string TXStr::AlignText(std::string_view text, int direction, int width)
{
    std::string result(text);
    if (width > 0 && result.size() < static_cast<std::size_t>(width)) {
        std::size_t pad = static_cast<std::size_t>(width) - result.size();
        if (direction > 0)
            result.append(pad, ' ');
        else
            result.insert(0, pad, ' ');
    }
    return result;
}

// The lowest byte comes first: 0x34, 0x12 gives 0x1234. Bytes after the eighth are ignored, and
// the sign is not extended.
std::int64_t TXStr::BytesToValue(const std::uint8_t* bytes, int n)
{
    std::uint64_t value = 0;
    for (int i = std::min(n, 8) - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int64_t>(value);
}

// The reverse of BytesToValue. The shift is done unsigned, so that bytes beyond the eighth become
// 0 for negative values too.
void TXStr::ValueToBytes(std::uint8_t* bytes, int n, std::int64_t value)
{
    std::uint64_t v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < n; ++i, v >>= 8)
        bytes[i] = static_cast<std::uint8_t>(v & 0xFF);
}
