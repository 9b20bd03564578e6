// The core's clocking, sleep, stacks, hooks and messages, on the chips'
// descriptions, with programs assembled by avr-as.

#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "support/AvrTools.h"
#include "support/ChipImage.h"
#include "support/SimulatedChip.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t SREG = 0x5F, SPL = 0x5D, SPH = 0x5E, MCUCR = 0x55;
constexpr std::uint8_t C = 0x01, Z = 0x02, I = 0x80, SE = 0x40;

std::vector<std::uint16_t> Assemble(const std::string& source, const std::string& mcu = "atmega163")
{
    const TAssembly a = AssembleAvr(source, mcu, true);
    EXPECT_TRUE(a.Ok) << a.Errors;
    return a.Words;
}

// The message an action raises, nullopt when it raises none.
std::optional<std::string> Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAVRMessage& e) {
        return e.Message;
    }
    return std::nullopt;
}

class CPUTest : public ::testing::Test {
protected:
    void Load(const std::string& source)
    {
        ASSERT_TRUE(Chip.Loaded());
        Chip.LoadProgram(Assemble(source));
        SetSP(0x45F);
    }
    void SetSP(unsigned sp)
    {
        Chip.Data(SPL) = static_cast<std::uint8_t>(sp);
        Chip.Data(SPH) = static_cast<std::uint8_t>(sp >> 8);
    }
    unsigned SP() { return Chip.Data(SPL) | Chip.Data(SPH) << 8; }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Chip.CPU.RunInstruction();
    }
    std::optional<std::string> StepMessage()
    {
        return Message([this] { Chip.CPU.RunInstruction(); });
    }

    TSimulatedChip Chip{"ATmega163"};
    TCPU& CPU = Chip.CPU;
};

// ----- Clocking

TEST_F(CPUTest, AnInstructionTakesEffectOnItsFirstClock)
{
    Load("ret\n nop\n nop\n nop\n nop\n nop\n nop");
    SetSP(0x45D);
    Chip.Data(0x45E) = 0x00;
    Chip.Data(0x45F) = 0x05;
    EXPECT_FALSE(CPU.Clock());
    EXPECT_EQ(CPU.PC, 5u); // already returned
    EXPECT_TRUE(CPU.ReturnDone);
    EXPECT_FALSE(CPU.Clock());
    EXPECT_FALSE(CPU.Clock());
    EXPECT_TRUE(CPU.Clock());
    EXPECT_EQ(CPU.CycleCounter, 4);
    EXPECT_EQ(CPU.CyclesLeft, 0);
    // The next clock fetches the next instruction.
    EXPECT_TRUE(CPU.Clock());
    EXPECT_EQ(CPU.PC, 6u);
}

TEST_F(CPUTest, TheCyclesOfASkipAreClockedLikeAnyOther)
{
    // The peripherals tick once per clock, so every cycle of a skip is one.
    Load("cpse r1, r2\n lds r0, 0x100\n nop\n nop");
    EXPECT_FALSE(CPU.Clock());
    EXPECT_EQ(CPU.PC, 3u);
    EXPECT_FALSE(CPU.Clock());
    EXPECT_TRUE(CPU.Clock());
    EXPECT_EQ(CPU.CycleCounter, 3);
}

TEST_F(CPUTest, AFailingInstructionLeavesNoCyclesPending)
{
    Load(".word 0xFFFF\n nop");
    EXPECT_TRUE(Message([this] { CPU.Clock(); }));
    EXPECT_EQ(CPU.CyclesLeft, 0);
    EXPECT_EQ(CPU.CycleCounter, 1);
    // Fetched again, failing again: never a wait through 2^32 cycles.
    EXPECT_TRUE(Message([this] { CPU.Clock(); }));
    EXPECT_EQ(CPU.CycleCounter, 2);
    EXPECT_EQ(CPU.PC, 0u);
}

TEST_F(CPUTest, SixteenBitCompareChainsZ)
{
    const std::string program = "cp r24, r26\n cpc r25, r27\n breq .+2\n nop\n nop\n nop";
    Load(program);
    Chip.Data(24) = 0x01; // 0x0001 against 0x0000
    Step(2);
    EXPECT_FALSE(Chip.Data(SREG) & Z);
    Step();
    EXPECT_EQ(CPU.PC, 3u); // BREQ not taken

    Load(program);
    Chip.Data(24) = 0x00;
    Step(3);
    EXPECT_TRUE(Chip.Data(SREG) & Z);
    EXPECT_EQ(CPU.PC, 4u);
    EXPECT_EQ(CPU.CycleCounter, 4);
}

// ----- Sleep

TEST_F(CPUTest, SleepWithSEStaysOnTheSleepWord)
{
    Load("sleep\n nop");
    Chip.Data(MCUCR) = SE;
    Step();
    EXPECT_TRUE(CPU.Sleeping);
    EXPECT_EQ(CPU.PC, 0u);
    Chip.Data(1) = 0x11;
    Step(3);
    EXPECT_EQ(CPU.PC, 0u);
    EXPECT_EQ(CPU.CycleCounter, 4); // one cycle per step
    EXPECT_EQ(Chip.Data(1), 0x11);
    CPU.Reset();
    EXPECT_FALSE(CPU.Sleeping);
}

// ----- The program counter

TEST_F(CPUTest, AJumpPastTheProgramFailsAtTheNextFetch)
{
    Load("rjmp .+100\n nop");
    Step();
    EXPECT_EQ(CPU.PC, 51u); // no check of its own
    // Program memory holds a NOP there, but the program ends at word 1.
    EXPECT_EQ(StepMessage(), "Program Counter: 52, out of end of program: 1");
    EXPECT_EQ(CPU.PC, 51u);

    Load("rjmp .-4\n nop");
    Step();
    EXPECT_EQ(CPU.PC, 0xFFFFu); // 16-bit wrap, beyond the 8 K words
    EXPECT_EQ(StepMessage(), "Program Counter: ");
}

// Relative jumps, calls and branches on the chips of up to 4K words wrap
// at the end of program memory, and so does the return address of a call
// in the last word; the larger chips' stay 16 bits wide.
struct TWrapCase {
    const char* Name;
    const char* Chip;
    const char* Mcu;
    std::uint32_t At;     // where the code stands and the run starts
    const char* Source;
    bool Filled;          // the program fills program memory (else it ends after the code)
    int Steps;
    std::uint32_t Pc;     // after the steps
    int Return;           // the return address on the stack, -1: none
    const char* Message;  // of the step after them, nullptr: none
};

void PrintTo(const TWrapCase& c, std::ostream* out) { *out << c.Name; }

class CPUWrapTest : public ::testing::TestWithParam<TWrapCase> {};

TEST_P(CPUWrapTest, RelativeJumpsWrapAtTheChipsWidth)
{
    const TWrapCase& c = GetParam();
    TSimulatedChip chip(c.Chip);
    ASSERT_TRUE(chip.Loaded());
    TCPU& cpu = chip.CPU;
    const std::vector<std::uint16_t> code = Assemble(c.Source, c.Mcu);
    std::vector<std::uint16_t> words(c.Filled ? chip.Model.Pgm.Size : c.At + code.size(), 0x0000);
    std::copy(code.begin(), code.end(), words.begin() + c.At);
    chip.LoadProgram(words);
    const bool dataStack = chip.Processor.SPLIndex >= 0;
    if (dataStack)
        chip.Data(SPL) = 0xFF;
    cpu.PC = c.At;
    for (int i = 0; i < c.Steps; ++i)
        cpu.RunInstruction();
    EXPECT_EQ(cpu.PC, c.Pc);
    if (c.Return >= 0) {
        const unsigned stacked = dataStack ? chip.Data(0xFE) << 8 | chip.Data(0xFF)
                                           : cpu.HardwareStack.Entries.at(static_cast<std::size_t>(cpu.HardwareStack.Count - 1));
        EXPECT_EQ(stacked, static_cast<unsigned>(c.Return));
    }
    const std::optional<std::string> message = Message([&] { cpu.RunInstruction(); });
    EXPECT_EQ(message, c.Message ? std::optional<std::string>(c.Message) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, CPUWrapTest,
    ::testing::Values(
        // rjmp .-34 at word 0: 1 - 17 = -16.
        TWrapCase{"RjmpBackAcrossWordZero", "AT90S8515", "at90s8515", 0, "rjmp .-34", true, 1, 0xFF0, -1, nullptr},
        TWrapCase{"RcallBackAcrossWordZero", "AT90S8515", "at90s8515", 0, "rcall .-34", true, 1, 0xFF0, 1, nullptr},
        TWrapCase{"BranchBackAcrossWordZero", "AT90S8515", "at90s8515", 0, "sec\n brcs .-8", true, 2, 0xFFE, -1, nullptr},
        TWrapCase{"RjmpForwardAcrossTheEnd", "AT90S8515", "at90s8515", 0xFF0, "rjmp .+40", true, 1, 0x005, -1, nullptr},
        TWrapCase{"RcallInTheLastWord", "AT90S8515", "at90s8515", 0xFFF, "rcall .+2", true, 1, 0x001, 0x000, nullptr},
        // Across the end into words that are not part of the program.
        TWrapCase{"BranchIntoNoProgram", "AT90S8515", "at90s8515", 0, "sec\n brcs .-8\n nop", false, 1, 1, -1,
            "Program Counter: 4094, out of end of program: 2"},
        TWrapCase{"RjmpIntoNoProgram", "AT90S8515", "at90s8515", 0, "rjmp .-34\n nop", false, 1, 0xFF0, -1,
            "Program Counter: 4081, out of end of program: 1"},
        // 512 words, the return address on the hardware stack.
        TWrapCase{"RjmpOnTheSmallestMemory", "AT90S1200", "at90s1200", 0, "rjmp .-6", true, 1, 0x1FE, -1, nullptr},
        TWrapCase{"RcallOnTheSmallestMemory", "AT90S1200", "at90s1200", 0, "rcall .-6", true, 1, 0x1FE, 1, nullptr},
        TWrapCase{"RcallInTheLastWordOfTheSmallestMemory", "AT90S1200", "at90s1200", 0x1FF, "rcall .+2", true, 1, 0x001,
            0x000, nullptr},
        TWrapCase{"RjmpOn1KWords", "ATtiny22", "attiny22", 0, "rjmp .-6", true, 1, 0x3FE, -1, nullptr},
        // 8K words: the 16-bit wrap, beyond program memory; 64K words: the
        // 16-bit wrap is the chip's own.
        TWrapCase{"ATmegaKeepsSixteenBits", "ATmega163", "atmega163", 0, "rjmp .-4", true, 1, 0xFFFF, -1,
            "Program Counter: "},
        TWrapCase{"ATmega103KeepsSixteenBits", "ATmega103", "atmega163", 0, "rjmp .-6", true, 1, 0xFFFE, -1, nullptr}),
    [](const ::testing::TestParamInfo<TWrapCase>& info) { return std::string(info.param.Name); });

TEST_F(CPUTest, MessagesOfTheProgramRange)
{
    struct TRow {
        const char* Source;
        std::uint8_t Z;
        int Steps; // run before the failing one
        const char* Message;
    } rows[] = {
        {"nop", 0, 0, "Program Counter: 1, out of end of program: 0"},
        {"jmp 0x100\n nop", 0, 0, "Program address: 128, out of end of program: 2"},
        {"ijmp\n nop", 3, 0, "Program Counter: 3, out of end of program: 1"},
        {"lpm r0, Z\n nop", 4, 0, "Program Counter: 2, out of end of program: 1"},
        // The second word of a two-word instruction must be part of the program.
        {".word 0x940C", 0, 0, "Program Counter: 1, out of end of program: 0"},
        {".word 0x940E", 0, 0, "Program Counter: 1, out of end of program: 0"},
        {".word 0x9000", 0, 0, "Program Counter: 1, out of end of program: 0"},
        {"nop\n .word 0x9200", 0, 1, "Program Counter: 2, out of end of program: 1"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Source);
        Load(row.Source);
        Chip.Data(30) = row.Z;
        Step(row.Steps);
        EXPECT_EQ(StepMessage(), row.Message);
        EXPECT_EQ(CPU.PC, static_cast<std::uint32_t>(row.Steps));
        EXPECT_EQ(SP(), 0x45Fu);
    }
}

TEST_F(CPUTest, TwoWordInstructionsInTheLastWordOfProgramMemory)
{
    // Nothing is read past program memory.
    const std::uint32_t last = Chip.Model.Pgm.Size - 1;
    for (std::uint16_t word : {0x940C, 0x940E, 0x9000, 0x9200}) {
        SCOPED_TRACE(word);
        Chip.LoadProgram({});
        Chip.Model.Pgm.Words[last] = word;
        Chip.Model.Pgm.Highest = static_cast<std::int32_t>(last);
        CPU.PC = last;
        EXPECT_EQ(StepMessage(), "Program Counter: 8192, out of end of program: 8191");
        EXPECT_EQ(CPU.PC, last);
    }
}

// LPM reads the program byte at Z, ELPM at RAMPZ:Z where the chip has
// RAMPZ (the ATmega103's 128 KB); byte 0x10010 is word 0x8008's low byte.
struct TElpmCase {
    const char* Name;
    const char* Chip;
    const char* Source;
    std::uint8_t Rampz;
    std::uint16_t Z;
    std::uint8_t R0;         // read
    const char* Message;     // instead, nullptr: none
};

void PrintTo(const TElpmCase& c, std::ostream* out) { *out << c.Name; }

class CPUElpmTest : public ::testing::TestWithParam<TElpmCase> {};

TEST_P(CPUElpmTest, ReadsTheProgramByte)
{
    const TElpmCase& c = GetParam();
    TSimulatedChip chip(c.Chip);
    ASSERT_TRUE(chip.Loaded());
    // Nothing to link: avr-ld links only some of the architectures.
    const TAssembly code = AssembleAvr(std::string(c.Source) + "\n nop\n", "atmega103");
    ASSERT_TRUE(code.Ok) << code.Errors;
    std::vector<std::uint16_t> words = code.Words;
    words.resize(std::min<std::size_t>(chip.Model.Pgm.Size, 0x8009), 0);
    words.at(0x0008) = 0x1122;
    if (words.size() > 0x8008)
        words[0x8008] = 0x5566;
    chip.LoadProgram(words);
    constexpr std::uint32_t rampz = 0x5B;
    chip.Data(rampz) = c.Rampz;
    chip.Data(30) = static_cast<std::uint8_t>(c.Z);
    chip.Data(31) = static_cast<std::uint8_t>(c.Z >> 8);
    const std::optional<std::string> message = Message([&] { chip.CPU.RunInstruction(); });
    EXPECT_EQ(message, c.Message ? std::optional<std::string>(c.Message) : std::nullopt);
    if (!c.Message) {
        EXPECT_EQ(static_cast<int>(chip.Data(0)), c.R0);
        EXPECT_EQ(chip.CPU.CycleCounter, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CPUElpmTest,
    ::testing::Values(TElpmCase{"ElpmAboveSixtyFourK", "ATmega103", "elpm", 1, 0x0010, 0x66, nullptr},
        TElpmCase{"ElpmOddByteAboveSixtyFourK", "ATmega103", "elpm", 1, 0x0011, 0x55, nullptr},
        TElpmCase{"ElpmBelowSixtyFourK", "ATmega103", "elpm", 0, 0x0010, 0x22, nullptr},
        TElpmCase{"LpmIgnoresRampz", "ATmega103", "lpm", 1, 0x0010, 0x22, nullptr},
        // The chip's 64 K words end at byte 0x1FFFF; the program at word 0x8008.
        TElpmCase{"ElpmBeyondTheProgram", "ATmega103", "elpm", 1, 0x0012, 0,
            "Program Counter: 32777, out of end of program: 32776"},
        // Without RAMPZ, ELPM is LPM (the byte at 0x5B is another register).
        TElpmCase{"ElpmWithoutRampz", "ATmega163", "elpm", 1, 0x0010, 0x22, nullptr}),
    [](const ::testing::TestParamInfo<TElpmCase>& info) { return std::string(info.param.Name); });

TEST_F(CPUTest, AnUnknownWordStopsWithItsWordAndAddress)
{
    Load("nop\n nop\n nop\n .word 0x0001\n .word 0x9598");
    Step(3);
    EXPECT_EQ(StepMessage(), "Unknown instruction: 0001, at address: 3");
    EXPECT_EQ(CPU.PC, 3u);
    CPU.PC = 4;
    Chip.Messages.SetLanguage('R');
    EXPECT_EQ(StepMessage(), Utf8ToCp1251("Неизвестная команда: 9598, по адресу: 4"));
    EXPECT_EQ(Chip.UI.StatusTexts.back(), Utf8ToCp1251("Неизвестная команда: 9598, по адресу: 4"));
}

TEST_F(CPUTest, CallStoresTheReturnAddressHighByteFirstInMemory)
{
    Chip.LoadProgram(std::vector<std::uint16_t>(0x130));
    const std::vector<std::uint16_t> call = Assemble("call 0x200");
    std::copy(call.begin(), call.end(), Chip.Model.Pgm.Words.begin() + 0x123);
    Chip.Model.Pgm.Words[0x100] = 0x9508; // RET
    SetSP(0x45F);
    CPU.PC = 0x123;
    Step();
    EXPECT_EQ(CPU.PC, 0x100u);
    EXPECT_EQ(SP(), 0x45Du);
    EXPECT_EQ(Chip.Data(0x45E), 0x01); // SP + 1: high byte
    EXPECT_EQ(Chip.Data(0x45F), 0x25); // SP + 2: low byte
    EXPECT_TRUE(CPU.CallDone);
    Step();
    EXPECT_EQ(CPU.PC, 0x125u);
    EXPECT_EQ(SP(), 0x45Fu);
    EXPECT_TRUE(CPU.ReturnDone);
    EXPECT_FALSE(CPU.CallDone);
}

TEST_F(CPUTest, AReturnPastProgramMemoryIsRefused)
{
    Load("ret\n nop");
    SetSP(0x45D);
    Chip.Data(0x45E) = 0x30; // 0x3000: beyond the 0x2000 words
    Chip.Data(0x45F) = 0x00;
    EXPECT_EQ(StepMessage(), "Program Counter: 3000, out of end of program: 1FFF");
    EXPECT_EQ(CPU.PC, 0u);
    EXPECT_EQ(SP(), 0x45Fu); // popped all the same
}

// ----- The data-space stack

TEST_F(CPUTest, StackChecks)
{
    Load("push r0\n nop");
    Chip.Processor.StackLimit = 0x100;
    SetSP(0x100);
    EXPECT_EQ(StepMessage(), "Stack pointer: 256, less then Stack limit: 256");
    EXPECT_EQ(SP(), 0x100u);
    EXPECT_EQ(CPU.PC, 0u);
    SetSP(0x101);
    Step();
    EXPECT_EQ(SP(), 0x100u);

    Load("pop r0\n nop");
    SetSP(0x45F);
    EXPECT_EQ(StepMessage(), "Stack pointer: 1120, out of SRAM space: 1119");
    EXPECT_EQ(SP(), 0x460u); // stays incremented

    Load("push r0\n nop");
    SetSP(0x460);
    EXPECT_EQ(StepMessage(), "Stack pointer: 1120, out of SRAM space: 1119");
    EXPECT_EQ(SP(), 0x460u);
}

TEST_F(CPUTest, AFailingCallKeepsTheProgramCounter)
{
    Load("nop\n rcall .+10\n nop");
    Chip.Processor.StackLimit = 0x45E;
    Step();
    EXPECT_EQ(StepMessage(), "Stack pointer: 1118, less then Stack limit: 1118");
    EXPECT_EQ(CPU.PC, 1u);
    EXPECT_FALSE(CPU.CallDone);
    EXPECT_EQ(Chip.Data(0x45F), 0x02); // the low byte went in before the check failed
}

TEST(CPUHardwareStack, AChipWithoutStackPointerNestsThreeCalls)
{
    TSimulatedChip chip("AT90S1200");
    ASSERT_TRUE(chip.Loaded());
    chip.LoadProgram(Assemble("rcall .+0\n rcall .+0\n rcall .+0\n rcall .+0\n nop", "at90s1200"));
    TCPU& cpu = chip.CPU;
    const std::vector<std::uint8_t> before = chip.Model.SRAM.Data;
    for (int i = 0; i < 3; ++i)
        cpu.RunInstruction();
    EXPECT_EQ(cpu.HardwareStack.Count, 3);
    EXPECT_EQ(cpu.PC, 3u);
    EXPECT_EQ(Message([&] { cpu.RunInstruction(); }), "Hardware stack is full");
    EXPECT_EQ(cpu.PC, 3u);
    EXPECT_EQ(cpu.HardwareStack.Count, 3);
    EXPECT_EQ(chip.Model.SRAM.Data, before); // nothing of the data space is a stack

    chip.LoadProgram({0x9508, 0x9508, 0x9508, 0x9508}); // RET
    cpu.HardwareStack.Push(1);
    cpu.HardwareStack.Push(2);
    cpu.RunInstruction();
    EXPECT_EQ(cpu.PC, 2u);
    cpu.RunInstruction();
    EXPECT_EQ(cpu.PC, 1u);
    EXPECT_EQ(Message([&] { cpu.RunInstruction(); }), "Hardware stack is empty");
    EXPECT_EQ(cpu.PC, 1u);
}

// ----- Memory

TEST_F(CPUTest, AnAccessBeyondTheDataSpaceFails)
{
    Load("ld r0, X+\n nop");
    Chip.Data(26) = 0x60;
    Chip.Data(27) = 0x04;
    EXPECT_EQ(StepMessage(), "SRAM address: 1120, out of limit: 1120");
    EXPECT_EQ(CPU.PC, 0u);
    EXPECT_EQ(Chip.Data(26), 0x60); // the pointer not yet moved

    Load("std Y+63, r0\n nop");
    Chip.Data(28) = 0x21;
    Chip.Data(29) = 0x04;
    EXPECT_EQ(StepMessage(), "SRAM address: 1120, out of limit: 1120");
}

// ----- SREG

TEST_F(CPUTest, AChipWithoutSREGKeepsItsFlagsApart)
{
    Load("sec\n add r1, r2\n brcs .+2\n nop\n nop\n nop");
    Chip.Processor.SREGIndex = -1;
    CPU.Reset();
    Chip.Data(1) = 0x80;
    Chip.Data(2) = 0x80;
    const std::vector<std::uint8_t> before = Chip.Model.SRAM.Data;
    Step(2);
    EXPECT_EQ(CPU.GetSREG(), C | Z | 0x08 | 0x10);
    Step();
    EXPECT_EQ(CPU.PC, 4u); // BRCS reads the same byte
    std::vector<std::uint8_t> after = Chip.Model.SRAM.Data;
    after[1] = 0x80;
    EXPECT_EQ(after, before); // neither SREG's place nor r31 written
    CPU.SetSREG(I);
    EXPECT_EQ(CPU.GetSREG(), I);
    EXPECT_EQ(Chip.Data(SREG), 0);
}

// ----- What the debugger and the interrupt controller read

TEST_F(CPUTest, CallAndReturnMarksLastOneStep)
{
    Load("rcall .+4\n nop\n nop\n ret\n nop");
    Step();
    EXPECT_TRUE(CPU.CallDone);
    Step();
    EXPECT_FALSE(CPU.CallDone);
    EXPECT_TRUE(CPU.ReturnDone);
    EXPECT_EQ(CPU.PC, 1u);

    // An interrupt entry takes the next step instead of an instruction: the
    // step starts with BeginStep, so it does not report the RET again.
    CPU.BeginStep();
    CPU.PushPC(0);
    CPU.PC = 4;
    CPU.CyclesLeft = 4;
    int clocks = 1;
    while (!CPU.Clock())
        ++clocks;
    EXPECT_EQ(clocks, 4);
    EXPECT_FALSE(CPU.ReturnDone);
    EXPECT_FALSE(CPU.CallDone);
    EXPECT_EQ(Chip.Data(0x45E), 0x00);
    EXPECT_EQ(Chip.Data(0x45F), 0x01);
}

TEST_F(CPUTest, SeiAndRetiHoldInterruptsForOneInstruction)
{
    Load("sei\n nop\n reti\n nop");
    Step();
    EXPECT_TRUE(CPU.InterruptsHeld);
    Step();
    EXPECT_FALSE(CPU.InterruptsHeld);
    SetSP(0x45D);
    Chip.Data(0x45E) = 0x00;
    Chip.Data(0x45F) = 0x03;
    Step();
    EXPECT_TRUE(CPU.InterruptsHeld);
    EXPECT_EQ(CPU.PC, 3u);
}

// ----- Hooks and masks

struct TPeripheral {
    std::uint8_t Value = 0;
    int Reads = 0;
    std::vector<std::uint8_t> Written;
    int Restarts = 0;
    std::uint8_t Read()
    {
        ++Reads;
        return Value;
    }
    void Write(std::uint8_t v) { Written.push_back(v); }
    void Restart() { ++Restarts; }
};

TEST_F(CPUTest, ReadsOfIOGoThroughTheHooksBitInstructionsReadInPlace)
{
    Load("in r16, 0x0c\n sbis 0x0c, 7\n nop\n sbic 0x0c, 7\n nop\n sbi 0x0c, 0\n nop");
    TPeripheral udr;
    udr.Value = 0x80;
    const std::int32_t address = 0x2C; // UDR
    Chip.Model.SRAM.SetReadAction(address, TReadAction::Bind<&TPeripheral::Read>(&udr));
    Chip.Model.SRAM.SetWriteAction(address, TWriteAction::Bind<&TPeripheral::Write>(&udr));
    Chip.Data(address) = 0x02;
    Step();
    EXPECT_EQ(Chip.Data(16), 0x80);
    Step();
    EXPECT_EQ(CPU.PC, 3u); // skipped: the hook's bit 7 is set
    Step();
    EXPECT_EQ(CPU.PC, 4u);
    EXPECT_EQ(udr.Reads, 3);
    Step(2);
    EXPECT_EQ(udr.Reads, 3); // SBI reads the byte in place ...
    EXPECT_EQ(udr.Written, std::vector<std::uint8_t>{0x03}); // ... and writes through the hook
}

TEST_F(CPUTest, StoresApplyTheMasks)
{
    Load("out 0x38, r16\n out 0x39, r16\n ldi r17, 0x0F\n st X, r17\n nop");
    Chip.Model.SRAM.W1CMask[0x58] = 0xFF; // TIFR: flags cleared by writing 1
    Chip.Model.SRAM.ImplMask[0x59] = 0x3C;
    Chip.Model.SRAM.ImplMask[0x100] = 0x07;
    Chip.Data(0x58) = 0x81;
    Chip.Data(16) = 0x01;
    Chip.Data(26) = 0x00;
    Chip.Data(27) = 0x01;
    Step();
    EXPECT_EQ(Chip.Data(0x58), 0x80);
    Chip.Data(16) = 0xFF;
    Step();
    EXPECT_EQ(Chip.Data(0x59), 0x3C);
    Step(2);
    EXPECT_EQ(Chip.Data(0x100), 0x07);
    EXPECT_EQ(Chip.Model.SRAM.LastAccess, 0x100);
}

// Register writes of a step honour the masks and hooks of the registers
// written, also those a hook binds between the two writes of ADIW.
struct TRegisterWriteCase {
    const char* Name;
    std::function<void(TSRAM& sram, std::vector<std::uint8_t>& written)> Bind;
    std::uint8_t R16, R24, R25;
    std::vector<std::uint8_t> Written;
};

void PrintTo(const TRegisterWriteCase& c, std::ostream* out) { *out << c.Name; }

class CPURegisterWriteTest : public CPUTest, public ::testing::WithParamInterface<TRegisterWriteCase> {};

TEST_P(CPURegisterWriteTest, StepsWriteRegistersThroughMasksAndHooks)
{
    // LDI writes r16 := 0xF3; ADIW takes r25:r24 from 0x00FF to 0x0100.
    Load("ldi r16, 0xF3\n adiw r24, 1\n nop");
    Chip.Data(16) = 0x8C;
    Chip.Data(24) = 0xFF;
    Chip.Data(25) = 0x00;
    std::vector<std::uint8_t> written;
    GetParam().Bind(Chip.Model.SRAM, written);
    Step(2);
    EXPECT_EQ(Chip.Data(16), GetParam().R16);
    EXPECT_EQ(Chip.Data(24), GetParam().R24);
    EXPECT_EQ(Chip.Data(25), GetParam().R25);
    EXPECT_EQ(written, GetParam().Written);
    EXPECT_EQ(Chip.Model.SRAM.LastAccess, 25);
}

// What the hooks below record into and change.
std::vector<std::uint8_t>* Recorded = nullptr;
TSRAM* Bound = nullptr;
void Record(void*, std::uint8_t value) { Recorded->push_back(value); }
void MaskR25(void*, std::uint8_t value)
{
    Recorded->push_back(value);
    Bound->ImplMask[25] = 0x00;
}
void BindR25(void*, std::uint8_t value)
{
    Recorded->push_back(value);
    Bound->SetWriteAction(25, {nullptr, &Record});
}

void Hook(TSRAM& sram, std::vector<std::uint8_t>& written, std::int32_t address, TWriteAction::TFunction f)
{
    Recorded = &written;
    Bound = &sram;
    sram.SetWriteAction(address, {nullptr, f});
}

INSTANTIATE_TEST_SUITE_P(Cases, CPURegisterWriteTest,
    ::testing::Values(
        TRegisterWriteCase{"Plain", [](TSRAM&, std::vector<std::uint8_t>&) {}, 0xF3, 0x00, 0x01, {}},
        TRegisterWriteCase{"ImplementedBitsOfR16",
            [](TSRAM& sram, std::vector<std::uint8_t>&) { sram.ImplMask[16] = 0x0F; }, 0x03, 0x00, 0x01, {}},
        // Bits written 1 clear, bits written 0 keep: ~0xF3 & 0x8C.
        TRegisterWriteCase{"WriteOneToClearR16",
            [](TSRAM& sram, std::vector<std::uint8_t>&) { sram.W1CMask[16] = 0xFF; }, 0x0C, 0x00, 0x01, {}},
        TRegisterWriteCase{"HookOnR16",
            [](TSRAM& sram, std::vector<std::uint8_t>& w) { Hook(sram, w, 16, &Record); }, 0xF3, 0x00, 0x01, {0xF3}},
        TRegisterWriteCase{"ImplementedBitsOfR25",
            [](TSRAM& sram, std::vector<std::uint8_t>&) { sram.ImplMask[25] = 0x00; }, 0xF3, 0x00, 0x00, {}},
        TRegisterWriteCase{"HookOnR25",
            [](TSRAM& sram, std::vector<std::uint8_t>& w) { Hook(sram, w, 25, &Record); }, 0xF3, 0x00, 0x01, {0x01}},
        TRegisterWriteCase{"HookOnR24MasksR25",
            [](TSRAM& sram, std::vector<std::uint8_t>& w) { Hook(sram, w, 24, &MaskR25); }, 0xF3, 0x00, 0x00, {0x00}},
        TRegisterWriteCase{"HookOnR24HooksR25",
            [](TSRAM& sram, std::vector<std::uint8_t>& w) { Hook(sram, w, 24, &BindR25); }, 0xF3, 0x00, 0x01,
            {0x00, 0x01}}),
    [](const ::testing::TestParamInfo<TRegisterWriteCase>& info) { return std::string(info.param.Name); });

TEST_F(CPUTest, WdrRestartsTheWatchdog)
{
    Load("wdr\n wdr\n nop");
    TPeripheral watchdog;
    CPU.WatchdogReset = {&watchdog, [](void* self) { static_cast<TPeripheral*>(self)->Restart(); }};
    Step(2);
    EXPECT_EQ(watchdog.Restarts, 2);
    EXPECT_EQ(CPU.PC, 2u);
}

// ----- Runs of instructions

TEST_F(CPUTest, ARunEndsAfterSleepOrAtTheLimit)
{
    Load("ldi r16, 1\n inc r16\n sleep\n rjmp .-6");
    CPU.RunInstructions(1000);
    EXPECT_EQ(CPU.Opcode, 0x9588);
    EXPECT_EQ(CPU.PC, 3u); // SE clear: past the SLEEP
    EXPECT_EQ(CPU.CycleCounter, 3);
    CPU.RunInstructions(5);
    EXPECT_EQ(CPU.CycleCounter, 5); // RJMP: the limit reached
    EXPECT_EQ(CPU.PC, 1u);
    EXPECT_EQ(Chip.Data(16), 2);

    // A sleeping core: nothing can wake it within a run.
    Chip.Data(MCUCR) = SE;
    CPU.RunInstructions(100);
    EXPECT_TRUE(CPU.Sleeping);
    EXPECT_EQ(CPU.CycleCounter, 7);
    CPU.RunInstructions(1000);
    EXPECT_EQ(CPU.CycleCounter, 1000);
    EXPECT_EQ(CPU.PC, 2u);
    EXPECT_EQ(Chip.Data(16), 3);
}

TEST_F(CPUTest, ARunFinishesAnInterruptEntryFirst)
{
    Load("nop\n nop\n nop\n nop");
    CPU.PushPC(0);
    CPU.PC = 2;
    CPU.CyclesLeft = 4;
    CPU.RunInstructions(5);
    EXPECT_EQ(CPU.CycleCounter, 5); // the entry, then the NOP at 2
    EXPECT_EQ(CPU.PC, 3u);
    EXPECT_EQ(CPU.CyclesLeft, 0);
}

TEST_F(CPUTest, ARunSeesWhatAModelChanges)
{
    // The hook on PORTB gives r16 implemented bits 0x0F and binds a hook to r17.
    Load("out 0x18, r0\n ldi r16, 0xFF\n ldi r17, 0x42\n sleep\n nop");
    struct TModel {
        TSRAM* SRAM;
        TPeripheral* R17;
        void Write(std::uint8_t)
        {
            SRAM->ImplMask[16] = 0x0F;
            SRAM->SetWriteAction(17, TWriteAction::Bind<&TPeripheral::Write>(R17));
        }
    };
    TPeripheral r17;
    TModel model{&Chip.Model.SRAM, &r17};
    Chip.Model.SRAM.SetWriteAction(0x38, TWriteAction::Bind<&TModel::Write>(&model));
    CPU.RunInstructions(1000);
    EXPECT_EQ(CPU.Opcode, 0x9588);
    EXPECT_EQ(Chip.Data(16), 0x0F);
    EXPECT_EQ(r17.Written, std::vector<std::uint8_t>{0x42});
}

// A run takes the registers' masks and hooks once and looks again only
// after a model's code has run: a hook reached by a write, by a read or
// by the stack, or the watchdog's restart, which here gives r16 implemented
// bits 0x0F and nothing else.
struct TModelCodeCase {
    const char* Name;
    const char* Trigger;
    enum { Write, Read, Wdr } Kind;
    std::int32_t Address;
};

void PrintTo(const TModelCodeCase& c, std::ostream* out) { *out << c.Name; }

class CPURunModelTest : public CPUTest, public ::testing::WithParamInterface<TModelCodeCase> {};

TEST_P(CPURunModelTest, ARunSeesAMaskSetByAModel)
{
    const TModelCodeCase& c = GetParam();
    Load(std::string(c.Trigger) + "\n ldi r16, 0xFF\n sleep\n nop");
    struct TMasker {
        TSRAM* SRAM;
        void Mask() { SRAM->ImplMask[16] = 0x0F; }
        std::uint8_t Read()
        {
            Mask();
            return 0;
        }
        void Write(std::uint8_t) { Mask(); }
    } masker{&Chip.Model.SRAM};
    switch (c.Kind) {
    case TModelCodeCase::Write:
        Chip.Model.SRAM.SetWriteAction(c.Address, TWriteAction::Bind<&TMasker::Write>(&masker));
        break;
    case TModelCodeCase::Read:
        Chip.Model.SRAM.SetReadAction(c.Address, TReadAction::Bind<&TMasker::Read>(&masker));
        break;
    case TModelCodeCase::Wdr:
        CPU.WatchdogReset = {&masker, [](void* self) { static_cast<TMasker*>(self)->Mask(); }};
        break;
    }
    CPU.RunInstructions(1000);
    EXPECT_EQ(CPU.Opcode, 0x9588);
    EXPECT_EQ(Chip.Data(16), 0x0F);
}

INSTANTIATE_TEST_SUITE_P(Cases, CPURunModelTest,
    ::testing::Values(TModelCodeCase{"Out", "out 0x18, r0", TModelCodeCase::Write, 0x38},
        TModelCodeCase{"In", "in r1, 0x16", TModelCodeCase::Read, 0x36},
        TModelCodeCase{"Lds", "lds r1, 0x0100", TModelCodeCase::Read, 0x100},
        TModelCodeCase{"Push", "push r0", TModelCodeCase::Write, 0x45F},
        TModelCodeCase{"Call", "rcall .+0", TModelCodeCase::Write, 0x45E},
        TModelCodeCase{"Wdr", "wdr", TModelCodeCase::Wdr, 0}),
    [](const ::testing::TestParamInfo<TModelCodeCase>& info) { return std::string(info.param.Name); });

// The stack's bytes go through the data space's masks and hooks; an 8-bit
// stack pointer wraps within its byte. Each row once as a step and once as
// a run of one instruction.
struct TStackCase {
    const char* Name;
    const char* Chip;
    const char* Source;
    unsigned Sp;
    std::function<void(TSimulatedChip&, TPeripheral&)> Set;
    unsigned SpAfter;
    std::uint32_t PcAfter;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> Bytes; // after
    std::vector<std::uint8_t> Written;                         // by the hook
    const char* Message;                                       // nullptr: none
};

void PrintTo(const TStackCase& c, std::ostream* out) { *out << c.Name; }

class CPUStackTest : public ::testing::TestWithParam<TStackCase> {};

TEST_P(CPUStackTest, TheStackThroughTheDataSpace)
{
    const TStackCase& c = GetParam();
    for (const bool inRuns : {false, true}) {
        SCOPED_TRACE(inRuns ? "a run" : "a step");
        TSimulatedChip chip(c.Chip);
        ASSERT_TRUE(chip.Loaded());
        chip.LoadProgram(Assemble(std::string(c.Source) + "\n nop", "at90s2313"));
        const bool wide = chip.Processor.SPHIndex >= 0;
        chip.Data(SPL) = static_cast<std::uint8_t>(c.Sp);
        if (wide)
            chip.Data(SPH) = static_cast<std::uint8_t>(c.Sp >> 8);
        TPeripheral hooked;
        c.Set(chip, hooked);
        const std::optional<std::string> message = Message([&] {
            if (inRuns)
                chip.CPU.RunInstructions(1);
            else
                chip.CPU.RunInstruction();
        });
        EXPECT_EQ(message, c.Message ? std::optional<std::string>(c.Message) : std::nullopt);
        EXPECT_EQ(chip.CPU.GetSP(), c.SpAfter);
        EXPECT_EQ(chip.CPU.PC, c.PcAfter);
        for (const auto& [address, value] : c.Bytes)
            EXPECT_EQ(static_cast<int>(chip.Data(address)), value) << "at 0x" << std::hex << address;
        EXPECT_EQ(hooked.Written, c.Written);
    }
}

void WriteHook(TSimulatedChip& chip, TPeripheral& p, std::int32_t address)
{
    chip.Model.SRAM.SetWriteAction(address, TWriteAction::Bind<&TPeripheral::Write>(&p));
}

void ReadHook(TSimulatedChip& chip, TPeripheral& p, std::int32_t address, std::uint8_t value)
{
    p.Value = value;
    chip.Model.SRAM.SetReadAction(address, TReadAction::Bind<&TPeripheral::Read>(&p));
}

INSTANTIATE_TEST_SUITE_P(Cases, CPUStackTest,
    ::testing::Values(
        TStackCase{"PushThroughAWriteHook", "ATmega163", "push r16", 0x45F,
            [](TSimulatedChip& chip, TPeripheral& p) {
                chip.Data(16) = 0x42;
                WriteHook(chip, p, 0x45F);
            },
            0x45E, 1, {{0x45F, 0x42}}, {0x42}, nullptr},
        TStackCase{"PushThroughTheImplementedBits", "ATmega163", "push r16", 0x45F,
            [](TSimulatedChip& chip, TPeripheral&) {
                chip.Data(16) = 0x42;
                chip.Model.SRAM.ImplMask[0x45F] = 0x0F;
            },
            0x45E, 1, {{0x45F, 0x02}}, {}, nullptr},
        TStackCase{"PopThroughAReadHook", "ATmega163", "pop r16", 0x45E,
            [](TSimulatedChip& chip, TPeripheral& p) { ReadHook(chip, p, 0x45F, 0x99); }, 0x45F, 1, {{16, 0x99}}, {},
            nullptr},
        TStackCase{"CallThroughAWriteHook", "ATmega163", "rcall .+4", 0x45F,
            [](TSimulatedChip& chip, TPeripheral& p) { WriteHook(chip, p, 0x45E); }, 0x45D, 3,
            {{0x45E, 0x00}, {0x45F, 0x01}}, {0x00}, nullptr},
        TStackCase{"CallThroughTheOneToClearBits", "ATmega163", "rcall .+4", 0x45F,
            [](TSimulatedChip& chip, TPeripheral&) {
                chip.Model.SRAM.W1CMask[0x45F] = 0xFF;
                chip.Data(0x45F) = 0x03;
            },
            0x45D, 3, {{0x45F, 0x02}}, {}, nullptr},
        TStackCase{"ReturnThroughAReadHook", "ATmega163", "ret", 0x45D,
            [](TSimulatedChip& chip, TPeripheral& p) {
                ReadHook(chip, p, 0x45E, 0x00);
                chip.Data(0x45F) = 0x05;
            },
            0x45F, 5, {}, {}, nullptr},
        TStackCase{"ReturnPastProgramMemory", "ATmega163", "ret", 0x45D,
            [](TSimulatedChip& chip, TPeripheral&) {
                chip.Data(0x45E) = 0x30;
                chip.Data(0x45F) = 0x05;
            },
            0x45F, 0, {}, {}, "Program Counter: 3005, out of end of program: 1FFF"},
        TStackCase{"ReturnAcrossTheStackLimit", "ATmega163", "ret", 0x45D,
            [](TSimulatedChip& chip, TPeripheral&) { chip.Processor.StackLimit = 0x45E; }, 0x45E, 0, {}, {},
            "Stack pointer: 1118, less then Stack limit: 1118"},
        // AT90S2313: SPL alone, SRAM from 0x60 to 0xDF.
        TStackCase{"PopWrapsAnEightBitStackPointer", "AT90S2313", "pop r16", 0xFF,
            [](TSimulatedChip&, TPeripheral&) {}, 0x00, 0, {}, {}, "Stack pointer: 0, less then Stack limit: 0"},
        TStackCase{"CallOnAnEightBitStackPointer", "AT90S2313", "rcall .+4", 0xDF,
            [](TSimulatedChip&, TPeripheral&) {}, 0xDD, 3, {{0xDE, 0x00}, {0xDF, 0x01}}, {}, nullptr},
        TStackCase{"ReturnOnAnEightBitStackPointer", "AT90S2313", "ret", 0xDD,
            [](TSimulatedChip& chip, TPeripheral&) { chip.Data(0xDF) = 0x05; }, 0xDF, 5, {}, {}, nullptr}),
    [](const ::testing::TestParamInfo<TStackCase>& info) { return std::string(info.param.Name); });

TEST_F(CPUTest, AFailingRunKeepsTheStateOfTheFailure)
{
    Load("ldi r16, 5\n push r16\n .word 0xFFFF\n nop");
    const std::optional<std::string> message = Message([this] { CPU.RunInstructions(1000); });
    EXPECT_EQ(message, "Unknown instruction: FFFF, at address: 2");
    EXPECT_EQ(CPU.PC, 2u);
    EXPECT_EQ(CPU.CycleCounter, 4); // LDI 1, PUSH 2, and the fetch that failed
    EXPECT_EQ(CPU.CyclesLeft, 0);
    EXPECT_EQ(Chip.Data(0x45F), 5);
}

// ----- Program memory that changes

TEST_F(CPUTest, AChangedProgramWordIsDecodedAgain)
{
    Load("ldi r16, 1\n nop");
    Step();
    EXPECT_EQ(Chip.Data(16), 1);
    Chip.Model.Pgm.Words[0] = Assemble("ldi r16, 2")[0];
    CPU.PC = 0;
    Step();
    EXPECT_EQ(Chip.Data(16), 2);
    // A compilation emits into a cleared image.
    Chip.Model.Pgm.Reset();
    Chip.Model.Pgm.Emit(Assemble("ldi r17, 3")[0], 0);
    Chip.Model.Pgm.Emit(0, 0);
    CPU.PC = 0;
    Step();
    EXPECT_EQ(Chip.Data(17), 3);
}

TEST_F(CPUTest, TheProgramsEndMovedBetweenStepsIsSeenAtTheNextStep)
{
    // Without a reset: a compilation that emits a shorter program, then a
    // program memory made smaller.
    Load("nop\n nop\n nop\n nop");
    Step();
    Chip.Model.Pgm.Highest = 1;
    EXPECT_EQ(StepMessage(), "Program Counter: 2, out of end of program: 1");
    EXPECT_EQ(CPU.PC, 1u);
    Chip.Model.Pgm.Highest = 3;
    Step();
    EXPECT_EQ(CPU.PC, 2u);
    Chip.Model.Pgm.Size = 2;
    EXPECT_EQ(StepMessage(), "Program Counter: ");
    EXPECT_EQ(CPU.PC, 2u);
}

TEST_F(CPUTest, AnotherChipWithoutResetIsSafe)
{
    Load("ldi r16, 1\n push r16\n nop");
    Step();
    // The chip changes under the core; the core sees it at the next fetch.
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    Chip.Chip.LoadFromFile("AT90S1200");
    SetProgramFolderForTests("");
    Chip.Model.Pgm.Words[0] = 0x0000;
    Chip.Model.Pgm.Words[1] = 0x0000;
    Chip.Model.Pgm.Highest = 1;
    CPU.PC = 0;
    EXPECT_EQ(StepMessage(), std::nullopt);
    CPU.PC = 5000;
    EXPECT_EQ(StepMessage(), "Program Counter: ");
}

TEST(CPURegisters, AChipWhoseDataSpaceLacksTheRegistersCannotRun)
{
    TChipSpec facts = SmallChipSpec();
    facts.RegistersSize = 16;
    facts.SRAMSize = 0x18;
    facts.SRAMOrg = 0x18;
    facts.PortsOrg = 0x10;
    facts.PortsSize = 8;
    facts.Registers = {};
    facts.Interrupts = {{0, "-", 0x00, "-", "RESET"}};
    TSimulatedChip chip("");
    chip.Chip.LoadFromImage("AT90S2313", WriteChipImage(facts).Bytes, "tiny.Chp");
    ASSERT_TRUE(chip.Loaded());
    chip.LoadProgram({0x0000, 0x0000});
    EXPECT_EQ(Message([&] { chip.CPU.RunInstruction(); }), "SRAM address: 31, out of limit: 24");
}

} // namespace
