#pragma once
// A plain reading of a chip text base that is known to be valid (the build's
// generator has converted it), section by section, into what the chip
// description must hold. Tests compare that with what the generator and the
// loader made of the text, or with outside references for the chip.
//
// The reading trusts the layout: a key that is not where it belongs is a
// test failure (EXPECT), not an error of its own.

#include "chip/_Chip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TTextBaseReader {
public:
    explicit TTextBaseReader(const std::string& text);

    TChipDescription Read();

private:
    std::string Raw();
    std::string NonEmpty();
    void Key(const std::string& key);
    std::uint32_t Hex(const std::string& key);
    // A line of hexadecimal values separated by blanks.
    std::vector<std::uint32_t> HexValues(const std::string& key);
    std::vector<std::string> TextList(const std::string& key);
    static std::uint32_t Options(const std::string& line);

    std::vector<std::string> Lines;
    std::size_t Next = 0;
};
