#pragma once
// The serial programming times of each chip, from the data sheets: how
// long a write of program memory (a byte, or a page), of the EEPROM and of
// the fuse and lock bits takes at the least and at the most, how long a
// chip erase takes, and what a location being written reads while the
// write runs (the data polling values; a byte equal to one of them cannot
// be told from busy by reading it, so its write is waited out in full).
//
// The programmer waits by these times; the simulated chip in
// serial-programming mode takes them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TWriteDelay {
    std::uint32_t Min = 0; // microseconds
    std::uint32_t Max = 0;
    // What the location reads while it is written: Busy[0] first, then
    // Busy[1] (the EEPROM of some chips reads one value while the cell is
    // erased, the other while it is written).
    std::array<std::uint8_t, 2> Busy{0xFF, 0xFF};
    // False: the write cannot be polled at all and is always waited out.
    bool Polled = true;

    bool IsBusyValue(std::uint8_t value) const { return !Polled || value == Busy[0] || value == Busy[1]; }
};

struct TProgrammingDelays {
    const char* Name = "";
    TWriteDelay Flash;  // a byte, or a page
    TWriteDelay EEPROM; // a byte
    std::uint32_t ChipErase = 0; // microseconds
    TWriteDelay Fuse;   // Max 0: the chip has no fuse bits to write
    TWriteDelay Lock;
    // The fuse bits read back as they were until the chip is powered off
    // and on again.
    bool PowerOffAfterFuseWrite = false;

    // The longest a bit instruction of the fuse or the lock pass needs.
    std::uint32_t FuseWrite() const { return Fuse.Max > 0 ? Fuse.Max : Lock.Max; }
};

// The times of the chip named; for a chip this table lacks, the longest of
// every chip's, with no polling.
const TProgrammingDelays& ProgrammingDelaysOf(const std::string& chipName);
const std::vector<TProgrammingDelays>& AllProgrammingDelays();
