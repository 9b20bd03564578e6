#pragma once
// A whole simulated machine on a chip description of the build: the chip
// loaded with the peripheral descriptions listening, every model of the
// chip joined and set up, and a program put into program memory.

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "support/AllModels.h"

#include <cstdint>
#include <string>
#include <vector>

class TMachineRig : public TChipMachine {
public:
    explicit TMachineRig(const std::string& chip = "ATmega163")
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        TChipMachine::Load(chip);
        SetProgramFolderForTests("");
        Setup({0x0000});
    }

    // The program, then the machine set up and reset.
    void Setup(const std::vector<std::uint16_t>& words)
    {
        LoadProgram(words);
        Machine.SetupForChip();
        Machine.Reset();
    }
    // n words of NOP after the words given, the stack at the SRAM's top:
    // a program that the models' tests can step through.
    void SetupNops(std::vector<std::uint16_t> words = {}, std::size_t n = 256)
    {
        words.resize(words.size() + n, 0x0000);
        Setup(words);
        Machine.CPU.SetSP(static_cast<std::uint32_t>(Model.SRAM.Data.size() - 1));
    }
    void SetupImage(const std::vector<std::uint8_t>& bytes)
    {
        LoadImage(bytes);
        Machine.SetupForChip();
        Machine.Reset();
    }
    // One clock cycle in which the models work and the core does nothing.
    void Tick() { Machine.PassCycles(1); }
    // Cycles ticked until the probe holds; -1 when it does not within
    // limit cycles.
    template <typename Probe>
    int TicksUntil(Probe probe, int limit = 100000)
    {
        for (int i = 1; i <= limit; ++i) {
            Tick();
            if (probe())
                return i;
        }
        return -1;
    }
    // Whole instructions until the program sleeps with interrupts off, or
    // the cycle limit; false at the limit.
    bool RunUntilSleep(std::int64_t maxCycles)
    {
        while (Machine.CPU.CycleCounter < maxCycles) {
            Machine.Step();
            if (Machine.SleptWithInterruptsOff())
                return true;
        }
        return false;
    }
    std::int32_t PinOf(const char* portName) { return Models.Get<TPinModel>().FindBySecondName(portName); }

    // The parts under the names the tests have used for them.
    TChipMachine& Chip = *this;
};
