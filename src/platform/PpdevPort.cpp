#include "platform/PpdevPort.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class TSystemDriver : public IPpdevDriver {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags); }
    int Close(int fd) override { return ::close(fd); }
    int Ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
};

// The signal that ends a claim's wait. Its handler does nothing and is
// installed without SA_RESTART, so the sleeping request returns EINTR.
int WakeSignal() { return SIGRTMIN + 4; }

extern "C" void WakeHandler(int) {}

void InstallWakeHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = WakeHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(WakeSignal(), &action, nullptr);
    });
}

// Signals the calling thread when the wait is over and every 10 ms after
// that (a signal that comes just before the request goes to sleep is
// followed by another), until it is destroyed.
class TWakeTimer {
public:
    explicit TWakeTimer(std::uint64_t microseconds)
    {
        InstallWakeHandler();
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = WakeSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &Id) != 0) {
            Errno = errno;
            return;
        }
        Made = true;
        itimerspec timing{};
        const std::uint64_t first = microseconds > 0 ? microseconds : 1;
        timing.it_value.tv_sec = static_cast<time_t>(first / 1000000);
        timing.it_value.tv_nsec = static_cast<long>(first % 1000000 * 1000);
        timing.it_interval.tv_nsec = 10000000;
        ::timer_settime(Id, 0, &timing, nullptr);
    }
    ~TWakeTimer()
    {
        if (!Made)
            return;
        ::timer_delete(Id);
        // A signal sent and not yet taken would interrupt a later request
        // of this thread: take it now.
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, WakeSignal());
        ::pthread_sigmask(SIG_BLOCK, &set, &old);
        const timespec zero{};
        while (::sigtimedwait(&set, nullptr, &zero) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    TWakeTimer(const TWakeTimer&) = delete;
    TWakeTimer& operator=(const TWakeTimer&) = delete;

    bool Made = false;
    int Errno = 0;

private:
    timer_t Id{};
};

} // namespace

IPpdevDriver& SystemPpdevDriver()
{
    static TSystemDriver driver;
    return driver;
}

TPpdevPort::TPpdevPort(std::string device, IPpdevDriver& driver) : Driver(driver), Path(std::move(device))
{
    do
        Fd = Driver.Open(Path.c_str(), O_RDWR | O_CLOEXEC);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        Error = {TPortError::CanNotOpen, Path, errno, {}, {}};
        return;
    }
    // A device that is not a parallel port answers no port request. The
    // port itself is claimed only when a link uses it.
    unsigned int modes = 0;
    if (!Request(PPGETMODES, &modes, "modes")) {
        Error.Kind = TPortError::NotAPort;
        Driver.Close(Fd);
        Fd = -1;
    }
}

TPpdevPort::~TPpdevPort()
{
    if (Fd >= 0) {
        Release();
        Driver.Close(Fd);
    }
}

bool TPpdevPort::Request(unsigned long request, void* arg, const char* what)
{
    if (Fd < 0)
        return false;
    while (Driver.Ioctl(Fd, request, arg) != 0) {
        const int e = errno;
        if (e != EINTR) {
            Error = {TPortError::Failed, Path, e, what, {}};
            return false;
        }
    }
    return true;
}

bool TPpdevPort::Claim()
{
    if (Fd < 0)
        return false;
    if (Claimed)
        return true;
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(ClaimWait);
        TWakeTimer timer(ClaimWait);
        if (!timer.Made) {
            Error = {TPortError::Failed, Path, timer.Errno, "claim", {}};
            return false;
        }
        while (Driver.Ioctl(Fd, PPCLAIM, nullptr) != 0) {
            const int e = errno;
            // Another signal came before the wait was over: ask again.
            if (e == EINTR && std::chrono::steady_clock::now() < deadline)
                continue;
            if (e == EINTR || e == EBUSY)
                Error = {TPortError::InUse, Path, e, "claim", {}};
            else
                Error = {TPortError::Failed, Path, e, "claim", {}};
            return false;
        }
    }
    Claimed = true;
    Error = {};
    int forward = 0; // the data lines are outputs
    Request(PPDATADIR, &forward, "data direction");
    return true;
}

void TPpdevPort::Release()
{
    if (Fd >= 0 && Claimed)
        Request(PPRELEASE, nullptr, "release");
    Claimed = false;
}

// An access that fails reads as 0, which never equals a level a link
// wrote, so the link's read-back check counts it as a port error.
void TPpdevPort::writeData(std::uint8_t value)
{
    unsigned char v = value;
    Request(PPWDATA, &v, "write");
}

std::uint8_t TPpdevPort::readData()
{
    unsigned char v = 0;
    return Request(PPRDATA, &v, "read") ? v : 0;
}

std::uint8_t TPpdevPort::readStatus()
{
    unsigned char v = 0;
    return Request(PPRSTATUS, &v, "read status") ? v : 0;
}
