// The interrupt controller on the ATmega163's interrupt table: priority by
// the table's order, the active levels and the clear-on-entry rule, waking
// from SLEEP, one instruction after SEI and RETI, the entry's cycles; and
// avr-gcc-built programs whose interrupt fires without any peripheral
// model.

#include "simulator/_Machine.h"
#include "support/AvrTools.h"
#include "support/SimulatedChip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Data-space addresses and bits of the ATmega163 (I/O number + 0x20).
constexpr std::uint32_t SREG = 0x5F, GIMSK = 0x5B, GIFR = 0x5A, TIMSK = 0x59, TIFR = 0x58, MCUCR = 0x55,
                        EECR = 0x3C;
constexpr std::uint8_t INT0 = 1 << 6, INTF0 = 1 << 6, TOIE0 = 1 << 0, TOV0 = 1 << 0, SE = 1 << 6, EEWE = 1 << 1,
                       EERIE = 1 << 3;
// The word addresses of the vectors used.
constexpr std::uint32_t VectorINT0 = 2, VectorTOV0 = 0x12;

std::string Hex2(unsigned v)
{
    char t[8];
    std::snprintf(t, sizeof t, "%02X", v & 0xFFu);
    return t;
}

// The chip, its machine and a program assembled for it.
class TRig {
public:
    TRig() : Machine(Chip.Model, Chip.Processor, Chip.UI, Chip.Messages) {}

    // Assembles and loads the source; sets the machine up and resets it.
    bool Load(const std::string& source)
    {
        // A word after the last SLEEP, which advances with SE clear.
        const TAssembly a = AssembleAvr(source + "\n    nop\n", "atmega163", true);
        if (!a.Ok) {
            Errors = a.Errors;
            return false;
        }
        Chip.LoadProgram(a.Words);
        Machine.SetupForChip();
        Machine.Reset();
        return true;
    }
    // Steps until SLEEP with I off, at most n steps; false when it did not
    // end.
    bool RunToEnd(int n = 100000)
    {
        for (int i = 0; i < n; ++i) {
            Machine.Step();
            if (Machine.SleptWithInterruptsOff())
                return true;
        }
        return false;
    }
    std::uint8_t& Data(std::uint32_t a) { return Chip.Model.SRAM.Data.at(a); }
    // The trail the programs below write from 0x100 on, up to the first 0.
    std::string Trail()
    {
        std::string t;
        for (std::uint32_t a = 0x100; Data(a) != 0 && a < 0x140; ++a)
            t += (t.empty() ? "" : " ") + Hex2(Data(a));
        return t;
    }

    TSimulatedChip Chip{"ATmega163"};
    TMachine Machine;
    std::string Errors;
};

// The programs' frame: vectors of INT0 and TIMER0_OVF to handlers that
// write 01 / 02 to the trail (X from 0x100), the stack at the end of SRAM.
const char* const Frame = R"(
    .org 0
    jmp main
    .org 2*2
    jmp int0
    .org 0x12*2
    jmp tov0
    .org 0x30*2
int0:
    ldi r16, 0x01
    st X+, r16
    reti
tov0:
    ldi r16, 0x02
    st X+, r16
    reti
main:
    ldi r16, 0x04
    out 0x3E, r16
    ldi r16, 0x5F
    out 0x3D, r16
    ldi r26, 0x00
    ldi r27, 0x01
    ldi r18, 0xA0
    ldi r19, 0xA1
    ldi r20, 0xA2
)";

TEST(InterruptController, PriorityByTableOrderAndOneInstructionAfterSeiAndReti)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TRig rig;
    ASSERT_TRUE(rig.Chip.Loaded());
    ASSERT_TRUE(rig.Load(std::string(Frame) + R"(
    ldi r16, 0x40
    out 0x3B, r16   ; INT0 enabled
    ldi r16, 0x01
    out 0x39, r16   ; TOIE0 enabled
    sei
    st X+, r18
    st X+, r19
    st X+, r20
    cli
    sleep
)")) << rig.Errors;
    // Both flags pending before the program enables anything: TIMER0_OVF
    // comes later in the table than INT0.
    rig.Data(TIFR) = TOV0;
    rig.Data(GIFR) = INTF0;
    ASSERT_TRUE(rig.RunToEnd());
    // One instruction after SEI, one after the first RETI.
    EXPECT_EQ(rig.Trail(), "A0 01 A1 02 A2");
    // Cleared on entry.
    EXPECT_EQ(rig.Data(GIFR) & INTF0, 0);
    EXPECT_EQ(rig.Data(TIFR) & TOV0, 0);
    EXPECT_EQ(rig.Machine.Interrupts.Entries, 2);
}

// Every way of setting I holds a pending interrupt for one more
// instruction: SEI, and OUT, ST, STD and STS to SREG (the data sheets
// name SEI and RETI; the core is the same whichever instruction writes
// the bit, as measured on an ATmega). A write that leaves I clear lets
// nothing in. In single steps and in a run alike.
struct TEnableCase {
    const char* Name;
    const char* Code;
    const char* Trail;
};
void PrintTo(const TEnableCase& c, std::ostream* out) { *out << c.Name; }
const TEnableCase EnableCases[] = {
    {"Sei", "sei", "A0 01 A1 A2"},
    {"OutSREG", "ldi r17, 0x80\n out 0x3F, r17", "A0 01 A1 A2"},
    {"StToSREG", "ldi r28, 0x5F\n ldi r29, 0\n ldi r17, 0x81\n st Y, r17", "A0 01 A1 A2"},
    {"StdToSREG", "ldi r28, 0x50\n ldi r29, 0\n ldi r17, 0x80\n std Y+15, r17", "A0 01 A1 A2"},
    {"StsToSREG", "ldi r17, 0x80\n sts 0x5F, r17", "A0 01 A1 A2"},
    {"OutSREGWithoutI", "ldi r17, 0x7F\n out 0x3F, r17", "A0 A1 A2"},
};
class InterruptEnables : public ::testing::TestWithParam<TEnableCase> {};

TEST_P(InterruptEnables, OneMoreInstructionBeforeThePendingInterrupt)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "a run" : "single steps");
        TRig rig;
        ASSERT_TRUE(rig.Load(std::string(Frame) + R"(
    ldi r16, 0x40
    out 0x3B, r16   ; INT0 enabled
)" + GetParam().Code + R"(
    st X+, r18
    st X+, r19
    st X+, r20
    cli
    sleep
)")) << rig.Errors;
        rig.Data(GIFR) = INTF0;
        if (run) {
            TMachine::TRun r;
            r.MaxSteps = 100000;
            r.StopAtSleep = true;
            rig.Machine.Run(r);
            EXPECT_TRUE(rig.Machine.SleptWithInterruptsOff());
        } else {
            ASSERT_TRUE(rig.RunToEnd());
        }
        EXPECT_EQ(rig.Trail(), GetParam().Trail);
    }
}
INSTANTIATE_TEST_SUITE_P(Ways, InterruptEnables, ::testing::ValuesIn(EnableCases),
    [](const auto& info) { return std::string(info.param.Name); });

// One step at a time through an entry: the return address, I, the vector
// and the cycles of the data sheet (4 for the entry, 3 for the vector's
// JMP, 4 for RETI).
TEST(InterruptController, EntryPushesTheReturnAddressAndTakesFourCycles)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TRig rig;
    ASSERT_TRUE(rig.Load(std::string(Frame) + R"(
    ldi r16, 0x40
    out 0x3B, r16
    sei
    nop
spin:
    rjmp spin
)")) << rig.Errors;
    TMachine& m = rig.Machine;
    TCPU& cpu = m.CPU;
    // To the NOP after SEI, with INT0 pending: the NOP runs first.
    while (!(cpu.GetSREG() & 0x80))
        m.Step();
    const std::uint32_t spin = cpu.PC + 1; // after the NOP
    rig.Data(GIFR) = INTF0;
    m.Step();
    EXPECT_FALSE(m.InterruptEntered);
    ASSERT_EQ(cpu.PC, spin);
    std::int64_t before = cpu.CycleCounter;
    m.Step();
    ASSERT_TRUE(m.InterruptEntered);
    EXPECT_EQ(cpu.CycleCounter - before, 4);
    EXPECT_EQ(cpu.PC, VectorINT0);
    EXPECT_EQ(cpu.GetSREG() & 0x80, 0);
    EXPECT_EQ(rig.Data(GIFR) & INTF0, 0);
    EXPECT_FALSE(cpu.CallDone);
    const std::uint32_t sp = cpu.GetSP();
    EXPECT_EQ(sp, 0x45Du);
    // The high byte at the lower address, as on the chip.
    EXPECT_EQ(rig.Data(sp + 1), (spin >> 8) & 0xFF);
    EXPECT_EQ(rig.Data(sp + 2), spin & 0xFF);
    before = cpu.CycleCounter;
    m.Step(); // JMP to the handler
    EXPECT_EQ(cpu.CycleCounter - before, 3);
    m.Step();
    m.Step();
    before = cpu.CycleCounter;
    m.Step(); // RETI
    EXPECT_TRUE(cpu.ReturnDone);
    EXPECT_EQ(cpu.CycleCounter - before, 4);
    EXPECT_EQ(cpu.PC, spin);
    EXPECT_NE(cpu.GetSREG() & 0x80, 0);
}

// Which levels fire: a flag entry of the table's "+" kind is active at 1,
// the EEPROM-ready entry (no "+") at 0; an enable bit at 0, or I at 0,
// holds everything back.
struct TLevelCase {
    const char* Name;
    std::uint32_t EnableAddress;
    std::uint8_t EnableBit;
    std::uint32_t FlagAddress;
    std::uint8_t FlagValue;
    bool Interrupts;
    bool Enters;
    std::uint32_t Vector;
    std::uint8_t FlagAfter; // the flag register after the step
};

void PrintTo(const TLevelCase& c, std::ostream* os) { *os << c.Name; }

class InterruptLevels : public ::testing::TestWithParam<TLevelCase> {};

TEST_P(InterruptLevels, EnterAtTheActiveLevelOnly)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    const TLevelCase& c = GetParam();
    TRig rig;
    ASSERT_TRUE(rig.Load(std::string(Frame) + "spin:\n    rjmp spin\n")) << rig.Errors;
    TMachine& m = rig.Machine;
    for (int i = 0; i < 11; ++i) // the frame's set-up
        m.Step();
    rig.Data(c.EnableAddress) = c.EnableBit;
    rig.Data(c.FlagAddress) = c.FlagValue;
    m.CPU.SetSREG(c.Interrupts ? 0x80 : 0);
    const std::uint32_t pc = m.CPU.PC;
    m.Step();
    EXPECT_EQ(m.InterruptEntered, c.Enters);
    EXPECT_EQ(m.CPU.PC, c.Enters ? c.Vector : pc);
    EXPECT_EQ(Hex2(rig.Data(c.FlagAddress)), Hex2(c.FlagAfter));
}

const TLevelCase LevelCases[] = {
    {"FlagSetEnabled", GIMSK, INT0, GIFR, INTF0, true, true, VectorINT0, 0},
    {"FlagClear", GIMSK, INT0, GIFR, 0, true, false, 0, 0},
    {"EnableClear", GIMSK, 0, GIFR, INTF0, true, false, 0, INTF0},
    {"InterruptsOff", GIMSK, INT0, GIFR, INTF0, false, false, 0, INTF0},
    {"OtherFlagBitsStay", GIMSK, INT0, GIFR, INTF0 | 0x80, true, true, VectorINT0, 0x80},
    // EEPROM ready: pending while EEWE is 0, which is a status bit and no
    // flag: the entry leaves it.
    {"ActiveLowPending", EECR, EERIE, EECR, EERIE, true, true, 0x1E, EERIE},
    {"ActiveLowBusy", EECR, EERIE, EECR, EERIE | EEWE, true, false, 0, EERIE | EEWE},
};

INSTANTIATE_TEST_SUITE_P(Table, InterruptLevels, ::testing::ValuesIn(LevelCases),
    [](const ::testing::TestParamInfo<TLevelCase>& i) { return std::string(i.param.Name); });

TEST(InterruptController, FlagBitsOfThePlusKindAreClearedByWritingOne)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TRig rig;
    ASSERT_TRUE(rig.Load(std::string(Frame) + R"(
    ldi r16, 0x00
    out 0x3A, r16   ; 0 leaves INTF0
    in r21, 0x3A
    ldi r16, 0x40
    out 0x3A, r16   ; 1 clears it
    in r22, 0x3A
    cli
    sleep
)")) << rig.Errors;
    rig.Data(GIFR) = INTF0;
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_EQ(Hex2(rig.Data(21)), Hex2(INTF0));
    EXPECT_EQ(Hex2(rig.Data(22)), "00");
}

// The entry whose flag the chip's UART leaves set (clear-on-entry off):
// the flag stays through the entry.
TEST(InterruptController, WithoutClearOnEntryTheFlagStays)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TRig rig;
    TXDim<TInterruptRecord>& table = rig.Chip.Model.Interrupts;
    for (std::int32_t i = 0; i < table.GetCount(); ++i)
        if (table[i].FlagBitName == "INTF0")
            table[i].ClearOnEntry = 0;
    ASSERT_TRUE(rig.Load(std::string(Frame) + "spin:\n    rjmp spin\n")) << rig.Errors;
    for (int i = 0; i < 11; ++i)
        rig.Machine.Step();
    rig.Data(GIMSK) = INT0;
    rig.Data(GIFR) = INTF0;
    rig.Machine.CPU.SetSREG(0x80);
    rig.Machine.Step();
    ASSERT_TRUE(rig.Machine.InterruptEntered);
    EXPECT_EQ(rig.Data(GIFR), INTF0);
}

// SLEEP with SE set stops the core on its word; an interrupt wakes it, the
// return address is the word after SLEEP, and waking costs 4 cycles more
// than the entry.
TEST(InterruptController, WakesTheSleepingCorePastItsSleep)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TRig rig;
    ASSERT_TRUE(rig.Load(std::string(Frame) + R"(
    ldi r16, 0x40
    out 0x35, r16   ; SE
    out 0x3B, r16   ; INT0 enabled
    sei
    sleep
    st X+, r18
    cli
    sleep
)")) << rig.Errors;
    TMachine& m = rig.Machine;
    while (!m.CPU.Sleeping)
        m.Step();
    const std::uint32_t sleepWord = m.CPU.PC;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t before = m.CPU.CycleCounter;
        m.Step();
        EXPECT_EQ(m.CPU.CycleCounter - before, 1);
        EXPECT_EQ(m.CPU.PC, sleepWord);
    }
    rig.Data(GIFR) = INTF0;
    const std::int64_t before = m.CPU.CycleCounter;
    m.Step();
    ASSERT_TRUE(m.InterruptEntered);
    EXPECT_FALSE(m.CPU.Sleeping);
    EXPECT_EQ(m.CPU.CycleCounter - before, 8);
    const std::uint32_t sp = m.CPU.GetSP();
    EXPECT_EQ((rig.Data(sp + 1) << 8 | rig.Data(sp + 2)), static_cast<int>(sleepWord + 1));
    rig.Data(MCUCR) = 0; // the last SLEEP ends the program
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_EQ(rig.Trail(), "01 A0");
}

// A stack error on entry: I and the flag are already cleared, the program
// counter is restored, and the error reaches the step's caller.
TEST(InterruptController, StackErrorOnEntryRestoresTheProgramCounter)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr not installed";
    TRig rig;
    ASSERT_TRUE(rig.Load(std::string(Frame) + "spin:\n    rjmp spin\n")) << rig.Errors;
    for (int i = 0; i < 11; ++i)
        rig.Machine.Step();
    rig.Chip.Processor.StackLimit = static_cast<std::int32_t>(rig.Machine.CPU.GetSP());
    rig.Data(GIMSK) = INT0;
    rig.Data(GIFR) = INTF0;
    rig.Machine.CPU.SetSREG(0x80);
    const std::uint32_t pc = rig.Machine.CPU.PC;
    EXPECT_ANY_THROW(rig.Machine.Step());
    EXPECT_EQ(rig.Machine.CPU.PC, pc);
    EXPECT_EQ(rig.Machine.CPU.GetSREG() & 0x80, 0);
    EXPECT_EQ(rig.Data(GIFR) & INTF0, 0);
}

// Set-up resolves the table by name for every chip anew; a missing name is
// reported and its interrupt never fires.
TEST(InterruptController, SetupResetsAndResolvesEveryIndex)
{
    TRig rig;
    ASSERT_TRUE(rig.Chip.Loaded());
    TXDim<TInterruptRecord>& table = rig.Chip.Model.Interrupts;
    for (std::int32_t i = 0; i < table.GetCount(); ++i) {
        table[i].EnableBitIndex = 7;
        table[i].FlagBitIndex = 7;
        table[i].PinIndex = 7;
    }
    const std::int32_t int0 = 1;
    ASSERT_EQ(table[int0].Name, "EXT_INT0");
    table[int0].EnableBitName = "NOSUCHBIT";
    rig.Chip.UI.Boxes.clear();
    rig.Machine.SetupForChip();
    // The reset entry has a pin and no bits.
    EXPECT_EQ(table[0].EnableBitIndex, -1);
    EXPECT_EQ(table[0].FlagBitIndex, -1);
    EXPECT_EQ(table[int0].EnableBitIndex, -1);
    EXPECT_EQ(rig.Chip.Model.IOBits[table[int0].FlagBitIndex].Name, "INTF0");
    ASSERT_EQ(rig.Chip.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.Chip.UI.Boxes[0].Text, "Can not detect Interrupt Enable of \"EXT_INT0\"");
    // The write-one-to-clear bits are marked in the data space.
    EXPECT_EQ(rig.Chip.Model.SRAM.W1CMask.at(GIFR) & INTF0, INTF0);
    EXPECT_EQ(rig.Chip.Model.SRAM.W1CMask.at(EECR) & EEWE, 0);
    rig.Machine.Reset();
    rig.Data(GIMSK) = 0xFF;
    rig.Data(GIFR) = INTF0;
    rig.Machine.CPU.SetSREG(0x80);
    // INT0 without its enable bit never fires.
    EXPECT_FALSE(rig.Machine.Interrupts.Dispatch());
}

// avr-gcc programs whose interrupt needs no peripheral model: the EEPROM's
// ready interrupt is pending whenever EEWE is 0, as the data sheet says.
// (simavr raises it only when a write has ended, so it is no reference
// here; the comparison with simavr on interrupts comes with the models that
// raise them.)
struct TProgramCase {
    const char* Name;
    const char* Source;
    // The program's globals (one structure at the start of SRAM) as the
    // data sheet's rules give them; empty: checked by the test itself.
    std::vector<std::uint8_t> Expected;
};

void PrintTo(const TProgramCase& c, std::ostream* os) { *os << c.Name; }

const TProgramCase ProgramCases[] = {
    // Every RETI lets one instruction of the loop run before the next
    // entry, so the handler's entries and the loop's stores interleave;
    // the loop's values keep their order.
    {"EepromReady", R"(
#include <avr/io.h>
#include <avr/interrupt.h>
#include <stdint.h>
volatile struct { uint8_t out[8]; uint8_t at[8]; uint8_t i, k; } g;
ISR(EE_RDY_vect) { g.at[g.k] = g.i; if (++g.k == 6) EECR &= ~(1 << EERIE); }
int main(void) {
    EECR |= 1 << EERIE;
    sei();
    for (g.i = 0; g.i < 8; ++g.i) g.out[g.i] = 0x10 + g.i;
    __asm__ volatile("cli\n\tsleep");
}
)", {}},
    {"CallsInTheHandler", R"(
#include <avr/io.h>
#include <avr/interrupt.h>
#include <stdint.h>
volatile struct { uint16_t out[8]; uint8_t n; } g;
__attribute__((noinline)) static uint16_t sum(uint8_t k) { return k ? k + sum(k - 1) : 0; }
ISR(EE_RDY_vect) { g.out[g.n] = sum(g.n + 3); if (++g.n == 8) EECR &= ~(1 << EERIE); }
int main(void) {
    EECR |= 1 << EERIE;
    sei();
    while (g.n < 8) { }
    __asm__ volatile("cli\n\tsleep");
}
)", {6, 0, 10, 0, 15, 0, 21, 0, 28, 0, 36, 0, 45, 0, 55, 0}},
};

class InterruptPrograms : public ::testing::TestWithParam<TProgramCase> {};

TEST_P(InterruptPrograms, HandlersRunAsTheDataSheetSays)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr not installed";
    const TProgramCase& c = GetParam();
    const TAvrBuild build = BuildAvr("t.c", c.Source, "atmega163", {"-Os"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    TRig rig;
    rig.Chip.LoadImage(build.Flash);
    rig.Machine.SetupForChip();
    rig.Machine.Reset();
    ASSERT_TRUE(rig.RunToEnd(1000000));
    // The structure of globals lies at the start of SRAM.
    const std::vector<std::uint8_t>& d = rig.Chip.Model.SRAM.Data;
    if (c.Expected.empty()) {
        EXPECT_EQ(std::vector<std::uint8_t>(d.begin() + 0x60, d.begin() + 0x68),
            (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
        EXPECT_EQ(d[0x71], 6);
        // One loop instruction between two entries, a few instructions an
        // iteration: the entries come before the loop has done much, the
        // first before its first store.
        EXPECT_EQ(d[0x68], 0);
        for (std::size_t a = 0x69; a < 0x6E; ++a)
            EXPECT_LE(d[a - 1], d[a]) << a;
        EXPECT_LE(d[0x6D], 2);
        EXPECT_EQ(rig.Machine.Interrupts.Entries, 6);
    } else {
        EXPECT_EQ(std::vector<std::uint8_t>(d.begin() + 0x60, d.begin() + 0x60 + static_cast<long>(c.Expected.size())),
            c.Expected);
        EXPECT_EQ(rig.Machine.Interrupts.Entries, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, InterruptPrograms, ::testing::ValuesIn(ProgramCases),
    [](const ::testing::TestParamInfo<TProgramCase>& i) { return std::string(i.param.Name); });

} // namespace
