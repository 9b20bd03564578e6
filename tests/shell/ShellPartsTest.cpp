// The main window's bounds on the screen, its settings, the shortcut
// texts and the uninstall command.
#include "platform/MemorySettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/_AlgorithmTools.h"
#include "shell/_UnInstall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct TClampCase {
    TWindowBounds In, Out;
};

class WindowClamp : public ::testing::TestWithParam<TClampCase> {};

TEST_P(WindowClamp, IntoTheScreen)
{
    EXPECT_EQ(ClampToScreen(GetParam().In, 1280, 1024), GetParam().Out);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowClamp,
    ::testing::Values(TClampCase{{100, 100, 800, 600}, {100, 100, 800, 600}},
        TClampCase{{-20, -5, 800, 600}, {0, 0, 800, 600}}, TClampCase{{900, 800, 800, 600}, {480, 424, 800, 600}},
        TClampCase{{50, 60, 2000, 1500}, {0, 0, 1280, 1024}}, TClampCase{{1300, 1100, 100, 100}, {1180, 924, 100, 100}}),
    [](const ::testing::TestParamInfo<TClampCase>& i) { return "Case" + std::to_string(i.index); });

TEST(WindowBounds, DefaultThreeQuartersCentred)
{
    EXPECT_EQ(DefaultBounds(1280, 1024), (TWindowBounds{160, 128, 960, 768}));
    EXPECT_EQ(DefaultBounds(1366, 768), (TWindowBounds{170, 96, 1025, 576})) << "rounded, halves truncated";
}

TEST(ShellSettings, MissingValuesAndValuesOfAnotherType)
{
    TMemorySettings settings;
    EXPECT_EQ(ReadShellSettings(settings).AutoLoad, "");
    EXPECT_FALSE(settings.KeyExists(GeneralKey)) << "reading creates nothing";
    settings.WriteInteger(GeneralKey, "Language", 82);
    settings.WriteString(GeneralKey, "autoload", "/p/Project.alp");
    const TShellSettings s = ReadShellSettings(settings);
    EXPECT_EQ(s.Language, "") << "an integer is no language";
    EXPECT_EQ(s.AutoLoad, "/p/Project.alp") << "names match ignoring case";
    EXPECT_TRUE(WriteShellSettings(settings, "/q/Other.alp", 'R'));
    EXPECT_EQ(settings.ReadString(GeneralKey, "Language"), "R");
    EXPECT_EQ(settings.StoredName(GeneralKey, "AutoLoad"), "autoload");
    settings.FailWrites = true;
    EXPECT_FALSE(WriteShellSettings(settings, "", 'E'));
}

TEST(Shortcuts, AsTheMenusShowThem)
{
    EXPECT_EQ(ShortcutText(VK_F1 + 8, ssCtrl), "Ctrl+F9");
    EXPECT_EQ(ShortcutText(VK_F1 + 8, ssShift | ssCtrl), "Shift+Ctrl+F9");
    EXPECT_EQ(ShortcutText(VK_BACK, ssAlt), "Alt+BkSp");
    EXPECT_EQ(ShortcutText('J', ssCtrl | ssAlt), "Ctrl+Alt+J");
    EXPECT_EQ(ShortcutText(VK_DELETE, ssCtrl), "Ctrl+Del");
    EXPECT_EQ(ShortcutText(0, 0), "");
}

// ---------------------------------------------------------------- uninstall

class Uninstall : public ::testing::Test {
protected:
    Uninstall() { SetProgramFolderForTests(Program.Path()); }
    ~Uninstall() override
    {
        SetProgramFolderForTests("");
        std::filesystem::remove(Copy());
    }
    static std::string Copy() { return (std::filesystem::temp_directory_path() / UninstallerCopy).string(); }
    bool Run()
    {
        return UnInstall({UI, CurrentUser, LocalMachine, [this](const std::string& p) { Started.push_back(p); }},
            Uninstalling);
    }
    TTempDir Program;
    TRecordingUserServices UI;
    TMemorySettings CurrentUser, LocalMachine;
    std::vector<std::string> Started;
    bool Uninstalling = false;
};

TEST_F(Uninstall, NoChangesNothing)
{
    std::ofstream(Program.File(UninstallerFile)) << "uninstaller";
    UI.Answers = {TModalResult::mrNo};
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Uninstalling);
    ASSERT_EQ(UI.Boxes.size(), 1u);
    EXPECT_EQ(UI.Boxes[0].Text, "Do you want to uninstall Varkoda?");
    EXPECT_EQ(UI.Boxes[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_FALSE(CurrentUser.KeyExists(VersionsKey));
    EXPECT_FALSE(std::filesystem::exists(Copy()));
    EXPECT_TRUE(Started.empty());
}

TEST_F(Uninstall, YesRecordsTheVersionAndStartsTheCopy)
{
    std::ofstream(Program.File(UninstallerFile)) << "uninstaller";
    LocalMachine.CreateKey(RunOnceKey);
    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Uninstalling);
    EXPECT_EQ(CurrentUser.ReadString(VersionsKey, "Uninstall"), "V32");
    EXPECT_EQ(ReadTextFile(Copy()), "uninstaller");
    EXPECT_EQ(Started, std::vector<std::string>{Copy()});
    EXPECT_NE(LocalMachine.ReadString(RunOnceKey, "Delete Me!").find(Copy()), std::string::npos);
}

TEST_F(Uninstall, AnOlderCopyIsNotReplacedAndWithoutTheUninstallerNothingStarts)
{
    std::ofstream(Copy()) << "older";
    std::ofstream(Program.File(UninstallerFile)) << "uninstaller";
    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run());
    EXPECT_EQ(ReadTextFile(Copy()), "older");
    EXPECT_EQ(Started.size(), 1u);
    EXPECT_FALSE(LocalMachine.ValueExists(RunOnceKey, "Delete Me!")) << "no run-once key: nothing recorded";
    std::filesystem::remove(Copy());
    std::filesystem::remove(Program.File(UninstallerFile));
    Started.clear();
    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Started.empty());
    EXPECT_FALSE(std::filesystem::exists(Copy()));
}

} // namespace
