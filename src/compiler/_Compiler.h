#pragma once
// The compiler: turns the open project into a program image and an EEPROM
// image for the selected chip. This part holds the text-block declarations:
// every line of a text block is one statement, and a section header line
// ("Working Registers:", "I/O Registers:", "I/O Bits:", "SRAM:", "EEPROM:",
// "Constants:", "Program:") chooses what the lines after it declare, across
// lines and text blocks, until the next header or until an operation,
// condition, jump vector, label or vertex sets it back to "Program:". Data
// lines ("Load:", "DB:", "DW:", "String:") place bytes into program memory
// (section "Program:", and the operations that are data lines) or into the
// EEPROM (section "EEPROM:").
//
// Declarations go into the machine model's name tables, the tables that
// the data table fills too. The names of the byte parts of multi-byte
// register variables are made up here and kept in a pool of limited size,
// emptied at the start of every pass.
//
// Every failure raises EAVRMessage (or ELineMessage from the scanner and
// the expressions) with the scanner at the place of the error.

#include "chip/_WComponents.h"
#include "compiler/_Cliche.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DataLine.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCompiler {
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
    TCompiler(IUserServices& ui, const TAVRMessages& avrMessages, const TAlgorithmMessages& messages, TXStr& xstr,
        TExpression& expression, TDataLine& dataLine, TWComponents& model, TCliche& cliche);
    TCompiler(const TCompiler&) = delete;
    TCompiler& operator=(const TCompiler&) = delete;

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

    IUserServices& UI;
    const TAVRMessages& AVRMessages;
    const TAlgorithmMessages& Messages;
    TXStr& XStr;
    TExpression& Expression;
    TDataLine& DataLine;
    TWComponents& Model;
    TCliche& Cliche;

    std::int32_t PartNameFill = 0;
};
