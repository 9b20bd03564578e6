#pragma once
// The uninstall command: asks for confirmation, records the version being
// uninstalled, starts the uninstaller from a copy in the temporary folder
// and has that copy deleted at the system's next start.

#include <functional>
#include <string>

class ISettings;
class IUserServices;

struct TUnInstallParts {
    IUserServices& UI;
    ISettings& CurrentUser;
    ISettings& LocalMachine;
    // Starts a program; the outcome is not checked.
    std::function<void(const std::string&)> StartProgram;
};

// The uninstaller in the program's folder, and its copy's name.
inline constexpr const char* UninstallerFile = "UninstallQZ.dcx";
inline constexpr const char* UninstallerCopy = "UninstallQZ.exe";
inline constexpr const char* VersionsKey = "Software\\Varkoda\\Versions\\";
inline constexpr const char* RunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// True when the user confirmed (uninstalling is then set), false when the
// user declined. A setting that can not be written ends the command with
// ERegistryException, uninstalling already set.
bool UnInstall(const TUnInstallParts& parts, bool& uninstalling);
