// The setter beyond the page table: payload bytes, kinds and chips without
// the peripheral, the texts that depend on the clock frequency, the values
// the stack-pointer page reads, and a made-up chip whose bits lie in the
// wrong registers.

#include "support/CompilerRig.h"
#include "model/_LineMessage.h"
#include "model/_Obj.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A chip whose peripherals keep some of their bits in other registers:
// INT1 in GICR, timer 1's overflow enable in ETIMSK, the sense field of
// INT0 in EICRA, timer 0's force bit in SFIOR; timer 0 has one control
// register named TCCR0A; the external-interrupt type is one the sense list
// does not know; timer 1's clock sources are spelt in ways the period text
// can not use.
const char* const OddChip = "Program Size:\n400\nSRAM Size:\n160\nSRAM Org:\n60\nEEPROM Size:\n80\n"
                            "Registers Size:\n20\nRegisters Org:\n0\nPorts Size:\n40\nPorts Org:\n20\n"
                            "Programmer Mode:\n0\nChip Code:\n193\nExternalInterruptsType:\n7\nCTCPWM:\n0\n"
                            "Mnemonics:\n#->R\nE000\n:K\nR->P\nB800\n:\nEnd.\n"
                            "MnemonicsC:\nEnd.\nMnemonicsSkip:\nEnd.\nMnemonicsISkip:\nEnd.\n"
                            "IORegisters:\n"
                            "3B\nGIMSK\n:\n-\n-\n-\n-\n-\n-\nINT0\n-\n\n"
                            "3A\nGICR\n:\n-\n-\n-\n-\n-\n-\n-\nINT1\n\n"
                            "39\nTIMSK\n:\n-\nTOIE0\n-\n-\n-\n-\n-\n-\n\n"
                            "38\nETIMSK\n:\nTOIE1\n-\n-\n-\n-\n-\n-\n-\n\n"
                            "36\nEICRA\n:\nISC00\nISC01\n-\n-\n-\n-\n-\n-\n\n"
                            "35\nMCUCR\n:\n-\n-\nISC10\nISC11\nSM0\nSM1\nSE\n-\n\n"
                            "33\nTCCR0A\n:\nCS00\nCS01\nCS02\n-\n-\n-\n-\n-\n\n"
                            "32\nTCNT0\n.\n\n"
                            "30\nSFIOR\n:\nFOC0\n-\n-\n-\n-\n-\n-\n-\n\n"
                            "2F\nTCCR1\n:\nCS10\nCS11\nCS12\n-\n-\n-\n-\n-\n\n"
                            "2E\nTCNT1\n.\n\n"
                            "21\nWDTCR\n:\nWDP0\nWDP1\nWDP2\nWDE\n-\n-\n-\n-\n\n"
                            "20\nUBRRHI\n:\nUBRR8\nUBRR9\nUBRR10\nUBRR11\n-\n-\n-\n-\n\n"
                            "0C\nUDR\n.\n\n"
                            "0B\nUCSRA\n:\nMPCM\nU2X\n-\nOR\nFE\nUDRE\nTXC\nRXC\n\n"
                            "0A\nUCSRB\n:\nTXB8\nRXB8\nCHR9\nTXEN\nRXEN\nUDRIE\nTXCIE\nRXCIE\n\n"
                            "09\nUBRR\n.\n"
                            "End.\n"
                            "ADC MUX:\nEnd.\nADPS_000:\n0\n"
                            "Timer0 Clock Source:\nStopped\nCK\nCK / 8\nCK / 64\nCK / 256\nCK / 1024\n"
                            "External pin T, falling adge\nExternal pin T, rising adge\nEnd.\n"
                            "Timer1 Clock Source:\nStopped\nCK / 0\nCK /\nCK * x\nCKX\nCK / 9999999999\nCK/2\nCK *  4 \n"
                            "End.\n"
                            "Timer2 Clock Source:\nEnd.\n"
                            "SleepModes:\nIdle\nReserved\nPower Down\nPower Save\nEnd.\n"
                            "Interrupts:\n0\nINT0\n-PIN\nINT0\nRESET\nEnd.\nPins:\n1\nPB0\n:in\nINT0\nEnd.\n"
                            "Lock Bits:\nEnd.\nFuse Bits:\nEnd.\nWrite Bits:\nEnd.\nRead Bits:\nEnd.\n"
                            "Programmer Connection:\nPB5\nPB7\nPB6\nEnd.\n";

// A fixture of its own for each TEST_F, so a language or clock frequency that one test changes
// does not reach the next. The made-up chip is loaded from its text before the test body runs.
struct OddChipSetter : ::testing::Test {
    // EXPECT and not ASSERT: the fatal macros return from the function, which a constructor does
    // not allow. A failed load is therefore recorded and the body still runs.
    OddChipSetter() { EXPECT_TRUE(Rig.LoadText("Oddchip", OddChip)); }
    // Stops at the statement texts, before the template matcher. That matters here, because the
    // made-up chip has templates only for loading a constant and for writing a port, and would
    // refuse to compile some of these statements.
    TStatements Statements(std::uint16_t kind, std::vector<std::uint8_t> payload)
    {
        return Rig.Setter.Statements({kind, std::move(payload)});
    }
    // The commentary comes back in Windows-1251, so it is converted before it is compared with the
    // UTF-8 literals of this file.
    std::string Describe(std::uint16_t kind, std::vector<std::uint8_t> payload)
    {
        return Utf8(Rig.Setter.GetCommentary({kind, std::move(payload)}));
    }
    TCompilerRig Rig;
};

// ---------------------------------------------------------------- payload

TEST(SetterPayload, BytesBeyondTheCountReadAsZero)
{
    // B counts from 1, like the b1 to b16 of the comments: B(1) is Data[0]. Index 0 and negative
    // indexes read as 0 too, so callers need no range check.
    const TSetterPayload p(skUART, {7, 8, 9});
    EXPECT_EQ(p.B(1), 7);
    EXPECT_EQ(p.B(3), 9);
    EXPECT_EQ(p.B(4), 0);
    EXPECT_EQ(p.B(20), 0);
    EXPECT_EQ(p.B(0), 0);
    EXPECT_EQ(p.B(-1), 0);

    // An edit buffer keeps the bytes of an earlier, longer payload behind
    // its count; they are not read.
    TTestPage page;
    TEObj object(&page.Current);
    TSetterPayload(skTimer1, std::vector<std::uint8_t>(16, 5)).StoreInto(object);
    TSetterPayload(skSP, {}).StoreInto(object);
    // Shows that the old byte is still in the buffer. Without this line the zero read below could
    // just as well come from a buffer that StoreInto had cleared.
    EXPECT_EQ(object.Payload[0], 5);
    const TSetterPayload read = TSetterPayload::Of(object);
    EXPECT_EQ(read.Count(), 0);
    EXPECT_EQ(read.B(1), 0);
    EXPECT_EQ(read.Kind, skSP);
}

TEST(SetterPayload, ARecordIsReadWithinItsStatedCount)
{
    // A timer object whose record says 3 bytes: the page reads b4 to b16
    // as 0, not the comment and length that follow in the record.
    TTestPage page("S kind=2 payload=01,02,03 comment=\"\\xFF\\xFF\\xFF\\xFF\"");
    T_PObj cursor(&page.Current);
    cursor.Read();
    // The count has to come from the record itself, 3 here. Taking the sixteen bytes a timer page
    // normally uses would run into the FF bytes of the comment.
    const TSetterPayload p = TSetterPayload::Of(cursor);
    EXPECT_EQ(p.Kind, skTimer1);
    EXPECT_EQ(p.Count(), 3);
    for (int n = 4; n <= 16; ++n)
        EXPECT_EQ(p.B(n), 0) << n;

    // How 176 and 1 come about: b1 = 1 is the clock selection and goes to TCCR1B; b2 = 2 puts 10
    // in COM1A1:0 (128) and b3 = 3 puts 11 in COM1B1:0 (48), so TCCR1A gets 128 + 48.
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    // b4 (PWM) and b5 (clear on compare) would otherwise set bits.
    EXPECT_EQ(rig.Setter.Statements(p), (TStatements{"176->r16", "r16->TCCR1A", "1->r16", "r16->TCCR1B"}));
}

TEST(SetterPayload, SetGrowsAndCaps)
{
    TSetterPayload p;
    // Setting b3 of an empty payload creates b1 and b2 as zeros. Positions outside 1 to 255 are
    // ignored without an error, so the count is still 3 after the two calls further down.
    p.Set(3, 9);
    EXPECT_EQ(p.Data, (std::vector<std::uint8_t>{0, 0, 9}));
    p.Set(256, 1);
    p.Set(0, 1);
    EXPECT_EQ(p.Count(), 3);
    // The constructor cuts a longer vector at 255 bytes instead of refusing it.
    EXPECT_EQ(TSetterPayload(skSP, std::vector<std::uint8_t>(300, 1)).Count(), 255);
}

// ---------------------------------------------------------------- kinds and chips

TEST(Setter, UnknownKind)
{
    // Kinds run from 0 to 13, so 14 is the first number without a page. Asking for a name or a
    // commentary gives a plain answer, while Statements throws: an object that can not be compiled
    // must not pass as one that emits nothing.
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    for (const char language : {'E', 'R'}) {
        rig.Messages.SetLanguage(language);
        const TSetterPayload p(14, {1, 2, 3});
        EXPECT_EQ(rig.Setter.GetCommentary(p), "");
        EXPECT_FALSE(rig.Setter.ComponentExists(14));
        EXPECT_EQ(rig.Setter.GetSetterName(14), "Unknown");
        EXPECT_EQ(rig.Setter.GetSetterName(0xFFFF), "Unknown");
        // Caught by hand instead of with EXPECT_THROW because the text is compared as well;
        // ADD_FAILURE covers the case where nothing is thrown.
        try {
            rig.Setter.Statements(p);
            ADD_FAILURE() << "no exception";
        } catch (const ELineMessage& e) {
            EXPECT_EQ(Utf8(e.Message), language == 'E' ? "Bad Setter type" : "Недопустимый тип настройщика");
        }
    }
}

TEST(Setter, ChipWithoutThePeripheral)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATtiny12"));
    const char* const missing = "This peripherial component does not exist in selected chip";
    for (const std::uint16_t kind : {skSP, skTimer1, skTimer2, skADC, skSPI, skUART, skUART0, skUART1}) {
        EXPECT_FALSE(rig.Setter.ComponentExists(kind)) << kind;
        // The payload is full of ones, so a page that did look at it would have options to
        // describe. The check for the peripheral has to come first.
        EXPECT_EQ(Utf8(rig.Setter.GetCommentary({kind, std::vector<std::uint8_t>(20, 1)})), missing) << kind;
        // An empty payload is enough for the throw: the missing peripheral decides, not the bytes.
        EXPECT_THROW(rig.Setter.Statements({kind, {}}), ELineMessage) << kind;
    }
    for (const std::uint16_t kind : {skTimer0, skTIMSK, skWDTCR, skGIMSK, skMCUCR, skACSR})
        EXPECT_TRUE(rig.Setter.ComponentExists(kind)) << kind;

    // The exception text follows the language of Messages; Setter.SetLanguage is not needed for
    // it.
    rig.Messages.SetLanguage('R');
    try {
        rig.Setter.Statements({skUART, {}});
        ADD_FAILURE() << "no exception";
    } catch (const ELineMessage& e) {
        EXPECT_EQ(Utf8(e.Message), "Такого периферийного компонента нет в выбранном кристалле");
    }
}

TEST(Setter, NoChipMeansNoPeripheral)
{
    TCompilerRig rig;
    // The rig starts without a chip, and the pages must already answer in that state instead of
    // counting on a load having filled them.
    for (std::uint32_t kind = 0; kind < SetterKindCount; ++kind)
        EXPECT_FALSE(rig.Setter.ComponentExists(kind)) << kind;

    // A chip, then a load that fails: nothing of the first chip stays.
    ASSERT_TRUE(rig.Load("ATmega161"));
    EXPECT_TRUE(rig.Setter.ComponentExists(skUART1));
    // Three bytes are no chip image, so the load leaves the chip name empty. The setter must drop
    // what it learnt from the ATmega161 at that point, or UART1 would still be offered.
    rig.Chip.LoadFromImage("Broken", {1, 2, 3}, "Broken.Chp");
    ASSERT_EQ(rig.Chip.GetName(), "");
    for (std::uint32_t kind = 0; kind < SetterKindCount; ++kind)
        EXPECT_FALSE(rig.Setter.ComponentExists(kind)) << kind;
    EXPECT_EQ(Utf8(rig.Setter.GetCommentary({skSP, {}})),
        "This peripherial component does not exist in selected chip");
}

TEST(Setter, InterruptMaskCaptionFollowsTheChip)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega103"));
    // The caption is the name of the mask register in the loaded chip, so it has to be worked out
    // again on each load. Loading a second chip after the first shows that it is not kept.
    EXPECT_EQ(rig.Setter.GetSetterName(skGIMSK), "EIMSK");
    ASSERT_TRUE(rig.Load("AT90S8515"));
    EXPECT_EQ(rig.Setter.GetSetterName(skGIMSK), "GIMSK");
    // Indexed by kind number: Timer 1 is 2 and WDTCR is 5, as in the page texts of these tests.
    // The loop runs to SetterKindCount, so a new kind needs its entry here at the same position,
    // or the loop reads past the array.
    const char* const names[] = {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR",
        "ACSR", "SPI", "UART", "UART0", "UART1"};
    for (std::uint32_t kind = 0; kind < SetterKindCount; ++kind)
        EXPECT_EQ(rig.Setter.GetSetterName(kind), names[kind]);
}

TEST(Setter, TheCompilerReachesTheObjectThroughTheModelsCursor)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    // The setter object stands between two others, so the cursor has to be moved onto it and the
    // first object can not be taken by mistake. Kind 5 is WDTCR; its payload gives period 6 plus 8
    // for WDE, hence the 14 below.
    TTestPage page("F \"nop\"\nS kind=5 payload=06,01,00\nF \"nop\"");
    rig.Model.Cursor.SetPageRef(&page.Current);
    rig.Model.Cursor.Pos = 0;
    rig.Model.Cursor.Read();
    ASSERT_TRUE(rig.Model.Cursor.Next());
    TRecordingStatements recording;
    // This overload gets no payload: it reads the object under Model.Cursor, so the cursor must be
    // positioned first. The recording sink takes the statements without compiling them.
    rig.Setter.CompileSetter(recording);
    EXPECT_EQ(recording.Statements, (TStatements{"14->r16", "r16->WDTCR"}));
}

TEST(Setter, AStatementNoTemplateTakesIsTemplateNotFound)
{
    // The made-up chip has no "P->R" template for the UART's merge of the
    // high baud-rate bits.
    TCompilerRig rig;
    ASSERT_TRUE(rig.LoadText("Oddchip", OddChip));
    TSetterPayload uart(skUART, std::vector<std::uint8_t>(20, 0));
    // b12 asks for the baud-rate number to be written. On this chip that begins with reading
    // UBRRHI, which is the statement the matcher has no template for.
    uart.Set(12, 1);
    try {
        rig.CompileSetters(uart);
        ADD_FAILURE() << "no exception";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Template not found");
    }
    // What the chip's templates do take compiles.
    EXPECT_EQ(rig.CompileSetters({skWDTCR, {1, 1, 0}}), (std::vector<std::uint16_t>{0xE009, 0xBD01}));
}

// ---------------------------------------------------------------- texts of the clock frequency

struct TPeriodCase {
    const char* Name;
    const char* Chip;
    std::uint16_t Kind;
    // Position in the chip's list of clock sources for the timer, counted from 0, where "Stopped"
    // stands. It is signed and wide, so positions outside the list can be passed as well.
    std::int64_t CSIndex;
    // In Hz. The type is signed, so zero and negative frequencies are possible input and have
    // cases of their own.
    std::int32_t Clock;
    const char* Text;
    char Language = 'E';
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TPeriodCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TimerPeriod : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(TimerPeriod, Text)
{
    const TPeriodCase& c = GetParam();
    TCompilerRig rig;
    // The made-up chip exists only as the text constant above, so it takes the text route; other
    // names are loaded as chips of the chip folder.
    ASSERT_TRUE(std::string(c.Chip) == "Oddchip" ? rig.LoadText("Oddchip", OddChip) : rig.Load(c.Chip));
    rig.Setter.SetLanguage(c.Language);
    rig.Processor.ClockFrequency = c.Clock;
    EXPECT_EQ(Utf8(rig.Setter.TimerPage(c.Kind)->PeriodText(c.CSIndex)), c.Text);
}

// The period is cut to whole nanoseconds first, and the overflow period is that number times the
// counter range. At 3686400 Hz, 271.27 becomes 271, and 271 * 256 = 69376 ns gives 69.376;
// dividing only at the end would give 69.444. An 8-bit counter multiplies by 256, a 16-bit one by
// 65536. The Oddchip rows follow its Timer1 Clock Source list: "CKX" counts as plain CK, and a
// factor that is zero, missing, unreadable or too long gives the empty "( )".
const TPeriodCase PeriodCases[] = {
    {"EightBitByEight", "ATmega163", skTimer0, 2, 4000000,
        "( Period: 2000 ns ; Overflow Period: 512.000 mcs (@4000000 Hz ) )"},
    {"SixteenBitByEight", "ATmega163", skTimer1, 2, 4000000,
        "( Period: 2000 ns ; Overflow Period: 131072.000 mcs (@4000000 Hz ) )"},
    {"PlainClock", "ATmega163", skTimer2, 1, 3686400,
        "( Period: 271 ns ; Overflow Period: 69.376 mcs (@3686400 Hz ) )"},
    {"Russian", "ATmega163", skTimer0, 2, 4000000,
        "( Период: 2000 нс ; Период переполнения: 512.000 мкс (@4000000 Гц ) )", 'R'},
    {"Multiplied", "ATtiny15", skTimer1, 1, 4000000,
        "( Period: 15 ns ; Overflow Period: 3.840 mcs (@4000000 Hz ) )"},
    {"Stopped", "ATmega163", skTimer0, 0, 4000000, "( )"},
    {"ExternalPin", "ATmega163", skTimer0, 6, 4000000, "( )"},
    {"IndexOutsideTheList", "ATmega163", skTimer0, 8, 4000000, "( )"},
    // A clock of 0 or below is taken as 1 Hz; the periods are then long,
    // never a division by zero nor a wrapped number.
    {"ClockZero", "ATmega163", skTimer1, 5, 0,
        "( Period: 1024000000000 ns ; Overflow Period: 67108864000000.000 mcs (@1 Hz ) )"},
    {"ClockNegative", "ATmega163", skTimer0, 1, -5,
        "( Period: 1000000000 ns ; Overflow Period: 256000000.000 mcs (@1 Hz ) )"},
    {"FastestClock", "ATmega163", skTimer0, 1, std::numeric_limits<std::int32_t>::max(),
        "( Period: 0 ns ; Overflow Period: 0.000 mcs (@2147483647 Hz ) )"},
    {"DividedByZero", "Oddchip", skTimer1, 1, 4000000, "( )"},
    {"NoNumber", "Oddchip", skTimer1, 2, 4000000, "( )"},
    {"NotANumber", "Oddchip", skTimer1, 3, 4000000, "( )"},
    {"NoOperator", "Oddchip", skTimer1, 4, 4000000,
        "( Period: 250 ns ; Overflow Period: 64.000 mcs (@4000000 Hz ) )"},
    {"NumberTooLong", "Oddchip", skTimer1, 5, 4000000, "( )"},
    {"NoBlanks", "Oddchip", skTimer1, 6, 4000000, "( Period: 500 ns ; Overflow Period: 128.000 mcs (@4000000 Hz ) )"},
    {"TrailingBlank", "Oddchip", skTimer1, 7, 4000000, "( Period: 62 ns ; Overflow Period: 15.872 mcs (@4000000 Hz ) )"},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Clock, TimerPeriod, ::testing::ValuesIn(PeriodCases),
    [](const ::testing::TestParamInfo<TPeriodCase>& info) { return std::string(info.param.Name); });

TEST(SetterClock, ADCClockText)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("AT90S8535"));
    // The page is a member of the setter, so this reference stays good through the later chip
    // load, and it shows the new chip's data after it.
    const TADCSetter& adc = rig.Setter.ADCSetter;
    // No frequency has been set yet, so the processor's initial 4 MHz applies: prescaler 5 divides
    // by 32, and 4000 / 32 = 125.
    EXPECT_EQ(adc.ClockText(5), " Clock Friquency is 125 kHz");
    EXPECT_EQ(adc.ClockLabel(5), "(  Clock Friquency is 125 kHz (@4000 kHz) )");
    // Prescaler 0 is invalid on this chip.
    EXPECT_EQ(adc.ClockText(0), "");
    // The label puts its brackets and the clock around whatever ClockText returns, even around
    // nothing.
    EXPECT_EQ(adc.ClockLabel(0), "(  (@4000 kHz) )");
    EXPECT_EQ(adc.ClockText(8), "");
    EXPECT_EQ(adc.ClockText(-1), "");
    // Unlike the timer and baud-rate texts, this one does not raise a clock of 0 to 1 Hz: it shows
    // 0 kHz.
    rig.Processor.ClockFrequency = 0;
    EXPECT_EQ(adc.ClockText(7), " Clock Friquency is 0 kHz");
    EXPECT_EQ(adc.ClockLabel(1), "(  Clock Friquency is 0 kHz (@0 kHz) )");
    rig.Processor.ClockFrequency = std::numeric_limits<std::int32_t>::max();
    // Half of 2147483647 Hz, cut to whole kHz. The result must stay positive at the largest
    // frequency the field can hold.
    EXPECT_EQ(adc.ClockText(1), " Clock Friquency is 1073741 kHz");
    rig.Setter.SetLanguage('R');
    rig.Processor.ClockFrequency = 8000000;
    EXPECT_EQ(Utf8(adc.ClockLabel(7)), "(  Входная частота: 62 кГц (@8000 кГц) )");

    // Prescaler 0 was invalid on the chip before; here it divides by 2, so 8000 kHz gives 4000.
    // Validity and divider both come from the loaded chip.
    ASSERT_TRUE(rig.Load("ATmega163"));
    EXPECT_EQ(Utf8(adc.ClockText(0)), " Входная частота: 4000 кГц");
}

TEST(SetterClock, BaudRateText)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    const TCustomUARTSetter& uart = *rig.Setter.UARTPage(skUART);
    // The rate is clock / (16 * (number + 1)), cut to an integer: 4000000 / (16 * 26) = 9615.
    // Double speed puts 8 in place of 16, which gives 19230.
    EXPECT_EQ(uart.BaudRateText(25, false), "( Baud Rate = 9615\r\n @CK = 4000000 Hz )");
    EXPECT_EQ(uart.BaudRateText(25, true), "( Baud Rate = 19230\r\n @CK = 4000000 Hz )");
    rig.Processor.ClockFrequency = 0;
    // A clock of 0 counts as 1 Hz and is shown that way; 1 / 16 then cuts to 0.
    EXPECT_EQ(uart.BaudRateText(0, false), "( Baud Rate = 0\r\n @CK = 1 Hz )");
    rig.Processor.ClockFrequency = std::numeric_limits<std::int32_t>::max();
    // The largest 12-bit number with the fastest clock: 2147483647 / (16 * 4096) is just under
    // 32768 and is cut, not rounded. The next line takes the other end, number 0 at double speed.
    EXPECT_EQ(uart.BaudRateText(4095, false), "( Baud Rate = 32767\r\n @CK = 2147483647 Hz )");
    EXPECT_EQ(uart.BaudRateText(0, true), "( Baud Rate = 268435455\r\n @CK = 2147483647 Hz )");
    // The description computes it through the UART description.
    EXPECT_EQ(rig.Setter.GetCommentary({skUART, Zeros(20, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 15, 1})}),
        "UBRR = 4095\r\n  ( Baud Rate = 32767 )");

    ASSERT_TRUE(rig.Load("AT90S8515"));
    rig.Processor.ClockFrequency = 4000000;
    // No U2X: the double-speed box changes nothing.
    EXPECT_EQ(rig.Setter.UARTPage(skUART)->BaudRateText(25, true), "( Baud Rate = 9615\r\n @CK = 4000000 Hz )");
}

// ---------------------------------------------------------------- page by page

TEST(SetterSP, StoreReadsTheValueText)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    const TSPSetter& sp = rig.Setter.SPSetter;
    // With the first argument true the value text is not read and the payload stays empty. An
    // empty payload is a setting of its own: it stands for the end of SRAM.
    EXPECT_EQ(sp.Store(true, "whatever", rig.XStr), TSetterPayload(skSP, {}));
    // Low byte first, then the high byte, then a zero: 45Fh becomes 5F, 04, 0.
    EXPECT_EQ(sp.Store(false, "#h45F", rig.XStr), TSetterPayload(skSP, {0x5F, 0x04, 0}));
    EXPECT_EQ(sp.Store(false, "1234", rig.XStr), TSetterPayload(skSP, {0xD2, 0x04, 0}));
    // A string gives its characters in reading order, so 'A' lands in the low byte.
    EXPECT_EQ(sp.Store(false, "\"AB\"", rig.XStr), TSetterPayload(skSP, {'A', 'B', 0}));
    // Only the lower 16 bits are kept: 12345h becomes 2345h without an error.
    EXPECT_EQ(sp.Store(false, "#h12345", rig.XStr), TSetterPayload(skSP, {0x45, 0x23, 0}));
    // Neither a number nor a string: 0.
    EXPECT_EQ(sp.Store(false, "SPL", rig.XStr), TSetterPayload(skSP, {0, 0, 0}));
    // Text left over after a valid number is an error, whereas a word that is no number at all
    // gives 0.
    EXPECT_THROW(sp.Store(false, "#h45F x", rig.XStr), ELineMessage);
    EXPECT_EQ(TSPSetter::ValueText(0), "#h0");
    EXPECT_EQ(TSPSetter::ValueText(0x45F), "#h45F");
}

TEST(SetterTimer, IndexesOutsideTheListsReadAsZero)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    const TCustomTimerSetter& t1 = *rig.Setter.TimerPage(skTimer1);
    // An index past its list falls back to 0, not to the last entry. Timer 1 has eight clock
    // sources, so 8 becomes 0; of the two output modes, 4 becomes 0 and 3 stays; PWM mode 4
    // becomes 0. From b5 on the bytes are flags, not list positions, and pass unchanged. The kind
    // is also passed through, even one that does not belong to this page.
    const TSetterPayload clamped = t1.Clamped({skUART, {8, 4, 3, 4, 7, 7, 7, 7, 7}});
    EXPECT_EQ(clamped.Data, (std::vector<std::uint8_t>{0, 0, 3, 0, 7, 7, 7, 7, 7}));
    EXPECT_EQ(clamped.Kind, skUART);
    // Timer 0 of this chip has no PWM field: b4 is always 0.
    EXPECT_EQ(rig.Setter.TimerPage(skTimer0)->Clamped({skTimer0, {7, 0, 0, 1}}).Data,
        (std::vector<std::uint8_t>{7, 0, 0, 0}));
}

TEST(SetterTimer, StoreLaysOutSixteenBytes)
{
    // Store needs no chip. The numbers go to b1 to b4 and the flags to b5 to b9 in argument order,
    // and zeros fill the rest up to sixteen bytes.
    EXPECT_EQ(TCustomTimerSetter::Store(skTimer2, 1, 2, 3, 1, true, false, true, false, true),
        TSetterPayload(skTimer2, Zeros(16, {1, 2, 3, 1, 1, 0, 1, 0, 1})));
}

TEST(SetterWatchdog, VoltageChangesOnlyTheCaption)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("AT90S8515"));
    TWDTCRSetter& wd = rig.Setter.WDTCRSetter;
    const TSetterPayload p(skWDTCR, {3, 1, 0});
    EXPECT_EQ(rig.Setter.GetCommentary(p), "Period: 0.12 s (@Vcc = 5.0 V)\r\nEnabled");
    // The voltage is an index, 0 for 5.0 V and 1 for 3.0 V, held by the page and not by the
    // object. It changes the period shown for the same payload, while the statement below still
    // writes 3 + 8 = 11.
    wd.SetVoltage(1);
    EXPECT_EQ(rig.Setter.GetCommentary(p), "Period: 0.38 s (@Vcc = 3.0 V)\r\nEnabled");
    EXPECT_EQ(rig.Setter.Statements(p), (TStatements{"11->r16", "r16->WDTCR"}));
    // A chip load starts again at 5.0 V.
    ASSERT_TRUE(rig.Load("AT90S8535"));
    EXPECT_EQ(wd.Voltage, 0);
}

TEST(SetterSPI, DescriptionLeavesTheSimulatorsRateListAlone)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    // The peripheral description is shared with the simulator, and the setter only borrows it.
    // With b8 set for double speed the commentary shows CK/32 for entry 2; halving the entries in
    // place would leave wrong rates behind, so both lists are compared afterwards.
    const TCustomSPI& spi = rig.Periphery.SPI;
    EXPECT_EQ(rig.Setter.GetCommentary({skSPI, {2, 0, 0, 0, 0, 0, 0, 1}}).substr(0, 12), "SPR = CK/32\r");
    EXPECT_EQ(spi.RateCaptions, (TCaptionList{"CK/4", "CK/16", "CK/64", "CK/128"}));
    EXPECT_EQ(spi.Dividers, (std::array<std::int32_t, 4>{4, 16, 64, 128}));
}

TEST(SetterUART, TheLargestNumberSurvivesStore)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("ATmega163"));
    const std::array<bool, 9> flags{};
    // 4095 is FFFh, the most that twelve bits hold: b10 takes the low byte, 255, and b11 the rest,
    // 15. The nine flags fill b1 to b9.
    const TSetterPayload p = rig.Setter.UARTPage(skUART)->Store(flags, 4095, true, false, false);
    EXPECT_EQ(p.Count(), 20);
    EXPECT_EQ(p.B(10), 255);
    EXPECT_EQ(p.B(11), 15);
    EXPECT_EQ(rig.Setter.UARTPage(skUART)->Number(p), 4095u);
    ASSERT_TRUE(rig.Load("AT90S8515"));
    // The same payload on a chip whose UBRR has only eight bits: b11 is left out, so 15 * 256 +
    // 255 reads as 255. The object itself keeps its bytes.
    EXPECT_EQ(rig.Setter.UARTPage(skUART)->Number(p), 255u);
}

TEST(SetterLanguage, StateWordsAndTexts)
{
    TCompilerRig rig;
    ASSERT_TRUE(rig.Load("AT90S8515"));
    const TSetterPayload mcucr(skMCUCR, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    // Eighteen bytes reach just to the end of the state word. The cut has to come before the
    // conversion: in Windows-1251 the Russian word takes one byte per letter, so the same length
    // fits both languages, while in UTF-8 it would split the word.
    EXPECT_EQ(Utf8(rig.Setter.GetCommentary(mcucr).substr(0, 18)), "Sleep:\r\n   Enabled");
    rig.Setter.SetLanguage('R');
    EXPECT_EQ(Utf8(rig.Setter.GetCommentary(mcucr).substr(0, 18)), "Sleep:\r\n   Включен");
    EXPECT_EQ(Utf8(rig.Setter.TimerPage(skTimer1)->TIMSKGroupCaption), "Таймер-счетчик 1");
    EXPECT_EQ(Utf8(rig.Setter.TimerPage(skTimer1)->COMALabel), "Режим выхода компаратора A:");
    // Other letters change nothing.
    rig.Setter.SetLanguage('X');
    // An unknown letter keeps the current language and does not fall back to English.
    EXPECT_EQ(rig.Setter.Language(), 'R');
    rig.Setter.SetLanguage('E');
    EXPECT_EQ(rig.Setter.TimerPage(skTimer1)->TIMSKCaptions[1], "Output Compare A Match");
    EXPECT_EQ(rig.Setter.TimerPage(skTimer0)->FOCACaption, "Force Output Compare ");
}

// ---------------------------------------------------------------- bits in other registers

TEST_F(OddChipSetter, TimerWritesTheRegisterItFoundAndDropsForeignBits)
{
    // The force bit lies in SFIOR: the page does not offer it, and it
    // does not reach TCCR0A.
    EXPECT_FALSE(Rig.Setter.TimerPage(skTimer0)->HasFOCA());
    // b1 = 3 selects the clock and b8 asks for the forced compare. Only the 3 is written, to the
    // register name the chip itself uses, and the commentary leaves the force bit out too.
    EXPECT_EQ(Statements(skTimer0, Zeros(16, {3, 0, 0, 0, 0, 0, 0, 1})), (TStatements{"3->r16", "r16->TCCR0A"}));
    EXPECT_EQ(Describe(skTimer0, Zeros(16, {3, 0, 0, 0, 0, 0, 0, 1})), "CS = CK / 64");
}

TEST_F(OddChipSetter, TimerMaskDropsEnablesOfOtherRegisters)
{
    // b1 is timer 0's overflow enable, bit 1 of TIMSK, hence 2. b5 is timer 1's, which this chip
    // keeps in ETIMSK; writing it at its bit number there would set an unrelated bit of TIMSK.
    EXPECT_EQ(Statements(skTIMSK, Zeros(12, {1, 0, 0, 0, 1})), (TStatements{"2->r16", "r16->TIMSK"}));
    EXPECT_EQ(Describe(skTIMSK, Zeros(12, {1, 0, 0, 0, 1})), "Timer 0:\r\n   Overflow\r\n");
    // With just the foreign enable set, the commentary says the same as for an empty selection.
    EXPECT_EQ(Describe(skTIMSK, Zeros(12, {0, 0, 0, 0, 1})), "Nothing");
}

TEST_F(OddChipSetter, InterruptMaskTakesOnlyItsOwnRegistersBits)
{
    const TGIMSKSetter& g = Rig.Setter.GIMSKSetter;
    EXPECT_TRUE(g.HasInt(0));
    EXPECT_FALSE(g.HasInt(1));
    // Bits 0 and 1 of b1 ask for INT0 and INT1. INT0 sits at bit 6 of GIMSK, hence 64; INT1
    // belongs to GICR and is dropped.
    EXPECT_EQ(Statements(skGIMSK, {3, 0}), (TStatements{"64->r16", "r16->GIMSK"}));
    EXPECT_EQ(Describe(skGIMSK, {3, 0}), "Int: 0,");
    // The filter also applies when the page is stored: of the four ticked boxes only INT0 exists
    // here, so b1 becomes 1. The second argument goes to b2.
    EXPECT_EQ(g.Store({true, true, true, false, false, false, false, true}, true), TSetterPayload(skGIMSK, {1, 1}));
}

TEST_F(OddChipSetter, MCUControlTakesOnlyTheSenseFieldsInMCUCR)
{
    const TMCUCRSetter& m = Rig.Setter.MCUCRSetter;
    // INT0's sense field lies in EICRA: no tab; INT1's tab edits b5.
    EXPECT_EQ(m.Tabs, (std::vector<std::int32_t>{1}));
    // -1 marks a sense field that this page can not edit.
    EXPECT_EQ(m.ISC[0], -1);
    // 104 is SE (64), sleep mode 2 as SM1 (32) and falling edge for INT1 as ISC11 (8). The 3 in b4
    // for INT0 leaves no trace.
    EXPECT_EQ(Statements(skMCUCR, {1, 2, 0, 3, 2, 0, 0, 0, 0}), (TStatements{"104->r16", "r16->MCUCR"}));
    // The type 7 is unknown: the sense list keeps each edge at its value.
    EXPECT_EQ(m.SenseCaptions, (TCaptionList{"The low level", "", "The falling edge", "The rising edge"}));
    EXPECT_EQ(Describe(skMCUCR, {1, 2, 0, 3, 2, 0, 0, 0, 0}),
        "Sleep:\r\n   Enabled\r\n   Mode: Power Down\r\nExternal Interrupt 1 Sence: The falling edge");
}

TEST_F(OddChipSetter, UARTHighBitsStayInTheirNibble)
{
    TSetterPayload p(skUART, std::vector<std::uint8_t>(20, 0));
    p.Set(10, 7);
    p.Set(11, 0x1F);
    p.Set(12, 1);
    // UBRRHI is read first and its upper four bits are kept, because they do not belong to the
    // baud rate. Of 1Fh only the low four bits, 15, are merged in; otherwise the 1 would spill
    // into bit 4. The high part is written before the low byte, 7.
    EXPECT_EQ(Rig.Setter.Statements(p),
        (TStatements{"UBRRHI->r16", "r16&#hF0", "r16!15", "r16->UBRRHI", "7->r16", "r16->UBRR"}));
}

} // namespace
