#include "chip/_WComponents.h"

#include <algorithm>
#include <chrono>
#include <limits>

// ---------------------------------------------------------------------------
// TNameTable

template <typename T>
bool TNameTable<T>::IsPlainName(std::string_view name)
{
    if (name.empty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return IsNameChar(c); });
}

template <typename T>
std::size_t TNameTable<T>::FilterSlot(std::string_view name)
{
    const auto first = static_cast<unsigned char>(UpCase(name.front()));
    const auto last = static_cast<unsigned char>(UpCase(name.back()));
    return (first * 31u + last * 7u + static_cast<std::size_t>(name.size()) * 47u) & 255u;
}

template <typename T>
void TNameTable<T>::Add(T record)
{
    const std::int32_t i = Items.GetCount();
    if (IsPlainName(record.Name)) {
        Index.Add(record.Name, i);
        const std::size_t slot = FilterSlot(record.Name);
        Filter[slot / 64] |= std::uint64_t{1} << (slot % 64);
    } else if (!record.Name.empty()) {
        Others.push_back(i);
        const char c = record.Name.front();
        OthersStart[static_cast<unsigned char>(UpCase(c))] = true;
        OthersStart[static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)] = true;
    }
    Items.Add(std::move(record));
}

template <typename T>
void TNameTable<T>::Clear()
{
    Items.Clear();
    Index.Clear();
    Filter = {};
    Others.clear();
    OthersStart = {};
}

template <typename T>
void TNameTable<T>::SetCount(std::int32_t n)
{
    if (n >= Items.GetCount())
        return;
    if (n <= 0) {
        Clear();
        return;
    }
    // A name maps to its first record, so a key that maps to a record being
    // cut has no earlier record of that name.
    for (std::int32_t i = n; i < Items.GetCount(); ++i) {
        Index.Erase(Items[i].Name, i);
    }
    Others.erase(std::remove_if(Others.begin(), Others.end(), [n](std::int32_t i) { return i >= n; }), Others.end());
    Items.SetCount(n);
}

template <typename T>
std::int32_t TNameTable<T>::Find(const TXStr& xstr) const
{
    const std::string& text = xstr.Text();
    const std::int32_t p = xstr.Position;
    if (p < 0 || p >= xstr.Length())
        return -1;
    std::int32_t q = p;
    while (q < xstr.Length() && IsNameChar(text[static_cast<std::size_t>(q)]))
        ++q;
    std::int32_t best = -1;
    if (q > p) {
        const std::string_view run =
            std::string_view(text).substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p));
        const std::size_t slot = FilterSlot(run);
        if (Filter[slot / 64] & (std::uint64_t{1} << (slot % 64)))
            best = Index.Find(run);
    }
    if (Others.empty() || !OthersStart[static_cast<unsigned char>(text[static_cast<std::size_t>(p)])])
        return best;
    for (std::int32_t i : Others) {
        if (best >= 0 && i >= best)
            break;
        const std::string& name = Items[i].Name;
        if (name.size() > static_cast<std::size_t>(xstr.Length() - p))
            continue;
        if (!SameTextCI(std::string_view(text).substr(static_cast<std::size_t>(p), name.size()), name))
            continue;
        if (IsNameChar(xstr.Char(static_cast<std::int32_t>(name.size()))))
            continue;
        best = i;
        break;
    }
    return best;
}

template <typename T>
std::int32_t TNameTable<T>::IndexOf(std::string_view name) const
{
    if (IsPlainName(name)) {
        return Index.Find(name);
    }
    for (std::int32_t i : Others)
        if (SameTextCI(Items[i].Name, name))
            return i;
    return -1;
}

template <typename T>
std::int32_t TNameTable<T>::FindExact(std::string_view name) const
{
    for (std::int32_t i = Items.GetCount() - 1; i >= 0; --i)
        if (Items[i].Name == name)
            return i;
    return -1;
}

template class TNameTable<TRegisterNameRecord>;
template class TNameTable<TPortNameRecord>;
template class TNameTable<TVariableRecord>;
template class TNameTable<TConstantRecord>;
template class TNameTable<TIOBitRecord>;

// ---------------------------------------------------------------------------
// Memories

namespace {

struct TBuiltInRegister {
    const char* Name;
    std::uint32_t Number;
    std::uint8_t Size;
};

constexpr TBuiltInRegister BuiltInRegisters[] = {
    {"W", 24, 2}, {"WL", 24, 1}, {"WH", 25, 1}, {"X", 26, 2}, {"XL", 26, 1}, {"XH", 27, 1},
    {"Y", 28, 2}, {"YL", 28, 1}, {"YH", 29, 1}, {"Z", 30, 2}, {"ZL", 30, 1}, {"ZH", 31, 1},
};

} // namespace

void TWorkingRegisters::ClearNames()
{
    Names.Clear();
    NextFree = 0;
    Match = {};
}

void TWorkingRegisters::Reset()
{
    NextFree = 0;
    Names.Clear();
    for (const TBuiltInRegister& r : BuiltInRegisters)
        Names.Add({r.Name, r.Number, r.Size, 3, 0});
}

void TIORegisters::ClearNames()
{
    Names.Clear();
    ChipNameCount = 0;
    Match = {};
}

void TIORegisters::Reset()
{
    Names.SetCount(ChipNameCount);
}

std::int32_t TIORegisters::NumberOfExact(std::string_view name) const
{
    const std::int32_t i = Names.FindExact(name);
    return i < 0 ? -1 : static_cast<std::int32_t>(Names[i].Number);
}

void TSRAM::SetSize(std::uint32_t size, std::uint32_t org)
{
    Size = size;
    Org = org;
    const auto n = static_cast<std::size_t>(size);
    Data.assign(n, 0);
    ImplMask.assign(n, 0xFF);
    W1CMask.assign(n, 0);
    ReadOnlyMask.assign(n, 0);
    ReadActions.assign(n, TReadAction{});
    WriteActions.assign(n, TWriteAction{});
    Synced.assign(n, 0);
    LastAccess = -1;
    ++Generation;
    ++ActionsGeneration;
    Reset();
}

void TSRAM::Reset()
{
    std::fill(Data.begin(), Data.end(), std::uint8_t{0});
    NextFree = Org;
    Names.Clear();
}

void TSRAM::SetReadAction(std::int32_t address, TReadAction action)
{
    if (static_cast<std::uint32_t>(address) < Size) {
        ReadActions[static_cast<std::size_t>(address)] = action;
        ++Generation;
        ++ActionsGeneration;
    }
}

void TSRAM::SetWriteAction(std::int32_t address, TWriteAction action)
{
    if (static_cast<std::uint32_t>(address) < Size) {
        WriteActions[static_cast<std::size_t>(address)] = action;
        ++Generation;
        ++ActionsGeneration;
    }
}

void TSRAM::ClearActions()
{
    std::fill(ReadActions.begin(), ReadActions.end(), TReadAction{});
    std::fill(WriteActions.begin(), WriteActions.end(), TWriteAction{});
    ++Generation;
    ++ActionsGeneration;
}

void TSRAM::SetSynced(std::int32_t address, std::uint8_t how)
{
    if (static_cast<std::uint32_t>(address) < Size && static_cast<std::size_t>(address) < Synced.size()) {
        Synced[static_cast<std::size_t>(address)] = how;
        ++Generation;
        ++ActionsGeneration;
    }
}

void TSRAM::ClearSynced()
{
    std::fill(Synced.begin(), Synced.end(), std::uint8_t{0});
    // Read-only bits stand only on synced bytes.
    std::fill(ReadOnlyMask.begin(), ReadOnlyMask.end(), std::uint8_t{0});
    ++Generation;
    ++ActionsGeneration;
}

std::uint8_t TSRAM::SyncedRead(std::size_t a) const
{
    Sync.Before(Sync.Self, static_cast<std::uint32_t>(a), false);
    std::uint8_t value = Data[a];
    if (const TReadAction& hook = ReadActions[a]) {
        ++Generation;
        value = hook();
    }
    Sync.After(Sync.Self, static_cast<std::uint32_t>(a), false);
    return value;
}

void TSRAM::OutOfLimit(std::int32_t address) const
{
    throw EAVRMessage(UI, Messages[avSRAMAddress] + std::to_string(address) + Messages[avOutOfLimit] + std::to_string(Size));
}

void TEEPROM::SetSize(std::uint32_t size)
{
    Size = size;
    Data.assign(static_cast<std::size_t>(size), 0xFF);
    AddressWidth = size > 256 ? 2 : 1;
    LastWritten = -1;
    Reset();
}

void TEEPROM::Reset()
{
    std::fill(Data.begin(), Data.end(), std::uint8_t{0xFF});
    NextFree = 0;
    Highest = -1;
    Names.Clear();
}

void TPgm::SetSize(std::uint32_t size)
{
    Size = size;
    const auto n = static_cast<std::size_t>(size);
    Words.assign(n, 0);
    ObjectLinks.assign(n, NoObject);
    PageLinks.assign(n, nullptr);
    Address = 0;
    Highest = -1;
}

void TPgm::Reset()
{
    std::fill(Words.begin(), Words.end(), std::uint16_t{0});
    std::fill(ObjectLinks.begin(), ObjectLinks.end(), NoObject);
    std::fill(PageLinks.begin(), PageLinks.end(), nullptr);
    Address = 0;
    Highest = -1;
}

void TPgm::CheckSpace(std::int32_t n)
{
    // The request is refused as soon as it reaches the program size: the
    // last word of program memory is never emitted into.
    CheckWords(n, std::int64_t{Size} - 1);
}

void TPgm::CheckSpaceToEnd(std::int32_t n)
{
    CheckWords(n, Size);
}

void TPgm::CheckWords(std::int32_t n, std::int64_t limit)
{
    const std::int64_t end = std::int64_t{Address} + std::max(n, 0);
    // A negative address never fits.
    if (Address < 0)
        throw EAVRMessage(UI, Messages[avProgramAddress] + std::to_string(Address) + Messages[avOutOfLimit] +
                                  std::to_string(std::int64_t{Size} - 1));
    if (end > limit)
        throw EAVRMessage(UI, Messages[avProgramAddress] + std::to_string(end) + Messages[avOutOfLimit] +
                                  std::to_string(std::int64_t{Size} - 1));
    for (std::int64_t i = Address; i < end; ++i)
        if (Words[static_cast<std::size_t>(i)] != 0)
            throw EAVRMessage(UI, Messages[avAddress] + std::to_string(i) + Messages[avAlreadyOccupied]);
}

void TPgm::Emit(std::uint16_t word, std::int32_t objectLink)
{
    CheckSpace(1);
    Place(word, objectLink);
}

void TPgm::Place(std::uint16_t word, std::int32_t objectLink)
{
    const auto a = static_cast<std::size_t>(Address);
    Words[a] = word;
    ObjectLinks[a] = objectLink;
    PageLinks[a] = CurrentPage ? *CurrentPage : nullptr;
    if (Address > Highest)
        Highest = Address;
    ++Address;
    ++Placed;
}

bool TPins::HasName(std::int32_t pin, std::string_view name) const
{
    if (pin < 0 || pin >= Pins.GetCount())
        return false;
    const TPinRecord& p = Pins[pin];
    return std::any_of(p.InputNames.begin(), p.InputNames.end(), [&](const std::string& n) { return n == name; });
}

// ---------------------------------------------------------------------------
// TWComponents

const std::array<std::string_view, 31> TWComponents::ReservedWords = {"C", "Z", "N", "V", "S", "H", "T", "I", "W",
    "X", "Y", "JMP", "RJMP", "CALL", "LPM", "WDR", "SLEEP", "RET", "RETI", "SKIP", "EE", "VAR", "EEVAR", "Int8",
    "Int16", "Int24", "Int32", "Byte", "Word", "DWord", "SPM"};

TWComponents::TWComponents(IUserServices& ui, const TAVRMessages& msgs, TPg* const* currentPage)
    : SRAM(ui, msgs), Pgm(ui, msgs, currentPage), Cursor(currentPage ? currentPage : &NoPage), UI(ui),
      Messages(msgs), Random(static_cast<std::mt19937::result_type>(
                          std::chrono::steady_clock::now().time_since_epoch().count()))
{
}

void TWComponents::Resize(const TMemorySizes& sizes)
{
    Pgm.SetSize(sizes.ProgramSize);
    EEPROM.SetSize(sizes.EEPROMSize);
    WorkingRegisters.RegisterCount = sizes.RegistersSize;
    WorkingRegisters.RegisterBase = sizes.RegistersOrg;
    WorkingRegisters.ClearNames();
    IORegisters.PortCount = sizes.PortsSize;
    IORegisters.IOBase = sizes.PortsOrg;
    IORegisters.ClearNames();
    IOBits.Clear();
    ChipIOBitCount = 0;
    SRAM.SetSize(sizes.SRAMSize, sizes.SRAMOrg);
    Constants.Clear();
    Interrupts.Clear();
    VectorTableEnd = 0;
    Pins.Pins.Clear();
    Notation.clear();
}

void TWComponents::Clear()
{
    Pgm.Reset();
    EEPROM.Reset();
    WorkingRegisters.Reset();
    IORegisters.Reset();
    IOBits.SetCount(ChipIOBitCount);
    SRAM.Reset();
    Constants.Clear();
}

void TWComponents::ClearIORegisters()
{
    const std::uint64_t first = IORegisters.IOBase;
    const std::uint64_t last = std::min<std::uint64_t>(first + IORegisters.PortCount, SRAM.Data.size());
    for (std::uint64_t a = first; a < last; ++a)
        SRAM.Data[static_cast<std::size_t>(a)] = 0;
}

void TWComponents::RandomizeSRAM()
{
    Random.seed(static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> byte(0, 254);
    for (std::uint8_t& b : SRAM.Data)
        b = static_cast<std::uint8_t>(byte(Random));
    ClearIORegisters();
}

void TWComponents::Fail(const std::string& text)
{
    throw EAVRMessage(UI, text);
}

// ----- Operand lookups

namespace {

// An operand written as a letter and a number below count ("r16", "p5").
bool ParseLetterNumber(TXStr& xstr, char letter, std::int32_t count, TOperandMatch& m)
{
    const std::int32_t start = xstr.Position;
    if (UpCase(xstr.Char()) != letter)
        return false;
    ++xstr.Position;
    if (!xstr.ReadNumber() || xstr.Number < 0 || xstr.Number >= std::int64_t{count}) {
        xstr.Position = start;
        return false;
    }
    m.Text.assign(xstr.Text(), static_cast<std::size_t>(start), static_cast<std::size_t>(xstr.Position - start));
    m.TextPosition = start;
    m.Number = static_cast<std::uint32_t>(xstr.Number);
    m.Size = 1;
    m.EndPosition = xstr.Position;
    return true;
}

// An operand written as a declared name of a register table.
template <typename TTable>
bool FindNamedOperand(TXStr& xstr, const TTable& names, TOperandMatch& m)
{
    const std::int32_t i = names.Find(xstr);
    if (i < 0)
        return false;
    const auto& r = names[i];
    m.Text = r.Name;
    m.TextPosition = xstr.Position;
    m.Number = r.Number;
    m.Size = r.Size;
    xstr.Position += static_cast<std::int32_t>(r.Name.size());
    m.EndPosition = xstr.Position;
    return true;
}

} // namespace

bool TWComponents::ParseRegisterNumber(TXStr& xstr)
{
    return ParseLetterNumber(xstr, 'R', WorkingRegisters.RegisterCount, WorkingRegisters.Match);
}

bool TWComponents::FindRegisterName(TXStr& xstr)
{
    return FindNamedOperand(xstr, WorkingRegisters.Names, WorkingRegisters.Match);
}

bool TWComponents::ParsePortNumber(TXStr& xstr)
{
    return ParseLetterNumber(xstr, 'P', IORegisters.PortCount, IORegisters.Match);
}

bool TWComponents::FindPortName(TXStr& xstr)
{
    return FindNamedOperand(xstr, IORegisters.Names, IORegisters.Match);
}

// ----- New names

void TWComponents::CheckTable(std::int32_t found, TAVRMessage kindMessage)
{
    if (found >= 0)
        Fail(Messages[avAlreadyDeclaredAs] + " " + Messages[kindMessage]);
}

void TWComponents::CheckNewName(TXStr& xstr, bool isInterruptLabel)
{
    if (!xstr.SkipBlanks() || !IsNameStart(xstr.Char()))
        Fail(Messages[avNameExpected]);

    const std::int32_t start = xstr.Position;
    std::int32_t end = start;
    while (IsNameChar(xstr.Char(end - start)))
        ++end;
    const std::string_view name =
        std::string_view(xstr.Text()).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    for (std::string_view word : ReservedWords)
        if (SameTextCI(name, word))
            Fail(Messages[avReservedWord]);
    // A name spelled like a word of the notation would be read as an
    // operand where the word stands ("NOP" declared as r16 makes the
    // statement NOP a TST).
    for (const std::string& word : Notation)
        if (SameTextCI(name, word))
            Fail(Messages[avReservedWord]);

    CheckTable(WorkingRegisters.Names.Find(xstr), avRegisterName);
    CheckTable(IORegisters.Names.Find(xstr), avPortName);
    CheckTable(IOBits.Find(xstr), avIOBitName);
    CheckTable(SRAM.Names.Find(xstr), avSRAMName);
    CheckTable(EEPROM.Names.Find(xstr), avEEPROMName);
    CheckTable(Constants.Find(xstr), avConstantName);
    if (Labels) {
        std::int32_t address = 0;
        const bool isLabel = Labels->MatchLabel(xstr, address);
        xstr.Position = start;
        CheckTable(isLabel ? 0 : -1, avLabelName);
    }

    if (!isInterruptLabel)
        for (const TInterruptRecord& r : Interrupts)
            if (xstr.MatchName(r.Name)) {
                xstr.Position = start;
                Fail(Messages[avStandardInterruptName]);
            }

    if (ParseRegisterNumber(xstr))
        Fail(Messages[avStandardRegisterName]);
    if (ParsePortNumber(xstr))
        Fail(Messages[avStandardPortName]);
}

void TWComponents::AddNotationWord(std::string_view word)
{
    if (word.empty())
        return;
    // The codes of operands stand for operands, not for words.
    for (std::string_view code : {"R", "P", "VAR", "EEVAR", "F"})
        if (SameTextCI(word, code))
            return;
    for (std::string_view reserved : ReservedWords)
        if (SameTextCI(word, reserved))
            return;
    for (const std::string& known : Notation)
        if (SameTextCI(word, known))
            return;
    Notation.emplace_back(word);
}

void TWComponents::AddNotationWords(std::string_view pattern)
{
    for (std::size_t i = 0; i < pattern.size();) {
        if (!IsNameStart(pattern[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < pattern.size() && IsNameChar(pattern[end]))
            ++end;
        const std::string_view run = pattern.substr(i, end - i);
        i = end;
        AddNotationWord(run);
        // A register operand written after a word joins it in the pattern
        // ("PUSH r16" gives "PUSHR"); the word is the run without its "R".
        // A run that is a reserved word as a whole (WDR) is one word.
        bool reserved = false;
        for (std::string_view word : ReservedWords)
            reserved = reserved || SameTextCI(run, word);
        if (!reserved && run.size() > 1 && UpCase(run.back()) == 'R')
            AddNotationWord(run.substr(0, run.size() - 1));
    }
}

// ----- Expression names

std::uint32_t TWComponents::ResolveByteSelector(TXStr& xstr, std::uint32_t value)
{
    if (xstr.Char() != '.')
        return value;
    ++xstr.Position;
    if (!xstr.ReadNumber())
        Fail(Messages[avByteNumberExpected]);
    if (xstr.Number < 0 || xstr.Number >= 8)
        Fail(Messages[avByteNumberRange]);
    // Bytes 4 to 7 of a 32-bit value are 0.
    return static_cast<std::uint32_t>((std::uint64_t{value} >> (8 * xstr.Number)) & 0xFF);
}

namespace {

// Variable addresses are unsigned; constants and label addresses are
// signed 32-bit values, so that a constant of -1 is -1 in an expression
// (and fits an 8-bit immediate) rather than 4294967295. A byte selector's
// result is a byte either way.
bool Resolved(TNameValue& result, std::int64_t value)
{
    result.Value = value;
    result.Defined = true;
    return true;
}

std::int64_t Selected(TXStr& xstr, TWComponents& m, std::int32_t value)
{
    if (xstr.Char() == '.')
        return m.ResolveByteSelector(xstr, static_cast<std::uint32_t>(value));
    return value;
}

} // namespace

bool TWComponents::ResolveSRAMAddress(TXStr& xstr, TNameValue& result)
{
    if (xstr.Char() != '@')
        return false;
    ++xstr.Position;
    const std::int32_t i = SRAM.Names.Find(xstr);
    if (i < 0) {
        --xstr.Position;
        return false;
    }
    xstr.Position += static_cast<std::int32_t>(SRAM.Names[i].Name.size());
    return Resolved(result, ResolveByteSelector(xstr, SRAM.Names[i].Address));
}

bool TWComponents::ResolveEEPROMAddress(TXStr& xstr, TNameValue& result)
{
    if (xstr.Char() != '@')
        return false;
    ++xstr.Position;
    const std::int32_t i = EEPROM.Names.Find(xstr);
    if (i < 0) {
        --xstr.Position;
        return false;
    }
    xstr.Position += static_cast<std::int32_t>(EEPROM.Names[i].Name.size());
    return Resolved(result, ResolveByteSelector(xstr, EEPROM.Names[i].Address));
}

bool TWComponents::ResolveConstant(TXStr& xstr, TNameValue& result)
{
    const std::int32_t i = Constants.Find(xstr);
    if (i < 0)
        return false;
    xstr.Position += static_cast<std::int32_t>(Constants[i].Name.size());
    return Resolved(result, Selected(xstr, *this, Constants[i].Value));
}

bool TWComponents::ResolveLabel(TXStr& xstr, TNameValue& result)
{
    std::int32_t address = 0;
    if (!Labels || !Labels->MatchLabel(xstr, address))
        return false;
    return Resolved(result, Selected(xstr, *this, address));
}

bool TWComponents::ResolveName(TXStr& xstr, TNameValue& result)
{
    return ResolveSRAMAddress(xstr, result) || ResolveEEPROMAddress(xstr, result) || ResolveConstant(xstr, result) ||
           ResolveLabel(xstr, result);
}

// ----- I/O bits

std::int32_t TWComponents::FindIOBitExact(std::string_view name, bool chipOnly) const
{
    const std::int32_t i = IOBits.FindExact(name);
    if (chipOnly && i >= ChipIOBitCount) {
        for (std::int32_t k = std::min(ChipIOBitCount, IOBits.GetCount()) - 1; k >= 0; --k)
            if (IOBits[k].Name == name)
                return k;
        return -1;
    }
    return i;
}

std::int32_t TWComponents::RegisterAddress(std::int32_t number) const
{
    if (number < 0)
        return -1;
    const std::uint64_t a = std::uint64_t{IORegisters.IOBase} + static_cast<std::uint32_t>(number);
    return a < SRAM.Data.size() ? static_cast<std::int32_t>(a) : -1;
}

std::int32_t TWComponents::BitAddress(std::int32_t bit) const
{
    if (bit < 0 || bit >= IOBits.GetCount())
        return -1;
    const std::uint32_t number = IOBits[bit].Register;
    if (number > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return -1;
    return RegisterAddress(static_cast<std::int32_t>(number));
}

namespace {

std::uint32_t FieldMask(std::int32_t width)
{
    if (width <= 0)
        return 0;
    return width >= 8 ? 0xFFu : (1u << width) - 1u;
}

} // namespace

void TWComponents::SetIOBits(std::int32_t bit, std::int32_t width, std::int32_t value)
{
    const std::int32_t a = BitAddress(bit);
    if (a < 0)
        return;
    const unsigned shift = IOBits[bit].Bit & 7u;
    std::uint8_t& b = SRAM.Data[static_cast<std::size_t>(a)];
    const std::uint32_t v = (b & ~(FieldMask(width) << shift)) | (static_cast<std::uint32_t>(value) << shift);
    b = static_cast<std::uint8_t>(v & 0xFFu & SRAM.ImplMask[static_cast<std::size_t>(a)]);
}

std::int32_t TWComponents::GetIOBits(std::int32_t bit, std::int32_t width) const
{
    const std::int32_t a = BitAddress(bit);
    if (a < 0)
        return -1;
    const unsigned shift = IOBits[bit].Bit & 7u;
    return static_cast<std::int32_t>((SRAM.Data[static_cast<std::size_t>(a)] >> shift) & FieldMask(width));
}

void TWComponents::SetIOBit(std::int32_t bit, std::int32_t value)
{
    const std::int32_t a = BitAddress(bit);
    if (a < 0)
        return;
    const unsigned m = 1u << (IOBits[bit].Bit & 7u);
    std::uint8_t& b = SRAM.Data[static_cast<std::size_t>(a)];
    b = static_cast<std::uint8_t>(value ? (b | m) : (b & ~m));
}

bool TWComponents::GetIOBit(std::int32_t bit) const
{
    const std::int32_t a = BitAddress(bit);
    if (a < 0)
        return false;
    return (SRAM.Data[static_cast<std::size_t>(a)] >> (IOBits[bit].Bit & 7u)) & 1u;
}

std::int32_t TWComponents::GetIOWord(std::int32_t low, std::int32_t high) const
{
    const std::int32_t lo = RegisterAddress(low);
    if (lo < 0)
        return -1;
    std::int32_t v = SRAM.Data[static_cast<std::size_t>(lo)];
    const std::int32_t hi = RegisterAddress(high);
    if (hi >= 0)
        v += 256 * SRAM.Data[static_cast<std::size_t>(hi)];
    return v;
}

void TWComponents::SetIOWord(std::int32_t low, std::int32_t high, std::int32_t value)
{
    const std::int32_t lo = RegisterAddress(low);
    if (lo >= 0)
        SRAM.Data[static_cast<std::size_t>(lo)] = static_cast<std::uint8_t>(value & 0xFF);
    const std::int32_t hi = RegisterAddress(high);
    if (hi >= 0)
        SRAM.Data[static_cast<std::size_t>(hi)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
