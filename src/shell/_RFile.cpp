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

namespace {

// A name of the layout file's page list must be a bare file name of the
// project's folder.
bool IsBareName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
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
    }
    return SavePage();
}

bool TRFile::Save() { return SaveWith(false); }

bool TRFile::SaveAs() { return SaveWith(true); }

bool TRFile::SavePage()
{
    TPg* page = DB.Current;
    if (!page)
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
    for (std::int32_t tab = 1;; ++tab) {
        const TPg* page = nullptr;
        for (std::int32_t i = 0; i <= DB.LastIndex() && !page; ++i)
            if (DB.Page(i)->TabIndex == tab)
                page = DB.Page(i);
        if (!page)
            break;
        if (!page->FileName.empty())
            lines.push_back(FileNameText(ExtractFileName(page->FileName)));
    }
    lines.emplace_back();
    DataTable.WriteWidths(lines);
    Operations.WriteProjectOptions(lines);
    return lines;
}

void TRFile::SaveBuild()
{
    // A project that was never saved has no folder to keep its layout in.
    const std::string name = BuildFileName();
    if (name.empty())
        return;
    try {
        WriteFileAtomic(name, JoinLines(BuildLines()));
    } catch (const Exception&) {
        // Losing the layout loses no work: the failure is silent.
    }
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
    const std::string name = BuildFileName();
    const std::string folder = ExtractFileDir(DB.PageFileName(0));
    try {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(name);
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
            if (!IsBareName(page))
                throw EDamagedFile("A page that is not in the project's folder: " + page);
            OpenFile(ResolveProjectFile(folder, page));
        }
        DataTable.ReadWidths(lines, in.At);
        Operations.ReadProjectOptions(lines, in.At);
    } catch (const Exception&) {
        ShowErrorBox(UI, ReadErrorText(name));
    }
}
