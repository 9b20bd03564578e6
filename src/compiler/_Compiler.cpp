#include "compiler/_Compiler.h"

#include "model/_Arithmetic.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct TSectionHeader {
    const char* Text;
    char Letter;
};

constexpr TSectionHeader SectionHeaders[] = {
    {"Working Registers:", TCompiler::scRegisters},
    {"I/O Registers:", TCompiler::scIORegisters},
    {"I/O Bits:", TCompiler::scIOBits},
    {"SRAM:", TCompiler::scSRAM},
    {"EEPROM:", TCompiler::scEEPROM},
    {"Constants:", TCompiler::scConstants},
    {"Program:", TCompiler::scProgram},
};


} // namespace

TCompiler::TCompiler(IUserServices& ui, const TAVRMessages& avrMessages, const TAlgorithmMessages& messages,
    TXStr& xstr, TExpression& expression, TDataLine& dataLine, TWComponents& model, TCliche& cliche)
    : UI(ui), AVRMessages(avrMessages), Messages(messages), XStr(xstr), Expression(expression), DataLine(dataLine),
      Model(model), Cliche(cliche)
{
}

void TCompiler::Fail(const std::string& text)
{
    throw EAVRMessage(UI, text);
}

bool TCompiler::CheckEmptyText()
{
    return !XStr.SkipBlanks();
}

void TCompiler::CheckLineEnd()
{
    if (XStr.SkipBlanks())
        Fail(AVRMessages[4]);
}

std::vector<std::string> TCompiler::PartNames(const std::string& name, std::int32_t size)
{
    if (size == 2)
        return {name + "L", name + "H"};
    std::vector<std::string> parts;
    if (size > 2)
        for (std::int32_t k = 0; k < size; ++k)
            parts.push_back(name + static_cast<char>('0' + k));
    return parts;
}

std::string TCompiler::AddPartName(std::string_view name)
{
    const auto length = static_cast<std::int32_t>(name.size());
    if (length + PartNameFill >= PartNamePoolSize - 1)
        Fail(PartNamePoolFullText);
    PartNameFill += length + 1;
    return std::string(name);
}

// ---------------------------------------------------------------------------
// Lines

void TCompiler::CompileText()
{
    CompileText(Model.Cursor.Text);
}

void TCompiler::CompileText(std::string_view line)
{
    XStr.SetText(line);
    if (CheckEmptyText() || SectionHeader())
        return;
    bool taken = false;
    switch (Section) {
    case scRegisters:
        taken = DeclareRegister();
        break;
    case scIORegisters:
        taken = DeclareIORegister();
        break;
    case scIOBits:
        taken = DeclareIOBit();
        break;
    case scSRAM:
        taken = DeclareSRAMVariable();
        break;
    case scEEPROM:
        taken = DeclareEEPROMVariable();
        break;
    case scConstants:
        taken = DeclareConstant();
        break;
    case scProgram:
        taken = CompileProgramData();
        break;
    }
    if (!taken)
        Fail(AVRMessages[6]);
}

bool TCompiler::SectionHeader()
{
    for (const TSectionHeader& h : SectionHeaders)
        if (XStr.MatchTextCI(h.Text)) {
            CheckLineEnd();
            Section = h.Letter;
            return true;
        }
    return false;
}

std::string TCompiler::NewName()
{
    XStr.SkipBlanks();
    const std::int32_t at = XStr.Position;
    try {
        Model.CheckNewName(XStr, false);
    } catch (...) {
        // The error is shown at the name.
        XStr.Position = at;
        throw;
    }
    XStr.Position = at;
    return XStr.ReadName();
}

std::int32_t TCompiler::ReadIntSize()
{
    static constexpr const char* Words[] = {"Int8", "Int16", "Int24", "Int32"};
    XStr.SkipBlanks();
    for (std::int32_t i = 0; i < 4; ++i)
        if (XStr.MatchName(Words[i]))
            return i + 1;
    return 1;
}

bool TCompiler::ReadIORegister(std::int64_t& number, std::uint8_t& size, std::int32_t stopAt)
{
    if (Model.ParsePortNumber(XStr) || Model.FindPortName(XStr)) {
        number = Model.IORegisters.Match.Number;
        size = Model.IORegisters.Match.Size;
        return true;
    }
    // An expression; in "I/O register.bit" it ends at the dot, which the
    // evaluator would otherwise read as a byte selector.
    const std::string line = XStr.Text();
    const std::int32_t at = XStr.Position;
    if (stopAt >= 0)
        XStr.SetText(std::string_view(line).substr(0, static_cast<std::size_t>(stopAt)));
    XStr.Position = at;
    const bool found = Expression.Evaluate();
    const std::int32_t end = XStr.Position;
    if (stopAt >= 0)
        XStr.SetText(line);
    XStr.Position = found ? end : at;
    if (!found)
        return false;
    number = Expression.Value;
    size = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Declarations

bool TCompiler::DeclareRegister()
{
    TWorkingRegisters& regs = Model.WorkingRegisters;
    const std::int64_t count = regs.RegisterCount;
    std::int64_t index = regs.NextFree;
    if (XStr.ReadNumber())
        index = XStr.Number;
    if (index < 0 || index >= count)
        Fail(AVRMessages[11] + std::to_string(index) + AVRMessages[12] + std::to_string(count - 1) + ")");

    XStr.SkipBlanks();
    const std::int32_t nameAt = XStr.Position;
    const std::string name = NewName();
    const std::int32_t size = ReadIntSize();
    CheckLineEnd();
    // Every byte of the variable must be a register of the chip.
    if (index + size - 1 >= count) {
        XStr.Position = nameAt;
        Fail(AVRMessages[11] + std::to_string(index + size - 1) + AVRMessages[12] + std::to_string(count - 1) + ")");
    }

    // The byte parts are checked, and the pool's room with them, before
    // anything is declared.
    const std::vector<std::string> parts = PartNames(name, size);
    const std::string line = XStr.Text();
    std::int32_t fill = PartNameFill;
    try {
        for (const std::string& part : parts) {
            if (static_cast<std::int32_t>(part.size()) + fill >= PartNamePoolSize - 1)
                Fail(PartNamePoolFullText);
            fill += static_cast<std::int32_t>(part.size()) + 1;
            XStr.SetText(part);
            Model.CheckNewName(XStr, false);
        }
    } catch (...) {
        // The error is shown at the name it was made of.
        XStr.SetText(line);
        XStr.Position = nameAt;
        throw;
    }
    XStr.SetText(line);
    XStr.Position = XStr.Length();

    const auto first = static_cast<std::uint32_t>(index);
    regs.Names.Add({name, first, static_cast<std::uint8_t>(size), 3, 0});
    for (std::size_t k = 0; k < parts.size(); ++k)
        regs.Names.Add({AddPartName(parts[k]), first + static_cast<std::uint32_t>(k), 1, 3, 0});
    regs.NextFree = static_cast<std::int32_t>(index + size);
    return true;
}

bool TCompiler::DeclareIORegister()
{
    std::int64_t number = 0;
    std::uint8_t size = 1;
    if (!ReadIORegister(number, size, -1))
        Fail(AVRMessages[128]);
    const std::int64_t count = Model.IORegisters.PortCount;
    if (number < 0 || number >= count)
        Fail(AVRMessages[11] + std::to_string(number) + AVRMessages[12] + std::to_string(count - 1) + ")");
    const std::string name = NewName();
    CheckLineEnd();
    Model.IORegisters.Names.Add({name, static_cast<std::uint32_t>(number), size});
    return true;
}

bool TCompiler::DeclareIOBit()
{
    std::int64_t number = 0;
    std::uint8_t size = 1;
    const std::size_t dot = XStr.Text().find('.', static_cast<std::size_t>(XStr.Position));
    if (!ReadIORegister(number, size, dot == std::string::npos ? -1 : static_cast<std::int32_t>(dot)))
        Fail(AVRMessages[98]);
    const std::int64_t count = Model.IORegisters.PortCount;
    if (number < 0 || number >= count)
        Fail(AVRMessages[11] + std::to_string(number) + AVRMessages[12] + std::to_string(count - 1) + ")");
    if (XStr.Char() != '.')
        Fail(AVRMessages[99]);
    ++XStr.Position;
    if (!Expression.Evaluate())
        Fail(AVRMessages[100]);
    const std::int64_t bit = Expression.Value;
    if (bit < 0 || bit > 7)
        Fail(AVRMessages[11] + std::to_string(bit) + AVRMessages[12] + "7 )");
    const std::string name = NewName();
    CheckLineEnd();
    Model.IOBits.Add({name, static_cast<std::uint8_t>(bit), static_cast<std::uint32_t>(number)});
    return true;
}

bool TCompiler::DeclareSRAMVariable()
{
    TSRAM& sram = Model.SRAM;
    const std::int64_t limit = sram.Size;
    std::int64_t address = sram.NextFree;
    if (Expression.Evaluate())
        address = Expression.Value;
    if (address < 0 || address >= limit)
        Fail(AVRMessages[16] + std::to_string(address) + AVRMessages[21] + std::to_string(limit - 1));

    const std::string name = NewName();
    const std::int32_t size = ReadIntSize();
    std::int64_t count = 1;
    if (XStr.SkipBlanks()) {
        if (!Expression.Evaluate() || Expression.Value < 0)
            Fail(AVRMessages[19]);
        count = Expression.Value;
    }
    CheckLineEnd();
    const std::int64_t end = TArithmetic::EndOf(address, size, count);
    if (end > limit)
        Fail(AVRMessages[16] + std::to_string(end) + AVRMessages[21] + std::to_string(limit - 1));

    sram.Names.Add({name, static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size),
        static_cast<std::uint32_t>(count)});
    sram.NextFree = static_cast<std::uint32_t>(end);
    return true;
}

void TCompiler::CheckEEPROMEnd(std::int64_t end)
{
    const std::int64_t size = Model.EEPROM.Size;
    if (end > size)
        Fail(AVRMessages[20] + std::to_string(end) + AVRMessages[21] + std::to_string(size - 1));
}

bool TCompiler::DeclareEEPROMVariable()
{
    TEEPROM& eeprom = Model.EEPROM;
    const std::int64_t limit = eeprom.Size;
    // A data line at the next free address.
    if (ReadEEPROMData())
        return true;
    if (Expression.Evaluate()) {
        const std::int64_t address = Expression.Value;
        if (address < 0 || address >= limit)
            Fail(AVRMessages[20] + std::to_string(address) + AVRMessages[21] + std::to_string(limit - 1));
        eeprom.NextFree = static_cast<std::uint32_t>(address);
        if (CheckEmptyText())
            Fail(AVRMessages[3]);
        // A data line at the address given.
        if (ReadEEPROMData())
            return true;
    }

    const std::string name = NewName();
    const std::int64_t address = eeprom.NextFree;
    const std::int32_t size = ReadIntSize();
    std::int64_t count = 1;
    bool placed = false;
    if (XStr.SkipBlanks()) {
        // Data from the variable's address on: the count is what it holds.
        if (ReadEEPROMData()) {
            placed = true;
            count = (std::int64_t{eeprom.NextFree} - address) / size;
        } else {
            if (!Expression.Evaluate() || Expression.Value < 0)
                Fail(AVRMessages[19]);
            count = Expression.Value;
        }
    }
    CheckLineEnd();
    std::int64_t end = eeprom.NextFree;
    if (!placed) {
        end = TArithmetic::EndOf(address, size, count);
        CheckEEPROMEnd(end);
    }

    eeprom.Names.Add({name, static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size),
        static_cast<std::uint32_t>(count)});
    eeprom.NextFree = static_cast<std::uint32_t>(end);
    eeprom.Highest = static_cast<std::int32_t>(std::max<std::int64_t>(eeprom.Highest, end - 1));
    return true;
}

bool TCompiler::DeclareConstant()
{
    if (!Expression.Evaluate())
        Fail(AVRMessages[27]);
    const std::int64_t value = Expression.Value;
    const std::string name = NewName();
    CheckLineEnd();
    // The table keeps the low 32 bits.
    Model.Constants.Add({name, static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF))});
    return true;
}

// ---------------------------------------------------------------------------
// Data lines

bool TCompiler::CompileProgramData()
{
    return LoadDataFile(scProgram) || ReadDataList(scProgram) || ReadStringData(scProgram);
}

bool TCompiler::ReadEEPROMData()
{
    return LoadDataFile(scEEPROM) || ReadDataList(scEEPROM) || ReadStringData(scEEPROM);
}

void TCompiler::EmitDataWords(const std::uint8_t* bytes, std::int64_t words, std::int32_t objectLink)
{
    for (std::int64_t k = 0; k < words; ++k) {
        const auto w = static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
        Model.Pgm.Emit(w, objectLink);
    }
}

bool TCompiler::LoadDataFile(char section)
{
    if (!XStr.MatchTextCI("Load:"))
        return false;
    if (!XStr.SkipBlanks())
        Fail(AVRMessages[23]);
    const std::string word = XStr.ReadWord();
    CheckLineEnd();

    TReadFile file;
    if (!file.Open(ResolveProjectFile(ProjectFolder, word)))
        Fail(AVRMessages[25]);
    const std::uint64_t n = file.Size();

    if (section == scEEPROM) {
        TEEPROM& eeprom = Model.EEPROM;
        const std::int64_t size = eeprom.Size;
        const std::int64_t end = std::int64_t{eeprom.NextFree} + static_cast<std::int64_t>(std::min<std::uint64_t>(n, std::uint64_t{1} << 40));
        if (end > size)
            Fail(AVRMessages[20] + std::to_string(end - 1) + AVRMessages[21] + std::to_string(size - 1));
        if (n > 0 && !file.Read(eeprom.Data.data() + eeprom.NextFree, static_cast<std::size_t>(n)))
            Fail(AVRMessages[74]);
        eeprom.NextFree = static_cast<std::uint32_t>(end);
        eeprom.Highest = static_cast<std::int32_t>(std::max<std::int64_t>(eeprom.Highest, end - 1));
        return true;
    }

    // Two bytes a word, the low one first; an odd last byte with 0 above.
    const std::uint64_t words = n / 2 + n % 2;
    const std::int64_t room = std::int64_t{Model.Pgm.Size} + 1;
    Model.Pgm.CheckSpace(static_cast<std::int32_t>(std::min<std::uint64_t>(words, static_cast<std::uint64_t>(room))));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(2 * words), 0);
    if (n > 0 && !file.Read(bytes.data(), static_cast<std::size_t>(n)))
        Fail(AVRMessages[74]);
    EmitDataWords(bytes.data(), static_cast<std::int64_t>(words), 0);
    return true;
}

bool TCompiler::ReadDataList(char section)
{
    const std::int32_t at = XStr.Position;
    const bool list = XStr.MatchTextCI("DB:") || XStr.MatchTextCI("DW:");
    XStr.Position = at;
    if (!list)
        return false;

    if (section == scEEPROM) {
        TEEPROM& eeprom = Model.EEPROM;
        std::vector<std::uint8_t> bytes(eeprom.Size - std::min(eeprom.NextFree, eeprom.Size));
        DataLine.ReadDataLine(bytes, false);
        const auto n = static_cast<std::uint32_t>(DataLine.Count);
        std::copy_n(bytes.begin(), n, eeprom.Data.begin() + eeprom.NextFree);
        eeprom.NextFree += n;
        // The image writers end at the highest address used.
        eeprom.Highest = std::max(eeprom.Highest, static_cast<std::int32_t>(eeprom.NextFree) - 1);
        return true;
    }

    // Room up to the end of program memory; the words must be free, as for
    // every other word placed there.
    TPgm& pgm = Model.Pgm;
    const std::int64_t room =
        pgm.Address >= 0 && std::int64_t{pgm.Address} < std::int64_t{pgm.Size} ? std::int64_t{pgm.Size} - pgm.Address : 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(2 * room));
    DataLine.ReadDataLine(bytes, true);
    const std::int64_t words = DataLine.Count / 2;
    pgm.CheckSpace(static_cast<std::int32_t>(words));
    EmitDataWords(bytes.data(), words, 0);
    return true;
}

bool TCompiler::ReadStringData(char section)
{
    if (!XStr.MatchTextCI("String:"))
        return false;
    // Every character after the colon is data, blanks and "//" included.
    const std::string text = XStr.Text().substr(static_cast<std::size_t>(XStr.Position));
    XStr.Position = XStr.Length();

    if (section == scEEPROM) {
        TEEPROM& eeprom = Model.EEPROM;
        for (char c : text) {
            if (eeprom.NextFree >= eeprom.Size)
                Fail(AVRMessages[20] + std::to_string(eeprom.NextFree) + AVRMessages[21] +
                     std::to_string(std::int64_t{eeprom.Size} - 1));
            eeprom.Data[eeprom.NextFree++] = static_cast<std::uint8_t>(c);
            eeprom.Highest = std::max(eeprom.Highest, static_cast<std::int32_t>(eeprom.NextFree) - 1);
        }
        return true;
    }

    // Two characters a word, the first in the low byte.
    for (std::size_t k = 0; k < text.size(); k += 2) {
        const auto low = static_cast<unsigned char>(text[k]);
        const auto high = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0u;
        Model.Pgm.Emit(static_cast<std::uint16_t>(low | (high << 8)), -1);
    }
    return true;
}
