#pragma once
// One simulated chip for tests: a chip description from the program
// folder, the machine model it fills, the processor facts found in it and
// the core, with a program put straight into program memory.

#include "chip/_Chip.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/RecordingUserServices.h"
#include "simulator/_CPU.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TSimulatedChip {
public:
    // Loads NAME.Chp from the build's program folder and sets the processor
    // facts up; Loaded() tells whether the chip was found.
    explicit TSimulatedChip(const std::string& chipName);
    TSimulatedChip(const TSimulatedChip&) = delete;
    TSimulatedChip& operator=(const TSimulatedChip&) = delete;

    bool Loaded() const { return !Chip.GetName().empty(); }

    // Words (or little-endian bytes) from address 0; the program's last
    // address is the last word given. Resets the core.
    void LoadProgram(const std::vector<std::uint16_t>& words);
    void LoadImage(const std::vector<std::uint8_t>& bytes);

    // Runs whole instructions until one has executed SLEEP while SREG's I
    // was 0, or the cycle count has reached maxCycles: one at a time, or in
    // runs (RunInstructions). The message of an error stops it; nullopt when
    // it ended at such a SLEEP.
    std::optional<std::string> RunUntilSleep(std::int64_t maxCycles, bool inRuns = false);

    std::uint8_t& Data(std::uint32_t address) { return Model.SRAM.Data.at(address); }

    TRecordingUserServices UI;
    TAVRMessages Messages;
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TProcessorState Processor;
    TCPU CPU{Model, Processor, UI, Messages};
};
