#pragma once
// Setup's logic without its window: the three pages (language, destination
// folder, progress) with their texts in English and Russian, the default
// folder, the free space, the installation (unpacking below the chosen
// folder, the three menu entries, the first settings) and the record of
// what it made, which the uninstaller removes again. The window
// (installer/qt/_SetupForm) shows View and forwards its buttons here.
//
// Texts are Windows-1251, file names in the file system's encoding.

#include "installer/InstalledList.h"
#include "installer/_UnPack.h"
#include "product/InstallerTexts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ISettings;
class IUserServices;

struct TSetupTexts {
    std::string Caption, RequiredPrefix, FreePrefix, LanguageGroup, LanguageLabel, Back, Exit, Start, Next, Browse,
        ProgressGroup, DestinationGroup, SuccessFirst, SuccessSecond, StartMenuItemPrefix, CancelQuestion, NoSpace;
};
// 0 English, 1 Russian.
const TSetupTexts& SetupTexts(int language);

// The maker's home page for the language.
const char* HomePage(int language);

// What Setup asks of the machine it runs on; tests stand in for it.
struct TSetupPlatform {
    std::string Home;     // the user's home folder
    std::string DataHome; // the XDG data folder ($XDG_DATA_HOME, else ~/.local/share)
    bool Root = false;    // run by the superuser
    // The settings file the environment reads (recorded when Setup makes it).
    std::string SettingsFile;
    std::function<bool(const std::string&)> IsFolder;
    // Free bytes for a new file below the folder; -1 when unknown.
    std::function<std::int64_t(const std::string&)> FreeBytes;

    // This machine: the environment, the effective user, the file system.
    static TSetupPlatform System(const std::string& settingsFile);
};

// Free bytes on the file system that holds the folder, or the nearest
// folder above it that exists; -1 when none can be asked.
std::int64_t FileSystemFreeBytes(const std::string& folder);

// What the window shows.
struct TSetupView {
    std::string Caption, RequiredLabel, FreeLabel, FolderLabel, GroupCaption, LanguageGroupCaption, LanguageLabel,
        BackCaption, StartCaption, ExitCaption, BrowseCaption;
    bool LanguageGroupVisible = true, GroupVisible = false, BackVisible = false, StartVisible = true,
         ExitVisible = true, FolderVisible = true, BrowseVisible = true, ProgressVisible = false,
         StartEnabled = true;
    int LanguageIndex = 0;
    int Progress = 0;
};

inline constexpr int SetupProgressMax = 27;

class TSetup {
public:
    TSetup(IUserServices& ui, ISettings& settings, TSetupPlatform platform);

    // Opens the archive (a name relative to the current folder) and shows
    // the first page; false, after the archive's box, when the installer
    // is to end.
    bool Start(const std::string& archiveName = "data.z");

    void SetTexts();
    void ShowPage();
    void ShowFreeSpace();
    void ChooseDefaultFolder();
    // A folder the user picked in the folder dialog; one whose name holds
    // a control character is refused with an error box (it could not
    // stand in the installation's list).
    void ChooseFolder(std::string folder);

    // Next page; from the destination page the installation runs. True
    // when the window is to close (after the installation).
    bool StartButtonClick();
    void BackButtonClick();
    void LanguageComboBoxChange(int index);
    // Asks; true when the window is to close.
    bool ExitButtonClick();
    // True when the installation finished and its box was shown; false
    // after the error box of the step that failed (nothing after it done).
    // A damaged archive is found before anything is made; after a later
    // failure what this installation made anew is removed again.
    bool Install();

    TUnPack Archive;
    std::string FolderName;
    int Page = 0;
    int Language = 0;
    std::string BaseDir;      // ends with "/"
    std::string DestDir;      // the product folder, then the program's folder
    std::string ProgramsDir;  // the desktop's applications folder
    std::string StartMenuDir; // the folder of the menu entries; empty when none were made
    std::string StartMenuItem;
    TSetupView View;
    // Called when View changed during the installation (the progress).
    std::function<void()> OnViewChange;

private:
    // One thing the installation made; Made when it may be removed again
    // after a failure (a folder made or a file new here, not one replaced).
    struct TRecorded {
        TInstalledEntry Entry;
        bool Made;
    };

    void Advance();
    std::string Text(TInstallerText text, std::initializer_list<std::string_view> arguments = {}) const;
    // Makes the folder and those above it that are missing; each made is
    // recorded, and so is each there already from own (the product's own
    // folder on the way) down. False when it cannot be made.
    bool MakeFolders(const std::string& folder, const std::string& own);
    void MakeShortcuts();
    // A menu entry for the program file, a file or a web address.
    void CreateLNK(const std::string& description, const std::string& target, const std::string& linkName);
    void Record(char kind, const std::string& path, bool made);
    void WriteInstalledList();
    void WriteSettings();
    // Removes what this installation made anew, the newest first.
    void Undo();

    IUserServices& UI;
    ISettings& Settings;
    TSetupPlatform Platform;
    const TSetupTexts* Texts = nullptr;
    std::vector<TRecorded> Installed;
};
