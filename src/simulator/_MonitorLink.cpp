#include "simulator/_MonitorLink.h"

#include <cstdio>
#include <utility>

namespace {
constexpr std::uint8_t Idle = 0xFF;       // every line high: RESET released, no strobe
constexpr std::uint8_t ResetLevel = 0xFE; // RESET low
constexpr std::uint8_t OfferOne = 0xFB;   // strobe low, data bit 1
constexpr std::uint8_t OfferZero = 0xF9;  // strobe low, data bit 0
constexpr std::uint8_t CableOutputs = 0x07;
constexpr std::uint8_t Handshake = 0x80;
constexpr std::uint8_t ChipBit = 0x40;
} // namespace

const std::int16_t TMonitorLink::FrameMap[FrameSize] = {
    0x1D, 0x1C, 0x3C, 0x3D, 0x3F, 0x3E, 0x23, 0x22, 0x38, 0x37,
    0x2A, 0x2D, 0x41, 0x5F, 0x1B, -1, -1, 0x1F, 0x1E, 0x1A,
};

TMonitorLink::TMonitorLink(TWComponents& model, TProcessorState& processor, IUserServices& ui,
    const TAVRMessages& msgs)
    : Model(model), Processor(processor), UI(ui), Messages(msgs)
{
}

std::string TMonitorLink::Hex4(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "#h%04X", static_cast<unsigned>(value));
    return text;
}

// ---------------------------------------------------------------------------
// Building a job

void TMonitorLink::NewOperation()
{
    Abort();
    ++Epoch;
}

void TMonitorLink::Abort()
{
    Job.clear();
    Phase = TBitPhase::Idle;
    CheckWrite = false;
    CheckStop = false;
}

void TMonitorLink::ResetChip()
{
    TStep low;
    low.Kind = TStep::Pulse;
    low.Value = ResetLevel;
    low.Count = ResetWrites;
    Job.push_back(low);
    TStep high;
    high.Kind = TStep::Pulse;
    high.Value = Idle;
    high.Count = ReleaseWrites;
    Job.push_back(high);
}

void TMonitorLink::ExchangeByte(std::uint8_t byte, std::function<void(std::uint8_t)> received)
{
    TStep s;
    s.Kind = TStep::Byte;
    s.Value = byte;
    s.Bits = 8;
    s.Received = std::move(received);
    Job.push_back(std::move(s));
}

void TMonitorLink::WaitForStop()
{
    Then([this] {
        Shift = 0;
        EchoBit = 0;
    });
    TStep s;
    s.Kind = TStep::Sync;
    Job.push_back(s);
    // The previous stop number goes out; it is read when the step starts,
    // after anything queued before has run.
    Then([this] {
        TStep b;
        b.Kind = TStep::Byte;
        b.Value = Model.StopIndex;
        b.Bits = 8;
        b.Received = [this](std::uint8_t stop) {
            Model.StopIndex = stop;
            CheckStop = true;
        };
        Job.push_front(std::move(b));
    });
}

void TMonitorLink::Block(bool eeprom, bool fill)
{
    TStep s;
    s.Kind = TStep::Block;
    s.EEPROM = eeprom;
    s.Fill = fill;
    s.Count = static_cast<std::uint32_t>(eeprom ? Model.EEPROM.Data.size() : Model.SRAM.Data.size());
    if (s.Count > 0)
        Job.push_back(std::move(s));
}

void TMonitorLink::ReadChipState()
{
    Then([this] { StateError = false; });
    Block(false, false);
    Block(true, true);
    Then([this] { FinishRead(); });
}

void TMonitorLink::Then(std::function<void()> step)
{
    TStep s;
    s.Kind = TStep::Call;
    s.Run = std::move(step);
    Job.push_back(std::move(s));
}

// ---------------------------------------------------------------------------
// The chip state

std::uint32_t TMonitorLink::SP() const
{
    const std::vector<std::uint8_t>& d = Model.SRAM.Data;
    if (d.size() <= SPH)
        return 0;
    return static_cast<std::uint32_t>(d[SPL] + 256 * d[SPH]);
}

void TMonitorLink::SetSP(std::uint32_t sp)
{
    if (Model.SRAM.Data.size() <= SPH)
        return;
    Data(SPL) = static_cast<std::uint8_t>(sp & 0xFF);
    Data(SPH) = static_cast<std::uint8_t>((sp >> 8) & 0xFF);
}

void TMonitorLink::FinishRead()
{
    const std::uint32_t size = static_cast<std::uint32_t>(Model.SRAM.Data.size());
    std::uint32_t sp = SP();
    const bool checkWrite = std::exchange(CheckWrite, false);
    const bool checkStop = std::exchange(CheckStop, false);
    try {
        if (checkStop && !Model.StopTable[Model.StopIndex].PageLink)
            throw EAVRMessage(UI, Messages.Extra(axMonitorUnknownStop) + std::to_string(Model.StopIndex) +
                                      Messages.Extra(axMonitorUnknownStopTail));
        if (const std::int64_t a = checkWrite ? WriteDifference() : -1; a >= 0)
            throw EAVRMessage(UI, Messages.Extra(axMonitorWriteDiffers) +
                                      (a >= DataAddresses ? "EEPROM " + Hex4(static_cast<std::uint32_t>(a - DataAddresses))
                                                          : Hex4(static_cast<std::uint32_t>(a))));
        if (static_cast<std::int64_t>(sp) <= Processor.StackLimit)
            throw EAVRMessage(UI, Messages[avStackPointer] + Hex4(sp) + Messages[avBelowStackLimit] +
                                      Hex4(static_cast<std::uint32_t>(Processor.StackLimit)));
        if (sp >= size)
            throw EAVRMessage(UI, Messages[avStackPointer] + Hex4(sp) + Messages[avOutOfSRAM] + Hex4(size));
    } catch (const EAVRMessage&) {
        StateError = true;
    }
    if (FrameInside(sp, size)) {
        for (int i = 0; i < FrameSize; ++i)
            if (FrameMap[i] >= 0 && static_cast<std::uint32_t>(FrameMap[i]) < size)
                Data(static_cast<std::uint32_t>(FrameMap[i])) = Data(sp + 1 + static_cast<std::uint32_t>(i));
        sp += FrameSize;
        SetSP(sp);
        ReadSPValue = sp;
    } else {
        ReadSPValue = -1;
    }
}

std::int64_t TMonitorLink::WriteDifference() const
{
    const std::vector<std::uint8_t>& data = Model.SRAM.Data;
    const std::vector<std::uint8_t>& eeprom = Model.EEPROM.Data;
    if (data.size() != WrittenData.size() || eeprom.size() != WrittenEEPROM.size())
        return -1;
    // The registers the monitor leaves alone (r26 to r31, its own) and the
    // I/O registers, which the chip changes by itself, are not compared;
    // nor are the two bytes below the frame, where the monitor's calls
    // leave their return address.
    constexpr std::uint32_t FirstKept = 0x1A, SRAMStart = 0x60;
    for (std::uint32_t a = 0; a < data.size(); ++a) {
        if (a == FirstKept)
            a = SRAMStart;
        if (a >= data.size())
            break;
        if (a + 1 == WrittenFrame || a == WrittenFrame)
            continue;
        if (data[a] != WrittenData[a])
            return a;
    }
    for (std::uint32_t a = 0; a < eeprom.size(); ++a)
        if (eeprom[a] != WrittenEEPROM[a])
            return DataAddresses + a;
    return -1;
}

bool TMonitorLink::WriteChipState()
{
    const std::uint32_t size = static_cast<std::uint32_t>(Model.SRAM.Data.size());
    const std::uint32_t sp = SP();
    if (sp < static_cast<std::uint32_t>(FrameSize) || !FrameInside(sp - FrameSize, size)) {
        // The frame is never written outside the data space.
        try {
            throw EAVRMessage(UI, Messages[avStackPointer] + Hex4(sp) + Messages.Extra(axMonitorNoFrameRoom) + Hex4(size));
        } catch (const EAVRMessage&) {
        }
        if (ReadSPValue >= 0)
            SetSP(static_cast<std::uint32_t>(ReadSPValue));
        return false;
    }
    const std::uint32_t frame = sp - FrameSize; // the stack pointer the monitor gets back
    if (ReadSPValue >= 0 && static_cast<std::int64_t>(sp) != ReadSPValue) {
        // The stack pointer was edited: the return address goes along, so
        // the monitor still returns into the program where it stopped.
        const std::uint32_t old = static_cast<std::uint32_t>(ReadSPValue) - FrameSize;
        const std::uint8_t first = Data(old + 16);
        const std::uint8_t second = Data(old + 17);
        Data(frame + 16) = first;
        Data(frame + 17) = second;
    }
    for (int i = 0; i < FrameSize; ++i)
        if (FrameMap[i] >= 0 && static_cast<std::uint32_t>(FrameMap[i]) < size)
            Data(frame + 1 + static_cast<std::uint32_t>(i)) = Data(static_cast<std::uint32_t>(FrameMap[i]));
    SetSP(frame);
    WrittenData = Model.SRAM.Data;
    WrittenEEPROM = Model.EEPROM.Data;
    WrittenFrame = frame;
    CheckWrite = true;
    ExchangeByte(WriteCommand);
    Block(false, false);
    Block(true, false);
    return true;
}

// ---------------------------------------------------------------------------
// The wire

void TMonitorLink::Write(std::uint8_t level)
{
    ++Accesses;
    Port->writeData(InvertedSignals ? static_cast<std::uint8_t>(level ^ CableOutputs) : level);
}

std::uint8_t TMonitorLink::ReadStatus()
{
    ++Accesses;
    const std::uint8_t s = Port->readStatus();
    return InvertedSignals ? static_cast<std::uint8_t>(s ^ ChipBit) : s;
}

bool TMonitorLink::ExchangeBit(std::uint8_t out, std::uint8_t& bit)
{
    if (Phase == TBitPhase::Idle)
        Phase = TBitPhase::Offered;
    if (Phase == TBitPhase::Offered) {
        Write(out ? OfferOne : OfferZero);
        const std::uint8_t s = ReadStatus();
        if (s & Handshake) {
            PendingBit = (s & ChipBit) ? 1 : 0;
            Phase = TBitPhase::Released;
        }
        return false;
    }
    Write(Idle);
    if (ReadStatus() & Handshake)
        return false;
    Phase = TBitPhase::Idle;
    bit = PendingBit;
    return true;
}

bool TMonitorLink::Poll(std::uint64_t budget)
{
    if (!Port) {
        Job.clear();
        return false;
    }
    while (budget > 0 && !Job.empty()) {
        TStep& s = Job.front();
        switch (s.Kind) {
        case TStep::Call: {
            std::function<void()> run = std::move(s.Run);
            Job.pop_front();
            // The step may start a new operation; the loop goes on with it.
            if (run)
                run();
            break;
        }
        case TStep::Pulse:
            while (budget > 0 && s.Count > 0) {
                Write(s.Value);
                --s.Count;
                --budget;
            }
            if (s.Count == 0)
                Job.pop_front();
            break;
        case TStep::Byte: {
            --budget;
            std::uint8_t bit = 0;
            if (!ExchangeBit(static_cast<std::uint8_t>(s.Value >> 7), bit))
                break;
            s.Value = static_cast<std::uint8_t>(s.Value << 1 | bit);
            if (--s.Bits > 0)
                break;
            std::function<void(std::uint8_t)> received = std::move(s.Received);
            const std::uint8_t value = s.Value;
            Job.pop_front();
            if (received)
                received(value);
            break;
        }
        case TStep::Sync: {
            --budget;
            std::uint8_t bit = 0;
            if (!ExchangeBit(EchoBit, bit))
                break;
            EchoBit = bit;
            Shift = Shift << 1 | bit;
            if (Shift == SyncWord)
                Job.pop_front();
            break;
        }
        case TStep::Block: {
            --budget;
            std::vector<std::uint8_t>& memory = s.EEPROM ? Model.EEPROM.Data : Model.SRAM.Data;
            if (s.Count > memory.size()) {
                // The memory shrank under the job (a chip change): nothing
                // is stored outside it.
                Job.clear();
                break;
            }
            const std::uint32_t address = s.Count - 1;
            if (s.Bits == 0) {
                s.Value = s.Fill ? EEPROMFill : memory[address];
                s.Bits = 8;
            }
            std::uint8_t bit = 0;
            if (!ExchangeBit(static_cast<std::uint8_t>(s.Value >> 7), bit))
                break;
            s.Value = static_cast<std::uint8_t>(s.Value << 1 | bit);
            if (--s.Bits > 0)
                break;
            memory[address] = s.Value;
            if (--s.Count == 0)
                Job.pop_front();
            break;
        }
        }
    }
    return !Job.empty();
}
