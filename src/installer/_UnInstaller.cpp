#include "installer/_UnInstaller.h"

#include "installer/_Product.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/UserServices.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace {

struct TEntry {
    char Kind;
    std::string Path;
};

std::string Failure(const std::string& what, const std::string& path)
{
    return what + " " + FileNameText(path) + ": " + std::strerror(errno);
}

// Removes the key when it holds nothing, then the keys above it likewise.
void DeleteEmptyKeys(ISettings& settings, std::string key)
{
    while (!key.empty()) {
        while (!key.empty() && key.back() == '\\')
            key.pop_back();
        if (key.empty() || !settings.KeyExists(key) || !settings.KeyIsEmpty(key))
            return;
        settings.DeleteKey(key);
        const std::size_t slash = key.rfind('\\');
        key = slash == std::string::npos ? std::string() : key.substr(0, slash);
    }
}

} // namespace

std::string InstalledFolder(const ISettings& settings)
{
    const std::string versions = std::string("Software\\") + ProductFolderName + "\\Versions\\" + ProductRootFolder;
    if (settings.GetDataType(versions, "Destination folder") != TRegDataType::rdString)
        return {};
    return settings.ReadString(versions, "Destination folder");
}

bool ProgramRunsFrom(const std::string& folder)
{
    namespace fs = std::filesystem;
    if (folder.empty())
        return false;
    std::error_code ec;
    const std::string prefix = fs::weakly_canonical(folder, ec).string() + "/";
    const std::string self = std::to_string(::getpid());
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::error_code unreadable;
        const fs::path exe = fs::read_symlink(e.path() / "exe", unreadable);
        if (!unreadable && exe.string().starts_with(prefix))
            return true;
    }
    return false;
}

bool RemoveInstallation(IUserServices& ui, ISettings& settings)
{
    const std::string product = std::string("Software\\") + ProductFolderName;
    const std::string versions = product + "\\Versions\\" + ProductRootFolder;
    const std::string general = product + "\\General\\";
    try {
        if (!settings.ValueExists(UninstallMarkKey, UninstallMarkValue)) {
            ShowErrorBox(ui, "Start the uninstallation from Varkoda: Options / UnInstall...");
            return false;
        }
        settings.DeleteValue(UninstallMarkKey, UninstallMarkValue);
        const std::string folder = InstalledFolder(settings);
        if (folder.empty())
            throw EInOutError("Varkoda is not installed: its folder is not in the settings");
        const std::string listFile = folder + "/" + InstalledListFile;
        const std::vector<std::uint8_t> bytes = ReadFileBytes(listFile);
        std::vector<TEntry> entries;
        std::string line;
        for (std::size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && bytes[i] != '\n') {
                line += static_cast<char>(bytes[i]);
                continue;
            }
            if (line.size() > 2 && line[1] == ' ' && line[2] == '/' && std::strchr("DFS", line[0]))
                entries.push_back({line[0], line.substr(2)});
            else if (!line.empty())
                throw EInOutError("Damaged file " + FileNameText(listFile));
            line.clear();
        }
        // Files first, newest first; then the settings; then the settings
        // file when nothing is left in it; then the folders, each only
        // when empty: what the user put there stays.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Kind == 'F' && ::unlink(it->Path.c_str()) != 0 && errno != ENOENT)
                throw EInOutError(Failure("Can not remove file", it->Path));
        settings.DeleteKey(versions);
        DeleteEmptyKeys(settings, versions.substr(0, versions.rfind('\\')));
        settings.DeleteValue(general, "Language");
        DeleteEmptyKeys(settings, general);
        DeleteEmptyKeys(settings, UninstallMarkKey);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Kind == 'S' && settings.KeyIsEmpty("") && ::unlink(it->Path.c_str()) != 0 && errno != ENOENT)
                throw EInOutError(Failure("Can not remove file", it->Path));
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Kind == 'D' && ::rmdir(it->Path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY &&
                errno != EEXIST)
                throw EInOutError(Failure("Can not remove folder", it->Path));
    } catch (const Exception& e) {
        ShowErrorBox(ui, e.what());
        return false;
    }
    return true;
}
