#pragma once
// A page with its data table, line editor, scanner and search state, drawn
// on a recording canvas of 640 x 480 pixels (18-pixel grid cells, 7 pixels
// a character). Rows are stated as text, one a line:
//
//   <section>: cell|cell|...      missing cells are empty
//   <section>! cell|...           a disabled row
//
// Sections that no line names get their one empty row.

#include "editor/_EStr.h"
#include "editor/_WPage.h"
#include "editor/_AVRDataTable.h"
#include "model/_DB.h"
#include "model/_DataLine.h"
#include "model/_Expression.h"
#include "editor/_SearchInDataTableForm.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingCanvas.h"
#include "support/ModelFixture.h"
#include "support/PageBuilder.h"

#include <array>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TDataTableFixture : public TModelFixture {
public:
    TDataTableFixture()
    {
        DB.AddPage(0);
        WPage.SetSize(640, 480, Canvas);
        Table.SetCanvas(&Canvas);
        Table.SetSize(640, 480);
        Table.Rebuild();
    }

    TPD& Data() { return DB.Current->Data; }

    void SetRows(std::string_view lines)
    {
        const std::vector<std::uint8_t> block = BuildDataBlock(lines);
        Data().LoadFromMemory(block.data(), block.size());
        Data().ViewRow = 0;
        Table.Rebuild();
    }

    // The rows of a section, in the notation above (trailing empty cells
    // left out, no section number).
    std::vector<std::string> Rows(std::int32_t section) { return DataRows(Data(), section); }

    // Makes a cell current with the caret given (0: behind the text).
    void Goto(std::int32_t section, std::int32_t row, std::int32_t cell, std::int32_t caret = 1)
    {
        Data().Section = section;
        Data().Row = row;
        Data().Cell = cell;
        Data().LocateCell();
        Data().SavedCaret = caret > 0 ? caret : static_cast<std::int32_t>(Data().CellText.size()) + 1;
        Table.RestoreCaret();
    }

    void Type(std::string_view utf8)
    {
        for (char c : Utf8ToCp1251(utf8))
            Table.KeyPress(c);
    }

    // Section, row and cell of the current cell, and the caret.
    std::array<std::int32_t, 4> Where() { return {Data().Section, Data().Row, Data().Cell, EStr.Caret}; }
    std::string Cell() { return Cp1251ToUtf8(Data().CellText); }

    TDB DB{Ctx};
    TMemorySettings Settings;
    TWPage WPage{Settings};
    TRecordingCanvas Canvas{640, 480};
    TEStr EStr{DB, UI, WPage};
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TDataLine DataLine{XStr, Expression, UI, Messages};
    TDataTableSearch Search;
    TAVRDataTable Table{Ctx, DB, EStr, WPage, XStr, Search};

};
