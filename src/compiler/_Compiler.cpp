#include "compiler/_Compiler.h"

#include "model/_Arithmetic.h"
#include "model/_LineMessage.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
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

TCompiler::TCompiler(const TCompilerParts& parts)
    : TCompilerParts(parts), SetterStatements(parts.UI, parts.AVRMessages, parts.Cliche)
{
    Model.SetLabels(this);
}

TCompiler::~TCompiler()
{
    Model.SetLabels(nullptr);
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
        Fail(AVRMessages[avRedundantParameter]);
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
        Fail(AVRMessages[avUndeclaredSection]);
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
        Fail(AVRMessages[avIndexIs] + std::to_string(index) + AVRMessages[avCanBeFromZeroTo] + std::to_string(count - 1) + ")");

    XStr.SkipBlanks();
    const std::int32_t nameAt = XStr.Position;
    const std::string name = NewName();
    const std::int32_t size = ReadIntSize();
    CheckLineEnd();
    // Every byte of the variable must be a register of the chip.
    if (index + size - 1 >= count) {
        XStr.Position = nameAt;
        Fail(AVRMessages[avIndexIs] + std::to_string(index + size - 1) + AVRMessages[avCanBeFromZeroTo] + std::to_string(count - 1) + ")");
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
        Fail(AVRMessages[avIORegisterNameExpected]);
    const std::int64_t count = Model.IORegisters.PortCount;
    if (number < 0 || number >= count)
        Fail(AVRMessages[avIndexIs] + std::to_string(number) + AVRMessages[avCanBeFromZeroTo] + std::to_string(count - 1) + ")");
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
        Fail(AVRMessages[avBitRegisterNameExpected]);
    const std::int64_t count = Model.IORegisters.PortCount;
    if (number < 0 || number >= count)
        Fail(AVRMessages[avIndexIs] + std::to_string(number) + AVRMessages[avCanBeFromZeroTo] + std::to_string(count - 1) + ")");
    if (XStr.Char() != '.')
        Fail(AVRMessages[avDotExpected]);
    ++XStr.Position;
    if (!Expression.Evaluate())
        Fail(AVRMessages[avIOBitIndexExpected]);
    const std::int64_t bit = Expression.Value;
    if (bit < 0 || bit > 7)
        Fail(AVRMessages[avIndexIs] + std::to_string(bit) + AVRMessages[avCanBeFromZeroTo] + "7 )");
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
        Fail(AVRMessages[avSRAMAddress] + std::to_string(address) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));

    const std::string name = NewName();
    const std::int32_t size = ReadIntSize();
    std::int64_t count = 1;
    if (XStr.SkipBlanks()) {
        if (!Expression.Evaluate() || Expression.Value < 0)
            Fail(AVRMessages[avLengthExpected]);
        count = Expression.Value;
    }
    CheckLineEnd();
    const std::int64_t end = TArithmetic::EndOf(address, size, count);
    if (end > limit)
        Fail(AVRMessages[avSRAMAddress] + std::to_string(end) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));

    sram.Names.Add({name, static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size),
        static_cast<std::uint32_t>(count)});
    sram.NextFree = static_cast<std::uint32_t>(end);
    return true;
}

void TCompiler::CheckEEPROMEnd(std::int64_t end)
{
    const std::int64_t size = Model.EEPROM.Size;
    if (end > size)
        Fail(AVRMessages[avEEPROMAddress] + std::to_string(end) + AVRMessages[avOutOfLimit] + std::to_string(size - 1));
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
            Fail(AVRMessages[avEEPROMAddress] + std::to_string(address) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
        eeprom.NextFree = static_cast<std::uint32_t>(address);
        if (CheckEmptyText())
            Fail(AVRMessages[avNameOrArrayExpected]);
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
                Fail(AVRMessages[avLengthExpected]);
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
        Fail(AVRMessages[avExpressionOrValueExpected]);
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
    // "Load:", "DB:", "DW:" and "String:": most statements start with none
    // of their letters.
    const char first = UpCase(XStr.Char());
    if (first != 'L' && first != 'D' && first != 'S')
        return false;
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
        Fail(AVRMessages[avFileNameExpected]);
    const std::string word = XStr.ReadWord();
    CheckLineEnd();

    TReadFile file;
    if (!file.Open(ResolveProjectFile(ProjectFolder, word)))
        Fail(AVRMessages[avFileNotFound]);
    const std::uint64_t n = file.Size();

    if (section == scEEPROM) {
        TEEPROM& eeprom = Model.EEPROM;
        const std::int64_t size = eeprom.Size;
        const std::int64_t end = std::int64_t{eeprom.NextFree} + static_cast<std::int64_t>(std::min<std::uint64_t>(n, std::uint64_t{1} << 40));
        if (end > size)
            Fail(AVRMessages[avEEPROMAddress] + std::to_string(end - 1) + AVRMessages[avOutOfLimit] + std::to_string(size - 1));
        if (n > 0 && !file.Read(eeprom.Data.data() + eeprom.NextFree, static_cast<std::size_t>(n)))
            Fail(AVRMessages[avCanNotLoadFile]);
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
        Fail(AVRMessages[avCanNotLoadFile]);
    EmitDataWords(bytes.data(), static_cast<std::int64_t>(words), NoObject);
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

    // A list may fill program memory to its last word: it holds the bytes of
    // the words up to the end, an odd last byte padded with a zero. A longer
    // list is "Out of memory". The words must be free, as for every other
    // word placed there.
    TPgm& pgm = Model.Pgm;
    const std::int64_t room =
        pgm.Address >= 0 && std::int64_t{pgm.Address} < std::int64_t{pgm.Size} ? std::int64_t{pgm.Size} - pgm.Address : 0;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(2 * room));
    DataLine.ReadDataLine(bytes, false);
    std::int64_t n = DataLine.Count;
    if (n % 2 != 0)
        bytes[static_cast<std::size_t>(n++)] = 0;
    const std::int64_t words = n / 2;
    pgm.CheckSpaceToEnd(static_cast<std::int32_t>(words));
    for (std::int64_t k = 0; k < words; ++k)
        pgm.Place(static_cast<std::uint16_t>(bytes[static_cast<std::size_t>(2 * k)] |
                                             (bytes[static_cast<std::size_t>(2 * k + 1)] << 8)),
            NoObject);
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
                Fail(AVRMessages[avEEPROMAddress] + std::to_string(eeprom.NextFree) + AVRMessages[avOutOfLimit] +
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
        Model.Pgm.Emit(static_cast<std::uint16_t>(low | (high << 8)), NoObject);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The driver

namespace {

[[noreturn]] void ThrowAbort()
{
    EAbort abort;
    abort.Message = "Abort";
    throw abort;
}

} // namespace

void TCompiler::ChipChanged()
{
    DB.Compiled = 0;
    if (Compiling)
        ChipLoadedDuringCompile = true;
}

void TCompiler::Compile(bool withMonitor)
{
    // The progress window lets pending messages run: a second compile
    // asked for meanwhile is refused, not run inside this one.
    if (Compiling)
        ThrowAbort();
    struct TBusy {
        TCompiler& C;
        explicit TBusy(TCompiler& c) : C(c) { C.Compiling = true; }
        ~TBusy()
        {
            C.Compiling = false;
            C.Expression.Pass = 1;
        }
    } busy(*this);
    ErrorText.clear();
    ChipLoadedDuringCompile = false;

    try {
        struct TFinish {
            ICompileProgress* P;
            ~TFinish()
            {
                if (P)
                    P->Finish();
            }
        } finish{Progress};

        if (DB.Compiled && Model.MonitorMode == withMonitor && WrittenOutputType == OutputType.OutputType())
            return;
        if (DB.LastIndex() < 0)
            ThrowAbort();

        if (Chip.GetName().empty()) {
            if (ChipChooser)
                ChipChooser->Execute();
            // The choice may end without a chip loaded, cancelled or not.
            if (!ChipChooser || ChipChooser->Cancelled() || Chip.GetName().empty())
                throw ELineMessage(UI, Messages[alCompileCanceled]);
        }
        ChipLoadedDuringCompile = false;

        if (Progress)
            Progress->Start();
        CheckUndisturbed(false);

        DB.Compiled = 0;
        Model.MonitorMode = withMonitor;
        LoadCallMonitor();
        ProjectFolder = ExtractFileDir(DB.Page(0)->FileName);

        Expression.Pass = 0;
        CompilePass();
        if (Progress)
            Progress->HalfDone();
        CheckUndisturbed(true);
        Expression.Pass = 1;
        CompilePass();

        SaveImages();
        UI.SetStatusText("");
        BuildReport();
        DB.Compiled = 1;
    } catch (const EAbort&) {
        if (ErrorText.empty())
            ErrorText = "Abort";
        ThrowAbort();
    } catch (const Exception& e) {
        ErrorText = e.Message;
        ThrowAbort();
    } catch (const std::exception& e) {
        ErrorText = e.what();
        UI.SetStatusText(ErrorText);
        ThrowAbort();
    }
}

std::string TCompiler::CompileAndSave(bool withMonitor, IProjectSaver& saver)
{
    Compile(withMonitor);
    saver.SaveAll();
    return Messages[alCompiled] + ReportText;
}

void TCompiler::CheckUndisturbed(bool pagesInUse)
{
    // What the progress window's messages may have done: load a chip or
    // close a page the compile works on. The shell refuses both while
    // Busy(); should one slip through, the compile stops here.
    bool closed = false;
    if (pagesInUse)
        for (const TPg* page : DataTableReader.SourcePages)
            closed = closed || DB.IndexOf(page) < 0;
    if (ChipLoadedDuringCompile || closed || DB.LastIndex() < 0)
        throw ELineMessage(UI, Messages[alCompileCanceled]);
}

void TCompiler::CompilePass()
{
    TPg* remembered = DB.Current;
    try {
        DB.SelectIndex(0);
        InitPass();
        StartWalk();
        while (NextCompiledObject())
            CompileObject();
        AppendSubMonitor();
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Exception*>(&e);
        ErrorText = ours ? ours->Message : std::string(e.what());
        if (!ours)
            UI.SetStatusText(ErrorText);
        if (ErrorPlace)
            ErrorPlace->ShowErrorPlace(DB.Current, ErrorInAlgorithm != 0, DataTableReader.CurrentSection,
                ErrorInSecondText != 0, XStr.Position + 1, Model.Cursor.Pos);
        ThrowAbort();
    }
    DB.Current = remembered;
}

void TCompiler::InitPass()
{
    PartNameFill = 0;
    IncludeStack.Clear();
    ErrorInSecondText = 0;
    Model.Clear();
    ErrorInAlgorithm = 1;
    if (Expression.Pass == 0)
        DeclarePass();
    ErrorInAlgorithm = 0;
    Section = scProgram;
    DataTableCompiler.Compile();
    ErrorInAlgorithm = 1;
    BuildVectorTable();
    LabelCounter = 0;
    SourceCounter = -1;
    Section = scProgram;
    Model.StopCount = 0;
    SkipPending = false;
}

void TCompiler::AddLabelName(std::int32_t target)
{
    const std::string name = TXStr::ReadNameOf(Web.Targets[target].Text);
    if (!name.empty())
        LabelIndex.Add(name, target);
}

bool TCompiler::MatchLabel(TXStr& xstr, std::int32_t& address)
{
    if (!IsNameStart(xstr.Char()))
        return false;
    std::int32_t n = 0;
    while (IsNameChar(xstr.Char(n)))
        ++n;
    const std::string_view name =
        std::string_view(xstr.Text()).substr(static_cast<std::size_t>(xstr.Position), static_cast<std::size_t>(n));
    const std::int32_t i = LabelIndex.Find(name);
    if (i < 0)
        return false;
    // The editor refills the web for its page between compiles: an index
    // that no longer names the label finds nothing.
    if (i >= Web.Targets.GetCount())
        return false;
    const std::string_view text = Web.Targets[i].Text;
    std::size_t length = 0;
    while (length < text.size() && IsNameChar(text[length]))
        ++length;
    if (!SameTextCI(text.substr(0, length), name))
        return false;
    address = Web.Targets[i].Address;
    xstr.Position += n;
    return true;
}

void TCompiler::DeclarePass()
{
    DataTableReader.ClearSourcePages();
    DataTableReader.AddSourcePage();
    Model.HasInterruptLabels = false;
    Web.Targets.Clear();
    Web.Sources.Clear();
    LabelIndex.Clear();

    Declaring = 1;
    T_PObj& o = Model.Cursor;
    const std::int32_t remembered = o.Pos;
    StartWalk();
    while (NextCompiledObject()) {
        if (o.ObjType == 0 || (o.Flags() & ofDisabled))
            continue;
        switch (o.ObjType) {
        case 'C':
        case 'J': {
            TWebSource s;
            s.Page = DB.Current;
            s.Position = o.Pos;
            s.Column = o.Column;
            s.Row = o.Row;
            s.EndColumn = o.EndColumn;
            s.EndRow = o.EndRow;
            s.Path = TWebPath::From(o.Path);
            s.Text2 = std::string(o.Text2);
            Web.Sources.Add(std::move(s));
            break;
        }
        case 'L':
        case 'V': {
            XStr.SetText(o.Text);
            XStr.ReadNumber();
            XStr.SkipBlanks();
            const bool interrupt = XStr.MatchTextCI("I:") || (o.Flags() & ofMacro) != 0;
            if (interrupt)
                Model.HasInterruptLabels = true;
            XStr.SkipBlanks();
            const std::int32_t at = XStr.Position;
            if (!CheckEmptyText()) {
                Model.CheckNewName(XStr, interrupt);
                XStr.Position = at;
            }
            TWebTarget t;
            t.Page = DB.Current;
            t.Position = o.Pos;
            t.Text = XStr.Text().substr(static_cast<std::size_t>(at));
            t.Column = o.Column;
            t.Row = o.Row;
            t.Address = 0;
            Web.Targets.Add(std::move(t));
            AddLabelName(Web.Targets.LastIndex());
            break;
        }
        default:
            break;
        }
    }
    Web.ResolveLinks();
    o.Pos = remembered;
    Declaring = 0;
}

void TCompiler::StartWalk()
{
    FirstObject = true;
}

bool TCompiler::NextObject()
{
    T_PObj& o = Model.Cursor;
    if (FirstObject || IncludeOpened) {
        FirstObject = false;
        IncludeOpened = false;
        o.Pos = 0;
        o.Resync();
        return true;
    }
    if (o.Next())
        return true;
    // The end of a page brought in: on after its "Compile:" line.
    while (IncludeStack.GetCount() > 0) {
        TPg* page = IncludeStack[IncludeStack.LastIndex()];
        IncludeStack.Delete(IncludeStack.LastIndex());
        DB.Current = page;
        o.Pos = page->IncludePosition;
        o.Resync();
        if (o.Next())
            return true;
    }
    return false;
}

bool TCompiler::NextCompiledObject()
{
    for (;;) {
        if (!NextObject())
            return false;
        if (!CheckInclude())
            return true;
    }
}

bool TCompiler::OnIncludeChain(const std::string& name, const std::string& path) const
{
    // The page the document store would take for the name: an open page of
    // the same file name, folder ignored.
    const std::string base = ExtractFileName(path.empty() ? name : path);
    std::vector<const TPg*> chain{DB.Current};
    for (std::int32_t i = 0; i < IncludeStack.GetCount(); ++i)
        chain.push_back(IncludeStack[i]);
    for (std::int32_t i = 0; i <= DB.LastIndex(); ++i) {
        const TPg* page = DB.Page(i);
        if (SameTextAscii(ExtractFileName(page->FileName), base))
            return std::find(chain.begin(), chain.end(), page) != chain.end();
    }
    // Another spelling of a page on the chain (a link, another folder
    // path) is the same file.
    std::error_code ec;
    for (const TPg* page : chain)
        if (!page->FileName.empty() && std::filesystem::equivalent(path, page->FileName, ec))
            return true;
    return false;
}

bool TCompiler::CheckInclude()
{
    T_PObj& o = Model.Cursor;
    if (o.Text.data() == nullptr)
        return false;
    // Most objects are no include: they are told apart without a copy.
    const std::size_t first = o.Text.find_first_not_of(' ');
    if (first == std::string_view::npos || UpCase(o.Text[first]) != 'C')
        return false;
    XStr.SetText(o.Text);
    if (!XStr.MatchTextCI("Compile:"))
        return false;
    IncludeOpened = true;
    if (!XStr.SkipBlanks())
        Fail(AVRMessages[avFileNameExpected]);
    std::string name = XStr.ReadWord();
    CheckLineEnd();
    if (ExtractFileExt(name).empty())
        name += ".alg";

    // The project's folder first, then the current folder; "\" and letter
    // case as projects made on Windows write them.
    std::string path = ResolveProjectFile(ProjectFolder, name);
    std::error_code ec;
    if (!ProjectFolder.empty() && !std::filesystem::exists(path, ec)) {
        const std::string here = ResolveProjectFile("", name);
        if (std::filesystem::exists(here, ec))
            path = here;
    }
    // A page that brings itself in, directly or through others.
    if (OnIncludeChain(name, path))
        Fail(AVRMessages[avBadFileName]);

    DB.Current->IncludePosition = o.Pos;
    IncludeStack.Add(DB.Current);
    try {
        DB.OpenFile(path);
    } catch (const Exception&) {
        IncludeStack.Delete(IncludeStack.LastIndex());
        Fail(AVRMessages[avCanNotLoadFile] + "\"" + name + "\"");
    }
    if (Declaring)
        DataTableReader.AddSourcePage();
    return true;
}

void TCompiler::CompileObject()
{
    T_PObj& o = Model.Cursor;
    ErrorInSecondText = 0;
    if (o.ObjType == 0 || (o.Flags() & ofDisabled))
        return;
    const std::uint64_t instructions = Cliche.Instructions;
    const std::uint64_t placed = Model.Pgm.Placed;
    CompiledSkip = false;
    switch (o.ObjType) {
    case 'C':
        CompileCondition();
        break;
    case 'F':
        CompileOperation();
        break;
    case 'J':
        CompileJump();
        break;
    case 'L':
    case 'V':
        CompileLabel();
        break;
    case 'S':
        Setter.CompileSetter(SetterStatements);
        break;
    case 'T':
    case 'Y':
        CompileText();
        break;
    default:
        break;
    }
    CheckSkippedObject(instructions, placed);
    if (CompiledSkip)
        SkipPending = true;
}

void TCompiler::CheckSkippedObject(std::uint64_t instructionsBefore, std::uint64_t placedBefore)
{
    // Objects that place nothing (labels, declarations, empty fields) leave
    // the skip to the next one.
    const std::uint64_t placed = Model.Pgm.Placed - placedBefore;
    if (!SkipPending || placed == 0)
        return;
    SkipPending = false;
    // Data words count one each, as the skip would take them.
    const std::uint64_t instructions = Cliche.Instructions - instructionsBefore;
    if ((instructions > 0 ? instructions : placed) <= 1)
        return;
    XStr.SetText(Model.Cursor.Text);
    Fail(AVRMessages.Extra(axSkipOverSeveral));
}

void TCompiler::SaveImages()
{
    const std::int32_t type = OutputType.OutputType();
    const std::string project = DB.Page(0)->FileName;
    const std::string program = FormatFiles::ProgramBaseName(project);
    try {
        FormatFiles::SaveProgram(Model.Pgm, program, type);
    } catch (const Exception&) {
        Fail(AVRMessages[avCanNotSaveFile] + FileNameText(program) + " \"");
    }
    const std::string eeprom = FormatFiles::EEPROMBaseName(project);
    try {
        FormatFiles::SaveEEPROM(Model.EEPROM, eeprom, type);
    } catch (const Exception&) {
        Fail(AVRMessages[avCanNotSaveFile] + FileNameText(eeprom) + " \"");
    }
    WrittenOutputType = type;
}

void TCompiler::BuildReport()
{
    const auto percent = [](std::int64_t part, std::int64_t whole) {
        return whole > 0 ? std::to_string(part * 100 / whole) : std::string("0");
    };
    // No instruction goes into the last word of program memory, so the
    // free words and their share are of the words before it; only a data
    // list may fill that word as well.
    const std::int64_t used = std::int64_t{Model.Pgm.Highest} + 1;
    const std::int64_t usable = std::max(std::int64_t{Model.Pgm.Size} - 1, used);
    std::string r = AVRMessages[avProgramSize] + std::to_string(used) + AVRMessages[avWordsFree] +
                    std::to_string(usable - used) + AVRMessages[avWords] + "( " + percent(usable - used, usable) +
                    " % ).\r\n\r\n";
    const TEEPROM& ee = Model.EEPROM;
    if (ee.Size > 0) {
        const std::int64_t eeUsed = std::int64_t{ee.Highest} + 1;
        r += AVRMessages[avEEPROMDataSize] + std::to_string(eeUsed) + AVRMessages[avBytesFree] + std::to_string(ee.Size - eeUsed) +
             AVRMessages[avBytes] + "( " + percent(ee.Size - eeUsed, ee.Size) + " % ).\r\n\r\n";
    }
    const TSRAM& sram = Model.SRAM;
    if (sram.Org < sram.Size) {
        const std::int64_t free = std::int64_t{sram.Size} - sram.NextFree;
        r += AVRMessages[avSRAMDataSize] + std::to_string(std::int64_t{sram.NextFree} - sram.Org) + AVRMessages[avBytesFree] +
             std::to_string(free) + AVRMessages[avBytes] + "( " + percent(free, std::int64_t{sram.Size} - sram.Org) +
             " % ).";
    }
    ReportText = r;
}

// ---------------------------------------------------------------------------
// Object compilers

void TCompiler::FailInSecondText(const std::string& text)
{
    ErrorInSecondText = 1;
    Fail(text);
}

void TCompiler::EncodeJmp(std::int32_t address, std::int32_t target)
{
    TPgm& pgm = Model.Pgm;
    if (address < 0 || std::int64_t{address} + 1 >= std::int64_t{pgm.Size})
        Fail(AVRMessages[avVectorTooLong]);
    const auto t = static_cast<std::uint32_t>(target);
    const auto a = static_cast<std::size_t>(address);
    pgm.Words[a] = static_cast<std::uint16_t>(0x940C + ((t >> 16) & 1) + (((t >> 17) & 0x1F) << 4));
    pgm.Words[a + 1] = static_cast<std::uint16_t>(t & 0xFFFF);
}

void TCompiler::BuildVectorTable()
{
    if (!Model.HasInterruptLabels)
        return;
    TPgm& pgm = Model.Pgm;
    const std::int32_t end = Model.VectorTableEnd;
    while (pgm.Address < end)
        pgm.Emit(0x9518, NoObject); // RETI
    // The reset entry jumps over the table.
    if (Chip.Family == 1 && end >= 1)
        pgm.Words[0] = static_cast<std::uint16_t>(0xC000 + ((end - 1) & 0xFFF));
    else if (Chip.Family == 2 && end >= 2)
        EncodeJmp(0, end);
}

void TCompiler::CompileOperation()
{
    Section = scProgram;
    const T_PObj& o = Model.Cursor;
    // The scanner stands on the statement for an error of the monitor
    // call, which leaves it there.
    XStr.SetText(o.Text);
    InsertMonitorCall();
    if (CheckEmptyText())
        return;
    if (CompileProgramData())
        return;
    if (o.Flags() & ofMacro) {
        Cliche.CompileMacroOperation(o.Text);
        return;
    }
    if (!Cliche.CompileTemplate(o.Text, ""))
        Fail(AVRMessages[avTemplateNotFound]);
}

void TCompiler::CompileCondition()
{
    Section = scProgram;
    ++SourceCounter;
    InsertMonitorCall();
    Cliche.DefaultConstant = -1;
    const T_PObj& o = Model.Cursor;
    const bool macro = (o.Flags() & ofMacro) != 0;

    if (o.Path.Count() == 0) {
        XStr.SetText(o.Text2);
        const std::int32_t at = XStr.Position;
        const bool empty = CheckEmptyText();
        XStr.Position = at;
        if (!macro && (empty || (XStr.MatchTextCI("Skip") && CheckEmptyText()))) {
            if (!Cliche.CompileTemplate(o.Text, TCliche::SkipsKind))
                FailInSecondText(AVRMessages[avSkipConditionExpected]);
            CompiledSkip = true;
            return;
        }
        // An address: a branch to it. The whole second text must be the
        // expression; "5 -> r17" is an operation.
        XStr.SetText(o.Text2);
        if (Expression.Evaluate() && CheckEmptyText()) {
            Cliche.DefaultConstant = static_cast<std::int32_t>(Expression.Value);
            if (!macro && Cliche.CompileTemplate(o.Text, TCliche::ConditionsKind))
                return;
        }
        // The operation of the second text runs only when the condition
        // holds.
        if (!macro) {
            if (!Cliche.CompileTemplate(o.Text, TCliche::InvertedSkipsKind))
                Fail(AVRMessages[avUnknownCondition]);
            if (!Cliche.CompileTemplate(o.Text2, ""))
                FailInSecondText(AVRMessages[avTemplateNotFound]);
            return;
        }
    }

    if (!ResolveJumpTarget())
        FailInSecondText(AVRMessages[avVectorWithoutAddress]);
    if (macro) {
        Cliche.CompileMacroCondition(o.Text, (o.Flags() & ofLongBranch) != 0);
        return;
    }
    if (Cliche.CompileTemplate(o.Text, TCliche::ConditionsKind))
        return;
    if (Cliche.CompileTemplate(o.Text, TCliche::InvertedSkipsKind)) {
        // The skip jumps over the RJMP to the target.
        if (!Cliche.CompileTemplate("RJMP", ""))
            Fail(AVRMessages[avTemplateNotFound]);
        return;
    }
    Fail(AVRMessages[avUnknownCondition]);
}

void TCompiler::CompileJump()
{
    Section = scProgram;
    ++SourceCounter;
    InsertMonitorCall();
    if (!ResolveJumpTarget())
        FailInSecondText(AVRMessages[avVectorWithoutAddress]);
    if (!Cliche.CompileTemplate("RJMP", ""))
        Fail(AVRMessages[avTemplateNotFound]);
}

bool TCompiler::ResolveJumpTarget()
{
    Cliche.DefaultConstant = -1;
    if (SourceCounter < 0 || SourceCounter >= Web.Sources.GetCount())
        return false;
    const TWebSource& source = Web.Sources[SourceCounter];
    std::string text = source.Text2;
    if (!XStr.SetText(text)) {
        if (source.Target >= 0 && source.Target < Web.Targets.GetCount()) {
            Cliche.DefaultConstant = Web.Targets[source.Target].Address;
            return true;
        }
        // The arrow runs into other arrows: the name of the last one.
        if (source.Final < 0 || source.Final >= Web.Sources.GetCount())
            return false;
        text = Web.Sources[source.Final].Text2;
        if (!XStr.SetText(text))
            return false;
    }
    if (!Expression.Evaluate())
        return false;
    if (XStr.SkipBlanks())
        FailInSecondText(AVRMessages[avRedundantParameter]);
    Cliche.DefaultConstant = static_cast<std::int32_t>(Expression.Value);
    return true;
}

void TCompiler::CompileLabel()
{
    Section = scProgram;
    const T_PObj& o = Model.Cursor;
    TPgm& pgm = Model.Pgm;
    XStr.SetText(o.Text);
    if (XStr.ReadNumber()) {
        if (XStr.Number < 0 || XStr.Number >= std::int64_t{pgm.Size})
            Fail(AVRMessages[avProgramAddress] + std::to_string(XStr.Number) + AVRMessages[avOutOfLimit] +
                 std::to_string(std::int64_t{pgm.Size} - 1));
        pgm.Address = static_cast<std::int32_t>(XStr.Number);
    }
    XStr.SkipBlanks();
    if (XStr.MatchTextCI("I:") || (o.Flags() & ofMacro)) {
        if (!XStr.SkipBlanks())
            Fail(AVRMessages[avInterruptNameExpected]);
        const TInterruptRecord* found = nullptr;
        for (const TInterruptRecord& r : Model.Interrupts) {
            const std::int32_t at = XStr.Position;
            if (XStr.MatchName(r.Name)) {
                XStr.Position = at;
                found = &r;
                break;
            }
        }
        if (!found)
            Fail(AVRMessages[avUnknownInterruptName]);
        const auto vector = static_cast<std::int64_t>(found->Vector);
        const std::int32_t words = Chip.Family == 2 ? 2 : 1;
        if (vector + words > std::int64_t{pgm.Size})
            Fail(AVRMessages[avVectorTooLong]);
        const auto v = static_cast<std::size_t>(vector);
        if (Chip.Family == 1) {
            // A relative jump reaches 2048 words either way: a handler
            // before its vector jumps back.
            const std::int64_t offset = std::int64_t{pgm.Address} - vector - 1;
            if (offset > 2047 || offset < -2048)
                Fail(AVRMessages[avVectorTooLong]);
            pgm.Words[v] = static_cast<std::uint16_t>(0xC000 + (offset & 0xFFF));
        } else if (Chip.Family == 2) {
            EncodeJmp(static_cast<std::int32_t>(vector), pgm.Address);
        }
        if (Chip.Family == 1 || Chip.Family == 2)
            for (std::int32_t k = 0; k < words; ++k) {
                pgm.ObjectLinks[v + static_cast<std::size_t>(k)] = o.Pos;
                pgm.PageLinks[v + static_cast<std::size_t>(k)] = DB.Current;
            }
    }
    if (LabelCounter >= 0 && LabelCounter < Web.Targets.GetCount()) {
        TWebTarget& target = Web.Targets[LabelCounter];
        // Forward references in the second pass took the first pass's
        // address: a label that moved would leave them wrong.
        if (Expression.Pass != 0 && target.Address != pgm.Address)
            Fail(AVRMessages.Extra(axLabelMoved) + target.Text);
        target.Address = pgm.Address;
    }
    ++LabelCounter;
}

// ---------------------------------------------------------------------------
// Monitor linking

namespace {

// The chip names SPL (or SP) among its I/O registers.
bool HasStackPointerRegister(const TWComponents& model)
{
    const TNameTable<TPortNameRecord>& names = model.IORegisters.Names;
    const std::int32_t chipNames = std::min(model.IORegisters.ChipNameCount, names.GetCount());
    for (std::int32_t i = 0; i < chipNames; ++i)
        if (SameTextCI(names[i].Name, "SPL") || SameTextCI(names[i].Name, "SP"))
            return true;
    return false;
}

// The chip has the port pins of the monitor's link: the handshake on PB4,
// the data and the clock on PB5 to PB7.
bool HasLinkPins(const TWComponents& model)
{
    const TXDim<TPinRecord>& pins = model.Pins.Pins;
    for (const char* name : {"PB4", "PB5", "PB6", "PB7"}) {
        bool found = false;
        for (std::int32_t i = 0; i < pins.GetCount() && !found; ++i)
            found = pins[i].SecondName == name;
        if (!found)
            return false;
    }
    return true;
}

} // namespace

std::string TCompiler::MonitorPiecePath(bool call) const
{
    if (Chip.Family == 1)
        return ProgramFile(call ? CallMonitor90 : SubMonitor90);
    if (Chip.Family == 2)
        return ProgramFile(call ? CallMonitorMega : SubMonitorMega);
    return {};
}

std::vector<std::uint8_t> TCompiler::ReadMonitorPiece(const std::string& path, std::int32_t minimumWords)
{
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // The patched words must lie inside the piece.
    if (bytes.size() / 2 < static_cast<std::size_t>(minimumWords) || bytes.size() / 2 > Model.Pgm.Size)
        throw EInOutError("monitor piece of a wrong size");
    return bytes;
}

void TCompiler::LoadCallMonitor()
{
    if (!Model.MonitorMode)
        return;
    Model.MonitorEntry = 0;
    Model.StopTable.fill(TStopEntry{});
    Model.MonitorCall.clear();
    if (Chip.Family != 1 && Chip.Family != 2)
        return;
    // The monitor keeps its stack and the registers it saves in SRAM, and
    // the PC finds them through the stack pointer.
    if (Model.SRAM.Org >= Model.SRAM.Size)
        Fail(AVRMessages.Extra(axMonitorNeedsSRAM));
    if (!HasStackPointerRegister(Model))
        Fail(AVRMessages.Extra(axMonitorNeedsSPL));
    if (!HasLinkPins(Model))
        Fail(AVRMessages.Extra(axMonitorNeedsLinkPins));
    const std::string path = MonitorPiecePath(true);
    try {
        Model.MonitorCall = ReadMonitorPiece(path, CallMonitorWords);
    } catch (const Exception&) {
        Fail(AVRMessages[avFileQuoteOpen] + FileNameText(path) + AVRMessages[avQuoteCloseNotFound]);
    }
}

void TCompiler::PatchImmediate(std::int32_t offset, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value) & 0xFF;
    Model.Pgm.Words[static_cast<std::size_t>(Model.Pgm.Address + offset)] |=
        static_cast<std::uint16_t>((v & 0x0F) | ((v & 0xF0) << 4));
}

void TCompiler::PatchLongAddress(std::int32_t offset, std::int32_t address)
{
    const auto a = static_cast<std::uint32_t>(address);
    const auto at = static_cast<std::size_t>(Model.Pgm.Address + offset);
    Model.Pgm.Words[at] |= static_cast<std::uint16_t>(((a >> 16) & 1) | (((a >> 17) & 0x1F) << 4));
    Model.Pgm.Words[at + 1] = static_cast<std::uint16_t>(a & 0xFFFF);
}

namespace {

// The piece's words into the image at the current address, without links.
void CopyPiece(TPgm& pgm, const std::vector<std::uint8_t>& bytes)
{
    const std::size_t words = bytes.size() / 2;
    for (std::size_t k = 0; k < words; ++k) {
        const std::size_t at = static_cast<std::size_t>(pgm.Address) + k;
        pgm.Words[at] = static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
        pgm.ObjectLinks[at] = NoObject;
        pgm.PageLinks[at] = nullptr;
    }
}

void AdvancePast(TPgm& pgm, std::size_t words)
{
    pgm.Address += static_cast<std::int32_t>(words);
    pgm.Highest = std::max(pgm.Highest, pgm.Address - 1);
}

} // namespace

void TCompiler::InsertMonitorCall()
{
    const std::vector<std::uint8_t>& piece = Model.MonitorCall;
    if (!Model.MonitorMode || piece.empty() || !(Model.Cursor.Flags() & ofBreakPoint))
        return;
    if (Model.StopCount >= MaxStopPoints)
        Fail(AVRMessages[avTooManyMonitorStopPoints]);
    TPgm& pgm = Model.Pgm;
    const std::size_t words = piece.size() / 2;
    pgm.CheckSpace(static_cast<std::int32_t>(words));
    CopyPiece(pgm, piece);

    const std::int32_t stop = Model.StopCount;
    const std::int32_t entry = Model.MonitorEntry;
    PatchImmediate(5, stop);
    PatchImmediate(9, stop);
    if (Chip.Family == 1) {
        PatchImmediate(6, (entry + 3) & 0xFF);
        PatchImmediate(7, ((entry + 3) >> 8) & 0xFF);
        PatchImmediate(10, entry & 0xFF);
        PatchImmediate(11, (entry >> 8) & 0xFF);
    } else {
        PatchLongAddress(6, entry + 3);
        PatchLongAddress(10, entry);
    }
    AdvancePast(pgm, words);
    Model.StopTable[static_cast<std::size_t>(stop)] = {Model.Cursor.Pos, DB.Current};
    ++Model.StopCount;
}

void TCompiler::AppendSubMonitor()
{
    if (!Model.MonitorMode || (Chip.Family != 1 && Chip.Family != 2))
        return;
    TPgm& pgm = Model.Pgm;
    Model.MonitorEntry = pgm.Address;
    const std::string path = MonitorPiecePath(false);
    std::vector<std::uint8_t> piece;
    try {
        piece = ReadMonitorPiece(path, SubMonitorWords);
    } catch (const Exception&) {
        Fail(AVRMessages[avCanNotLoadFile] + " \"" + FileNameText(path) + "\"");
    }
    const std::size_t words = piece.size() / 2;
    pgm.CheckSpace(static_cast<std::int32_t>(words));
    CopyPiece(pgm, piece);
    // The last addresses of the data space and the EEPROM; a chip without
    // EEPROM patches 0.
    const std::int64_t sram = std::max<std::int64_t>(std::int64_t{Model.SRAM.Size} - 1, 0);
    const std::int64_t eeprom = std::max<std::int64_t>(std::int64_t{Model.EEPROM.Size} - 1, 0);
    const auto low = [](std::int64_t v) { return static_cast<std::int32_t>(v & 0xFF); };
    const auto high = [](std::int64_t v) { return static_cast<std::int32_t>((v >> 8) & 0xFF); };
    PatchImmediate(56, low(sram));
    PatchImmediate(75, low(sram));
    PatchImmediate(57, high(sram));
    PatchImmediate(76, high(sram));
    PatchImmediate(62, low(eeprom));
    PatchImmediate(101, low(eeprom));
    PatchImmediate(63, high(eeprom));
    PatchImmediate(102, high(eeprom));
    AdvancePast(pgm, words);
}
