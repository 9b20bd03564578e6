#pragma once
// A chip in serial-programming mode at the far end of the simulated
// parallel port, written from the chips' data sheets: RESET, SCK, MOSI and
// MISO on the programming cable's lines (data bits 0 to 2, status bit 6),
// the serial interface active 20 ms after RESET went low, bits taken on
// the rising clock edge and given out on the falling one, 32-bit
// instructions, the programming-enable echo (the second byte comes back
// while the third is sent, where the description says the chip gives it),
// the signature bytes,
// program memory by bytes or through a page buffer, EEPROM, chip erase,
// and the lock and fuse bits through the instruction patterns of the chip
// description (SPIEN, which serial programming cannot change, apart).
//
// Every write takes the chip's time, anywhere between its shortest and its
// longest (TProgrammingDelays); while it runs the memory reads the chip's
// data polling values (the EEPROM of some chips one value while the cell
// is erased, the first half of the write, and another after), further
// writes are not taken, and RESET going high ends it with the cells as
// they were. The AT90S2333 and AT90S4433 read their fuse bits as they were
// at power-up until PowerCycle. A programmed LockBit1 (the memory lock
// modes "further programming" and "further programming and verify")
// disables the writes of program memory and EEPROM until a chip erase
// clears it; the lock bits themselves can still be programmed. With
// LockBit2 programmed too (lock mode 3: further programming and
// verification disabled) the reads of program memory and EEPROM give the
// address's low byte instead of the contents, and on the chips whose data
// sheet says their signature cannot be read in lock mode 3 (the AT90S4414
// and AT90S8515) the signature reads 00 01 02.
//
// Faults for the error paths: a chip that is absent, out of step by some
// bits, never ready, or whose cells do not take; a bit flipped on MOSI or
// SCK at a chosen point, and random noise on those two lines.

#include "chip/_Chip.h"
#include "platform/ParallelPort.h"
#include "programmer/ProgrammingDelays.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

// How long the chip's writes take, microseconds.
struct TChipWriteTimes {
    std::uint32_t FlashWrite = 0; // a byte, or a page
    std::uint32_t EEPROMWrite = 0;
    std::uint32_t ChipErase = 0;
    std::uint32_t FuseWrite = 0;
    std::uint32_t LockWrite = 0;
};

class TSerialProgrammingChip : public IPortDevice {
public:
    static constexpr std::uint64_t EnableDelay = 20000; // after RESET low
    static constexpr std::uint64_t NeverReady = ~std::uint64_t(0);

    // A chip as the description says: its program and EEPROM sizes, its
    // page size by programming mode, its signature from the chip code, its
    // lock and fuse bits (all unprogrammed, SPIEN programmed), its write
    // times and whether it echoes programming enable.
    explicit TSerialProgrammingChip(const TChipDescription& description);

    void SetLines(std::uint8_t data, std::uint64_t now) override;
    std::uint8_t Status(std::uint64_t now) override;

    // Contents.
    std::vector<std::uint16_t> Flash;
    std::vector<std::uint8_t> EEPROM;
    std::array<std::uint8_t, 3> Signature{};
    std::map<char, int> Cells; // lock and fuse bits by symbol: 0 programmed
    std::int32_t PageWords = 0; // 0: written byte by byte
    TProgrammingDelays Delays;
    TChipWriteTimes Times;
    bool EchoesEnable = true;
    bool SignatureLocked = false; // lock mode 3 hides the signature
    // Every write takes its shortest time (0), its longest (1), or the
    // time that far between them. The chip erase takes its one time.
    void SetWriteTimes(double position);
    // Power off and on: the fuse bits read as they are now.
    void PowerCycle();

    // Faults.
    bool Present = true;
    int BitSlip = 0;         // bits the chip counts ahead at each entry
    bool NeverReadyFault = false;
    std::set<std::uint32_t> StuckFlashWords;
    std::set<std::uint32_t> StuckEEPROMBytes;
    bool StuckCells = false;
    // A line the chip sees inverted for one bit: MOSI gives the other
    // value, SCK a glitch (the bit taken twice, the chip a bit ahead).
    // The bit is Bit (7 first, 0 last) of byte Byte (0 to 3) of the
    // instruction the chip counts as Instruction (from 0, see
    // Instructions).
    struct TLineFault {
        enum TLine { MOSI, SCK } Line = MOSI;
        std::uint64_t Instruction = 0;
        int Byte = 0;
        int Bit = 7;
    };
    std::vector<TLineFault> LineFaults;
    // Noise: about one level in Rate (0: none) reaches the chip with MOSI
    // or SCK inverted, at random from the seed.
    void SetNoise(double rate, std::uint32_t seed);
    int NoiseHits = 0;       // levels seen inverted by the noise

    // What happened.
    bool Enabled = false;     // programming enabled since the last entry
    bool Running = false;     // RESET high
    int Entries = 0;          // times the serial interface became active
    int Erases = 0;
    int Resets = 0;           // RESET rising edges
    std::uint64_t Instructions = 0;
    std::vector<std::array<std::uint8_t, 4>> Log; // kept when LogInstructions
    bool LogInstructions = false;
    int WritesWhileBusy = 0; // write instructions that came while a write ran, not taken
    int LockedWrites = 0;    // memory writes the memory lock refused
    int AbortedWrites = 0;   // writes and erases that RESET ended before they were done

    // The cell of the bit named (lock or fuse), -1 when the chip has none.
    int CellOf(const std::string& bitName) const;
    // Sets a cell as the chip has it before it is powered up.
    void SetCell(const std::string& bitName, int value);

private:
    // A write under way, taken into the cells when its time is over.
    struct TPending {
        enum TKind { None, Erase, FlashByte, Page, EEPROMByte, Cells } Kind = None;
        std::uint32_t Address = 0;
        std::uint16_t Mask = 0xFFFF; // a flash byte: the bits that go to 0 stay 0 in it
        std::uint8_t Value = 0;
        std::vector<std::uint16_t> Words;             // a page
        std::vector<std::pair<char, int>> CellValues; // lock and fuse bits
    };

    bool SerialActive(std::uint64_t now) const
    {
        return Present && Reset && !Blocked && now - ResetLowSince >= EnableDelay;
    }
    bool Busy(std::uint64_t now) const { return now < BusyUntil; }
    void StartWrite(std::uint64_t now, std::uint32_t time, TPending pending);
    // Takes a write whose time is over into the cells. Called at every
    // port access: the rare work is Commit's.
    void Settle(std::uint64_t now)
    {
        if (Pending.Kind != TPending::None && !Busy(now))
            Commit();
    }
    void Commit();
    // RESET changed, or the first level came.
    void ResetChanged(bool reset, std::uint64_t now);
    std::uint8_t BusyValue(const TWriteDelay& delay, std::uint64_t now) const;
    // A bit's cell as a read shows it.
    int ReadCell(char symbol) const;
    // LockBit1 is programmed: program memory and EEPROM take no writes.
    bool MemoryLocked() const;
    // Both memory lock bits programmed: reads give no contents.
    bool ReadLocked() const;
    // The level as the line faults and the noise let the chip see it.
    std::uint8_t Disturbed(std::uint8_t data);
    bool GlitchAt(int bitCount) const;
    void ByteReceived(std::uint8_t byte, std::uint64_t now);
    std::uint8_t ReadReply(std::uint64_t now) const;
    void Execute(std::uint64_t now);
    static bool Matches(const std::string& pattern, const std::array<std::uint8_t, 4>& bytes, int byteCount);

    TChipBits Bits;
    std::map<std::string, char> SymbolOf;
    std::set<char> LockSymbols;
    std::vector<std::uint16_t> PageBuffer;

    bool Reset = true;     // RESET line low
    bool Clock = false;
    bool Mosi = false;
    bool Seen = false;     // a level has been set
    std::uint64_t ResetLowSince = 0;
    int BitCount = 0;      // bits of the current instruction, mod 32
    std::uint8_t In = 0;
    std::uint8_t Out = 0;
    std::uint8_t NextOut = 0;
    std::array<std::uint8_t, 4> Bytes{};
    std::uint64_t BusyUntil = 0;
    std::uint64_t WriteStart = 0;
    TPending Pending;
    std::set<char> FuseSymbols;
    std::map<char, int> PowerUpCells; // the fuse bits as the chip was powered up with them
    bool WasActive = false;
    bool Blocked = false; // serial programming disabled by the fuses
    std::mt19937 Noise;
    std::geometric_distribution<std::uint64_t> NoiseGap{1.0};
    double NoiseRate = 0;
    std::uint64_t NextNoise = 0; // levels until the next one the noise inverts
};
