#pragma once
// The PC side of the link to the monitor program in a real chip, over the
// parallel port: the reset pulse, the bit and byte exchange with the
// four-phase handshake, the wait for a stop report (the synchronisation
// word, then the stop number), the chip state read into and written from
// the machine model's data space and EEPROM, with the monitor's register
// frame mapped onto the registers it saved.
//
// Port levels, as the PC writes and reads them:
//   data bit 0  the chip's RESET (0 = reset)
//   data bit 1  the PC's data bit
//   data bit 2  the PC's request strobe (0 = a bit is offered)
//   data bits 3 to 7 always 1
//   status bit 7  the chip's handshake line
//   status bit 6  the chip's data bit
// With the programmer's "Inverted signals" option, data bits 0 to 2 and
// status bit 6 (the programmer's own wires, through the inverting cable)
// are inverted; the handshake wire is not part of that cable.
//
// Nothing here ever waits: an operation is a job of steps that Poll
// advances by a number of port accesses at a time (the debugger calls it
// once per event of the event loop), so no message pump runs inside a
// wait. A new operation (NewOperation) drops whatever the job still held,
// and Abort drops it too: a wait given up never continues, and a command
// queued after a reset is never sent as part of an older exchange.

#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/ParallelPort.h"
#include "platform/UserServices.h"
#include "simulator/MonitorProtocol.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class TMonitorLink {
public:
    // The word the monitor sends before every stop report, most
    // significant bit first.
    static constexpr std::uint32_t SyncWord = MonitorProtocol::SyncWord;
    // The frame the monitor pushes: 20 bytes above the stack pointer it
    // reports; entry i is the data-space address of the byte at SP + 1 + i,
    // -1 for the two bytes of the return address.
    static constexpr int FrameSize = MonitorProtocol::FrameSize;
    static const std::int16_t FrameMap[FrameSize];
    // Where the stack pointer is, whatever the chip description says.
    static constexpr std::uint32_t SPL = 0x5D;
    static constexpr std::uint32_t SPH = 0x5E;
    // Command bytes after a stop report.
    static constexpr std::uint8_t ContinueCommand = MonitorProtocol::CommandContinue;
    static constexpr std::uint8_t WriteCommand = MonitorProtocol::CommandWrite;
    // EEPROM bytes go out as this while being read.
    static constexpr std::uint8_t EEPROMFill = 0x22;
    // The reset pulse: this many writes with RESET low, then this many with
    // every line high (the chip's start-up time).
    static constexpr std::uint32_t ResetWrites = 10001;
    static constexpr std::uint32_t ReleaseWrites = 1000001;

    TMonitorLink(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs);
    TMonitorLink(const TMonitorLink&) = delete;
    TMonitorLink& operator=(const TMonitorLink&) = delete;

    // The port the link drives; none refuses every operation.
    void SetPort(IParallelPort* port) { Port = port; }
    IParallelPort* GetPort() const { return Port; }
    bool InvertedSignals = false;

    // ---- building an operation: each call appends its steps to the job

    // Drops the job that is still pending (its waits are given up) and
    // starts a new one; every command of the debugger that talks to the
    // chip starts here.
    void NewOperation();
    // The reset pulse.
    void ResetChip();
    // One byte out, most significant bit first; the chip's byte, when
    // received, to the callback (none: not used).
    void ExchangeByte(std::uint8_t byte, std::function<void(std::uint8_t)> received = {});
    // Bits until the last 32 received equal SyncWord, then the stop number:
    // the previous one (TWComponents::StopIndex) goes out, the received one
    // replaces it.
    void WaitForStop();
    // The whole data space (from the highest address down) and the EEPROM
    // (likewise, each byte sent as EEPROMFill) into the model; then the
    // checks and the frame mapped onto the registers (StateError tells
    // whether a check failed). The checks: a stop number the stop table
    // has no object for (after a stop report); after a write, every byte
    // the monitor stores as it was sent (the registers below r26, the
    // SRAM but the monitor's own return address below its frame, the
    // EEPROM); the reported stack pointer. The link has no sum or echo of
    // its own: those are the checks its frames give room for.
    void ReadChipState();
    // The frame built at once below the program's stack pointer; then the
    // command WriteCommand, the data space and the EEPROM sent, each
    // received byte replacing the one sent. When the stack pointer was
    // moved since the last read, the return address moves with it, so the
    // monitor returns where the program stopped. A stack pointer whose
    // frame would not lie inside the data space (below 20 or at or above
    // its size) refuses the write: false, the message shown, the stack
    // pointer put back to where the last read left it, nothing queued.
    bool WriteChipState();
    // A step of the debugger's, run when the steps before it have run.
    void Then(std::function<void()> step);

    // ---- running the job

    // Advances the job by up to budget port accesses; false when nothing
    // is pending afterwards.
    bool Poll(std::uint64_t budget);
    bool Busy() const { return !Job.empty(); }
    // Gives up the pending job (Stop, Reset, closing).
    void Abort();

    // A check of the last read failed (its message has been shown).
    bool StateError = false;
    // Counts operations; a step of an older one never runs.
    std::uint64_t Epoch = 0;
    // Port accesses since the link was made (reads and writes).
    std::uint64_t Accesses = 0;

    // The frame's address within the data space of size: SP + 1 to SP + 20
    // inside it.
    static bool FrameInside(std::int64_t sp, std::uint32_t size) { return sp >= 0 && sp + FrameSize < size; }
    // "#h" and at least four upper-case hexadecimal digits.
    static std::string Hex4(std::uint32_t value);

private:
    struct TStep {
        enum TKind { Pulse, Byte, Sync, Block, Call } Kind = Call;
        // Pulse: the level and the writes left. Byte: the byte and the
        // bits left. Block: the next address of the data space or the
        // EEPROM (counting down), and whether EEPROM bytes go out as the
        // fill.
        std::uint8_t Value = 0;
        std::uint32_t Count = 0;
        bool EEPROM = false;
        bool Fill = false;
        std::uint8_t Bits = 0;
        std::function<void(std::uint8_t)> Received;
        std::function<void()> Run;
    };
    // The bit exchange in progress: offered and waiting for the handshake
    // to rise, or released and waiting for it to fall.
    enum class TBitPhase { Idle, Offered, Released };

    // One bit exchange advanced by one poll of the status; true when it
    // has completed (the received bit in bit).
    bool ExchangeBit(std::uint8_t out, std::uint8_t& bit);
    void Write(std::uint8_t level);
    std::uint8_t ReadStatus();
    // The checks and the frame after a read.
    void FinishRead();
    // The first address at which the state read back differs from the
    // one written where the monitor stores what it is sent: a data-space
    // address, or EEPROM addresses from DataAddresses on; -1 for none.
    std::int64_t WriteDifference() const;
    static constexpr std::int64_t DataAddresses = 0x10000;
    void Block(bool eeprom, bool fill);
    std::uint8_t& Data(std::uint32_t address) { return Model.SRAM.Data[address]; }
    std::uint32_t SP() const;
    void SetSP(std::uint32_t sp);

    TWComponents& Model;
    TProcessorState& Processor;
    IUserServices& UI;
    const TAVRMessages& Messages;
    IParallelPort* Port = nullptr;

    std::deque<TStep> Job;
    TBitPhase Phase = TBitPhase::Idle;
    std::uint8_t PendingBit = 0;
    // The shift register of the synchronisation search and the bit it
    // sends back.
    std::uint32_t Shift = 0;
    std::uint8_t EchoBit = 0;
    // The program's stack pointer as the last read left it.
    std::int64_t ReadSPValue = -1;
    // What the last write sent, until the read that follows it is checked;
    // and whether the read follows a stop report.
    bool CheckWrite = false;
    bool CheckStop = false;
    std::vector<std::uint8_t> WrittenData, WrittenEEPROM;
    std::uint32_t WrittenFrame = 0;
};
