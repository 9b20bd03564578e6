#pragma once
// The programming link: the AVR serial programming protocol bit-banged over
// the parallel port. Data bit 0 drives the chip's RESET, bit 1 its serial
// data input (MOSI), bit 2 its serial clock (SCK); status bit 6 reads its
// serial data output (MISO). Bits 3 to 7 are always written 1.
//
// Every write of a level checks first that the data register still holds
// what was last written (the port is there and nothing else drives it); a
// byte is shifted with one such check before its first bit, which finds a
// missing or taken port as surely as a check per write and keeps the
// shifting at the protocol's own count of port accesses. A failed check is
// a port error: counted ("NE=" in the window) and EPortError raised for
// the caller to retry.
//
// Waits go through the clock, one delay unit being one millisecond (the
// unit the chips' write times are given in). A written byte is waited for
// by the selected chip's times: read back from the chip's shortest write
// time on (or from the time the last byte took, which is learned), once a
// millisecond until its longest; a byte the chip also reads while it is
// busy is waited out in full before its one read.

#include "model/_AVRMessages.h"
#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"
#include "programmer/ProgrammingDelays.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// A programming failure whose box the user has already seen.
class EProgrammerError : public Exception {
public:
    using Exception::Exception;
};

// A data-register read-back that differed from what was written.
class EPortError : public Exception {
public:
    EPortError() : Exception("Parallel port error") {}
};

// What the programming window shows of a run and how it asks to stop one.
// A run may call it from another thread than the window's.
class IProgrammerHost {
public:
    virtual ~IProgrammerHost() = default;
    virtual void PortErrorsChanged(int /*count*/) {}
    // An empty caption leaves the caption as it is.
    virtual void Progress(const std::string& /*caption*/, int /*percent*/) {}
    virtual bool CancelRequested() { return false; }
    virtual void ClearCancel() {}
};

// The four line levels written to the data register.
struct TProgrammerLevels {
    std::uint8_t Programming = 0xF8; // RESET low, data and clock low
    std::uint8_t ResetPulse = 0xF9;  // RESET high, data and clock low
    std::uint8_t Reset = 0xFE;       // RESET low, data and clock high
    std::uint8_t Release = 0xFF;     // all three high: the chip runs
    static TProgrammerLevels For(bool inverted);
};

// The four bytes of a serial programming instruction, or of its reply
// (the byte received while each was sent).
using TInstruction = std::array<std::uint8_t, 4>;

class TProgrammerLink {
public:
    static constexpr std::uint8_t DataBit = 0x02;
    static constexpr std::uint8_t ClockBit = 0x04;
    static constexpr std::uint8_t MisoBit = 0x40;
    static constexpr std::uint64_t DelayUnit = 1000; // microseconds
    static constexpr std::uint64_t PollStep = 1000;  // between two reads of a byte being written
    static constexpr std::uint64_t EraseWait = 40000; // at the least, whatever the chip's erase time
    static constexpr int EnableTries = 32;
    static constexpr int EEPROMTries = 100;
    static constexpr int PortErrorLimitForBytes = 20;

    TProgrammerLink(IParallelPort& port, IClock& clock, IUserServices& ui, const TAVRMessages& msgs,
                    IProgrammerHost& host);

    // Options, read when a run starts and when the chip is reset.
    bool InvertedSignals = false;
    bool LowerSpeed = false;
    // The chip answers programming enable without the echo (as its
    // description says: the AT90S1200, whose data sheet gives no echo): one
    // enable is sent and not checked.
    bool NoEnableEcho = false;
    // 'E' or 'R': the language of the texts outside the numbered table.
    char Language = 'E';
    // The selected chip's write times; SetChip sets them and forgets the
    // times learned from an earlier chip.
    void SetChip(const TProgrammingDelays& delays);
    const TProgrammingDelays& Delays() const { return Times; }

    int PortErrors = 0;
    // Instructions sent since the link was made.
    std::uint64_t Instructions = 0;

    void SetLevels();
    const TProgrammerLevels& Levels() const { return Level; }
    // Checked write; unchecked write.
    void WritePort(std::uint8_t level);
    void WriteUnchecked(std::uint8_t level);
    void ReleasePort();
    void Delay(int n);
    void Wait(std::uint64_t microseconds);
    void EnterProgramming();
    std::uint8_t ShiftByte(std::uint8_t byte);
    // Sends the four bytes; the reply.
    TInstruction Transfer(const TInstruction& command);
    TInstruction Send(std::uint8_t c1, std::uint8_t c2, std::uint8_t c3, std::uint8_t c4);

    void ProgrammingEnable();
    // Erases, keeps RESET low for the chip's erase time, enters again.
    void ChipErase();
    std::uint8_t ReadSignatureByte(std::int32_t index);
    // half: 0 the low byte of the word, 1 the high byte.
    std::uint8_t ReadProgramByte(std::int32_t word, int half);
    // Writes and waits for the byte; a byte that does not read back is a
    // port error (the caller's retry writes it again) or, after more than
    // PortErrorLimitForBytes port errors, a programming error.
    void WriteProgramByte(std::int32_t word, int half, std::uint8_t data);
    std::uint8_t ReadEEPROMByte(std::int32_t address);
    void WriteEEPROMByte(std::int32_t address, std::uint8_t data);
    // Loads the page that starts at pageAddress from the program image.
    void LoadPage(std::int32_t pageAddress, std::int32_t pageSize, std::span<const std::uint16_t> words,
                  std::int32_t lastWord);
    void WritePage(std::int32_t pageAddress);
    void ResetChip();

    // Counts a port error (the "NE=" label) and raises EPortError.
    [[noreturn]] void PortError();
    void CountPortError();
    // Releases the lines, beeps, shows text in an error box and raises
    // EProgrammerError.
    [[noreturn]] void Fail(const std::string& text);

    const TAVRMessages& Messages() const { return Msgs; }
    IUserServices& UI() { return User; }
    IProgrammerHost& Host() { return Hst; }
    IClock& Clock() { return Clk; }

private:
    // Waits for a byte just written to read back as data; false when it
    // has not by the delay's longest time. learned: the wait the last
    // polled byte of this memory needed.
    bool AwaitWrite(const std::function<std::uint8_t()>& read, std::uint8_t data, const TWriteDelay& delay,
                    std::uint64_t& learned);

    IParallelPort& Port;
    IClock& Clk;
    IUserServices& User;
    const TAVRMessages& Msgs;
    IProgrammerHost& Hst;
    TProgrammerLevels Level;
    TProgrammingDelays Times;
    std::uint8_t LastWritten = 0;
    // A command byte that an instruction leaves unset keeps the value it
    // last had (the chip ignores those positions).
    TInstruction Command{};
    // The high-byte selector of the last program-memory access: the EEPROM
    // failure message names it.
    int LastHalf = 0;
    std::uint64_t FlashWait = 0;
    std::uint64_t EEPROMWait = 0;
};

// Hexadecimal digits, upper case, at least width of them.
std::string HexText(std::uint32_t value, int width);
