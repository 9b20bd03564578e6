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
// Beside the installed program: what Setup made, for the uninstaller.
inline constexpr const char* InstalledListFile = "Uninstall.lst";
