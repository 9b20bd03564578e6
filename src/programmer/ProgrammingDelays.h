#pragma once
// The serial programming times the programmer waits by and the simulated
// chip in serial-programming mode takes: those of the chip description
// (its text base's "Serial Programming:" section, which tools/make_chips.py
// takes from avrdude's part list for the shipped chips).

#include "chip/_Chip.h"

// The description's times; for a description without them (a chip that
// cannot be programmed serially, or one made from a text base written
// before the section), the longest of every shipped chip's, with no
// polling.
const TProgrammingDelays& ProgrammingDelaysOf(const TChipDescription& description);
// That default: each write at the longest any shipped chip needs for it.
const TProgrammingDelays& LongestProgrammingDelays();
// The chip echoes the second byte of programming enable; a description
// without the section says so.
bool EchoesProgrammingEnable(const TChipDescription& description);
