// Run with Monitor Chip end to end without hardware, for one chip of each
// family: the shell compiles a project with two stop points with the real
// monitor pieces, and the simulated port's far end is a second simulated
// chip running that program. The first stop shows its object; the
// mirror's registers, SRAM and EEPROM are the far-end chip's; an edited
// register, SRAM byte and stack pointer reach it and the program goes on
// with them to the next stop; Reset restarts the chip, also while a run waits, and the
// link then stands halted at the first stop again with nothing pending.

#include "support/ShellRig.h"

#include "platform/ProgramFolder.h"
#include "simulator/MonitorChipDevice.h"
#include "platform/CodePage.h"
#include "support/Examples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

struct TPortVariable {
    TPortVariable() { ::setenv("TRELMIX_PARPORT", "simulated", 1); }
    ~TPortVariable() { ::unsetenv("TRELMIX_PARPORT"); }
};

// The stack at the top of the data space; stop 0 on "r18 ++", stop 1 on
// "r19 ++"; EEPROM data to compare.
std::string Project(const char* sph)
{
    return std::string(R"(
V 2 2 "Start"
F "#h)") + sph + R"( -> r16"
F "r16 -> SPH"
F "#h5F -> r16"
F "r16 -> SPL"
F "#h21 -> r21"
V 2 8 "Loop"
F "r18 ++" flags=0x80
F "r18 -> r20"
F "r19 ++" flags=0x80
J to="Loop"
)";
}

struct TChipCase {
    const char* Chip;
    const char* SPH;
};
void PrintTo(const TChipCase& c, std::ostream* os) { *os << c.Chip; }

class MonitorEndToEnd : public ::testing::TestWithParam<TChipCase> {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(TRELMIX_PROGRAM_DIR "/CallMonitor90.mnt"))
            GTEST_SKIP() << "the monitor pieces are not built";
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Rig = std::make_unique<TShellRig>();
        TShellCore& core = *Rig->Core;
        Rig->Open(Rig->Page("Mon.alp", Project(GetParam().SPH)));
        core.Ops.SetChipName(GetParam().Chip);
        ASSERT_EQ(core.Chip.GetName(), GetParam().Chip);
        core.AlgorithmTools.UpdateCommands();
        ASSERT_TRUE(core.States.Enabled(TCommand::RunWithMonitorChipMenu));
        // The programming window's Skip.
        core.Operations.OnRunProgrammer = [](bool) {};
        core.Processor.StackLimit = 0x60;
    }
    void TearDown() override
    {
        Rig.reset();
        SetProgramFolderForTests("");
    }

    TShellCore& Core() { return *Rig->Core; }
    TMonitorChipDevice& Far() { return *dynamic_cast<TMonitorChipDevice*>(Core().MonitorFarEnd()); }
    // The link's job done; false when it still ran after the limit.
    bool RunOut(int batches = 2000)
    {
        for (int i = 0; i < batches && Core().Debug.Running(); ++i)
            Core().Debug.RunBatch();
        return !Core().Debug.Running();
    }
    std::int32_t Field(const char* text)
    {
        TPg* page = Core().DB.Current;
        T_PObj o(&page);
        o.Pos = 0;
        o.Read();
        do
            if (o.ObjType == 'F' && std::string(o.Text) == text)
                return o.Pos;
        while (o.Next());
        return -1;
    }
    std::uint8_t& Mirror(std::uint32_t a) { return Core().Model.SRAM.Data[a]; }
    std::uint32_t FarSP() { return Far().Data(0x5D) + 256u * Far().Data(0x5E); }

    TPortVariable Variable;
    std::unique_ptr<TShellRig> Rig;
};

} // namespace

TEST_P(MonitorEndToEnd, StopsEditsContinuesAndResets)
{
    TShellCore& core = Core();
    core.Routing.RunWithMonitorChip();
    ASSERT_TRUE(core.Debug.Active());
    ASSERT_TRUE(core.Debug.MonitorMode());
    ASSERT_NE(core.MonitorFarEnd(), nullptr);
    ASSERT_TRUE(RunOut());
    ASSERT_TRUE(core.Debug.ChipHalted) << (Rig->UI.StatusTexts.empty() ? "" : Rig->UI.StatusTexts.back());
    EXPECT_TRUE(Far().Error.empty()) << Far().Error;
    EXPECT_FALSE(core.Debug.StoppedByError);
    EXPECT_EQ(core.Model.StopIndex, 0);
    EXPECT_EQ(core.Editor.ExePos, Field("r18 ++"));
    EXPECT_EQ(Mirror(21), 0x21);

    // The mirror is the far-end chip: the registers outside the frame, the
    // frame's registers from the chip's stack, the SRAM (but the bytes the
    // monitor's own calls push below its stack pointer), the EEPROM.
    // The monitor's frame lies above the stack pointer it reported; the
    // chip's own stack pointer is below it by the monitor's call now.
    const std::uint32_t sp = Mirror(0x5D) + 256u * Mirror(0x5E) - 20;
    EXPECT_EQ(sp + 20, core.Model.SRAM.Size - 1) << "the program's stack pointer: the top, as it set it";
    EXPECT_LT(FarSP(), sp);
    for (std::uint32_t r = 0; r < 26; ++r)
        if (r != 0x1B && r != 0x1C && r != 0x1D) {
            EXPECT_EQ(Mirror(r), Far().Data(r)) << "r" << r;
        }
    const std::pair<int, std::uint32_t> frame[] = {
        {1, 0x1D}, {2, 0x1C}, {14, 0x5F}, {15, 0x1B}, {18, 0x1F}, {19, 0x1E}, {20, 0x1A}};
    for (const auto& [offset, address] : frame)
        EXPECT_EQ(Mirror(address), Far().Data(sp + offset)) << "address " << address;
    for (std::uint32_t a = 0x60; a < core.Model.SRAM.Size; ++a)
        if (a + 3 < sp || a > sp) {
            ASSERT_EQ(Mirror(a), Far().Data(a)) << "address " << a;
        }
    for (std::uint32_t a = 0; a < core.Model.EEPROM.Size; ++a)
        ASSERT_EQ(core.Model.EEPROM.Data[a], Far().EEPROMByte(a)) << "EEPROM " << a;

    // Edits while halted: a register and an SRAM byte reach the chip, and
    // the program computes with the register.
    Mirror(18) = 0x40;
    core.Debug.Refresh();
    ASSERT_TRUE(RunOut());
    Mirror(0x100) = 0xA5;
    core.Debug.Refresh();
    ASSERT_TRUE(RunOut());
    ASSERT_TRUE(core.Debug.ChipHalted);
    EXPECT_EQ(Far().Data(18), 0x40);
    EXPECT_EQ(Far().Data(0x100), 0xA5);
    EXPECT_EQ(Mirror(0x100), 0xA5);

    // The stack pointer moved down by 4: the return address goes along,
    // and the program goes on with the new stack pointer.
    const std::uint32_t moved = sp + 20 - 4;
    Mirror(0x5D) = static_cast<std::uint8_t>(moved & 0xFF);
    Mirror(0x5E) = static_cast<std::uint8_t>(moved >> 8);
    core.Debug.Refresh();
    ASSERT_TRUE(RunOut());
    ASSERT_TRUE(core.Debug.ChipHalted);
    EXPECT_EQ(Mirror(0x5D) + 256u * Mirror(0x5E), moved);

    // Run: to the next stop, past r18 ++ and r18 -> r20.
    core.Ops.RunSimulator();
    ASSERT_TRUE(RunOut());
    ASSERT_TRUE(core.Debug.ChipHalted);
    EXPECT_TRUE(Far().Error.empty()) << Far().Error;
    EXPECT_EQ(Mirror(0x5D) + 256u * Mirror(0x5E), moved);
    EXPECT_EQ(core.Model.StopIndex, 1);
    EXPECT_EQ(core.Editor.ExePos, Field("r19 ++"));
    EXPECT_EQ(Mirror(18), 0x41);
    EXPECT_EQ(Mirror(20), 0x41);
    EXPECT_EQ(Far().Data(0x100), 0xA5);

    // Reset: the chip starts again and stops at the first stop.
    const std::uint64_t resets = Far().Resets;
    core.Ops.ResetSimulator();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Far().Resets, resets + 1);
    ASSERT_TRUE(core.Debug.ChipHalted);
    EXPECT_EQ(core.Model.StopIndex, 0);
    EXPECT_EQ(core.Editor.ExePos, Field("r18 ++"));

    // Reset while a run waits, the continue command half sent: the old
    // wait ends, the chip restarts and stops at the first stop again, and
    // nothing is left to send.
    core.Ops.RunSimulator();
    core.Debug.Link.Poll(7);
    ASSERT_TRUE(core.Debug.Running());
    core.Ops.ResetSimulator();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(Far().Resets, resets + 2);
    ASSERT_TRUE(core.Debug.ChipHalted);
    EXPECT_EQ(core.Model.StopIndex, 0);
    EXPECT_FALSE(core.Debug.Link.Busy());
    // The chip waits in the monitor for a command: a continue reaches the
    // second stop, as from any first stop.
    core.Ops.RunSimulator();
    ASSERT_TRUE(RunOut());
    EXPECT_EQ(core.Model.StopIndex, 1);

    core.Controller.CloseDebug();
    EXPECT_FALSE(core.Debug.Active());
    EXPECT_EQ(core.MonitorFarEnd(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Families, MonitorEndToEnd,
    ::testing::Values(TChipCase{"AT90S8515", "02"}, TChipCase{"ATmega163", "04"}),
    [](const ::testing::TestParamInfo<TChipCase>& i) { return std::string(i.param.Chip); });

namespace {

// Records what the debugger does to a window.
struct TEnableRecorder : IDebugView {
    void EnableControls(bool enabled) override { Enabled = enabled; }
    bool Enabled = true;
};

// The shell on the simulated port with the real monitor pieces, the
// chip's wait measured on a clock the test moves.
struct MonitorShell : ::testing::Test {
    void SetUp() override
    {
        if (!std::filesystem::exists(TRELMIX_PROGRAM_DIR "/CallMonitor90.mnt"))
            GTEST_SKIP() << "the monitor pieces are not built";
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Rig = std::make_unique<TShellRig>();
        Rig->Core->Operations.OnRunProgrammer = [](bool) {};
        Rig->Core->Debug.SetClock(Clock);
        Rig->Core->Debug.SetView(TDebugWindow::Processor, &View);
    }
    void TearDown() override
    {
        Rig.reset();
        SetProgramFolderForTests("");
    }
    TShellCore& Core() { return *Rig->Core; }
    // The object with the text gets a stop point; false when there is none.
    bool StopPointOn(const std::string& text)
    {
        // On the project page.
        TPg* page = Core().DB.Page(0);
        T_PObj o(&page);
        o.Pos = 0;
        o.Read();
        do
            if (std::string(o.Text) == text) {
                o.SetFlags(static_cast<std::uint16_t>(o.Flags() | ofBreakPoint));
                StopAt = o.Pos;
                return true;
            }
        while (o.Next());
        return false;
    }
    void Batches(int n)
    {
        for (int i = 0; i < n && Core().Debug.Running(); ++i)
            Core().Debug.RunBatch();
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const auto& box : Rig->UI.Boxes)
            if (box.Type == TMsgDlgType::mtWarning)
                texts.push_back(box.Text);
        return texts;
    }

    TPortVariable Variable;
    TVirtualClock Clock;
    TEnableRecorder View;
    std::unique_ptr<TShellRig> Rig;
    std::int32_t StopAt = -1;
    TTempDir Folder;
};

const std::string NoReport =
    "The chip has not reported at a stop point in the 5 seconds since its reset.\r\nLikely causes:\r\n"
    "- the program does not set the stack pointer before its first stop point (the monitor's call needs a stack);\r\n"
    "- the cable: not connected, on other pins, or the chip without power;\r\n"
    "- the chip's clock does not run.\r\n"
    "The debugger goes on waiting: Reset starts the chip again, Close ends the debugging.";

} // namespace

// A program that sets no stack pointer: the monitor's call has no stack,
// and the chip never reports. Five seconds after the reset a box says so
// with the likely causes, once; the windows are enabled again and the wait
// goes on, with Reset and Close; a Reset waits afresh and tells again.
TEST_F(MonitorShell, AChipThatDoesNotReportIsToldOfInABoxAndTheWindowsStayUsable)
{
    Rig->Open(Rig->Page("NoStack.alp", R"(
V 2 2 "Start"
F "#h21 -> r21"
F "r18 ++"
J to="Start"
)"));
    Core().Ops.SetChipName("AT90S8515");
    ASSERT_TRUE(StopPointOn("r18 ++"));
    Core().AlgorithmTools.UpdateCommands();
    Core().Routing.RunWithMonitorChip();
    ASSERT_TRUE(Core().Debug.MonitorMode());
    Batches(300);
    ASSERT_TRUE(Core().Debug.Running()) << "waiting for the chip";
    EXPECT_FALSE(View.Enabled);
    Clock.Time = TDebug::NoReportSeconds * 1000000 - 1;
    Batches(20);
    EXPECT_TRUE(Warnings().empty()) << "not yet";

    Clock.Time += 1;
    Batches(1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{NoReport});
    EXPECT_TRUE(View.Enabled);
    EXPECT_TRUE(Core().Debug.Running()) << "the wait goes on";
    EXPECT_FALSE(Core().Debug.ChipHalted);
    EXPECT_TRUE(Core().States.Enabled(TCommand::ResetDebugMenu));
    EXPECT_TRUE(Core().States.Enabled(TCommand::CloseDebugMenu));
    EXPECT_FALSE(Core().States.Enabled(TCommand::RunDebugMenu));
    Clock.Time += 60 * 1000000;
    Batches(50);
    EXPECT_EQ(Warnings().size(), 1u) << "once for each reset";

    Core().Ops.ResetSimulator();
    EXPECT_FALSE(View.Enabled);
    Clock.Time += TDebug::NoReportSeconds * 1000000;
    Batches(1);
    EXPECT_EQ(Warnings().size(), 2u);
    EXPECT_TRUE(View.Enabled);

    // In Russian, the Russian text.
    Core().Ops.SetLanguage('R');
    Core().Ops.ResetSimulator();
    Clock.Time += TDebug::NoReportSeconds * 1000000;
    Batches(1);
    ASSERT_EQ(Warnings().size(), 3u);
    EXPECT_EQ(Cp1251ToUtf8(Warnings().back()).rfind("Кристалл не сообщил об остановке в точке останова за 5 секунд", 0), 0u);

    Core().Controller.CloseDebug();
    EXPECT_FALSE(Core().Debug.Active());
}

namespace {

const std::string NoAnswer =
    "The chip has not answered in the 5 seconds since the debugger sent it a command at a stop point.\r\n"
    "Likely causes:\r\n"
    "- the cable came loose, or the chip lost its power or its clock;\r\n"
    "- the chip was reset from outside the debugger.\r\n"
    "The debugger goes on waiting: Reset starts the chip again, Close ends the debugging.";
const std::string ChipRuns = "The chip runs: waiting for it to reach a stop point";

} // namespace

// A chip that goes silent after its first stop (its clock stops): Run's
// command, and an edit's write, which a halted monitor answers at once,
// get no answer, and five seconds on a box says so, once; the wait goes
// on with Reset and Close. A run that the chip has taken may wait as long
// as the program does, with no box: the status bar says that the chip
// runs and is waited for, until it reports.
TEST_F(MonitorShell, AChipThatGoesSilentAfterAStopIsToldOfOnceAndARunIsWaitedFor)
{
    Rig->Open(Rig->Page("Silent.alp", R"(
V 2 2 "Start"
F "#h02 -> r16"
F "r16 -> SPH"
F "#h5F -> r16"
F "r16 -> SPL"
V 2 8 "Loop"
F "r18 ++"
F "r19 ++"
J to="Loop"
)"));
    Core().Ops.SetChipName("AT90S8515");
    ASSERT_TRUE(StopPointOn("r18 ++"));
    Core().AlgorithmTools.UpdateCommands();
    Core().Routing.RunWithMonitorChip();
    Batches(3000);
    ASSERT_TRUE(Core().Debug.ChipHalted);
    auto& far = *dynamic_cast<TMonitorChipDevice*>(Core().MonitorFarEnd());
    const auto status = [&] { return Rig->UI.StatusTexts.empty() ? std::string() : Rig->UI.StatusTexts.back(); };

    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "an edit's write" : "Run's command");
        far.ClockStopped = true;
        if (edit) {
            Core().Model.SRAM.Data[0x100] = 0x5A;
            Core().Debug.Refresh();
        } else {
            Core().Ops.RunSimulator();
        }
        Batches(200);
        ASSERT_TRUE(Core().Debug.Running());
        EXPECT_FALSE(View.Enabled);
        EXPECT_NE(status(), ChipRuns) << "the command was not taken";
        Clock.Time += TDebug::NoReportSeconds * 1000000 - 1;
        Batches(20);
        EXPECT_TRUE(Warnings().empty()) << "not yet";
        Clock.Time += 1;
        Batches(1);
        EXPECT_EQ(Warnings(), std::vector<std::string>{NoAnswer});
        EXPECT_TRUE(View.Enabled);
        EXPECT_TRUE(Core().Debug.Running()) << "the wait goes on";
        EXPECT_TRUE(Core().States.Enabled(TCommand::ResetDebugMenu));
        EXPECT_TRUE(Core().States.Enabled(TCommand::CloseDebugMenu));
        EXPECT_FALSE(Core().States.Enabled(TCommand::RunDebugMenu));
        Clock.Time += 60 * 1000000;
        Batches(50);
        EXPECT_EQ(Warnings().size(), 1u) << "once";

        // Reset with the chip alive again: it stops at its stop point.
        far.ClockStopped = false;
        Core().Ops.ResetSimulator();
        Batches(3000);
        ASSERT_TRUE(Core().Debug.ChipHalted);
        Rig->UI.Boxes.clear();
    }

    // Run: the chip takes the command and runs; the status bar says so
    // until it reports at its stop point, and then no more. (One port
    // access a batch, so that the status is seen before the chip is back.)
    const std::uint64_t slice = Core().Debug.LinkSlice;
    const auto runToTheStatus = [&] {
        Core().Debug.LinkSlice = 1;
        Core().Ops.RunSimulator();
        for (int i = 0; i < 3000 && status() != ChipRuns; ++i)
            Core().Debug.RunBatch();
        Core().Debug.LinkSlice = slice;
    };
    runToTheStatus();
    ASSERT_EQ(status(), ChipRuns);
    Batches(3000);
    ASSERT_TRUE(Core().Debug.ChipHalted);
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(Warnings().empty());

    // A run that takes long (the chip's clock stops once it has taken the
    // command): no box, however long, and the status bar says it runs.
    runToTheStatus();
    ASSERT_EQ(status(), ChipRuns);
    far.ClockStopped = true;
    Clock.Time += 600 * 1000000ull;
    Batches(100);
    EXPECT_TRUE(Core().Debug.Running());
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(status(), ChipRuns);
    Core().Controller.CloseDebug();
    EXPECT_FALSE(Core().Debug.Active());
}

class ExampleUnderTheMonitor : public MonitorShell, public ::testing::WithParamInterface<std::string> {};

// The examples a user is told to try set their stack pointer first: with a
// stop point on the last field before their main loop, the chip stops
// there, before any box is due.
TEST_P(ExampleUnderTheMonitor, StopsAtItsStopPoint)
{
    const TExample e = ReadExample(GetParam());
    std::filesystem::copy(ExamplesFolder() + "/" + GetParam(), Folder.Path(), std::filesystem::copy_options::recursive);
    Rig->Open(Folder.File(e.Pages.front().FileName));
    ASSERT_EQ(Core().Chip.GetName(), e.Chip);
    // The last field of the first chain.
    std::string last;
    {
        std::istringstream lines(e.Pages.front().Lines);
        int vertices = 0;
        for (std::string line; std::getline(lines, line) && vertices < 2;) {
            if (line.rfind("V ", 0) == 0)
                ++vertices;
            else if (line.rfind("F \"", 0) == 0 && vertices == 1)
                last = line.substr(3, line.rfind('"') - 3);
        }
    }
    ASSERT_TRUE(StopPointOn(last)) << last;
    Core().AlgorithmTools.UpdateCommands();
    Core().Routing.RunWithMonitorChip();
    ASSERT_TRUE(Core().Debug.MonitorMode());
    Clock.Time = TDebug::NoReportSeconds * 1000000 - 1;
    Batches(3000);
    ASSERT_TRUE(Core().Debug.ChipHalted) << last;
    EXPECT_FALSE(Core().Debug.StoppedByError);
    EXPECT_EQ(Core().Editor.ExePos, StopAt);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(View.Enabled);
    Core().Controller.CloseDebug();
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleUnderTheMonitor, ::testing::Values("Blink", "UartEcho", "AdcReading",
    "TimerInterrupt", "FarCall"), [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
