// Setup's window offscreen in both languages: each page as the user sees
// it (pictures kept), Browse, the progress page during the installation.
#include "installer/qt/_SetupForm.h"

#include "installer/_Pack.h"
#include "installer/_Product.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingUserServices.h"
#include "support/TempDir.h"
#include "support/qt/QtTestApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct TWindowCase {
    const char* Name;
    int Language;
    const char *Caption, *Next, *Start, *Destination, *Progress;
};
void PrintTo(const TWindowCase& c, std::ostream* os) { *os << c.Name; }

const TWindowCase WindowCases[] = {
    {"English", 0, "Setup", "Next >>", "Start", "Destination folder", "Progress"},
    {"Russian", 1, "Установка", "Далее >>", "Старт", "Папка размещения", "Процесс"},
};

struct TWindowRig : TQtApp {
    TWindowRig()
    {
        TPack pack(ProductTitle, ProductFolderName);
        pack.Enter(ProductRootFolder);
        pack.File("Trelmix", std::string("\x7f" "ELF", 4));
        pack.File("big", std::string(200000, 'x'));
        std::ofstream(Home.File("data.z"), std::ios::binary) << pack.Bytes();
        Platform = TSetupPlatform::System("");
        Platform.Home = Home.File("home");
        Platform.DataHome = Home.File("home/.local/share");
        Platform.Root = false;
        Form = std::make_unique<TSetupForm>(UI, Settings, Platform);
        Form->resize(900, 600);
    }
    TTempDir Home;
    TRecordingUserServices UI;
    TMemorySettings Settings;
    TSetupPlatform Platform;
    std::unique_ptr<TSetupForm> Form;
};

class SetupWindow : public ::testing::TestWithParam<TWindowCase> {};

TEST_P(SetupWindow, PagesAsShown)
{
    const TWindowCase& c = GetParam();
    TWindowRig rig;
    TSetupForm& f = *rig.Form;
    ASSERT_TRUE(f.Setup.Start(rig.Home.File("data.z")));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.LanguageComboBox->setCurrentIndex(c.Language);
    f.LanguageComboBoxChange(c.Language);

    EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(f.StartButton->text(), QString::fromUtf8(c.Next));
    EXPECT_TRUE(f.LanguageGroupBox->isVisible());
    EXPECT_FALSE(f.GroupBox->isVisible());
    EXPECT_FALSE(f.BackButton->isVisible());
    EXPECT_EQ(f.Panel->geometry().center(), f.rect().center()) << "the panel is centred";
    EXPECT_TRUE(KeepPicture(f, QStringLiteral("Setup_%1_Language.png").arg(c.Name)));

    f.StartButton->click();
    EXPECT_EQ(f.StartButton->text(), QString::fromUtf8(c.Start));
    EXPECT_EQ(f.GroupBox->title(), QString::fromUtf8(c.Destination));
    EXPECT_TRUE(f.GroupBox->isVisible() && f.BackButton->isVisible() && f.BrowseButton->isVisible());
    EXPECT_FALSE(f.LanguageGroupBox->isVisible());
    EXPECT_EQ(f.FolderLabel->text().toStdString(), rig.Platform.Home + "/.local/opt/Varkoda");
    EXPECT_TRUE(KeepPicture(f, QStringLiteral("Setup_%1_Folder.png").arg(c.Name)));

    // Browse: the folder the dialog gives.
    const std::string chosen = rig.Home.File("tools");
    std::filesystem::create_directory(chosen);
    f.ChooseFolderDialog = [&] { return QString::fromStdString(chosen); };
    f.BrowseButton->click();
    EXPECT_EQ(f.FolderLabel->text().toStdString(), chosen + "/Varkoda");
    f.ChooseFolderDialog = [] { return QString(); };
    f.BrowseButton->click();
    EXPECT_EQ(f.FolderLabel->text().toStdString(), chosen + "/Varkoda") << "a cancelled dialog changes nothing";

    // Back keeps the language; Start again, then the installation with
    // its progress page.
    f.BackButton->click();
    EXPECT_TRUE(f.LanguageGroupBox->isVisible());
    EXPECT_EQ(f.LanguageComboBox->currentIndex(), c.Language);
    f.StartButton->click();
    bool pictured = false;
    const auto refresh = f.Setup.OnViewChange;
    f.Setup.OnViewChange = [&] {
        refresh();
        if (pictured || f.ProgressBar->value() == 0)
            return;
        pictured = true;
        EXPECT_TRUE(f.ProgressBar->isVisible());
        EXPECT_EQ(f.GroupBox->title(), QString::fromUtf8(c.Progress));
        EXPECT_FALSE(f.StartButton->isVisible() || f.ExitButton->isVisible() || f.BackButton->isVisible() ||
                     f.BrowseButton->isVisible() || f.FolderLabel->isVisible());
        EXPECT_EQ(f.ProgressBar->maximum(), 27);
        EXPECT_TRUE(KeepPicture(f, QStringLiteral("Setup_%1_Progress.png").arg(c.Name)));
    };
    f.StartButton->click();
    EXPECT_TRUE(pictured);
    EXPECT_FALSE(f.isVisible()) << "the window closes after the installation";
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(std::filesystem::exists(chosen + "/Varkoda/AVR/Trelmix"));
}

INSTANTIATE_TEST_SUITE_P(Languages, SetupWindow, ::testing::ValuesIn(WindowCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SetupWindow, ExitAsksAndNoKeepsTheWindow)
{
    TWindowRig rig;
    TSetupForm& f = *rig.Form;
    ASSERT_TRUE(f.Setup.Start(rig.Home.File("data.z")));
    f.show();
    rig.UI.Answers = {TModalResult::mrNo, TModalResult::mrYes};
    f.ExitButton->click();
    EXPECT_TRUE(f.isVisible());
    f.ExitButton->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(rig.UI.Boxes.at(0).Text, "Do your want to cancel setup the Varkoda for AVR?");
    EXPECT_FALSE(std::filesystem::exists(rig.Platform.Home));
}

} // namespace
