#pragma once
// A chip from the build's program folder on a simulated machine with every
// peripheral model of the chip (pins, timers, EEPROM, watchdog, SPI,
// stopwatches), set up as the debugger sets it up, for tests of the models
// through the machine's step or cycle by cycle.

#include "chip/_Periphery.h"
#include "platform/ProgramFolder.h"
#include "simulator/_ChipModels.h"
#include "support/AvrTools.h"
#include "support/SimulatedChip.h"

#include <cstdint>
#include <string>
#include <vector>

class TChipMachineRig {
public:
    explicit TChipMachineRig(const std::string& chip = "ATmega163")
        : Chip(chip), Machine(Chip.Model, Chip.Processor, Chip.UI, Chip.Messages)
    {
        // The chip again, now with the descriptions listening.
        Chip.Chip.AddListener(Periphery);
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Chip.Chip.LoadFromFile(chip);
        SetProgramFolderForTests("");
        Chip.Processor.SetupForChip(Chip.Model, Chip.UI);
        Models.AddTo(Machine, &Periphery, &Chip.Chip);
        Load({0x0000});
    }
    ~TChipMachineRig() { Chip.Chip.RemoveListener(Periphery); }
    TChipMachineRig(const TChipMachineRig&) = delete;
    TChipMachineRig& operator=(const TChipMachineRig&) = delete;

    // A program from address 0, then the machine set up and reset.
    void Load(const std::vector<std::uint16_t>& words)
    {
        Chip.LoadProgram(words);
        Machine.SetupForChip();
        Machine.Reset();
    }
    // An assembly program for the chip (avr-as, linked at 0) loaded as Load
    // does; false with avr-as's reason in AssemblyErrors.
    bool LoadAssembly(const char* source, const char* mcu = "atmega163")
    {
        const TAssembly a = AssembleAvr(source, mcu, true);
        AssemblyErrors = a.Errors;
        Words = a.Words;
        if (a.Ok)
            Load(a.Words);
        return a.Ok;
    }
    std::string AssemblyErrors;
    std::vector<std::uint16_t> Words;
    // A flash image (avr-gcc's) loaded as Load does, then stepped until it
    // executes SLEEP with interrupts off (true) or for maxSteps steps.
    bool RunImage(const std::vector<std::uint8_t>& flash, std::int64_t maxSteps)
    {
        Chip.LoadImage(flash);
        Machine.SetupForChip();
        Machine.Reset();
        for (std::int64_t i = 0; i < maxSteps && !Machine.SleptWithInterruptsOff(); ++i)
            Machine.Step();
        return Machine.SleptWithInterruptsOff();
    }
    // One clock cycle of every ticking model in the machine's order,
    // without the core.
    void Tick()
    {
        for (TPeripheralModel* p : Machine.Peripherals())
            if (p->Ticks())
                p->Tick();
    }
    // The program's accesses, with the data space's hooks.
    void Write(std::uint32_t address, std::uint8_t value)
    {
        Chip.Model.SRAM.Write(static_cast<std::int32_t>(address), value);
    }
    std::uint8_t Read(std::uint32_t address) { return Chip.Model.SRAM.Read(static_cast<std::int32_t>(address)); }
    // Direct, as the windows see it.
    std::uint8_t& Data(std::uint32_t address) { return Chip.Data(address); }

    TSimulatedChip Chip;
    TPeripherialComponents Periphery{Chip.UI, Chip.Model};
    TMachine Machine;
    TChipModels Models;
};
