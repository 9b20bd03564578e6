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

// Why a port is not active or could not be claimed. The texts are those of
// PortErrorText, in English or Russian.
struct TPortError {
    enum TKind {
        None,
        NoPort,     // no port at all
        Reason,     // a reason given as a text (English in both languages)
        CanNotOpen, // the device file could not be opened
        NotAPort,   // the device answers no parallel-port request
        InUse,      // another program holds the port
        Failed,     // a request to an open port failed
    };
    TKind Kind = None;
    std::string Device;
    int Errno = 0;
    std::string Operation; // Failed: what was asked ("claim", "write", ...)
    std::string Text;      // Reason
};

// language: 'R' Russian, anything else English. Empty for None.
std::string PortErrorText(const TPortError& error, char language);

class IParallelPort {
public:
    virtual ~IParallelPort() = default;
    // The port answered when it was opened; a link on an inactive port is
    // refused before it starts.
    virtual bool ActiveHW() const = 0;
    // Why the port is not active or the last claim failed (a text for the
    // user), empty when nothing failed.
    virtual std::string ErrorText(char /*language*/) const { return {}; }
    std::string OpenError() const { return ErrorText('E'); }
    // Take the port for a link's use and give it back. Claim fails (false,
    // the reason in ErrorText) when another user holds it; it returns
    // within a bounded time either way.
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
    // "No parallel port", in the language asked.
    TNullPort() { Error.Kind = TPortError::NoPort; }
    // A reason of the caller's, the same in both languages.
    explicit TNullPort(std::string reason)
    {
        Error.Kind = TPortError::Reason;
        Error.Text = std::move(reason);
    }
    explicit TNullPort(TPortError error) : Error(std::move(error)) {}
    bool ActiveHW() const override { return false; }
    std::string ErrorText(char language) const override { return PortErrorText(Error, language); }
    bool Claim() override { return false; }
    void writeData(std::uint8_t) override {}
    std::uint8_t readData() override { return 0; }
    std::uint8_t readStatus() override { return 0; }

private:
    TPortError Error;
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
