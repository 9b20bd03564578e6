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

INSTANTIATE_TEST_SUITE_P(Languages, CompilerHelp, ::testing::Values("en", "ru"),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
