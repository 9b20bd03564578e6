/*
 * Gives tests scratch folders, whole-file reads and calls made under restrictions. Both runners
 * fork, restrict only the child and pass the function's result back as its exit status, so the
 * test process keeps its own rights and limits. Whatever the function changes in memory is lost
 * with the child.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ReadTextFile(const std::string& path)
{
    // The stream's own copy: the tests are compiled without optimisation,
    // and a character iterator's loop made reading archives most of their time.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in && in.peek() != std::ifstream::traits_type::eof())
        text << in.rdbuf();
    return text.str();
}

TTempDir::TTempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "trelmix-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TTempDir::~TTempDir()
{
    std::error_code ec;
    // A test may have taken write permission off the folder, and its entries could not be removed
    // then. The error codes keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

int RunUnprivileged(int (*fn)(void*), void* arg)
{
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The group goes first, because setgid would be refused once setuid has given up root.
        // Status 255 is kept for a failed setup: the mask below limits results to 0 to 127, so 130
        // would arrive as 2.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(255);
        ::_exit(fn(arg) & 0x7F);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

int RunWithFileSizeLimit(int (*fn)(void*), void* arg, unsigned long maxBytes)
{
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // By default this signal kills the child at the limit; ignored, it lets the write fail
        // with an error that fn can see.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {maxBytes, maxBytes};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            ::_exit(255);
        ::_exit(fn(arg) & 0x7F);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

std::string ArtefactFile(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(TRELMIX_PROGRAM_DIR).parent_path() / "artefacts";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}
