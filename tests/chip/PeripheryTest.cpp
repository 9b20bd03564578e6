/*
 * Checks that TPeripherialComponents turns a chip's name tables into filled slots for timers, SPI,
 * ADC, UARTs, comparator and sleep mode. The first group of tests hands it TFakeChipNames, a
 * hand-written table, and calls AutoDetect directly; the second puts a whole chip image through
 * TChip, which reaches the descriptions as a listener, with TWComponents as the name source. In
 * both, names must be in place before detection runs, and a second detection on the same object
 * must wipe what the first one left. Message boxes go to TRecordingUserServices, so a test can
 * compare which names were reported and in what order. A slot that stays unfilled reads -1, and
 * the later tests feed such slots to the machine model to show that they do nothing there.
 */
#include "chip/_Periphery.h"

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/RecordingUserServices.h"
#include "support/ChipImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A chip's name tables written out by hand: registers with their numbers,
// the chip's own bits (a bit's index is its position) and pins with their
// input-function names. Look-ups give the last entry so named.
struct TFakeChipNames : IPeripheryChipNames {
    // A register has two identities: its position in this table, which becomes the slot's Index,
    // and the I/O number kept here, which becomes the slot's Number. Tests give the two different
    // values where mixing them up should show.
    struct TReg {
        std::string Name;
        std::int32_t Number;
    };
    std::vector<TReg> Registers;
    std::vector<std::string> Bits;
    // The outer index is the pin and the inner list holds that pin's input functions, so {{"PB0",
    // "T0"}, {"AC-"}} puts AC- on pin 1.
    std::vector<std::vector<std::string>> Pins;

    TRegisterSlot FindIORegister(std::string_view name) const override
    {
        // Scanning from the end makes the last duplicate win. The index is signed so that the loop
        // can pass below 0 and stop; an unsigned one would wrap round on an empty table.
        for (auto i = static_cast<std::int32_t>(Registers.size()) - 1; i >= 0; --i)
            if (Registers[static_cast<std::size_t>(i)].Name == name)
                return {i, Registers[static_cast<std::size_t>(i)].Number};
        // A default slot stands for not found; callers test it with Found() or by its Index and
        // Number of -1.
        return {};
    }
    std::int32_t FindChipIOBit(std::string_view name) const override
    {
        for (auto i = static_cast<std::int32_t>(Bits.size()) - 1; i >= 0; --i)
            if (Bits[static_cast<std::size_t>(i)] == name)
                return i;
        return -1;
    }
    std::int32_t FindPinFunction(std::string_view name) const override
    {
        for (auto i = static_cast<std::int32_t>(Pins.size()) - 1; i >= 0; --i) {
            // A pin matches when one of its functions equals the whole name, in the same letter
            // case. The position inside the pin's list plays no part.
            const auto& f = Pins[static_cast<std::size_t>(i)];
            if (std::find(f.begin(), f.end(), name) != f.end())
                return i;
        }
        return -1;
    }
    std::string PinPortName(std::int32_t pin) const override
    {
        // Pin -1, which detection uses for no pin, and pins beyond the list give an empty name.
        // Tests that leave PortNames empty therefore describe pins without port names.
        return pin >= 0 && static_cast<std::size_t>(pin) < PortNames.size() ? PortNames[static_cast<std::size_t>(pin)]
                                                                           : std::string();
    }
    std::vector<std::string> PortNames; // by pin, when the test gives them

    // Index of the register or bit added.
    std::int32_t Reg(std::string name, std::int32_t number)
    {
        // The index returned to the caller is the position just filled, and it stays valid because
        // tests only append or replace the whole table.
        Registers.push_back({std::move(name), number});
        return static_cast<std::int32_t>(Registers.size()) - 1;
    }
    std::int32_t Bit(std::string name)
    {
        Bits.push_back(std::move(name));
        return static_cast<std::int32_t>(Bits.size()) - 1;
    }
};

struct PeripheryTest : ::testing::Test {
    TRecordingUserServices UI;
    TFakeChipNames Names;
    // P is built from UI and Names, so it must stay declared after them. Nothing is detected here:
    // a test fills Names first and then calls AutoDetect itself.
    TPeripherialComponents P{UI, Names};

    // Gives the texts in the order they were raised, so that a test can compare the whole sequence
    // or require that there was none.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : UI.Boxes)
            texts.push_back(b.Text);
        return texts;
    }
};

// ------------------------------------------------------------ every name

// One slot of one description and the name that fills it.
struct TNameCase {
    std::string Name;
    // Tells which of the two getters below is set. The other one is an empty std::function, and
    // calling it would throw, so users must branch on this flag first.
    bool IsRegister;
    std::function<TRegisterSlot(const TPeripherialComponents&)> Register;
    std::function<std::int32_t(const TPeripherialComponents&)> Bit;
};

// Builds a register case; its bit getter is left empty.
TNameCase R(std::string name, std::function<TRegisterSlot(const TPeripherialComponents&)> slot)
{
    return {std::move(name), true, std::move(slot), {}};
}
// Builds a bit case; its register getter is left empty.
TNameCase B(std::string name, std::function<std::int32_t(const TPeripherialComponents&)> slot)
{
    return {std::move(name), false, {}, std::move(slot)};
}

// Lists the accepted names as pairs of spelling and member pointer, then wraps each pointer in a
// getter that reads it from a given TPeripherialComponents. Several spellings may lead to one
// slot: TCNT1 and TCNT1L both fill TCNT, while TCNT1H fills TCNTH. A name added to the detection
// needs a row here to be tested.
std::vector<TNameCase> AllNames()
{
    std::vector<TNameCase> cases;
    for (int n = 0; n < 3; ++n) {
        const std::string d = std::to_string(n);
        // Turns a member pointer into a getter for timer n. Both n and m are captured by value,
        // because the getters are called after this loop has ended.
        auto reg = [n](TRegisterSlot TCustomTimer::*m) {
            return [n, m](const TPeripherialComponents& p) { return p.Timers[n].*m; };
        };
        auto bit = [n](std::int32_t TCustomTimer::*m) {
            return [n, m](const TPeripherialComponents& p) { return p.Timers[n].*m; };
        };
        // The timer's digit sits inside the name, before any unit letter or byte letter: for n = 1
        // the row "OCR" + d + "AL" gives OCR1AL. The names are made for all three timers, whether
        // or not a real chip has such a register.
        for (auto [name, m] : std::vector<std::pair<std::string, TRegisterSlot TCustomTimer::*>>{
                 {"TCNT" + d, &TCustomTimer::TCNT},     {"TCNT" + d + "L", &TCustomTimer::TCNT},
                 {"TCNT" + d + "H", &TCustomTimer::TCNTH}, {"TCCR" + d, &TCustomTimer::TCCRA},
                 {"TCCR" + d + "A", &TCustomTimer::TCCRA}, {"TCCR" + d + "B", &TCustomTimer::TCCRB},
                 {"OCR" + d, &TCustomTimer::OCRA},      {"OCR" + d + "A", &TCustomTimer::OCRA},
                 {"OCR" + d + "AL", &TCustomTimer::OCRA},  {"OCR" + d + "AH", &TCustomTimer::OCRAH},
                 {"OCR" + d + "B", &TCustomTimer::OCRB},   {"OCR" + d + "BL", &TCustomTimer::OCRB},
                 {"OCR" + d + "BH", &TCustomTimer::OCRBH}, {"ICR" + d, &TCustomTimer::ICR},
                 {"ICR" + d + "L", &TCustomTimer::ICR},    {"ICR" + d + "H", &TCustomTimer::ICRH},
             })
            cases.push_back(R(name, reg(m)));
        // A field of several bits is found by its lowest bit, so CS10 fills CS0 of timer 1 and the
        // field's width is worked out separately. PWM is the exception with two slots: PWM1 and
        // PWM10 both fill PWM0 of timer 1, and PWM11 fills its PWM1.
        for (auto [name, m] : std::vector<std::pair<std::string, std::int32_t TCustomTimer::*>>{
                 {"CS" + d + "0", &TCustomTimer::CS0},   {"CTC" + d, &TCustomTimer::CTC},
                 {"ICES" + d, &TCustomTimer::ICES},      {"ICNC" + d, &TCustomTimer::ICNC},
                 {"PWM" + d, &TCustomTimer::PWM0},       {"PWM" + d + "0", &TCustomTimer::PWM0},
                 {"PWM" + d + "1", &TCustomTimer::PWM1}, {"COM" + d + "0", &TCustomTimer::COMA0},
                 {"COM" + d + "A0", &TCustomTimer::COMA0}, {"COM" + d + "B0", &TCustomTimer::COMB0},
                 {"FOC" + d, &TCustomTimer::FOCA},       {"FOC" + d + "A", &TCustomTimer::FOCA},
                 {"FOC" + d + "B", &TCustomTimer::FOCB}, {"TOIE" + d, &TCustomTimer::TOIE},
                 {"OCIE" + d, &TCustomTimer::OCIEA},     {"OCIE" + d + "A", &TCustomTimer::OCIEA},
                 {"OCIE" + d + "B", &TCustomTimer::OCIEB}, {"TICIE" + d, &TCustomTimer::TICIE},
                 {"TOV" + d, &TCustomTimer::TOV},        {"OCF" + d, &TCustomTimer::OCFA},
                 {"OCF" + d + "A", &TCustomTimer::OCFA}, {"OCF" + d + "B", &TCustomTimer::OCFB},
                 {"ICF" + d, &TCustomTimer::ICF},        {"AS" + d, &TCustomTimer::AS},
                 {"TCN" + d + "UB", &TCustomTimer::TCNUB}, {"OCR" + d + "UB", &TCustomTimer::OCRUB},
                 {"TCR" + d + "UB", &TCustomTimer::TCRUB},
             })
            cases.push_back(B(name, bit(m)));
    }

    for (auto [name, m] : std::vector<std::pair<std::string, TRegisterSlot TCustomSPI::*>>{
             {"SPCR", &TCustomSPI::SPCR}, {"SPSR", &TCustomSPI::SPSR}, {"SPDR", &TCustomSPI::SPDR}})
        cases.push_back(R(name, [m](const TPeripherialComponents& p) { return p.SPI.*m; }));
    for (auto [name, m] : std::vector<std::pair<std::string, std::int32_t TCustomSPI::*>>{
             {"SPR0", &TCustomSPI::SPR0}, {"SPR1", &TCustomSPI::SPR1}, {"CPHA", &TCustomSPI::CPHA},
             {"CPOL", &TCustomSPI::CPOL}, {"MSTR", &TCustomSPI::MSTR}, {"DORD", &TCustomSPI::DORD},
             {"SPE", &TCustomSPI::SPE},   {"SPIE", &TCustomSPI::SPIE}, {"SPI2X", &TCustomSPI::SPI2X},
             {"WCOL", &TCustomSPI::WCOL}, {"SPIF", &TCustomSPI::SPIF}})
        cases.push_back(B(name, [m](const TPeripherialComponents& p) { return p.SPI.*m; }));

    for (auto [name, m] : std::vector<std::pair<std::string, TRegisterSlot TCustomADC::*>>{
             {"ADCL", &TCustomADC::ADCL}, {"ADCH", &TCustomADC::ADCH}, {"ADCSR", &TCustomADC::ADCSR},
             {"ADMUX", &TCustomADC::ADMUX}})
        cases.push_back(R(name, [m](const TPeripherialComponents& p) { return p.ADC.*m; }));
    for (auto [name, m] : std::vector<std::pair<std::string, std::int32_t TCustomADC::*>>{
             {"MUX0", &TCustomADC::MUX0}, {"MUX4", &TCustomADC::MUX4}, {"ADPS0", &TCustomADC::ADPS0},
             {"ADIE", &TCustomADC::ADIE}, {"ADIF", &TCustomADC::ADIF}, {"ADFR", &TCustomADC::ADFR},
             {"ADSC", &TCustomADC::ADSC}, {"ADEN", &TCustomADC::ADEN}, {"ADLAR", &TCustomADC::ADLAR},
             {"REFS0", &TCustomADC::REFS0}})
        cases.push_back(B(name, [m](const TPeripherialComponents& p) { return p.ADC.*m; }));

    // -1 stands for the UART without a number, whose names carry no suffix; 0 and 1 are the
    // numbered ones.
    for (int u = -1; u <= 1; ++u) {
        const std::string s = u < 0 ? "" : std::to_string(u);
        // Picks the description by number and returns a reference, so the getters read the slots
        // as they are after detection and not a copy made earlier.
        auto uart = [u](const TPeripherialComponents& p) -> const TCustomUART& {
            return u < 0 ? p.UART : u == 0 ? p.UART0 : p.UART1;
        };
        // The suffix goes before a trailing unit letter, as in UCSR0A. UBRRHI has no suffix in any
        // of the three rounds, because the UARTs share that one register.
        for (auto [name, m] : std::vector<std::pair<std::string, TRegisterSlot TCustomUART::*>>{
                 {"UDR" + s, &TCustomUART::UDR},          {"UBRR" + s, &TCustomUART::UBRR},
                 {"UBRRHI", &TCustomUART::UBRRHI},        {"UCR" + s, &TCustomUART::UCR},
                 {"USR" + s, &TCustomUART::USR},          {"UCSR" + s + "A", &TCustomUART::UCSRA},
                 {"UCSR" + s + "B", &TCustomUART::UCSRB}})
            cases.push_back(R(name, [uart, m](const TPeripherialComponents& p) { return uart(p).*m; }));
        // The suffix of the baud-rate bit comes before its 8, giving UBRR08 for UART 0, whereas
        // TXB8 and RXB8 take it at the end, giving TXB80.
        for (auto [name, m] : std::vector<std::pair<std::string, std::int32_t TCustomUART::*>>{
                 {"UBRR" + s + "8", &TCustomUART::UBRR8}, {"MPCM" + s, &TCustomUART::MPCM},
                 {"U2X" + s, &TCustomUART::U2X},         {"OR" + s, &TCustomUART::OR},
                 {"FE" + s, &TCustomUART::FE},           {"UDRE" + s, &TCustomUART::UDRE},
                 {"TXC" + s, &TCustomUART::TXC},         {"RXC" + s, &TCustomUART::RXC},
                 {"TXB8" + s, &TCustomUART::TXB8},       {"RXB8" + s, &TCustomUART::RXB8},
                 {"CHR9" + s, &TCustomUART::CHR9},       {"TXEN" + s, &TCustomUART::TXEN},
                 {"RXEN" + s, &TCustomUART::RXEN},       {"UDRIE" + s, &TCustomUART::UDRIE},
                 {"TXCIE" + s, &TCustomUART::TXCIE},     {"RXCIE" + s, &TCustomUART::RXCIE}})
            cases.push_back(B(name, [uart, m](const TPeripherialComponents& p) { return uart(p).*m; }));
    }

    cases.push_back(R("ACSR", [](const TPeripherialComponents& p) { return p.AC.ACSR; }));
    for (auto [name, m] : std::vector<std::pair<std::string, std::int32_t TCustomAC::*>>{
             {"ACIS0", &TCustomAC::ACIS0}, {"ACIC", &TCustomAC::ACIC}, {"ACIE", &TCustomAC::ACIE},
             {"ACI", &TCustomAC::ACI},     {"ACO", &TCustomAC::ACO},   {"ACD", &TCustomAC::ACD}})
        cases.push_back(B(name, [m](const TPeripherialComponents& p) { return p.AC.*m; }));

    for (auto [name, m] : std::vector<std::pair<std::string, std::int32_t TCustomSleepMode::*>>{
             {"SE", &TCustomSleepMode::SE}, {"SM", &TCustomSleepMode::SM}, {"SM0", &TCustomSleepMode::SM0},
             {"SM1", &TCustomSleepMode::SM1}})
        cases.push_back(B(name, [m](const TPeripherialComponents& p) { return p.SleepMode.*m; }));
    return cases;
}

// The main registers (and the sleep-enable bit) that make every description
// present, so that each goes on to its other names.
const char* const MainRegisters[] = {"TCNT0", "TCNT1", "TCNT2", "SPDR", "ADCL", "UDR", "UDR0", "UDR1", "ACSR"};

std::string ToggleCase(std::string s)
{
    // Digits come back unchanged from toupper, so TCNT0 becomes tcnt0. The casts to unsigned char
    // are needed because the cctype functions are undefined for negative values other than EOF.
    for (char& c : s)
        c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                                                        : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Each name is put after a chip's main registers, so it is found there;
// spelled in another letter case it leaves the slot as the chip without it
// has it.
TEST(PeripheryNames, EachSlotIsFoundByItsExactNameOnly)
{
    struct TResult {
        // Index the name under test got in its table, or -1 when the run left it out.
        std::int32_t At = -1;
        TRegisterSlot Register;
        std::int32_t Bit = -1;
    };
    // Runs one detection on a fresh chip and returns the slot belonging to c. With a null spelled
    // the name is left out, which gives the baseline for the other two runs.
    auto detect = [](const TNameCase& c, const std::string* spelled) {
        TRecordingUserServices ui;
        TFakeChipNames names;
        TPeripherialComponents p(ui, names);
        // Filler that shifts the table: the main registers that follow have indexes from 1 and
        // numbers from 0, so index and number differ in each entry.
        names.Reg("PORTB", 0x18);
        std::int32_t number = 0;
        // A main register that is itself under test is skipped, or the baseline would already
        // contain it. The other names find their main register here: for TCNT0L the baseline slot
        // holds TCNT0, and the exact run must replace it with the later TCNT0L entry.
        for (const char* main : MainRegisters)
            if (main != c.Name)
                names.Reg(main, number++);
        names.Bit("PB0");
        if (c.Name != "SE")
            names.Bit("SE");
        TResult r;
        // 0x3E marks the added register. The others have the numbers 0 to 8 and 0x18, so this
        // value in a slot can only come from the name under test.
        if (spelled)
            r.At = c.IsRegister ? names.Reg(*spelled, 0x3E) : names.Bit(*spelled);
        // Keeps a bit under test from being the last entry of its table, so that a look-up which
        // merely returned the last index would fail.
        names.Bit("PB7");
        // Detection has to come after the tables are complete; p refers to names, so it could be
        // built while they were still empty.
        p.AutoDetect();
        if (c.IsRegister)
            r.Register = c.Register(p);
        else
            r.Bit = c.Bit(p);
        return r;
    };

    for (const TNameCase& c : AllNames()) {
        SCOPED_TRACE(c.Name);
        // Three runs per name: without it, with the exact spelling, and with the letter case
        // swapped. The swapped run is compared with the first and not with -1, since another
        // accepted name may already fill the slot.
        const TResult without = detect(c, nullptr);
        const TResult exact = detect(c, &c.Name);
        const std::string other = ToggleCase(c.Name);
        const TResult otherCase = detect(c, &other);
        if (c.IsRegister) {
            EXPECT_EQ(exact.Register.Index, exact.At);
            EXPECT_EQ(exact.Register.Number, 0x3E);
            EXPECT_EQ(otherCase.Register.Index, without.Register.Index);
            EXPECT_EQ(otherCase.Register.Number, without.Register.Number);
            // Guards the test itself: if the baseline could also read 0x3E, the checks on the
            // exact run would prove nothing.
            EXPECT_NE(without.Register.Number, 0x3E);
        } else {
            EXPECT_EQ(exact.Bit, exact.At);
            EXPECT_EQ(otherCase.Bit, without.Bit);
        }
    }
}

// -------------------------------------------------------- missing names

struct TMissingCase {
    // Goes into the failure trace. The generated test names are only Case and an index, so this
    // text is what tells the cases apart.
    const char* Title;
    std::vector<std::string> Registers;
    std::vector<std::string> Bits;
    std::vector<std::vector<std::string>> Pins;
    // The expected box texts in the order detection raises them. An empty list demands silence.
    std::vector<std::string> Boxes;
};

// Carries no state of its own; each case builds its own services, name table and descriptions in
// the test body.
class PeripheryMissing : public ::testing::TestWithParam<TMissingCase> {};

// Each missing name is shown once, in an error box with OK, and detection
// goes on; a peripheral without its main register is absent and silent.
TEST_P(PeripheryMissing, ReportsEachMissingNameOnceAndGoesOn)
{
    const TMissingCase& c = GetParam();
    SCOPED_TRACE(c.Title);
    TRecordingUserServices ui;
    TFakeChipNames names;
    // Registers are numbered by their position, as these cases look at the boxes and not at slot
    // values.
    for (std::size_t i = 0; i < c.Registers.size(); ++i)
        names.Reg(c.Registers[i], static_cast<std::int32_t>(i));
    for (const auto& b : c.Bits)
        names.Bit(b);
    names.Pins = c.Pins;
    TPeripherialComponents p(ui, names);
    p.AutoDetect();

    std::vector<std::string> texts;
    for (const auto& b : ui.Boxes) {
        texts.push_back(b.Text);
        EXPECT_EQ(b.Type, TMsgDlgType::mtError);
        EXPECT_EQ(b.Buttons, TMsgDlgButtons{mbOK});
    }
    // Compares order and count as well as text, so a name reported twice or out of turn fails.
    EXPECT_THAT(texts, ElementsAreArray(c.Boxes));
}

// The UART bits whose absence is reported, in reporting order and without suffix. MPCM, U2X, CHR9
// and UDRIE are left out on purpose of the test: a chip may lack them without a box.
const std::vector<std::string> UARTBits{"OR", "FE", "UDRE", "TXC", "RXC", "TXB8", "RXB8", "TXEN", "RXEN", "TXCIE", "RXCIE"};

// Gives the names of a numbered UART whose suffix comes at the end: RXCIE with "1" becomes RXCIE1.
std::vector<std::string> WithSuffix(const std::vector<std::string>& names, const std::string& s)
{
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(n + s);
    return out;
}

// The UART messages use the plain bit name even for a numbered UART, so the names passed in here
// must have no suffix.
std::vector<std::string> CanNotDetect(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back("Can not detect " + n);
    return out;
}

// The first list is taken by value and extended, so the caller's list, such as UARTBits, stays as
// it was.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case lists registers, bits, pins and the boxes they must lead to. In the case on suffixes,
// UART 1 gets the plain bit names plus RXCIE1; only RXCIE1 counts, so ten of the eleven bits are
// reported. A box for UBRR8 is expected only where UBRRHI is present, since the bit has no use
// without that register. Wording differs between peripherals, and the texts must match it exactly.
INSTANTIATE_TEST_SUITE_P(
    Periphery, PeripheryMissing,
    ::testing::Values(
        TMissingCase{"empty chip: everything absent, nothing shown", {}, {}, {}, {}},
        TMissingCase{"lower-case main registers are not the registers", {"tcnt0", "spdr", "adcl", "udr", "acsr"}, {"se"}, {}, {}},
        TMissingCase{"timer without control register", {"TCNT1"}, {}, {}, {"Can not detect TCCRA1"}},
        TMissingCase{"SPI without control and status", {"SPDR"}, {}, {}, {"Can not Autodetect SPCR in TCustomSPI", "Can not Autodetect SPSR in TCustomSPI"}},
        TMissingCase{"SPI control without data register is absent", {"SPCR", "SPSR"}, {"SPE"}, {}, {}},
        TMissingCase{"ADC with only its low data register",
                     {"ADCL"},
                     {},
                     {},
                     {"Can not detect ADCH", "Can not detect ADSCR", "Can not detect ADMUX", "Can not Autodetect \"MUX\"",
                      "Can not Autodetect \"ADPS\"", "Can not Autodetect \"ADIE\"", "Can not Autodetect \"ADIF\"",
                      "Can not Autodetect \"ADSC\"", "Can not Autodetect \"ADEN\""}},
        TMissingCase{"ADC complete but for the optional bits",
                     {"ADCL", "ADCH", "ADCSR", "ADMUX"},
                     {"MUX0", "ADPS0", "ADIE", "ADIF", "ADSC", "ADEN"},
                     {},
                     {}},
        TMissingCase{"UART with UCR but no USR and no bits",
                     {"UDR", "UCR"},
                     {},
                     {},
                     Join({"Can not detect USR"}, CanNotDetect(UARTBits))},
        TMissingCase{"UART with USR but no UCR nor UCSR registers",
                     {"UDR0", "USR0"},
                     WithSuffix(UARTBits, "0"),
                     {},
                     {"Can not detect UCR", "Can not detect UCSRA", "Can not detect UCSRB"}},
        TMissingCase{"numbered UART with UBRRHI but without its bit 8",
                     {"UDR1", "UCSR1A", "UCSR1B", "UBRR1", "UBRRHI"},
                     WithSuffix(UARTBits, "1"),
                     {},
                     {"Can not detect UBRR8"}},
        TMissingCase{"numbered UART bits need their suffix",
                     {"UDR1", "UCSR1A", "UCSR1B"},
                     Join(UARTBits, {"RXCIE1"}),
                     {},
                     CanNotDetect({"OR", "FE", "UDRE", "TXC", "RXC", "TXB8", "RXB8", "TXEN", "RXEN", "TXCIE"})},
        TMissingCase{"comparator without bits and pins",
                     {"ACSR"},
                     {},
                     {{"AIN0"}, {"ac+"}},
                     {"Can not detect ACIS", "Can not detect ACIE", "Can not detect ACI", "Can not detect ACO",
                      "Can not detect ACD", "Can not detect pin \"AC+\"", "Can not detect pin \"AC-\""}},
        TMissingCase{"comparator complete but for ACIC",
                     {"ACSR"},
                     {"ACIS0", "ACIE", "ACI", "ACO", "ACD"},
                     {{"", "AC+"}, {"AC-"}},
                     {}},
        TMissingCase{"sleep enable without mode bits", {}, {"SE"}, {}, {"Can not find \"SM\" or \"SM0\" in CustomSleepMode"}},
        TMissingCase{"sleep mode bits without SE are absent", {}, {"SM0", "SM1"}, {}, {}}),
    [](const ::testing::TestParamInfo<TMissingCase>& info) { return "Case" + std::to_string(info.index); });

// A bit in the table is not enough to fill a slot. SPDR and TCNT0 are the registers that make SPI
// and timer 0 present; without them SPE and TOIE0 stay at -1 although the chip has bits so named.
TEST_F(PeripheryTest, AbsentPeripheralKeepsItsBitSlotsEmpty)
{
    Names.Reg("SPCR", 0x0D);
    Names.Bit("SPE");
    Names.Bit("TOIE0");
    P.AutoDetect();
    EXPECT_FALSE(P.SPI.Exists);
    EXPECT_EQ(P.SPI.SPE, -1);
    EXPECT_FALSE(P.Timers[0].Exists);
    EXPECT_EQ(P.Timers[0].TOIE, -1);
}

// ---------------------------------------------------------------- timers

TEST_F(PeripheryTest, SixteenBitTimerWithUnitLettersGetsBothCompareUnits)
{
    // The number is taken from the table size before the register is added, so TCNT1L gets 0x24,
    // TCNT1H 0x25, TCCR1A 0x26 and TCCR1B 0x27.
    for (const char* r : {"TCNT1L", "TCNT1H", "TCCR1A", "TCCR1B", "OCR1AL", "OCR1AH", "OCR1BL", "OCR1BH", "ICR1L", "ICR1H"})
        Names.Reg(r, static_cast<std::int32_t>(Names.Registers.size()) + 0x24);
    // COMA0 and COMB0 hold the low bit of a two-bit field. COM1A1 is added between them without
    // being looked for, which keeps the two expected indexes from being neighbours.
    const std::int32_t comA = Names.Bit("COM1A0");
    Names.Bit("COM1A1");
    const std::int32_t comB = Names.Bit("COM1B0");
    const std::int32_t focA = Names.Bit("FOC1A");
    P.AutoDetect();

    const TCustomTimer& t = P.Timers[1];
    EXPECT_TRUE(t.Exists);
    EXPECT_EQ(t.TCCRA.Number, 0x26);
    EXPECT_EQ(t.TCCRB.Number, 0x27);
    EXPECT_EQ(t.TCNTH.Number, 0x25);
    EXPECT_EQ(t.COMA0, comA);
    EXPECT_EQ(t.COMB0, comB);
    EXPECT_EQ(t.FOCA, focA);
    // The letter is a separate result: it tells the user of the slot whether the chip's name had a
    // unit letter (COM1A0) or not (COM10).
    EXPECT_EQ(t.COMLetter, "A");
    EXPECT_EQ(t.FOCLetter, "A");
    EXPECT_THAT(BoxTexts(), IsEmpty());
}

TEST_F(PeripheryTest, EightBitTimerWithoutUnitLetters)
{
    Names.Reg("TCNT0", 0x32);
    Names.Reg("TCCR0", 0x33);
    // COM00 is the digit of timer 0 followed by bit 0, without a unit letter. It fills unit A's
    // slot; unit B has no plain spelling and stays empty.
    const std::int32_t com = Names.Bit("COM00");
    Names.Bit("FOC0");
    P.AutoDetect();

    const TCustomTimer& t = P.Timers[0];
    EXPECT_EQ(t.TCCRA.Number, 0x33);
    EXPECT_FALSE(t.TCCRB.Found());
    EXPECT_FALSE(t.TCNTH.Found());
    EXPECT_EQ(t.COMA0, com);
    EXPECT_EQ(t.COMB0, -1);
    EXPECT_EQ(t.COMLetter, "");
    EXPECT_EQ(t.FOCLetter, "");
}

TEST_F(PeripheryTest, SeveralNamesForOneSlotLastInTheTableWins)
{
    Names.Reg("TCNT1", 1);
    Names.Reg("OCR1AL", 2);
    // OCR1A stands behind OCR1AL and takes the slot, whichever of the two names detection tries
    // first. COM10 beats COM1A0 below for the same reason, and the letter must then be empty.
    const std::int32_t later = Names.Reg("OCR1A", 3);
    Names.Bit("COM1A0");
    const std::int32_t plain = Names.Bit("COM10");
    P.AutoDetect();
    EXPECT_EQ(P.Timers[1].OCRA.Index, later);
    EXPECT_EQ(P.Timers[1].OCRA.Number, 3);
    EXPECT_EQ(P.Timers[1].COMA0, plain);
    // The letter follows the name that filled the slot.
    EXPECT_EQ(P.Timers[1].COMLetter, "");
}

TEST_F(PeripheryTest, ClockSelectBitsFollowTheNumberOfClockSources)
{
    Names.Reg("TCNT0", 0x32);
    Names.Reg("TCCR0", 0x33);
    // The width is the number of bits needed to select one of the sources: 8 sources take 3 bits,
    // 64 take 6. No sources at all is a valid case with width 0.
    const struct {
        int Sources;
        int Bits;
    } cases[] = {{0, 0}, {4, 2}, {8, 3}, {16, 4}, {32, 5}, {64, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sources);
        // The caption list belongs to whoever loads the chip; detection only counts it. Setting it
        // before AutoDetect is therefore enough to change the width.
        P.Timers[0].CSCaptions.assign(static_cast<std::size_t>(c.Sources), "CK");
        P.AutoDetect();
        EXPECT_EQ(P.Timers[0].CSCount(), c.Sources);
        EXPECT_EQ(P.Timers[0].CSBitCount, c.Bits);
    }
    EXPECT_THAT(BoxTexts(), IsEmpty());
}

TEST_F(PeripheryTest, BadClockSourceCountIsShownAndKeepsTheFieldWidth)
{
    // Names is empty, so timer 2 is absent, and yet its width is worked out from the list. Eight
    // sources first set the width to 3, which gives the next step a value to keep.
    P.Timers[2].CSCaptions.assign(8, "CK");
    P.AutoDetect();
    ASSERT_EQ(P.Timers[2].CSBitCount, 3);

    // Six is not a power of two, so no field width fits it. Detection reports the count and leaves
    // the 3 from the previous run.
    P.Timers[2].CSCaptions.assign(6, "CK");
    P.AutoDetect();
    EXPECT_THAT(BoxTexts(), ElementsAre("Bad CSCount in CustomTimer2"));
    EXPECT_EQ(P.Timers[2].CSBitCount, 3);
}

TEST_F(PeripheryTest, PWMFieldWidthAndCaptions)
{
    Names.Reg("TCNT0", 0);
    Names.Reg("TCCR0", 1);
    Names.Reg("TCNT1L", 2);
    Names.Reg("TCCR1A", 3);
    Names.Reg("TCNT2", 4);
    Names.Reg("TCCR2", 5);
    // COM10 belongs to timer 1 and COM20 to timer 2; timer 0 gets neither a compare nor a PWM bit.
    // PWM10 with PWM11 makes a two-bit field with four modes, PWM2 alone a one-bit switch with
    // two.
    Names.Bit("COM10");
    Names.Bit("PWM10");
    Names.Bit("PWM11");
    Names.Bit("PWM2");
    Names.Bit("COM20");
    P.AutoDetect();

    EXPECT_EQ(P.Timers[0].PWMBitCount, 0);
    EXPECT_EQ(P.Timers[0].PWMCount, 0);
    EXPECT_THAT(P.Timers[0].PWMCaptions, IsEmpty());
    EXPECT_EQ(P.Timers[1].PWMBitCount, 2);
    EXPECT_EQ(P.Timers[1].PWMCount, 4);
    EXPECT_THAT(P.Timers[1].PWMCaptions, ElementsAre("Disable", "8 - bit", "9 - bit", "10 - bit"));
    EXPECT_EQ(P.Timers[2].PWMBitCount, 1);
    EXPECT_EQ(P.Timers[2].PWMCount, 2);
    EXPECT_THAT(P.Timers[2].PWMCaptions, ElementsAre("Disable", "Enable"));
    // The number of compare modes is 4 for each timer, including timer 0, which has no
    // compare-output bit at all.
    for (const TCustomTimer& t : P.Timers)
        EXPECT_EQ(t.COMCount, 4);
}

TEST_F(PeripheryTest, CompareOutputModesDependOnPWM)
{
    Names.Reg("TCNT0", 0);
    Names.Reg("TCNT1", 1);
    Names.Reg("TCNT2", 2);
    Names.Bit("COM00"); // timer 0: compare output, no PWM
    Names.Bit("PWM1");  // timer 1: PWM, no compare output
    Names.Bit("COM2A0");
    Names.Bit("PWM20");
    P.AutoDetect();

    const std::vector<std::string> normal{"Disconnected", "Toggle the output line", "Clear output line", "Set output line"};
    const std::vector<std::string> pwm{"Not connected", "Not connected", "Non-Inverted PWM", "Inverted PWM"};
    EXPECT_EQ(P.Timers[0].GetCOMModes(true), normal);
    EXPECT_EQ(P.Timers[1].GetCOMModes(true), normal);
    // The argument says whether PWM is switched on. Only a timer with both a compare bit and a PWM
    // bit has the other captions to offer, so timers 0 and 1 answer with the normal list even for
    // true.
    EXPECT_EQ(P.Timers[2].GetCOMModes(false), normal);
    EXPECT_EQ(P.Timers[2].GetCOMModes(true), pwm);

    // The old entry must vanish, as the list is replaced and not appended to. The selection
    // survives while it fits the four new entries, so 2 stays 2, but 7 points past the end and
    // becomes -1.
    std::vector<std::string> items{"stale"};
    std::int32_t index = 2;
    P.Timers[2].FillCOMModes(items, index, true);
    EXPECT_EQ(items, pwm);
    EXPECT_EQ(index, 2);
    P.Timers[2].FillCOMModes(items, index, false);
    EXPECT_EQ(items, normal);
    EXPECT_EQ(index, 2);
    index = 7;
    P.Timers[2].FillCOMModes(items, index, false);
    EXPECT_EQ(index, -1);
}

// ---------------------------------------------------------------- SPI

TEST_F(PeripheryTest, SPIRatesForNormalAndDoubleSpeed)
{
    Names.Reg("SPCR", 0x0D);
    Names.Reg("SPSR", 0x0E);
    Names.Reg("SPDR", 0x0F);
    P.AutoDetect();
    P.SPI.FillPrescalers(true); // no SPI2X on this chip
    EXPECT_THAT(P.SPI.Dividers, ElementsAre(4, 16, 64, 128));
    EXPECT_THAT(P.SPI.RateCaptions, ElementsAre("CK/4", "CK/16", "CK/64", "CK/128"));

    Names.Bit("SPI2X");
    P.AutoDetect();
    // Double speed halves each divider: 4, 16, 64 and 128 become 2, 8, 32 and 64. The request for
    // it takes effect only now that SPI2X has been found.
    P.SPI.FillPrescalers(true);
    EXPECT_THAT(P.SPI.Dividers, ElementsAre(2, 8, 32, 64));
    EXPECT_THAT(P.SPI.RateCaptions, ElementsAre("CK/2", "CK/8", "CK/32", "CK/64"));
    P.SPI.SelectPrescalers(false);
    EXPECT_THAT(P.SPI.Dividers, ElementsAre(4, 16, 64, 128));

    // Detection leaves the normal rates.
    P.SPI.FillPrescalers(true);
    // The double-speed rates were chosen just before, so the normal captions afterwards can only
    // come from detection itself.
    P.AutoDetect();
    EXPECT_THAT(P.SPI.RateCaptions, ElementsAre("CK/4", "CK/16", "CK/64", "CK/128"));
}

// ---------------------------------------------------------------- ADC

TEST_F(PeripheryTest, FirstADCPrescalerFollowsADPS000)
{
    // Read before any detection: the constructor alone must leave the prescaler list usable, with
    // the first entry marked invalid and its divider 0.
    EXPECT_EQ(P.ADC.PrescalerCaptions[0], "Invalid");
    EXPECT_EQ(P.ADC.Dividers[0], 0);
    // Only the first entry depends on the flag. With 1 it becomes CK/2, so CK/2 stands twice in
    // the list; going back to 0 must restore both the caption and the divider.
    P.ADC.SetFirstPrescaler(1);
    EXPECT_THAT(P.ADC.PrescalerCaptions, ElementsAre("CK/2", "CK/2", "CK/4", "CK/8", "CK/16", "CK/32", "CK/64", "CK/128"));
    EXPECT_THAT(P.ADC.Dividers, ElementsAre(2, 2, 4, 8, 16, 32, 64, 128));
    P.ADC.SetFirstPrescaler(0);
    EXPECT_THAT(P.ADC.PrescalerCaptions, ElementsAre("Invalid", "CK/2", "CK/4", "CK/8", "CK/16", "CK/32", "CK/64", "CK/128"));
    EXPECT_THAT(P.ADC.Dividers, ElementsAre(0, 2, 4, 8, 16, 32, 64, 128));
    EXPECT_EQ(P.ADC.PrescalerCount, 8);
    EXPECT_THAT(P.ADC.ReferenceCaptions, ElementsAre("AREF", "AVCC", "Reserved", "Internal 2.56 V"));
}

TEST_F(PeripheryTest, ADCReferencesFollowWhereAREFIs)
{
    // AREF a pin of its own (not in the pin table): AREF, AVCC, a reserved
    // code, the internal reference.
    Names.Reg("ADCL", 4);
    // Neither pin names AREF as a function, which is what tells detection that AREF has a pin to
    // itself.
    Names.Pins = {{"AC+"}, {"AC-"}};
    P.AutoDetect();
    EXPECT_THAT(P.ADC.ReferenceCaptions, ElementsAre("AREF", "AVCC", "Reserved", "Internal 2.56 V"));

    // AREF a function of a port pin: VCC, AREF on that pin, the internal
    // reference without and with a capacitor on AREF.
    Names.Pins = {{"ADC0"}, {"AC+", "AREF"}, {"AC-"}};
    // Port names are matched by pin index: AREF is a function of pin 1, so its caption takes PB0
    // from position 1.
    Names.PortNames = {"PB5", "PB0", "PB1"};
    P.AutoDetect();
    EXPECT_EQ(P.ADC.AREFPin, 1);
    EXPECT_THAT(P.ADC.ReferenceCaptions,
        ElementsAre("VCC", "AREF (PB0)", "Internal 2.56 V", "Internal 2.56 V, capacitor on AREF (PB0)"));
    // A pin without a port name.
    Names.PortNames.clear();
    P.AutoDetect();
    EXPECT_THAT(P.ADC.ReferenceCaptions, ElementsAre("VCC", "AREF", "Internal 2.56 V", "Internal 2.56 V, capacitor on AREF"));

    // The next chip's AREF is its own pin again.
    Names.Pins = {{"AC+"}, {"AC-"}};
    P.AutoDetect();
    EXPECT_EQ(P.ADC.AREFPin, -1);
    EXPECT_THAT(P.ADC.ReferenceCaptions, ElementsAre("AREF", "AVCC", "Reserved", "Internal 2.56 V"));
}

TEST_F(PeripheryTest, ADCInputBitsAndConversionCount)
{
    Names.Reg("ADCL", 4);
    P.AutoDetect();
    EXPECT_EQ(P.ADC.MuxBitCount, 3);
    EXPECT_EQ(P.ADC.ConversionCount, 1);
    // MUX4 is the fifth selection bit, so its presence widens the field from 3 to 5 bits. Its
    // index in the table does not matter, only that it was found.
    Names.Bit("MUX4");
    P.AutoDetect();
    EXPECT_EQ(P.ADC.MuxBitCount, 5);
}

// ------------------------------------------------------------ caption lists

// The chip loader empties and refills the chip's lists on every load; the
// counts follow the lists.
TEST_F(PeripheryTest, CaptionListsAreRefilledOnEveryChipLoad)
{
    // Plays the part of the chip loader: clear each list, refill it in place, then detect. The
    // order matters, since detection derives the clock-select width from the list it finds.
    auto load = [this](std::vector<std::string> mux, std::vector<std::string> cs1, std::vector<std::string> sleep) {
        P.ADC.MuxCaptions.clear();
        for (auto& s : mux)
            P.ADC.MuxCaptions.push_back(s);
        P.Timers[1].CSCaptions.clear();
        for (auto& s : cs1)
            P.Timers[1].CSCaptions.push_back(s);
        P.SleepMode.Captions.clear();
        for (auto& s : sleep)
            P.SleepMode.Captions.push_back(s);
        P.AutoDetect();
    };
    load({"ADC0", "ADC1", "ADC2"}, {"Stop", "CK", "CK/8", "CK/64"}, {"Idle", "Power Down"});
    EXPECT_EQ(P.ADC.MuxCount(), 3);
    EXPECT_EQ(P.Timers[1].CSBitCount, 2);
    EXPECT_THAT(P.SleepMode.Captions, ElementsAre("Idle", "Power Down"));

    // Shorter lists after longer ones show that nothing is left over. No clock sources gives width
    // 0 and no box, unlike a count that fits no width.
    load({}, {}, {"Idle"});
    EXPECT_EQ(P.ADC.MuxCount(), 0);
    EXPECT_THAT(P.ADC.MuxCaptions, IsEmpty());
    EXPECT_EQ(P.Timers[1].CSCount(), 0);
    EXPECT_EQ(P.Timers[1].CSBitCount, 0);
    EXPECT_THAT(P.SleepMode.Captions, ElementsAre("Idle"));
    EXPECT_THAT(BoxTexts(), IsEmpty());
}

// ---------------------------------------------------------------- UART

TEST_F(PeripheryTest, BaudRate)
{
    Names.Reg("UDR", 0x0C);
    Names.Reg("UBRR", 0x09);
    P.AutoDetect();
    // The reference stays good across the second AutoDetect, which refills the same object; the
    // later rates come from its new slots.
    const TCustomUART& u = P.UART;
    // The rate is clock / (16 * (value + 1)), rounded down: 4000000 / (16 * 26) is 9615.38, so
    // 9615.
    EXPECT_EQ(u.BaudRate(25, 0, false, 4000000), 9615);
    EXPECT_EQ(u.BaudRate(25, 0, true, 4000000), 9615); // no U2X: double speed has no effect
    EXPECT_EQ(u.BaudRate(25, 1, false, 4000000), 9615); // no UBRR8: the high bits are not there

    Names.Bit("U2X");
    Names.Reg("UBRRHI", 0x20);
    Names.Bit("UBRR8");
    P.AutoDetect();
    // Double speed divides by 8 in place of 16: 4000000 / (8 * 26) gives 19230.
    EXPECT_EQ(u.BaudRate(25, 0, true, 4000000), 19230);
    EXPECT_EQ(u.BaudRate(25, 0, false, 4000000), 9615);
    // The second argument supplies the bits above the low byte: 15 * 256 + 255 is 4095, and one
    // more makes the 4096 in the divisor. Whole-number division yields 244.
    EXPECT_EQ(u.BaudRate(255, 15, false, 16000000), 16000000 / (4096 * 16));
    EXPECT_EQ(u.BaudRate(0, 0, true, 8000000), 1000000);
}

// A window reads an absent baud-rate register as -1; the rate then reads
// 0 instead of dividing by zero.
TEST_F(PeripheryTest, BaudRateOfAnAbsentRegisterIsZero)
{
    const TCustomUART& u = P.UART;
    // The divisor uses the value plus one, so -1 would make it zero.
    EXPECT_EQ(u.BaudRate(-1, 0, false, 4000000), 0);
    EXPECT_EQ(u.BaudRate(-1, -1, true, 4000000), 0);
}

TEST_F(PeripheryTest, UARTSuffixesAndUBRRHIShared)
{
    Names.Reg("UDR0", 0x0C);
    Names.Reg("UDR1", 0x03);
    // One register serves both numbered UARTs, so both slots must hold the same index. The
    // ninth-and-up bits are still told apart by UBRR08 and UBRR18.
    const std::int32_t hi = Names.Reg("UBRRHI", 0x20);
    const std::int32_t b08 = Names.Bit("UBRR08");
    const std::int32_t b18 = Names.Bit("UBRR18");
    P.AutoDetect();
    EXPECT_EQ(P.UART.Suffix, "");
    EXPECT_EQ(P.UART0.Suffix, "0");
    EXPECT_EQ(P.UART1.Suffix, "1");
    // UBRRHI has no suffix and would suit the plain UART too, but without UDR that UART stays
    // absent.
    EXPECT_FALSE(P.UART.Exists);
    EXPECT_TRUE(P.UART0.Exists);
    EXPECT_TRUE(P.UART1.Exists);
    EXPECT_EQ(P.UART0.UBRRHI.Index, hi);
    EXPECT_EQ(P.UART1.UBRRHI.Index, hi);
    EXPECT_EQ(P.UART0.UBRR8, b08);
    EXPECT_EQ(P.UART1.UBRR8, b18);
}

// ------------------------------------------------------- comparator, sleep

TEST_F(PeripheryTest, ComparatorPinsByInputFunction)
{
    Names.Reg("ACSR", 0x08);
    // Pins 1 and 3 both offer AC+, and the later one wins as with registers and bits. The match is
    // on the function name, so AIN0 on pin 1 has no effect.
    Names.Pins = {{"PB0", "T0"}, {"AIN0", "AC+"}, {"AC-"}, {"AC+"}};
    P.AutoDetect();
    EXPECT_EQ(P.AC.PositivePin, 3); // the last pin with the function
    EXPECT_EQ(P.AC.NegativePin, 2);
}

TEST_F(PeripheryTest, SingleSleepModeBitIsTheLowestModeBit)
{
    const std::int32_t se = Names.Bit("SE");
    const std::int32_t sm = Names.Bit("SM");
    P.AutoDetect();
    EXPECT_TRUE(P.SleepMode.Exists);
    EXPECT_EQ(P.SleepMode.SE, se);
    EXPECT_EQ(P.SleepMode.SM, sm);
    // A lone SM fills two slots, its own and SM0. Code that writes the mode can then start at SM0
    // for both kinds of chip.
    EXPECT_EQ(P.SleepMode.SM0, sm);
    EXPECT_EQ(P.SleepMode.SM1, -1);
    EXPECT_THAT(BoxTexts(), IsEmpty());
}

TEST_F(PeripheryTest, SleepModeWithTwoModeBits)
{
    Names.Bit("SE");
    const std::int32_t sm0 = Names.Bit("SM0");
    const std::int32_t sm1 = Names.Bit("SM1");
    P.AutoDetect();
    EXPECT_EQ(P.SleepMode.SM0, sm0);
    EXPECT_EQ(P.SleepMode.SM1, sm1);
    // The copying goes one way only: SM0 does not fill SM.
    EXPECT_EQ(P.SleepMode.SM, -1);
}

// ------------------------------------------------------------ chip change

// Every slot describes the selected chip: what the previous chip had is gone.
TEST_F(PeripheryTest, AnotherChipReplacesEverySlot)
{
    // A chip with something in each kind of description, so that the second chip has slots to
    // clear in all of them.
    for (const char* r : {"TCNT0", "TCCR0", "TCNT1L", "TCCR1A", "SPDR", "SPCR", "SPSR", "ADCL", "ADCH", "ADCSR",
                          "ADMUX", "UDR", "UCR", "USR", "UBRR", "ACSR"})
        Names.Reg(r, static_cast<std::int32_t>(Names.Registers.size()));
    for (const char* b : {"CS00", "COM1A0", "FOC1A", "PWM10", "SPE", "SPI2X", "MUX0", "MUX4", "ADEN", "U2X", "TXEN",
                          "ACIS0", "ACD", "SE", "SM"})
        Names.Bit(b);
    Names.Pins = {{"AC+"}, {"AC-"}};
    P.AutoDetect();
    // These two must hold before the change, otherwise empty slots afterwards would prove nothing.
    ASSERT_TRUE(P.Timers[1].Exists);
    ASSERT_EQ(P.Timers[1].COMLetter, "A");

    // Replaces the contents of the same object, because P keeps referring to Names. The new chip
    // has TCNT1 alone, so timer 1 stays present while its other slots must be emptied one by one.
    Names = TFakeChipNames{};
    Names.Reg("TCNT1", 0);
    P.AutoDetect();
    const TCustomTimer& t1 = P.Timers[1];
    EXPECT_TRUE(t1.Exists);
    EXPECT_FALSE(t1.TCCRA.Found());
    EXPECT_EQ(t1.COMA0, -1);
    EXPECT_EQ(t1.FOCA, -1);
    EXPECT_EQ(t1.PWM0, -1);
    // Values derived from slots have to be cleared along with them: the width of 1 from PWM10 and
    // its captions must not outlive the bit.
    EXPECT_EQ(t1.PWMBitCount, 0);
    EXPECT_THAT(t1.PWMCaptions, IsEmpty());
    EXPECT_EQ(t1.COMLetter, "");
    EXPECT_EQ(t1.FOCLetter, "");
    EXPECT_FALSE(P.Timers[0].Exists);
    EXPECT_EQ(P.Timers[0].CS0, -1);
    EXPECT_FALSE(P.SPI.Exists);
    EXPECT_FALSE(P.SPI.SPCR.Found());
    EXPECT_EQ(P.SPI.SPI2X, -1);
    EXPECT_FALSE(P.ADC.Exists);
    EXPECT_EQ(P.ADC.MUX4, -1);
    EXPECT_FALSE(P.UART.Exists);
    EXPECT_EQ(P.UART.U2X, -1);
    EXPECT_FALSE(P.AC.Exists);
    EXPECT_EQ(P.AC.PositivePin, -1);
    EXPECT_EQ(P.AC.ACD, -1);
    EXPECT_FALSE(P.SleepMode.Exists);
    EXPECT_EQ(P.SleepMode.SM0, -1);
}

TEST(PeripheryOwner, MakesTheDescriptionsWithTheirNumbers)
{
    TRecordingUserServices ui;
    TFakeChipNames names;
    TPeripherialComponents p(ui, names);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(p.Timers[n].Index, n);
        EXPECT_EQ(p.Timers[n].IndexText, std::to_string(n));
    }
    // The index -1 means no number, which is why this UART's names have no suffix.
    EXPECT_EQ(p.UART.Index, -1);
    EXPECT_EQ(p.UART0.Index, 0);
    EXPECT_EQ(p.UART1.Index, 1);
    EXPECT_FALSE(p.SPI.Exists);
    EXPECT_FALSE(p.SleepMode.Exists);
}

// ------------------------------------------------- through the chip loader

// The AT90S8515 as its data sheet and avr-libc's io8515.h lay it out: I/O
// register numbers and bit positions. The UART's overrun bit is spelled OR
// here (the header calls it DOR), as the descriptions look it up.
TChipSpec AT90S8515Spec()
{
    // Starts from the small chip's layout and overrides the fields that matter here; whatever is
    // not set below keeps the small chip's value.
    TChipSpec s = SmallChipSpec();
    s.ProgramSize = 0x1000;
    s.SRAMSize = 0x260;
    s.SRAMOrg = 0x60;
    s.EEPROMSize = 0x200;
    s.PortsSize = 0x40;
    // I/O register n lies at data address 0x20 + n, so TCCR1B with number 0x2E is the byte at
    // 0x4E.
    s.PortsOrg = 0x20;
    // Bits are listed from bit 0 upwards and a dash holds the place of an unused one, so OR in the
    // row of USR is bit 3. Dropping a dash would shift the bits after it.
    s.Registers = {
        {0x08, "ACSR", ":", {"ACIS0", "ACIS1", "ACIC", "ACIE", "ACI", "ACO", "-", "ACD"}},
        {0x09, "UBRR", ".", {}},
        {0x0A, "UCR", ":", {"TXB8", "RXB8", "CHR9", "TXEN", "RXEN", "UDRIE", "TXCIE", "RXCIE"}},
        {0x0B, "USR", ":", {"-", "-", "-", "OR", "FE", "UDRE", "TXC", "RXC"}},
        {0x0C, "UDR", ".", {}},
        {0x0D, "SPCR", ":", {"SPR0", "SPR1", "CPHA", "CPOL", "MSTR", "DORD", "SPE", "SPIE"}},
        {0x0E, "SPSR", ":", {"-", "-", "-", "-", "-", "-", "WCOL", "SPIF"}},
        {0x0F, "SPDR", ".", {}},
        {0x18, "PORTB", ":", {"PB0", "PB1", "PB2", "PB3", "PB4", "PB5", "PB6", "PB7"}},
        {0x24, "ICR1L", ".", {}},
        {0x25, "ICR1H", ".", {}},
        {0x28, "OCR1BL", ".", {}},
        {0x29, "OCR1BH", ".", {}},
        {0x2A, "OCR1AL", ".", {}},
        {0x2B, "OCR1AH", ".", {}},
        {0x2C, "TCNT1L", ".", {}},
        {0x2D, "TCNT1H", ".", {}},
        {0x2E, "TCCR1B", ":", {"CS10", "CS11", "CS12", "CTC1", "-", "-", "ICES1", "ICNC1"}},
        {0x2F, "TCCR1A", ":", {"PWM10", "PWM11", "-", "-", "COM1B0", "COM1B1", "COM1A0", "COM1A1"}},
        {0x32, "TCNT0", ".", {}},
        {0x33, "TCCR0", ":", {"CS00", "CS01", "CS02", "-", "-", "-", "-", "-"}},
        {0x35, "MCUCR", ":", {"ISC00", "ISC01", "ISC10", "ISC11", "SM", "SE", "SRW", "SRE"}},
        {0x38, "TIFR", ":", {"-", "TOV0", "-", "ICF1", "-", "OCF1B", "OCF1A", "TOV1"}},
        {0x39, "TIMSK", ":", {"-", "TOIE0", "-", "TICIE1", "-", "OCIE1B", "OCIE1A", "TOIE1"}},
    };
    s.ADCMux = {};
    s.ADPS000 = 0;
    const std::vector<std::string> sources{"Stop", "CK", "CK/8", "CK/64", "CK/256", "CK/1024", "T0 falling", "T0 rising"};
    // Timers 0 and 1 share a list of eight sources, hence a 3-bit field; timer 2 gets none, as the
    // chip has no such timer.
    s.TimerClockSources = {sources, sources, {}};
    s.SleepModes = {"Idle", "Power Down"};
    s.Interrupts = {{0, "-", 0x00, "-", "RESET"}};
    // Position in this list is the pin index that the comparator slots report: AC+ on 0 and AC- on
    // 1.
    s.Pins = {
        {"PB2", "AIN0", {"AC+", "", "", "", "", ""}, "PB2"},
        {"PB3", "AIN1", {"AC-", "", "", "", "", ""}, "PB3"},
    };
    return s;
}

struct PeripheryChipTest : ::testing::Test {
    TRecordingUserServices UI;
    TAVRMessages Messages;
    // Serves twice: the chip loader fills it, and P reads its names from it. The declaration order
    // from UI down to P follows from who needs whom in the constructors.
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TPeripherialComponents P{UI, Model};

    // As a listener, P is brought up to date by each load, so tests here need no AutoDetect of
    // their own after Load.
    PeripheryChipTest() { Chip.AddListener(P); }

    void Load(const std::string& name, const TChipSpec& layout)
    {
        // The layout is written to image bytes and read back by the real loader, so these tests
        // cover the path from file contents to slots.
        Chip.LoadFromImage(name, WriteChipImage(layout).Bytes, name + ".Chp");
    }
    // I/O register number and bit number of a bit slot.
    std::pair<std::uint32_t, int> Where(std::int32_t bit) const
    {
        // The slot is used directly as an index, so it must not be -1; callers check that first.
        return {Model.IOBits[bit].Register, Model.IOBits[bit].Bit};
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : UI.Boxes)
            texts.push_back(b.Text);
        return texts;
    }
};

TEST_F(PeripheryChipTest, RealChipLayoutIsFoundWithoutABox)
{
    Load("AT90S8515", AT90S8515Spec());
    ASSERT_EQ(Chip.GetName(), "AT90S8515");
    EXPECT_THAT(BoxTexts(), IsEmpty());

    const TCustomTimer& t0 = P.Timers[0];
    const TCustomTimer& t1 = P.Timers[1];
    EXPECT_TRUE(t0.Exists);
    EXPECT_TRUE(t1.Exists);
    EXPECT_FALSE(P.Timers[2].Exists);
    EXPECT_TRUE(P.SPI.Exists);
    EXPECT_FALSE(P.ADC.Exists);
    EXPECT_TRUE(P.UART.Exists);
    EXPECT_FALSE(P.UART0.Exists);
    EXPECT_FALSE(P.UART1.Exists);
    EXPECT_TRUE(P.AC.Exists);
    EXPECT_TRUE(P.SleepMode.Exists);

    // The expected numbers are written out again here and not taken from the layout, so that a
    // slip in the layout shows up too.
    const struct {
        const char* Name;
        TRegisterSlot Slot;
        std::int32_t Number;
    } registers[] = {
        {"TCNT0", t0.TCNT, 0x32},     {"TCCR0", t0.TCCRA, 0x33},    {"TCNT1L", t1.TCNT, 0x2C},
        {"TCNT1H", t1.TCNTH, 0x2D},   {"TCCR1A", t1.TCCRA, 0x2F},   {"TCCR1B", t1.TCCRB, 0x2E},
        {"OCR1AL", t1.OCRA, 0x2A},    {"OCR1AH", t1.OCRAH, 0x2B},   {"OCR1BL", t1.OCRB, 0x28},
        {"OCR1BH", t1.OCRBH, 0x29},   {"ICR1L", t1.ICR, 0x24},      {"ICR1H", t1.ICRH, 0x25},
        {"SPCR", P.SPI.SPCR, 0x0D},   {"SPSR", P.SPI.SPSR, 0x0E},   {"SPDR", P.SPI.SPDR, 0x0F},
        {"UDR", P.UART.UDR, 0x0C},    {"UBRR", P.UART.UBRR, 0x09},  {"UCR", P.UART.UCR, 0x0A},
        {"USR", P.UART.USR, 0x0B},    {"ACSR", P.AC.ACSR, 0x08},
    };
    for (const auto& r : registers) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(r.Slot.Number, r.Number);
        // Stops before a missing slot's -1 could be used as an index in the next line.
        ASSERT_TRUE(r.Slot.Found());
        EXPECT_EQ(Model.IORegisters.Names[r.Slot.Index].Name, r.Name);
    }

    // Register and bit together pin down the place: COM1A0 is bit 6 of 0x2F. The last row looks at
    // SM0, which a chip with a single SM bit also fills.
    const struct {
        const char* Name;
        std::int32_t Slot;
        std::uint32_t Register;
        int Bit;
    } bits[] = {
        {"CS00", t0.CS0, 0x33, 0},      {"TOIE0", t0.TOIE, 0x39, 1},     {"TOV0", t0.TOV, 0x38, 1},
        {"CS10", t1.CS0, 0x2E, 0},      {"CTC1", t1.CTC, 0x2E, 3},       {"ICES1", t1.ICES, 0x2E, 6},
        {"ICNC1", t1.ICNC, 0x2E, 7},    {"PWM10", t1.PWM0, 0x2F, 0},     {"PWM11", t1.PWM1, 0x2F, 1},
        {"COM1A0", t1.COMA0, 0x2F, 6},  {"COM1B0", t1.COMB0, 0x2F, 4},   {"TOIE1", t1.TOIE, 0x39, 7},
        {"OCIE1A", t1.OCIEA, 0x39, 6},  {"OCIE1B", t1.OCIEB, 0x39, 5},   {"TICIE1", t1.TICIE, 0x39, 3},
        {"TOV1", t1.TOV, 0x38, 7},      {"OCF1A", t1.OCFA, 0x38, 6},     {"OCF1B", t1.OCFB, 0x38, 5},
        {"ICF1", t1.ICF, 0x38, 3},      {"SPR0", P.SPI.SPR0, 0x0D, 0},   {"SPIE", P.SPI.SPIE, 0x0D, 7},
        {"SPIF", P.SPI.SPIF, 0x0E, 7},  {"WCOL", P.SPI.WCOL, 0x0E, 6},   {"TXB8", P.UART.TXB8, 0x0A, 0},
        {"RXCIE", P.UART.RXCIE, 0x0A, 7}, {"OR", P.UART.OR, 0x0B, 3},    {"RXC", P.UART.RXC, 0x0B, 7},
        {"ACIS0", P.AC.ACIS0, 0x08, 0}, {"ACIC", P.AC.ACIC, 0x08, 2},    {"ACD", P.AC.ACD, 0x08, 7},
        {"SE", P.SleepMode.SE, 0x35, 5}, {"SM", P.SleepMode.SM0, 0x35, 4},
    };
    for (const auto& b : bits) {
        SCOPED_TRACE(b.Name);
        // Has to be fatal, because the next two lines index the bit table with the slot.
        ASSERT_GE(b.Slot, 0);
        EXPECT_EQ(Model.IOBits[b.Slot].Name, b.Name);
        EXPECT_EQ(Where(b.Slot), std::make_pair(b.Register, b.Bit));
    }
    EXPECT_EQ(P.AC.PositivePin, 0);
    EXPECT_EQ(P.AC.NegativePin, 1);
    EXPECT_EQ(t1.COMLetter, "A");
    EXPECT_EQ(t1.FOCLetter, ""); // the 8515 has no force-output bits
    EXPECT_EQ(t0.CSBitCount, 3);
    EXPECT_EQ(t1.PWMBitCount, 2);
    EXPECT_EQ(P.ADC.PrescalerCaptions[0], "Invalid");
    EXPECT_THAT(P.SleepMode.Captions, ElementsAre("Idle", "Power Down"));
}

// The slots are what the machine model's accessors take: bit slots as bit
// indexes with a field width, register slots by their numbers.
TEST_F(PeripheryChipTest, SlotsAddressTheChipsBytes)
{
    Load("AT90S8515", AT90S8515Spec());
    // Start of the I/O registers in data memory, the same value as PortsOrg in the layout.
    const std::uint32_t io = 0x20;
    const TCustomTimer& t1 = P.Timers[1];

    // Writes 5 into the three bits from CS10 upwards. The field starts at bit 0, so the byte
    // itself becomes 5.
    Model.SetIOBits(t1.CS0, t1.CSBitCount, 5);
    EXPECT_EQ(Model.SRAM.Data[io + 0x2E], 5);
    EXPECT_EQ(Model.GetIOBits(t1.CS0, t1.CSBitCount), 5);
    // The field starts at bit 6, so 3 in two bits becomes 3 << 6, which is 0xC0.
    Model.SetIOBits(t1.COMA0, 2, 3);
    EXPECT_EQ(Model.SRAM.Data[io + 0x2F], 0xC0);

    // The low register comes first and the high one second: 0x1234 puts 0x34 into TCNT1L and 0x12
    // into TCNT1H.
    Model.SetIOWord(t1.TCNT.Number, t1.TCNTH.Number, 0x1234);
    EXPECT_EQ(Model.SRAM.Data[io + 0x2C], 0x34);
    EXPECT_EQ(Model.SRAM.Data[io + 0x2D], 0x12);
    EXPECT_EQ(Model.GetIOWord(t1.TCNT.Number, t1.TCNTH.Number), 0x1234);

    Model.SetIOBit(P.SleepMode.SE, 1);
    EXPECT_EQ(Model.SRAM.Data[io + 0x35], 0x20);
    EXPECT_TRUE(Model.GetIOBit(P.SleepMode.SE));

    // This chip has no UBRRHI, so the high number is -1 and only the low byte is used. The value
    // read back then gives the rate for 25.
    Model.SetIOWord(P.UART.UBRR.Number, P.UART.UBRRHI.Number, 25);
    EXPECT_EQ(P.UART.BaudRate(Model.GetIOWord(P.UART.UBRR.Number, -1), 0, false, 4000000), 9615);
}

// Whatever the chip lacks stays -1, and every accessor on it does nothing
// or reads -1 / False.
TEST_F(PeripheryChipTest, MissingItemsAreInert)
{
    Load("AT90S8515", AT90S8515Spec());
    const TCustomTimer& t0 = P.Timers[0];
    const TCustomTimer& t2 = P.Timers[2];
    // Mixes bits lacking on a peripheral that is present, such as those of timer 0, with bits of
    // peripherals that are absent altogether.
    const std::int32_t missingBits[] = {
        t0.COMA0, t0.FOCA,   t0.PWM0,    t2.CS0,          t2.TOIE,         t2.AS,          P.ADC.ADEN,
        P.ADC.MUX0, P.UART.U2X, P.UART.UBRR8, P.UART.MPCM, P.UART0.RXEN, P.SleepMode.SM1, P.SPI.SPI2X,
    };
    const TRegisterSlot missingRegisters[] = {
        t0.TCCRB, t0.TCNTH, t2.TCNT, t2.OCRA, P.ADC.ADCL, P.ADC.ADMUX, P.UART.UBRRHI, P.UART.UCSRA, P.UART1.UDR,
    };
    // A fixed nonzero pattern lets the final comparison catch a write that strayed: a byte set to
    // 0xFF by the word write below would differ from 0xA5.
    std::fill(Model.SRAM.Data.begin(), Model.SRAM.Data.end(), std::uint8_t{0xA5});
    const std::vector<std::uint8_t> before = Model.SRAM.Data;

    for (std::int32_t b : missingBits) {
        EXPECT_EQ(b, -1);
        Model.SetIOBits(b, 2, 3);
        Model.SetIOBit(b, 1);
        EXPECT_EQ(Model.GetIOBits(b, 2), -1);
        EXPECT_FALSE(Model.GetIOBit(b));
    }
    for (const TRegisterSlot& r : missingRegisters) {
        EXPECT_EQ(r.Index, -1);
        EXPECT_EQ(r.Number, -1);
        // Both bytes are absent, and the word must neither be written nor read as 0: -1 keeps it
        // distinct from a register that holds zero.
        Model.SetIOWord(r.Number, r.Number, 0xFFFF);
        EXPECT_EQ(Model.GetIOWord(r.Number, r.Number), -1);
    }
    EXPECT_EQ(Model.SRAM.Data, before);

    // The missing bits leave the rules that depend on them as without.
    P.SPI.FillPrescalers(true);
    EXPECT_THAT(P.SPI.Dividers, ElementsAre(4, 16, 64, 128));
    // The high bits 3 and the double speed are both ignored, because UBRR8 and U2X are lacking;
    // the result equals that of plain 25.
    EXPECT_EQ(P.UART.BaudRate(25, 3, true, 4000000), 9615);
    // The absent register reads -1, and that value goes straight into the rate, which must come
    // out as 0.
    EXPECT_EQ(P.UART1.BaudRate(Model.GetIOWord(P.UART1.UBRR.Number, -1), 0, false, 4000000), 0);
    EXPECT_EQ(t2.GetCOMModes(true), t2.COMCaptions);
}

// Every load gives the descriptions the new chip's lists and slots; a
// failed load leaves none of the chip that was selected before.
TEST_F(PeripheryChipTest, EveryLoadReplacesListsAndSlots)
{
    Load("AT90S8515", AT90S8515Spec());
    ASSERT_TRUE(P.Timers[1].Exists);
    ASSERT_EQ(P.Timers[1].CSCount(), 8);

    // Clears the boxes of the first load, so that the next check sees only those of the second.
    UI.Reset();
    Load("AT90S1200", SmallChipSpec());
    ASSERT_EQ(Chip.GetName(), "AT90S1200");
    // Timer 0 is the only peripheral reported: it has its counter but no control register. The
    // absent ones add no box.
    EXPECT_THAT(BoxTexts(), ElementsAre("Can not detect TCCRA0"));
    EXPECT_TRUE(P.Timers[0].Exists);
    EXPECT_FALSE(P.Timers[1].Exists);
    EXPECT_EQ(P.Timers[1].CSCount(), 0);
    EXPECT_EQ(P.Timers[1].CSBitCount, 0);
    EXPECT_FALSE(P.SPI.Exists);
    EXPECT_FALSE(P.UART.Exists);
    EXPECT_FALSE(P.AC.Exists);
    EXPECT_FALSE(P.SleepMode.Exists);
    EXPECT_THAT(P.ADC.MuxCaptions, ElementsAre("ADC0", "ADC1"));
    // This chip sets the first prescaler to CK/2 while the 8515 left it invalid, so the entry
    // shows which load it came from.
    EXPECT_EQ(P.ADC.PrescalerCaptions[0], "CK/2");
    EXPECT_EQ(P.ADC.Dividers[0], 2);

    UI.Reset();
    std::vector<std::uint8_t> cut = WriteChipImage(AT90S8515Spec()).Bytes;
    // Half an image makes the load fail after a good chip was selected, which leaves the name
    // empty and must clear the descriptions too.
    cut.resize(cut.size() / 2);
    Chip.LoadFromImage("AT90S8515", cut, "AT90S8515.Chp");
    EXPECT_EQ(Chip.GetName(), "");
    // Detection on an empty chip finds no main register, so it adds no boxes to the one from the
    // load.
    ASSERT_EQ(UI.Boxes.size(), 1u); // the load's own box only
    for (const TCustomTimer& t : P.Timers) {
        EXPECT_FALSE(t.Exists);
        EXPECT_THAT(t.CSCaptions, IsEmpty());
        EXPECT_EQ(t.TCNT.Index, -1);
    }
    EXPECT_FALSE(P.SPI.Exists);
    EXPECT_FALSE(P.ADC.Exists);
    EXPECT_FALSE(P.UART.Exists);
    EXPECT_EQ(P.UART.UDR.Number, -1);
    EXPECT_FALSE(P.AC.Exists);
    EXPECT_EQ(P.AC.PositivePin, -1);
    EXPECT_FALSE(P.SleepMode.Exists);
    EXPECT_THAT(P.ADC.MuxCaptions, IsEmpty());
    EXPECT_THAT(P.SleepMode.Captions, IsEmpty());
    // The small chip had CK/2 here, so the failed load has to reset the prescaler as well.
    EXPECT_EQ(P.ADC.PrescalerCaptions[0], "Invalid");
}

// The program's bit declarations follow the chip's bits in the bit table;
// they never stand in for a bit the chip lacks.
TEST_F(PeripheryChipTest, ProgramBitsDoNotStandInForChipBits)
{
    TChipSpec layout = AT90S8515Spec();
    // Row 0 of the layout is ACSR, and bit 7 is the place of ACD.
    layout.Registers[0].Bits[7] = "-"; // no ACD
    Load("AT90S8515", layout);
    ASSERT_EQ(P.AC.ACD, -1);
    // Name, bit and register are just those the chip's own bit would have, so only the origin of
    // the entry can keep it out of the slot.
    Model.IOBits.Add({"ACD", 7, 0x08});
    Model.IOBits.Add({"U2X", 1, 0x0B});
    // The load has already reported ACD once; clearing that leaves only the box of the detection
    // below.
    UI.Reset();
    // Called directly, since adding bits to the table is not a chip load. U2X stays at -1 without
    // a box because it is optional.
    P.AutoDetect();
    EXPECT_EQ(P.AC.ACD, -1);
    EXPECT_EQ(P.UART.U2X, -1);
    EXPECT_THAT(BoxTexts(), ElementsAre("Can not detect ACD"));
}

// The chip's names are compared exactly: a text base that spells a name in
// another letter case does not give the chip that register or bit.
TEST_F(PeripheryChipTest, LetterCaseMattersInTheChipsNames)
{
    TChipSpec layout = AT90S8515Spec();
    // Changes one name of each kind: a main register, an ordinary bit and the sleep-enable bit.
    // The copy in layout is altered, so other tests still get the original spelling.
    for (TSpecRegister& r : layout.Registers) {
        if (r.Name == "SPDR")
            r.Name = "Spdr";
        if (r.Name == "ACSR")
            r.Bits[7] = "acd";
        if (r.Name == "MCUCR")
            r.Bits[5] = "se";
    }
    // The second pin carries AC-, so the comparator loses its negative input while AC+ is still
    // found.
    layout.Pins[1].InputNames[0] = "ac-";
    Load("AT90S8515", layout);
    EXPECT_FALSE(P.SPI.Exists);
    EXPECT_FALSE(P.SleepMode.Exists);
    EXPECT_TRUE(P.AC.Exists);
    EXPECT_EQ(P.AC.ACD, -1);
    EXPECT_EQ(P.AC.NegativePin, -1);
    // Two of the four changed names bring a box. Spdr and se make SPI and sleep mode absent, and
    // an absent peripheral reports nothing; the comparator is present and reports both of its
    // gaps.
    EXPECT_THAT(BoxTexts(), ElementsAre("Can not detect ACD", "Can not detect pin \"AC-\""));
}

} // namespace
