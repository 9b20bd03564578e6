// The SPI window and the stopwatches window over a debugger with the
// chip's peripheral models: what they show, what their controls write,
// the stop of a run at a stopwatch's limit, and the stopwatches' settings
// in the layout file.

#include "simulator/qt/SimulatorForms.h"

#include "shell/_IntegerEditorForm.h"
#include "simulator/_ChipModels.h"
#include "simulator/_Stopwatches.h"
#include "simulator/qt/_ProcessTimeForm.h"
#include "simulator/qt/_SPIForm.h"
#include "simulator/qt/_WTable.h"
#include "WindowsRig.h"
#include "support/AllModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Data-space addresses and bits of the ATmega163.
constexpr std::uint32_t SPCR = 0x2D, SPSR = 0x2E;
// These are masks, not bit numbers, so they can be ORed into a register: SPE | MSTR | CPOL | SPR0
// is 64 + 16 + 8 + 1 = 0x59.
constexpr std::uint8_t SPR0 = 1, CPOL = 8, MSTR = 16, DORD = 32, SPE = 64;

// A loop without an end that touches only r16. A run of it stops only from outside, here at a
// stopwatch's limit, and it leaves alone the SPI registers that a test has set.
constexpr const char* Forever = R"(
V 2 2 "Start"
F "r16 ++"
J to="Start"
)";

// The order of the members matters: Debug, Layouts and ValueEditor are built on parts of C, and
// Forms is built in the constructor body once the others exist. Destruction goes the other way, so
// the windows go before the debugger and the models they use.
struct TModelsRig : TQtApp {
    explicit TModelsRig(const char* chip = "ATmega163") : C(chip)
    {
        Debug.SetModels(Models, &C.Periphery, &C.Chip);
        // The forms get the same Models object as the debugger, so a test can read through
        // Models.Get what a window's control has changed.
        Forms = std::make_unique<TSimulatorForms>(Debug, Layouts, ValueEditor, C.UI, nullptr, &Models);
        // A fixed screen size keeps the placing of windows independent of the display the tests
        // run on. The cast skips a view that is null or not a TBaseForm.
        for (std::size_t i = 0; i < DebugWindows().size(); ++i)
            if (auto* form = dynamic_cast<TBaseForm*>(Debug.View(static_cast<TDebugWindow>(i))))
                form->ScreenSize = [] { return TWindowBounds{0, 0, 1280, 1024}; };
    }
    // A failed ASSERT leaves only this function, not the test that called it: the debugger is then
    // not started, but the test's next lines still run.
    void Start()
    {
        C.SetProject(Forever, "");
        ASSERT_EQ(C.Run(), "");
        Debug.Start();
    }
    // Gives a reference straight into the simulated memory, so a write here passes by the windows;
    // they show it after the next step. An address outside the data space throws.
    std::uint8_t& Data(std::uint32_t a) { return C.Model.SRAM.Data.at(a); }

    TCompilerRig C;
    TRecordingController Controller;
    TDebug Debug{C.Model, C.Processor, C.UI, C.AVRMessages, Controller};
    TWindowLayouts Layouts{C.Processor};
    TChipModels Models;
    TIntegerEditor ValueEditor{C.XStr, C.UI, C.Messages};
    std::unique_ptr<TSimulatorForms> Forms;
};

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// The test goes both ways: first the registers are written and a step brings the controls up to
// date, then the controls are used and the registers are read back.
TEST(SPIWindow, ShowsTheRegistersAndWritesThemFromItsControls)
{
    TModelsRig r;
    ASSERT_TRUE(r.C.Loaded());
    r.Start();
    TSPIForm& form = r.Forms->Form<TSPIForm>("SPIForm");
    EXPECT_EQ(form.objectName(), "SPIForm");
    EXPECT_EQ(form.windowTitle(), "SPI");
    ASSERT_TRUE(form.Available);
    form.ShowWindow();
    ASSERT_TRUE(form.isVisible());
    std::vector<std::string> names;
    for (int i = 0; i < form.Table->Count(); ++i)
        names.push_back(form.Table->GetTrimmedName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Prescaler", "Current bit", "Data Register"}));
    EXPECT_TRUE(form.SPI2XCheckBox->isVisibleTo(&form));

    // SS an input held high: a master.
    const TSPIModel& spi = r.Models.Get<TSPIModel>();
    // An AVR SPI master whose SS pin is an input drops back to slave when that pin goes low, so
    // the level has to be high before MSTR is set and the step runs.
    r.Models.Get<TPinModel>().SetPinLevel(spi.SSPin, true);
    r.Data(SPCR) = SPE | MSTR | CPOL | SPR0;
    r.Debug.TraceInto();
    EXPECT_TRUE(form.SPECheckBox->isChecked());
    EXPECT_TRUE(form.CPOLCheckBox->isChecked());
    EXPECT_FALSE(form.CPHACheckBox->isChecked());
    EXPECT_TRUE(form.MasterRadioButton->isChecked());
    EXPECT_TRUE(form.DORD0RadioButton->isChecked());
    // The index is the value of SPCR's two low bits. Only SPR0 was set, so it is 1, which is CK/16
    // in the list below.
    EXPECT_EQ(form.SPRComboBox->currentIndex(), 1);
    EXPECT_EQ(Items(*form.SPRComboBox), (QStringList{"CK/4", "CK/16", "CK/64", "CK/128"}));
    // After a step SCK idles at CPOL in master mode.
    EXPECT_TRUE(form.SCKCheckBox->isChecked());
    EXPECT_TRUE(KeepPicture(form, "SPIWindow.png"));

    // SPI2X doubles the clock, so each divisor in the list is halved, CK/128 becoming CK/64. The
    // list is read again because its texts change, not the chosen index.
    form.SPI2XCheckBox->click();
    EXPECT_EQ(r.Data(SPSR) & 1, 1);
    EXPECT_EQ(Items(*form.SPRComboBox), (QStringList{"CK/2", "CK/8", "CK/32", "CK/64"}));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself. Index 3 must set both rate bits.
    emit form.SPRComboBox->activated(3);
    EXPECT_EQ(r.Data(SPCR) & 3, 3);
    form.DORD1RadioButton->click();
    EXPECT_EQ(r.Data(SPCR) & DORD, DORD);
    form.SlaveRadioButton->click();
    EXPECT_EQ(r.Data(SPCR) & MSTR, 0);
    form.CPOLCheckBox->click();
    EXPECT_EQ(r.Data(SPCR) & CPOL, 0);
    form.SPECheckBox->click();
    EXPECT_EQ(r.Data(SPCR) & SPE, 0);

    // SS is an input: its box sets the pin's level.
    ASSERT_TRUE(form.SSCheckBox->isEnabled());
    // The level is read first and compared inverted, so the check holds whatever level the steps
    // above left on the pin.
    const bool ss = r.Models.Get<TPinModel>().GetPin(spi.SSPin);
    form.SSCheckBox->click();
    EXPECT_EQ(r.Models.Get<TPinModel>().GetPin(spi.SSPin), !ss);

    // The data register row shows and edits what the program reads.
    const int data = 2;
    r.Models.Get<TSPIModel>().SetDataRegister(0x5C);
    // No refresh comes between the model's change and this read: the row fetches its value when
    // asked.
    EXPECT_EQ(form.Table->GetValue(data), 0x5C);
    form.Table->SetValue(data, 0x21);
    EXPECT_EQ(r.Models.Get<TSPIModel>().DataRegister(), 0x21);
    EXPECT_EQ(r.Data(0x2F), 0x21);

    r.Debug.EnableWindows(false);
    EXPECT_FALSE(form.SPECheckBox->isEnabled());
    EXPECT_FALSE(form.Table->Enabled);
}

TEST(SPIWindow, IsNotAvailableOnAChipWithoutSPI)
{
    TModelsRig r("AT90S2313");
    ASSERT_TRUE(r.C.Loaded());
    // The window is marked as showed beforehand, so the start of debugging has to take the mark
    // back and not merely leave a closed window closed.
    r.Forms->Form<TSPIForm>("SPIForm").SetShowed(true);
    r.Start();
    EXPECT_FALSE(r.Forms->Form<TSPIForm>("SPIForm").Available);
    EXPECT_FALSE(r.Forms->Form<TSPIForm>("SPIForm").Showed());
    EXPECT_FALSE(r.Forms->Form<TSPIForm>("SPIForm").isVisible());
}

TEST(ProcessTimeWindow, StopsTheRunAtTheLimitAndComesToTheFrontOnItsTab)
{
    TModelsRig r;
    ASSERT_TRUE(r.C.Loaded());
    TProcessTimeForm& form = r.Forms->Form<TProcessTimeForm>("ProcessTimeForm");
    EXPECT_EQ(form.objectName(), "ProcessTimeForm");
    EXPECT_EQ(form.windowTitle(), "Time");
    r.Start();
    EXPECT_FALSE(form.isVisible());
    // Stopwatch 2 stops at 1000; the tab change keeps each one's settings.
    form.TabControl->setCurrentIndex(1);
    form.StopEnableCheckBox->click();
    // A spin box signals only a change, and a stopwatch's limit is 1000 to begin with. Going
    // through 1500 makes the second call a real change that has to reach the model.
    form.SpinEdit->setValue(1500);
    form.SpinEdit->setValue(1000);
    form.TabControl->setCurrentIndex(3);
    EXPECT_FALSE(form.StopEnableCheckBox->isChecked());
    EXPECT_EQ(form.SpinEdit->value(), 1000);
    form.SpinEdit->setValue(3000);
    // Leaves the tab on stopwatch 1, so that finding tab 1 in front after the run proves that the
    // stop has switched it.
    form.TabControl->setCurrentIndex(0);
    const TStopwatches& w = r.Models.Get<TStopwatches>();
    EXPECT_TRUE(w.Stopwatches[1].StopEnable);
    EXPECT_EQ(w.Stopwatches[1].Limit, 1000);
    EXPECT_EQ(w.Stopwatches[3].Limit, 3000);
    EXPECT_FALSE(w.Stopwatches[0].StopEnable);

    r.Debug.Run();
    // The batches are run by hand, and at most 100 of them, so a limit that failed to stop the
    // endless program would fail the test and not hang it.
    for (int i = 0; i < 100 && r.Debug.Running(); ++i)
        r.Debug.RunBatch();
    ASSERT_FALSE(r.Debug.Running());
    const std::int64_t count = w.Stopwatches[1].Count;
    EXPECT_EQ(count, r.Debug.Machine.CPU.CycleCounter);
    EXPECT_GE(count, 1000);
    EXPECT_LT(count, 1004); // stopped after the instruction that reached it
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.TabControl->currentIndex(), 1);
    EXPECT_TRUE(form.StopLabel->isVisibleTo(&form));
    EXPECT_EQ(form.CyclesLabel->text(), QString::number(count));
    EXPECT_EQ(form.TimeLabel->text().toStdString(), TStopwatches::FormatTime(count, 4000000));
    EXPECT_TRUE(KeepPicture(form, "ProcessTimeWindow.png"));

    // "STOP" is shown once; the count survives until a Clear.
    r.Debug.Refresh();
    EXPECT_FALSE(form.StopLabel->isVisibleTo(&form));
    // The stop has left stopwatch 2's tab in front, and Clear works on that one only: stopwatch 1
    // keeps the full count.
    form.ClearButton->click();
    EXPECT_EQ(w.Stopwatches[1].Count, 0);
    EXPECT_EQ(form.CyclesLabel->text(), "0");
    EXPECT_EQ(w.Stopwatches[0].Count, count);

    r.Debug.EnableWindows(false);
    EXPECT_FALSE(form.ClearButton->isEnabled());
    EXPECT_FALSE(form.SpinEdit->isEnabled());
}

TEST(ProcessTimeWindow, AClearAfterStopComesWithTheFirstStepAfterTheRefresh)
{
    TModelsRig r;
    ASSERT_TRUE(r.C.Loaded());
    r.Start();
    TStopwatches& w = r.Models.Get<TStopwatches>();
    w.Stopwatches[0].StopEnable = true;
    w.Stopwatches[0].ClearAfterStop = true;
    w.Stopwatches[0].Limit = 100;
    r.Debug.Run();
    for (int i = 0; i < 100 && r.Debug.Running(); ++i)
        r.Debug.RunBatch();
    ASSERT_FALSE(r.Debug.Running());
    EXPECT_GE(w.Stopwatches[0].Count, 100);
    // The stop leaves the count as it is, so that it can still be read, and only notes that a
    // clear is due.
    EXPECT_TRUE(w.Stopwatches[0].PendingClear);
    // Closed after the stop brought it up: the step still clears.
    r.Forms->Form<TProcessTimeForm>("ProcessTimeForm").CloseForm();
    r.Debug.TraceInto();
    EXPECT_FALSE(w.Stopwatches[0].PendingClear);
    // The clearing step's own cycles count. If the run stopped at cycle 100 and the step takes 2,
    // the CPU counter is 102 and the stopwatch shows 2.
    EXPECT_EQ(w.Stopwatches[0].Count, r.Debug.Machine.CPU.CycleCounter - 100);
    EXPECT_FALSE(r.Forms->Form<TProcessTimeForm>("ProcessTimeForm").isVisible());
}

TEST(ProcessTimeWindow, KeepsTheSettingsInTheLayoutBlock)
{
    TModelsRig r;
    TProcessTimeForm& form = r.Forms->Form<TProcessTimeForm>("ProcessTimeForm");
    form.TabControl->setCurrentIndex(2);
    form.ClearAfterStopCheckBox->click();
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    const auto name = std::find(lines.begin(), lines.end(), "ProcessTimeForm:");
    ASSERT_NE(name, lines.end());
    // After the name, Left to the window state (6 lines), then three lines
    // per stopwatch.
    const std::vector<std::string> own(name + 7, name + 19);
    // Each group of three is StopEnable, Limit, ClearAfterStop. The click on tab 2 shows up as the
    // ninth line, 2 * 3 + 2 = 8 counted from 0. The edits below use the same offsets.
    EXPECT_EQ(own, (std::vector<std::string>{"False", "1000", "False", "False", "1000", "False", "False", "1000",
                       "True", "False", "1000", "False"}));

    *(name + 7 + 3 * 3 + 1) = "2500";
    *(name + 7 + 3 * 1) = "True";
    TLineReader in(lines);
    r.Layouts.LoadLayout(in);
    const TStopwatches& w = r.Models.Get<TStopwatches>();
    EXPECT_EQ(w.Stopwatches[3].Limit, 2500);
    EXPECT_TRUE(w.Stopwatches[1].StopEnable);
    EXPECT_TRUE(w.Stopwatches[2].ClearAfterStop);
    // The limit was loaded into the model while another tab was in front; changing the tab must
    // fetch it into the spin box.
    form.TabControl->setCurrentIndex(3);
    EXPECT_EQ(form.SpinEdit->value(), 2500);
}

} // namespace
