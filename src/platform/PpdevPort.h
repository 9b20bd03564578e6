#pragma once
// The parallel port through Linux's ppdev driver (/dev/parport0 and the
// like). Opening needs only read and write access to the device file
// (membership of its group, usually "lp"), not root. The port is claimed
// from the driver while a link uses it.
//
// The driver's claim sleeps for as long as another program holds the
// port. Claim waits at most ClaimWait for it: a timer signal interrupts
// the sleeping request, and the claim then fails with "The parallel port
// is in use by another program", so the window that asked stays live.
// Requests interrupted by any other signal are repeated.

#include "platform/ParallelPort.h"

#include <cstdint>
#include <string>

// The system calls the port makes; tests put a fake driver in their place.
class IPpdevDriver {
public:
    virtual ~IPpdevDriver() = default;
    // As open(2), close(2) and ioctl(2): -1 and errno on failure.
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
};

// The kernel's.
IPpdevDriver& SystemPpdevDriver();

class TPpdevPort : public IParallelPort {
public:
    static constexpr const char* DefaultDevice = "/dev/parport0";
    static constexpr std::uint64_t DefaultClaimWait = 300000; // microseconds

    // Opens the device and checks that it is a parallel port; ErrorText
    // says why when it is not.
    explicit TPpdevPort(std::string device = DefaultDevice, IPpdevDriver& driver = SystemPpdevDriver());
    ~TPpdevPort() override;
    TPpdevPort(const TPpdevPort&) = delete;
    TPpdevPort& operator=(const TPpdevPort&) = delete;

    bool ActiveHW() const override { return Fd >= 0; }
    std::string ErrorText(char language) const override { return PortErrorText(Error, language); }
    bool Claim() override;
    void Release() override;
    void writeData(std::uint8_t value) override;
    std::uint8_t readData() override;
    std::uint8_t readStatus() override;

    const std::string& Device() const { return Path; }
    const TPortError& LastError() const { return Error; }
    // The longest a claim waits for another program to let go.
    std::uint64_t ClaimWait = DefaultClaimWait;

private:
    // A request, repeated while a signal interrupts it; false and the
    // error kept when it fails.
    bool Request(unsigned long request, void* arg, const char* what);

    IPpdevDriver& Driver;
    std::string Path;
    TPortError Error;
    int Fd = -1;
    bool Claimed = false;
};
