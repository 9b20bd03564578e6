#pragma once
// The programmer on the simulated port, headless: a chip description loaded
// from the program folder, the simulated chip in serial-programming mode at
// the port's far end, virtual time, recording user services, and the link,
// the fuse and lock bits and the run over them.

#include "model/_AVRMessages.h"
#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/RecordingUserServices.h"
#include "programmer/ProgrammerBits.h"
#include "programmer/ProgrammerLink.h"
#include "programmer/ProgrammingRun.h"
#include "programmer/SerialProgrammingChip.h"
#include "support/ChipList.h"

#include <memory>
#include <string>
#include <vector>

// What the window would show.
struct TRecordingHost : IProgrammerHost {
    void PortErrorsChanged(int count) override { Label = "NE=" + std::to_string(count); }
    void Progress(const std::string& caption, int percent) override
    {
        if (!caption.empty())
            Captions.push_back(caption);
        Percents.push_back(percent);
    }
    bool CancelRequested() override
    {
        ++Polls;
        if (CancelAtPoll > 0 && Polls == CancelAtPoll)
            Cancel = true;
        return Cancel;
    }
    void ClearCancel() override { Cancel = false; }
    std::string Label;
    std::vector<std::string> Captions;
    std::vector<int> Percents;
    bool Cancel = false;
    int Polls = 0;
    int CancelAtPoll = 0; // asks to cancel at that poll
};

// The description of a chip built into the program folder.
TChipDescription ChipDescriptionOf(const std::string& chip);
// The chips that can be programmed (a programming mode in the description).
std::vector<std::string> ProgrammableChipNames();

struct TProgrammerRig {
    explicit TProgrammerRig(const std::string& chip);

    // Programs images (a program of words, an EEPROM of bytes).
    TRunOutcome Program(const std::vector<std::uint16_t>& words, const std::vector<std::uint8_t>& eeprom,
                        const TProgrammingChoices& choices = {});

    std::string ChipName;
    TChipDescription Description;
    TSerialProgrammingChip Device;
    TVirtualClock Clock;
    TSimulatedPort Port;
    TRecordingUserServices UI;
    TAVRMessages Messages;
    TRecordingHost Host;
    TProgrammerLink Link;
    TProgrammerBits Bits;
    TProgrammingRun Run;
};
