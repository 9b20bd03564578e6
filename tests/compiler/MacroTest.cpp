// The macro layer's generated statements, text for text, on the shipped
// chips' templates: every generated statement must also compile there.

#include "support/CompilerRig.h"

#include "model/_LineMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every statement the macro layer generates, as "text", "C:text>target"
// for a branch and "Skip:text" for a skip; with WithAddresses each is
// prefixed by its program address and "@".
struct TMacroRecorder : IMacroRecorder {
    void Generated(const std::string& text, std::string_view kind, std::int32_t address,
        std::int32_t defaultConstant) override
    {
        std::string entry = WithAddresses ? std::to_string(address) + "@" : "";
        if (kind == TCliche::ConditionsKind)
            entry += "C:" + text + ">" + std::to_string(defaultConstant);
        else if (kind == TCliche::SkipsKind)
            entry += "Skip:" + text;
        else if (text == "RJMP")
            entry += "RJMP>" + std::to_string(defaultConstant);
        else
            entry += text;
        Texts.push_back(Cp1251ToUtf8(entry));
    }
    std::string Joined() const
    {
        std::string s;
        for (const std::string& t : Texts)
            s += (s.empty() ? "" : " ; ") + t;
        return s;
    }
    bool WithAddresses = false;
    std::vector<std::string> Texts;
};

// Declarations of every operand kind, as a program states them.
const char* const Declarations = R"(Working Registers:
2 Lo Int16
4 Big Int32
16 Tmp Int16
18 Pair Int16
20 Cnt Int16
SRAM:
96 Sum Int16
Buf 4
Long Int32
EEPROM:
16 EVar Int16
Single
Constants:
1000 K)";

struct MacroTest : ::testing::Test {
    explicit MacroTest(const std::string& chip = "ATmega163", const char* declarations = Declarations) : C(chip)
    {
        C.Cliche.Recorder = &Recorder;
        if (C.Loaded())
            C.Declare(declarations);
    }

    void SetUp() override
    {
        ASSERT_TRUE(C.Loaded()) << "the chip description was not built";
    }

    // The generated texts of a macro operation.
    std::string Operation(const std::string& statement)
    {
        Reset();
        C.Cliche.CompileMacroOperation(Utf8ToCp1251(statement));
        return Recorder.Joined();
    }
    std::string Condition(const std::string& statement, bool longBranch)
    {
        Reset();
        C.Cliche.CompileMacroCondition(Utf8ToCp1251(statement), longBranch);
        return Recorder.Joined();
    }
    void Reset()
    {
        Recorder.Texts.clear();
        C.Model.Pgm.Reset();
        C.Cliche.DefaultConstant = 20;
    }

    // The message of the failure of a macro statement, or "" when it
    // compiles; with nothing left in the program image.
    std::string Refusal(const std::string& statement, bool condition = false)
    {
        Reset();
        try {
            if (condition)
                C.Cliche.CompileMacroCondition(Utf8ToCp1251(statement), false);
            else
                C.Cliche.CompileMacroOperation(Utf8ToCp1251(statement));
        } catch (const Exception& e) {
            return Cp1251ToUtf8(e.Message);
        }
        return "";
    }

    TCompilerRig C;
    TMacroRecorder Recorder;
};

struct TCase {
    const char* Statement;
    const char* Texts;
};

// An EEPROM access on a chip with two address bytes (512 bytes of EEPROM)
// at word address `at`; `at` moves past it.
std::string Address2(int address)
{
    return std::to_string(address & 0xFF) + "->r17 ; r17->eearl ; " + std::to_string(address >> 8) +
           "->r17 ; r17->eearh";
}

std::string Read2(int address, int reg, int& at)
{
    at += 6;
    return Address2(address) + " ; 1->eere ; eedr->r" + std::to_string(reg);
}

std::string Write2(int address, int reg, int& at)
{
    const int loop = at + 10;
    at += 12;
    return Address2(address) + " ; r" + std::to_string(reg) +
           "->eedr ; SREG->r17 ; 0->I ; 1->EEMWE ; 1->EEWE ; r17->SREG ; Skip:EEWE=0 ; RJMP>" +
           std::to_string(loop);
}

} // namespace

// ------------------------------------------------------------ moves

TEST_F(MacroTest, MovesByteForByte)
{
    const TCase cases[] = {
        {"Cnt -> Pair", "r20->r18 ; r21->r19"},
        // A two-byte register into a one-byte one copies its low byte; the
        // other way round the high byte is cleared.
        {"Cnt -> r5", "r20->r5"},
        {"r5 -> Cnt", "r5->r20 ; 0->r21"},
        {"r5 -> Lo", "r5->r2 ; 0->r16 ; r16->r3"},
        {"W -> X", "r24->r26 ; r25->r27"},
        {"1000 -> Cnt", "232->r20 ; 3->r21"},
        {"K -> W", "232->r24 ; 3->r25"},
        // No immediate load into r0 to r15: through r16.
        {"1000 -> Lo", "232->r16 ; r16->r2 ; 3->r16 ; r16->r3"},
        {"Sum -> Cnt", "[96]->r20 ; [97]->r21"},
        {"Cnt -> Sum", "r20->[96] ; r21->[97]"},
        {"Sum -> Long", "[96]->r16 ; r16->[102] ; [97]->r16 ; r16->[103] ; 0->r16 ; r16->[104] ; r16->[105]"},
        {"5 -> Sum", "5->r16 ; r16->[96] ; 0->r16 ; r16->[97]"},
        {"5 -> PORTB", "5->r16 ; r16->p24"},
        {"PINB -> Cnt", "p22->r20 ; 0->r21"},
        // Memory through the pointers; "[Z]" for byte 0 without a
        // displacement, "+i" for the others.
        {"[X++]:Int16 -> W", "[X++]->r24 ; [X++]->r25"},
        {"[Y]:Int16 -> Cnt", "[Y+0]->r20 ; [Y+1]->r21"},
        {"[Z]:Int16 -> Cnt", "[Z]->r20 ; [Z+1]->r21"},
        {"[Z] -> Cnt", "[Z]->r20 ; 0->r21"},
        {"[Y+2]:Int16 -> W", "[Y+2+0]->r24 ; [Y+2+1]->r25"},
        {"[Z+K/100]:Int16 -> W", "[Z+10+0]->r24 ; [Z+10+1]->r25"},
        {"[96]:Int16 -> W", "[96+0]->r24 ; [96+1]->r25"},
        {"[@Buf+1] -> r0", "[99+0]->r0"},
        {"Cnt -> [--Y]", "r20->[--Y]"},
        {"Sum -> [X]", "[96]->r16 ; r16->[X]"},
        // A 16-bit I/O register is written high byte first.
        {"W -> TCNT1", "r25->p45 ; r24->p44"},
        {"r20 -> TCNT1", "0->r16 ; r16->p45 ; r20->p44"},
        {"1000 -> TCNT1", "3->r16 ; r16->p45 ; 232->r16 ; r16->p44"},
        {"TCNT1 -> W", "p44->r24 ; p45->r25"},
        // A format sets an operand's size.
        {"Sum:Int8 -> Cnt", "[96]->r20 ; 0->r21"},
        {"r20:Int16 -> W", "r20->r24 ; r21->r25"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Operation(c.Statement), c.Texts) << c.Statement;
}

TEST_F(MacroTest, EEPROMIsReadAndWrittenThroughItsRegisters)
{
    int at = 0;
    EXPECT_EQ(Operation("EVar -> Cnt"), Read2(16, 20, at) + " ; " + Read2(17, 21, at));
    at = 0;
    const std::string first = Write2(16, 20, at);
    EXPECT_EQ(Operation("Cnt -> EVar"), first + " ; " + Write2(17, 21, at));
    at = 1;
    EXPECT_EQ(Operation("5 -> EE[3]"), "5->r16 ; " + Write2(3, 16, at));
    at = 0;
    const std::string low = Read2(16, 16, at);
    EXPECT_EQ(Operation("EVar -> Sum"), low + " ; r16->[96] ; " + Read2(17, 16, at) + " ; r16->[97]");
    // The cleared bytes of a larger EEPROM receiver: r16 keeps its 0, since
    // the write saves SREG in r17.
    at = 0;
    const std::string byte0 = Write2(18, 20, at);
    ++at;
    EXPECT_EQ(Operation("r20 -> Single:Int16"), byte0 + " ; 0->r16 ; " + Write2(19, 16, at));
    at = 0;
    const std::string a0 = Read2(16, 16, at);
    ++at;
    const std::string w0 = Write2(16, 16, at);
    const std::string a1 = Read2(17, 16, at);
    ++at;
    const std::string w1 = Write2(17, 16, at);
    EXPECT_EQ(Operation("EVar++"), a0 + " ; r16-255 ; " + w0 + " ; " + a1 + " ; r16-255- ; " + w1);
}

TEST_F(MacroTest, EEPROMWithOneAddressByte)
{
    TCompilerRig chip("AT90S2313");
    ASSERT_TRUE(chip.Loaded());
    chip.Declare("EEPROM:\n100 Level");
    TMacroRecorder recorder;
    chip.Cliche.Recorder = &recorder;
    chip.Cliche.CompileMacroOperation("r20 -> Level");
    EXPECT_EQ(recorder.Joined(), "100->r17 ; r17->eear ; r20->eedr ; SREG->r17 ; 0->I ; 1->EEMWE ; 1->EEWE ; "
                                 "r17->SREG ; Skip:EEWE=0 ; RJMP>8");
    recorder.Texts.clear();
    chip.Cliche.CompileMacroOperation("Level -> r5");
    EXPECT_EQ(recorder.Joined(), "100->r17 ; r17->eear ; 1->eere ; eedr->r5");
}

// ------------------------------------------------------------ operations

TEST_F(MacroTest, OperationsByteForByte)
{
    const TCase cases[] = {
        // "+5" without blanks is one signed constant: A - (-5) byte for
        // byte. With blanks the addition is written the same way, since no
        // instruction adds a constant with carry.
        {"W+5", "r24-251 ; r25-255-"},
        {"W-5", "r24-5 ; r25-0-"},
        {"W + 5", "r24-251 ; r25-255-"},
        {"W - 5", "r24-5 ; r25-0-"},
        {"W + 256", "r24-0 ; r25-255-"},
        {"Cnt + K", "r20-24 ; r21-252-"},
        {"Cnt + Pair", "r20+r18 ; r21+r19+"},
        {"Cnt - Pair", "r20-r18 ; r21-r19-"},
        // A larger than B: B's missing bytes are 0.
        {"Cnt + r5", "r20+r5 ; 0->r17 ; r21+r17+"},
        {"Cnt - r5", "r20-r5 ; r21-0-"},
        {"Lo - r5", "r2-r5 ; 0->r17 ; r3-r17-"},
        {"Cnt & r5", "r20&r5 ; 0->r17 ; r21&r17"},
        // A constant with r0 to r15 goes through r17.
        {"Lo + 1000", "24->r17 ; r2-r17 ; 252->r17 ; r3-r17-"},
        {"Lo & 1000", "232->r17 ; r2&r17 ; 3->r17 ; r3&r17"},
        {"Cnt & #hF00F", "r20&15 ; r21&240"},
        {"Cnt ! 1", "r20!1 ; r21!0"},
        {"Cnt ^ Pair", "r20^r18 ; r21^r19"},
        {"Cnt ^ 3", "3->r17 ; r20^r17 ; 0->r17 ; r21^r17"},
        // Memory operands: B through r17, A through r16.
        {"Cnt + Sum", "[96]->r17 ; r20+r17 ; [97]->r17 ; r21+r17+"},
        {"Sum + Cnt", "[96]->r16 ; r16+r20 ; r16->[96] ; [97]->r16 ; r16+r21+ ; r16->[97]"},
        {"Sum + 1", "[96]->r16 ; r16-255 ; r16->[96] ; [97]->r16 ; r16-255- ; r16->[97]"},
        {"Long - Sum", "[102]->r16 ; [96]->r17 ; r16-r17 ; r16->[102] ; [103]->r16 ; [97]->r17 ; r16-r17- ; "
                       "r16->[103] ; [104]->r16 ; r16-0- ; r16->[104] ; [105]->r16 ; r16-0- ; r16->[105]"},
        {"PORTB + 1", "p24->r16 ; r16-255 ; r16->p24"},
        {"Cnt ! PINB", "p22->r17 ; r20!r17 ; 0->r17 ; r21!r17"},
        // One operand.
        {"Cnt", "r20 ; r21"},
        {"Cnt++", "r20-255 ; r21-255-"},
        {"Cnt--", "r20-1 ; r21-0-"},
        {"Lo++", "r2->r16 ; r16-255 ; r16->r2 ; r3->r16 ; r16-255- ; r16->r3"},
        {"Lo--", "r2->r16 ; r16-1 ; r16->r2 ; r3->r16 ; r16-0- ; r16->r3"},
        {"-Cnt-", "-r20- ; -r21-"},
        {"-Lo-", "-r2- ; -r3-"},
        // Right shifts go from the highest byte down.
        {"Big>>", "r7>> ; >r6>> ; >r5>> ; >r4>>"},
        {">Cnt>>", ">r21>> ; >r20>>"},
        {"±Cnt>>", "±r21>> ; >r20>>"},
        {"<<Cnt", "<<r20 ; <<r21<"},
        {"<<Cnt<", "<<r20< ; <<r21<"},
        {"<<Sum", "[96]->r16 ; <<r16 ; r16->[96] ; [97]->r16 ; <<r16< ; r16->[97]"},
        // Pointer operands: read where they point, written with the step.
        {"[X++]:Int16 + W", "[X]->r16 ; r16+r24 ; r16->[X++] ; [X]->r16 ; r16+r25+ ; r16->[X++]"},
        {"[--X]:Int16 >>", "[--X]->r16 ; r16>> ; r16->[X] ; [--X]->r16 ; >r16>> ; r16->[X]"},
        {"[Y+4]:Int16 ++", "[Y+4+0]->r16 ; r16-255 ; r16->[Y+4+0] ; [Y+4+1]->r16 ; r16-255- ; r16->[Y+4+1]"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Operation(c.Statement), c.Texts) << c.Statement;
}

// The generated statements are those of the chip: every one above compiled
// to words there.
TEST_F(MacroTest, GeneratedStatementsBecomeTheChipsInstructions)
{
    Reset();
    C.Cliche.CompileMacroOperation("W+5");
    // subi r24, 0xFB ; sbci r25, 0xFF
    EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x5F8B, 0x4F9F}));
    Reset();
    C.Model.Cursor.Pos = 7;
    C.Cliche.CompileMacroOperation("[Z] -> Cnt");
    // ld r20, Z ; ldi r21, 0
    EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x8140, 0xE050}));
    // The words link to the object being compiled.
    EXPECT_EQ(C.Model.Pgm.ObjectLinks[1], C.Model.Cursor.Pos);
}

// ------------------------------------------------------------ conditions

TEST_F(MacroTest, ConditionsBranchToTheDefaultConstant)
{
    Recorder.WithAddresses = true;
    const struct {
        const char* Statement;
        bool Long;
        const char* Texts;
    } cases[] = {
        // Equal: each byte compared on its own; a byte that differs skips
        // the branch.
        {"Cnt = Pair", false, "0@r20=r18 ; 2@r21=r19 ; 3@C:=>20 ; 1@C:-=>4"},
        {"Cnt = Pair", true, "0@r20=r18 ; 2@r21=r19 ; 4@RJMP>20 ; 1@C:-=>5 ; 3@C:-=>5"},
        {"Cnt -= Pair", false, "0@r20=r18 ; 1@C:-=>20 ; 2@r21=r19 ; 3@C:-=>20"},
        {"Cnt -= Pair", true, "0@r20=r18 ; 2@r21=r19 ; 3@C:=>5 ; 4@RJMP>20 ; 1@C:-=>4"},
        {"r5 = r6", false, "0@r5=r6 ; 1@C:=>20"},
        {"r5 = r6", true, "0@r5=r6 ; 2@RJMP>20 ; 1@C:-=>3"},
        // Ordered: compare with carry from byte 1 on.
        {"Cnt < Pair", false, "0@r20=r18 ; 1@r21=r19= ; 2@C:<>20"},
        {"Cnt < Pair", true, "0@r20=r18 ; 1@r21=r19= ; 2@C:>=>4 ; 3@RJMP>20"},
        {"Cnt >= Pair", true, "0@r20=r18 ; 1@r21=r19= ; 2@C:<>4 ; 3@RJMP>20"},
        {"Cnt ±< Pair", true, "0@r20=r18 ; 1@r21=r19= ; 2@C:±>=>4 ; 3@RJMP>20"},
        {"Cnt ±>= Pair", true, "0@r20=r18 ; 1@r21=r19= ; 2@C:±<>4 ; 3@RJMP>20"},
        // No compare with carry takes a constant.
        {"Cnt ±>= 1000", false, "0@r20=232 ; 1@3->r17 ; 2@r21=r17= ; 3@C:±>=>20"},
        {"Cnt = 1000", false, "0@r20=232 ; 2@r21=3 ; 3@C:=>20 ; 1@C:-=>4"},
        {"Lo < 1000", false, "0@232->r17 ; 1@r2=r17 ; 2@3->r17 ; 3@r3=r17= ; 4@C:<>20"},
        // Memory operands through r16 and r17.
        {"Sum = 5", false, "0@[96]->r16 ; 2@r16=5 ; 4@[97]->r16 ; 6@r16=0 ; 7@C:=>20 ; 3@C:-=>8"},
        {"Cnt -= Sum", false, "0@[96]->r17 ; 2@r20=r17 ; 3@C:-=>20 ; 4@[97]->r17 ; 6@r21=r17 ; 7@C:-=>20"},
        // A post-increment pointer reaches each byte in turn, and moves past
        // the whole operand whatever the outcome: a chain and one branch.
        {"[X++]:Int16 = W", false, "0@[X++]->r16 ; 1@r16=r24 ; 2@[X++]->r16 ; 3@r16=r25= ; 4@C:=>20"},
        {"[X++]:Int16 -= W", true, "0@[X++]->r16 ; 1@r16=r24 ; 2@[X++]->r16 ; 3@r16=r25= ; 4@C:=>6 ; 5@RJMP>20"},
        {"W = [Z++]:Int16", false, "0@[Z++]->r17 ; 1@r24=r17 ; 2@[Z++]->r17 ; 3@r25=r17= ; 4@C:=>20"},
        // Decrement and branch while not zero.
        {"r5--", false, "0@r5-- ; 1@C:-=>20"},
        {"r5--", true, "0@r5-- ; 1@C:=>3 ; 2@RJMP>20"},
        {"CntL--", false, "0@r20-- ; 1@C:-=>20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Condition(c.Statement, c.Long), c.Texts) << c.Statement << (c.Long ? " (long)" : "");
}

TEST_F(MacroTest, LongConditionsReachBeyondABranch)
{
    // 300 words ahead: out of a conditional branch's reach.
    Reset();
    C.Cliche.DefaultConstant = 300;
    EXPECT_THROW(C.Cliche.CompileMacroCondition("Cnt = Pair", false), EAVRMessage);
    EXPECT_EQ(C.UI.StatusTexts.back(), "Vector too long");
    for (const char* statement : {"Cnt = Pair", "Cnt -= Pair", "Cnt < Pair", "Cnt ±>= Pair", "r5--"}) {
        Reset();
        C.Cliche.DefaultConstant = 300;
        EXPECT_NO_THROW(C.Cliche.CompileMacroCondition(Utf8ToCp1251(statement), true)) << statement;
        EXPECT_EQ(C.Cliche.DefaultConstant, 300) << statement;
    }
}

// ------------------------------------------------------------ refusals

TEST_F(MacroTest, RefusedStatementsSayWhy)
{
    const std::string goBetween =
        "The macro statement needs r16 and r17 as go-between registers: an operand in them would be overwritten";
    const struct {
        const char* Statement;
        bool Condition;
        std::string Message;
    } cases[] = {
        {"Cnt -> 5", false, "The constant can not be the receiver of result"},
        {"5 + Cnt", false, "The constant can not be the receiver of result"},
        {"TCNT1 + 1", false, "The double I\\O register can not be recipient of result in such macrooperation"},
        {"Cnt * Pair", false, "Unknown macrooperation"},
        {">Cnt + Pair", false, "Unknown macrooperation"},
        {"Cnt + Pair +", false, "Unknown macrooperation"},
        {"Cnt W", false, "Unknown macrooperation"},
        {"PB3 -> Cnt", false, "Unknown macrooperation"},
        {"Cnt -> W -> X", false, "Too many registers"},
        // A direction the pointer cannot take.
        {"[--X]:Int16 -> W", false, "Such operation can not be created"},
        {"[X++]:Int16 >>", false, "Such operation can not be created"},
        {"[X]:Int16 -> W", false, "Such operation can not be created"},
        {"W -> [X++]:Int16", false, ""},
        {"W -> [--X]:Int16", false, "Such operation can not be created"},
        // Operands in r16 and r17 that the statement would overwrite.
        {"Tmp + Sum", false, goBetween},
        {"Sum + Tmp", false, goBetween},
        {"r17 -> Single", false, goBetween},
        {"r16 -> Lo", false, goBetween},
        {"r16 -> EVar", false, goBetween},
        {"EVar -> r17:Int16", false, goBetween},
        {"Tmp -> EVar", false, goBetween},
        {"Sum + r17", false, goBetween},
        {"r17 = Buf", true, goBetween},
        {"Tmp < 1000", true, goBetween},
        {"r16 -> Single", false, ""},
        {"EVar -> Tmp", false, ""},
        {"r16 = Buf", true, ""},
        {"Sum + r16:Int16", false, goBetween},
        {"Sum:Int8 + r17", false, ""},
        // Conditions.
        {"Cnt = r5", true, "The format of operands must be equal"},
        {"Cnt = 5", true, ""},
        {"Cnt--", true, "One-byte working register expected"},
        {"Sum--", true, "Unknown macrooperation"},
        {"-Cnt = Pair", true, "Unknown macrooperation"},
        {"Cnt <= Pair", true, "Unknown macrooperation"},
        {"Cnt", true, "Unknown macrooperation"},
        {"", true, "Unknown macrooperation"},
        // An EEPROM byte beyond the EEPROM.
        {"r5 -> EE[512]", false, "EEPROM address: 512, out of limit: 511"},
        {"Cnt -> EE[-1]", false, "EEPROM address: -1, out of limit: 511"},
        {"Cnt -> EE[511]:Int16", false, "EEPROM address: 512, out of limit: 511"},
        {"Cnt -> EE[511]", false, ""},
        // A generated statement that no template takes.
        {"[Y+70] -> r5", false, "Constant is: 70, can be less or equal then 63"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.Statement, c.Condition), c.Message) << c.Statement;

    // The statement's own faults are found before anything is emitted.
    for (const char* statement : {"Cnt + Pair +", "[--X]:Int16 -> W", "Tmp + Sum", "r5 -> EE[512]"}) {
        EXPECT_NE(Refusal(statement), "") << statement;
        EXPECT_EQ(C.Model.Pgm.Highest, -1) << statement;
        EXPECT_TRUE(Recorder.Texts.empty()) << statement;
    }
}

TEST_F(MacroTest, ErrorsStandOnTheStatement)
{
    Reset();
    // An error of the statement's own reading: where it is.
    try {
        C.Cliche.CompileMacroOperation("  Cnt -> R");
        FAIL();
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Undeclared name \"R\"");
        EXPECT_EQ(C.XStr.Text(), "  Cnt -> R");
        EXPECT_EQ(C.XStr.Position, 9);
    }
    // Every other error: at the statement's start, the statement in the
    // scanner (not a generated text).
    for (const char* statement : {"  Cnt -> 5", "  [Y+70] -> r5", "  [--X]:Int16 -> W"}) {
        Reset();
        EXPECT_ANY_THROW(C.Cliche.CompileMacroOperation(statement)) << statement;
        EXPECT_EQ(C.XStr.Text(), statement);
        EXPECT_EQ(C.XStr.Position, 2) << statement;
    }
    // An empty statement compiles to nothing and says nothing.
    Reset();
    const int boxes = static_cast<int>(C.UI.Boxes.size());
    EXPECT_THROW(C.Cliche.CompileMacroOperation("  "), EAbort);
    EXPECT_EQ(static_cast<int>(C.UI.Boxes.size()), boxes);
    // The go-between message in Russian.
    C.AVRMessages.SetLanguage('R');
    EXPECT_EQ(Refusal("Tmp + Sum"),
        "Макрооператору нужны r16 и r17 как промежуточные регистры: операнд в них был бы затёрт");
    C.AVRMessages.SetLanguage('E');
}

// ------------------------------------------------------------ the chips without SRAM

struct MacroTest1200 : MacroTest {
    MacroTest1200() : MacroTest("AT90S1200", "Working Registers:\n18 Pair Int16\n20 Cnt Int16\nEEPROM:\n16 EVar Int16")
    {
    }
};

TEST_F(MacroTest1200, ZWithoutDisplacementIsTheOnlyPointerForm)
{
    // The data space is the register file: byte 0 through Z is "[Z]".
    EXPECT_EQ(Operation("[Z] -> Cnt"), "[Z]->r20 ; 0->r21");
    EXPECT_EQ(Operation("Cnt -> [Z]"), "r20->[Z]");
    EXPECT_EQ(Refusal("[Z]:Int16 -> Cnt"), "Unknown macrooperation");
    EXPECT_EQ(Operation("Cnt + Pair"), "r20+r18 ; r21+r19+");
    // 64 bytes of EEPROM: one address byte.
    EXPECT_EQ(Operation("EVar -> r5"), "16->r17 ; r17->eear ; 1->eere ; eedr->r5");
    // No master write enable: EEWE alone starts each byte's write.
    EXPECT_EQ(Operation("r5 -> EVar"),
        "16->r17 ; r17->eear ; r5->eedr ; SREG->r17 ; 0->I ; 1->EEWE ; r17->SREG ; Skip:EEWE=0 ; RJMP>7 ; "
        "0->r16 ; 17->r17 ; r17->eear ; r16->eedr ; SREG->r17 ; 0->I ; 1->EEWE ; r17->SREG ; Skip:EEWE=0 ; RJMP>17");
}
