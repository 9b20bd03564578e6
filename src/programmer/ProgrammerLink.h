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
// a port error: counted ("NE=" in the window), the current address stepped
// back by one, and EPortError raised for the caller to retry.
//
// Waits go through the clock, one delay unit being one millisecond (the
// unit the chips' write times are given in).

#include "model/_AVRMessages.h"
#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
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

class TProgrammerLink {
public:
    static constexpr std::uint8_t DataBit = 0x02;
    static constexpr std::uint8_t ClockBit = 0x04;
    static constexpr std::uint8_t MisoBit = 0x40;
    static constexpr std::uint64_t DelayUnit = 1000; // microseconds
    static constexpr int EnableTries = 32;
    static constexpr int ByteReadTries = 10;
    static constexpr int EEPROMTries = 100;
    static constexpr int PortErrorLimitForBytes = 20;

    TProgrammerLink(IParallelPort& port, IClock& clock, IUserServices& ui, const TAVRMessages& msgs,
                    IProgrammerHost& host);

    // Options, read when a run starts and when the chip is reset.
    bool InvertedSignals = false;
    bool LowerSpeed = false;
    // The chip answers programming enable without the echo (the AT90S1200,
    // whose data sheet gives no echo): one enable is sent and not checked.
    bool NoEnableEcho = false;
    // 'E' or 'R': the language of the texts outside the numbered table.
    char Language = 'E';

    // Link state.
    int PortErrors = 0;
    std::int32_t Address = 0;
    std::int32_t PageAddress = 0;
    int H = 0;
    std::uint8_t DataByte = 0;
    std::uint8_t ReadByte = 0;
    std::array<std::uint8_t, 4> C{};
    std::array<std::uint8_t, 4> R{};

    void SetLevels();
    const TProgrammerLevels& Levels() const { return Level; }
    // Checked write; unchecked write.
    void WritePort(std::uint8_t level);
    void WriteUnchecked(std::uint8_t level);
    void ReleasePort();
    void Delay(int n);
    void EnterProgramming();
    std::uint8_t ShiftByte(std::uint8_t byte);
    void Transfer();
    // Sets C1 to C4 and transfers them.
    void Send(std::uint8_t c1, std::uint8_t c2, std::uint8_t c3, std::uint8_t c4);

    void ProgrammingEnable();
    void ChipErase();
    void ReadSignatureByte();
    void ReadProgramByte();
    void WriteProgramByte();
    void ReadEEPROMByte();
    void WriteEEPROMByte();
    // Loads the page that starts at PageAddress from the program image.
    void LoadPage(std::int32_t pageSize, std::span<const std::uint16_t> words, std::int32_t lastWord);
    void WritePage();
    void ResetChip();

    // Counts a port error (the "NE=" label, the address stepped back) and
    // raises EPortError.
    [[noreturn]] void PortError();
    void CountPortError();
    // Releases the lines, beeps, shows text in an error box and raises
    // EProgrammerError.
    [[noreturn]] void Fail(const std::string& text);

    const TAVRMessages& Messages() const { return Msgs; }
    IUserServices& UI() { return User; }
    IProgrammerHost& Host() { return Hst; }
    IClock& Clock() { return Clk; }

    // Instructions sent since the link was made.
    std::uint64_t Instructions = 0;

private:
    IParallelPort& Port;
    IClock& Clk;
    IUserServices& User;
    const TAVRMessages& Msgs;
    IProgrammerHost& Hst;
    TProgrammerLevels Level;
    std::uint8_t LastWritten = 0;
};

// Hexadecimal digits, upper case, at least width of them.
std::string HexText(std::uint32_t value, int width);
