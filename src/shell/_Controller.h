#pragma once
// The command controller: the one dispatcher between the main window and
// the two views of the current page, the flow-chart editor and the data
// table. Every menu item, tool button, key and mouse event of the page
// that changes or moves through a page reaches it. For each command it
// checks that a project is open and that its state admits the command,
// sends the command to the view that is shown, and afterwards has the
// command states recomputed. It also runs the long commands (compile, the
// run commands, closing the debugger) through the main window's
// operations, and is where their failures are swallowed after the view has
// been shown again (the message was given where the failure arose).
//
// A refused command (no project, a state that does not admit it) does
// nothing and gives no signal.

#include "editor/EditorShell.h"
#include "platform/Keys.h"
#include "shell/_AlgorithmTools.h"
#include "shell/KeyMap.h"
#include "shell/_DBPages.h"

#include <cstdint>
#include <functional>
#include <string>

class TDB;
class TPg;
class TEditor;
class TDataTable;
class TRFile;
class TWPage;
class TWObj;
class ICanvas;
class IMainWindow;
class IMainWindowOperations;
class IUserServices;
class TAlgorithmMessages;
class IProjectOptions;
class IEnvironmentOptions;

// The close action of the main window.
enum class TCloseAction : std::uint8_t { caNone, caFree };

struct TControllerParts {
    TDB& DB;
    TEditor& Editor;
    TDataTable& DataTable;
    TAlgorithmTools& Tools;
    TRFile& RFile;
    TDBPages& Pages;
    IMainWindow& Window;
    IMainWindowOperations& Operations;
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
    TWPage& WPage;
    TWObj& WObj;
    // The paint box's canvas: its font and resolution are the printout's.
    ICanvas& Screen;
    IProjectOptions& ProjectOptions;
    IEnvironmentOptions& EnvironmentOptions;
};

// The parts are the controller's collaborators, held as it was given them.
class TController : public IEditorController, public ICommandQueries, public IPageTabsOwner, private TControllerParts {
public:
    explicit TController(const TControllerParts& parts);
    TController(const TController&) = delete;
    TController& operator=(const TController&) = delete;

    // ---- state
    TControllerState State() const override { return StateValue; }
    void SetState(TControllerState state) override { StateValue = state; }
    bool AlgorithmView() const override { return ViewMode == 1; }
    std::uint8_t GetViewMode() const { return ViewMode; }
    bool Project() const;

    // ---- what the editor, the command states and the page tabs ask
    bool CanEditText() const override;
    bool CanScroll() const override;
    bool CheckChipDefined() override;
    void UpdateCommands() override;
    void DisableAllCommands() override;
    void SelectPage(TPg* page) override;
    bool Floating() const override { return StateValue == TControllerState::Floating; }
    bool CanUndo() override;
    bool CanToggleStopPoint() override;
    bool IsVertexOrLabel() override;
    void PageOpened() override { StateValue = TControllerState::Editing; }
    void ShowPage(TPg* page) override;

    // ---- keys
    // A typed character.
    void KeyPress(char key);
    // A row of the key map: its action goes to the view shown when the
    // state admits it. True when the command states were recomputed.
    bool Key(const TKeyBinding& binding);
    // The view shown: the flow-chart editor or the data table.
    IPageView& View();

    // ---- editing commands
    void DeleteSelected();
    void Copy();
    void Cut();
    void Paste();
    void InsertText();
    void InsertVertex();
    void InsertField();
    void InsertLabel();
    void InsertCondition();
    void InsertJmpVector();
    void InsertSetter();
    void ToggleMacro();
    void ToggleLongBranch();
    void EnableDisable();
    void Undo();
    void Find();
    void SearchAgain();
    void ToggleStopPoint();
    void DeleteAllStopPoints();
    void ToggleView();

    // ---- the paint box
    void DblClick();
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button);
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift);
    void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button);
    void Blink();
    void HScroll(std::int32_t position);
    void VScroll(std::int32_t position);
    void ScrollBy(std::int32_t columns, std::int32_t rows);
    void Repaint();
    // The paint box took a new size (the flow chart's geometry has it).
    void Resized(std::int32_t width, std::int32_t height);

    // ---- page tabs
    // Before the user's change of tabs: false refuses it.
    bool PageChanging();
    // After it: the page of the selected tab becomes current.
    void PageChange();

    // ---- views
    void ShowView();
    void ShowViewAfterError();
    void ApplyViewMode();

    // ---- file and project commands
    void PrintToPrinter();
    void PrintToMetafile();
    void ClosePage();
    bool CloseCurrentPage();
    void CloseProject();
    void Save();
    void SaveAs();
    // False when a page was not saved.
    bool SaveAll();
    void NewProject();
    void Open();
    void EnviromentOptions();
    void ProjectOptions();

    // ---- long commands
    void Compile();
    void RunWithSimulator();
    bool RunWithChip();
    bool RunWithMonitorChip();
    void CloseDebug();

    // ---- the compiler, the debugger, start-up and shut-down
    // The place of an error in the user's program: page (null keeps the
    // current page and does nothing else), the view, the data table's
    // section (where the data view shows it after the command), the
    // object's position, the caret column and whether the error lies in a
    // condition's second text.
    void ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection, std::int32_t objectPosition,
        std::int32_t caret, bool secondText);
    void ShowExePoint(std::int32_t objectPosition, TPg* page, bool isError);
    // ReadSettings gives the file to open; a failure leaves no project.
    void Startup(const std::function<std::string()>& readSettings);
    // Closing the window: caFree when it may close. Before it closes the
    // layout file and the settings are written; those that could not be
    // are named, with why, in one error box, and the window closes all the
    // same.
    TCloseAction CloseQuery(bool uninstalling);
    // Asks about every modified page, each shown in its tab first; false
    // when the user cancels (the view repainted).
    bool QueryModifiedPages();

    // Told when the view mode changes (the window shows the other view).
    std::function<void()> OnViewModeChanged;
    // Writes the settings as the window leaves them at exit; empty when
    // written, else why not. None: closing writes no settings.
    std::function<std::string()> WriteSettings;

    // ---- internal steps, for the window and tests
    void EndEditing();
    void LeaveTextEdit();
    void ResetViews();

private:
    bool Editing() const;
    bool Is(TControllerState s) const { return StateValue == s; }
    // The command's work with the command states recomputed after it.
    template <typename F>
    void Command(bool admitted, F work);
    bool Admits(TAdmission admission) const;
    // The view's action, when the state admits it; true when the command
    // states were recomputed after it.
    bool Act(TViewAction action, TAdmission admission, bool recompute);
    void RepaintView();
    // The project page has a name, asked for when it had none; false when
    // it was not given.
    bool NameProject();
    // The view painted on a printer or metafile canvas.
    void PaintOn(ICanvas& canvas);

    std::uint8_t ViewMode = 1;
    // The data table's section of the last error.
    std::int32_t ErrorSection = 0;
    TControllerState StateValue = TControllerState::NoProject;
};
