#pragma once
// What the PC side of the monitor link and the monitor programs linked into
// the chip (data/monitor/) agree on, beyond the port's lines.

#include <cstdint>

namespace MonitorProtocol {

// Sent by the monitor, most significant bit first, before every stop
// report; the PC looks for it in the last 32 bits received while it waits
// for a stop.
constexpr std::uint32_t SyncWord = 0x4D6F6E21;

// Command bytes the PC sends after a state report. Any other byte is
// ignored by the monitor, which waits for the next one.
constexpr std::uint8_t CommandContinue = 0x00;
constexpr std::uint8_t CommandWrite = 0xFF; // the data space and the EEPROM follow

// The monitor's register frame on the chip's stack, directly above the
// stack pointer it reports; the program's own stack pointer is SP + 20.
constexpr int FrameSize = 20;

} // namespace MonitorProtocol
