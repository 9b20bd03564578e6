// The help pages held to the program: the chip file generator named by its
// shortcut, and the Russian pages quoting in one kind of quotes.

#include "shell/_AlgorithmTools.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

const std::string HelpDir = TRELMIX_TEST_DATA "/../../data/help/";

// The page without its code (fenced blocks and inline spans), lines joined.
std::string Prose(const std::string& path)
{
    std::string text = ReadTextFile(path);
    text = std::regex_replace(text, std::regex("```[^`]*```"), " ");
    text = std::regex_replace(text, std::regex("`[^`\n]*`"), " ");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

class HelpTexts : public ::testing::TestWithParam<std::string> {};

TEST_P(HelpTexts, TheChipFileGeneratorIsNamedByItsShortcut)
{
    const TCommandInfo& generator = CommandInfo(TCommand::GenerateChipMenu);
    ASSERT_TRUE(generator.Hidden) << "the page says it has no menu item";
    const std::string page = Prose(HelpDir + GetParam() + "/chips.md");
    EXPECT_NE(page.find(ShortcutText(generator.Key, generator.Shift)), std::string::npos);
    for (const char* menu : {"File / Generate", "Файл / Generate", "Generate Chip"})
        EXPECT_EQ(page.find(menu), std::string::npos) << menu;
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpTexts, ::testing::Values("en", "ru"),
    [](const auto& info) { return info.param; });

TEST(RussianHelp, QuotesInGuillemetsOnly)
{
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HelpDir + "ru")) {
        if (entry.path().extension() != ".md")
            continue;
        ++pages;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string page = Prose(entry.path().string());
        // A program's text keeps its own quotes ("SKIP") inside the quote.
        const std::string outside = std::regex_replace(page, std::regex("«.*?»"), "«»");
        const std::size_t quote = outside.find('"');
        EXPECT_EQ(quote, std::string::npos) << outside.substr(quote - std::min<std::size_t>(quote, 60), 120);
        for (const char* other : {"„", "“", "”"})
            EXPECT_EQ(page.find(other), std::string::npos) << other;
        std::size_t open = 0, close = 0;
        for (std::size_t at = 0; (at = page.find("«", at)) != std::string::npos; at += 2)
            ++open;
        for (std::size_t at = 0; (at = page.find("»", at)) != std::string::npos; at += 2)
            ++close;
        EXPECT_EQ(open, close);
    }
    EXPECT_GE(pages, 13);
}

} // namespace
