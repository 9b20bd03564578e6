// The UART models cycle by cycle on the ATmega163 (and the two UARTs of
// the ATmega161): the transmitter's frame on TXD with its baud timing,
// UDRE and TXC; the receiver's sampling, RXC, FE, OR and RXB8, with reads
// of UDR through the data space's hooks; on every UART of every chip the
// start bit's noise rejection, the overrun and the multi-processor mode;
// programs that echo what the line sends them, polled and
// interrupt-driven, and a multi-processor slave; the quiet stretches the
// UART reports to the run loop, against its ticks; and the transmit timing
// and flags of avr-gcc programs against simavr's ATmega16.

#include "chip/_Periphery.h"
#include "platform/ProgramFolder.h"
#include "simulator/_ChipModels.h"
#include "support/AvrTools.h"
#include "support/ChipMachineRig.h"
#include "support/CompilerRig.h"
#include "support/Examples.h"
#include "support/Simavr.h"
#include "support/SimulatedChip.h"
#include "support/TempDir.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Data-space addresses of the ATmega163 (I/O number + 0x20), and its bits.
constexpr std::int32_t UBRRHI = 0x40, UDR = 0x2C, UCSRA = 0x2B, UCSRB = 0x2A, UBRR = 0x29;
constexpr std::uint8_t RXC = 1 << 7, TXC = 1 << 6, UDRE = 1 << 5, FE = 1 << 4, OR = 1 << 3, U2X = 1 << 1, MPCM = 1 << 0;
constexpr std::uint8_t RXCIE = 1 << 7, RXEN = 1 << 4, TXEN = 1 << 3, CHR9 = 1 << 2, RXB8 = 1 << 1, TXB8 = 1 << 0;

// The chip's machine with the UART's own accessors.
class TUartRig : public TChipMachineRig {
public:
    using TChipMachineRig::TChipMachineRig;
    TUARTModel& Uart(std::size_t i = 0) { return Models.Get<TUARTModel>(i); }
    void SetRXD(bool level) { Models.Get<TPinModel>().SetPinLevel(Uart().RXDPin, level); }
};

// Runs of equal characters: "0x16 1x64".
std::string Runs(const std::string& levels)
{
    std::string s;
    for (std::size_t i = 0; i < levels.size();) {
        std::size_t j = i;
        while (j < levels.size() && levels[j] == levels[i])
            ++j;
        s += (s.empty() ? "" : " ") + std::string(1, levels[i]) + "x" + std::to_string(j - i);
        i = j;
    }
    return s;
}

// ---------------------------------------------------------------- transmitter

// The registers set and bytes written (cycle 0 is the cycle of the first
// write); then per cycle the TXD level (bit 0 of the transmit shift
// register, also what the pin shows), and the cycles at which UDRE read 0
// and at which TXC was set.
struct TTransmitCase {
    const char* Name;
    std::uint8_t Ubrr, UbrrHigh, Ucsra, Ucsrb;
    std::vector<std::pair<int, std::uint8_t>> Writes; // cycle, byte
    int Cycles;
    std::string TXD;
    std::string UDREZero; // "from-to" of the cycles UDRE read 0, or "never"
    int TXCAt;
};

class Transmit : public ::testing::TestWithParam<TTransmitCase> {};

TEST_P(Transmit, FrameOnTXDCycleByCycle)
{
    const TTransmitCase& c = GetParam();
    TUartRig r;
    r.Data(UBRR) = c.Ubrr;
    r.Data(UBRRHI) = c.UbrrHigh;
    r.Data(UCSRA) = static_cast<std::uint8_t>(r.Data(UCSRA) | c.Ucsra);
    r.Data(UCSRB) = c.Ucsrb;
    r.Tick(); // the models see the set-up before the first write
    std::string txd, pin;
    int udreFrom = -1, udreTo = -1, txcAt = -1;
    for (int cycle = 0; cycle < c.Cycles; ++cycle) {
        if (cycle > 0)
            r.Tick();
        for (const auto& [at, byte] : c.Writes)
            if (at == cycle)
                r.Write(UDR, byte);
        txd += static_cast<char>('0' + (r.Uart().TransmitShift & 1u));
        pin += static_cast<char>('0' + r.Models.Get<TPinModel>().GetPinState(r.Uart().TXDPin).Level);
        if (!(r.Data(UCSRA) & UDRE)) {
            if (udreFrom < 0)
                udreFrom = cycle;
            udreTo = cycle;
        }
        if ((r.Data(UCSRA) & TXC) && txcAt < 0)
            txcAt = cycle;
    }
    EXPECT_EQ(Runs(txd), c.TXD);
    if (c.Ucsrb & TXEN) {
        EXPECT_EQ(pin, txd) << "the TXD pin follows the transmitter";
    }
    EXPECT_EQ(udreFrom < 0 ? "never" : std::to_string(udreFrom) + "-" + std::to_string(udreTo), c.UDREZero);
    EXPECT_EQ(txcAt, c.TXCAt);
}

const TTransmitCase TransmitCases[] = {
    // 0x0F least significant bit first: start 0, 1111, 0000, stop 1.
    {"Ubrr0SixteenCyclesPerBitTxcAfter160", 0, 0, 0, TXEN, {{0, 0x0F}}, 200, "0x16 1x64 0x64 1x56", "never", 160},
    {"SecondByteWaitsWithUdre0AndFollowsInTheSameCycle", 0, 0, 0, TXEN, {{0, 0x0F}, {20, 0xF0}}, 340,
        "0x16 1x64 0x64 1x16 0x80 1x100", "20-159", 320},
    {"DoubleSpeedBitIsUbrrPlusOneTimesEight", 2, 0, U2X, TXEN, {{0, 0x0F}}, 260, "0x24 1x96 0x96 1x44", "never",
        240},
    {"NineBitsSendsTxb8AfterTheData", 0, 0, 0, TXEN | CHR9 | TXB8, {{0, 0x00}}, 200, "0x144 1x56", "never", 176},
    {"NineBitsWithTxb8Clear", 0, 0, 0, TXEN | CHR9, {{0, 0x80}}, 200, "0x128 1x16 0x16 1x40", "never", 176},
    {"UbrrHighBitsCountAbove255", 0, 1, 0, TXEN, {{0, 0xFF}}, 41200, "0x4112 1x37088", "never", 41120},
    {"TransmitterDisabledOnlyStoresTheByte", 0, 0, 0, 0, {{0, 0x00}}, 200, "1x200", "never", -1},
};

INSTANTIATE_TEST_SUITE_P(Uart, Transmit, ::testing::ValuesIn(TransmitCases),
    [](const ::testing::TestParamInfo<TTransmitCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- receiver

// Levels per cycle of one frame: start bit, the data bits least
// significant first (nine with ninth >= 0), stop bit; each bit bitCycles
// long.
std::string Frame(std::uint8_t byte, int bitCycles, int ninth = -1, bool stop = true)
{
    std::string bits = "0";
    for (int i = 0; i < 8; ++i)
        bits += (byte >> i) & 1 ? '1' : '0';
    if (ninth >= 0)
        bits += ninth ? '1' : '0';
    bits += stop ? '1' : '0';
    std::string levels;
    for (const char b : bits)
        levels += std::string(static_cast<std::size_t>(bitCycles), b);
    return levels;
}

// Level c of bit `bit` of a frame of 16-cycle bits set to level.
std::string WithLevel(std::string levels, int bit, std::vector<int> cycles, char level)
{
    for (const int c : cycles)
        levels[static_cast<std::size_t>(16 * bit + c)] = level;
    return levels;
}

struct TReceiveCase {
    const char* Name;
    std::uint8_t Ucsra, Ucsrb, Ubrr;
    std::string Line; // RXD's level per cycle, after an idle 1
    std::string Expected; // what Probe gives after the line
};

// The flags, RXB8 and, when RXC is set, UDR as the program reads it.
std::string Probe(TUartRig& r)
{
    const std::uint8_t a = r.Data(UCSRA);
    std::string s;
    for (const auto& [mask, name] : {std::pair{RXC, "RXC"}, {FE, "FE"}, {OR, "OR"}})
        if (a & mask)
            s += std::string(s.empty() ? "" : " ") + name;
    if (r.Data(UCSRB) & RXB8)
        s += " RXB8";
    if (a & RXC) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02X", r.Read(UDR));
        s += hex;
        s += r.Data(UCSRA) & (RXC | OR) ? " still set" : "";
    }
    return s.empty() ? "-" : s;
}

class Receive : public ::testing::TestWithParam<TReceiveCase> {};

TEST_P(Receive, SampledFrameGivesTheFlagsAndTheByte)
{
    const TReceiveCase& c = GetParam();
    TUartRig r;
    r.Data(UBRR) = c.Ubrr;
    r.Data(UCSRA) = static_cast<std::uint8_t>(r.Data(UCSRA) | c.Ucsra);
    r.Data(UCSRB) = c.Ucsrb;
    r.SetRXD(true);
    r.Tick();
    for (const char level : c.Line) {
        r.SetRXD(level == '1');
        r.Tick();
    }
    r.SetRXD(true);
    for (int i = 0; i < 40; ++i)
        r.Tick();
    EXPECT_EQ(Probe(r), c.Expected);
}

const std::string Bit1Cycles = "1111111111111111";

const TReceiveCase ReceiveCases[] = {
    {"ByteAtSixteenSamplesPerBit", 0, RXEN, 0, Frame(0xA5, 16), "RXC A5"},
    {"ByteAtUbrr3", 0, RXEN, 3, Frame(0x3C, 64), "RXC 3C"},
    {"DoubleSpeedEightSamplesPerBit", U2X, RXEN, 1, Frame(0x96, 16), "RXC 96"},
    // The samples of a bit are taken at counts 7, 8 and 9 (3, 4, 5 at double
    // speed): cycles 8, 9 and 10 after the bit's edge at UBRR 0. Outside
    // them the line may do anything.
    {"OnlyTheMiddleSamplesCount", 0, RXEN, 0, WithLevel(Frame(0xFF, 16), 1, {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 15}, '0'),
        "RXC FF"},
    {"DoubleSpeedSamplesAtCounts345",
        U2X, RXEN, 1,
        // Bit 1 (data bit 0) high only at samples 3, 4 and 5 (cycles 7 to
        // 12 of the 16); bit 2 high everywhere but there.
        WithLevel(WithLevel(Frame(0x00, 16), 1, {7, 8, 9, 10, 11, 12}, '1'), 2, {0, 1, 2, 3, 4, 5, 6, 13, 14, 15}, '1'),
        "RXC 01"},
    // A 1 bit with one of its three samples at 0 is taken by the majority
    // of the three, as the data sheet has it: still 1.
    {"OneOfThreeSamplesLowReadsOne", 0, RXEN, 0, WithLevel(Frame(0x01, 16), 1, {9}, '0'), "RXC 01"},
    {"TwoOfThreeSamplesLowReadsZero", 0, RXEN, 0, WithLevel(Frame(0x01, 16), 1, {8, 10}, '0'), "RXC 00"},
    {"StopBitLowSetsFE", 0, RXEN, 0, Frame(0x42, 16, -1, false), "RXC FE 42"},
    {"FrameWhileRxcIsSetSetsOrAndReadingClearsBoth", 0, RXEN, 0, Frame(0x11, 16) + Frame(0x22, 16), "RXC OR 22"},
    {"NineBitsNinthBitInRxb8StopIsTheEleventh", 0, RXEN | CHR9, 0, Frame(0x5A, 16, 1), "RXC RXB8 5A"},
    {"NineBitsNinthBitZeroClearsRxb8", 0, RXEN | CHR9 | RXB8, 0, Frame(0x5A, 16, 0), "RXC 5A"},
    // The ninth bit is not the stop bit: a frame of nine data bits with a
    // low eleventh bit is a framing error.
    {"NineBitsLowEleventhBitSetsFE", 0, RXEN | CHR9, 0, Frame(0x5A, 16, 1, false), "RXC FE RXB8 5A"},
    {"ReceiverDisabledTakesNothing", 0, 0, 0, Frame(0xA5, 16), "-"},
};

INSTANTIATE_TEST_SUITE_P(Uart, Receive, ::testing::ValuesIn(ReceiveCases),
    [](const ::testing::TestParamInfo<TReceiveCase>& i) { return std::string(i.param.Name); });

TEST(UartModel, ReadingUdrDuringTheNextFrameGivesTheLastCompleteByte)
{
    TUartRig r;
    r.Data(UCSRB) = RXEN;
    r.SetRXD(true);
    r.Tick();
    const std::string line = Frame(0x81, 16) + Frame(0x7E, 16);
    for (std::size_t i = 0; i < line.size(); ++i) {
        r.SetRXD(line[i] == '1');
        r.Tick();
        if (i == 160 + 80) { // the middle of the second frame
            ASSERT_TRUE(r.Data(UCSRA) & RXC);
            EXPECT_EQ(r.Read(UDR), 0x81);
            EXPECT_FALSE(r.Data(UCSRA) & RXC) << "reading UDR clears RXC";
        }
    }
    r.SetRXD(true);
    for (int i = 0; i < 20; ++i)
        r.Tick();
    EXPECT_TRUE(r.Data(UCSRA) & RXC);
    EXPECT_FALSE(r.Data(UCSRA) & OR) << "the first byte was read in time";
    EXPECT_EQ(r.Read(UDR), 0x7E);
}

TEST(UartModel, AFrameCounterEditedPastItsEndEndsTheFrame)
{
    TUartRig r;
    r.Data(UCSRB) = TXEN | RXEN;
    r.Tick();
    r.Write(UDR, 0x55);
    r.Uart().TransmittedBits = 200;
    r.SetRXD(false);
    r.Tick();
    ASSERT_TRUE(r.Uart().Receiving);
    r.Uart().ReceivedBits = 200;
    for (int i = 0; i < 16; ++i)
        r.Tick();
    EXPECT_FALSE(r.Uart().Transmitting);
    EXPECT_TRUE(r.Data(UCSRA) & TXC);
    EXPECT_FALSE(r.Uart().Receiving);
    EXPECT_TRUE(r.Data(UCSRA) & RXC);
}

// The status flags the UART owns are read-only for the program: writing
// the status register (a plain OUT or the read-modify-write of SBI) sets
// U2X without touching them; TXC is cleared by writing 1 to it.
TEST(UartModel, StatusWritesLeaveRxcUdreFeAndOrButClearTxcWithAOne)
{
    TUartRig r;
    r.Data(UCSRA) = static_cast<std::uint8_t>(RXC | TXC | UDRE | FE | OR);
    r.Tick();
    r.Write(UCSRA, U2X);
    EXPECT_EQ(r.Data(UCSRA), RXC | TXC | UDRE | FE | OR | U2X);
    r.Write(UCSRA, static_cast<std::uint8_t>(r.Read(UCSRA) & ~U2X)); // SBI/CBI write back what they read
    EXPECT_EQ(r.Data(UCSRA), RXC | UDRE | FE | OR) << "TXC cleared by its 1";
    r.Write(UCSRA, 0);
    EXPECT_EQ(r.Data(UCSRA), RXC | UDRE | FE | OR);
}

TEST(UartModel, ResetIdlesTheLineAndSetsUdre)
{
    TUartRig r;
    r.Data(UCSRB) = TXEN;
    r.Tick();
    r.Write(UDR, 0x00);
    r.Write(UDR, 0x00);
    ASSERT_FALSE(r.Data(UCSRA) & UDRE);
    r.Machine.Reset();
    EXPECT_FALSE(r.Uart().Transmitting);
    EXPECT_EQ(r.Uart().TransmitShift, 1u);
    EXPECT_EQ(r.Data(UCSRA), UDRE);
}

TEST(UartModel, BaudRateRegisterTakesTheHighBitsFromUbrrhi)
{
    TUartRig r;
    r.Uart().SetUBRR(0xABC);
    EXPECT_EQ(r.Data(UBRR), 0xBC);
    EXPECT_EQ(r.Data(UBRRHI) & 0x0F, 0x0A);
    EXPECT_EQ(r.Uart().GetUBRR(), 0xABC);

    // The ATmega161's UART1 has its high bits in UBRRHI's upper half.
    TUartRig two("ATmega161");
    ASSERT_TRUE(two.Uart(2).Available);
    two.Uart(2).SetUBRR(0x5FF);
    EXPECT_EQ(two.Data(UBRRHI), 0x50);
    EXPECT_EQ(two.Uart(2).GetUBRR(), 0x5FF);
    EXPECT_EQ(two.Uart(1).GetUBRR() & 0xF00, 0);
}

TEST(UartModel, EachChipFindsItsUartsAndTheirPins)
{
    TUartRig single;
    EXPECT_TRUE(single.Uart(0).Available);
    EXPECT_FALSE(single.Uart(1).Available);
    EXPECT_FALSE(single.Uart(2).Available);
    const TWComponents& m = single.Chip.Model;
    EXPECT_EQ(m.Pins.Pins[single.Uart().RXDPin].SecondName, "PD0");
    EXPECT_EQ(m.Pins.Pins[single.Uart().TXDPin].SecondName, "PD1");

    TUartRig two("ATmega161");
    for (const auto& box : two.Chip.UI.Boxes)
        EXPECT_EQ(box.Text.find("autodetect"), std::string::npos) << box.Text;
    EXPECT_FALSE(two.Uart(0).Available);
    for (std::size_t i : {1u, 2u}) {
        const TUARTModel& u = two.Uart(i);
        ASSERT_TRUE(u.Available);
        EXPECT_TRUE(two.Chip.Model.Pins.HasName(u.RXDPin, "RXD" + u.Suffix));
        EXPECT_EQ(two.Chip.Model.Pins.Pins[u.TXDPin].OutputName, "TXD" + u.Suffix);
    }
}

// The receiver keeps RXD an input even when its direction bit is set; the
// transmitter owns TXD while enabled, whatever DDD1 says.
TEST(UartModel, RxdStaysAnInputAndTxdIsTheTransmittersWhileEnabled)
{
    TUartRig r;
    constexpr std::int32_t DDRD = 0x31, PORTD = 0x32;
    r.Data(DDRD) = 0x03;
    r.Data(PORTD) = 0x00;
    r.Data(UCSRB) = RXEN | TXEN;
    r.Tick();
    EXPECT_EQ(r.Models.Get<TPinModel>().GetPinKind(r.Uart().RXDPin), PinFree);
    EXPECT_EQ(r.Models.Get<TPinModel>().GetPinState(r.Uart().TXDPin).Level, 1) << "the idle line, not PORTD1";
    r.Data(UCSRB) = 0;
    EXPECT_EQ(r.Models.Get<TPinModel>().GetPinKind(r.Uart().RXDPin), PinPortOutput);
    EXPECT_EQ(r.Models.Get<TPinModel>().GetPinState(r.Uart().TXDPin).Level, 0);
}

// The AT90S2313's UART has the old register pair UCR/USR at the same
// addresses, no double speed and no high baud-rate bits.
TEST(UartModel, OldUartOfTheAt90s2313SendsAndReceivesAlike)
{
    TUartRig r("AT90S2313");
    ASSERT_TRUE(r.Uart().Available);
    r.Data(UCSRB) = TXEN | RXEN;
    r.Data(UCSRA) = static_cast<std::uint8_t>(r.Data(UCSRA) | U2X); // no such bit: no effect
    r.Tick();
    r.Write(UDR, 0x0F);
    int txc = -1;
    for (int cycle = 1; cycle <= 200 && txc < 0; ++cycle) {
        r.Tick();
        if (r.Data(UCSRA) & TXC)
            txc = cycle;
    }
    EXPECT_EQ(txc, 160);
    r.Uart().SetUBRR(0x1FF);
    EXPECT_EQ(r.Uart().GetUBRR(), 0xFF);
    r.Uart().SetUBRR(0);
    r.Uart().Send("\x5A");
    for (int i = 0; i < 200; ++i)
        r.Tick();
    EXPECT_EQ(Probe(r), "RXC 5A");
}

// ---------------------------------------------------------------- every chip's receiver

// One UART of a chip: its model's index (0 the single UART, 1 and 2 the
// ATmega161's UART0 and UART1) and what its status register has, as
// avr-libc's headers give them: MPCM on the AT90S2333, AT90S4433,
// ATmega161 and ATmega163, U2X on the ATmega161 and ATmega163.
struct TChipUart {
    const char* Chip;
    std::size_t Index;
    bool Mpcm, U2x;
};

const TChipUart ChipUarts[] = {
    {"AT90S2313", 0, false, false},
    {"AT90S2333", 0, true, false},
    {"AT90S4414", 0, false, false},
    {"AT90S4433", 0, true, false},
    {"AT90S4434", 0, false, false},
    {"AT90S8515", 0, false, false},
    {"AT90S8535", 0, false, false},
    {"ATmega103", 0, false, false},
    {"ATmega161", 1, true, true},
    {"ATmega161", 2, true, true},
    {"ATmega163", 0, true, true},
    {"ATmega603", 0, false, false},
};

// What a case needs of the chip's UART.
enum class TNeeds { Any, Mpcm, NoMpcm, U2x };

// A program's access between two cycles of the line.
enum class TAccess { ReadUdr, ClearMpcm };

struct TRuleCase {
    const char* Name;
    TNeeds Needs;
    bool Mpcm, U2x, NineBits, Rxb8;
    std::int32_t Ubrr;
    std::string Line; // RXD's level per cycle, after an idle 1
    std::vector<std::pair<std::size_t, TAccess>> Accesses; // before the tick of that cycle of the line
    std::string Expected;
};

class ChipUartRig : public TChipMachineRig {
public:
    ChipUartRig(const TChipUart& c) : TChipMachineRig(c.Chip), U(Models.Get<TUARTModel>(c.Index)) {}
    TUARTModel& U;
    const TCustomUART& D() const { return *U.Description; }
    void SetRXD(bool level) { Models.Get<TPinModel>().SetPinLevel(U.RXDPin, level); }
    std::int32_t AddressOf(std::int32_t slot) const
    {
        return static_cast<std::int32_t>(Model.IORegisters.IOBase) + Model.IOBits[slot].Register;
    }
    std::uint8_t MaskOf(std::int32_t slot) const { return static_cast<std::uint8_t>(1u << Model.IOBits[slot].Bit); }
};

struct TChipUartCase {
    TChipUart Uart;
    TRuleCase Case;
};
void PrintTo(const TChipUartCase& c, std::ostream* os)
{
    *os << c.Uart.Chip << (c.Uart.Index ? " UART" + std::to_string(c.Uart.Index - 1) : "") << " " << c.Case.Name;
}

class ChipUartRule : public ::testing::TestWithParam<TChipUartCase> {};

// The line's levels go in on the RXD pin cycle by cycle (UBRR 0: 16 cycles
// a bit); afterwards the flags, RXB8, the cycle of the line at which RXC
// was first set and, when it is set, UDR as the program reads it.
TEST_P(ChipUartRule, ReceiverFollowsTheDataSheet)
{
    const TChipUart& chip = GetParam().Uart;
    const TRuleCase& c = GetParam().Case;
    ChipUartRig r(chip);
    ASSERT_TRUE(r.Loaded()) << r.Error;
    ASSERT_TRUE(r.U.Available);
    ASSERT_EQ(r.D().MPCM >= 0, chip.Mpcm) << "MPCM as avr-libc has it";
    ASSERT_EQ(r.D().U2X >= 0, chip.U2x) << "U2X as avr-libc has it";
    r.U.SetUBRR(c.Ubrr);
    r.U.SetBit(r.D().U2X, c.U2x);
    r.U.SetBit(r.D().MPCM, c.Mpcm);
    r.U.SetBit(r.D().CHR9, c.NineBits);
    r.U.SetBit(r.D().RXB8, c.Rxb8);
    r.U.SetBit(r.D().RXEN, true);
    if (c.Needs == TNeeds::NoMpcm)
        r.Data(static_cast<std::uint32_t>(r.AddressOf(r.D().RXC))) |= 1; // where MPCM would be: no mode
    r.SetRXD(true);
    r.Tick();
    int rxcAt = -1;
    auto tick = [&](int cycle) {
        r.Tick();
        if (rxcAt < 0 && r.U.Bit(r.D().RXC))
            rxcAt = cycle;
    };
    for (std::size_t i = 0; i < c.Line.size(); ++i) {
        for (const auto& [at, access] : c.Accesses)
            if (at == i) {
                if (access == TAccess::ReadUdr) {
                    r.Read(static_cast<std::uint32_t>(r.U.DataAddress));
                } else {
                    const auto a = static_cast<std::uint32_t>(r.AddressOf(r.D().MPCM));
                    r.Write(a, static_cast<std::uint8_t>(r.Read(a) & ~r.MaskOf(r.D().MPCM)));
                }
            }
        r.SetRXD(c.Line[i] == '1');
        tick(static_cast<int>(i));
    }
    // Long enough for a frame that starts at the line's end.
    r.SetRXD(true);
    for (int i = 0; i < 256 * (c.Ubrr + 1); ++i)
        tick(static_cast<int>(c.Line.size()) + i);
    std::vector<std::string> seen;
    for (const auto& [slot, name] : {std::pair{r.D().RXC, "RXC"}, {r.D().FE, "FE"}, {r.D().OR, "OR"}, {r.D().RXB8, "RXB8"}})
        if (r.U.Bit(slot))
            seen.push_back(name);
    if (rxcAt >= 0)
        seen.push_back("@" + std::to_string(rxcAt));
    if (r.U.Bit(r.D().RXC)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", r.Read(static_cast<std::uint32_t>(r.U.DataAddress)));
        seen.push_back(hex);
    }
    std::string s;
    for (const std::string& part : seen)
        s += (s.empty() ? "" : " ") + part;
    EXPECT_EQ(s.empty() ? "-" : s, c.Expected);
}

const std::string Idle(std::size_t cycles) { return std::string(cycles, '1'); }
const std::string Low(std::size_t cycles) { return std::string(cycles, '0'); }

// At UBRR 0 the samples of a bit are its cycles 8, 9 and 10 (counting its
// first low cycle as 0); at double speed and UBRR 1 its cycles 8, 10 and
// 12. A frame starting at cycle s sets RXC at s + 154 (s + 170 with nine
// data bits), once its stop bit's three samples are taken.
const TRuleCase RuleCases[] = {
    // A start bit is a start bit only when two of its three samples are 0;
    // otherwise it was a spike and nothing arrives.
    {"QuarterBitLowIsNoise", TNeeds::Any, false, false, false, false, 0, Low(4), {}, "-"},
    {"LowUpToTheFirstSampleIsNoise", TNeeds::Any, false, false, false, false, 0, Low(9), {}, "-"},
    {"LowOverTwoSamplesIsAStartBit", TNeeds::Any, false, false, false, false, 0, Low(10), {}, "RXC @154 FF"},
    // Only the samples count, not how long the line stays low.
    {"HighBetweenTheEdgeAndTwoLowSamplesIsAStartBit", TNeeds::Any, false, false, false, false, 0,
        "0" + Idle(8) + Low(2), {}, "RXC @154 FF"},
    {"LowOnTheEdgeAndTheLastSampleOnlyIsNoise", TNeeds::Any, false, false, false, false, 0,
        "0" + Idle(9) + "0", {}, "-"},
    // The receiver looks for the next falling edge from the cycle after
    // the spike's third sample: a frame starting there arrives whole.
    {"FrameRightAfterASpikeArrives", TNeeds::Any, false, false, false, false, 0,
        Low(4) + Idle(7) + Frame(0x5A, 16), {}, "RXC @165 5A"},
    {"SpikesBeforeAFrameAreDropped", TNeeds::Any, false, false, false, false, 0,
        Low(2) + Idle(20) + Low(8) + Idle(30) + Frame(0xC3, 16), {}, "RXC @214 C3"},
    // A slower line: 64 cycles a bit at UBRR 3, samples at cycles 32, 36, 40.
    {"Ubrr3SpikeOfAQuarterBitIsNoise", TNeeds::Any, false, false, false, false, 3, Low(16), {}, "-"},
    {"Ubrr3LowOverTwoSamplesIsAStartBit", TNeeds::Any, false, false, false, false, 3, Low(37), {}, "RXC @616 FF"},
    {"DoubleSpeedQuarterBitLowIsNoise", TNeeds::U2x, false, true, false, false, 1, Low(4), {}, "-"},
    {"DoubleSpeedLowUpToTheFirstSampleIsNoise", TNeeds::U2x, false, true, false, false, 1, Low(9), {}, "-"},
    {"DoubleSpeedLowOverTwoSamplesIsAStartBit", TNeeds::U2x, false, true, false, false, 1, Low(11), {},
        "RXC @156 FF"},
    {"DoubleSpeedFrameAfterASpike", TNeeds::U2x, false, true, false, false, 1, Low(4) + Idle(9) + Frame(0x3C, 16),
        {}, "RXC @169 3C"},

    // A frame completed while the last byte is unread sets OR, and UDR
    // gives the new byte: the sheets disagree here (the AT90S8414's says
    // the new byte overwrites the old one, the ATmega161's that the new
    // one is lost), so the model keeps what it has always done.
    {"OverrunGivesTheNewByte", TNeeds::Any, false, false, false, false, 0, Frame(0x11, 16) + Frame(0x22, 16), {},
        "RXC OR @154 22"},

    // Multi-processor mode takes only frames whose ninth bit is 1: with
    // 8-bit characters the stop bit, with nine data bits the ninth.
    {"MpcmEightBitDataFrameIsIgnored", TNeeds::Mpcm, true, false, false, false, 0, Frame(0x5A, 16, -1, false), {},
        "-"},
    {"MpcmEightBitAddressFrameArrives", TNeeds::Mpcm, true, false, false, false, 0, Frame(0x5A, 16), {},
        "RXC @154 5A"},
    {"MpcmNineBitDataFrameIsIgnoredRxb8Kept", TNeeds::Mpcm, true, false, true, true, 0, Frame(0x5A, 16, 0), {},
        "RXB8"},
    {"MpcmNineBitAddressFrameArrives", TNeeds::Mpcm, true, false, true, false, 0, Frame(0x5A, 16, 1), {},
        "RXC RXB8 @170 5A"},
    // Its stop bit is no address mark: a low one after a ninth bit of 1
    // is a framing error of an address frame.
    {"MpcmNineBitAddressFrameWithLowStopBitSetsFE", TNeeds::Mpcm, true, false, true, false, 0,
        Frame(0x5A, 16, 1, false), {}, "RXC FE RXB8 @170 5A"},
    // An ignored frame touches neither the unread byte nor OR.
    {"MpcmDataFrameLeavesTheUnreadByteAlone", TNeeds::Mpcm, true, false, false, false, 0,
        Frame(0x11, 16) + Frame(0x22, 16, -1, false), {}, "RXC @154 11"},
    // The addressed chip clears MPCM and takes the data frames, with the
    // framing error of their low stop bit in 8-bit mode.
    {"MpcmClearedAfterTheAddressTakesDataFrames", TNeeds::Mpcm, true, false, false, false, 0,
        Frame(0x11, 16) + Idle(20) + Frame(0x22, 16, -1, false), {{165, TAccess::ReadUdr}, {166, TAccess::ClearMpcm}},
        "RXC FE @154 22"},
    {"MpcmStillSetIgnoresTheDataAfterTheAddressIsRead", TNeeds::Mpcm, true, false, false, false, 0,
        Frame(0x11, 16) + Idle(20) + Frame(0x22, 16, -1, false), {{165, TAccess::ReadUdr}}, "@154"},
    {"MpcmAtDoubleSpeed", TNeeds::Mpcm, true, true, false, false, 1,
        Frame(0x11, 16, -1, false) + Idle(16) + Frame(0x22, 16), {}, "RXC @332 22"},
    // Without an MPCM bit the same bit of the status register is no mode.
    {"NoMpcmBitDataFramesArrive", TNeeds::NoMpcm, false, false, false, false, 0, Frame(0x5A, 16, -1, false), {},
        "RXC FE @154 5A"},
};

std::vector<TChipUartCase> ChipUartRuleCases()
{
    std::vector<TChipUartCase> cases;
    for (const TChipUart& chip : ChipUarts)
        for (const TRuleCase& c : RuleCases) {
            const bool fits = c.Needs == TNeeds::Any || (c.Needs == TNeeds::Mpcm && chip.Mpcm) ||
                              (c.Needs == TNeeds::NoMpcm && !chip.Mpcm) || (c.Needs == TNeeds::U2x && chip.U2x);
            if (fits && (!c.U2x || chip.U2x))
                cases.push_back({chip, c});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryUart, ChipUartRule, ::testing::ValuesIn(ChipUartRuleCases()),
    [](const ::testing::TestParamInfo<TChipUartCase>& i) {
        const TChipUart& chip = i.param.Uart;
        return std::string(chip.Chip) + (chip.Index ? "_UART" + std::to_string(chip.Index - 1) : "") + "_" +
               i.param.Case.Name;
    });

// ---------------------------------------------------------------- the line's far end

TEST(UartModel, TheLineFramesQueuedBytesOnRxdAtTheUartsRate)
{
    TUartRig r;
    r.Data(UCSRB) = RXEN;
    r.Data(UBRR) = 1;
    r.Tick();
    r.Uart().Send("AB");
    std::string line;
    std::vector<std::uint8_t> got;
    for (int i = 0; i < 700; ++i) {
        r.Tick();
        line += static_cast<char>('0' + r.Uart().RXDLevel);
        if (r.Data(UCSRA) & RXC)
            got.push_back(r.Read(UDR));
    }
    // 'A' 0x41, 'B' 0x42 at 32 cycles per bit, back to back.
    // The stop bit lasts one cycle more than a bit: the next start bit
    // follows the cycle after.
    EXPECT_EQ(Runs(line), "0x32 1x32 0x160 1x32 0x32 1x33 0x64 1x32 0x128 1x32 0x32 1x91");
    EXPECT_EQ(got, (std::vector<std::uint8_t>{'A', 'B'}));
    EXPECT_EQ(r.Uart().PendingSends(), 0u);
}

// ---------------------------------------------------------------- quiet stretches

// Everything the UART keeps, as text, so that a difference names itself.
std::string UartState(TUartRig& r)
{
    const TUARTModel& u = r.Uart();
    std::ostringstream s;
    s << "rx " << u.Receiving << " " << u.ReceiveShift << " " << int(u.ReceivedBits) << " " << u.ReceivePrescaler
      << " " << u.SampleCount << " " << int(u.SampleSum) << " " << int(u.RXDLevel) << int(u.PrevRXDLevel) << " "
      << int(u.ReceiveBuffer) << " tx " << u.Transmitting << " " << u.TransmitShift << " " << int(u.TransmittedBits)
      << " " << u.TransmitPrescaler << " " << int(u.TransmitData) << " " << u.NineBits << " " << u.SamplesPerBit
      << " line " << u.PendingSends() << " " << u.LineShift << " " << int(u.LineBits) << " " << u.LinePrescaler
      << " sent " << u.SentCount() << " ucsra " << int(r.Data(UCSRA)) << " ucsrb " << int(r.Data(UCSRB)) << " udr "
      << int(r.Data(UDR));
    return s.str();
}

// What happens between two cycles' ticks, on both rigs alike.
struct TQuietEvent {
    int Cycle;
    std::function<void(TUartRig&)> Do;
};

// RXD's levels from cycle `from` on, one event per change.
std::vector<TQuietEvent> LineEvents(int from, const std::string& levels)
{
    std::vector<TQuietEvent> events;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (i == 0 || levels[i] != levels[i - 1]) {
            const bool level = levels[i] == '1';
            events.push_back({from + static_cast<int>(i), [level](TUartRig& r) { r.SetRXD(level); }});
        }
    events.push_back({from + static_cast<int>(levels.size()), [](TUartRig& r) { r.SetRXD(true); }});
    return events;
}

std::vector<TQuietEvent> operator+(std::vector<TQuietEvent> a, const std::vector<TQuietEvent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::function<void(TUartRig&)> WriteOf(std::int32_t address, std::uint8_t value)
{
    return [address, value](TUartRig& r) { r.Write(address, value); };
}

struct TQuietCase {
    const char* Name;
    std::uint8_t Ubrr, Ucsra, Ucsrb;
    std::vector<TQuietEvent> Events;
    int Cycles;
};
void PrintTo(const TQuietCase& c, std::ostream* os) { *os << c.Name; }

class UartInOneGo : public ::testing::TestWithParam<TQuietCase> {};

// Two rigs see the same events; on one the machine advances every model
// one cycle at a time, on the other it passes the cycles between the
// events in one go. After every event and at the end both UARTs and their
// registers are alike, and TXD went through the same levels.
TEST_P(UartInOneGo, EqualsTheCycleRule)
{
    const TQuietCase& c = GetParam();
    TUartRig cycles, oneGo;
    cycles.Machine.OneCycleAtATime = true;
    for (TUartRig* r : {&cycles, &oneGo}) {
        r->Data(UBRR) = c.Ubrr;
        r->Data(UCSRA) = static_cast<std::uint8_t>(r->Data(UCSRA) | c.Ucsra);
        r->Data(UCSRB) = c.Ucsrb;
        r->Tick();
    }
    std::vector<TQuietEvent> events = c.Events;
    std::stable_sort(events.begin(), events.end(),
        [](const TQuietEvent& a, const TQuietEvent& b) { return a.Cycle < b.Cycle; });
    std::size_t next = 0;
    for (int cycle = 0; cycle < c.Cycles;) {
        for (; next < events.size() && events[next].Cycle == cycle; ++next) {
            events[next].Do(cycles);
            events[next].Do(oneGo);
        }
        ASSERT_EQ(UartState(cycles), UartState(oneGo)) << "after the events of cycle " << cycle;
        ASSERT_EQ(cycles.Chip.Model.SRAM.Data, oneGo.Chip.Model.SRAM.Data) << "after the events of cycle " << cycle;
        const int until = next < events.size() ? std::min(events[next].Cycle, c.Cycles) : c.Cycles;
        cycles.Machine.PassCycles(until - cycle);
        oneGo.Machine.PassCycles(until - cycle);
        cycle = until;
    }
    EXPECT_EQ(UartState(cycles), UartState(oneGo)) << "at the end";
    EXPECT_EQ(cycles.Chip.Model.SRAM.Data, oneGo.Chip.Model.SRAM.Data);
}

const TQuietCase QuietCases[] = {
    // 0x0F: TXD changes after the start bit, after the fourth data bit and
    // after the eighth; the frame's end sets TXC.
    {"TransmitsAByte", 0, 0, TXEN, {{0, WriteOf(UDR, 0x0F)}}, 200},
    {"SecondByteWaitsAtDoubleSpeed", 2, U2X, TXEN, {{0, WriteOf(UDR, 0x55)}, {20, WriteOf(UDR, 0xAA)}}, 600},
    {"NineBitsWithTxb8", 1, 0, TXEN | CHR9 | TXB8, {{0, WriteOf(UDR, 0x00)}}, 400},
    {"ReceivesAFrame", 0, 0, RXEN, LineEvents(10, Frame(0xA5, 16)), 300},
    {"ReceivesAtUbrr3", 3, 0, RXEN, LineEvents(3, Frame(0x3C, 64)), 800},
    {"GlitchesBesideAndOnTheSamples", 0, 0, RXEN,
        LineEvents(7, WithLevel(Frame(0xFF, 16), 1, {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15}, '0')), 300},
    {"NineBitsDoubleSpeedFramingError", 1, U2X, RXEN | CHR9, LineEvents(5, Frame(0x5A, 16, 1, false)), 300},
    {"SecondFrameOverruns", 0, 0, RXEN, LineEvents(1, Frame(0x11, 16) + Frame(0x22, 16)), 400},
    {"ReceiverIdlesOnAQuietLine", 0, 0, RXEN, {}, 20000},
    // A frame of zeros without its stop bit, then the line stays low: no
    // further start bit.
    {"LineHeldLowAfterAFrame", 0, 0, RXEN, {{5, [](TUartRig& r) { r.SetRXD(false); }}}, 3000},
    {"FarEndSendsTwoBytes", 1, 0, RXEN, {{0, [](TUartRig& r) { r.Uart().Send("AB"); }}}, 800},
    {"SendsWhileTheFarEndSends", 0, 0, TXEN | RXEN,
        {{0, WriteOf(UDR, 0x0F)}, {3, [](TUartRig& r) { r.Uart().Send("Z"); }}}, 400},
    // The counts past their new ends are left to the exact ticks.
    {"BaudRateLoweredMidBit", 5, 0, TXEN | RXEN,
        {{0, WriteOf(UDR, 0x33)}, {0, [](TUartRig& r) { r.SetRXD(false); }}, {150, WriteOf(UBRR, 0)},
            {170, [](TUartRig& r) { r.SetRXD(true); }}}, 2000},
    {"DoubleSpeedSwitchedMidBit", 0, 0, TXEN | RXEN,
        {{0, WriteOf(UDR, 0xF0)}, {1, [](TUartRig& r) { r.SetRXD(false); }}, {60, WriteOf(UCSRA, U2X)},
            {75, [](TUartRig& r) { r.SetRXD(true); }}}, 400},
    {"UdrReadAndStatusWrittenMidFrame", 0, 0, RXEN,
        LineEvents(1, Frame(0x81, 16) + Frame(0x7E, 16)) +
            std::vector<TQuietEvent>{{240, [](TUartRig& r) { r.Read(UDR); }}, {250, WriteOf(UCSRA, 0xFF)}}, 400},
    {"ReceiverDisabledMidFrame", 0, 0, RXEN,
        LineEvents(2, Frame(0x3C, 16)) + std::vector<TQuietEvent>{{60, WriteOf(UCSRB, 0)}}, 300},
    // With the receiver off RXD is a port pin; the pins take a new PORTD
    // only at their next tick, the UART reads it then.
    {"RxdAPortOutputWhileSending", 0, 0, TXEN,
        {{0, WriteOf(0x31, 0x01)}, {0, WriteOf(UDR, 0x00)}, {30, WriteOf(0x32, 0x01)}, {31, WriteOf(0x32, 0x00)},
            {90, WriteOf(0x32, 0x01)}}, 200},
    // Start bits dropped at their third sample, and frames right after.
    {"SpikesDroppedAtTheirThirdSample", 0, 0, RXEN,
        LineEvents(3, "0000" + std::string(7, '1') + Frame(0x5A, 16) + "000000000" + std::string(5, '1') +
                          "0" + std::string(8, '1') + "00" + std::string(40, '1') + "0" + std::string(9, '1') + "0"),
        500},
    {"SpikesAtUbrr3AndDoubleSpeed", 3, U2X, RXEN,
        LineEvents(2, std::string(17, '0') + std::string(30, '1') + Frame(0xA5, 32)), 900},
    // Multi-processor mode drops the data frames at their ends.
    {"MpcmDropsDataFrames", 0, MPCM, RXEN,
        LineEvents(4, Frame(0x11, 16, -1, false) + Frame(0x22, 16) + Frame(0x33, 16, -1, false)), 600},
    {"MpcmNineBitsClearedMidFrame", 1, MPCM, RXEN | CHR9,
        LineEvents(1, Frame(0x44, 32, 0) + Frame(0x55, 32, 1) + Frame(0x66, 32, 0)) +
            std::vector<TQuietEvent>{{400, WriteOf(UCSRA, 0)}}, 1200},
    {"FrameCountersEditedPastTheirEnds", 0, 0, TXEN | RXEN,
        {{0, WriteOf(UDR, 0x55)}, {0, [](TUartRig& r) { r.SetRXD(false); }},
            {5,
                [](TUartRig& r) {
                    r.Uart().TransmittedBits = 200;
                    r.Uart().ReceivedBits = 200;
                }}}, 100},
};

INSTANTIATE_TEST_SUITE_P(Uart, UartInOneGo, ::testing::ValuesIn(QuietCases),
    [](const ::testing::TestParamInfo<TQuietCase>& i) { return std::string(i.param.Name); });
// ---------------------------------------------------------------- programs

// Runs the program on the machine, sending the bytes into the chip once
// the receiver is enabled, until the chip has sent as many back or the
// cycle limit.
std::string Echo(TUartRig& r, const std::string& bytes, std::int64_t maxCycles = 2'000'000)
{
    while (!(r.Data(UCSRB) & RXEN) && r.Machine.CPU.CycleCounter < maxCycles)
        r.Machine.Step();
    r.Uart().Send(bytes);
    while (r.Uart().SentCount() < bytes.size() && r.Machine.CPU.CycleCounter < maxCycles)
        r.Machine.Step();
    return {r.Uart().Sent().begin(), r.Uart().Sent().end()};
}

TEST(UartPrograms, UartEchoExampleSendsBackWhatItReceivesPolled)
{
    const TExample e = ReadExample("UartEcho");
    TTempDir dir;
    std::filesystem::copy(ExamplesFolder() + "/UartEcho", dir.Path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    TCompilerRig compiler;
    ASSERT_TRUE(compiler.Load(e.Chip));
    compiler.OpenProject(dir.File(e.Pages.front().FileName));
    ASSERT_EQ(compiler.Run(), "");
    TUartRig r(e.Chip);
    r.Load(compiler.Words());
    const std::string bytes = std::string("Hello\r\n") + '\0' + "\xFF";
    EXPECT_EQ(Echo(r, bytes), bytes);
    EXPECT_EQ(r.Machine.Interrupts.Entries, 0);
}

// The receive-complete interrupt takes each byte; its entry leaves RXC set
// until the handler reads UDR.
constexpr const char* InterruptEcho = R"(
    .org 0
    rjmp start
    .org 0x16*2
    rjmp received
start:
    ldi r16, 0x5F
    out 0x3D, r16        ; SPL
    ldi r16, 0x04
    out 0x3E, r16        ; SPH
    ldi r16, 25
    out 0x09, r16        ; UBRR: 9600 baud at 4 MHz
    ldi r16, 0x98
    out 0x0A, r16        ; RXCIE, RXEN, TXEN
    sei
idle:
    rjmp idle
received:
    in r18, 0x0B         ; UCSRA as the handler finds it
    sts 0x100, r18
    in r17, 0x0C         ; UDR
wait:
    sbis 0x0B, 5         ; UDRE
    rjmp wait
    out 0x0C, r17
    reti
)";

TEST(UartPrograms, InterruptDrivenEchoSendsBackWhatItReceives)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "avr-as not installed";
    const TAssembly a = AssembleAvr(InterruptEcho, "atmega163", true);
    ASSERT_TRUE(a.Ok) << a.Errors;
    TUartRig r;
    r.Load(a.Words);
    const std::string bytes = "interrupts\x80";
    EXPECT_EQ(Echo(r, bytes), bytes);
    EXPECT_EQ(r.Machine.Interrupts.Entries, static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(r.Data(0x100) & RXC) << "RXC still set in the handler";
}

// A slave in multi-processor mode: it keeps every byte it receives at
// 0x100 on, and clears MPCM once its address 0x42 has come.
constexpr const char* MultiProcessorSlave = R"(
    .org 0
    ldi r16, 0x5F
    out 0x3D, r16        ; SPL
    ldi r16, 0x04
    out 0x3E, r16        ; SPH
    ldi r16, 3
    out 0x09, r16        ; UBRR: 64 cycles a bit
    ldi r16, 0x01
    out 0x0B, r16        ; MPCM
    ldi r16, 0x10
    out 0x0A, r16        ; RXEN
    ldi r26, 0x00
    ldi r27, 0x01        ; X: 0x100
wait:
    sbis 0x0B, 7         ; RXC
    rjmp wait
    in r18, 0x0B
    in r17, 0x0C         ; UDR
    st X+, r17
    sbrs r18, 0          ; still waiting for the address?
    rjmp wait
    cpi r17, 0x42
    brne wait
    cbi 0x0B, 0          ; addressed: take the data frames
    rjmp wait
)";

TEST(UartPrograms, MultiProcessorSlaveTakesItsAddressThenTheData)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "avr-as not installed";
    TUartRig r;
    ASSERT_TRUE(r.LoadAssembly(MultiProcessorSlave)) << r.AssemblyErrors;
    while (!(r.Data(UCSRB) & RXEN))
        r.Machine.Step();
    // Another chip's address, a data frame for it, this chip's address and
    // two data frames (8-bit frames: the stop bit marks an address).
    const std::string line = Frame(0x17, 64) + Frame(0x01, 64, -1, false) + std::string(64, '1') +
                             Frame(0x42, 64) + Frame(0x02, 64, -1, false) + std::string(64, '1') +
                             Frame(0x03, 64, -1, false) + std::string(64, '1');
    const std::int64_t start = r.Machine.CPU.CycleCounter;
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(line.size() + 1000);
         at = r.Machine.CPU.CycleCounter - start) {
        r.SetRXD(at >= static_cast<std::int64_t>(line.size()) || line[static_cast<std::size_t>(at)] == '1');
        r.Machine.Step();
    }
    EXPECT_EQ(r.Data(0x100), 0x17);
    EXPECT_EQ(r.Data(0x101), 0x42) << "the data frame for the other chip is not received";
    EXPECT_EQ(r.Data(0x102), 0x02);
    EXPECT_EQ(r.Data(0x103), 0x03);
    EXPECT_EQ(r.Data(0x104), 0x00);
    EXPECT_TRUE(r.Data(UCSRA) & FE) << "the data frames' low stop bit";
    EXPECT_FALSE(r.Data(UCSRA) & MPCM);
}

// ---------------------------------------------------------------- against simavr

// An avr-gcc program that writes two bytes to UDR at UBRR 0 (16 cycles per
// bit, so that simavr's microsecond timers fall on whole cycles at 4 MHz),
// samples UCSRA after each write, counts polling loops until UDRE and TXC
// are set, and ends with SLEEP while interrupts are off. Every ATmega16
// register it uses has the ATmega163's address and bits (UBRRH is set on
// the ATmega16, whose simavr model otherwise takes another divisor).
constexpr const char* TransmitTiming = R"(
#include <avr/io.h>
#include <stdint.h>
volatile uint8_t result[8] __attribute__((section(".noinit")));
int main(void)
{
    uint16_t n = 0;
#ifdef UBRRL
    UBRRH = 0;
    UBRRL = 0;
#else
    UBRR = 0;
#endif
    UCSRB = 1 << TXEN;
    result[0] = UCSRA;
    UDR = 0x55;
    result[1] = UCSRA;
    UDR = 0xAA;
    result[2] = UCSRA;
    while (!(UCSRA & (1 << UDRE)))
        ++n;
    result[3] = n;
    result[4] = n >> 8;
    n = 0;
    while (!(UCSRA & (1 << TXC)))
        ++n;
    result[5] = n;
    result[6] = n >> 8;
    result[7] = UCSRA;
    __asm__ volatile("cli\n sleep");
    for (;;) {
    }
}
)";

// Where the two simulators differ, and why; empty when they agree. The
// data sheets of both chips: a byte written to UDR while the transmitter is
// idle moves into the shift register at once, so UDRE is 1 again; the next
// byte waits in UDR (UDRE 0) until the first frame's stop bit has gone out,
// 160 cycles; TXC follows the second frame, 160 cycles later. simavr keeps
// UDRE 0 after the first write and sets UDRE and TXC together one frame
// time after it.
struct TTimingCase {
    const char* Name;
    std::size_t Index; // into result[]
    const char* Difference;
};

const TTimingCase TimingCases[] = {
    {"UcsraBeforeTheFirstWrite", 0, ""},
    {"UcsraAfterTheFirstWrite", 1, "UDRE: the idle shift register takes the byte at once (simavr: 0)"},
    {"UcsraAfterTheSecondWrite", 2, ""},
    {"UdreLoopsLow", 3, "UDRE after the first frame, not after simavr's one frame time from the first write"},
    {"UdreLoopsHigh", 4, ""},
    {"TxcLoopsLow", 5, "TXC after the second frame (simavr: with UDRE)"},
    {"TxcLoopsHigh", 6, ""},
    {"UcsraAtTheEnd", 7, ""},
};

TEST(UartSimavr, TransmitTimingAndFlagsMatchTheAtmega16)
{
    if (!AvrCompilerFound() || !TSimavr::Available())
        GTEST_SKIP() << "avr-gcc or simavr not installed";
    const TAvrBuild ours = BuildAvr("t.c", TransmitTiming, "atmega163");
    const TAvrBuild theirs = BuildAvr("t.c", TransmitTiming, "atmega16");
    ASSERT_TRUE(ours.Ok) << ours.Errors;
    ASSERT_TRUE(theirs.Ok) << theirs.Errors;
    TSimavr sim("atmega16", 4000000);
    ASSERT_TRUE(sim.Ok());
    sim.LoadFlash(theirs.Flash);
    ASSERT_TRUE(sim.RunUntilSleep(1'000'000));
    TUartRig r;
    r.Chip.LoadImage(ours.Flash);
    r.Machine.SetupForChip();
    r.Machine.Reset();
    while (!r.Machine.SleptWithInterruptsOff() && r.Machine.CPU.CycleCounter < 1'000'000)
        r.Machine.Step();
    ASSERT_TRUE(r.Machine.SleptWithInterruptsOff());
    // result[] is the first variable of .noinit, at the start of SRAM on both.
    for (const TTimingCase& c : TimingCases) {
        const int a = r.Data(0x60 + static_cast<std::int32_t>(c.Index));
        const int b = sim.Data(static_cast<std::uint16_t>(0x60 + c.Index));
        if (*c.Difference == 0)
            EXPECT_EQ(a, b) << c.Name;
        else
            EXPECT_NE(a, b) << c.Name << ": " << c.Difference;
    }
    // Two whole frames against simavr's one frame time, so the program ends
    // later here.
    EXPECT_GT(r.Machine.CPU.CycleCounter, static_cast<std::int64_t>(sim.Cycles()));
    EXPECT_GE(r.Machine.CPU.CycleCounter, 320);
}

} // namespace
