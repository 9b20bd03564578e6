#pragma once
// The compilation of the AVR data tables: the rows of the six sections of
// every source page's data table become declarations of the machine model
// (SRAM variables, named working registers with their byte parts, EEPROM
// variables with their initial values, names of I/O registers and I/O
// bits, constants). The compiler runs it in both passes, before any object.
//
// A row may use a name that a row further down, in the same table or in
// another, declares: a value cell that is no value yet defers its row to
// the next turn. Turns repeat while rows are deferred; a turn that declares
// nothing new fails at the first row still deferred. SRAM and EEPROM rows
// are allocated in their order, so those sections wait at a deferred row;
// the others go on past it.
//
// Errors raise EAVRMessage or ELineMessage with the place for the data
// view: the reader's current section, and in the page's data block that
// section's rows done (the row) and cells read - 1 (the cell).

#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "model/_DataLine.h"
#include "model/_DataTableReader.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TAVRDataTableCompiler {
public:
    // reader: the reading of the tables, whose source pages are compiled;
    // xstr, expression and dataLine: the ones it reads the cells with.
    TAVRDataTableCompiler(TDataTableReader& reader, TDB& db, TWComponents& model, TXStr& xstr, TExpression& expression,
        TDataLine& dataLine, IUserServices& ui, const TAVRMessages& avrMessages, const TAlgorithmMessages& messages);
    TAVRDataTableCompiler(const TAVRDataTableCompiler&) = delete;
    TAVRDataTableCompiler& operator=(const TAVRDataTableCompiler&) = delete;

    // Compiles the tables of every source page, then makes the project page
    // (list index 0) current.
    void Compile();

    // The row whose flags and name cell have been read: true when it is to
    // be compiled, false when it is skipped (disabled, or with only a
    // commentary), its n further cells read. A row with no name but other
    // cells filled fails with "Name expected".
    bool CheckRow(std::int32_t n);

    // One row of each section; false when the row is deferred.
    bool CompileSRAM();
    bool CompileRegisters();
    bool CompileEEPROM();
    bool CompileIORegisters();
    bool CompileIOBits();
    bool CompileConstants();

private:
    struct TRow {
        std::int32_t Index = 0;    // row number in its section
        std::int32_t Position = 0; // where its flags word starts in the block
    };
    struct TPageRows {
        TPg* Page = nullptr;
        std::array<std::vector<TRow>, DataSectionCount> Pending;
    };

    void CompileSection(TPageRows& page, std::int32_t section);
    bool CompileRow(std::int32_t section);
    // The name cell checked as new and read.
    void ReadName();
    // After a value cell: true when its value can be used; false when the
    // row is deferred; in the last turn the failure.
    bool Value();
    // The format cell: 1 to 4 bytes.
    std::int32_t ReadFormat();
    // The address, format and count cells of SRAM and EEPROM rows; empty
    // cells leave the values given. False when the row is deferred.
    bool ReadPlace(std::int64_t& address, std::int32_t& size, std::int64_t& count);
    // The place of the error: the cell the given number of cells into the
    // row (the name cell is 1).
    void PointAt(std::int32_t cellsRead);
    TPD::TSectionEntry& Entry();
    [[noreturn]] void Fail(const std::string& text);

    TDataTableReader& Reader;
    TDB& DB;
    TWComponents& Model;
    TXStr& XStr;
    TExpression& Expression;
    TDataLine& DataLine;
    IUserServices& UI;
    const TAVRMessages& AVRMessages;
    const TAlgorithmMessages& Messages;

    std::vector<TPageRows> Pages;
    std::string Name; // the name of the row being compiled
    bool Final = false;    // the turn in which a deferral is an error
    bool Progress = false; // the turn has declared something
    bool Deferred = false; // the turn has deferred a row
};
