#pragma once
// The uninstaller's work: removes what Setup recorded in the installed
// program's folder (the files it wrote, the folders it made, the menu
// entries) and the settings Setup wrote, and nothing else: files the user
// added stay, with the folders that hold them. It runs only after the
// environment's uninstall command has recorded its version, and clears
// that mark before it removes anything, so a run that stops half-way
// leaves the environment asking again.

#include <string>

class ISettings;
class IUserServices;

// The settings key of the environment's versions and its uninstall mark.
inline constexpr const char* UninstallMarkKey = "Software\\Varkoda\\Versions\\";
inline constexpr const char* UninstallMarkValue = "Uninstall";

// True when everything recorded was removed; false after an error box.
bool RemoveInstallation(IUserServices& ui, ISettings& settings);

// The installed program's folder as Setup recorded it; empty when none is.
std::string InstalledFolder(const ISettings& settings);

// Whether a process other than this one runs a program file that lies in
// the folder. The environment started the uninstaller and ends after it;
// its settings are written when it ends, so the uninstaller waits for it.
bool ProgramRunsFrom(const std::string& folder);
