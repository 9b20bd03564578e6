#pragma once
// A scripted chip with a monitor, for the far end of a simulated port: it
// speaks the monitor link's wire protocol from its own memories, without
// running any program. After a reset (and after each continue command) it
// "runs" for RunPolls status reads without answering, then reports the
// next stop of its script: Noise bits, the synchronisation word, the stop
// number, then its data space and EEPROM from the top address down. Then
// it waits for a command byte: 0 continues to the next stop (none left:
// it runs for ever), 0xFF takes the data space and EEPROM written (sending
// the old bytes meanwhile) and reports the state again without the
// synchronisation word and stop number; anything else is ignored.
//
// Port levels as the PC drives them: data bit 0 RESET, bit 1 the PC's
// bit, bit 2 the strobe (0 = offered); status bit 7 the handshake, bit 6
// the chip's bit.

#include "platform/ParallelPort.h"

#include <cstdint>
#include <deque>
#include <vector>

struct TFakeMonitorChip : IPortDevice {
    TFakeMonitorChip(std::uint32_t dataSize, std::uint32_t eepromSize, std::uint32_t syncWord);

    void SetLines(std::uint8_t data, std::uint64_t now) override;
    std::uint8_t Status(std::uint64_t now) override;

    // Puts the monitor's frame on the stack: the chip's SP, then 20 bytes
    // above it, SP + 1 first.
    void SetFrame(std::uint16_t sp, const std::vector<std::uint8_t>& frame);

    // The script.
    struct TStop {
        std::uint8_t Number = 0;
        std::vector<std::uint8_t> Noise; // bits, each 0 or 1
    };
    std::vector<TStop> Stops;
    int RunPolls = 50;

    std::uint32_t SyncWord;
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> EEPROM;
    // Noise on the line: the byte written to this address (a data-space
    // address, or EEPROM addresses from 0x10000 on) arrives with bit 0
    // flipped; -1 for none.
    std::int64_t FlipOnWrite = -1;

    // What the PC sent.
    int Resets = 0;
    std::vector<std::uint8_t> StopNumbersReceived;
    std::vector<std::uint8_t> EEPROMReadBytes; // every byte the PC sent while the EEPROM was read
    std::vector<std::uint8_t> Commands;        // command bytes, ignored ones included
    int Writes = 0;                            // state writes taken
    // Handshake offers while the chip was not answering (running).
    std::uint64_t UnansweredOffers = 0;
    // The stop in the script to report next.
    std::size_t NextStop = 0;

private:
    enum class TPhase { Reset, Running, Answering };
    // What the bytes received next are.
    enum class TIn { Prefix, StopNumber, ReadData, ReadEEPROM, Command, WriteData, WriteEEPROM };

    void EnterStop();
    void QueueByte(std::uint8_t b);
    void QueueState();
    void Received(std::uint8_t bit);
    void ByteReceived(std::uint8_t b);
    void WriteTaken();

    TPhase Phase = TPhase::Reset;
    int Polls = 0;
    std::uint8_t Lines = 0xFF;
    bool HandshakeUp = false;
    std::uint8_t OutBit = 0;
    std::deque<std::uint8_t> Out; // bits to send
    TIn In = TIn::Prefix;
    std::size_t PrefixBits = 0;
    std::uint8_t Byte = 0;
    int Bits = 0;
    std::uint32_t Address = 0; // of the byte being received, counting down
};
