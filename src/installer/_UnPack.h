#pragma once
// The installer's archive "data.z": a short header and a stream of commands
// that rebuild a folder tree with its files, stored without compression.
//
//   version        int32 little-endian, 1
//   title          text ending with one zero byte
//   folder name    text ending with one zero byte
//   required size  int32 (signed), bytes needed on the target
//   commands       to the end of the file:
//     0 name       enter the folder (made when missing)
//     1            go up one folder
//     2 name n data write the file of n bytes, replacing an existing one
//
// The format keeps no file mode. Packer and unpacker agree that a file
// whose content starts as a program does (an ELF header or "#!") is a
// program and is made executable; the one without an extension in its name
// is the installed program file (ExeFileName).
//
// Everything in an archive comes from outside: names are confined to the
// destination (no empty names, ".", "..", separators, drive prefixes, no
// going up above it), links found there are not followed, and every length
// is checked against the end of the archive before anything is written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

class IUserServices;

// The unpacking failed: a bad command, a damaged archive or a file or
// folder that could not be written. The text says which.
class EUnPackError : public Exception {
public:
    using Exception::Exception;
};

namespace ArchiveFormat {
inline constexpr std::int32_t Version = 1;
inline constexpr std::uint8_t EnterFolder = 0;
inline constexpr std::uint8_t GoUp = 1;
inline constexpr std::uint8_t WriteFile = 2;
} // namespace ArchiveFormat

// Why a name cannot stand in an archive; empty when it can.
std::string ArchiveNameFault(std::string_view name);
// Whether content is that of a program (made executable when unpacked).
bool IsProgramContent(std::string_view content);
// Whether a program file with this name is the installed program file.
bool IsProgramFileName(std::string_view name);

class TUnPack {
public:
    explicit TUnPack(IUserServices& ui) : UI(ui) {}

    // Clears ExeFileName and RootDir, reads the whole file and its header.
    // False, after its error box, when the file cannot be read, its version
    // is not 1 or its header is incomplete.
    bool Open(const std::string& name);
    // Runs every command into DestDir, then frees the buffer; nothing when
    // no archive is open. The archive is checked whole before the first
    // folder is made, so a damaged one writes nothing. EUnPackError on any
    // failure; what was written before a write failure stays.
    void UnPack();

    std::string FileName;
    std::vector<std::uint8_t> Buffer;
    std::size_t Size = 0;
    std::size_t Position = 0;
    std::string Title;
    std::string FolderName;
    std::int32_t RequiredSize = 0;
    std::string DestDir;
    std::string RootDir;
    std::string ExeFileName;
    std::function<void()> OnProgress;
    std::size_t ProgressStep = 0;
    std::size_t ProgressLimit = 0;

    // What the last unpacking made, in order: the folders it created (not
    // those that were there) and every file it wrote, as full paths.
    struct TWritten {
        bool Folder;
        std::string Path;
    };
    std::vector<TWritten> Written;

private:
    // Runs the commands from the position; writes only when write is set.
    void Run(bool write);
    [[noreturn]] void Damaged(const std::string& what) const;

    IUserServices& UI;
};
