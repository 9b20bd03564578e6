// The help's pages on the flow chart, the notation and the macro
// statements, English and Russian, against the compiler: the messages they
// quote are the compiler's own, in the page's language, and what they say
// of the program's limits is what the compiler does.

#include "support/CompilerRig.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Languages, CompilerHelp, ::testing::Values("en", "ru"),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
