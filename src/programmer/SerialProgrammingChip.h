#pragma once
// A chip in serial-programming mode at the far end of the simulated
// parallel port, written from the chips' data sheets: RESET, SCK, MOSI and
// MISO on the programming cable's lines (data bits 0 to 2, status bit 6),
// the serial interface active 20 ms after RESET went low, bits taken on
// the rising clock edge and given out on the falling one, 32-bit
// instructions, the programming-enable echo (the second byte comes back
// while the third is sent; the AT90S1200 has none), the signature bytes,
// program memory by bytes or through a page buffer with its write time,
// EEPROM, chip erase, and the lock and fuse bits through the instruction
// patterns of the chip description. While a write is in progress the
// memories read 0xFF and further writes are not taken.
//
// Faults for the error paths: a chip that is absent, out of step by some
// bits, never ready, or whose cells do not take.

#include "chip/_Chip.h"
#include "platform/ParallelPort.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The serial programming write times of a chip, microseconds.
struct TChipWriteTimes {
    const char* Name;
    std::uint32_t FlashWrite;  // a byte, or a page
    std::uint32_t EEPROMWrite; // a byte
    std::uint32_t ChipErase;
};
// The times of the chip named, or of a slow chip when it is not known.
const TChipWriteTimes& WriteTimesOf(const std::string& chipName);
const std::vector<TChipWriteTimes>& AllWriteTimes();

class TSerialProgrammingChip : public IPortDevice {
public:
    static constexpr std::uint64_t EnableDelay = 20000; // after RESET low
    static constexpr std::uint64_t NeverReady = ~std::uint64_t(0);

    // A chip as the description says: its program and EEPROM sizes, its
    // page size by programming mode, its signature from the chip code, its
    // lock and fuse bits (all unprogrammed, SPIEN programmed).
    TSerialProgrammingChip(const std::string& name, const TChipDescription& description);

    void SetLines(std::uint8_t data, std::uint64_t now) override;
    std::uint8_t Status(std::uint64_t now) override;

    // Contents.
    std::vector<std::uint16_t> Flash;
    std::vector<std::uint8_t> EEPROM;
    std::array<std::uint8_t, 3> Signature{};
    std::map<char, int> Cells; // lock and fuse bits by symbol: 0 programmed
    std::int32_t PageWords = 0; // 0: written byte by byte
    TChipWriteTimes Times;
    bool EchoesEnable = true;

    // Faults.
    bool Present = true;
    int BitSlip = 0;         // bits the chip counts ahead at each entry
    bool NeverReadyFault = false;
    std::set<std::uint32_t> StuckFlashWords;
    std::set<std::uint32_t> StuckEEPROMBytes;
    bool StuckCells = false;

    // What happened.
    bool Enabled = false;     // programming enabled since the last entry
    bool Running = false;     // RESET high
    int Entries = 0;          // times the serial interface became active
    int Erases = 0;
    int Resets = 0;           // RESET rising edges
    std::uint64_t Instructions = 0;
    std::vector<std::array<std::uint8_t, 4>> Log; // kept when LogInstructions
    bool LogInstructions = false;

    // The cell of the bit named (lock or fuse), -1 when the chip has none.
    int CellOf(const std::string& bitName) const;
    void SetCell(const std::string& bitName, int value);

private:
    bool SerialActive(std::uint64_t now) const;
    bool Busy(std::uint64_t now) const { return now < BusyUntil; }
    void StartWrite(std::uint64_t now, std::uint32_t time);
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
    bool WasActive = false;
    bool Blocked = false; // serial programming disabled by the fuses
};
