// The main window's bounds on the screen, its settings, the shortcut
// texts and the uninstall command.
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/_AlgorithmTools.h"
#include "shell/_UnInstall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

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
        TClampCase{{50, 60, 2000, 1500}, {0, 0, 1280, 1024}}, TClampCase{{1300, 1100, 100, 100}, {1180, 924, 100, 100}},
        // The 32-bit extremes: far edges in 64 bits, a negative size as none.
        TClampCase{{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {0, 0, 1280, 1024}},
        TClampCase{{INT32_MAX - 10, INT32_MAX - 10, 100, 100}, {1180, 924, 100, 100}},
        TClampCase{{INT32_MIN, INT32_MIN, -100, -100}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<TClampCase>& i) { return "Case" + std::to_string(i.index); });

// The main window's frame counts: the whole of it comes into the part of
// the screen left to windows, and the window is what lies inside.
struct TFramedCase {
    const char* Name;
    TWindowBounds In;
    TFrameMargins Frame;
    TWindowBounds Area, Out;
};

class FramedClamp : public ::testing::TestWithParam<TFramedCase> {};

TEST_P(FramedClamp, IntoTheArea)
{
    EXPECT_EQ(ClampFramedIntoArea(GetParam().In, GetParam().Frame, GetParam().Area), GetParam().Out);
}

INSTANTIATE_TEST_SUITE_P(Table, FramedClamp,
    ::testing::Values(TFramedCase{"Inside", {100, 100, 800, 600}, {4, 24, 4, 4}, {0, 0, 1024, 768}, {100, 100, 800, 600}},
        TFramedCase{"AsHighAsTheScreen", {0, 0, 1024, 768}, {4, 24, 4, 4}, {0, 0, 1024, 768}, {0, 0, 1016, 740}},
        TFramedCase{"BottomBelow", {100, 300, 800, 600}, {4, 24, 4, 4}, {0, 0, 1024, 768}, {100, 140, 800, 600}},
        TFramedCase{"RightBeyond", {400, 0, 800, 600}, {4, 24, 4, 4}, {0, 0, 1024, 768}, {216, 0, 800, 600}},
        TFramedCase{"UnderAPanelAtTheTop", {10, 0, 800, 600}, {2, 20, 2, 2}, {0, 30, 1024, 738}, {10, 30, 800, 600}},
        TFramedCase{"AboveAPanelAtTheBottom", {0, 0, 1024, 768}, {0, 0, 0, 0}, {0, 0, 1024, 738}, {0, 0, 1024, 738}},
        TFramedCase{"ASecondScreen", {900, 50, 800, 600}, {4, 24, 4, 4}, {1024, 0, 960, 600}, {1024, 0, 800, 572}},
        TFramedCase{"NegativeMarginsAsNone", {-5, -5, 2000, 2000}, {-4, -24, -4, -4}, {0, 0, 960, 600}, {0, 0, 960, 600}},
        TFramedCase{"Extremes", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
            {0, 0, 1024, 768}, {0, 0, 0, 0}},
        TFramedCase{"ExtremesBelow", {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {4, 24, 4, 4}, {0, 0, 1024, 768},
            {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<TFramedCase>& i) { return i.param.Name; });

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

// The temporary folder is a private one for each test (TMPDIR), so that
// the copies the command makes can be counted.
class Uninstall : public ::testing::Test {
protected:
    Uninstall()
    {
        SetProgramFolderForTests(Program.Path());
        const char* old = std::getenv("TMPDIR");
        OldTemp = old ? old : "";
        ::setenv("TMPDIR", Temp.Path().c_str(), 1);
    }
    ~Uninstall() override
    {
        SetProgramFolderForTests("");
        if (OldTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", OldTemp.c_str(), 1);
    }
    bool Run(std::function<bool()> queryModifiedPages = nullptr, char language = 'E')
    {
        return UnInstall({UI, CurrentUser,
                             [this](const std::string& p, const std::vector<std::string>& arguments) {
                                 Started.push_back(p);
                                 Arguments.push_back(arguments);
                             },
                             std::move(queryModifiedPages), language},
            Uninstalling);
    }
    std::vector<std::filesystem::path> TempEntries() const
    {
        std::vector<std::filesystem::path> entries;
        for (const auto& e : std::filesystem::directory_iterator(Temp.Path()))
            entries.push_back(e.path());
        return entries;
    }
    TTempDir Program, Temp;
    std::string OldTemp;
    TRecordingUserServices UI;
    TMemorySettings CurrentUser;
    std::vector<std::string> Started;
    std::vector<std::vector<std::string>> Arguments;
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
    EXPECT_EQ(UI.Boxes[0].Caption, "Uninstall");
    EXPECT_EQ(UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(UI.Boxes[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_FALSE(CurrentUser.KeyExists(VersionsKey));
    EXPECT_TRUE(TempEntries().empty());
    EXPECT_TRUE(Started.empty());
}

TEST_F(Uninstall, AsksInTheEnvironmentsLanguage)
{
    UI.Answers = {TModalResult::mrNo};
    EXPECT_FALSE(Run(nullptr, 'R'));
    ASSERT_EQ(UI.Boxes.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(UI.Boxes[0].Text), "Вы хотите деинсталлировать Varkoda?");
    EXPECT_EQ(Cp1251ToUtf8(UI.Boxes[0].Caption), "Деинсталляция");
}

TEST_F(Uninstall, YesRecordsTheVersionAndStartsACopyInAPrivateFolder)
{
    std::ofstream(Program.File(UninstallerFile)) << "uninstaller";
    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Uninstalling);
    EXPECT_EQ(CurrentUser.ReadString(VersionsKey, "Uninstall"), "V32");
    const auto entries = TempEntries();
    ASSERT_EQ(entries.size(), 1u);
    const auto folder = entries[0];
    EXPECT_TRUE(folder.filename().string().starts_with(UninstallerFolderPrefix)) << folder;
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all) << "no other user can put anything there";
    const std::string copy = (folder / UninstallerCopy).string();
    EXPECT_EQ(ReadTextFile(copy), "uninstaller");
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::owner_exec,
        std::filesystem::perms::owner_exec);
    EXPECT_EQ(Started, std::vector<std::string>{copy});
    // The uninstaller waits for this program's end.
    EXPECT_EQ(Arguments, std::vector<std::vector<std::string>>{{std::to_string(::getpid())}});

    // A second run makes a folder of its own: no fixed name to plant.
    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run());
    ASSERT_EQ(TempEntries().size(), 2u);
    ASSERT_EQ(Started.size(), 2u);
    EXPECT_NE(Started[0], Started[1]);
}

// The modified pages are asked about after Yes and before anything else:
// Cancel there ends the uninstall with nothing done.
TEST_F(Uninstall, CancelAtAModifiedPageDoesNothing)
{
    std::ofstream(Program.File(UninstallerFile)) << "uninstaller";
    UI.Answers = {TModalResult::mrYes};
    int asked = 0;
    EXPECT_FALSE(Run([&] {
        ++asked;
        EXPECT_EQ(UI.Boxes.size(), 1u) << "after the question";
        return false;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Uninstalling);
    EXPECT_FALSE(CurrentUser.KeyExists(VersionsKey));
    EXPECT_TRUE(TempEntries().empty());
    EXPECT_TRUE(Started.empty());

    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run([&] { return ++asked, true; }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Uninstalling);
    EXPECT_EQ(Started.size(), 1u);

    UI.Answers = {TModalResult::mrNo};
    EXPECT_FALSE(Run([&] { return ++asked, true; }));
    EXPECT_EQ(asked, 2) << "No asks about no page";
}

TEST_F(Uninstall, WithoutTheUninstallerNothingIsCopiedOrStarted)
{
    UI.Answers = {TModalResult::mrYes};
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Uninstalling);
    EXPECT_EQ(CurrentUser.ReadString(VersionsKey, "Uninstall"), "V32");
    EXPECT_TRUE(Started.empty());
    EXPECT_TRUE(TempEntries().empty());
    EXPECT_EQ(UI.Boxes.size(), 1u) << "no message of its own";
}

} // namespace
