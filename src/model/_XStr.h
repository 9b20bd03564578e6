#pragma once
// The line scanner: one text line at a time (a statement of the flow
// chart, a line of a text block, a data-table cell, a line of a chip or
// template text, a value typed into a dialog). It reads blanks, comments,
// names, keywords, numbers, quoted strings with an optional character
// translation and size keywords, and formats 64-bit values for display.
//
// Every part that scans shares one scanner and its position: when a line
// message is raised, the position is the place of the error, which the
// compiler and the data table show to the user.

#include "model/_AlgorithmMessages.h"
#include "model/_StringDecoder.h"
#include "platform/UserServices.h"

#include <cstdint>
#include <string>
#include <string_view>

// The character classes of names, shared by the scanner, the machine model
// and the template store, so that a name scans the same everywhere. Names
// are made of Latin letters, digits and "_" (which covers every register
// and bit name of the chip descriptions) and start with a letter or "_".
// Letter case is folded for the Latin letters only.
// They run for every character the compiler reads, so they are inline.
inline bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}
inline char UpCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Equal texts with letter case ignored, as names and keywords compare.
inline bool SameTextCI(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpCase(a[i]) != UpCase(b[i]))
            return false;
    return true;
}

// Hashing and equality of texts with letter case ignored, for hashed
// tables of names looked up with a view of the scanner's text.
struct TTextHashCI {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const
    {
        // FNV-1a over the folded characters, so that names equal but for
        // letter case hash alike.
        std::uint64_t h = 14695981039346656037ull;
        for (char c : s) {
            h ^= static_cast<unsigned char>(UpCase(c));
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};
struct TTextEqualCI {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameTextCI(a, b); }
};

class TXStr {
public:
    TXStr(IUserServices& ui, const TAlgorithmMessages& msgs);
    TXStr(const TXStr&) = delete;
    TXStr& operator=(const TXStr&) = delete;

    // "E" or "R": the language of the scanner's own messages.
    void SetLanguage(char letter);

    // Starts scanning a copy of line (up to its first zero byte, if any) at
    // position 0 and skips the leading blanks; the result is SkipBlanks'.
    bool SetText(std::string_view line);
    // SetText, without copying the line again when the scanner holds it
    // already.
    bool ResetText(std::string_view line);
    const std::string& Text() const { return Line; }
    std::int32_t Length() const { return static_cast<std::int32_t>(Line.size()); }

    // The character at the position, at position + offset; the zero byte
    // outside the text.
    char Char(std::int32_t offset = 0) const
    {
        const std::int64_t i = std::int64_t{Position} + offset;
        return i >= 0 && i < Length() ? Line[static_cast<std::size_t>(i)] : '\0';
    }

    // At the end of the statement: the end of the text, or "//" (the rest
    // of the line is a comment).
    bool AtEnd() const;
    // Skip blanks (character 32 only) / blanks and commas; true when
    // something other than the end of the statement follows.
    bool SkipBlanks();
    bool SkipSeparators();
    // Moves to the next blank or the end of the statement; true when it
    // stopped on a blank.
    bool SkipWord();
    // Moves past a name when a name starts here; true when it did.
    bool SkipName();
    // The run of name characters here (possibly empty); moves past it.
    std::string ReadName();
    // The leading run of name characters of another text.
    static std::string ReadNameOf(std::string_view text);
    // The characters up to the next blank or the end of the text; moves
    // past them.
    std::string ReadWord();

    // True, and the position moves past it, when the text continues with
    // the literal exactly / with letter case ignored. False for an empty
    // literal and at the end of the text.
    bool MatchText(std::string_view literal);
    bool MatchTextCI(std::string_view literal);
    // Looks for the literal at every position from the current one to the
    // last where it still fits, exactly or with letter case ignored; true at
    // the first match, with the position at its start. False, the position
    // unchanged, for an empty literal or when it occurs nowhere.
    bool FindText(std::string_view literal, bool ignoreCase);
    // The literal as a whole word, letter case ignored: no name character
    // may follow it in the text.
    bool MatchName(std::string_view literal);

    // A number: decimal (up to 11 digits), or "#" and a radix letter, "b"
    // binary (up to 32 digits), "o" octal (11), "h" hexadecimal (8), in
    // either case; into Number. False, without moving, when neither "#"
    // nor a digit stands here. A bad radix letter or too many digits raise
    // ELineMessage.
    bool ReadNumber();
    // A quoted string, optionally followed by a translation name in
    // parentheses ("text"(name)); into String, translated. False, without
    // moving, when no double quote stands here.
    bool ReadString();
    // The size keywords "Int8" "Int16" "Int24" "Int32" "Byte" "Word" "DWord";
    // on a match Size := its byte count.
    bool MatchSize();
    // 1 at the end of the text; otherwise a size keyword must follow.
    std::int32_t ReadSize();

    // The value of a text the user typed into a dialog: an optional sign,
    // then a number or a quoted string (its first eight characters
    // little-endian); 0 for a text that is neither. Characters after the
    // value raise ELineMessage. Scans the text with this scanner.
    std::int64_t StrToValue(std::string_view text);

    // The display text of a value of a field whose largest unsigned value
    // is maximum (255 for a byte). Radix 0 binary, 1 octal, 2 decimal,
    // 3 hexadecimal, 4 characters (any other is 3). Signed values carry
    // "+" or "-". Without suppressZeros the digit count is that of the
    // maximum: leading zeros are written as "0", except in decimal, where
    // the number is left-aligned and padded with blanks after it.
    static std::string FormatValue(int radix, bool isSigned, bool suppressZeros, std::uint64_t maximum,
        std::int64_t value);
    // Pads with blanks to width: after the text when direction > 0, before
    // it otherwise.
    static std::string AlignText(std::string_view text, int direction, int width);
    // Little-endian; bytes beyond the eighth do not fit the value.
    static std::int64_t BytesToValue(const std::uint8_t* bytes, int n);
    static void ValueToBytes(std::uint8_t* bytes, int n, std::int64_t value);

    TStringDecoder& Decoder() { return StringDecoder; }

    std::int32_t Position = 0; // index of the next character
    std::int32_t Size = 1;     // byte count of the last size keyword
    std::int64_t Number = 0;   // the last number read
    std::string String;        // the last quoted string read

private:
    // The text continues with the literal at the position.
    bool Continues(std::string_view literal, bool ignoreCase) const;
    [[noreturn]] void Error(const std::string& text);

    IUserServices& UI;
    const TAlgorithmMessages& Messages;
    const std::string* OwnMessages;
    TStringDecoder StringDecoder;
    std::string Line;
};
