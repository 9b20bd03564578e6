#include "shell/_Controller.h"

#include "editor/_DataTable.h"
#include "editor/_Editor.h"
#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "platform/EmfCanvas.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"
#include "shell/MainWindow.h"
#include "shell/ShellDialogs.h"
#include "shell/_RFile.h"

#include <exception>

TController::TController(const TControllerParts& parts) : TControllerParts(parts) {}

bool TController::Project() const { return DB.Current != nullptr; }

bool TController::Editing() const { return Project() && Is(TControllerState::Editing); }

template <typename F>
void TController::Command(bool admitted, F work)
{
    if (!admitted)
        return;
    work();
    UpdateCommands();
}

// ---------------------------------------------------------------- queries

bool TController::CanEditText() const { return Editing(); }

bool TController::CanScroll() const { return Project() && !Is(TControllerState::NoProject); }

bool TController::CheckChipDefined() { return Operations.CheckChipDefined(); }

void TController::UpdateCommands() { Tools.UpdateCommands(); }

void TController::DisableAllCommands() { Tools.DisableAllCommands(); }

void TController::SelectPage(TPg* page) { Pages.SelectPage(page); }

bool TController::CanUndo()
{
    if (!Editing())
        return false;
    return AlgorithmView() ? Editor.CanUndo() : DataTable.CanUndo();
}

bool TController::CanToggleStopPoint()
{
    if (!Project() || !(Is(TControllerState::Editing) || Is(TControllerState::Simulating)) || !AlgorithmView())
        return false;
    return Editor.CanSetStopPoint();
}

bool TController::IsVertexOrLabel() { return Project() && AlgorithmView() && Editor.IsVertexOrLabel(); }

// ---------------------------------------------------------------- keys

IPageView& TController::View()
{
    if (AlgorithmView())
        return Editor;
    return DataTable;
}

bool TController::Admits(TAdmission admission) const
{
    switch (admission) {
    case TAdmission::Always: return true;
    case TAdmission::PageOpen: return CanScroll();
    case TAdmission::Moving:
        return Project() && (Is(TControllerState::Editing) || Is(TControllerState::Floating));
    case TAdmission::Editing: return Editing();
    }
    return false;
}

bool TController::Act(TViewAction action, TAdmission admission, bool recompute)
{
    if (!Admits(admission))
        return false;
    // Moving down leaves the text being edited, in either view.
    if (action == TViewAction::Down)
        EndEditing();
    View().Act(action);
    if (recompute)
        UpdateCommands();
    return recompute;
}

bool TController::Key(const TKeyBinding& binding) { return Act(binding.Action, binding.Admits, binding.Recomputes); }

void TController::KeyPress(char key)
{
    Command(Editing() && key != '\x08' && key != '\x1B', [&] { View().TypeChar(key); });
}

// ---------------------------------------------------------------- editing commands

void TController::DeleteSelected() { Act(TViewAction::DeleteSelected, TAdmission::Editing, true); }

void TController::Copy() { Act(TViewAction::Copy, TAdmission::Editing, true); }

void TController::Cut() { Act(TViewAction::Cut, TAdmission::Editing, true); }

void TController::Paste() { Act(TViewAction::Paste, TAdmission::Editing, true); }

#define ALGORITHM_ONLY(name, call)         \
    void TController::name()               \
    {                                      \
        Command(Editing(), [&] {           \
            if (AlgorithmView())           \
                Editor.call();             \
        });                                \
    }

ALGORITHM_ONLY(InsertText, InsertText)
ALGORITHM_ONLY(InsertVertex, InsertVertex)
ALGORITHM_ONLY(InsertField, InsertField)
ALGORITHM_ONLY(InsertLabel, InsertLabel)
ALGORITHM_ONLY(InsertCondition, InsertCondition)
ALGORITHM_ONLY(InsertJmpVector, InsertJmpVector)
ALGORITHM_ONLY(InsertSetter, InsertSetter)
ALGORITHM_ONLY(ToggleMacro, ToggleMacro)
ALGORITHM_ONLY(ToggleLongBranch, ToggleLongBranch)
ALGORITHM_ONLY(DblClick, DoubleClick)

#undef ALGORITHM_ONLY

void TController::EnableDisable()
{
    Command(Editing(), [&] {
        View().Act(TViewAction::ToggleEnabled);
        DB.SetModified(true);
    });
}

void TController::Undo() { Act(TViewAction::Undo, TAdmission::Editing, true); }

void TController::Find() { Act(TViewAction::Find, TAdmission::Editing, true); }

void TController::SearchAgain() { Act(TViewAction::FindNext, TAdmission::Editing, true); }

void TController::ToggleStopPoint()
{
    Command(Project() && (Is(TControllerState::Editing) || Is(TControllerState::Simulating)), [&] {
        if (AlgorithmView())
            Editor.ToggleStopPoint();
    });
}

void TController::DeleteAllStopPoints()
{
    Command(Project() && (Is(TControllerState::Editing) || Is(TControllerState::Simulating)), [&] {
        if (AlgorithmView())
            Editor.DeleteAllStopPoints();
    });
}

void TController::ToggleView()
{
    if (!Project() || Is(TControllerState::Floating) || Is(TControllerState::NoProject))
        return;
    ViewMode = ViewMode == 1 ? 0 : 1;
    ApplyViewMode();
}

// ---------------------------------------------------------------- the paint box

void TController::MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    Command(CanScroll(), [&] { View().MouseDown(x, y, shift, button); });
}

void TController::MouseMove(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (CanScroll())
        View().MouseMove(x, y, shift);
}

void TController::MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    // A rubber band drawn while a fragment floats ends on its release too.
    if (Admits(TAdmission::Moving))
        View().MouseUp(x, y, shift, button);
}

void TController::Blink()
{
    if (Editing())
        View().Blink();
}

void TController::ScrollBy(std::int32_t columns, std::int32_t rows)
{
    if (!CanScroll())
        return;
    if (AlgorithmView()) {
        Editor.ScrollBy(columns, rows);
        return;
    }
    TPD& d = DB.Current->Data;
    if (d.ViewRow + rows < 0)
        rows = -d.ViewRow;
    if (d.ViewColumn + columns < 0)
        columns = -d.ViewColumn;
    d.ViewColumn += columns;
    d.ViewRow += rows;
    DataTable.Paint();
}

void TController::HScroll(std::int32_t position)
{
    if (CanScroll() && AlgorithmView())
        Editor.HScroll(position);
}

void TController::VScroll(std::int32_t position)
{
    if (!CanScroll())
        return;
    if (AlgorithmView())
        Editor.VScroll(position);
    else
        ScrollBy(0, position - DB.Current->Data.ViewRow);
}

void TController::Repaint()
{
    if (!CanScroll())
        return;
    if (AlgorithmView())
        Editor.Repaint();
    else
        DataTable.Refresh();
}

void TController::Resized(std::int32_t width, std::int32_t height)
{
    DataTable.SetSize(width, height);
    if (!AlgorithmView() && Project())
        DataTable.Paint();
}

void TController::RepaintView()
{
    if (!Project())
        return;
    if (AlgorithmView())
        Editor.Repaint();
    else
        DataTable.Paint();
}

// ---------------------------------------------------------------- page tabs

bool TController::PageChanging()
{
    if (!Project())
        return true;
    EndEditing();
    const bool allow = !Is(TControllerState::Floating);
    if (allow) {
        Editor.SavePagePosition();
        DataTable.SaveCaret();
    }
    return allow;
}

void TController::PageChange()
{
    Command(CanScroll(), [&] {
        DB.SelectTab(Pages.SelectedTab());
        Editor.RestorePagePosition();
        DataTable.RestoreCaret();
        if (AlgorithmView())
            Editor.Refresh(false);
        else
            DataTable.Refresh();
    });
}

void TController::ShowPage(TPg* page)
{
    if (page == DB.Current && page->TabIndex >= 0)
        return;
    if (!PageChanging())
        return;
    Pages.SelectPage(page);
    PageChange();
}

// ---------------------------------------------------------------- views

void TController::EndEditing()
{
    if (!CanScroll())
        return;
    Editor.StoreEditString(true);
    DataTable.StoreEdit(false);
}

void TController::LeaveTextEdit()
{
    if (!Editing())
        return;
    Editor.CancelSelections();
    DataTable.ClearSelection();
}

void TController::ResetViews()
{
    if (!Project())
        return;
    Editor.Reset();
    DataTable.Idle();
}

void TController::ShowView()
{
    if (!CanScroll())
        return;
    if (AlgorithmView())
        Editor.Refresh(true);
    else
        DataTable.Rebuild();
}

void TController::ShowViewAfterError()
{
    if (!Project())
        return;
    if (AlgorithmView())
        Editor.Refresh(false);
    else
        DataTable.ShowErrorCell(ErrorSection);
}

void TController::ApplyViewMode()
{
    if (!Project())
        return;
    if (OnViewModeChanged)
        OnViewModeChanged();
    if (AlgorithmView()) {
        DataTable.StoreEdit(false);
        Editor.Refresh(false);
    } else {
        Editor.StoreEditString(false);
        DataTable.Rebuild();
    }
    UpdateCommands();
}

// ---------------------------------------------------------------- printing

void TController::PaintOn(ICanvas& canvas)
{
    canvas.SetFont(Screen.Font());
    const TSize ppi = canvas.PixelsPerInch();
    const TSize screen = Screen.PixelsPerInch();
    struct TRestore {
        TWPage& Page;
        std::int32_t CellWidth, RowHeight;
        ~TRestore()
        {
            Page.CellWidth = CellWidth;
            Page.RowHeight = RowHeight;
        }
    } restore{WPage, WPage.CellWidth, WPage.RowHeight};
    WPage.CellWidth = ppi.cx * restore.CellWidth / std::max(screen.cx, 1);
    WPage.RowHeight = ppi.cy * restore.RowHeight / std::max(screen.cy, 1);
    if (AlgorithmView()) {
        struct TCanvasBack {
            TWObj& Painter;
            ICanvas* Canvas;
            ~TCanvasBack() { Painter.Canvas = Canvas; }
        } back{WObj, WObj.Canvas};
        WObj.Canvas = &canvas;
        Editor.Paint(false);
    } else {
        struct TTableBack {
            TDataTable& Table;
            ICanvas* Canvas;
            std::int32_t Width, Height;
            bool Shown;
            ~TTableBack()
            {
                Table.SetCanvas(Canvas);
                Table.SetSize(Width, Height);
                Table.EditorShown = Shown;
            }
        } back{DataTable, DataTable.GetCanvas(), DataTable.PaintBoxWidth(), DataTable.PaintBoxHeight(),
            DataTable.EditorShown};
        DataTable.SetCanvas(&canvas);
        DataTable.SetSize(ppi.cx * back.Width / std::max(screen.cx, 1), ppi.cy * back.Height / std::max(screen.cy, 1));
        // The cell being edited is printed as a cell, without the caret.
        DataTable.EditorShown = false;
        DataTable.Paint();
    }
}

void TController::PrintToPrinter()
{
    if (!Editing())
        return;
    IPrinter& printer = Window.Printer();
    if (!printer.Execute())
        return;
    ICanvas* canvas = printer.BeginDoc();
    if (!canvas)
        return;
    try {
        PaintOn(*canvas);
    } catch (...) {
        printer.EndDoc();
        throw;
    }
    printer.EndDoc();
}

void TController::PrintToMetafile()
{
    if (!Editing())
        return;
    std::string name = ChangeFileExt(DB.Current->FileName, ".wmf");
    if (!Window.ExecuteFileDialog(TFileDialog::MetafileSaveDialog, name) || name.empty())
        return;
    name = WithDefaultExtension(TFileDialog::MetafileSaveDialog, name);
    // 180 mm x 240 mm, in hundredths of a millimetre.
    TEmfCanvas metafile(18000, 24000);
    PaintOn(metafile);
    try {
        WriteFileAtomic(name, metafile.Bytes());
    } catch (const Exception&) {
        ShowErrorBox(UI, Messages[alCanNotSaveFile] + "\"" + FileNameText(name) + "\"");
    }
}

// ---------------------------------------------------------------- closing pages and the project

void TController::ClosePage()
{
    if (!Editing())
        return;
    if (Pages.SelectedTab() != 0)
        CloseCurrentPage();
    else
        CloseProject();
}

bool TController::CloseCurrentPage()
{
    EndEditing();
    Editor.EStr.Text = nullptr;
    if (!Pages.ClosePage())
        return false;
    if (Pages.SelectedTab() < 0) {
        DB.Clear();
        // No project, no chip: as at start-up.
        Operations.SetChipName("");
        Tools.DisableProjectCommands();
        StateValue = TControllerState::NoProject;
        Window.SetCaption(Operations.GetProductCaption());
        return true;
    }
    Editor.RestorePagePosition();
    if (AlgorithmView())
        Editor.Refresh(false);
    else
        DataTable.Rebuild();
    return true;
}

void TController::CloseProject()
{
    if (!Project() || Floating())
        return;
    RFile.SaveBuild();
    if (UI.MessageDlg(Messages[alCloseProject], TMsgDlgType::mtConfirmation, mbYes | mbNo) == TModalResult::mrNo)
        return;
    EndEditing();
    Pages.SelectTab(Pages.TabCount() - 1);
    while (Pages.SelectedTab() >= 0) {
        PageChange();
        if (!CloseCurrentPage())
            break;
    }
    if (Pages.SelectedTab() < 0)
        StateValue = TControllerState::NoProject;
}

// ---------------------------------------------------------------- file commands

void TController::Save()
{
    Command(Project() && !Floating(), [&] {
        EndEditing();
        RFile.Save();
        RepaintView();
    });
}

void TController::SaveAs()
{
    Command(Project() && !Floating(), [&] {
        EndEditing();
        RFile.SaveAs();
        RepaintView();
    });
}

bool TController::SaveAll()
{
    if (!Project() || Floating())
        return false;
    EndEditing();
    RFile.SaveBuild();
    const bool saved = Pages.SaveAll();
    RepaintView();
    UpdateCommands();
    return saved;
}

void TController::NewProject()
{
    if (Floating())
        return;
    EndEditing();
    LeaveTextEdit();
    Pages.NewPage();
    Editor.NewAlgorithm();
    StateValue = TControllerState::Editing;
    ResetViews();
    if (DB.Current && DB.Current->TabIndex == 0) {
        Operations.SetChipName("");
        Operations.NewProject();
        Window.SetCaption(Operations.GetProductCaption());
    }
    ShowView();
    UpdateCommands();
}

void TController::Open()
{
    if (Floating())
        return;
    EndEditing();
    LeaveTextEdit();
    bool opened = false;
    try {
        opened = RFile.Open();
    } catch (const EAbort&) {
        // Reported where it failed; the pages opened before stay.
    }
    if (opened) {
        ResetViews();
        ApplyViewMode();
        Repaint();
    }
    UpdateCommands();
}

void TController::EnviromentOptions()
{
    Command(Project() && !Floating(), [&] {
        EnvironmentOptions.Execute();
        Repaint();
    });
}

void TController::ProjectOptions()
{
    Command(Project() && !Floating(), [&] { TControllerParts::ProjectOptions.Execute(); });
}

// ---------------------------------------------------------------- long commands

bool TController::NameProject()
{
    // The images are written beside the project page: a project never
    // saved is saved first, its name asked for.
    if (!DB.PageFileName(0).empty())
        return true;
    TPg* const current = DB.Current;
    DB.SelectIndex(0);
    const bool saved = RFile.Save();
    DB.Current = current;
    return saved;
}

void TController::Compile()
{
    if (!Project() || Floating())
        return;
    LeaveTextEdit();
    EndEditing();
    try {
        if (!NameProject())
            throw EAbort();
        Operations.ExecuteCompiler(false);
        // A page that was not saved stops the command: no success after it.
        if (!SaveAll())
            throw EAbort();
        UI.MessageDlg(Messages[alCompiled] + Operations.GetCompileReport(), TMsgDlgType::mtInformation, mbOK);
    } catch (const std::exception&) {
        ShowViewAfterError();
    }
    UpdateCommands();
}

void TController::RunWithSimulator()
{
    if (!Editing())
        return;
    LeaveTextEdit();
    EndEditing();
    try {
        StateValue = TControllerState::Simulating;
        Editor.SetEditable(false);
        Editor.SetDebug(true);
        if (!NameProject())
            throw EAbort();
        Operations.ExecuteCompiler(false);
        if (!SaveAll())
            throw EAbort();
        Tools.ShowDebugToolBar();
        Operations.OpenSimulator();
    } catch (const std::exception&) {
        Editor.SetDebug(false);
        Editor.SetEditable(true);
        StateValue = TControllerState::Editing;
        // The editing layout again, when the debugger did not open.
        Tools.ShowMainToolBar();
        ShowViewAfterError();
    }
    UpdateCommands();
}

bool TController::RunWithChip()
{
    if (!Project() || Floating())
        return false;
    bool result = false;
    LeaveTextEdit();
    EndEditing();
    try {
        if (!NameProject())
            throw EAbort();
        Operations.ExecuteCompiler(false);
        if (!SaveAll())
            throw EAbort();
        Operations.RunProgrammer(false);
        result = true;
    } catch (const std::exception&) {
        ShowViewAfterError();
    }
    UpdateCommands();
    return result;
}

bool TController::RunWithMonitorChip()
{
    if (!Editing())
        return false;
    bool result = false;
    LeaveTextEdit();
    EndEditing();
    try {
        Editor.SetEditable(false);
        Editor.SetDebug(true);
        if (!NameProject())
            throw EAbort();
        Operations.ExecuteCompiler(true);
        if (!SaveAll())
            throw EAbort();
        Operations.RunProgrammer(true);
        result = true;
    } catch (const std::exception&) {
        Editor.SetDebug(false);
        Editor.SetEditable(true);
        ShowViewAfterError();
    }
    UpdateCommands();
    return result;
}

void TController::CloseDebug()
{
    if (!Project())
        return;
    Operations.CloseSimulator();
    Tools.ShowMainToolBar();
    Editor.EndDebug();
    UpdateCommands();
    StateValue = TControllerState::Editing;
}

// ---------------------------------------------------------------- the compiler, the debugger, start-up, shut-down

void TController::ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection, std::int32_t objectPosition,
    std::int32_t caret, bool secondText)
{
    ErrorSection = dataSection;
    // Without a page the place is unknown: the current page stays.
    if (!page)
        return;
    DB.Current = page;
    ViewMode = inAlgorithm ? 1 : 0;
    if (inAlgorithm) {
        Editor.PlaceCursor(objectPosition, false);
        Editor.SecondText = secondText;
        Editor.EStr.Caret = caret;
    }
    Pages.SelectPage(page);
    ApplyViewMode();
}

void TController::ShowExePoint(std::int32_t objectPosition, TPg* page, bool isError)
{
    if (!Project())
        return;
    ViewMode = 1;
    Editor.ShowExePoint(objectPosition, page, isError);
}

void TController::Startup(const std::function<std::string()>& readSettings)
{
    UI.SetStatusText("");
    try {
        const std::string name = readSettings();
        if (name.empty())
            throw EAbort();
        RFile.OpenFile(name);
        ResetViews();
        UpdateCommands();
    } catch (const std::exception&) {
        Window.SetBounds(DefaultBounds(Window.ScreenWidth(), Window.ScreenHeight()));
        Tools.DisableProjectCommands();
    }
}

bool TController::QueryModifiedPages()
{
    // A fragment still floating is dropped nowhere: the page stays as it
    // was before the paste.
    if (Floating())
        Editor.CancelFragment();
    EndEditing();
    // Every modified page is asked about, each shown in its tab first.
    for (std::int32_t tab = 0; tab < Pages.TabCount(); ++tab) {
        TPg* page = nullptr;
        for (std::int32_t i = 0; i <= DB.LastIndex() && !page; ++i)
            if (DB.Page(i)->TabIndex == tab)
                page = DB.Page(i);
        if (!page || !page->Modified)
            continue;
        if (DB.Current != page && PageChanging()) {
            Pages.SelectTab(tab);
            PageChange();
        }
        if (!RFile.QuerySave()) {
            RepaintView();
            return false;
        }
    }
    return true;
}

TCloseAction TController::CloseQuery(bool uninstalling)
{
    // The uninstall command asked about the pages before it started the
    // uninstaller, which now waits for this program to end.
    if (uninstalling)
        return TCloseAction::caFree;
    if (Editor.IsDebugging()) {
        CloseDebug();
        return TCloseAction::caNone;
    }
    if (!QueryModifiedPages())
        return TCloseAction::caNone;
    // What is not written now is lost with the program: the box says
    // which file and why, once for all of them, and the window closes.
    std::string failed;
    if (Project())
        failed = RFile.SaveBuild();
    if (WriteSettings) {
        const std::string why = WriteSettings();
        if (!why.empty())
            failed += (failed.empty() ? "" : "\r\n") + Messages.Extra(amSettingsNotWritten) + why;
    }
    if (!failed.empty())
        ShowErrorBox(UI, failed);
    return TCloseAction::caFree;
}
