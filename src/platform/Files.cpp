#include "platform/Files.h"

#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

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

void WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    if (HoldsZeroByte(path))
        throw SystemFailure("Can not write", path, EINVAL);
    std::string dir = ExtractFileDir(path);
    std::string tmpl = (dir.empty() ? std::string(".") : dir) + "/." + ExtractFileName(path) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    TFd fd(::mkstemp(name.data()));
    if (fd.get() < 0)
        throw SystemFailure("Can not write", path, errno);
    std::string tmp(name.data());
    auto fail = [&](int err) {
        ::unlink(tmp.c_str());
        throw SystemFailure("Can not write", path, err);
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
    if (::close(fd.release()) != 0)
        fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno);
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
