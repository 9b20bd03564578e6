#include "programmer/SerialProgrammingChip.h"

#include <algorithm>

namespace {
constexpr std::uint8_t ResetBit = 0x01;
constexpr std::uint8_t MosiBit = 0x02;
constexpr std::uint8_t SckBit = 0x04;
constexpr std::uint8_t MisoBit = 0x40;

// Character i (0 to 38) of a pattern and the bit it stands for: byte 0 to
// 3 and bit 7 to 0, or -1 for a separator.
bool PatternBit(std::size_t i, int& byte, int& bit)
{
    if ((i + 1) % 5 == 0)
        return false;
    std::size_t inByte = i % 10; // 0-3, 5-8
    byte = static_cast<int>(i / 10);
    bit = 7 - static_cast<int>(inByte < 4 ? inByte : inByte - 1);
    return true;
}
} // namespace

TSerialProgrammingChip::TSerialProgrammingChip(const TChipDescription& d)
    : Flash(d.Sizes.ProgramSize, 0xFFFF), EEPROM(d.Sizes.EEPROMSize, 0xFF), Delays(ProgrammingDelaysOf(d)), Bits(d.Bits)
{
    SetWriteTimes(0);
    Signature = {0x1E, static_cast<std::uint8_t>(d.ChipCode), static_cast<std::uint8_t>(d.ChipCode >> 8)};
    PageWords = d.ProgrammerMode == 1 ? 128 : d.ProgrammerMode == 2 ? 64 : 0;
    PageBuffer.assign(static_cast<std::size_t>(PageWords), 0xFFFF);
    EchoesEnable = EchoesProgrammingEnable(d);
    // The AT90S4414/8515 and AT90S2333/4433 sheets: in lock mode 3 the
    // signature bytes can not be read in serial programming.
    SignatureLocked = d.ChipCode == 0x0192 || d.ChipCode == 0x0193 || d.ChipCode == 0x0591 || d.ChipCode == 0x0392;
    for (const auto* list : {&Bits.LockBits, &Bits.FuseBits})
        for (const TChipBit& b : *list) {
            Cells[b.Code[0]] = 1;
            SymbolOf[b.Name] = b.Code[0];
            if (list == &Bits.LockBits)
                LockSymbols.insert(b.Code[0]);
            else
                FuseSymbols.insert(b.Code[0]);
        }
    SetCell("SPIEN", 0);
    PowerCycle();
}

void TSerialProgrammingChip::SetWriteTimes(double position)
{
    auto at = [position](const TWriteDelay& d) {
        return static_cast<std::uint32_t>(d.Min + position * (static_cast<double>(d.Max) - d.Min) + 0.5);
    };
    Times.FlashWrite = at(Delays.Flash);
    Times.EEPROMWrite = at(Delays.EEPROM);
    Times.ChipErase = Delays.ChipErase;
    Times.LockWrite = at(Delays.Lock);
    Times.FuseWrite = Delays.Fuse.Max > 0 ? at(Delays.Fuse) : Times.LockWrite;
}

void TSerialProgrammingChip::PowerCycle()
{
    PowerUpCells.clear();
    for (char c : FuseSymbols)
        PowerUpCells[c] = Cells[c];
}

int TSerialProgrammingChip::ReadCell(char symbol) const
{
    if (Delays.PowerOffAfterFuseWrite)
        if (auto p = PowerUpCells.find(symbol); p != PowerUpCells.end())
            return p->second;
    auto c = Cells.find(symbol);
    return c == Cells.end() ? 1 : c->second;
}

bool TSerialProgrammingChip::MemoryLocked() const
{
    auto s = SymbolOf.find("LockBit1");
    return s != SymbolOf.end() && Cells.at(s->second) == 0;
}

bool TSerialProgrammingChip::ReadLocked() const
{
    auto s = SymbolOf.find("LockBit2");
    return MemoryLocked() && s != SymbolOf.end() && Cells.at(s->second) == 0;
}

void TSerialProgrammingChip::SetNoise(double rate, std::uint32_t seed)
{
    NoiseRate = rate;
    Noise.seed(seed);
    if (rate > 0) {
        NoiseGap = std::geometric_distribution<std::uint64_t>(1.0 / std::max(rate, 1.0));
        NextNoise = NoiseGap(Noise);
    }
}

std::uint8_t TSerialProgrammingChip::Disturbed(std::uint8_t data)
{
    if (NoiseRate <= 0)
        return data;
    if (NextNoise > 0) {
        --NextNoise;
        return data;
    }
    NextNoise = NoiseGap(Noise);
    ++NoiseHits;
    return static_cast<std::uint8_t>(data ^ ((Noise() & 1) ? MosiBit : SckBit));
}

bool TSerialProgrammingChip::GlitchAt(int bitCount) const
{
    for (const TLineFault& f : LineFaults)
        if (f.Line == TLineFault::SCK && f.Instruction == Instructions && f.Byte == bitCount / 8 && f.Bit == 7 - bitCount % 8)
            return true;
    return false;
}

int TSerialProgrammingChip::CellOf(const std::string& bitName) const
{
    auto s = SymbolOf.find(bitName);
    return s == SymbolOf.end() ? -1 : Cells.at(s->second);
}

void TSerialProgrammingChip::SetCell(const std::string& bitName, int value)
{
    auto s = SymbolOf.find(bitName);
    if (s == SymbolOf.end())
        return;
    Cells[s->second] = value;
    // The chip as it was before it was powered up.
    if (PowerUpCells.count(s->second))
        PowerUpCells[s->second] = value;
}

void TSerialProgrammingChip::StartWrite(std::uint64_t now, std::uint32_t time, TPending pending)
{
    WriteStart = now;
    BusyUntil = NeverReadyFault ? NeverReady : now + time;
    Pending = std::move(pending);
}

void TSerialProgrammingChip::Commit()
{
    TPending p = std::move(Pending);
    Pending = {};
    switch (p.Kind) {
    case TPending::None:
        break;
    case TPending::Erase:
        std::fill(Flash.begin(), Flash.end(), 0xFFFF);
        std::fill(EEPROM.begin(), EEPROM.end(), 0xFF);
        for (const TChipBit& b : Bits.LockBits)
            Cells[b.Code[0]] = 1;
        break;
    case TPending::FlashByte:
        Flash[p.Address] &= p.Mask;
        break;
    case TPending::Page:
        for (std::size_t i = 0; i < p.Words.size() && p.Address + i < Flash.size(); ++i)
            if (!StuckFlashWords.count(static_cast<std::uint32_t>(p.Address + i)))
                Flash[p.Address + i] &= p.Words[i];
        break;
    case TPending::EEPROMByte:
        EEPROM[p.Address] = p.Value;
        break;
    case TPending::Cells:
        for (const auto& [symbol, value] : p.CellValues)
            Cells[symbol] = value;
        break;
    }
}

std::uint8_t TSerialProgrammingChip::BusyValue(const TWriteDelay& delay, std::uint64_t now) const
{
    // The first value while the cell is erased (the first half of the
    // write), the second after.
    if (BusyUntil == NeverReady || now - WriteStart < (BusyUntil - WriteStart) / 2)
        return delay.Busy[0];
    return delay.Busy[1];
}

void TSerialProgrammingChip::SetLines(std::uint8_t level, std::uint64_t now)
{
    Settle(now);
    const std::uint8_t data = Disturbed(level);
    const bool reset = (data & ResetBit) == 0;
    const bool clock = (data & SckBit) != 0;
    Mosi = (data & MosiBit) != 0;
    if (!Seen || reset != Reset)
        ResetChanged(reset, now);
    if (!SerialActive(now)) {
        Clock = clock;
        return;
    }
    if (!WasActive) {
        WasActive = true;
        ++Entries;
        BitCount = BitSlip % 32;
        Out = NextOut = 0;
    }
    if (clock && !Clock) {
        bool mosi = Mosi;
        for (const TLineFault& f : LineFaults)
            if (f.Line == TLineFault::MOSI && f.Instruction == Instructions && f.Byte == BitCount / 8 && f.Bit == 7 - BitCount % 8)
                mosi = !mosi;
        // A glitch on SCK: the bit is taken twice.
        for (int take = GlitchAt(BitCount) ? 2 : 1; take > 0; --take) {
            In = static_cast<std::uint8_t>((In << 1) | (mosi ? 1 : 0));
            ++BitCount;
            if (BitCount % 8 == 0)
                ByteReceived(In, now);
            BitCount %= 32;
        }
    } else if (!clock && Clock && BitCount % 8 == 0) {
        Out = NextOut;
    }
    Clock = clock;
}

void TSerialProgrammingChip::ResetChanged(bool reset, std::uint64_t now)
{
    if (reset) {
        ResetLowSince = now;
        WasActive = false;
        // The fuses are read at reset: an unprogrammed SPIEN or a
        // programmed RSTDISBL leaves the chip out of reach of serial
        // programming.
        auto fuse = [&](const char* name) {
            auto symbol = SymbolOf.find(name);
            return symbol == SymbolOf.end() ? -1 : ReadCell(symbol->second);
        };
        Blocked = fuse("SPIEN") == 1 || fuse("RSTDISBL") == 0;
    } else if (Seen) {
        ++Resets;
        // RESET high ends a write that is not done.
        if (Pending.Kind != TPending::None) {
            ++AbortedWrites;
            Pending = {};
            BusyUntil = 0;
        }
    }
    Reset = reset;
    Running = !reset;
    Enabled = false;
    Seen = true;
}

std::uint8_t TSerialProgrammingChip::Status(std::uint64_t now)
{
    Settle(now);
    bool miso = true; // the port's input reads high when nothing drives it
    if (SerialActive(now) && WasActive)
        miso = ((Out >> (7 - BitCount % 8)) & 1) != 0;
    return miso ? MisoBit : 0;
}

bool TSerialProgrammingChip::Matches(const std::string& pattern, const std::array<std::uint8_t, 4>& bytes, int byteCount)
{
    for (std::size_t i = 0; i < pattern.size() && i < 39; ++i) {
        int byte = 0, bit = 0;
        if (!PatternBit(i, byte, bit) || byte >= byteCount)
            continue;
        const char c = pattern[i];
        if ((c == '0' || c == '1') && ((bytes[static_cast<std::size_t>(byte)] >> bit) & 1) != (c == '1' ? 1 : 0))
            return false;
    }
    return true;
}

std::uint8_t TSerialProgrammingChip::ReadReply(std::uint64_t now) const
{
    const std::uint8_t op = Bytes[0];
    const std::uint32_t a = static_cast<std::uint32_t>(Bytes[1]) << 8 | Bytes[2];
    if (!Enabled)
        return 0;
    // Lock mode 3: no contents are given out, only the address's low byte.
    if (ReadLocked() && ((op == 0x30 && SignatureLocked) || ((op == 0x20 || op == 0x28) && !Flash.empty()) ||
                            (op == 0xA0 && !EEPROM.empty())))
        return Bytes[2];
    if (op == 0x30)
        return (a & 3) < 3 ? Signature[a & 3] : 0xFF;
    if ((op == 0x20 || op == 0x28) && !Flash.empty()) {
        if (Busy(now))
            return BusyValue(Delays.Flash, now);
        const std::uint16_t w = Flash[a % Flash.size()];
        return static_cast<std::uint8_t>(op == 0x28 ? w >> 8 : w);
    }
    if (op == 0xA0 && !EEPROM.empty())
        return Busy(now) ? BusyValue(Delays.EEPROM, now) : EEPROM[a % EEPROM.size()];
    for (const std::string& pattern : Bits.ReadBits) {
        if (!Matches(pattern, Bytes, 3))
            continue;
        if (Busy(now))
            return 0xFF;
        std::uint8_t reply = 0xFF;
        for (std::size_t i = 30; i < pattern.size(); ++i) {
            int byte = 0, bit = 0;
            if (!PatternBit(i, byte, bit))
                continue;
            const char c = pattern[i];
            int value = c == '0' ? 0 : 1;
            if (Cells.count(c))
                value = ReadCell(c);
            if (value == 0)
                reply = static_cast<std::uint8_t>(reply & ~(1u << bit));
        }
        return reply;
    }
    return 0;
}

void TSerialProgrammingChip::ByteReceived(std::uint8_t byte, std::uint64_t now)
{
    const int index = (BitCount - 1) / 8; // 0 to 3
    Bytes[static_cast<std::size_t>(index)] = byte;
    NextOut = 0;
    // The chips check the first byte: only a chip in step echoes.
    if (index == 1 && EchoesEnable && Bytes[0] == 0xAC)
        NextOut = byte;
    else if (index == 2)
        NextOut = ReadReply(now);
    else if (index == 3)
        Execute(now);
}

void TSerialProgrammingChip::Execute(std::uint64_t now)
{
    ++Instructions;
    if (LogInstructions)
        Log.push_back(Bytes);
    const auto [b0, b1, b2, b3] = Bytes;
    if (b0 == 0xAC && b1 == 0x53) {
        Enabled = true;
        return;
    }
    if (!Enabled)
        return;
    const std::uint32_t a = static_cast<std::uint32_t>(b1) << 8 | b2;
    const bool erase = b0 == 0xAC && b1 == 0x80;
    const bool flash = (b0 == 0x40 || b0 == 0x48) && !Flash.empty();
    const bool page = b0 == 0x4C && PageWords > 0 && !Flash.empty();
    const bool eeprom = b0 == 0xC0 && !EEPROM.empty();
    const std::string* bits = nullptr;
    if (!erase && !flash && !page && !eeprom)
        for (const std::string& pattern : Bits.WriteBits)
            if (Matches(pattern, Bytes, 3)) {
                bits = &pattern;
                break;
            }
    if (!erase && !flash && !page && !eeprom && !bits)
        return;
    if (Busy(now)) {
        ++WritesWhileBusy;
        return;
    }
    // The memory lock: only a chip erase opens the memories again. Loading
    // a page buffer changes no memory; writing the page is refused.
    const bool bufferLoad = flash && PageWords > 0;
    if ((flash || page || eeprom) && !bufferLoad && MemoryLocked()) {
        ++LockedWrites;
        return;
    }
    TPending p;
    if (erase) {
        ++Erases;
        p.Kind = TPending::Erase;
        StartWrite(now, Times.ChipErase, std::move(p));
        return;
    }
    if (flash) {
        const bool high = b0 == 0x48;
        if (PageWords > 0) {
            std::uint16_t& w = PageBuffer[b2 & (PageWords - 1)];
            w = high ? static_cast<std::uint16_t>((w & 0x00FF) | b3 << 8) : static_cast<std::uint16_t>((w & 0xFF00) | b3);
            return;
        }
        const std::uint32_t word = a % Flash.size();
        p.Kind = TPending::FlashByte;
        p.Address = word;
        // Flash bits only go from 1 to 0 without an erase.
        if (!StuckFlashWords.count(word))
            p.Mask = high ? static_cast<std::uint16_t>(b3 << 8 | 0xFF) : static_cast<std::uint16_t>(0xFF00 | b3);
        StartWrite(now, Times.FlashWrite, std::move(p));
        return;
    }
    if (page) {
        p.Kind = TPending::Page;
        p.Address = (a & ~static_cast<std::uint32_t>(PageWords - 1)) % Flash.size();
        p.Words = PageBuffer;
        std::fill(PageBuffer.begin(), PageBuffer.end(), 0xFFFF);
        StartWrite(now, Times.FlashWrite, std::move(p));
        return;
    }
    if (eeprom) {
        const std::uint32_t at = a % EEPROM.size();
        p.Kind = TPending::EEPROMByte;
        p.Address = at;
        p.Value = StuckEEPROMBytes.count(at) ? EEPROM[at] : b3;
        StartWrite(now, Times.EEPROMWrite, std::move(p));
        return;
    }
    p.Kind = TPending::Cells;
    bool lock = false;
    for (std::size_t i = 0; i < bits->size(); ++i) {
        int byte = 0, bit = 0;
        if (!PatternBit(i, byte, bit))
            continue;
        const char symbol = (*bits)[i];
        auto cell = Cells.find(symbol);
        if (cell == Cells.end() || StuckCells)
            continue;
        // Serial programming cannot change SPIEN.
        if (auto spien = SymbolOf.find("SPIEN"); spien != SymbolOf.end() && spien->second == symbol)
            continue;
        const int value = (Bytes[static_cast<std::size_t>(byte)] >> bit) & 1;
        // A lock bit, once programmed, is cleared only by a chip erase.
        lock = lock || LockSymbols.count(symbol) != 0;
        p.CellValues.emplace_back(symbol, LockSymbols.count(symbol) ? cell->second & value : value);
    }
    StartWrite(now, lock ? Times.LockWrite : Times.FuseWrite, std::move(p));
}
