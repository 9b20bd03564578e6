// The debugger in monitor mode against a scripted chip on a simulated
// port: Start resets the chip and shows the stop reached, an edit while
// halted goes to the chip and is read back, Run continues to the next
// stop, Reset and Stop give a pending wait up (a half-sent command never
// completes), a missing port is refused with its message, and an error
// stop disables Run.

#include "simulator/_Debug.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "support/CompilerRig.h"
#include "support/FakeMonitorChip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TRecordingController : IDebugController {
    void ShowExePoint(std::int32_t objectPosition, TPg* page, bool isError) override
    {
        Object = objectPosition;
        Page = page;
        IsError = isError;
    }
    void SetTraceCommands(bool running) override { Commands = running ? "running" : "stopped"; }
    void SetResetOnlyCommands() override { Commands = "reset only"; }
    void SetResetAndStopPointCommands() override { Commands = "reset and stop points"; }
    void SetResetAndRunCommands() override { Commands = "reset and run"; }
    void ScheduleBatches() override { ++Scheduled; }
    std::int32_t Object = -2;
    TPg* Page = nullptr;
    bool IsError = false;
    std::string Commands;
    int Scheduled = 0;
};

constexpr const char* Project = R"(
V 2 2 "Start"
F "r16 ++"
F "r17 ++"
F "r18 ++"
J to="Start"
)";

struct TChipCase {
    const char* Chip;
};
void PrintTo(const TChipCase& c, std::ostream* os) { *os << c.Chip; }

class MonitorDebugging : public ::testing::TestWithParam<TChipCase> {
public:
    MonitorDebugging()
        : C(GetParam().Chip), Debug(C.Model, C.Processor, C.UI, C.AVRMessages, Controller),
          Far(C.Model.SRAM.Size, C.Model.EEPROM.Size, TMonitorLink::SyncWord), Port(Far, Clock)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(C.Loaded());
        Page = &C.SetProject(Project);
        ASSERT_EQ(C.Run(), "");
        // The stop table as a monitor build leaves it: stops 0 to 2 on the
        // three fields.
        C.Model.MonitorMode = true;
        for (int i = 0; i < 3; ++i)
            C.Model.StopTable[static_cast<std::size_t>(i)] = {At(i + 1), Page};
        const std::uint32_t size = C.Model.SRAM.Size;
        for (std::uint32_t a = 0; a < size; ++a)
            Far.Data[a] = static_cast<std::uint8_t>(a * 11 + 5);
        for (std::uint32_t a = 0; a < Far.EEPROM.size(); ++a)
            Far.EEPROM[a] = static_cast<std::uint8_t>(a ^ 0x5A);
        SP = static_cast<std::uint16_t>(size - 0x40);
        std::vector<std::uint8_t> frame;
        for (int i = 1; i <= 20; ++i)
            frame.push_back(static_cast<std::uint8_t>(0xC0 + i));
        Far.SetFrame(SP, frame);
        Far.Stops = {{1, {1, 0, 1, 1}}, {2, {}}};
        C.Processor.StackLimit = 0x60;
        Debug.SetMonitorPort(&Port);
    }

    std::int32_t At(int i) const
    {
        T_PObj obj(&C.DB.Current);
        std::int32_t p = 0;
        for (int k = 0; k < i; ++k)
            EXPECT_TRUE(obj.StepNext(p));
        return p;
    }
    bool RunOut(int batches = 2000)
    {
        for (int i = 0; i < batches && Debug.Running(); ++i)
            Debug.RunBatch();
        return !Debug.Running();
    }
    std::uint8_t& Mirror(std::uint32_t a) { return C.Model.SRAM.Data[a]; }

    TCompilerRig C;
    TRecordingController Controller;
    TDebug Debug;
    TFakeMonitorChip Far;
    TVirtualClock Clock;
    TSimulatedPort Port;
    TPg* Page = nullptr;
    std::uint16_t SP = 0;
};

} // namespace

TEST_P(MonitorDebugging, StartResetsTheChipAndShowsTheFirstStopWithTheChipsState)
{
    Debug.Start();
    EXPECT_TRUE(Debug.MonitorMode());
    EXPECT_TRUE(Debug.Running());
    EXPECT_EQ(Controller.Commands, "reset only");
    EXPECT_EQ(Controller.Object, NoObject);
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Far.Resets, 1);
    EXPECT_TRUE(Debug.ChipHalted);
    EXPECT_EQ(C.Model.StopIndex, 1);
    EXPECT_EQ(Controller.Object, At(2));
    EXPECT_EQ(Controller.Page, Page);
    EXPECT_FALSE(Controller.IsError);
    EXPECT_EQ(Controller.Commands, "reset and run");
    // The registers outside the frame, the SRAM and the EEPROM are the
    // chip's; r26 comes from the frame's last byte.
    for (std::uint32_t r = 0; r < 26; ++r)
        if (r != 0x1B && r != 0x1C && r != 0x1D) {
            EXPECT_EQ(Mirror(r), Far.Data[r]) << "r" << r;
        }
    EXPECT_EQ(Mirror(0x1A), Far.Data[SP + 20u]);
    for (std::uint32_t a = 0x60; a < C.Model.SRAM.Size; ++a)
        ASSERT_EQ(Mirror(a), Far.Data[a]) << "address " << a;
    EXPECT_EQ(C.Model.EEPROM.Data, Far.EEPROM);
    EXPECT_EQ(Mirror(0x5D) + 256 * Mirror(0x5E), SP + 20);
}

TEST_P(MonitorDebugging, EditsReachTheChipAndRunContinuesToTheNextStop)
{
    Debug.Start();
    ASSERT_TRUE(RunOut());
    Mirror(17) = 0x42;
    Debug.Refresh();
    EXPECT_EQ(Controller.Commands, "reset only");
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Far.Data[17], 0x42);
    Mirror(0x100) = 0x24;
    Debug.Refresh();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Far.Data[0x100], 0x24);
    EXPECT_EQ(Far.Writes, 2);
    EXPECT_EQ(Controller.Commands, "reset and run");
    EXPECT_TRUE(Debug.ChipHalted);
    EXPECT_EQ(Mirror(17), 0x42);

    Debug.Run();
    EXPECT_FALSE(Debug.ChipHalted);
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Far.Commands, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(C.Model.StopIndex, 2);
    EXPECT_EQ(Controller.Object, At(3));
    EXPECT_EQ(Far.StopNumbersReceived, (std::vector<std::uint8_t>{0, 1}));
}

TEST_P(MonitorDebugging, TheTracesRunToTheNextStopAndTraceIntoDoesNothing)
{
    Debug.Start();
    ASSERT_TRUE(RunOut());
    Debug.TraceInto();
    EXPECT_FALSE(Debug.Running());
    EXPECT_TRUE(Far.Commands.empty());
    Debug.TraceOver();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(C.Model.StopIndex, 2);
    EXPECT_EQ(Far.Commands, (std::vector<std::uint8_t>{0x00}));
}

namespace {
struct TResetCase {
    const char* Name;
    std::uint64_t Polled; // port accesses after Run, before Reset
    std::vector<std::uint8_t> Commands;
};
} // namespace

TEST_P(MonitorDebugging, ResetWhileWaitingEndsTheWaitAndNeverCompletesItsCommand)
{
    const TResetCase cases[] = {
        {"HalfwayThroughTheContinueByte", 9, {}},
        {"WaitingForTheNextStop", 60'000, {0x00}},
    };
    for (const TResetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Far.Commands.clear();
        Far.Stops = {{1, {}}}; // no second stop: the run waits for ever
        Debug.Start();
        ASSERT_TRUE(RunOut());
        const int resets = Far.Resets;
        Debug.Run();
        Debug.Link.Poll(c.Polled);
        ASSERT_TRUE(Debug.Running());
        Debug.ResetDebug();
        ASSERT_TRUE(RunOut());
        EXPECT_EQ(Far.Resets, resets + 1);
        // The chip saw no other command, and stops at its first stop again.
        EXPECT_EQ(Far.Commands, c.Commands);
        EXPECT_TRUE(Debug.ChipHalted);
        EXPECT_EQ(C.Model.StopIndex, 1);
        EXPECT_EQ(Controller.Commands, "reset and run");
        Debug.Finish();
    }
}

TEST_P(MonitorDebugging, StopAndFinishGiveThePendingWaitUp)
{
    Far.Stops.clear();
    Debug.Start();
    Debug.RunBatch();
    ASSERT_TRUE(Debug.Running());
    Debug.Stop();
    EXPECT_FALSE(Debug.Running());
    EXPECT_TRUE(Debug.AbortWait);
    EXPECT_EQ(Controller.Commands, "reset only");
    // Run is refused with no halted chip; Reset waits again.
    Debug.Run();
    EXPECT_FALSE(Debug.Running());
    Debug.ResetDebug();
    EXPECT_TRUE(Debug.Running());
    Debug.Finish();
    EXPECT_FALSE(Debug.Running());
    EXPECT_FALSE(Debug.Active());
}

TEST_P(MonitorDebugging, AStackPointerAtTheLimitStopsAsAnError)
{
    C.Processor.StackLimit = SP;
    Debug.Start();
    ASSERT_TRUE(RunOut());
    EXPECT_TRUE(Debug.StoppedByError);
    EXPECT_TRUE(Controller.IsError);
    EXPECT_EQ(Controller.Commands, "reset and stop points");
    EXPECT_NE(C.UI.StatusTexts.back().find("less then Stack limit"), std::string::npos);
    Debug.Run();
    EXPECT_FALSE(Debug.Running());
}

TEST_P(MonitorDebugging, WithoutAPortTheLinkIsRefusedWithItsMessage)
{
    TNullPort none("Can not open the parallel port /dev/parport0: No such file or directory");
    Debug.SetMonitorPort(&none);
    Debug.Start();
    EXPECT_FALSE(Debug.Running());
    EXPECT_EQ(Controller.Commands, "reset only");
    ASSERT_FALSE(C.UI.Boxes.empty());
    EXPECT_NE(C.UI.Boxes.back().Text.find("/dev/parport0: No such file"), std::string::npos);
    Debug.Finish();
}

TEST_P(MonitorDebugging, WithoutAPortTheRefusalIsInTheMessagesLanguage)
{
    C.AVRMessages.SetLanguage('R');
    TNullPort none;
    Debug.SetMonitorPort(&none);
    Debug.Start();
    ASSERT_FALSE(C.UI.Boxes.empty());
    EXPECT_EQ(Cp1251ToUtf8(C.UI.Boxes.back().Text),
        "Связь с монитором невозможна: Нет параллельного порта");
    Debug.Finish();
}

INSTANTIATE_TEST_SUITE_P(Chips, MonitorDebugging, ::testing::Values(TChipCase{"AT90S8515"}, TChipCase{"ATmega163"}),
    [](const ::testing::TestParamInfo<TChipCase>& i) { return std::string(i.param.Chip); });
