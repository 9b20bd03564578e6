#pragma once
// Text files of lines, as the project's layout file is kept: one item a
// line, each line ended by CR LF, numbers in decimal. Texts are bytes
// (Windows-1251 in the core).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text: CR LF, LF or CR end a line; a last line without an
// ending counts, an ending at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// A decimal integer, with blanks around it and an optional sign; false
// (value unchanged) for anything else or a value outside 32 bits.
bool ParseInt32(std::string_view text, std::int32_t& value);

// Reads lines in order; every read past the last line fails.
class TLineReader {
public:
    explicit TLineReader(const std::vector<std::string>& lines, std::size_t at = 0) : Lines(lines), At(at) {}

    bool AtEnd() const { return At >= Lines.size(); }
    // The next line; EDamagedFile at the end.
    const std::string& ReadLine();
    // The next line as an integer; EDamagedFile at the end or when it is
    // none.
    std::int32_t ReadInteger();
    // The next line without taking it; null at the end.
    const std::string* Peek() const { return AtEnd() ? nullptr : &Lines[At]; }
    void Skip() { ++At; }

    const std::vector<std::string>& Lines;
    std::size_t At;
};
