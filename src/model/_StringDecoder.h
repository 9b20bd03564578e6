#pragma once
// Character translation tables. A quoted string in the user's program may
// name a table after it, in parentheses, so that text typed in the Windows
// code page is stored in the code page of the target device (a display, a
// printer). The tables are ".dcd" text files in the program folder, read
// once and kept for the life of the scanner that owns the decoder.
//
// A translation file is a text of lines; empty lines are skipped; every
// other line is  source=target , each side either a character between
// double quotes ("a") or exactly two hexadecimal digits (41). Nothing may
// stand before, between or after the parts. A later line for the same
// source wins; characters not named keep their code.

#include "model/_AlgorithmMessages.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStringDecoder {
public:
    using TCodeTable = std::array<std::uint8_t, 256>;
    struct TTable {
        TCodeTable Codes;
        std::string FileName; // the full path it was read from
    };

    TStringDecoder(IUserServices& ui, const TAlgorithmMessages& msgs);

    // Translates every character of text through the table named name (a
    // plain file name in the program folder, ".dcd" added when it has no
    // extension). The table is read on its first use. A name that is a
    // path, a file that cannot be read and a malformed line raise
    // ELineMessage; a table that failed to load is not kept, so the next
    // use of the name reads the file again and reports again.
    void Decode(const std::string& name, std::string& text);

    // Parses the contents of a translation file into codes, which the
    // caller has filled (usually with Identity()). False at the first
    // malformed line, which Line() then holds; codes then hold the lines
    // before it and must be thrown away.
    bool ReadTable(std::string_view contents, TCodeTable& codes);

    static TCodeTable Identity();

    std::int32_t Count() const { return static_cast<std::int32_t>(Tables.size()); }
    // The table in use; -1 while none is.
    std::int32_t CurrentIndex() const { return Current; }
    const TTable& Table(std::int32_t i) const { return Tables.at(static_cast<std::size_t>(i)); }
    // The full file name of the table last looked up.
    const std::string& FileName() const { return LastFileName; }
    // The line being parsed, and the 1-based column reached in it.
    const std::string& Line() const { return CurrentLine; }
    std::int32_t Column() const { return LineColumn; }

private:
    bool ParseLine(TCodeTable& codes);
    bool ParseCharacter();
    [[noreturn]] void Fail(const std::string& fileText, const std::string& line);

    IUserServices& UI;
    const TAlgorithmMessages& Messages;
    std::vector<TTable> Tables;
    std::int32_t Current = -1;
    std::string LastFileName;
    std::string CurrentLine;
    std::int32_t LineColumn = 1;
    std::uint8_t Character = 0; // the last character parsed
};
