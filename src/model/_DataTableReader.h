#pragma once
// The reading of the data tables for their compilation: the pages whose
// tables are compiled, and the cell-reading steps the section compilers
// take through the current page's data block: the section being compiled,
// the flags of the row being compiled, the cells read (counted in the
// block's section entry, so that an error's place is known), a cell as an
// expression or as a data list, and the deferral of a section at a cell
// that is no value yet.

#include "model/_DB.h"
#include "model/_XDim.h"

#include <cstdint>
#include <span>
#include <string>

class TDataLine;
class TExpression;
class TXStr;

class TDataTableReader {
public:
    // xstr, expression and dataLine: the scanner the cells are read into,
    // the evaluator and the data lists on it.
    TDataTableReader(const TModelContext& ctx, TDB& db, TXStr& xstr, TExpression& expression,
        TDataLine& dataLine);
    TDataTableReader(const TDataTableReader&) = delete;
    TDataTableReader& operator=(const TDataTableReader&) = delete;

    void ClearSourcePages();
    // The current page becomes a source page.
    void AddSourcePage();
    // The next cell text of the row being compiled (at the data block's
    // read position); counts the cells read in the current section.
    std::string NextCell();
    // The next cell as an expression: false for an empty cell; otherwise
    // true, with NotAValue set when it is no expression or characters
    // follow it.
    bool ParseValueCell();
    // The next cell as a data list into buffer: false for an empty cell;
    // otherwise true, with NotAValue set when the list does not parse.
    bool ParseDataCell(std::span<std::uint8_t> buffer, std::int32_t elementSize);
    // After a value cell of the current section: true when its value can
    // be used. A cell that is no value defers the section for one turn
    // (false, the repeat flag set); a second time it raises "Can not
    // define constant".
    bool CheckCellValue();

    // The pages whose tables are compiled, in the order added.
    TXDim<TPg*> SourcePages{16};
    // The section being compiled; an error's place lies in it.
    std::int32_t CurrentSection = 0;
    std::uint8_t NotAValue = 0;
    // A section was deferred: the tables are compiled again.
    std::uint8_t RepeatFlag = 0;
    // The flags word of the row being compiled.
    std::int32_t RowFlags = 0;

private:
    TPD* Data() const { return DB.Current ? &DB.Current->Data : nullptr; }
    TPD::TSectionEntry& Entry(TPD& d) const;

    const TModelContext& Ctx;
    TDB& DB;
    TXStr& XStr;
    TExpression& Expression;
    TDataLine& DataLine;
};
