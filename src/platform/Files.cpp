#include "platform/Files.h"

#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <functional>

namespace {

// These texts are English, and so is their reason, whatever the system's
// locale.
std::string SystemError(const std::string& what, const std::string& path, int err)
{
    return what + " " + FileNameText(path) + ": " + SystemErrorText(err, 'E');
}

// The failure with its number, for a caller that words it in its own
// language.
EInOutError SystemFailure(const std::string& what, const std::string& path, int err)
{
    return EInOutError(SystemError(what, path, err), err);
}

[[noreturn]] void ThrowWriteError(const std::string& path, int err)
{
    throw EWriteError(SystemError("Can not write", path, err), path, err);
}

// A write's temporary: ".<name>.~tmp" and the six letters or digits that
// make it unique.
constexpr char TemporaryMark[] = ".~tmp";
constexpr std::size_t TemporaryUnique = 6;

std::string TemporaryPrefix(const std::string& path)
{
    return "." + ExtractFileName(path) + TemporaryMark;
}

bool IsTemporaryName(std::string_view entry, std::string_view prefix)
{
    if (entry.size() != prefix.size() + TemporaryUnique || entry.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : entry.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// No file has a name with a zero byte in it: the system would take the
// name up to that byte, another file's. Such a name is refused wherever a
// name reaches the system.
bool HoldsZeroByte(const std::string& path) { return path.find('\0') != std::string::npos; }

std::size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

// Opens a plain file for reading and gives its size; EInOutError for
// anything else. The open does not wait: a FIFO would block it until a
// writer comes and a device may wait for its line, so the file is opened
// non-blocking and refused by its kind before a byte is read.
int OpenPlainFile(const std::string& path, std::uint64_t& size)
{
    if (HoldsZeroByte(path))
        throw SystemFailure("Can not open", path, ENOENT);
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        throw SystemFailure("Can not open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw SystemFailure("Can not read", path, errno);
    if (!S_ISREG(st.st_mode) || st.st_size < 0)
        throw EInOutError("Not a file: " + FileNameText(path));
    // A plain file reads the same either way; blocking reads as usual.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw SystemFailure("Can not read", path, errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return fd.release();
}

} // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::uint64_t limit)
{
    std::uint64_t size = 0;
    TFd fd(OpenPlainFile(path, size));
    if (size > limit)
        throw EInOutError("Too large to be read: " + FileNameText(path));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SystemFailure("Can not read", path, errno);
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::uint64_t>(n) > limit - bytes.size())
            throw EInOutError("Too large to be read: " + FileNameText(path));
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void (*AtomicWriteHook)(const std::string& temporary) = nullptr;

void RemoveStaleTemporaries(const std::string& path)
{
    if (HoldsZeroByte(path))
        return;
    const std::string dir = ExtractFileDir(path);
    const std::string prefix = TemporaryPrefix(path);
    TFd folder(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return;
    TFd listing(::dup(folder.get()));
    DIR* d = listing.get() < 0 ? nullptr : ::fdopendir(listing.get());
    if (!d)
        return;
    listing.release(); // the listing owns it now
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (IsTemporaryName(e->d_name, prefix))
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : names) {
        TFd fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {};
        if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode))
            continue;
        // A write in progress holds its temporary locked until it has
        // renamed it; a killed one holds nothing.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The name still names the file locked: a file that a finished
        // write renamed away is not followed to its new place.
        struct stat named {};
        if (::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(folder.get(), name.c_str(), 0);
    }
}

void WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    if (HoldsZeroByte(path))
        ThrowWriteError(path, EINVAL);
    RemoveStaleTemporaries(path);
    std::string dir = ExtractFileDir(path);
    std::string tmpl = (dir.empty() ? std::string(".") : dir) + "/" + TemporaryPrefix(path) + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    TFd fd(::mkstemp(name.data()));
    if (fd.get() < 0)
        ThrowWriteError(path, errno);
    // Held until the temporary has its place, so that no other write takes
    // it for one left by a killed write. A file system without locks still
    // takes the file.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    std::string tmp(name.data());
    auto fail = [&](int err) {
        ::unlink(tmp.c_str());
        ThrowWriteError(path, err);
    };
    // The temporary file gets the usual permissions of a new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat old {};
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask);
    if (::fchmod(fd.get(), mode) != 0)
        fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        fail(errno);
    if (AtomicWriteHook)
        AtomicWriteHook(tmp);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno);
    // The bytes reached the disk with the fsync: closing now, with the file
    // in its place, only lets go of the lock.
    ::close(fd.release());
}

TFileStamp TFileStamp::Of(const std::string& path, std::string_view bytes)
{
    TFileStamp s;
    s.Kind = TKind::Bytes;
    s.Path = path;
    s.Size = bytes.size();
    s.Hash = std::hash<std::string_view>{}(bytes);
    return s;
}

TFileStamp TFileStamp::Absent(const std::string& path)
{
    TFileStamp s;
    s.Kind = TKind::Absent;
    s.Path = path;
    return s;
}

bool ChangedSince(const TFileStamp& stamp, const std::string& path)
{
    if (stamp.Kind == TFileStamp::TKind::None || stamp.Path != path || HoldsZeroByte(path))
        return false;
    struct stat st {};
    // A file that is gone, or that can not even be looked at, holds
    // nothing this write could lose; nor does a folder or a device in its
    // place, which the write can not replace and says so.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (stamp.Kind == TFileStamp::TKind::Absent || static_cast<std::uint64_t>(st.st_size) != stamp.Size)
        return true;
    try {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path, stamp.Size);
        return TFileStamp::Of(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
                   .Hash != stamp.Hash;
    } catch (const EInOutError&) {
        return true;
    }
}

std::string ExtractFileName(const std::string& path)
{
    std::size_t p = LastSeparator(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileDir(const std::string& path)
{
    std::size_t p = LastSeparator(path);
    if (p == std::string::npos)
        return {};
    return p == 0 ? path.substr(0, 1) : path.substr(0, p);
}

std::string ExtractFileExt(const std::string& path)
{
    std::string name = ExtractFileName(path);
    std::size_t p = name.rfind('.');
    return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    std::size_t sep = LastSeparator(path);
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string FileNameText(const std::string& path)
{
    return Utf8ToCp1251(path);
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Names a project holds

namespace {

// Windows-1251 letters folded to upper case: Latin, Cyrillic, Yo.
unsigned char FoldCp1251(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0)
        return static_cast<unsigned char>(c - 32);
    if (c == 0xB8)
        return 0xA8;
    return c;
}

bool SameNameCI(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCp1251(static_cast<unsigned char>(a[i])) != FoldCp1251(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool Exists(const std::string& path)
{
    if (HoldsZeroByte(path))
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals component (Windows-1251) with letter
// case ignored; empty when none.
std::string FindEntryCI(const std::string& dir, const std::string& component)
{
    if (HoldsZeroByte(dir))
        return {};
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (const dirent* e = ::readdir(d))
        if (SameNameCI(Utf8ToCp1251(e->d_name), component)) {
            found = e->d_name;
            break;
        }
    ::closedir(d);
    return found;
}

} // namespace

std::string ResolveProjectFile(const std::string& folder, std::string_view name)
{
    std::string written(name);
    for (char& c : written)
        if (c == '\\')
            c = '/';
    const bool absolute = !written.empty() && written[0] == '/';
    const std::string base = absolute ? std::string() : (folder.empty() ? std::string(".") : folder);
    const std::string direct = absolute ? Cp1251ToUtf8(written) : base + "/" + Cp1251ToUtf8(written);
    if (Exists(direct))
        return direct;

    // Component by component, each matched without letter case.
    std::string path = absolute ? std::string() : base;
    std::size_t from = absolute ? 1 : 0;
    while (from <= written.size()) {
        std::size_t to = written.find('/', from);
        if (to == std::string::npos)
            to = written.size();
        const std::string component = written.substr(from, to - from);
        from = to + 1;
        if (component.empty())
            continue;
        std::string next = path + "/" + Cp1251ToUtf8(component);
        if (!Exists(next)) {
            const std::string entry = FindEntryCI(path.empty() ? "/" : path, component);
            if (entry.empty())
                return direct;
            next = path + "/" + entry;
        }
        path = next;
    }
    return path;
}

TReadFile::~TReadFile()
{
    if (Fd >= 0)
        ::close(Fd);
}

bool TReadFile::Open(const std::string& path)
{
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    try {
        Fd = OpenPlainFile(path, Bytes);
    } catch (const EInOutError&) {
        Bytes = 0;
        return false;
    }
    return true;
}

bool TReadFile::Read(std::uint8_t* buffer, std::size_t n)
{
    if (Fd < 0)
        return false;
    while (n > 0) {
        const ssize_t got = ::read(Fd, buffer, n);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return false;
        buffer += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}
