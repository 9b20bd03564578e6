// The machine's run of steps against Step: avr-gcc-built programs on the
// ATmega163 with the timers, the EEPROM, the watchdog and the pins at work
// run on two machines, one step by step with every model ticked each
// cycle, the other in runs of steps that let the core run on while the
// models are quiet; after every run both hold the same data space, EEPROM,
// core state and model state. Runs of one step compare after every
// instruction, longer runs the catching up over many events.

#include "support/MachineState.h"

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "support/AvrTools.h"
#include "support/Simavr.h"
#include "support/TempDir.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

class TRig : public TChipMachine {
public:
    TRig()
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        TChipMachine::Load("ATmega163");
        SetProgramFolderForTests("");
    }
    void Load(const std::vector<std::uint8_t>& flash)
    {
        LoadImage(flash);
        Machine.SetupForChip();
        Machine.Reset();
        // A shorter write keeps the programs short.
        Models.Get<TEEPROMControl>().WriteCycles = 3000;
    }

    // The parts under the names the tests have used for them.
    TChipMachine& Chip = *this;
};

std::string State(TRig& r) { return MachineState(r); }

// Stopwatches that stop the run: one cleared after each stop, one that
// stops once, one that only counts.
void SetStopwatches(TRig& r)
{
    std::array<TStopwatch, TStopwatches::Count>& w = r.Models.Get<TStopwatches>().Stopwatches;
    w[0].StopEnable = true;
    w[0].Limit = 5003;
    w[0].ClearAfterStop = true;
    w[1].StopEnable = true;
    w[1].Limit = 20011;
    w[2].Limit = 10;
}

struct TRunCase {
    const char* Name;
    const char* Source;
    std::int64_t Steps; // how long both machines run (a watchdog reset starts the cycle count again)
    // Between runs, at a step count of the step-by-step machine: levels
    // set on pins from outside, on both machines alike.
    std::function<void(TRig&, std::int64_t steps)> Outside;
    int Resets = 0; // watchdog resets at least seen on the way
    std::function<void(TRig&)> Setup = nullptr;
};
void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.Name; }

const char* const TimersSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char ov0, cmp1, ov2;
volatile unsigned int sum;
ISR(TIMER0_OVF_vect) { ++ov0; }
ISR(TIMER1_COMPA_vect) { ++cmp1; }
ISR(TIMER2_OVF_vect) { ++ov2; PORTB ^= 1; }
int main(void)
{
    DDRB = 0xFF;
    DDRD = 0xB0;
    TCCR0 = 2;
    OCR1A = 300;
    OCR1B = 100;
    TCCR1A = (1 << COM1A0) | (1 << COM1B0);
    TCCR1B = (1 << CTC1) | 1;
    OCR2 = 77;
    TCCR2 = (1 << COM20) | 3;
    TIMSK = (1 << TOIE0) | (1 << OCIE1A) | (1 << TOIE2);
    sei();
    for (;;) {
        sum += TCNT0;
        for (volatile int i = 0; i < 50; i++) {
        }
        if (ov0 > 20)
            TCCR0 = 0;
        if (cmp1 > 30)
            TIMSK &= ~(1 << OCIE1A);
    }
}
)";

const char* const EepromWatchdogSource = R"(
#include <avr/io.h>
static void write(unsigned char a, unsigned char v)
{
    while (EECR & (1 << EEWE)) {
    }
    EEAR = a;
    EEDR = v;
    EECR |= (1 << EEMWE);
    EECR |= (1 << EEWE);
}
int main(void)
{
    DDRB = 0xFF;
    for (unsigned char i = 0; i < 4; ++i)
        write(i, (unsigned char)(i * 3 + 1 + EEDR));
    while (EECR & (1 << EEWE)) {
    }
    EEAR = 2;
    EECR |= (1 << EERE);
    PORTB = EEDR;
    WDTCR = (1 << WDE) | 1;
    for (unsigned int k = 0; k < 10; ++k) {
        __asm__ __volatile__("wdr");
        for (volatile int j = 0; j < 50; j++) {
        }
    }
    // Off through the turn-off window, a while without it, on again.
    WDTCR = (1 << WDTOE) | (1 << WDE);
    WDTCR = 0;
    for (volatile int j = 0; j < 500; j++) {
    }
    WDTCR = (1 << WDE);
    for (;;) {
    }
}
)";

const char* const SleepSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
volatile unsigned char wakes;
ISR(TIMER0_OVF_vect) { ++wakes; }
ISR(TIMER2_COMP_vect) { PORTB ^= 2; }
int main(void)
{
    DDRB = 0xFF;
    TCCR0 = 3;
    OCR2 = 200;
    TCCR2 = (1 << CTC2) | 2;
    TIMSK = (1 << TOIE0) | (1 << OCIE2);
    sleep_enable();
    sei();
    while (wakes < 25)
        sleep_cpu();
    cli();
    sleep_cpu();
    return 0;
}
)";

const char* const CaptureSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char n;
volatile unsigned int captures[8];
volatile unsigned char pins;
ISR(TIMER1_CAPT_vect)
{
    if (n < 8)
        captures[n++] = ICR1;
    TCCR1B ^= (1 << ICES1);
}
int main(void)
{
    TCCR1B = (1 << ICNC1) | (1 << ICES1) | 2;
    TIMSK = (1 << TICIE1);
    sei();
    for (;;)
        pins ^= PIND;
}
)";

class MachineRun : public ::testing::TestWithParam<std::tuple<TRunCase, int>> {};

TEST_P(MachineRun, EndsEachRunInTheStateOfStepByStep)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TRunCase& c = std::get<0>(GetParam());
    const int runLength = std::get<1>(GetParam());
    const TAvrBuild build = BuildAvr("t.c", c.Source, "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    auto stepped = std::make_unique<TRig>();
    auto run = std::make_unique<TRig>();
    ASSERT_TRUE(stepped->Chip.Loaded());
    stepped->Load(build.Flash);
    run->Load(build.Flash);
    if (c.Setup) {
        c.Setup(*stepped);
        c.Setup(*run);
    }
    std::int64_t steps = 0;
    int runs = 0;
    int resets = 0;
    int stops = 0;
    // Runs of one step compare after every instruction: a third of the
    // program is enough for them.
    const std::int64_t budget = runLength == 1 ? c.Steps / 3 : c.Steps;
    while (steps < budget && !stepped->Machine.SleptWithInterruptsOff()) {
        if (c.Outside) {
            c.Outside(*stepped, steps);
            c.Outside(*run, steps);
        }
        TMachine::TRun r;
        r.MaxSteps = runLength;
        r.StopAtSleep = true;
        run->Machine.Run(r);
        ASSERT_GT(r.Steps, 0);
        for (std::int64_t i = 0; i < r.Steps; ++i) {
            const std::int64_t before = stepped->Machine.CPU.CycleCounter;
            stepped->Machine.Step();
            resets += stepped->Machine.CPU.CycleCounter < before;
            // A stop asked for ends the run right after its step.
            if (i + 1 < r.Steps) {
                ASSERT_FALSE(stepped->Machine.StopRequest) << "step " << steps + i << " asked for a stop";
            }
        }
        steps += r.Steps;
        ++runs;
        ASSERT_EQ(State(*stepped), State(*run)) << "after run " << runs << ", step " << steps;
        const std::vector<std::uint8_t>& a = stepped->Chip.Model.SRAM.Data;
        const std::vector<std::uint8_t>& b = run->Chip.Model.SRAM.Data;
        if (a != b) {
            // The first byte that differs names itself.
            std::size_t i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i])
                ++i;
            ASSERT_EQ(a.size(), b.size()) << "after run " << runs;
            ASSERT_EQ(int(a[i]), int(b[i])) << "data 0x" << std::hex << i << std::dec << " after run " << runs;
        }
        ASSERT_EQ(stepped->Chip.Model.EEPROM.Data, run->Chip.Model.EEPROM.Data) << "after run " << runs;
        if (run->Machine.StopRequest) {
            // What the debugger does at a stop: the state shown, the
            // request dropped.
            for (TRig* rig : {stepped.get(), run.get()}) {
                rig->Machine.StopRequest = false;
                rig->Models.Get<TStopwatches>().Refreshed();
            }
            ++stops;
        }
    }
    if (budget == c.Steps) {
        EXPECT_GE(resets, c.Resets);
    }
    if (c.Setup) {
        EXPECT_GT(stops, 2);
    }
}

const char* const ComparatorSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char changes, rises;
volatile unsigned int sum;
ISR(ANA_COMP_vect) { ++changes; }
int main(void)
{
    ACSR = (1 << ACIE);
    sei();
    for (;;) {
        for (volatile int i = 0; i < 20; i++)
            sum += i;
        if (ACSR & (1 << ACO))
            ++rises;
    }
}
)";

// ---- The SPI: a master at every rate and clock mode, polled and with its
// interrupt, MISO and SS set from outside (SS low makes mode faults); a
// slave clocked from outside on SS, SCK and MOSI, polled and with its
// interrupt, then by the program on its own port pins.
const char* const SpiMasterSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char got[16], n, faults, isr;
volatile unsigned int sum;
static const unsigned char modes[4] = {(1 << SPE) | (1 << MSTR), (1 << SPE) | (1 << MSTR) | (1 << SPR0) | (1 << CPHA),
    (1 << SPE) | (1 << MSTR) | (1 << SPR1) | (1 << CPOL) | (1 << DORD),
    (1 << SPE) | (1 << MSTR) | (1 << SPR1) | (1 << SPR0) | (1 << CPOL) | (1 << CPHA)};
ISR(SPI_STC_vect)
{
    got[n++ & 15] = SPDR;
    if (++isr < 40)
        SPDR = isr;
}
int main(void)
{
    // SS an input: its level comes from outside.
    DDRB = (1 << PB5) | (1 << PB7);
    for (unsigned char round = 0;; ++round) {
        SPCR = modes[round & 3];
        SPSR = (round & 4) ? (1 << SPI2X) : 0;
        for (unsigned char i = 0; i < 3; ++i) {
            SPDR = round + i;
            if (i == 1)
                SPDR = 0xEE; // collides
            while (!(SPSR & (1 << SPIF)))
                sum += i;
            got[n++ & 15] = SPDR;
            if (!(SPCR & (1 << MSTR))) {
                ++faults;
                break;
            }
        }
        // Idle a while, enabled.
        for (volatile unsigned char d = 0; d < 60; d++) {
        }
        isr = 0;
        SPCR |= (1 << SPIE);
        sei();
        SPDR = 0x5A;
        while (isr < 5 && (SPCR & (1 << MSTR)))
            sum += isr;
        cli();
        SPCR &= ~(1 << SPIE);
    }
}
)";

const char* const SpiSlaveSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char got[16], n, polled;
volatile unsigned int sum, guard;
ISR(SPI_STC_vect)
{
    const unsigned char b = SPDR;
    got[n++ & 15] = b;
    SPDR = b ^ 0x5A;
}
int main(void)
{
    // Clocked from outside, polled, then with the interrupt.
    DDRB = (1 << PB6); // MISO
    SPCR = (1 << SPE);
    SPDR = 0x3C;
    while (polled < 4 && ++guard < 2000) {
        if (SPSR & (1 << SPIF)) {
            got[n++ & 15] = SPDR;
            SPDR = ++polled;
        }
        sum += 3;
    }
    SPCR = (1 << SPE) | (1 << SPIE) | (1 << CPHA);
    sei();
    for (guard = 0; n < 12 && guard < 2000; ++guard)
        sum += n;
    // Clocked by the program on its own SCK and MOSI port pins, in each
    // clock mode.
    DDRB = (1 << PB5) | (1 << PB6) | (1 << PB7);
    for (unsigned char k = 0;; ++k) {
        SPCR = (1 << SPE) | (1 << SPIE) | ((k & 1) ? (1 << CPOL) : 0) | ((k & 2) ? (1 << CPHA) : 0);
        PORTB = (k & 1) ? (1 << PB7) : 0;
        for (signed char b = 7; b >= 0; --b) {
            if (((k ^ 0xA6) >> b) & 1)
                PORTB |= (1 << PB5);
            else
                PORTB &= ~(1 << PB5);
            PORTB ^= (1 << PB7);
            sum += PINB;
            PORTB ^= (1 << PB7);
        }
        for (volatile unsigned char d = 0; d < 20; d++) {
        }
    }
}
)";

// Pseudo-random levels from the step count, so that runs of every length
// see them change.
bool SpiNoise(std::int64_t steps, int bit) { return ((static_cast<std::uint64_t>(steps) * 2654435761u) >> bit) & 1; }

// UART
// Polled: every byte that comes in is kept and answered, the transmitter
// never pauses; later at double speed and with nine bits.
const char* const UartPolledSource = R"(
#include <avr/io.h>
volatile unsigned char got[16], n, errors;
volatile unsigned int sum;
int main(void)
{
    UBRR = 3;
    UCSRB = (1 << RXEN) | (1 << TXEN);
    unsigned char c = 0;
    for (;;) {
        if (UCSRA & (1 << RXC)) {
            if (UCSRA & ((1 << FE) | (1 << DOR)))
                ++errors;
            got[n++ & 15] = UDR;
        }
        if (UCSRA & (1 << UDRE)) {
            UDR = c;
            c = (unsigned char)(c * 5 + 1);
        }
        for (volatile unsigned char i = 0; i < 12; i++)
            sum += i;
        if (n == 6)
            UCSRA |= (1 << U2X);
        if (n == 12)
            UCSRB |= (1 << CHR9) | (1 << TXB8);
    }
}
)";

// Interrupt-driven: the receive-complete interrupt keeps the bytes, the
// data-register-empty interrupt sends bursts, transmit-complete counts.
// While the receiver is off for a while, RXD is a port output that the
// program toggles.
const char* const UartInterruptSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char ring[16], head, txc, fe, out, left;
volatile unsigned int sum;
ISR(UART_RX_vect)
{
    if (UCSRA & (1 << FE))
        ++fe;
    ring[head++ & 15] = UDR;
}
ISR(UART_UDRE_vect)
{
    if (left) {
        UDR = out++;
        --left;
    } else {
        UCSRB &= ~(1 << UDRIE);
    }
}
ISR(UART_TX_vect) { ++txc; }
int main(void)
{
    UBRR = 2;
    DDRD = 1;
    UCSRB = (1 << RXCIE) | (1 << TXCIE) | (1 << RXEN) | (1 << TXEN);
    sei();
    for (unsigned char round = 0;; ++round) {
        PORTD ^= 1;
        for (volatile int i = 0; i < 60; i++)
            sum += i;
        if (!(UCSRB & (1 << UDRIE))) {
            left = 2 + (round & 3);
            UCSRB |= (1 << UDRIE);
        }
        if (round == 4)
            UCSRB &= ~(1 << RXEN);
        if (round == 14)
            UCSRB |= (1 << RXEN);
        if (round == 20)
            UCSRA |= (1 << U2X);
    }
}
)";

// The far end sends bytes now and then; between them RXD is held low and
// high from outside for a while (a break, a frame without its stop bit).
void UartLine(TRig& r, std::int64_t steps)
{
    TUARTModel& u = r.Models.Get<TUARTModel>(0);
    if (steps % 5000 < 8 && u.PendingSends() == 0)
        u.Send(steps % 10000 < 8 ? "\x5A\xC3" : "\x01\xFF\x80");
    if (u.PendingSends() == 0 && steps % 5000 > 3000)
        r.Models.Get<TPinModel>().SetPinLevel(u.RXDPin, (steps / 300) % 4 != 1);
}

// ---- ADC: single conversions started by polling ADSC on inputs and
// dividers that change, free running with the divider changed while it
// runs, switched off in the middle; and free-running and single
// conversions whose interrupt takes the result, in idle sleep and awake.
const char* const AdcPolledSource = R"(
#include <avr/io.h>
volatile unsigned int sum, last[4];
int main(void)
{
    for (unsigned char round = 0;; ++round) {
        ADMUX = (round & 3) | ((round & 4) ? (1 << ADLAR) : 0);
        ADCSR = (1 << ADEN) | (1 << ADSC) | (1 + round % 7);
        while (ADCSR & (1 << ADSC))
            for (volatile unsigned char d = 0; d < 5; ++d) {
            }
        last[round & 3] = ADC;
        ADCSR |= (1 << ADIF);
        if ((round & 7) == 7) {
            ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | 3;
            for (unsigned char k = 0; k < 6; ++k) {
                while (!(ADCSR & (1 << ADIF)))
                    ++sum;
                ADCSR |= (1 << ADIF);
                sum += ADC;
                if (k == 3)
                    ADCSR = (ADCSR & ~((1 << ADIF) | 7)) | 1;
            }
            for (volatile unsigned char d = 0; d < 10; ++d) {
            }
            // Off in the middle of a conversion, a while enabled and idle.
            ADCSR = 0;
            ADCSR = (1 << ADEN) | 6;
            for (volatile unsigned char d = 0; d < 30; ++d) {
            }
        }
    }
}
)";

const char* const AdcInterruptSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
volatile unsigned char n;
volatile unsigned int sum;
ISR(ADC_vect)
{
    sum += ADC;
    if ((++n & 7) == 0)
        ADMUX = (ADMUX + 1) & 3;
    if (!(ADCSR & (1 << ADFR)))
        ADCSR |= (1 << ADSC);
}
int main(void)
{
    ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | (1 << ADIE) | 3;
    sei();
    for (;;) {
        for (volatile unsigned char d = 0; d < 200; ++d)
            sum ^= d;
        // Asleep until the next result, twice.
        set_sleep_mode(SLEEP_MODE_IDLE);
        sleep_enable();
        sleep_cpu();
        sleep_cpu();
        sleep_disable();
        if (n > 40) {
            // Single conversions, restarted by the interrupt, the divider 2,
            // and free running again.
            cli();
            if (ADCSR & (1 << ADFR))
                ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADIE) | (1 << ADIF) | 1;
            else
                ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | (1 << ADIE) | (1 << ADIF) | 3;
            n = 0;
            sei();
        }
    }
}
)";

// Every peripheral at once, as a polling program keeps them: the timers
// counting, the watchdog with a WDR and an EEPROM read each round, the
// UART and the SPI master sending without a pause, the ADC free running,
// the comparator, INT0 on rising edges from outside and INT1 on every
// change of the program's own output, their handlers counting them.
const char* const EveryPeripheralSource = R"(
#include <avr/interrupt.h>
#include <avr/io.h>
volatile unsigned char sent, edges, changes, spi;
volatile unsigned int sum;
ISR(INT0_vect) { ++edges; }
ISR(INT1_vect) { ++changes; }
int main(void)
{
    TCCR0 = 1;
    TCCR1B = 1;
    TCCR2 = 2;
    WDTCR = 0x0F;
    UBRR = 3;
    UCSRB = (1 << TXEN);
    DDRB = (1 << PB4) | (1 << PB5) | (1 << PB7);
    SPCR = (1 << SPE) | (1 << MSTR) | (1 << SPR0);
    SPDR = 0;
    ADMUX = 1;
    ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | 2;
    ACSR = 0;
    // INT1 (PD3) senses every change of the program's own output.
    DDRD = (1 << PD3);
    MCUCR = (1 << ISC01) | (1 << ISC00) | (1 << ISC10);
    GIMSK = (1 << INT0) | (1 << INT1);
    sei();
    for (;;) {
        __asm__ volatile("wdr");
        EEAR = sent & 63;
        EECR |= (1 << EERE);
        sent ^= EEDR;
        // A read whose stall falls on a plain instruction.
        __asm__ volatile("out %0, %1\n\tnop" ::"I"(_SFR_IO_ADDR(EECR)), "r"((unsigned char)(1 << EERE)));
        sent ^= EEDR;
        for (unsigned char i = 0; i < 16; ++i) {
            if (UCSRA & (1 << UDRE))
                UDR = ++sent;
            if (SPSR & (1 << SPIF)) {
                spi ^= SPDR;
                SPDR = sent;
            }
            sum += ADC + TCNT0 + (ACSR & (1 << ACO));
            if ((i & 7) == 3)
                PORTD ^= (1 << PD3);
        }
    }
}
)";

// ADC0 to ADC3 are PA0 to PA3: levels that change every few hundred steps.
// The ADC free running on port outputs the program changes, its result
// read with IN: a read of the result catches up the ADC alone, so an end
// must not take a pin's value the pins have not classified yet.
const char* const AdcOnPortOutputsSource = R"(
#include <avr/io.h>
volatile unsigned int sum;
int main(void)
{
    DDRA = 0x0F;
    ADCSR = (1 << ADEN) | (1 << ADSC) | (1 << ADFR) | 1;
    for (unsigned char round = 0;; ++round) {
        ADMUX = ((round >> 4) & 3) | ((round & 0x40) ? (1 << ADLAR) : 0);
        PORTA = round;
        for (unsigned char k = 0; k < (round & 7); ++k)
            sum += ADC;
    }
}
)";

void AdcInputs(TRig& r, std::int64_t steps)
{
    if (steps % 300 >= 8)
        return;
    for (int i = 0; i < 4; ++i) {
        const std::string pin = "PA" + std::to_string(i);
        r.Models.Get<TPinModel>().SetPinAnalog(r.Models.Get<TPinModel>().FindBySecondName(pin),
            static_cast<std::int32_t>((steps / 300 * 97 + i * 211) % 1024));
    }
}

const TRunCase RunCases[] = {
    {"TimersWithOutputsAndInterrupts", TimersSource, 80000, nullptr},
    {"EepromWritesReadAndWatchdogResets", EepromWatchdogSource, 60000, nullptr, 1},
    {"SleepUntilTheTimersWake", SleepSource, 100000, nullptr},
    {"InputCaptureOfLevelsFromOutside", CaptureSource, 40000,
        [](TRig& r, std::int64_t steps) {
            // ICP1 is PD6: a level every few thousand steps, and a pulse of
            // one step among them.
            const std::int32_t pin = r.Models.Get<TPinModel>().FindBySecondName("PD6");
            if (steps % 3000 < 8 && steps > 100)
                r.Models.Get<TPinModel>().SetPinLevel(pin, (steps / 3000) % 2 != 0);
            if (steps % 3000 == 1500)
                r.Models.Get<TPinModel>().SetPinLevel(pin, true);
            if (steps % 3000 == 1501)
                r.Models.Get<TPinModel>().SetPinLevel(pin, false);
        }},
    {"TimersStoppedByStopwatches", TimersSource, 80000, nullptr, 0, SetStopwatches},
    {"SleepStoppedByStopwatches", SleepSource, 100000, nullptr, 0, SetStopwatches},
    {"ComparatorOnLevelsFromOutside", ComparatorSource, 40000,
        [](TRig& r, std::int64_t steps) {
            // AIN0 and AIN1 are PB2 and PB3: the positive input above the
            // negative one every other 2000 steps.
            if (steps % 2000 < 8)
                r.Models.Get<TPinModel>().SetPinAnalog(r.Models.Get<TPinModel>().FindBySecondName("PB2"),
                    (steps / 2000) % 2 ? 700 : 300);
            r.Models.Get<TPinModel>().SetPinAnalog(r.Models.Get<TPinModel>().FindBySecondName("PB3"), 500);
        }},
    // The SPI.
    {"SpiMasterPolledAndInterruptsWithModeFaults", SpiMasterSource, 60000,
        [](TRig& r, std::int64_t steps) {
            TPinModel& pins = r.Models.Get<TPinModel>();
            pins.SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, SpiNoise(steps, 9));
            // SS low from outside a while every 9000 steps.
            pins.SetPinLevel(r.Models.Get<TSPIModel>().SSPin, steps < 5000 || steps % 9000 >= 1000);
        }},
    {"SpiSlaveClockedFromOutsideThenByItsOwnPort", SpiSlaveSource, 60000,
        [](TRig& r, std::int64_t steps) {
            // A master on the pins: a half bit every 37 steps, two idle
            // bits after every eight with SS high in one of them.
            TPinModel& pins = r.Models.Get<TPinModel>();
            const std::int64_t half = steps / 37, bit = (half / 2) % 10;
            pins.SetPinLevel(r.Models.Get<TSPIModel>().SSPin, bit == 9);
            // Until the program drives SCK and MOSI itself.
            if (r.Chip.Model.SRAM.Data[0x37] & 0x80)
                return;
            pins.SetPinLevel(r.Models.Get<TSPIModel>().SCKPin, bit < 8 && (half & 1));
            pins.SetPinLevel(r.Models.Get<TSPIModel>().MOSIPin, SpiNoise(steps / 74, 11));
        }},
    // UART
    {"UartPolledWithTheLineFromOutside", UartPolledSource, 60000, UartLine},
    {"UartInterruptsWithTheLineFromOutside", UartInterruptSource, 60000, UartLine},
    // ADC
    {"AdcPolledOnLevelsFromOutside", AdcPolledSource, 60000, AdcInputs},
    {"AdcInterruptsAwakeAndAsleep", AdcInterruptSource, 60000, AdcInputs},
    {"AdcFreeRunningOnPortOutputsItsProgramChanges", AdcOnPortOutputsSource, 40000, nullptr},
    // All of them.
    {"EveryPeripheralAtOnce", EveryPeripheralSource, 60000,
        [](TRig& r, std::int64_t steps) {
            TPinModel& pins = r.Models.Get<TPinModel>();
            AdcInputs(r, steps);
            pins.SetPinLevel(r.Models.Get<TSPIModel>().MISOPin, SpiNoise(steps, 9));
            // INT0 is PD2, AIN0 and AIN1 PB2 and PB3.
            pins.SetPinLevel(pins.FindBySecondName("PD2"), (steps / 500) % 2 != 0);
            if (steps % 1500 < 8)
                pins.SetPinAnalog(pins.FindBySecondName("PB2"), (steps / 1500) % 2 ? 700 : 300);
        }},
};

INSTANTIATE_TEST_SUITE_P(Programs, MachineRun, ::testing::Combine(::testing::ValuesIn(RunCases), ::testing::Values(1, 7, 1000)),
    [](const ::testing::TestParamInfo<std::tuple<TRunCase, int>>& i) {
        return std::string(std::get<0>(i.param).Name) + "_RunsOf" + std::to_string(std::get<1>(i.param));
    });

// The EEPROM's read and write sequence and the watchdog's reset beside
// simavr's ATmega16, whose EEPROM and watchdog registers are the
// ATmega163's: the same registers, SRAM and EEPROM at the end. Recorded
// differences:
// - Cycles are not compared: a write takes WriteCycles here (a setting of
//   the EEPROM window, 40,000 by default) and simavr's own time there, and
//   a read stalls the core 2 cycles here, as this EEPROM model does by
//   design; the polling loops absorb both. A watchdog reset starts the cycle
//   count again here (the core's reset), not in simavr.
struct TSimavrEndCase {
    const char* Name;
    const char* Source;
};
void PrintTo(const TSimavrEndCase& c, std::ostream* os) { *os << c.Name; }

class MachineBesideSimavr : public ::testing::TestWithParam<TSimavrEndCase> {};

TEST_P(MachineBesideSimavr, EndsWithTheSameRegistersSramAndEeprom)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TAvrBuild build = BuildAvr("t.c", GetParam().Source, "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TRig r;
    r.Load(build.Flash);
    r.Models.Get<TEEPROMControl>().WriteCycles = 40000;
    TMachine::TRun run;
    run.MaxSteps = 20000000;
    run.StopAtSleep = true;
    ASSERT_EQ(r.Machine.Run(run), TMachine::TRunEnd::Slept);
    TSimavr sim("atmega16");
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    ASSERT_TRUE(sim.RunUntilSleep(50000000));
    const TSimavrState s = sim.State();
    const std::vector<std::uint8_t>& data = r.Chip.Model.SRAM.Data;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(int(data[static_cast<std::size_t>(i)]), int(s.Regs[i])) << "r" << i;
    for (std::size_t a = 0x60; a < data.size(); ++a)
        ASSERT_EQ(int(data[a]), int(s.Data.at(a))) << "SRAM 0x" << std::hex << a;
    const std::vector<std::uint8_t> eeprom = sim.Eeprom();
    const std::vector<std::uint8_t>& ours = r.Chip.Model.EEPROM.Data;
    ASSERT_GE(eeprom.size(), 64u);
    for (std::size_t a = 0; a < 64; ++a)
        EXPECT_EQ(int(ours.at(a)), int(eeprom[a])) << "EEPROM " << a;
}

INSTANTIATE_TEST_SUITE_P(Programs, MachineBesideSimavr,
    ::testing::Values(TSimavrEndCase{"EepromWritesAndReads", R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
volatile unsigned char back[8];
static void wait(void)
{
    while (EECR & (1 << EEWE)) {
    }
}
int main(void)
{
    for (unsigned char i = 0; i < 6; ++i) {
        wait();
        EEAR = i + 10;
        EEDR = 0x30 + 7 * i;
        EECR |= 1 << EEMWE;
        EECR |= 1 << EEWE;
    }
    // Without the master write enable nothing is written.
    wait();
    EEAR = 20;
    EEDR = 0x55;
    EECR |= 1 << EEWE;
    for (unsigned char i = 0; i < 8; ++i) {
        wait();
        EEAR = i + 10;
        EECR |= 1 << EERE;
        back[i] = EEDR;
    }
    cli();
    sleep_enable();
    sleep_cpu();
    return 0;
}
)"},
        TSimavrEndCase{"WatchdogResets", R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
unsigned char starts __attribute__((section(".noinit")));
volatile unsigned char seen;
int main(void)
{
    ++starts;
    seen = starts;
    if (starts >= 3) {
        cli();
        sleep_enable();
        sleep_cpu();
    }
    WDTCR = 1 << WDE;
    for (;;) {
    }
}
)"}),
    [](const ::testing::TestParamInfo<TSimavrEndCase>& i) { return std::string(i.param.Name); });

// simrun --machine, the headless runner on the debugger's machine, on an
// avr-gcc program whose timer interrupts count in the background while
// the main program computes with calls and memory traffic, beside simavr:
// the same registers, program counter, stack pointer, SREG and globals;
// cycles 4 more per interrupt entered (the data sheet's entry cycles,
// which simavr does not count). The stack below the globals is not
// compared: the interrupts push their return addresses at other places.
TEST(SimrunMachine, AnInterruptProgramEndsInSimavrsState)
{
    if (!TSimavr::Available())
        GTEST_SKIP() << "libsimavr-dev not installed";
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const std::string simrun = std::string(TRELMIX_PROGRAM_DIR) + "/simrun";
    if (!std::filesystem::exists(simrun))
        GTEST_SKIP() << "simrun not built";
    const TAvrBuild build = BuildAvr("t.c", R"(
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
// The only global, at the SRAM's start.
volatile struct {
    unsigned char overflows;
    unsigned int sums[16];
} g;
ISR(TIMER0_OVF_vect) { ++g.overflows; }
static unsigned int fib(unsigned char n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
int main(void)
{
    TIMSK = 1 << TOIE0;
    TCCR0 = 3;
    sei();
    for (unsigned char i = 0; i < 16; ++i)
        g.sums[i] = fib(i) + (i ? g.sums[i - 1] : 0);
    cli();
    sleep_enable();
    sleep_cpu();
    return 0;
}
)", "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TTempDir dir;
    const std::string hex = dir.File("irq.hex");
    std::ofstream(hex) << build.Hex;
    std::string out;
    {
        FILE* p = ::popen((simrun + " --machine ATmega163 " + hex).c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ASSERT_EQ(::pclose(p), 0) << out;
    }
    // simrun's lines by their first word; the data lines by address.
    std::map<std::string, std::string> lines;
    std::vector<std::uint8_t> data;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "data") {
            std::string address;
            words >> address;
            for (std::string byte; words >> byte;)
                data.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        } else {
            std::getline(words, lines[key]);
        }
    }
    TSimavr sim("atmega16");
    ASSERT_TRUE(sim.LoadHex(build.Hex));
    ASSERT_TRUE(sim.RunUntilSleep(100000000));
    const TSimavrState s = sim.State();
    ASSERT_GE(data.size(), 0x100u);
    const unsigned overflows = data[0x60];
    EXPECT_GT(overflows, 3u);
    auto hex4 = [](unsigned v) {
        char t[8];
        std::snprintf(t, sizeof t, " %04X", v);
        return std::string(t);
    };
    EXPECT_EQ(lines["cycles"], " " + std::to_string(s.Cycles + 4 * overflows));
    EXPECT_EQ(lines["pc"], hex4(s.Pc));
    EXPECT_EQ(lines["sp"], hex4(s.Sp));
    std::string sreg = " ";
    for (int bit = 7; bit >= 0; --bit)
        sreg += static_cast<char>('0' + ((s.Sreg >> bit) & 1));
    EXPECT_EQ(lines["sreg"], sreg);
    std::string regs;
    for (const std::uint8_t r : s.Regs) {
        char t[4];
        std::snprintf(t, sizeof t, " %02X", r);
        regs += t;
    }
    EXPECT_EQ(lines["regs"], regs);
    // The globals: the count and the sums.
    for (std::size_t a = 0x60; a < 0x60 + 1 + 2 * 16; ++a)
        EXPECT_EQ(int(data[a]), int(s.Data.at(a))) << "SRAM 0x" << std::hex << a;
}

} // namespace


// A failing instruction inside a run of plain instructions: the run ends
// with its error, the steps before it counted, and the core and the data
// space as a step-by-step machine leaves them at the same instruction
// (the changes the instruction made before its failing check kept).
struct TFailingRunCase {
    const char* Name;
    std::vector<std::uint16_t> Words;
    std::int32_t StackLimit; // -1: the chip's own
    const char* Message;     // how the error's text starts
};
void PrintTo(const TFailingRunCase& c, std::ostream* os) { *os << c.Name; }

class MachineRunFailing : public ::testing::TestWithParam<TFailingRunCase> {};

// ATmega163 words.
constexpr std::uint16_t Ldi(unsigned d, unsigned k) { return 0xE000 | ((k & 0xF0) << 4) | ((d - 16) << 4) | (k & 0x0F); }
constexpr std::uint16_t Out(unsigned a, unsigned r) { return 0xB800 | ((a & 0x30) << 5) | (r << 4) | (a & 0x0F); }
constexpr std::uint16_t Push(unsigned r) { return 0x920F | (r << 4); }
constexpr std::uint16_t IncR16 = 0x9503, Ret = 0x9508, Ijmp = 0x9409, Nop = 0x0000;
constexpr std::uint16_t Rcall(int k) { return 0xD000 | (k & 0x0FFF); }
constexpr unsigned Spl = 0x3D, Sph = 0x3E;

// The program memory's bytes of the words, low byte first.
std::vector<std::uint8_t> Flash(const std::vector<std::uint16_t>& words)
{
    std::vector<std::uint8_t> flash;
    for (const std::uint16_t w : words) {
        flash.push_back(static_cast<std::uint8_t>(w));
        flash.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return flash;
}

TEST_P(MachineRunFailing, EndsWithTheErrorInTheStateOfStepByStep)
{
    const TFailingRunCase& c = GetParam();
    const std::vector<std::uint8_t> flash = Flash(c.Words);
    auto stepped = std::make_unique<TRig>();
    auto run = std::make_unique<TRig>();
    ASSERT_TRUE(stepped->Chip.Loaded());
    for (TRig* r : {stepped.get(), run.get()}) {
        r->Load(flash);
        if (c.StackLimit >= 0)
            r->Chip.Processor.StackLimit = c.StackLimit;
    }
    std::int64_t steps = 0;
    std::string error;
    for (; error.empty(); ++steps) {
        ASSERT_LT(steps, 100) << "no error step by step";
        try {
            stepped->Machine.Step();
        } catch (const EAVRMessage& e) {
            error = e.Message;
            break;
        }
    }
    EXPECT_EQ(error.rfind(c.Message, 0), 0u) << error;
    TMachine::TRun r;
    r.MaxSteps = 1000;
    try {
        run->Machine.Run(r);
        ADD_FAILURE() << "no error in the run";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, error);
    }
    EXPECT_EQ(r.Steps, steps);
    // The core's line of the state.
    auto core = [](TRig& rig) {
        const std::string s = State(rig);
        return s.substr(0, s.find('\n'));
    };
    EXPECT_EQ(core(*stepped), core(*run));
    EXPECT_EQ(stepped->Chip.Model.SRAM.Data, run->Chip.Model.SRAM.Data);
}

// Stores of a run of plain instructions to bytes no model watches keep
// the bytes' implemented bits and write-one-to-clear bits, as a step does.
TEST(MachineRunMasks, PlainStoresKeepTheMasksOfTheirBytes)
{
    constexpr std::uint16_t StXIncR16 = 0x930D, LoopHere = 0xCFFF;
    const std::vector<std::uint8_t> flash =
        Flash({Ldi(26, 0x00), Ldi(27, 0x01), Ldi(16, 0x5A), StXIncR16, StXIncR16, LoopHere});
    auto stepped = std::make_unique<TRig>();
    auto run = std::make_unique<TRig>();
    ASSERT_TRUE(stepped->Chip.Loaded());
    for (TRig* r : {stepped.get(), run.get()}) {
        r->Load(flash);
        TSRAM& sram = r->Chip.Model.SRAM;
        sram.ImplMask[0x100] = 0x0F;
        sram.W1CMask[0x101] = 0xF0;
        sram.Data[0x101] = 0xFF;
    }
    TMachine::TRun r;
    r.MaxSteps = 20;
    run->Machine.Run(r);
    ASSERT_EQ(r.Steps, 20);
    for (int i = 0; i < 20; ++i)
        stepped->Machine.Step();
    for (TRig* rig : {stepped.get(), run.get()}) {
        EXPECT_EQ(int(rig->Chip.Model.SRAM.Data[0x100]), 0x0A);
        EXPECT_EQ(int(rig->Chip.Model.SRAM.Data[0x101]), 0xAA);
    }
    EXPECT_EQ(State(*stepped), State(*run));
}

INSTANTIATE_TEST_SUITE_P(Instructions, MachineRunFailing,
    ::testing::Values(
        // The return address popped lies past the program.
        TFailingRunCase{"ReturnOutOfTheProgram",
            {Ldi(16, 0x04), Out(Sph, 16), Ldi(16, 0x5F), Out(Spl, 16), Ldi(16, 0xFF), Push(16), Push(16), Ret},
            -1, "Program Counter"},
        // An indirect jump past the program's last address.
        TFailingRunCase{"JumpPastTheProgram", {Ldi(30, 0x00), Ldi(31, 0x10), IncR16, Nop, Ijmp}, -1, "Program Counter"},
        // The call's low byte is pushed, its high byte would go below the
        // stack limit: the byte and the stack pointer stay, PC does not move.
        TFailingRunCase{"CallReachingTheStackLimit",
            {Ldi(16, 0x01), Out(Sph, 16), Ldi(16, 0x01), Out(Spl, 16), IncR16, Rcall(1), Nop, Nop}, 0x100,
            "Stack pointer"},
        // A push at the stack limit.
        TFailingRunCase{"PushAtTheStackLimit",
            {Ldi(16, 0x01), Out(Sph, 16), Ldi(16, 0x00), Out(Spl, 16), IncR16, Push(16), Nop}, 0x100,
            "Stack pointer"}),
    [](const ::testing::TestParamInfo<TFailingRunCase>& info) { return std::string(info.param.Name); });
