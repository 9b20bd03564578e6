#include "programmer/SerialProgrammingChip.h"

#include <algorithm>

namespace {
// Minimum wait times of the data sheets' serial programming tables, at 5 V.
const std::vector<TChipWriteTimes> Times = {
    {"AT90S1200", 4000, 4000, 20000},   {"AT90S2313", 4000, 4000, 20000},  {"AT90S2323", 9000, 9000, 18000},
    {"AT90S2333", 9000, 9000, 20000},   {"AT90S2343", 9000, 9000, 18000},  {"AT90S4414", 9000, 9000, 20000},
    {"AT90S4433", 9000, 9000, 20000},   {"AT90S4434", 9000, 9000, 20000},  {"AT90S8515", 4000, 4000, 20000},
    {"AT90S8535", 9000, 9000, 20000},   {"ATmega103", 22000, 4000, 112000}, {"ATmega161", 14000, 3400, 28000},
    {"ATmega163", 16000, 4000, 32000},  {"ATmega603", 22000, 4000, 112000}, {"ATtiny10", 9000, 9000, 20000},
    {"ATtiny11", 9000, 9000, 20000},    {"ATtiny12", 4500, 9000, 20000},   {"ATtiny15", 4100, 8200, 8200},
    {"ATtiny22", 9000, 9000, 18000},
};
const TChipWriteTimes Slow = {"", 25000, 10000, 120000};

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

const TChipWriteTimes& WriteTimesOf(const std::string& chipName)
{
    for (const auto& t : Times)
        if (chipName == t.Name)
            return t;
    return Slow;
}

const std::vector<TChipWriteTimes>& AllWriteTimes() { return Times; }

TSerialProgrammingChip::TSerialProgrammingChip(const std::string& name, const TChipDescription& d)
    : Flash(d.Sizes.ProgramSize, 0xFFFF), EEPROM(d.Sizes.EEPROMSize, 0xFF), Times(WriteTimesOf(name)), Bits(d.Bits)
{
    Signature = {0x1E, static_cast<std::uint8_t>(d.ChipCode), static_cast<std::uint8_t>(d.ChipCode >> 8)};
    PageWords = d.ProgrammerMode == 1 ? 128 : d.ProgrammerMode == 2 ? 64 : 0;
    PageBuffer.assign(static_cast<std::size_t>(PageWords), 0xFFFF);
    EchoesEnable = name != "AT90S1200";
    for (const auto* list : {&Bits.LockBits, &Bits.FuseBits})
        for (const TChipBit& b : *list) {
            Cells[b.Code[0]] = 1;
            SymbolOf[b.Name] = b.Code[0];
            if (list == &Bits.LockBits)
                LockSymbols.insert(b.Code[0]);
        }
    SetCell("SPIEN", 0);
}

int TSerialProgrammingChip::CellOf(const std::string& bitName) const
{
    auto s = SymbolOf.find(bitName);
    return s == SymbolOf.end() ? -1 : Cells.at(s->second);
}

void TSerialProgrammingChip::SetCell(const std::string& bitName, int value)
{
    auto s = SymbolOf.find(bitName);
    if (s != SymbolOf.end())
        Cells[s->second] = value;
}

bool TSerialProgrammingChip::SerialActive(std::uint64_t now) const
{
    return Present && Reset && !Blocked && now - ResetLowSince >= EnableDelay;
}

void TSerialProgrammingChip::StartWrite(std::uint64_t now, std::uint32_t time)
{
    BusyUntil = NeverReadyFault ? NeverReady : now + time;
}

void TSerialProgrammingChip::SetLines(std::uint8_t data, std::uint64_t now)
{
    const bool reset = (data & ResetBit) == 0;
    const bool clock = (data & SckBit) != 0;
    Mosi = (data & MosiBit) != 0;
    if (!Seen || reset != Reset) {
        if (reset) {
            ResetLowSince = now;
            WasActive = false;
            // The fuses are read at reset: an unprogrammed SPIEN or a
            // programmed RSTDISBL leaves the chip out of reach of serial
            // programming.
            Blocked = CellOf("SPIEN") == 1 || CellOf("RSTDISBL") == 0;
        } else if (Seen) {
            ++Resets;
        }
        Reset = reset;
        Running = !reset;
        Enabled = false;
        Seen = true;
    }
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
        In = static_cast<std::uint8_t>((In << 1) | (Mosi ? 1 : 0));
        ++BitCount;
        if (BitCount % 8 == 0)
            ByteReceived(In, now);
        BitCount %= 32;
    } else if (!clock && Clock && BitCount % 8 == 0) {
        Out = NextOut;
    }
    Clock = clock;
}

std::uint8_t TSerialProgrammingChip::Status(std::uint64_t now)
{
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
    if (op == 0x30)
        return (a & 3) < 3 ? Signature[a & 3] : 0xFF;
    if ((op == 0x20 || op == 0x28) && !Flash.empty()) {
        if (Busy(now))
            return 0xFF;
        const std::uint16_t w = Flash[a % Flash.size()];
        return static_cast<std::uint8_t>(op == 0x28 ? w >> 8 : w);
    }
    if (op == 0xA0 && !EEPROM.empty())
        return Busy(now) ? 0xFF : EEPROM[a % EEPROM.size()];
    for (const std::string& pattern : Bits.ReadBits) {
        if (!Matches(pattern, Bytes, 3))
            continue;
        std::uint8_t reply = 0xFF;
        for (std::size_t i = 30; i < pattern.size(); ++i) {
            int byte = 0, bit = 0;
            if (!PatternBit(i, byte, bit))
                continue;
            const char c = pattern[i];
            int value = c == '0' ? 0 : 1;
            if (auto cell = Cells.find(c); cell != Cells.end())
                value = cell->second;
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
    if (!Enabled || Busy(now))
        return;
    const std::uint32_t a = static_cast<std::uint32_t>(b1) << 8 | b2;
    if (b0 == 0xAC && b1 == 0x80) {
        ++Erases;
        std::fill(Flash.begin(), Flash.end(), 0xFFFF);
        std::fill(EEPROM.begin(), EEPROM.end(), 0xFF);
        for (const TChipBit& b : Bits.LockBits)
            Cells[b.Code[0]] = 1;
        StartWrite(now, Times.ChipErase);
        return;
    }
    if ((b0 == 0x40 || b0 == 0x48) && !Flash.empty()) {
        const bool high = b0 == 0x48;
        if (PageWords > 0) {
            std::uint16_t& w = PageBuffer[b2 & (PageWords - 1)];
            w = high ? static_cast<std::uint16_t>((w & 0x00FF) | b3 << 8) : static_cast<std::uint16_t>((w & 0xFF00) | b3);
            return;
        }
        const std::uint32_t word = a % Flash.size();
        if (!StuckFlashWords.count(word)) {
            // Flash bits only go from 1 to 0 without an erase.
            const std::uint16_t mask = high ? static_cast<std::uint16_t>(b3 << 8 | 0xFF) : static_cast<std::uint16_t>(0xFF00 | b3);
            Flash[word] &= mask;
        }
        StartWrite(now, Times.FlashWrite);
        return;
    }
    if (b0 == 0x4C && PageWords > 0 && !Flash.empty()) {
        const std::uint32_t page = (a & ~static_cast<std::uint32_t>(PageWords - 1)) % Flash.size();
        for (std::int32_t i = 0; i < PageWords && page + i < Flash.size(); ++i)
            if (!StuckFlashWords.count(page + i))
                Flash[page + i] &= PageBuffer[static_cast<std::size_t>(i)];
        std::fill(PageBuffer.begin(), PageBuffer.end(), 0xFFFF);
        StartWrite(now, Times.FlashWrite);
        return;
    }
    if (b0 == 0xC0 && !EEPROM.empty()) {
        const std::uint32_t at = a % EEPROM.size();
        if (!StuckEEPROMBytes.count(at))
            EEPROM[at] = b3;
        StartWrite(now, Times.EEPROMWrite);
        return;
    }
    for (const std::string& pattern : Bits.WriteBits) {
        if (!Matches(pattern, Bytes, 3))
            continue;
        if (StuckCells)
            return;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            int byte = 0, bit = 0;
            if (!PatternBit(i, byte, bit))
                continue;
            auto cell = Cells.find(pattern[i]);
            if (cell == Cells.end())
                continue;
            const int value = (Bytes[static_cast<std::size_t>(byte)] >> bit) & 1;
            // A lock bit, once programmed, is cleared only by a chip erase.
            cell->second = LockSymbols.count(cell->first) ? cell->second & value : value;
        }
        return;
    }
}
