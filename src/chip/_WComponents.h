#pragma once
// The machine model: the chip that the compiler fills and the simulator
// runs. Six memories (working registers, I/O registers, the data space,
// the EEPROM, the program image and the package pins), each with the name
// table the compiler and the data table declare into, and the container
// TWComponents that owns them and adds the chip's I/O bits, the program's
// constants, the chip's interrupts, the monitor-mode state, the test that a
// new name is free, the operand lookups, the expression name resolver and
// the I/O bit accessors of the peripheral models.
//
// Sizes are copies of the loaded chip's values, given to Resize at every
// chip load. A failed load resizes everything to 0, so no memory keeps the
// size of a chip that is no longer selected.
//
// Names are compared as the user's program compares them: as whole words,
// letter case ignored, through hashed tables (the chip's names are looked
// up for every operand of every statement). The peripheral descriptions
// and windows look chip names up exactly, letter case included, with the
// *Exact accessors.

#include "model/_AVRMessages.h"
#include "model/_Expression.h"
#include "model/_NameIndex.h"
#include "model/_Obj.h"
#include "model/_XDim.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class TPg;

// The memory sizes of a chip description, all unsigned 32-bit values.
struct TMemorySizes {
    std::uint32_t ProgramSize = 0;   // program memory in 16-bit words
    std::uint32_t SRAMSize = 0;      // the whole data space in bytes
    std::uint32_t SRAMOrg = 0;       // data-space address of the first SRAM byte
    std::uint32_t EEPROMSize = 0;    // bytes
    std::uint32_t RegistersSize = 0; // number of working registers
    std::uint32_t RegistersOrg = 0;  // data-space address of r0
    std::uint32_t PortsSize = 0;     // number of I/O registers
    std::uint32_t PortsOrg = 0;      // data-space address of I/O register 0
};

// ---------------------------------------------------------------------------
// Name tables

// A growable table of records that carry a Name, with a hashed index of the
// names for whole-word, case-ignoring lookups at a scanner position. The
// name is the key: callers may change a record's other fields through
// operator[], never its name.
template <typename T>
class TNameTable {
public:
    explicit TNameTable(std::int32_t step) : Items(step) {}

    void Add(T record);
    void Clear();
    // Cuts the table back to its first n records.
    void SetCount(std::int32_t n);

    std::int32_t GetCount() const { return Items.GetCount(); }
    const T& operator[](std::int32_t i) const { return Items[i]; }
    T& operator[](std::int32_t i) { return Items[i]; }
    const T* begin() const { return Items.begin(); }
    const T* end() const { return Items.end(); }

    // The first record, in table order, whose name stands at the scanner's
    // position as a whole word (letter case ignored); -1 when none. The
    // scanner does not move.
    std::int32_t Find(const TXStr& xstr) const;
    // The first record whose name equals name, letter case ignored; -1.
    std::int32_t IndexOf(std::string_view name) const;
    // The last record whose name equals name exactly, letter case included;
    // -1. The peripheral descriptions look chip names up this way.
    std::int32_t FindExact(std::string_view name) const;
    // A name of the table may start with the character although it is no
    // name character (a name that holds other characters).
    bool MayStartWith(char c) const { return OthersStart[static_cast<unsigned char>(c)]; }

private:
    // Whether the name is a run of name characters, so that a whole-word
    // match means equality with the run at the scanner.
    static bool IsPlainName(std::string_view name);
    // A plain name's slot in the filter: its folded first and last letters
    // and its length.
    static std::size_t FilterSlot(std::string_view name);

    TXDim<T> Items;
    // Plain names: name -> index of its first record.
    TNameIndex Index;
    // The slots of the plain names added since the last Clear (a cut keeps
    // its slots: a set slot only means "look in the index"). Most runs at
    // the scanner are no name of the table, and the filter turns them away
    // without hashing them.
    std::array<std::uint64_t, 4> Filter{};
    // Records whose names hold other characters, matched one by one, and
    // the characters (both letter cases) they start with.
    std::vector<std::int32_t> Others;
    std::array<bool, 256> OthersStart{};
};

// ---------------------------------------------------------------------------
// Records

struct TRegisterNameRecord {
    std::string Name;
    std::uint32_t Number = 0;
    std::uint8_t Size = 1;   // bytes, 1 to 4
    std::uint8_t Base = 3;   // display radix index: 0 binary, 1 octal, 2 decimal, 3 hexadecimal
    std::uint8_t Signed = 0; // display signedness
};

struct TPortNameRecord {
    std::string Name;
    std::uint32_t Number = 0; // I/O register number
    std::uint8_t Size = 1;    // 2 for a 16-bit pair named at its low address
};

struct TVariableRecord {
    std::string Name;
    std::uint32_t Address = 0;
    std::uint32_t ElementSize = 1; // bytes
    std::uint32_t Count = 1;       // elements
};

struct TConstantRecord {
    std::string Name;
    std::int32_t Value = 0;
};

// One named I/O bit: the chip's first, then the program's declarations.
struct TIOBitRecord {
    std::string Name;
    std::uint8_t Bit = 0;       // 0 to 7
    std::uint32_t Register = 0; // I/O register number, not a data-space address
};

// One interrupt of the chip, in chip-file order.
struct TInterruptRecord {
    std::uint32_t Vector = 0; // program word address of the vector
    // Indexes into the I/O bit table and the pin table; -1 until the
    // interrupt flags window resolves the names.
    std::int32_t EnableBitIndex = -1;
    std::int32_t FlagBitIndex = -1;
    std::int32_t PinIndex = -1;
    std::string EnableBitName;
    std::string FlagBitName; // empty for a pin interrupt
    std::string PinName;     // empty for a flag interrupt
    std::uint8_t WriteOneToClear = 0;
    std::uint8_t ClearOnEntry = 1;
    std::string Name; // label name and menu caption
};

struct TPinRecord {
    std::string Name;
    std::string SecondName;                // empty when none
    std::array<std::string, 6> InputNames; // empty ones at the end
    std::string OutputName;                // empty when none
};

// The result of the last successful register or I/O register lookup.
struct TOperandMatch {
    std::string Text;             // the entry's name, or the operand as written ("r16", "p5")
    std::int32_t TextPosition = 0; // where the operand starts
    std::uint32_t Number = 0;
    std::uint8_t Size = 1;
    std::int32_t EndPosition = 0; // scanner position after the operand
};

// ---------------------------------------------------------------------------
// Data-space hooks: a method of a peripheral model bound to its object. A
// plain function pointer and object pointer, so that a program access costs
// one indirect call and nothing is allocated.

struct TReadAction {
    using TFunction = std::uint8_t (*)(void* self);
    void* Self = nullptr;
    TFunction Function = nullptr;

    explicit operator bool() const { return Function != nullptr; }
    std::uint8_t operator()() const { return Function(Self); }

    // TReadAction::Bind<&TUARTModel::ReadUDR>(model)
    template <auto Method, typename C>
    static TReadAction Bind(C* object)
    {
        return {object, [](void* self) -> std::uint8_t { return (static_cast<C*>(self)->*Method)(); }};
    }
};

struct TWriteAction {
    using TFunction = void (*)(void* self, std::uint8_t value);
    void* Self = nullptr;
    TFunction Function = nullptr;

    explicit operator bool() const { return Function != nullptr; }
    void operator()(std::uint8_t value) const { Function(Self, value); }

    template <auto Method, typename C>
    static TWriteAction Bind(C* object)
    {
        return {object, [](void* self, std::uint8_t value) { (static_cast<C*>(self)->*Method)(value); }};
    }
};

using TReadActions = std::vector<TReadAction>;
using TWriteActions = std::vector<TWriteAction>;

// The simulated machine's call-back for the data-space bytes whose value
// or meaning a peripheral model keeps (TSRAM::Synced): Before runs before
// the program's access of such a byte (the models bring themselves up to
// it; write tells whether a write follows), After once the access and its
// hook are done (they plan again).
struct TAccessSync {
    void* Self = nullptr;
    void (*Before)(void* self, std::uint32_t address, bool write) = nullptr;
    void (*After)(void* self, std::uint32_t address, bool write) = nullptr;
};

// ---------------------------------------------------------------------------
// Memories

class TWorkingRegisters {
public:
    // Empties the names and the allocation.
    void ClearNames();
    // NextFree := 0; the names are the twelve built-in pair and byte names.
    void Reset();

    std::uint32_t RegisterCount = 0;
    std::uint32_t RegisterBase = 0;
    TNameTable<TRegisterNameRecord> Names{32};
    std::int32_t NextFree = 0;
    TOperandMatch Match;
};

class TIORegisters {
public:
    void ClearNames();
    // Cuts the names back to the chip's own.
    void Reset();

    // Exact look-ups of the chip's register names for the peripheral
    // descriptions: the index in Names / the I/O register number of the
    // last entry so named, -1 when none.
    std::int32_t FindExact(std::string_view name) const { return Names.FindExact(name); }
    std::int32_t NumberOfExact(std::string_view name) const;

    std::uint32_t PortCount = 0;
    std::uint32_t IOBase = 0;
    TNameTable<TPortNameRecord> Names{64};
    std::int32_t ChipNameCount = 0;
    TOperandMatch Match;
};

// The whole data space: working registers, I/O registers and SRAM.
class TSRAM {
public:
    TSRAM(IUserServices& ui, const TAVRMessages& msgs) : UI(ui), Messages(msgs) {}

    // Sizes every per-address table: data 0, implemented bits 0xFF, no
    // write-one-to-clear bits, no hooks; the names and the allocation as
    // after Reset.
    void SetSize(std::uint32_t size, std::uint32_t org);
    // Data 0, NextFree := Org, names emptied; masks and hooks stay.
    void Reset();

    // The simulated program's data-space accesses: masks and hooks apply.
    // An address outside the data space (negative ones included) raises
    // EAVRMessage "SRAM address: ..., out of limit: ..." and stores
    // nothing.
    void Write(std::int32_t address, std::uint8_t value)
    {
        LastAccess = address;
        if (static_cast<std::uint32_t>(address) >= Size)
            OutOfLimit(address);
        const auto a = static_cast<std::size_t>(address);
        const bool synced = (Synced[a] & SyncWrites) != 0;
        if (synced) [[unlikely]]
            Sync.Before(Sync.Self, static_cast<std::uint32_t>(a), true);
        const std::uint8_t m = W1CMask[a];
        if (m != 0)
            value = static_cast<std::uint8_t>((value & ~m) | (~value & Data[a] & m));
        const std::uint8_t kept = ReadOnlyMask[a];
        Data[a] = static_cast<std::uint8_t>((value & ImplMask[a] & ~kept) | (Data[a] & kept));
        if (const TWriteAction& hook = WriteActions[a]) {
            ++Generation;
            hook(value);
        }
        if (synced) [[unlikely]]
            Sync.After(Sync.Self, static_cast<std::uint32_t>(a), true);
    }
    std::uint8_t Read(std::int32_t address) const
    {
        if (static_cast<std::uint32_t>(address) >= Size)
            OutOfLimit(address);
        const auto a = static_cast<std::size_t>(address);
        if (Synced[a] & SyncReads) [[unlikely]]
            return SyncedRead(a);
        if (const TReadAction& hook = ReadActions[a]) {
            ++Generation;
            return hook();
        }
        return Data[a];
    }

    // Hooks for the peripheral registers a window models. Addresses outside
    // the data space are ignored.
    void SetReadAction(std::int32_t address, TReadAction action);
    void SetWriteAction(std::int32_t address, TWriteAction action);
    // Drops every hook (the pins window does so before the peripherals bind
    // again after a chip change).
    void ClearActions();
    // Marks the byte as one whose reads, writes or both (SyncReads,
    // SyncWrites) go through Sync (addresses outside the data space are
    // ignored); Sync is bound by the machine that marks them. A new size
    // clears every mark.
    static constexpr std::uint8_t SyncReads = 1, SyncWrites = 2;
    void SetSynced(std::int32_t address, std::uint8_t how);
    void ClearSynced();

    std::uint32_t Size = 0;
    std::uint32_t Org = 0;
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> ImplMask;
    std::vector<std::uint8_t> W1CMask;
    // The bits a program's write leaves as they are (read-only bits); set
    // only on bytes whose writes go through Sync, so the core's own store
    // never meets them. A new size and ClearSynced clear them.
    std::vector<std::uint8_t> ReadOnlyMask;
    TReadActions ReadActions;
    TWriteActions WriteActions;
    std::vector<std::uint8_t> Synced;
    TAccessSync Sync;
    TNameTable<TVariableRecord> Names{256};
    std::uint32_t NextFree = 0;
    std::int32_t LastAccess = -1;
    // Changes whenever the masks or the hooks may have changed: the sizes
    // set, a hook set or dropped, or a hook run (a model may bind hooks and
    // set masks from its hooks). Who keeps what it found in them (the
    // core, during a run of instructions) looks again when this has
    // changed. Masks written outside a hook are not counted: such a cache
    // is taken anew at its next start.
    mutable std::uint32_t Generation = 0;
    // Changes only when the hooks may have changed place: the sizes set, a
    // hook set or dropped (not when one runs).
    std::uint32_t ActionsGeneration = 0;

private:
    [[noreturn]] void OutOfLimit(std::int32_t address) const;
    std::uint8_t SyncedRead(std::size_t a) const;

    IUserServices& UI;
    const TAVRMessages& Messages;
};

class TEEPROM {
public:
    // Sizes the data and sets AddressWidth; the contents as after Reset.
    void SetSize(std::uint32_t size);
    // Every byte 0xFF, NextFree 0, Highest -1, names emptied.
    void Reset();

    std::uint32_t Size = 0;
    std::vector<std::uint8_t> Data;
    TNameTable<TVariableRecord> Names{256};
    std::uint32_t NextFree = 0;
    std::int32_t Highest = -1;
    std::int32_t LastWritten = -1;
    std::int32_t AddressWidth = 1; // address-register bytes an access loads
};

// The object position of program words that no object produced (vector
// table, data lines, strings, loaded files, monitor words, words never
// written): no execution point is shown on a page for them and no stop
// point is looked up. Object 0 is a real position, the page's first record.
inline constexpr std::int32_t NoObject = -1;

// The program image, with the object and the page that produced each word.
class TPgm {
public:
    // currentPage: the document store's current-page variable (may be null:
    // then every word is linked to no page).
    TPgm(IUserServices& ui, const TAVRMessages& msgs, TPg* const* currentPage)
        : UI(ui), Messages(msgs), CurrentPage(currentPage)
    {
    }

    // Sizes the words and links; the image as after Reset.
    void SetSize(std::uint32_t size);
    // Every word 0, every link to no object and no page, Address 0,
    // Highest -1.
    void Reset();

    // Fails (EAVRMessage) when n words from Address do not fit below the
    // last word of program memory, or one of them is already occupied.
    void CheckSpace(std::int32_t n);
    void Emit(std::uint16_t word, std::int32_t objectLink);
    // Data lists may fill program memory to its last word: fails when the
    // n words from Address pass the end of program memory or one of them
    // is occupied.
    void CheckSpaceToEnd(std::int32_t n);
    // The word at Address, as Emit places it, without a check: the caller
    // has made sure that it fits.
    void Place(std::uint16_t word, std::int32_t objectLink);

    std::uint32_t Size = 0;
    std::vector<std::uint16_t> Words;
    std::vector<std::int32_t> ObjectLinks; // NoObject: produced by no object
    std::vector<TPg*> PageLinks;           // null: produced on no page
    std::int32_t Address = 0;
    std::int32_t Highest = -1;
    // The words Place has stored, counted on across Reset: the compiler
    // tells by the difference how many an object placed.
    std::uint64_t Placed = 0;

private:
    // The n words from Address end at or below limit and are free.
    void CheckWords(std::int32_t n, std::int64_t limit);

    IUserServices& UI;
    const TAVRMessages& Messages;
    TPg* const* CurrentPage;
};

class TPins {
public:
    // One of the pin's six input-function names is exactly name (letter
    // case included); false for a pin index outside the table.
    bool HasName(std::int32_t pin, std::string_view name) const;

    TXDim<TPinRecord> Pins{64};
};

// ---------------------------------------------------------------------------
// The container

// The compiler's label table (the link web's targets), as the name check
// and the resolver need it.
class ILabelTable {
public:
    virtual ~ILabelTable() = default;
    // The first label whose name stands at the scanner's position as a
    // whole word, letter case ignored: moves the scanner past the name,
    // gives the label's program address and returns true. Otherwise false,
    // the scanner unmoved.
    virtual bool MatchLabel(TXStr& xstr, std::int32_t& address) = 0;
};

// One entry of the monitor's stop table.
struct TStopEntry {
    std::int32_t ObjectLink = NoObject;
    TPg* PageLink = nullptr;
};

class TWComponents : public INameResolver {
public:
    // The 31 reserved words, in their table order (the template matcher
    // uses the same table).
    static const std::array<std::string_view, 31> ReservedWords;

    // currentPage: the document store's current-page variable, which the
    // program image links words to and the cursor follows; may be null.
    TWComponents(IUserServices& ui, const TAVRMessages& msgs, TPg* const* currentPage = nullptr);
    TWComponents(const TWComponents&) = delete;
    TWComponents& operator=(const TWComponents&) = delete;

    // After a chip load: every memory sized from the chip's values, every
    // name table, the interrupts and the pins emptied.
    void Resize(const TMemorySizes& sizes);
    // Before each compilation pass: every memory reset; the chip's I/O
    // register and bit names and the interrupts stay.
    void Clear();
    // Every I/O register byte := 0, without hooks.
    void ClearIORegisters();
    // Every data-space byte a random value 0 to 254, then ClearIORegisters.
    void RandomizeSRAM();

    // Operand lookups at the scanner's position (see the matcher). On
    // success the memory's Match is set and the scanner stands after the
    // operand; otherwise the scanner is where it was.
    bool ParseRegisterNumber(TXStr& xstr);
    bool FindRegisterName(TXStr& xstr);
    bool ParsePortNumber(TXStr& xstr);
    bool FindPortName(TXStr& xstr);

    // The scanner at a name about to be declared: returns when the name is
    // free, raises EAVRMessage otherwise. An interrupt label may carry a
    // chip interrupt's name. Reserved words and the chip's notation words
    // are refused alike.
    void CheckNewName(TXStr& xstr, bool isInterruptLabel);

    // Adds the words of the notation that a template pattern spells out
    // (NOP, IJMP, SWAP in "SWAPR", ...): a statement uses them as written,
    // so none of them may become a name. The chip loader adds every
    // pattern of the loaded chip; Resize forgets them.
    void AddNotationWords(std::string_view pattern);
    // The chip's notation words that are not reserved words.
    const std::vector<std::string>& NotationWords() const { return Notation; }

    // The expression evaluator's names: "@" and an SRAM or EEPROM variable
    // (its address), a constant, a label; each with an optional byte
    // selector ".N".
    bool ResolveName(TXStr& xstr, TNameValue& result) override;
    bool ResolveSRAMAddress(TXStr& xstr, TNameValue& result);
    bool ResolveEEPROMAddress(TXStr& xstr, TNameValue& result);
    bool ResolveConstant(TXStr& xstr, TNameValue& result);
    bool ResolveLabel(TXStr& xstr, TNameValue& result);
    std::uint32_t ResolveByteSelector(TXStr& xstr, std::uint32_t value);

    // The compiler's label table; null (no labels) until it sets one.
    void SetLabels(ILabelTable* labels) { Labels = labels; }

    // Exact look-up of a chip I/O bit for the peripheral descriptions: the
    // index in IOBits of the last bit so named, -1 when none. chipOnly
    // limits it to the chip's own bits.
    std::int32_t FindIOBitExact(std::string_view name, bool chipOnly = false) const;

    // I/O bit accessors of the peripheral models. A bit or register index
    // of -1 means absent: writes do nothing, reads give -1 or false. They
    // read and write SRAM.Data directly: no hooks, no write-one-to-clear.
    void SetIOBits(std::int32_t bit, std::int32_t width, std::int32_t value);
    std::int32_t GetIOBits(std::int32_t bit, std::int32_t width) const;
    void SetIOBit(std::int32_t bit, std::int32_t value);
    bool GetIOBit(std::int32_t bit) const;
    std::int32_t GetIOWord(std::int32_t low, std::int32_t high) const;
    void SetIOWord(std::int32_t low, std::int32_t high, std::int32_t value);

    TWorkingRegisters WorkingRegisters;
    TIORegisters IORegisters;
    TSRAM SRAM;
    TEEPROM EEPROM;
    TPgm Pgm;
    TPins Pins;

    TNameTable<TIOBitRecord> IOBits{512};
    std::int32_t ChipIOBitCount = 0;
    TNameTable<TConstantRecord> Constants{256};
    TXDim<TInterruptRecord> Interrupts{32};
    std::int32_t VectorTableEnd = 0;
    bool HasInterruptLabels = false;

    // Monitor-mode state shared by the monitor linking and the monitor link.
    bool MonitorMode = false;
    std::vector<std::uint8_t> MonitorCall; // the call piece; its size is the file's
    std::int32_t MonitorEntry = 0;
    std::array<TStopEntry, 256> StopTable{};
    std::int32_t StopCount = 0;
    std::uint8_t StopIndex = 0;

    TPObj Cursor;

private:
    // The data-space address of an I/O bit's byte, or -1 when the bit is
    // absent.
    std::int32_t BitAddress(std::int32_t bit) const;
    std::int32_t RegisterAddress(std::int32_t number) const;
    [[noreturn]] void Fail(const std::string& text);
    void CheckTable(std::int32_t found, TAVRMessage kindMessage);

    void AddNotationWord(std::string_view word);

    IUserServices& UI;
    const TAVRMessages& Messages;
    TPg* NoPage = nullptr;
    ILabelTable* Labels = nullptr;
    std::vector<std::string> Notation;
    std::mt19937 Random;
};
