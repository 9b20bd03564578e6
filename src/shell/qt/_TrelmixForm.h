#pragma once
// The main window "Varkoda for AVR": the editing layout (main menu and main
// tool bar) or the debugging layout (debug menu and debug tool bar), the
// page tabs with their pop-up menu, the drawing area with its scroll bars,
// the status bar with four panels (the fourth carries the status message);
// the drawing area's view blinks the caret every 500 ms. It makes the
// environment's shared objects (TShellCore) on its paint box and gives them
// its services; its
// menus and tool bars show the command states and hand every click, key and
// mouse event to the core's routing, which has no Qt in it.
//
// The window sees every key before its controls (key preview): the menu
// shortcuts and the key map are the core's.

#include "platform/qt/QtUserServices.h"
#include "shell/MainWindow.h"
#include "shell/_AlgorithmTools.h"
#include "shell/qt/ShellAdapters.h"
#include "simulator/DebugWindows.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabBar;
class QToolBar;
class ISettings;
class TAlgorithmPanel;
class TAVRSetterForm;
class TClicheForm;
class TCompilingForm;
class TEnviromentOptionsForm;
class THelpForm;
class TIntegerEditor;
class TIntegerEditorForm;
class TProjectOptionsForm;
class TProgrammerForm;
class TSearchForm;
class TShellCore;
class TSimulatorForms;

class TTrelmixForm : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    // settings: the current user's.
    explicit TTrelmixForm(ISettings& settings, QWidget* parent = nullptr);
    ~TTrelmixForm() override;

    // The controller's start-up: settings, language, the last project.
    void Startup();

    TShellCore& Core() { return *CoreObject; }
    TQtUserServices& Services() { return UI; }

    // ---- IMainWindow
    TWindowBounds Bounds() const override;
    void SetBounds(const TWindowBounds& bounds) override;
    void SetCaption(const std::string& caption) override;
    std::int32_t ScreenWidth() const override;
    std::int32_t ScreenHeight() const override;
    bool ExecuteFileDialog(TFileDialog dialog, std::string& name) override;
    void SetProjectDialogFolder(const std::string& folder) override { ProjectDialogFolder = folder; }
    IPrinter& Printer() override { return PrinterImpl; }
    void Close() override { close(); }
    void ShowHelp(const std::string& topic) override;
    void ShowAbout() override;
    void ShowTemplates() override;

    // The menu item or tool button of a command.
    QAction* Action(TCommand command) const { return Actions[static_cast<std::size_t>(command)]; }
    QMenu* PopupMenu() const { return Popup; }
    const std::vector<QAction*>& InterruptVectorItems() const { return InterruptItems; }
    const std::vector<QAction*>& SimulatorItems() const { return SimulatorMenuItems; }
    QString StatusPanelText(int panel) const;

    // For tests: the file dialogs' answers, and printing into a PDF file.
    std::function<bool(TFileDialog, std::string&)> FileDialogHook;
    TQtPrinter PrinterImpl{this};

    QTabBar* PageTabControl;
    TAlgorithmPanel* AlgorithmPanel;
    QToolBar* MainToolBar;
    QToolBar* DebugToolBar;
    // Runs one batch of a simulator run per event of the event loop.
    QTimer RunTimer;
    // Set by the uninstall command: closing asks no more than it must and
    // writes no layout file.
    bool Uninstalling = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The menu is one of this window's, a submenu as well.
    bool OwnsMenu(const QMenu* menu) const;
    void BuildMenus();
    void BuildToolBars();
    void BuildSimulatorMenu(QMenu* view);
    void BuildDataMenus();
    void ShowCommand(TCommand command);
    void ShowLayout(bool debug);
    void ShowInterruptItems();
    void RunBatch();
    // One event's work: what escapes is shown as an error box (a silent
    // abort shows nothing); then the page is shown, unless not asked to.
    void Guarded(const std::function<void()>& work, bool showPage = true);
    void TabChanged(int index);
    bool KeyEvent(class QKeyEvent* event);
    // The frame the window manager gives the window, as far as it is known.
    TFrameMargins Frame() const;
    // The window, frame and all, pulled into the available part of its
    // screen.
    void ClampIntoScreen();
    // The frame the last clamp counted: the window manager frames a window
    // only after it is shown, and the clamp is made again with the frame
    // once it is known.
    TFrameMargins ClampedFrame;
    // The port's state is told after the window shows.
    void TellOfThePortSoon();
    bool PortNewsPending = false;

    TQtUserServices UI{this};
    std::unique_ptr<TQtTabControl> Tabs;
    TSetterDialogAdapter SetterAdapter;
    std::unique_ptr<TShellCore> CoreObject;

public:
    // The dialogs and windows made at start-up, after the main window.
    std::unique_ptr<TAVRSetterForm> SetterForm;
    std::unique_ptr<TCompilingForm> CompilingForm;
    std::unique_ptr<TSearchForm> SearchForm;
    std::unique_ptr<TProjectOptionsForm> ProjectOptionsForm;
    std::unique_ptr<TEnviromentOptionsForm> EnviromentOptionsForm;
    std::unique_ptr<TClicheForm> ClicheForm;
    std::unique_ptr<THelpForm> HelpForm;
    std::unique_ptr<TProgrammerForm> ProgrammerForm;
    // The value editor the simulator windows share.
    std::unique_ptr<TIntegerEditor> ValueEditor;
    std::unique_ptr<TIntegerEditorForm> ValueEditorForm;
    std::unique_ptr<TSimulatorForms> SimulatorForms;

    // The simulator items of the debugging View menu for the chip and the
    // windows there are.
    void UpdateSimulatorMenu();

private:
    void AttachProgrammerForm();
    void DetachProgrammerForm();

    std::array<QAction*, CommandCount> Actions{};
    std::array<QMenu*, CommandCount> Menus{};
    std::vector<QMenu*> MainMenus;
    std::vector<QMenu*> DebugMenus;
    QMenu* Popup = nullptr;
    std::vector<QAction*> InterruptItems;
    // The simulator windows' items, each with its window and the action of
    // its sub-menu (null for an item of the View menu itself); the
    // sub-menus' actions.
    std::vector<QAction*> SimulatorMenuItems;
    std::vector<TDebugWindow> SimulatorMenuWindows;
    std::vector<QAction*> SimulatorMenuParents;
    std::vector<QAction*> SimulatorSubMenus;
    std::array<QLabel*, 4> Panels{};
    std::string ProjectDialogFolder;
    bool Closing = false;
};
