#include "programmer/ProgrammerLink.h"

#include "programmer/ProgrammerTexts.h"

#include <algorithm>
#include <cstdio>

std::string HexText(std::uint32_t value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", width, static_cast<unsigned>(value));
    return buf;
}

TProgrammerLevels TProgrammerLevels::For(bool inverted)
{
    if (inverted)
        return {0xFF, 0xFE, 0xF9, 0xF8};
    return {0xF8, 0xF9, 0xFE, 0xFF};
}

TProgrammerLink::TProgrammerLink(IParallelPort& port, IClock& clock, IUserServices& ui, const TAVRMessages& msgs,
                                 IProgrammerHost& host)
    : Port(port), Clk(clock), User(ui), Msgs(msgs), Hst(host), Times(LongestProgrammingDelays())
{
}

void TProgrammerLink::SetChip(const TProgrammingDelays& delays)
{
    Times = delays;
    FlashWait = Times.Flash.Min;
    EEPROMWait = Times.EEPROM.Min;
}

void TProgrammerLink::SetLevels() { Level = TProgrammerLevels::For(InvertedSignals); }

void TProgrammerLink::WritePort(std::uint8_t level)
{
    if (Port.readData() != LastWritten)
        PortError();
    WriteUnchecked(level);
}

void TProgrammerLink::WriteUnchecked(std::uint8_t level)
{
    Port.writeData(level);
    LastWritten = level;
}

void TProgrammerLink::ReleasePort() { WriteUnchecked(Level.Release); }

void TProgrammerLink::Delay(int n) { Clk.Wait(static_cast<std::uint64_t>(n) * DelayUnit); }

void TProgrammerLink::Wait(std::uint64_t microseconds) { Clk.Wait(microseconds); }

void TProgrammerLink::EnterProgramming()
{
    WriteUnchecked(Level.Programming);
    Delay(50);
    WritePort(Level.ResetPulse);
    Delay(50);
    WritePort(Level.Programming);
}

std::uint8_t TProgrammerLink::ShiftByte(std::uint8_t byte)
{
    const int k = LowerSpeed ? 50 : 1;
    // One read-back check per byte (see the header), then plain writes.
    if (Port.readData() != LastWritten)
        PortError();
    std::uint8_t received = 0;
    for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
        received = static_cast<std::uint8_t>(received << 1);
        std::uint8_t level = Level.Programming;
        if (byte & mask)
            level = static_cast<std::uint8_t>(InvertedSignals ? level & ~DataBit : level | DataBit);
        for (int i = 0; i < k; ++i)
            WriteUnchecked(level);
        const bool miso = (Port.readStatus() & MisoBit) != 0;
        level ^= ClockBit;
        for (int i = 0; i < k; ++i)
            WriteUnchecked(level);
        level ^= ClockBit;
        for (int i = 0; i < k; ++i)
            WriteUnchecked(level);
        if (miso != InvertedSignals)
            received |= 1;
    }
    return received;
}

TInstruction TProgrammerLink::Transfer(const TInstruction& command)
{
    ++Instructions;
    Command = command;
    TInstruction reply{};
    for (std::size_t i = 0; i < 4; ++i)
        reply[i] = ShiftByte(command[i]);
    return reply;
}

TInstruction TProgrammerLink::Send(std::uint8_t c1, std::uint8_t c2, std::uint8_t c3, std::uint8_t c4)
{
    return Transfer({c1, c2, c3, c4});
}

void TProgrammerLink::ProgrammingEnable()
{
    if (NoEnableEcho) {
        Send(0xAC, 0x53, 0x00, 0x00);
        return;
    }
    std::uint8_t echo = 0;
    for (int attempt = 0; attempt < EnableTries; ++attempt) {
        echo = Send(0xAC, 0x53, 0x00, 0x00)[2];
        if (echo == 0x53)
            return;
        // Out of step: one clock pulse moves the chip's bit count by one,
        // as the chips' serial programming algorithm has it.
        WritePort(static_cast<std::uint8_t>(Level.Programming ^ ClockBit));
        WritePort(Level.Programming);
        Delay(1);
    }
    Fail(Msgs[avCanNotEnableProgramming] + HexText(echo, 2) + "\r\n" + ProgrammerText(ptNoAnswer, Language));
}

void TProgrammerLink::ChipErase()
{
    Send(0xAC, 0x80, 0x00, 0x00);
    // RESET stays low until the erase is over: raising it ends the erase.
    Wait(std::max<std::uint64_t>(EraseWait, Times.ChipErase));
    EnterProgramming();
}

std::uint8_t TProgrammerLink::ReadSignatureByte(std::int32_t index)
{
    return Send(0x30, 0x00, static_cast<std::uint8_t>(index & 3), Command[3])[3];
}

std::uint8_t TProgrammerLink::ReadProgramByte(std::int32_t word, int half)
{
    LastHalf = half;
    return Send(static_cast<std::uint8_t>(0x20 | (half << 3)), static_cast<std::uint8_t>(word >> 8),
                static_cast<std::uint8_t>(word), Command[3])[3];
}

bool TProgrammerLink::AwaitWrite(const std::function<std::uint8_t()>& read, std::uint8_t data, const TWriteDelay& delay,
                                 std::uint64_t& learned)
{
    // Polling cannot tell such a byte from a busy location.
    if (delay.IsBusyValue(data)) {
        Wait(delay.Max);
        return read() == data;
    }
    std::uint64_t waited = std::clamp<std::uint64_t>(learned, delay.Min, delay.Max);
    Wait(waited);
    for (;;) {
        if (read() == data) {
            learned = waited;
            return true;
        }
        if (waited >= delay.Max)
            return false;
        const std::uint64_t step = std::min<std::uint64_t>(PollStep, delay.Max - waited);
        Wait(step);
        waited += step;
    }
}

void TProgrammerLink::WriteProgramByte(std::int32_t word, int half, std::uint8_t data)
{
    LastHalf = half;
    std::uint8_t read = 0;
    auto readBack = [&] { return read = ReadProgramByte(word, half); };
    bool written = false;
    if (data != 0xFF) {
        Send(static_cast<std::uint8_t>(0x40 | (half << 3)), static_cast<std::uint8_t>(word >> 8),
             static_cast<std::uint8_t>(word), data);
        written = AwaitWrite(readBack, data, Times.Flash, FlashWait);
    } else {
        // An erased location already reads 0xFF: only read back.
        written = readBack() == data;
    }
    if (written)
        return;
    if (PortErrors > PortErrorLimitForBytes)
        Fail(Msgs[avCanNotWriteByte] + "(" + std::to_string(half) + "): " + HexText(data, 2) + Msgs[avToProgramMemoryAt] +
             HexText(static_cast<std::uint32_t>(word), 4) + "." + Msgs[avReadValue] + HexText(read, 2));
    PortError();
}

std::uint8_t TProgrammerLink::ReadEEPROMByte(std::int32_t address)
{
    return Send(0xA0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), Command[3])[3];
}

void TProgrammerLink::WriteEEPROMByte(std::int32_t address, std::uint8_t data)
{
    std::uint8_t read = 0;
    auto readBack = [&] { return read = ReadEEPROMByte(address); };
    for (int i = 0; i < EEPROMTries; ++i) {
        Send(0xC0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), data);
        if (AwaitWrite(readBack, data, Times.EEPROM, EEPROMWait))
            return;
    }
    Fail(Msgs[avCanNotWriteByte] + "(" + std::to_string(LastHalf) + "): " + HexText(data, 2) + Msgs[avToEEPROMAt] +
         HexText(static_cast<std::uint32_t>(address), 4) + "." + Msgs[avReadValue] + HexText(read, 2));
}

void TProgrammerLink::LoadPage(std::int32_t pageAddress, std::int32_t pageSize, std::span<const std::uint16_t> words,
                               std::int32_t lastWord)
{
    for (std::int32_t a = pageAddress; a <= lastWord && a < static_cast<std::int32_t>(words.size());) {
        const std::uint16_t w = words[static_cast<std::size_t>(a)];
        const auto offset = static_cast<std::uint8_t>(a & (pageSize - 1));
        Send(0x40, 0x00, offset, static_cast<std::uint8_t>(w));
        Send(0x48, 0x00, offset, static_cast<std::uint8_t>(w >> 8));
        ++a;
        if (a % pageSize == 0)
            break;
    }
}

void TProgrammerLink::WritePage(std::int32_t pageAddress)
{
    Send(0x4C, static_cast<std::uint8_t>(pageAddress >> 8), static_cast<std::uint8_t>(pageAddress), 0x00);
}

void TProgrammerLink::ResetChip()
{
    SetLevels();
    WriteUnchecked(Level.Reset);
    Delay(1);
    WritePort(Level.Release);
    Delay(100);
}

void TProgrammerLink::CountPortError()
{
    ++PortErrors;
    Hst.PortErrorsChanged(PortErrors);
}

void TProgrammerLink::PortError()
{
    CountPortError();
    throw EPortError();
}

void TProgrammerLink::Fail(const std::string& text)
{
    ReleasePort();
    User.Beep();
    ShowErrorBox(User, text);
    throw EProgrammerError(text);
}
