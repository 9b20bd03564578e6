// The machine's schedule held to its references on every chip: random
// programs that write random values into the chip's I/O registers (and
// read them, test their bits, sleep, reset the watchdog, turn interrupts
// on and off), with analog values and pin levels set from outside at
// random moments, run three ways: in runs of random length, step by step,
// and step by step with every model advanced one cycle at a time (the
// models' rule of one cycle, without their counting in one go). After
// every run the three machines hold the same data space, EEPROM, core and
// model state, or fail with the same message at the same step.

#include "support/MachineState.h"

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const Chips[] = {"AT90S1200", "AT90S2313", "AT90S2323", "AT90S2333", "AT90S2343", "AT90S4414",
    "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535", "ATmega103", "ATmega161", "ATmega163", "ATmega603",
    "ATtiny10", "ATtiny11", "ATtiny12", "ATtiny15", "ATtiny22"};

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

// A random program for the chip: RETI at every vector, then a loop of
// blocks that reach the I/O registers.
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
    // The registers the chip names, but the stack pointer.
    std::vector<std::uint32_t> io;
    for (std::int32_t i = 0; i < m.IORegisters.ChipNameCount && i < m.IORegisters.Names.GetCount(); ++i) {
        const TPortNameRecord& reg = m.IORegisters.Names[i];
        if (reg.Number < 64 && reg.Name != "SPL" && reg.Name != "SPH")
            io.push_back(reg.Number);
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
    const std::size_t loop = words.size();
    const std::size_t limit = std::min<std::size_t>(m.Pgm.Words.size(), 400);
    while (words.size() + 8 < limit) {
        switch (below(12)) {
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
            // A short wait: ldi r18, n; dec r18; brne .-2
            ldi(18, 1 + below(40));
            words.push_back(0x952A);
            words.push_back(0xF7F1);
            break;
        case 7:
            words.push_back(below(2) ? 0x9478 : 0x94F8); // SEI / CLI
            break;
        case 8:
            words.push_back(below(4) == 0 ? 0x9588 : 0x95A8); // SLEEP / WDR
            break;
        case 9:
            // A read of a register followed by a write of what it gave.
            {
                const unsigned a = ioReg() & 63;
                in(19, a);
                out(a, 19);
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
    TPinModel& pins = r.Models.Pins;
    if (pins.Count() == 0)
        return;
    const std::int32_t pin = static_cast<std::int32_t>(roll % static_cast<unsigned>(pins.Count()));
    const unsigned kind = (roll >> 8) % 4;
    if (kind == 0)
        pins.SetPinLevel(pin, ((roll >> 12) & 1) != 0);
    else if (kind == 1)
        pins.SetPinAnalog(pin, static_cast<std::int32_t>((roll >> 12) % 1024));
    else if (kind == 2)
        for (TUARTModel& u : r.Models.UARTs)
            if (u.Available)
                u.Send(std::string(1, static_cast<char>(roll >> 16)));
}

struct TOutcome {
    std::int64_t Steps = 0;
    std::string Error;
};

// n steps on the machine, in runs or one by one; an error ends them.
TOutcome Steps(TRig& r, std::int64_t n, bool inRuns)
{
    TOutcome o;
    TMachine::TRun run;
    run.MaxSteps = n;
    try {
        if (inRuns) {
            r.Machine.Run(run);
        } else {
            for (; o.Steps < n; ++o.Steps)
                r.Machine.Step();
        }
    } catch (const Exception& e) {
        o.Error = e.Message;
    }
    if (inRuns)
        o.Steps = run.Steps;
    return o;
}

struct TScheduleCase {
    const char* Chip;
    unsigned Seed;
};
void PrintTo(const TScheduleCase& c, std::ostream* os) { *os << c.Chip << "_" << c.Seed; }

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
        r->Models.EEPROM.WriteCycles = 50 + static_cast<std::int32_t>(c.Seed % 300);
    }
    std::int64_t steps = 0;
    for (int batch = 0; batch < 60 && steps < 6000; ++batch) {
        const std::mt19937::result_type roll = random();
        if (roll % 3 == 0)
            for (TRig* r : rigs)
                Outside(*r, roll / 3);
        const std::int64_t n = 1 + static_cast<std::int64_t>(random() % 300);
        const TOutcome a = Steps(*run, n, true);
        const TOutcome b = Steps(*stepped, a.Steps + (a.Error.empty() ? 0 : 1), false);
        const TOutcome r = Steps(*reference, a.Steps + (a.Error.empty() ? 0 : 1), false);
        steps += a.Steps;
        ASSERT_EQ(a.Error, b.Error) << "batch " << batch << ", step " << steps;
        ASSERT_EQ(a.Error, r.Error) << "batch " << batch << ", step " << steps;
        const std::string state = MachineState(*run);
        ASSERT_EQ(state, MachineState(*stepped)) << "run against steps, batch " << batch << ", step " << steps;
        ASSERT_EQ(state, MachineState(*reference)) << "run against the cycle rule, batch " << batch << ", step " << steps;
        for (std::size_t i = 0; i < run->Model.SRAM.Data.size(); ++i) {
            ASSERT_EQ(int(run->Model.SRAM.Data[i]), int(stepped->Model.SRAM.Data[i]))
                << "data 0x" << std::hex << i << std::dec << ", run against steps, batch " << batch;
            ASSERT_EQ(int(run->Model.SRAM.Data[i]), int(reference->Model.SRAM.Data[i]))
                << "data 0x" << std::hex << i << std::dec << ", run against the cycle rule, batch " << batch;
        }
        ASSERT_EQ(run->Model.EEPROM.Data, stepped->Model.EEPROM.Data) << "batch " << batch;
        ASSERT_EQ(run->Model.EEPROM.Data, reference->Model.EEPROM.Data) << "batch " << batch;
        if (!a.Error.empty())
            break;
    }
}

std::vector<TScheduleCase> ScheduleCases()
{
    std::vector<TScheduleCase> cases;
    for (const char* chip : Chips)
        for (unsigned seed = 1; seed <= 4; ++seed)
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
    ASSERT_TRUE(Steps(run, steps, true).Error.empty());
    ASSERT_TRUE(Steps(stepped, steps, false).Error.empty());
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
