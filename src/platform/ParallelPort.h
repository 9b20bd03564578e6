#pragma once
// The PC parallel port as the programmer and the monitor link use it: the
// data register (eight output lines, read back as last written) and the
// status register (the input lines). Back ends: the Linux ppdev device
// (PpdevPort.h), a null port for a machine without one, and a simulated
// port whose far end is a device model, advanced whenever the port is
// touched.
//
// A port is claimed only while a link uses it (TPortClaim), so a printer
// driver or another program can have it in between.

#include "platform/Clock.h"

#include <cstdint>
#include <string>

class IParallelPort {
public:
    virtual ~IParallelPort() = default;
    // The port answered when it was opened; a link on an inactive port is
    // refused before it starts.
    virtual bool ActiveHW() const = 0;
    // Why the port is not active (a text for the user), empty when it is.
    virtual std::string OpenError() const { return {}; }
    // Take the port for a link's use and give it back. Claim fails (false,
    // the reason in OpenError) when another user holds it.
    virtual bool Claim() { return ActiveHW(); }
    virtual void Release() {}

    virtual void writeData(std::uint8_t value) = 0;
    virtual std::uint8_t readData() = 0;
    virtual std::uint8_t readStatus() = 0;
};

// Holds a port claimed for one link operation.
class TPortClaim {
public:
    explicit TPortClaim(IParallelPort& port) : Port(port), Held(port.Claim()) {}
    ~TPortClaim()
    {
        if (Held)
            Port.Release();
    }
    TPortClaim(const TPortClaim&) = delete;
    TPortClaim& operator=(const TPortClaim&) = delete;
    explicit operator bool() const { return Held; }

private:
    IParallelPort& Port;
    bool Held;
};

// No port: nothing is driven, the data register reads 0 (never a level the
// links write, whose bits 3 to 7 are always 1), the status reads 0.
class TNullPort : public IParallelPort {
public:
    explicit TNullPort(std::string reason = "No parallel port") : Reason(std::move(reason)) {}
    bool ActiveHW() const override { return false; }
    std::string OpenError() const override { return Reason; }
    bool Claim() override { return false; }
    void writeData(std::uint8_t) override {}
    std::uint8_t readData() override { return 0; }
    std::uint8_t readStatus() override { return 0; }

private:
    std::string Reason;
};

// What hangs on the simulated port's connector.
class IPortDevice {
public:
    virtual ~IPortDevice() = default;
    // The data lines changed (all eight, as written), at time now.
    virtual void SetLines(std::uint8_t data, std::uint64_t now) = 0;
    // The status lines, at time now.
    virtual std::uint8_t Status(std::uint64_t now) = 0;
};

// A port with a device model at its far end, in the clock's time. With an
// inverting cable the three output lines (data bits 0 to 2) and the
// status line 6 are inverted between the port and the device, as the
// buffers of such a cable do.
class TSimulatedPort : public IParallelPort {
public:
    TSimulatedPort(IPortDevice& device, IClock& clock) : Device(&device), Clock(clock) {}
    bool ActiveHW() const override { return true; }
    void writeData(std::uint8_t value) override;
    std::uint8_t readData() override;
    std::uint8_t readStatus() override;

    void SetDevice(IPortDevice& device) { Device = &device; }
    bool InvertingCable = false;
    // Port accesses since the port was made.
    std::uint64_t Writes = 0;
    std::uint64_t DataReads = 0;
    std::uint64_t StatusReads = 0;

private:
    IPortDevice* Device;
    IClock& Clock;
    std::uint8_t Data = 0;
};
