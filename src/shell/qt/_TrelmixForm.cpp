#include "shell/qt/_TrelmixForm.h"

#include "compiler/qt/_AVRSetterForm.h"
#include "compiler/qt/_CompilingForm.h"
#include "shell/qt/_AboutForm.h"
#include "programmer/qt/_ProgrammerForm.h"
#include "shell/qt/_ClicheForm.h"
#include "shell/qt/_EnviromentOptionsForm.h"
#include "shell/qt/_HelpForm.h"
#include "shell/qt/_IntegerEditorForm.h"
#include "shell/qt/_ProjectOptions.h"
#include "shell/qt/_SearchForm.h"
#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "product/qt/WindowIcon.h"
#include "shell/ShellCore.h"
#include "shell/Version.h"
#include "shell/qt/AlgorithmPanel.h"
#include "shell/qt/ToolIcons.h"
#include "simulator/qt/SimulatorForms.h"
#include "simulator/qt/_BaseForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QStatusTipEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace {

QString FromCp1251(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

// Items that a separator goes in front of.
const std::set<TCommand> SeparatorBefore = {TCommand::PrintMenu, TCommand::ExitMenu, TCommand::UndoMenu,
    TCommand::TemplatesMenu, TCommand::EnableDisableMenu, TCommand::InterruptVectorsMenu, TCommand::ResetChipMenu,
    TCommand::StopPointsMenu, TCommand::UnInstallMenu, TCommand::AboutMenu, TCommand::DebugStopPointsMenu,
    TCommand::ToggleAlgorithmDataToolButton, TCommand::UndoToolButton, TCommand::TextObjToolButton,
    TCommand::CompileToolButton, TCommand::ToggleAlgorithmDataDebugToolButton, TCommand::CloseDebugToolButton,
    TCommand::ToggleAlgorithmDataPopupMenu};

// The filter of a dialog as Qt writes it: "Description (*.ext)".
QString QtFilter(const char* filter)
{
    const QString f = QString::fromUtf8(filter);
    const int bar = f.indexOf('|');
    if (bar < 0)
        return f;
    const QString description = f.left(bar), pattern = f.mid(bar + 1);
    return description.contains('(') ? description : description + " (" + pattern + ")";
}

bool IsToolButton(TCommandPlace place)
{
    return place == TCommandPlace::MainToolBar || place == TCommandPlace::DebugToolBar;
}

} // namespace

TTrelmixForm::TTrelmixForm(ISettings& settings, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TrelmixForm"));
    setWindowTitle(QString::fromUtf8(TTrelmixOperations::ProductCaption));
    setWindowIcon(WindowIcon());
    // The designed bounds; a project's layout file replaces them.
    move(323, 285);
    resize(471, 275);

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    PageTabControl = new QTabBar(client);
    PageTabControl->setObjectName(QStringLiteral("PageTabControl"));
    PageTabControl->setFocusPolicy(Qt::NoFocus);
    PageTabControl->setExpanding(false);
    PageTabControl->setDrawBase(true);
    PageTabControl->setContextMenuPolicy(Qt::CustomContextMenu);
    AlgorithmPanel = new TAlgorithmPanel(client);
    column->addWidget(PageTabControl);
    column->addWidget(AlgorithmPanel, 1);
    setCentralWidget(client);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    const int widths[] = {80, 75, 90, 0};
    for (std::size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new QLabel(bar);
        Panels[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        if (widths[i] > 0) {
            Panels[i]->setFixedWidth(widths[i]);
            bar->addWidget(Panels[i]);
        } else {
            bar->addWidget(Panels[i], 1);
        }
    }
    // The status message stands out: bold, dark red. A message longer than
    // the bar is cut, not let widen the window beyond the screen (its tool
    // tip and the box of a double click show the whole of it).
    Panels[3]->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    Panels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->setSizeGripEnabled(true);
    bar->installEventFilter(this);
    for (QLabel* p : Panels)
        p->installEventFilter(this);
    setStatusBar(bar);

    UI.OnStatusText = [this](const QString& text) {
        Panels[3]->setText(text);
        statusBar()->setToolTip(text);
    };
    Tabs = std::make_unique<TQtTabControl>(*PageTabControl);

    CoreObject = std::make_unique<TShellCore>(
        TShellPlatform{UI, settings, AlgorithmPanel->Canvas(), *Tabs, *this, SetterAdapter});
    TShellCore& core = *CoreObject;
    SetterForm = std::make_unique<TAVRSetterForm>(core.Setter, UI, this);
    SearchForm = std::make_unique<TSearchForm>(core.PageSearch, UI, this);
    ProjectOptionsForm = std::make_unique<TProjectOptionsForm>(core.ProjectOptions, UI, this);
    EnviromentOptionsForm = std::make_unique<TEnviromentOptionsForm>(core.EnvironmentOptions, UI, this);
    ClicheForm = std::make_unique<TClicheForm>(core.Palette, UI, this);
    HelpForm = std::make_unique<THelpForm>(core.Help);
    SetterAdapter.Form = SetterForm.get();
    SetterAdapter.Setter = &core.Setter;
    CompilingForm = std::make_unique<TCompilingForm>(AlgorithmPanel->PaintBox(), this);
    core.Compiler.SetProgress(CompilingForm.get());
    ValueEditor = std::make_unique<TIntegerEditor>(core.XStr, UI, core.Messages);
    ValueEditorForm = std::make_unique<TIntegerEditorForm>(*ValueEditor, UI, this);
    SimulatorForms = std::make_unique<TSimulatorForms>(core.Debug, core.Operations.Layouts, *ValueEditor, UI, this,
        &core.SimModels);
    SimulatorForms->SetLabels(core.Editor.Web);
    // A run: one batch per timer event, so that Stop, the stop points and
    // every other event are handled between two batches.
    RunTimer.setInterval(0);
    connect(&RunTimer, &QTimer::timeout, this, [this] { RunBatch(); });
    core.ScheduleBatches = [this] { RunTimer.start(); };
    core.Operations.OnSimulatorOpened = [this] { UpdateSimulatorMenu(); };

    AlgorithmPanel->Attach(&core);
    core.Controller.OnViewModeChanged = [this] { AlgorithmPanel->ViewChanged(); };

    BuildMenus();
    BuildToolBars();
    BuildDataMenus();
    core.States.OnCommandChanged = [this](TCommand c) { ShowCommand(c); };
    core.States.OnPanelChanged = [this](int panel) {
        Panels[static_cast<std::size_t>(panel)]->setText(FromCp1251(CoreObject->States.Panel(panel)));
    };
    core.States.OnLayoutChanged = [this](bool debug) { ShowLayout(debug); };
    core.Operations.OnLanguage = [this](char letter) {
        // The message boxes, and Qt's own texts (the file dialogs).
        UI.SetLanguage(letter);
        SetterForm->SetLanguage(letter);
        SearchForm->SetLanguage(letter);
        ProjectOptionsForm->SetLanguage(letter);
        EnviromentOptionsForm->SetLanguage(letter);
        HelpForm->SetLanguage(letter);
        ShowInterruptItems();
    };
    core.Operations.OnInterruptsChanged = [this] { ShowInterruptItems(); };
    AttachProgrammerForm();
    for (const TCommandInfo& info : CommandTable())
        ShowCommand(info.Command);
    ShowLayout(false);
    ShowInterruptItems();

    connect(PageTabControl, &QTabBar::currentChanged, this, &TTrelmixForm::TabChanged);
    connect(PageTabControl, &QTabBar::customContextMenuRequested, this,
        [this](const QPoint& p) { Popup->exec(PageTabControl->mapToGlobal(p)); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            CoreObject->Editor.EStr.Resume();
        else
            CoreObject->Editor.EStr.Suspend();
    });
    qApp->installEventFilter(this);
    AlgorithmPanel->setFocus();
}

TTrelmixForm::~TTrelmixForm()
{
    qApp->removeEventFilter(this);
    RunTimer.stop();
    CoreObject->ScheduleBatches = nullptr;
    CoreObject->Operations.OnSimulatorOpened = nullptr;
    if (CoreObject->Debug.Active())
        CoreObject->Debug.Finish();
    SimulatorForms.reset();
    ValueEditorForm.reset();
    ValueEditor.reset();
    CoreObject->WriteSettings();
    // Late events find no core.
    AlgorithmPanel->Attach(nullptr);
    CoreObject->States.OnCommandChanged = nullptr;
    CoreObject->States.OnPanelChanged = nullptr;
    CoreObject->States.OnLayoutChanged = nullptr;
    CoreObject->Operations.OnLanguage = nullptr;
    CoreObject->Operations.OnInterruptsChanged = nullptr;
    DetachProgrammerForm();
    SetterAdapter.Form = nullptr;
    SetterForm.reset();
    CoreObject->Compiler.SetProgress(nullptr);
    CompilingForm.reset();
    HelpForm.reset();
    ClicheForm.reset();
    EnviromentOptionsForm.reset();
    ProjectOptionsForm.reset();
    SearchForm.reset();
    CoreObject.reset();
}

void TTrelmixForm::Startup()
{
    Guarded([this] { CoreObject->StartSession(); });
    // What the port lacks is told once the window shows, so that a box
    // about it stands above the window it belongs to.
    PortNewsPending = true;
    if (isVisible())
        TellOfThePortSoon();
}

void TTrelmixForm::TellOfThePortSoon()
{
    PortNewsPending = false;
    QTimer::singleShot(0, this, [this] { Guarded([this] { CoreObject->TellOfThePort(); }, false); });
}

// ---------------------------------------------------------------- menus and tool bars

void TTrelmixForm::BuildMenus()
{
    Popup = new QMenu(this);
    for (const TCommandInfo& info : CommandTable()) {
        const auto index = static_cast<std::size_t>(info.Command);
        const bool top = info.Parent == info.Command;
        if (IsToolButton(info.Place))
            continue;
        QAction* action = nullptr;
        if (info.Place == TCommandPlace::PopupMenu) {
            if (SeparatorBefore.count(info.Command))
                Popup->addSeparator();
            action = Popup->addAction(QString());
        } else if (top) {
            QMenu* menu = new QMenu(this);
            Menus[index] = menu;
            (info.Place == TCommandPlace::MainMenu ? MainMenus : DebugMenus).push_back(menu);
            action = menu->menuAction();
        } else {
            QMenu* parentMenu = Menus[static_cast<std::size_t>(info.Parent)];
            if (SeparatorBefore.count(info.Command))
                parentMenu->addSeparator();
            if (info.Submenu) {
                QMenu* menu = parentMenu->addMenu(QString());
                Menus[index] = menu;
                action = menu->menuAction();
            } else {
                action = parentMenu->addAction(QString());
            }
        }
        action->setObjectName(QString::fromUtf8(info.Name));
        Actions[index] = action;
        if (!info.Submenu) {
            const TCommand command = info.Command;
            connect(action, &QAction::triggered, this, [this, command] {
                Guarded([this, command] { CoreObject->Routing.Execute(command); });
            });
        }
        if (info.Command == TCommand::ToggleAlgorithmDataDebugMenu)
            BuildSimulatorMenu(Menus[static_cast<std::size_t>(TCommand::DebugViewMenu)]);
    }
}

void TTrelmixForm::BuildToolBars()
{
    MainToolBar = new QToolBar(QStringLiteral("MainToolBar"), this);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    DebugToolBar = new QToolBar(QStringLiteral("DebugToolBar"), this);
    DebugToolBar->setObjectName(QStringLiteral("DebugToolBar"));
    for (QToolBar* bar : {MainToolBar, DebugToolBar}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(24, 24));
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        addToolBar(Qt::TopToolBarArea, bar);
    }
    for (const TCommandInfo& info : CommandTable()) {
        if (!IsToolButton(info.Place))
            continue;
        QToolBar* bar = info.Place == TCommandPlace::MainToolBar ? MainToolBar : DebugToolBar;
        if (SeparatorBefore.count(info.Command))
            bar->addSeparator();
        QAction* action = bar->addAction(ToolIcon(info.Command), QString());
        action->setObjectName(QString::fromUtf8(info.Name));
        Actions[static_cast<std::size_t>(info.Command)] = action;
        const TCommand command = info.Command;
        connect(action, &QAction::triggered, this,
            [this, command] { Guarded([this, command] { CoreObject->Routing.Execute(command); }); });
    }
    for (QToolBar* bar : {MainToolBar, DebugToolBar})
        for (QWidget* w : bar->findChildren<QWidget*>())
            w->setFocusPolicy(Qt::NoFocus);
}

void TTrelmixForm::BuildSimulatorMenu(QMenu* view)
{
    // The simulator's windows in the View menu's order of the window table,
    // by their captions (English in both languages); a sub-menu stands
    // where its first item does. A leaf shows the window of its caption;
    // the items stay disabled until the simulator is opened.
    std::vector<const TDebugWindowInfo*> items;
    for (const TDebugWindowInfo& w : DebugWindows())
        items.push_back(&w);
    std::sort(items.begin(), items.end(),
        [](const TDebugWindowInfo* a, const TDebugWindowInfo* b) { return a->Menu.Order < b->Menu.Order; });
    view->addSeparator();
    std::map<std::string_view, QMenu*> subMenus;
    for (const TDebugWindowInfo* w : items) {
        QMenu* menu = view;
        QAction* parentItem = nullptr;
        if (!w->Menu.SubMenu.empty()) {
            QMenu*& sub = subMenus[w->Menu.SubMenu];
            if (!sub) {
                sub = view->addMenu(QString::fromUtf8(w->Menu.SubMenu.data(), static_cast<int>(w->Menu.SubMenu.size())));
                SimulatorSubMenus.push_back(sub->menuAction());
            }
            menu = sub;
            parentItem = sub->menuAction();
        }
        QAction* a = menu->addAction(QString::fromUtf8(w->Caption.data(), static_cast<int>(w->Caption.size())));
        a->setEnabled(false);
        const std::string text(w->Caption);
        connect(a, &QAction::triggered, this,
            [this, text] { Guarded([this, &text] { CoreObject->Debug.WindowMenuClick(text); }); });
        SimulatorMenuItems.push_back(a);
        SimulatorMenuWindows.push_back(w->Window);
        SimulatorMenuParents.push_back(parentItem);
    }
}

void TTrelmixForm::UpdateSimulatorMenu()
{
    TShellCore& core = *CoreObject;
    // A window is there when it has been made and the chip has what it
    // shows; a window whose item is always offered tells itself what the
    // chip lacks.
    auto available = [&](TDebugWindow w) {
        const auto* form = dynamic_cast<const TBaseForm*>(core.Debug.View(w));
        return form && (form->Available || DebugWindowInfo(w).Menu.Rule == TMenuRule::Always);
    };
    std::set<QAction*> shownSubMenus, followingSubMenus;
    for (std::size_t i = 0; i < SimulatorMenuItems.size(); ++i) {
        QAction* action = SimulatorMenuItems[i];
        const TMenuPlace& place = DebugWindowInfo(SimulatorMenuWindows[i]).Menu;
        const bool there = available(SimulatorMenuWindows[i]);
        action->setEnabled(there);
        action->setVisible(place.Rule != TMenuRule::HiddenUnless || there);
        if (place.Rule == TMenuRule::SubMenuFollows) {
            QAction* sub = SimulatorMenuParents[i];
            followingSubMenus.insert(sub);
            if (there)
                shownSubMenus.insert(sub);
        }
    }
    for (QAction* sub : SimulatorSubMenus)
        sub->setVisible(!followingSubMenus.count(sub) || shownSubMenus.count(sub));
}

void TTrelmixForm::RunBatch()
{
    // The page is shown again when the run has ended, not after every
    // batch: nothing on it changes meanwhile.
    Guarded([this] { CoreObject->Debug.RunBatch(); }, false);
    if (!CoreObject->Debug.Running()) {
        RunTimer.stop();
        AlgorithmPanel->Refresh();
    }
}

void TTrelmixForm::BuildDataMenus()
{
    QMenu* vectors = Menus[static_cast<std::size_t>(TCommand::InterruptVectorsMenu)];
    for (std::size_t tag = 0; tag < TTrelmixOperations::InterruptVectorItemCount; ++tag) {
        QAction* a = vectors->addAction(QString());
        a->setVisible(false);
        a->setData(static_cast<int>(tag));
        connect(a, &QAction::triggered, this, [this, tag] {
            Guarded([this, tag] {
                const auto& names = CoreObject->Operations.InterruptVectorItems();
                if (tag < names.size())
                    CoreObject->Editor.InsertTemplate(names[tag], true);
                CoreObject->Controller.UpdateCommands();
            });
        });
        InterruptItems.push_back(a);
    }
}

void TTrelmixForm::ShowInterruptItems()
{
    const auto& names = CoreObject->Operations.InterruptVectorItems();
    for (std::size_t i = 0; i < InterruptItems.size(); ++i) {
        InterruptItems[i]->setVisible(i < names.size());
        InterruptItems[i]->setText(i < names.size() ? FromCp1251(names[i]) : QString());
    }
}

void TTrelmixForm::ShowCommand(TCommand command)
{
    QAction* action = Actions[static_cast<std::size_t>(command)];
    if (!action)
        return;
    const TCommandInfo& info = CommandInfo(command);
    const TCommandStates& states = CoreObject->States;
    action->setEnabled(states.Enabled(command));
    action->setVisible(!info.Hidden);
    action->setStatusTip(FromCp1251(states.StatusTip(command)));
    if (IsToolButton(info.Place)) {
        action->setText(FromCp1251(states.Hint(command)));
        action->setToolTip(FromCp1251(states.Hint(command)));
        return;
    }
    QString text = FromCp1251(states.Caption(command));
    if (info.Key != 0)
        text += '\t' + QString::fromStdString(ShortcutText(info.Key, info.Shift));
    action->setText(text);
    if (QMenu* menu = Menus[static_cast<std::size_t>(command)])
        menu->setTitle(FromCp1251(states.Caption(command)));
}

void TTrelmixForm::ShowLayout(bool debug)
{
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : debug ? DebugMenus : MainMenus)
        bar->addMenu(menu);
    // The hidden menu of the editing layout stays hidden.
    Actions[static_cast<std::size_t>(TCommand::ConstantsMenu)]->setVisible(false);
    MainToolBar->setVisible(!debug);
    DebugToolBar->setVisible(debug);
}

QString TTrelmixForm::StatusPanelText(int panel) const { return Panels[static_cast<std::size_t>(panel)]->text(); }

// ---------------------------------------------------------------- events

void TTrelmixForm::Guarded(const std::function<void()>& work, bool showPage)
{
    RunGuarded(UI, work);
    if (CoreObject && showPage)
        AlgorithmPanel->Refresh();
}

void TTrelmixForm::TabChanged(int)
{
    Guarded([this] {
        TShellCore& core = *CoreObject;
        if (!core.Controller.PageChanging()) {
            // Refused: the tab of the current page stays selected.
            if (core.DB.Current)
                core.Pages.SelectTab(core.DB.Current->TabIndex);
            return;
        }
        core.Controller.PageChange();
    });
}

bool TTrelmixForm::KeyEvent(QKeyEvent* event)
{
    Guarded([&] { SendKeyEvent(*event, CoreObject->Routing); });
    return true;
}

bool TTrelmixForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != this || QApplication::activePopupWidget() ||
            QApplication::activeModalWidget() || !CoreObject)
            return false;
        return KeyEvent(static_cast<QKeyEvent*>(event));
    }
    case QEvent::MouseButtonDblClick:
        if (watched == statusBar() || std::find(Panels.begin(), Panels.end(), watched) != Panels.end()) {
            if (!Panels[3]->text().isEmpty())
                ShowErrorBox(UI, Utf8ToCp1251(Panels[3]->text().toStdString()));
            return true;
        }
        return false;
    case QEvent::MouseMove:
        // A disabled menu item says why in the status bar too: the menu
        // shows status tips of enabled items only. Shown after the menu
        // has handled the move, which clears the status bar.
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && OwnsMenu(menu)) {
            const QAction* item = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (item && !item->isEnabled() && !item->statusTip().isEmpty())
                QMetaObject::invokeMethod(this, [this, tip = item->statusTip()] {
                    QStatusTipEvent shown(tip);
                    QApplication::sendEvent(this, &shown);
                }, Qt::QueuedConnection);
        }
        return false;
    default:
        return false;
    }
}

bool TTrelmixForm::OwnsMenu(const QMenu* menu) const
{
    for (const QWidget* w = menu->parentWidget(); w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void TTrelmixForm::closeEvent(QCloseEvent* event)
{
    TCloseAction action = TCloseAction::caNone;
    // While debugging, closing ends the debugging (and a run in progress)
    // and the window stays; no batch runs afterwards.
    Guarded([&] { action = CoreObject->Controller.CloseQuery(Uninstalling); });
    if (!CoreObject->Debug.Running())
        RunTimer.stop();
    if (action == TCloseAction::caFree)
        event->accept();
    else
        event->ignore();
}

void TTrelmixForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    ClampIntoScreen();
    if (PortNewsPending)
        TellOfThePortSoon();
}

void TTrelmixForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible() && Frame() != ClampedFrame)
        ClampIntoScreen();
}

void TTrelmixForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && Frame() != ClampedFrame)
        ClampIntoScreen();
}

TFrameMargins TTrelmixForm::Frame() const
{
    const QRect outer = frameGeometry(), inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom()};
}

void TTrelmixForm::ClampIntoScreen()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    ClampedFrame = Frame();
    // A maximised window is the window manager's to place.
    if (isMaximized() || isFullScreen())
        return;
    const TWindowBounds b = ClampFramedIntoArea(
        Bounds(), ClampedFrame, {area.x(), area.y(), area.width(), area.height()});
    if (b == Bounds())
        return;
    move(b.Left, b.Top);
    resize(std::max(b.Width, 1), std::max(b.Height, 1));
}

// ---------------------------------------------------------------- the window's services

TWindowBounds TTrelmixForm::Bounds() const { return {x(), y(), width(), height()}; }

void TTrelmixForm::SetBounds(const TWindowBounds& b)
{
    move(b.Left, b.Top);
    resize(std::max(b.Width, 1), std::max(b.Height, 1));
    // Bounds read while the window is shown (a project's layout file) are
    // clamped with the frame as well.
    if (isVisible())
        ClampIntoScreen();
}

void TTrelmixForm::SetCaption(const std::string& caption) { setWindowTitle(FromCp1251(caption)); }

std::int32_t TTrelmixForm::ScreenWidth() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

std::int32_t TTrelmixForm::ScreenHeight() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

bool TTrelmixForm::ExecuteFileDialog(TFileDialog dialog, std::string& name)
{
    if (FileDialogHook)
        return FileDialogHook(dialog, name);
    const TFileDialogSpec& shape = FileDialogSpec(dialog);
    QFileDialog d(this);
    d.setNameFilter(QtFilter(shape.Filter));
    d.setDefaultSuffix(QString::fromUtf8(shape.DefaultExtension));
    d.setAcceptMode(shape.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(shape.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!name.empty())
        d.selectFile(QString::fromStdString(name));
    else if (dialog == TFileDialog::OpenDialogP && !ProjectDialogFolder.empty())
        d.setDirectory(QString::fromStdString(ProjectDialogFolder));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    name = d.selectedFiles().front().toStdString();
    return true;
}

void TTrelmixForm::ShowHelp(const std::string& topic)
{
    if (topic.empty())
        HelpForm->ShowContents();
    else
        HelpForm->ShowPage(topic);
}

void TTrelmixForm::ShowAbout()
{
    // One box for the run: a link once clicked stays maroon.
    auto* about = findChild<TAboutForm*>(QStringLiteral("AboutForm"));
    if (!about)
        about = new TAboutForm(this);
    about->SetLanguage(CoreObject->Operations.Language());
    about->exec();
}

void TTrelmixForm::ShowTemplates()
{
    ClicheForm->show();
    ClicheForm->raise();
}

// ---------------------------------------------------------------------------
// The programming window: Run with Chip opens it, the language follows the
// window's.
void TTrelmixForm::AttachProgrammerForm()
{
    TShellCore& core = *CoreObject;
    ProgrammerForm = std::make_unique<TProgrammerForm>(core.Programmer, UI, this);
    // With the monitor, the debugger starts only after a run that succeeded
    // or was skipped.
    core.Operations.OnRunProgrammer = [this](bool withMonitor) {
        ProgrammerForm->Execute(withMonitor, withMonitor);
        if (!withMonitor)
            return;
        if (!ProgrammerForm->Skipped &&
            !(ProgrammerForm->HasOutcome && ProgrammerForm->LastOutcome == TRunOutcome::Succeeded))
            throw EAbort();
        // The programming's success stays in the status bar as the
        // debugging starts.
        CoreObject->Operations.MonitorStartStatus = ProgrammerForm->Skipped ? std::string() : ProgrammerForm->StatusText;
    };
    auto language = core.Operations.OnLanguage;
    core.Operations.OnLanguage = [this, language](char letter) {
        if (language)
            language(letter);
        ProgrammerForm->SetLanguage(letter);
    };
}

void TTrelmixForm::DetachProgrammerForm()
{
    CoreObject->Operations.OnRunProgrammer = nullptr;
    ProgrammerForm.reset();
}
