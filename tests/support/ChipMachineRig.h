#pragma once
// A chip from the build's program folder on a simulated machine with every
// peripheral model of the chip, made as the debugger's machine is made, for
// tests of the models through the machine's step or cycle by cycle.

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "support/AvrTools.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TChipMachineRig : public TChipMachine {
public:
    explicit TChipMachineRig(const std::string& chip = "ATmega163")
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        TChipMachine::Load(chip);
        SetProgramFolderForTests("");
        Load({0x0000});
    }

    // A program from address 0, then the machine set up and reset.
    void Load(const std::vector<std::uint16_t>& words)
    {
        LoadProgram(words);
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
        LoadImage(flash);
        Machine.SetupForChip();
        Machine.Reset();
        for (std::int64_t i = 0; i < maxSteps && !Machine.SleptWithInterruptsOff(); ++i)
            Machine.Step();
        return Machine.SleptWithInterruptsOff();
    }
    // One clock cycle in which the models work and the core does nothing.
    void Tick() { Machine.PassCycles(1); }
    // The program's accesses, with the data space's hooks.
    void Write(std::uint32_t address, std::uint8_t value)
    {
        Model.SRAM.Write(static_cast<std::int32_t>(address), value);
    }
    std::uint8_t Read(std::uint32_t address) { return Model.SRAM.Read(static_cast<std::int32_t>(address)); }

    // An I/O register's data-space address by its name in the chip.
    std::uint32_t Reg(const char* name)
    {
        const std::int32_t r = Model.IORegisters.NumberOfExact(name);
        EXPECT_GE(r, 0) << name;
        return Model.IORegisters.IOBase + static_cast<std::uint32_t>(r < 0 ? 0 : r);
    }
    // The first of the bit names the chip has (the AT90S4433's single
    // compare unit has OCF1 for OCF1A).
    TIOBitRef Bit(std::initializer_list<const char*> names)
    {
        TIOBitRef b;
        for (const char* n : names) {
            b.Resolve(Model, Model.FindIOBitExact(n, true));
            if (b.Exists())
                return b;
        }
        ADD_FAILURE() << "no bit " << *names.begin();
        return b;
    }
    TIOBitRef Bit(const char* name) { return Bit({name}); }
    void Set(const char* bit) { Bit(bit).Set(Model.SRAM.Data.data(), true); }

    // The parts under the names the tests have used for them.
    TChipMachine& Chip = *this;
};
