#pragma once
// A chip description, a program from an Intel HEX file and the simulated
// core, run from reset until the program executes SLEEP while interrupts
// are off (whether or not SE is set), or until a cycle limit: what simrun
// and the benchmarks run. With WholeMachine the program runs on the
// debugger's simulated machine instead (the interrupt controller and every
// peripheral model of the chip, set up and stepped as in a debugging run).

#include "chip/_Chip.h"
#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/RecordingUserServices.h"
#include "simulator/_CPU.h"
#include "simulator/_ChipModels.h"
#include "simulator/_Machine.h"

#include <cstdint>
#include <ostream>
#include <string>

class TSimRunner {
public:
    explicit TSimRunner(bool wholeMachine = false) : WholeMachine(wholeMachine)
    {
        if (WholeMachine) {
            Chip.AddListener(Periphery);
            Models.AddTo(Machine, &Periphery, &Chip);
        }
    }
    ~TSimRunner()
    {
        if (WholeMachine)
            Chip.RemoveListener(Periphery);
    }
    TSimRunner(const TSimRunner&) = delete;
    TSimRunner& operator=(const TSimRunner&) = delete;

    // NAME.Chp from the program's folder and the program of an Intel HEX
    // file; the reason when either cannot be used, else "". A file that
    // cannot be read, is damaged or holds no data record is refused with
    // its name.
    std::string LoadFile(const std::string& chipName, const std::string& fileName);

    enum class TEnd { Slept, Limit, Error };
    // From reset, every data-space byte 0. Error: the message in Error.
    TEnd Run(std::int64_t maxCycles);
    // Runs again from reset with a clean data space.
    void Restart();

    // cycles, pc (the word after the SLEEP), sp, sreg, regs, the data space.
    void Print(std::ostream& out) const;

    // The core that runs the program: the machine's or the bare one.
    TCPU& Core() { return WholeMachine ? Machine.CPU : CPU; }
    const TCPU& Core() const { return WholeMachine ? Machine.CPU : CPU; }

    const bool WholeMachine;
    std::string Error;
    double Seconds = 0;

    TRecordingUserServices UI;
    TAVRMessages Messages;
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TProcessorState Processor;
    TCPU CPU{Model, Processor, UI, Messages};
    TMachine Machine{Model, Processor, UI, Messages};
    // The machine's pins, timers, EEPROM and watchdog.
    TPeripherialComponents Periphery{UI, Model};
    TChipModels Models;
};
