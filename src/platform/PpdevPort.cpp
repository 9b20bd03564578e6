#include "platform/PpdevPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

TPpdevPort::TPpdevPort(std::string device) : Path(std::move(device))
{
    Fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0) {
        int e = errno;
        Error = "Can not open the parallel port " + Path + ": " + std::strerror(e);
        if (e == EACCES)
            Error += " (the user must be in the device's group, usually \"lp\")";
        return;
    }
    // A device that is not a parallel port answers no port ioctl. The
    // port itself is claimed only when a link uses it.
    unsigned int modes = 0;
    if (::ioctl(Fd, PPGETMODES, &modes) != 0) {
        Error = "Can not use the parallel port " + Path + ": " + std::strerror(errno);
        ::close(Fd);
        Fd = -1;
    }
}

TPpdevPort::~TPpdevPort()
{
    if (Fd >= 0) {
        Release();
        ::close(Fd);
    }
}

bool TPpdevPort::Ioctl(unsigned long request, void* arg, const char* what)
{
    if (Fd >= 0 && ::ioctl(Fd, request, arg) == 0)
        return true;
    if (Fd >= 0)
        Error = std::string("Parallel port ") + Path + ": " + what + ": " + std::strerror(errno);
    return false;
}

bool TPpdevPort::Claim()
{
    if (Fd < 0)
        return false;
    if (Claimed)
        return true;
    if (!Ioctl(PPCLAIM, nullptr, "claim"))
        return false;
    Claimed = true;
    int forward = 0; // the data lines are outputs
    Ioctl(PPDATADIR, &forward, "data direction");
    return true;
}

void TPpdevPort::Release()
{
    if (Fd >= 0 && Claimed)
        ::ioctl(Fd, PPRELEASE);
    Claimed = false;
}

// An access that fails reads as 0, which never equals a level a link
// wrote, so the link's read-back check counts it as a port error.
void TPpdevPort::writeData(std::uint8_t value)
{
    unsigned char v = value;
    Ioctl(PPWDATA, &v, "write");
}

std::uint8_t TPpdevPort::readData()
{
    unsigned char v = 0;
    return Ioctl(PPRDATA, &v, "read") ? v : 0;
}

std::uint8_t TPpdevPort::readStatus()
{
    unsigned char v = 0;
    return Ioctl(PPRSTATUS, &v, "read status") ? v : 0;
}
