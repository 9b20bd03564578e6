// A compare output pin changed by its timer, read through its PIN register:
// on every chip with compare outputs, for every kind of change (set, clear
// and toggle on a match, the PWM outputs at TOP and at BOTTOM, a COM
// change taking the pin from its port bit, a FOC strobe), an IN of the PIN
// register placed alone at every cycle around each change reads what an
// IN in every cycle (a polling loop) reads at that cycle, in single steps,
// in a run and in the cycle-at-a-time reference: the pin's level is what
// the chip drives at the read, whatever the program did before it.

#include "MachineRig.h"
#include "support/AvrWords.h"
#include "support/MachineCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

enum class TChange { MatchToggle, MatchSet, MatchClear, PwmTop, PwmBottom, Foc };

struct TCompareCase {
    const char* Chip;
    int Timer;
    TChange Change;
};

const char* ChangeName(TChange c)
{
    switch (c) {
    case TChange::MatchToggle: return "MatchToggle";
    case TChange::MatchSet: return "MatchSet";
    case TChange::MatchClear: return "MatchClear";
    case TChange::PwmTop: return "PwmTop";
    case TChange::PwmBottom: return "PwmBottom";
    default: return "Foc";
    }
}
std::string CaseName(const TCompareCase& c)
{
    return std::string(c.Chip) + "_Timer" + std::to_string(c.Timer) + "_" + ChangeName(c.Change);
}
void PrintTo(const TCompareCase& c, std::ostream* os) { *os << CaseName(c); }

// The chip's bit of the first name it has.
TIOBitRef Bit(const TWComponents& m, std::initializer_list<std::string> names)
{
    TIOBitRef b;
    for (const std::string& n : names) {
        b.Resolve(m, m.FindIOBitExact(n, true));
        if (b.Exists())
            break;
    }
    return b;
}

// The set-up of a case: words that leave the timer running towards the
// change, and the PIN register (I/O number) and bit of its output pin;
// no words when the chip lacks what the case needs.
struct TSetUp {
    std::vector<std::uint16_t> Words;
    unsigned PinRegister = 0;
    std::uint8_t PinMask = 0;
};

TSetUp CaseSetUp(TMachineRig& r, const TCompareCase& c)
{
    const TWComponents& m = r.Model;
    const unsigned base = m.IORegisters.IOBase;
    const std::string t = std::to_string(c.Timer);
    const bool one = c.Timer == 1;
    std::int32_t pin = -1;
    for (const auto& model : r.Models.All())
        if (auto* timer = dynamic_cast<TTimerModel*>(model.get()); timer && timer->TimerNumber == c.Timer)
            pin = timer->OcAPin;
    TPinModel& pins = r.Models.Get<TPinModel>();
    if (!pins.Valid(pin))
        return {};
    const TPinEntry& e = pins.Entry(pin);
    const TIOBitRef cs = Bit(m, {"CS" + t + "0"});
    const TIOBitRef com0 = one ? Bit(m, {"COM1A0", "COM10"}) : Bit(m, {"COM" + t + "0"});
    const TIOBitRef com1 = one ? Bit(m, {"COM1A1", "COM11"}) : Bit(m, {"COM" + t + "1"});
    const TIOBitRef ctc = Bit(m, {"CTC" + t});
    const TIOBitRef pwm = one ? Bit(m, {"PWM10"}) : Bit(m, {"PWM" + t});
    const TIOBitRef foc = one ? Bit(m, {"FOC1A"}) : Bit(m, {"FOC" + t});
    auto reg = [&](std::initializer_list<std::string> names) {
        for (const std::string& n : names)
            if (const std::int32_t k = m.IORegisters.NumberOfExact(n); k >= 0)
                return k < 64 ? k : -1;
        return -1;
    };
    const int ocrHigh = one ? reg({"OCR1AH", "OCR1H"}) : -1;
    const int ocr = one ? reg({"OCR1AL", "OCR1L", "OCR1A", "OCR1"}) : reg({"OCR" + t});
    const int tcntHigh = one ? reg({"TCNT1H"}) : -1;
    const int tcnt = one ? reg({"TCNT1L", "TCNT1"}) : reg({"TCNT" + t});
    if (!e.Dir.Exists() || !e.Pin.Exists() || !e.Port.Exists() || !cs.Exists() || !com0.Exists() || !com1.Exists() ||
        ocr < 0 || tcnt < 0 || e.Pin.Address - static_cast<std::int32_t>(base) >= 64)
        return {};
    const bool pwmCase = c.Change == TChange::PwmTop || c.Change == TChange::PwmBottom;
    if ((pwmCase && !pwm.Exists()) || (c.Change == TChange::Foc && !foc.Exists()))
        return {};
    TSetUp s;
    s.PinRegister = static_cast<unsigned>(e.Pin.Address - static_cast<std::int32_t>(base));
    s.PinMask = e.Pin.Mask;
    std::vector<std::uint16_t>& w = s.Words;
    auto write = [&](int number, unsigned value) {
        w.push_back(Ldi(16, value));
        w.push_back(Out(static_cast<unsigned>(number), 16));
    };
    // The bits, each register written once, the clock select's last.
    auto set = [&](std::vector<TIOBitRef> bits) {
        std::map<std::int32_t, unsigned> values;
        for (const TIOBitRef& b : bits)
            if (b.Exists())
                values[b.Address] |= b.Mask;
        for (const bool last : {false, true})
            for (const auto& [address, value] : values)
                if ((address == cs.Address) == last)
                    write(address - static_cast<int>(base), value);
    };
    // The pin an output whose port bit is 1, so that a COM change shows.
    write(e.Dir.Address - static_cast<int>(base), e.Dir.Mask);
    write(e.Port.Address - static_cast<int>(base), e.Port.Mask);
    if (ocrHigh >= 0)
        write(ocrHigh, 0);
    switch (c.Change) {
    case TChange::MatchToggle:
    case TChange::MatchSet:
        write(ocr, 6);
        set({c.Change == TChange::MatchSet ? com1 : TIOBitRef{}, com0, ctc, cs});
        break;
    case TChange::MatchClear:
        // Set on the first match, then clear on the next.
        write(ocr, 6);
        set({com0, com1, ctc, cs});
        w.resize(w.size() + 12, 0x0000);
        set({com1, ctc, cs});
        break;
    case TChange::PwmTop:
    case TChange::PwmBottom:
        // Non-inverted PWM: the compare value at TOP, and next to BOTTOM
        // (the output changes as the count turns there).
        write(ocr, c.Change == TChange::PwmTop ? 0xFF : 0x01);
        if (tcntHigh >= 0)
            write(tcntHigh, 0);
        write(tcnt, 0xF0);
        set({com1, pwm, cs});
        break;
    case TChange::Foc:
        // Toggle on compare, strobed.
        write(ocr, 0x80);
        set({com0});
        set({com0, foc});
        break;
    }
    return s;
}

class ComparePinRead : public ::testing::TestWithParam<TCompareCase> {};

// The value of the pin's PIN bit that the IN at the end of the words
// gives, run the way asked.
enum class TWay { Steps, Run, Reference };

TEST_P(ComparePinRead, AnInAloneReadsWhatAPollReadsAtEveryCycleAroundTheChange)
{
    const TCompareCase& c = GetParam();
    TMachineRig probe(c.Chip);
    const TSetUp s = CaseSetUp(probe, c);
    ASSERT_FALSE(s.Words.empty());
    // The last word of the set-up (an OUT) makes or starts the change:
    // three INs come before it in the poll, NOPs in the programs with an
    // IN alone.
    const std::vector<std::uint16_t> prefix(s.Words.begin(), s.Words.end() - 1);
    const std::uint16_t trigger = s.Words.back();
    const int window = static_cast<int>(
        std::min<std::size_t>(600, probe.Model.Pgm.Words.size() - std::min(probe.Model.Pgm.Words.size(), s.Words.size() + 20)));
    // The poll: an IN in every cycle, stepped; the level read by the IN
    // that starts at each cycle.
    std::vector<std::uint16_t> poll = prefix;
    poll.resize(poll.size() + 3, In(17, s.PinRegister));
    poll.push_back(trigger);
    poll.resize(poll.size() + static_cast<std::size_t>(window), In(17, s.PinRegister));
    probe.SetupNops(poll, 8);
    std::map<std::int64_t, int> polled;
    std::int64_t triggered = -1;
    for (std::size_t k = 0; k < poll.size(); ++k) {
        const std::int64_t start = probe.Machine.CPU.CycleCounter;
        probe.Machine.Step();
        if (k == prefix.size() + 3)
            triggered = start;
        else if (k >= prefix.size())
            polled[start] = (probe.Model.SRAM.Data[17] & s.PinMask) != 0;
    }
    // The cycles around each change the poll sees, after the trigger.
    std::vector<std::int64_t> around;
    int last = -1;
    for (const auto& [cycle, level] : polled) {
        if (last >= 0 && level != last)
            for (std::int64_t d = -3; d <= 3; ++d)
                if (polled.count(cycle + d) && cycle + d > triggered)
                    around.push_back(cycle + d);
        last = level;
    }
    // (Timer 1's 8-bit PWM next to BOTTOM and the ATtiny15's Timer 1 set
    // on a match and strobed change nothing in the window here.)
    if (around.empty())
        GTEST_SKIP() << "no change of the pin within " << window << " cycles";
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());
    for (const std::int64_t cycle : around)
        for (const TWay way : {TWay::Steps, TWay::Run, TWay::Reference}) {
            // The set-up, NOPs up to the cycle, the IN alone.
            std::vector<std::uint16_t> alone = prefix;
            alone.resize(alone.size() + 3, 0x0000);
            alone.push_back(trigger);
            alone.resize(alone.size() + static_cast<std::size_t>(cycle - triggered - 1), 0x0000);
            alone.push_back(In(17, s.PinRegister));
            TMachineRig r(c.Chip);
            r.Machine.OneCycleAtATime = way == TWay::Reference;
            r.SetupNops(alone, 8);
            if (way == TWay::Run) {
                TMachine::TRun run;
                run.MaxSteps = static_cast<std::int64_t>(alone.size());
                r.Machine.Run(run);
            } else {
                for (std::size_t k = 0; k < alone.size(); ++k)
                    r.Machine.Step();
            }
            const int level = (r.Model.SRAM.Data[17] & s.PinMask) != 0;
            const char* name = way == TWay::Steps ? "steps" : way == TWay::Run ? "a run" : "the cycle rule";
            EXPECT_EQ(level, polled[cycle]) << "the IN alone at cycle " << cycle << " in " << name;
        }
}

std::vector<TCompareCase> CompareCases()
{
    std::vector<TCompareCase> cases;
    for (const char* chip : EveryChip) {
        TMachineRig r(chip);
        for (const int timer : {0, 1, 2})
            for (const TChange change : {TChange::MatchToggle, TChange::MatchSet, TChange::MatchClear,
                     TChange::PwmTop, TChange::PwmBottom, TChange::Foc})
                if (!CaseSetUp(r, {chip, timer, change}).Words.empty())
                    cases.push_back({chip, timer, change});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryChip, ComparePinRead, ::testing::ValuesIn(CompareCases()),
    [](const ::testing::TestParamInfo<TCompareCase>& i) { return CaseName(i.param); });

} // namespace
