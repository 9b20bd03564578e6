// The simulator's help page in both languages against the program: every
// menu path the page names in bold ("View / Timers / Timer 0") is an item
// of the editing or the debugging menus in that language, and every window
// the page names by its title (the window "Interrupt Flags") is a
// simulator window of that title.
#include "support/qt/QtTestApp.h"

#include "platform/MemorySettings.h"
#include "shell/ShellCore.h"
#include "shell/qt/_TrelmixForm.h"
#include "simulator/qt/_BaseForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct THelpLanguage {
    const char* Name;
    char Letter;
    const char* Folder;
    std::regex WindowTitle; // its first group is the title
};
void PrintTo(const THelpLanguage& l, std::ostream* os) { *os << l.Name; }

const THelpLanguage Languages[] = {
    {"English", 'E', "en", std::regex("the window \"([^\"]+)\"")},
    {"Russian", 'R', "ru", std::regex("окно «([^»]+)»")},
};

std::string Page(const char* folder)
{
    std::ifstream in(std::string(TRELMIX_TEST_DATA) + "/../../data/help/" + folder + "/simulator.md");
    std::ostringstream s;
    s << in.rdbuf();
    // A bold text or a title may run over a line break (but not over the
    // end of a paragraph).
    return std::regex_replace(s.str(), std::regex("([^\n])\n(?!\n) *"), "$1 ");
}

// A menu item's text as the page writes it: no access key, no shortcut.
std::string Caption(const QAction* a)
{
    QString t = a->text();
    t = t.left(t.indexOf('\t') < 0 ? t.size() : t.indexOf('\t'));
    return t.remove('&').toStdString();
}

std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = path.find(" / ", start)) != std::string::npos; start = at + 3)
        parts.push_back(path.substr(start, at - start));
    parts.push_back(path.substr(start));
    return parts;
}

// The path's item among the menus of a menu bar's actions, or none.
const QAction* Find(const QList<QAction*>& actions, const std::vector<std::string>& path, std::size_t depth = 0)
{
    for (const QAction* a : actions) {
        if (a->isSeparator() || Caption(a) != path[depth])
            continue;
        if (depth + 1 == path.size())
            return a;
        if (a->menu())
            if (const QAction* found = Find(a->menu()->actions(), path, depth + 1))
                return found;
    }
    return nullptr;
}

class SimulatorHelp : public ::testing::TestWithParam<THelpLanguage> {};

} // namespace

TEST_P(SimulatorHelp, MenuPathsAndWindowTitlesAreTheProgramsOwn)
{
    const THelpLanguage& l = GetParam();
    EnsureApp();
    TMemorySettings settings;
    TTrelmixForm form(settings);
    form.Core().Ops.SetLanguage(l.Letter);
    auto& tools = form.Core().AlgorithmTools;
    tools.ShowMainToolBar();
    const QList<QAction*> editing = form.menuBar()->actions();
    tools.ShowDebugToolBar();
    const QList<QAction*> debugging = form.menuBar()->actions();
    std::set<std::string> topMenus;
    for (const QList<QAction*>* bar : {&editing, &debugging})
        for (const QAction* a : *bar)
            topMenus.insert(Caption(a));

    const std::string page = Page(l.Folder);
    ASSERT_FALSE(page.empty());
    int paths = 0;
    const std::regex bold("\\*\\*([^*]+)\\*\\*");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), bold); it != std::sregex_iterator(); ++it) {
        const std::vector<std::string> path = Split((*it)[1].str());
        // A bold text that is no menu path, or names a control of a window.
        if (path.size() < 2 || !topMenus.count(path.front()))
            continue;
        ++paths;
        EXPECT_TRUE(Find(editing, path) || Find(debugging, path)) << "no menu item " << (*it)[1].str();
    }
    EXPECT_GE(paths, 30) << "the page names the windows by their menu paths";

    std::set<std::string> titles;
    for (const TBaseForm* w : form.findChildren<TBaseForm*>())
        titles.insert(w->windowTitle().toStdString());
    int named = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), l.WindowTitle); it != std::sregex_iterator();
         ++it, ++named)
        EXPECT_TRUE(titles.count((*it)[1].str())) << "no simulator window titled " << (*it)[1].str();
    EXPECT_GE(named, 8);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SimulatorHelp, ::testing::ValuesIn(Languages),
    [](const ::testing::TestParamInfo<THelpLanguage>& i) { return std::string(i.param.Name); });
