#include "programmer/ProgrammerBits.h"

#include "programmer/ProgrammerTexts.h"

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
    FusesKnown = false;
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

bool TProgrammerBits::HasWritableFuses() const
{
    for (const TProgrammerBit& b : FuseBits)
        if (Shown(b))
            return true;
    return false;
}

bool TProgrammerBits::Programmed(const TProgrammerBit& bit) const
{
    const TBitInstruction& i = ReadInstructions[static_cast<std::size_t>(bit.Read.Instruction)];
    return (i.Working[static_cast<std::size_t>(bit.Read.Byte)] | bit.Read.Mask) != 0xFF;
}

bool TProgrammerBits::SendBitInstructions(TProgrammerLink& link, std::uint64_t writeTime)
{
    for (;;) {
        if (link.PortErrors > PortErrorLimit)
            return false;
        try {
            ++Transfers;
            link.EnterProgramming();
            link.Delay(40);
            link.ProgrammingEnable();
            for (TBitInstruction& i : WriteInstructions)
                if (i.Send) {
                    link.Transfer(i.Working);
                    link.Wait(writeTime);
                }
            for (TBitInstruction& i : ReadInstructions)
                i.Working = link.Transfer(i.PatternBytes);
            return true;
        } catch (const EPortError&) {
        }
    }
}

bool TProgrammerBits::ReadChip(TProgrammerLink& link)
{
    for (TBitInstruction& i : WriteInstructions)
        i.Send = false;
    return SendBitInstructions(link, 0);
}

void TProgrammerBits::FusePass(TProgrammerLink& link, TOutcome& outcome)
{
    const std::string& failure = link.Messages()[avCanNotWriteFuseBit];
    // What the chip holds now: a box the user unchecked is a bit to
    // unprogram only where the chip has it programmed.
    ResetWorking();
    if (!ReadChip(link))
        link.Fail(failure);
    std::vector<bool> held(FuseBits.size(), false), wanted(FuseBits.size(), false);
    for (std::size_t n = 0; n < FuseBits.size(); ++n) {
        const TProgrammerBit& b = FuseBits[n];
        held[n] = b.Read.Instruction >= 0 && Programmed(b);
        // A bit the serial interface cannot change is written as it is
        // (SPIEN, which a chip in serial programming holds programmed).
        wanted[n] = FixedInSerialMode(b) ? (b.Read.Instruction < 0 || held[n]) : b.Checked;
    }
    ResetWorking();
    for (TBitInstruction& i : WriteInstructions)
        i.Send = false;
    for (std::size_t n = 0; n < FuseBits.size(); ++n) {
        const TProgrammerBit& b = FuseBits[n];
        if (b.Write.Instruction < 0)
            continue;
        TBitInstruction& i = WriteInstructions[static_cast<std::size_t>(b.Write.Instruction)];
        if (wanted[n]) {
            i.Working[static_cast<std::size_t>(b.Write.Byte)] &= b.Write.Mask;
            i.Send = true;
        } else if (held[n]) {
            // Unprogrammed by writing 1, which the pattern byte holds.
            i.Send = true;
        }
    }
    if (!SendBitInstructions(link, link.Delays().FuseWrite()))
        link.Fail(failure);
    bool differs = false;
    for (std::size_t n = 0; n < FuseBits.size(); ++n) {
        const TProgrammerBit& b = FuseBits[n];
        if (b.Read.Instruction >= 0 && b.Write.Instruction >= 0 && Programmed(b) != wanted[n])
            differs = true;
    }
    if (!differs)
        return;
    // Such a chip shows the bits it was powered up with.
    if (link.Delays().PowerOffAfterFuseWrite)
        outcome.FusesNeedPowerCycle = true;
    else
        link.Fail(failure);
}

void TProgrammerBits::LockPass(TProgrammerLink& link, TOutcome& outcome)
{
    const std::string& failure = link.Messages()[avCanNotWriteLockBits];
    ResetWorking();
    for (TBitInstruction& i : WriteInstructions)
        i.Send = false;
    for (const TProgrammerBit& b : LockBits)
        if (b.Checked && b.Write.Instruction >= 0) {
            TBitInstruction& i = WriteInstructions[static_cast<std::size_t>(b.Write.Instruction)];
            i.Working[static_cast<std::size_t>(b.Write.Byte)] &= b.Write.Mask;
            i.Send = true;
        }
    if (!SendBitInstructions(link, link.Delays().Lock.Max))
        link.Fail(failure);
    for (const TProgrammerBit& b : LockBits) {
        if (b.Read.Instruction < 0) {
            outcome.LocksNotVerified = true;
            continue;
        }
        // A lock bit is unprogrammed only by a chip erase: one the chip
        // still holds where none was asked for fails as well.
        if (Programmed(b) != b.Checked)
            link.Fail(failure);
    }
}

TProgrammerBits::TOutcome TProgrammerBits::WriteFuseAndLockBits(TProgrammerLink& link, bool writeFuses, bool writeLocks)
{
    TOutcome outcome;
    ResetWorking();
    for (TProgrammerBit& b : LockBits)
        b.Checked = false;
    if (writeFuses && HasWritableFuses()) {
        // Boxes that were never read say nothing of what the chip holds.
        if (!FusesKnown)
            link.Fail(ProgrammerText(ptFusesNotRead, link.Language));
        FusePass(link, outcome);
        outcome.FusesWritten = true;
        for (const TProgrammerBit& b : FuseBits)
            if (Shown(b) && b.Checked)
                outcome.FusesProgrammed.push_back(b.Name);
    }
    MapLockLists();
    ResetWorking();
    if (writeLocks && !LockBits.empty()) {
        LockPass(link, outcome);
        outcome.LocksWritten = true;
        for (const TProgrammerBit& b : LockBits)
            if (b.Checked)
                outcome.LocksProgrammed.push_back(b.Name);
    }
    return outcome;
}

bool TProgrammerBits::ReadFuseBits(TProgrammerLink& link)
{
    FusesKnown = false;
    if (ReadInstructions.empty()) {
        FusesKnown = true;
        return true;
    }
    ResetWorking();
    bool read = false;
    try {
        link.SetLevels();
        read = ReadChip(link);
    } catch (const Exception&) {
    }
    link.ReleasePort();
    if (!read)
        return false;
    for (TProgrammerBit& b : FuseBits)
        if (b.Read.Instruction >= 0)
            b.Checked = Programmed(b);
    FusesKnown = true;
    return true;
}
