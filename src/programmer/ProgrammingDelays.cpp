#include "programmer/ProgrammingDelays.h"

namespace {

TWriteDelay Unpolled(std::uint32_t time)
{
    TWriteDelay w;
    w.Min = w.Max = time;
    w.Polled = false;
    return w;
}

// The longest flash write (the ATmega103's page), EEPROM write, chip erase
// (the ATmega103's), fuse and lock write of the shipped chips; a test holds
// these to the chip descriptions.
TProgrammingDelays Longest()
{
    TProgrammingDelays slow;
    slow.Flash = Unpolled(56000);
    slow.EEPROM = Unpolled(20000);
    slow.ChipErase = 112000;
    slow.Fuse = Unpolled(20000);
    slow.Lock = Unpolled(20000);
    return slow;
}

} // namespace

const TProgrammingDelays& LongestProgrammingDelays()
{
    static const TProgrammingDelays slow = Longest();
    return slow;
}

const TProgrammingDelays& ProgrammingDelaysOf(const TChipDescription& d)
{
    return d.SerialProgramming ? d.SerialProgramming->Delays : LongestProgrammingDelays();
}

bool EchoesProgrammingEnable(const TChipDescription& d)
{
    return !d.SerialProgramming || d.SerialProgramming->EnableEcho;
}
