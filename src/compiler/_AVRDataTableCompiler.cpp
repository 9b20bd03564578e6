#include "compiler/_AVRDataTableCompiler.h"

#include "compiler/_Compiler.h"
#include "model/_Arithmetic.h"
#include "model/_LineMessage.h"

#include <algorithm>

namespace {

enum TSection : std::int32_t {
    dsSRAM = 0,
    dsRegisters = 1,
    dsEEPROM = 2,
    dsIORegisters = 3,
    dsIOBits = 4,
    dsConstants = 5,
};


} // namespace

TAVRDataTableCompiler::TAVRDataTableCompiler(TDataTableReader& reader, TDB& db, TWComponents& model, TXStr& xstr,
    TExpression& expression, TDataLine& dataLine, IUserServices& ui, const TAVRMessages& avrMessages,
    const TAlgorithmMessages& messages)
    : Reader(reader), DB(db), Model(model), XStr(xstr), Expression(expression), DataLine(dataLine), UI(ui),
      AVRMessages(avrMessages), Messages(messages)
{
}

TPD::TSectionEntry& TAVRDataTableCompiler::Entry()
{
    return DB.Current->Data.Sections[static_cast<std::size_t>(Reader.CurrentSection)];
}

void TAVRDataTableCompiler::PointAt(std::int32_t cellsRead)
{
    Entry().CellsRead = cellsRead;
}

void TAVRDataTableCompiler::Fail(const std::string& text)
{
    throw EAVRMessage(UI, text);
}

// ---------------------------------------------------------------------------
// Turns

void TAVRDataTableCompiler::Compile()
{
    Pages.clear();
    for (TPg* page : Reader.SourcePages) {
        TPD& d = page->Data;
        d.IndexSections();
        TPageRows rows;
        rows.Page = page;
        for (std::int32_t s = 0; s < DataSectionCount; ++s) {
            const TPD::TSectionEntry& e = d.Sections[static_cast<std::size_t>(s)];
            std::int32_t pos = e.NextRow;
            for (std::int32_t r = 0; r < e.RowCount && pos < d.Size(); ++r) {
                rows.Pending[static_cast<std::size_t>(s)].push_back({r, pos});
                pos += 4;
                for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(s)]; ++c)
                    pos = d.SkipStr(pos);
            }
        }
        Pages.push_back(std::move(rows));
    }

    Final = false;
    for (;;) {
        Progress = false;
        Deferred = false;
        Reader.RepeatFlag = 0;
        for (TPageRows& page : Pages) {
            DB.Current = page.Page;
            for (std::int32_t s = 0; s < DataSectionCount; ++s)
                CompileSection(page, s);
        }
        if (!Deferred)
            break;
        // Nothing new: the next turn would defer the same rows again, so it
        // fails at the first of them.
        if (!Progress)
            Final = true;
    }
    DB.SelectIndex(0);
}

void TAVRDataTableCompiler::CompileSection(TPageRows& page, std::int32_t section)
{
    Reader.CurrentSection = section;
    TPD& d = page.Page->Data;
    TPD::TSectionEntry& e = d.Sections[static_cast<std::size_t>(section)];
    std::vector<TRow>& pending = page.Pending[static_cast<std::size_t>(section)];
    // Allocated in row order: a deferred row holds up the rows after it.
    const bool ordered = section == dsSRAM || section == dsEEPROM;

    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const TRow row = pending[i];
        e.NextRow = row.Position;
        e.RowsDone = row.Index;
        d.SectionFirst(section);
        if (CompileRow(section)) {
            Progress = true;
            continue;
        }
        Deferred = true;
        e.Deferred = 1;
        Reader.RepeatFlag = 1;
        pending[kept++] = row;
        if (ordered) {
            for (std::size_t k = i + 1; k < pending.size(); ++k)
                pending[kept++] = pending[k];
            break;
        }
    }
    pending.resize(kept);
    if (pending.empty())
        e.Deferred = 0;
}

bool TAVRDataTableCompiler::CompileRow(std::int32_t section)
{
    Reader.RowFlags = DB.Current->Data.ReadFlags();
    XStr.SetText(Reader.NextCell());
    if (!CheckRow(DataSectionCells[static_cast<std::size_t>(section)] - 1))
        return true;
    ReadName();
    switch (section) {
    case dsSRAM:
        return CompileSRAM();
    case dsRegisters:
        return CompileRegisters();
    case dsEEPROM:
        return CompileEEPROM();
    case dsIORegisters:
        return CompileIORegisters();
    case dsIOBits:
        return CompileIOBits();
    default:
        return CompileConstants();
    }
}

// ---------------------------------------------------------------------------
// Cells

bool TAVRDataTableCompiler::CheckRow(std::int32_t n)
{
    if (Reader.RowFlags & 1) {
        for (std::int32_t i = 0; i < n; ++i)
            Reader.NextCell();
        return false;
    }
    if (!XStr.AtEnd())
        return true;
    // No name: only the commentary may be filled.
    bool filled = false;
    for (std::int32_t i = 0; i < n - 1; ++i)
        if (!Reader.NextCell().empty())
            filled = true;
    if (filled) {
        PointAt(1);
        throw ELineMessage(UI, Messages[alNameExpected]);
    }
    Reader.NextCell();
    return false;
}

void TAVRDataTableCompiler::ReadName()
{
    const std::int32_t at = XStr.Position;
    Model.CheckNewName(XStr, false);
    XStr.Position = at;
    Name = XStr.ReadName();
    if (XStr.SkipBlanks())
        Fail(AVRMessages[avRedundantParameter]);
}

bool TAVRDataTableCompiler::Value()
{
    if (!Reader.NotAValue)
        return true;
    if (Final)
        throw ELineMessage(UI, Messages[alCanNotDefineConstant]);
    return false;
}

std::int32_t TAVRDataTableCompiler::ReadFormat()
{
    XStr.SetText(Reader.NextCell());
    const std::int32_t size = XStr.ReadSize();
    if (XStr.SkipBlanks())
        Fail(AVRMessages[avRedundantParameter]);
    return size;
}

bool TAVRDataTableCompiler::ReadPlace(std::int64_t& address, std::int32_t& size, std::int64_t& count)
{
    if (Reader.ParseValueCell()) {
        if (!Value())
            return false;
        address = Expression.Value;
    }
    size = ReadFormat();
    if (Reader.ParseValueCell()) {
        if (!Value())
            return false;
        count = Expression.Value;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sections

bool TAVRDataTableCompiler::CompileSRAM()
{
    TSRAM& sram = Model.SRAM;
    const std::int64_t limit = sram.Size;
    std::int64_t address = sram.NextFree, count = 1;
    std::int32_t size = 1;
    if (!ReadPlace(address, size, count))
        return false;
    Reader.NextCell();

    if (address < 0) {
        PointAt(2);
        Fail(AVRMessages[avSRAMAddress] + std::to_string(address) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
    }
    if (count < 0) {
        PointAt(4);
        Fail(AVRMessages[avLengthExpected]);
    }
    const std::int64_t end = TArithmetic::EndOf(address, size, count);
    if (end > limit) {
        PointAt(2);
        Fail(AVRMessages[avSRAMAddress] + std::to_string(end - 1) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
    }
    sram.Names.Add({Name, static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size),
        static_cast<std::uint32_t>(count)});
    sram.NextFree = static_cast<std::uint32_t>(end);
    return true;
}

bool TAVRDataTableCompiler::CompileRegisters()
{
    TWorkingRegisters& regs = Model.WorkingRegisters;
    std::int64_t index = regs.NextFree;
    XStr.SetText(Reader.NextCell());
    if (!XStr.AtEnd()) {
        // A plain number, not an expression.
        if (!XStr.ReadNumber() || XStr.SkipBlanks())
            throw ELineMessage(UI, Messages[alCanNotDefineConstant]);
        index = XStr.Number;
    }
    const std::int32_t size = ReadFormat();
    Reader.NextCell();

    // Every byte of the variable must be a register of the chip.
    const std::int64_t count = regs.RegisterCount;
    if (index + size > count) {
        PointAt(2);
        Fail(AVRMessages[avIndexIs] + std::to_string(index + size - 1) + AVRMessages[avCanBeFromZeroTo] + std::to_string(count - 1) + ")");
    }
    // The byte parts, each a new name, all checked before any is declared.
    const std::vector<std::string> parts = TCompiler::PartNames(Name, size);
    try {
        for (const std::string& part : parts) {
            XStr.SetText(part);
            Model.CheckNewName(XStr, false);
        }
    } catch (...) {
        PointAt(1);
        throw;
    }

    const auto first = static_cast<std::uint32_t>(index);
    regs.Names.Add({Name, first, static_cast<std::uint8_t>(size), 3, 0});
    for (std::size_t k = 0; k < parts.size(); ++k)
        regs.Names.Add({parts[k], first + static_cast<std::uint32_t>(k), 1, 3, 0});
    regs.NextFree = static_cast<std::int32_t>(index + size);
    return true;
}

bool TAVRDataTableCompiler::CompileEEPROM()
{
    TEEPROM& eeprom = Model.EEPROM;
    const std::int64_t limit = eeprom.Size;
    std::int64_t address = eeprom.NextFree, count = 1;
    std::int32_t size = 1;
    if (!ReadPlace(address, size, count))
        return false;
    if (address < 0) {
        PointAt(2);
        Fail(AVRMessages[avEEPROMAddress] + std::to_string(address) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
    }

    // The value list, up to the last byte of the EEPROM; written only once
    // the whole row has passed its checks.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<std::int64_t>(0, limit - address)));
    std::int32_t bytes = 0;
    if (Reader.ParseDataCell(data, size)) {
        if (!Value())
            return false;
        bytes = DataLine.Count;
        count = std::max<std::int64_t>(count, bytes / size);
    }
    Reader.NextCell();

    if (count < 0) {
        PointAt(4);
        Fail(AVRMessages[avLengthExpected]);
    }
    const std::int64_t end = TArithmetic::EndOf(address, size, count);
    if (end > limit) {
        PointAt(2);
        Fail(AVRMessages[avEEPROMAddress] + std::to_string(end - 1) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
    }
    std::copy_n(data.begin(), bytes, eeprom.Data.begin() + address);
    eeprom.Names.Add({Name, static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size),
        static_cast<std::uint32_t>(count)});
    eeprom.NextFree = static_cast<std::uint32_t>(end);
    // Only grows: a row placed below earlier ones keeps the highest.
    eeprom.Highest = static_cast<std::int32_t>(std::max<std::int64_t>(eeprom.Highest, end - 1));
    return true;
}

bool TAVRDataTableCompiler::CompileIORegisters()
{
    XStr.SetText(Reader.NextCell());
    if (!Model.ParsePortNumber(XStr) && !Model.FindPortName(XStr))
        Fail(AVRMessages[avIORegisterNameExpected]);
    if (XStr.SkipBlanks())
        Fail(AVRMessages[avRedundantParameter]);
    const TOperandMatch m = Model.IORegisters.Match;
    Reader.NextCell();
    // The name takes the size of the register it names.
    Model.IORegisters.Names.Add({Name, m.Number, m.Size});
    return true;
}

bool TAVRDataTableCompiler::CompileIOBits()
{
    XStr.SetText(Reader.NextCell());
    if (!Model.ParsePortNumber(XStr) && !Model.FindPortName(XStr))
        Fail(AVRMessages[avBitRegisterNameExpected]);
    const std::uint32_t number = Model.IORegisters.Match.Number;
    if (XStr.Char() != '.')
        Fail(AVRMessages[avDotExpected]);
    ++XStr.Position;
    if (XStr.AtEnd())
        Fail(AVRMessages[avIOBitIndexExpected]);
    // The bit number may be a constant declared further down.
    if (!Expression.Evaluate()) {
        if (Final)
            Fail(AVRMessages[avIOBitIndexExpected]);
        return false;
    }
    if (XStr.SkipBlanks())
        Fail(AVRMessages[avRedundantParameter]);
    const std::int64_t bit = Expression.Value;
    if (bit < 0 || bit > 7)
        Fail(AVRMessages[avIndexIs] + std::to_string(bit) + AVRMessages[avCanBeFromZeroTo] + "7 )");
    Reader.NextCell();
    Model.IOBits.Add({Name, static_cast<std::uint8_t>(bit), number});
    return true;
}

bool TAVRDataTableCompiler::CompileConstants()
{
    if (!Reader.ParseValueCell())
        throw ELineMessage(UI, Messages[alValueExpected]);
    if (!Value())
        return false;
    const std::int64_t value = Expression.Value;
    Reader.NextCell();
    // The table keeps the low 32 bits.
    Model.Constants.Add({Name, static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF))});
    return true;
}
