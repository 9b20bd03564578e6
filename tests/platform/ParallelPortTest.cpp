// The port layer: the simulated port's cable, the null port, and the ppdev
// port on a device that is not there.

#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/PpdevPort.h"

#include <gtest/gtest.h>

namespace {

struct TEcho : IPortDevice {
    void SetLines(std::uint8_t data, std::uint64_t now) override
    {
        Last = data;
        When = now;
    }
    std::uint8_t Status(std::uint64_t) override { return (Last & 2) ? 0x40 : 0x00; }
    std::uint8_t Last = 0;
    std::uint64_t When = 0;
};

TEST(SimulatedPort, TheDataRegisterReadsBackAndTheCableInvertsTheThreeLinesAndMISO)
{
    for (const bool inverting : {false, true}) {
        TEcho echo;
        TVirtualClock clock;
        TSimulatedPort port(echo, clock);
        port.InvertingCable = inverting;
        clock.Wait(7);
        port.writeData(0xFA);
        EXPECT_EQ(port.readData(), 0xFA);
        EXPECT_EQ(echo.Last, inverting ? 0xFD : 0xFA);
        EXPECT_EQ(echo.When, 7u);
        EXPECT_EQ(port.readStatus(), inverting ? 0x40 : 0x40) << "MOSI looped to MISO reads as sent";
        port.writeData(0xF8);
        EXPECT_EQ(port.readStatus(), 0x00);
        EXPECT_EQ(port.Writes, 2u);
        EXPECT_EQ(port.StatusReads, 2u);
    }
}

TEST(NullPort, IsInactiveAndReadsNoLevel)
{
    TNullPort port;
    EXPECT_FALSE(port.ActiveHW());
    EXPECT_FALSE(port.Claim());
    port.writeData(0xF8);
    EXPECT_EQ(port.readData(), 0);
    EXPECT_EQ(port.OpenError(), "No parallel port");
}

TEST(PpdevPort, AMissingDeviceGivesItsMessageAndStaysInactive)
{
    TPpdevPort port("/dev/parport-not-here");
    EXPECT_FALSE(port.ActiveHW());
    EXPECT_EQ(port.OpenError(), "Can not open the parallel port /dev/parport-not-here: No such file or directory");
    EXPECT_FALSE(port.Claim());
    port.writeData(0xFF);
    EXPECT_EQ(port.readData(), 0);
}

TEST(PpdevPort, AFileThatIsNotAPortIsRefused)
{
    TPpdevPort port("/dev/null");
    EXPECT_FALSE(port.ActiveHW());
    EXPECT_NE(port.OpenError().find("Can not use the parallel port /dev/null: "), std::string::npos) << port.OpenError();
}

TEST(VirtualClock, WaitsOnlyMoveTheTime)
{
    TVirtualClock clock;
    clock.Wait(1500);
    clock.Wait(0);
    EXPECT_EQ(clock.Now(), 1500u);
}

} // namespace
