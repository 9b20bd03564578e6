#include "shell/_RFile.h"

#include "editor/_DataTable.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"
#include "platform/UserServices.h"
#include "shell/MainWindow.h"
#include "shell/_DBPages.h"

#include <filesystem>
#include <system_error>

namespace {

// The name a page is listed under in the layout file: its path from the
// project's folder ("Toggle.alg", "lib/Toggle.alg", "../common/Toggle.alg"),
// which the reading resolves against that folder again. The folders are
// taken as the file system has them, links resolved, so that ".." leads
// where it led; the page's own name is kept.
std::string ListedName(const std::string& projectFolder, const std::string& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path page = fs::absolute(fs::path(file), ec);
    if (ec)
        return file;
    const fs::path project = fs::absolute(projectFolder.empty() ? fs::path(".") : fs::path(projectFolder), ec);
    const fs::path base = ec ? fs::path() : fs::weakly_canonical(project, ec);
    if (ec)
        return page.generic_string();
    const fs::path folder = fs::weakly_canonical(page.parent_path(), ec);
    if (ec)
        return page.generic_string();
    const fs::path relative = (folder / page.filename()).lexically_relative(base);
    return relative.empty() ? page.generic_string() : relative.generic_string();
}

} // namespace

TRFile::TRFile(TDB& db, TDBPages& pages, TDataTable& dataTable, IMainWindow& window,
    IMainWindowOperations& operations, IUserServices& ui, const TAlgorithmMessages& messages, IPageTabsOwner& owner)
    : DB(db), Pages(pages), DataTable(dataTable), Window(window), Operations(operations), UI(ui), Messages(messages),
      Owner(owner)
{
}

bool TRFile::Open()
{
    const TFileDialog dialog = DB.LastIndex() < 0 ? TFileDialog::OpenDialogP : TFileDialog::OpenDialog;
    std::string name = DB.Current ? DB.Current->FileName : std::string();
    if (!Window.ExecuteFileDialog(dialog, name))
        return false;
    UI.SetStatusText("");
    return OpenFile(WithDefaultExtension(dialog, name));
}

bool TRFile::OpenFile(const std::string& fileName)
{
    if (TPg* open = Pages.FindOpen(fileName)) {
        Owner.ShowPage(open);
        return false;
    }
    bool project = false;
    try {
        project = Pages.OpenPage(fileName);
    } catch (const EAbort&) {
        throw;
    } catch (const EInOutError&) {
        ShowErrorBox(UI, Messages[alCanNotOpenFile] + "\"" + FileNameText(fileName) + "\"");
        throw EAbort();
    } catch (const Exception& e) {
        ShowErrorBox(UI, e.Message);
        throw EAbort();
    }
    if (project)
        LoadBuild();
    return true;
}

bool TRFile::SaveWith(bool ask)
{
    TPg* page = DB.Current;
    if (!page)
        return false;
    const TFileDialog dialog = page->TabIndex == 0 ? TFileDialog::SaveDialogP : TFileDialog::SaveDialog;
    if (ask || page->FileName.empty()) {
        std::string name;
        if (!Window.ExecuteFileDialog(dialog, name) || name.empty())
            return false;
        page->FileName = WithDefaultExtension(dialog, name);
        // The name dialog has asked before overwriting a file of that
        // name.
        return WritePage(false);
    }
    return WritePage(true);
}

bool TRFile::Save() { return SaveWith(false); }

bool TRFile::SaveAs() { return SaveWith(true); }

bool TRFile::SavePage() { return WritePage(true); }

bool TRFile::MayOverwrite(const TFileStamp& stamp, const std::string& fileName)
{
    if (!ChangedSince(stamp, fileName))
        return true;
    return UI.MessageDlg(Messages.Extra(amChangedOnDisk) + "\"" + FileNameText(fileName) + "\"" +
                             Messages.Extra(amChangedOnDiskEnd),
               TMsgDlgType::mtConfirmation, mbYes | mbNo) == TModalResult::mrYes;
}

bool TRFile::WritePage(bool askWhenChanged)
{
    TPg* page = DB.Current;
    if (!page)
        return false;
    // Another program, or this environment started once more, may have
    // saved the page since it was read: its work is not overwritten
    // unasked. Kept, the page stays modified and the command that needed
    // the save stops, as after a failed write.
    if (askWhenChanged && !MayOverwrite(page->Disk, page->FileName))
        return false;
    try {
        page->SaveToFile(DB.Signature);
    } catch (const Exception&) {
        // The page stays modified; the command that needed the save stops.
        ShowErrorBox(UI, Messages[alCanNotSaveFile] + "\"" + FileNameText(page->FileName) + "\"");
        return false;
    }
    Pages.UpdateCaption();
    return true;
}

bool TRFile::QuerySave()
{
    if (!DB.Modified())
        return true;
    switch (UI.MessageDlg(Messages[alAlgorithmModified], TMsgDlgType::mtWarning, mbNo | mbOK | mbCancel)) {
    case TModalResult::mrNo: return true;
    case TModalResult::mrOk: return Save();
    default: return false;
    }
}

std::string TRFile::BuildFileName() const
{
    const std::string project = DB.PageFileName(0);
    return project.empty() ? std::string() : ChangeFileExt(project, ".bld");
}

std::vector<std::string> TRFile::BuildLines()
{
    std::vector<std::string> lines;
    lines.emplace_back("Main Window:");
    const TWindowBounds b = Window.Bounds();
    for (std::int32_t v : {b.Left, b.Top, b.Width, b.Height})
        lines.push_back(std::to_string(v));
    // The pages of tabs 1 and on, in tab order. A page without a name yet
    // has none to give.
    const std::string folder = ExtractFileDir(DB.PageFileName(0));
    for (std::int32_t tab = 1;; ++tab) {
        const TPg* page = nullptr;
        for (std::int32_t i = 0; i <= DB.LastIndex() && !page; ++i)
            if (DB.Page(i)->TabIndex == tab)
                page = DB.Page(i);
        if (!page)
            break;
        if (!page->FileName.empty())
            lines.push_back(FileNameText(ListedName(folder, page->FileName)));
    }
    lines.emplace_back();
    DataTable.WriteWidths(lines);
    Operations.WriteProjectOptions(lines);
    return lines;
}

std::string TRFile::SaveBuild()
{
    // A project that was never saved has no folder to keep its layout in.
    const std::string name = BuildFileName();
    if (name.empty() || !MayOverwrite(BuildDisk, name))
        return {};
    try {
        const std::string text = JoinLines(BuildLines());
        WriteFileAtomic(name, text);
        BuildDisk = TFileStamp::Of(name, text);
    } catch (const Exception& e) {
        const auto* write = dynamic_cast<const EWriteError*>(&e);
        return Messages.Extra(amLayoutNotWritten) + "\"" + FileNameText(name) + "\"" +
               Messages.Extra(amLayoutNotWrittenEnd) +
               (write ? SystemErrorText(write->Error, Messages.Language()) : e.Message);
    }
    return {};
}

bool TRFile::LayoutChip(const std::vector<std::string>& lines, std::string& chip)
{
    try {
        TLineReader in(lines);
        in.ReadLine();
        for (int i = 0; i < 4; ++i)
            in.ReadInteger();
        while (!in.ReadLine().empty()) {
        }
        in.ReadLine(); // the widths' heading, then one width a column
        for (std::int32_t cells : DataSectionCells)
            for (std::int32_t c = 0; c < cells; ++c)
                in.ReadInteger();
        in.ReadLine();
        in.ReadLine();
        chip = in.ReadLine();
        return true;
    } catch (const EDamagedFile&) {
        return false;
    }
}

std::string TRFile::ReadErrorText(const std::string& buildFile)
{
    return "Can not read file \"" + FileNameText(buildFile) + "\"";
}

void TRFile::LoadBuild()
{
    Operations.NewProject();
    // The project has the chip its layout file names, or none, so that the
    // chip choice opens at the next compile: never the chip of the project
    // open before, which the next save would write into this layout file.
    Operations.SetChipName("");
    const std::string name = BuildFileName();
    const std::string folder = ExtractFileDir(DB.PageFileName(0));
    // What the file holds now is what a later write may overwrite unasked.
    BuildDisk = TFileStamp();
    try {
        std::error_code ec;
        if (!std::filesystem::exists(name, ec) && !ec)
            BuildDisk = TFileStamp::Absent(name);
        const std::vector<std::uint8_t> bytes = ReadFileBytes(name);
        BuildDisk = TFileStamp::Of(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const std::vector<std::string> lines =
            SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        TLineReader in(lines);
        in.ReadLine();
        // Each value is applied as it is read, pulled into the screen: a
        // file from a larger screen, or a damaged one, never puts the
        // window off the screen or makes it larger than the screen.
        TWindowBounds read = Window.Bounds();
        for (std::int32_t TWindowBounds::*field :
            {&TWindowBounds::Left, &TWindowBounds::Top, &TWindowBounds::Width, &TWindowBounds::Height}) {
            read.*field = in.ReadInteger();
            if (read.*field < 0 && (field == &TWindowBounds::Width || field == &TWindowBounds::Height))
                throw EDamagedFile("A negative size of the main window");
            Window.SetBounds(ClampToScreen(read, Window.ScreenWidth(), Window.ScreenHeight()));
        }
        for (;;) {
            const std::string page = in.ReadLine();
            if (page.empty())
                break;
            // The widths' heading where a page should stand: the list's
            // empty line is gone, and the lines below are no pages.
            if (page == TDataTable::WidthsHeading)
                throw EDamagedFile("The page list has no end");
            try {
                OpenFile(ResolveProjectFile(folder, page));
            } catch (const EAbort&) {
                // The page has said why it can not be opened; the rest of
                // the project (its other pages, the chip, the clock, the
                // windows) is read all the same.
            }
        }
        DataTable.ReadWidths(lines, in.At);
        Operations.ReadProjectOptions(lines, in.At);
    } catch (const Exception&) {
        ShowErrorBox(UI, ReadErrorText(name));
    }
}
