#pragma once
// Pages for tests, stated as text: one object record a line.
//
//   V <column> <row> ["text"]   vertex (column 0-255, row 0-65535)
//   Y <row> ["text"]            first line of a text block
//   F ["text"]                  field (one operator)
//   T ["text"]                  further line of a text block
//   L ["text"]                  label
//   C ["text"]                  condition
//   J                           jump vector
//   S kind=<n>                  setter
//   raw <hex bytes>             bytes exactly as given, e.g. raw 46 0F 00
//
// Options follow, in any order, each at most once:
//   dir=<n>         V L C J    direction byte, -128 to 127 (default 1)
//   path=<moves>    C J        signed moves, alternately columns and rows:
//                              path=3,0,0,2 (default none: count 0)
//   to="text"       C J        second text, the target's label (default "")
//   payload=<hex>   S          payload bytes: payload=01,02,FF (default none)
//   flags=<n>       all        flag word (default 0)
//   link=<n>        all        link number (default 0)
//   comment="text"  all        comment (default "")
// Numbers are decimal or 0x-hexadecimal. Texts are written in UTF-8 and
// stored in Windows-1251; inside quotes \" \\ and \xHH (one raw byte) are
// escapes. Blank lines and lines starting with "//" are skipped. A line that
// does not follow the notation throws std::invalid_argument naming it.
//
// Example:
//   V 10 5 "Start"
//   F "r16 -> PORTB"
//   C "SREG.Z = 1" path=3,0,0,2 dir=-1 to="Loop" flags=0x80
//   J path=2,1 to="Start"
//
// DumpRecords turns a buffer back into lines, in one canonical form:
// positional items, then path, dir, to, kind, payload, flags, link, comment,
// leaving out defaults (a text-bearing type always shows its text). A
// record whose bytes differ in any way from what its line would build
// (offset words, length words, a damaged tail) comes out as a raw line, so
// BuildRecords(DumpRecords(b)) == b for every buffer b.
//
// Version-1 records (for conversion tests) take the same notation without
// link=, with flags= as the flag byte (0-255), kind/payload not allowed
// (version 1 has no setters), and raw lines as above.

#include "model/_DB.h"
#include "support/ModelFixture.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::uint8_t> BuildRecords(std::string_view lines);
std::vector<std::uint8_t> BuildVersion1Records(std::string_view lines);
std::vector<std::string> DumpRecords(std::span<const std::uint8_t> bytes);

// A data block (the rows of a page's data table), stated one row a line:
//   <section>: cell|cell|...      missing cells are empty
//   <section>! cell|...           a disabled row
// with sections 0 SRAM, 1 working registers, 2 EEPROM, 3 I/O registers,
// 4 I/O bits, 5 constants; cells in UTF-8. Sections that no line names get
// their one empty row. A line that does not follow the notation throws
// std::invalid_argument naming it.
std::vector<std::uint8_t> BuildDataBlock(std::string_view rows);

// Rows for the data view's drawing and input tests: an enabled row with
// every cell, a disabled row, two more, a working register, and a
// constant with a Cyrillic commentary.
inline constexpr const char* SampleDataRows = R"(
    0: Var|0x60|Word|2|first variable
    0! Off|0x70
    0: Sel1
    0: Sel2
    1: Acc|16
    5: K|7|Привет
)";

// The rows of a section of a page's data table in that notation (trailing
// empty cells left out, no section number).
std::vector<std::string> DataRows(const TPD& data, std::int32_t section);

// The canonical form of lines, to compare with a dump.
std::vector<std::string> RecordLines(std::string_view lines);

// A page with its own context (recording user services, English messages)
// and a page variable for cursors: T_PObj obj(&page.Current).
class TTestPage : public TModelFixture {
public:
    TTestPage() = default;
    explicit TTestPage(std::string_view lines) { Set(lines); }

    void Set(std::string_view lines) { SetBytes(BuildRecords(lines)); }
    // The page holds version-1 records and has version 1.
    void SetVersion1(std::string_view lines);
    // Leaves the buffer with no spare room, so that a read past its end is
    // a read outside its memory.
    void SetBytes(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Bytes() const;
    std::vector<std::string> Dump() const { return DumpRecords(Bytes()); }

    TPg Page{Ctx};
    TPg* Current = &Page;
};
