// The help's cable table names, for every chip that can be programmed, the
// pins its chip description gives for MOSI, SCK and MISO; the texts the
// page quotes are the program's own, in the page's language.

#include "support/ProgrammerRig.h"

#include "platform/CodePage.h"
#include "platform/ParallelPort.h"
#include "programmer/ProgrammerTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const auto a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
        if (a != std::string::npos)
            cells.push_back(cell.substr(a, b - a + 1));
    }
    return cells;
}

class ProgrammerHelp : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgrammerHelp, CableTableIsTheChipDescriptions)
{
    const std::string language = GetParam();
    std::ifstream page(std::string(TRELMIX_TEST_DATA) + "/../../data/help/" + language + "/programmer.md");
    ASSERT_TRUE(page) << "no help page";
    const std::string pin = language == "ru" ? "(вывод " : "(pin ";
    std::map<std::string, std::vector<std::string>> rows;
    for (std::string line; std::getline(page, line);) {
        const auto cells = Cells(line);
        if (cells.size() != 4 || cells[0].rfind("AT", 0) != 0)
            continue;
        std::stringstream names(cells[0]);
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            std::vector<std::string> texts;
            for (std::size_t i = 1; i < 4; ++i) {
                std::string t = cells[i];
                if (const auto at = t.find(pin); at != std::string::npos)
                    t.replace(at, pin.size(), "(pin ");
                texts.push_back(t);
            }
            EXPECT_TRUE(rows.emplace(name, texts).second) << name << " twice";
        }
    }
    int programmable = 0;
    for (const std::string& chip : EveryChipName()) {
        const TChipDescription d = ChipDescriptionOf(chip);
        if (d.ProgrammerMode < 0) {
            EXPECT_EQ(rows.count(chip), 0u) << chip;
            continue;
        }
        ++programmable;
        ASSERT_EQ(rows.count(chip), 1u) << chip << " is missing";
        const auto& t = rows[chip];
        EXPECT_EQ("MOSI - " + t[0], d.ProgrammerConnection[0]) << chip;
        EXPECT_EQ("SCK - " + t[1], d.ProgrammerConnection[1]) << chip;
        EXPECT_EQ("MISO - " + t[2], d.ProgrammerConnection[2]) << chip;
    }
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(programmable));
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgrammerHelp, ::testing::Values("en", "ru"),
                         [](const auto& info) { return info.param; });

std::string HelpPage(const std::string& language)
{
    std::ifstream page(std::string(TRELMIX_TEST_DATA) + "/../../data/help/" + language + "/programmer.md");
    std::stringstream text;
    text << page.rdbuf();
    // Lines are wrapped anywhere: one blank between words.
    std::string flat;
    for (char c : text.str()) {
        const char ch = c == '\n' ? ' ' : c;
        if (!(ch == ' ' && !flat.empty() && flat.back() == ' '))
            flat += ch;
    }
    return flat;
}

TEST_P(ProgrammerHelp, QuotesTheProgramsOwnTexts)
{
    const std::string language = GetParam();
    const char letter = language == "ru" ? 'R' : 'E';
    const std::string page = HelpPage(language);
    TAVRMessages messages;
    messages.SetLanguage(letter);
    TPortError inUse;
    inUse.Kind = TPortError::InUse;
    // The Russian page quotes in guillemets, the English one in double quotes.
    const std::string open = language == "ru" ? "«" : "\"";
    const std::string close = language == "ru" ? "»" : "\"";
    for (const std::string& text : {messages[avCancelProcess], PortErrorText(inUse, letter), ProgrammerText(ptFuseReadFailed, letter)})
        EXPECT_NE(page.find(open + Cp1251ToUtf8(text) + close), std::string::npos) << Cp1251ToUtf8(text);
    if (language == "ru") {
        EXPECT_EQ(page.find("Cancel process?"), std::string::npos) << "the Russian program asks in Russian";
    }
    // The window's captions, named as it shows them, and no other term for
    // lock and fuse bits.
    for (const TProgrammerText id : {ptLockBitsTab, ptWriteLockBits, ptWriteFuseBits, ptChipErase})
        EXPECT_NE(page.find("**" + Cp1251ToUtf8(ProgrammerText(id, letter)) + "**"), std::string::npos)
            << Cp1251ToUtf8(ProgrammerText(id, letter));
    for (const char* other : {"биты защиты", "битов защиты", "фьюз"})
        EXPECT_EQ(page.find(other), std::string::npos) << other;
}

} // namespace
