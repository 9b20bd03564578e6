#pragma once
// The command states: the enabled state, caption and hint of every menu
// item and tool button of the main window, the texts of three status-bar
// panels, the switch between the editing layout (main menu and main tool
// bar) and the debugging layout (debug menu and debug tool bar), the debug
// command states that the debugger chooses, and every caption and hint in
// English or Russian.
//
// The commands are named as the main window's controls are. Their tree
// (which menu holds which item), shortcuts and texts are one table here;
// the window builds its menus and tool bars from it and shows what
// TCommandStates holds. TAlgorithmTools recomputes those states from the
// controller, the editor, the document and the main window's operations.
//
// Texts are Windows-1251, like every text of the core.

#include "platform/Keys.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

enum class TCommand : std::uint8_t {
    // ---- the editing menu
    FileMenu,
    NewMenu,
    OpenMenu,
    SaveMenu,
    SaveAsMenu,
    SaveAllMenu,
    CloseMenu,
    CloseProjectMenu,
    PrintMenu,
    ToPrinterMenu,
    ToMetafileMenu,
    GenerateChipMenu,
    ExitMenu,
    EditMenu,
    CutMenu,
    CopyMenu,
    PasteMenu,
    DeleteSelectedMenu,
    UndoMenu,
    SelectAllMenu,
    ViewMenu,
    ToggleAlgorithmDataMenu,
    TemplatesMenu,
    SearchMenu,
    FindMenu,
    SearchAgainMenu,
    ObjectMenu,
    TextMenu,
    VertexMenu,
    FieldMenu,
    LabelMenu,
    ConditionMenu,
    JMPVectorMenu,
    SetterMenu,
    EnableDisableMenu,
    AsMacrooperatorMenu,
    LongBranchMenu,
    InterruptVectorsMenu,
    RunMenu,
    CompileMenu,
    RunwithSimulatorMenu,
    RunwithChipMenu,
    RunWithMonitorChipMenu,
    ResetChipMenu,
    StopPointsMenu,
    AddDeleteStopPointMenu,
    DeleteAllStopPointsMenu,
    ConstantsMenu,
    OptionsMenu,
    EnviromentOptionsMenu,
    ProjectOptionsMenu,
    UnInstallMenu,
    HelpMenu,
    HelpContentsMenu,
    AboutMenu,
    // ---- the page tabs' pop-up menu
    ClosePagePopUpMenu,
    ToggleAlgorithmDataPopupMenu,
    EnviromentOptionsPopUpmenu,
    ProjectOptionsPopUpMenu,
    // ---- the main tool bar
    OpenToolButton,
    SaveToolButton,
    SaveAllToolButton,
    ToggleAlgorithmDataToolButton,
    UndoToolButton,
    TextObjToolButton,
    VertexObjToolButton,
    FieldObjToolButton,
    LabelObjToolButton,
    ConditionObjToolButton,
    JmpVectorObjToolButton,
    SetterObjToolButton,
    CompileToolButton,
    RunWithSimulatorToolButton,
    RunWithChipToolButton,
    RunWithMonitorChipToolButton,
    // ---- the debugging menu
    DebugMenu,
    CloseDebugMenu,
    RunDebug_Menu,
    ResetDebugMenu,
    RunDebugMenu,
    StopDebugMenu,
    TraceIntoDebugMenu,
    TraceOverDebugMenu,
    TraceOutDebugMenu,
    DebugStopPointsMenu,
    DebugAddDeleteBreakPointsMenu,
    DebugDeleteAllBreakPointsMenu,
    DebugViewMenu,
    ToggleAlgorithmDataDebugMenu,
    // ---- the debug tool bar
    ResetDebugToolButton,
    RunDebugToolButton,
    StopDebugToolButton,
    TraceIntoDebugToolButton,
    TraceOverDebugToolButton,
    TraceOutDebugToolButton,
    CloseDebugToolButton,
    ToggleAlgorithmDataDebugToolButton,
};
inline constexpr std::size_t CommandCount = static_cast<std::size_t>(TCommand::ToggleAlgorithmDataDebugToolButton) + 1;

// Where a command lives.
enum class TCommandPlace : std::uint8_t { MainMenu, PopupMenu, MainToolBar, DebugMenu, DebugToolBar };

// One command of the table.
struct TCommandInfo {
    TCommand Command;
    const char* Name;  // the control's name
    TCommandPlace Place;
    // The menu that holds the item; the command itself for a top-level
    // menu and for tool buttons.
    TCommand Parent;
    bool Submenu;   // a menu that holds items
    bool Hidden;    // never shown (its shortcut works all the same)
    TKey Key;       // the shortcut, 0 for none
    TShiftState Shift;
    const char* FormCaption; // UTF-8; the caption before any language is set
};

// The table, in the order the window shows the items.
const std::vector<TCommandInfo>& CommandTable();
const TCommandInfo& CommandInfo(TCommand command);

// The text of a shortcut as a menu shows it ("Ctrl+F9", "Alt+BkSp").
std::string ShortcutText(TKey key, TShiftState shift);

// What the window's controls show: the states that TAlgorithmTools sets.
// The window listens and shows every change.
class TCommandStates {
public:
    TCommandStates();

    void SetEnabled(TCommand command, bool enabled);
    bool Enabled(TCommand command) const { return Items[Index(command)].Enabled; }
    // The command and every menu above it are enabled: its click and its
    // shortcut act.
    bool Usable(TCommand command) const;
    void SetCaption(TCommand command, const std::string& caption);
    const std::string& Caption(TCommand command) const { return Items[Index(command)].Caption; }
    void SetHint(TCommand command, const std::string& hint);
    const std::string& Hint(TCommand command) const { return Items[Index(command)].Hint; }
    // What the status bar shows while the pointer rests on the command,
    // disabled or not; empty for nothing.
    void SetStatusTip(TCommand command, const std::string& tip);
    const std::string& StatusTip(TCommand command) const { return Items[Index(command)].StatusTip; }

    // Status panels 0 to 2 (panel 3 carries the status message).
    void SetPanel(int panel, const std::string& text);
    const std::string& Panel(int panel) const { return Panels[static_cast<std::size_t>(panel)]; }

    void SetDebugLayout(bool debug);
    bool DebugLayout() const { return Debug; }

    // Told of every change.
    std::function<void(TCommand)> OnCommandChanged;
    std::function<void(int)> OnPanelChanged;
    std::function<void(bool)> OnLayoutChanged;

private:
    struct TItem {
        bool Enabled = true;
        std::string Caption;
        std::string Hint;
        std::string StatusTip;
    };
    static std::size_t Index(TCommand c) { return static_cast<std::size_t>(c); }

    std::array<TItem, CommandCount> Items;
    std::array<std::string, 3> Panels;
    bool Debug = false;
};

class TDB;
class TEditor;
class TAlgorithmMessages;
class IMainWindowOperations;

// What the command states ask of the controller.
class ICommandQueries {
public:
    virtual ~ICommandQueries() = default;
    virtual bool AlgorithmView() const = 0;
    virtual bool Floating() const = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanToggleStopPoint() = 0;
    virtual bool IsVertexOrLabel() = 0;
};

class TAlgorithmTools {
public:
    TAlgorithmTools(TCommandStates& states, ICommandQueries& controller, TEditor& editor, const TDB& db,
        IMainWindowOperations& window, const TAlgorithmMessages& messages);

    void UpdateCommands();
    void DisableProjectCommands();
    void DisableAllCommands();
    void ShowDebugToolBar();
    void ShowMainToolBar();
    void SetTraceCommands(bool running);
    void SetResetOnlyCommands();
    void SetResetAndStopPointCommands();
    void SetResetAndRunCommands();
    // 'E' or 'R'; any other letter changes nothing.
    void SetLanguage(char letter);

    // Commands of subsystems this build lacks: never enabled.
    void SetUnavailable(TCommand command)
    {
        Unavailable[static_cast<std::size_t>(command)] = true;
        States.SetEnabled(command, false);
    }
    bool IsUnavailable(TCommand command) const { return Unavailable[static_cast<std::size_t>(command)]; }

    // The debugger's execution point, cleared by two of the debug states.
    std::function<void()> ClearExePoint;
    // Why the chip commands (Run with Chip, Run with Monitor Chip, Reset
    // Chip) can not be used, in the language given; their status tip.
    std::function<std::string(char)> ChipCommandsTip;
    void ShowChipCommandsTip(char letter);

private:
    void Enable(TCommand command, bool enabled);
    void ShowPanels();
    void EnableAll(std::initializer_list<TCommand> commands, bool enabled);

    TCommandStates& States;
    ICommandQueries& Controller;
    TEditor& Editor;
    const TDB& DB;
    IMainWindowOperations& Window;
    const TAlgorithmMessages& Messages;
    std::array<bool, CommandCount> Unavailable{};
};
