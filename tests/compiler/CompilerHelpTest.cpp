// The help's pages on the flow chart, the notation and the macro
// statements, English and Russian, against the compiler: the messages they
// quote are the compiler's own, in the page's language, and what they say
// of the program's limits is what the compiler does.

#include "support/CompilerRig.h"

#include "support/ChipList.h"
#include "support/Examples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string HelpDir = TRELMIX_TEST_DATA "/../../data/help/";

// A page's paragraphs, each with its lines joined by single blanks, as a
// reader sees the wrapped text.
std::vector<std::string> Paragraphs(const std::string& language, const std::string& page)
{
    std::vector<std::string> paragraphs;
    std::istringstream in(ReadTextFile(HelpDir + language + "/" + page));
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            if (!current.empty())
                paragraphs.push_back(current);
            current.clear();
            continue;
        }
        current += (current.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
    }
    if (!current.empty())
        paragraphs.push_back(current);
    return paragraphs;
}

bool Quotes(const std::vector<std::string>& paragraphs, const std::string& text)
{
    for (const std::string& p : paragraphs)
        if (p.find(text) != std::string::npos)
            return true;
    return false;
}

class CompilerHelp : public ::testing::TestWithParam<std::string> {
protected:
    // The compiler's texts in the page's language, as UTF-8.
    std::string Extra(TAVRExtra id)
    {
        TAVRMessages messages;
        messages.SetLanguage(GetParam() == "ru" ? 'R' : 'E');
        return Cp1251ToUtf8(messages.Extra(id));
    }
};

// The flow chart's page names the error a skip before an object of
// several instructions ends in.
TEST_P(CompilerHelp, TheSkipsRefusalIsQuoted)
{
    EXPECT_TRUE(Quotes(Paragraphs(GetParam(), "objects.md"), Extra(axSkipOverSeveral)));
}

// The notation's page gives the refusal of an addition beyond the range as
// the compiler words it: the value as the statement writes it.
TEST_P(CompilerHelp, TheAdditionsRefusalIsQuoted)
{
    TCompilerRig c("ATmega163");
    ASSERT_TRUE(c.Loaded());
    c.AVRMessages.SetLanguage(GetParam() == "ru" ? 'R' : 'E');
    std::string message;
    try {
        c.Cliche.CompileTemplate("r16 + 129", "");
    } catch (const EAVRMessage& e) {
        message = Cp1251ToUtf8(e.Message);
    }
    ASSERT_NE(message, "") << "r16 + 129 compiles";
    EXPECT_NE(message.find("129"), std::string::npos) << message;
    EXPECT_TRUE(Quotes(Paragraphs(GetParam(), "notation.md"), message)) << message;
}

// The list of chips gives each chip's program memory as its description
// has it, and what the compiler says when code reaches the last word.
TEST_P(CompilerHelp, ProgramSizesAndTheLastWord)
{
    const std::vector<std::string> chips = Paragraphs(GetParam(), "chips.md");
    int rows = 0;
    std::istringstream table(ReadTextFile(HelpDir + GetParam() + "/chips.md"));
    for (std::string line; std::getline(table, line);) {
        if (!line.starts_with("| AT"))
            continue;
        std::istringstream cells(line.substr(2));
        std::string name, family, program;
        std::getline(cells, name, '|');
        std::getline(cells, family, '|');
        std::getline(cells, program, '|');
        name = name.substr(0, name.find(' '));
        SCOPED_TRACE(name);
        TCompilerRig c;
        ASSERT_TRUE(c.Load(name));
        EXPECT_EQ(std::stoll(program), c.Model.Pgm.Size);
        ++rows;
    }
    EXPECT_EQ(rows, 19);

    TCompilerRig c("AT90S1200");
    ASSERT_TRUE(c.Loaded());
    c.AVRMessages.SetLanguage(GetParam() == "ru" ? 'R' : 'E');
    std::string nops = "V 2 2\n";
    for (int i = 0; i < 512; ++i)
        nops += "F \"NOP\"\n";
    c.SetProject(nops);
    const std::string message = c.Run();
    EXPECT_NE(message.find("512"), std::string::npos) << message;
    EXPECT_TRUE(Quotes(chips, message)) << message;
}

// The report's lines as its box shows them: a carriage return and line
// feed is one line break, any other carriage return or line feed is one of
// its own (the English EEPROM and SRAM lines keep a line feed before the
// carriage return, and show a blank line there).
std::string AsTheBoxShows(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        shown += text[i] == '\r' ? '\n' : text[i];
    }
    return shown;
}

// The walk through the LED blinker shows the size report its compile gives,
// as its box shows it.
TEST_P(CompilerHelp, TheBlinkersReportIsTheCompilers)
{
    TTempDir dir;
    std::filesystem::copy(ExamplesFolder() + "/Blink", dir.Path(), std::filesystem::copy_options::recursive);
    TCompilerRig c;
    ASSERT_TRUE(c.Load(ReadExample("Blink").Chip));
    c.AVRMessages.SetLanguage(GetParam() == "ru" ? 'R' : 'E');
    c.OpenProject(dir.File("Blink.alp"));
    ASSERT_EQ(c.Run(), "");
    const std::string report = AsTheBoxShows(Cp1251ToUtf8(c.Compiler.Report()));
    // The page's block that starts with the report's first words.
    const std::string page = ReadTextFile(HelpDir + GetParam() + "/start.md");
    const std::size_t start = page.find("```\n" + report.substr(0, report.find(':'))) + 4;
    ASSERT_NE(start, std::string::npos + 4) << "no report on the page";
    EXPECT_EQ(page.substr(start, page.find("\n```", start) - start), report);
}

// How far a condition on the ATmega163 branches, measured through the
// driver: the greatest distances ahead and back, in words from the word
// after the jumping instruction, that still compile. flags: the
// condition's, 0x30 for a macro condition with the long-branch mark.
struct TReach {
    int Ahead = 0, Back = 0;
};
TReach MeasureReach(int flags)
{
    // "r5--" as a macro condition: the decrement, then the branch, or a
    // branch over an RJMP; the jump is the last word.
    const int last = flags & 0x10 ? 2 : 1;
    auto compiles = [&](int distance) {
        TCompilerRig c("ATmega163");
        const int from = 3000 + last + 1;
        const int target = from + distance;
        c.SetProject("V 2 2 \"" + std::to_string(target) + " Target\"\nF \"NOP\"\nV 6 6 \"3000\"\nC \"r5--\" flags=" +
                     std::to_string(flags) + " to=\"Target\"\n");
        return c.Run().empty();
    };
    TReach reach;
    const int limit = flags & 0x10 ? 2040 : 56;
    for (int d = limit; d < limit + 16; ++d)
        if (compiles(d))
            reach.Ahead = d;
    for (int d = limit; d < limit + 16; ++d)
        if (compiles(-d))
            reach.Back = d;
    return reach;
}

// What the pages say of a long branch's reach, beside a branch's, is the
// compiler's.
TEST(CompilerHelpReach, BranchReachesAreTheCompilers)
{
    const TReach branch = MeasureReach(0x20), longBranch = MeasureReach(0x30);
    // The instructions' own: BREQ takes -64 to 63, RJMP -2048 to 2047.
    EXPECT_EQ(branch.Ahead, 63);
    EXPECT_EQ(branch.Back, 64);
    EXPECT_EQ(longBranch.Ahead, 2047);
    EXPECT_EQ(longBranch.Back, 2048);
    for (const char* language : {"en", "ru"})
        for (const char* page : {"notation.md", "macros.md", "objects.md"}) {
            SCOPED_TRACE(std::string(language) + "/" + page);
            int found = 0;
            for (const std::string& p : Paragraphs(language, page)) {
                const bool english = std::string(language) == "en";
                if (p.find("RJMP") == std::string::npos || p.find(english ? "long" : "длинн") == std::string::npos ||
                    p.find(english ? "reaches" : "дальность") == std::string::npos)
                    continue;
                ++found;
                for (int n : {branch.Ahead, branch.Back, longBranch.Ahead, longBranch.Back})
                    EXPECT_NE(p.find(std::to_string(n)), std::string::npos) << n << " not in: " << p;
            }
            EXPECT_EQ(found, 1);
        }
}

// The notation's table of what a condition's second text becomes: each
// refusal a row names is what the compiler says of a condition of that
// row, and the conditions it says compile do.
TEST_P(CompilerHelp, TheSecondTextTableIsTheCompilers)
{
    const bool english = GetParam() == "en";
    std::istringstream page(ReadTextFile(HelpDir + GetParam() + "/notation.md"));
    std::vector<std::string> rows;
    std::string after; // the paragraph after the table
    bool section = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with("#"))
            section = line == (english ? "### The second text" : "### Второй текст");
        else if (section && line.starts_with("| ") && !line.starts_with(english ? "| Arrow" : "| Стрелка"))
            rows.push_back(line);
        else if (section && !rows.empty() && !line.empty() && !line.starts_with("|"))
            after += line + " ";
    }
    ASSERT_EQ(rows.size(), 5u);
    rows.push_back(after);

    struct TCase {
        const char* Condition; // after a vertex "Top" and a NOP
        std::size_t Row;
        bool Compiles;
    } cases[] = {
        {"C \"Z = 1\" path=2,-2,-2", 0, true},
        {"C \"PINB.0 = 1\" path=2,-2,-2", 0, true},
        {"C \"Z = 1\" path=9,9 to=\"Top\"", 1, true},
        {"C \"PINB.0 = 1\"\nF \"NOP\"", 2, true},
        {"C \"PINB.0 = 1\" to=\"Skip\"\nF \"NOP\"", 2, true},
        {"C \"Z = 1\"", 2, false},
        {"C \"Z = 1\" to=\"Top\"", 3, true},
        {"C \"<\" to=\"Top+1\"", 3, true},
        {"C \"PINB.0 = 1\" to=\"Top\"", 3, false},
        {"C \"r16.7 = 1\" to=\"r17++\"", 4, true},
        {"C \"Z = 1\" to=\"r17++\"", 4, false},
        {"C \"r16 = 5\" flags=0x20", 5, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Condition);
        TCompilerRig c("AT90S2313");
        c.AVRMessages.SetLanguage(english ? 'E' : 'R');
        c.SetProject(std::string("V 2 2 \"Top\"\nF \"NOP\"\n") + k.Condition + "\n");
        const std::string message = c.Run();
        if (k.Compiles) {
            EXPECT_EQ(message, "");
            continue;
        }
        ASSERT_NE(message, "");
        EXPECT_NE(rows[k.Row].find(message), std::string::npos) << message << " not in: " << rows[k.Row];
    }
}

// The data table's page says which names read as a register or an I/O
// register written by number, on every chip: the last numbers refused, the
// first taken as names, and the refusals as the compiler words them.
TEST_P(CompilerHelp, NamesThatReadAsRegisterNumbersAreRefused)
{
    const char language = GetParam() == "ru" ? 'R' : 'E';
    std::string register_, port;
    std::int64_t registers = 0, ports = 0;
    for (const std::string& chip : EveryChipName()) {
        SCOPED_TRACE(chip);
        TCompilerRig c(chip);
        ASSERT_TRUE(c.Loaded());
        c.AVRMessages.SetLanguage(language);
        register_ = Utf8(c.AVRMessages[avStandardRegisterName]);
        port = Utf8(c.AVRMessages[avStandardPortName]);
        registers = c.Model.WorkingRegisters.RegisterCount;
        ports = c.Model.IORegisters.PortCount;
        const struct {
            std::string Name, Error;
        } cases[] = {
            {"R8v", register_},
            {"p5v", port},
            {"r" + std::to_string(registers - 1) + "x", register_},
            {"P" + std::to_string(ports - 1) + "x", port},
            {"r" + std::to_string(registers) + "v", ""},
            {"p" + std::to_string(ports) + "v", ""},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.Name);
            c.SetProject("V 2 2\nF \"NOP\"\n", "5: " + k.Name + "|1");
            EXPECT_EQ(c.Run(), k.Error);
        }
    }
    std::string paragraph;
    for (const std::string& p : Paragraphs(GetParam(), "datatable.md"))
        if (p.find("`R8v`") != std::string::npos)
            paragraph = p;
    ASSERT_NE(paragraph, "") << "the page names no such name";
    const std::string to = language == 'R' ? " 0 до " : " 0 to ";
    for (const std::string& text : {register_, port, std::string("`p5v`"), to + std::to_string(registers - 1),
             to + std::to_string(ports - 1), "`r" + std::to_string(registers) + "v`",
             "`p" + std::to_string(ports) + "v`"})
        EXPECT_NE(paragraph.find(text), std::string::npos) << text << " not in: " << paragraph;
}

INSTANTIATE_TEST_SUITE_P(Languages, CompilerHelp, ::testing::Values("en", "ru"),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
