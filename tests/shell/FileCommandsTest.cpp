// The question before a modified page is dropped, closing the window with
// several modified pages, and the save and open dialogs' names.
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using ::testing::ElementsAre;

namespace {

const std::string Question = "Algorithm is modified\r\nSave it?";

struct TQuerySaveCase {
    const char* Name;
    bool Modified;
    bool Named;                              // the page has a file already
    std::optional<TModalResult> Answer;      // to the question
    std::optional<std::string> DialogAnswer; // the name dialog, when it is shown
    bool WriteFails;
    bool Result;
    // The file on disk afterwards: "old", "new" or "none".
    const char* File;
    std::vector<std::string> BoxTexts; // "<save failed>" stands for the save's box
};

void PrintTo(const TQuerySaveCase& c, std::ostream* os) { *os << c.Name; }

const TQuerySaveCase QuerySaveCases[] = {
    {"NotModified", false, true, std::nullopt, std::nullopt, false, true, "old", {}},
    {"ModifiedNo", true, true, TModalResult::mrNo, std::nullopt, false, true, "old", {Question}},
    {"ModifiedOk", true, true, TModalResult::mrOk, std::nullopt, false, true, "new", {Question}},
    {"ModifiedCancel", true, true, TModalResult::mrCancel, std::nullopt, false, false, "old", {Question}},
    {"OkThenTheNameDialogCancelled", true, false, TModalResult::mrOk, std::nullopt, false, false, "none", {Question}},
    {"OkThenANameGiven", true, false, TModalResult::mrOk, std::string("named"), false, true, "new", {Question}},
    {"OkThenTheWriteFails", true, true, TModalResult::mrOk, std::nullopt, true, false, "old",
        {Question, "<save failed>"}},
};

class QuerySave : public ::testing::TestWithParam<TQuerySaveCase> {};

TEST_P(QuerySave, ResultAndTheFileOnDisk)
{
    const TQuerySaveCase& c = GetParam();
    TShellRig rig(true);
    std::string file = rig.File("named.alp");
    if (c.Named) {
        rig.Open(rig.Page("named.alp", OneChainPage));
    } else {
        rig.New();
    }
    const std::string old = ReadTextFile(file);
    if (c.WriteFails) {
        // A folder where the file should be: the new file can not take its
        // place.
        file = rig.File("folder.alp");
        std::filesystem::create_directory(file);
        rig.Core->DB.Current->FileName = file;
    }
    if (c.Modified) {
        rig.Keys("{Down}{Down}x");
        rig.Core->Controller.EndEditing();
    }
    rig.UI.Boxes.clear();
    if (c.Answer)
        rig.UI.Answers.push_back(*c.Answer);
    if (c.DialogAnswer)
        rig.Window.Answers.push_back(rig.File(*c.DialogAnswer));
    EXPECT_EQ(rig.Core->RFile.QuerySave(), c.Result);
    std::vector<std::string> expected = c.BoxTexts;
    for (std::string& b : expected)
        if (b == "<save failed>")
            b = "Can not save file:\"" + file + "\"";
    EXPECT_EQ(BoxTexts(rig.UI), expected);
    const std::string now = std::filesystem::is_regular_file(file) ? ReadTextFile(file) : std::string();
    if (c.WriteFails)
        EXPECT_TRUE(std::filesystem::is_directory(file)) << "what stood there stays";
    else if (std::string(c.File) == "none")
        EXPECT_FALSE(std::filesystem::exists(file));
    else if (std::string(c.File) == "old")
        EXPECT_EQ(now, old);
    else
        EXPECT_TRUE(!now.empty() && now != old) << "the page as edited";
    EXPECT_EQ(rig.Core->DB.Modified(), c.Modified && !(c.Result && c.Answer == TModalResult::mrOk))
        << "a page not saved stays modified";
}

INSTANTIATE_TEST_SUITE_P(Table, QuerySave, ::testing::ValuesIn(QuerySaveCases),
    [](const ::testing::TestParamInfo<TQuerySaveCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- closing pages

TEST(ClosePage, CancelledKeepsTheTabAndAFailedSaveClosesNothing)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Open(rig.Page("b.alg", OneChainPage));
    rig.Keys("x");
    rig.UI.Answers = {TModalResult::mrCancel};
    rig.Core->Controller.ClosePage();
    EXPECT_EQ(rig.Tabs.Count(), 2);
    std::filesystem::remove(rig.File("b.alg"));
    std::filesystem::create_directory(rig.File("b.alg"));
    rig.UI.Answers = {TModalResult::mrOk};
    rig.Core->Controller.ClosePage();
    EXPECT_EQ(rig.Tabs.Count(), 2) << "not saved: not closed";
    rig.UI.Answers = {TModalResult::mrNo};
    rig.Core->Controller.ClosePage();
    EXPECT_EQ(rig.Tabs.Count(), 1);
}

// ---------------------------------------------------------------- closing the window

struct TCloseCase {
    const char* Name;
    std::vector<TModalResult> Answers;
    bool Uninstalling;
    TCloseAction Action;
    int Questions;
    bool LayoutWritten;
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.Name; }

const TCloseCase CloseCases[] = {
    {"NoToEvery", {TModalResult::mrNo, TModalResult::mrNo}, false, TCloseAction::caFree, 2, true},
    {"CancelAtTheSecond", {TModalResult::mrNo, TModalResult::mrCancel}, false, TCloseAction::caNone, 2, false},
    {"CancelAtTheFirst", {TModalResult::mrCancel}, false, TCloseAction::caNone, 1, false},
    {"SaveBoth", {TModalResult::mrOk, TModalResult::mrOk}, false, TCloseAction::caFree, 2, true},
    // The uninstall command asked before it started the uninstaller.
    {"WhileUninstalling", {TModalResult::mrCancel}, true, TCloseAction::caFree, 0, false},
};

class CloseWindow : public ::testing::TestWithParam<TCloseCase> {};

TEST_P(CloseWindow, AsksAboutEveryModifiedPage)
{
    const TCloseCase& c = GetParam();
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", OneChainPage));
    rig.Keys("x");
    rig.Open(rig.Page("b.alg", OneChainPage));
    rig.Open(rig.Page("c.alg", OneChainPage));
    rig.Keys("y");
    rig.UI.Boxes.clear();
    rig.UI.Answers.assign(c.Answers.begin(), c.Answers.end());
    EXPECT_EQ(rig.Core->Controller.CloseQuery(c.Uninstalling), c.Action);
    EXPECT_EQ(static_cast<int>(rig.UI.Boxes.size()), c.Questions);
    EXPECT_EQ(std::filesystem::exists(rig.File("p.bld")), c.LayoutWritten);
    if (c.Answers.front() == TModalResult::mrOk) {
        EXPECT_NE(ReadTextFile(rig.File("p.alp")).find("xHead"), std::string::npos);
        EXPECT_NE(ReadTextFile(rig.File("c.alg")).find("yHead"), std::string::npos);
    }
    if (c.Action == TCloseAction::caNone) {
        EXPECT_EQ(rig.Core->DB.Current, rig.TabPage(c.Questions == 1 ? 0 : 2))
            << "the page asked about last is shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CloseWindow, ::testing::ValuesIn(CloseCases),
    [](const ::testing::TestParamInfo<TCloseCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- closing after a save

// An edit saved by File / Save or by a compile, with the cursor still on
// the object edited: the file holds the edit, closing asks nothing. A
// further edit of the same object is asked about again.
class ClosingAfterASave : public ::testing::TestWithParam<TCommand> {};

TEST_P(ClosingAfterASave, AsksNothingWhileTheFileHoldsTheEdit)
{
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    {
        TShellRig rig;
        rig.Open(rig.Page("p.alp", R"(
    Y 0 "// Head"
    V 5 2 "A"
    F "r16 ++"
)"));
        rig.Core->Ops.SetChipName("AT90S2313");
        ASSERT_EQ(rig.Core->Chip.GetName(), "AT90S2313");
        rig.Keys("{Down}{Down}{End}{BS}{BS}--");
        rig.Core->Routing.Execute(GetParam());
        ASSERT_FALSE(rig.Core->DB.Modified()) << ::testing::PrintToString(BoxTexts(rig.UI)) << ::testing::PrintToString(rig.UI.StatusTexts);
        EXPECT_NE(ReadTextFile(rig.File("p.alp")).find("r16 --"), std::string::npos) << "saved as edited";
        rig.UI.Boxes.clear();
        EXPECT_EQ(rig.Core->Controller.CloseQuery(false), TCloseAction::caFree);
        EXPECT_EQ(BoxTexts(rig.UI), std::vector<std::string>{});

        rig.Keys("x");
        rig.UI.Boxes.clear();
        rig.UI.Answers = {TModalResult::mrCancel};
        EXPECT_EQ(rig.Core->Controller.CloseQuery(false), TCloseAction::caNone);
        EXPECT_EQ(BoxTexts(rig.UI), std::vector<std::string>{Question});
    }
    SetProgramFolderForTests("");
}

INSTANTIATE_TEST_SUITE_P(Commands, ClosingAfterASave, ::testing::Values(TCommand::SaveMenu, TCommand::CompileMenu),
    [](const ::testing::TestParamInfo<TCommand>& i) { return std::string(CommandInfo(i.param).Name); });

// ---------------------------------------------------------------- the dialogs

TEST(FileDialogs, AProjectSavedWithoutAnExtensionOpensAgainAsAProject)
{
    TShellRig rig(true);
    rig.New();
    rig.Window.Answers.push_back(rig.File("project"));
    rig.Core->Controller.Save();
    EXPECT_EQ(rig.Window.Dialogs.back().Dialog, TFileDialog::SaveDialogP);
    EXPECT_TRUE(std::filesystem::exists(rig.File("project.alp")));
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("project"));
    rig.UI.Answers = {TModalResult::mrYes};
    rig.Core->Controller.CloseProject();
    ASSERT_EQ(rig.Tabs.Count(), 0);
    rig.Window.Answers.push_back(rig.File("project"));
    rig.Core->Controller.Open();
    EXPECT_EQ(rig.Window.Dialogs.back().Dialog, TFileDialog::OpenDialogP);
    ASSERT_EQ(rig.Tabs.Count(), 1);
    EXPECT_EQ(rig.Core->DB.Current->FileName, rig.File("project.alp"));
    // A further page's dialogs add "alg", and are preset with the page.
    rig.Core->Controller.NewProject();
    rig.Window.Answers.push_back(rig.File("second"));
    rig.Core->Controller.Save();
    EXPECT_EQ(rig.Window.Dialogs.back().Dialog, TFileDialog::SaveDialog);
    EXPECT_TRUE(std::filesystem::exists(rig.File("second.alg")));
    rig.Core->Controller.Open();
    EXPECT_EQ(rig.Window.Dialogs.back().Dialog, TFileDialog::OpenDialog);
    EXPECT_EQ(rig.Window.Dialogs.back().Preset, rig.File("second.alg"));
}

TEST(FileDialogs, OpeningTheProjectShowsItsNameInTheCaption)
{
    TShellRig rig(true);
    rig.Open(rig.Page("name.alp", OneChainPage));
    EXPECT_EQ(rig.Window.Caption, "Varkoda for AVR - name.alp");
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("name"));
    EXPECT_EQ(rig.Core->DB.Compiled, 0);
}

TEST(FileDialogs, SaveAsCancelledChangesNothing)
{
    TShellRig rig(true);
    rig.Open(rig.Page("name.alp", OneChainPage));
    rig.Core->Controller.SaveAs();
    EXPECT_EQ(rig.Core->DB.Current->FileName, rig.File("name.alp"));
    rig.Window.Answers.push_back(rig.File("other.alp"));
    rig.Core->Controller.SaveAs();
    EXPECT_EQ(rig.Core->DB.Current->FileName, rig.File("other.alp"));
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("other"));
    EXPECT_TRUE(std::filesystem::exists(rig.File("other.alp")));
}

} // namespace
