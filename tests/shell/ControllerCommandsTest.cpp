// The controller's long commands, their failure paths and the writers of
// its state; start-up, closing pages and the project, the error place.
#include "support/PageBuilder.h"
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "shell/ShellSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// ---------------------------------------------------------------- long commands

struct TLongCase {
    const char* Name;
    // Calls of the fake operations that raise.
    std::vector<std::string> Throws;
    bool SaveFails;
    std::function<bool(TShellRig&)> Run;
    std::vector<std::string> Calls;
    TControllerState State;
    bool Editable;
    bool Debugging;
    bool DebugLayout;
    bool Success; // the "Compiled succeful." box, or the command's result
};

void PrintTo(const TLongCase& c, std::ostream* os) { *os << c.Name; }

bool Compile(TShellRig& r)
{
    r.Core->Controller.Compile();
    for (const auto& b : r.UI.Boxes)
        if (Cp1251ToUtf8(b.Text) == "Compiled succeful.\r\r\nReport")
            return true;
    return false;
}

bool RunWithSimulator(TShellRig& r)
{
    r.Core->Controller.RunWithSimulator();
    return r.Core->Controller.State() == TControllerState::Simulating;
}

bool RunWithChip(TShellRig& r) { return r.Core->Controller.RunWithChip(); }

bool RunWithMonitorChip(TShellRig& r)
{
    r.Core->Routing.RunWithMonitorChip();
    return r.Core->States.DebugLayout();
}

bool CloseDebug(TShellRig& r)
{
    r.Core->Controller.RunWithSimulator();
    r.FakeOperations.Calls.clear();
    r.Core->Controller.CloseDebug();
    return true;
}

const std::string Build = "WriteProjectOptions";
using S = TControllerState;

const TLongCase LongCases[] = {
    {"CompileSucceeds", {}, false, Compile, {"ExecuteCompiler", Build}, S::Editing, true, false, false, true},
    {"CompileFails", {"ExecuteCompiler"}, false, Compile, {"ExecuteCompiler"}, S::Editing, true, false, false, false},
    {"CompileWithAFailedSave", {}, true, Compile, {"ExecuteCompiler", Build}, S::Editing, true, false, false, false},
    {"SimulatorOpens", {}, false, RunWithSimulator, {"ExecuteCompiler", Build, "OpenSimulator"}, S::Simulating,
        false, true, true, true},
    {"SimulatorCompileFails", {"ExecuteCompiler"}, false, RunWithSimulator, {"ExecuteCompiler"}, S::Editing, true,
        false, false, false},
    {"SimulatorWithAFailedSave", {}, true, RunWithSimulator, {"ExecuteCompiler", Build}, S::Editing, true, false,
        false, false},
    {"SimulatorDoesNotOpen", {"OpenSimulator"}, false, RunWithSimulator, {"ExecuteCompiler", Build, "OpenSimulator"},
        S::Editing, true, false, false, false},
    {"ChipProgrammed", {}, false, RunWithChip, {"ExecuteCompiler", Build, "RunProgrammer"}, S::Editing, true, false,
        false, true},
    {"ChipProgrammerFails", {"RunProgrammer"}, false, RunWithChip, {"ExecuteCompiler", Build, "RunProgrammer"},
        S::Editing, true, false, false, false},
    {"MonitorChipDebugged", {}, false, RunWithMonitorChip,
        {"ExecuteCompiler monitor", Build, "RunProgrammer monitor", "OpenMonitorChip"}, S::Editing, false, true, true,
        true},
    {"MonitorChipNotProgrammed", {"RunProgrammer monitor"}, false, RunWithMonitorChip,
        {"ExecuteCompiler monitor", Build, "RunProgrammer monitor"}, S::Editing, true, false, false, false},
    {"DebuggerClosed", {}, false, CloseDebug, {"CloseSimulator"}, S::Editing, true, false, false, true},
};

class LongCommands : public ::testing::TestWithParam<TLongCase> {};

TEST_P(LongCommands, OperationsStateAndFlagsAfterEveryPath)
{
    const TLongCase& c = GetParam();
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.FakeOperations.Throws = c.Throws;
    if (c.SaveFails)
        rig.Core->DB.Current->FileName = rig.File("missing/p.alp");
    rig.FakeOperations.Calls.clear();
    rig.UI.Boxes.clear();
    const bool success = c.Run(rig);
    EXPECT_THAT(rig.FakeOperations.Calls, ElementsAreArray(c.Calls));
    EXPECT_EQ(rig.Core->Controller.State(), c.State);
    EXPECT_EQ(rig.Core->Editor.IsEditable(), c.Editable);
    EXPECT_EQ(rig.Core->Editor.IsDebugging(), c.Debugging);
    EXPECT_EQ(rig.Core->States.DebugLayout(), c.DebugLayout);
    EXPECT_EQ(success, c.Success);
    if (c.SaveFails) {
        EXPECT_THAT(BoxTexts(rig.UI), ElementsAre("Can not save file:\"" + rig.File("missing/p.alp") + "\""));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LongCommands, ::testing::ValuesIn(LongCases),
    [](const ::testing::TestParamInfo<TLongCase>& i) { return std::string(i.param.Name); });

TEST(ControllerCompile, ANewProjectIsNamedBeforeItsImagesAreWritten)
{
    TShellRig rig(true);
    rig.New();
    rig.FakeOperations.Calls.clear();
    rig.Core->Controller.Compile();
    ASSERT_EQ(rig.Window.Dialogs.size(), 1u);
    EXPECT_EQ(rig.Window.Dialogs[0].Dialog, TFileDialog::SaveDialogP);
    EXPECT_TRUE(rig.FakeOperations.Calls.empty()) << "the name dialog cancelled: nothing compiled";
    rig.Window.Answers.push_back(rig.File("named"));
    rig.Core->Controller.Compile();
    EXPECT_THAT(rig.FakeOperations.Calls, ElementsAre("ExecuteCompiler", "WriteProjectOptions"));
    EXPECT_TRUE(std::filesystem::exists(rig.File("named.alp")));
    EXPECT_EQ(Cp1251ToUtf8(rig.UI.Boxes.back().Text), "Compiled succeful.\r\r\nReport");
}

// ---------------------------------------------------------------- the writers of the state

TEST(ControllerState, EveryWriterOfTheState)
{
    TShellRig rig(true);
    TController& c = rig.Core->Controller;
    EXPECT_EQ(c.State(), S::NoProject) << "at creation";
    c.NewProject();
    EXPECT_EQ(c.State(), S::Editing) << "New";
    EXPECT_THAT(rig.FakeOperations.Calls, ElementsAre("SetChipName ", "NewProject"))
        << "the first page of a new project unloads the chip";
    c.ClosePage();
    EXPECT_EQ(c.State(), S::NoProject) << "the last page closed";

    rig.Open(rig.Page("p.alp", R"(
        Y 0 "Head"
        V 5 2 "A"
        F "a"
        V 5 6 "B"
        F "b"
    )"));
    EXPECT_EQ(c.State(), S::Editing) << "a file opened";
    rig.Keys("{C-PgDn}{Up}{S-Down}{C-C}{C-V}");
    EXPECT_EQ(c.State(), S::Floating) << "chains pasted";
    EXPECT_FALSE(c.PageChanging()) << "no page change while a fragment floats";
    rig.Keys("{Esc}");
    EXPECT_EQ(c.State(), S::Editing) << "the fragment removed";
    rig.Keys("{C-V}");
    c.MouseDown(200, 200, ssLeft, TMouseButton::mbLeft);
    EXPECT_EQ(c.State(), S::Editing) << "the fragment dropped";
    EXPECT_TRUE(c.PageChanging());

    c.RunWithSimulator();
    EXPECT_EQ(c.State(), S::Simulating);
    rig.Open(rig.Page("q.alg", OneChainPage));
    EXPECT_EQ(c.State(), S::Editing) << "a page opened in any state";
    c.SetState(S::Simulating);
    c.CloseDebug();
    EXPECT_EQ(c.State(), S::Editing);
}

TEST(ControllerState, WhileAFragmentFloatsEveryCommandButMovingItIsDisabled)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", R"(
        Y 0 "Head"
        V 5 2 "A"
        F "a"
        V 5 6 "B"
        F "b"
    )"));
    rig.Keys("{C-PgDn}{Up}{S-Down}{C-C}{C-V}");
    ASSERT_EQ(rig.Core->Controller.State(), S::Floating);
    // The keys that move the fragment recompute nothing into enabled.
    rig.Keys("{Left}{Up}");
    const TCommandStates& s = rig.Core->States;
    for (TCommand cmd : {TCommand::FileMenu, TCommand::NewMenu, TCommand::OpenMenu, TCommand::OpenToolButton,
             TCommand::ViewMenu, TCommand::SaveMenu, TCommand::SaveToolButton, TCommand::EditMenu,
             TCommand::RunMenu, TCommand::CompileToolButton, TCommand::ObjectMenu, TCommand::SetterObjToolButton,
             TCommand::EnviromentOptionsPopUpmenu, TCommand::ClosePagePopUpMenu, TCommand::UnInstallMenu})
        EXPECT_FALSE(s.Usable(cmd)) << CommandInfo(cmd).Name;
    EXPECT_TRUE(s.Usable(TCommand::HelpContentsMenu));
    // The file and compile commands are refused by the controller too.
    const std::size_t dialogs = rig.Window.Dialogs.size();
    rig.Core->Controller.Save();
    rig.Core->Controller.SaveAs();
    EXPECT_FALSE(rig.Core->Controller.SaveAll());
    rig.Core->Controller.Compile();
    rig.Core->Controller.NewProject();
    rig.Core->Controller.Open();
    EXPECT_EQ(rig.Window.Dialogs.size(), dialogs);
    EXPECT_EQ(rig.Tabs.Count(), 1);
    EXPECT_TRUE(rig.FakeOperations.Calls.empty() ||
                std::find(rig.FakeOperations.Calls.begin(), rig.FakeOperations.Calls.end(), "ExecuteCompiler") ==
                    rig.FakeOperations.Calls.end());
    // Removing the fragment brings them back.
    rig.Keys("{Esc}");
    EXPECT_TRUE(s.Usable(TCommand::SaveMenu));
    EXPECT_TRUE(s.Usable(TCommand::OpenToolButton));
}

// ---------------------------------------------------------------- closing pages and the project

TEST(ControllerClose, ProjectAnsweredNoWritesTheLayoutAndKeepsThePages)
{
    TShellRig rig(true);
    rig.Page("two.alg", OneChainPage);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Open(rig.File("two.alg"));
    rig.Core->Pages.SelectTab(0);
    rig.Core->Controller.PageChange();
    rig.UI.Answers = {TModalResult::mrNo};
    rig.Core->Controller.ClosePage();
    EXPECT_EQ(Cp1251ToUtf8(rig.UI.Boxes.back().Text), "Close project?");
    EXPECT_EQ(rig.Tabs.Count(), 2);
    EXPECT_TRUE(std::filesystem::exists(rig.File("p.bld")));
    EXPECT_EQ(rig.Core->Controller.State(), S::Editing);
}

TEST(ControllerClose, ProjectStopsAtThePageWhoseSaveIsCancelled)
{
    TShellRig rig(true);
    rig.Page("b.alg", OneChainPage);
    rig.Page("c.alg", OneChainPage);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Open(rig.File("b.alg"));
    rig.Keys("x"); // b is modified
    rig.Open(rig.File("c.alg"));
    rig.UI.Answers = {TModalResult::mrYes, TModalResult::mrCancel};
    rig.Core->Controller.CloseProject();
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("p", "b")) << "c closed, b kept, p before it too";
    EXPECT_EQ(rig.Core->Controller.State(), S::Editing);
    EXPECT_EQ(rig.Core->DB.Current, rig.TabPage(1));
}

TEST(ControllerClose, LastOfThreeSelectsTheSecondAndTheMiddleOneTheThird)
{
    TShellRig rig(true);
    rig.Page("b.alg", OneChainPage);
    rig.Page("c.alg", OneChainPage);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Open(rig.File("b.alg"));
    rig.Open(rig.File("c.alg"));
    rig.Core->Controller.ClosePage();
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("p", "b"));
    EXPECT_EQ(rig.Tabs.Current, 1);
    rig.Open(rig.File("c.alg"));
    rig.Core->Pages.SelectTab(1);
    rig.Core->Controller.PageChange();
    rig.Core->Controller.ClosePage();
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("p", "c"));
    EXPECT_EQ(rig.Tabs.Current, 1);
    EXPECT_EQ(rig.Core->DB.Current->TabIndex, 1);
    EXPECT_EQ(ExtractFileName(rig.Core->DB.Current->FileName), "c.alg");
}

TEST(ControllerClose, AFileOpenAlreadyIsShownInItsTab)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Open(rig.Page("b.alg", OneChainPage));
    rig.Keys("x");
    rig.Core->Pages.SelectTab(0);
    rig.Core->Controller.PageChange();
    rig.Open(rig.File("b.alg"));
    EXPECT_EQ(rig.Tabs.Count(), 2);
    EXPECT_EQ(rig.Core->DB.Current, rig.TabPage(1));
    EXPECT_TRUE(rig.Core->DB.Current->Modified) << "the page as edited, not read again";
}

// ---------------------------------------------------------------- the error place

TEST(ControllerErrorPlace, WithoutAPageTheCurrentPageStays)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    TPg* page = rig.Core->DB.Current;
    rig.Core->Controller.ShowErrorPlace(nullptr, false, 0, 0, 1, false);
    EXPECT_EQ(rig.Core->DB.Current, page);
    EXPECT_TRUE(rig.Core->Controller.AlgorithmView());
}

TEST(ControllerErrorPlace, AnIncludedPageGetsATabAndTheCaretStandsAtTheColumn)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Page("inc.alg", R"(
        Y 0 "Included"
        V 5 2 "B"
        F "r16 = zz"
    )");
    rig.Core->Controller.ToggleView();
    ASSERT_FALSE(rig.Core->Controller.AlgorithmView());
    rig.Core->DB.OpenFile(rig.File("inc.alg")); // as a Compile: line opens it
    TPg* included = rig.Core->DB.Current;
    ASSERT_EQ(included->TabIndex, -1);
    std::int32_t field = 0;
    {
        TPObj o(&rig.Core->DB.Current);
        o.Pos = 0;
        o.Read();
        o.Next();
        o.Next();
        field = o.Pos;
    }
    rig.Core->DB.Current = rig.TabPage(0);
    rig.Core->Controller.ShowErrorPlace(included, true, 0, field, 7, false);
    EXPECT_EQ(rig.Core->DB.Current, included);
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("p", "inc"));
    EXPECT_EQ(rig.Tabs.Current, 1);
    EXPECT_TRUE(rig.Core->Controller.AlgorithmView());
    EXPECT_EQ(rig.Core->Editor.Cur.Pos, field);
    EXPECT_EQ(Cp1251ToUtf8(*rig.Core->Editor.EStr.Text), "r16 = zz");
    EXPECT_EQ(rig.Core->Editor.EStr.Caret, 7);
}

TEST(ControllerErrorPlace, AnErrorInTheDataTableShowsTheDataViewAtItsCell)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    TPg* page = rig.Core->DB.Current;
    const std::vector<std::uint8_t> rows = BuildDataBlock("5: A|1\n5: B|x\n5: C|3");
    page->Data.LoadFromMemory(rows.data(), rows.size());
    // Where the compile of the tables stopped: the second constant's value.
    rig.FakeOperations.OnCompile = [&] {
        page->Data.IndexSections();
        page->Data.Sections[5].RowsDone = 1;
        page->Data.Sections[5].CellsRead = 2;
        rig.Core->Controller.ShowErrorPlace(page, false, 5, 0, 1, false);
        throw EAbort();
    };
    rig.Core->Controller.Compile();
    EXPECT_FALSE(rig.Core->Controller.AlgorithmView());
    EXPECT_EQ(page->Data.Section, 5);
    EXPECT_EQ(page->Data.Row, 1);
    EXPECT_EQ(page->Data.Cell, 1);
    EXPECT_EQ(Cp1251ToUtf8(page->Data.CellText), "x");
}

// ---------------------------------------------------------------- start-up and closing the window

TEST(ControllerStartup, WithoutSettingsTheWindowTakesItsDefaultBounds)
{
    TShellRig rig(true);
    // Not the first start without the port, which tells of it in a box.
    MarkPortAdviceShown(rig.Settings, rig.Core->Programmer.Device());
    rig.Core->Startup();
    EXPECT_EQ(rig.Window.WindowBounds, (TWindowBounds{160, 128, 960, 768}));
    EXPECT_EQ(rig.Core->DB.Current, nullptr);
    EXPECT_FALSE(rig.Core->States.Enabled(TCommand::SaveMenu));
    EXPECT_FALSE(rig.Core->States.Enabled(TCommand::CompileToolButton));
    EXPECT_TRUE(rig.Core->States.Enabled(TCommand::OpenMenu));
    EXPECT_THAT(rig.FakeOperations.Calls, ElementsAre("SetLanguage E"));
    EXPECT_FALSE(rig.Window.ProjectFolder.empty()) << "the project dialog starts in the program's folder";
    EXPECT_TRUE(rig.UI.Boxes.empty());
}

TEST(ControllerStartup, AMissingProjectIsNamedAndTheEnvironmentGoesOn)
{
    TShellRig rig;
    WriteShellSettings(rig.Settings, rig.File("gone.alp"), 'R');
    MarkPortAdviceShown(rig.Settings, rig.Core->Programmer.Device());
    rig.Core->Startup();
    EXPECT_THAT(BoxTexts(rig.UI), ElementsAre("Невозможно открыть файл:\"" + rig.File("gone.alp") + "\""));
    EXPECT_EQ(rig.Window.WindowBounds, (TWindowBounds{160, 128, 960, 768}));
    EXPECT_EQ(rig.Core->DB.Current, nullptr);
    EXPECT_EQ(rig.Core->Controller.State(), S::NoProject);
}

TEST(ControllerStartup, TheRecordedProjectOpensInTheRecordedLanguage)
{
    TShellRig rig;
    const std::string project = rig.Page("p.alp", OneChainPage);
    WriteShellSettings(rig.Settings, project, 'R');
    rig.Core->Startup();
    ASSERT_NE(rig.Core->DB.Current, nullptr);
    EXPECT_EQ(rig.Core->DB.Current->FileName, project);
    EXPECT_EQ(Cp1251ToUtf8(rig.Core->States.Caption(TCommand::FileMenu)), "Файл");
    EXPECT_EQ(rig.Core->Controller.State(), S::Editing);
    rig.Core->WriteSettings();
    EXPECT_EQ(ReadShellSettings(rig.Settings).AutoLoad, project);
    EXPECT_EQ(ReadShellSettings(rig.Settings).Language, "R");
}

TEST(ControllerClose, WhileDebuggingClosingOnlyEndsDebuggingThenAsks)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Keys("x");
    rig.Core->Controller.RunWithSimulator();
    ASSERT_TRUE(rig.Core->Editor.IsDebugging());
    rig.UI.Boxes.clear();
    EXPECT_EQ(rig.Core->Controller.CloseQuery(false), TCloseAction::caNone);
    EXPECT_FALSE(rig.Core->Editor.IsDebugging());
    EXPECT_EQ(rig.Core->Controller.State(), S::Editing);
    EXPECT_TRUE(rig.UI.Boxes.empty());
    rig.Keys("y");
    rig.UI.Answers = {TModalResult::mrNo};
    EXPECT_EQ(rig.Core->Controller.CloseQuery(false), TCloseAction::caFree);
    EXPECT_THAT(BoxTexts(rig.UI), ElementsAre("Algorithm is modified\r\nSave it?"));
}

} // namespace
