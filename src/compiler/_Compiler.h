#pragma once
// The compiler: turns the open project into a program image and an EEPROM
// image for the selected chip.
//
// The driver runs the whole walk of the project twice. The first pass
// declares the labels (the link web's targets) and links (its sources) of
// the project page and of every page a "Compile:" line brings in, and
// sizes every object; the second computes the final values, so forward
// references to labels work. Each pass compiles the data tables first,
// then lays down the interrupt vector table when the program has
// interrupt labels, then every enabled object in order: operations,
// conditions, jump vectors and labels here, setter objects through the
// setter, text lines as the declarations below. With the monitor, a call
// piece goes in front of every operation, condition and jump vector that
// carries a stop point, and the monitor program after the last object.
// After the second pass the images are written in the environment's type
// of output file and the size report is built.
//
// Text-block declarations: every line of a text block is one statement,
// and a section header line ("Working Registers:", "I/O Registers:", "I/O
// Bits:", "SRAM:", "EEPROM:", "Constants:", "Program:") chooses what the
// lines after it declare, across lines and text blocks, until the next
// header or until an operation, condition, jump vector, label or vertex
// sets it back to "Program:". Data lines ("Load:", "DB:", "DW:",
// "String:") place bytes into program memory (section "Program:", and the
// operations that are data lines) or into the EEPROM (section "EEPROM:").
//
// Declarations go into the machine model's name tables, the tables that
// the data table fills too. The names of the byte parts of multi-byte
// register variables are made up here and kept in a pool of limited size,
// emptied at the start of every pass.
//
// Every failure inside a pass raises EAVRMessage (or ELineMessage from the
// scanner and the expressions) with the scanner at the place of the error;
// the pass shows that place and the compile ends in EAbort "Abort".

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "compiler/_AVRDataTableCompiler.h"
#include "compiler/_AVRSetter.h"
#include "compiler/_Cliche.h"
#include "compiler/_FormatFiles.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DataLine.h"
#include "model/_DataTableReader.h"
#include "model/_Expression.h"
#include "model/_NameIndex.h"
#include "model/_DB.h"
#include "model/_Web.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Services the shell plugs in. The compile runs without any of them: no
// chooser means no chip is chosen, the others then do nothing.

// The chip choice of the project options, opened when no chip is selected.
class IChipChooser {
public:
    virtual ~IChipChooser() = default;
    virtual void Execute() = 0;
    // The user closed the choice without choosing.
    virtual bool Cancelled() const = 0;
};

// Shows where the compile stopped: the page, the view (the algorithm or the
// data table and its section), whether the error lies in a condition's or
// vector's second text, the caret column (the scanner position + 1) and
// the object's position in the page.
class IErrorPlace {
public:
    virtual ~IErrorPlace() = default;
    virtual void ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection, bool inSecondText,
        std::int32_t column, std::int32_t objectPosition) = 0;
};

// The progress window: 0 % at the start, 50 % between the passes, 100 % at
// the end, when it closes. Each step lets pending window messages run.
class ICompileProgress {
public:
    virtual ~ICompileProgress() = default;
    virtual void Start() = 0;
    virtual void HalfDone() = 0;
    virtual void Finish() = 0;
};

// Saves the project after a successful compile (its layout file and its
// pages); raises the save's error when a page can not be written.
class IProjectSaver {
public:
    virtual ~IProjectSaver() = default;
    virtual void SaveAll() = 0;
};

// What the compiler works with.
struct TCompilerParts {
    IUserServices& UI;
    const TAVRMessages& AVRMessages;
    const TAlgorithmMessages& Messages;
    // The shared scanner and the evaluator on it (its pass number is the
    // compiler's); the data lists on them.
    TXStr& XStr;
    TExpression& Expression;
    TDataLine& DataLine;
    // The machine model (its cursor is the object being compiled) and the
    // template matcher on the same scanner.
    TWComponents& Model;
    TCliche& Cliche;
    // The document, the link web as label and link tables, the reading of
    // the data tables and their compiler, the setter, the chip store.
    TDB& DB;
    TWeb& Web;
    TDataTableReader& DataTableReader;
    TAVRDataTableCompiler& DataTableCompiler;
    const TAVRSetter& Setter;
    const TChip& Chip;
    // The environment options' type of output file.
    const IOutputType& OutputType;
};

// The parts are a private base: the compiler names them as its own
// members.
class TCompiler : public ILabelTable, public IChipListener, private TCompilerParts {
public:
    // Section letters.
    static constexpr char scProgram = 'W';
    static constexpr char scRegisters = 'R';
    static constexpr char scIORegisters = 'I';
    static constexpr char scIOBits = 'B';
    static constexpr char scSRAM = 'M';
    static constexpr char scEEPROM = 'E';
    static constexpr char scConstants = 'C';

    // The part-name pool's size in bytes, the zero bytes included.
    static constexpr std::int32_t PartNamePoolSize = 1024;
    static constexpr const char* PartNamePoolFullText = "Too Long names of Double Registers";

    // xstr and expression: the shared scanner and the evaluator on it
    // (whose pass number is the compiler's); dataLine reads the data lists
    // on them; model: the machine model (its cursor is the object being
    // compiled); cliche: the template matcher on the same scanner.
    // The monitor pieces in the program folder, by chip family.
    static constexpr const char* CallMonitor90 = "CallMonitor90.mnt";
    static constexpr const char* SubMonitor90 = "SubMonitor90.mnt";
    static constexpr const char* CallMonitorMega = "CallMonitorMega.mnt";
    static constexpr const char* SubMonitorMega = "SubMonitorMega.mnt";
    // The words a piece must have at least: those that are patched.
    static constexpr std::int32_t CallMonitorWords = 12;
    static constexpr std::int32_t SubMonitorWords = 103;
    static constexpr std::int32_t MaxStopPoints = 256;

    explicit TCompiler(const TCompilerParts& parts);
    ~TCompiler() override;
    TCompiler(const TCompiler&) = delete;
    TCompiler& operator=(const TCompiler&) = delete;

    void SetChipChooser(IChipChooser* chooser) { ChipChooser = chooser; }
    void SetErrorPlace(IErrorPlace* place) { ErrorPlace = place; }
    void SetProgress(ICompileProgress* progress) { Progress = progress; }

    // ---- the driver

    // Compiles the project (the document's page 0 and the pages it brings
    // in) and writes its images beside the project page. Returns at once
    // when the document carries its compiled mark and the images were made
    // with the same monitor setting and output type. Every failure ends in
    // EAbort "Abort": its message is in the status bar and in ErrorText.
    // A compile asked for while one runs is refused the same way.
    void Compile(bool withMonitor);
    // The Compile command: Compile, then the project saved; the text of the
    // box that tells of the success (the "Compiled" message and the size
    // report). A failed save stops it with the save's error.
    std::string CompileAndSave(bool withMonitor, IProjectSaver& saver);
    // The size report of the last successful compile.
    const std::string& Report() const { return ReportText; }
    // A compile is running.
    bool Busy() const { return Compiling; }
    // The message of the error that ended the last compile; empty after a
    // success.
    std::string ErrorText;

    // One pass (the pass number set by the caller): declarations, data
    // tables, vector table, objects, monitor program.
    void CompilePass();
    void InitPass();
    void DeclarePass();

    // ---- the object compilers, on the object under the machine model's
    // cursor

    void BuildVectorTable();
    void CompileOperation();
    void CompileCondition();
    void CompileJump();
    void CompileLabel();
    // The target address of the current condition or jump vector into the
    // template store's default constant; false when it has none.
    bool ResolveJumpTarget();
    // A two-word JMP to target written at the word address.
    void EncodeJmp(std::int32_t address, std::int32_t target);

    // ---- monitor linking

    void LoadCallMonitor();
    void InsertMonitorCall();
    void AppendSubMonitor();
    // Or-ed into the word at the current program address + offset: an
    // 8-bit immediate's K field / a 22-bit address of CALL or JMP (the next
    // word set to its low 16 bits).
    void PatchImmediate(std::int32_t offset, std::int32_t value);
    void PatchLongAddress(std::int32_t offset, std::int32_t address);

    // The label table: the link web's targets by name.
    bool MatchLabel(TXStr& xstr, std::int32_t& address) override;
    // A chip load clears the compiled mark.
    void ChipChanged() override;

    // The text line under the machine model's cursor, or the line given:
    // skipped when empty, a section header, or a declaration or data line
    // of the current section. Anything else fails with "Undeclared section".
    void CompileText();
    void CompileText(std::string_view line);

    // A data line ("Load:", "DB:", "DW:", "String:") at the scanner,
    // placed at the current program address. False when the scanner stands
    // at none of the keywords.
    bool CompileProgramData();
    // The same into the EEPROM at its next free address.
    bool ReadEEPROMData();

    // The scanner is at the end of the statement (the end of the text, or
    // "//").
    bool CheckEmptyText();
    // Fails with "Redundant parametr" when anything but blanks or a "//"
    // comment follows.
    void CheckLineEnd();

    // The names of the byte parts of a register variable of size bytes:
    // name and "L", "H" for two; name and "0" to "3" for three or four;
    // none for one.
    static std::vector<std::string> PartNames(const std::string& name, std::int32_t size);
    // A copy of name kept in the part-name pool; fails when the pool is
    // full.
    std::string AddPartName(std::string_view name);
    // The pool emptied; the compiler does so at the start of every pass.
    void ClearPartNames() { PartNameFill = 0; }
    std::int32_t PartNamesUsed() const { return PartNameFill; }

    // The current section letter; "Program:" at the start of every pass.
    char Section = scProgram;
    // The folder that the names of "Load:" lines are relative to; the
    // process's current folder when empty.
    std::string ProjectFolder;

private:
    bool SectionHeader();
    bool DeclareRegister();
    bool DeclareIORegister();
    bool DeclareIOBit();
    bool DeclareSRAMVariable();
    bool DeclareEEPROMVariable();
    bool DeclareConstant();

    // "Load:", "DB:"/"DW:", "String:" for the section's memory (W or E).
    bool LoadDataFile(char section);
    bool ReadDataList(char section);
    bool ReadStringData(char section);

    // The name at the scanner checked as new (EAVRMessage otherwise) and
    // read; the scanner after it.
    std::string NewName();
    // An I/O register at the scanner: an expression, "P" and a number, or
    // an I/O register name; its number and size. False when none is there.
    // stopAt: the position where an expression must end (-1: anywhere).
    bool ReadIORegister(std::int64_t& number, std::uint8_t& size, std::int32_t stopAt);
    // Optional size word "Int8" to "Int32": its byte count, or 1.
    std::int32_t ReadIntSize();
    void CheckEEPROMEnd(std::int64_t end);
    void EmitDataWords(const std::uint8_t* bytes, std::int64_t words, std::int32_t objectLink);
    [[noreturn]] void Fail(const std::string& text);

    // The walk over the project's objects, following "Compile:" lines.
    void StartWalk();
    bool NextCompiledObject();
    bool NextObject();
    // The object under the cursor brings in a page: opens it and returns
    // true.
    bool CheckInclude();
    // The page a "Compile:" name opens is on the include chain.
    bool OnIncludeChain(const std::string& name, const std::string& path) const;
    void CompileObject();
    // After a condition that skips the next instruction, the next object
    // that places words must be one instruction: refused otherwise.
    void CheckSkippedObject(std::uint64_t instructionsBefore, std::uint64_t placedBefore);
    // The second text of the current object fails with the message.
    [[noreturn]] void FailInSecondText(const std::string& text);
    void SaveImages();
    void BuildReport();
    // A chip load or a page closed while the progress window let messages
    // run.
    void CheckUndisturbed(bool pagesInUse);
    std::vector<std::uint8_t> ReadMonitorPiece(const std::string& path, std::int32_t minimumWords);
    std::string MonitorPiecePath(bool call) const;
    void AddLabelName(std::int32_t target);

    TClicheSetterStatements SetterStatements;

    IChipChooser* ChipChooser = nullptr;
    IErrorPlace* ErrorPlace = nullptr;
    ICompileProgress* Progress = nullptr;

    std::int32_t PartNameFill = 0;

    // The driver's state.
    std::uint8_t ErrorInSecondText = 0;
    std::uint8_t ErrorInAlgorithm = 0;
    TXDim<TPg*> IncludeStack{16};
    bool IncludeOpened = false;
    bool FirstObject = false;
    std::int32_t SourceCounter = -1;
    std::int32_t LabelCounter = 0;
    std::uint8_t Declaring = 0;
    // The last condition compiled to a skip of the next instruction, and
    // no object has placed words since.
    bool SkipPending = false;
    // The condition being compiled became such a skip.
    bool CompiledSkip = false;
    std::string ReportText;
    bool Compiling = false;
    // The type of output file the images on disk were written in.
    std::int32_t WrittenOutputType = -1;
    // Set by a chip load during a compile.
    bool ChipLoadedDuringCompile = false;
    // Label names, letter case ignored -> index of the first target so
    // named; looked up without copying the name.
    TNameIndex LabelIndex;
};
