#pragma once
// The chip store: the selected chip's name and family and its chip
// description, the binary file NAME.Chp in the program's folder that holds
// everything that differs between chip types (memory sizes, instruction
// templates, I/O registers and bits, caption lists of the peripherals,
// interrupts, pins, the programmer's lock and fuse bits and instruction
// patterns).
//
// A load is all or nothing. The file is read and checked whole into a
// fresh staging chip; only when every count, length, string and index
// checks does it replace the selected chip. Then the machine model is
// filled and the parts that depend on the chip are told, through the
// listeners, in a fixed order. A failed load shows "Can not load file ..."
// and leaves no chip selected: name empty, description empty, the machine
// model resized to nothing, and the listeners told of the empty chip so
// that none keeps anything of the chip that was selected before.
//
// File format: 32-bit little-endian integers, strings of single-byte text
// ending with one zero byte, lists that start with a 32-bit count; nothing
// aligned or padded.

#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/UserServices.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One instruction template: pattern text, opcode, option mask.
struct TChipTemplate {
    std::string Pattern;
    std::uint16_t Opcode = 0;
    std::uint32_t Options = 0;
};
using TChipTemplateList = std::vector<TChipTemplate>;

// The four template lists, in file order.
enum TTemplateKind : int { tkOperations = 0, tkConditions = 1, tkSkips = 2, tkInvertedSkips = 3 };
using TChipTemplates = std::array<TChipTemplateList, 4>;

// One entry of the I/O register list as the file gives it.
struct TChipIORegister {
    std::uint32_t Number = 0; // below Ports Size
    std::string Name;
    // "." all eight bits exist; ".." a 16-bit pair named at its low
    // address; ":" (and anything after it) the bits are named in Bits.
    std::string Marker;
    // Bits 0 to 7 for a ":" marker; "-" (a text beginning with "-") for a
    // bit that does not exist. Empty for the other markers.
    std::array<std::string, 8> Bits;

    bool HasNamedBits() const { return !Marker.empty() && Marker[0] == ':'; }
    static bool BitExists(const std::string& bit) { return !bit.empty() && bit[0] != '-'; }
};

// Interrupt flags of the file.
inline constexpr std::uint8_t ifWriteOneToClear = 0x80; // "+" in the text base
inline constexpr std::uint8_t ifPin = 0x01;             // triggered by a pin ("PIN")

struct TChipInterrupt {
    std::uint32_t Vector = 0;
    std::string EnableBit;
    std::uint8_t Flags = 0;
    std::string FlagBitOrPin; // the pin's name when Flags has ifPin
    std::string Name;
};

// The characters that stand for a lock or fuse bit in the serial
// programming instructions: "a", "b", "3" to "9", "A" to "F", "R", "S".
bool IsLockFuseCode(char c);

// A lock or fuse bit: its code character (a one-character text) and name.
struct TChipBit {
    std::string Code;
    std::string Name;
};

// The programmer's part of the file (fields 26 to 29).
struct TChipBits {
    std::vector<TChipBit> LockBits;
    std::vector<TChipBit> FuseBits;
    std::vector<std::string> WriteBits; // 39-character instruction patterns
    std::vector<std::string> ReadBits;
};

// A serial programming write: how long it takes at the least and at the
// most, and what the location reads while it runs (the data polling
// values; a byte equal to one of them cannot be told from busy by reading
// it, so its write is waited out in full).
struct TWriteDelay {
    std::uint32_t Min = 0; // microseconds
    std::uint32_t Max = 0;
    // What the location reads while it is written: Busy[0] first, then
    // Busy[1] (the EEPROM of some chips reads one value while the cell is
    // erased, the other while it is written).
    std::array<std::uint8_t, 2> Busy{0xFF, 0xFF};
    // False: the write cannot be polled at all and is always waited out.
    bool Polled = true;

    bool IsBusyValue(std::uint8_t value) const { return !Polled || value == Busy[0] || value == Busy[1]; }
};

// The serial programming times of a chip. The programmer waits by them;
// the simulated chip in serial-programming mode takes them.
struct TProgrammingDelays {
    TWriteDelay Flash;  // a byte, or a page
    TWriteDelay EEPROM; // a byte
    std::uint32_t ChipErase = 0; // microseconds
    TWriteDelay Fuse;   // Max 0: the chip has no fuse bits to write
    TWriteDelay Lock;
    // The fuse bits read back as they were until the chip is powered off
    // and on again.
    bool PowerOffAfterFuseWrite = false;

    // The longest a bit instruction of the fuse or the lock pass needs.
    std::uint32_t FuseWrite() const { return Fuse.Max > 0 ? Fuse.Max : Lock.Max; }
};

// The text base's "Serial Programming:" section (after field 30 in the
// file: a count of 17 integers, the write times of flash and EEPROM with
// their polling values and whether they poll, the chip erase, the fuse and
// lock writes' shortest and longest times, the power cycle flag, the echo
// flag).
struct TSerialProgramming {
    TProgrammingDelays Delays;
    // The chip echoes the second byte of programming enable (all but the
    // AT90S1200).
    bool EnableEcho = true;
};

// Everything a chip description holds, in file order.
struct TChipDescription {
    TMemorySizes Sizes;
    std::int32_t ProgrammerMode = 0; // negative: the chip cannot be programmed
    std::uint32_t ChipCode = 0;
    std::uint32_t ExternalInterruptsType = 0;
    std::uint32_t CTCPWM = 0;
    TChipTemplates Templates;
    std::vector<TChipIORegister> IORegisters;
    std::vector<std::string> ADCMux;
    std::uint32_t ADPS000 = 0;
    std::array<std::vector<std::string>, 3> TimerClockSources;
    std::vector<std::string> SleepModes;
    std::vector<TChipInterrupt> Interrupts;
    std::vector<TPinRecord> Pins;
    TChipBits Bits;
    std::array<std::string, 3> ProgrammerConnection;
    // Absent in a description made from a text base without the section:
    // the programmer then waits the longest time of any chip.
    std::optional<TSerialProgramming> SerialProgramming;
};

// A part that depends on the selected chip. After a load the chip store
// fills the machine model, then calls every step, in the order declared
// here, on every listener in the order they were added; each listener
// overrides the steps it needs. The
// data handed over belongs to the chip store and stays valid until the
// next load. After a failed load the steps run once more with the empty
// chip (empty lists, zero values).
class IChipListener {
public:
    virtual ~IChipListener() = default;

    // The external-interrupts window: ExternalInterruptsType (0 or 1).
    virtual void SetInterruptType(std::uint32_t /*type*/) {}
    // The template store: the four lists.
    virtual void SetTemplates(const TChipTemplates& /*templates*/) {}
    // The peripheral descriptions' caption lists and the ADC's first
    // prescaler.
    virtual void SetADCMux(const std::vector<std::string>& /*captions*/) {}
    virtual void SetFirstPrescaler(std::uint32_t /*adps000*/) {}
    virtual void SetTimerClockSources(std::int32_t /*timer*/, const std::vector<std::string>& /*captions*/) {}
    virtual void SetSleepModes(const std::vector<std::string>& /*captions*/) {}
    // The main window's interrupt-vector menu (the model's Interrupts are
    // already filled).
    virtual void SetInterrupts(const std::vector<TChipInterrupt>& /*interrupts*/) {}
    // The programming window: lock and fuse bits, instruction patterns, and
    // its three connection texts.
    virtual void LoadChipBits(const TChipBits& /*bits*/) {}
    virtual void SetProgrammerConnection(const std::array<std::string, 3>& /*texts*/) {}
    // The peripheral descriptions find their registers and bits by name.
    virtual void AutoDetect() {}
    // The setter dialog.
    virtual void ChipChanged() {}
};

class TChip {
public:
    // model: the machine model the loader fills; may be null (a staging
    // chip, or a test of the parse alone).
    TChip(IUserServices& ui, const TAVRMessages& msgs, TWComponents* model = nullptr);
    TChip(const TChip&) = delete;
    TChip& operator=(const TChip&) = delete;

    void AddListener(IChipListener& listener);
    void RemoveListener(IChipListener& listener);

    // Selects the chip NAME from NAME.Chp in the program folder. An empty
    // name only clears the name (the model stays as it was). A name that is
    // a path, a missing, unreadable or damaged file: the error box "Can not
    // load file  " ... " " and no chip selected.
    void LoadFromFile(const std::string& name);
    // The same for a file image already read; fileName is the name the
    // error box shows.
    void LoadFromImage(const std::string& name, std::vector<std::uint8_t> bytes, const std::string& fileName);

    const std::string& GetName() const { return Name; }

    // 1 for AT90S and ATtiny chips, 2 for ATmega chips, else 0; letter case
    // ignored.
    static std::int32_t FamilyOf(std::string_view name);

    // Checked reading at Position: EAVRMessage "Error in Chip File" when the
    // value or the string's zero byte is not inside the buffer.
    void CheckRead(std::size_t n) const;
    std::uint32_t ReadInteger();
    std::string_view ReadString();
    // The names of the chip descriptions (NAME.Chp) in the program folder,
    // Windows-1251, in byte order.
    static std::vector<std::string> DescriptionNames();
    // The first of them whose chip code is the one given; empty when none
    // has it. Files that do not load are passed over without a box.
    static std::string NameOfChipCode(std::uint32_t code);
    // Parses and checks the whole buffer into Description (and Family from
    // Name). Raises EAVRMessage "Error in Chip File" at the first fault;
    // Description is then incomplete.
    void Parse();

    std::int32_t ProgrammerMode() const { return Description.ProgrammerMode; }
    std::uint32_t ChipCode() const { return Description.ChipCode; }
    std::uint32_t CTCPWM() const { return Description.CTCPWM; }
    std::size_t BufferSize() const { return Buffer.size(); }

    std::string Name;
    std::int32_t Family = 0;
    std::vector<std::uint8_t> Buffer;
    std::size_t Position = 0;
    TChipDescription Description;

    // The integers of the serial programming section.
    static constexpr std::uint32_t SerialProgrammingFields = 17;

    // The text of a failed read check.
    static constexpr const char* ReadErrorText = "Error in Chip File";

private:
    [[noreturn]] void ReadError() const;
    TSerialProgramming ReadSerialProgramming();
    std::vector<std::string> ReadStringList();
    TChipTemplateList ReadTemplates();
    // Takes a checked staging chip as the selected one.
    void Commit(TChip& staging);
    // No chip: everything empty.
    void Empty();
    // A failed load: no chip, the error box, the listeners told.
    void Refuse(const std::string& fileName);
    // Fills the machine model from the description.
    void FillModel();
    void HandOff();

    IUserServices& UI;
    const TAVRMessages& Messages;
    TWComponents* Model;
    std::vector<IChipListener*> Listeners;
};
