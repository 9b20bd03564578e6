#include "installer/_UnPack.h"

#include "installer/InstalledList.h"
#include "product/InstallerTexts.h"
#include "installer/_Product.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/UserServices.h"
#include "product/InstallerTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using T = TInstallerText;

namespace {
constexpr const char* TemporarySuffix = ".setup-new";
}

std::string ArchiveNameFault(std::string_view name, int language)
{
    if (name.empty())
        return InstallerText(language, T::EmptyName);
    if (name == "." || name == "..")
        return InstallerText(language, T::DotName, {name});
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return InstallerText(language, T::NameWithASeparator);
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return InstallerText(language, T::NameWithAControlCharacter);
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return InstallerText(language, T::NameWithADrive);
    return {};
}

std::string ArchiveFileNameFault(std::string_view name, int language)
{
    std::string fault = ArchiveNameFault(name, language);
    if (fault.empty() && (name == InstalledListFile || name == InstalledCheckFile ||
                          (name.starts_with(".") && name.ends_with(TemporarySuffix))))
        fault = InstallerText(language, T::ReservedFileName, {name});
    return fault;
}

std::string TemporaryNameOf(std::string_view name) { return "." + std::string(name) + TemporarySuffix; }

bool IsProgramContent(std::string_view content)
{
    return content.starts_with("\x7f" "ELF") || content.starts_with("#!");
}

bool IsProgramFileName(std::string_view name)
{
    return ExtractFileExt(std::string(name)).empty();
}

namespace {

// A folder opened for the *at calls, closed with the object.
class TFolder {
public:
    explicit TFolder(int fd) : Fd(fd) {}
    TFolder(TFolder&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    TFolder& operator=(TFolder&&) = delete;
    ~TFolder()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Fd;
};

std::int32_t Int32At(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

} // namespace

void TUnPack::Damaged(const std::string& what) const
{
    throw EUnPackError(InstallerText(Language, T::Damaged, {FileNameText(FileName), what}));
}

bool TUnPack::Open(const std::string& name)
{
    ExeFileName.clear();
    RootDir.clear();
    Written.clear();
    Buffer.clear();
    Size = Position = 0;
    FileName = name;
    try {
        Buffer = ReadFileBytes(name);
    } catch (const Exception&) {
        ShowErrorBox(UI, InstallerText(Language, T::CanNotOpenFile, {FileNameText(name)}));
        return false;
    }
    Size = Buffer.size();
    if (Size < 4 || Int32At(Buffer.data()) != ArchiveFormat::Version) {
        ShowErrorBox(UI, InstallerText(Language, T::BadVersion, {FileNameText(name)}));
        Buffer.clear();
        Size = 0;
        return false;
    }
    Position = 4;
    try {
        auto text = [&](TInstallerText noEnd) {
            const auto* start = Buffer.data() + Position;
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, Size - Position));
            if (!end)
                Damaged(InstallerText(Language, noEnd));
            Position += static_cast<std::size_t>(end - start) + 1;
            return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
        };
        Title = text(T::TitleHasNoEnd);
        FolderName = text(T::FolderNameHasNoEnd);
        // The product folder is made below the chosen folder: one plain
        // name, like every name of the archive.
        if (const std::string fault = ArchiveNameFault(FolderName, Language); !fault.empty())
            Damaged(InstallerText(Language, T::BadProductFolder, {fault}));
        if (Size - Position < 4)
            Damaged(InstallerText(Language, T::RequiredSizeMissing));
        RequiredSize = Int32At(Buffer.data() + Position);
        Position += 4;
        // No archive needs less than nothing: such a size was made up, and
        // Setup would count it as room enough anywhere.
        if (RequiredSize < 0)
            Damaged(InstallerText(Language, T::NegativeRequiredSize, {std::to_string(RequiredSize)}));
    } catch (const EUnPackError& e) {
        ShowErrorBox(UI, e.Message);
        Buffer.clear();
        Size = Position = 0;
        return false;
    }
    return true;
}

void TUnPack::Check()
{
    if (!Buffer.empty())
        Run(false, Position);
}

void TUnPack::UnPack()
{
    if (Buffer.empty())
        return;
    Written.clear();
    ProgressStep = Size / 8;
    ProgressLimit = ProgressStep;
    try {
        Run(false, Position);
        RootDir = Run(true, Position);
    } catch (...) {
        Buffer.clear();
        throw;
    }
    Buffer.clear();
    Buffer.shrink_to_fit();
}

std::string TUnPack::Run(bool write, std::size_t position)
{
    const auto cannot = [&](TInstallerText what, const std::string& path, const std::string& why) {
        return EUnPackError(InstallerText(Language, what, {FileNameText(path), why}));
    };
    std::vector<TFolder> folders;
    std::vector<std::string> paths;
    if (write) {
        // The destination itself is no link either: the installer made it
        // or found it as a folder of its own.
        struct stat st {};
        if (::lstat(DestDir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw cannot(T::CanNotEnterFolder, DestDir, InstallerText(Language, T::LinkNotFollowed));
        const int fd = ::open(DestDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            throw cannot(T::CanNotEnterFolder, DestDir, InstallerReason(Language, errno));
        folders.emplace_back(fd);
        paths.push_back(DestDir);
    }
    std::size_t depth = 0;
    std::string root;
    const auto name = [&](bool file) {
        const auto* start = Buffer.data() + position;
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, Size - position));
        if (!end)
            Damaged(InstallerText(Language, file ? T::FileNameNoEnd : T::FolderNameNoEnd));
        std::string n(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
        const std::string fault = file ? ArchiveFileNameFault(n, Language) : ArchiveNameFault(n, Language);
        if (!fault.empty())
            Damaged(fault);
        position += n.size() + 1;
        return n;
    };
    while (position < Size) {
        const std::uint8_t command = Buffer[position++];
        switch (command) {
        case ArchiveFormat::EnterFolder: {
            const std::string folder = name(false);
            if (root.empty())
                root = folder;
            ++depth;
            if (!write)
                break;
            const std::string path = paths.back() + "/" + folder;
            InstallationStep();
            const bool made = ::mkdirat(folders.back().Fd, folder.c_str(), 0755) == 0;
            if (!made && errno != EEXIST)
                throw cannot(T::CanNotCreateFolder, path, InstallerReason(Language, errno));
            struct stat st {};
            if (::fstatat(folders.back().Fd, folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw cannot(T::CanNotEnterFolder, path, InstallerText(Language, T::LinkNotFollowed));
            const int fd = ::openat(folders.back().Fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                throw cannot(T::CanNotEnterFolder, path, InstallerReason(Language, errno));
            folders.emplace_back(fd);
            paths.push_back(path);
            Written.push_back({true, path, made});
            break;
        }
        case ArchiveFormat::GoUp:
            if (depth == 0)
                Damaged(InstallerText(Language, T::UpAboveTheDestination));
            --depth;
            if (write) {
                folders.pop_back();
                paths.pop_back();
            }
            break;
        case ArchiveFormat::WriteFile: {
            const std::string file = name(true);
            if (Size - position < 4)
                Damaged(InstallerText(Language, T::LengthPastTheEnd));
            const std::int32_t length = Int32At(Buffer.data() + position);
            position += 4;
            if (length < 0)
                Damaged(InstallerText(Language, T::NegativeLength));
            if (static_cast<std::size_t>(length) > Size - position)
                Damaged(InstallerText(Language, T::LengthPastTheEnd));
            const std::string_view content(reinterpret_cast<const char*>(Buffer.data() + position),
                static_cast<std::size_t>(length));
            position += content.size();
            if (!write)
                break;
            const int dir = folders.back().Fd;
            const std::string path = paths.back() + "/" + file;
            // The new file is written beside its place and renamed over
            // the old one, so that the name always holds the old or the
            // new file whole. Neither a link planted under the name nor
            // a second name of another file is written through: the rename
            // replaces the name itself.
            struct stat old {};
            const bool existed = ::fstatat(dir, file.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
            if (existed && S_ISLNK(old.st_mode))
                throw cannot(T::CanNotWriteFile, path, InstallerText(Language, T::LinkNotFollowed));
            const bool program = IsProgramContent(content);
            const mode_t mode = program ? 0755 : 0644;
            const std::string temporary = TemporaryNameOf(file);
            InstallationStep();
            // One left by a run that was stopped goes first.
            if (::unlinkat(dir, temporary.c_str(), 0) != 0 && errno != ENOENT)
                throw cannot(T::CanNotWriteFile, path, InstallerReason(Language, errno));
            const int fd =
                ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0)
                throw cannot(T::CanNotWriteFile, path, InstallerReason(Language, errno));
            {
                TFolder out(fd);
                // A failure leaves the old file as it was.
                const auto fail = [&] {
                    const int error = errno;
                    ::unlinkat(dir, temporary.c_str(), 0);
                    errno = error;
                    return cannot(T::CanNotWriteFile, path, InstallerReason(Language, errno));
                };
                std::size_t done = 0;
                while (done < content.size()) {
                    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        throw fail();
                    done += static_cast<std::size_t>(n);
                }
                if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
                    throw fail();
                InstallationStep();
                if (::renameat(dir, temporary.c_str(), dir, file.c_str()) != 0)
                    throw fail();
            }
            Written.push_back({false, path, !existed});
            if (program && IsProgramFileName(file))
                ExeFileName = path;
            break;
        }
        default: {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", command);
            throw EUnPackError(InstallerText(Language, T::BadCommand, {hex}));
        }
        }
        if (write && position >= ProgressLimit) {
            ProgressLimit += ProgressStep;
            if (OnProgress)
                OnProgress();
            UI.ProcessMessages();
        }
    }
    // The packer closes every folder it enters: an archive that ends
    // inside one was cut short, and one that makes no folder has no place
    // for the installed program.
    if (depth != 0)
        Damaged(InstallerText(Language, T::EndsInsideAFolder));
    if (root.empty())
        Damaged(InstallerText(Language, T::NoFolder));
    if (write)
        Position = position;
    return root;
}
