#pragma once
// The record of an installation, beside the installed program, which
// Setup writes and the uninstaller reads:
//
//   Uninstall.lst  one line for each thing Setup made, in the order made:
//                  "F path" a file, "D path" a folder, "S path" the
//                  settings file;
//   Uninstall.chk  the size and modification time of each file Setup
//                  wrote, as it left them: "size seconds.nanoseconds path".
//
// Paths are absolute and hold no control character (a line break would
// end the line). The list reads as it did before there were sizes and
// times; a list without its check file is one of those.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TInstalledEntry {
    char Kind; // 'F', 'D' or 'S'
    std::string Path;
    bool operator==(const TInstalledEntry&) const = default;
};

struct TFileState {
    std::int64_t Size = 0;
    std::int64_t Seconds = 0;
    std::int64_t Nanoseconds = 0;
    bool operator==(const TFileState&) const = default;
};

struct TCheckedFile {
    std::string Path;
    TFileState State;
};

// The entries of a list. False at the first line that is no entry;
// entries then holds those before it.
bool ParseInstalledList(std::string_view bytes, std::vector<TInstalledEntry>& entries);
std::string InstalledListText(const std::vector<TInstalledEntry>& entries);

// The states of a check file; lines that are none are passed over (a file
// without a state is removed as before there were states).
std::vector<TCheckedFile> ParseCheckFile(std::string_view bytes);
std::string CheckFileText(const std::vector<TCheckedFile>& files);

// Whether a path can stand in the list: absolute, no control character.
bool ListablePath(std::string_view path);

// Where an installation may have made things, and so where the list may
// name them: below the product folder (the installed program's folder's
// parent, which holds everything the archive wrote), the menu entries in
// their folder, the settings file, and the folders above them that Setup
// made because they were missing.
struct TInstallationPlaces {
    std::string ProductFolder;
    std::string MenuFolder; // empty when no menu entries were made
    std::string SettingsFile;
};

// Whether the list may name the entry, by its text: a file or folder below
// the product folder by plain names (no "..", "." or empty component),
// the product folder itself, a menu entry directly in the menu folder,
// the menu folder, a folder above any of these or above the settings file,
// or the settings file. Links on the way are the remover's to refuse.
bool MayBeListed(const TInstalledEntry& entry, const TInstallationPlaces& places);
// The part of a path below the folder ("a/b" of "/f/a/b" below "/f"), its
// components plain names; empty when the path is not below it so.
std::string PathBelow(const std::string& path, const std::string& folder);
// The folder a path lies in, "/" at the top.
std::string ParentFolder(const std::string& path);

// The state of a plain file (the name's own, a link not followed); false
// when there is none or it is no plain file.
bool PlainFileState(const std::string& path, TFileState& state);

// Called before each step of an installation or an uninstallation that
// changes a file, a folder or the settings. A test stops a run there by
// throwing, as a kill at that moment would; the programs leave it empty.
inline std::function<void()> InstallationStepHook;
inline void InstallationStep()
{
    if (InstallationStepHook)
        InstallationStepHook();
}
