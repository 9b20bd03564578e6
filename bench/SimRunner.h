#pragma once
// A chip description, a program from an Intel HEX file and the simulated
// core, run from reset until the program executes SLEEP while interrupts
// are off (whether or not SE is set), or until a cycle limit: what simrun
// and the benchmarks run. With WholeMachine the program runs on the
// debugger's simulated machine instead (the interrupt controller and every
// peripheral model of the chip, set up and stepped as in a debugging run).

#include "simulator/ChipMachine.h"

#include <cstdint>
#include <ostream>
#include <string>

class TSimRunner {
public:
    explicit TSimRunner(bool wholeMachine = false) : WholeMachine(wholeMachine) {}
    TSimRunner(const TSimRunner&) = delete;
    TSimRunner& operator=(const TSimRunner&) = delete;

    // NAME.Chp from the program's folder and the program of an Intel HEX
    // file; the reason when either cannot be used, else "". A file that
    // cannot be read, is damaged or holds no data record is refused with
    // its name.
    std::string LoadFile(const std::string& chipName, const std::string& fileName);

    enum class TEnd { Slept, Limit, Error };
    // From reset, every data-space byte 0; maxCycles counts across the
    // watchdog's resets. Error: the message in Error.
    TEnd Run(std::int64_t maxCycles);
    // Runs again from reset with a clean data space.
    void Restart();

    // cycles (across resets), pc (the word after the SLEEP), sp, sreg,
    // regs, the data space.
    void Print(std::ostream& out) const;

    // The core that runs the program: the machine's or the bare one.
    TCPU& Core() { return WholeMachine ? Machine.CPU : CPU; }
    const TCPU& Core() const { return WholeMachine ? Machine.CPU : CPU; }
    // The cycles run since the start, across resets.
    std::int64_t Cycles() const { return WholeMachine ? Machine.TotalCycles() : CPU.CycleCounter; }

    const bool WholeMachine;
    std::string Error;
    double Seconds = 0;

    // The chip with its machine and models, and a bare core beside them on
    // the same memories.
    TChipMachine Sim;
    TRecordingUserServices& UI = Sim.UI;
    TWComponents& Model = Sim.Model;
    TChip& Chip = Sim.Chip;
    TProcessorState& Processor = Sim.Processor;
    TMachine& Machine = Sim.Machine;
    TChipModels& Models = Sim.Models;
    TCPU CPU{Sim.Model, Sim.Processor, Sim.UI, Sim.Messages};
};
