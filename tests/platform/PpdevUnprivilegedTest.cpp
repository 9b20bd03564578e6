// The ppdev port as an ordinary user opens it: no step needs root. A
// child process gives up root (when the tests run as root) and opens a
// missing device, a device file it may not open, and a file that is no
// port; each is refused with its message, none crashes.

#include "platform/PpdevPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs f in a child as user "nobody" (65534) when we are root; what f
// returns, or an explanation of how the child failed.
std::string AsOrdinaryUser(std::string (*f)(const std::string&), const std::string& arg)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const std::string out = (::geteuid() == 0 ? std::string("still root: ") : std::string()) + f(arg);
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed, status " + std::to_string(status);
    return out;
}

std::string Open(const std::string& device)
{
    TPpdevPort port(device);
    return std::string(port.ActiveHW() ? "active" : "inactive") + ": " + port.OpenError() + (port.Claim() ? " claimed" : "");
}

} // namespace

TEST(PpdevPortUnprivileged, RefusesWithItsMessageAndNeverNeedsRoot)
{
    TTempDir folder;
    const std::string locked = folder.File("parport-locked");
    std::ofstream(locked) << "";
    ::chmod(locked.c_str(), 0600);
    ::chmod(folder.Path().c_str(), 0755);

    EXPECT_EQ(AsOrdinaryUser(Open, "/dev/parport-not-here"),
        "inactive: Can not open the parallel port /dev/parport-not-here: No such file or directory");
    if (::geteuid() == 0) {
        EXPECT_EQ(AsOrdinaryUser(Open, locked), "inactive: Can not open the parallel port " + locked +
                                                    ": Permission denied (the user must be in the device's group, "
                                                    "usually \"lp\")");
    }
    const std::string notAPort = AsOrdinaryUser(Open, "/dev/null");
    EXPECT_EQ(notAPort.rfind("inactive: Can not use the parallel port /dev/null: ", 0), 0u) << notAPort;
}
