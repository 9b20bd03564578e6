#include "simulator/_UARTModel.h"

#include "simulator/_ChipModels.h"
#include "simulator/_ModelIO.h"

#include "chip/_Periphery.h"

#include <algorithm>

namespace {

using IO = TIOItem<TUARTModel, TCustomUART>;

// Frame layout in the shift registers, 8-bit characters: bit 0 the start
// bit, bits 1 to 8 the data, bit 9 the stop bit; with 9-bit characters bit
// 9 is the ninth data bit and bit 10 the stop bit.
std::uint32_t StopMask(bool nineBits) { return nineBits ? 1024u : 512u; }
// Bits after the start bit until the stop bit has been on the line for a
// whole bit time.
std::uint8_t FrameBits(bool nineBits) { return nineBits ? 11 : 10; }

} // namespace

TUARTModel::TUARTModel(std::int32_t number)
    : Number(number), Suffix(number < 0 ? std::string() : std::to_string(number))
{
}

// The UART's registers, bits and pins. UDR, the status and control
// registers, the baud rate and the interrupts' enable bits are the
// UART's; entering the receive-complete or the data-register-empty
// interrupt leaves RXC and UDRE: they follow the data register, not the
// entry. RXC, UDRE, FE, OR and RXB8 are read-only. The receiver follows
// RXD even while it is off, so that enabling it does not take a level it
// had before for an edge.
const TIOItem<TUARTModel, TCustomUART> TUARTModel::Declared[] = {
    IO::Byte(&TUARTModel::DataAddress, &TCustomUART::UDR)
        .IsNeeded()
        .Owned(OwnBoth)
        .Reads<&TUARTModel::UDRRead>()
        .Writes<&TUARTModel::UDRWrite>(),
    IO::Word(&TUARTModel::Ubrr, &TCustomUART::UBRR).Owned(OwnWrites),
    IO::Field(&TUARTModel::UbrrHigh, &TCustomUART::UBRR8, 4).Owned(OwnWrites),
    IO::Bit(&TUARTModel::Rxc, &TCustomUART::RXC)
        .Owned(OwnBoth)
        .IsReadOnly()
        .Interrupt(&TUARTModel::RxcEnable)
        .KeptByEntryOf("RXC#"),
    IO::Bit(&TUARTModel::Txc, &TCustomUART::TXC).Owned(OwnBoth).Interrupt(&TUARTModel::TxcEnable),
    IO::Bit(&TUARTModel::Udre, &TCustomUART::UDRE)
        .Owned(OwnBoth)
        .IsReadOnly()
        .Interrupt(&TUARTModel::UdreEnable)
        .KeptByEntryOf("UDRE#"),
    IO::Bit(&TUARTModel::Fe, &TCustomUART::FE).Owned(OwnBoth).IsReadOnly(),
    IO::Bit(&TUARTModel::Or, &TCustomUART::OR).Owned(OwnBoth).IsReadOnly(),
    IO::Bit(&TUARTModel::Rxb8, &TCustomUART::RXB8).Owned(OwnBoth).IsReadOnly(),
    IO::Bit(&TUARTModel::Txb8, &TCustomUART::TXB8).Owned(OwnBoth),
    IO::Bit(&TUARTModel::Chr9, &TCustomUART::CHR9).Owned(OwnBoth),
    IO::Bit(&TUARTModel::Txen, &TCustomUART::TXEN).Owned(OwnBoth),
    IO::Bit(&TUARTModel::Rxen, &TCustomUART::RXEN).Owned(OwnBoth),
    IO::Bit(&TUARTModel::U2x, &TCustomUART::U2X).Owned(OwnBoth),
    IO::Bit(&TUARTModel::Mpcm, &TCustomUART::MPCM).Owned(OwnBoth),
    IO::Pin(&TUARTModel::RXDPin, "RXD#", TPinFound::LastByInput)
        .Claims<&TUARTModel::RXDClaimed>()
        .Watched()
        .Missing("Can not autodetect \"%\" pin"),
    IO::Pin(&TUARTModel::TXDPin, "TXD#", TPinFound::LastByOutput)
        .Drives<&TUARTModel::TXDDrive, &TUARTModel::TXDSetFromOutside>()
        .Missing("Can not autodetect \"%\" pin"),
};

void TUARTModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    TWComponents& m = machine.Model;
    // Set up again for the same chip (a new chip has new models): what
    // adds up starts again.
    StatusOwnMask = StatusOwn = 0;
    SendQueue.clear();
    LineBusy = false;
    ClearSent();
    if (!Description || !Description->Exists || !DeclareIO(machine, *this, *Description, Declared, Pins, Suffix))
        return;
    Available = true;
    StatusAddress = Rxc.Address;
    for (const TIOBitRef* b : {&Rxc, &Udre, &Fe, &Or})
        if (b->Exists() && b->Address == StatusAddress)
            StatusOwnMask = static_cast<std::uint8_t>(StatusOwnMask | b->Mask);
    if (StatusAddress >= 0 && StatusAddress != DataAddress) {
        m.SRAM.SetWriteAction(StatusAddress, TWriteAction::Bind<&TUARTModel::StatusWritten>(this));
        // The status flags are read-only: a 1 written to them clears none.
        m.SRAM.W1CMask[static_cast<std::size_t>(StatusAddress)] &= static_cast<std::uint8_t>(~StatusOwnMask);
    }
    // The line's far end is connected: RXD idles at 1.
    SetLine(true);
    Reset();
}

bool TUARTModel::RXDClaimed() const { return Rxen.Get(Machine->Model.SRAM.Data.data()); }

void TUARTModel::TXDDrive(TPinDrive& drive) const
{
    drive.Enable = Txen.Get(Machine->Model.SRAM.Data.data()) ? 1 : 0;
    // The pins take TXD of the cycle before theirs.
    drive.Level = Now >= drive.At ? ShownTXD : static_cast<std::uint8_t>(TransmitShift & 1u);
    drive.Owned = 1;
}

void TUARTModel::TXDSetFromOutside(bool level)
{
    if (Txen.Get(Machine->Model.SRAM.Data.data()))
        SetTXDLevel(level);
}

void TUARTModel::Reset()
{
    Receiving = false;
    Transmitting = false;
    ReceivePrescaler = 0;
    TransmitPrescaler = 0;
    SampleCount = 0;
    SampleSum = 0;
    ReceivedBits = 0;
    TransmittedBits = 0;
    TransmitShift = 1;
    ShownTXD = 1;
    ReceiveBuffer = 0;
    TransmitData = 0;
    if (!Machine || !Available)
        return;
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    Udre.Set(data, true);
    RXDLevel = PrevRXDLevel = RXDPinLevel();
    StatusOwn = StatusAddress >= 0 ? static_cast<std::uint8_t>(data[StatusAddress] & StatusOwnMask) : 0;
}

std::uint8_t TUARTModel::RXDPinLevel() const
{
    // Without a pin the line idles.
    if (!Pins || !Pins->Valid(RXDPin))
        return 1;
    // What is attached to a free pin sets its level at once.
    const TPinEntry& e = Pins->Entry(RXDPin);
    if (!e.State.Driven && e.External)
        return e.ExternalAnalog > TPinModel::Threshold ? 1 : 0;
    return e.State.Level;
}

std::int32_t TUARTModel::GetUBRR() const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const std::int32_t low = Ubrr.Get(data);
    const std::int32_t high = UbrrHigh.Get(data);
    return (low < 0 ? 0 : low) + (high < 0 ? 0 : 256 * high);
}

void TUARTModel::SetUBRR(std::int32_t value)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    Ubrr.Set(data, value & 0xFF);
    UbrrHigh.Set(data, (value & 0xF00) / 256);
}

bool TUARTModel::Bit(std::int32_t slot) const { return Machine && Machine->Model.GetIOBit(slot); }

void TUARTModel::SetBit(std::int32_t slot, bool value)
{
    if (!Machine)
        return;
    Machine->Model.SetIOBit(slot, value ? 1 : 0);
    if (StatusAddress >= 0)
        StatusOwn = static_cast<std::uint8_t>(Machine->Model.SRAM.Data[static_cast<std::size_t>(StatusAddress)] &
                                              StatusOwnMask);
}

void TUARTModel::SetTXDLevel(bool level)
{
    TransmitShift = (TransmitShift & ~1u) | (level ? 1u : 0u);
    ShownTXD = level ? 1 : 0;
}

void TUARTModel::StatusWritten(std::uint8_t)
{
    std::uint8_t& s = Machine->Model.SRAM.Data[static_cast<std::size_t>(StatusAddress)];
    s = static_cast<std::uint8_t>((s & ~StatusOwnMask) | StatusOwn);
}

std::uint8_t TUARTModel::UDRRead()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    Rxc.Set(data, false);
    Or.Set(data, false);
    if (StatusAddress >= 0)
        StatusOwn = static_cast<std::uint8_t>(data[StatusAddress] & StatusOwnMask);
    return ReceiveBuffer;
}

void TUARTModel::UDRWrite(std::uint8_t value)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    TickAt = Machine->CPU.CycleCounter;
    data[DataAddress] = value;
    TransmitData = value;
    if (!Txen.Get(data))
        return;
    if (Transmitting)
        Udre.Set(data, false);
    else
        StartTransmit(data);
    if (StatusAddress >= 0)
        StatusOwn = static_cast<std::uint8_t>(data[StatusAddress] & StatusOwnMask);
}

void TUARTModel::StartTransmit(std::uint8_t* data)
{
    FrameData = TransmitData;
    // CHR9 as it stands now: an idle UART does not follow it every cycle.
    NineBits = Chr9.Get(data);
    TransmitShift = std::uint32_t{TransmitData} * 2u;
    if (NineBits)
        TransmitShift += (Txb8.Get(data) ? 512u : 0u) + 1024u;
    else
        TransmitShift += 512u;
    TransmittedBits = 0;
    Transmitting = true;
    TransmitPrescaler = 0;
    Udre.Set(data, true);
    TXDMoved();
}

void TUARTModel::TXDMoved()
{
    // The UART comes after the pins in a cycle: they see TXD at the next.
    if (Pins && Pins->Watched(TXDPin))
        Pins->OutputChanged(TXDPin, TickAt + 1);
}

void TUARTModel::Transmit(std::uint8_t* data)
{
    if (++TransmitPrescaler < static_cast<std::uint32_t>(GetUBRR() + 1) * SamplesPerBit)
        return;
    TransmitPrescaler = 0;
    if (TransmittedBits + 1 < FrameBits(NineBits)) {
        const std::uint32_t was = TransmitShift & 1u;
        TransmitShift >>= 1;
        ++TransmittedBits;
        if ((TransmitShift & 1u) != was)
            TXDMoved();
        return;
    }
    // The stop bit has been on the line for a whole bit time.
    Transmitting = false;
    SentBytes.push_back(FrameData);
    if (SentBytes.size() > MaxSent)
        SentBytes.pop_front();
    ++SentTotal;
    if (!Udre.Get(data))
        StartTransmit(data);
    else
        Txc.Set(data, true);
}

void TUARTModel::Receive(std::uint8_t* data)
{
    RXDLevel = RXDPinLevel();
    if (!Receiving) {
        ReceivePrescaler = 0;
        SampleCount = 0;
        ReceivedBits = 0;
        SampleSum = 0;
        // A falling edge starts a frame; its start bit is sampled like
        // any other bit.
        if (Rxen.Get(data))
            Receiving = PrevRXDLevel == 1 && RXDLevel == 0;
        return;
    }
    if (++ReceivePrescaler < static_cast<std::uint32_t>(GetUBRR() + 1))
        return;
    ReceivePrescaler = 0;
    const std::uint32_t half = SamplesPerBit / 2;
    if (SampleCount + 1 >= half && SampleCount <= half + 1)
        SampleSum = static_cast<std::uint8_t>(SampleSum + RXDLevel);
    // A start bit whose three middle samples are mostly 1 was a spike on
    // the line: the receiver drops it at its third sample and waits for
    // the next falling edge from the cycle after.
    if (ReceivedBits == 0 && SampleCount == half + 1 && SampleSum >= 2) {
        Receiving = false;
        ReceivePrescaler = 0;
        SampleCount = 0;
        SampleSum = 0;
        return;
    }
    // The stop bit ends the frame once its three samples are taken, so
    // that the next start bit may follow it right away.
    const bool stopBit = ReceivedBits + 1 >= FrameBits(NineBits);
    if (++SampleCount < (stopBit ? half + 2 : SamplesPerBit))
        return;
    SampleCount = 0;
    // The majority of the three samples decides the bit.
    ReceiveShift = (ReceiveShift >> 1) + (SampleSum >= 2 ? StopMask(NineBits) : 0u);
    SampleSum = 0;
    if (++ReceivedBits < FrameBits(NineBits))
        return;
    Receiving = false;
    ReceivePrescaler = 0;
    SampleCount = 0;
    ReceivedBits = 0;
    // In multi-processor mode only address frames come in: those whose
    // bit after the eighth data bit is 1 (the ninth data bit with 9-bit
    // characters, the stop bit with 8-bit ones). A data frame leaves UDR,
    // RXC, FE, OR and RXB8 as they were.
    if (Mpcm.Get(data) && (ReceiveShift & 512u) == 0)
        return;
    // A frame completed while the last one is unread overruns; UDR then
    // gives the new byte.
    if (Rxc.Get(data))
        Or.Set(data, true);
    Rxc.Set(data, true);
    if (NineBits)
        Rxb8.Set(data, (ReceiveShift & 512u) != 0);
    Fe.Set(data, (ReceiveShift & StopMask(NineBits)) == 0);
    ReceiveBuffer = static_cast<std::uint8_t>((ReceiveShift >> 1) & 0xFFu);
    data[DataAddress] = ReceiveBuffer;
}

// ---------------------------------------------------------------- in one go

std::int64_t TUARTModel::NextExactTick() const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const std::uint8_t line = RXDPinLevel();
    // The pins take TXD a cycle late.
    if (ShownTXD != (TransmitShift & 1u))
        return Now + 1;
    if (Off(data))
        return RXDLevel != line || PrevRXDLevel != line ? Now + 1 : Never;
    // A level on RXD the last tick did not read may start a frame or
    // decide a sample.
    if (line != RXDLevel || PrevRXDLevel != RXDLevel)
        return Now + 1;
    // What the next tick takes from the registers.
    const bool nineBits = Chr9.Get(data);
    const std::uint32_t samplesPerBit = U2x.Get(data) ? 8 : 16;
    if (nineBits != NineBits || samplesPerBit != SamplesPerBit)
        return Now + 1;
    const std::int64_t divider = GetUBRR() + 1;
    const std::int64_t bitTicks = divider * samplesPerBit;
    std::int64_t exact = Never;
    if (Transmitting) {
        if (TransmitPrescaler >= bitTicks)
            return Now + 1;
        exact = std::min<std::int64_t>(exact, Now + bitTicks - TransmitPrescaler);
    }
    if (LineBusy) {
        if (LinePrescaler >= bitTicks)
            return Now + 1;
        exact = std::min<std::int64_t>(exact, Now + bitTicks - LinePrescaler);
    } else if (!SendQueue.empty() && Rxen.Get(data)) {
        return Now + 1; // the next frame starts on RXD
    }
    if (Receiving) {
        if (ReceivePrescaler >= divider)
            return Now + 1;
        // The sample ticks that add to the sum or end a bit.
        const std::uint32_t half = samplesPerBit / 2;
        const std::uint32_t limit = ReceivedBits + 1 >= FrameBits(nineBits) ? half + 2 : samplesPerBit;
        std::int64_t k = 0;
        for (std::uint32_t c = SampleCount; c + 1 < limit && !(c + 1 >= half && c <= half + 1); ++c)
            ++k;
        exact = std::min<std::int64_t>(exact, Now + (divider - ReceivePrescaler) + k * divider);
    } else if (ReceivePrescaler || SampleCount || ReceivedBits || SampleSum) {
        return Now + 1;
    }
    return exact;
}

void TUARTModel::AdvanceTo(std::int64_t cycle)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick();
        const std::int64_t last = std::min(exact - 1, cycle);
        if (last > Now && !Off(data)) {
            // Cycles that only count: the bit times, the far end's, the
            // receiver's prescaler and the samples outside a bit's middle.
            const std::int64_t n = last - Now;
            if (Transmitting)
                TransmitPrescaler += static_cast<std::uint32_t>(n);
            if (LineBusy)
                LinePrescaler += static_cast<std::uint32_t>(n);
            if (Receiving) {
                const std::int64_t divider = GetUBRR() + 1;
                const std::int64_t first = divider - ReceivePrescaler;
                if (n < first) {
                    ReceivePrescaler += static_cast<std::uint32_t>(n);
                } else {
                    SampleCount += static_cast<std::uint32_t>(1 + (n - first) / divider);
                    ReceivePrescaler = static_cast<std::uint32_t>((n - first) % divider);
                }
            }
        }
        if (last > Now) {
            ShownTXD = static_cast<std::uint8_t>(TransmitShift & 1u);
            Now = last;
        }
        if (Now < cycle) {
            // The tick's cycle is done before it runs: a pin it moves may
            // bring its watchers up, this model among them, within it.
            TickAt = ++Now;
            Tick();
        }
    }
    if (StatusAddress >= 0)
        StatusOwn = static_cast<std::uint8_t>(data[StatusAddress] & StatusOwnMask);
}

std::int64_t TUARTModel::NextEvent()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    // The flags that may interrupt, TXD and the far end's RXD where another
    // model watches them.
    if (RxcEnable.Get(data) || TxcEnable.Get(data) || UdreEnable.Get(data) ||
        (Pins && (Pins->Watched(TXDPin, this) || ((LineBusy || !SendQueue.empty()) && Pins->Watched(RXDPin, this)))))
        return NextExactTick();
    return Never;
}

bool TUARTModel::WatchesPin(std::int32_t pin) const { return Available && pin >= 0 && pin == RXDPin; }

void TUARTModel::Resume()
{
    // The window may have written the status register.
    if (Available && StatusAddress >= 0)
        StatusOwn = static_cast<std::uint8_t>(Machine->Model.SRAM.Data[static_cast<std::size_t>(StatusAddress)] &
                                              StatusOwnMask);
}

void TUARTModel::Tick()
{
    ShownTXD = static_cast<std::uint8_t>(TransmitShift & 1u);
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (Off(data)) {
        // Off: only the line's level is followed, so that enabling the
        // receiver does not take a level it had before for an edge.
        RXDLevel = PrevRXDLevel = RXDPinLevel();
        if (StatusAddress >= 0)
            StatusOwn = static_cast<std::uint8_t>(data[StatusAddress] & StatusOwnMask);
        return;
    }
    NineBits = Chr9.Get(data);
    SamplesPerBit = U2x.Get(data) ? 8 : 16;
    if (Transmitting)
        Transmit(data);
    if (LineBusy || !SendQueue.empty())
        DriveLine();
    Receive(data);
    PrevRXDLevel = RXDLevel;
    if (StatusAddress >= 0)
        StatusOwn = static_cast<std::uint8_t>(data[StatusAddress] & StatusOwnMask);
}

// ---------------------------------------------------------------- the far end

void TUARTModel::Send(const std::string& bytes)
{
    for (const char c : bytes)
        SendQueue.push_back(static_cast<std::uint8_t>(c));
}

void TUARTModel::ClearSent()
{
    SentBytes.clear();
    SentTotal = 0;
}

void TUARTModel::SetLine(bool level)
{
    // A pin the chip drives is not the line's to set.
    LineLevel = level ? 1 : 0;
    if (!Pins || !Pins->Valid(RXDPin) || Pins->Entry(RXDPin).State.Driven)
        return;
    const TPinEntry& e = Pins->Entry(RXDPin);
    if (!e.External || (e.ExternalAnalog > TPinModel::Threshold) != level)
        Pins->SetExternalLevel(RXDPin, level, TickAt + 1);
}

void TUARTModel::DriveLine()
{
    if (!LineBusy) {
        // A byte waits until the chip listens, as if the line had flow
        // control: none is lost to a receiver not yet enabled.
        if (!Rxen.Get(Machine->Model.SRAM.Data.data()))
            return;
        LineShift = std::uint32_t{SendQueue.front()} * 2u + StopMask(NineBits);
        SendQueue.pop_front();
        LineBusy = true;
        LineBits = 0;
        LinePrescaler = 0;
        SetLine(false);
        return;
    }
    if (++LinePrescaler < static_cast<std::uint32_t>(GetUBRR() + 1) * SamplesPerBit)
        return;
    LinePrescaler = 0;
    if (++LineBits >= FrameBits(NineBits)) {
        LineBusy = false;
        SetLine(true);
        return;
    }
    LineShift >>= 1;
    SetLine((LineShift & 1u) != 0);
}

void TUARTModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    (void)chip;
    // UART, UART0, UART1: their descriptions by number.
    Description = nullptr;
    if (periphery && Number >= -1 && Number <= 1) {
        const TCustomUART* const uarts[] = {&periphery->UART, &periphery->UART0, &periphery->UART1};
        Description = uarts[Number + 1];
    }
    Pins = models.Find<TPinModel>();
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{26}, "UARTForm", "UART", {"", 26, TMenuRule::HiddenUnless},
        {26, 615, 240, 320, 260, false, false}, {26, 18, 26, NotInOrder}, NthModel<TUARTModel, 0>},
    {TDebugWindow{27}, "UART0Form", "UART0", {"UARTs", 27, TMenuRule::SubMenuFollows},
        {28, 615, 240, 320, 260, false, false}, {27, 19, 27, NotInOrder}, NthModel<TUARTModel, 1>},
    {TDebugWindow{28}, "UART1Form", "UART1", {"UARTs", 28, TMenuRule::SubMenuFollows},
        {29, 615, 475, 320, 260, false, false}, {28, 20, 28, NotInOrder}, NthModel<TUARTModel, 2>},
};

constexpr TModelKind UARTModelKind{MakeModels<TUARTModel, -1, 0, 1>, KindWindows};
