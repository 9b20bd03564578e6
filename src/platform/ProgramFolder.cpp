#include "platform/ProgramFolder.h"

#include <climits>
#include <unistd.h>

namespace {
std::string& Override()
{
    static std::string folder;
    return folder;
}
} // namespace

std::string ProgramFolder()
{
    if (!Override().empty())
        return Override();
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string exe(buf, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash == 0 ? 1 : slash);
}

void SetProgramFolderForTests(const std::string& folder)
{
    Override() = folder;
}

std::string ProgramFile(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return ProgramFolder() + "/" + name;
}
