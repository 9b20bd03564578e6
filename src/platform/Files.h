#pragma once
// Whole-file reads and atomic writes. File names are held in the file
// system's own encoding (UTF-8); FileNameText converts one for a message.
// A name with a zero byte in it names no file: reads and writes refuse it
// (EInOutError) rather than reach the file named by its part before that
// byte.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Reads the whole of a plain file; EInOutError when it cannot be opened or
// read, is no plain file (a FIFO, a device, a folder: refused at once,
// never waited for), or holds more than limit bytes (refused before
// anything is read).
std::vector<std::uint8_t> ReadFileBytes(
    const std::string& path, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// Writes a temporary file in the target's folder and renames it over the
// target, so that the old file stays whole when anything fails. Throws
// EInOutError and leaves no temporary file behind.
void WriteFileAtomic(const std::string& path, std::string_view bytes);

// Path helpers that accept both "/" and "\" as separators.
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileExt(const std::string& path); // with its dot, or empty
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// A name that a project holds (a "Load:" file, a page brought in by
// "Compile:"), Windows-1251 as the project writes it, with "/" or "\" as
// separators, resolved against folder (the current folder when empty): the
// path as written when it exists, else the first path whose components
// equal the written ones with letter case ignored (Latin and Cyrillic), so
// that projects made on Windows open; the path as written when none does.
std::string ResolveProjectFile(const std::string& folder, std::string_view name);

// A file opened for reading bytes, closed with the object.
class TReadFile {
public:
    TReadFile() = default;
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // False when the file cannot be opened, is no plain file (refused at
    // once, as ReadFileBytes does), or cannot be sized.
    bool Open(const std::string& path);
    std::uint64_t Size() const { return Bytes; }
    // Exactly n bytes from the current position; false on a read error or
    // when the file ends first.
    bool Read(std::uint8_t* buffer, std::size_t n);

private:
    int Fd = -1;
    std::uint64_t Bytes = 0;
};

// A file name as Windows-1251 text, for messages.
std::string FileNameText(const std::string& path);

bool SameTextAscii(std::string_view a, std::string_view b);
