// The command states: enabled items by the cursor object, the view, the
// document and the chip; the debugger's states; every caption and hint in
// both languages; the status panels.
#include "support/ShellRig.h"

#include "platform/CodePage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace {

using C = TCommand;

std::string Caption(TShellRig& r, TCommand c) { return Cp1251ToUtf8(r.Core->States.Caption(c)); }
std::string Hint(TShellRig& r, TCommand c) { return Cp1251ToUtf8(r.Core->States.Hint(c)); }

constexpr const char* Page = R"(
    Y 0 "Head"
    T "line"
    V 5 3 "A"
    F "a" flags=0x40
    C "Z = 0" path=3,0,0,-2 to="A"
    Y 10 "Tail"
    T "one"
)";

class CommandStates : public ::testing::Test {
protected:
    CommandStates() { Rig.Open(Rig.Page("p.alp", Page)); }
    // The cursor onto record n (0-based) of the page.
    void On(int n)
    {
        Rig.Keys("{C-PgUp}");
        for (int i = 0; i < n; ++i)
            Rig.Keys("{Down}");
    }
    bool Enabled(TCommand c) { return Rig.Core->States.Enabled(c); }
    TShellRig Rig;
};

TEST_F(CommandStates, LongBranchOnAConditionOnly)
{
    On(4);
    EXPECT_TRUE(Enabled(C::LongBranchMenu));
    On(3);
    EXPECT_FALSE(Enabled(C::LongBranchMenu));
}

TEST_F(CommandStates, TheEnableCaptionFollowsTheObjectAndTheLanguage)
{
    On(3);
    EXPECT_EQ(Caption(Rig, C::EnableDisableMenu), "Enable");
    Rig.Keys("{F4}");
    EXPECT_EQ(Caption(Rig, C::EnableDisableMenu), "Disable");
    EXPECT_EQ(Caption(Rig, C::AsMacrooperatorMenu), "As macrooperator");
    Rig.Keys("{F2}");
    EXPECT_EQ(Caption(Rig, C::AsMacrooperatorMenu), "As operation");
    Rig.Core->Ops.SetLanguage('R');
    Rig.Core->Controller.UpdateCommands();
    EXPECT_EQ(Caption(Rig, C::EnableDisableMenu), "Заблокировать");
    EXPECT_EQ(Caption(Rig, C::AsMacrooperatorMenu), "Как оператор");
}

TEST_F(CommandStates, ObjectInsertionOnATextLine)
{
    On(1); // "line", followed by the vertex
    for (TCommand c : {C::FieldMenu, C::ConditionMenu, C::JMPVectorMenu, C::LabelMenu, C::SetterMenu,
             C::FieldObjToolButton, C::ConditionObjToolButton, C::JmpVectorObjToolButton, C::LabelObjToolButton,
             C::SetterObjToolButton})
        EXPECT_FALSE(Enabled(c)) << CommandInfo(c).Name;
    EXPECT_TRUE(Enabled(C::TextMenu));
    EXPECT_TRUE(Enabled(C::VertexMenu));
    On(0); // the head, followed by a text line
    EXPECT_TRUE(Enabled(C::TextMenu));
    EXPECT_FALSE(Enabled(C::VertexMenu));
    On(6); // the last record
    EXPECT_TRUE(Enabled(C::TextMenu));
    On(3); // a field followed by a condition
    EXPECT_FALSE(Enabled(C::TextMenu));
    EXPECT_TRUE(Enabled(C::FieldMenu));
    EXPECT_TRUE(Enabled(C::LabelMenu));
}

TEST_F(CommandStates, ViewUndoSaveAllStopPointsAndInterruptVectors)
{
    On(3);
    EXPECT_TRUE(Enabled(C::AsMacrooperatorMenu));
    EXPECT_FALSE(Enabled(C::UndoMenu));
    EXPECT_FALSE(Enabled(C::SaveAllMenu));
    EXPECT_TRUE(Enabled(C::AddDeleteStopPointMenu));
    EXPECT_FALSE(Enabled(C::InterruptVectorsMenu));
    Rig.Keys("x");
    EXPECT_TRUE(Enabled(C::UndoMenu));
    EXPECT_TRUE(Enabled(C::UndoToolButton));
    EXPECT_TRUE(Enabled(C::SaveAllMenu));
    EXPECT_TRUE(Enabled(C::SaveAllToolButton));
    EXPECT_EQ(Rig.Core->States.Panel(1), "Modified");
    On(2);
    EXPECT_TRUE(Enabled(C::InterruptVectorsMenu));
    EXPECT_FALSE(Enabled(C::AddDeleteStopPointMenu)) << "an ordinary vertex takes no stop point";
    Rig.Keys("{F12}");
    EXPECT_FALSE(Enabled(C::AsMacrooperatorMenu));
    EXPECT_FALSE(Enabled(C::AddDeleteStopPointMenu));
    EXPECT_FALSE(Enabled(C::InterruptVectorsMenu));
    EXPECT_EQ(Rig.Core->States.Panel(0), "") << "no row in the data table";
}

TEST_F(CommandStates, TheSubsystemsNotBuiltStayDisabled)
{
    for (TCommand c : {C::RunwithChipMenu, C::RunWithChipToolButton, C::RunWithMonitorChipMenu, C::ResetChipMenu})
        EXPECT_FALSE(Enabled(c)) << CommandInfo(c).Name;
    // The simulator is built.
    EXPECT_TRUE(Enabled(C::RunwithSimulatorMenu));
    EXPECT_TRUE(Enabled(C::RunWithSimulatorToolButton));
    EXPECT_TRUE(Enabled(C::CompileToolButton));
    EXPECT_TRUE(Enabled(C::CompileMenu));
}

TEST_F(CommandStates, WithoutAProjectOnlyTheFileCommandsThatNeedNoneRemain)
{
    Rig.Core->Chip.LoadFromFile("AT90S2313");
    Rig.Core->Controller.UpdateCommands();
    ASSERT_EQ(Rig.Core->States.Panel(2), "AT90S2313");
    Rig.UI.Answers = {TModalResult::mrYes};
    Rig.Core->Controller.CloseProject();
    ASSERT_EQ(Rig.Core->DB.Current, nullptr);
    // Also after a key, which recomputes the states.
    for (const char* keys : {"", "{Down}x"}) {
        SCOPED_TRACE(std::string("after \"") + keys + "\"");
        Rig.Keys(keys);
        for (TCommand c : {C::CloseMenu, C::CloseProjectMenu, C::SaveMenu, C::SaveAsMenu, C::SaveAllMenu, C::EditMenu,
                 C::SearchMenu, C::ObjectMenu, C::RunMenu, C::ViewMenu, C::ToggleAlgorithmDataMenu, C::UndoMenu,
                 C::EnviromentOptionsMenu, C::ProjectOptionsMenu, C::ProjectOptionsPopUpMenu, C::InterruptVectorsMenu,
                 C::SaveToolButton, C::SaveAllToolButton, C::ToggleAlgorithmDataToolButton, C::TextObjToolButton,
                 C::CompileToolButton, C::RunWithSimulatorToolButton, C::UndoToolButton})
            EXPECT_FALSE(Enabled(c)) << CommandInfo(c).Name;
        for (TCommand c : {C::FileMenu, C::NewMenu, C::OpenMenu, C::OpenToolButton, C::ExitMenu})
            EXPECT_TRUE(Rig.Core->States.Usable(c)) << CommandInfo(c).Name;
        EXPECT_EQ(Rig.Core->Chip.GetName(), "") << "no project, no chip";
        EXPECT_EQ(Rig.Core->States.Panel(2), "");
    }
}

TEST_F(CommandStates, TheDebuggersStates)
{
    TAlgorithmTools& t = Rig.Core->AlgorithmTools;
    auto row = [&] {
        std::string s;
        for (TCommand c : {C::ResetDebugMenu, C::RunDebugMenu, C::StopDebugMenu, C::TraceIntoDebugMenu,
                 C::TraceOverDebugToolButton, C::CloseDebugToolButton, C::DebugAddDeleteBreakPointsMenu,
                 C::ToggleAlgorithmDataDebugToolButton})
            s += Enabled(c) ? '+' : '-';
        return s;
    };
    t.SetTraceCommands(true);
    EXPECT_EQ(row(), "--+---+-") << "running: Stop only among the run commands";
    t.SetTraceCommands(false);
    EXPECT_EQ(row(), "++-++++" "+");
    t.SetResetOnlyCommands();
    EXPECT_EQ(row(), "+----+-+") << "the toggle button unchanged";
    t.SetTraceCommands(true);
    t.SetResetAndStopPointCommands();
    EXPECT_EQ(row(), "+----++-");
    t.SetResetAndRunCommands();
    EXPECT_EQ(row(), "++---+--");
}

TEST_F(CommandStates, TheLayoutsSwitch)
{
    Rig.Core->AlgorithmTools.ShowDebugToolBar();
    EXPECT_TRUE(Rig.Core->States.DebugLayout());
    Rig.Core->AlgorithmTools.ShowMainToolBar();
    EXPECT_FALSE(Rig.Core->States.DebugLayout());
}

// ---------------------------------------------------------------- captions and hints

struct TCaptionCase {
    TCommand Command;
    const char* English;
    const char* Russian;
};

void PrintTo(const TCaptionCase& c, std::ostream* os) { *os << CommandInfo(c.Command).Name; }

// Every menu item's caption and every tool button's hint, in English and
// Russian. Items of no language keep their captions in both.
const TCaptionCase Captions[] = {
    {C::FileMenu, "File", "Файл"},
    {C::NewMenu, "New", "Новый"},
    {C::OpenMenu, "Open", "Открыть"},
    {C::SaveMenu, "Save", "Сохранить"},
    {C::SaveAsMenu, "Save As...", "Сохранить как..."},
    {C::SaveAllMenu, "Save all", "Сохранить все"},
    {C::CloseMenu, "Close", "Закрыть"},
    {C::CloseProjectMenu, "Close Project", "Закрыть проект"},
    {C::PrintMenu, "Print", "Печать"},
    {C::ToPrinterMenu, "to the Printer...", "на принтер..."},
    {C::ToMetafileMenu, "to the Metafile...", "в метафайл..."},
    {C::GenerateChipMenu, "Generate Chip", "Generate Chip"},
    {C::ExitMenu, "Exit", "Выход"},
    {C::EditMenu, "Edit", "Редактировать"},
    {C::CutMenu, "Cut", "Вырезать"},
    {C::CopyMenu, "Copy", "Копировать"},
    {C::PasteMenu, "Paste", "Вставить"},
    {C::DeleteSelectedMenu, "Delete", "Удалить"},
    {C::UndoMenu, "Undo", "Откат"},
    {C::SelectAllMenu, "Select All", "Выделить всё"},
    {C::ViewMenu, "View", "Отображение"},
    {C::ToggleAlgorithmDataMenu, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"},
    {C::ToggleAlgorithmDataPopupMenu, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"},
    {C::TemplatesMenu, "Templates...", "Шаблоны..."},
    {C::SearchMenu, "Search", "Поиск"},
    {C::FindMenu, "Find...", "Найти..."},
    {C::SearchAgainMenu, "Search Again", "Найти следующий"},
    {C::ObjectMenu, "Object", "Объект"},
    {C::TextMenu, "Text", "Текст"},
    {C::VertexMenu, "Vertex", "Вершина"},
    {C::FieldMenu, "Field", "Поле"},
    {C::LabelMenu, "Label", "Метка"},
    {C::ConditionMenu, "Condition", "Условие"},
    {C::JMPVectorMenu, "JMP Vector", "Вектор б/у перехода"},
    {C::SetterMenu, "Setter", "Настройщик..."},
    {C::EnableDisableMenu, "Enable/Disable", "Активация/Дезактивация"},
    {C::LongBranchMenu, "Long branch", "Long branch"},
    {C::InterruptVectorsMenu, "Interrupts", "Прерывания"},
    {C::RunMenu, "Run", "Запуск"},
    {C::CompileMenu, "Compile", "Компилировать"},
    {C::RunwithSimulatorMenu, "Run with Simulator", "Запуск с симулятором"},
    {C::RunwithChipMenu, "Run with Chip", "Запуск с кристаллом"},
    {C::RunWithMonitorChipMenu, "Run with Monitor Chip", "Запуск с монитором кристалла"},
    {C::ResetChipMenu, "Reset Chip", "Сброс кристалла"},
    {C::StopPointsMenu, "Stop Points", "Точки останова"},
    {C::AddDeleteStopPointMenu, "Add/Delete", "Добавить/Удалить"},
    {C::DeleteAllStopPointsMenu, "Delete All", "Удалить все"},
    {C::ConstantsMenu, "Constants", "Константы"},
    {C::OptionsMenu, "Options", "Опции"},
    {C::EnviromentOptionsMenu, "Enviroment Options...", "Опции среды..."},
    {C::EnviromentOptionsPopUpmenu, "Enviroment Options...", "Опции среды..."},
    {C::ProjectOptionsMenu, "Project Options...", "Опции проекта..."},
    {C::ProjectOptionsPopUpMenu, "Project Options...", "Опции проекта..."},
    {C::UnInstallMenu, "UnInstall...", "Деинсталляция..."},
    {C::ClosePagePopUpMenu, "Close Page", "Закрыть страницу"},
    {C::HelpMenu, "?", "?"},
    {C::HelpContentsMenu, "Help", "Help"},
    {C::AboutMenu, "About...", "About..."},
    {C::DebugMenu, "Debug", "Отладчик"},
    {C::CloseDebugMenu, "Close", "Закрыть"},
    {C::RunDebug_Menu, "Run", "Исполнение"},
    {C::ResetDebugMenu, "Reset", "Сброс"},
    {C::RunDebugMenu, "Run", "Старт"},
    {C::StopDebugMenu, "Stop", "Стоп"},
    {C::TraceIntoDebugMenu, "Trace Into", "Шаг со входом в п/п"},
    {C::TraceOverDebugMenu, "Trace Over", "Шаг без входа в п/п"},
    {C::TraceOutDebugMenu, "Trace Out", "Выйти из п/п"},
    {C::DebugStopPointsMenu, "Stoppoints", "Точки останова"},
    {C::DebugAddDeleteBreakPointsMenu, "Add/Delete", "Добавить/Удалить"},
    {C::DebugDeleteAllBreakPointsMenu, "Delete All", "Удалить все"},
    {C::DebugViewMenu, "View", "Открыть"},
    {C::ToggleAlgorithmDataDebugMenu, "Toggle Algorithm/Data", "Toggle Algorithm/Data"},
};

const TCaptionCase Hints[] = {
    {C::OpenToolButton, "Open File", "Открыть файл"},
    {C::SaveToolButton, "Save File", "Сохранить файл"},
    {C::SaveAllToolButton, "Save All Files", "Сохранить все файлы"},
    {C::ToggleAlgorithmDataToolButton, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"},
    {C::ToggleAlgorithmDataDebugToolButton, "Toggle Algorithm/Data Table", "Переключить Алгоритм/Таблица данных"},
    {C::UndoToolButton, "Undo", "Откат"},
    {C::CompileToolButton, "Compile...", "Компилировать"},
    {C::RunWithSimulatorToolButton, "Run with Simulator", "Запуск с симулятором"},
    {C::RunWithChipToolButton, "Run with Chip", "Запуск с кристаллом"},
    {C::RunWithMonitorChipToolButton, "Run with Monitor Chip", "Запуск с монитором кристалла"},
    {C::ResetDebugToolButton, "Reset", "Сброс"},
    {C::RunDebugToolButton, "Run", "Пуск"},
    {C::StopDebugToolButton, "Stop", "Стоп"},
    {C::TraceIntoDebugToolButton, "Trace Into", "Шаг со входом в п/п"},
    {C::TraceOverDebugToolButton, "Step Over", "Шаг без входа в п/п"},
    {C::TraceOutDebugToolButton, "Trace Out", "Выход из п/п"},
    {C::CloseDebugToolButton, "Close Simulator", "Закрыть симулятор"},
    {C::TextObjToolButton, "Object \"Text\"", "Объект \"Текст\""},
    {C::VertexObjToolButton, "Object \"Vertex\"", "Объект \"Вершина\""},
    {C::FieldObjToolButton, "Object \"Field\"", "Объект \"Поле\""},
    {C::LabelObjToolButton, "Object \"Label\"", "Объект \"Метка\""},
    {C::ConditionObjToolButton, "Object \"Condition\"", "Объект \"Условие\""},
    {C::JmpVectorObjToolButton, "Object \"JMP Vector\"", "Объект \"Вектор б/у перехода\""},
    {C::SetterObjToolButton, "Object \"Setter Control Register\"", "Объект \"Настройщик управляющих регистров\""},
};

class CommandCaptions : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(CommandCaptions, InBothLanguages)
{
    const TCaptionCase& c = GetParam();
    TShellRig rig;
    rig.Core->Ops.SetLanguage('E');
    EXPECT_EQ(Caption(rig, c.Command), c.English);
    rig.Core->Ops.SetLanguage('R');
    EXPECT_EQ(Caption(rig, c.Command), c.Russian);
    rig.Core->Ops.SetLanguage('X');
    EXPECT_EQ(Caption(rig, c.Command), c.Russian) << "another letter changes nothing";
    rig.Core->Ops.SetLanguage('E');
    EXPECT_EQ(Caption(rig, c.Command), c.English);
}

INSTANTIATE_TEST_SUITE_P(Menus, CommandCaptions, ::testing::ValuesIn(Captions),
    [](const ::testing::TestParamInfo<TCaptionCase>& i) { return std::string(CommandInfo(i.param.Command).Name); });

class CommandHints : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(CommandHints, InBothLanguages)
{
    const TCaptionCase& c = GetParam();
    TShellRig rig;
    rig.Core->Ops.SetLanguage('E');
    EXPECT_EQ(Hint(rig, c.Command), c.English);
    rig.Core->Ops.SetLanguage('R');
    EXPECT_EQ(Hint(rig, c.Command), c.Russian);
}

INSTANTIATE_TEST_SUITE_P(ToolButtons, CommandHints, ::testing::ValuesIn(Hints),
    [](const ::testing::TestParamInfo<TCaptionCase>& i) { return std::string(CommandInfo(i.param.Command).Name); });

TEST(CommandCaptionsAll, EveryMenuItemAndToolButtonHasItsTexts)
{
    std::set<TCommand> listed;
    for (const TCaptionCase& c : Captions)
        listed.insert(c.Command);
    for (const TCaptionCase& c : Hints)
        listed.insert(c.Command);
    for (const TCommandInfo& info : CommandTable())
        if (info.Command != C::AsMacrooperatorMenu) { // its caption is the object's state
            EXPECT_TRUE(listed.count(info.Command)) << info.Name << " has no row";
        }
}

} // namespace
