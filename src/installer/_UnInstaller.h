#pragma once
// The uninstaller's work: removes what Setup recorded in the installed
// program's folder (the files it wrote, the folders it made, the menu
// entries) and the settings Setup wrote, and nothing else: files the user
// added stay, with the folders that hold them, and so do files changed
// since Setup wrote them (their size or time differs from the record); the
// closing box names those. It runs only after the environment's uninstall
// command has recorded its version. Every check comes before anything is
// removed (the environment has ended, the list is whole and names nothing
// outside the installation, no link on the way below the product folder),
// and a refusal leaves the mark for another run. The list and the mark go
// last, so a run stopped at any step is finished by the next one (started
// again from the copy the stopped run left in the temporary folder, or by
// the environment's command while it is there), which passes over what is
// gone.

#include <chrono>
#include <string>

#include <sys/types.h>

class ISettings;
class IUserServices;

// The settings key of the environment's versions and its uninstall mark.
inline constexpr const char* UninstallMarkKey = "Software\\Varkoda\\Versions\\";
inline constexpr const char* UninstallMarkValue = "Uninstall";

// How long the uninstaller waits for the environment to end.
inline constexpr std::chrono::seconds EnvironmentWaitLimit{60};

// The installed program's folder as Setup recorded it; empty when none is.
std::string InstalledFolder(const ISettings& settings);
// The language the settings name: 1 for Russian ("R"), else 0.
int InstalledLanguage(const ISettings& settings);

// Whether a process other than this one runs a program file that lies in
// the folder.
bool ProgramRunsFrom(const std::string& folder);

// Waits until the process that started the uninstaller (starter; none when
// 0) has ended and no program runs from the installed folder: the
// environment writes its settings as it ends, so they are read and removed
// only after it. False, after a box that says so, when that does not come
// within the limit; nothing is changed then, the mark included.
bool AwaitEnvironment(IUserServices& ui, const ISettings& settings, pid_t starter, std::chrono::milliseconds limit);

// Removes the installation; settingsFile is the file that holds the
// settings (the list may name it, when Setup made it). True, after the
// box that says the uninstallation is done, when everything was removed
// that is to go; false after an error box.
bool RemoveInstallation(IUserServices& ui, ISettings& settings, const std::string& settingsFile);
