// Text-block declarations by section, on the ATmega163 (32 registers, 64
// I/O registers, a data space of 1120 bytes with SRAM from 96, 512 bytes of
// EEPROM, 8192 words of program memory).

#include "support/CompilerRig.h"

#include "model/_LineMessage.h"
#include "platform/Files.h"
#include "support/PageBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct CompilerText : ::testing::Test {
    explicit CompilerText(const char* chip = "ATmega163") : C(chip) {}

    void SetUp() override { ASSERT_TRUE(C.Loaded()) << "the chip description was not built"; }

    // Compiles the lines in order; the message of the first that fails,
    // with the scanner position after "@", or "" when all compile.
    std::string Lines(std::string_view lines)
    {
        std::istringstream in{std::string(lines)};
        for (std::string line; std::getline(in, line);) {
            try {
                C.Compiler.CompileText(Utf8ToCp1251(line));
            } catch (const Exception& e) {
                return Cp1251ToUtf8(e.Message) + " @" + std::to_string(C.XStr.Position);
            }
        }
        return "";
    }

    const TRegisterNameRecord* Register(const std::string& name) const
    {
        const std::int32_t i = C.Model.WorkingRegisters.Names.IndexOf(name);
        return i < 0 ? nullptr : &C.Model.WorkingRegisters.Names[i];
    }
    template <typename T>
    static const auto* Find(const T& table, const std::string& name)
    {
        const std::int32_t i = table.IndexOf(name);
        return i < 0 ? nullptr : &table[i];
    }

    std::vector<std::uint8_t> Eeprom(std::size_t from, std::size_t n) const
    {
        return {C.Model.EEPROM.Data.begin() + static_cast<std::ptrdiff_t>(from),
            C.Model.EEPROM.Data.begin() + static_cast<std::ptrdiff_t>(from + n)};
    }

    // A data file in the test's folder, which "Load:" names are relative to.
    void File(const std::string& name, std::size_t bytes)
    {
        std::string data;
        for (std::size_t i = 0; i < bytes; ++i)
            data += static_cast<char>(0x11 * (i + 1));
        WriteFileAtomic(Dir.File(name), data);
    }

    TCompilerRig C;
    TTempDir Dir;
};

} // namespace

// ------------------------------------------------------------ sections

TEST_F(CompilerText, HeadersChooseTheSection)
{
    const struct {
        const char* Line;
        char Section;
    } cases[] = {
        {"Working Registers:", 'R'}, {"I/O Registers:", 'I'}, {"I/O Bits:", 'B'}, {"SRAM:", 'M'},
        {"EEPROM:", 'E'}, {"Constants:", 'C'}, {"Program:", 'W'}, {"  working registers:  // comment", 'R'},
        {"CONSTANTS:", 'C'},
    };
    for (const auto& c : cases) {
        C.Compiler.Section = 'W';
        EXPECT_EQ(Lines(c.Line), "") << c.Line;
        EXPECT_EQ(C.Compiler.Section, c.Section) << c.Line;
    }
    // Nothing but a comment may follow a header.
    EXPECT_EQ(Lines("Working Registers: r5"), "Redundant parametr @19");
    // Empty lines and comments change nothing.
    C.Compiler.Section = 'M';
    EXPECT_EQ(Lines("\n   \n// SRAM: x"), "");
    EXPECT_EQ(C.Compiler.Section, 'M');
    // A line that no section takes.
    C.Compiler.Section = 'W';
    EXPECT_EQ(Lines("nop"), "Undeclared section @0");
    EXPECT_EQ(Lines("  r16 -> r17"), "Undeclared section @2");
}

// ------------------------------------------------------------ working registers

TEST_F(CompilerText, RegisterVariablesAndTheirByteParts)
{
    EXPECT_EQ(Lines("Working Registers:\n16 Tmp\nAcc Int32\nNext\n24 Cnt int16\nFlags Int8"), "");
    struct TExpect {
        const char* Name;
        std::uint32_t Number;
        std::uint8_t Size;
    };
    const TExpect expected[] = {
        {"Tmp", 16, 1}, {"Acc", 17, 4}, {"Acc0", 17, 1}, {"Acc1", 18, 1}, {"Acc2", 19, 1}, {"Acc3", 20, 1},
        {"Next", 21, 1}, {"Cnt", 24, 2}, {"CntL", 24, 1}, {"CntH", 25, 1}, {"Flags", 26, 1},
    };
    for (const TExpect& e : expected) {
        const TRegisterNameRecord* r = Register(e.Name);
        ASSERT_NE(r, nullptr) << e.Name;
        EXPECT_EQ(r->Number, e.Number) << e.Name;
        EXPECT_EQ(r->Size, e.Size) << e.Name;
        EXPECT_EQ(r->Base, 3) << e.Name; // hexadecimal
        EXPECT_EQ(r->Signed, 0) << e.Name;
    }
    EXPECT_EQ(C.Model.WorkingRegisters.NextFree, 27);
    // Part names went into the pool: 4 x 5 + 2 x 5 bytes.
    EXPECT_EQ(C.Compiler.PartNamesUsed(), 30);
    // And the names work in statements.
    C.Cliche.CompileTemplate("Acc2 -> CntH", "");
    EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x2F93})); // mov r25, r19
}

TEST_F(CompilerText, RegisterDeclarationErrors)
{
    const struct {
        const char* Line;
        const char* Error;
    } cases[] = {
        {"40 A", "Index is 40 ( Can be from 0 to 31) @2"},
        // Every byte must be a register of the chip.
        {"30 Wide Int32", "Index is 33 ( Can be from 0 to 31) @3"},
        {"31 Pair Int16", "Index is 32 ( Can be from 0 to 31) @3"},
        {"5 r5", "It is standard notification of the register @2"},
        {"5 XL", "Name is already declared as register name @2"},
        {"5 sleep", "Reserves word @2"},
        {"5", "Name expected @1"},
        {"5 A Byte", "Redundant parametr @4"},
        {"5 A Int16 x", "Redundant parametr @10"},
        {"5 A+1", "Redundant parametr @3"},
    };
    for (const auto& c : cases) {
        C.Compiler.Section = 'R';
        EXPECT_EQ(Lines(c.Line), c.Error) << c.Line;
        EXPECT_EQ(Register("A"), nullptr) << c.Line;
        EXPECT_EQ(Register("Wide"), nullptr) << c.Line;
    }
    // A byte part that is taken already: nothing of the variable declared.
    C.Compiler.Section = 'R';
    EXPECT_EQ(Lines("3 CntH\n4 Cnt Int16"), "Name is already declared as register name @2");
    EXPECT_EQ(Register("Cnt"), nullptr);
    EXPECT_EQ(Register("CntL"), nullptr);
    EXPECT_EQ(C.Model.WorkingRegisters.NextFree, 4);
}

TEST_F(CompilerText, PartNamePoolHoldsAThousandBytes)
{
    // 60-character names of four bytes: 4 x 62 bytes of parts each.
    const std::string name(60, 'n');
    std::string lines = "Working Registers:\n";
    for (char c : std::string("abcd"))
        lines += "0 " + name + c + " Int32\n";
    EXPECT_EQ(Lines(lines), "");
    EXPECT_EQ(C.Compiler.PartNamesUsed(), 4 * 4 * 63);
    // The fifth's first part would reach 1023 bytes.
    EXPECT_EQ(Lines("0 " + name + "e Int32"), "Too Long names of Double Registers @2");
    EXPECT_EQ(Register(name + "e"), nullptr);
    // The next pass starts with an empty pool.
    C.Compiler.ClearPartNames();
    EXPECT_EQ(C.Compiler.PartNamesUsed(), 0);
}

// ------------------------------------------------------------ I/O registers and bits

TEST_F(CompilerText, IORegisterAndBitNames)
{
    EXPECT_EQ(Lines("I/O Registers:\nPORTB LedPort\nTCNT1 Timer\np5 Five\n#h20 Extra"), "");
    const struct {
        const char* Name;
        std::uint32_t Number;
        std::uint8_t Size;
    } ports[] = {{"LedPort", 0x18, 1}, {"Timer", 0x2C, 2}, {"Five", 5, 1}, {"Extra", 0x20, 1}};
    for (const auto& p : ports) {
        const TPortNameRecord* r = Find(C.Model.IORegisters.Names, p.Name);
        ASSERT_NE(r, nullptr) << p.Name;
        EXPECT_EQ(r->Number, p.Number) << p.Name;
        EXPECT_EQ(r->Size, p.Size) << p.Name;
    }
    EXPECT_EQ(Lines("I/O Bits:\nPORTB.3 Led\nLedPort.4 Led2\n#h18.5 Led3\np24.6 Led4\nPORTB.TWO Led5"),
        "Bit index expected @6"); // TWO is no constant yet
    EXPECT_EQ(Lines("Constants:\n2 TWO\nI/O Bits:\nPORTB.TWO Led5"), "");
    const struct {
        const char* Name;
        std::uint8_t Bit;
        std::uint32_t Register;
    } bits[] = {{"Led", 3, 0x18}, {"Led2", 4, 0x18}, {"Led3", 5, 0x18}, {"Led4", 6, 0x18}, {"Led5", 2, 0x18}};
    for (const auto& b : bits) {
        const TIOBitRecord* r = Find(C.Model.IOBits, b.Name);
        ASSERT_NE(r, nullptr) << b.Name;
        EXPECT_EQ(r->Bit, b.Bit) << b.Name;
        EXPECT_EQ(r->Register, b.Register) << b.Name;
    }
    C.Cliche.CompileTemplate("1 -> Led", "");
    EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x9AC3})); // sbi 0x18, 3
}

TEST_F(CompilerText, IORegisterAndBitErrors)
{
    const struct {
        char Section;
        const char* Line;
        const char* Error;
    } cases[] = {
        {'I', "Foo Bar", "I/O Register name expected @0"},
        {'I', "70 Far", "Index is 70 ( Can be from 0 to 63) @2"},
        {'I', "PORTB", "Name expected @5"},
        {'I', "PORTB PINB", "Name is already declared as port name @6"},
        {'I', "PORTB A B", "Redundant parametr @8"},
        {'B', "Foo.3 X", "I/O register name expected @0"},
        {'B', "PINB 3 X", "\" . \" expected @4"},
        {'B', "PORTB. X", "Bit index expected @6"},
        {'B', "PORTB.9 X", "Index is 9 ( Can be from 0 to 7 ) @7"},
        {'B', "PORTB.3 EEWE", "Name is already declared as I/O register bit name @8"},
        {'B', "PORTB.3", "Name expected @7"},
        {'B', "PORTB.3 A B", "Redundant parametr @10"},
    };
    for (const auto& c : cases) {
        C.Compiler.Section = c.Section;
        EXPECT_EQ(Lines(c.Line), c.Error) << c.Line;
    }
}

// ------------------------------------------------------------ SRAM

TEST_F(CompilerText, SRAMVariables)
{
    EXPECT_EQ(Lines("Constants:\n4 NUM\nSRAM:\n#h100 Buf Int16 NUM\nFlag\nTotal Int32 2*NUM\n96 Low"), "");
    const struct {
        const char* Name;
        std::uint32_t Address, Size, Count;
    } vars[] = {{"Buf", 0x100, 2, 4}, {"Flag", 0x108, 1, 1}, {"Total", 0x109, 4, 8}, {"Low", 96, 1, 1}};
    for (const auto& v : vars) {
        const TVariableRecord* r = Find(C.Model.SRAM.Names, v.Name);
        ASSERT_NE(r, nullptr) << v.Name;
        EXPECT_EQ(r->Address, v.Address) << v.Name;
        EXPECT_EQ(r->ElementSize, v.Size) << v.Name;
        EXPECT_EQ(r->Count, v.Count) << v.Name;
    }
    EXPECT_EQ(C.Model.SRAM.NextFree, 97u);

    const struct {
        const char* Line;
        const char* Error;
    } errors[] = {
        {"1120 X", "SRAM address: 1120, out of limit: 1119 @4"},
        {"-1 X", "SRAM address: -1, out of limit: 1119 @2"},
        {"1100 Arr Int32 10", "SRAM address: 1140, out of limit: 1119 @17"},
        {"1100 Arr Int32 1000000*1000000", "SRAM address: 4000000001100, out of limit: 1119 @30"},
        {"Arr Int32 1000000000*1000000000*9", "SRAM address: 9223372036854775807, out of limit: 1119 @33"},
        {"Arr Int8 x", "Length expected @9"},
        {"Arr 0-1", "Length expected @7"},
        {"Arr 4 5", "Redundant parametr @6"},
        {"1119 Last", ""},
        {"Beyond", "SRAM address: 1120, out of limit: 1119 @0"},
    };
    for (const auto& e : errors) {
        C.Compiler.Section = 'M';
        EXPECT_EQ(Lines(e.Line), e.Error) << e.Line;
    }
    EXPECT_EQ(Find(C.Model.SRAM.Names, "Arr"), nullptr);
}

// ------------------------------------------------------------ EEPROM

TEST_F(CompilerText, EEPROMVariablesAndData)
{
    EXPECT_EQ(Lines("EEPROM:\nDB: 1, 2, 3\n16 DB: 5\nVec Int16 4\nTab Int16 DB: 7, 8, 9\nStr String:ab\nUnit"), "");
    EXPECT_EQ(Eeprom(0, 3), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Eeprom(16, 1), (std::vector<std::uint8_t>{5}));
    const struct {
        const char* Name;
        std::uint32_t Address, Size, Count;
    } vars[] = {
        {"Vec", 17, 2, 4},
        // Three bytes of data in two-byte elements: one element.
        {"Tab", 25, 2, 1},
        {"Str", 28, 1, 2},
        {"Unit", 30, 1, 1},
    };
    for (const auto& v : vars) {
        const TVariableRecord* r = Find(C.Model.EEPROM.Names, v.Name);
        ASSERT_NE(r, nullptr) << v.Name;
        EXPECT_EQ(r->Address, v.Address) << v.Name;
        EXPECT_EQ(r->ElementSize, v.Size) << v.Name;
        EXPECT_EQ(r->Count, v.Count) << v.Name;
    }
    EXPECT_EQ(Eeprom(25, 5), (std::vector<std::uint8_t>{7, 8, 9, 'a', 'b'}));
    EXPECT_EQ(C.Model.EEPROM.NextFree, 31u);
    EXPECT_EQ(C.Model.EEPROM.Highest, 30);
    // Data placed lower down leaves the highest address as it was.
    EXPECT_EQ(Lines("0 DB: 9"), "");
    EXPECT_EQ(C.Model.EEPROM.Highest, 30);
}

TEST_F(CompilerText, TheLastEEPROMByteCanBeFilled)
{
    File("three.bin", 3);
    C.Compiler.ProjectFolder = Dir.Path();
    const struct {
        const char* Line;
        const char* Error;
        std::uint8_t Last;
    } cases[] = {
        {"511 DB: 7", "", 7},
        {"510 String:ab", "", 'b'},
        {"509 Load: three.bin", "", 0x33},
        {"510 Tail Int16 DB: 1, 2", "", 2},
        {"511 DB: 7, 8", "Out of memory @12", 0xFF},
        {"511 String:ab", "EEPROM address: 512, out of limit: 511 @13", 'a'},
        {"510 Load: three.bin", "EEPROM address: 512, out of limit: 511 @19", 0xFF},
        {"511 Big Int16", "EEPROM address: 513, out of limit: 511 @13", 0xFF},
        {"512 DB: 1", "EEPROM address: 512, out of limit: 511 @3", 0xFF},
        {"16", "Name or array expected @2", 0xFF},
    };
    for (const auto& c : cases) {
        C.Model.EEPROM.Reset();
        C.Compiler.Section = 'E';
        EXPECT_EQ(Lines(c.Line), c.Error) << c.Line;
        EXPECT_EQ(C.Model.EEPROM.Data[511], c.Last) << c.Line;
        if (!*c.Error) {
            EXPECT_EQ(C.Model.EEPROM.Highest, 511) << c.Line;
        }
    }
}

// ------------------------------------------------------------ constants

TEST_F(CompilerText, ConstantsGiveTheValueFirst)
{
    EXPECT_EQ(Lines("Constants:\n10 TEN\nTEN*2 TWENTY\n#h10000000*#h12+5 Wide\n-1 MINUS"), "");
    EXPECT_EQ(Find(C.Model.Constants, "TEN")->Value, 10);
    EXPECT_EQ(Find(C.Model.Constants, "TWENTY")->Value, 20);
    EXPECT_EQ(Find(C.Model.Constants, "Wide")->Value, 0x20000005); // the low 32 bits
    EXPECT_EQ(Find(C.Model.Constants, "MINUS")->Value, -1);
    const struct {
        const char* Line;
        const char* Error;
    } errors[] = {
        {"ELEVEN 11", "Expression or value expected @0"},
        {"5 TEN", "Name is already declared as constant name @2"},
        {"5 A B", "Redundant parametr @4"},
        {"5", "Name expected @1"},
    };
    for (const auto& e : errors) {
        C.Compiler.Section = 'C';
        EXPECT_EQ(Lines(e.Line), e.Error) << e.Line;
    }
}

// ------------------------------------------------------------ program memory

TEST_F(CompilerText, DataInProgramMemory)
{
    File("five.bin", 5);
    C.Compiler.ProjectFolder = Dir.Path();
    C.Model.Cursor.Pos = 7;
    // The blank after the colon is text.
    EXPECT_EQ(Lines("String: xy\nDB: 1, 2, 3\nDW: #h1234, 5\nLoad: five.bin\nDB: Int16 #h0102"), "");
    EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x7820, 0x0079, 0x0201, 0x0003, 0x1234, 0x0005, 0x2211,
                             0x4433, 0x0055, 0x0102}));
    // Data belongs to no object, not to the field that holds it: texts,
    // lists and loaded files alike.
    for (std::size_t w = 0; w < 10; ++w)
        EXPECT_EQ(C.Model.Pgm.ObjectLinks[w], NoObject) << w;
    EXPECT_EQ(C.Model.Pgm.Address, 10);

    // Data lines are operations too.
    C.XStr.SetText("db: 9");
    EXPECT_TRUE(C.Compiler.CompileProgramData());
    C.XStr.SetText("r16 -> r17");
    EXPECT_FALSE(C.Compiler.CompileProgramData());
}

TEST_F(CompilerText, ProgramDataGoesOnlyIntoFreeWords)
{
    File("five.bin", 5);
    C.Compiler.ProjectFolder = Dir.Path();
    const struct {
        const char* Line;
        std::int32_t Address;
        const char* Error;
    } cases[] = {
        {"DB: 1, 2, 3", 9, "Address:10 of program is already occupited @11"},
        {"DW: 1", 10, "Address:10 of program is already occupited @5"},
        {"String: abc", 9, "Address:10 of program is already occupited @11"},
        {"Load: five.bin", 8, "Address:10 of program is already occupited @14"},
        {"DB: 1, 2", 9, ""},
        {"DB: 1, 2, 3", 8189, "Address:8190 of program is already occupited @11"},
    };
    for (const auto& c : cases) {
        C.Model.Pgm.Reset();
        C.Model.Pgm.Words[10] = 0x9508;
        C.Model.Pgm.Words[8190] = 0x9508;
        C.Model.Pgm.Address = c.Address;
        C.Compiler.Section = 'W';
        EXPECT_EQ(Lines(c.Line), c.Error) << c.Line;
        EXPECT_EQ(C.Model.Pgm.Words[10], 0x9508) << c.Line;
    }
}

// A 1024-word chip: data lists fill program memory to its last word. A
// list holds the bytes of the words up to the end, an odd last byte padded
// with a zero; one byte more is "Out of memory". Operations and "String:"
// never reach the last word.
struct CompilerTextAT90S2313 : CompilerText {
    CompilerTextAT90S2313() : CompilerText("AT90S2313") {}
};

TEST_F(CompilerTextAT90S2313, DataListsReachTheLastWord)
{
    const struct {
        const char* Name;
        const char* Line;
        std::int32_t Address;
        const char* Error;
        std::vector<std::uint16_t> Words; // from Address on, when it compiles
        bool LastWordTaken = false;
    } cases[] = {
        {"SevenBytesToTheEnd", "DB: 1, 2, 3, 4, 5, 6, 7", 1020, "", {0x0201, 0x0403, 0x0605, 0x0007}},
        {"EightBytesToTheEnd", "DB: 1, 2, 3, 4, 5, 6, 7, 8", 1020, "", {0x0201, 0x0403, 0x0605, 0x0807}},
        {"NineBytesAreOneTooMany", "DB: 1, 2, 3, 4, 5, 6, 7, 8, 9", 1020, "Out of memory @29", {}},
        {"OneByteInTheLastWord", "DB: 9", 1023, "", {0x0009}},
        {"AWordInTheLastWord", "DW: #h1234", 1023, "", {0x1234}},
        {"TwoWordsHaveNoRoomInTheLastWord", "DW: #h1234, 5", 1023, "Out of memory @13", {}},
        {"WordsUpToTheLastButOne", "DW: 1, 2, 3", 1020, "", {0x0001, 0x0002, 0x0003}},
        {"NoRoomAtTheEnd", "DB: 1", 1024, "Out of memory @5", {}},
        {"TheLastWordOccupied", "DB: 1, 2, 3, 4, 5, 6, 7", 1020, "Address:1023 of program is already occupited @23",
            {}, true},
        {"StringKeepsTheLastWordFree", "String: ab", 1023, "Program address: 1024, out of limit: 1023 @10", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        C.Model.Pgm.Reset();
        if (c.LastWordTaken)
            C.Model.Pgm.Words[1023] = 0x9508;
        C.Model.Pgm.Address = c.Address;
        C.Compiler.Section = 'W';
        EXPECT_EQ(Lines(c.Line), c.Error);
        if (*c.Error)
            continue;
        EXPECT_EQ(std::vector<std::uint16_t>(C.Model.Pgm.Words.begin() + c.Address,
                      C.Model.Pgm.Words.begin() + c.Address + static_cast<std::ptrdiff_t>(c.Words.size())),
            c.Words);
        EXPECT_EQ(C.Model.Pgm.Address, c.Address + static_cast<std::int32_t>(c.Words.size()));
        EXPECT_EQ(C.Model.Pgm.Highest, C.Model.Pgm.Address - 1);
        EXPECT_EQ(C.Model.Pgm.ObjectLinks[static_cast<std::size_t>(c.Address)], NoObject);
    }
}

TEST_F(CompilerText, LoadFindsItsFile)
{
    ASSERT_EQ(::mkdir(Dir.File("Sub").c_str(), 0700), 0);
    File("Sub/Data.BIN", 2);
    C.Compiler.ProjectFolder = Dir.Path();
    const struct {
        const char* Line;
        const char* Error;
    } cases[] = {
        {"Load: Sub/Data.BIN", ""},
        // Written on Windows: a backslash, another letter case.
        {"Load: sub\\data.bin", ""},
        {"Load:", "File name expected @5"},
        {"Load: missing.bin", "File not found @17"},
        {"Load: Sub", "File not found @9"},
        {"Load: Sub/Data.BIN x", "Redundant parametr @19"},
    };
    for (const auto& c : cases) {
        C.Model.Pgm.Reset();
        C.Compiler.Section = 'W';
        EXPECT_EQ(Lines(c.Line), c.Error) << c.Line;
        if (!*c.Error) {
            EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x2211})) << c.Line;
        }
    }
    // Relative to the current folder when the project names none.
    C.Compiler.ProjectFolder.clear();
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
    C.Model.Pgm.Reset();
    EXPECT_EQ(Lines("Load: Sub\\Data.bin"), "");
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(C.Words(), (std::vector<std::uint16_t>{0x2211}));
}

// ------------------------------------------------------------ through the cursor

TEST_F(CompilerText, TextLinesUnderTheCursor)
{
    TTestPage page(R"(
        Y 0 "SRAM:"
        T "96 Counter"
        T "// a comment"
        Y 5 "Constants:"
        T "7 SEVEN"
    )");
    C.Model.Cursor.SetPageRef(&page.Current);
    C.Model.Cursor.Pos = 0;
    C.Model.Cursor.Read();
    do
        C.Compiler.CompileText();
    while (C.Model.Cursor.Next());
    EXPECT_NE(Find(C.Model.SRAM.Names, "Counter"), nullptr);
    EXPECT_EQ(Find(C.Model.Constants, "SEVEN")->Value, 7);
    EXPECT_EQ(C.Compiler.Section, 'C');
}
