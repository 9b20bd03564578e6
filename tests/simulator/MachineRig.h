#pragma once
// A whole simulated machine on a chip description of the build: the chip
// loaded with the peripheral descriptions listening, every model of the
// chip joined and set up, and a program put into program memory.

#include "chip/_Periphery.h"
#include "platform/ProgramFolder.h"
#include "simulator/_ChipModels.h"
#include "support/SimulatedChip.h"

#include <cstdint>
#include <string>
#include <vector>

class TMachineRig {
public:
    explicit TMachineRig(const std::string& chip = "ATmega163")
        : Chip(chip), Machine(Chip.Model, Chip.Processor, Chip.UI, Chip.Messages)
    {
        Chip.Chip.AddListener(Periphery);
        Models.AddTo(Machine, &Periphery, &Chip.Chip);
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Chip.Chip.LoadFromFile(chip);
        SetProgramFolderForTests("");
        Chip.Processor.SetupForChip(Chip.Model, Chip.UI);
        Setup({0x0000});
    }
    ~TMachineRig() { Chip.Chip.RemoveListener(Periphery); }

    // The program, then the machine set up and reset.
    void Setup(const std::vector<std::uint16_t>& words)
    {
        Chip.LoadProgram(words);
        Machine.SetupForChip();
        Machine.Reset();
    }
    // n words of NOP after the words given, the stack at the SRAM's top:
    // a program that the models' tests can step through.
    void SetupNops(std::vector<std::uint16_t> words = {}, std::size_t n = 256)
    {
        words.resize(words.size() + n, 0x0000);
        Setup(words);
        Machine.CPU.SetSP(static_cast<std::uint32_t>(Chip.Model.SRAM.Data.size() - 1));
    }
    void SetupImage(const std::vector<std::uint8_t>& bytes)
    {
        Chip.LoadImage(bytes);
        Machine.SetupForChip();
        Machine.Reset();
    }
    std::uint8_t& Data(std::uint32_t a) { return Chip.Data(a); }
    // One clock cycle of every ticking model, in the machine's order.
    void Tick()
    {
        for (TPeripheralModel* p : Machine.Peripherals())
            if (p->Ticks())
                p->Tick();
    }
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
    std::int32_t PinOf(const char* portName) { return Models.Pins.FindBySecondName(portName); }

    TSimulatedChip Chip;
    TPeripherialComponents Periphery{Chip.UI, Chip.Model};
    TMachine Machine;
    TChipModels Models;
};
