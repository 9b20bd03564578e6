// The working registers window over a debugger of a compiled project: its
// rows and names, the highlights of the last writes, edits that the next
// instruction sees, and the display settings kept by name through the
// layout file.

#include "simulator/qt/_WorkingRegistersForm.h"

#include "WindowsRig.h"

#include <QAction>
#include <QActionGroup>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t Red = 0xFF0000, Blue = 0x0000FF, Black = 0;

std::vector<std::string> Names(const TWTable& t)
{
    std::vector<std::string> names;
    for (int i = 0; i < t.Count(); ++i)
        names.push_back(t.GetTrimmedName(i));
    return names;
}

// Writes r17, then SRAM, then adds r17 to r16.
constexpr const char* Program = R"(
V 2 2 "Start"
F "5 -> r17"
F "r17 -> Cell"
F "r17 -> r16"
F "NOP"
)";

struct TRegistersRig : TWindowsRig {
    TWorkingRegistersForm& Form() { return Forms->Form<TWorkingRegistersForm>("WorkingRegistersForm"); }
    TWTable& Registers() { return *Form().RegistersTable; }
    TWTable& Variables() { return *Form().VariablesTable; }
    int Variable(const std::string& name)
    {
        const auto names = Names(Variables());
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
};

TEST(WorkingRegistersWindow, ANewProjectShowsTheRegistersInTwoColumnsAndThePairsBelow)
{
    TRegistersRig r;
    r.Compile(Program, "0: Cell");
    r.Debug.Start();
    ASSERT_TRUE(r.Form().isVisible());
    ASSERT_EQ(r.Registers().Count(), 32);
    EXPECT_EQ(r.Registers().Columns, 2);
    EXPECT_EQ(r.Registers().RowsPerColumn, 16);
    const auto names = Names(r.Registers());
    EXPECT_EQ(names[0], "r0");
    EXPECT_EQ(names[23], "r23");
    // The chip's one-byte names of the pairs' halves name their rows.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 24, names.end()),
        (std::vector<std::string>{"WL", "WH", "XL", "XH", "YL", "YH", "ZL", "ZH"}));
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(r.Registers().GetBase(n), 3) << n;
    EXPECT_EQ(Names(r.Variables()), (std::vector<std::string>{"W", "X", "Y", "Z"}));
    for (int i = 0; i < r.Variables().Count(); ++i) {
        EXPECT_EQ(r.Variables().Row(i).Size, 2);
        EXPECT_EQ(r.Variables().GetBase(i), 3);
    }
    // Z is r30 (low) and r31 (high).
    r.Debug.Machine.Model.SRAM.Data[30] = 0x34;
    r.Debug.Machine.Model.SRAM.Data[31] = 0x12;
    EXPECT_EQ(r.Variables().GetValue(r.Variable("Z")), 0x1234);
    // Both tables are as wide as the window.
    EXPECT_EQ(r.Registers().Panel->width(), r.Variables().Panel->width());
    EXPECT_EQ(r.Variables().Panel->y(), r.Registers().Bottom() + 1);
    EXPECT_TRUE(KeepPicture(r.Form(), "WorkingRegistersWindow.png"));
}

TEST(WorkingRegistersWindow, TheProgramsNamesNameTheRowsAndAddVariables)
{
    TRegistersRig r;
    r.Compile(Program, "0: Cell\n1: Counter|16\n1: Wide|2|DWord");
    r.Debug.Start();
    const auto names = Names(r.Registers());
    EXPECT_EQ(names[16], "Counter");
    EXPECT_EQ(names[17], "r17");
    const int wide = r.Variable("Wide");
    ASSERT_GE(wide, 0);
    EXPECT_EQ(r.Variables().Row(wide).Size, 4);
    EXPECT_EQ(r.Variables().Row(wide).Range, 0xFFFFFFFF);
    EXPECT_EQ(r.Variables().Row(wide).Address, 2);
}

TEST(WorkingRegistersWindow, TheLastWrittenRegisterIsRedThenBlue)
{
    TRegistersRig r;
    r.Compile(Program, "0: Cell");
    r.Debug.Start();
    EXPECT_EQ(r.Registers().RowColour(17), Black);
    r.Debug.TraceInto(); // r17 := 5
    EXPECT_EQ(r.Registers().RowColour(17), Red);
    r.Debug.TraceInto(); // SRAM := r17
    EXPECT_EQ(r.Registers().RowColour(17), Blue);
    // A write into r30 marks both its row and the Z pair.
    r.Debug.Machine.Model.SRAM.LastAccess = 30;
    r.Form().AfterStep();
    EXPECT_EQ(r.Registers().RowColour(30), Red);
    EXPECT_EQ(r.Variables().RowColour(r.Variable("Z")), Red);
    r.Debug.ResetDebug();
    EXPECT_EQ(r.Registers().RowColour(30), Black);
    EXPECT_EQ(r.Variables().RowColour(r.Variable("Z")), Black);
}

TEST(WorkingRegistersWindow, AnEditedRegisterIsWhatTheNextInstructionReads)
{
    TRegistersRig r;
    r.Compile(Program, "0: Cell");
    r.Debug.Start();
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    // r17 becomes 0x42 through the editor; the move into r16 takes it.
    r.ValueEditor.ShowModal = [](TIntegerEditor& e) {
        e.Working = 0x42;
        e.Entered = true;
    };
    r.Registers().Selected = 17;
    r.Registers().Edit();
    EXPECT_EQ(r.Debug.Machine.Model.SRAM.Data[17], 0x42);
    r.Debug.TraceInto();
    EXPECT_EQ(r.Debug.Machine.Model.SRAM.Data[16], 0x42);
}

TEST(WorkingRegistersWindow, TheRadixItemSetsEveryRow)
{
    TRegistersRig r;
    r.Compile(Program, "0: Cell");
    r.Debug.Start();
    r.Form().RadixItems->actions().at(0)->trigger(); // Binary
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(r.Registers().GetBase(n), 0) << n;
    for (int i = 0; i < r.Variables().Count(); ++i)
        EXPECT_EQ(r.Variables().GetBase(i), 0) << i;
    r.Debug.Machine.Model.SRAM.Data[0] = 5;
    EXPECT_NE(r.Registers().CellText(0).find("00000101"), std::string::npos) << r.Registers().CellText(0);
}

TEST(WorkingRegistersWindow, AVariablesDisplayFollowsItsNameThroughTheLayoutFile)
{
    std::vector<std::string> lines;
    {
        TRegistersRig r;
        r.Compile(Program, "0: Cell\n1: Alpha|2|Word\n1: Count|4|Word");
        r.Debug.Start();
        r.Variables().SetBase(r.Variable("Count"), 0);
        r.Variables().SetSigned(r.Variable("Count"), true);
        r.Registers().SetBase(5, 2);
        r.Debug.Finish();
        r.Layouts.SaveLayout(lines);
    }
    TRegistersRig r;
    TLineReader in(lines);
    r.Layouts.LoadLayout(in);
    // Another position, another letter case: the same variable.
    r.Compile(Program, "0: Cell\n1: COUNT|6|Word\n1: Beta|2|Word\n1: Alpha|8|Word");
    r.Debug.Start();
    const int count = r.Variable("COUNT");
    ASSERT_GE(count, 0);
    EXPECT_EQ(r.Variables().GetBase(count), 0);
    EXPECT_TRUE(r.Variables().GetSigned(count));
    EXPECT_EQ(r.Variables().GetBase(r.Variable("Beta")), 3);
    EXPECT_FALSE(r.Variables().GetSigned(r.Variable("Alpha")));
    EXPECT_EQ(r.Registers().GetBase(5), 2);
    EXPECT_EQ(r.Registers().GetBase(6), 3);
    // Written again, the file is the same.
    r.Debug.Finish();
    std::vector<std::string> again;
    r.Layouts.SaveLayout(again);
    // Only the variable list differs: Beta is new.
    EXPECT_NE(std::find(again.begin(), again.end(), "Beta"), again.end());

    // A new project starts from hexadecimal rows and no kept variables.
    r.Layouts.NewProject();
    r.Compile(Program, "0: Cell\n1: COUNT|6|Word");
    r.Debug.Start();
    EXPECT_EQ(r.Registers().GetBase(5), 3);
    EXPECT_EQ(r.Variables().GetBase(r.Variable("COUNT")), 3);
}

} // namespace
