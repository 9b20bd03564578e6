#include "support/ProgrammerRig.h"

#include "chip/_Chip.h"
#include "platform/ProgramFolder.h"

#include <map>
#include <stdexcept>

TChipDescription ChipDescriptionOf(const std::string& chip)
{
    // Loaded once a chip: the noise runs make thousands of rigs.
    static std::map<std::string, TChipDescription> loaded;
    if (auto d = loaded.find(chip); d != loaded.end())
        return d->second;
    TRecordingUserServices ui;
    TAVRMessages msgs;
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    TChip c(ui, msgs);
    c.LoadFromFile(chip);
    SetProgramFolderForTests("");
    if (c.GetName().empty())
        throw std::runtime_error("chip description " + chip + " did not load");
    return loaded[chip] = c.Description;
}

std::vector<std::string> ProgrammableChipNames()
{
    std::vector<std::string> chips;
    for (const std::string& c : EveryChipName())
        if (ChipDescriptionOf(c).ProgrammerMode >= 0)
            chips.push_back(c);
    return chips;
}

TProgrammerRig::TProgrammerRig(const std::string& chip)
    : ChipName(chip), Description(ChipDescriptionOf(chip)), Device(Description), Port(Device, Clock),
      Link(Port, Clock, UI, Messages, Host), Run(Link, Bits, Port)
{
    Bits.LoadChipBits(Description.Bits);
}

TRunOutcome TProgrammerRig::Program(const std::vector<std::uint16_t>& words, const std::vector<std::uint8_t>& eeprom,
                                    const TProgrammingChoices& choices)
{
    TProgrammingImages images;
    images.Program = words;
    images.LastWord = static_cast<std::int32_t>(words.size()) - 1;
    images.EEPROM = eeprom;
    images.LastEEPROM = static_cast<std::int32_t>(eeprom.size()) - 1;
    // The device check names another chip from the chip descriptions.
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    const TRunOutcome outcome = Run.Run(images, choices, ProgrammingTargetOf(ChipName, Description));
    SetProgramFolderForTests("");
    return outcome;
}
