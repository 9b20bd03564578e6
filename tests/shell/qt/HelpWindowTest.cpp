#include "shell/qt/_HelpForm.h"

#include "support/TempDir.h"
#include "support/qt/QtTestApp.h"

#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using ::testing::ElementsAre;

// The help as the build put it into the program folder.
struct THelpRig : TQtApp {
    THelpRig() { SetProgramFolderForTests(TRELMIX_PROGRAM_DIR); }
    ~THelpRig() { SetProgramFolderForTests(""); }
    THelpContents Contents;
    THelpForm Form{Contents};
};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HelpContents, LinksOutsideCode)
{
    const std::string page = "See [the notation](notation.md) and [macros](macros.md#forms).\n"
                             "`[not](a.md)` is code.\n"
                             "```\n[nor](b.md)\n```\n"
                             "[web](https://example.org)";
    EXPECT_THAT(THelpContents::Links(page), ElementsAre("notation.md", "macros.md#forms", "https://example.org"));
    EXPECT_EQ(THelpContents::LinkedPage("macros.md#forms"), "macros.md");
    EXPECT_EQ(THelpContents::LinkedPage("https://example.org"), "");
    EXPECT_EQ(THelpContents::LinkedPage("../en/index.md"), "");
    EXPECT_EQ(THelpContents::LinkedPage("#top"), "");
}

// From the contents page of each language every page is reached, every
// link between pages names a page that exists, and the window shows each.
TEST(HelpWindow, EveryPageIsReachedAndEveryLinkResolves)
{
    for (const char language : {'E', 'R'}) {
        THelpRig r;
        // The window is not shown: its document holds each page as the
        // window would show it, without laying it out on a screen.
        r.Form.SetLanguage(language);
        r.Form.ShowPage(THelpContents::ContentsPage);
        EXPECT_EQ(r.Form.CurrentPage(), "index.md") << language;

        std::set<std::string> reached{"index.md"};
        std::deque<std::string> queue{"index.md"};
        while (!queue.empty()) {
            const std::string page = queue.front();
            queue.pop_front();
            const std::string text = Read(r.Contents.PagePath(page));
            ASSERT_FALSE(text.empty()) << language << " " << page;
            for (const std::string& link : THelpContents::Links(text)) {
                const std::string target = THelpContents::LinkedPage(link);
                ASSERT_FALSE(target.empty()) << language << " " << page << ": a link that is no help page: " << link;
                ASSERT_TRUE(QFile::exists(QString::fromStdString(r.Contents.PagePath(target))))
                    << language << " " << page << " links to a missing page: " << link;
                if (reached.insert(target).second)
                    queue.push_back(target);
            }
            // The window shows it: the page's first heading is in the document.
            r.Form.ShowPage(page);
            const QString shown = r.Form.Browser->document()->toPlainText();
            const std::size_t hash = text.find("# ");
            ASSERT_NE(hash, std::string::npos) << page;
            const std::string heading = text.substr(hash + 2, text.find('\n', hash) - hash - 2);
            EXPECT_TRUE(shown.contains(QString::fromStdString(heading))) << language << " " << page;
        }

        // Every page of the folder is reached from the contents.
        std::set<std::string> files;
        for (const QString& f : QDir(QString::fromStdString(r.Contents.Folder())).entryList({"*.md"}, QDir::Files))
            files.insert(f.toStdString());
        EXPECT_EQ(reached, files) << language;
    }
}

TEST(HelpWindow, LinksAreFollowedInTheWindow)
{
    THelpRig r;
    r.Form.ShowContents();
    QApplication::processEvents();
    const QString contents = r.Form.Browser->toPlainText();
    // Follow the contents' first link, as a click does.
    const std::vector<std::string> links = THelpContents::Links(Read(r.Contents.PagePath("index.md")));
    ASSERT_FALSE(links.empty());
    emit r.Form.Browser->anchorClicked(QUrl(QString::fromStdString(links.front())));
    EXPECT_EQ(r.Form.CurrentPage(), THelpContents::LinkedPage(links.front()));
    EXPECT_TRUE(r.Form.BackButton->isEnabled());
    r.Form.BackButton->click();
    EXPECT_EQ(r.Form.CurrentPage(), "index.md");
    EXPECT_EQ(r.Form.windowTitle(), "Help");
    QApplication::processEvents();
    EXPECT_TRUE(KeepPicture(r.Form, QStringLiteral("HelpForm.png")));

    // Another language turns the open window to its contents.
    r.Form.SetLanguage('R');
    EXPECT_EQ(r.Form.windowTitle(), QString::fromUtf8("Справка"));
    EXPECT_EQ(r.Form.CurrentPage(), "index.md");
    EXPECT_NE(r.Form.Browser->toPlainText(), contents);
    EXPECT_FALSE(r.Form.BackButton->isEnabled());
    EXPECT_FALSE(r.Form.ForwardButton->isEnabled());
    QApplication::processEvents();
    EXPECT_TRUE(KeepPicture(r.Form, QStringLiteral("HelpForm_ru.png")));
    r.Form.SetLanguage('X');
    EXPECT_EQ(r.Contents.Language(), 'R') << "another letter leaves the help as it was";

    r.Form.ShowPage("start.md");
    QApplication::processEvents();
    EXPECT_TRUE(KeepPicture(r.Form, QStringLiteral("HelpForm_start_ru.png")));
    r.Form.SetLanguage('E');
    r.Form.ShowPage("objects.md");
    QApplication::processEvents();
    EXPECT_TRUE(KeepPicture(r.Form, QStringLiteral("HelpForm_objects.png")));

    // A page that is not there says where it was looked for.
    r.Form.ShowPage("nothing.md");
    EXPECT_TRUE(r.Form.Browser->toPlainText().contains("nothing.md"));
}

} // namespace
