#pragma once
// The page-file commands of the main window (open, save, save as, the
// question before a modified page is dropped) and the project's layout
// file: a text file named like the project page with the extension
// ".bld", which remembers the main window's bounds, the project's other
// open pages, the data table's column widths, the selected chip and the
// position and state of every simulator window.
//
// Layout file, one item a line, lines ended by CR LF: "Main Window:", Left,
// Top, Width, Height; the pages of tabs 1 and on, in tab order, each by
// its path from the project's folder; an empty line; the data table's
// widths block; then the main window's project options (the chip and the
// 28 simulator-window blocks). It is written atomically; a write that
// fails is told only at exit. A page that can not be opened says so in its
// own box and the reading goes on; any other fault stops the reading with
// the box "Can not read file" and the quoted name, and what was read before
// stays applied.

#include "platform/Files.h"

#include <cstdint>
#include <string>
#include <vector>

class TDB;
class TDBPages;
class TDataTable;
class TAlgorithmMessages;
class IPageTabsOwner;
class IMainWindow;
class IMainWindowOperations;
class IUserServices;

class TRFile {
public:
    TRFile(TDB& db, TDBPages& pages, TDataTable& dataTable, IMainWindow& window, IMainWindowOperations& operations,
        IUserServices& ui, const TAlgorithmMessages& messages, IPageTabsOwner& owner);

    // The open dialog; true when a file was chosen and read into a new
    // page.
    bool Open();
    // Opens the file into a new tab; when it became the project page, its
    // layout file is read. A file that is open already is shown in its tab
    // instead of being read into a second page that the first would later
    // overwrite: false then. A file that can not be read is reported here
    // and ends in EAbort.
    bool OpenFile(const std::string& fileName);
    // Saves the current page, asking for a name when it has none; false
    // when the name dialog was cancelled or the file was not written.
    bool Save();
    // Asks for a new name and saves under it; false when cancelled or not
    // written.
    bool SaveAs();
    // Writes the current page to its file; false, after the "Can not save
    // file:" box, when it could not be written.
    bool SavePage();
    // When the current page is modified: "Algorithm is modified\r\nSave
    // it?" with No, OK and Cancel. True when the command may go on: No, or
    // OK and the page saved; false on Cancel and when the save did not
    // happen.
    bool QuerySave();
    // Writes the layout file beside the project page. A file that someone
    // else has changed since this environment read or wrote it is
    // overwritten only when the user says so. Empty when written or kept;
    // otherwise why it was not written, the line the exit's box shows
    // (every other caller is silent about it).
    std::string SaveBuild();
    // Reads the layout file of the project page.
    void LoadBuild();

    // The layout file's name: the project page's name with ".bld"; empty
    // when the project page has no name yet.
    std::string BuildFileName() const;
    // The layout file's lines as SaveBuild writes them.
    std::vector<std::string> BuildLines();
    // The chip a layout file names, read by position as LoadBuild reads
    // it; false when the file ends before or holds no number where one
    // must stand.
    static bool LayoutChip(const std::vector<std::string>& lines, std::string& chip);

    // The text of the read failure's box.
    static std::string ReadErrorText(const std::string& buildFile);

private:
    bool SaveWith(bool ask);
    // Writes the current page; with askWhenChanged, a file changed on disk
    // since the page read or wrote it is overwritten only when the user
    // says so.
    bool WritePage(bool askWhenChanged);
    // True when the file is as the stamp says, or the user has said to
    // overwrite what someone else wrote.
    bool MayOverwrite(const TFileStamp& stamp, const std::string& fileName);

    TDB& DB;
    TDBPages& Pages;
    TDataTable& DataTable;
    IMainWindow& Window;
    IMainWindowOperations& Operations;
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
    IPageTabsOwner& Owner;
    // What the layout file held when this environment last read or wrote
    // it.
    TFileStamp BuildDisk;
};
