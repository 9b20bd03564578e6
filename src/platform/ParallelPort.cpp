#include "platform/ParallelPort.h"

namespace {
constexpr std::uint8_t CableOutputs = 0x07; // data bits 0 to 2
constexpr std::uint8_t CableInput = 0x40;   // status bit 6
} // namespace

void TSimulatedPort::writeData(std::uint8_t value)
{
    ++Writes;
    Data = value;
    Device->SetLines(InvertingCable ? static_cast<std::uint8_t>(value ^ CableOutputs) : value, Clock.Now());
}

std::uint8_t TSimulatedPort::readData()
{
    ++DataReads;
    return Data;
}

std::uint8_t TSimulatedPort::readStatus()
{
    ++StatusReads;
    std::uint8_t s = Device->Status(Clock.Now());
    return InvertingCable ? static_cast<std::uint8_t>(s ^ CableInput) : s;
}
