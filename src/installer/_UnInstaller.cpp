#include "installer/_UnInstaller.h"

#include "installer/InstalledList.h"
#include "installer/_Product.h"
#include "installer/_UnPack.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/UserServices.h"
#include "product/InstallerTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using T = TInstallerText;
using Clock = std::chrono::steady_clock;

// A folder opened for the *at calls, closed with the object.
class TFolder {
public:
    explicit TFolder(int fd = -1) : Fd(fd) {}
    TFolder(TFolder&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    TFolder& operator=(TFolder&& other) noexcept
    {
        std::swap(Fd, other.Fd);
        return *this;
    }
    ~TFolder()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Fd;
};

// Where an entry lies: the folder that holds its name, reached without
// following a link below the product folder (the folders at and above it
// are the user's choice, links included), and the name in it.
struct TPlace {
    TFolder Folder;
    std::string Name;
    int Error = 0;     // why the folder could not be opened
    bool Link = false; // below the product folder, a link or no folder on the way
    bool Missing() const { return Folder.Fd < 0 && Error == ENOENT; }
};

TPlace PlaceOf(const std::string& path, const TInstallationPlaces& places)
{
    TPlace place;
    std::string base, rest = PathBelow(path, places.ProductFolder);
    const bool below = !rest.empty();
    if (below) {
        base = places.ProductFolder;
    } else {
        base = ParentFolder(path);
        rest = path.substr(path.find_last_of('/') + 1);
    }
    place.Folder = TFolder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t start = 0;;) {
        if (place.Folder.Fd < 0) {
            place.Error = errno;
            place.Link = below && start > 0 && (errno == ELOOP || errno == ENOTDIR);
            return place;
        }
        const std::size_t end = rest.find('/', start);
        if (end == std::string::npos) {
            place.Name = rest.substr(start);
            return place;
        }
        const std::string folder = rest.substr(start, end - start);
        place.Folder = TFolder(::openat(place.Folder.Fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = end + 1;
    }
}

// The state of the entry's own name (a link not followed); false when
// there is none.
bool StateAt(const TPlace& place, TFileState& state, mode_t& mode)
{
    struct stat st {};
    if (place.Folder.Fd < 0 || ::fstatat(place.Folder.Fd, place.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    mode = st.st_mode;
    state = {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return true;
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

std::string ProductKey() { return std::string("Software\\") + ProductFolderName; }
std::string VersionsKey() { return ProductKey() + "\\Versions\\" + ProductRootFolder; }
std::string GeneralKey() { return ProductKey() + "\\General\\"; }

std::string StringValue(const ISettings& settings, const std::string& key, const char* name)
{
    if (settings.GetDataType(key, name) != TRegDataType::rdString)
        return {};
    return settings.ReadString(key, name);
}

// The end of the process, within the limit; true when it has ended (a
// process that has ended but is not yet reaped has ended too).
bool ProcessEnds(pid_t pid, Clock::time_point until)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        TFolder process(fd); // closed with it
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
            if (r > 0)
                return true;
            if (r == 0 || errno != EINTR)
                return false;
        }
    }
    if (errno == ESRCH)
        return true;
    // No process descriptors: its state, asked again and again.
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            return true;
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

std::string InstalledFolder(const ISettings& settings)
{
    return StringValue(settings, VersionsKey(), "Destination folder");
}

int InstalledLanguage(const ISettings& settings)
{
    return StringValue(settings, GeneralKey(), "Language") == "R" ? 1 : 0;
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

bool AwaitEnvironment(IUserServices& ui, const ISettings& settings, pid_t starter, std::chrono::milliseconds limit)
{
    const auto until = Clock::now() + limit;
    const std::string folder = InstalledFolder(settings);
    bool ended = starter <= 0 || ProcessEnds(starter, until);
    while (ended && ProgramRunsFrom(folder)) {
        if (Clock::now() >= until) {
            ended = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended)
        return true;
    const std::string uninstaller = folder.empty() ? std::string("UninstallQZ.dcx") : folder + "/UninstallQZ.dcx";
    ShowErrorBox(ui, InstallerText(InstalledLanguage(settings), T::StillRunning, {FileNameText(uninstaller)}));
    return false;
}

bool RemoveInstallation(IUserServices& ui, ISettings& settings, const std::string& settingsFile)
{
    const int language = InstalledLanguage(settings);
    settings.SetLanguage(language == 1 ? 'R' : 'E');
    const auto text = [&](TInstallerText t, std::initializer_list<std::string_view> arguments = {}) {
        return InstallerText(language, t, arguments);
    };
    std::vector<std::string> kept;
    try {
        const auto absent = [](const std::string& path) {
            struct stat st {};
            return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
        };
        const bool marked = settings.ValueExists(UninstallMarkKey, UninstallMarkValue);
        const std::string folder = InstalledFolder(settings);
        if (folder.empty() && !marked) {
            // A run stopped after the settings that lead to the program's
            // folder went leaves at most the settings file with nothing in
            // it, and its folder.
            DeleteEmptyKeys(settings, GeneralKey());
            DeleteEmptyKeys(settings, UninstallMarkKey);
            const std::string settingsFolder = settingsFile.empty() ? std::string() : ParentFolder(settingsFile);
            std::error_code ec;
            const bool file = !settingsFile.empty() && !absent(settingsFile);
            if (!settings.KeyIsEmpty("") || settingsFolder.empty() || settingsFolder == "/" || absent(settingsFolder) ||
                (!file && !std::filesystem::is_empty(settingsFolder, ec)))
                throw EInOutError(text(T::NoUninstallMark));
            if (file) {
                InstallationStep();
                if (::unlink(settingsFile.c_str()) != 0 && errno != ENOENT)
                    throw EInOutError(text(T::CanNotRemoveFile, {FileNameText(settingsFile), InstallerReason(language, errno)}));
            }
            InstallationStep();
            ::rmdir(settingsFolder.c_str()); // stays when the user keeps something there
            ui.MessageBox(text(T::UninstallDone), text(T::UninstallCaption), TMsgDlgType::mtInformation, mbOK);
            return true;
        }
        if (!ListablePath(folder) || folder == "/")
            throw EInOutError(marked ? text(T::NotInstalled) : text(T::NoUninstallMark));
        const TInstallationPlaces places{
            ParentFolder(folder), StringValue(settings, VersionsKey(), "Start menu folder"), settingsFile};

        // A run stopped after the list went (the list and its check file
        // are the last files removed; the program's folder then holds
        // nothing): only the folders that held them and the settings are
        // left, and the mark may be gone already.
        const std::string listFile = folder + "/" + InstalledListFile;
        const std::string checkFile = folder + "/" + InstalledCheckFile;
        std::error_code ec;
        const bool finishing =
            absent(listFile) && absent(checkFile) && (absent(folder) || std::filesystem::is_empty(folder, ec));
        if (!marked && !finishing)
            throw EInOutError(text(T::NoUninstallMark));

        // The record, whole and checked, before anything goes.
        std::vector<TInstalledEntry> entries;
        if (finishing) {
            entries.push_back({'D', places.ProductFolder});
            entries.push_back({'D', folder});
            if (!settingsFile.empty())
                entries.insert(entries.begin(), {{'D', ParentFolder(settingsFile)}, {'S', settingsFile}});
        } else {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = ReadFileBytes(listFile, 64u << 20);
            } catch (const EInOutError& e) {
                throw EInOutError(text(T::CanNotReadFile, {FileNameText(listFile), InstallerReason(language, e)}));
            }
            if (!ParseInstalledList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), entries))
                throw EInOutError(text(T::DamagedList, {FileNameText(listFile)}));
        }
        for (const TInstalledEntry& e : entries) {
            // By its text, then by the folders on its way.
            if (!MayBeListed(e, places) || PlaceOf(e.Path, places).Link)
                throw EInOutError(text(T::OutsideTheInstallation, {FileNameText(listFile), FileNameText(e.Path)}));
        }
        std::map<std::string, TFileState> states;
        try {
            const std::vector<std::uint8_t> check = ReadFileBytes(checkFile, 64u << 20);
            for (TCheckedFile& f : ParseCheckFile(std::string_view(reinterpret_cast<const char*>(check.data()), check.size())))
                states[f.Path] = f.State;
        } catch (const EInOutError&) {
            // A list from before there were sizes and times.
        }

        // Files first, newest first, each unless changed since Setup wrote
        // it; then the language setting; then the folders, the deepest
        // first, each only when empty: what the user put there stays. The
        // list and its check file go last of the files, and then the
        // folders that held them, the settings that lead to them and the
        // mark: a run stopped at any step leaves what the next run needs
        // to finish, and that run passes over what is gone.
        const auto removeFile = [&](const std::string& path) {
            const TPlace place = PlaceOf(path, places);
            if (place.Missing())
                return;
            if (place.Folder.Fd < 0) {
                errno = place.Error;
                throw EInOutError(text(T::CanNotRemoveFile, {FileNameText(path), InstallerReason(language, errno)}));
            }
            // The new copy a stopped installation left beside it.
            const std::string temporary = TemporaryNameOf(place.Name);
            struct stat st {};
            if (::fstatat(place.Folder.Fd, temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                InstallationStep();
                if (::unlinkat(place.Folder.Fd, temporary.c_str(), 0) != 0 && errno != ENOENT)
                    throw EInOutError(text(T::CanNotRemoveFile, {FileNameText(path), InstallerReason(language, errno)}));
            }
            TFileState now;
            mode_t mode = 0;
            if (!StateAt(place, now, mode))
                return;
            // Not what Setup wrote: another size or time, or no file now.
            const auto recorded = states.find(path);
            if (S_ISDIR(mode) || (recorded != states.end() && (!S_ISREG(mode) || now != recorded->second))) {
                kept.push_back(path);
                return;
            }
            InstallationStep();
            if (::unlinkat(place.Folder.Fd, place.Name.c_str(), 0) != 0 && errno != ENOENT)
                throw EInOutError(text(T::CanNotRemoveFile, {FileNameText(path), InstallerReason(language, errno)}));
        };
        const auto record = [&](const std::string& path) { return path == listFile || path == checkFile; };
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Kind == 'F' && !record(it->Path))
                removeFile(it->Path);
        if (settings.ValueExists(GeneralKey(), "Language")) {
            InstallationStep();
            settings.DeleteValue(GeneralKey(), "Language");
        }
        DeleteEmptyKeys(settings, GeneralKey());
        std::vector<std::string> folders;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Kind == 'D')
                folders.push_back(it->Path);
        std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
        const auto removeFolders = [&] {
            for (const std::string& f : folders) {
                const TPlace place = PlaceOf(f, places);
                if (place.Missing())
                    continue;
                struct stat st {};
                if (place.Folder.Fd >= 0 && ::fstatat(place.Folder.Fd, place.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                    errno == ENOENT)
                    continue;
                InstallationStep();
                if (place.Folder.Fd >= 0 && ::unlinkat(place.Folder.Fd, place.Name.c_str(), AT_REMOVEDIR) == 0)
                    continue;
                // Gone, not empty (the user's files are in it) or no folder
                // now: it stays.
                if (place.Folder.Fd < 0)
                    errno = place.Error;
                if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR)
                    throw EInOutError(text(T::CanNotRemoveFolder, {FileNameText(f), InstallerReason(language, errno)}));
            }
        };
        removeFolders();
        // The check file, then the list, then the folders that held them.
        for (const std::string& f : {checkFile, listFile})
            for (const TInstalledEntry& e : entries)
                if (e.Kind == 'F' && e.Path == f) {
                    removeFile(f);
                    break;
                }
        removeFolders();
        // The mark, then the settings that lead to the program's folder.
        if (marked) {
            InstallationStep();
            settings.DeleteValue(UninstallMarkKey, UninstallMarkValue);
        }
        DeleteEmptyKeys(settings, UninstallMarkKey);
        if (settings.KeyExists(VersionsKey())) {
            InstallationStep();
            settings.DeleteKey(VersionsKey());
        }
        DeleteEmptyKeys(settings, VersionsKey().substr(0, VersionsKey().rfind('\\')));
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Kind == 'S' && settings.KeyIsEmpty("")) {
                InstallationStep();
                if (::unlink(it->Path.c_str()) != 0 && errno != ENOENT)
                    throw EInOutError(text(T::CanNotRemoveFile, {FileNameText(it->Path), InstallerReason(language, errno)}));
            }
        // The folders that held the settings file.
        removeFolders();
    } catch (const Exception& e) {
        ShowErrorBox(ui, e.what());
        return false;
    }
    std::string done = text(T::UninstallDone);
    if (!kept.empty()) {
        done += "\r\n\r\n" + text(T::ChangedFilesKept);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            done += "\r\n" + FileNameText(*it);
    }
    ui.MessageBox(done, text(T::UninstallCaption), TMsgDlgType::mtInformation, mbOK);
    return true;
}
