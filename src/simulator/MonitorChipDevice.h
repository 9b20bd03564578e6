#pragma once
// The far end of the monitor link on the simulated parallel port: a second
// headless simulated machine (the chip's core, memories, interrupt
// controller and peripheral models) running a program compiled with the
// monitor, wired as the monitor cable wires a real chip:
//
//   data bit 0  -> RESET (0 holds the chip in reset; the rising edge starts
//                  it from address 0, as a power-on reset would)
//   data bit 1  -> MOSI pin (PB5)
//   data bit 2  -> SCK pin (PB7)
//   status bit 6 <- MISO pin (PB6)
//   status bit 7 <- the handshake pin (PB4), inverted as the port's BUSY
//                  input is
//
// A pin the chip does not drive reads high at the port (the port's inputs
// have pull-ups). The lines are set on the chip's pins only while the chip
// leaves them as inputs, as a driven pin would win over the cable.
//
// The chip runs in the clock's time: every status read advances it to the
// time of the read, and by at least one port access (PortAccessTime), so
// that a PC side polling the port without waiting still sees the chip move.
// An error of the far-end program (what would stop the simulator) halts
// the chip until the next reset and is kept in Error.

#include "platform/ParallelPort.h"
#include "simulator/ChipMachine.h"

#include <cstdint>
#include <string>
#include <vector>

class TMonitorChipDevice : public IPortDevice {
public:
    // The pins of the cable, by their port names (the same on both chip
    // families that host the monitor).
    static constexpr const char* MosiPinName = "PB5";
    static constexpr const char* SckPinName = "PB7";
    static constexpr const char* MisoPinName = "PB6";
    static constexpr const char* HandshakePinName = "PB4";

    static constexpr std::uint8_t ResetLine = 0x01;  // data bit 0
    static constexpr std::uint8_t MosiLine = 0x02;   // data bit 1
    static constexpr std::uint8_t SckLine = 0x04;    // data bit 2
    static constexpr std::uint8_t MisoStatus = 0x40; // status bit 6
    static constexpr std::uint8_t BusyStatus = 0x80; // status bit 7

    // One port access, microseconds.
    static constexpr std::uint64_t PortAccessTime = 1;

    // Loads NAME.Chp from the program folder (Loaded() says whether it
    // was found, Error why not) and sets the machine up for it; the chip is
    // held in reset until the RESET line is first seen high.
    explicit TMonitorChipDevice(const std::string& chipName);
    ~TMonitorChipDevice() override = default;
    TMonitorChipDevice(const TMonitorChipDevice&) = delete;
    TMonitorChipDevice& operator=(const TMonitorChipDevice&) = delete;

    bool Loaded() const { return Sim.Loaded(); }

    // The compiled program (words from address 0) and the EEPROM's
    // contents as programmed (missing bytes erased, 0xFF). The data space
    // starts at 0, as after power-up.
    void LoadProgram(const std::vector<std::uint16_t>& words, const std::vector<std::uint8_t>& eeprom = {});

    void SetLines(std::uint8_t data, std::uint64_t now) override;
    std::uint8_t Status(std::uint64_t now) override;

    // Runs the chip on to time now, at most MaxCyclesPerAccess cycles (a
    // chip further behind drops the rest); what a status read does before
    // it samples the pins.
    void AdvanceTo(std::uint64_t now);
    std::int64_t MaxCyclesPerAccess = 1 << 20;

    // A fault for tests: the chip's clock stops (a chip that loses its
    // clock or its power); it runs no further cycle, its pins keep their
    // levels, until the fault is cleared.
    bool ClockStopped = false;

    // The chip's state, for tests and for showing what the far end holds.
    bool Running() const { return !InReset && Error.empty(); }
    bool InReset = true;
    std::string Error;
    std::uint64_t Resets = 0; // rising edges of RESET
    std::uint8_t& Data(std::uint32_t address) { return Model.SRAM.Data.at(address); }
    std::uint8_t& EEPROMByte(std::uint32_t address) { return Model.EEPROM.Data.at(address); }
    TCPU& Core() { return Machine.CPU; }

    TChipMachine Sim;
    TRecordingUserServices& UI = Sim.UI;
    TWComponents& Model = Sim.Model;
    TChip& Chip = Sim.Chip;
    TProcessorState& Processor = Sim.Processor;
    TMachine& Machine = Sim.Machine;
    TChipModels& Models = Sim.Models;

private:
    void ApplyLines();
    void StartChip();
    // The level the port sees on a pin: the chip's when it drives it, else
    // high.
    bool LineLevel(std::int32_t pin);

    std::uint8_t Lines = 0;
    std::uint64_t Time = 0;      // the chip's time, microseconds
    std::uint64_t StartTime = 0; // when RESET was last released
    std::int64_t Dropped = 0;    // cycles not run because of MaxCyclesPerAccess
    std::int64_t Cycles = 0;     // cycles run since RESET was released
    std::int64_t CyclesAtStart = 0; // the machine's total cycles then
    std::int32_t MosiPin = -1, SckPin = -1, MisoPin = -1, HandshakePin = -1;
};
