// The program's access of a model's byte in the cycles around one of the
// models' events, on every chip that has the pair: a run, single steps and
// the cycle-at-a-time reference end alike. The events: a timer's overflow,
// compare match and capture, a byte sent by the UART or the SPI, a
// conversion, the watchdog's time-out, an EEPROM write. The accesses: the
// event's flag written with 1, a counter written, a 16-bit register
// written and read through TEMP, the event's control register written, a
// port and a direction register written, a PIN register read, the event's
// flag polled, and for an event that changes a pin (a compare output
// toggling, the SPI's clock) that pin read through its PIN register and
// its port register written. Each access
// comes at every offset from 3 cycles before the event to 3 after, with
// the event's interrupt taken and not.
//
// The event's cycle is found on the reference: the program that starts
// it, then a wait, stepped until the event is seen. Each case's program is
// the same start, a wait that places the access, the access and a few
// instructions after it.

#include "support/MachineCompare.h"

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "simulator/_IORefs.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

class TRig : public TChipMachine {
public:
    TRig(const std::string& chip, bool reference)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        TChipMachine::Load(chip);
        SetProgramFolderForTests("");
        Machine.OneCycleAtATime = reference;
    }
    // The program from a fresh set-up, the cycles counted from 0.
    void Start(const std::vector<std::uint16_t>& words)
    {
        // Registers and memories as at power-on: a reset keeps them.
        std::fill(Model.SRAM.Data.begin(), Model.SRAM.Data.end(), std::uint8_t{0});
        std::fill(Model.EEPROM.Data.begin(), Model.EEPROM.Data.end(), std::uint8_t{0xFF});
        LoadProgram(words);
        Machine.SetupForChip();
        // A slow clock brings the watchdog's shortest time-out (16 ms) to
        // 1,600 cycles; short EEPROM writes.
        Processor.ClockFrequency = 100000;
        Models.Get<TEEPROMControl>().WriteCycles = 120;
        Machine.Reset();
    }
};

// The chip's bits and registers by name: the first of the names the chip
// has.
TIOBitRef Bit(const TWComponents& m, std::initializer_list<const char*> names)
{
    TIOBitRef b;
    for (const char* n : names) {
        b.Resolve(m, m.FindIOBitExact(n, true));
        if (b.Exists())
            break;
    }
    return b;
}

// I/O register number (for IN and OUT), -1 when the chip has none of the
// names or the register is beyond OUT's reach.
int Reg(const TWComponents& m, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        const std::int32_t r = m.IORegisters.NumberOfExact(n);
        if (r >= 0)
            return r < 64 ? r : -1;
    }
    return -1;
}

struct TProgram {
    const TWComponents* Model = nullptr;
    std::vector<std::uint16_t> Words;

    void Ldi(unsigned reg, unsigned k)
    {
        Words.push_back(static_cast<std::uint16_t>(0xE000 | ((k & 0xF0) << 4) | ((reg - 16) << 4) | (k & 0x0F)));
    }
    void Out(int a, unsigned reg)
    {
        const auto u = static_cast<unsigned>(a);
        Words.push_back(static_cast<std::uint16_t>(0xB800 | ((u & 0x30) << 5) | (reg << 4) | (u & 0x0F)));
    }
    void In(unsigned reg, int a)
    {
        const auto u = static_cast<unsigned>(a);
        Words.push_back(static_cast<std::uint16_t>(0xB000 | ((u & 0x30) << 5) | (reg << 4) | (u & 0x0F)));
    }
    // value into the I/O register at the data-space address.
    void Write(std::int32_t address, unsigned value)
    {
        Ldi(16, value);
        Out(static_cast<int>(address - static_cast<std::int32_t>(Model->IORegisters.IOBase)), 16);
    }
    // The bits, each register written once with the bits in it.
    void Set(std::initializer_list<TIOBitRef> bits)
    {
        std::vector<std::int32_t> done;
        for (const TIOBitRef& b : bits) {
            if (!b.Exists() || std::find(done.begin(), done.end(), b.Address) != done.end())
                continue;
            unsigned v = 0;
            for (const TIOBitRef& o : bits)
                if (o.Address == b.Address)
                    v |= o.Mask;
            Write(b.Address, v);
            done.push_back(b.Address);
        }
    }
    // Exactly cycles cycles: loops of ldi r18, n; dec r18; brne (3n
    // cycles), then NOPs.
    void Wait(std::int64_t cycles)
    {
        while (cycles >= 3) {
            const std::int64_t n = std::min<std::int64_t>(cycles / 3, 255);
            Ldi(18, static_cast<unsigned>(n));
            Words.push_back(0x952A);
            Words.push_back(0xF7F1);
            cycles -= 3 * n;
        }
        for (; cycles > 0; --cycles)
            Words.push_back(0x0000);
    }
};

// An event: what starts it (the last instruction starts it), how it is
// seen, its flag (when it has one) and its control register.
struct TEvent {
    std::vector<std::uint16_t> Start;
    std::function<bool(TChipMachine&)> Seen;
    TIOBitRef Flag;
    std::int32_t Control = -1;
    unsigned ControlValue = 0;
    // The timer's counter the event is counted by (-1: Timer 0's).
    int Counter = -1;
    // The pin whose level the event changes (a compare output, the SPI's
    // clock), -1 when none.
    std::int32_t Pin = -1;
};

// The chip's event of the kind; an empty Start when the chip lacks it.
TEvent MakeEvent(const std::string& kind, TChipMachine& r)
{
    const TWComponents& m = r.Model;
    TEvent e;
    TProgram p{&m, {}};
    auto flagSeen = [](TIOBitRef f) { return [f](TChipMachine& c) { return f.Get(c.Model.SRAM.Data.data()); }; };
    auto control = [&](const TIOBitRef& b, std::initializer_list<TIOBitRef> bits) {
        e.Control = b.Address;
        for (const TIOBitRef& o : bits)
            if (o.Address == b.Address)
                e.ControlValue |= o.Mask;
    };
    if (kind == "Timer0Overflow") {
        const TIOBitRef cs = Bit(m, {"CS00"}), enable = Bit(m, {"TOIE0"});
        const int tcnt = Reg(m, {"TCNT0"});
        e.Flag = Bit(m, {"TOV0"});
        if (!cs.Exists() || !enable.Exists() || !e.Flag.Exists() || tcnt < 0)
            return {};
        p.Set({enable});
        p.Ldi(16, 0xF0);
        p.Out(tcnt, 16);
        p.Set({cs});
        control(cs, {cs});
        e.Counter = tcnt;
    } else if (kind == "Timer1Overflow" || kind == "Timer1CompareMatch") {
        const TIOBitRef cs = Bit(m, {"CS10"});
        const int high = Reg(m, {"TCNT1H"}), low = Reg(m, {"TCNT1L", "TCNT1"});
        const bool overflow = kind == "Timer1Overflow";
        const TIOBitRef enable = overflow ? Bit(m, {"TOIE1"}) : Bit(m, {"OCIE1A", "OCIE1"});
        e.Flag = overflow ? Bit(m, {"TOV1"}) : Bit(m, {"OCF1A", "OCF1"});
        if (!cs.Exists() || !enable.Exists() || !e.Flag.Exists() || low < 0)
            return {};
        p.Set({enable});
        if (!overflow) {
            const int ocrHigh = Reg(m, {"OCR1AH", "OCR1H"}), ocrLow = Reg(m, {"OCR1AL", "OCR1L", "OCR1A", "OCR1"});
            if (ocrLow < 0)
                return {};
            if (ocrHigh >= 0) {
                p.Ldi(16, 0);
                p.Out(ocrHigh, 16);
            }
            p.Ldi(16, 20);
            p.Out(ocrLow, 16);
        }
        if (high >= 0) {
            p.Ldi(16, overflow ? 0xFF : 0);
            p.Out(high, 16);
        }
        p.Ldi(16, overflow ? 0xF0 : 0);
        p.Out(low, 16);
        p.Set({cs});
        control(cs, {cs});
        e.Counter = low;
    } else if (kind == "Timer2CompareMatch") {
        const TIOBitRef cs = Bit(m, {"CS20"}), enable = Bit(m, {"OCIE2"});
        const int ocr = Reg(m, {"OCR2"}), tcnt = Reg(m, {"TCNT2"});
        e.Flag = Bit(m, {"OCF2"});
        if (!cs.Exists() || !enable.Exists() || !e.Flag.Exists() || ocr < 0 || tcnt < 0)
            return {};
        p.Set({enable});
        p.Ldi(16, 20);
        p.Out(ocr, 16);
        p.Set({cs});
        control(cs, {cs});
        e.Counter = tcnt;
    } else if (kind == "Timer0CompareToggle" || kind == "Timer1CompareToggle" || kind == "Timer2CompareToggle") {
        // The compare output toggling at the match (its pin an output).
        const int n = kind[5] - '0';
        const std::string t = std::to_string(n);
        const bool one = n == 1;
        const TIOBitRef cs = Bit(m, {("CS" + t + "0").c_str()});
        const TIOBitRef com = one ? Bit(m, {"COM1A0", "COM10"}) : Bit(m, {("COM" + t + "0").c_str()});
        const TIOBitRef ctc = Bit(m, {("CTC" + t).c_str()});
        const TIOBitRef enable = one ? Bit(m, {"OCIE1A", "OCIE1"}) : Bit(m, {("OCIE" + t).c_str()});
        e.Flag = one ? Bit(m, {"OCF1A", "OCF1"}) : Bit(m, {("OCF" + t).c_str()});
        const int ocrHigh = one ? Reg(m, {"OCR1AH", "OCR1H"}) : -1;
        const int ocr = one ? Reg(m, {"OCR1AL", "OCR1L", "OCR1A", "OCR1"}) : Reg(m, {("OCR" + t).c_str()});
        const int tcnt = one ? Reg(m, {"TCNT1L", "TCNT1"}) : Reg(m, {("TCNT" + t).c_str()});
        for (const auto& model : r.Models.All())
            if (auto* timer = dynamic_cast<TTimerModel*>(model.get()); timer && timer->TimerNumber == n)
                e.Pin = timer->OcAPin;
        if (!cs.Exists() || !com.Exists() || !enable.Exists() || !e.Flag.Exists() || ocr < 0 || tcnt < 0 || e.Pin < 0)
            return {};
        const TPinEntry& entry = r.Models.Get<TPinModel>().Entry(e.Pin);
        if (!entry.Dir.Exists() || !entry.Pin.Exists())
            return {};
        p.Set({enable});
        p.Write(entry.Dir.Address, entry.Dir.Mask);
        if (ocrHigh >= 0) {
            p.Ldi(16, 0);
            p.Out(ocrHigh, 16);
        }
        p.Ldi(16, 20);
        p.Out(ocr, 16);
        p.Set({com, ctc});
        p.Set({cs, ctc});
        control(cs, {cs, ctc});
        e.Counter = tcnt;
    } else if (kind == "Capture") {
        // The capture pin driven by its own port bit.
        const TIOBitRef cs = Bit(m, {"CS10"}), edge = Bit(m, {"ICES1"}), enable = Bit(m, {"TICIE1", "TICIE", "ICIE1"});
        e.Flag = Bit(m, {"ICF1"});
        std::int32_t pin = r.Models.Get<TPinModel>().FindLastByInputName("ICP1");
        if (pin < 0)
            pin = r.Models.Get<TPinModel>().FindLastByInputName("ICP");
        if (!cs.Exists() || !enable.Exists() || !e.Flag.Exists() || pin < 0)
            return {};
        const TPinEntry& entry = r.Models.Get<TPinModel>().Entry(pin);
        if (!entry.Port.Exists() || !entry.Dir.Exists())
            return {};
        p.Set({enable});
        p.Set({cs, edge});
        p.Write(entry.Dir.Address, entry.Dir.Mask);
        p.Write(entry.Port.Address, entry.Port.Mask);
        control(cs, {cs, edge});
        e.Counter = Reg(m, {"TCNT1L", "TCNT1"});
    } else if (kind == "UartByteSent") {
        const TIOBitRef enable = Bit(m, {"TXEN", "TXEN0"}), interrupt = Bit(m, {"TXCIE", "TXCIE0"});
        const int udr = Reg(m, {"UDR", "UDR0"});
        e.Flag = Bit(m, {"TXC", "TXC0"});
        if (!enable.Exists() || !interrupt.Exists() || !e.Flag.Exists() || udr < 0)
            return {};
        p.Set({enable, interrupt});
        p.Ldi(16, 0x55);
        p.Out(udr, 16);
        control(enable, {enable, interrupt});
    } else if (kind == "SpiByteSent") {
        const TIOBitRef spe = Bit(m, {"SPE"}), mstr = Bit(m, {"MSTR"}), spie = Bit(m, {"SPIE"});
        const int spdr = Reg(m, {"SPDR"});
        e.Flag = Bit(m, {"SPIF"});
        const std::int32_t ss = r.Models.Get<TPinModel>().FindLastByInputName("SS");
        if (!spe.Exists() || !mstr.Exists() || !spie.Exists() || !e.Flag.Exists() || spdr < 0 || ss < 0)
            return {};
        // SS an output, so that the master stays one.
        const TPinEntry& entry = r.Models.Get<TPinModel>().Entry(ss);
        if (entry.Dir.Exists())
            p.Write(entry.Dir.Address, entry.Dir.Mask);
        p.Set({spe, mstr, spie});
        p.Ldi(16, 0xA5);
        p.Out(spdr, 16);
        control(spe, {spe, mstr, spie});
        e.Pin = r.Models.Get<TPinModel>().FindLastByInputName("SCK");
    } else if (kind == "ConversionDone") {
        const TIOBitRef aden = Bit(m, {"ADEN"}), adsc = Bit(m, {"ADSC"}), adie = Bit(m, {"ADIE"}),
                        adps = Bit(m, {"ADPS0"});
        e.Flag = Bit(m, {"ADIF"});
        if (!aden.Exists() || !adsc.Exists() || !adie.Exists() || !e.Flag.Exists())
            return {};
        p.Set({aden, adsc, adie, adps});
        control(aden, {aden, adie, adps});
    } else if (kind == "WatchdogTimeOut") {
        const TIOBitRef wde = Bit(m, {"WDE"});
        if (!wde.Exists())
            return {};
        p.Set({wde});
        e.Seen = [](TChipMachine& c) { return c.Machine.TotalCycles() != c.Machine.CPU.CycleCounter; };
        control(wde, {wde});
    } else if (kind == "EepromWriteDone") {
        const TIOBitRef eewe = Bit(m, {"EEWE"}), eemwe = Bit(m, {"EEMWE"}), eerie = Bit(m, {"EERIE"});
        const int eear = Reg(m, {"EEARL", "EEAR"}), eedr = Reg(m, {"EEDR"});
        if (!eewe.Exists() || eear < 0 || eedr < 0)
            return {};
        p.Ldi(16, 1);
        p.Out(eear, 16);
        p.Ldi(16, 0x5A);
        p.Out(eedr, 16);
        if (eemwe.Exists())
            p.Set({eemwe, eerie});
        p.Set({eewe, eemwe, eerie});
        e.Seen = [eewe](TChipMachine& c) { return !eewe.Get(c.Model.SRAM.Data.data()); };
        control(eewe, {eerie});
    } else {
        return {};
    }
    if (!e.Seen)
        e.Seen = flagSeen(e.Flag);
    e.Start = p.Words;
    return e;
}

// The accesses the chip has for the event: the words placed at the
// offset (a 16-bit pair's first at it).
std::vector<std::pair<std::string, std::vector<std::uint16_t>>> Accesses(
    const TEvent& e, const TWComponents& m, const TPinModel* pins)
{
    std::vector<std::pair<std::string, std::vector<std::uint16_t>>> list;
    const auto io = [&m](std::int32_t address) { return static_cast<int>(address - static_cast<int>(m.IORegisters.IOBase)); };
    auto add = [&](const char* name, const std::function<void(TProgram&)>& f) {
        TProgram p{&m, {}};
        f(p);
        list.emplace_back(name, p.Words);
    };
    if (e.Flag.Exists() && io(e.Flag.Address) < 64) {
        add("FlagWrittenOne", [&](TProgram& p) { p.Write(e.Flag.Address, e.Flag.Mask); });
        // A status poll.
        add("FlagRead", [&](TProgram& p) { p.In(22, io(e.Flag.Address)); });
    }
    if (pins && pins->Valid(e.Pin)) {
        // The level the event gives its pin, read through PINx; the pin's
        // port written while the event drives it.
        const TPinEntry& entry = pins->Entry(e.Pin);
        if (entry.Pin.Exists() && io(entry.Pin.Address) < 64)
            add("EventPinRead", [&](TProgram& p) { p.In(22, io(entry.Pin.Address)); });
        if (entry.Port.Exists() && io(entry.Port.Address) < 64)
            add("EventPortWritten", [&](TProgram& p) {
                p.Ldi(16, 0x55);
                p.Out(io(entry.Port.Address), 16);
            });
    }
    const int counter = e.Counter >= 0 ? e.Counter : Reg(m, {"TCNT0"});
    if (counter >= 0)
        add("CounterWritten", [&](TProgram& p) {
            p.Ldi(16, 0x80);
            p.Out(counter, 16);
        });
    const int high = Reg(m, {"TCNT1H"}), low = Reg(m, {"TCNT1L"});
    if (high >= 0 && low >= 0) {
        add("Temp16Written", [&](TProgram& p) {
            p.Ldi(16, 0x12);
            p.Ldi(17, 0x34);
            p.Out(high, 16);
            p.Out(low, 17);
        });
        add("Temp16Read", [&](TProgram& p) {
            p.In(20, low);
            p.In(21, high);
        });
    }
    if (e.Control >= 0 && io(e.Control) < 64)
        add("ControlWritten", [&](TProgram& p) { p.Write(e.Control, e.ControlValue); });
    if (const int port = Reg(m, {"PORTB"}); port >= 0)
        add("PortWritten", [&](TProgram& p) {
            p.Ldi(16, 0x55);
            p.Out(port, 16);
        });
    if (const int ddr = Reg(m, {"DDRB"}); ddr >= 0)
        add("DirectionWritten", [&](TProgram& p) {
            p.Ldi(16, 0xAA);
            p.Out(ddr, 16);
        });
    if (const int pin = Reg(m, {"PINB"}); pin >= 0)
        add("PinRead", [&](TProgram& p) { p.In(22, pin); });
    return list;
}

// RJMP to the main part, RETI at every vector, the stack at the SRAM's
// top, interrupts on or off.
std::vector<std::uint16_t> Prologue(TChipMachine& r, bool interrupts)
{
    const TWComponents& m = r.Model;
    std::uint32_t main = 2;
    for (std::int32_t i = 0; i < m.Interrupts.GetCount(); ++i)
        main = std::max<std::uint32_t>(main, m.Interrupts[i].Vector + 1);
    std::vector<std::uint16_t> w(main, 0x9518);
    w[0] = static_cast<std::uint16_t>(0xC000 | ((main - 1) & 0x0FFF));
    TProgram p{&m, {}};
    const std::uint32_t top = static_cast<std::uint32_t>(m.SRAM.Data.size() - 1);
    if (r.Processor.SPLIndex >= 0) {
        p.Ldi(16, top & 0xFF);
        p.Out(r.Processor.SPLIndex, 16);
        if (r.Processor.SPHIndex >= 0) {
            p.Ldi(16, top >> 8);
            p.Out(r.Processor.SPHIndex, 16);
        }
    }
    if (interrupts)
        p.Words.push_back(0x9478); // SEI
    w.insert(w.end(), p.Words.begin(), p.Words.end());
    return w;
}

struct TCoincidenceCase {
    const char* Chip;
    const char* Event;
    bool Interrupts;
};
std::string CaseName(const TCoincidenceCase& c)
{
    return std::string(c.Chip) + "_" + c.Event + (c.Interrupts ? "_Taken" : "_Masked");
}
void PrintTo(const TCoincidenceCase& c, std::ostream* os) { *os << CaseName(c); }

class MachineCoincidence : public ::testing::TestWithParam<TCoincidenceCase> {};

TEST_P(MachineCoincidence, AccessAroundTheEventEndsAlikeInRunsStepsAndTheCycleRule)
{
    const TCoincidenceCase& c = GetParam();
    TRig reference(c.Chip, true), stepped(c.Chip, false), run(c.Chip, false), runs(c.Chip, false);
    ASSERT_TRUE(reference.Loaded()) << reference.Error;
    const TEvent event = MakeEvent(c.Event, reference);
    ASSERT_FALSE(event.Start.empty());
    std::vector<std::uint16_t> start = Prologue(reference, c.Interrupts);
    start.insert(start.end(), event.Start.begin(), event.Start.end());

    // Where the start ends and when the event is seen, on the reference.
    constexpr std::int64_t Limit = 20000;
    std::vector<std::uint16_t> probe = start;
    TProgram wait{&reference.Model, {}};
    wait.Wait(Limit);
    probe.insert(probe.end(), wait.Words.begin(), wait.Words.end());
    probe.push_back(0xCFFF);
    // A machine of its own, so that the four machines below share one
    // history (what survives a reset).
    TRig prober(c.Chip, true);
    prober.Start(probe);
    const auto startEnd = static_cast<std::uint32_t>(start.size());
    while (prober.Machine.CPU.PC != startEnd && prober.Machine.CPU.CycleCounter < Limit)
        prober.Machine.Step();
    const std::int64_t started = prober.Machine.CPU.CycleCounter;
    std::int64_t seen = -1;
    while (seen < 0 && prober.Machine.TotalCycles() < Limit) {
        prober.Machine.Step();
        if (event.Seen(prober))
            seen = prober.Machine.TotalCycles();
    }
    ASSERT_GE(seen, 0) << "the event is not seen within " << Limit << " cycles";

    const auto accesses = Accesses(event, reference.Model, &reference.Models.Get<TPinModel>());
    for (const auto& [name, words] : accesses)
        for (int offset = -3; offset <= 3; ++offset) {
            // The access's first instruction starts at the cycle before the
            // event's (+ offset): its access comes in the event's cycle.
            const std::int64_t w = seen + offset - 1 - started;
            if (w < 0)
                continue;
            SCOPED_TRACE(name + " at " + std::to_string(offset));
            std::vector<std::uint16_t> program = start;
            TProgram p{&reference.Model, {}};
            p.Wait(w);
            p.Words.insert(p.Words.end(), words.begin(), words.end());
            for (int k = 0; k < 8; ++k)
                p.Words.push_back(0x0000);
            p.Words.push_back(0xCFFF);
            program.insert(program.end(), p.Words.begin(), p.Words.end());
            for (TRig* r : {&reference, &stepped, &run, &runs})
                r->Start(program);
            // Steps to well after the access, counted on the reference.
            TStepsOutcome ref;
            while (ref.Error.empty() && reference.Machine.TotalCycles() < seen + 40) {
                const TStepsOutcome one = TakeSteps(reference, 1, false);
                ref.Steps += one.Steps;
                ref.Error = one.Error;
            }
            const std::int64_t n = ref.Steps + (ref.Error.empty() ? 0 : 1);
            const TStepsOutcome s = TakeSteps(stepped, n, false);
            const TStepsOutcome a = TakeSteps(run, n, true);
            // And in runs of 1, 2 and 3 steps, so that runs end around the
            // event too.
            TStepsOutcome b;
            for (std::int64_t k = 0; b.Error.empty() && b.Steps < n; ++k) {
                const TStepsOutcome part = TakeSteps(runs, std::min<std::int64_t>(1 + k % 3, n - b.Steps), true);
                b.Steps += part.Steps;
                b.Error = part.Error;
                if (part.Steps == 0 && part.Error.empty())
                    break;
            }
            ASSERT_EQ(Difference(stepped, s, reference, ref), "") << "steps against the cycle rule";
            ASSERT_EQ(Difference(run, a, reference, ref), "") << "a run against the cycle rule";
            ASSERT_EQ(Difference(runs, b, reference, ref), "") << "short runs against the cycle rule";
        }
}

std::vector<TCoincidenceCase> CoincidenceCases()
{
    static const char* const Events[] = {"Timer0Overflow", "Timer1Overflow", "Timer1CompareMatch",
        "Timer2CompareMatch", "Timer0CompareToggle", "Timer1CompareToggle", "Timer2CompareToggle", "Capture", "UartByteSent", "SpiByteSent", "ConversionDone", "WatchdogTimeOut",
        "EepromWriteDone"};
    // The pairs the chips have.
    std::vector<TCoincidenceCase> cases;
    for (const char* chip : EveryChip) {
        TRig r(chip, false);
        for (const char* event : Events)
            if (!MakeEvent(event, r).Start.empty())
                for (bool interrupts : {false, true})
                    cases.push_back({chip, event, interrupts});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryChip, MachineCoincidence, ::testing::ValuesIn(CoincidenceCases()),
    [](const ::testing::TestParamInfo<TCoincidenceCase>& i) { return CaseName(i.param); });

} // namespace
