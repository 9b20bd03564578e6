#pragma once
// The facts about the processor that the simulated core, the peripheral
// models and the setter pages read: where SREG and the stack pointer are,
// which bit is SE, the stack limit and the simulated clock frequency. The
// processor window shows and edits them; the project's layout file keeps
// the clock frequency and the stack limit.

#include <cstdint>

class IUserServices;
class TWComponents;

class TProcessorState {
public:
    // I/O numbers, -1 when the chip lacks the register.
    int SREGIndex = -1;
    int SPLIndex = -1;
    int SPHIndex = -1;
    // ELPM's high address byte, on the chips with more than 64 KB of
    // program memory.
    int RAMPZIndex = -1;
    // Index of the bit "SE" in the machine model's I/O bits, -1 when absent.
    int SEBit = -1;
    // Data-space address below which the stack must not grow (0: no check).
    std::int32_t StackLimit = 0;
    // Hertz. The layout file may hold any integer; ClockHz() is what the
    // models that divide by it read.
    std::int32_t ClockFrequency = 4000000;

    // The clock frequency clamped to at least 1 Hz, so that no period,
    // rate or baud computation divides by zero.
    std::int64_t ClockHz() const { return ClockFrequency < 1 ? 1 : ClockFrequency; }

    // At the start of every debugging run, for the loaded chip: finds SREG,
    // SPL (or SP), SPH and RAMPZ among the chip's I/O registers, letter
    // case ignored, the first of the list winning, and the chip's bit "SE",
    // exactly. A missing SE bit, then a missing SREG, each get an error
    // box; set-up goes on. The stack limit and the clock frequency stay.
    void SetupForChip(const TWComponents& model, IUserServices& ui);
};
