// The processor window and the interrupt flags window over a debugger of a
// compiled project: what they show after steps, what their edits write,
// and their set-up for each chip.

#include "platform/CodePage.h"
#include "simulator/qt/SimulatorForms.h"

#include "simulator/qt/_AllInterruptsForm.h"
#include "simulator/qt/_ProcessorForm.h"
#include "simulator/qt/_WTable.h"
#include "WindowsRig.h"

#include <QCheckBox>
#include <QFrame>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stores into the stack pointer, then an instruction that does not.
constexpr const char* StackProgram = R"(
V 2 2 "Start"
F "80 -> r16"
F "r16 -> SP"
F "NOP"
F "NOP"
)";

TEST(ProcessorWindow, ShowsTheCountersAndHighlightsAStoreIntoTheStackPointer)
{
    TWindowsRig r;
    ASSERT_TRUE(r.C.Loaded());
    r.Compile(StackProgram);
    r.Debug.Start();
    TProcessorForm& form = r.Forms->Form<TProcessorForm>("ProcessorForm");
    // The processor window opens with the first debugging run.
    ASSERT_TRUE(form.isVisible());
    std::vector<std::string> names;
    for (int i = 0; i < r.Table().Count(); ++i)
        names.push_back(r.Table().GetTrimmedName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Program counter", "Stack pointer", "Stack limit", "Clock frequency"}));
    const int pc = r.RowNamed("Program counter"), sp = r.RowNamed("Stack pointer");
    EXPECT_EQ(r.Table().GetValue(pc), 0);

    r.Debug.TraceInto(); // LDI
    EXPECT_EQ(r.Table().GetValue(pc), 1);
    EXPECT_NE(r.Table().RowColour(sp), 0xFF0000u);
    r.Debug.TraceInto(); // OUT SP
    EXPECT_EQ(r.Table().GetValue(sp) & 0xFF, 0x50);
    EXPECT_EQ(r.Table().RowColour(sp), 0xFF0000u);
    r.Debug.TraceInto(); // NOP
    EXPECT_EQ(r.Table().RowColour(sp), 0x0000FFu);
    EXPECT_TRUE(KeepPicture(form, "ProcessorWindow.png"));

    // Reset: no highlight, the counter at 0.
    r.Debug.ResetDebug();
    EXPECT_EQ(r.Table().GetValue(pc), 0);
    EXPECT_EQ(r.Table().RowColour(sp), 0x000000u);
}

TEST(ProcessorWindow, StatusBoxesShowAndWriteTheirBitOnly)
{
    TWindowsRig r;
    r.Compile(StackProgram);
    r.Debug.Start();
    TProcessorForm& form = r.Forms->Form<TProcessorForm>("ProcessorForm");
    r.Debug.Machine.CPU.SetSREG(0x81);
    r.Debug.Refresh();
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(form.SREGCheckBoxes[static_cast<std::size_t>(bit)]->isChecked(), bit == 0 || bit == 7) << bit;
    QTest::mouseClick(form.SREGCheckBoxes[1], Qt::LeftButton); // Z
    EXPECT_EQ(r.Debug.Machine.CPU.GetSREG(), 0x83);
    QTest::mouseClick(form.SREGCheckBoxes[7], Qt::LeftButton); // I
    EXPECT_EQ(r.Debug.Machine.CPU.GetSREG(), 0x03);
    // While a run goes on, the window is disabled.
    r.Debug.EnableWindows(false);
    EXPECT_FALSE(form.SREGCheckBoxes[0]->isEnabled());
    EXPECT_EQ(r.Table().RowColour(0), 0xC0C0C0u);
    r.Debug.EnableWindows(true);
    EXPECT_TRUE(form.SREGCheckBoxes[0]->isEnabled());
}

TEST(ProcessorWindow, TheClockFrequencyEditRefusesZero)
{
    TWindowsRig r;
    r.Compile(StackProgram);
    r.Debug.Start();
    const int row = r.RowNamed("Clock frequency");
    ASSERT_GE(row, 0);
    EXPECT_EQ(r.Table().GetValue(row), 4000000);
    r.C.UI.Boxes.clear();
    r.Table().SetValue(row, 0);
    EXPECT_EQ(r.C.Processor.ClockFrequency, 4000000);
    ASSERT_EQ(r.C.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.C.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(r.C.UI.Boxes[0].Text, "The clock frequency must be above 0 Hz");
    // In Russian, the message table's Russian text.
    r.C.AVRMessages.SetLanguage('R');
    r.Table().SetValue(row, -1);
    ASSERT_EQ(r.C.UI.Boxes.size(), 2u);
    EXPECT_EQ(Cp1251ToUtf8(r.C.UI.Boxes[1].Text), "Тактовая частота должна быть больше 0 Гц");
    r.C.AVRMessages.SetLanguage('E');
    r.Table().SetValue(row, 8000000);
    EXPECT_EQ(r.C.Processor.ClockFrequency, 8000000);
    // The stack limit row writes the processor facts' limit.
    r.Table().SetValue(r.RowNamed("Stack limit"), 0x70);
    EXPECT_EQ(r.C.Processor.StackLimit, 0x70);
}

struct TRowsCase {
    const char* Name;
    const char* Chip;
    bool Monitor;
    std::vector<std::string> Rows;
    std::int64_t StackRange;
};

class ProcessorWindowRows : public ::testing::TestWithParam<TRowsCase> {};

TEST_P(ProcessorWindowRows, FollowTheChip)
{
    const TRowsCase& c = GetParam();
    TWindowsRig r(c.Chip);
    ASSERT_TRUE(r.C.Loaded());
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\n");
    r.C.Model.MonitorMode = c.Monitor;
    r.Debug.Machine.SetupForChip();
    r.Forms->Form<TProcessorForm>("ProcessorForm").SetupForChip();
    std::vector<std::string> names;
    for (int i = 0; i < r.Table().Count(); ++i)
        names.push_back(r.Table().GetTrimmedName(i));
    EXPECT_EQ(names, c.Rows);
    EXPECT_EQ(r.Table().Row(r.RowNamed("Stack pointer")).Range, c.StackRange);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessorWindowRows,
    ::testing::Values(
        TRowsCase{"DataSpaceStack", "ATmega163", false,
            {"Program counter", "Stack pointer", "Stack limit", "Clock frequency"}, 0x460},
        // With the monitor linked in there is no program counter row.
        TRowsCase{"Monitor", "ATmega163", true, {"Stack pointer", "Stack limit", "Clock frequency"}, 0x460},
        // No SPL: the hardware stack's fill level, 0 to 3, and no limit.
        TRowsCase{"HardwareStack", "AT90S1200", false, {"Program counter", "Stack pointer", "Clock frequency"}, 3}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(InterruptFlagsWindow, HasARowPerInterruptAndEditsTheBits)
{
    TWindowsRig r;
    r.Compile(StackProgram);
    r.Layouts[16].Showed = true;
    r.Debug.Start();
    TAllInterruptsForm& form = r.Forms->Form<TAllInterruptsForm>("AllInterruptsForm");
    ASSERT_TRUE(form.isVisible());
    const std::int32_t count = r.Debug.Machine.Interrupts.Count();
    ASSERT_GT(count, 2);
    ASSERT_EQ(form.FlagBoxes.size(), static_cast<std::size_t>(count - 1));
    EXPECT_EQ(form.FlagBoxes[0]->text().toStdString(), r.C.Model.Interrupts[1].Name);
    EXPECT_EQ(form.FlagBoxes[1]->y(), 16 * 2 + 32);
    EXPECT_EQ(form.Panel->contentsRect().height(), (count + 3) * 16);

    // Ticked boxes write the enable and flag bits of their interrupt.
    QTest::mouseClick(form.EnableBoxes[0], Qt::LeftButton);
    EXPECT_TRUE(r.Debug.Machine.Interrupts.Enabled(1));
    EXPECT_FALSE(r.Debug.Machine.Interrupts.Flag(1));
    QTest::mouseClick(form.FlagBoxes[0], Qt::LeftButton, {}, QPoint(6, 8)); // on its box
    EXPECT_TRUE(r.Debug.Machine.Interrupts.Flag(1));
    QTest::mouseClick(form.ICheckBox, Qt::LeftButton);
    EXPECT_TRUE(r.Debug.Machine.Interrupts.InterruptsEnabled());
    // The program's changes show at the next refresh.
    r.Debug.Machine.Interrupts.SetEnabled(1, false);
    r.Debug.Refresh();
    EXPECT_FALSE(form.EnableBoxes[0]->isChecked());
    EXPECT_TRUE(form.FlagBoxes[0]->isChecked());
    EXPECT_TRUE(KeepPicture(form, "InterruptFlagsWindow.png"));

    // Enabled, flagged and I set by the boxes: the next step enters the
    // interrupt, whose flag is cleared on entry, and I is 0. (The program
    // sets the stack pointer first.) The timer 0 overflow, whose flag only
    // its model's overflow sets: the external interrupt model keeps INT0's
    // flag to the pin's level.
    const auto interrupts = static_cast<std::size_t>(r.C.Model.Interrupts.GetCount());
    std::size_t t0 = 0;
    while (t0 + 1 < interrupts && r.C.Model.Interrupts[static_cast<std::int32_t>(t0 + 1)].Name.find("TIMER0") == std::string::npos)
        ++t0;
    ASSERT_LT(t0 + 1, interrupts);
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    ASSERT_EQ(r.Debug.Machine.CPU.PC, 2u);
    QTest::mouseClick(form.EnableBoxes[t0], Qt::LeftButton);
    QTest::mouseClick(form.FlagBoxes[t0], Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_TRUE(form.ICheckBox->isChecked());
    r.Debug.TraceInto();
    EXPECT_EQ(r.Debug.Machine.CPU.PC, r.C.Model.Interrupts[static_cast<std::int32_t>(t0 + 1)].Vector);
    EXPECT_FALSE(form.FlagBoxes[t0]->isChecked());
    EXPECT_FALSE(form.ICheckBox->isChecked());

    // Closed at the end of debugging while open: open next time.
    r.Debug.Finish();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(r.Layouts[16].Showed);
}

TEST(InterruptFlagsWindow, RowsAreBuiltAnewForAnotherChip)
{
    TWindowsRig r("ATmega163");
    r.Compile(StackProgram);
    r.Debug.Start();
    const std::size_t big = r.Forms->Form<TAllInterruptsForm>("AllInterruptsForm").FlagBoxes.size();
    ASSERT_TRUE(r.C.Load("AT90S2313"));
    r.Compile(StackProgram);
    r.Debug.Start();
    const std::size_t small = r.Forms->Form<TAllInterruptsForm>("AllInterruptsForm").FlagBoxes.size();
    EXPECT_EQ(small, static_cast<std::size_t>(r.Debug.Machine.Interrupts.Count() - 1));
    EXPECT_LT(small, big);
    EXPECT_EQ(r.Forms->Form<TAllInterruptsForm>("AllInterruptsForm").findChildren<QCheckBox*>().size(), 2 * small + 1);
}

} // namespace
