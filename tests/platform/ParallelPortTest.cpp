// The port layer: the simulated port's cable, the null port, the ppdev
// port on a device that is not there and on a fake driver (a claim that
// another program holds the port for, requests interrupted by signals),
// and the reasons in both languages.

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ParallelPort.h"
#include "platform/PpdevPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <map>
#include <unistd.h>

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

// A ppdev driver in the test's hands: a real file descriptor (of
// /dev/null) and the requests answered as the test says.
struct TFakeDriver : IPpdevDriver {
    int Open(const char*, int) override { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }
    int Close(int fd) override { return ::close(fd); }
    int Ioctl(int, unsigned long request, void* arg) override
    {
        ++Calls[request];
        if (request == PPCLAIM)
            return Claim ? Claim() : 0;
        if (Interruptions > 0) {
            --Interruptions;
            errno = EINTR;
            return -1;
        }
        if (request == PPWDATA)
            Data = *static_cast<unsigned char*>(arg);
        else if (request == PPRDATA || request == PPRSTATUS)
            *static_cast<unsigned char*>(arg) = Data;
        return 0;
    }
    std::function<int()> Claim;
    int Interruptions = 0; // the next requests other than a claim return EINTR
    unsigned char Data = 0;
    std::map<unsigned long, int> Calls;
};

// The driver sleeps in a claim while another program holds the port,
// until a signal comes: the claim gives up after its wait with the reason
// the window shows.
TEST(PpdevPort, AClaimOfAPortHeldByAnotherProgramEndsAfterItsWait)
{
    TFakeDriver driver;
    driver.Claim = [] {
        ::pause();
        errno = EINTR;
        return -1;
    };
    TPpdevPort port("/dev/parport0", driver);
    ASSERT_TRUE(port.ActiveHW());
    port.ClaimWait = 20000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.Claim());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(20));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(port.OpenError(), "The parallel port is in use by another program");
    EXPECT_EQ(Cp1251ToUtf8(port.ErrorText('R')), "Параллельный порт занят другой программой");
    EXPECT_TRUE(port.ActiveHW()) << "the port stays open for a later claim";

    // The other program lets go: the next claim gets the port.
    driver.Claim = [] { return 0; };
    EXPECT_TRUE(port.Claim());
    EXPECT_EQ(port.OpenError(), "");
}

TEST(PpdevPort, AClaimInterruptedByAnotherSignalIsAskedAgain)
{
    TFakeDriver driver;
    int tries = 0;
    driver.Claim = [&] {
        if (++tries == 1) {
            errno = EINTR;
            return -1;
        }
        return 0;
    };
    TPpdevPort port("/dev/parport0", driver);
    EXPECT_TRUE(port.Claim());
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(driver.Calls[PPDATADIR], 1) << "the data lines made outputs";
}

TEST(PpdevPort, AClaimRefusedAsBusyIsInUse)
{
    TFakeDriver driver;
    driver.Claim = [] {
        errno = EBUSY;
        return -1;
    };
    TPpdevPort port("/dev/parport0", driver);
    EXPECT_FALSE(port.Claim());
    EXPECT_EQ(port.OpenError(), "The parallel port is in use by another program");
}

TEST(PpdevPort, ReadsAndWritesInterruptedByASignalAreRepeated)
{
    TFakeDriver driver;
    TPpdevPort port("/dev/parport0", driver);
    ASSERT_TRUE(port.Claim());
    driver.Interruptions = 2;
    port.writeData(0xF8);
    EXPECT_EQ(driver.Data, 0xF8);
    driver.Interruptions = 3;
    EXPECT_EQ(port.readData(), 0xF8);
    driver.Interruptions = 1;
    EXPECT_EQ(port.readStatus(), 0xF8);
    EXPECT_EQ(port.OpenError(), "");
}

struct TReasonCase {
    const char* Name;
    TPortError Error;
    const char* English;
    const char* Russian;
};

void PrintTo(const TReasonCase& c, std::ostream* os) { *os << c.Name; }

class PortReasons : public ::testing::TestWithParam<TReasonCase> {};

TEST_P(PortReasons, AreGivenInBothLanguages)
{
    const TReasonCase& c = GetParam();
    EXPECT_EQ(PortErrorText(c.Error, 'E'), c.English);
    EXPECT_EQ(Cp1251ToUtf8(PortErrorText(c.Error, 'R')), c.Russian);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PortReasons,
    ::testing::Values(
        TReasonCase{"None", {}, "", ""},
        TReasonCase{"NoPort", {TPortError::NoPort, "", 0, "", ""}, "No parallel port", "Нет параллельного порта"},
        TReasonCase{"Missing", {TPortError::CanNotOpen, "/dev/parport0", ENOENT, "", ""},
                    "Can not open the parallel port /dev/parport0: No such file or directory",
                    "Невозможно открыть параллельный порт /dev/parport0: нет такого файла или папки"},
        TReasonCase{"NoAccess", {TPortError::CanNotOpen, "/dev/parport0", EACCES, "", ""},
                    "Can not open the parallel port /dev/parport0: Permission denied (the user must be in the device's "
                    "group, usually \"lp\")",
                    "Невозможно открыть параллельный порт /dev/parport0: доступ запрещён (пользователь должен входить в "
                    "группу устройства, обычно «lp»)"},
        TReasonCase{"PathThroughAFile", {TPortError::CanNotOpen, "/etc/passwd/x", ENOTDIR, "", ""},
                    "Can not open the parallel port /etc/passwd/x: Not a directory",
                    "Невозможно открыть параллельный порт /etc/passwd/x: часть пути не является папкой"},
        TReasonCase{"NotAPort", {TPortError::NotAPort, "/dev/null", ENOTTY, "", ""},
                    "Can not use the parallel port /dev/null: Inappropriate ioctl for device",
                    "Невозможно использовать параллельный порт /dev/null: устройство не поддерживает этот запрос"},
        TReasonCase{"InUse", {TPortError::InUse, "/dev/parport0", EINTR, "claim", ""},
                    "The parallel port is in use by another program", "Параллельный порт занят другой программой"},
        TReasonCase{"Failed", {TPortError::Failed, "/dev/parport0", EIO, "write", ""},
                    "Parallel port /dev/parport0: write: Input/output error",
                    "Параллельный порт /dev/parport0: запись: ошибка ввода-вывода"},
        TReasonCase{"FailedWithAnotherError", {TPortError::Failed, "/dev/parport0", ENOSPC, "claim", ""},
                    "Parallel port /dev/parport0: claim: No space left on device",
                    "Параллельный порт /dev/parport0: захват: на устройстве не осталось места"},
        TReasonCase{"CallersOwn", {TPortError::Reason, "", 0, "", "Something else"}, "Something else", "Something else"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
