#include "compiler/_Cliche.h"

#include "chip/_Chip.h"
#include "model/_LineMessage.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/RecordingUserServices.h"
#include "support/AvrTools.h"
#include "support/ChipImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TChipTemplate Entry(std::string pattern, std::uint16_t opcode, std::string_view letters = "")
{
    return {std::move(pattern), opcode, ClicheOptionMask(letters)};
}

std::string Replace(std::string text, std::string_view key, const std::string& value)
{
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
}

// A chip of the ATmega kind: 32 registers, 128 I/O registers (so that
// numbers beyond the 6-bit field of IN and OUT exist), data space of 1120
// bytes, program memory large enough for every bit of a 22-bit address.
struct ClicheTest : ::testing::Test {
    TRecordingUserServices UI;
    TAVRMessages AVR;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TWComponents Model{UI, AVR};
    TCliche Cliche{UI, AVR, Messages, XStr, Expression, Model};

    ClicheTest()
    {
        TMemorySizes sizes;
        sizes.ProgramSize = 0x40000;
        sizes.SRAMSize = 1120;
        sizes.SRAMOrg = 0x60;
        sizes.EEPROMSize = 512;
        sizes.RegistersSize = 32;
        sizes.PortsSize = 128;
        sizes.PortsOrg = 0x20;
        Model.Resize(sizes);
        Model.IORegisters.Names.Add({"PINB", 0x16, 1});
        Model.IORegisters.Names.Add({"PORTB", 0x18, 1});
        Model.IORegisters.Names.Add({"SREG", 0x3F, 1});
        Model.IORegisters.Names.Add({"TCNT1", 0x2C, 2});
        Model.IORegisters.ChipNameCount = Model.IORegisters.Names.GetCount();
        Model.IOBits.Add({"PB3", 3, 0x18});
        Model.IOBits.Add({"TOV0", 0, 0x38});
        Model.ChipIOBitCount = Model.IOBits.GetCount();
        Model.Clear();
        // The program's own declarations.
        Model.WorkingRegisters.Names.Add({"acc", 16, 1});
        Model.WorkingRegisters.Names.Add({"wide", 18, 2});
        Model.SRAM.Names.Add({"counter", 0x60, 1, 1});
        Model.SRAM.Names.Add({"total", 0x61, 2, 4});
        Model.EEPROM.Names.Add({"setting", 0x10, 1, 1});
        Model.Constants.Add({"TEN", 10});
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
        Model.Cursor.Pos = 42;
    }

    void Use(std::vector<TChipTemplate> list, int kind = tkOperations)
    {
        TChipTemplates templates = Cliche.Templates();
        templates[static_cast<std::size_t>(kind)] = std::move(list);
        Cliche.SetTemplates(templates);
    }

    std::string Signature(std::string_view statement)
    {
        Cliche.ParseOperation(statement);
        return Cliche.State.Signature;
    }

    std::vector<std::uint16_t> Words(std::int32_t from, std::int32_t to) const
    {
        return {Model.Pgm.Words.begin() + from, Model.Pgm.Words.begin() + to};
    }

    bool NothingStored() const { return Model.Pgm.Highest == -1 && Model.Pgm.Address == 0; }
};

// ----------------------------------------------------------------- classify

TEST_F(ClicheTest, StatementsReduceToTheirSignatures)
{
    struct TCase {
        const char* Statement;
        const char* Signature;
    };
    const TCase cases[] = {
        // Blanks never reach the signature.
        {"r16 -> r17", "R->R"},
        {"r16->r17", "R->R"},
        {"  r16   ->  r17  ", "R->R"},
        {"R0->R31", "R->R"},
        // Constants are expressions, a sign included; a blank ends one.
        {"5 -> r20", "#->R"},
        {"TEN*2+1 -> r20", "#->R"},
        {"@counter -> r16", "#->R"},
        {"r24-5", "R#"},
        {"r24 - 5", "R-#"},
        {"r25-255-", "R#-"},
        {"W+5", "W#"},
        // Named registers, I/O registers, named bits, bit indexes.
        {"acc -> PORTB", "R->P"},
        {"wide -> r20", "R->R"},
        {"PINB->r0", "P->R"},
        {"p5->r1", "P->R"},
        {"PB3 = 1", "P.=#"},
        {"PORTB.3=0", "P.=#"},
        {"r16.7 -> T", "R.->T"},
        // A dot that follows no operand and no expression is an ordinary
        // character.
        {"T.->r1", "T.->R"},
        {". -> r17", ".->R"},
        {"foo.bar", "foo.bar"},
        // Variables and formats.
        {"counter -> r16", "VAR->R"},
        {"r16->setting", "R->EEVAR"},
        {"r16:Int16 -> r18:Word", "RF->RF"},
        // Memory through pointers: reserved words stay as written.
        {"[Y+5] -> r3", "[Y#]->R"},
        {"[x++]->r1", "[x++]->R"},
        {"[--Z]->r1", "[--Z]->R"},
        {"RJMP TEN", "RJMP#"},
        {"sleep", "sleep"},
        {"wdr // the watchdog", "wdr"},
        {"\xB1r16>>", "\xB1R>>"},
        {"<<r16<", "<<R<"},
        // A word that is no operand is copied whole, never split.
        {"abcr16", "abcr16"},
        {"Cflag = r16", "Cflag=R"},
        {"foo r16", "fooR"},
        {"r32 -> r1", "r32->R"},
        {"Int8x", "Int8x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        EXPECT_EQ(Signature(c.Statement), c.Signature);
    }
}

// Chip tables may hold names of other characters than letters, digits and
// "_": such a name is an operand even where it starts with a character that
// no other operand starts with, after a sign as well.
TEST_F(ClicheTest, NamesOfOtherCharactersAreOperandsWhereverTheyStart)
{
    Model.IORegisters.Names.Add({"~CTL", 0x20, 1});
    Model.Constants.Add({"=K", 7});
    for (const auto& [statement, signature] : {std::pair{"~CTL -> r16", "P->R"}, {"r16 + =K", "R+#"},
             {"r16-=K", "R#"}, {"r16 = 5", "R=#"}, {"r16 ~ 5", "R~#"}}) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(Signature(statement), signature);
    }
    Cliche.ParseOperation("r16-=K");
    EXPECT_EQ(Cliche.State.Constants[0], -7);
}

TEST_F(ClicheTest, ParseStateKeepsOperandDetails)
{
    Cliche.ParseOperation("wide:Int16 -> r5 + TEN");
    const TClicheState& s = Cliche.State;
    EXPECT_EQ(s.Signature, "RF->R+#");
    ASSERT_EQ(s.RegisterCount, 2);
    // A named register of two bytes is one "R" whose size stays known.
    EXPECT_EQ(s.Registers[0].Index, 18);
    EXPECT_EQ(s.Registers[0].Size, 2);
    EXPECT_EQ(s.Registers[0].Start, 0);
    EXPECT_EQ(s.Registers[0].End, 4);
    EXPECT_EQ(s.Registers[0].SignatureLength, 0);
    EXPECT_EQ(s.Registers[1].Index, 5);
    EXPECT_EQ(s.Registers[1].Size, 1);
    EXPECT_EQ(s.Registers[1].Start, 14);
    EXPECT_EQ(s.Registers[1].SignatureLength, 4);
    ASSERT_EQ(s.FormatCount, 1);
    EXPECT_EQ(s.Formats[0], 2);
    ASSERT_EQ(s.ConstantCount, 1);
    EXPECT_EQ(s.Constants[0], 10);
    EXPECT_EQ(s.ConstantPosition, 19);

    Cliche.ParseOperation("total -> TCNT1 PB3 setting");
    EXPECT_EQ(s.Signature, "VAR->PP.EEVAR");
    ASSERT_EQ(s.SRAMCount, 1);
    EXPECT_EQ(s.SRAMVariables[0].Address, 0x61u);
    EXPECT_EQ(s.SRAMVariables[0].Size, 2u);
    ASSERT_EQ(s.PortCount, 2);
    EXPECT_EQ(s.Ports[0].Index, 0x2C);
    EXPECT_EQ(s.Ports[0].Size, 2);
    EXPECT_FALSE(s.Ports[0].FromBit);
    EXPECT_EQ(s.Ports[1].Index, 0x18);
    EXPECT_TRUE(s.Ports[1].FromBit);
    EXPECT_EQ(s.PortPosition, 18);
    EXPECT_EQ(s.BitIndex, 3);
    ASSERT_EQ(s.EEPROMCount, 1);
    EXPECT_EQ(s.EEPROMVariables[0].Address, 0x10u);

    // Every parse starts from a clear state.
    Cliche.ParseOperation("sleep");
    EXPECT_EQ(s.RegisterCount, 0);
    EXPECT_EQ(s.PortCount, 0);
    EXPECT_EQ(s.BitIndex, -1);
    EXPECT_EQ(s.SRAMCount, 0);
    EXPECT_EQ(s.EEPROMCount, 0);
    EXPECT_EQ(s.FormatCount, 0);
    EXPECT_EQ(s.ConstantCount, 0);
}

TEST_F(ClicheTest, StatementErrorsNameTheirFault)
{
    struct TCase {
        const char* Statement;
        const char* Message;
        bool LineMessage; // ELineMessage rather than EAVRMessage
    };
    const TCase cases[] = {
        {"1 2 3", "Too many immediate values", false},
        {"r1 r2 r3", "Too many registers", false},
        {"counter counter counter", "Too many SRAM variables", false},
        {"setting setting setting", "Too many EEPROM variables", false},
        {"PORTB PINB SREG", "Too many ports", false},
        {"PORTB PINB PB3", "Too many ports", false},
        {"PB3.1", "Too many bits indexes", false},
        {"PORTB.1 .2", "Too many bits indexes", false},
        {"PORTB.8=1", "Bit index can be from 0 to 7", false},
        {"r16.-1", "Bit index can be from 0 to 7", false},
        {"R -> r16", "Undeclared name \"R\"", false},
        {"r16 -> p", "Undeclared name \"p\"", false},
        {"r16:", "Format declaration expected", true},
        {"r16:Long", "Format declaration expected", true},
        {"r1:Int8:Int8:Int8", "Too many format declarations", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        try {
            Cliche.ParseOperation(c.Statement);
            ADD_FAILURE() << "no error";
        } catch (const ELineMessage& e) {
            EXPECT_TRUE(c.LineMessage);
            EXPECT_EQ(e.Message, c.Message);
        } catch (const EAVRMessage& e) {
            EXPECT_FALSE(c.LineMessage);
            EXPECT_EQ(e.Message, c.Message);
        }
    }
}

TEST_F(ClicheTest, BitIndexRangeIsTestedWhenValuesAreComputed)
{
    // The first pass only parses: every value is 0.
    Expression.Pass = 0;
    EXPECT_EQ(Signature("PORTB.8=1"), "P.=#");
    Expression.Pass = 1;
    EXPECT_THROW(Cliche.ParseOperation("PORTB.8=1"), EAVRMessage);
}

// -------------------------------------------------------------------- match

TEST_F(ClicheTest, ListIsChosenByItsExactKindText)
{
    Use({Entry("sleep", 0x1111)}, tkOperations);
    Use({Entry("sleep", 0x2222)}, tkConditions);
    Use({Entry("sleep", 0x3333)}, tkSkips);
    Use({Entry("sleep", 0x4444)}, tkInvertedSkips);
    struct TCase {
        const char* Kind;
        std::uint16_t Word;
    };
    const TCase cases[] = {
        {"", 0x1111}, {"C", 0x2222}, {"Skip", 0x3333}, {"ISkip", 0x4444}, {"c", 0x1111}, {"skip", 0x1111},
        {"X", 0x1111},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        const std::int32_t at = Model.Pgm.Address;
        ASSERT_TRUE(Cliche.CompileTemplate("sleep", c.Kind));
        EXPECT_EQ(Model.Pgm.Words[static_cast<std::size_t>(at)], c.Word);
    }
}

TEST_F(ClicheTest, FirstEqualPatternDecidesIgnoringCase)
{
    // Equal but for letter case: the earlier one wins.
    Use({Entry("rjmp#", 0x9508), Entry("RJMP#", 0x9588)});
    ASSERT_TRUE(Cliche.CompileTemplate("Rjmp 0", ""));
    EXPECT_EQ(Model.Pgm.Words[0], 0x9508);

    Use({Entry("R->R", 0x2C00)});
    EXPECT_FALSE(Cliche.CompileTemplate("r1 + r2", ""));
    EXPECT_EQ(Model.Pgm.Address, 1);
}

TEST_F(ClicheTest, DecliningTemplateEndsTheSearch)
{
    // LDI takes r16 to r31 only; a later template with the same pattern is
    // not tried.
    Use({Entry("#->R", 0xE000, "K"), Entry("#->R", 0x2C00)});
    EXPECT_FALSE(Cliche.CompileTemplate("1 -> r5", ""));
    EXPECT_TRUE(NothingStored());
    EXPECT_TRUE(Cliche.CompileTemplate("1 -> r16", ""));
    EXPECT_EQ(Model.Pgm.Words[0], 0xE001);

    // With S a constant other than 0 or 1 declines; without it, it fails.
    Use({Entry("P.=#", 0x9800, "AS")});
    EXPECT_FALSE(Cliche.CompileTemplate("PB3 = 2", ""));
    EXPECT_EQ(Model.Pgm.Address, 1);
    Use({Entry("P.=#", 0x9800, "A")});
    try {
        Cliche.CompileTemplate("PB3 = 2", "");
        ADD_FAILURE() << "no error";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Constant is: 2, can be 0 or 1");
        EXPECT_EQ(XStr.Position, 6); // at the constant
    }
    EXPECT_EQ(Model.Pgm.Address, 1);
}

TEST_F(ClicheTest, DefaultConstantStandsForAMissingConstant)
{
    Use({Entry("RJMP", 0xC000, "r")});
    Use({Entry("=", 0xF001, "C")}, tkConditions);

    // Target -1 (unresolved) from address 10: offset -1 - 10 - 1.
    Model.Pgm.Address = 10;
    Cliche.DefaultConstant = -1;
    ASSERT_TRUE(Cliche.CompileTemplate("RJMP", ""));
    EXPECT_EQ(Model.Pgm.Words[10], 0xC000 | (-12 & 0xFFF));

    // Parsing leaves the default constant as it was.
    Cliche.DefaultConstant = 20;
    Cliche.ParseOperation("r1->r2");
    EXPECT_EQ(Cliche.DefaultConstant, 20);
    ASSERT_TRUE(Cliche.CompileTemplate("=", "C"));
    EXPECT_EQ(Model.Pgm.Words[11], 0xF001 | (8 << 3));

    // A constant of the statement's own wins.
    Use({Entry("RJMP#", 0xC000, "r")});
    ASSERT_TRUE(Cliche.CompileTemplate("RJMP 12", ""));
    EXPECT_EQ(Model.Pgm.Words[12], 0xCFFF);
}

TEST_F(ClicheTest, RelativeRangesAreTestedInTheSecondPassOnly)
{
    Use({Entry("RJMP#", 0xC000, "r")});
    Use({Entry("=", 0xF001, "C")}, tkConditions);
    Cliche.DefaultConstant = 5000;

    Expression.Pass = 0;
    Model.Pgm.Address = 3;
    // The first pass computes no value: the constant reads 0.
    ASSERT_TRUE(Cliche.CompileTemplate("RJMP 9000", ""));
    ASSERT_TRUE(Cliche.CompileTemplate("=", "C"));
    EXPECT_EQ(Words(3, 5), (std::vector<std::uint16_t>{0xC000, 0xF001}));

    Expression.Pass = 1;
    Model.Clear();
    Model.Pgm.Address = 3;
    try {
        Cliche.CompileTemplate("  RJMP 9000", "");
        ADD_FAILURE() << "no error";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Vector too long");
        EXPECT_EQ(XStr.Position, 7); // at the constant
    }
    try {
        Cliche.CompileTemplate("  =", "C");
        ADD_FAILURE() << "no error";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Vector too long");
        EXPECT_EQ(XStr.Position, 2); // at the start of the statement
    }
    EXPECT_EQ(Model.Pgm.Highest, -1);

    // The limits themselves.
    Model.Pgm.Address = 3000;
    Cliche.DefaultConstant = 3000 + 1 + 63;
    EXPECT_TRUE(Cliche.CompileTemplate("=", "C"));
    Cliche.DefaultConstant = 3001 + 1 + 64;
    EXPECT_THROW(Cliche.CompileTemplate("=", "C"), EAVRMessage);
    Cliche.DefaultConstant = 3001 + 1 - 64;
    EXPECT_TRUE(Cliche.CompileTemplate("=", "C"));
    Cliche.DefaultConstant = 3002 + 1 - 65;
    EXPECT_THROW(Cliche.CompileTemplate("=", "C"), EAVRMessage);
    EXPECT_TRUE(Cliche.CompileTemplate("RJMP " + std::to_string(3002 + 1 + 2047), ""));
    EXPECT_THROW(Cliche.CompileTemplate("RJMP " + std::to_string(3003 + 1 + 2048), ""), EAVRMessage);
    EXPECT_TRUE(Cliche.CompileTemplate("RJMP " + std::to_string(3003 + 1 - 2048), ""));
    EXPECT_THROW(Cliche.CompileTemplate("RJMP " + std::to_string(3004 + 1 - 2049), ""), EAVRMessage);
    EXPECT_EQ(Model.Pgm.Address, 3004);
}

TEST_F(ClicheTest, WordsAreLinkedToTheObject)
{
    Use({Entry("R->VAR", 0x9200, "k")});
    Model.Pgm.Address = 7;
    ASSERT_TRUE(Cliche.CompileTemplate("r16 -> total", ""));
    EXPECT_EQ(Words(7, 9), (std::vector<std::uint16_t>{0x9300, 0x0061}));
    EXPECT_EQ(Model.Pgm.ObjectLinks[7], 42);
    EXPECT_EQ(Model.Pgm.ObjectLinks[8], 42);
    EXPECT_EQ(Model.Pgm.Address, 9);
    EXPECT_EQ(Model.Pgm.Highest, 8);
}

TEST_F(ClicheTest, ChipLoadHandsOverTheFourLists)
{
    TChip chip(UI, AVR, &Model);
    chip.AddListener(Cliche);
    std::vector<std::uint8_t> image = WriteChipImage(SmallChipSpec()).Bytes;
    chip.LoadFromImage("ATmega8", image, "ATmega8.Chp");
    ASSERT_EQ(chip.GetName(), "ATmega8");
    Model.Clear();
    ASSERT_TRUE(Cliche.CompileTemplate("5 -> r20", ""));
    ASSERT_TRUE(Cliche.CompileTemplate("PB3 = 1", "Skip"));
    EXPECT_EQ(Words(0, 2), (std::vector<std::uint16_t>{0xE045, 0x9BC3}));

    // A failed load leaves no templates of the chip before.
    image.resize(image.size() / 2);
    chip.LoadFromImage("ATmega8", image, "ATmega8.Chp");
    ASSERT_EQ(chip.GetName(), "");
    for (std::string_view kind : {"", "C", "Skip", "ISkip"})
        EXPECT_TRUE(Cliche.List(kind).empty());
}

// ------------------------------------------------------ range errors (mends)

TEST_F(ClicheTest, ValuesBeyondTheirFieldAreRefused)
{
    struct TCase {
        const char* Statement;
        TChipTemplate Template;
        const char* Message;
        std::int32_t Position; // the scanner's position after the error
    };
    const TCase cases[] = {
        {"256 -> r16", Entry("#->R", 0xE000, "K"), "Constant is: 256, can be less or equal then 255", 0},
        {"-129 -> r16", Entry("#->R", 0xE000, "K"), "Constant is: -129, can be less or equal then 255", 0},
        // A negated constant is shown as written, with the range written
        // values have.
        {"r24-256", Entry("R#", 0x5000, "KM"), "Constant is: -256, can be from -255 to 128 here", 3},
        {"r24+129", Entry("R#", 0x5000, "KM"), "Constant is: 129, can be from -255 to 128 here", 3},
        {"r16 + 129", Entry("R+#", 0x5000, "KM"), "Constant is: 129, can be from -255 to 128 here", 6},
        {"r17-300-", Entry("R#-", 0x4000, "KM"), "Constant is: -300, can be from -255 to 128 here", 3},
        {"r16&~256", Entry("R&~#", 0x7000, "KN"), "Constant is: 256, can be less or equal then 255", 5},
        {"[Y+64] -> r3", Entry("[Y#]->R", 0x8008, "q"), "Constant is: 64, can be less or equal then 63", 2},
        {"[Y-1] -> r3", Entry("[Y#]->R", 0x8008, "q"), "Constant is: -1, can be less or equal then 63", 2},
        {"W+64", Entry("W#", 0x9600, "Q"), "Constant is: 64, can be less or equal then 63", 1},
        {"W-64", Entry("W#", 0x9600, "Q"), "Constant is: -64, can be less or equal then 63", 1},
        {"p64 -> r16", Entry("P->R", 0xB000), "Port index is: 64, can be less or equal then 63", 3},
        {"r16 -> p100", Entry("R->P", 0xB800), "Port index is: 100, can be less or equal then 63", 11},
        {"p40.1 = 1", Entry("P.=#", 0x9800, "A"), "Port index is: 40, here can be less or equal then 31", 3},
        {"PORTB.1 = 3", Entry("P.=#", 0x9800, "A"), "Constant is: 3, can be 0 or 1", 10},
        {"JMP 262144", Entry("JMP#", 0x940C, "L"), "Program address: 262144, out of limit: 262143", 4},
        {"JMP -1", Entry("JMP#", 0x940C, "L"), "Program address: -1, out of limit: 262143", 4},
        {"r16 -> [1200]", Entry("R->[#]", 0x9200, "k"), "SRAM address: 1200, out of limit: 1119", 8},
        {"r16 -> [-1]", Entry("R->[#]", 0x9200, "k"), "SRAM address: -1, out of limit: 1119", 8},
        {"r15*r16", Entry("R*R", 0x0200, "H"), "Register index can be from 16 to 31 only", 7},
        {"r16 *s r24", Entry("R*sR", 0x0300, "h"), "Register index can be from 16 to 23 only", 10},
        {"r16:Int16 -> r19:Int16", Entry("RF->RF", 0x0100, "W"), "Register index can be 0,2,4...30", 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        Use({c.Template});
        try {
            Cliche.CompileTemplate(c.Statement, "");
            ADD_FAILURE() << "no error";
        } catch (const EAVRMessage& e) {
            EXPECT_EQ(e.Message, c.Message);
            EXPECT_EQ(XStr.Position, c.Position);
        }
        EXPECT_TRUE(NothingStored());
    }
}

TEST_F(ClicheTest, RangeTextsFollowTheChipsSizes)
{
    Model.Pgm.SetSize(8192);
    Use({Entry("JMP#", 0x940C, "L")});
    try {
        Cliche.CompileTemplate("JMP 9000", "");
        ADD_FAILURE() << "no error";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Program address: 9000, out of limit: 8191");
    }
    // An SRAM variable's address needs no constant: the error stands at the
    // start of the statement.
    Model.SRAM.Names.Add({"beyond", 1120, 1, 1});
    Use({Entry("R->VAR", 0x9200, "k")});
    try {
        Cliche.CompileTemplate(" r1 -> beyond", "");
        ADD_FAILURE() << "no error";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "SRAM address: 1120, out of limit: 1119");
        EXPECT_EQ(XStr.Position, 1);
    }
    EXPECT_TRUE(NothingStored());
}

TEST_F(ClicheTest, TwoWordInstructionThatDoesNotFitStoresNothing)
{
    Model.Pgm.SetSize(100);
    Model.Pgm.Address = 98;
    Use({Entry("R->VAR", 0x9200, "k")});
    try {
        Cliche.CompileTemplate("r1 -> counter", "");
        ADD_FAILURE() << "no error";
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Message, "Program address: 100, out of limit: 99");
    }
    EXPECT_EQ(Model.Pgm.Words[98], 0);
    EXPECT_EQ(Model.Pgm.Address, 98);
}

// ---------------------------------------------- folding, checked by avr-as

// Assembles the lines, each at its word address, for an ATmega128 and
// returns the program words from address 0.
TAssembly Assemble(const std::vector<std::pair<std::int32_t, std::string>>& lines)
{
    std::ostringstream source;
    for (const auto& [address, line] : lines)
        source << ".org " << 2 * address << "\n" << line << "\n";
    return AssembleAvr(source.str(), "atmega128");
}

// ------------------------------------------------ on a chip of the build

// The matcher with the templates of a chip description that the build made
// of its text base, loaded as the environment loads it.
struct ClicheOnChip : ::testing::Test {
    TRecordingUserServices UI;
    TAVRMessages AVR;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TWComponents Model{UI, AVR};
    TCliche Cliche{UI, AVR, Messages, XStr, Expression, Model};
    TChip Chip{UI, AVR, &Model};

    void Load(const std::string& name)
    {
        Chip.AddListener(Cliche);
        Chip.LoadFromImage(name, BuiltChipDescription(name), name + ".Chp");
        ASSERT_EQ(Chip.GetName(), name);
        Model.Clear();
        // The names of the help's examples.
        Model.WorkingRegisters.Names.Add({"count", 20, 1});
        Model.SRAM.Names.Add({"counter", 0x100, 1, 1});
        Model.SRAM.Names.Add({"table", 0x110, 1, 16});
        Model.EEPROM.Names.Add({"setting", 0x10, 1, 1});
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
    }

    // The words the statement compiles to at address 0 ("9AC3 ..."), "no
    // template", or the message it fails with and the scanner's position.
    std::string Compile(std::string_view kind, std::string_view statement)
    {
        Model.Pgm.Reset();
        try {
            if (!Cliche.CompileTemplate(statement, kind))
                return "no template";
        } catch (const Exception& e) {
            return "error: " + Cp1251ToUtf8(e.Message) + " @" + std::to_string(XStr.Position);
        }
        std::string words;
        char hex[8];
        for (std::int32_t a = 0; a < Model.Pgm.Address; ++a) {
            std::snprintf(hex, sizeof hex, "%s%04X", a ? " " : "", Model.Pgm.Words[static_cast<std::size_t>(a)]);
            words += hex;
        }
        return words;
    }
};

// A dot after an operand can only be a bit of it: without a bit number it
// is an error, never an ordinary character that makes the statement another
// form; and the bit number takes no byte selector, so a second ".N" is a
// second bit index. The same in every list.
TEST_F(ClicheOnChip, ADotAfterAnOperandNeedsOneBitNumber)
{
    ASSERT_NO_FATAL_FAILURE(Load("ATmega163"));
    struct TCase {
        const char* Kind;
        const char* Statement;
        const char* Result;
    };
    const TCase cases[] = {
        // No bit number: the scanner stands at the dot.
        {"", "PORTB. = 1", "error: Bit index expected @5"},
        {"", "PORTB.=0", "error: Bit index expected @5"},
        {"", "0 -> PORTB.", "error: Bit index expected @10"},
        {"", "p24 . = 1", "error: Bit index expected @4"},
        {"", "r16. -> T", "error: Bit index expected @3"},
        {"", "T -> r16.", "error: Bit index expected @8"},
        {"", "SREG.Z = 1", "error: Bit index expected @4"},
        {"", "PORTB3. = 1", "error: Bit index expected @6"},
        {"", "count. -> r16", "error: Bit index expected @5"},
        {"", "setting. -> r16", "error: Bit index expected @7"},
        {"", "PORTB.3. = 1", "error: Bit index expected @7"},
        {"C", "PINB. = 1", "error: Bit index expected @4"},
        {"C", "r16. = 0", "error: Bit index expected @3"},
        {"Skip", "PINB. = 0", "error: Bit index expected @4"},
        {"Skip", "r16. = 1", "error: Bit index expected @3"},
        {"ISkip", "PINB. = 1", "error: Bit index expected @4"},
        {"ISkip", "r31. = 0", "error: Bit index expected @3"},
        // A constant's dot is its byte selector, which needs a number too.
        {"", "5. -> r16", "error: Byte number expected @2"},
        // A second bit index after a bit number: the scanner at its dot.
        {"", "PORTB.3.1 = 1", "error: Too many bits indexes @7"},
        {"", "1 -> PORTB.5.0", "error: Too many bits indexes @12"},
        {"", "r16.5.1 -> T", "error: Too many bits indexes @5"},
        {"", "PORTB3.1 = 1", "error: Too many bits indexes @6"},
        {"C", "PINB.3.1 = 1", "error: Too many bits indexes @6"},
        {"Skip", "PINB.3.1 = 1", "error: Too many bits indexes @6"},
        {"ISkip", "PINB.0.0 = 0", "error: Too many bits indexes @6"},
        {"ISkip", "r16.7.0 = 1", "error: Too many bits indexes @5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + ": " + c.Statement);
        EXPECT_EQ(Compile(c.Kind, c.Statement), c.Result);
    }
}

// The words VAR and EEVAR stand for declared variables in the templates;
// typed, they are no variable, and the access never goes to the address
// that the default constant holds from the statement before.
TEST_F(ClicheOnChip, TheWordsOfTheVariableCodesAreNoOperands)
{
    ASSERT_NO_FATAL_FAILURE(Load("ATmega163"));
    Cliche.DefaultConstant = 100;
    struct TCase {
        const char* Statement;
        const char* Result;
    };
    const TCase cases[] = {
        {"VAR -> r16", "error: Reserves word \"VAR\" @0"},
        {"r16 -> var", "error: Reserves word \"var\" @7"},
        {"EEVAR -> r16", "error: Reserves word \"EEVAR\" @0"},
        {"r16 -> EEvar", "error: Reserves word \"EEvar\" @7"},
        // Declared variables keep their forms.
        {"counter -> r16", "9100 0100"},
        {"r31 -> counter", "93F0 0100"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        EXPECT_EQ(Compile("", c.Statement), c.Result);
    }
    // The statements the compiler makes for a jump target still take it
    // from the default constant: RJMP 100 at address 0.
    EXPECT_EQ(Compile("", "RJMP"), "C063");
}

// The help's table of operand codes shows examples of each code; the
// matcher reads every one of them as that code, in both languages.
TEST_F(ClicheOnChip, TheHelpsOperandExamplesAreReadAsTheirCodes)
{
    ASSERT_NO_FATAL_FAILURE(Load("ATmega163"));
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        std::istringstream page(ReadTextFile(TRELMIX_TEST_DATA "/../../data/help/" + std::string(language) +
                                             "/notation.md"));
        // Backticked items of a table cell.
        auto quoted = [](const std::string& cell) {
            std::vector<std::string> items;
            for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
                const std::size_t close = cell.find('`', open + 1);
                items.push_back(cell.substr(open + 1, close - open - 1));
                open = close + 1;
            }
            return items;
        };
        int rows = 0;
        bool inTable = false;
        for (std::string line; std::getline(page, line);) {
            if (line.starts_with("|---")) {
                inTable = rows == 0;
                continue;
            }
            if (!inTable)
                continue;
            if (!line.starts_with("|"))
                break;
            std::vector<std::string> cells;
            std::istringstream row(line.substr(1));
            for (std::string cell; std::getline(row, cell, '|');)
                cells.push_back(cell);
            ASSERT_EQ(cells.size(), 3u) << line;
            const std::vector<std::string> codes = quoted(cells[0]);
            ASSERT_EQ(codes.size(), 1u) << line;
            ++rows;
            if (codes[0].find(' ') != std::string::npos)
                continue; // the pairs, which are words of the forms
            for (const std::string& example : quoted(cells[2])) {
                SCOPED_TRACE(example);
                Cliche.ParseOperation(example);
                EXPECT_EQ(Cliche.State.Signature, codes[0]);
            }
        }
        EXPECT_EQ(rows, 7);
    }
}

// The sound forms beside the refused ones keep their words, as avr-as
// makes them.
TEST_F(ClicheOnChip, SoundBitFormsKeepTheirWords)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "avr-as or avr-objcopy (binutils-avr) is not installed: encodings not checked";
    ASSERT_NO_FATAL_FAILURE(Load("ATmega163"));
    struct TCase {
        const char* Kind;
        const char* Statement;
        const char* Asm;
    };
    const TCase cases[] = {
        {"", "PORTB.3 = 1", "sbi 0x18, 3"},
        {"", "0 -> PORTB.5", "cbi 0x18, 5"},
        {"", "1 -> PORTB .5", "sbi 0x18, 5"},
        {"", "r16.5 -> T", "bst r16, 5"},
        {"", "T -> r16.0", "bld r16, 0"},
        {"", "PORTB3 = 0", "cbi 0x18, 3"},
        {"", "NOP", "nop"},
        {"Skip", "PINB.3 = 1", "sbis 0x16, 3"},
        {"ISkip", "PINB.3 = 1", "sbic 0x16, 3"},
        {"Skip", "r16.7 = 0", "sbrc r16, 7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + ": " + c.Statement);
        const TAssembly want = Assemble({{0, c.Asm}});
        ASSERT_TRUE(want.Errors.empty()) << want.Errors;
        ASSERT_EQ(want.Words.size(), 1u);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", want.Words[0]);
        EXPECT_EQ(Compile(c.Kind, c.Statement), hex);
    }
}

TEST_F(ClicheTest, OptionsFoldOperandsAsTheAssemblerEncodes)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "avr-as or avr-objcopy (binutils-avr) is not installed: encodings not checked";

    constexpr std::int32_t None = 1 << 30;
    // {T} in the statement becomes the target's word address and {B} in the
    // assembler line its byte address; a statement without {T} takes the
    // target from the default constant.
    struct TCase {
        int Kind;
        const char* Statement;
        const char* Pattern;
        std::uint16_t Opcode;
        const char* Letters;
        const char* Asm;
        std::int32_t Target = None; // relative to the instruction's address
    };
    const TCase cases[] = {
        // Registers; R swaps them.
        {tkOperations, "r16 -> r17", "R->R", 0x2C00, "R", "mov r17, r16"},
        {tkOperations, "r3 -> r30", "R->R", 0x2C00, "R", "mov r30, r3"},
        {tkOperations, "r17+r3", "R+R", 0x0C00, "", "add r17, r3"},
        {tkOperations, "r0+r31+", "R+R+", 0x1C00, "", "adc r0, r31"},
        {tkOperations, "r5=r22=", "R=R=", 0x0400, "", "cpc r5, r22"},
        {tkOperations, "r7>>", "R>>", 0x9406, "", "lsr r7"},
        {tkOperations, "r31>>", "R>>", 0x9406, "", "lsr r31"},
        // D: one register used twice.
        {tkOperations, "<<r7", "<<R", 0x0C00, "D", "lsl r7"},
        {tkOperations, "<<r30<", "<<R<", 0x1C00, "D", "rol r30"},
        // K, with N and M.
        {tkOperations, "5 -> r20", "#->R", 0xE000, "K", "ldi r20, 5"},
        {tkOperations, "255 -> r31", "#->R", 0xE000, "K", "ldi r31, 255"},
        {tkOperations, "-1 -> r16", "#->R", 0xE000, "K", "ldi r16, 0xFF"},
        {tkOperations, "-128 -> acc", "#->R", 0xE000, "K", "ldi r16, 0x80"},
        {tkOperations, "r24-5", "R#", 0x5000, "KM", "subi r24, 5"},
        {tkOperations, "r24+5", "R#", 0x5000, "KM", "subi r24, 0xFB"},
        {tkOperations, "r24-251", "R#", 0x5000, "KM", "subi r24, 251"},
        {tkOperations, "r24+128", "R#", 0x5000, "KM", "subi r24, 0x80"},
        {tkOperations, "r25-255-", "R#-", 0x4000, "KM", "sbci r25, 255"},
        {tkOperations, "r16&15", "R&#", 0x7000, "K", "andi r16, 15"},
        {tkOperations, "r16&~15", "R&~#", 0x7000, "KN", "cbr r16, 15"},
        {tkOperations, "r16&~255", "R&~#", 0x7000, "KN", "cbr r16, 255"},
        {tkOperations, "r20!128", "R!#", 0x6000, "K", "ori r20, 128"},
        {tkOperations, "r29=100", "R=#", 0x3000, "K", "cpi r29, 100"},
        // I/O registers, with and without a bit index.
        {tkOperations, "PINB -> r16", "P->R", 0xB000, "", "in r16, 0x16"},
        {tkOperations, "SREG -> r1", "P->R", 0xB000, "", "in r1, 0x3F"},
        {tkOperations, "r31 -> p63", "R->P", 0xB800, "", "out 63, r31"},
        {tkOperations, "p0 -> r0", "P->R", 0xB000, "", "in r0, 0"},
        {tkOperations, "PB3 = 1", "P.=#", 0x9800, "A", "sbi 0x18, 3"},
        {tkOperations, "PORTB.7 = 0", "P.=#", 0x9800, "A", "cbi 0x18, 7"},
        {tkOperations, "p31.0=1", "P.=#", 0x9800, "AS", "sbi 31, 0"},
        {tkSkips, "PB3=1", "P.=#", 0x9900, "A", "sbis 0x18, 3"},
        {tkSkips, "r16.3=0", "R.=#", 0xFC00, "A", "sbrc r16, 3"},
        {tkSkips, "r21.6=1", "R.=#", 0xFC00, "A", "sbrs r21, 6"},
        // Register bits and the T flag; 8: bit 7.
        {tkOperations, "T->r16.5", "T->R.", 0xF800, "", "bld r16, 5"},
        {tkOperations, "r9.2->T", "R.->T", 0xFA00, "", "bst r9, 2"},
        {tkOperations, "Z=1", "Z=#", 0x9498, "8", "sez"},
        {tkOperations, "Z=0", "Z=#", 0x9498, "8", "clz"},
        // q and Q.
        {tkOperations, "[Y+5] -> r3", "[Y#]->R", 0x8008, "q", "ldd r3, Y+5"},
        {tkOperations, "[Y+0] -> r31", "[Y#]->R", 0x8008, "q", "ldd r31, Y+0"},
        {tkOperations, "r3 -> [Z+63]", "R->[Z#]", 0x8200, "q", "std Z+63, r3"},
        {tkOperations, "r18 -> [Y+42]", "R->[Y#]", 0x8208, "q", "std Y+42, r18"},
        {tkOperations, "W+5", "W#", 0x9600, "Q", "adiw r24, 5"},
        {tkOperations, "W-63", "W#", 0x9600, "Q", "sbiw r24, 63"},
        {tkOperations, "Z+32", "Z#", 0x9630, "Q", "adiw r30, 32"},
        {tkOperations, "Y-17", "Y#", 0x9620, "Q", "sbiw r28, 17"},
        // H, h, W.
        {tkOperations, "r16*r17", "R*R", 0x0200, "H", "muls r16, r17"},
        {tkOperations, "r31*r20", "R*R", 0x0200, "H", "muls r31, r20"},
        {tkOperations, "r17 *s r23", "R*sR", 0x0300, "h", "mulsu r17, r23"},
        {tkOperations, "r16**r23", "R**R", 0x0308, "h", "fmul r16, r23"},
        {tkOperations, "r16:Int16 -> r18:Int16", "RF->RF", 0x0100, "RW", "movw r18, r16"},
        {tkOperations, "r30:Int16 -> r0:Int16", "RF->RF", 0x0100, "RW", "movw r0, r30"},
        // k: a second word.
        {tkOperations, "r16 -> counter", "R->VAR", 0x9200, "k", "sts 0x60, r16"},
        {tkOperations, "total -> r1", "VAR->R", 0x9000, "k", "lds r1, 0x61"},
        {tkOperations, "r16 -> [1119]", "R->[#]", 0x9200, "k", "sts 1119, r16"},
        // L: a 22-bit address.
        {tkOperations, "JMP 4000", "JMP#", 0x940C, "L", "jmp 8000"},
        {tkOperations, "JMP 74565", "JMP#", 0x940C, "L", "jmp 149130"},
        {tkOperations, "CALL 200000", "CALL#", 0x940E, "L", "call 400000"},
        // r and C: relative targets.
        {tkOperations, "RJMP {T}", "RJMP#", 0xC000, "r", "rjmp {B}", 1},
        {tkOperations, "RJMP {T}", "RJMP#", 0xC000, "r", "rjmp {B}", 0},
        {tkOperations, "RJMP {T}", "RJMP#", 0xC000, "r", "rjmp {B}", 2048},
        {tkOperations, "RJMP {T}", "RJMP#", 0xC000, "r", "rjmp {B}", -2047},
        {tkOperations, "RJMP", "RJMP", 0xC000, "r", "rjmp {B}", -100},
        {tkOperations, "CALL {T}", "CALL#", 0xD000, "r", "rcall {B}", 700},
        {tkConditions, "=", "=", 0xF001, "C", "breq {B}", 64},
        {tkConditions, "-=", "-=", 0xF401, "C", "brne {B}", -63},
        {tkConditions, "<", "<", 0xF000, "C", "brlo {B}", 5},
        // B with a branch: the constant picks the instruction, the branch
        // takes the default constant.
        {tkConditions, "S.3=1", "S.=#", 0xF400, "BC", "brbs 3, {B}", 10},
        {tkConditions, "S.6=0", "S.=#", 0xF400, "BC", "brbc 6, {B}", -10},
        // Reserved words alone.
        {tkOperations, "[Z++]->r5", "[Z++]->R", 0x9001, "", "ld r5, Z+"},
        {tkOperations, "LPM->r16", "LPM->R", 0x9004, "", "lpm r16, Z"},
        {tkOperations, "sleep", "SLEEP", 0x9588, "", "sleep"},
        {tkOperations, "wdr", "WDR", 0x95A8, "", "wdr"},
    };

    // Each case has room for three words, far enough from 0 for every
    // backward branch.
    auto addressOf = [](std::size_t i) { return static_cast<std::int32_t>(3000 + 4 * i); };
    std::vector<std::pair<std::int32_t, std::string>> lines;
    std::vector<std::int32_t> ends;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const std::int32_t a = addressOf(i);
        std::string statement = c.Statement;
        std::string line = c.Asm;
        if (c.Target != None) {
            const std::int32_t target = a + c.Target;
            if (statement.find("{T}") != std::string::npos)
                statement = Replace(statement, "{T}", std::to_string(target));
            else
                Cliche.DefaultConstant = target;
            line = Replace(line, "{B}", std::to_string(2 * target));
        }
        SCOPED_TRACE(statement);
        Use({Entry(c.Pattern, c.Opcode, c.Letters)}, c.Kind);
        const std::string_view kinds[] = {"", "C", "Skip", "ISkip"};
        Model.Pgm.Address = a;
        EXPECT_TRUE(TCliche::SamePattern(c.Pattern, Signature(statement))) << Cliche.State.Signature;
        EXPECT_TRUE(Cliche.CompileTemplate(statement, kinds[c.Kind]));
        ends.push_back(Model.Pgm.Address);
        lines.emplace_back(a, line);
    }

    const TAssembly assembled = Assemble(lines);
    ASSERT_TRUE(assembled.Errors.empty()) << assembled.Errors;
    const std::vector<std::uint16_t>& reference = assembled.Words;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Asm);
        const std::int32_t a = addressOf(i);
        const std::int32_t end = ends[i];
        ASSERT_LE(static_cast<std::size_t>(end), reference.size());
        EXPECT_EQ(Words(a, end), std::vector<std::uint16_t>(reference.begin() + a, reference.begin() + end));
        // The assembler wrote no word beyond ours.
        if (static_cast<std::size_t>(end) < reference.size()) {
            EXPECT_EQ(reference[static_cast<std::size_t>(end)], 0);
        }
    }
}

} // namespace
