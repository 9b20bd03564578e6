#pragma once
// Whole-file reads and atomic writes. File names are held in the file
// system's own encoding (UTF-8); FileNameText converts one for a message.
// A name with a zero byte in it names no file: reads and writes refuse it
// (EInOutError) rather than reach the file named by its part before that
// byte.

#include "platform/SysUtils.h"
#include "platform/SystemErrorText.h"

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

// A file could not be written: which file, and the system's error number
// (errno) that says why.
class EWriteError : public EInOutError {
public:
    EWriteError(std::string message, std::string path, int error)
        : EInOutError(std::move(message), error), Path(std::move(path)), Error(error)
    {
    }
    std::string Path;
    int Error;
};

// Writes a temporary file in the target's folder and renames it over the
// target, so that the old file stays whole when anything fails. Throws
// EWriteError and leaves no temporary file behind. First it removes the
// temporaries of the same target that earlier writes left when they were
// killed (RemoveStaleTemporaries).
void WriteFileAtomic(const std::string& path, std::string_view bytes);

// The temporaries of path that no write is using any more: files beside it
// named as WriteFileAtomic names its temporaries for that very target
// (".<name>.~tmp" and six letters or digits) and not held by a write in
// progress (each write holds a lock on its temporary until it has renamed
// it). No other file is touched.
void RemoveStaleTemporaries(const std::string& path);

// Called by WriteFileAtomic with its temporary's name once the bytes are
// in it and before it takes the target's place: tests stop or kill a save
// there. Unset in the program.
extern void (*AtomicWriteHook)(const std::string& temporary);

// What a file held when this program last read or wrote it, so that a
// later write can tell whether someone else has changed it since.
struct TFileStamp {
    enum class TKind { None, Absent, Bytes };
    TKind Kind = TKind::None; // None: no stamp taken
    std::string Path;         // the file it was taken of
    std::uint64_t Size = 0;
    std::size_t Hash = 0;

    // The file held these bytes.
    static TFileStamp Of(const std::string& path, std::string_view bytes);
    // The file did not exist.
    static TFileStamp Absent(const std::string& path);
};

// True when the file at path is not what the stamp, taken of that same
// path, says: other bytes, or a file where there was none, or one that can
// no longer be read. False without a stamp of path (a name just chosen,
// whose dialog has asked), when the file is gone or can not be looked at,
// and when no plain file stands there (nothing there to lose).
bool ChangedSince(const TFileStamp& stamp, const std::string& path);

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
