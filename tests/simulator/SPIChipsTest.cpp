// The SPI on every chip that has one, driven through its pins from outside
// as another chip on the bus would drive it:
// - a slave enabled (or selected) with SCK already at its idle level
//   takes no edge from it: the first bit is the first edge's, in each
//   clock mode and data order;
// - the pins' directions: a master's SCK and MOSI and a slave's MISO are
//   driven by the SPI only where their DDxn bits are set, ordinary inputs
//   otherwise; a master's MISO and a slave's SCK, MOSI and SS are inputs
//   (with the PORT bit's pull-up) whatever DDxn says; a master's SS is
//   the program's.

#include "support/ChipMachineRig.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <tuple>

namespace {

const char* const SPIChips[] = {"AT90S2333", "AT90S4414", "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535",
    "ATmega103", "ATmega161", "ATmega163", "ATmega603"};

// A chip with its SPI's bits and pins found by name, and the accesses a
// program and the outside world make.
class TSPIChip {
public:
    explicit TSPIChip(const std::string& chip) : R(chip)
    {
        Spe = Bit("SPE");
        Mstr = Bit("MSTR");
        Cpol = Bit("CPOL");
        Cpha = Bit("CPHA");
        Dord = Bit("DORD");
        Spif = Bit("SPIF");
        const TSPIModel& spi = R.Models.Get<TSPIModel>();
        Ss = spi.SSPin;
        Sck = spi.SCKPin;
        Mosi = spi.MOSIPin;
        Miso = spi.MISOPin;
    }
    bool Ready() const
    {
        // SPCR's bits in one register, SPIF in SPSR.
        for (const TIOBitRef* b : {&Spe, &Mstr, &Cpol, &Cpha, &Dord})
            if (!b->Exists() || b->Address != Spe.Address)
                return false;
        if (!Spif.Exists())
            return false;
        return R.Models.Get<TSPIModel>().Available && Ss >= 0 && Sck >= 0 && Mosi >= 0 && Miso >= 0;
    }

    // The program writes SPCR: SPE and MSTR as given, the clock mode and
    // data order, the other bits clear.
    void Control(bool spe, bool mstr, bool cpol = false, bool cpha = false, bool dord = false)
    {
        std::uint8_t v = 0;
        const std::pair<bool, const TIOBitRef*> bits[] = {
            {spe, &Spe}, {mstr, &Mstr}, {cpol, &Cpol}, {cpha, &Cpha}, {dord, &Dord}};
        for (const auto& [set, b] : bits)
            if (set)
                v = static_cast<std::uint8_t>(v | b->Mask);
        R.Write(static_cast<std::uint32_t>(Spe.Address), v);
    }
    // The program sets or clears the pin's DDxn bit, its PORTxn bit.
    void Direction(std::int32_t pin, bool output) { Change(R.Models.Get<TPinModel>().Entry(pin).Dir, output); }
    void Port(std::int32_t pin, bool set) { Change(R.Models.Get<TPinModel>().Entry(pin).Port, set); }
    // What the program reads in the pin's PINxn bit.
    bool PinBit(std::int32_t pin)
    {
        const TIOBitRef& b = R.Models.Get<TPinModel>().Entry(pin).Pin;
        return (R.Read(static_cast<std::uint32_t>(b.Address)) & b.Mask) != 0;
    }
    // The chip drives the pin (as the pins window shows it).
    bool FromChip(std::int32_t pin) { return R.Models.Get<TPinModel>().GetPinState(pin).FromChip != 0; }
    bool Master() { return Mstr.Get(R.Model.SRAM.Data.data()); }
    void WriteData(std::uint8_t v) { R.Write(static_cast<std::uint32_t>(R.Models.Get<TSPIModel>().DataAddress), v); }
    std::uint8_t ReadData() { return R.Read(static_cast<std::uint32_t>(R.Models.Get<TSPIModel>().DataAddress)); }
    bool Flag() { return Spif.Get(R.Model.SRAM.Data.data()); }
    // The outside world holds the pin at the level.
    void Outside(std::int32_t pin, bool level) { R.Models.Get<TPinModel>().SetPinLevel(pin, level); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            R.Tick();
    }

    TChipMachineRig R;
    TIOBitRef Spe, Mstr, Cpol, Cpha, Dord, Spif;
    std::int32_t Ss = -1, Sck = -1, Mosi = -1, Miso = -1;

private:
    TIOBitRef Bit(const char* name)
    {
        TIOBitRef b;
        b.Resolve(R.Model, R.Model.FindIOBitExact(name));
        return b;
    }
    void Change(const TIOBitRef& bit, bool set)
    {
        const auto a = static_cast<std::uint32_t>(bit.Address);
        const std::uint8_t v = R.Read(a);
        R.Write(a, static_cast<std::uint8_t>(set ? v | bit.Mask : v & ~bit.Mask));
    }
};

std::string Hex(std::uint8_t v)
{
    static const char* digits = "0123456789ABCDEF";
    return {digits[v >> 4], digits[v & 15]};
}

// ---------------------------------------------------------------- enabled at the idle level

// A slave gets a byte clocked in from outside, its SCK at the idle level
// (CPOL) from before the SPI was enabled. Per bit, in the order sent: with
// CPHA 0, MOSI set, the leading edge (the sampling one), the trailing;
// with CPHA 1, the leading edge, MOSI set, the trailing (sampling) one;
// each edge followed by three cycles. After each sampling edge SPIF is
// noted (F or -), at the end what SPDR reads.
struct TIdleCase {
    const char* Name;
    bool Cpol, Cpha, Dord;
    // How the slave comes to be enabled and selected with SCK at idle.
    enum TStart { EnabledSelected, SelectedAfterEnabling, ReenabledAfterSCKMovedWhileOff } Start;
    std::uint8_t Byte;
    std::string Expected;
};
void PrintTo(const TIdleCase& c, std::ostream* os) { *os << c.Name; }

std::string ClockIn(TSPIChip& c, const TIdleCase& k)
{
    std::string flags;
    for (int i = 0; i < 8; ++i) {
        const bool bit = (k.Byte >> (k.Dord ? i : 7 - i)) & 1;
        if (!k.Cpha)
            c.Outside(c.Mosi, bit);
        c.Outside(c.Sck, !k.Cpol);
        c.Ticks(3);
        if (!k.Cpha)
            flags += c.Flag() ? 'F' : '-';
        else
            c.Outside(c.Mosi, bit);
        c.Outside(c.Sck, k.Cpol);
        c.Ticks(3);
        if (k.Cpha)
            flags += c.Flag() ? 'F' : '-';
    }
    return flags + " " + Hex(c.ReadData());
}

class SPISlaveAtIdle : public ::testing::TestWithParam<std::tuple<const char*, TIdleCase>> {};

std::string SlaveAtIdle(const char* chip, const TIdleCase& k, bool cycleAtATime)
{
    TSPIChip c(chip);
    if (!c.R.Chip.Loaded() || !c.Ready())
        return "no SPI";
    c.R.Machine.OneCycleAtATime = cycleAtATime;
    // MOSI high before the first bit, as an idle master leaves it.
    c.Outside(c.Mosi, true);
    c.Outside(c.Ss, k.Start == TIdleCase::SelectedAfterEnabling);
    c.Direction(c.Miso, true);
    if (k.Start == TIdleCase::ReenabledAfterSCKMovedWhileOff) {
        // Enabled and switched off again with SCK at the other level.
        c.Outside(c.Sck, !k.Cpol);
        c.Control(true, false);
        c.Ticks(5);
        c.Control(false, false);
        c.Ticks(2);
    }
    c.Outside(c.Sck, k.Cpol);
    c.Ticks(5);
    c.Control(true, false, k.Cpol, k.Cpha, k.Dord);
    c.Ticks(5);
    if (k.Start == TIdleCase::SelectedAfterEnabling) {
        c.Outside(c.Ss, false);
        c.Ticks(5);
    }
    return ClockIn(c, k);
}

TEST_P(SPISlaveAtIdle, TakesNoEdgeFromTheIdleLevel)
{
    const auto& [chip, k] = GetParam();
    // The model's own schedule and the rule of one cycle at a time.
    EXPECT_EQ(SlaveAtIdle(chip, k, false), k.Expected);
    EXPECT_EQ(SlaveAtIdle(chip, k, true), k.Expected) << "one cycle at a time";
}

const TIdleCase IdleCases[] = {
    // Mode 3 LSB first, 0x51: an extra sample of MOSI's 1 at the enabling
    // would give SPIF a bit early and 0xA3.
    {"Mode3LsbFirstEnabledWithSCKHigh", true, true, true, TIdleCase::EnabledSelected, 0x51, "-------F 51"},
    {"Mode3MsbFirstEnabledWithSCKHigh", true, true, false, TIdleCase::EnabledSelected, 0x51, "-------F 51"},
    {"Mode3SelectedWithSCKHigh", true, true, false, TIdleCase::SelectedAfterEnabling, 0xC6, "-------F C6"},
    {"Mode3ReenabledAfterSCKFellWhileOff", true, true, true, TIdleCase::ReenabledAfterSCKMovedWhileOff, 0x51,
        "-------F 51"},
    {"Mode2EnabledWithSCKHigh", true, false, false, TIdleCase::EnabledSelected, 0x51, "-------F 51"},
    {"Mode1EnabledWithSCKLow", false, true, false, TIdleCase::EnabledSelected, 0x3A, "-------F 3A"},
    {"Mode0ReenabledAfterSCKRoseWhileOff", false, false, false, TIdleCase::ReenabledAfterSCKMovedWhileOff, 0x3A,
        "-------F 3A"},
};

std::string ChipCaseName(const char* chip, const char* name) { return std::string(chip) + "_" + name; }

INSTANTIATE_TEST_SUITE_P(EveryChip, SPISlaveAtIdle,
    ::testing::Combine(::testing::ValuesIn(SPIChips), ::testing::ValuesIn(IdleCases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, TIdleCase>>& i) {
        return ChipCaseName(std::get<0>(i.param), std::get<1>(i.param).Name);
    });

// ---------------------------------------------------------------- the pins' directions

// One SPI pin with a level held on it from outside (or none), the SPI
// switched off, to master or to slave (CPOL 1, MSB first; a slave is given
// 0x80 to send), then the pin's DDxn and PORTxn bits written: it reads "out"
// where the chip drives it, "in" where it is an input, then its PINxn bit,
// then M, S or - for the SPI a master, a slave or off afterwards. A
// master's idle SCK and MOSI are 1, a slave's MISO 1: with PORTxn 0 they
// differ from a port output.
struct TPinCase {
    const char* Name;
    enum TMode { Off, Master, Slave } Mode;
    enum TRole { SS, SCK, MOSI, MISO } Role;
    bool Ddr, Port;
    int Outside; // -1: nothing held
    const char* Expected;
};
void PrintTo(const TPinCase& c, std::ostream* os) { *os << c.Name; }

std::string PinWithDirection(const char* chip, const TPinCase& k, bool cycleAtATime)
{
    TSPIChip c(chip);
    if (!c.R.Chip.Loaded() || !c.Ready())
        return "no SPI";
    c.R.Machine.OneCycleAtATime = cycleAtATime;
    const std::int32_t pins[] = {c.Ss, c.Sck, c.Mosi, c.Miso};
    const std::int32_t pin = pins[k.Role];
    // A master's SS held high, a slave's low, unless it is the pin tried.
    if (k.Role != TPinCase::SS && k.Mode != TPinCase::Off)
        c.Outside(c.Ss, k.Mode == TPinCase::Master);
    if (k.Outside >= 0)
        c.Outside(pin, k.Outside != 0);
    c.Control(k.Mode != TPinCase::Off, k.Mode == TPinCase::Master, true);
    if (k.Mode == TPinCase::Slave)
        c.WriteData(0x80);
    c.Ticks(2);
    // The direction before the PORT bit: an input the pull-up raises was
    // low before.
    c.Direction(pin, k.Ddr);
    c.Ticks(2);
    c.Port(pin, k.Port);
    c.Ticks(4);
    std::string r = c.FromChip(pin) ? "out " : "in ";
    r += c.PinBit(pin) ? '1' : '0';
    r += k.Mode == TPinCase::Off ? " -" : c.Master() ? " M" : " S";
    return r;
}

class SPIPinDirection : public ::testing::TestWithParam<std::tuple<const char*, TPinCase>> {};

TEST_P(SPIPinDirection, FollowsTheOverrides)
{
    const auto& [chip, k] = GetParam();
    EXPECT_EQ(PinWithDirection(chip, k, false), k.Expected);
    EXPECT_EQ(PinWithDirection(chip, k, true), k.Expected) << "one cycle at a time";
}

using P = TPinCase;
const TPinCase PinCases[] = {
    // The master's outputs follow their DDxn bits.
    {"MasterSCKOutput", P::Master, P::SCK, true, false, -1, "out 1 M"},
    {"MasterSCKInput", P::Master, P::SCK, false, false, 0, "in 0 M"},
    {"MasterSCKInputPulledUp", P::Master, P::SCK, false, true, -1, "in 1 M"},
    {"MasterMOSIOutput", P::Master, P::MOSI, true, false, -1, "out 1 M"},
    {"MasterMOSIInput", P::Master, P::MOSI, false, false, 0, "in 0 M"},
    // The master's MISO is an input, its pull-up still the PORT bit's.
    {"MasterMISODdrSet", P::Master, P::MISO, true, false, 1, "in 1 M"},
    {"MasterMISODdrSetPulledUp", P::Master, P::MISO, true, true, -1, "in 1 M"},
    // The master's SS is a port pin; held low as an input it is a mode fault.
    {"MasterSSOutputLow", P::Master, P::SS, true, false, 1, "out 0 M"},
    {"MasterSSInputHigh", P::Master, P::SS, false, false, 1, "in 1 M"},
    {"MasterSSInputLow", P::Master, P::SS, false, false, 0, "in 0 S"},
    // The slave's MISO follows its DDxn bit.
    {"SlaveMISOOutput", P::Slave, P::MISO, true, false, -1, "out 1 S"},
    {"SlaveMISOInput", P::Slave, P::MISO, false, false, 0, "in 0 S"},
    {"SlaveMISOInputPulledUp", P::Slave, P::MISO, false, true, -1, "in 1 S"},
    // The slave's SCK, MOSI and SS are inputs.
    {"SlaveSCKDdrSet", P::Slave, P::SCK, true, false, 1, "in 1 S"},
    {"SlaveSCKDdrSetPulledUp", P::Slave, P::SCK, true, true, -1, "in 1 S"},
    {"SlaveMOSIDdrSet", P::Slave, P::MOSI, true, false, 1, "in 1 S"},
    {"SlaveSSDdrSet", P::Slave, P::SS, true, false, 1, "in 1 S"},
    {"SlaveSSDdrSetPulledUp", P::Slave, P::SS, true, true, -1, "in 1 S"},
    // Off, every pin is the port's.
    {"OffSCKOutput", P::Off, P::SCK, true, true, -1, "out 1 -"},
    {"OffMISOOutput", P::Off, P::MISO, true, false, -1, "out 0 -"},
    {"OffMOSIInput", P::Off, P::MOSI, false, false, 1, "in 1 -"},
};

INSTANTIATE_TEST_SUITE_P(EveryChip, SPIPinDirection,
    ::testing::Combine(::testing::ValuesIn(SPIChips), ::testing::ValuesIn(PinCases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, TPinCase>>& i) {
        return ChipCaseName(std::get<0>(i.param), std::get<1>(i.param).Name);
    });

// A slave whose SS, SCK and MOSI have their DDxn bits set (PORTxn 0) is
// still selected and clocked from outside, and sends on MISO.
class SPISlaveInputs : public ::testing::TestWithParam<const char*> {};

TEST_P(SPISlaveInputs, AreInputsWhateverTheirDirection)
{
    for (const bool cycleAtATime : {false, true}) {
        TSPIChip c(GetParam());
        ASSERT_TRUE(c.R.Chip.Loaded());
        ASSERT_TRUE(c.Ready());
        c.R.Machine.OneCycleAtATime = cycleAtATime;
        c.Outside(c.Ss, true);
        c.Outside(c.Sck, false);
        c.Outside(c.Mosi, true);
        for (const std::int32_t pin : {c.Ss, c.Sck, c.Mosi, c.Miso})
            c.Direction(pin, true);
        c.Control(true, false);
        c.WriteData(0xC5);
        c.Ticks(3);
        c.Outside(c.Ss, false);
        c.Ticks(3);
        // Mode 0, MSB first: MISO shows the bit to go out before its edge.
        const TIdleCase k{"Mode0", false, false, false, TIdleCase::EnabledSelected, 0x51, ""};
        std::string sent;
        std::string flags;
        for (int i = 0; i < 8; ++i) {
            sent += c.PinBit(c.Miso) ? '1' : '0';
            const bool bit = (k.Byte >> (7 - i)) & 1;
            c.Outside(c.Mosi, bit);
            c.Outside(c.Sck, true);
            c.Ticks(3);
            flags += c.Flag() ? 'F' : '-';
            c.Outside(c.Sck, false);
            c.Ticks(3);
        }
        EXPECT_EQ(flags + " " + Hex(c.ReadData()), "-------F 51") << (cycleAtATime ? "one cycle at a time" : "");
        EXPECT_EQ(sent, "11000101") << (cycleAtATime ? "one cycle at a time" : "");
        EXPECT_TRUE(c.FromChip(c.Miso));
        EXPECT_FALSE(c.FromChip(c.Ss));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryChip, SPISlaveInputs, ::testing::ValuesIn(SPIChips),
    [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace
