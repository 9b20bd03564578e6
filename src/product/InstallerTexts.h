#pragma once
// Every message the installer's archive, Setup, the uninstaller and the
// environment's uninstall command show, in English and Russian. A language
// is 0 (English) or 1 (Russian), as Setup's language list counts them.

#include "platform/SysUtils.h"

#include <initializer_list>
#include <string>
#include <string_view>

enum class TInstallerText {
    // The archive.
    CanNotOpenFile,     // %1 the archive
    BadVersion,         // %1 the archive
    Damaged,            // %1 the archive, %2 what is wrong (one of the following)
    TitleHasNoEnd,
    FolderNameHasNoEnd,
    RequiredSizeMissing,
    NegativeRequiredSize, // %1 the size
    BadProductFolder,   // %1 what is wrong with the name
    FolderNameNoEnd,
    FileNameNoEnd,
    LengthPastTheEnd,
    NegativeLength,
    UpAboveTheDestination,
    EndsInsideAFolder,
    NoFolder,
    ReservedFileName,   // %1 the name
    BadCommand,         // %1 the command byte in hexadecimal
    // Why a name cannot stand in an archive.
    EmptyName,
    DotName,            // %1 the name
    NameWithASeparator,
    NameWithADrive,
    NameWithAControlCharacter,
    // Files and folders.
    CanNotEnterFolder,  // %1 the folder, %2 why
    CanNotCreateFolder, // %1 the folder, %2 why
    CanNotWriteFile,    // %1 the file, %2 why
    CanNotReadFile,     // %1 the file, %2 why
    CanNotRemoveFile,   // %1 the file, %2 why
    CanNotRemoveFolder, // %1 the folder, %2 why
    LinkNotFollowed,
    // Setup.
    ControlCharacterInFolder, // %1 the folder
    CanNotWriteSettings,      // %1 why
    // The uninstaller.
    NoUninstallMark,
    StillRunning,       // %1 the uninstaller to start again
    NotInstalled,
    DamagedList,        // %1 the list
    OutsideTheInstallation, // %1 the list, %2 the entry
    UninstallCaption,
    UninstallQuestion, // the environment's, before it starts the uninstaller
    UninstallDone,
    ChangedFilesKept,
};

// The text in the language, Windows-1251, each "%N" replaced by the N-th
// argument (Windows-1251 too).
std::string InstallerText(int language, TInstallerText text, std::initializer_list<std::string_view> arguments = {});

// The reason of a failed system call (an errno value) in the language,
// Windows-1251.
std::string InstallerReason(int language, int error);
// The reason of a file error (platform/Files) in the language: its system
// reason, or the text after its last ": " when no system call failed.
std::string InstallerReason(int language, const EInOutError& error);

// A name as a message shows it: its control characters as "\xNN".
std::string PrintableName(std::string_view name);
