#include "programmer/ProgrammerLink.h"

#include "programmer/ProgrammerTexts.h"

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
    : Port(port), Clk(clock), User(ui), Msgs(msgs), Hst(host)
{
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

void TProgrammerLink::Transfer()
{
    ++Instructions;
    for (std::size_t i = 0; i < 4; ++i)
        R[i] = ShiftByte(C[i]);
}

void TProgrammerLink::Send(std::uint8_t c1, std::uint8_t c2, std::uint8_t c3, std::uint8_t c4)
{
    C = {c1, c2, c3, c4};
    Transfer();
}

void TProgrammerLink::ProgrammingEnable()
{
    if (NoEnableEcho) {
        Send(0xAC, 0x53, 0x00, 0x00);
        return;
    }
    for (int attempt = 0; attempt < EnableTries; ++attempt) {
        Send(0xAC, 0x53, 0x00, 0x00);
        if (R[2] == 0x53)
            return;
        // Out of step: one clock pulse moves the chip's bit count by one,
        // as the chips' serial programming algorithm has it.
        WritePort(static_cast<std::uint8_t>(Level.Programming ^ ClockBit));
        WritePort(Level.Programming);
        Delay(1);
    }
    Fail(Msgs[avCanNotEnableProgramming] + HexText(R[2], 2));
}

void TProgrammerLink::ChipErase()
{
    Send(0xAC, 0x80, 0x00, 0x00);
    Delay(40);
    EnterProgramming();
}

void TProgrammerLink::ReadSignatureByte()
{
    Send(0x30, 0x00, static_cast<std::uint8_t>(Address & 3), C[3]);
    ReadByte = R[3];
}

void TProgrammerLink::ReadProgramByte()
{
    Send(static_cast<std::uint8_t>(0x20 | (H << 3)), static_cast<std::uint8_t>(Address >> 8),
         static_cast<std::uint8_t>(Address), C[3]);
    ReadByte = R[3];
}

void TProgrammerLink::WriteProgramByte()
{
    if (DataByte != 0xFF)
        Send(static_cast<std::uint8_t>(0x40 | (H << 3)), static_cast<std::uint8_t>(Address >> 8),
             static_cast<std::uint8_t>(Address), DataByte);
    for (int i = 0; i < ByteReadTries; ++i) {
        Delay(6);
        ReadProgramByte();
        if (ReadByte == DataByte) {
            Delay(4);
            return;
        }
    }
    if (PortErrors > PortErrorLimitForBytes)
        Fail(Msgs[avCanNotWriteByte] + "(" + std::to_string(H) + "): " + HexText(DataByte, 2) + Msgs[avToProgramMemoryAt] + HexText(static_cast<std::uint32_t>(Address), 4) +
             "." + Msgs[avReadValue] + HexText(ReadByte, 2));
    PortError();
}

void TProgrammerLink::ReadEEPROMByte()
{
    Send(0xA0, static_cast<std::uint8_t>(Address >> 8), static_cast<std::uint8_t>(Address), C[3]);
    ReadByte = R[3];
}

void TProgrammerLink::WriteEEPROMByte()
{
    for (int i = 0; i < EEPROMTries; ++i) {
        Send(0xC0, static_cast<std::uint8_t>(Address >> 8), static_cast<std::uint8_t>(Address), DataByte);
        Delay(4);
        ReadEEPROMByte();
        if (ReadByte == DataByte)
            return;
    }
    Fail(Msgs[avCanNotWriteByte] + "(" + std::to_string(H) + "): " + HexText(DataByte, 2) + Msgs[avToEEPROMAt] + HexText(static_cast<std::uint32_t>(Address), 4) + "." +
         Msgs[avReadValue] + HexText(ReadByte, 2));
}

void TProgrammerLink::LoadPage(std::int32_t pageSize, std::span<const std::uint16_t> words, std::int32_t lastWord)
{
    for (std::int32_t a = PageAddress; a <= lastWord && a < static_cast<std::int32_t>(words.size());) {
        const std::uint16_t w = words[static_cast<std::size_t>(a)];
        const auto offset = static_cast<std::uint8_t>(a & (pageSize - 1));
        Send(0x40, 0x00, offset, static_cast<std::uint8_t>(w));
        Send(0x48, 0x00, offset, static_cast<std::uint8_t>(w >> 8));
        ++a;
        if (a % pageSize == 0)
            break;
    }
}

void TProgrammerLink::WritePage()
{
    Send(0x4C, static_cast<std::uint8_t>(PageAddress >> 8), static_cast<std::uint8_t>(PageAddress), 0x00);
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
    if (Address > 0)
        --Address;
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
