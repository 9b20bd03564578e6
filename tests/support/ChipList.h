#pragma once
// Every chip, as tests that mean "every chip" take it: the chip
// descriptions the build made in the program folder (one for each text base
// in data/chips/), found by the chip store as the environment finds them,
// in name order. Header only, so that the fuzz targets take it too.

#include "chip/_Chip.h"
#include "platform/ProgramFolder.h"

#include <string>
#include <vector>

inline const std::vector<std::string>& EveryChipName()
{
    static const std::vector<std::string> names = [] {
        const std::string before = ProgramFolder();
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        std::vector<std::string> found = TChip::DescriptionNames();
        SetProgramFolderForTests(before);
        return found;
    }();
    return names;
}
