#pragma once
// Setup on a private home folder, for the tests of the installation and of
// the uninstaller: a small archive like the one the build makes, the
// platform's questions answered from the folder, settings in memory.

#include "installer/_Pack.h"
#include "installer/_Product.h"
#include "installer/_Setup.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingUserServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

inline const std::string Elf = std::string("\x7f" "ELF\2\1\1", 7);

// An archive like the one the build makes, small; extra adds to its root
// folder.
inline std::string SmallArchive(std::int32_t required = -1, const std::function<void(TPack&)>& extra = nullptr)
{
    TPack pack(ProductTitle, ProductFolderName);
    pack.Enter(ProductRootFolder);
    pack.File("Trelmix", Elf + "environment");
    pack.File("UninstallQZ.dcx", Elf + "uninstaller");
    pack.File(ProductIconFile, "png");
    if (extra)
        extra(pack);
    pack.Enter("help");
    pack.Enter("en");
    pack.File("index.md", "# Help");
    pack.Up();
    pack.Enter("ru");
    pack.File("index.md", "# Help ru");
    pack.Up();
    pack.Up();
    pack.Enter("examples");
    pack.Enter("Blink");
    pack.File("Blink.alp", "page");
    if (required >= 0 || required < -1) {
        pack.HasRequiredSize = true;
        pack.RequiredSize = required;
    }
    return pack.Bytes();
}

inline std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// A setup on a private home folder, its archive written there.
struct TSetupRig {
    explicit TSetupRig(const std::string& archive = SmallArchive())
    {
        std::filesystem::create_directories(Home.File("home"));
        WriteArchive(archive);
        Platform.Home = Home.File("home");
        Platform.DataHome = Home.File("home/.local/share");
        Platform.SettingsFile = Home.File("home/.config/Varkoda/CurrentUser.ini");
        Platform.IsFolder = [](const std::string& f) { return std::filesystem::is_directory(f); };
        Platform.FreeBytes = [this](const std::string&) { return Free; };
    }
    void WriteArchive(const std::string& archive) const
    {
        std::ofstream(Home.File("data.z"), std::ios::binary | std::ios::trunc) << archive;
    }
    TSetup& Make()
    {
        Setup = std::make_unique<TSetup>(UI, Settings, Platform);
        return *Setup;
    }
    TSetup& Started()
    {
        Make();
        EXPECT_TRUE(Setup->Start(Home.File("data.z")));
        return *Setup;
    }
    // Through both pages into the default folder (or base, when given);
    // true when the installation finished.
    bool Install(int language = 0, const std::string& base = "")
    {
        TSetup& s = Started();
        s.LanguageComboBoxChange(language);
        if (!base.empty())
            s.ChooseFolder(base);
        s.StartButtonClick();
        s.StartButtonClick();
        return !UI.Boxes.empty() && UI.Boxes.back().Type == TMsgDlgType::mtInformation;
    }
    // The environment's uninstall command has asked and recorded its mark.
    void Mark() { Settings.WriteString("Software\\Varkoda\\Versions\\", "Uninstall", "V32"); }
    std::string Program() const { return Platform.Home + "/.local/opt/Varkoda/AVR"; }

    TTempDir Home;
    TSetupPlatform Platform;
    std::int64_t Free = 1'000'000'000;
    TRecordingUserServices UI;
    TMemorySettings Settings;
    std::unique_ptr<TSetup> Setup;
};
