#pragma once
// Whole-file reads and atomic writes. File names are held in the file
// system's own encoding (UTF-8); FileNameText converts one for a message.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the whole file; EInOutError when it cannot be opened or read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// Writes a temporary file in the target's folder and renames it over the
// target, so that the old file stays whole when anything fails. Throws
// EInOutError and leaves no temporary file behind.
void WriteFileAtomic(const std::string& path, std::string_view bytes);

// Path helpers that accept both "/" and "\" as separators.
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileExt(const std::string& path); // with its dot, or empty
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// A file name as Windows-1251 text, for messages.
std::string FileNameText(const std::string& path);

bool SameTextAscii(std::string_view a, std::string_view b);
