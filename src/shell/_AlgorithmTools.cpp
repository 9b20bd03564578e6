#include "shell/_AlgorithmTools.h"

#include "editor/_Editor.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "platform/CodePage.h"
#include "shell/MainWindow.h"

#include <map>
#include <stdexcept>

namespace {

using C = TCommand;
using P = TCommandPlace;

constexpr TKey F(int n) { return static_cast<TKey>(VK_F1 + n - 1); }

// Rows: command, name, place, parent, submenu, hidden, key, shift, caption
// of the form. A top-level menu and a tool button are their own parent.
#define ROW(c, place, parent, sub, hidden, key, shift, caption) \
    TCommandInfo{C::c, #c, place, C::parent, sub, hidden, key, shift, caption}

const std::vector<TCommandInfo> Table = {
    ROW(FileMenu, P::MainMenu, FileMenu, true, false, 0, 0, "File"),
    ROW(NewMenu, P::MainMenu, FileMenu, false, false, 0, 0, "New"),
    ROW(OpenMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Open"),
    ROW(SaveMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Save"),
    ROW(SaveAsMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Save as"),
    ROW(SaveAllMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Save all"),
    ROW(CloseMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Close"),
    ROW(CloseProjectMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Close Project"),
    ROW(PrintMenu, P::MainMenu, FileMenu, true, false, 0, 0, "Print"),
    ROW(ToPrinterMenu, P::MainMenu, PrintMenu, false, false, 0, 0, "to the printer..."),
    ROW(ToMetafileMenu, P::MainMenu, PrintMenu, false, false, 0, 0, "to the metafile..."),
    ROW(GenerateChipMenu, P::MainMenu, FileMenu, false, true, F(12), ssShift | ssCtrl, "Generate Chip"),
    ROW(ExitMenu, P::MainMenu, FileMenu, false, false, 0, 0, "Exit"),
    ROW(EditMenu, P::MainMenu, EditMenu, true, false, 0, 0, "Edit"),
    ROW(CutMenu, P::MainMenu, EditMenu, false, false, 'X', ssCtrl, "Cut"),
    ROW(CopyMenu, P::MainMenu, EditMenu, false, false, 'C', ssCtrl, "Copy"),
    ROW(PasteMenu, P::MainMenu, EditMenu, false, false, 'V', ssCtrl, "Paste"),
    ROW(DeleteSelectedMenu, P::MainMenu, EditMenu, false, false, VK_DELETE, ssCtrl, "Delete"),
    ROW(UndoMenu, P::MainMenu, EditMenu, false, false, VK_BACK, ssAlt, "Undo"),
    ROW(SelectAllMenu, P::MainMenu, EditMenu, false, true, 0, 0, "Select All"),
    ROW(ViewMenu, P::MainMenu, ViewMenu, true, false, 0, 0, "View"),
    ROW(ToggleAlgorithmDataMenu, P::MainMenu, ViewMenu, false, false, F(12), 0, "Toggle Algorithm/Data"),
    ROW(TemplatesMenu, P::MainMenu, ViewMenu, false, false, 0, 0, "Templates..."),
    ROW(SearchMenu, P::MainMenu, SearchMenu, true, false, 0, 0, "Search"),
    ROW(FindMenu, P::MainMenu, SearchMenu, false, false, 'F', ssCtrl, "Find..."),
    ROW(SearchAgainMenu, P::MainMenu, SearchMenu, false, false, F(3), 0, "Search Again"),
    ROW(ObjectMenu, P::MainMenu, ObjectMenu, true, false, 0, 0, "Object"),
    ROW(TextMenu, P::MainMenu, ObjectMenu, false, false, 'T', ssAlt, "Text"),
    ROW(VertexMenu, P::MainMenu, ObjectMenu, false, false, 'V', ssAlt, "Vertex"),
    ROW(FieldMenu, P::MainMenu, ObjectMenu, false, false, 'F', ssAlt, "Field"),
    ROW(LabelMenu, P::MainMenu, ObjectMenu, false, false, 'L', ssAlt, "Label"),
    ROW(ConditionMenu, P::MainMenu, ObjectMenu, false, false, 'C', ssAlt, "Condition"),
    ROW(JMPVectorMenu, P::MainMenu, ObjectMenu, false, false, 'J', ssAlt, "JMP Vector"),
    ROW(SetterMenu, P::MainMenu, ObjectMenu, false, false, 'S', ssAlt, "Setter"),
    ROW(EnableDisableMenu, P::MainMenu, ObjectMenu, false, false, F(4), 0, "Enable/Disable"),
    ROW(AsMacrooperatorMenu, P::MainMenu, ObjectMenu, false, false, F(2), 0, "AsOperator/AsMacro"),
    ROW(LongBranchMenu, P::MainMenu, ObjectMenu, false, false, 'J', ssCtrl | ssAlt, "Long branch"),
    ROW(InterruptVectorsMenu, P::MainMenu, ObjectMenu, true, false, 0, 0, "Interrupt vectors"),
    ROW(RunMenu, P::MainMenu, RunMenu, true, false, 0, 0, "Run"),
    ROW(CompileMenu, P::MainMenu, RunMenu, false, false, F(9), ssCtrl, "Compile"),
    ROW(RunwithSimulatorMenu, P::MainMenu, RunMenu, false, false, F(9), 0, "Run with Simulator"),
    ROW(RunWithMonitorChipMenu, P::MainMenu, RunMenu, false, true, F(9), ssShift, "Run with monitor chip"),
    ROW(RunwithChipMenu, P::MainMenu, RunMenu, false, false, F(9), ssShift | ssCtrl, "Run with Chip"),
    ROW(ResetChipMenu, P::MainMenu, RunMenu, false, false, F(10), 0, "Reset Chip"),
    ROW(StopPointsMenu, P::MainMenu, RunMenu, true, false, 0, 0, "Stop points"),
    ROW(AddDeleteStopPointMenu, P::MainMenu, StopPointsMenu, false, false, F(5), 0, "Add/Delete"),
    ROW(DeleteAllStopPointsMenu, P::MainMenu, StopPointsMenu, false, false, F(5), ssCtrl, "DeleteAll"),
    ROW(ConstantsMenu, P::MainMenu, ConstantsMenu, true, true, 0, 0, "Constants"),
    ROW(OptionsMenu, P::MainMenu, OptionsMenu, true, false, 0, 0, "Options"),
    ROW(EnviromentOptionsMenu, P::MainMenu, OptionsMenu, false, false, 0, 0, "Enviroment Options..."),
    ROW(ProjectOptionsMenu, P::MainMenu, OptionsMenu, false, false, 0, 0, "Project Options..."),
    ROW(UnInstallMenu, P::MainMenu, OptionsMenu, false, false, 0, 0, "UnInstall..."),
    ROW(HelpMenu, P::MainMenu, HelpMenu, true, false, 0, 0, "?"),
    ROW(HelpContentsMenu, P::MainMenu, HelpMenu, false, false, F(1), 0, "Help"),
    ROW(AboutMenu, P::MainMenu, HelpMenu, false, false, 0, 0, "About..."),

    ROW(ClosePagePopUpMenu, P::PopupMenu, ClosePagePopUpMenu, false, false, 0, 0, "Close page"),
    ROW(ToggleAlgorithmDataPopupMenu, P::PopupMenu, ToggleAlgorithmDataPopupMenu, false, false, 0, 0,
        "Toggle Algorithm/Data table"),
    ROW(EnviromentOptionsPopUpmenu, P::PopupMenu, EnviromentOptionsPopUpmenu, false, false, 0, 0,
        "Enviroment Options"),
    ROW(ProjectOptionsPopUpMenu, P::PopupMenu, ProjectOptionsPopUpMenu, false, false, 0, 0, "Project Options"),

    ROW(OpenToolButton, P::MainToolBar, OpenToolButton, false, false, 0, 0, ""),
    ROW(SaveToolButton, P::MainToolBar, SaveToolButton, false, false, 0, 0, ""),
    ROW(SaveAllToolButton, P::MainToolBar, SaveAllToolButton, false, false, 0, 0, ""),
    ROW(ToggleAlgorithmDataToolButton, P::MainToolBar, ToggleAlgorithmDataToolButton, false, false, 0, 0, ""),
    ROW(UndoToolButton, P::MainToolBar, UndoToolButton, false, false, 0, 0, ""),
    ROW(TextObjToolButton, P::MainToolBar, TextObjToolButton, false, false, 0, 0, ""),
    ROW(VertexObjToolButton, P::MainToolBar, VertexObjToolButton, false, false, 0, 0, ""),
    ROW(FieldObjToolButton, P::MainToolBar, FieldObjToolButton, false, false, 0, 0, ""),
    ROW(LabelObjToolButton, P::MainToolBar, LabelObjToolButton, false, false, 0, 0, ""),
    ROW(ConditionObjToolButton, P::MainToolBar, ConditionObjToolButton, false, false, 0, 0, ""),
    ROW(JmpVectorObjToolButton, P::MainToolBar, JmpVectorObjToolButton, false, false, 0, 0, ""),
    ROW(SetterObjToolButton, P::MainToolBar, SetterObjToolButton, false, false, 0, 0, ""),
    ROW(CompileToolButton, P::MainToolBar, CompileToolButton, false, false, 0, 0, ""),
    ROW(RunWithSimulatorToolButton, P::MainToolBar, RunWithSimulatorToolButton, false, false, 0, 0, ""),
    ROW(RunWithChipToolButton, P::MainToolBar, RunWithChipToolButton, false, false, 0, 0, ""),
    ROW(RunWithMonitorChipToolButton, P::MainToolBar, RunWithMonitorChipToolButton, false, true, 0, 0, ""),

    ROW(DebugMenu, P::DebugMenu, DebugMenu, true, false, 0, 0, "Debug"),
    ROW(CloseDebugMenu, P::DebugMenu, DebugMenu, false, false, 0, 0, "Close"),
    ROW(RunDebug_Menu, P::DebugMenu, RunDebug_Menu, true, false, 0, 0, "Run"),
    ROW(ResetDebugMenu, P::DebugMenu, RunDebug_Menu, false, false, F(10), 0, "Reset"),
    ROW(RunDebugMenu, P::DebugMenu, RunDebug_Menu, false, false, F(9), 0, "Run"),
    ROW(StopDebugMenu, P::DebugMenu, RunDebug_Menu, false, false, F(2), 0, "Stop"),
    ROW(TraceIntoDebugMenu, P::DebugMenu, RunDebug_Menu, false, false, F(7), 0, "Trace Into"),
    ROW(TraceOverDebugMenu, P::DebugMenu, RunDebug_Menu, false, false, F(8), 0, "Trace over"),
    ROW(TraceOutDebugMenu, P::DebugMenu, RunDebug_Menu, false, false, F(6), 0, "Trace Out"),
    ROW(DebugStopPointsMenu, P::DebugMenu, RunDebug_Menu, true, false, 0, 0, "StopPoints"),
    ROW(DebugAddDeleteBreakPointsMenu, P::DebugMenu, DebugStopPointsMenu, false, false, F(5), 0, "Add/Delete"),
    ROW(DebugDeleteAllBreakPointsMenu, P::DebugMenu, DebugStopPointsMenu, false, false, F(5), ssCtrl, "Delete All"),
    ROW(DebugViewMenu, P::DebugMenu, DebugViewMenu, true, false, 0, 0, "View"),
    ROW(ToggleAlgorithmDataDebugMenu, P::DebugMenu, DebugViewMenu, false, false, F(12), 0, "Toggle Algorithm/Data"),

    ROW(ResetDebugToolButton, P::DebugToolBar, ResetDebugToolButton, false, false, 0, 0, ""),
    ROW(RunDebugToolButton, P::DebugToolBar, RunDebugToolButton, false, false, 0, 0, ""),
    ROW(StopDebugToolButton, P::DebugToolBar, StopDebugToolButton, false, false, 0, 0, ""),
    ROW(TraceIntoDebugToolButton, P::DebugToolBar, TraceIntoDebugToolButton, false, false, 0, 0, ""),
    ROW(TraceOverDebugToolButton, P::DebugToolBar, TraceOverDebugToolButton, false, false, 0, 0, ""),
    ROW(TraceOutDebugToolButton, P::DebugToolBar, TraceOutDebugToolButton, false, false, 0, 0, ""),
    ROW(ToggleAlgorithmDataDebugToolButton, P::DebugToolBar, ToggleAlgorithmDataDebugToolButton, false, false, 0,
        0, ""),
    ROW(CloseDebugToolButton, P::DebugToolBar, CloseDebugToolButton, false, false, 0, 0, ""),
};

#undef ROW

struct TTexts {
    const char* English;
    const char* Russian;
};

// Captions in both languages (UTF-8). Items not listed keep the caption
// of the form.
const std::map<TCommand, TTexts> Captions = {
    {C::FileMenu, {"File", "Файл"}},
    {C::NewMenu, {"New", "Новый"}},
    {C::OpenMenu, {"Open", "Открыть"}},
    {C::SaveMenu, {"Save", "Сохранить"}},
    {C::SaveAsMenu, {"Save As...", "Сохранить как..."}},
    {C::SaveAllMenu, {"Save all", "Сохранить все"}},
    {C::CloseMenu, {"Close", "Закрыть"}},
    {C::CloseProjectMenu, {"Close Project", "Закрыть проект"}},
    {C::PrintMenu, {"Print", "Печать"}},
    {C::ToPrinterMenu, {"to the Printer...", "на принтер..."}},
    {C::ToMetafileMenu, {"to the Metafile...", "в метафайл..."}},
    {C::ExitMenu, {"Exit", "Выход"}},
    {C::EditMenu, {"Edit", "Редактировать"}},
    {C::CutMenu, {"Cut", "Вырезать"}},
    {C::CopyMenu, {"Copy", "Копировать"}},
    {C::PasteMenu, {"Paste", "Вставить"}},
    {C::DeleteSelectedMenu, {"Delete", "Удалить"}},
    {C::UndoMenu, {"Undo", "Откат"}},
    {C::SelectAllMenu, {"Select All", "Выделить всё"}},
    {C::ViewMenu, {"View", "Отображение"}},
    {C::ToggleAlgorithmDataMenu, {"Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"}},
    {C::ToggleAlgorithmDataPopupMenu, {"Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"}},
    {C::SearchMenu, {"Search", "Поиск"}},
    {C::FindMenu, {"Find...", "Найти..."}},
    {C::SearchAgainMenu, {"Search Again", "Найти следующий"}},
    {C::ObjectMenu, {"Object", "Объект"}},
    {C::TextMenu, {"Text", "Текст"}},
    {C::VertexMenu, {"Vertex", "Вершина"}},
    {C::FieldMenu, {"Field", "Поле"}},
    {C::LabelMenu, {"Label", "Метка"}},
    {C::ConditionMenu, {"Condition", "Условие"}},
    {C::JMPVectorMenu, {"JMP Vector", "Вектор б/у перехода"}},
    {C::SetterMenu, {"Setter", "Настройщик..."}},
    {C::EnableDisableMenu, {"Enable/Disable", "Активация/Дезактивация"}},
    {C::InterruptVectorsMenu, {"Interrupt vectors", "Вектора прерываний"}},
    {C::RunMenu, {"Run", "Запуск"}},
    {C::CompileMenu, {"Compile", "Компилировать"}},
    {C::RunwithSimulatorMenu, {"Run with Simulator", "Запуск с симулятором"}},
    {C::RunwithChipMenu, {"Run with Chip", "Запуск с кристаллом"}},
    {C::RunWithMonitorChipMenu, {"Run with Monitor Chip", "Запуск с монитором кристалла"}},
    {C::ResetChipMenu, {"Reset Chip", "Сброс кристалла"}},
    {C::StopPointsMenu, {"Stop Points", "Точки останова"}},
    {C::AddDeleteStopPointMenu, {"Add/Delete", "Добавить/Удалить"}},
    {C::DeleteAllStopPointsMenu, {"Delete All", "Удалить все"}},
    {C::ConstantsMenu, {"Constants", "Константы"}},
    {C::OptionsMenu, {"Options", "Опции"}},
    {C::EnviromentOptionsMenu, {"Enviroment Options...", "Опции среды..."}},
    {C::EnviromentOptionsPopUpmenu, {"Enviroment Options...", "Опции среды..."}},
    {C::ProjectOptionsMenu, {"Project Options...", "Опции проекта..."}},
    {C::ProjectOptionsPopUpMenu, {"Project Options...", "Опции проекта..."}},
    {C::UnInstallMenu, {"UnInstall...", "Деинсталляция..."}},
    {C::ClosePagePopUpMenu, {"Close Page", "Закрыть страницу"}},
    {C::DebugMenu, {"Debug", "Отладчик"}},
    {C::CloseDebugMenu, {"Close", "Закрыть"}},
    {C::RunDebug_Menu, {"Run", "Исполнение"}},
    {C::ResetDebugMenu, {"Reset", "Сброс"}},
    {C::RunDebugMenu, {"Run", "Старт"}},
    {C::StopDebugMenu, {"Stop", "Стоп"}},
    {C::TraceIntoDebugMenu, {"Trace Into", "Шаг со входом в п/п"}},
    {C::TraceOverDebugMenu, {"Trace Over", "Шаг без входа в п/п"}},
    {C::TraceOutDebugMenu, {"Trace Out", "Выйти из п/п"}},
    {C::DebugStopPointsMenu, {"Stoppoints", "Точки останова"}},
    {C::DebugAddDeleteBreakPointsMenu, {"Add/Delete", "Добавить/Удалить"}},
    {C::DebugDeleteAllBreakPointsMenu, {"Delete All", "Удалить все"}},
    {C::DebugViewMenu, {"View", "Открыть"}},
};

const std::map<TCommand, TTexts> Hints = {
    {C::OpenToolButton, {"Open File", "Открыть файл"}},
    {C::SaveToolButton, {"Save File", "Сохранить файл"}},
    {C::SaveAllToolButton, {"Save All Files", "Сохранить все файлы"}},
    {C::ToggleAlgorithmDataToolButton, {"Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"}},
    {C::ToggleAlgorithmDataDebugToolButton,
        {"Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"}},
    {C::UndoToolButton, {"Undo", "Откат"}},
    {C::CompileToolButton, {"Compile...", "Компилировать"}},
    {C::RunWithSimulatorToolButton, {"Run with Simulator", "Запуск с симулятором"}},
    {C::RunWithChipToolButton, {"Run with Chip", "Запуск с кристаллом"}},
    {C::RunWithMonitorChipToolButton, {"Run with Monitor Chip", "Запуск с монитором кристалла"}},
    {C::ResetDebugToolButton, {"Reset", "Сброс"}},
    {C::RunDebugToolButton, {"Run", "Пуск"}},
    {C::StopDebugToolButton, {"Stop", "Стоп"}},
    {C::TraceIntoDebugToolButton, {"Trace Into", "Шаг со входом в п/п"}},
    {C::TraceOverDebugToolButton, {"Step Over", "Шаг без входа в п/п"}},
    {C::TraceOutDebugToolButton, {"Trace Out", "Выход из п/п"}},
    {C::CloseDebugToolButton, {"Close Simulator", "Закрыть симулятор"}},
};

// The object buttons' hints: "Object" and the kind's name in double quotes.
const std::map<TCommand, TTexts> ObjectNames = {
    {C::TextObjToolButton, {"Text", "Текст"}},
    {C::VertexObjToolButton, {"Vertex", "Вершина"}},
    {C::FieldObjToolButton, {"Field", "Поле"}},
    {C::LabelObjToolButton, {"Label", "Метка"}},
    {C::ConditionObjToolButton, {"Condition", "Условие"}},
    {C::JmpVectorObjToolButton, {"JMP Vector", "Вектор б/у перехода"}},
    {C::SetterObjToolButton, {"Setter Control Register", "Настройщик управляющих регистров"}},
};

std::string Text(const TTexts& t, char letter)
{
    return Utf8ToCp1251(letter == 'R' ? t.Russian : t.English);
}

} // namespace

// ---------------------------------------------------------------- the table

const std::vector<TCommandInfo>& CommandTable() { return Table; }

const TCommandInfo& CommandInfo(TCommand command)
{
    static const std::vector<const TCommandInfo*> byCommand = [] {
        std::vector<const TCommandInfo*> v(CommandCount, nullptr);
        for (const TCommandInfo& info : Table)
            v[static_cast<std::size_t>(info.Command)] = &info;
        return v;
    }();
    const TCommandInfo* info = byCommand[static_cast<std::size_t>(command)];
    if (!info)
        throw std::logic_error("a command without a row in the command table");
    return *info;
}

std::string ShortcutText(TKey key, TShiftState shift)
{
    if (key == 0)
        return {};
    std::string s;
    if (shift & ssShift)
        s += "Shift+";
    if (shift & ssCtrl)
        s += "Ctrl+";
    if (shift & ssAlt)
        s += "Alt+";
    if (key >= VK_F1 && key <= VK_F12)
        return s + "F" + std::to_string(key - VK_F1 + 1);
    switch (key) {
    case VK_BACK: return s + "BkSp";
    case VK_DELETE: return s + "Del";
    case VK_INSERT: return s + "Ins";
    default: return s + static_cast<char>(key);
    }
}

// ---------------------------------------------------------------- TCommandStates

TCommandStates::TCommandStates()
{
    for (const TCommandInfo& info : Table)
        Items[Index(info.Command)].Caption = Utf8ToCp1251(info.FormCaption);
}

void TCommandStates::SetEnabled(TCommand command, bool enabled)
{
    TItem& item = Items[Index(command)];
    if (item.Enabled == enabled)
        return;
    item.Enabled = enabled;
    if (OnCommandChanged)
        OnCommandChanged(command);
}

bool TCommandStates::Usable(TCommand command) const
{
    for (;;) {
        if (!Enabled(command))
            return false;
        const TCommand parent = CommandInfo(command).Parent;
        if (parent == command)
            return true;
        command = parent;
    }
}

void TCommandStates::SetCaption(TCommand command, const std::string& caption)
{
    TItem& item = Items[Index(command)];
    if (item.Caption == caption)
        return;
    item.Caption = caption;
    if (OnCommandChanged)
        OnCommandChanged(command);
}

void TCommandStates::SetHint(TCommand command, const std::string& hint)
{
    TItem& item = Items[Index(command)];
    if (item.Hint == hint)
        return;
    item.Hint = hint;
    if (OnCommandChanged)
        OnCommandChanged(command);
}

void TCommandStates::SetStatusTip(TCommand command, const std::string& tip)
{
    TItem& item = Items[Index(command)];
    if (item.StatusTip == tip)
        return;
    item.StatusTip = tip;
    if (OnCommandChanged)
        OnCommandChanged(command);
}

void TCommandStates::SetPanel(int panel, const std::string& text)
{
    if (panel < 0 || panel > 2 || Panels[static_cast<std::size_t>(panel)] == text)
        return;
    Panels[static_cast<std::size_t>(panel)] = text;
    if (OnPanelChanged)
        OnPanelChanged(panel);
}

void TCommandStates::SetDebugLayout(bool debug)
{
    if (Debug == debug)
        return;
    Debug = debug;
    if (OnLayoutChanged)
        OnLayoutChanged(debug);
}

// ---------------------------------------------------------------- TAlgorithmTools

TAlgorithmTools::TAlgorithmTools(TCommandStates& states, ICommandQueries& controller, TEditor& editor, const TDB& db,
    IMainWindowOperations& window, const TAlgorithmMessages& messages)
    : States(states), Controller(controller), Editor(editor), DB(db), Window(window), Messages(messages)
{
}

void TAlgorithmTools::Enable(TCommand command, bool enabled)
{
    States.SetEnabled(command, enabled && !IsUnavailable(command));
}

void TAlgorithmTools::EnableAll(std::initializer_list<TCommand> commands, bool enabled)
{
    for (TCommand c : commands)
        Enable(c, enabled);
}

void TAlgorithmTools::DisableProjectCommands()
{
    EnableAll({C::CloseMenu, C::CloseProjectMenu, C::SaveMenu, C::SaveAsMenu, C::SaveAllMenu, C::EditMenu,
                  C::SearchMenu, C::ObjectMenu, C::RunMenu, C::ConstantsMenu, C::ViewMenu, C::ToggleAlgorithmDataMenu,
                  C::RunwithChipMenu, C::RunWithMonitorChipMenu, C::UndoMenu, C::EnviromentOptionsMenu,
                  C::ProjectOptionsMenu, C::ProjectOptionsPopUpMenu, C::InterruptVectorsMenu, C::SaveToolButton,
                  C::SaveAllToolButton, C::ToggleAlgorithmDataToolButton, C::TextObjToolButton,
                  C::VertexObjToolButton, C::FieldObjToolButton, C::LabelObjToolButton, C::ConditionObjToolButton,
                  C::JmpVectorObjToolButton, C::CompileToolButton, C::RunWithSimulatorToolButton,
                  C::RunWithChipToolButton, C::RunWithMonitorChipToolButton, C::UndoToolButton,
                  C::SetterObjToolButton},
        false);
    ShowPanels();
}

void TAlgorithmTools::DisableAllCommands()
{
    // While a fragment floats only moving, dropping and removing it act:
    // every other command of the menus, the tool bar and the tabs' pop-up
    // menu is disabled, help apart.
    DisableProjectCommands();
    EnableAll({C::FileMenu, C::NewMenu, C::OpenMenu, C::OpenToolButton, C::ViewMenu, C::OptionsMenu, C::UnInstallMenu, C::ClosePagePopUpMenu, C::ToggleAlgorithmDataPopupMenu,
                  C::EnviromentOptionsPopUpmenu},
        false);
}

void TAlgorithmTools::UpdateCommands()
{
    if (Controller.Floating()) {
        DisableAllCommands();
        ShowPanels();
        return;
    }
    // 1. Enabled whether or not a project is open; with none open these
    // commands do nothing.
    EnableAll({C::FileMenu, C::NewMenu, C::OpenMenu, C::OpenToolButton, C::CloseMenu, C::CloseProjectMenu,
                  C::SaveMenu, C::SaveAsMenu, C::ToggleAlgorithmDataToolButton, C::ToggleAlgorithmDataMenu,
                  C::EditMenu, C::SearchMenu, C::ObjectMenu, C::RunMenu, C::SaveToolButton, C::ViewMenu,
                  C::CompileToolButton, C::RunWithSimulatorToolButton, C::EnviromentOptionsMenu,
                  C::ProjectOptionsMenu, C::EnviromentOptionsPopUpmenu, C::ProjectOptionsPopUpMenu, C::OptionsMenu,
                  C::UnInstallMenu, C::ClosePagePopUpMenu, C::ToggleAlgorithmDataPopupMenu},
        true);
    // 2. The view.
    const bool algorithm = Controller.AlgorithmView();
    EnableAll({C::AsMacrooperatorMenu, C::ConstantsMenu}, algorithm);
    // 3. Programming needs a chip and the port; so does Reset Chip, which
    // a chip without serial programming does not offer either.
    const bool program = Window.CanProgramChip();
    EnableAll({C::RunWithChipToolButton, C::RunwithChipMenu, C::RunWithMonitorChipToolButton,
                  C::RunWithMonitorChipMenu, C::ResetChipMenu},
        program);
    // 4. Object insertion.
    const bool text = Editor.CanInsertText();
    EnableAll({C::TextMenu, C::TextObjToolButton}, text);
    EnableAll({C::VertexMenu, C::VertexObjToolButton}, Editor.CanInsertVertex());
    EnableAll({C::LabelMenu, C::LabelObjToolButton}, Editor.CanInsertLabel());
    EnableAll({C::FieldMenu, C::ConditionMenu, C::JMPVectorMenu, C::FieldObjToolButton, C::ConditionObjToolButton,
                  C::JmpVectorObjToolButton},
        Editor.CanInsertOperator());
    EnableAll({C::SetterMenu, C::SetterObjToolButton}, Editor.CanInsertSetter());
    // 5. Captions by the cursor object's flags.
    States.SetCaption(C::EnableDisableMenu, Messages.EnableCaptions()[Editor.IsEnabled() ? 1 : 0]);
    States.SetCaption(C::AsMacrooperatorMenu, Messages.MacroCaptions()[Editor.IsNotMacro() ? 1 : 0]);
    // 6. Long branches are a condition's.
    Enable(C::LongBranchMenu, Editor.Cur.ObjType == 'C');
    // 7.
    const bool undo = Controller.CanUndo();
    EnableAll({C::UndoToolButton, C::UndoMenu}, undo);
    const bool modified = DB.AnyModified();
    EnableAll({C::SaveAllMenu, C::SaveAllToolButton}, modified);
    const bool stop = Controller.CanToggleStopPoint();
    EnableAll({C::AddDeleteStopPointMenu, C::DeleteAllStopPointsMenu}, stop);
    Enable(C::InterruptVectorsMenu, Controller.IsVertexOrLabel());
    // Without a project (at start-up, after the project was closed) the
    // commands that need one stay disabled, whatever key was pressed.
    if (!DB.Current) {
        DisableProjectCommands();
        return;
    }
    ShowPanels();
}

void TAlgorithmTools::ShowPanels()
{
    // 8. The status panels: the line editor's row in the flow chart, the
    // page's modified mark, the chip.
    States.SetPanel(0, Controller.AlgorithmView() && DB.Current ? std::to_string(Editor.EStr.Row) : std::string());
    States.SetPanel(1, DB.Modified() ? "Modified" : "");
    States.SetPanel(2, Window.GetChipName());
}

void TAlgorithmTools::ShowDebugToolBar() { States.SetDebugLayout(true); }

void TAlgorithmTools::ShowMainToolBar() { States.SetDebugLayout(false); }

namespace {

const std::initializer_list<TCommand> ResetCommands = {C::ResetDebugToolButton, C::ResetDebugMenu};
const std::initializer_list<TCommand> RunCommands = {C::RunDebugToolButton, C::RunDebugMenu};
const std::initializer_list<TCommand> StopCommands = {C::StopDebugToolButton, C::StopDebugMenu};
const std::initializer_list<TCommand> TraceCommands = {C::TraceIntoDebugToolButton, C::TraceOverDebugToolButton,
    C::TraceOutDebugToolButton, C::TraceIntoDebugMenu, C::TraceOverDebugMenu, C::TraceOutDebugMenu};
const std::initializer_list<TCommand> CloseCommands = {C::CloseDebugMenu, C::CloseDebugToolButton};
const std::initializer_list<TCommand> StopPointCommands = {C::DebugAddDeleteBreakPointsMenu,
    C::DebugDeleteAllBreakPointsMenu};

} // namespace

void TAlgorithmTools::SetTraceCommands(bool running)
{
    EnableAll(ResetCommands, !running);
    EnableAll(RunCommands, !running);
    EnableAll(StopCommands, running);
    EnableAll(TraceCommands, !running);
    EnableAll(CloseCommands, !running);
    EnableAll(StopPointCommands, true);
    Enable(C::ToggleAlgorithmDataDebugToolButton, !running);
    if (ClearExePoint)
        ClearExePoint();
}

void TAlgorithmTools::SetResetOnlyCommands()
{
    EnableAll(ResetCommands, true);
    EnableAll(RunCommands, false);
    EnableAll(StopCommands, false);
    EnableAll(TraceCommands, false);
    EnableAll(CloseCommands, true);
    EnableAll(StopPointCommands, false);
    if (ClearExePoint)
        ClearExePoint();
}

void TAlgorithmTools::SetResetAndStopPointCommands()
{
    EnableAll(ResetCommands, true);
    EnableAll(RunCommands, false);
    EnableAll(StopCommands, false);
    EnableAll(TraceCommands, false);
    EnableAll(CloseCommands, true);
    EnableAll(StopPointCommands, true);
}

void TAlgorithmTools::SetResetAndRunCommands()
{
    EnableAll(ResetCommands, true);
    EnableAll(RunCommands, true);
    EnableAll(StopCommands, false);
    EnableAll(TraceCommands, false);
    EnableAll(CloseCommands, true);
    EnableAll(StopPointCommands, false);
}

void TAlgorithmTools::SetLanguage(char letter)
{
    if (letter != 'E' && letter != 'R')
        return;
    for (const auto& [command, texts] : Captions)
        States.SetCaption(command, Text(texts, letter));
    for (const auto& [command, texts] : Hints)
        States.SetHint(command, Text(texts, letter));
    const std::string object = Utf8ToCp1251(letter == 'R' ? "Объект" : "Object");
    for (const auto& [command, texts] : ObjectNames)
        States.SetHint(command, object + " \"" + Text(texts, letter) + "\"");
    ShowChipCommandsTip(letter);
}

void TAlgorithmTools::ShowChipCommandsTip(char letter)
{
    const std::string tip = ChipCommandsTip ? ChipCommandsTip(letter) : std::string();
    for (TCommand c : {C::RunwithChipMenu, C::RunWithChipToolButton, C::RunWithMonitorChipMenu,
             C::RunWithMonitorChipToolButton, C::ResetChipMenu})
        States.SetStatusTip(c, tip);
}
