#include "programmer/ProgrammerBits.h"

namespace {
constexpr std::size_t PatternLength = 39;

bool IsSeparator(std::size_t i) { return (i + 1) % 5 == 0; }
} // namespace

std::array<std::uint8_t, 4> TProgrammerBits::PatternBytes(const std::string& pattern)
{
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < PatternLength && i < pattern.size(); ++i) {
        if (IsSeparator(i) || pattern[i] == '0')
            continue;
        const std::size_t inByte = i % 10;
        const int bit = 7 - static_cast<int>(inByte < 4 ? inByte : inByte - 1);
        bytes[i / 10] = static_cast<std::uint8_t>(bytes[i / 10] | (1u << bit));
    }
    return bytes;
}

TBitPosition TProgrammerBits::Find(const std::vector<TBitInstruction>& list, const std::string& symbol)
{
    TBitPosition p;
    if (symbol.size() != 1)
        return p;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string& pattern = list[n].Pattern;
        for (std::size_t i = 0; i < PatternLength && i < pattern.size(); ++i) {
            if (IsSeparator(i) || pattern[i] != symbol[0])
                continue;
            const std::size_t inByte = i % 10;
            const int bit = 7 - static_cast<int>(inByte < 4 ? inByte : inByte - 1);
            p.Instruction = static_cast<int>(n);
            p.Byte = static_cast<int>(i / 10);
            p.Mask = static_cast<std::uint8_t>(~(1u << bit));
            return p;
        }
    }
    return p;
}

void TProgrammerBits::FreeBitBoxes()
{
    LockBits.clear();
    FuseBits.clear();
    WriteInstructions.clear();
    ReadInstructions.clear();
    LockPosition.fill(-1);
}

void TProgrammerBits::LoadChipBits(const TChipBits& bits)
{
    FreeBitBoxes();
    for (const TChipBit& b : bits.LockBits) {
        LockBits.push_back({b.Name, b.Code, {}, {}, false});
        for (std::size_t i = 0; i < LockNames.size(); ++i)
            if (b.Name == LockNames[i])
                LockPosition[i] = static_cast<int>(LockBits.size() - 1);
    }
    for (const TChipBit& b : bits.FuseBits)
        FuseBits.push_back({b.Name, b.Code, {}, {}, false});
    for (const std::string& p : bits.WriteBits)
        WriteInstructions.push_back({p, PatternBytes(p), {}, false});
    for (const std::string& p : bits.ReadBits)
        ReadInstructions.push_back({p, PatternBytes(p), {}, false});
    for (auto* list : {&LockBits, &FuseBits})
        for (TProgrammerBit& b : *list) {
            b.Read = Find(ReadInstructions, b.Symbol);
            b.Write = Find(WriteInstructions, b.Symbol);
        }
    MemoryLock = BootLock0 = BootLock1 = 0;
}

void TProgrammerBits::ResetWorking()
{
    for (auto* list : {&WriteInstructions, &ReadInstructions})
        for (TBitInstruction& i : *list)
            i.Working = i.PatternBytes;
}

void TProgrammerBits::MapLockLists()
{
    auto set = [&](int position, bool on) {
        if (LockPosition[static_cast<std::size_t>(position)] >= 0)
            LockBits[static_cast<std::size_t>(LockPosition[static_cast<std::size_t>(position)])].Checked = on;
    };
    set(lpLockBit1, MemoryLock > 0);
    set(lpLockBit2, MemoryLock == 2);
    set(lpBoot01, BootLock0 == 1 || BootLock0 == 2);
    set(lpBoot02, BootLock0 >= 2);
    set(lpBoot11, BootLock1 == 1 || BootLock1 == 2);
    set(lpBoot12, BootLock1 >= 2);
}

void TProgrammerBits::SendBitInstructions(TProgrammerLink& link)
{
    for (;;) {
        if (link.PortErrors > PortErrorLimit)
            return;
        try {
            ++Transfers;
            link.EnterProgramming();
            link.Delay(40);
            link.ProgrammingEnable();
            for (TBitInstruction& i : WriteInstructions)
                if (i.Send) {
                    link.Send(i.Working[0], i.Working[1], i.Working[2], i.Working[3]);
                    link.Delay(20);
                }
            for (TBitInstruction& i : ReadInstructions) {
                link.Send(i.PatternBytes[0], i.PatternBytes[1], i.PatternBytes[2], i.PatternBytes[3]);
                i.Working = link.R;
            }
            return;
        } catch (const EPortError&) {
        }
    }
}

void TProgrammerBits::Pass(TProgrammerLink& link, std::vector<TProgrammerBit>& bits, const std::string& failure)
{
    for (TBitInstruction& i : WriteInstructions)
        i.Send = false;
    for (const TProgrammerBit& b : bits)
        if (b.Checked && b.Write.Instruction >= 0) {
            TBitInstruction& i = WriteInstructions[static_cast<std::size_t>(b.Write.Instruction)];
            i.Working[static_cast<std::size_t>(b.Write.Byte)] &= b.Write.Mask;
            i.Send = true;
        }
    SendBitInstructions(link);
    for (const TProgrammerBit& b : bits)
        if (b.Checked && b.Read.Instruction >= 0) {
            const TBitInstruction& i = ReadInstructions[static_cast<std::size_t>(b.Read.Instruction)];
            if ((i.Working[static_cast<std::size_t>(b.Read.Byte)] | b.Read.Mask) == 0xFF)
                link.Fail(failure);
        }
}

void TProgrammerBits::WriteFuseAndLockBits(TProgrammerLink& link, bool writeFuses, bool writeLocks)
{
    ResetWorking();
    for (TProgrammerBit& b : LockBits)
        b.Checked = false;
    if (writeFuses)
        Pass(link, FuseBits, link.Messages()[avCanNotWriteFuseBit]);
    MapLockLists();
    ResetWorking();
    if (writeLocks)
        Pass(link, LockBits, link.Messages()[avCanNotWriteLockBits]);
}

bool TProgrammerBits::ReadFuseBits(TProgrammerLink& link)
{
    if (ReadInstructions.empty())
        return true;
    ResetWorking();
    try {
        link.SetLevels();
        link.EnterProgramming();
        link.Delay(40);
        link.ProgrammingEnable();
        for (TBitInstruction& i : ReadInstructions) {
            link.Send(i.PatternBytes[0], i.PatternBytes[1], i.PatternBytes[2], i.PatternBytes[3]);
            i.Working = link.R;
        }
    } catch (const Exception&) {
        link.ReleasePort();
        return false;
    }
    link.ReleasePort();
    for (TProgrammerBit& b : FuseBits)
        if (b.Read.Instruction >= 0)
            b.Checked = (ReadInstructions[static_cast<std::size_t>(b.Read.Instruction)].Working[static_cast<std::size_t>(b.Read.Byte)] |
                         b.Read.Mask) != 0xFF;
    return true;
}
