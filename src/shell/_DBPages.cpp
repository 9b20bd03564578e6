#include "shell/_DBPages.h"

#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"
#include "shell/MainWindow.h"
#include "shell/_RFile.h"

#include <filesystem>

namespace {

std::string CaptionOf(const std::string& fileName)
{
    return FileNameText(ChangeFileExt(ExtractFileName(fileName), ""));
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

TDBPages::TDBPages(TDB& db, ITabControl& tabs, TRFile& rfile, IMainWindow& window,
    IMainWindowOperations& operations, IUserServices& ui, IPageTabsOwner& owner)
    : DB(db), Tabs(tabs), RFile(rfile), Window(window), Operations(operations), UI(ui), Owner(owner)
{
}

std::string TDBPages::PageCaption() const
{
    return DB.Current ? CaptionOf(DB.Current->FileName) : std::string();
}

void TDBPages::NewPage()
{
    const std::int32_t remembered = Tabs.Selected();
    const std::int32_t tab = Tabs.Add("");
    Tabs.Select(tab);
    try {
        DB.AddPage(tab);
    } catch (...) {
        Tabs.Remove(tab);
        Tabs.Select(remembered);
        DB.SelectTab(remembered);
        ShowErrorBox(UI, "Can not create new page");
        throw;
    }
}

bool TDBPages::OpenPage(const std::string& fileName)
{
    NewPage();
    TPg* page = DB.Current;
    try {
        page->LoadFromFile(fileName);
        DB.Upgrade();
        Tabs.SetCaption(page->TabIndex, PageCaption());
        bool project = false;
        if (page->TabIndex == 0) {
            Window.SetCaption(Operations.GetProductCaption() + " - " + FileNameText(ExtractFileName(fileName)));
            DB.Compiled = 0;
            project = true;
        }
        Owner.PageOpened();
        return project;
    } catch (...) {
        // The new page is not modified: closing it asks nothing.
        page->Modified = 0;
        ClosePage();
        throw;
    }
}

TPg* TDBPages::FindOpen(const std::string& fileName) const
{
    for (std::int32_t i = 0; i <= DB.LastIndex(); ++i)
        if (SameFile(DB.Page(i)->FileName, fileName))
            return DB.Page(i);
    return nullptr;
}

void TDBPages::SelectPage(TPg* page)
{
    if (!page)
        return;
    DB.Current = page;
    if (page->TabIndex < 0 || page->TabIndex >= Tabs.Count()) {
        page->TabIndex = Tabs.Add(PageCaption());
    }
    Tabs.Select(page->TabIndex);
}

bool TDBPages::ClosePage()
{
    if (DB.Modified() && !RFile.QuerySave())
        return false;
    const std::int32_t selected = Tabs.Selected();
    if (selected < 0)
        return true;
    DB.DeleteTab(selected);
    Tabs.Remove(selected);
    std::int32_t next = selected;
    if (next >= Tabs.Count())
        next = Tabs.Count() - 1;
    Tabs.Select(next);
    DB.Current = nullptr;
    if (next >= 0)
        DB.SelectTab(next);
    return true;
}

void TDBPages::UpdateCaption()
{
    if (DB.Current && DB.Current->TabIndex >= 0 && DB.Current->TabIndex < Tabs.Count())
        Tabs.SetCaption(DB.Current->TabIndex, PageCaption());
}

std::int32_t TDBPages::SelectedTab() const { return Tabs.Selected(); }

void TDBPages::SelectTab(std::int32_t index) { Tabs.Select(index); }

std::int32_t TDBPages::TabCount() const { return Tabs.Count(); }

bool TDBPages::SaveAll()
{
    TPg* const remembered = DB.Current;
    bool saved = true;
    for (std::int32_t t = 0; t < Tabs.Count() && saved; ++t) {
        DB.SelectTab(t);
        try {
            saved = RFile.Save();
        } catch (const Exception&) {
            saved = false;
        }
    }
    DB.Current = remembered;
    return saved;
}
