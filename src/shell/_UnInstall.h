#pragma once
// The uninstall command: asks for confirmation, then about the modified
// pages, records the version being uninstalled (the uninstaller runs only
// after this mark) and starts the uninstaller from a copy in a private
// temporary folder, so that the program folder it removes holds no
// running program. The uninstaller is given this program's process id and
// removes nothing before this program has ended. The copy removes itself
// and its folder when it ends.

#include <functional>
#include <string>
#include <vector>

class ISettings;
class IUserServices;

struct TUnInstallParts {
    IUserServices& UI;
    ISettings& CurrentUser;
    // Starts a program with its arguments; the outcome is not checked.
    std::function<void(const std::string&, const std::vector<std::string>&)> StartProgram;
    // Asks about the modified pages; false when the user cancels. None
    // when there are no pages (the uninstall-only run).
    std::function<bool()> QueryModifiedPages = nullptr;
    // The language of the question: 'E' or 'R'.
    char Language = 'E';
};

// The uninstaller in the program's folder, and its copy's name.
inline constexpr const char* UninstallerFile = "UninstallQZ.dcx";
inline constexpr const char* UninstallerCopy = "UninstallQZ.exe";
// The private folder of the copy: the system's temporary folder + this
// prefix + six characters mkdtemp chooses.
inline constexpr const char* UninstallerFolderPrefix = "Varkoda-uninstall-";
inline constexpr const char* VersionsKey = "Software\\Varkoda\\Versions\\";

// True when the user confirmed (uninstalling is then set), false when the
// user declined or cancelled at a modified page (nothing is done then). A
// setting that can not be written ends the command with
// ERegistryException, uninstalling already set.
bool UnInstall(const TUnInstallParts& parts, bool& uninstalling);
