// The timer, EEPROM and watchdog windows over a debugger whose machine has
// the chip's peripheral models: what each shows for a chip, that its rows
// and boxes are the model's registers and bits (an edit is what the next
// instruction's cycles see), and that the settings they keep go through the
// layout file. Also the whole layout file, every window's block, read and
// written back byte for byte before and after a debugging run.

#include "WindowsRig.h"

#include "chip/_Periphery.h"
#include "platform/CodePage.h"
#include "simulator/_PinModel.h"
#include "simulator/qt/_AllInterruptsForm.h"
#include "simulator/qt/_EEPROMControlForm.h"
#include "simulator/qt/_TimerForm.h"
#include "simulator/qt/_WatchDogTimerForm.h"
#include "simulator/qt/_WTable.h"
#include "support/AllModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* Nops = R"(
V 2 2 "Start"
F "NOP"
F "NOP"
F "NOP"
F "NOP"
F "NOP"
F "NOP"
)";

struct TPeripheralRig : TWindowsRig {
    explicit TPeripheralRig(const char* chip) : TWindowsRig(chip) {}
    // Compiled and debugging.
    void Start()
    {
        Compile(Nops);
        Debug.Start();
    }
    TTimerForm& Timer(std::size_t n) { return Forms->Form<TTimerForm>("Timer" + std::to_string(n) + "Form"); }
    TEEPROMControlForm& EEPROM() { return Forms->Form<TEEPROMControlForm>("EEPROMControlForm"); }
    TWatchDogTimerForm& Watchdog() { return Forms->Form<TWatchDogTimerForm>("WatchDogTimerForm"); }
    std::uint8_t& Data(std::int32_t address) { return C.Model.SRAM.Data[static_cast<std::size_t>(address)]; }
    // The data-space address of an I/O register.
    std::int32_t Address(const char* name)
    {
        const std::int32_t i = C.Model.IORegisters.Names.IndexOf(name);
        return i < 0 ? -1 : static_cast<std::int32_t>(C.Model.IORegisters.IOBase + C.Model.IORegisters.Names[i].Number);
    }
};

std::vector<std::string> RowNames(const TWTable& t)
{
    std::vector<std::string> names;
    for (int i = 0; i < t.Count(); ++i)
        names.push_back(t.GetTrimmedName(i));
    return names;
}

int Row(const TWTable& t, const std::string& name)
{
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetTrimmedName(i) == name)
            return i;
    return -1;
}

// The controls a timer window shows for the chip, by short names.
std::string Shown(TTimerForm& f)
{
    const std::pair<const char*, QWidget*> controls[] = {{"TICIE", f.TICIECheckBox}, {"OCIEA", f.OCIEACheckBox},
        {"OCIEB", f.OCIEBCheckBox}, {"ICF", f.ICFCheckBox}, {"OCFA", f.OCFACheckBox}, {"OCFB", f.OCFBCheckBox},
        {"ICNC", f.ICNCCheckBox}, {"ICES", f.ICES1RadioButton}, {"CTC", f.CTCCheckBox}, {"PWM", f.PWMComboBox},
        {"COMA", f.COMAComboBox}, {"COMB", f.COMBComboBox}, {"T", f.TCheckBox}, {"ICP", f.ICPCheckBox},
        {"Out", f.OutputGroupBox}, {"OCA", f.OCACheckBox}, {"OCB", f.OCBCheckBox}};
    // Relative to its tab sheet or group: the tab control hides the
    // sheets that are not current.
    std::string s;
    for (auto [name, w] : controls)
        if (w->isVisibleTo(w->parentWidget()))
            s += (s.empty() ? "" : " ") + std::string(name);
    if (f.TabShown(f.ASSRTabSheet))
        s += " ASSR";
    return s;
}

struct TTimerCase {
    const char* Name;
    const char* Chip;
    std::size_t Timer;
    bool Available;
    std::vector<std::string> Rows;
    const char* Shown;
    std::vector<std::string> Clocks; // the first two clock-select captions
};
void PrintTo(const TTimerCase& c, std::ostream* os) { *os << c.Name; }

class TimerWindowSetup : public ::testing::TestWithParam<TTimerCase> {};

TEST_P(TimerWindowSetup, ShowsTheTabsAndRowsOfTheChipsTimer)
{
    const TTimerCase& c = GetParam();
    TPeripheralRig r(c.Chip);
    ASSERT_TRUE(r.C.Loaded());
    r.Start();
    TTimerForm& f = r.Timer(c.Timer);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Timer %1").arg(c.Timer));
    EXPECT_EQ(f.Available, c.Available);
    EXPECT_EQ(RowNames(*f.Table), c.Rows);
    if (!c.Available) {
        // Never shown for a chip without the timer.
        EXPECT_FALSE(f.Showed());
        return;
    }
    EXPECT_EQ(Shown(f), c.Shown);
    ASSERT_GE(f.CSComboBox->count(), 2);
    EXPECT_EQ(f.CSComboBox->itemText(0).toStdString(), c.Clocks[0]);
    EXPECT_EQ(f.CSComboBox->itemText(1).toStdString(), c.Clocks[1]);
    // Each register row is its register's bytes: a 16-bit timer's rows
    // take two bytes and four hexadecimal digits.
    const bool wide = c.Timer == 1;
    for (int i = 1; i < f.Table->Count(); ++i) {
        EXPECT_EQ(f.Table->Row(i).Size, wide ? 2 : 1) << c.Rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.Table->Row(i).Range, wide ? 65535 : 255);
        EXPECT_EQ(f.Table->Row(i).Address,
            r.Address((c.Rows[static_cast<std::size_t>(i)] + (wide ? "L" : "")).c_str()));
    }
    f.ShowForm();
    EXPECT_TRUE(KeepPicture(f, QString::fromLatin1("TimerWindow") + c.Name + ".png"));
}

const TTimerCase TimerCases[] = {
    {"ATmega163Timer0", "ATmega163", 0, true, {"Prescaler", "TCNT0"}, "T", {"Stopped", "CK"}},
    {"ATmega163Timer1", "ATmega163", 1, true, {"Prescaler", "TCNT1", "OCR1A", "OCR1B", "ICR1"},
        "TICIE OCIEA OCIEB ICF OCFA OCFB ICNC ICES CTC PWM COMA COMB T ICP Out OCA OCB", {"Stopped", "CK"}},
    {"ATmega163Timer2", "ATmega163", 2, true, {"Prescaler", "TCNT2", "OCR2"}, "OCIEA OCFA CTC PWM COMA T Out OCA ASSR",
        {"Stopped", "CK"}},
    {"AT90S2313Timer1", "AT90S2313", 1, true, {"Prescaler", "TCNT1", "OCR1A", "ICR1"},
        "TICIE OCIEA ICF OCFA ICNC ICES CTC PWM COMA T ICP Out OCA", {"Stopped", "CK"}},
    {"AT90S2313HasNoTimer2", "AT90S2313", 2, false, {"Prescaler"}, "", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TimerWindowSetup, ::testing::ValuesIn(TimerCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TimerWindow, EditsReachTheTimerAtTheNextInstruction)
{
    TPeripheralRig r("ATmega163");
    r.Start();
    TTimerForm& f = r.Timer(0);
    f.ShowForm();
    const std::int32_t tccr0 = r.Address("TCCR0"), tcnt0 = r.Address("TCNT0"), timsk = r.Address("TIMSK");
    // The clock list writes the clock-select field: CK counts every cycle.
    emit f.CSComboBox->activated(1);
    EXPECT_EQ(r.Data(tccr0) & 7, 1);
    r.Debug.TraceInto(); // NOP, one cycle
    EXPECT_EQ(r.Data(tcnt0), 1);
    const int tcnt = Row(*f.Table, "TCNT0");
    EXPECT_EQ(f.Table->GetValue(tcnt), 1);
    // The counter's row edited: the next cycle counts on from there.
    f.Table->SetValue(tcnt, 200);
    r.Debug.TraceInto();
    EXPECT_EQ(r.Data(tcnt0), 201);
    // The prescaler's row ranges over the divider of the clock shown.
    emit f.CSComboBox->activated(3); // CK / 64
    EXPECT_EQ(f.CSComboBox->currentIndex(), 3);
    EXPECT_EQ(f.Table->Row(f.PrescalerRow).Range, 64);
    // An enable box writes its bit and shows it.
    f.TOIECheckBox->click();
    EXPECT_EQ(r.Data(timsk) & 1, 1);
    EXPECT_TRUE(f.TOIECheckBox->isChecked());
    r.Data(timsk) = 0;
    r.Debug.Refresh();
    EXPECT_FALSE(f.TOIECheckBox->isChecked());
    // While a run goes on, the window is disabled.
    r.Debug.EnableWindows(false);
    EXPECT_FALSE(f.CSComboBox->isEnabled());
    EXPECT_EQ(f.Table->RowColour(0), 0xC0C0C0u);
}

TEST(TimerWindow, TheCompareListsFollowThePWMModeAndTheLinesThePins)
{
    TPeripheralRig r("ATmega163");
    r.Start();
    TTimerForm& f = r.Timer(1);
    f.ShowForm();
    const TCustomTimer& d = r.C.Periphery.Timers[1];
    EXPECT_EQ(f.COMAComboBox->count(), static_cast<int>(d.GetCOMModes(false).size()));
    emit f.PWMComboBox->activated(3); // 10-bit
    EXPECT_EQ(r.C.Model.GetIOBits(d.PWM0, d.PWMBitCount), 3);
    std::vector<std::string> items;
    for (int i = 0; i < f.COMAComboBox->count(); ++i)
        items.push_back(Utf8ToCp1251(f.COMAComboBox->itemText(i).toStdString()));
    EXPECT_EQ(items, d.GetCOMModes(true));
    emit f.COMAComboBox->activated(2);
    EXPECT_EQ(r.C.Model.GetIOBits(d.COMA0, 2), 2);
    EXPECT_EQ(f.COMAComboBox->currentIndex(), 2);
    // The capture pin's box sets the pin's level; the edge buttons ICES.
    f.ICPCheckBox->click();
    TPinState s;
    ASSERT_TRUE(r.Models.Get<TPinModel>().GetPin(r.Models.Get<TTimerModel>(1).IcpPin, s));
    EXPECT_EQ(s.Level, 1);
    f.ICES1RadioButton->click();
    EXPECT_EQ(r.C.Model.GetIOBits(d.ICES, 1), 1);
    f.ICES0RadioButton->click();
    EXPECT_EQ(r.C.Model.GetIOBits(d.ICES, 1), 0);
    // The compare output's box is the model's output level.
    f.OCACheckBox->click();
    EXPECT_EQ(r.Models.Get<TTimerModel>(1).OutputA, 1);
    f.PageControl->setCurrentWidget(f.CompareTabSheet);
    EXPECT_TRUE(KeepPicture(f, "TimerWindowPWM.png"));
}

TEST(TimerWindow, ARowsRadixIsKeptInTheLayoutFile)
{
    std::vector<std::string> written;
    {
        TPeripheralRig r("ATmega163");
        r.Start();
        TTimerForm& f = r.Timer(1);
        // As an edit in the value editor ends: the radix taken, then the
        // window told.
        f.Table->SetBase(Row(*f.Table, "OCR1A"), 0);
        f.Table->SetBase(Row(*f.Table, "ICR1"), 2);
        f.Table->OnEdited();
        EXPECT_EQ(r.Layouts.Timers[1]->RowBases, (std::array<std::int32_t, 4>{3, 0, 3, 2}));
        r.Debug.Finish();
        r.Layouts.SaveLayout(written);
    }
    TPeripheralRig r("ATmega163");
    TLineReader in(written);
    r.Layouts.LoadLayout(in);
    r.Start();
    const TWTable& t = *r.Timer(1).Table;
    EXPECT_EQ(t.GetBase(Row(t, "TCNT1")), 3);
    EXPECT_EQ(t.GetBase(Row(t, "OCR1A")), 0);
    EXPECT_EQ(t.GetBase(Row(t, "ICR1")), 2);
    // The prescaler's row keeps its own radix.
    EXPECT_EQ(t.GetBase(0), 3);
}

struct TEEPROMCase {
    const char* Name;
    const char* Chip;
    bool Available;
    bool Master, ReadyInterrupt;
    std::vector<std::string> Rows;
    std::uint8_t AddressSize;
};
void PrintTo(const TEEPROMCase& c, std::ostream* os) { *os << c.Name; }

class EEPROMWindowSetup : public ::testing::TestWithParam<TEEPROMCase> {};

TEST_P(EEPROMWindowSetup, ShowsTheBoxesOfTheChipsBits)
{
    const TEEPROMCase& c = GetParam();
    TPeripheralRig r(c.Chip);
    ASSERT_TRUE(r.C.Loaded());
    r.Start();
    TEEPROMControlForm& f = r.EEPROM();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("EEPROM"));
    EXPECT_EQ(f.Available, c.Available);
    EXPECT_EQ(RowNames(*f.Table), c.Rows);
    if (!c.Available)
        return;
    EXPECT_TRUE(f.RECheckBox->isVisibleTo(f.ControlPanel));
    EXPECT_TRUE(f.WECheckBox->isVisibleTo(f.ControlPanel));
    EXPECT_EQ(f.MWECheckBox->isVisibleTo(f.ControlPanel), c.Master);
    EXPECT_EQ(f.RIECheckBox->isVisibleTo(f.ControlPanel), c.ReadyInterrupt);
    // The panel ends below the last box shown; the table follows it.
    const QCheckBox* last = c.ReadyInterrupt ? f.RIECheckBox : c.Master ? f.MWECheckBox : f.WECheckBox;
    EXPECT_GT(f.ControlPanel->height(), last->geometry().bottom());
    EXPECT_LT(f.ControlPanel->height(), last->geometry().bottom() + 10);
    EXPECT_EQ(f.Table->Panel->y(), f.ControlPanel->height() + 1);
    EXPECT_EQ(f.Table->Row(0).Size, c.AddressSize);
    EXPECT_EQ(f.Table->Row(0).Range, static_cast<std::int64_t>(r.C.Model.EEPROM.Size));
    f.ShowForm();
    EXPECT_TRUE(KeepPicture(f, QString::fromLatin1("EEPROMWindow") + c.Name + ".png"));
}

const std::vector<std::string> EEPROMRows = {"Address", "Data", "Writing...", "Write cycles"};
const TEEPROMCase EEPROMCases[] = {
    {"ATmega163", "ATmega163", true, true, true, EEPROMRows, 2},
    {"AT90S2313WithoutReadyInterrupt", "AT90S2313", true, true, false, EEPROMRows, 1},
    {"ATtiny11WithoutEEPROM", "ATtiny11", false, false, false, {}, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, EEPROMWindowSetup, ::testing::ValuesIn(EEPROMCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EEPROMWindow, BoxesAndRowsAreTheModelsAndTheWriteCyclesGoToTheLayoutFile)
{
    std::vector<std::string> written;
    {
        TPeripheralRig r("ATmega163");
        r.Start();
        TEEPROMControlForm& f = r.EEPROM();
        f.ShowForm();
        EXPECT_EQ(r.Models.Get<TEEPROMControl>().WriteCycles, 40000);
        const int cycles = Row(*f.Table, "Write cycles");
        EXPECT_EQ(f.Table->GetValue(cycles), 40000);
        f.Table->SetValue(cycles, 3);
        EXPECT_EQ(r.Models.Get<TEEPROMControl>().WriteCycles, 3);
        // Master write enable, then write enable: the write runs its
        // cycles and stores the data byte at the address.
        f.Table->SetValue(Row(*f.Table, "Address"), 5);
        f.Table->SetValue(Row(*f.Table, "Data"), 0xA5);
        f.MWECheckBox->click();
        f.WECheckBox->click();
        EXPECT_TRUE(f.WECheckBox->isChecked());
        for (int i = 0; i < 4; ++i)
            r.Debug.TraceInto();
        EXPECT_EQ(r.C.Model.EEPROM.Data[5], 0xA5);
        EXPECT_FALSE(f.WECheckBox->isChecked());
        r.Debug.Finish();
        r.Layouts.SaveLayout(written);
    }
    TPeripheralRig r("ATmega163");
    TLineReader in(written);
    r.Layouts.LoadLayout(in);
    EXPECT_EQ(r.Models.Get<TEEPROMControl>().WriteCycles, 3);
}

struct TWatchdogCase {
    const char* Name;
    const char* Chip;
    bool TurnOff;
};
void PrintTo(const TWatchdogCase& c, std::ostream* os) { *os << c.Name; }

class WatchdogWindowSetup : public ::testing::TestWithParam<TWatchdogCase> {};

TEST_P(WatchdogWindowSetup, ShowsTheTurnOffBoxOnlyWhereTheChipHasIt)
{
    const TWatchdogCase& c = GetParam();
    TPeripheralRig r(c.Chip);
    ASSERT_TRUE(r.C.Loaded());
    r.Start();
    TWatchDogTimerForm& f = r.Watchdog();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Watch Dog Timer"));
    EXPECT_TRUE(f.Available);
    EXPECT_EQ(f.WDTOECheckBox->isVisibleTo(f.ControlPanel), c.TurnOff);
    const QCheckBox* last = c.TurnOff ? f.WDTOECheckBox : f.WDECheckBox;
    EXPECT_EQ(f.ControlPanel->height(), last->y() + f.CharHeight + f.CharHeight / 2);
    EXPECT_EQ(f.Table->Panel->y(), f.ControlPanel->height() + 1);
    EXPECT_EQ(RowNames(*f.Table), std::vector<std::string>{"Timeout, cycles"});
    f.ShowForm();
    EXPECT_TRUE(KeepPicture(f, QString::fromLatin1("WatchdogWindow") + c.Name + ".png"));
}

const TWatchdogCase WatchdogCases[] = {
    {"ATmega163", "ATmega163", true},
    {"AT90S1200WithoutTurnOff", "AT90S1200", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, WatchdogWindowSetup, ::testing::ValuesIn(WatchdogCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WatchdogWindow, ThePeriodListSetsWDPAndTheRowShowsEveryReload)
{
    TPeripheralRig r("ATmega163");
    r.Start();
    TWatchDogTimerForm& f = r.Watchdog();
    f.ShowForm();
    // 16 ms at 4 MHz.
    EXPECT_EQ(f.Table->GetValue(0), 64000);
    EXPECT_EQ(f.WDPComboBox->itemText(5), QStringLiteral("512 mc"));
    emit f.WDPComboBox->activated(7);
    EXPECT_EQ(r.C.Model.GetIOBits(r.Models.Get<TWatchdog>().PrescalerBit, 3), 7);
    // The next cycle reloads the countdown from the longest period: 2048 ms
    // at 4 MHz, more than the row's range at 1 MHz.
    r.Debug.TraceInto();
    EXPECT_EQ(f.Table->GetValue(0), 8192000);
    EXPECT_GE(f.Table->Row(0).Range, 8192000);
    EXPECT_NE(f.Table->CellText(0).find("8192000"), std::string::npos);
    EXPECT_EQ(f.WDPComboBox->currentIndex(), 7);
    f.WDECheckBox->click();
    EXPECT_TRUE(r.C.Model.GetIOBit(r.Models.Get<TWatchdog>().EnableBit));
    r.Debug.TraceInto();
    EXPECT_EQ(f.Table->GetValue(0), 8192000 - 1);
}

// The first line where two layout files differ, with the block's name.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::string block;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(end)", y = i < b.size() ? b[i] : "(end)";
        if (!x.empty() && x.back() == ':')
            block = x;
        if (x != y)
            return "line " + std::to_string(i) + " of " + block + ": \"" + x + "\" against \"" + y + "\"";
    }
    return "none";
}

// Every window's block, as the windows write it after a debugging run, is
// read and written back unchanged before the next run and after it.
TEST(SimulatorLayout, TheWholeFileIsReadAndWrittenBackBeforeAndAfterARun)
{
    std::vector<std::string> written;
    {
        TPeripheralRig r("ATmega163");
        r.Start();
        r.Timer(1).Table->SetBase(2, 1);
        r.Timer(1).Table->OnEdited();
        r.Timer(2).move(310, 120);
        r.Timer(2).ShowForm();
        r.EEPROM().ShowForm();
        r.Watchdog().ShowForm();
        r.Forms->Form<TAllInterruptsForm>("AllInterruptsForm").ShowForm();
        r.Models.Get<TEEPROMControl>().WriteCycles = 1234;
        r.Debug.Finish();
        r.Layouts.SaveLayout(written);
    }
    TPeripheralRig r("ATmega163");
    TLineReader in(written);
    r.Layouts.LoadLayout(in);
    std::vector<std::string> again;
    r.Layouts.SaveLayout(again);
    EXPECT_EQ(again, written) << FirstDifference(again, written);
    r.Start();
    EXPECT_TRUE(r.Timer(2).isVisible());
    EXPECT_EQ(r.Timer(2).geometry().topLeft(), QPoint(310, 120));
    r.Debug.Finish();
    std::vector<std::string> afterRun;
    r.Layouts.SaveLayout(afterRun);
    EXPECT_EQ(afterRun, written) << FirstDifference(afterRun, written);
}

} // namespace
