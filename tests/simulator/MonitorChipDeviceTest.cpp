// The monitor link's far end on the simulated port: a second simulated chip
// running an example compiled with the shipped monitor pieces, driven by a
// small PC side of the link written here (the handshake, the bytes, the
// wait for the synchronisation word, the state with the frame mapped onto
// the registers). At the first stop the chip reports the right stop
// number and hands over its whole state; an edited register, an edited
// SRAM byte and an edited EEPROM byte reach it (the unchanged EEPROM bytes
// are not written); continue runs to the next stop with the edits in the
// program's hands; a reset starts the program again. The 16-bit registers
// are read low byte first and written high byte first.

#include "simulator/MonitorChipDevice.h"
#include "simulator/MonitorProtocol.h"

#include "platform/ProgramFolder.h"
#include "support/AvrTools.h"
#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The frame: data-space address of the register at SP + k, k = 1 to 20
// (0: the return address, not mapped).
constexpr std::array<std::uint16_t, 21> Frame{0, 0x1D, 0x1C, 0x3C, 0x3D, 0x3F, 0x3E, 0x23, 0x22, 0x38, 0x37, 0x2A,
    0x2D, 0x41, 0x5F, 0x1B, 0, 0, 0x1F, 0x1E, 0x1A};
constexpr std::uint32_t SPL = 0x5D, SPH = 0x5E, SREG = 0x5F;

std::uint32_t StackPointer(const std::vector<std::uint8_t>& data) { return data[SPL] + 256u * data[SPH]; }

// A state whose stack pointer is the monitor's: the frame's bytes into
// their registers and the stack pointer above the frame.
void MapFrame(std::vector<std::uint8_t>& data)
{
    const std::uint32_t sp = StackPointer(data);
    ASSERT_LT(sp + 20, data.size());
    for (std::uint32_t k = 1; k <= 20; ++k)
        if (Frame[k] != 0)
            data[Frame[k]] = data[sp + k];
    data[SPL] = static_cast<std::uint8_t>(sp + 20);
    data[SPH] = static_cast<std::uint8_t>((sp + 20) >> 8);
}

// The PC side of the link, as small as the test needs it.
class TTestLink {
public:
    TTestLink(IParallelPort& port, std::size_t dataSize, std::size_t eepromSize)
        : Port(port), Data(dataSize), EEPROM(eepromSize)
    {
    }

    // Polls of the status register a handshake may take: an EEPROM write
    // of the monitor (10 ms) is the longest wait.
    static constexpr int PollLimit = 100000;

    void Reset()
    {
        for (int i = 0; i < 10; ++i)
            Port.writeData(0xFE);
        Port.writeData(0xFF);
    }
    bool Bit(int& bit)
    {
        std::uint8_t status = 0;
        for (int n = 0; !(status & 0x80); ++n) {
            if (n == PollLimit)
                return false;
            Port.writeData(bit ? 0xFB : 0xF9);
            status = Port.readStatus();
        }
        bit = (status >> 6) & 1;
        for (int n = 0; status & 0x80; ++n) {
            if (n == PollLimit)
                return false;
            Port.writeData(0xFF);
            status = Port.readStatus();
        }
        return true;
    }
    bool Byte(std::uint8_t& byte)
    {
        for (int i = 0; i < 8; ++i) {
            int bit = byte >> 7;
            if (!Bit(bit))
                return false;
            byte = static_cast<std::uint8_t>(byte << 1 | bit);
        }
        return true;
    }
    // Bits until the synchronisation word, then the stop number (the
    // previous one goes out).
    bool WaitForStop(int bitLimit = 200000)
    {
        std::uint32_t shift = 0;
        int bit = 0;
        for (int n = 0; n < bitLimit; ++n) {
            if (!Bit(bit))
                return false;
            shift = shift << 1 | static_cast<std::uint32_t>(bit);
            if (shift == MonitorProtocol::SyncWord)
                return Byte(Stop);
        }
        return false;
    }
    // The state report: the data space and the EEPROM from the top, the
    // frame mapped.
    bool ReadState()
    {
        for (std::size_t a = Data.size(); a-- > 0;)
            if (!Byte(Data[a]))
                return false;
        for (std::size_t a = EEPROM.size(); a-- > 0;) {
            EEPROM[a] = 0x22;
            if (!Byte(EEPROM[a]))
                return false;
        }
        ReportedSP = StackPointer(Data);
        MapFrame(Data);
        return true;
    }
    // The frame built below the program's stack pointer, the command and
    // the whole state; what comes back replaces what went.
    bool WriteState()
    {
        const std::uint32_t sp = StackPointer(Data) - 20;
        for (std::uint32_t k = 1; k <= 20; ++k)
            if (Frame[k] != 0)
                Data[sp + k] = Data[Frame[k]];
        Data[SPL] = static_cast<std::uint8_t>(sp);
        Data[SPH] = static_cast<std::uint8_t>(sp >> 8);
        std::uint8_t command = MonitorProtocol::CommandWrite;
        if (!Byte(command))
            return false;
        for (std::size_t a = Data.size(); a-- > 0;)
            if (!Byte(Data[a]))
                return false;
        for (std::size_t a = EEPROM.size(); a-- > 0;)
            if (!Byte(EEPROM[a]))
                return false;
        return true;
    }
    bool Command(std::uint8_t command) { return Byte(command); }

    IParallelPort& Port;
    std::vector<std::uint8_t> Data, EEPROM;
    std::uint8_t Stop = 0;
    std::uint32_t ReportedSP = 0;
};

struct TFarEndCase {
    const char* Chip;
    // Addresses whose value the chip changes by itself while halted or
    // while the state moves: PINB follows the link's lines, the timer
    // counts, its flag rises.
    std::vector<std::uint32_t> Moving;
};
void PrintTo(const TFarEndCase& c, std::ostream* out) { *out << c.Chip; }

// The example with stop points on two of its objects.
constexpr const char* FirstStop = "F \"r16 -> TCCR0\"";
constexpr const char* SecondStop = "J path=-5,-1,5";

std::string WithStopPoints(std::string lines)
{
    for (const char* object : {FirstStop, SecondStop}) {
        const std::size_t at = lines.find(object);
        EXPECT_NE(at, std::string::npos) << object;
        if (at != std::string::npos)
            lines.insert(at + std::string(object).size(), " flags=0x80");
    }
    return lines;
}

// The record number of the first line that starts with text.
int RecordOf(const std::string& lines, const std::string& text)
{
    int record = 0;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        if (line.rfind(text, 0) == 0)
            return record;
        if (!line.empty() && line.rfind("//", 0) != 0)
            ++record;
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return -1;
}

// The example compiled with the monitor for a chip, loaded into the
// far-end chip with an EEPROM pattern, and the PC side on its port.
struct TFarEndRig {
    explicit TFarEndRig(const char* chipName)
        : Lines(WithStopPoints(ReadExample("TimerInterrupt").Pages.front().Lines)), Compiler(chipName), Chip(chipName)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        EXPECT_TRUE(Compiler.Loaded());
        EXPECT_TRUE(Chip.Loaded()) << Chip.Error;
        Page = &Compiler.SetProject(Lines);
        EXPECT_EQ(Compiler.Run(true), "");
        EXPECT_EQ(Compiler.Model.StopCount, 2);
        EEPROM.resize(Chip.Model.EEPROM.Data.size());
        for (std::size_t i = 0; i < EEPROM.size(); ++i)
            EEPROM[i] = static_cast<std::uint8_t>(i * 7 + 1);
        Chip.LoadProgram(Compiler.Words(), EEPROM);
    }
    bool Ready() const { return !::testing::Test::HasFailure(); }

    std::string Lines;
    TCompilerRig Compiler;
    TMonitorChipDevice Chip;
    TPg* Page = nullptr;
    std::vector<std::uint8_t> EEPROM;
    TVirtualClock Clock;
    TSimulatedPort Port{Chip, Clock};
    TTestLink PC{Port, Chip.Model.SRAM.Data.size(), Chip.Model.EEPROM.Data.size()};
};

class MonitorFarEnd : public ::testing::TestWithParam<TFarEndCase> {};

} // namespace

TEST_P(MonitorFarEnd, StopsReportsTakesEditsAndContinues)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    const TFarEndCase& f = GetParam();
    TFarEndRig r(f.Chip);
    ASSERT_TRUE(r.Ready());
    TCompilerRig& c = r.Compiler;
    TPg& page = *r.Page;
    const std::string& lines = r.Lines;
    TMonitorChipDevice& chip = r.Chip;
    std::vector<std::uint8_t>& eeprom = r.EEPROM;
    TTestLink& pc = r.PC;

    // The first stop: the stop-table entry of the object it names.
    pc.Stop = 0x99;
    pc.Reset();
    ASSERT_TRUE(pc.WaitForStop()) << chip.Error;
    ASSERT_EQ(pc.Stop, 0);
    EXPECT_EQ(TCompilerRig::RecordIndex(&page, c.Model.StopTable[0].ObjectLink), RecordOf(lines, FirstStop));
    ASSERT_TRUE(pc.ReadState()) << chip.Error;

    // The state as the program has it: what it set before the stop, the
    // registers the monitor uses from the frame, its stack pointer.
    EXPECT_EQ(pc.Data[16], 3);           // r16, for TCCR0
    EXPECT_EQ(pc.Data[20], 1);           // r20, the LED's bit
    EXPECT_EQ(pc.Data[0x37], 1);         // DDRB
    EXPECT_EQ(pc.Data[0x38], 0);         // PORTB
    EXPECT_EQ(pc.Data[0x2D], 0);         // SPCR
    EXPECT_EQ(pc.Data[SREG] & 0x80, 0);  // I not yet set
    EXPECT_EQ(StackPointer(pc.Data), 0x25Fu);
    // ... and as the far-end chip holds it.
    std::vector<std::uint8_t> chipData = chip.Model.SRAM.Data;
    chipData[SPL] = static_cast<std::uint8_t>(pc.ReportedSP);
    chipData[SPH] = static_cast<std::uint8_t>(pc.ReportedSP >> 8);
    MapFrame(chipData);
    std::vector<std::uint32_t> moving = f.Moving;
    // The monitor's own return address below the frame, and the reads it
    // answers with 0.
    for (std::uint32_t a : {pc.ReportedSP - 1, pc.ReportedSP, 0x2Cu, 0x2Fu})
        moving.push_back(a);
    for (std::uint32_t a = 0; a < chipData.size(); ++a)
        if (std::find(moving.begin(), moving.end(), a) == moving.end()) {
            EXPECT_EQ(pc.Data[a], chipData[a]) << "data-space address " << a;
        }
    EXPECT_EQ(pc.EEPROM, chip.Model.EEPROM.Data);
    EXPECT_EQ(pc.EEPROM, eeprom); // the 0x22 sent while reading wrote nothing

    // A command byte other than 0x00 and 0xFF changes nothing; then the
    // edits: a register, a register of the frame, an SRAM byte, an EEPROM
    // byte.
    ASSERT_TRUE(pc.Command(0x12));
    pc.Data[5] = 0xA5;
    pc.Data[27] = 0x3C;
    pc.Data[0x100] = 0x5A;
    pc.EEPROM[3] = 0x77;
    // Registers whose write would set something off keep the chip's value.
    const std::uint8_t udr = chip.Data(0x2C), spdr = chip.Data(0x2F), gifr = chip.Data(0x5A);
    pc.Data[0x2C] = 0x99;
    pc.Data[0x2F] = 0x98;
    pc.Data[0x5A] = 0xC0;
    const std::int64_t before = chip.Core().CycleCounter;
    ASSERT_TRUE(pc.WriteState()) << chip.Error;
    ASSERT_TRUE(pc.ReadState()) << chip.Error;
    EXPECT_EQ(chip.Data(5), 0xA5);
    EXPECT_EQ(chip.Data(pc.ReportedSP + 15), 0x3C); // r27's frame byte
    EXPECT_EQ(chip.Data(0x100), 0x5A);
    EXPECT_EQ(chip.EEPROMByte(3), 0x77);
    EXPECT_EQ(chip.Data(0x2C), udr);
    EXPECT_EQ(chip.Data(0x2F), spdr);
    EXPECT_EQ(chip.Data(0x5A), gifr);
    eeprom[3] = 0x77;
    EXPECT_EQ(chip.Model.EEPROM.Data, eeprom);
    EXPECT_EQ(pc.Data[5], 0xA5);
    EXPECT_EQ(pc.Data[27], 0x3C);
    EXPECT_EQ(pc.Data[0x100], 0x5A);
    EXPECT_EQ(pc.EEPROM, eeprom);
    EXPECT_EQ(StackPointer(pc.Data), 0x25Fu);
    // Writing every EEPROM byte would take the chip 512 write times; one
    // changed byte costs one.
    EXPECT_LT(chip.Core().CycleCounter - before, 2'000'000) << "the unchanged EEPROM bytes were written";

    // Continue: the next stop, with the interrupt enabled and the edits
    // still in the program's registers and SRAM.
    ASSERT_TRUE(pc.Command(MonitorProtocol::CommandContinue));
    ASSERT_TRUE(pc.WaitForStop()) << chip.Error;
    EXPECT_EQ(pc.Stop, 1);
    EXPECT_EQ(TCompilerRig::RecordIndex(&page, c.Model.StopTable[1].ObjectLink), RecordOf(lines, SecondStop));
    ASSERT_TRUE(pc.ReadState()) << chip.Error;
    EXPECT_EQ(pc.Data[SREG] & 0x80, 0x80);
    EXPECT_EQ(pc.Data[0x53], 3); // TCCR0
    EXPECT_EQ(pc.Data[5], 0xA5);
    EXPECT_EQ(pc.Data[27], 0x3C);
    EXPECT_EQ(pc.Data[0x100], 0x5A);
    EXPECT_EQ(pc.Data[0x37], 1);
    EXPECT_EQ(StackPointer(pc.Data), 0x25Fu);
    EXPECT_EQ(pc.EEPROM, eeprom);

    // Continue again: the loop's stop point comes round after the timer's
    // interrupts have toggled the LED.
    ASSERT_TRUE(pc.Command(MonitorProtocol::CommandContinue));
    ASSERT_TRUE(pc.WaitForStop()) << chip.Error;
    EXPECT_EQ(pc.Stop, 1);
    ASSERT_TRUE(pc.ReadState());

    // A reset starts the program again, at the first stop.
    pc.Reset();
    ASSERT_TRUE(pc.WaitForStop()) << chip.Error;
    EXPECT_EQ(pc.Stop, 0);
    EXPECT_EQ(chip.Resets, 2u);
    ASSERT_TRUE(pc.ReadState());
    EXPECT_EQ(pc.Data[SREG] & 0x80, 0);
    EXPECT_TRUE(chip.Error.empty()) << chip.Error;
}

INSTANTIATE_TEST_SUITE_P(Families, MonitorFarEnd,
    ::testing::Values(TFarEndCase{"AT90S8515", {0x36, 0x52, 0x58}}, TFarEndCase{"ATmega163", {0x36, 0x52, 0x58, 0x23}}),
    [](const auto& info) { return std::string(info.param.Chip); });

namespace {

// The device with a small program of its own, on a port in virtual time.
struct TDeviceRig {
    explicit TDeviceRig(const std::string& source)
    {
        const TAssembly a = AssembleAvr(source, "at90s8515", true);
        EXPECT_TRUE(a.Ok) << a.Errors;
        Chip.LoadProgram(a.Words);
    }
    std::uint8_t Pin(const char* name)
    {
        TPinState state;
        Chip.Models.Get<TPinModel>().GetPin(Chip.Models.Get<TPinModel>().FindBySecondName(name), state);
        return state.Level;
    }
    TMonitorChipDevice Chip{"AT90S8515"};
    TVirtualClock Clock;
    TSimulatedPort Port{Chip, Clock};
};

} // namespace

// RESET low holds the chip, its pins undriven (read high at the port); the
// rising edge starts the program; every status read moves it on by one
// port access at least, a wait by the time waited, no more than the limit.
TEST(MonitorChipDevice, ResetHoldsTheChipAndTimeRunsIt)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    TDeviceRig r("sbi 0x17, 4\ncbi 0x18, 4\nsbi 0x17, 6\nsbi 0x18, 6\nloop: rjmp loop\n");
    ASSERT_TRUE(r.Chip.Loaded());
    r.Port.writeData(0xFE);
    EXPECT_EQ(r.Port.readStatus(), 0x40);
    EXPECT_EQ(r.Port.readStatus(), 0x40);
    EXPECT_TRUE(r.Chip.InReset);
    EXPECT_EQ(r.Chip.Core().CycleCounter, 0);
    EXPECT_EQ(r.Chip.Resets, 0u);

    r.Port.writeData(0xFF);
    EXPECT_EQ(r.Chip.Resets, 1u);
    // Four cycles a read at 4 MHz: the program has driven PB4 low and PB6
    // high after the third read.
    r.Port.readStatus();
    r.Port.readStatus();
    EXPECT_EQ(r.Port.readStatus(), 0xC0); // MISO high, the handshake low (BUSY inverted)
    const std::int64_t cycles = r.Chip.Core().CycleCounter;
    EXPECT_GE(cycles, 12);
    EXPECT_LE(cycles, 14);
    // The reset was released at 2 us, after the two reads in reset.
    r.Clock.Wait(1000);
    r.Port.readStatus();
    EXPECT_GE(r.Chip.Core().CycleCounter, 4 * 998);
    EXPECT_LE(r.Chip.Core().CycleCounter, 4 * 998 + 2);
    r.Chip.MaxCyclesPerAccess = 100;
    r.Clock.Wait(1000000);
    const std::int64_t before = r.Chip.Core().CycleCounter;
    r.Port.readStatus();
    EXPECT_LE(r.Chip.Core().CycleCounter - before, 102);

    // Held in reset again: the pins are the chip's no more.
    r.Port.writeData(0xFE);
    EXPECT_EQ(r.Port.readStatus(), 0x40);
    EXPECT_FALSE(r.Chip.Running());
}

// The cable's lines reach the chip's pins only while the chip leaves them
// as inputs.
TEST(MonitorChipDevice, LinesDriveOnlyInputPins)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    TDeviceRig r("sbi 0x17, 7\nloop: rjmp loop\n"); // SCK's pin an output, low
    r.Port.writeData(0xFF);
    EXPECT_EQ(r.Pin("PB5"), 1);
    EXPECT_EQ(r.Pin("PB7"), 1); // not yet an output
    r.Port.writeData(0xF9);     // MOSI 0, SCK 0
    EXPECT_EQ(r.Pin("PB5"), 0);
    EXPECT_EQ(r.Pin("PB7"), 0);
    for (int i = 0; i < 4; ++i)
        r.Port.readStatus();
    r.Port.writeData(0xFF);
    EXPECT_EQ(r.Pin("PB5"), 1);
    EXPECT_EQ(r.Pin("PB7"), 0) << "the chip drives it";
}

// A program that would stop the simulator stops the far-end chip, which
// stays so until the next reset; an unknown chip is refused with a reason
// and its port reads idle lines.
TEST(MonitorChipDevice, FaultsOfTheFarEnd)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    TDeviceRig r("nop\n.word 0xFFFF\n");
    r.Port.writeData(0xFF);
    for (int i = 0; i < 4; ++i)
        r.Port.readStatus();
    EXPECT_FALSE(r.Chip.Error.empty());
    EXPECT_FALSE(r.Chip.Running());
    const std::int64_t cycles = r.Chip.Core().CycleCounter;
    EXPECT_EQ(r.Port.readStatus(), 0x40);
    EXPECT_EQ(r.Chip.Core().CycleCounter, cycles);
    r.Port.writeData(0xFE);
    r.Port.writeData(0xFF);
    EXPECT_TRUE(r.Chip.Error.empty());
    EXPECT_TRUE(r.Chip.Running());
    EXPECT_EQ(r.Chip.Resets, 2u);

    TMonitorChipDevice none("AT90S9999");
    EXPECT_FALSE(none.Loaded());
    EXPECT_FALSE(none.Error.empty());
    none.LoadProgram({0x0000});
    TVirtualClock clock;
    TSimulatedPort port(none, clock);
    port.writeData(0xFF);
    EXPECT_EQ(port.readStatus(), 0x40);
}

// The stack pointer written with the state moves the frame: the PC builds
// it below the new stack pointer with the return address copied, and the
// program goes on from the stop with its new stack pointer.
TEST(MonitorFarEndStack, WrittenStackPointerMovesTheFrame)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    TFarEndRig r("AT90S8515");
    ASSERT_TRUE(r.Ready());
    TTestLink& pc = r.PC;
    pc.Reset();
    ASSERT_TRUE(pc.WaitForStop());
    ASSERT_TRUE(pc.ReadState());
    const std::uint32_t oldSP = StackPointer(pc.Data), newSP = oldSP - 6;
    // The return address's bytes stand at SP + 16 and SP + 17 of the frame.
    pc.Data[newSP - 4] = pc.Data[oldSP - 4];
    pc.Data[newSP - 3] = pc.Data[oldSP - 3];
    pc.Data[SPL] = static_cast<std::uint8_t>(newSP);
    pc.Data[SPH] = static_cast<std::uint8_t>(newSP >> 8);
    ASSERT_TRUE(pc.WriteState());
    ASSERT_TRUE(pc.ReadState());
    EXPECT_EQ(StackPointer(pc.Data), newSP);
    EXPECT_EQ(pc.ReportedSP, newSP - 20);
    ASSERT_TRUE(pc.Command(MonitorProtocol::CommandContinue));
    ASSERT_TRUE(pc.WaitForStop()) << r.Chip.Error;
    EXPECT_EQ(pc.Stop, 1);
    ASSERT_TRUE(pc.ReadState());
    EXPECT_EQ(StackPointer(pc.Data), newSP);
    EXPECT_TRUE(r.Chip.Error.empty()) << r.Chip.Error;
}

namespace {

// The far end's data-space accesses of some addresses, in their order,
// taken through the data space's hooks (a model's own hook still runs).
class TAccessLog {
public:
    struct TAccess {
        std::uint32_t Address;
        char Kind; // 'R' or 'W'
        bool operator==(const TAccess&) const = default;
    };

    void Watch(TSRAM& sram, std::uint32_t address)
    {
        Hooks.push_back(std::make_unique<THook>(THook{this, &sram, address, sram.ReadActions.at(address),
            sram.WriteActions.at(address)}));
        THook* h = Hooks.back().get();
        sram.SetReadAction(static_cast<std::int32_t>(address), TReadAction{h, &Read});
        sram.SetWriteAction(static_cast<std::int32_t>(address), TWriteAction{h, &Write});
    }
    // The accesses of the addresses given, in order.
    std::vector<TAccess> Of(std::initializer_list<std::uint32_t> addresses) const
    {
        std::vector<TAccess> of;
        for (const TAccess& a : Accesses)
            if (std::find(addresses.begin(), addresses.end(), a.Address) != addresses.end())
                of.push_back(a);
        return of;
    }
    std::vector<TAccess> Accesses;

private:
    struct THook {
        TAccessLog* Log;
        TSRAM* SRAM;
        std::uint32_t Address;
        TReadAction Previous;
        TWriteAction PreviousWrite;
    };
    static std::uint8_t Read(void* self)
    {
        const THook& h = *static_cast<THook*>(self);
        h.Log->Accesses.push_back({h.Address, 'R'});
        return h.Previous ? h.Previous() : h.SRAM->Data[h.Address];
    }
    static void Write(void* self, std::uint8_t value)
    {
        const THook& h = *static_cast<THook*>(self);
        h.Log->Accesses.push_back({h.Address, 'W'});
        if (h.PreviousWrite)
            h.PreviousWrite(value);
    }
    std::vector<std::unique_ptr<THook>> Hooks;
};
void PrintTo(const TAccessLog::TAccess& a, std::ostream* out) { *out << a.Kind << std::hex << a.Address; }

class MonitorFarEndPairs : public ::testing::TestWithParam<const char*> {};

} // namespace

// The 16-bit registers whose high byte reads and writes through the TEMP
// register (TCNT1, ICR1, OCR1A, OCR1B), and the ADC's data registers,
// locked from a read of ADCL until ADCH is read: the monitor reads each
// pair low byte first, writes it high byte first, and never touches the
// low byte between the two writes.
TEST_P(MonitorFarEndPairs, LowByteReadFirstHighByteWrittenFirst)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    TFarEndRig r(GetParam());
    ASSERT_TRUE(r.Ready());
    TMonitorChipDevice& chip = r.Chip;
    TTestLink& pc = r.PC;
    pc.Reset();
    ASSERT_TRUE(pc.WaitForStop()) << chip.Error;

    const TIORegisters& io = chip.Model.IORegisters;
    const auto address = [&io](const char* name) {
        const std::int32_t n = io.NumberOfExact(name);
        EXPECT_GE(n, 0) << name;
        return io.IOBase + static_cast<std::uint32_t>(n);
    };
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"TCNT1L", "TCNT1H"}, {"ICR1L", "ICR1H"}, {"OCR1AL", "OCR1AH"}, {"OCR1BL", "OCR1BH"}, {"ADCL", "ADCH"}};
    TAccessLog log;
    for (const auto& [low, high] : pairs) {
        ASSERT_EQ(address(high), address(low) + 1) << low;
        log.Watch(chip.Model.SRAM, address(low));
        log.Watch(chip.Model.SRAM, address(high));
    }

    ASSERT_TRUE(pc.ReadState()) << chip.Error;
    for (const auto& [low, high] : pairs) {
        const std::uint32_t l = address(low), h = address(high);
        EXPECT_EQ(log.Of({l, h}), (std::vector<TAccessLog::TAccess>{{l, 'R'}, {h, 'R'}})) << low;
    }

    // A write of the state (OCR1A and TCNT1 edited; timer 1 is stopped),
    // and the state sent again.
    log.Accesses.clear();
    pc.Data[address("OCR1AH")] = 0x12;
    pc.Data[address("OCR1AL")] = 0x34;
    pc.Data[address("TCNT1H")] = 0x56;
    pc.Data[address("TCNT1L")] = 0x78;
    ASSERT_TRUE(pc.WriteState()) << chip.Error;
    ASSERT_TRUE(pc.ReadState()) << chip.Error;
    for (const auto& [low, high] : pairs) {
        const std::uint32_t l = address(low), h = address(high);
        EXPECT_EQ(log.Of({l, h}),
            (std::vector<TAccessLog::TAccess>{{l, 'R'}, {h, 'R'}, {h, 'W'}, {l, 'W'}, {l, 'R'}, {h, 'R'}}))
            << low;
    }
    EXPECT_EQ(pc.Data[address("OCR1AH")], 0x12);
    EXPECT_EQ(pc.Data[address("OCR1AL")], 0x34);
    EXPECT_EQ(pc.Data[address("TCNT1H")], 0x56);
    EXPECT_EQ(pc.Data[address("TCNT1L")], 0x78);
    EXPECT_TRUE(chip.Error.empty()) << chip.Error;
}

INSTANTIATE_TEST_SUITE_P(Families, MonitorFarEndPairs, ::testing::Values("AT90S8535", "ATmega163"),
    [](const auto& info) { return std::string(info.param); });
