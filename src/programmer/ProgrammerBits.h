#pragma once
// Fuse and lock bits as the chip description gives them: each bit a
// one-character symbol and a name, and the 4-byte serial instructions that
// write and read them as 39-character patterns in which the symbols mark
// the bits' places ("1010 1100|1111 1BA1|xxxx xxxx|xxxx xxxx": characters
// 5, 10, 15, ... separate, the others are bits 7 to 0 of bytes 1 to 4).
// A programmed bit is 0.

#include "chip/_Chip.h"
#include "programmer/ProgrammerLink.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Where a bit stands in an instruction list.
struct TBitPosition {
    int Instruction = -1; // -1: in none
    int Byte = 0;         // 0 to 3
    std::uint8_t Mask = 0xFF; // the byte with 0 at the bit's place
};

struct TProgrammerBit {
    std::string Name;
    std::string Symbol; // one character; a longer one matches nothing
    TBitPosition Read;
    TBitPosition Write;
    bool Checked = false; // programmed
};

struct TBitInstruction {
    std::string Pattern;
    std::array<std::uint8_t, 4> PatternBytes{}; // a 1 for every character other than "0"
    std::array<std::uint8_t, 4> Working{};      // what is sent, or the reply
    bool Send = false;
};

class TProgrammerBits {
public:
    static constexpr int PortErrorLimit = 50;
    // The six lock-bit names the lock lists map onto.
    static constexpr std::array<const char*, 6> LockNames = {"LockBit1", "LockBit2", "BootLockBit01",
                                                             "BootLockBit02", "BootLockBit11", "BootLockBit12"};
    enum { lpLockBit1, lpLockBit2, lpBoot01, lpBoot02, lpBoot11, lpBoot12 };

    void LoadChipBits(const TChipBits& bits);
    void FreeBitBoxes();

    static std::array<std::uint8_t, 4> PatternBytes(const std::string& pattern);
    // The first place of symbol in the list: instructions in order,
    // characters left to right.
    static TBitPosition Find(const std::vector<TBitInstruction>& list, const std::string& symbol);

    // Lock lists shown: the memory lock when "LockBit1" exists, the boot
    // locks when "BootLockBit01" / "BootLockBit11" exist.
    bool HasMemoryLock() const { return LockPosition[lpLockBit1] >= 0; }
    bool HasBootLock0() const { return LockPosition[lpBoot01] >= 0; }
    bool HasBootLock1() const { return LockPosition[lpBoot11] >= 0; }
    // A bit the serial interface cannot change, whatever the instruction
    // pattern says: the data sheets give SPIEN as not accessible in serial
    // programming mode (and serial programming needs it programmed).
    static bool FixedInSerialMode(const TProgrammerBit& bit) { return bit.Name == "SPIEN"; }
    // A fuse bit's box is shown when the bit can be written.
    static bool Shown(const TProgrammerBit& fuse) { return fuse.Write.Instruction >= 0 && !FixedInSerialMode(fuse); }
    bool HasWritableFuses() const;

    // The lock-bit boxes from the three list items.
    void MapLockLists();
    // What the last step of a run leaves the outcome to say.
    struct TOutcome {
        bool LocksNotVerified = false;    // the chip can not read its lock bits back
        bool FusesNeedPowerCycle = false; // written; they read back only after a power cycle
        // Each pass that ran, with the names of the bits it programmed.
        bool FusesWritten = false;
        bool LocksWritten = false;
        std::vector<std::string> FusesProgrammed;
        std::vector<std::string> LocksProgrammed;
    };
    // The last step of a run: the fuse pass and the lock pass, each
    // verified by reading back, programmed and unprogrammed bits alike.
    // The fuse pass reads what the chip holds first and sends every
    // instruction that carries a bit to program or to unprogram.
    TOutcome WriteFuseAndLockBits(TProgrammerLink& link, bool writeFuses, bool writeLocks);
    // The fuse boxes from what the chip holds (those with a read
    // position); false, and the boxes unknown, when the chip could not be
    // read.
    bool ReadFuseBits(TProgrammerLink& link);
    // The boxes hold what the chip held when they were last read; fuse
    // bits are written only then.
    bool FusesKnown = false;

    std::vector<TProgrammerBit> LockBits;
    std::vector<TProgrammerBit> FuseBits;
    std::vector<TBitInstruction> WriteInstructions;
    std::vector<TBitInstruction> ReadInstructions;
    std::array<int, 6> LockPosition{-1, -1, -1, -1, -1, -1};
    // The lock lists' items: memory lock 0 to 2, boot locks 0 to 3.
    int MemoryLock = 0;
    int BootLock0 = 0;
    int BootLock1 = 0;

    // Transfers since the bits were loaded (each full pass of steps).
    int Transfers = 0;

private:
    // False when the transfer gave up after too many port errors.
    bool SendBitInstructions(TProgrammerLink& link, std::uint64_t writeTime);
    // The read instructions' replies, by the entry sequence and
    // programming enable; false when the chip could not be read.
    bool ReadChip(TProgrammerLink& link);
    bool Programmed(const TProgrammerBit& bit) const;
    void FusePass(TProgrammerLink& link, TOutcome& outcome);
    void LockPass(TProgrammerLink& link, TOutcome& outcome);
    void ResetWorking();
};
