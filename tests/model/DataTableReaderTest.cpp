// The cell-reading steps of the section compilers, on a page's data block.
// Rows are stated in the page builder's data-block notation:
// "<section>: cell|cell|...".

#include "model/_DataTableReader.h"

#include "model/_DB.h"
#include "model/_DataLine.h"
#include "model/_Expression.h"
#include "model/_LineMessage.h"
#include "model/_XStr.h"
#include "support/ModelFixture.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

class DataTableReader : public ::testing::Test, public TModelFixture {
protected:
    DataTableReader() { DB.AddPage(0); }

    TPD& Data() { return DB.Current->Data; }
    void SetRows(std::string_view lines)
    {
        const std::vector<std::uint8_t> block = BuildDataBlock(lines);
        Data().LoadFromMemory(block.data(), block.size());
    }

    TDB DB{Ctx};
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TDataLine DataLine{XStr, Expression, UI, Messages};
    TDataTableReader Reader{Ctx, DB, XStr, Expression, DataLine};
};

} // namespace

TEST_F(DataTableReader, CellReadingStepsOfTheSectionCompilers)
{
    SetRows(R"(
        5: A|1+2|first
        5: B|C+1
        5: D||empty
        5: E|3 4
        2: V|||1|1, 2, 3
        2: W|||1|1, x
    )");
    TPD& d = Data();
    d.IndexSections();
    Reader.CurrentSection = 5;
    d.SectionFirst(5);
    d.ReadFlags();
    EXPECT_EQ(Reader.NextCell(), "A");
    EXPECT_TRUE(Reader.ParseValueCell());
    EXPECT_EQ(Reader.NotAValue, 0);
    EXPECT_EQ(Expression.Value, 3);
    EXPECT_TRUE(Reader.CheckCellValue());
    EXPECT_EQ(Reader.NextCell(), "first");
    EXPECT_EQ(d.Sections[5].CellsRead, 3);
    d.SectionNext(5);

    // An unknown name is not a value: deferred once, then an error.
    d.ReadFlags();
    Reader.NextCell();
    EXPECT_TRUE(Reader.ParseValueCell());
    EXPECT_EQ(Reader.NotAValue, 1);
    Reader.RepeatFlag = 0;
    EXPECT_FALSE(Reader.CheckCellValue());
    EXPECT_EQ(Reader.RepeatFlag, 1);
    EXPECT_EQ(d.Sections[5].Deferred, 1);
    try {
        Reader.CheckCellValue();
        FAIL() << "no error on the second turn";
    } catch (const ELineMessage& e) {
        EXPECT_EQ(e.Message, "Can not define constant");
    }
    Reader.NextCell();
    d.SectionNext(5);

    // An empty cell is no value at all; characters after a value make it none.
    d.ReadFlags();
    Reader.NextCell();
    EXPECT_FALSE(Reader.ParseValueCell());
    Reader.NextCell();
    d.SectionNext(5);
    d.ReadFlags();
    Reader.NextCell();
    EXPECT_TRUE(Reader.ParseValueCell());
    EXPECT_EQ(Reader.NotAValue, 1);

    // Data lists.
    Reader.CurrentSection = 2;
    d.SectionFirst(2);
    std::uint8_t buffer[16] = {};
    d.ReadFlags();
    for (int i = 0; i < 4; ++i)
        Reader.NextCell();
    EXPECT_TRUE(Reader.ParseDataCell(buffer, 1));
    EXPECT_EQ(Reader.NotAValue, 0);
    EXPECT_EQ(DataLine.Count, 3);
    EXPECT_EQ(buffer[2], 3);
    Reader.NextCell();
    d.SectionNext(2);
    d.ReadFlags();
    for (int i = 0; i < 4; ++i)
        Reader.NextCell();
    EXPECT_TRUE(Reader.ParseDataCell(buffer, 1));
    EXPECT_EQ(Reader.NotAValue, 1);

    // Source pages.
    Reader.AddSourcePage();
    EXPECT_EQ(Reader.SourcePages.GetCount(), 1);
    EXPECT_EQ(Reader.SourcePages[0], DB.Current);
    Reader.ClearSourcePages();
    EXPECT_EQ(Reader.SourcePages.GetCount(), 0);
}
