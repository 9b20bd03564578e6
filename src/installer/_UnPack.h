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
//                  (written beside it and renamed over it)
//
// The format keeps no file mode. Packer and unpacker agree that a file
// whose content starts as a program does (an ELF header or "#!") is a
// program and is made executable; the one without an extension in its name
// is the installed program file (ExeFileName).
//
// Everything in an archive comes from outside: names are confined to the
// destination (no empty names, ".", "..", separators, drive prefixes,
// control characters, no going up above it), links found there are not
// followed, and every length is checked against the end of the archive
// before anything is written. The header's folder name follows the rule of
// every name. The commands make at least one folder and close every folder
// they enter, as the packer writes them; an archive that ends inside a
// folder was cut short. No file may take the name of the installation's
// own record (Uninstall.lst and the file of its sizes and times), nor the
// name another is written under before it is renamed into place.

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

// Why a name cannot stand in an archive; empty when it can. The reason in
// the language (0 English, 1 Russian), Windows-1251.
std::string ArchiveNameFault(std::string_view name, int language = 0);
// The same for the name of a file, which may not be one of the
// installation's record either.
std::string ArchiveFileNameFault(std::string_view name, int language = 0);
// The name a file is written under beside its place, before it is renamed
// over it; no archive's file may take such a name either.
std::string TemporaryNameOf(std::string_view name);
// Whether content is that of a program (made executable when unpacked).
bool IsProgramContent(std::string_view content);
// Whether a program file with this name is the installed program file.
bool IsProgramFileName(std::string_view name);

class TUnPack {
public:
    explicit TUnPack(IUserServices& ui) : UI(ui) {}

    // Clears ExeFileName and RootDir, reads the whole file and its header.
    // False, after its error box, when the file cannot be read, its version
    // is not 1, its header is incomplete or its folder name is no plain
    // name.
    bool Open(const std::string& name);
    // Checks every command of the open archive without writing anything:
    // EUnPackError when it is damaged. Nothing when no archive is open.
    void Check();
    // Runs every command into DestDir, then frees the buffer; nothing when
    // no archive is open. The archive is checked whole before the first
    // folder is made, so a damaged one writes nothing. EUnPackError on any
    // failure; what was written before a write failure stays (Written).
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
    // The language of the messages: 0 English, 1 Russian.
    int Language = 0;

    // What the last unpacking made, in order: every folder it entered and
    // every file it wrote, as full paths; New when none of its name was
    // there before (a folder an earlier, stopped run made is the
    // installation's all the same).
    struct TWritten {
        bool Folder;
        std::string Path;
        bool New = true;
    };
    std::vector<TWritten> Written;

private:
    // Runs the commands from the position (from start when checking
    // only); writes only when write is set. The root folder found.
    std::string Run(bool write, std::size_t start);
    [[noreturn]] void Damaged(const std::string& what) const;

    IUserServices& UI;
};
