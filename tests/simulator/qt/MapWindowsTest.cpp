// The memory map windows over a debugger of a compiled project: the lines'
// geometry for each radix and cell size, the highlights of the last
// writes, edits that the next instruction sees, and the binding to each
// chip's memories.

#include "simulator/qt/_MapForm.h"

#include "WindowsRig.h"

#include <QAction>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr std::uint32_t Red = 0xFF0000, Blue = 0x0000FF, Black = 0;

// A store into SRAM 0x70, a register write, then a read of 0x70.
constexpr const char* Program = R"(
V 2 2 "Start"
F "5 -> r16"
F "r16 -> Cell"
F "6 -> r16"
F "Cell -> r17"
F "NOP"
)";
constexpr const char* Rows = "0: Cell|#h70";

struct TMapRig : TWindowsRig {
    explicit TMapRig(const char* chip = "AT90S8515") : TWindowsRig(chip) {}
    TMapForm& Map(TMapKind kind) { return Forms->Form<TMapForm>(
        std::array{"PgmMapForm", "SRAMMapForm", "EEPROMMapForm",
            "IORegistersMapForm"}.at(static_cast<std::size_t>(kind))); }
    void Start()
    {
        Compile(Program, Rows);
        Debug.Start();
    }
    // The editor answers with the text as if typed and entered.
    void Answer(const std::string& text)
    {
        ValueEditor.ShowModal = [text](TIntegerEditor& e) {
            e.EditText = text;
            e.Enter();
        };
    }
};

struct TGeometryCase {
    const char* Name;
    int DataBase;
    int CellSize;
    int CellsPerLine;
    int TotalLines; // of the 512 bytes of SRAM
};

class MapGeometry : public ::testing::TestWithParam<TGeometryCase> {};

TEST_P(MapGeometry, CellsPerLineFollowTheRadixAndTheCellSize)
{
    const TGeometryCase& c = GetParam();
    TMapRig r;
    r.Start();
    TMapForm& map = r.Map(TMapKind::SRAM);
    map.SetCellSize(c.CellSize);
    map.DataItems[static_cast<std::size_t>(c.DataBase)]->trigger();
    EXPECT_EQ(map.CellsPerLine, c.CellsPerLine);
    EXPECT_EQ(map.CellCount, 512 / c.CellSize);
    EXPECT_EQ(map.TotalLines, c.TotalLines);
    // The second line starts where the first ended.
    const std::string second = map.LineText(1);
    const auto highest = static_cast<std::uint64_t>(0x60 + map.CellCount - 1);
    EXPECT_EQ(second.substr(0, second.find(':')), TXStr::FormatValue(3, false, false, highest, 0x60 + c.CellsPerLine));
}

INSTANTIATE_TEST_SUITE_P(Cases, MapGeometry,
    ::testing::Values(TGeometryCase{"BinaryBytes", 0, 1, 2, 256}, TGeometryCase{"OctalBytes", 1, 1, 8, 64},
        TGeometryCase{"DecimalBytes", 2, 1, 10, 52}, TGeometryCase{"HexBytes", 3, 1, 16, 32},
        TGeometryCase{"BinaryWords", 0, 2, 1, 256}, TGeometryCase{"OctalWords", 1, 2, 4, 64},
        TGeometryCase{"DecimalWords", 2, 2, 5, 52}, TGeometryCase{"HexWords", 3, 2, 8, 32}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MapWindows, TheSRAMMapStartsAtItsOriginAndShowsTheBytes)
{
    TMapRig r;
    r.Start();
    TMapForm& map = r.Map(TMapKind::SRAM);
    EXPECT_EQ(map.FirstAddress, 0x60);
    EXPECT_EQ(map.MemorySize, 512);
    std::fill(r.C.Model.SRAM.Data.begin() + 0x60, r.C.Model.SRAM.Data.begin() + 0x70, 0xA5);
    r.C.Model.SRAM.Data[0x61] = 0x0F;
    EXPECT_EQ(map.LineText(0), "060: A5 0F A5 A5 A5 A5 A5 A5  A5 A5 A5 A5 A5 A5 A5 A5");
    // Decimal: ten cells from the same first address.
    map.DataItems[2]->trigger();
    EXPECT_EQ(map.LineText(0).substr(0, 8), "060: 165");
    EXPECT_EQ(map.CellsPerLine, 10);
    // The program map shows words, the I/O map the registers by number.
    EXPECT_EQ(r.Map(TMapKind::Program).CellSize, 2);
    EXPECT_EQ(r.Map(TMapKind::Program).CellCount, 4096);
    EXPECT_EQ(r.Map(TMapKind::Program).CellValue(0), r.C.Model.Pgm.Words[0]);
    EXPECT_EQ(r.Map(TMapKind::IORegisters).FirstAddress, 0);
    EXPECT_EQ(r.Map(TMapKind::IORegisters).CellCount, 64);
    EXPECT_EQ(r.Map(TMapKind::EEPROM).CellCount, 512);
}

TEST(MapWindows, SwitchingToBytesKeepsTheSelectionOnTheSameByte)
{
    TMapRig r;
    r.Start();
    TMapForm& pgm = r.Map(TMapKind::Program);
    pgm.Selected = 5;
    pgm.Bit8Item->trigger();
    EXPECT_EQ(pgm.CellCount, 8192);
    EXPECT_EQ(pgm.Selected, 10);
    EXPECT_TRUE(pgm.Bit8Item->isChecked());
    EXPECT_FALSE(pgm.Bit16Item->isChecked());
    pgm.Selected = 11;
    pgm.Bit16Item->trigger();
    EXPECT_EQ(pgm.Selected, 5);
}

TEST(MapWindows, TheLastStoreIsRedThenBlueAndAnEditIsReadByTheNextInstruction)
{
    TMapRig r;
    r.Start();
    TMapForm& map = r.Map(TMapKind::SRAM);
    const std::int32_t cell = 0x70 - 0x60;
    r.Debug.TraceInto(); // r16 := 5
    EXPECT_EQ(map.CellColour(cell), Black);
    r.Debug.TraceInto(); // Cell := r16
    EXPECT_EQ(map.CellColour(cell), Red);
    EXPECT_EQ(map.CellValue(cell), 5u);
    r.Debug.TraceInto(); // r16 := 6
    EXPECT_EQ(map.CellColour(cell), Blue);

    // -1 is written as 255; 256 is refused and writes nothing.
    map.Selected = cell;
    r.Answer("256");
    r.C.UI.Boxes.clear();
    map.Edit();
    EXPECT_EQ(r.C.Model.SRAM.Data[0x70], 5);
    EXPECT_EQ(r.C.UI.Boxes.size(), 1u);
    r.ValueEditor.Signed = true;
    r.Answer("-1");
    map.Edit();
    EXPECT_EQ(r.C.Model.SRAM.Data[0x70], 255);
    r.Debug.TraceInto(); // r17 := Cell
    EXPECT_EQ(r.C.Model.SRAM.Data[17], 255);

    r.Debug.ResetDebug();
    EXPECT_EQ(map.CellColour(cell), Black);
}

TEST(MapWindows, AWordEditWritesTheLowByteFirst)
{
    TMapRig r;
    r.Start();
    TMapForm& eeprom = r.Map(TMapKind::EEPROM);
    eeprom.SetCellSize(2);
    eeprom.Selected = 3;
    r.Answer("1234");
    eeprom.Edit();
    EXPECT_EQ(r.C.Model.EEPROM.Data[6], 0x34);
    EXPECT_EQ(r.C.Model.EEPROM.Data[7], 0x12);
}

TEST(MapWindows, KeysMoveTheSelectionAndScrollToIt)
{
    TMapRig r;
    r.Start();
    TMapForm& map = r.Map(TMapKind::SRAM);
    map.ShowForm();
    map.resize(map.width(), 4 * map.CharHeight);
    QTRY_COMPARE_WITH_TIMEOUT(map.VisibleLines, 4, 10000);
    map.KeyDown(Qt::Key_Left);
    EXPECT_EQ(map.Selected, 0);
    map.KeyDown(Qt::Key_Down);
    EXPECT_EQ(map.Selected, 16);
    map.KeyDown(Qt::Key_PageDown); // three lines
    EXPECT_EQ(map.Selected, 64);
    EXPECT_EQ(map.TopLine, 1);
    EXPECT_EQ(map.VScrollBar->value(), 1);
    for (int i = 0; i < 100; ++i)
        map.KeyDown(Qt::Key_PageDown);
    EXPECT_EQ(map.Selected, 511);
    EXPECT_EQ(map.TopLine, 28);
    EXPECT_EQ(map.VScrollBar->maximum(), 28);
    map.KeyDown(Qt::Key_Right);
    EXPECT_EQ(map.Selected, 511);
    EXPECT_TRUE(KeepPicture(map, "SRAMMapWindow.png"));
}

TEST(MapWindows, TheHeightSnapsToWholeLinesAndNoMoreThanTheMemoryHas)
{
    TMapRig r;
    r.Start();
    TMapForm& io = r.Map(TMapKind::IORegisters);
    io.ShowForm();
    io.resize(io.width(), 2 * io.CharHeight + 3);
    QTRY_COMPARE_WITH_TIMEOUT(io.height(), 3 * io.CharHeight, 10000);
    // 64 registers are four lines in hexadecimal.
    io.resize(io.width(), 20 * io.CharHeight);
    QTRY_COMPARE_WITH_TIMEOUT(io.height(), 4 * io.CharHeight, 10000);
    EXPECT_EQ(io.VScrollBar->maximum(), 0);
}

TEST(MapWindows, AChipChangePullsTheSelectionIntoTheNewMemory)
{
    TMapRig r;
    r.Start();
    TMapForm& sram = r.Map(TMapKind::SRAM);
    TMapForm& eeprom = r.Map(TMapKind::EEPROM);
    sram.Selected = 511;
    sram.TopLine = 31;
    eeprom.Selected = 500;
    EXPECT_TRUE(sram.Available);
    // A chip without SRAM and with 64 bytes of EEPROM.
    ASSERT_TRUE(r.C.Load("AT90S1200"));
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\n");
    r.Debug.Start();
    EXPECT_FALSE(sram.Available);
    EXPECT_FALSE(sram.isVisible());
    EXPECT_FALSE(sram.Showed());
    EXPECT_EQ(sram.Selected, 0);
    EXPECT_EQ(sram.TopLine, 0);
    EXPECT_EQ(eeprom.CellCount, 64);
    EXPECT_EQ(eeprom.Selected, 63);
    r.Answer("7");
    eeprom.Edit();
    EXPECT_EQ(r.C.Model.EEPROM.Data[63], 7);
    EXPECT_EQ(r.C.Model.EEPROM.Data.size(), 64u);
}

} // namespace
