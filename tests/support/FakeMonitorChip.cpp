#include "support/FakeMonitorChip.h"

TFakeMonitorChip::TFakeMonitorChip(std::uint32_t dataSize, std::uint32_t eepromSize, std::uint32_t syncWord)
    : SyncWord(syncWord), Data(dataSize, 0), EEPROM(eepromSize, 0xFF)
{
}

void TFakeMonitorChip::SetFrame(std::uint16_t sp, const std::vector<std::uint8_t>& frame)
{
    Data[0x5D] = static_cast<std::uint8_t>(sp & 0xFF);
    Data[0x5E] = static_cast<std::uint8_t>(sp >> 8);
    for (std::size_t i = 0; i < frame.size(); ++i)
        Data[sp + 1 + i] = frame[i];
}

void TFakeMonitorChip::SetLines(std::uint8_t data, std::uint64_t)
{
    const bool resetBefore = !(Lines & 0x01);
    Lines = data;
    if (!(data & 0x01)) {
        if (!resetBefore)
            ++Resets;
        Phase = TPhase::Reset;
        HandshakeUp = false;
        Out.clear();
        NextStop = 0;
        return;
    }
    if (Phase == TPhase::Reset) {
        Phase = TPhase::Running;
        Polls = 0;
    }
}

std::uint8_t TFakeMonitorChip::Status(std::uint64_t)
{
    const bool offered = !(Lines & 0x04);
    if (Phase == TPhase::Running) {
        if (offered)
            ++UnansweredOffers;
        if (++Polls >= RunPolls && NextStop < Stops.size())
            EnterStop();
    } else if (Phase == TPhase::Answering) {
        if (offered && !HandshakeUp) {
            OutBit = Out.empty() ? 0 : Out.front();
            if (!Out.empty())
                Out.pop_front();
            HandshakeUp = true;
            Received((Lines >> 1) & 1);
        } else if (!offered && HandshakeUp) {
            HandshakeUp = false;
        }
    }
    return static_cast<std::uint8_t>((HandshakeUp ? 0x80 : 0) | (OutBit ? 0x40 : 0) | 0x3F);
}

void TFakeMonitorChip::QueueByte(std::uint8_t b)
{
    for (int i = 7; i >= 0; --i)
        Out.push_back((b >> i) & 1);
}

void TFakeMonitorChip::QueueState()
{
    for (std::size_t a = Data.size(); a-- > 0;)
        QueueByte(Data[a]);
    for (std::size_t a = EEPROM.size(); a-- > 0;)
        QueueByte(EEPROM[a]);
    QueueByte(0); // while the command comes in
}

void TFakeMonitorChip::EnterStop()
{
    const TStop& stop = Stops[NextStop++];
    Phase = TPhase::Answering;
    Out.clear();
    for (std::uint8_t b : stop.Noise)
        Out.push_back(b);
    for (int i = 31; i >= 0; --i)
        Out.push_back((SyncWord >> i) & 1);
    QueueByte(stop.Number);
    QueueState();
    In = TIn::Prefix;
    PrefixBits = stop.Noise.size() + 32;
    Bits = 0;
}

void TFakeMonitorChip::Received(std::uint8_t bit)
{
    if (In == TIn::Prefix) {
        if (--PrefixBits == 0)
            In = TIn::StopNumber;
        return;
    }
    Byte = static_cast<std::uint8_t>(Byte << 1 | bit);
    if (++Bits < 8)
        return;
    Bits = 0;
    ByteReceived(Byte);
}

void TFakeMonitorChip::ByteReceived(std::uint8_t b)
{
    switch (In) {
    case TIn::Prefix: break;
    case TIn::StopNumber:
        StopNumbersReceived.push_back(b);
        In = TIn::ReadData;
        Address = static_cast<std::uint32_t>(Data.size());
        break;
    case TIn::ReadData:
        if (--Address == 0) {
            Address = static_cast<std::uint32_t>(EEPROM.size());
            In = EEPROM.empty() ? TIn::Command : TIn::ReadEEPROM;
        }
        break;
    case TIn::ReadEEPROM:
        EEPROMReadBytes.push_back(b);
        if (--Address == 0)
            In = TIn::Command;
        break;
    case TIn::Command:
        Commands.push_back(b);
        if (b == 0x00) {
            Phase = TPhase::Running;
            Polls = 0;
            HandshakeUp = false;
            Out.clear();
        } else if (b == 0xFF) {
            // The old bytes go out while the new ones come in.
            QueueState();
            Out.resize(Out.size() - 8); // no command byte in between
            In = TIn::WriteData;
            Address = static_cast<std::uint32_t>(Data.size());
        } else {
            QueueByte(0);
        }
        break;
    case TIn::WriteData:
        --Address;
        Data[Address] = static_cast<std::uint8_t>(b ^ (FlipOnWrite == Address ? 1 : 0));
        if (Address == 0) {
            Address = static_cast<std::uint32_t>(EEPROM.size());
            In = TIn::WriteEEPROM;
            if (EEPROM.empty())
                WriteTaken();
        }
        break;
    case TIn::WriteEEPROM:
        --Address;
        EEPROM[Address] = static_cast<std::uint8_t>(b ^ (FlipOnWrite == 0x10000 + Address ? 1 : 0));
        if (Address == 0)
            WriteTaken();
        break;
    }
}

void TFakeMonitorChip::WriteTaken()
{
    ++Writes;
    // The state again, as in a stop report.
    QueueState();
    In = TIn::ReadData;
    Address = static_cast<std::uint32_t>(Data.size());
}
