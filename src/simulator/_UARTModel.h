#pragma once
// One UART of the chip (the single UART, or UART0 / UART1 of a two-UART
// chip), exact to the clock cycle at the level of its baud-rate clock.
//
// The transmitter shifts a frame out on TXD, one bit every (UBRR + 1) x 16
// cycles (x 8 with double speed): a start bit 0, eight data bits least
// significant first, the ninth bit TXB8 with 9-bit characters, a stop bit
// 1. A byte written to UDR while a frame is on the line waits in the data
// register (UDRE 0) and follows at once; otherwise the frame's end sets
// TXC. The receiver waits for a falling edge on RXD, samples every bit
// three times in its middle at 16 (or 8) samples per bit and decides it
// by the majority of the three; a start bit so decided 1 was a spike,
// and the receiver waits for the next falling edge. Once the stop bit's
// samples are taken it moves the byte into its receive buffer: RXC, FE,
// OR and RXB8 follow, and the receiver waits for the next start bit. In
// multi-processor mode (MPCM set) a frame whose bit after the eighth data
// bit is 0 (the ninth data bit, or the stop bit with 8-bit characters)
// is a data frame for another chip and leaves all of these alone. A
// frame completed while RXC is still set sets OR and replaces the unread
// byte. Reading UDR gives the buffer (the last complete byte, never the
// frame being received) and clears RXC and OR; writing UDR starts a
// transmission. Both reach the model through the data space's hooks of
// UDR.
//
// RXC, UDRE, FE and OR are the UART's own: a program's write to the status
// register leaves them as they were (TXC keeps its write-one-to-clear),
// and entering the receive-complete or data-register-empty interrupt does
// not clear them. The interrupts themselves are the interrupt controller's,
// read from the flags and their enable bits.
//
// The model also holds the far end of the line, for the window: bytes
// queued to be sent into the chip are framed on RXD at the UART's own
// rate, and every frame the chip sent is kept.
//
// Tick is the rule of one cycle; AdvanceTo runs it at the cycles where a
// bit moves (the transmitter's and the far end's bit times, the
// receiver's middle samples and bit ends, a level on RXD) and counts the
// cycles in between in one go.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TCustomUART;
template <class M, class D>
struct TIOItem;

class TUARTModel : public TPeripheralModel {
public:
    // -1 for a chip's single UART, 0 and 1 for the numbered ones.
    explicit TUARTModel(std::int32_t number);

    // Bound by the owner before the set-up: the chip's description of this
    // UART (none: absent) and the pin model (none: no pins).
    const TCustomUART* Description = nullptr;
    TPinModel* Pins = nullptr;

    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    void Reset() override;
    void Resume() override;
    void AdvanceTo(std::int64_t cycle) override;
    // The ends of frames whose flags may interrupt, or a TXD another model
    // watches.
    std::int64_t NextEvent() override;
    // RXD while the receiver listens.
    bool WatchesPin(std::int32_t pin) const override;

    // One cycle.
    void Tick();

    // ---- the data-space hooks of UDR
    std::uint8_t UDRRead();
    // After the byte has been stored.
    void UDRWrite(std::uint8_t value);

    // The baud-rate register: UBRR plus 256 x the four high bits when the
    // chip has them.
    std::int32_t GetUBRR() const;
    void SetUBRR(std::int32_t value);
    // A bit of the UART's registers by the description's slot (-1: absent,
    // reads false, writes nothing).
    bool Bit(std::int32_t slot) const;
    void SetBit(std::int32_t slot, bool value);
    // The level on TXD (bit 0 of the transmit shift register), set whether
    // or not the transmitter is enabled.
    void SetTXDLevel(bool level);
    // The level the receiver reads on RXD.
    std::uint8_t RXDPinLevel() const;

    const std::int32_t Number;
    const std::string Suffix;
    std::int32_t DataAddress = -1;
    std::int32_t RXDPin = -1, TXDPin = -1;

    bool Receiving = false;
    std::uint32_t ReceiveShift = 0;
    std::uint8_t ReceivedBits = 0;
    std::uint32_t ReceivePrescaler = 0;
    std::uint32_t SampleCount = 0;
    std::uint8_t SampleSum = 0;
    std::uint8_t RXDLevel = 1, PrevRXDLevel = 1;
    // The last complete byte received: what a read of UDR gives.
    std::uint8_t ReceiveBuffer = 0;

    bool Transmitting = false;
    std::uint32_t TransmitShift = 1;
    std::uint8_t TransmittedBits = 0;
    std::uint32_t TransmitPrescaler = 0;
    // The byte the program last wrote to UDR, for the next frame.
    std::uint8_t TransmitData = 0;

    bool NineBits = false;
    std::uint32_t SamplesPerBit = 16;

    // ---- the line's far end

    // Bytes to be framed on RXD, in order, each after the previous frame's
    // stop bit; a frame starts only while the receiver is enabled. A ninth
    // data bit goes out as 0.
    void Send(const std::string& bytes);
    std::size_t PendingSends() const { return SendQueue.size() + (LineBusy ? 1 : 0); }
    // The bytes of the frames the chip sent (the last MaxSent), and how
    // many there have been since the set-up or the last clear.
    const std::deque<std::uint8_t>& Sent() const { return SentBytes; }
    std::uint64_t SentCount() const { return SentTotal; }
    void ClearSent();
    static constexpr std::size_t MaxSent = 65536;
    // The frame on RXD: its shift register, bits sent and bit-time count.
    std::uint32_t LineShift = 0;
    std::uint8_t LineBits = 0;
    std::uint32_t LinePrescaler = 0;

private:
    bool Off(const std::uint8_t* data) const { return !Transmitting && !Receiving && !LineBusy && !Rxen.Get(data); }
    // The next cycle whose tick does more than count.
    std::int64_t NextExactTick() const;
    void StartTransmit(std::uint8_t* data);
    // TXD moved at the cycle being ticked (or written).
    void TXDMoved();
    void Transmit(std::uint8_t* data);
    void Receive(std::uint8_t* data);
    void DriveLine();
    void SetLine(bool level);
    void StatusWritten(std::uint8_t value);
    // The pins' hooks: RXD is the receiver's while it is enabled, TXD the
    // transmitter's.
    bool RXDClaimed() const;
    void TXDDrive(TPinDrive& drive) const;
    void TXDSetFromOutside(bool level);

    static const TIOItem<TUARTModel, TCustomUART> Declared[];

    TMachine* Machine = nullptr;
    TIOWordRef Ubrr;
    TIOFieldRef UbrrHigh;
    TIOBitRef Rxc, Txc, Udre, Fe, Or, Rxb8, Txb8, Chr9, Txen, Rxen, U2x, Mpcm;
    // The status register's bits that only the UART changes, and their
    // values as the last cycle left them.
    std::int32_t StatusAddress = -1;
    std::uint8_t StatusOwnMask = 0;
    std::uint8_t StatusOwn = 0;

    std::deque<std::uint8_t> SendQueue;
    bool LineBusy = false;
    std::deque<std::uint8_t> SentBytes;
    std::uint64_t SentTotal = 0;
    std::uint8_t FrameData = 0;
    // TXD as the pins take it: the level of the cycle before the one the
    // model has come up to.
    std::uint8_t ShownTXD = 1;
    // The far end's level on RXD, and the cycle of the tick being made.
    std::uint8_t LineLevel = 1;
    std::int64_t TickAt = 0;
    TInterruptController::TEnableBit RxcEnable, TxcEnable, UdreEnable;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind UARTModelKind;
