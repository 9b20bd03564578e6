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
    std::vector<std::string> Rows(std::int32_t section)
    {
        std::vector<std::string> out;
        TPD& d = Data();
        std::int32_t pos = 4;
        for (std::int32_t s = 0; s < DataSectionCount; ++s) {
            const std::int32_t count = d.Word(pos);
            pos += 4;
            for (std::int32_t r = 0; r < count; ++r) {
                const std::int32_t flags = d.Word(pos);
                pos += 4;
                std::vector<std::string> cells;
                for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(s)]; ++c) {
                    const std::int32_t end = d.SkipStr(pos);
                    cells.push_back(Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(d.Memory()) + pos,
                        static_cast<std::size_t>(end - 1 - pos))));
                    pos = end;
                }
                while (!cells.empty() && cells.back().empty())
                    cells.pop_back();
                std::string text = (flags & 1) ? "!" : "";
                for (std::size_t i = 0; i < cells.size(); ++i)
                    text += (i ? "|" : "") + cells[i];
                if (s == section)
                    out.push_back(text);
            }
        }
        return out;
    }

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
    TAVRDataTable Table{Ctx, DB, EStr, WPage, XStr, Expression, DataLine, Search};

};
