#pragma once
// The parallel port through Linux's ppdev driver (/dev/parport0 and the
// like). Opening needs only read and write access to the device file
// (membership of its group, usually "lp"), not root. The port is claimed
// from the driver while a link uses it.

#include "platform/ParallelPort.h"

#include <string>

class TPpdevPort : public IParallelPort {
public:
    static constexpr const char* DefaultDevice = "/dev/parport0";

    // Opens the device and checks that it is a parallel port; OpenError
    // says why when it is not.
    explicit TPpdevPort(std::string device = DefaultDevice);
    ~TPpdevPort() override;
    TPpdevPort(const TPpdevPort&) = delete;
    TPpdevPort& operator=(const TPpdevPort&) = delete;

    bool ActiveHW() const override { return Fd >= 0; }
    std::string OpenError() const override { return Error; }
    bool Claim() override;
    void Release() override;
    void writeData(std::uint8_t value) override;
    std::uint8_t readData() override;
    std::uint8_t readStatus() override;

    const std::string& Device() const { return Path; }

private:
    bool Ioctl(unsigned long request, void* arg, const char* what);

    std::string Path;
    std::string Error;
    int Fd = -1;
    bool Claimed = false;
};
