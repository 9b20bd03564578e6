// The help's page on macro statements, English and Russian, states what
// each example costs: with the page's own declarations every example must
// compile, on the ATmega163, to the words it gives, and run on simavr in
// the cycles it gives (the leading number of the cell; simavr writes the
// EEPROM at once and does not halt the core for a read, which the page
// names apart).

#include "support/CompilerRig.h"

#include "support/Simavr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The path goes up from the test data directory into the help pages themselves, so the tests read
// those files and not a copy of their tables.
const std::string HelpDir = TRELMIX_TEST_DATA "/../../data/help/";

// One table row. ReadPage fills either Cycles or LongWords, by the table the row stands in, and
// the other stays -1, which no real cost can equal.
struct TCostRow {
    int Line = 0;
    std::string Statement; // UTF-8, as the page writes it
    int Words = 0;
    int Cycles = -1;     // operations
    int LongWords = -1;  // conditions
};

struct TPage {
    std::string Declarations;
    std::vector<TCostRow> Operations;
    std::vector<TCostRow> Conditions;
};

// Splits a Markdown table row into trimmed cells. It starts at index 1 to step over the leading
// bar and closes a cell at each later bar, so text after the last bar is dropped: "| `Cnt++` | 2 |
// 2 |" gives three cells. A bar inside a statement would split it too.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            const std::size_t b = cell.find_first_not_of(' ');
            const std::size_t e = cell.find_last_not_of(' ');
            cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// Walks the page once, line by line. The first fenced block becomes Declarations, and the marker
// comments choose which list takes the rows that follow.
TPage ReadPage(const std::string& language)
{
    TPage page;
    std::istringstream in(ReadTextFile(HelpDir + language + "/macros.md"));
    std::vector<TCostRow>* table = nullptr;
    bool code = false, declared = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (code)
                declared = true;
            code = !code;
            continue;
        }
        if (code && !declared) {
            page.Declarations += line + "\n";
            continue;
        }
        // A marker opens its table. A blank line closes the table only once it has rows, so a gap
        // between the marker and the table does no harm.
        if (line == "<!-- costs: operations -->")
            table = &page.Operations;
        else if (line == "<!-- costs: conditions -->")
            table = &page.Conditions;
        else if (line.empty())
            table = table && !table->empty() ? nullptr : table;
        // Only rows whose first cell opens with a backtick are examples, which passes over the
        // heading row and the rule under it.
        if (!table || line.rfind("| `", 0) != 0)
            continue;
        const std::vector<std::string> cells = Cells(line);
        // The length check keeps size() - 2 below from wrapping round when a cell holds a lone
        // backtick.
        if (cells.size() != 3 || cells[0].size() < 2) {
            ADD_FAILURE() << language << "/macros.md:" << number << ": three cells expected";
            continue;
        }
        TCostRow row;
        row.Line = number;
        row.Statement = cells[0].substr(1, cells[0].size() - 2);
        // std::stoi stops at the first character that is not part of the number, so a note after
        // the number in the cell is ignored. A cell that starts with no number throws.
        row.Words = std::stoi(cells[1]);
        (table == &page.Operations ? row.Cycles : row.LongWords) = std::stoi(cells[2]);
        table->push_back(row);
    }
    return page;
}

class MacroHelp : public ::testing::TestWithParam<std::string> {};

TEST_P(MacroHelp, ExamplesCostWhatThePageSays)
{
    const TPage page = ReadPage(GetParam());
    // Without these lower limits a page whose markers or fences had changed would give empty
    // lists, and the loops below would pass with nothing checked.
    ASSERT_FALSE(page.Declarations.empty());
    ASSERT_GE(page.Operations.size(), 20u);
    ASSERT_GE(page.Conditions.size(), 5u);

    // The kind is 0 for an operation, 1 for a condition in the short form and 2 for the long form.
    // The result is the program address after the statement, which is its length in words as each
    // rig is new.
    auto compile = [&](TCompilerRig& c, const TCostRow& row, int kind) {
        c.Declare(page.Declarations);
        const std::string text = Utf8ToCp1251(row.Statement);
        c.Cliche.DefaultConstant = 0;
        if (kind == 0)
            c.Cliche.CompileMacroOperation(text);
        else
            c.Cliche.CompileMacroCondition(text, kind == 2);
        return c.Model.Pgm.Address;
    };

    for (const TCostRow& row : page.Operations) {
        SCOPED_TRACE(GetParam() + "/macros.md:" + std::to_string(row.Line) + ": " + row.Statement);
        TCompilerRig c("ATmega163");
        ASSERT_TRUE(c.Loaded());
        // The length is taken before SLEEP is added, which would count as part of it. It is
        // checked even where simavr is absent.
        EXPECT_EQ(compile(c, row, 0), row.Words);
        if (!TSimavr::Available())
            continue;
        c.Cliche.CompileTemplate("SLEEP", "");
        TSimavr sim("atmega16");
        sim.LoadWords(c.Words());
        ASSERT_TRUE(sim.RunUntilSleep(100000));
        EXPECT_EQ(static_cast<int>(sim.Cycles()) - 1, row.Cycles); // the SLEEP takes one
    }
    for (const TCostRow& row : page.Conditions) {
        SCOPED_TRACE(GetParam() + "/macros.md:" + std::to_string(row.Line) + ": " + row.Statement);
        // Each form has its own rig, since a second statement in the same one would start at the
        // address where the first ended.
        TCompilerRig shortForm("ATmega163"), longForm("ATmega163");
        EXPECT_EQ(compile(shortForm, row, 1), row.Words);
        EXPECT_EQ(compile(longForm, row, 2), row.LongWords);
    }
}

// Compares the declarations and statements in page order, not the costs: those are held to the
// compiler for each language by the test above.
TEST(MacroHelp, BothLanguagesGiveTheSameExamples)
{
    const TPage en = ReadPage("en"), ru = ReadPage("ru");
    EXPECT_EQ(en.Declarations, ru.Declarations);
    ASSERT_EQ(en.Operations.size(), ru.Operations.size());
    for (std::size_t i = 0; i < en.Operations.size(); ++i)
        EXPECT_EQ(en.Operations[i].Statement, ru.Operations[i].Statement);
    ASSERT_EQ(en.Conditions.size(), ru.Conditions.size());
    // Each notation page leads to the macro page.
    for (const char* language : {"en", "ru"})
        EXPECT_NE(ReadTextFile(HelpDir + language + "/notation.md").find("(macros.md)"), std::string::npos)
            << language;
}

INSTANTIATE_TEST_SUITE_P(Languages, MacroHelp, ::testing::Values("en", "ru"),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
