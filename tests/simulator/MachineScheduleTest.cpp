// The machine's schedule held to its references on every chip: random
// programs that write random values into the chip's I/O registers (and
// read them, test their bits, sleep, reset the watchdog, turn interrupts
// on and off, turn compare outputs on, read PIN registers and poll status
// registers in cycle after cycle, write ports during SPI transfers), with analog values and pin levels set from outside at
// random moments, run three ways: in runs of 1 to 3,000 steps, step by
// step, and step by step with every model advanced one cycle at a time
// (the models' rule of one cycle, without their counting in one go):
// 40 programs a chip of 100,000 steps each. After every run the three
// machines hold the same data space, EEPROM, core and model state, or fail
// with the same message at the same step.

#include "support/MachineCompare.h"

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "simulator/_IORefs.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TRig : public TChipMachine {
public:
    explicit TRig(const std::string& chip, bool reference)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        TChipMachine::Load(chip);
        SetProgramFolderForTests("");
        Machine.OneCycleAtATime = reference;
    }
};

// A random program for the chip: RETI at every vector, then a loop of 100
// to 250 blocks that reach the I/O registers: reads and writes (16-bit
// pairs in the order the chips' TEMP registers ask for, and against it),
// SBI and CBI, skips on I/O bits, SEI and CLI, SLEEP, WDR, delay loops
// of up to 255 turns, compare outputs and their pins' direction bits set,
// reads of a PIN or status register in cycle after cycle, the SPI's data
// register written and then a port in cycle after cycle.
std::vector<std::uint16_t> RandomProgram(TRig& r, std::mt19937& random)
{
    const TWComponents& m = r.Model;
    auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<std::uint16_t> words;
    std::uint32_t main = 1;
    for (std::int32_t i = 0; i < m.Interrupts.GetCount(); ++i)
        main = std::max<std::uint32_t>(main, m.Interrupts[i].Vector + 2);
    words.assign(main, 0x9518); // RETI
    words[0] = static_cast<std::uint16_t>(0xC000 | ((main - 1) & 0x0FFF)); // RJMP main
    if (main > 1)
        words[1] = 0x9518;
    // The registers the chip names, but the stack pointer; and the pairs
    // whose names end in H and L.
    std::vector<std::uint32_t> io;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::int32_t i = 0; i < m.IORegisters.ChipNameCount && i < m.IORegisters.Names.GetCount(); ++i) {
        const TPortNameRecord& reg = m.IORegisters.Names[i];
        if (reg.Number >= 64 || reg.Name == "SPL" || reg.Name == "SPH")
            continue;
        io.push_back(reg.Number);
        if (!reg.Name.empty() && reg.Name.back() == 'H')
            for (std::int32_t j = 0; j < m.IORegisters.ChipNameCount && j < m.IORegisters.Names.GetCount(); ++j) {
                const TPortNameRecord& low = m.IORegisters.Names[j];
                if (low.Number < 64 && low.Name == reg.Name.substr(0, reg.Name.size() - 1) + "L")
                    pairs.emplace_back(reg.Number, low.Number);
            }
    }
    if (io.empty())
        io.push_back(0x3F);
    auto ioReg = [&] { return io[below(static_cast<unsigned>(io.size()))]; };
    auto ldi = [&](unsigned reg, unsigned k) {
        words.push_back(static_cast<std::uint16_t>(0xE000 | ((k & 0xF0) << 4) | ((reg - 16) << 4) | (k & 0x0F)));
    };
    auto out = [&](unsigned a, unsigned reg) {
        words.push_back(static_cast<std::uint16_t>(0xB800 | ((a & 0x30) << 5) | (reg << 4) | (a & 0x0F)));
    };
    auto in = [&](unsigned reg, unsigned a) {
        words.push_back(static_cast<std::uint16_t>(0xB000 | ((a & 0x30) << 5) | (reg << 4) | (a & 0x0F)));
    };
    // The stack at the top of the SRAM.
    const std::uint32_t top = static_cast<std::uint32_t>(m.SRAM.Data.size() - 1);
    if (r.Processor.SPLIndex >= 0) {
        ldi(16, top & 0xFF);
        out(static_cast<unsigned>(r.Processor.SPLIndex), 16);
        if (r.Processor.SPHIndex >= 0) {
            ldi(16, top >> 8);
            out(static_cast<unsigned>(r.Processor.SPHIndex), 16);
        }
    }
    // What the blocks that meet the pins use: the compare outputs' mode
    // bits and the direction bits of their pins, the PIN and PORT
    // registers, the SPI's data register.
    std::vector<std::pair<std::uint32_t, unsigned>> outputBits;
    auto addBit = [&](const char* name) {
        TIOBitRef b;
        b.Resolve(m, m.FindIOBitExact(name, true));
        if (b.Exists() && b.Address >= static_cast<std::int32_t>(m.IORegisters.IOBase) &&
            b.Address < static_cast<std::int32_t>(m.IORegisters.IOBase) + 64)
            outputBits.emplace_back(static_cast<std::uint32_t>(b.Address) - m.IORegisters.IOBase, b.Mask);
    };
    for (const char* name : {"COM00", "COM01", "COM10", "COM11", "COM1A0", "COM1A1", "COM1B0", "COM1B1", "COM20",
             "COM21", "FOC0", "FOC1A", "FOC1B", "FOC2"})
        addBit(name);
    const TPinModel& pinModel = r.Models.Get<TPinModel>();
    for (const auto& model : r.Models.All())
        if (const auto* timer = dynamic_cast<const TTimerModel*>(model.get()))
            for (const std::int32_t pin : {timer->OcAPin, timer->OcBPin})
                if (pinModel.Valid(pin) && pinModel.Entry(pin).Dir.Exists()) {
                    const TIOBitRef& dir = pinModel.Entry(pin).Dir;
                    outputBits.emplace_back(static_cast<std::uint32_t>(dir.Address) - m.IORegisters.IOBase, dir.Mask);
                }
    std::vector<unsigned> pinRegs, portRegs;
    for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
        const std::int32_t pin = m.IORegisters.NumberOfExact(std::string("PIN") + letter);
        const std::int32_t port = m.IORegisters.NumberOfExact(std::string("PORT") + letter);
        if (pin >= 0 && pin < 64)
            pinRegs.push_back(static_cast<unsigned>(pin));
        if (port >= 0 && port < 64)
            portRegs.push_back(static_cast<unsigned>(port));
    }
    const std::int32_t spdr = m.IORegisters.NumberOfExact("SPDR");
    const std::size_t loop = words.size();
    const std::size_t limit = std::min<std::size_t>(m.Pgm.Words.size(), 1200);
    const unsigned blocks = 100 + below(151);
    for (unsigned b = 0; b < blocks && words.size() + 8 < limit; ++b) {
        switch (below(16)) {
        case 0:
        case 1:
        case 2: {
            // A value into a register: a random one, or a bit or two.
            const unsigned v = below(3) == 0 ? (1u << below(8)) | (1u << below(8)) : below(256);
            ldi(16, v);
            out(ioReg() & 63, 16);
            break;
        }
        case 3:
            in(17, ioReg() & 63);
            break;
        case 4: {
            // SBI / CBI on the bit-addressable ones.
            const unsigned a = ioReg();
            if (a < 32)
                words.push_back(static_cast<std::uint16_t>((below(2) ? 0x9A00 : 0x9800) | (a << 3) | below(8)));
            break;
        }
        case 5: {
            const unsigned a = ioReg();
            if (a < 32) {
                words.push_back(static_cast<std::uint16_t>((below(2) ? 0x9B00 : 0x9900) | (a << 3) | below(8)));
                words.push_back(0x0000);
            }
            break;
        }
        case 6:
            // A wait: ldi r18, n; dec r18; brne .-2
            ldi(18, 1 + below(255));
            words.push_back(0x952A);
            words.push_back(0xF7F1);
            break;
        case 7:
            words.push_back(below(2) ? 0x9478 : 0x94F8); // SEI / CLI
            break;
        case 8:
            words.push_back(below(4) == 0 ? 0x9588 : 0x95A8); // SLEEP / WDR
            break;
        case 9: {
            // A read of a register followed by a write of what it gave.
            const unsigned a = ioReg() & 63;
            in(19, a);
            out(a, 19);
            break;
        }
        case 10:
            if (!pairs.empty()) {
                // A 16-bit pair: written high byte first or read low byte
                // first, as a program does, or the other way round.
                const auto [high, low] = pairs[below(static_cast<unsigned>(pairs.size()))];
                const unsigned how = below(4);
                if (how < 2) {
                    ldi(16, below(256));
                    ldi(17, below(256));
                    out(how == 0 ? high : low, 16);
                    out(how == 0 ? low : high, 17);
                } else {
                    in(20, how == 2 ? low : high);
                    in(21, how == 2 ? high : low);
                }
            }
            break;
        case 11:
            // A compare output's mode bit, FOC bit or pin direction bit
            // set in its register: in r16; ori r16, mask; out.
            if (!outputBits.empty()) {
                const auto [a, mask] = outputBits[below(static_cast<unsigned>(outputBits.size()))];
                in(16, a);
                words.push_back(static_cast<std::uint16_t>(0x6000 | ((mask & 0xF0) << 4) | (mask & 0x0F)));
                out(a, 16);
            }
            break;
        case 12:
            // A PIN register read in 2 to 8 cycles one after the other,
            // or a status register polled so.
            if (!pinRegs.empty()) {
                const unsigned a = below(2) ? pinRegs[below(static_cast<unsigned>(pinRegs.size()))] : ioReg() & 63;
                for (unsigned k = 2 + below(7); k > 0; --k)
                    in(17, a);
            }
            break;
        case 13:
            // The SPI's data register written, then a port written in 1 to
            // 6 cycles one after the other (during the transfer that
            // starts).
            if (!portRegs.empty()) {
                ldi(16, below(256));
                if (spdr >= 0 && spdr < 64)
                    out(static_cast<unsigned>(spdr), 16);
                const unsigned a = portRegs[below(static_cast<unsigned>(portRegs.size()))];
                for (unsigned k = 1 + below(6); k > 0; --k) {
                    ldi(16, below(256));
                    out(a, 16);
                }
            }
            break;
        default:
            words.push_back(0x0000);
            break;
        }
    }
    const std::int32_t back = static_cast<std::int32_t>(loop) - static_cast<std::int32_t>(words.size()) - 1;
    words.push_back(static_cast<std::uint16_t>(0xC000 | (back & 0x0FFF)));
    return words;
}

// Outside the chip, the same on every machine: a level or an analog value
// on a random pin, bytes sent into a UART.
void Outside(TRig& r, std::mt19937::result_type roll)
{
    TPinModel& pins = r.Models.Get<TPinModel>();
    if (pins.Count() == 0)
        return;
    const std::int32_t pin = static_cast<std::int32_t>(roll % static_cast<unsigned>(pins.Count()));
    const unsigned kind = (roll >> 8) % 4;
    if (kind == 0)
        pins.SetPinLevel(pin, ((roll >> 12) & 1) != 0);
    else if (kind == 1)
        pins.SetPinAnalog(pin, static_cast<std::int32_t>((roll >> 12) % 1024));
    else if (kind == 2)
        for (const auto& m : r.Models.All())
            if (auto* u = dynamic_cast<TUARTModel*>(m.get()); u && u->Available)
                u->Send(std::string(1, static_cast<char>(roll >> 16)));
}

struct TScheduleCase {
    const char* Chip;
    unsigned Seed;
};
void PrintTo(const TScheduleCase& c, std::ostream* os) { *os << c.Chip << "_" << c.Seed; }

// Steps each program runs at least (unless its program stops with an
// error), in runs of 1 to 3,000 steps.
constexpr std::int64_t StepsAProgram = 100000;

class MachineSchedule : public ::testing::TestWithParam<TScheduleCase> {};

TEST_P(MachineSchedule, RunsStepsAndTheCycleRuleEndAlike)
{
    const TScheduleCase& c = GetParam();
    auto run = std::make_unique<TRig>(c.Chip, false);
    auto stepped = std::make_unique<TRig>(c.Chip, false);
    auto reference = std::make_unique<TRig>(c.Chip, true);
    ASSERT_TRUE(run->Loaded()) << run->Error;
    std::mt19937 random(c.Seed);
    const std::vector<std::uint16_t> program = RandomProgram(*run, random);
    TRig* rigs[] = {run.get(), stepped.get(), reference.get()};
    for (TRig* r : rigs) {
        r->LoadProgram(program);
        // Short EEPROM writes, so that several end within a run.
        r->Models.Get<TEEPROMControl>().WriteCycles = 50 + static_cast<std::int32_t>(c.Seed % 300);
    }
    std::int64_t steps = 0;
    for (int batch = 0; steps < StepsAProgram; ++batch) {
        const std::mt19937::result_type roll = random();
        if (roll % 3 == 0)
            for (TRig* r : rigs)
                Outside(*r, roll / 3);
        const std::int64_t n = 1 + static_cast<std::int64_t>(random() % 3000);
        const TStepsOutcome a = TakeSteps(*run, n, true);
        const std::int64_t taken = a.Steps + (a.Error.empty() ? 0 : 1);
        const TStepsOutcome b = TakeSteps(*stepped, taken, false);
        const TStepsOutcome r = TakeSteps(*reference, taken, false);
        ASSERT_EQ(Difference(*run, a, *stepped, b), "")
            << "run against steps, batch " << batch << ", steps " << steps << " + " << n;
        ASSERT_EQ(Difference(*run, a, *reference, r), "")
            << "run against the cycle rule, batch " << batch << ", steps " << steps << " + " << n;
        steps += a.Steps;
        if (!a.Error.empty())
            break;
    }
}

// 40 programs a chip; TRELMIX_SCHEDULE_PROGRAMS sets another number for a
// long run (--gtest_filter='EveryChip/MachineSchedule.*').
std::vector<TScheduleCase> ScheduleCases()
{
    unsigned programs = 40;
    if (const char* n = std::getenv("TRELMIX_SCHEDULE_PROGRAMS"))
        programs = static_cast<unsigned>(std::max(1, std::atoi(n)));
    std::vector<TScheduleCase> cases;
    for (const char* chip : EveryChip)
        for (unsigned seed = 1; seed <= programs; ++seed)
            cases.push_back({chip, seed * 7919u});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryChip, MachineSchedule, ::testing::ValuesIn(ScheduleCases()),
    [](const ::testing::TestParamInfo<TScheduleCase>& i) {
        return std::string(i.param.Chip) + "_" + std::to_string(i.param.Seed);
    });

} // namespace



namespace {

// The program's own pin changes seen by the models that watch the pins,
// in a run as in single steps: a small program per row, its result in a
// register.
struct TOwnPinCase {
    const char* Name;
    const char* Chip;
    // Set-up and pulse, after the stack and before an endless loop.
    std::vector<std::uint16_t> Body;
    // The register that holds the result, and its value.
    unsigned Register;
    int Expected;
};
void PrintTo(const TOwnPinCase& c, std::ostream* os) { *os << c.Name; }

constexpr std::uint16_t Sbi(unsigned a, unsigned b) { return static_cast<std::uint16_t>(0x9A00 | (a << 3) | b); }
constexpr std::uint16_t Cbi(unsigned a, unsigned b) { return static_cast<std::uint16_t>(0x9800 | (a << 3) | b); }
constexpr std::uint16_t Ldi(unsigned r, unsigned k)
{
    return static_cast<std::uint16_t>(0xE000 | ((k & 0xF0) << 4) | ((r - 16) << 4) | (k & 0x0F));
}
constexpr std::uint16_t Out(unsigned a, unsigned r)
{
    return static_cast<std::uint16_t>(0xB800 | ((a & 0x30) << 5) | (r << 4) | (a & 0x0F));
}
constexpr std::uint16_t In(unsigned r, unsigned a)
{
    return static_cast<std::uint16_t>(0xB000 | ((a & 0x30) << 5) | (r << 4) | (a & 0x0F));
}
constexpr std::uint16_t Sei = 0x9478;
constexpr std::uint16_t Nop = 0x0000;

// Every vector jumps to one handler that counts in r20.
std::vector<std::uint16_t> OwnPinProgram(TRig& r, const std::vector<std::uint16_t>& body)
{
    const TWComponents& m = r.Model;
    std::uint32_t main = 2;
    for (std::int32_t i = 0; i < m.Interrupts.GetCount(); ++i)
        main = std::max<std::uint32_t>(main, m.Interrupts[i].Vector + 2);
    const std::uint32_t handler = main;
    std::vector<std::uint16_t> w(main + 2, Nop);
    auto rjmp = [](std::uint32_t from, std::uint32_t to) {
        return static_cast<std::uint16_t>(0xC000 | ((to - from - 1) & 0x0FFF));
    };
    w[0] = rjmp(0, handler + 2);
    for (std::int32_t i = 0; i < m.Interrupts.GetCount(); ++i)
        if (m.Interrupts[i].Vector > 0)
            w[m.Interrupts[i].Vector] = rjmp(m.Interrupts[i].Vector, handler);
    w[handler] = 0x9543; // INC r20
    w[handler + 1] = 0x9518; // RETI
    const std::uint32_t top = static_cast<std::uint32_t>(m.SRAM.Data.size() - 1);
    if (r.Processor.SPLIndex >= 0) {
        w.push_back(Ldi(16, top & 0xFF));
        w.push_back(Out(static_cast<unsigned>(r.Processor.SPLIndex), 16));
        if (r.Processor.SPHIndex >= 0) {
            w.push_back(Ldi(16, top >> 8));
            w.push_back(Out(static_cast<unsigned>(r.Processor.SPHIndex), 16));
        }
    }
    w.insert(w.end(), body.begin(), body.end());
    w.push_back(0xCFFF); // RJMP .-1
    return w;
}

class OwnPinChanges : public ::testing::TestWithParam<TOwnPinCase> {};

TEST_P(OwnPinChanges, AreSeenInARunAsInSingleSteps)
{
    const TOwnPinCase& c = GetParam();
    TRig run(c.Chip, false);
    TRig stepped(c.Chip, false);
    ASSERT_TRUE(run.Loaded()) << run.Error;
    const std::vector<std::uint16_t> program = OwnPinProgram(run, c.Body);
    run.LoadProgram(program);
    stepped.LoadProgram(program);
    const std::int64_t steps = static_cast<std::int64_t>(program.size()) + 40;
    ASSERT_TRUE(TakeSteps(run, steps, true).Error.empty());
    ASSERT_TRUE(TakeSteps(stepped, steps, false).Error.empty());
    EXPECT_EQ(int(stepped.Model.SRAM.Data[c.Register]), c.Expected) << "single steps";
    EXPECT_EQ(int(run.Model.SRAM.Data[c.Register]), c.Expected) << "a run";
    EXPECT_EQ(MachineState(run), MachineState(stepped));
}

// AT90S2313 and ATtiny12: ACSR 0x08 (ACO 0x20, ACI 0x10, ACIE 0x08),
// PORTB 0x18, DDRB 0x17, AIN0 = PB0, AIN1 = PB1; GIMSK 0x3B (INT0 0x40,
// ATtiny12's PCIE 0x20), MCUCR 0x35; PORTD 0x12, DDRD 0x11, INT0 = PD2.
// ATmega163: GICR 0x3B (INT1 0x80), INT1 = PD3.
const TOwnPinCase OwnPinCases[] = {
    {"ComparatorSeesAin0RiseAT90S2313", "AT90S2313", {Sbi(0x17, 0), Sbi(0x18, 0), In(24, 0x08)}, 24, 0x30},
    {"ComparatorInterruptPulseATtiny12", "ATtiny12",
        {Ldi(16, 0x08), Out(0x08, 16), Sbi(0x17, 0), Sei, Sbi(0x18, 0), Nop, Nop, Cbi(0x18, 0), Nop, Nop, Nop}, 20,
        2},
    {"PinChangePulseATtiny12", "ATtiny12",
        {Ldi(16, 0x20), Out(0x3B, 16), Sbi(0x17, 0), Sei, Sbi(0x18, 0), Nop, Nop, Cbi(0x18, 0), Nop, Nop, Nop}, 20, 2},
    {"PinChangePulseATtiny15", "ATtiny15",
        {Ldi(16, 0x20), Out(0x3B, 16), Sbi(0x17, 3), Sei, Sbi(0x18, 3), Nop, Nop, Cbi(0x18, 3), Nop, Nop, Nop}, 20, 2},
    {"Int0RisingEdgesAT90S2313", "AT90S2313",
        {Ldi(16, 0x03), Out(0x35, 16), Ldi(16, 0x40), Out(0x3B, 16), Sbi(0x11, 2), Sei, Sbi(0x12, 2), Nop, Nop,
            Cbi(0x12, 2), Nop, Nop, Sbi(0x12, 2), Nop, Nop, Nop},
        20, 2},
    {"Int1AnyChangeATmega163", "ATmega163",
        {Ldi(16, 0x04), Out(0x35, 16), Ldi(16, 0x80), Out(0x3B, 16), Sbi(0x11, 3), Sei, Sbi(0x12, 3), Nop, Nop,
            Cbi(0x12, 3), Nop, Nop, Nop},
        20, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, OwnPinChanges, ::testing::ValuesIn(OwnPinCases),
    [](const ::testing::TestParamInfo<TOwnPinCase>& i) { return std::string(i.param.Name); });

} // namespace
