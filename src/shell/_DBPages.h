#pragma once
// The page tabs: keeps the main window's tabs and the document's pages in
// step. Every open page shows one tab whose caption is its file name
// without folder and extension; tab 0 holds the project page (*.alp), the
// others algorithm pages (*.alg). A page that the compiler opened for a
// "Compile:" line has no tab until it must be shown.

#include <cstdint>
#include <string>

class TDB;
class TPg;
class TRFile;
class IMainWindow;
class IMainWindowOperations;
class IUserServices;

// The tab control as the page tabs drive it. Setting the selection from
// here does not count as the user's change of tabs.
class ITabControl {
public:
    virtual ~ITabControl() = default;
    virtual std::int32_t Count() const = 0;
    // Appends a tab; its index.
    virtual std::int32_t Add(const std::string& caption) = 0;
    virtual void Remove(std::int32_t index) = 0;
    virtual void SetCaption(std::int32_t index, const std::string& caption) = 0;
    virtual std::string Caption(std::int32_t index) const = 0;
    // -1: none.
    virtual std::int32_t Selected() const = 0;
    virtual void Select(std::int32_t index) = 0;
};

// What the page tabs set in the controller.
class IPageTabsOwner {
public:
    virtual ~IPageTabsOwner() = default;
    // A page was opened: the controller's state becomes editing.
    virtual void PageOpened() = 0;
    // Shows a page that is open already, as a change of tabs does.
    virtual void ShowPage(TPg* page) = 0;
};

class TDBPages {
public:
    TDBPages(TDB& db, ITabControl& tabs, TRFile& rfile, IMainWindow& window, IMainWindowOperations& operations,
        IUserServices& ui, IPageTabsOwner& owner);

    // The current page's file name without folder and extension (a
    // Windows-1251 text).
    std::string PageCaption() const;
    // A new empty page in a new tab, selected and current. On failure the
    // tab goes again, "Can not create new page" is shown and the failure
    // goes on.
    void NewPage();
    // The file in a new tab; true when it became the project page. On
    // failure the tab and page go again and the failure goes on.
    bool OpenPage(const std::string& fileName);
    // The open page read from the file, or null.
    TPg* FindOpen(const std::string& fileName) const;
    // The page becomes current, in its tab (a new one when it has none).
    void SelectPage(TPg* page);
    // Closes the current page, asking to save it first when it is
    // modified; false when the user kept it.
    bool ClosePage();
    // The current page's tab shows its file name.
    void UpdateCaption();
    // The selected tab; -1 for none.
    std::int32_t SelectedTab() const;
    // Selects a tab as the user would not: no change of pages follows.
    void SelectTab(std::int32_t index);
    std::int32_t TabCount() const;

    // Saves every tab's page in tab order; false when one was not saved
    // (the name dialog cancelled, the file not written): the loop stops
    // there. The page that was current is current again.
    bool SaveAll();

private:
    TDB& DB;
    ITabControl& Tabs;
    TRFile& RFile;
    IMainWindow& Window;
    IMainWindowOperations& Operations;
    IUserServices& UI;
    IPageTabsOwner& Owner;
};
