// The data table's six sections compiled into declarations, on the
// ATmega163 (32 registers, 64 I/O registers, a data space of 1120 bytes
// with SRAM from 96, 512 bytes of EEPROM). Rows are stated in the data
// table fixture's notation: "<section>: cell|cell|..." ("!" for a disabled
// row); sections 0 SRAM, 1 working registers, 2 EEPROM, 3 I/O registers,
// 4 I/O bits, 5 constants.

#include "compiler/_AVRDataTableCompiler.h"

#include "chip/_Chip.h"
#include "editor/DataTableFixture.h"
#include "model/_LineMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DataTableCompile : ::testing::Test, TDataTableFixture {
    DataTableCompile()
    {
        Chip.LoadFromFile("ATmega163");
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
        Reader.ClearSourcePages();
        Reader.AddSourcePage();
    }

    void SetUp() override { ASSERT_EQ(Chip.GetName(), "ATmega163") << "the chip description was not built"; }

    // Compiles the rows as a new pass would: "" when they compile, else the
    // message and the cell the data view shows, "(section, row, cell)".
    std::string Compile(std::string_view rows)
    {
        SetRows(rows);
        return Run();
    }
    std::string Run()
    {
        Model.Clear();
        try {
            Compiler.Compile();
        } catch (const Exception& e) {
            Table.ShowErrorCell(Reader.CurrentSection);
            const auto w = Where();
            return Cp1251ToUtf8(e.Message) + " (" + std::to_string(w[0]) + "," + std::to_string(w[1]) + "," +
                   std::to_string(w[2]) + ")";
        }
        return "";
    }

    template <typename T>
    static const auto* Find(const T& table, const std::string& name)
    {
        const std::int32_t i = table.IndexOf(name);
        return i < 0 ? nullptr : &table[i];
    }
    const TVariableRecord* SRAM(const std::string& name) const { return Find(Model.SRAM.Names, name); }
    const TVariableRecord* EEPROM(const std::string& name) const { return Find(Model.EEPROM.Names, name); }
    const TRegisterNameRecord* Register(const std::string& name) const
    {
        return Find(Model.WorkingRegisters.Names, name);
    }
    std::int32_t Constant(const std::string& name) const
    {
        const TConstantRecord* c = Find(Model.Constants, name);
        return c ? c->Value : -12345;
    }

    TAVRMessages AVR;
    TWComponents Model{UI, AVR};
    TChip Chip{UI, AVR, &Model};
    TDataTableReader Reader{Ctx, DB, XStr, Expression, DataLine};
    TAVRDataTableCompiler Compiler{Reader, DB, Model, XStr, Expression, DataLine, UI, AVR, Messages};
};

} // namespace

// ------------------------------------------------------------ the sections

TEST_F(DataTableCompile, SRAMVariablesFollowEachOther)
{
    EXPECT_EQ(Compile(R"(
        0: Table|#h60|Word|2|two words
        0: Next
        0: Block|#h100|DWord|3
        0: After|||5
        0: Bytes||Int8|
    )"),
        "");
    const struct {
        const char* Name;
        std::uint32_t Address, Size, Count;
    } vars[] = {
        {"Table", 0x60, 2, 2}, {"Next", 0x64, 1, 1}, {"Block", 0x100, 4, 3}, {"After", 0x10C, 1, 5},
        {"Bytes", 0x111, 1, 1},
    };
    for (const auto& v : vars) {
        const TVariableRecord* r = SRAM(v.Name);
        ASSERT_NE(r, nullptr) << v.Name;
        EXPECT_EQ(r->Address, v.Address) << v.Name;
        EXPECT_EQ(r->ElementSize, v.Size) << v.Name;
        EXPECT_EQ(r->Count, v.Count) << v.Name;
    }
    EXPECT_EQ(Model.SRAM.NextFree, 0x112u);
}

TEST_F(DataTableCompile, RegistersDeclareTheirByteParts)
{
    EXPECT_EQ(Compile(R"(
        1: Cnt|24|Int16
        1: Flags
        1: Acc|2|Int32
        1: Low|0
    )"),
        "");
    const struct {
        const char* Name;
        std::uint32_t Number;
        std::uint8_t Size;
    } regs[] = {
        {"Cnt", 24, 2}, {"CntL", 24, 1}, {"CntH", 25, 1}, {"Flags", 26, 1}, {"Acc", 2, 4}, {"Acc0", 2, 1},
        {"Acc1", 3, 1}, {"Acc2", 4, 1}, {"Acc3", 5, 1}, {"Low", 0, 1},
    };
    for (const auto& r : regs) {
        const TRegisterNameRecord* rec = Register(r.Name);
        ASSERT_NE(rec, nullptr) << r.Name;
        EXPECT_EQ(rec->Number, r.Number) << r.Name;
        EXPECT_EQ(rec->Size, r.Size) << r.Name;
    }
    EXPECT_EQ(Model.WorkingRegisters.NextFree, 1);
}

TEST_F(DataTableCompile, EEPROMVariablesAndTheirValues)
{
    EXPECT_EQ(Compile(R"(
        2: Three||Byte|1|1, 2, 3
        2: Words|16|Word|2|#h1234, "A"
        2: Text|||4|"hi"
        2: Plain
    )"),
        "One-byte format expected (2,1,4)");
    // A text is made of bytes.
    EXPECT_EQ(Compile(R"(
        2: Three||Byte|1|1, 2, 3
        2: Words|16|Word|2|#h1234, 5
        2: Text|||4|"hi"
        2: Plain
    )"),
        "");
    // More values than the count: the count is the values'.
    EXPECT_EQ(EEPROM("Three")->Count, 3u);
    EXPECT_EQ(EEPROM("Words")->Address, 16u);
    EXPECT_EQ(EEPROM("Text")->Address, 20u);
    EXPECT_EQ(EEPROM("Text")->Count, 4u);
    EXPECT_EQ(EEPROM("Plain")->Address, 24u);
    const std::vector<std::uint8_t> image(Model.EEPROM.Data.begin(), Model.EEPROM.Data.begin() + 25);
    EXPECT_EQ(image, (std::vector<std::uint8_t>{1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0x34, 0x12, 5, 0, 'h', 'i', 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Model.EEPROM.NextFree, 25u);
    EXPECT_EQ(Model.EEPROM.Highest, 24);
}

TEST_F(DataTableCompile, EEPROMToItsLastByte)
{
    // The value list may fill the last byte.
    EXPECT_EQ(Compile("2: Last|511||1|7"), "");
    EXPECT_EQ(Model.EEPROM.Data[511], 7);
    EXPECT_EQ(Model.EEPROM.Highest, 511);
    EXPECT_EQ(Compile("2: Two|510|Word|1|#h0102"), "");
    EXPECT_EQ(Model.EEPROM.Data[511], 1);
    // One byte too many: refused, nothing written.
    EXPECT_EQ(Compile("2: Over|511||1|7, 8"), "Out of memory (2,0,4)");
    EXPECT_EQ(Model.EEPROM.Data[511], 0xFF);
    EXPECT_EQ(Compile("2: Over|511|Word"), "EEPROM address: 512, out of limit: 511 (2,0,1)");
    EXPECT_EQ(Compile("2: Over|511|Word||7"), "Out of memory (2,0,4)");
    EXPECT_EQ(Model.EEPROM.Data[511], 0xFF);
    // The highest address only grows.
    EXPECT_EQ(Compile("2: High|100\n2: Low|10"), "");
    EXPECT_EQ(Model.EEPROM.Highest, 100);
}

TEST_F(DataTableCompile, IORegistersBitsAndConstants)
{
    EXPECT_EQ(Compile(R"(
        3: LedPort|PORTB|the LEDs
        3: Timer|TCNT1|
        3: Five|p5
        4: Led|PORTB.3|first LED
        4: Led2|LedPort.FOUR
        4: Done|p28.1
        5: FOUR|4
        5: Big|#h10000000*#h12+5
        5: Neg|-1
    )"),
        "");
    const TPortNameRecord* timer = Find(Model.IORegisters.Names, "Timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Number, 0x2Cu);
    EXPECT_EQ(timer->Size, 2); // the named register's size
    EXPECT_EQ(Find(Model.IORegisters.Names, "LedPort")->Number, 0x18u);
    EXPECT_EQ(Find(Model.IORegisters.Names, "Five")->Number, 5u);
    const TIOBitRecord* led2 = Find(Model.IOBits, "Led2");
    ASSERT_NE(led2, nullptr);
    EXPECT_EQ(led2->Bit, 4);
    EXPECT_EQ(led2->Register, 0x18u);
    EXPECT_EQ(Find(Model.IOBits, "Done")->Register, 28u);
    EXPECT_EQ(Constant("Big"), 0x20000005); // the low 32 bits
    EXPECT_EQ(Constant("Neg"), -1);
}

// ------------------------------------------------------------ rows that wait for a name

TEST_F(DataTableCompile, NamesDeclaredFurtherDownResolve)
{
    // A constant above the constant it uses; another using both; a chain
    // written upside down.
    EXPECT_EQ(Compile(R"(
        5: Alpha|Beta+1
        5: Gamma|Alpha*Beta
        5: Beta|1
        5: Delta|Eps+1
        5: Eps|Phi+1
        5: Phi|Omega+1
        5: Omega|10
    )"),
        "");
    EXPECT_EQ(Constant("Alpha"), 2);
    EXPECT_EQ(Constant("Gamma"), 2);
    EXPECT_EQ(Constant("Delta"), 13);
    // SRAM keeps its order: a row waiting for a constant holds the rows
    // after it.
    EXPECT_EQ(Compile(R"(
        0: First|BASE|Word
        0: Second
        0: Third|@First+8
        5: BASE|#h200
    )"),
        "");
    EXPECT_EQ(SRAM("First")->Address, 0x200u);
    EXPECT_EQ(SRAM("Second")->Address, 0x202u);
    EXPECT_EQ(SRAM("Third")->Address, 0x208u);
    // EEPROM too, with values from constants.
    EXPECT_EQ(Compile(R"(
        2: One||||SEVEN
        2: Two
        5: SEVEN|7
    )"),
        "");
    EXPECT_EQ(EEPROM("Two")->Address, 1u);
    EXPECT_EQ(Model.EEPROM.Data[0], 7);
    // An I/O bit whose number is a constant further down.
    EXPECT_EQ(Compile("4: Led|PORTB.LEDBIT\n5: LEDBIT|6"), "");
    EXPECT_EQ(Find(Model.IOBits, "Led")->Bit, 6);
    // Across pages: the second page's constant serves the first page.
    SetRows("5: X1|Y1*2");
    DB.AddPage(1);
    SetRows("5: Y1|21");
    Reader.AddSourcePage();
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Constant("X1"), 42);
    // The project page is current afterwards.
    EXPECT_EQ(DB.Current, DB.Page(0));
}

TEST_F(DataTableCompile, NamesThatNeverComeFail)
{
    EXPECT_EQ(Compile("5: A|Nothing+1"), "Can not define constant (5,0,1)");
    // The turn that declares nothing new fails at the first row left.
    EXPECT_EQ(Compile("5: A|1\n5: B|B2+1\n5: B2|B3\n5: E2|A"), "Can not define constant (5,1,1)");
    EXPECT_EQ(Constant("E2"), 1);
    // Two rows that wait for each other.
    EXPECT_EQ(Compile("5: P|Q\n5: Q|P"), "Can not define constant (5,0,1)");
    EXPECT_EQ(Compile("0: Buf|@Later\n0: Later"), "Can not define constant (0,0,1)");
    EXPECT_EQ(Compile("2: Val||||Undefined"), "Can not define constant (2,0,4)");
    EXPECT_EQ(Compile("4: Led|PORTB.NOBIT"), "Bit index expected (4,0,1)");
    // A name declared twice, the second time after waiting.
    EXPECT_EQ(Compile("5: A|B\n5: B|1\n5: A|2"), "Name is already declared as constant name (5,0,0)");
}

// ------------------------------------------------------------ rows that are not compiled

TEST_F(DataTableCompile, DisabledAndEmptyRows)
{
    EXPECT_EQ(Compile(R"(
        0! r5 bad|x|y|z
        0: ||||only a commentary
        0: Used
        5! 1x|garbage
    )"),
        "");
    EXPECT_EQ(SRAM("Used")->Address, 0x60u);
    EXPECT_EQ(Compile("0: Used\n0: |#h100"), "Name expected (0,1,0)");
    EXPECT_EQ(Compile("5: |5"), "Name expected (5,0,0)");
    EXPECT_EQ(Compile("3: |PORTB|x"), "Name expected (3,0,0)");
    EXPECT_EQ(Compile("3: ||just a note"), "");
}

// ------------------------------------------------------------ errors

TEST_F(DataTableCompile, EveryErrorNamesItsCell)
{
    const struct {
        const char* Rows;
        const char* Error;
    } cases[] = {
        // Names.
        {"0: r5", "It is standard notification of the register (0,0,0)"},
        {"0: p5", "It is standard notification of the port (0,0,0)"},
        {"5: sleep|1", "Reserves word (5,0,0)"},
        {"5: XL|1", "Name is already declared as register name (5,0,0)"},
        {"5: PORTB|1", "Name is already declared as port name (5,0,0)"},
        {"0: A\n5: A|1", "Name is already declared as SRAM addresses name (5,0,0)"},
        {"5: 1A|1", "Name expected (5,0,0)"},
        {"5: A B|1", "Redundant parametr (5,0,0)"},
        {"3: EXT_INT0|PORTB", "It is standard interrupts name (3,0,0)"},
        // SRAM.
        {"0: A|#h460", "SRAM address: 1120, out of limit: 1119 (0,0,1)"},
        {"0: A|#h45F|Word", "SRAM address: 1120, out of limit: 1119 (0,0,1)"},
        {"0: A|0-1", "SRAM address: -1, out of limit: 1119 (0,0,1)"},
        {"0: A|||0-1", "Length expected (0,0,3)"},
        {"0: A||Word|1000000000*1000000000*9", "SRAM address: 9223372036854775806, out of limit: 1119 (0,0,1)"},
        {"0: A||Int64", "\"Int16\", \"Int24\" or \"Int32\" expected (0,0,2)"},
        {"0: A||Word x", "Redundant parametr (0,0,2)"},
        {"0: A|1 2", "Can not define constant (0,0,1)"},
        // Working registers.
        {"1: A|32", "Index is 32 ( Can be from 0 to 31) (1,0,1)"},
        {"1: A|30|DWord", "Index is 33 ( Can be from 0 to 31) (1,0,1)"},
        {"1: A|1+1", "Can not define constant (1,0,1)"},
        {"1: A|x", "Can not define constant (1,0,1)"},
        {"1: A|31\n1: B", "Index is 32 ( Can be from 0 to 31) (1,1,1)"},
        {"1: AL|1\n1: A|2|Word", "Name is already declared as register name (1,1,0)"},
        // EEPROM.
        {"2: A|512", "EEPROM address: 512, out of limit: 511 (2,0,1)"},
        {"2: A|0-1", "EEPROM address: -1, out of limit: 511 (2,0,1)"},
        {"2: A|||0-1", "Length expected (2,0,3)"},
        {"2: A||DWord|200", "EEPROM address: 799, out of limit: 511 (2,0,1)"},
        // I/O registers and bits.
        {"3: A|Foo", "I/O Register name expected (3,0,1)"},
        {"3: A|", "I/O Register name expected (3,0,1)"},
        {"3: A|PORTB PINB", "Redundant parametr (3,0,1)"},
        {"4: A|Foo.3", "I/O register name expected (4,0,1)"},
        {"4: A|PORTB 3", "\" . \" expected (4,0,1)"},
        {"4: A|PORTB.", "Bit index expected (4,0,1)"},
        {"4: A|PORTB.8", "Index is 8 ( Can be from 0 to 7 ) (4,0,1)"},
        {"4: A|PORTB.3 x", "Redundant parametr (4,0,1)"},
        // Constants.
        {"5: A", "Value expected (5,0,1)"},
        {"5: A|(1", "\" ) \" - expected (5,0,1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compile(c.Rows), c.Error) << c.Rows;
    // A register variable past the last register declares nothing.
    EXPECT_EQ(Compile("1: Wide|30|DWord"), "Index is 33 ( Can be from 0 to 31) (1,0,1)");
    EXPECT_EQ(Register("Wide"), nullptr);
    EXPECT_EQ(Register("Wide0"), nullptr);
}

// ------------------------------------------------------------ the first pass

TEST_F(DataTableCompile, InTheFirstPassNamesAreCheckedValuesAreZero)
{
    Expression.Pass = 0;
    EXPECT_EQ(Compile("0: A|#h100|Word|4\n5: K|7"), "");
    EXPECT_EQ(SRAM("A")->Address, 0u);
    EXPECT_EQ(SRAM("A")->Count, 0u);
    EXPECT_EQ(Constant("K"), 0);
    EXPECT_EQ(Compile("5: r5|1"), "It is standard notification of the register (5,0,0)");
    EXPECT_EQ(Compile("5: K|Unknown"), "Can not define constant (5,0,1)");
}
