// The stack pointer moved while the chip is halted in the monitor, by every
// distance from 23 bytes down to 2 bytes up, on both chip families: the
// link's PC side writes the state with the frame built below the new stack
// pointer, and the chip must hold exactly what was sent (but for the two
// bytes of the monitor's own return address below the new frame), report
// the new stack pointer, and after Continue come round its loop to the
// next stop with the program's registers, flags and SRAM as they were.
//
// Two far ends run the program with the shipped monitor: the project's own
// simulated chip, and simavr's ATmega16 (the ATmega163's twin in the I/O
// registers the monitor uses), an independent model of the same code.
//
// Each state transfer moves the whole data space and EEPROM, bit by bit,
// through the far end's simulated cycles: the own far end runs the
// AT90S2313, the family's smallest, and an ATmega163 whose description
// says 128 bytes of SRAM and of EEPROM (the ATmegas' smallest have eight
// times as much; the monitor and the link take the sizes from the
// description, nothing else of the chip changes). simavr runs the real
// ATmega16's sizes.

#include "simulator/MonitorChipDevice.h"
#include "simulator/_MonitorLink.h"

#include "chip/_GeneratorChipFiles.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "support/AvrTools.h"
#include "support/CompilerRig.h"
#include "support/Simavr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t SPL = 0x5D, SPH = 0x5E, SREG = 0x5F;
constexpr std::uint32_t SRAMStart = 0x60;

// The data space of a far end, and whether it stopped with an error.
class IFarEnd {
public:
    virtual ~IFarEnd() = default;
    virtual IPortDevice& Device() = 0;
    virtual std::vector<std::uint8_t> DataSpace() = 0;
    virtual std::string Error() = 0;
    // Where the chip's program stands, for a failure's message.
    virtual std::string Where() = 0;
};

// The project's own far end.
class TOwnFarEnd : public IFarEnd {
public:
    TOwnFarEnd(const std::string& chip, const std::vector<std::uint16_t>& words) : Chip(chip)
    {
        Chip.LoadProgram(words);
    }
    IPortDevice& Device() override { return Chip; }
    std::vector<std::uint8_t> DataSpace() override { return Chip.Model.SRAM.Data; }
    std::string Error() override { return Chip.Error; }
    std::string Where() override
    {
        return Chip.Error + " at word " + std::to_string(Chip.Core().PC) + " after " +
               std::to_string(Chip.Core().CycleCounter) + " cycles";
    }
    TMonitorChipDevice Chip;
};

// simavr on the monitor cable: RESET on data bit 0 (a rising edge starts a
// fresh chip), MOSI (PB5) on bit 1, SCK (PB7) on bit 2; MISO (PB6) on
// status bit 6 and the handshake (PB4) inverted on status bit 7, each read
// high while the chip does not drive it. The chip runs in the clock's
// time, at least one port access (1 us) a status read.
class TSimavrFarEnd : public IFarEnd, public IPortDevice {
public:
    static constexpr std::uint32_t Hz = 4000000;

    TSimavrFarEnd(std::string mcu, std::vector<std::uint16_t> words) : Mcu(std::move(mcu)), Words(std::move(words)) {}

    IPortDevice& Device() override { return *this; }
    std::vector<std::uint8_t> DataSpace() override { return Avr ? Avr->State().Data : std::vector<std::uint8_t>{}; }
    std::string Error() override
    {
        if (!Avr || !Avr->Crashed())
            return "";
        return "simavr: the chip crashed at word " + std::to_string(Avr->Pc());
    }
    std::string Where() override
    {
        return Avr ? Error() + " at word " + std::to_string(Avr->Pc()) + " after " + std::to_string(Avr->Cycles()) +
                         " cycles, PORTB " + std::to_string(Avr->Data(0x38)) + ", DDRB " + std::to_string(Avr->Data(0x37))
                   : "in reset";
    }

    void SetLines(std::uint8_t data, std::uint64_t now) override
    {
        AdvanceTo(now);
        Lines = data;
        if (!(data & 1)) {
            InReset = true;
            return;
        }
        if (InReset) {
            Avr = std::make_unique<TSimavr>(Mcu, Hz);
            Avr->LoadWords(Words);
            InReset = false;
            StartTime = Time;
        }
        Avr->SetPin('B', 5, (data & 2) != 0);
        Avr->SetPin('B', 7, (data & 4) != 0);
    }
    std::uint8_t Status(std::uint64_t now) override
    {
        AdvanceTo(std::max(Time + 1, now));
        std::uint8_t status = 0;
        if (Level(6))
            status |= 0x40;
        if (!Level(4))
            status |= 0x80;
        return status;
    }

private:
    void AdvanceTo(std::uint64_t now)
    {
        Time = std::max(Time, now);
        if (!Avr || InReset)
            return;
        const std::uint64_t due = (Time - StartTime) * (Hz / 1000000);
        while (Avr->Cycles() < due && Avr->Step()) {
        }
    }
    bool Level(int bit) const
    {
        if (!Avr || InReset)
            return true;
        const std::uint8_t ddr = Avr->Data(0x37), port = Avr->Data(0x38);
        return !((ddr >> bit) & 1) || ((port >> bit) & 1);
    }

    std::string Mcu;
    std::vector<std::uint16_t> Words;
    std::unique_ptr<TSimavr> Avr;
    std::uint8_t Lines = 0;
    bool InReset = true;
    std::uint64_t Time = 0, StartTime = 0;
};

enum class TFar { Own, Simavr };

struct TFamily {
    const char* Chip;
    const char* SimavrMcu; // none: simavr has no model of the family
    bool Shrunk;           // the own far end's chip with 128 bytes of SRAM and EEPROM
};
const TFamily Families[] = {{"AT90S2313", nullptr, false}, {"ATmega163", "atmega16", true}};

// The chip's text base with 128 bytes of SRAM and of EEPROM.
std::string ShrunkTextBase(const std::string& chip)
{
    std::string text = ReadTextFile(std::string(TRELMIX_TEST_DATA) + "/../../data/chips/" + chip + ".txt");
    for (const char* key : {"SRAM Size:\n", "EEPROM Size:\n"}) {
        const std::size_t at = text.find(key);
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos)
            continue;
        const std::size_t value = at + std::string(key).size();
        text.replace(value, text.find('\n', value) - value, std::string(key)[0] == 'S' ? "E0" : "80");
    }
    return text;
}

// The shrunk chip's description beside the monitor pieces in the folder,
// which becomes the program folder, for the compiler and the far end alike.
bool LoadShrunk(TCompilerRig& c, const char* chip, TTempDir& folder)
{
    const std::string text = ShrunkTextBase(chip);
    TRecordingUserServices ui;
    WriteFileAtomic(folder.File(std::string(chip) + ".Chp"), TGeneratorChipFiles(ui).Convert(text));
    for (const char* piece : {"CallMonitor90.mnt", "SubMonitor90.mnt", "CallMonitorMega.mnt", "SubMonitorMega.mnt"})
        WriteFileAtomic(folder.File(piece), ReadTextFile(std::string(TRELMIX_PROGRAM_DIR) + "/" + piece));
    SetProgramFolderForTests(folder.Path());
    return c.LoadText(chip, text);
}

std::uint8_t RegisterValue(int r) { return static_cast<std::uint8_t>(0x60 + r); }
constexpr std::uint8_t ProgramSREG = 0x35;

// The program: its own stack pointer, every register the frame carries
// and more set to known values, flags set (the I flag clear), then stop 0
// and a loop through stop 1.
// (The AT90S2313's stack pointer is one byte, SP.)
std::string Project(std::uint32_t sp, bool oneByte)
{
    std::string lines = "V 2 2 \"Start\"\n";
    char text[128];
    if (oneByte) {
        std::snprintf(text, sizeof text, "F \"#h%02X -> r16\"\nF \"r16 -> SP\"\n", sp);
    } else {
        std::snprintf(text, sizeof text, "F \"#h%02X -> r16\"\nF \"r16 -> SPH\"\nF \"#h%02X -> r16\"\nF \"r16 -> SPL\"\n",
            sp >> 8, sp & 0xFF);
    }
    lines += text;
    lines += "F \"#h35 -> r16\"\nF \"r16 -> SREG\"\n";
    for (int r = 16; r < 32; ++r) {
        std::snprintf(text, sizeof text, "F \"#h%02X -> r%d\"\n", RegisterValue(r), r);
        lines += text;
    }
    lines += "F \"NOP\" flags=0x80\nV 2 30 \"Loop\"\nF \"NOP\" flags=0x80\nJ to=\"Loop\"\n";
    return lines;
}

std::uint8_t Pattern(std::uint32_t a, int move) { return static_cast<std::uint8_t>(a * 13 + 7 + move); }

// A group of rows of the table, on one family and far end: the moves from
// First to Last, one after the other.
struct TSession {
    int Family;
    TFar Far;
    int First, Last;
};
void PrintTo(const TSession& s, std::ostream* out) { *out << Families[s.Family].Chip << " " << s.First; }

std::string MoveText(int move)
{
    return move < 0 ? "Down" + std::to_string(-move) : move > 0 ? "Up" + std::to_string(move) : "None";
}

std::string SessionName(const ::testing::TestParamInfo<TSession>& info)
{
    const TSession& s = info.param;
    return std::string(Families[s.Family].Chip) + (s.Far == TFar::Own ? "_Own_" : "_Simavr_") + MoveText(s.First) +
           "To" + MoveText(s.Last);
}

std::vector<TSession> Sessions()
{
    std::vector<TSession> sessions;
    for (int family = 0; family < 2; ++family)
        for (TFar far : {TFar::Own, TFar::Simavr})
            for (const auto& [first, last] : {std::pair{-23, -15}, std::pair{-14, -6}, std::pair{-5, 2}})
                if (far == TFar::Own || Families[family].SimavrMcu)
                    sessions.push_back({family, far, first, last});
    return sessions;
}

class MonitorStackMove : public ::testing::TestWithParam<TSession> {
protected:
    void SetUp() override
    {
        if (!AvrAssemblerFound())
            GTEST_SKIP() << "binutils-avr is not installed";
        const TSession& s = GetParam();
        const TFamily& f = Families[s.Family];
        if (s.Far == TFar::Simavr && !TSimavr::Available())
            GTEST_SKIP() << "libsimavr-dev is not installed";
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        C = std::make_unique<TCompilerRig>();
        if (s.Far == TFar::Own && f.Shrunk) {
            ASSERT_TRUE(LoadShrunk(*C, f.Chip, Folder));
        } else {
            ASSERT_TRUE(C->Load(f.Chip));
        }
        // The program's stack pointer 8 bytes below the top.
        ProgramSP = C->Model.SRAM.Size - 9;
        C->SetProject(Project(ProgramSP, C->Model.SRAM.Size <= 0x100 && !f.Shrunk));
        ASSERT_EQ(C->Run(true), "");
        ASSERT_EQ(C->Model.StopCount, 2);
        if (s.Far == TFar::Own)
            Far = std::make_unique<TOwnFarEnd>(f.Chip, C->Words());
        else
            Far = std::make_unique<TSimavrFarEnd>(f.SimavrMcu, C->Words());
        Port = std::make_unique<TSimulatedPort>(Far->Device(), Clock);
        Link = std::make_unique<TMonitorLink>(C->Model, C->Processor, C->UI, C->AVRMessages);
        Link->SetPort(Port.get());
    }
    void TearDown() override { SetProgramFolderForTests(TRELMIX_PROGRAM_DIR); }

    // Runs the job; false when it did not end within the limit of port
    // accesses (far more than a stop and two state transfers take).
    bool Drive()
    {
        const std::uint64_t limit = Link->Accesses + 20'000'000;
        while (Link->Busy() && Link->Accesses < limit)
            Link->Poll(10'000);
        return !Link->Busy();
    }
    bool ContinueToStop()
    {
        Link->NewOperation();
        Link->ExchangeByte(TMonitorLink::ContinueCommand);
        Link->WaitForStop();
        Link->ReadChipState();
        return Drive();
    }
    std::vector<std::uint8_t>& Mirror() { return C->Model.SRAM.Data; }
    std::uint32_t MirrorSP() { return Mirror()[SPL] + 256u * Mirror()[SPH]; }

    // The program's state at a stop: its stack pointer, registers and
    // flags, and SRAM as sent outside the stack's top (the call piece's
    // and the monitor's bytes down from the stack pointer: the frame and
    // the monitor's own return address).
    void ExpectProgramState(std::uint32_t sp, const std::vector<std::uint8_t>& sent)
    {
        EXPECT_FALSE(Link->StateError);
        EXPECT_EQ(MirrorSP(), sp);
        for (int r = 16; r < 32; ++r)
            EXPECT_EQ(Mirror()[static_cast<std::size_t>(r)], RegisterValue(r)) << "r" << r;
        EXPECT_EQ(Mirror()[SREG], ProgramSREG);
        for (std::uint32_t a = SRAMStart; a < Mirror().size(); ++a)
            if (a + 22 <= sp || a > sp) {
                ASSERT_EQ(Mirror()[a], sent[a]) << "SRAM address " << a;
            }
        EXPECT_EQ(Far->Error(), "");
    }

    // At the loop's stop with the program's stack pointer at SP: SRAM
    // filled with a pattern (but for the return address into the
    // program), the stack pointer moved and the state written; the chip
    // must hold what was sent, and go round its loop to the stop again.
    void MoveBy(int move)
    {
        const std::uint32_t from = MirrorSP(), to = from + static_cast<std::uint32_t>(move);
        for (std::uint32_t a = SRAMStart; a < Mirror().size(); ++a)
            if (a + 4 != from && a + 3 != from)
                Mirror()[a] = Pattern(a, move);
        Mirror()[SPL] = static_cast<std::uint8_t>(to);
        Mirror()[SPH] = static_cast<std::uint8_t>(to >> 8);
        Link->NewOperation();
        ASSERT_TRUE(Link->WriteChipState());
        const std::vector<std::uint8_t> sent = Mirror();
        Link->ReadChipState();
        ASSERT_TRUE(Drive()) << Far->Where();

        // Every SRAM byte sent, the new frame included, but for the
        // monitor's return address right below the frame.
        const std::uint32_t frame = to - 20;
        const std::vector<std::uint8_t> chip = Far->DataSpace();
        ASSERT_EQ(chip.size(), sent.size());
        for (std::uint32_t a = SRAMStart; a < chip.size(); ++a)
            if (a + 1 != frame && a != frame) {
                ASSERT_EQ(chip[a], sent[a]) << "SRAM address " << a << " (frame at " << frame << ")";
            }
        EXPECT_FALSE(Link->StateError);
        EXPECT_EQ(MirrorSP(), to);

        ASSERT_TRUE(ContinueToStop()) << Far->Where();
        EXPECT_EQ(C->Model.StopIndex, 1);
        ExpectProgramState(to, sent);
    }

    TTempDir Folder;
    std::unique_ptr<TCompilerRig> C;
    std::unique_ptr<IFarEnd> Far;
    TVirtualClock Clock;
    std::unique_ptr<TSimulatedPort> Port;
    std::unique_ptr<TMonitorLink> Link;
    std::uint32_t ProgramSP = 0;
};

} // namespace

// Each row moves the stack pointer from where the row before left it; when
// a move would take the frame out of SRAM, a move back to the program's
// own stack pointer (checked the same) comes first.
TEST_P(MonitorStackMove, TheChipHoldsWhatWasSentAndGoesOn)
{
    Link->NewOperation();
    Link->ResetChip();
    Link->WaitForStop();
    Link->ReadChipState();
    ASSERT_TRUE(Drive()) << Far->Where();
    ASSERT_EQ(C->Model.StopIndex, 0);
    ASSERT_FALSE(Link->StateError);
    ASSERT_EQ(MirrorSP(), ProgramSP);
    ASSERT_TRUE(ContinueToStop()) << Far->Where();
    ASSERT_EQ(C->Model.StopIndex, 1);
    ExpectProgramState(ProgramSP, Mirror());

    const std::uint32_t lowest = SRAMStart + 22;
    for (int move = GetParam().First; move <= GetParam().Last; ++move) {
        const std::uint32_t sp = MirrorSP();
        if (sp + static_cast<std::uint32_t>(move) < lowest || sp + static_cast<std::uint32_t>(move) > ProgramSP + 2) {
            SCOPED_TRACE("back to the program's stack pointer before " + MoveText(move));
            MoveBy(static_cast<int>(ProgramSP) - static_cast<int>(sp));
            if (HasFatalFailure())
                return;
        }
        SCOPED_TRACE("the move " + MoveText(move) + " from " + TMonitorLink::Hex4(MirrorSP()));
        MoveBy(move);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMove, MonitorStackMove, ::testing::ValuesIn(Sessions()), SessionName);

namespace {

struct THost {
    const char* Chip;
    const char* SimavrMcu; // none: the own far end
    bool Shrunk;           // the own far end's chip with 128 bytes of SRAM and EEPROM
};
void PrintTo(const THost& h, std::ostream* out) { *out << h.Chip << (h.SimavrMcu ? " on simavr" : ""); }

// The ATmegas' own far ends with less SRAM and EEPROM, which each halt
// moves bit by bit (simavr runs the ATmega16's real sizes).
const THost Hosts[] = {{"AT90S2313", nullptr, false}, {"AT90S4414", nullptr, false}, {"AT90S4434", nullptr, false},
    {"AT90S8515", nullptr, false}, {"AT90S8535", nullptr, false}, {"ATmega161", nullptr, true},
    {"ATmega163", nullptr, true}, {"ATmega103", nullptr, true}, {"ATmega603", nullptr, true},
    {"ATmega163", "atmega16", false}};

// The registers the interrupt routine counts in: r10, which no monitor
// code touches, and every working register of the frame.
constexpr int Counters[] = {10, 26, 27, 28, 29, 30, 31};

// Timer 0 at a clock / 8 with its overflow interrupt, the stack at the top
// of SRAM, a loop through one stop point; the routine counts.
std::string CountingProject(std::uint32_t sp, bool oneByte, unsigned toie0)
{
    char text[128];
    std::string lines = "V 2 2 \"Start\"\n";
    if (oneByte)
        std::snprintf(text, sizeof text, "F \"#h%02X -> r16\"\nF \"r16 -> SP\"\n", sp);
    else
        std::snprintf(text, sizeof text, "F \"#h%02X -> r16\"\nF \"r16 -> SPH\"\nF \"#h%02X -> r16\"\nF \"r16 -> SPL\"\n",
            sp >> 8, sp & 0xFF);
    lines += text;
    std::snprintf(text, sizeof text, "F \"#h%02X -> r16\"\nF \"r16 -> TIMSK\"\n", 1u << toie0);
    lines += "F \"2 -> r16\"\nF \"r16 -> TCCR0\"\n" + std::string(text) + "F \"I = 1\"\n"
             "V 2 20 \"Loop\"\nF \"r17 ++\" flags=0x80\nJ to=\"Loop\"\n"
             "V 22 2 \"I:TIMER0_OVF\"\n";
    for (int r : Counters)
        lines += "F \"r" + std::to_string(r) + " ++\"\n";
    lines += "F \"RETI\"\n";
    return lines;
}

class MonitorContinue : public ::testing::TestWithParam<THost> {};

std::string HostName(const ::testing::TestParamInfo<THost>& info)
{
    return std::string(info.param.Chip) + (info.param.SimavrMcu ? "_Simavr" : "_Own");
}

} // namespace

TEST_P(MonitorContinue, IntoAPendingInterruptWithEveryRegisterRestored)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    const THost& h = GetParam();
    if (h.SimavrMcu && !TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev is not installed";
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    TCompilerRig c;
    TTempDir folder;
    if (h.Shrunk)
        ASSERT_TRUE(LoadShrunk(c, h.Chip, folder));
    else
        ASSERT_TRUE(c.Load(h.Chip));
    const std::uint32_t sp = c.Model.SRAM.Size - 1;
    const std::int32_t toie0 = c.Model.FindIOBitExact("TOIE0", true);
    ASSERT_GE(toie0, 0);
    c.SetProject(CountingProject(sp, sp <= 0xFF, c.Model.IOBits[toie0].Bit));
    ASSERT_EQ(c.Run(true), "");
    ASSERT_EQ(c.Model.StopCount, 1);
    std::unique_ptr<IFarEnd> far;
    if (h.SimavrMcu)
        far = std::make_unique<TSimavrFarEnd>(h.SimavrMcu, c.Words());
    else
        far = std::make_unique<TOwnFarEnd>(h.Chip, c.Words());
    TVirtualClock clock;
    TSimulatedPort port(far->Device(), clock);
    TMonitorLink link(c.Model, c.Processor, c.UI, c.AVRMessages);
    link.SetPort(&port);
    const auto drive = [&] {
        const std::uint64_t limit = link.Accesses + 20'000'000;
        while (link.Busy() && link.Accesses < limit)
            link.Poll(10'000);
        return !link.Busy();
    };
    std::vector<std::uint8_t>& mirror = c.Model.SRAM.Data;

    link.NewOperation();
    link.ResetChip();
    link.WaitForStop();
    link.ReadChipState();
    ASSERT_TRUE(drive()) << far->Where();
    ASSERT_FALSE(link.StateError);
    const std::int32_t tov0 = c.Model.FindIOBitExact("TOV0", true);
    ASSERT_GE(tov0, 0);
    const TIOBitRecord& bit = c.Model.IOBits[tov0];
    const std::uint32_t tov0Address = c.Model.IORegisters.IOBase + bit.Register;
    const std::uint8_t tov0Mask = static_cast<std::uint8_t>(1u << bit.Bit);
    std::map<int, std::uint8_t> first;
    for (int r : Counters)
        first[r] = mirror[static_cast<std::size_t>(r)];
    constexpr int Continues = 3;
    for (int n = 1; n <= Continues; ++n) {
        SCOPED_TRACE("continue " + std::to_string(n));
        // The interrupt is pending: the halt lasted longer than the timer's
        // period.
        EXPECT_NE(mirror[tov0Address] & tov0Mask, 0) << "no overflow pending at the halt";
        link.NewOperation();
        link.ExchangeByte(TMonitorLink::ContinueCommand);
        link.WaitForStop();
        link.ReadChipState();
        ASSERT_TRUE(drive()) << far->Where();
        ASSERT_FALSE(link.StateError);
        ASSERT_EQ(far->Error(), "");
        EXPECT_EQ(mirror[SPL] + (sp > 0xFF ? 256u * mirror[SPH] : 0u), sp);
        const auto grown = [&](int r) { return static_cast<std::uint8_t>(mirror[static_cast<std::size_t>(r)] - first[r]); };
        EXPECT_GE(grown(10), n) << "the interrupt did not run at each Continue";
        for (int r : Counters)
            EXPECT_EQ(grown(r), grown(10)) << "r" << r;
    }
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
}

INSTANTIATE_TEST_SUITE_P(EveryHost, MonitorContinue, ::testing::ValuesIn(Hosts), HostName);
