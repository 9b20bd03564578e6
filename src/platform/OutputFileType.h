#pragma once
// The type of output file that the compiler writes, a setting of the whole
// environment: "Software\Varkoda\General\", value "Type of output file",
// an integer. 0 binary, 1 Intel HEX, 2 general (text lines of address and
// value). The environment options dialog sets it; the compiler's writers
// read it each time they write.

#include "platform/Settings.h"

#include <cstdint>

inline constexpr const char* GeneralSettingsKey = "Software\\Varkoda\\General\\";
inline constexpr const char* OutputFileTypeValue = "Type of output file";

inline constexpr std::int32_t OutputFileTypeCount = 3;

// The stored type. A missing key or value, a value that is no integer, and
// an integer other than 0, 1 and 2 all read as binary (0).
std::int32_t ReadOutputFileType(const ISettings& settings);

// Stores the type, creating the key when missing; a type other than 0, 1
// and 2 is stored as binary (0). ERegistryException when the store cannot
// be written.
void WriteOutputFileType(ISettings& settings, std::int32_t type);
