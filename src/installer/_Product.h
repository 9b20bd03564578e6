#pragma once
// What the archive installs, named once for the packer, Setup and the
// uninstaller: the title shown by Setup, the product folder (also the
// settings' product key, "Software\Varkoda\"), the archive's root folder
// below it, and the files of the installed tree that Setup and the
// uninstaller refer to.

inline constexpr const char* ProductTitle = "Varkoda for AVR";
inline constexpr const char* ProductFolderName = "Varkoda";
inline constexpr const char* ProductRootFolder = "AVR";
inline constexpr const char* ProductIconFile = "Trelmix.png";
// Beside the installed program: what Setup made, for the uninstaller, and
// the size and time of each file it wrote, so that the uninstaller can
// tell a file changed since.
inline constexpr const char* InstalledListFile = "Uninstall.lst";
inline constexpr const char* InstalledCheckFile = "Uninstall.chk";
