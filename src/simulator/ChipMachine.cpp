#include "simulator/ChipMachine.h"

#include <algorithm>

TChipMachine::TChipMachine(const std::string& chipName)
{
    Chip.AddListener(Periphery);
    Models.AddTo(Machine, &Periphery, &Chip);
    if (!chipName.empty())
        Load(chipName);
}

TChipMachine::~TChipMachine() { Chip.RemoveListener(Periphery); }

bool TChipMachine::Load(const std::string& chipName)
{
    Error.clear();
    const std::size_t boxes = UI.Boxes.size();
    Chip.LoadFromFile(chipName);
    if (!Loaded()) {
        Error = UI.Boxes.size() > boxes ? UI.Boxes.back().Text : "no chip " + chipName;
        return false;
    }
    // Models of the previous chip never carry over.
    Models.Renew(Machine, &Periphery, &Chip);
    Machine.SetupForChip();
    Machine.Reset();
    return true;
}

void TChipMachine::LoadProgram(const std::vector<std::uint16_t>& words)
{
    TPgm& pgm = Model.Pgm;
    pgm.Reset();
    const std::size_t n = std::min(words.size(), pgm.Words.size());
    std::copy_n(words.begin(), n, pgm.Words.begin());
    pgm.Highest = static_cast<std::int32_t>(n) - 1;
    Machine.Reset();
}

void TChipMachine::LoadImage(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> words((bytes.size() + 1) / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        words[i / 2] = static_cast<std::uint16_t>(words[i / 2] | bytes[i] << (8 * (i % 2)));
    LoadProgram(words);
}
