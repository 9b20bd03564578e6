#pragma once
// A simulated chip made by name, all of it in one object: the machine
// model, the chip with its description from the program folder, the
// processor facts, the peripheral descriptions listening to the chip, the
// machine and a peripheral model of every kind, wired in the machine's
// order and set up; every load makes the models afresh. The headless
// runners, the monitor link's far end, the benchmarks and the tests make
// their chips with it; the environment, whose machine model and chip the
// compiler shares, gives its models to the debugger (TDebug::SetModels),
// which makes them afresh at every set-up.

#include "chip/_Chip.h"
#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/RecordingUserServices.h"
#include "simulator/_ChipModels.h"
#include "simulator/_Machine.h"

#include <cstdint>
#include <string>
#include <vector>

class TChipMachine {
public:
    // With a name, the chip is loaded as Load does.
    explicit TChipMachine(const std::string& chipName = {});
    ~TChipMachine();
    TChipMachine(const TChipMachine&) = delete;
    TChipMachine& operator=(const TChipMachine&) = delete;

    // NAME.Chp from the program folder, then the machine set up for it and
    // reset; false, with the reason in Error, when it cannot be loaded.
    bool Load(const std::string& chipName);
    bool Loaded() const { return !Chip.GetName().empty(); }
    std::string Error;

    // Words (or little-endian bytes) from address 0 into program memory,
    // the program's last address the last word given; then the machine's
    // reset. Words beyond program memory are dropped.
    void LoadProgram(const std::vector<std::uint16_t>& words);
    void LoadImage(const std::vector<std::uint8_t>& bytes);

    std::uint8_t& Data(std::uint32_t address) { return Model.SRAM.Data.at(address); }

    TRecordingUserServices UI;
    TAVRMessages Messages;
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TProcessorState Processor;
    TPeripherialComponents Periphery{UI, Model};
    TMachine Machine{Model, Processor, UI, Messages};
    TChipModels Models;
};
