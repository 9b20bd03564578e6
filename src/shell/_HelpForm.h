#pragma once
// The environment's help: pages of markdown in the program folder, one
// folder per language (help/en, help/ru), each with its contents page
// index.md and links between the pages by their file names. The help
// window (shell/qt/_HelpForm.h) shows them.

#include <string>
#include <string_view>
#include <vector>

class THelpContents {
public:
    static constexpr const char* ContentsPage = "index.md";

    // "E" English, "R" Russian; any other letter leaves the help as it was
    // (English at first).
    void SetLanguage(char letter);
    char Language() const { return Letter; }

    // The folder of the current language's pages, and a page in it.
    std::string Folder() const;
    std::string PagePath(const std::string& page = ContentsPage) const;

    // The targets of the links of a markdown text, as written: the part in
    // parentheses of every "[text](target)" outside code.
    static std::vector<std::string> Links(std::string_view markdown);
    // A link target that names another help page: no scheme, no folder;
    // an anchor after "#" is dropped. Empty for any other target.
    static std::string LinkedPage(const std::string& target);

private:
    char Letter = 'E';
};
