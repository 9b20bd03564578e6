// The main window's key map and menu shortcuts: each key with its exact
// shift state makes the same change as the call it goes to, in both
// layouts; a menu shortcut takes its key first, also from a row of the key
// map, and a shortcut whose item is disabled takes the key all the same.
#include "ShellFixture.h"

#include "platform/CodePage.h"
#include "support/PageBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct TKeyCase {
    const char* Name;
    const char* Key;   // as ParseKey reads it
    TSetup Setup;
    // The call the key goes to; run on a second shell in the same setup.
    std::function<void(TShellRig&)> Call;
    // The main window's operations called, when the key reaches one.
    std::vector<std::string> Operations;
};

void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.Name; }

// A row of the key map: the operation of the view it reaches, then the
// command states recomputed.
#define ROW(expr) [](TShellRig& r) { TController& c = r.Core->Controller; TEditor& e = r.Core->Editor; TDataTable& d = r.Core->DataTable; (void)c; (void)e; (void)d; expr; c.UpdateCommands(); }
// A menu item's click.
#define MENU(cmd) [](TShellRig& r) { r.Core->Routing.Execute(TCommand::cmd); }
#define NOTHING [](TShellRig&) {}

using T = TSetup;

const TKeyCase KeyCases[] = {
    // ---- the key map's rows
    {"Backspace", "BS", T::EditingAlg, ROW(e.DeleteBefore()), {}},
    {"Enter", "Enter", T::EditingAlg, ROW(e.EnterKey()), {}},
    {"Escape", "Esc", T::FloatingAlg, ROW(e.CancelFragment()), {}},
    {"PageUp", "PgUp", T::EditingAlg, ROW(e.PageUp()), {}},
    {"PageDown", "PgDn", T::EditingAlg, ROW(e.PageDown()), {}},
    {"Home", "Home", T::EditingAlg, ROW(e.CursorHome()), {}},
    {"End", "End", T::EditingAlg, ROW(e.CursorEnd()), {}},
    {"Left", "Left", T::EditingAlg, ROW(e.CursorLeft()), {}},
    {"Right", "Right", T::EditingAlg, ROW(e.CursorRight()), {}},
    {"Up", "Up", T::EditingAlg, ROW(e.CursorUp()), {}},
    {"Down", "Down", T::EditingAlg, ROW(c.EndEditing(); e.CursorDown()), {}},
    {"InsertInTheDataTable", "Ins", T::EditingData, ROW(d.InsertRow()), {}},
    {"Delete", "Del", T::EditingAlg, ROW(e.DeleteAt()), {}},
    {"ShiftEnter", "S-Enter", T::EditingAlg, ROW(e.ShiftEnterKey()), {}},
    {"ShiftHome", "S-Home", T::EditingAlg, ROW(e.SelectHome()), {}},
    {"ShiftEnd", "S-End", T::EditingAlg, ROW(e.SelectEnd()), {}},
    {"ShiftLeft", "S-Left", T::EditingAlg, ROW(e.SelectLeft()), {}},
    {"ShiftRight", "S-Right", T::EditingAlg, ROW(e.SelectRight()), {}},
    {"ShiftUp", "S-Up", T::EditingAlg, ROW(e.SelectUp()), {}},
    {"ShiftDown", "S-Down", T::EditingAlg, ROW(e.SelectDown()), {}},
    {"ShiftInsertPastes", "S-Ins", T::EditingData, ROW(c.Paste()), {}},
    {"ShiftDeleteCuts", "S-Del", T::EditingAlg, ROW(c.Cut()), {}},
    {"AltLeft", "A-Left", T::EditingAlg, ROW(e.EditVector(-1, 0)), {}},
    {"AltRight", "A-Right", T::EditingAlg, ROW(e.EditVector(1, 0)), {}},
    {"AltUp", "A-Up", T::EditingAlg, ROW(e.EditVector(0, -1)), {}},
    {"AltDown", "A-Down", T::EditingAlg, ROW(e.EditVector(0, 1)), {}},
    {"CtrlPageUp", "C-PgUp", T::EditingAlg, ROW(e.FirstObject()), {}},
    {"CtrlPageDown", "C-PgDn", T::EditingAlg, ROW(e.LastObject()), {}},
    {"CtrlLeft", "C-Left", T::EditingAlg, ROW(e.MoveLeft()), {}},
    {"CtrlRight", "C-Right", T::EditingAlg, ROW(e.MoveRight()), {}},
    {"CtrlUp", "C-Up", T::EditingAlg, ROW(e.MoveUp()), {}},
    {"CtrlDown", "C-Down", T::EditingAlg, ROW(e.MoveDown()), {}},
    {"CtrlInsertCopies", "C-Ins", T::EditingData, ROW(c.Copy()), {}},
    {"ShiftCtrlUp", "SC-Up", T::EditingAlg, ROW(e.ShiftRowsUp()), {}},
    {"ShiftCtrlDown", "SC-Down", T::EditingAlg, ROW(e.ShiftRowsDown()), {}},
    {"TabOnRelease", "Tab", T::EditingData, ROW(d.KeyTab()), {}},
    {"ShiftTabOnRelease", "S-Tab", T::EditingData, ROW(d.KeyShiftTab()), {}},
    {"ShiftAltDeleteMatchesNoRow", "SA-Del", T::EditingAlg, ROW((void)0), {}},
    {"DownWhileSimulating", "Down", T::SimulatingAlg, ROW(c.EndEditing(); e.CursorDown()), {}},

    // ---- the editing menu's shortcuts
    {"CtrlX", "C-X", T::EditingAlg, MENU(CutMenu), {}},
    {"CtrlC", "C-C", T::EditingData, MENU(CopyMenu), {}},
    {"CtrlV", "C-V", T::EditingAlg, MENU(PasteMenu), {}},
    {"CtrlDelete", "C-Del", T::EditingAlg, MENU(DeleteSelectedMenu), {}},
    {"AltBackspaceIsTheMenusUndo", "A-BS", T::EditingAlg, MENU(UndoMenu), {}},
    {"F12", "F12", T::EditingAlg, MENU(ToggleAlgorithmDataMenu), {}},
    {"CtrlF", "C-F", T::EditingAlg, MENU(FindMenu), {}},
    {"F3", "F3", T::EditingAlg, MENU(SearchAgainMenu), {}},
    {"AltTWithTheTextItemDisabled", "A-T", T::EditingAlg, NOTHING, {}},
    {"AltV", "A-V", T::EditingAlg, MENU(VertexMenu), {}},
    {"AltF", "A-F", T::EditingAlg, MENU(FieldMenu), {}},
    {"AltL", "A-L", T::EditingAlg, MENU(LabelMenu), {}},
    {"AltC", "A-C", T::EditingAlg, MENU(ConditionMenu), {}},
    {"AltJ", "A-J", T::EditingAlg, MENU(JMPVectorMenu), {}},
    {"AltS", "A-S", T::EditingAlg, MENU(SetterMenu), {"CheckChipDefined"}},
    {"F4", "F4", T::EditingAlg, MENU(EnableDisableMenu), {}},
    {"F2", "F2", T::EditingAlg, MENU(AsMacrooperatorMenu), {}},
    {"CtrlAltJOnAField", "CA-J", T::EditingAlg, NOTHING, {}},
    {"F5", "F5", T::EditingAlg, MENU(AddDeleteStopPointMenu), {}},
    {"CtrlF5", "C-F5", T::EditingAlg, MENU(DeleteAllStopPointsMenu), {}},
    {"CtrlF9", "C-F9", T::EditingAlg, MENU(CompileMenu), {"ExecuteCompiler", "WriteProjectOptions"}},
    {"F9", "F9", T::EditingAlg, MENU(RunwithSimulatorMenu), {"ExecuteCompiler", "WriteProjectOptions", "OpenSimulator"}},
    {"ShiftCtrlF9ProgrammerNotBuilt", "SC-F9", T::EditingAlg, NOTHING, {}},
    {"ShiftF9ProgrammerNotBuilt", "S-F9", T::EditingAlg, NOTHING, {}},
    {"F10ProgrammerNotBuilt", "F10", T::EditingAlg, NOTHING, {}},
    {"ShiftCtrlF12HiddenItem", "SC-F12", T::EditingAlg, MENU(GenerateChipMenu), {"GenerateChipFile"}},
    {"F1", "F1", T::EditingAlg, MENU(HelpContentsMenu), {}},
    {"AltBackspaceInTheDataTable", "A-BS", T::EditingData, MENU(UndoMenu), {}},
    {"CtrlXWithoutAProjectIsTaken", "C-X", T::NoProject, NOTHING, {}},

    // ---- the debugging menu's shortcuts (the simulator runs)
    {"DebugF9", "F9", T::SimulatingAlg, MENU(RunDebugMenu), {"RunSimulator"}},
    {"DebugF2", "F2", T::SimulatingAlg, MENU(StopDebugMenu), {"StopSimulator"}},
    {"DebugF10", "F10", T::SimulatingAlg, MENU(ResetDebugMenu), {"ResetSimulator"}},
    {"DebugF7", "F7", T::SimulatingAlg, MENU(TraceIntoDebugMenu), {"TraceIntoSimulator"}},
    {"DebugF8", "F8", T::SimulatingAlg, MENU(TraceOverDebugMenu), {"TraceOverSimulator"}},
    {"DebugF6", "F6", T::SimulatingAlg, MENU(TraceOutDebugMenu), {"TraceOutSimulator"}},
    {"DebugF5", "F5", T::SimulatingAlg, MENU(DebugAddDeleteBreakPointsMenu), {}},
    {"DebugCtrlF5", "C-F5", T::SimulatingAlg, MENU(DebugDeleteAllBreakPointsMenu), {}},
    {"DebugF12", "F12", T::SimulatingAlg, MENU(ToggleAlgorithmDataDebugMenu), {}},
    {"DebugAltBackspaceReachesTheKeyMap", "A-BS", T::SimulatingAlg, ROW(c.Undo()), {}},
    {"DebugCtrlF9IsNoShortcut", "C-F9", T::SimulatingAlg, ROW((void)0), {}},
};

#undef ROW
#undef MENU
#undef NOTHING

// The setup, in the debugging layout while simulating.
std::unique_ptr<TShellRig> MakeIn(TSetup setup)
{
    auto rig = Make(setup);
    if (setup == TSetup::SimulatingAlg || setup == TSetup::SimulatingData)
        rig->Core->AlgorithmTools.ShowDebugToolBar();
    rig->FakeOperations.Calls.clear();
    return rig;
}

class KeyRouting : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(KeyRouting, TheKeyMakesTheChangeOfItsCall)
{
    const TKeyCase& c = GetParam();
    auto keyed = MakeIn(c.Setup);
    auto called = MakeIn(c.Setup);
    const std::string before = Fingerprint(*keyed);
    keyed->Keys(std::string("{") + c.Key + "}");
    c.Call(*called);
    EXPECT_EQ(Fingerprint(*keyed), Fingerprint(*called));
    EXPECT_EQ(keyed->FakeOperations.Calls, c.Operations);
    EXPECT_EQ(called->FakeOperations.Calls, c.Operations);
    EXPECT_EQ(keyed->Window.Helps, called->Window.Helps);
    EXPECT_EQ(keyed->Core->States.DebugLayout(), called->Core->States.DebugLayout());
    (void)before;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyRouting, ::testing::ValuesIn(KeyCases),
    [](const ::testing::TestParamInfo<TKeyCase>& i) { return std::string(i.param.Name); });

// Undo once: the menu takes Alt+Backspace before the key map's own row.
TEST(KeyRoutingOnce, AltBackspaceUndoesOneStep)
{
    auto rig = MakeIn(TSetup::EditingAlg);
    TPg& page = *rig->Core->DB.Current;
    rig->Keys("ab{Down}cd{Down}");
    const std::int32_t steps = page.Algorithm.UndoRing.GetCount();
    rig->Keys("{A-BS}");
    EXPECT_EQ(page.Algorithm.UndoRing.GetCount(), steps - 1);
}

TEST(KeyRoutingOnce, AKeyOfNoRowStillRecomputesTheStatesButNotWhileAFragmentFloats)
{
    auto rig = MakeIn(TSetup::EditingAlg);
    rig->Core->States.SetPanel(2, "<sentinel>");
    rig->Keys("{SA-Del}");
    EXPECT_NE(rig->Core->States.Panel(2), "<sentinel>");
    auto floating = MakeIn(TSetup::FloatingAlg);
    floating->Core->States.SetEnabled(TCommand::HelpMenu, false);
    floating->Keys("{SA-Del}");
    EXPECT_FALSE(floating->Core->States.Enabled(TCommand::HelpMenu)) << "nothing recomputed";
}

// Every row of the key map can act: no two rows share a key, shift state
// and edge, and a row whose key is a menu shortcut in one layout is
// reached in the other (Alt+Backspace, the editing menu's Undo, is the key
// map's own while debugging).
TEST(KeyMap, EveryRowCanAct)
{
    std::vector<std::string> problems;
    const auto rows = KeyBindings();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TKeyBinding& b = rows[i];
        const std::string name = ShortcutText(b.Key, b.Shift);
        for (std::size_t j = 0; j < i; ++j)
            if (rows[j].Key == b.Key && rows[j].Shift == b.Shift && rows[j].OnRelease == b.OnRelease)
                problems.push_back(name + " has two rows");
        if (b.OnRelease)
            continue;
        int layoutsTakingIt = 0;
        for (TCommandPlace menu : {TCommandPlace::MainMenu, TCommandPlace::DebugMenu})
            for (const TCommandInfo& info : CommandTable())
                if (info.Place == menu && info.Key == b.Key && info.Shift == b.Shift) {
                    ++layoutsTakingIt;
                    break;
                }
        if (layoutsTakingIt == 2)
            problems.push_back(name + " is a menu shortcut in both layouts");
    }
    EXPECT_THAT(problems, ::testing::IsEmpty());
}

// The data view's keys reach the table through the same key map: Enter
// adds a row and the menu's Alt+Backspace undoes it, Insert inserts one,
// Shift+Delete cuts it and Shift+Insert pastes it; Tab and Shift+Tab act
// when released; a key of no row changes nothing.
TEST(KeyRoutingOnce, TheDataViewsKeysReachTheTable)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    TShellCore& k = *rig.Core;
    k.Controller.ToggleView();
    ASSERT_FALSE(k.Controller.AlgorithmView());
    TPD& d = k.DB.Current->Data;
    const std::vector<std::uint8_t> block = BuildDataBlock("5: A|1");
    d.LoadFromMemory(block.data(), block.size());
    d.ViewRow = 0;
    k.DataTable.Rebuild();
    d.Section = 5;
    d.Row = 0;
    d.Cell = 0;
    d.LocateCell();
    d.SavedCaret = static_cast<std::int32_t>(d.CellText.size()) + 1;
    k.DataTable.RestoreCaret();
    k.Controller.UpdateCommands();
    auto where = [&] { return std::array<std::int32_t, 4>{d.Section, d.Row, d.Cell, k.Editor.EStr.Caret}; };

    rig.Keys("{Enter}");
    EXPECT_EQ(DataRows(d, 5).size(), 2u);
    rig.Keys("{A-BS}");
    EXPECT_EQ(DataRows(d, 5).size(), 1u);
    rig.Keys("{Ins}");
    EXPECT_EQ(DataRows(d, 5), (std::vector<std::string>{"", "A|1"}));
    rig.Keys("{S-Del}"); // cut the row
    EXPECT_EQ(DataRows(d, 5), (std::vector<std::string>{"A|1"}));
    rig.Keys("{S-Ins}"); // paste it
    EXPECT_EQ(DataRows(d, 5), (std::vector<std::string>{"A|1", ""}));
    const std::array<std::int32_t, 4> before = where();
    k.Routing.KeyDown(VK_TAB, 0);
    EXPECT_EQ(where(), before) << "Tab acts when released";
    k.Routing.KeyUp(VK_TAB, 0);
    EXPECT_EQ(where()[2], 1);
    k.Routing.KeyDown(VK_TAB, ssShift);
    k.Routing.KeyUp(VK_TAB, ssShift);
    EXPECT_EQ(where()[2], 0);
    const std::array<std::int32_t, 4> place = where();
    rig.Keys("{SA-Del}{PgUp}");
    EXPECT_EQ(DataRows(d, 5), (std::vector<std::string>{"A|1", ""})) << "keys of no row of the data view";
    EXPECT_EQ(where(), place);
}

} // namespace
