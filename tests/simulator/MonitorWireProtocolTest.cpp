// The PC side of the monitor link against a scripted chip on a simulated
// port: the stop report found behind noise, the stop numbers exchanged,
// the state read (EEPROM bytes sent as 0x22, the frame mapped onto the
// registers, the stack pointer's checks with the message table's texts
// in either language) and written (the frame built
// below the program's stack pointer, refused where it would not fit),
// the inverting cable, and a job that a new operation drops. Noise the
// frames give room to see: a stop number the program has no stop point
// for, and a write whose read-back differs from what was sent.

#include "simulator/_MonitorLink.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/RecordingUserServices.h"
#include "support/FakeMonitorChip.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The frame as the monitor pushes it, typed from the protocol's table:
// the byte at SP + offset holds the data-space address.
struct TFrameByte {
    int Offset;
    std::uint32_t Address;
};
const std::vector<TFrameByte> FrameTable = {
    {1, 0x1D}, {2, 0x1C}, {3, 0x3C}, {4, 0x3D}, {5, 0x3F}, {6, 0x3E}, {7, 0x23}, {8, 0x22}, {9, 0x38},
    {10, 0x37}, {11, 0x2A}, {12, 0x2D}, {13, 0x41}, {14, 0x5F}, {15, 0x1B}, {18, 0x1F}, {19, 0x1E}, {20, 0x1A},
};

constexpr std::uint32_t DataSize = 0x260; // the AT90S8515's data space
constexpr std::uint32_t EEPROMSize = 512;
constexpr std::uint16_t ChipSP = 0x0240; // where the monitor's frame is

struct MonitorWire : ::testing::Test {
    MonitorWire()
        : Chip(DataSize, EEPROMSize, TMonitorLink::SyncWord), Port(Chip, Clock), Link(Model, Processor, UI, Msgs)
    {
        Model.SRAM.SetSize(DataSize, 0x60);
        Model.EEPROM.SetSize(EEPROMSize);
        Link.SetPort(&Port);
        // A chip whose memories differ from the mirror's everywhere.
        for (std::uint32_t a = 0; a < DataSize; ++a)
            Chip.Data[a] = static_cast<std::uint8_t>(a * 7 + 3);
        for (std::uint32_t a = 0; a < EEPROMSize; ++a)
            Chip.EEPROM[a] = static_cast<std::uint8_t>(a * 5 + 1);
        std::vector<std::uint8_t> frame;
        for (int i = 1; i <= 20; ++i)
            frame.push_back(static_cast<std::uint8_t>(0xA0 + i));
        Chip.SetFrame(ChipSP, frame);
        Chip.Stops = {{3, {}}, {9, {}}};
        // The stop table as a compile with the monitor leaves it.
        for (std::uint8_t stop : {3, 9})
            Model.StopTable[stop] = {stop, &Page};
        Processor.StackLimit = 0x60;
    }

    // Polls until the job is done; false when it was still pending after
    // the limit.
    bool Drive(std::uint64_t limit = 5'000'000)
    {
        for (std::uint64_t used = 0; Link.Busy() && used < limit; used += 1000)
            Link.Poll(1000);
        return !Link.Busy();
    }
    // A stop report and the state read.
    bool Stop()
    {
        Link.NewOperation();
        Link.WaitForStop();
        Link.ReadChipState();
        return Drive();
    }
    std::uint8_t Mirror(std::uint32_t a) const { return Model.SRAM.Data[a]; }
    std::uint32_t MirrorSP() const { return Mirror(0x5D) + 256u * Mirror(0x5E); }

    TRecordingUserServices UI;
    TAVRMessages Msgs;
    TModelFixture Document;
    TPg Page{Document.Ctx};
    TWComponents Model{UI, Msgs};
    TProcessorState Processor;
    TFakeMonitorChip Chip;
    TVirtualClock Clock;
    TSimulatedPort Port;
    TMonitorLink Link;
};

// ------------------------------------------------------------ the stop report

struct TNoiseCase {
    const char* Name;
    std::vector<std::uint8_t> Noise;
};
void PrintTo(const TNoiseCase& c, std::ostream* os) { *os << c.Name; }

std::vector<std::uint8_t> Bits(std::uint32_t word, int count)
{
    std::vector<std::uint8_t> bits;
    for (int i = 31; i > 31 - count; --i)
        bits.push_back((word >> i) & 1);
    return bits;
}

std::vector<TNoiseCase> NoiseCases()
{
    std::vector<std::uint8_t> random;
    std::uint32_t x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        random.push_back((x >> 16) & 1);
    }
    // The synchronisation word begun and broken off twice before the real
    // one: the search must not lose the real one's start.
    std::vector<std::uint8_t> partial = Bits(TMonitorLink::SyncWord, 31);
    partial.push_back(!((TMonitorLink::SyncWord) & 1));
    const std::vector<std::uint8_t> half = Bits(TMonitorLink::SyncWord, 16);
    partial.insert(partial.end(), half.begin(), half.end());
    return {{"None", {}}, {"AllOnes", std::vector<std::uint8_t>(64, 1)}, {"Random", random},
        {"BrokenSyncWords", partial}};
}

class MonitorStopReport : public MonitorWire, public ::testing::WithParamInterface<TNoiseCase> {};

} // namespace

TEST_P(MonitorStopReport, IsFoundBehindNoiseAndSwapsTheStopNumbers)
{
    Chip.Stops[0].Noise = GetParam().Noise;
    Chip.Stops[1].Noise = GetParam().Noise;
    Model.StopIndex = 200;
    ASSERT_TRUE(Stop());
    EXPECT_EQ(Model.StopIndex, 3);
    // Continue: the next report gets the number of the previous one.
    Link.NewOperation();
    Link.ExchangeByte(TMonitorLink::ContinueCommand);
    Link.WaitForStop();
    Link.ReadChipState();
    ASSERT_TRUE(Drive());
    EXPECT_EQ(Model.StopIndex, 9);
    EXPECT_EQ(Chip.StopNumbersReceived, (std::vector<std::uint8_t>{200, 3}));
    EXPECT_EQ(Chip.Commands, (std::vector<std::uint8_t>{0x00}));
}

INSTANTIATE_TEST_SUITE_P(Noise, MonitorStopReport, ::testing::ValuesIn(NoiseCases()),
    [](const ::testing::TestParamInfo<TNoiseCase>& i) { return std::string(i.param.Name); });

// ------------------------------------------------------------ the state read

TEST_F(MonitorWire, TheReadMirrorsTheChipAndMapsTheFrameOntoTheRegisters)
{
    const std::vector<std::uint8_t> chipData = Chip.Data;
    ASSERT_TRUE(Stop());
    EXPECT_FALSE(Link.StateError);
    // Every EEPROM byte went out as 0x22 and came back as the chip's.
    EXPECT_EQ(Chip.EEPROMReadBytes, std::vector<std::uint8_t>(EEPROMSize, 0x22));
    EXPECT_EQ(Model.EEPROM.Data, Chip.EEPROM);
    // The registers the monitor saved hold the program's values, the
    // stack pointer points above the frame and the return address.
    for (const TFrameByte& f : FrameTable)
        EXPECT_EQ(Mirror(f.Address), chipData[ChipSP + f.Offset]) << "address " << f.Address;
    EXPECT_EQ(MirrorSP(), ChipSP + 20u);
    // Everything else is the chip's byte for byte, the frame included.
    for (std::uint32_t a = 0; a < DataSize; ++a) {
        bool mapped = a == 0x5D || a == 0x5E;
        for (const TFrameByte& f : FrameTable)
            mapped = mapped || f.Address == a;
        if (!mapped) {
            EXPECT_EQ(Mirror(a), chipData[a]) << "address " << a;
        }
    }
}

namespace {
struct TSPCase {
    const char* Name;
    std::uint16_t SP;
    std::int32_t Limit;
    const char* Message; // empty: none
    bool Mapped;         // the frame is taken and SP moves by 20
};
void PrintTo(const TSPCase& c, std::ostream* os) { *os << c.Name; }
class MonitorStackChecks : public MonitorWire, public ::testing::WithParamInterface<TSPCase> {};
} // namespace

TEST_P(MonitorStackChecks, AreReportedAsTheProtocolSays)
{
    const TSPCase& c = GetParam();
    Chip.Data[0x5D] = static_cast<std::uint8_t>(c.SP & 0xFF);
    Chip.Data[0x5E] = static_cast<std::uint8_t>(c.SP >> 8);
    Processor.StackLimit = c.Limit;
    const std::uint8_t r26 = c.Mapped ? Chip.Data[c.SP + 20] : Chip.Data[0x1A];
    ASSERT_TRUE(Stop());
    EXPECT_EQ(Link.StateError, *c.Message != 0);
    if (*c.Message) {
        ASSERT_FALSE(UI.StatusTexts.empty());
        EXPECT_EQ(UI.StatusTexts.back(), c.Message);
        EXPECT_EQ(UI.Beeps, 1);
    } else {
        EXPECT_EQ(UI.Beeps, 0);
    }
    EXPECT_EQ(MirrorSP(), c.Mapped ? c.SP + 20u : c.SP);
    EXPECT_EQ(Mirror(0x1A), r26);
}

INSTANTIATE_TEST_SUITE_P(StackPointer, MonitorStackChecks,
    ::testing::Values(TSPCase{"AboveTheLimit", 0x0200, 0x0100, "", true},
        TSPCase{"EqualToTheLimit", 0x0100, 0x0100, "Stack pointer: #h0100, less then Stack limit: #h0100", true},
        TSPCase{"BelowTheLimit", 0x00F0, 0x0100, "Stack pointer: #h00F0, less then Stack limit: #h0100", true},
        TSPCase{"FrameTouchingTheEnd", DataSize - 21, 0x60, "", true},
        TSPCase{"FrameBeyondTheEnd", DataSize - 20, 0x60, "", false},
        TSPCase{"AtTheEnd", DataSize, 0x60, "Stack pointer: #h0260, out of SRAM space: #h0260", false},
        TSPCase{"FarOut", 0xFFFF, 0x60, "Stack pointer: #hFFFF, out of SRAM space: #h0260", false}),
    [](const ::testing::TestParamInfo<TSPCase>& i) { return std::string(i.param.Name); });

// ------------------------------------------------------------ the state written

TEST_F(MonitorWire, AWriteBuildsTheFrameSendsEverythingAndReadsItBack)
{
    ASSERT_TRUE(Stop());
    const std::uint32_t sp = MirrorSP();
    // Edits: r5, r26 and SREG (r26 and SREG travel in the frame), an SRAM
    // byte and an EEPROM byte.
    Model.SRAM.Data[5] = 0x55;
    Model.SRAM.Data[0x1A] = 0x26;
    Model.SRAM.Data[0x5F] = 0x83;
    Model.SRAM.Data[0x100] = 0x99;
    Model.EEPROM.Data[7] = 0x77;
    const std::uint8_t ret1 = Chip.Data[ChipSP + 16], ret2 = Chip.Data[ChipSP + 17];
    Link.NewOperation();
    ASSERT_TRUE(Link.WriteChipState());
    Link.ReadChipState();
    ASSERT_TRUE(Drive());
    EXPECT_EQ(Chip.Commands, (std::vector<std::uint8_t>{0xFF}));
    EXPECT_EQ(Chip.Writes, 1);
    EXPECT_EQ(Chip.Data[5], 0x55);
    EXPECT_EQ(Chip.Data[0x100], 0x99);
    EXPECT_EQ(Chip.EEPROM[7], 0x77);
    // The frame below the program's stack pointer, the chip's stack
    // pointer at its bottom, the return address kept.
    EXPECT_EQ(Chip.Data[0x5D] + 256u * Chip.Data[0x5E], sp - 20);
    EXPECT_EQ(Chip.Data[sp], 0x26);        // r26
    EXPECT_EQ(Chip.Data[sp - 6], 0x83);    // SREG
    EXPECT_EQ(Chip.Data[sp - 3], ret2);
    EXPECT_EQ(Chip.Data[sp - 4], ret1);
    // Read back: the mirror is what the chip reports, mapped again.
    EXPECT_EQ(MirrorSP(), sp);
    EXPECT_EQ(Mirror(0x1A), 0x26);
    EXPECT_EQ(Mirror(0x5F), 0x83);
    EXPECT_EQ(Mirror(5), 0x55);
    EXPECT_EQ(Model.EEPROM.Data, Chip.EEPROM);
}

// A byte that noise changed on its way to the chip, where the monitor
// stores what it is sent, is found in the read-back: an error stop with
// the address in the status bar. Where the chip keeps its own values (its
// registers r26 to r31, the I/O registers) nothing is compared.
struct TFlipCase {
    const char* Name;
    std::int64_t Address;
    const char* Where; // the status text's end; none: no error
};
void PrintTo(const TFlipCase& c, std::ostream* os) { *os << c.Name; }
class MonitorNoisyWrite : public MonitorWire, public ::testing::WithParamInterface<TFlipCase> {};

TEST_P(MonitorNoisyWrite, IsFoundInTheReadBack)
{
    const TFlipCase& c = GetParam();
    ASSERT_TRUE(Stop());
    ASSERT_FALSE(Link.StateError);
    Chip.FlipOnWrite = c.Address;
    Link.NewOperation();
    ASSERT_TRUE(Link.WriteChipState());
    Link.ReadChipState();
    ASSERT_TRUE(Drive());
    EXPECT_EQ(Chip.Writes, 1);
    EXPECT_EQ(Link.StateError, c.Where != nullptr);
    if (c.Where) {
        ASSERT_FALSE(UI.StatusTexts.empty());
        EXPECT_EQ(UI.StatusTexts.back(),
            std::string("The state read back from the chip differs from the one written (noise on the cable?) at address: ") +
                c.Where);
    }
    // The next write, without noise, is whole again.
    Chip.FlipOnWrite = -1;
    Link.NewOperation();
    ASSERT_TRUE(Link.WriteChipState());
    Link.ReadChipState();
    ASSERT_TRUE(Drive());
    EXPECT_FALSE(Link.StateError);
}
INSTANTIATE_TEST_SUITE_P(Flips, MonitorNoisyWrite,
    ::testing::Values(TFlipCase{"Register", 5, "#h0005"}, TFlipCase{"SRAM", 0x100, "#h0100"},
        TFlipCase{"TopOfSRAM", DataSize - 1, "#h025F"}, TFlipCase{"EEPROM", 0x10000 + 7, "EEPROM #h0007"},
        TFlipCase{"MonitorRegister", 0x1B, nullptr}, TFlipCase{"IORegister", 0x3B, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stop number the program has no stop point for (noise on the line
// while it came) is an error stop, told in the status bar.
TEST_F(MonitorWire, AStopNumberWithoutAStopPointIsAnErrorStop)
{
    Chip.Stops = {{42, {}}};
    ASSERT_TRUE(Stop());
    EXPECT_EQ(Model.StopIndex, 42);
    EXPECT_TRUE(Link.StateError);
    ASSERT_FALSE(UI.StatusTexts.empty());
    EXPECT_EQ(UI.StatusTexts.back(), "The chip reported stop point 42, which the program does not have: noise on the cable?");
}

TEST_F(MonitorWire, AMovedStackPointerTakesTheReturnAddressAlong)
{
    ASSERT_TRUE(Stop());
    const std::uint32_t sp = MirrorSP();
    const std::uint8_t ret1 = Chip.Data[ChipSP + 16], ret2 = Chip.Data[ChipSP + 17];
    const std::uint32_t moved = sp - 6;
    Model.SRAM.Data[0x5D] = static_cast<std::uint8_t>(moved & 0xFF);
    Model.SRAM.Data[0x5E] = static_cast<std::uint8_t>(moved >> 8);
    Link.NewOperation();
    ASSERT_TRUE(Link.WriteChipState());
    ASSERT_TRUE(Drive());
    EXPECT_EQ(Chip.Data[0x5D] + 256u * Chip.Data[0x5E], moved - 20);
    EXPECT_EQ(Chip.Data[moved - 4], ret1);
    EXPECT_EQ(Chip.Data[moved - 3], ret2);
}

TEST_F(MonitorWire, AFrameOutsideTheDataSpaceIsRefusedAndNothingIsSent)
{
    ASSERT_TRUE(Stop());
    const std::uint32_t sp = MirrorSP();
    for (std::uint32_t bad : {0u, 19u, DataSize, 0xFFFFu}) {
        SCOPED_TRACE(bad);
        Model.SRAM.Data[0x5D] = static_cast<std::uint8_t>(bad & 0xFF);
        Model.SRAM.Data[0x5E] = static_cast<std::uint8_t>(bad >> 8);
        const std::vector<std::uint8_t> before = Model.SRAM.Data;
        Link.NewOperation();
        EXPECT_FALSE(Link.WriteChipState());
        EXPECT_FALSE(Link.Busy());
        ASSERT_FALSE(UI.StatusTexts.empty());
        EXPECT_NE(UI.StatusTexts.back().find("Stack pointer: " + TMonitorLink::Hex4(bad)), std::string::npos);
        // The stack pointer is put back; nothing else was touched.
        EXPECT_EQ(MirrorSP(), sp);
        for (std::uint32_t a = 0; a < DataSize; ++a)
            if (a != 0x5D && a != 0x5E) {
                ASSERT_EQ(Model.SRAM.Data[a], before[a]) << "address " << a;
            }
    }
    EXPECT_TRUE(Chip.Commands.empty());
}

// The stack messages come from the message table, in Russian too.
TEST_F(MonitorWire, TheStackMessagesAreTheMessageTablesInEitherLanguage)
{
    Msgs.SetLanguage('R');
    struct TCase {
        std::uint16_t ChipSP;
        std::int32_t Limit;
        const char* Text;
    };
    for (const TCase& c : {TCase{0x0100, 0x0100, "Указатель стека: #h0100, меньше границы контроля #h0100"},
             TCase{DataSize, 0x60, "Указатель стека: #h0260, вышел за границы SRAM: #h0260"}}) {
        Chip.Data[0x5D] = static_cast<std::uint8_t>(c.ChipSP & 0xFF);
        Chip.Data[0x5E] = static_cast<std::uint8_t>(c.ChipSP >> 8);
        Processor.StackLimit = c.Limit;
        Link.NewOperation();
        Link.ResetChip();
        ASSERT_TRUE(Drive());
        ASSERT_TRUE(Stop());
        EXPECT_TRUE(Link.StateError);
        ASSERT_FALSE(UI.StatusTexts.empty());
        EXPECT_EQ(Cp1251ToUtf8(UI.StatusTexts.back()), c.Text);
    }
    // A stack pointer edited to leave no room for the frame.
    Chip.Data[0x5D] = 0x40;
    Chip.Data[0x5E] = 0x02;
    Processor.StackLimit = 0x60;
    Link.NewOperation();
    Link.ResetChip();
    ASSERT_TRUE(Drive());
    ASSERT_TRUE(Stop());
    Model.SRAM.Data[0x5D] = 0x10;
    Model.SRAM.Data[0x5E] = 0x00;
    Link.NewOperation();
    EXPECT_FALSE(Link.WriteChipState());
    EXPECT_EQ(Cp1251ToUtf8(UI.StatusTexts.back()),
        "Указатель стека: #h0010, нет места для кадра стека монитора в пространстве SRAM: #h0260");
    Msgs.SetLanguage('E');
    Model.SRAM.Data[0x5D] = 0x10;
    Model.SRAM.Data[0x5E] = 0x00;
    EXPECT_FALSE(Link.WriteChipState());
    EXPECT_EQ(UI.StatusTexts.back(), "Stack pointer: #h0010, no room for the monitor's frame in SRAM space: #h0260");
}

// ------------------------------------------------------------ the wire

TEST_F(MonitorWire, TheInvertingCableWorksOnlyWithInvertedSignals)
{
    Port.InvertingCable = true;
    Link.InvertedSignals = true;
    ASSERT_TRUE(Stop());
    EXPECT_EQ(Model.StopIndex, 3);
    EXPECT_EQ(Model.EEPROM.Data, Chip.EEPROM);

    // Without the option the chip is held in reset and never answers.
    TFakeMonitorChip other(DataSize, EEPROMSize, TMonitorLink::SyncWord);
    other.Stops = {{1, {}}};
    Port.SetDevice(other);
    Link.InvertedSignals = false;
    Link.NewOperation();
    Link.WaitForStop();
    EXPECT_FALSE(Drive(200'000));
    EXPECT_TRUE(other.StopNumbersReceived.empty());
}

TEST_F(MonitorWire, TheResetPulseHoldsResetThenReleasesItForTheStartUp)
{
    struct TCounter : IPortDevice {
        void SetLines(std::uint8_t data, std::uint64_t) override
        {
            if (!Levels.empty() && Levels.back().first == data)
                ++Levels.back().second;
            else
                Levels.push_back({data, 1});
        }
        std::uint8_t Status(std::uint64_t) override { return 0; }
        std::vector<std::pair<std::uint8_t, std::uint32_t>> Levels;
    } counter;
    Port.SetDevice(counter);
    Link.NewOperation();
    Link.ResetChip();
    ASSERT_TRUE(Drive(2'000'000));
    ASSERT_EQ(counter.Levels.size(), 2u);
    EXPECT_EQ(counter.Levels[0], std::make_pair(std::uint8_t{0xFE}, 10001u));
    EXPECT_EQ(counter.Levels[1], std::make_pair(std::uint8_t{0xFF}, 1000001u));
}

TEST_F(MonitorWire, ANewOperationDropsThePendingWaitAndItsSteps)
{
    Chip.Stops.clear(); // a chip that never stops
    bool ran = false;
    Link.NewOperation();
    Link.WaitForStop();
    Link.ReadChipState();
    Link.Then([&] { ran = true; });
    const std::uint64_t epoch = Link.Epoch;
    EXPECT_TRUE(Link.Poll(50'000));
    EXPECT_GT(Chip.UnansweredOffers, 0u);
    Link.NewOperation();
    EXPECT_FALSE(Link.Busy());
    EXPECT_EQ(Link.Epoch, epoch + 1);
    EXPECT_FALSE(Link.Poll(50'000));
    EXPECT_FALSE(ran);
}
