#include "installer/_UnPack.h"

#include "platform/Files.h"
#include "platform/UserServices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ArchiveNameFault(std::string_view name)
{
    if (name.empty())
        return "an empty name";
    if (name == "." || name == "..")
        return "the name \"" + std::string(name) + "\"";
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return "a name with a separator";
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "a name with a drive";
    return {};
}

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

std::string SystemError(const std::string& what, const std::string& path)
{
    return what + " " + FileNameText(path) + ": " + std::strerror(errno);
}

std::int32_t Int32At(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

} // namespace

void TUnPack::Damaged(const std::string& what) const
{
    throw EUnPackError("Damaged file: \"" + FileName + "\" (" + what + ")");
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
        ShowErrorBox(UI, "Can not open file " + name);
        return false;
    }
    Size = Buffer.size();
    if (Size < 4 || Int32At(Buffer.data()) != ArchiveFormat::Version) {
        ShowErrorBox(UI, "Bad version of file: \"" + name + "\"");
        Buffer.clear();
        Size = 0;
        return false;
    }
    Position = 4;
    try {
        auto text = [&](const char* what) {
            const auto* start = Buffer.data() + Position;
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, Size - Position));
            if (!end)
                Damaged(std::string("the ") + what + " has no end");
            Position += static_cast<std::size_t>(end - start) + 1;
            return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
        };
        Title = text("title");
        FolderName = text("folder name");
        if (Size - Position < 4)
            Damaged("the required size is missing");
        RequiredSize = Int32At(Buffer.data() + Position);
        Position += 4;
    } catch (const EUnPackError& e) {
        ShowErrorBox(UI, e.Message);
        Buffer.clear();
        Size = Position = 0;
        return false;
    }
    return true;
}

void TUnPack::UnPack()
{
    if (Buffer.empty())
        return;
    const std::size_t start = Position;
    Run(false);
    Position = start;
    Written.clear();
    ProgressStep = Size / 8;
    ProgressLimit = ProgressStep;
    try {
        Run(true);
    } catch (...) {
        Buffer.clear();
        throw;
    }
    Buffer.clear();
    Buffer.shrink_to_fit();
}

void TUnPack::Run(bool write)
{
    std::vector<TFolder> folders;
    std::vector<std::string> paths;
    if (write) {
        const int fd = ::open(DestDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw EUnPackError(SystemError("Can not enter folder", DestDir));
        folders.emplace_back(fd);
        paths.push_back(DestDir);
    }
    std::size_t depth = 0;
    std::string root = RootDir;
    const auto name = [&](const char* what) {
        const auto* start = Buffer.data() + Position;
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, Size - Position));
        if (!end)
            Damaged(std::string("a ") + what + " name without its end");
        std::string n(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
        const std::string fault = ArchiveNameFault(n);
        if (!fault.empty())
            Damaged(fault);
        Position += n.size() + 1;
        return n;
    };
    while (Position < Size) {
        const std::uint8_t command = Buffer[Position++];
        switch (command) {
        case ArchiveFormat::EnterFolder: {
            const std::string folder = name("folder");
            if (root.empty())
                root = folder;
            ++depth;
            if (!write)
                break;
            const std::string path = paths.back() + "/" + folder;
            const bool made = ::mkdirat(folders.back().Fd, folder.c_str(), 0755) == 0;
            if (!made && errno != EEXIST)
                throw EUnPackError(SystemError("Can not create folder", path));
            struct stat st {};
            if (::fstatat(folders.back().Fd, folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw EUnPackError("Can not enter folder " + FileNameText(path) + ": a link is not followed");
            const int fd = ::openat(folders.back().Fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                throw EUnPackError(SystemError("Can not enter folder", path));
            folders.emplace_back(fd);
            paths.push_back(path);
            if (made)
                Written.push_back({true, path});
            break;
        }
        case ArchiveFormat::GoUp:
            if (depth == 0)
                Damaged("going up above the destination");
            --depth;
            if (write) {
                folders.pop_back();
                paths.pop_back();
            }
            break;
        case ArchiveFormat::WriteFile: {
            const std::string file = name("file");
            if (Size - Position < 4)
                Damaged("a length past the end");
            const std::int32_t length = Int32At(Buffer.data() + Position);
            Position += 4;
            if (length < 0)
                Damaged("a negative length");
            if (static_cast<std::size_t>(length) > Size - Position)
                Damaged("a length past the end");
            const std::string_view content(reinterpret_cast<const char*>(Buffer.data() + Position),
                static_cast<std::size_t>(length));
            Position += content.size();
            if (!write)
                break;
            const int dir = folders.back().Fd;
            const std::string path = paths.back() + "/" + file;
            // An old file is removed first and the new one made afresh, so
            // that neither a link planted under its name nor a second name
            // of another file is written through.
            struct stat old {};
            if (::fstatat(dir, file.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(old.st_mode))
                    throw EUnPackError("Can not write file " + FileNameText(path) + ": a link is not followed");
                if (::unlinkat(dir, file.c_str(), 0) != 0)
                    throw EUnPackError(SystemError("Can not write file", path));
            }
            const bool program = IsProgramContent(content);
            const mode_t mode = program ? 0755 : 0644;
            const int fd = ::openat(dir, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0)
                throw EUnPackError(SystemError("Can not write file", path));
            TFolder out(fd);
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    throw EUnPackError(SystemError("Can not write file", path));
                done += static_cast<std::size_t>(n);
            }
            if (::fchmod(fd, mode) != 0)
                throw EUnPackError(SystemError("Can not write file", path));
            Written.push_back({false, path});
            if (program && IsProgramFileName(file))
                ExeFileName = path;
            break;
        }
        default: {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", command);
            throw EUnPackError(std::string("Bad Command: ") + hex);
        }
        }
        if (write && Position >= ProgressLimit) {
            ProgressLimit += ProgressStep;
            if (OnProgress)
                OnProgress();
            UI.ProcessMessages();
        }
    }
    if (write)
        RootDir = root;
}
