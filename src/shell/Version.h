#pragma once
// The environment's version texts, from its major and minor version.

#include <string>

inline constexpr int VersionMajor = 3;
inline constexpr int VersionMinor = 2;

// "3.2": the page files' signature and the About box.
inline const std::string VersionText = std::to_string(VersionMajor) + "." + std::to_string(VersionMinor);
// "V32": what the uninstall command records.
inline const std::string VersionTag = "V" + std::to_string(VersionMajor) + std::to_string(VersionMinor);
