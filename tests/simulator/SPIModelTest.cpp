// The SPI model on the ATmega163, cycle by cycle and under programs: the
// master's waveform on SCK and MOSI for each rate and clock mode, a slave
// clocked on the pins, SS (mode fault, a slave held in reset), SPIF and
// WCOL and how a program clears them, against simavr's ATmega16 (the same
// SPI registers, bits and pins) where simavr models the SPI.
//
// Where the model follows the data sheet rather than a plain reading of
// the registers, recorded here and checked below:
// - SPDR reads the last byte received at all times (the receive side is
//   double buffered); a byte the program writes goes to the shift
//   register only, also while a transfer is going on.
// - A slave's write collides only while a byte is being shifted; it may
//   give the next byte between two bytes of one selection, and it keeps a
//   byte written while SS is high for the next selection.
// - A master's SCK goes back to its idle level right after the eighth bit
//   (no extra edge in clock phase 1).

#include "support/AvrTools.h"
#include "support/ChipMachineRig.h"
#include "support/Simavr.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Data-space addresses and bits of the ATmega163.
constexpr std::uint32_t SPCR = 0x2D, SPSR = 0x2E, SPDR = 0x2F, PINB = 0x36, DDRB = 0x37, PORTB = 0x38;
constexpr std::uint8_t SPR0 = 1, SPR1 = 2, CPHA = 4, CPOL = 8, MSTR = 16, DORD = 32, SPE = 64;
constexpr std::uint8_t SPI2X = 1, WCOL = 0x40, SPIF = 0x80;
// Port B: SS, MOSI, MISO, SCK.
constexpr std::uint8_t SS = 0x10, MOSI = 0x20, MISO = 0x40, SCK = 0x80;

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string NoBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

char Level(std::uint8_t byte, std::uint8_t mask) { return (byte & mask) ? '1' : '0'; }

// ---------------------------------------------------------------- the master's waveform

// A master with SS an output at 1 sends a byte; per cycle after the write,
// SCK and MOSI as the program would read them in PINB (the pins take the
// SPI's lines at the start of the next cycle), and the cycle at which
// SPIF is set. Each bit lasts the divider's cycles from the write on.
struct TMasterCase {
    const char* Name;
    std::uint8_t Spcr; // besides SPE and MSTR
    std::uint8_t Spsr;
    std::uint8_t Byte;
    std::string Sck;
    std::string Mosi;
    int Spif;
};
void PrintTo(const TMasterCase& c, std::ostream* os) { *os << c.Name; }

class MasterWaveform : public ::testing::TestWithParam<TMasterCase> {};

TEST_P(MasterWaveform, OnThePinsCycleByCycle)
{
    const TMasterCase& c = GetParam();
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    r.Write(DDRB, SS | MOSI | SCK);
    r.Write(PORTB, SS);
    r.Write(SPSR, c.Spsr);
    r.Write(SPCR, static_cast<std::uint8_t>(SPE | MSTR | c.Spcr));
    r.Tick();
    r.Tick();
    r.Write(SPDR, c.Byte);
    const std::string sck = NoBlanks(c.Sck), mosi = NoBlanks(c.Mosi);
    ASSERT_EQ(sck.size(), mosi.size());
    std::string seenSck, seenMosi;
    int spif = -1;
    for (std::size_t k = 1; k <= sck.size(); ++k) {
        r.Tick();
        seenSck += Level(r.Data(PINB), SCK);
        seenMosi += Level(r.Data(PINB), MOSI);
        if (spif < 0 && (r.Data(SPSR) & SPIF))
            spif = static_cast<int>(k);
    }
    EXPECT_EQ(seenSck, sck);
    EXPECT_EQ(seenMosi, mosi);
    EXPECT_EQ(spif, c.Spif);
    EXPECT_FALSE(r.Data(SPSR) & WCOL);
}

INSTANTIATE_TEST_SUITE_P(Rates, MasterWaveform,
    ::testing::Values(
        // CK/4: SCK rises in the middle of each bit, MOSI changes with its fall.
        TMasterCase{"Mode0Ck4MsbFirst", 0, 0, 0xA5, Repeat("0011 ", 8) + "00",
            "1111 0000 1111 0000 0000 1111 0000 1111 11", 32},
        // CK/2 with double speed, SCK idle high, LSB first: the leading
        // edge (a fall) with the write, the trailing (a rise) a cycle later.
        TMasterCase{"Mode3Ck2DoubleSpeedLsbFirst", CPOL | CPHA | DORD, SPI2X, 0x01, Repeat("01", 8) + "11",
            "11" + Repeat("0", 14) + "11", 16},
        TMasterCase{"Mode1Ck16", CPHA | SPR0, 0, 0x80, Repeat(Repeat("1", 8) + Repeat("0", 8), 8) + "00",
            Repeat("1", 16) + Repeat("0", 112) + "11", 128},
        // SPR1 with double speed is CK/32 (CK/64 without).
        TMasterCase{"Mode2Ck32DoubleSpeed", CPOL | SPR1, SPI2X, 0xFF,
            Repeat(Repeat("1", 16) + Repeat("0", 16), 8) + "11", Repeat("1", 258), 256},
        TMasterCase{"Ck128", SPR0 | SPR1, 0, 0x7F, Repeat(Repeat("0", 64) + Repeat("1", 64), 8) + "00",
            Repeat("0", 128) + Repeat("1", 7 * 128) + "11", 1024}),
    [](const ::testing::TestParamInfo<TMasterCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- cases of the model

// Each case drives the model cycle by cycle and tells what it saw.
struct TScenario {
    const char* Name;
    std::function<std::string(TChipMachineRig&)> Run;
    std::string Expected;
};
void PrintTo(const TScenario& c, std::ostream* os) { *os << c.Name; }

class SPIScenario : public ::testing::TestWithParam<TScenario> {};

TEST_P(SPIScenario, Behaves)
{
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    EXPECT_EQ(GetParam().Run(r), GetParam().Expected);
}

std::string Hex(std::uint8_t v)
{
    static const char* digits = "0123456789ABCDEF";
    return {digits[v >> 4], digits[v & 15]};
}

std::string Flags(TChipMachineRig& r)
{
    const std::uint8_t s = r.Data(SPSR);
    return std::string(s & SPIF ? "F" : "-") + (s & WCOL ? "W" : "-");
}

void Ticks(TChipMachineRig& r, int n)
{
    for (int i = 0; i < n; ++i)
        r.Tick();
}

// Cycles until SPIF is set, at most limit.
int UntilSpif(TChipMachineRig& r, int limit = 5000)
{
    for (int k = 1; k <= limit; ++k) {
        r.Tick();
        if (r.Data(SPSR) & SPIF)
            return k;
    }
    return -1;
}

void Master(TChipMachineRig& r, bool ssOutput, std::uint8_t spcr = 0)
{
    r.Write(DDRB, static_cast<std::uint8_t>(MOSI | SCK | (ssOutput ? SS : 0)));
    r.Write(PORTB, 0); // SS low either way
    r.Write(SPCR, static_cast<std::uint8_t>(SPE | MSTR | spcr));
    r.Tick();
}

// A slave with MISO an output; SS and SCK set from outside.
void Slave(TChipMachineRig& r, std::uint8_t spcr = 0, bool selected = true)
{
    TPinModel& pins = r.Models.Get<TPinModel>();
    pins.SetPinLevel(r.Models.Get<TSPIModel>().SSPin, !selected);
    pins.SetPinLevel(r.Models.Get<TSPIModel>().SCKPin, (spcr & CPOL) != 0);
    r.Write(DDRB, MISO);
    r.Write(SPCR, static_cast<std::uint8_t>(SPE | spcr));
    r.Tick();
}

void Pin(TChipMachineRig& r, std::int32_t pin, bool level)
{
    r.Models.Get<TPinModel>().SetPinLevel(pin, level);
    r.Tick();
}

// MISO a cycle on, as the pin shows the SPI's line (the pins take the
// lines at the start of a cycle).
std::uint8_t Miso(TChipMachineRig& r)
{
    r.Tick();
    return (r.Data(PINB) & MISO) ? 1 : 0;
}

// A master clocking a slave in clock mode 0: per bit, MOSI set, MISO taken
// before the rise, the fall a few cycles later; MSB first.
std::uint8_t ClockByte(TChipMachineRig& r, std::uint8_t out)
{
    const TSPIModel& spi = r.Models.Get<TSPIModel>();
    std::uint8_t in = 0;
    for (int b = 7; b >= 0; --b) {
        Pin(r, spi.MOSIPin, (out >> b) & 1);
        in = static_cast<std::uint8_t>(in << 1 | Miso(r));
        Pin(r, spi.SCKPin, true);
        Ticks(r, 3);
        Pin(r, spi.SCKPin, false);
        Ticks(r, 3);
    }
    return in;
}

const TScenario Scenarios[] = {
    {"MasterSetsSpifAfter32CyclesAtCk4AndSpdrReadsTheReceivedByteOnly",
        [](TChipMachineRig& r) {
            Master(r, true);
            r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, true);
            r.Write(SPDR, 0x12);
            Ticks(r, 10);
            const std::string during = Hex(r.Read(SPDR));
            const int spif = 10 + UntilSpif(r);
            return "spif@" + std::to_string(spif) + " during " + during + " after " + Hex(r.Read(SPDR));
        },
        "spif@32 during 00 after FF"},
    {"MasterReceivesMisoSampledInTheMiddleOfEachBit",
        [](TChipMachineRig& r) {
            Master(r, true);
            r.Write(SPDR, 0x00);
            // MISO changes with each bit's first cycle; 0x3C comes in.
            for (int k = 0; k < 32; ++k) {
                r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, (0x3C >> (7 - k / 4)) & 1);
                r.Tick();
            }
            return Hex(r.Read(SPDR)) + " " + Flags(r);
        },
        "3C F-"},
    {"MasterWithSSAnInputHeldLowFaultsInTheNextCycle",
        [](TChipMachineRig& r) {
            Master(r, false);
            // The fault came already with the idle cycle; the flags again.
            r.Data(SPSR) = 0;
            r.Write(SPCR, SPE | MSTR);
            r.Write(SPDR, 0x55);
            r.Tick();
            const std::string after = std::string(r.Data(SPCR) & MSTR ? "master " : "slave ") + Flags(r);
            Ticks(r, 40);
            return after + " busy " + std::to_string(r.Models.Get<TSPIModel>().Busy) + " SCK " + Level(r.Data(PINB),
                SCK);
        },
        "slave F- busy 0 SCK 0"},
    {"MasterWithSSAnOutputAtZeroGoesOn",
        [](TChipMachineRig& r) {
            Master(r, true);
            r.Write(SPDR, 0x55);
            return std::to_string(UntilSpif(r)) + (r.Data(SPCR) & MSTR ? " master" : " slave");
        },
        "32 master"},
    {"MasterWrittenTwiceSetsWcolAndSendsTheFirstByte",
        [](TChipMachineRig& r) {
            Master(r, true);
            r.Write(SPDR, 0xA5);
            std::uint8_t sent = 0;
            std::string wcol;
            for (int k = 1; k <= 32; ++k) {
                if (k == 5) {
                    r.Write(SPDR, 0x00);
                    wcol = Flags(r);
                }
                const std::uint8_t before = r.Data(PINB);
                r.Tick();
                // MOSI at each rise of SCK.
                if (!(before & SCK) && (r.Data(PINB) & SCK))
                    sent = static_cast<std::uint8_t>(sent << 1 | ((r.Data(PINB) & MOSI) ? 1 : 0));
            }
            Ticks(r, 2);
            return wcol + " " + Hex(sent) + " " + Flags(r);
        },
        "-W A5 FW"},
    {"SlaveMode0TakesMosiOnTheRisesSpifAfterTheEighth",
        [](TChipMachineRig& r) {
            Slave(r);
            const TSPIModel& spi = r.Models.Get<TSPIModel>();
            Pin(r, spi.MOSIPin, true);
            std::string seen;
            for (int b = 0; b < 8; ++b) {
                Pin(r, spi.SCKPin, true);
                seen += Flags(r)[0];
                Pin(r, spi.SCKPin, false);
            }
            return seen + " " + Hex(r.Read(SPDR));
        },
        "-------F FF"},
    {"SlaveWithClockPhase1TakesMosiOnTheFalls",
        [](TChipMachineRig& r) {
            Slave(r, CPHA);
            const TSPIModel& spi = r.Models.Get<TSPIModel>();
            std::string seen;
            for (int b = 0; b < 8; ++b) {
                // MOSI set before each rise, changed again before each fall:
                // the fall's level is what counts.
                Pin(r, spi.MOSIPin, false);
                Pin(r, spi.SCKPin, true);
                seen += Flags(r)[0];
                Pin(r, spi.MOSIPin, (0x96 >> (7 - b)) & 1);
                Pin(r, spi.SCKPin, false);
                seen += Flags(r)[0];
            }
            return seen + " " + Hex(r.Read(SPDR));
        },
        "---------------F 96"},
    {"SlaveWithSSHighReceivesNothing",
        [](TChipMachineRig& r) {
            Slave(r, 0, false);
            const TSPIModel& spi = r.Models.Get<TSPIModel>();
            Pin(r, spi.MOSIPin, true);
            for (int b = 0; b < 12; ++b) {
                Pin(r, spi.SCKPin, true);
                Pin(r, spi.SCKPin, false);
            }
            return Flags(r) + " " + std::to_string(spi.BitCount) + " " + Hex(r.Read(SPDR));
        },
        "-- 0 00"},
    {"SlaveDropsAPartByteWhenSSGoesHigh",
        [](TChipMachineRig& r) {
            Slave(r);
            const TSPIModel& spi = r.Models.Get<TSPIModel>();
            ClockByte(r, 0xFF);
            r.Read(SPSR);
            r.Read(SPDR);
            Pin(r, spi.MOSIPin, true);
            for (int b = 0; b < 5; ++b) {
                Pin(r, spi.SCKPin, true);
                Pin(r, spi.SCKPin, false);
            }
            Pin(r, spi.SSPin, true);
            Pin(r, spi.SSPin, false);
            const std::string count = std::to_string(spi.BitCount);
            ClockByte(r, 0x0F);
            return count + " " + Hex(r.Read(SPDR));
        },
        "0 0F"},
    {"LsbFirstPutsTheFirstBitIntoBit0",
        [](TChipMachineRig& r) {
            Slave(r, DORD);
            ClockByte(r, 0x80);
            return Hex(r.Read(SPDR));
        },
        "01"},
    {"SlaveKeepsAByteWrittenWhileSSIsHigh",
        [](TChipMachineRig& r) {
            Slave(r, 0, false);
            r.Write(SPDR, 0xC3);
            Ticks(r, 50);
            Pin(r, r.Models.Get<TSPIModel>().SSPin, false);
            const std::uint8_t sent = ClockByte(r, 0x3C);
            return Hex(sent) + " " + Hex(r.Read(SPDR)) + " " + Flags(r);
        },
        "C3 3C F-"},
    {"SlaveGivesTheNextByteBetweenTwoBytesOfOneSelection",
        [](TChipMachineRig& r) {
            Slave(r);
            r.Write(SPDR, 0x11);
            const std::uint8_t first = ClockByte(r, 0xAA);
            r.Read(SPSR);
            const std::uint8_t got = r.Read(SPDR);
            r.Write(SPDR, 0x5A);
            const std::string flags = Flags(r);
            const std::uint8_t second = ClockByte(r, 0x55);
            return Hex(first) + " " + Hex(got) + " " + flags + " " + Hex(second) + " " + Hex(r.Read(SPDR));
        },
        "11 AA -- 5A 55"},
    {"SlaveSendsTheReceivedByteWhenNotGivenAnother",
        [](TChipMachineRig& r) {
            Slave(r);
            ClockByte(r, 0xC6);
            return Hex(ClockByte(r, 0x00));
        },
        "C6"},
    {"SlaveWriteDuringAByteCollides",
        [](TChipMachineRig& r) {
            Slave(r);
            r.Write(SPDR, 0xF0);
            const TSPIModel& spi = r.Models.Get<TSPIModel>();
            Pin(r, spi.SCKPin, true);
            Pin(r, spi.SCKPin, false);
            r.Write(SPDR, 0x00);
            const std::string flags = Flags(r);
            std::uint8_t sent = 1; // the first bit went already
            for (int b = 0; b < 7; ++b) {
                sent = static_cast<std::uint8_t>(sent << 1 | Miso(r));
                Pin(r, spi.SCKPin, true);
                Pin(r, spi.SCKPin, false);
            }
            return flags + " " + Hex(sent) + " " + Flags(r);
        },
        "-W F0 FW"},
    {"ModeFaultResetsTheShiftLogicAndSetsSpif",
        [](TChipMachineRig& r) {
            r.Write(DDRB, MOSI | SCK);
            r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().SSPin, true);
            r.Write(SPCR, SPE | MSTR);
            r.Write(SPDR, 0xFF);
            Ticks(r, 9);
            r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().SSPin, false);
            r.Tick();
            const TSPIModel& spi = r.Models.Get<TSPIModel>();
            return std::string(r.Data(SPCR) & MSTR ? "master " : "slave ") + Flags(r) + " "
                + std::to_string(spi.BitCount) + std::to_string(spi.PrescalerCount) + std::to_string(spi.Busy);
        },
        "slave F- 000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SPIScenario, ::testing::ValuesIn(Scenarios),
    [](const ::testing::TestParamInfo<TScenario>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- quiet stretches

// The SPI's counting in one go against its rule of one cycle: each case
// runs on a rig whose machine advances every model one cycle at a time and
// on a twin that passes the cycles between the changes from outside in one
// go; at every change both show and keep the same.
struct TQuietCase {
    const char* Name;
    std::function<void(TChipMachineRig&)> Setup;
    int Cycles;
    // At the cycles that are multiples of Every, before the model looks.
    std::function<void(TChipMachineRig&, int cycle)> Outside = nullptr;
    int Every = 0;
};
void PrintTo(const TQuietCase& c, std::ostream* os) { *os << c.Name; }

// The levels the pins take at their next classification (SS, SCK, MOSI,
// MISO) and the registers.
std::string Shown(TChipMachineRig& r)
{
    const TSPIModel& s = r.Models.Get<TSPIModel>();
    std::string levels;
    for (const std::int32_t pin : {s.SSPin, s.SCKPin, s.MOSIPin, s.MISOPin})
        levels += std::to_string(r.Models.Get<TPinModel>().PresentLevel(pin));
    return levels + " " + Hex(r.Data(SPCR)) + Hex(r.Data(SPSR)) + Hex(r.Data(SPDR));
}

std::string Kept(TChipMachineRig& r)
{
    const TSPIModel& s = r.Models.Get<TSPIModel>();
    auto line = [](const TPinState& p) {
        return std::to_string(p.Driven) + std::to_string(p.FromChip) + std::to_string(p.Level) + "/" +
               std::to_string(p.Analog) + " ";
    };
    std::string pins;
    for (const std::int32_t pin : {s.SSPin, s.SCKPin, s.MOSIPin, s.MISOPin}) {
        TPinState p;
        r.Models.Get<TPinModel>().GetPin(pin, p);
        pins += line(p);
    }
    return Shown(r) + " " + std::to_string(s.PrescalerCount) + " " + std::to_string(s.BitCount) + " " +
           std::to_string(s.Divider) + " " + Hex(s.ReceiveShift) + Hex(s.TransmitShift) + " " +
           std::to_string(s.Busy) + " " + Hex(s.DataRegister()) + " " + line(s.SSState) + line(s.SCKLine) +
           line(s.MOSILine) + line(s.MISOLine) + line(s.PrevSCKLine) + "pins " + pins + Hex(r.Data(PINB));
}

class SPIInOneGo : public ::testing::TestWithParam<TQuietCase> {};

TEST_P(SPIInOneGo, EqualsTheCycleRule)
{
    const TQuietCase& c = GetParam();
    TChipMachineRig cycles, oneGo;
    ASSERT_TRUE(cycles.Chip.Loaded());
    cycles.Machine.OneCycleAtATime = true;
    c.Setup(cycles);
    c.Setup(oneGo);
    ASSERT_EQ(Kept(cycles), Kept(oneGo));
    for (int t = 0; t < c.Cycles;) {
        if (c.Outside && t % c.Every == 0) {
            c.Outside(cycles, t);
            c.Outside(oneGo, t);
        }
        const int next = std::min(c.Outside ? (t / c.Every + 1) * c.Every : c.Cycles, c.Cycles);
        cycles.Machine.PassCycles(next - t);
        oneGo.Machine.PassCycles(next - t);
        t = next;
        ASSERT_EQ(Kept(cycles), Kept(oneGo)) << "at cycle " << t;
    }
}

// A master with SS an output at 1 (or, with ssInput, an input set high
// from outside) and MISO set to misoLevel, sending byte.
void Sending(TChipMachineRig& r, std::uint8_t spcr, std::uint8_t spsr, std::uint8_t byte, bool ssInput = false,
    bool misoLevel = true)
{
    r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().SSPin, true);
    r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, misoLevel);
    r.Write(DDRB, static_cast<std::uint8_t>(MOSI | SCK | (ssInput ? 0 : SS)));
    r.Write(PORTB, ssInput ? 0 : SS);
    r.Write(SPSR, spsr);
    r.Write(SPCR, static_cast<std::uint8_t>(SPE | MSTR | spcr));
    Ticks(r, 3);
    r.Write(SPDR, byte);
}

// A master clocking the slave from outside: every call a half bit, SCK
// first low, MOSI the next bit of 0xB4 on each fall; SS high for the
// calls from hold on.
void ClockFromOutside(TChipMachineRig& r, int cycle, int every, bool cpol, int hold = 1 << 30)
{
    TPinModel& pins = r.Models.Get<TPinModel>();
    const TSPIModel& spi = r.Models.Get<TSPIModel>();
    const int half = cycle / every;
    pins.SetPinLevel(spi.SSPin, half >= hold);
    pins.SetPinLevel(spi.SCKPin, ((half & 1) != 0) != cpol);
    if (!(half & 1))
        pins.SetPinLevel(spi.MOSIPin, (0xB4 >> (7 - (half / 2) % 8)) & 1);
}

const TQuietCase QuietCases[] = {
    {"SwitchedOff", [](TChipMachineRig&) {}, 20},
    {"MasterCk4Mode0", [](TChipMachineRig& r) { Sending(r, 0, 0, 0xA5); }, 60},
    {"MasterCk2DoubleSpeedHasNoQuietTickWhileSending", [](TChipMachineRig& r) { Sending(r, 0, SPI2X, 0x5A); }, 40,
},
    {"MasterCk16Mode1", [](TChipMachineRig& r) { Sending(r, CPHA | SPR0, 0, 0x3C); }, 200},
    {"MasterCk32DoubleSpeedMode2LsbFirst", [](TChipMachineRig& r) { Sending(r, CPOL | SPR1 | DORD, SPI2X, 0x81); },
        300},
    {"MasterCk128Mode3WithMisoFromOutside", [](TChipMachineRig& r) { Sending(r, CPOL | CPHA | SPR0 | SPR1, 0, 0x96); },
        1100,
        [](TChipMachineRig& r, int cycle) {
            r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, (0xC5 >> ((cycle / 50) % 8)) & 1);
        },
        50},
    {"MasterRatesChangedWhileSending", [](TChipMachineRig& r) { Sending(r, SPR0, 0, 0xF0); }, 300,
        [](TChipMachineRig& r, int cycle) {
            // Faster, slower, other clock modes, mid-bit.
            const std::uint8_t spcr[] = {SPR0, 0, SPR1 | CPOL, SPR0 | CPHA, DORD};
            r.Write(SPCR, static_cast<std::uint8_t>(SPE | MSTR | spcr[(cycle / 23) % 5]));
            r.Write(SPSR, (cycle / 23) % 3 == 1 ? SPI2X : 0);
        },
        23},
    {"MasterWrittenAgainAfterEachByte", [](TChipMachineRig& r) { Sending(r, 0, 0, 0x11); }, 200,
        [](TChipMachineRig& r, int cycle) {
            if (r.Data(SPSR) & SPIF) {
                r.Read(SPSR);
                r.Write(SPDR, static_cast<std::uint8_t>(cycle));
            }
        },
        5},
    {"MasterFaultedBySSLowFromOutside", [](TChipMachineRig& r) { Sending(r, SPR0, 0, 0xFF, true); }, 200,
        [](TChipMachineRig& r, int cycle) { r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().SSPin,
            cycle < 70); }, 35},
    {"MasterFaultedWhenItsSSOutputAtZeroBecomesAnInput",
        [](TChipMachineRig& r) {
            r.Write(DDRB, SS | MOSI | SCK);
            r.Write(PORTB, 0);
            r.Write(SPCR, SPE | MSTR);
            Ticks(r, 3);
        },
        60,
        [](TChipMachineRig& r, int cycle) {
            // The pins look again only with their next tick.
            if (cycle == 30)
                r.Write(DDRB, MOSI | SCK);
        },
        10},
    {"SlaveMode0ClockedFromOutside",
        [](TChipMachineRig& r) {
            Slave(r);
            r.Write(SPDR, 0x69);
        },
        400, [](TChipMachineRig& r, int cycle) { ClockFromOutside(r, cycle, 9, false); }, 9},
    {"SlaveMode3LsbFirstClockedFromOutside",
        [](TChipMachineRig& r) {
            Slave(r, CPOL | CPHA | DORD);
            r.Write(SPDR, 0xA1);
        },
        400, [](TChipMachineRig& r, int cycle) { ClockFromOutside(r, cycle, 7, true); }, 7},
    {"SlaveDeselectedInTheMiddleOfAByte",
        [](TChipMachineRig& r) {
            Slave(r, CPHA);
            r.Write(SPDR, 0x0F);
        },
        300, [](TChipMachineRig& r, int cycle) { ClockFromOutside(r, cycle, 11, false, 9); }, 11},
    {"SlaveGivenAByteWhileSSIsHigh",
        [](TChipMachineRig& r) { Slave(r, 0, false); }, 100,
        [](TChipMachineRig& r, int cycle) {
            if (cycle == 40)
                r.Write(SPDR, 0x80);
            if (cycle == 60)
                r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().SSPin, false);
        },
        20},
};

INSTANTIATE_TEST_SUITE_P(States, SPIInOneGo, ::testing::ValuesIn(QuietCases),
    [](const ::testing::TestParamInfo<TQuietCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- clearing the flags

// SPIF and WCOL set, then the program's accesses: R reads a register, W
// writes SPDR (while no byte is being shifted, as a slave not selected).
struct TClearCase {
    const char* Name;
    std::vector<std::string> Accesses;
    std::string Flags; // what is left
};
void PrintTo(const TClearCase& c, std::ostream* os) { *os << c.Name; }

class FlagClearing : public ::testing::TestWithParam<TClearCase> {};

TEST_P(FlagClearing, TakesAReadOfSPSRThenAnAccessOfSPDR)
{
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    Slave(r, 0, false);
    for (const std::string& a : GetParam().Accesses) {
        if (a == "set")
            r.Data(SPSR) |= SPIF | WCOL;
        else if (a == "R SPSR")
            r.Read(SPSR);
        else if (a == "R SPDR")
            r.Read(SPDR);
        else if (a == "W SPDR")
            r.Write(SPDR, 0x42);
        else if (a == "tick")
            r.Tick();
        else
            FAIL() << a;
    }
    EXPECT_EQ(Flags(r), GetParam().Flags);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FlagClearing,
    ::testing::Values(TClearCase{"ReadStatusThenReadData", {"set", "R SPSR", "R SPDR"}, "--"},
        TClearCase{"ReadStatusThenWriteData", {"set", "R SPSR", "W SPDR"}, "--"},
        TClearCase{"CyclesBetweenTheTwoAccesses", {"set", "R SPSR", "tick", "tick", "R SPDR"}, "--"},
        TClearCase{"DataAloneClearsNothing", {"set", "R SPDR", "W SPDR"}, "FW"},
        TClearCase{"StatusAloneClearsNothing", {"set", "R SPSR", "R SPSR"}, "FW"},
        TClearCase{"StatusReadBeforeTheFlagsWereSet", {"R SPSR", "set", "R SPDR"}, "FW"},
        TClearCase{"OnlyTheFirstDataAccessAfterTheStatus", {"set", "R SPSR", "R SPDR", "set", "R SPDR"}, "FW"}),
    [](const ::testing::TestParamInfo<TClearCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- set-up

TEST(SPISetup, FindsTheRegistersBitsAndPinsOfTheChip)
{
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    const TSPIModel& spi = r.Models.Get<TSPIModel>();
    EXPECT_TRUE(spi.Available);
    EXPECT_EQ(spi.DataAddress, static_cast<std::int32_t>(SPDR));
    const TPinModel& pins = r.Models.Get<TPinModel>();
    EXPECT_EQ(spi.SSPin, pins.FindBySecondName("PB4"));
    EXPECT_EQ(spi.MOSIPin, pins.FindBySecondName("PB5"));
    EXPECT_EQ(spi.MISOPin, pins.FindBySecondName("PB6"));
    EXPECT_EQ(spi.SCKPin, pins.FindBySecondName("PB7"));
    for (const auto& box : r.Chip.UI.Boxes)
        EXPECT_EQ(box.Text.find("Can not autodetect \""), std::string::npos) << box.Text;
    for (const auto& box : r.Chip.UI.Boxes)
        EXPECT_EQ(box.Text.find("AutoDetect pin"), std::string::npos) << box.Text;
}

TEST(SPISetup, AChipWithoutSPIHasNone)
{
    TChipMachineRig r("AT90S2313");
    ASSERT_TRUE(r.Chip.Loaded());
    EXPECT_FALSE(r.Models.Get<TSPIModel>().Available);
    EXPECT_EQ(r.Models.Get<TSPIModel>().DataAddress, -1);
}

TEST(SPISetup, MissingPinsAreReportedAndAMissingSSReadsHigh)
{
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    r.Models.Get<TSPIModel>().Pins = nullptr;
    r.Chip.UI.Boxes.clear();
    r.Machine.SetupForChip();
    r.Machine.Reset();
    std::vector<std::string> texts;
    for (const auto& box : r.Chip.UI.Boxes)
        if (box.Text.starts_with("Can not AutoDetect pin"))
            texts.push_back(box.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Can not AutoDetect pin \"SS\"", "Can not AutoDetect pin \"SCK\"",
                         "Can not AutoDetect pin \"MOSI\"", "Can not AutoDetect pin \"MISO\""}));
    // No SS to pull low: the master is never faulted.
    r.Write(SPCR, SPE | MSTR);
    r.Write(SPDR, 0x81);
    EXPECT_EQ(UntilSpif(r), 32);
    EXPECT_TRUE(r.Data(SPCR) & MSTR);
    EXPECT_EQ(r.Read(SPDR), 0x00);
}

TEST(SPISetup, MissingBitsAreReportedInTheirOrder)
{
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    r.Periphery.SPI.CPOL = NoSlot;
    r.Periphery.SPI.SPIF = NoSlot;
    r.Periphery.SPI.SPR0 = NoSlot;
    r.Chip.UI.Boxes.clear();
    r.Machine.SetupForChip();
    std::vector<std::string> texts;
    for (const auto& box : r.Chip.UI.Boxes)
        if (box.Text.starts_with("Can not autodetect"))
            texts.push_back(box.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Can not autodetect \"SPIF\"", "Can not autodetect \"SPR\"", "Can not autodetect \"CPOL\""}));
    // Without the rate bits the fastest rate; without SPIF no flag.
    r.Machine.Reset();
    r.Write(DDRB, SS);
    r.Write(PORTB, SS);
    r.Write(SPCR, SPE | MSTR | SPR0 | SPR1);
    r.Write(SPDR, 0x81);
    Ticks(r, 40);
    EXPECT_EQ(r.Models.Get<TSPIModel>().Divider, 4);
    EXPECT_FALSE(r.Models.Get<TSPIModel>().Busy);
}

// ---------------------------------------------------------------- programs

// Records, every cycle after the models, the pins' levels of port B (it
// watches them, so that it sees every change when it comes), with the
// core's count as it stood before the cycle's clock.
class TPinProbe : public TPeripheralModel {
public:
    explicit TPinProbe(TChipMachineRig& r) : R(r) {}
    void SetupForChip(TMachine& m) override
    {
        Available = true;
        for (int b = 0; b < 8; ++b)
            m.Pins->MayWatch(m.Pins->FindBySecondName("PB" + std::to_string(b)), *this);
    }
    void Reset() override {}
    bool WatchesPin(std::int32_t) const override { return true; }
    void AdvanceTo(std::int64_t cycle) override
    {
        for (std::int64_t t = Now + 1; t <= cycle; ++t) {
            unsigned v = 0;
            for (int b = 7; b >= 0; --b) {
                TPinState p;
                R.Models.Get<TPinModel>().GetPin(R.Models.Get<TPinModel>().FindBySecondName("PB" + std::to_string(b)),
                    p);
                v = v << 1 | p.Level;
            }
            Cycles.push_back(t - 1);
            Levels.push_back(static_cast<std::uint8_t>(v));
        }
        Now = cycle;
    }
    // The cycles at which the pin went from 0 to 1.
    std::vector<std::int64_t> Rises(std::uint8_t mask) const
    {
        std::vector<std::int64_t> r;
        for (std::size_t i = 1; i < Levels.size(); ++i)
            if (!(Levels[i - 1] & mask) && (Levels[i] & mask))
                r.push_back(Cycles[i]);
        return r;
    }
    std::uint8_t LevelAt(std::int64_t cycle, std::uint8_t mask) const
    {
        for (std::size_t i = 0; i < Cycles.size(); ++i)
            if (Cycles[i] == cycle)
                return (Levels[i] & mask) ? 1 : 0;
        return 0xFF;
    }
    TChipMachineRig& R;
    std::vector<std::int64_t> Cycles;
    std::vector<std::uint8_t> Levels;
};

// A master program polling SPIF: two bytes at CK/4 (SPR 0), then at CK/16.
constexpr const char* MasterProgram = R"(
    ldi r16, 0xB0       ; SS, MOSI and SCK outputs
    out 0x17, r16
    ldi r16, 0x10       ; SS high
    out 0x18, r16
    ldi r16, 0x50       ; SPE, MSTR, CK/4
    out 0x0D, r16
    ldi r16, 0xA5
    out 0x0F, r16
w1: sbis 0x0E, 7
    rjmp w1
    in r17, 0x0E        ; SPSR with SPIF, then SPDR: SPIF cleared
    in r18, 0x0F
    in r19, 0x0E
    ldi r16, 0x51       ; CK/16
    out 0x0D, r16
    ldi r16, 0x3C
    out 0x0F, r16
w2: sbis 0x0E, 7
    rjmp w2
    in r20, 0x0F
    in r21, 0x0E
    sleep
1:  rjmp 1b
)";

TEST(SPIPrograms, AMasterSendsOnMosiAndSckAtItsRate)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TChipMachineRig r;
    TPinProbe probe(r);
    r.Machine.AddPeripheral(probe);
    ASSERT_TRUE(r.LoadAssembly(MasterProgram)) << r.AssemblyErrors;
    for (int i = 0; i < 2000 && !r.Machine.SleptWithInterruptsOff(); ++i)
        r.Machine.Step();
    ASSERT_TRUE(r.Machine.SleptWithInterruptsOff());
    const std::uint8_t* regs = r.Chip.Model.SRAM.Data.data();
    EXPECT_EQ(regs[17], SPIF);
    EXPECT_EQ(regs[18], 0x00); // nothing on MISO
    EXPECT_EQ(regs[19], 0x00);
    // The skip's read of SPSR and the read of SPDR cleared it.
    EXPECT_EQ(regs[21], 0x00);

    // The first OUT to SPDR is the eighth cycle (cycle 7 counted from 0):
    // its SCK rises in the middle of each bit, one cycle later on the pin,
    // 4 cycles apart; the second byte's 16 apart.
    const std::vector<std::int64_t> rises = probe.Rises(SCK);
    ASSERT_EQ(rises.size(), 16u);
    std::uint8_t first = 0, second = 0;
    for (std::size_t j = 0; j < 8; ++j) {
        EXPECT_EQ(rises[j], 7 + 3 + 4 * static_cast<std::int64_t>(j)) << "bit " << j;
        if (j > 0) {
            EXPECT_EQ(rises[8 + j] - rises[8 + j - 1], 16) << "bit " << j;
        }
        first = static_cast<std::uint8_t>(first << 1 | probe.LevelAt(rises[j], MOSI));
        second = static_cast<std::uint8_t>(second << 1 | probe.LevelAt(rises[8 + j], MOSI));
    }
    EXPECT_EQ(first, 0xA5);
    EXPECT_EQ(second, 0x3C);
}

// A slave program: a byte written while SS is high, then two bytes
// received in one selection, the second answered with a byte written
// between the two.
constexpr const char* SlaveProgram = R"(
    ldi r16, 0x40       ; MISO an output
    out 0x17, r16
    ldi r16, 0x40       ; SPE, slave
    out 0x0D, r16
    ldi r16, 0xC3
    out 0x0F, r16
w1: sbis 0x0E, 7
    rjmp w1
    in r17, 0x0F
    ldi r16, 0x5A
    out 0x0F, r16
    in r19, 0x0E
w2: sbis 0x0E, 7
    rjmp w2
    in r18, 0x0F
    sleep
1:  rjmp 1b
)";

TEST(SPIPrograms, ASlaveReceivesBytesClockedInOnThePins)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TChipMachineRig r;
    ASSERT_TRUE(r.LoadAssembly(SlaveProgram)) << r.AssemblyErrors;
    TPinModel& pins = r.Models.Get<TPinModel>();
    const TSPIModel& spi = r.Models.Get<TSPIModel>();
    pins.SetPinLevel(spi.SSPin, true);
    auto steps = [&r](int n) {
        for (int i = 0; i < n; ++i)
            r.Machine.Step();
    };
    steps(20);
    pins.SetPinLevel(spi.SSPin, false);
    std::uint8_t sent[2] = {};
    const std::uint8_t out[2] = {0x96, 0x69};
    for (int byte = 0; byte < 2; ++byte) {
        for (int b = 7; b >= 0; --b) {
            pins.SetPinLevel(spi.MOSIPin, (out[byte] >> b) & 1);
            steps(5);
            sent[byte] = static_cast<std::uint8_t>(sent[byte] << 1 | ((r.Data(PINB) & MISO) ? 1 : 0));
            pins.SetPinLevel(spi.SCKPin, true);
            steps(5);
            pins.SetPinLevel(spi.SCKPin, false);
        }
        if (byte == 0)
            steps(20);
    }
    steps(20);
    // Past the SLEEP, in the loop after it.
    const auto sleep = std::find(r.Words.begin(), r.Words.end(), 0x9588);
    ASSERT_NE(sleep, r.Words.end());
    EXPECT_EQ(r.Machine.CPU.PC, static_cast<std::uint32_t>(sleep - r.Words.begin() + 1));
    const std::uint8_t* regs = r.Chip.Model.SRAM.Data.data();
    EXPECT_EQ(regs[17], 0x96);
    EXPECT_EQ(regs[18], 0x69);
    EXPECT_EQ(regs[19], 0x00) << "the flags after the first byte was read";
    EXPECT_EQ(sent[0], 0xC3);
    EXPECT_EQ(sent[1], 0x5A);
}

// A master whose byte ends in the SPI interrupt: the entry clears SPIF.
constexpr const char* InterruptProgram = R"(
    rjmp start
    .org 0x28           ; SPI_STC
    in r20, 0x0F
    inc r21
    reti
start:
    ldi r16, 0x04
    out 0x3E, r16       ; SPH
    ldi r16, 0x5F
    out 0x3D, r16       ; SPL
    ldi r16, 0xB0
    out 0x17, r16
    ldi r16, 0x10
    out 0x18, r16
    ldi r16, 0xD0       ; SPIE, SPE, MSTR, CK/4
    out 0x0D, r16
    sei
    ldi r16, 0x99
    out 0x0F, r16
w:  tst r21
    breq w
    cli
    in r22, 0x0E
    sleep
1:  rjmp 1b
)";

TEST(SPIPrograms, TheByteDoneEntersTheInterruptWhichClearsSpif)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TChipMachineRig r;
    ASSERT_TRUE(r.LoadAssembly(InterruptProgram)) << r.AssemblyErrors;
    r.Models.Get<TPinModel>().SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, true);
    std::int64_t entered = -1;
    for (int i = 0; i < 500 && !r.Machine.SleptWithInterruptsOff(); ++i) {
        r.Machine.Step();
        if (r.Machine.InterruptEntered && entered < 0)
            entered = r.Machine.CPU.CycleCounter;
    }
    ASSERT_TRUE(r.Machine.SleptWithInterruptsOff());
    const std::uint8_t* regs = r.Chip.Model.SRAM.Data.data();
    EXPECT_EQ(regs[20], 0xFF);
    EXPECT_EQ(regs[21], 1);
    EXPECT_EQ(regs[22], 0x00);
    // The write is in cycle 14 (counted from 0), SPIF 32 cycles later; the
    // waiting loop's instruction then in progress ends (up to 2 more
    // cycles), then the entry's 4 cycles.
    EXPECT_GE(entered, 14 + 32 + 4);
    EXPECT_LE(entered, 14 + 32 + 4 + 2);
}

// avr-gcc programs as masters polling SPIF, beside simavr's ATmega16: the
// same flags when the bytes are done and the same bytes received (nothing
// is connected to MISO in either, so both receive 0). simavr ends each
// transfer a fixed 100 microseconds after the write, whatever the rate
// bits, where the data sheet (and this model, above) takes 8 x the
// divider's cycles; the run times are therefore not compared.
struct TSimavrSPICase {
    const char* Name;
    const char* Setup;
};
void PrintTo(const TSimavrSPICase& c, std::ostream* os) { *os << c.Name; }

class SPISimavr : public ::testing::TestWithParam<TSimavrSPICase> {};

TEST_P(SPISimavr, MasterFlagsAndDataAgree)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TSimavrSPICase& c = GetParam();
    const std::string source = std::string(R"(
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/interrupt.h>
volatile unsigned char got[4];
volatile unsigned char status[4];
volatile unsigned char after[4];
int main(void)
{
    DDRB = (1 << PB4) | (1 << PB5) | (1 << PB7);
    PORTB = 1 << PB4;
    )") + c.Setup + R"(
    for (unsigned char i = 0; i < 4; ++i) {
        SPDR = 0x5A + i;
        while (!(SPSR & (1 << SPIF))) {
        }
        status[i] = SPSR;
        got[i] = SPDR;
        after[i] = SPSR;
    }
    cli();
    sleep_enable();
    sleep_cpu();
    return 0;
}
)";
    const TAvrBuild build = BuildAvr("t.c", source, "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TChipMachineRig r;
    ASSERT_TRUE(r.Chip.Loaded());
    ASSERT_TRUE(r.RunImage(build.Flash, 200000));

    TSimavr sim("atmega16");
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    ASSERT_TRUE(sim.RunUntilSleep(2000000));
    const TSimavrState s = sim.State();
    const std::vector<std::uint8_t>& data = r.Chip.Model.SRAM.Data;
    for (std::size_t a = 0x60; a < 0x100; ++a)
        EXPECT_EQ(data[a], s.Data.at(a)) << "SRAM 0x" << std::hex << a;
    // The four status bytes read SPIF; got and after are 0.
    EXPECT_EQ(std::count_if(data.begin() + 0x60, data.begin() + 0x6C, [](std::uint8_t v) { return v & SPIF; }), 4);
}

INSTANTIATE_TEST_SUITE_P(Rates, SPISimavr,
    ::testing::Values(TSimavrSPICase{"Ck4", "SPCR = (1 << SPE) | (1 << MSTR);"},
        TSimavrSPICase{"Ck128", "SPCR = (1 << SPE) | (1 << MSTR) | (1 << SPR1) | (1 << SPR0);"},
        TSimavrSPICase{"Ck2DoubleSpeed", "SPCR = (1 << SPE) | (1 << MSTR); SPSR = 1 << SPI2X;"}),
    [](const ::testing::TestParamInfo<TSimavrSPICase>& i) { return std::string(i.param.Name); });

} // namespace
