/*
 * Locates the help pages of the chosen language and picks the links out of their markdown. Links
 * returns raw targets from a line-by-line scan; LinkedPage reduces such a target to a page name,
 * which PagePath can turn into a path.
 */
#include "shell/_HelpForm.h"

#include "platform/ProgramFolder.h"

void THelpContents::SetLanguage(char letter)
{
    if (letter == 'E' || letter == 'R')
        Letter = letter;
}

std::string THelpContents::Folder() const { return ProgramFolder() + (Letter == 'R' ? "/help/ru" : "/help/en"); }

std::string THelpContents::PagePath(const std::string& page) const { return Folder() + "/" + page; }

std::vector<std::string> THelpContents::Links(std::string_view markdown)
{
    std::vector<std::string> links;
    bool fence = false;
    std::size_t start = 0;
    // With <=, an empty text still gets one pass; after the last line start is size + 1, which
    // ends the loop.
    while (start <= markdown.size()) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos)
            end = markdown.size();
        std::string_view line = markdown.substr(start, end - start);
        start = end + 1;
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent != std::string_view::npos && line.substr(indent, 3) == "```") {
            fence = !fence;
            continue;
        }
        if (fence)
            continue;
        bool code = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '`') {
                code = !code;
                continue;
            }
            if (code || line[i] != ']' || i + 1 >= line.size() || line[i + 1] != '(')
                continue;
            const std::size_t close = line.find(')', i + 2);
            // No closing parenthesis from here on means none for a later bracket of this line
            // either.
            if (close == std::string_view::npos)
                break;
            // In "[a](b.md)" i is 2 and close is 8, so the 4 characters from position 4 are taken:
            // b.md.
            links.emplace_back(line.substr(i + 2, close - i - 2));
            i = close;
        }
    }
    return links;
}

std::string THelpContents::LinkedPage(const std::string& target)
{
    // "a.md#top" gives a.md; "#top" leaves an empty name and so counts as no page.
    std::string page = target.substr(0, target.find('#'));
    if (page.empty() || page.find(':') != std::string::npos || page.find('/') != std::string::npos
        || page.find('\\') != std::string::npos)
        return {};
    return page;
}
