#include "installer/InstalledList.h"

#include "installer/_UnPack.h"

#include <algorithm>
#include <charconv>

#include <sys/stat.h>

namespace {

// The lines of a text; the last one only when something follows the last
// line break.
template <typename F>
bool EachLine(std::string_view bytes, F line)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view l = bytes.substr(0, end);
        if (!line(l))
            return false;
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return true;
}

bool Number(std::string_view& text, std::int64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

} // namespace

bool ListablePath(std::string_view path)
{
    return path.starts_with('/') &&
           std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string PathBelow(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size() + 1 || !path.starts_with(folder) || path[folder.size()] != '/')
        return {};
    const std::string rest = path.substr(folder.size() + 1);
    for (std::size_t start = 0;;) {
        const std::size_t end = rest.find('/', start);
        if (!ArchiveNameFault(std::string_view(rest).substr(start, end - start)).empty())
            return {};
        if (end == std::string::npos)
            return rest;
        start = end + 1;
    }
}

namespace {

bool Above(const std::string& folder, const std::string& path)
{
    if (path.empty())
        return false;
    for (std::string p = ParentFolder(path);; p = ParentFolder(p)) {
        if (p == folder)
            return true;
        if (p.size() <= 1)
            return false;
    }
}

} // namespace

bool MayBeListed(const TInstalledEntry& e, const TInstallationPlaces& places)
{
    if (!ListablePath(e.Path))
        return false;
    switch (e.Kind) {
    case 'F': {
        if (!PathBelow(e.Path, places.ProductFolder).empty())
            return true;
        const std::string name = PathBelow(e.Path, places.MenuFolder);
        return !name.empty() && name.find('/') == std::string::npos;
    }
    case 'D':
        return e.Path == places.ProductFolder || !PathBelow(e.Path, places.ProductFolder).empty() ||
               (!places.MenuFolder.empty() && e.Path == places.MenuFolder) || Above(e.Path, places.ProductFolder) ||
               Above(e.Path, places.MenuFolder) || Above(e.Path, places.SettingsFile);
    case 'S': return !places.SettingsFile.empty() && e.Path == places.SettingsFile;
    default: return false;
    }
}

bool ParseInstalledList(std::string_view bytes, std::vector<TInstalledEntry>& entries)
{
    return EachLine(bytes, [&](std::string_view line) {
        if (line.empty())
            return true;
        if (line.size() < 3 || line[1] != ' ' || (line[0] != 'F' && line[0] != 'D' && line[0] != 'S') ||
            !ListablePath(line.substr(2)))
            return false;
        entries.push_back({line[0], std::string(line.substr(2))});
        return true;
    });
}

std::string InstalledListText(const std::vector<TInstalledEntry>& entries)
{
    std::string text;
    for (const TInstalledEntry& e : entries) {
        text += e.Kind;
        text += ' ';
        text += e.Path;
        text += '\n';
    }
    return text;
}

std::vector<TCheckedFile> ParseCheckFile(std::string_view bytes)
{
    std::vector<TCheckedFile> files;
    EachLine(bytes, [&](std::string_view line) {
        TCheckedFile f;
        if (Number(line, f.State.Size) && line.starts_with(' ') && (line.remove_prefix(1), Number(line, f.State.Seconds)) &&
            line.starts_with('.') && (line.remove_prefix(1), Number(line, f.State.Nanoseconds)) && line.starts_with(' ') &&
            ListablePath(line.substr(1))) {
            f.Path = std::string(line.substr(1));
            files.push_back(std::move(f));
        }
        return true;
    });
    return files;
}

std::string CheckFileText(const std::vector<TCheckedFile>& files)
{
    std::string text;
    for (const TCheckedFile& f : files) {
        std::string nanoseconds = std::to_string(f.State.Nanoseconds);
        if (nanoseconds.size() < 9)
            nanoseconds.insert(0, 9 - nanoseconds.size(), '0');
        text += std::to_string(f.State.Size) + ' ' + std::to_string(f.State.Seconds) + '.' + nanoseconds + ' ' +
                f.Path + '\n';
    }
    return text;
}

bool PlainFileState(const std::string& path, TFileState& state)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state = {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return true;
}
