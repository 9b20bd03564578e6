// The simulated core over arbitrary program memory and data space, for a
// bounded number of cycles, three ways: one clock at a time, one
// instruction a step, and in runs of instructions. A stop is expected (a
// message of the simulated program); a crash, undefined behaviour, a hang,
// a stop without a message, or the three ways ending apart are faults.
//
// Input: byte 0 picks the chip's shape (a stack pointer or the hardware
// stack, SREG or not, SE or not), bytes 1 and 2 the program's last
// address, the next 512 bytes the data space's first bytes, the rest the
// program words.

#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/RecordingUserServices.h"
#include "simulator/_CPU.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Cycles = 20000;
constexpr std::uint32_t ProgramWords = 512;
constexpr std::uint32_t DataSize = 0x260; // 32 registers, 64 I/O registers, SRAM from 0x60

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A peripheral register pair with hooks and masks, as a UART's data
// register would be.
struct TDevice {
    std::uint8_t Value = 0x5A;
    unsigned Writes = 0;
    std::uint8_t Read() { return Value++; }
    void Write(std::uint8_t v) { Writes += v; }
};

struct TMachine {
    TRecordingUserServices UI;
    TAVRMessages Messages;
    TWComponents Model{UI, Messages};
    TProcessorState Processor;
    TCPU CPU{Model, Processor, UI, Messages};
    TDevice Device;
    std::string Stop; // the message that stopped the run

    TMachine(const std::uint8_t* data, std::size_t size)
    {
        const std::uint8_t shape = size > 0 ? data[0] : 0;
        Model.Resize({ProgramWords, DataSize, 0x60, 64, 32, 0, 64, 0x20});
        Model.IOBits.Add({"SE", 6, 0x35});
        Model.ChipIOBitCount = 1;
        Processor.SREGIndex = (shape & 1) ? -1 : 0x3F;
        Processor.SPLIndex = (shape & 2) ? -1 : 0x3D;
        Processor.SPHIndex = (shape & 4) ? -1 : 0x3E;
        Processor.SEBit = (shape & 8) ? -1 : 0;
        Processor.StackLimit = (shape & 16) ? 0x100 : 0;
        const std::uint32_t highest = size > 2 ? (data[1] | data[2] << 8) % ProgramWords : ProgramWords - 1;
        std::size_t at = 3;
        for (std::uint32_t a = 0; a < 512 && at < size; ++a, ++at)
            Model.SRAM.Data[a] = data[at];
        for (std::uint32_t w = 0; w < ProgramWords && at + 1 < size; ++w, at += 2)
            Model.Pgm.Words[w] = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        Model.Pgm.Highest = static_cast<std::int32_t>(highest);
        // UDR-like hooks, a flag register cleared by writing 1, an I/O
        // register with unimplemented bits.
        Model.SRAM.SetReadAction(0x2C, TReadAction::Bind<&TDevice::Read>(&Device));
        Model.SRAM.SetWriteAction(0x2C, TWriteAction::Bind<&TDevice::Write>(&Device));
        Model.SRAM.W1CMask[0x58] = 0xC3;
        Model.SRAM.ImplMask[0x59] = 0x7E;
        CPU.Reset();
    }

    // Runs up to the cycle budget, or to the first stop.
    template <typename TStep>
    void Run(TStep step)
    {
        try {
            while (CPU.CycleCounter < Cycles) {
                const std::int64_t before = CPU.CycleCounter;
                step();
                Check(CPU.CycleCounter > before); // every step takes time
            }
        } catch (const EAVRMessage& e) {
            Stop = e.Message;
            Check(!Stop.empty());
            Check(UI.StatusTexts.size() == 1 && UI.StatusTexts.back() == Stop);
            Check(CPU.CyclesLeft == 0);
        }
        Check(CPU.PC < 0x10000);
    }
};

void CheckSame(const TMachine& a, const TMachine& b)
{
    Check(a.Stop == b.Stop);
    Check(a.CPU.PC == b.CPU.PC);
    Check(a.CPU.CycleCounter == b.CPU.CycleCounter);
    Check(a.CPU.Sleeping == b.CPU.Sleeping);
    Check(a.CPU.GetSREG() == b.CPU.GetSREG());
    Check(a.CPU.HardwareStack.Count == b.CPU.HardwareStack.Count);
    Check(a.Model.SRAM.Data == b.Model.SRAM.Data);
    Check(a.Model.SRAM.LastAccess == b.Model.SRAM.LastAccess);
    Check(a.Device.Value == b.Device.Value && a.Device.Writes == b.Device.Writes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMachine clocks(data, size), steps(data, size), runs(data, size);
    clocks.Run([&] {
        TCPU& cpu = clocks.CPU;
        cpu.BeginStep();
        while (!cpu.Clock()) {
        }
    });
    steps.Run([&] { steps.CPU.RunInstruction(); });
    runs.Run([&] { runs.CPU.RunInstructions(Cycles); });
    // A clocked instruction may still be under way at the budget.
    CheckSame(clocks, steps);
    CheckSame(steps, runs);
    return 0;
}
