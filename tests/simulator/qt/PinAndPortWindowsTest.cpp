// The pins window and the port windows over a debugger of a compiled
// project with the chip's models: who drives a pin and what its box says,
// the boxes and the analog edit setting levels that the program then
// reads, the port windows of the ports a chip has (registers and bits found
// whatever their letter case), their boxes and register edits, and both
// windows' layout blocks.

#include "simulator/qt/_PinsForm.h"
#include "simulator/qt/_PortForm.h"

#include "simulator/_PinModel.h"
#include "support/TempDir.h"
#include "WindowsRig.h"
#include "support/AllModels.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

struct TPinRig : TWindowsRig {
    explicit TPinRig(const char* chip = "AT90S2313") : TWindowsRig(chip) {}
    TPinsForm& PinsWindow() { return Forms->Form<TPinsForm>("PinsForm"); }
    TPortForm& Port(char letter) { return Forms->Form<TPortForm>(std::string("Port") + letter + "Form"); }
    TPinModel& Pins() { return Models.Get<TPinModel>(); }
    int Pin(const char* secondName) { return Pins().FindBySecondName(secondName); }
    std::uint8_t& IO(const char* name)
    {
        const std::int32_t n = C.Model.IORegisters.NumberOfExact(name);
        EXPECT_GE(n, 0) << name;
        return C.Model.SRAM.Data[C.Model.IORegisters.IOBase + static_cast<std::uint32_t>(n)];
    }
    std::uint8_t R(int n) { return C.Model.SRAM.Data[static_cast<std::size_t>(n)]; }
    // Compiles the fields (one instruction each), starts debugging with the
    // windows open and steps over the first `steps` fields.
    void StartWith(const std::string& fields, int steps)
    {
        Compile(("V 2 2 \"Start\"\n" + fields + "F \"NOP\"\nF \"NOP\"\nF \"NOP\"\n").c_str());
        Debug.Start();
        PinsWindow().ShowForm();
        for (int i = 0; i < steps; ++i)
            Debug.TraceInto();
        Debug.Refresh();
    }
    QCheckBox& LevelBox(const char* secondName)
    {
        return *PinsWindow().LevelBoxes.at(static_cast<std::size_t>(Pin(secondName)));
    }
    // The editor answers with the text as if typed and entered; an empty
    // text cancels.
    void Answer(const std::string& text)
    {
        ValueEditor.ShowModal = [text](TIntegerEditor& e) {
            if (text.empty()) {
                e.Cancel();
                return;
            }
            e.EditText = text;
            e.Enter();
        };
    }
};

// A click on a check box's indicator (its middle may lie past the text).
void Tick(QCheckBox& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); }

// ---------------------------------------------------------------- the pins window

struct TKindCase {
    const char* Name;
    const char* Fields;
    int Steps;
    const char* Pin;
    std::int32_t Kind;
    const char* Caption;
    bool Checked;
};

class PinsWindowKinds : public ::testing::TestWithParam<TKindCase> {};

TEST_P(PinsWindowKinds, TheBoxSaysWhoDrivesThePinAndShowsItsLevel)
{
    const TKindCase& c = GetParam();
    TPinRig r;
    r.StartWith(c.Fields, c.Steps);
    const int pin = r.Pin(c.Pin);
    ASSERT_GE(pin, 0);
    EXPECT_EQ(r.Pins().GetPinKind(pin), c.Kind);
    EXPECT_EQ(r.LevelBox(c.Pin).text().toStdString(), c.Caption);
    EXPECT_EQ(r.LevelBox(c.Pin).isChecked(), c.Checked);
}

INSTANTIATE_TEST_SUITE_P(Pins, PinsWindowKinds,
    ::testing::Values(
        TKindCase{"InputWithItsComparatorFunction", "", 0, "PB0", PinFree, "PinB0 (AC+)", false},
        TKindCase{"InputWithItsInterrupt", "", 0, "PD2", PinFree, "PinD2 (INT0)", false},
        TKindCase{"InputWithoutFunctions", "", 0, "PB2", PinFree, "PinB2", false},
        TKindCase{"PortOutputHigh", "F \"1 -> r16\"\nF \"r16 -> DDRB\"\nF \"r16 -> PORTB\"\n", 3, "PB0",
            PinPortOutput, "PortB0 (AC+)", true},
        TKindCase{"PortOutputLow", "F \"4 -> r16\"\nF \"r16 -> DDRB\"\n", 2, "PB2", PinPortOutput, "PortB2", false},
        TKindCase{"TimerOutputWithItsCompareOutputOff", "F \"8 -> r16\"\nF \"r16 -> DDRB\"\n", 2, "PB3",
            PinPortOutput, "PortB3", false},
        // COM1A = 01: the compare output toggles OC1A; the pin shows the
        // timer's level, 0 before the first match.
        TKindCase{"TimerOutputWithItsCompareOutputOn",
            "F \"8 -> r16\"\nF \"r16 -> DDRB\"\nF \"r16 -> PORTB\"\nF \"#h40 -> r16\"\nF \"r16 -> TCCR1A\"\n", 5,
            "PB3", PinPeripheralOutput, "OC1A", false},
        TKindCase{"TimerOutputAsAnInput", "F \"#h40 -> r16\"\nF \"r16 -> TCCR1A\"\n", 2, "PB3", PinFree, "PinB3",
            false}),
    [](const ::testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.Name); });

TEST(PinsWindow, APinWithoutPortBitsAndFunctionsHasAnEmptyCaption)
{
    TPinRig r;
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\n");
    TPinRecord& record = r.C.Model.Pins.Pins[r.C.Model.Pins.Pins.GetCount() - 1];
    record.SecondName.clear();
    record.InputNames = {};
    record.OutputName.clear();
    r.Debug.Start();
    r.PinsWindow().ShowForm();
    r.Debug.Refresh();
    EXPECT_EQ(r.PinsWindow().LevelBoxes.back()->text().toStdString(), "");
    // One row per package pin, in the chip's order.
    EXPECT_EQ(r.PinsWindow().LevelBoxes.size(), static_cast<std::size_t>(r.C.Model.Pins.Pins.GetCount()));
    EXPECT_TRUE(r.PinsWindow().Available);
}

TEST(PinsWindow, AnInputTickedInTheWindowIsReadByTheNextInstruction)
{
    TPinRig r;
    r.StartWith("F \"PINB -> r17\"\nF \"PINB -> r18\"\n", 1);
    EXPECT_EQ(r.R(17) & 1, 0);
    Tick(r.LevelBox("PB0"));
    EXPECT_TRUE(r.LevelBox("PB0").isChecked());
    r.Debug.TraceInto();
    EXPECT_EQ(r.R(18) & 1, 1);
    // The level survives a reset of the chip.
    r.Debug.ResetDebug();
    EXPECT_TRUE(r.LevelBox("PB0").isChecked());
    EXPECT_EQ(r.IO("PINB") & 1, 1);
    EXPECT_TRUE(KeepPicture(r.PinsWindow(), "PinsWindow.png"));
}

TEST(PinsWindow, TickingAnOutputPinSetsItsPortBit)
{
    TPinRig r;
    r.StartWith("F \"1 -> r16\"\nF \"r16 -> DDRB\"\n", 2);
    EXPECT_EQ(r.IO("PORTB"), 0);
    Tick(r.LevelBox("PB0"));
    EXPECT_EQ(r.IO("PORTB"), 1);
    EXPECT_TRUE(r.LevelBox("PB0").isChecked());
    Tick(r.LevelBox("PB0"));
    EXPECT_EQ(r.IO("PORTB"), 0);
    EXPECT_FALSE(r.LevelBox("PB0").isChecked());
    // While a run goes on, the boxes are disabled.
    r.Debug.EnableWindows(false);
    EXPECT_FALSE(r.LevelBox("PB0").isEnabled());
    r.Debug.EnableWindows(true);
    EXPECT_TRUE(r.LevelBox("PB0").isEnabled());
}

struct TAnalogCase {
    const char* Name;
    bool Output; // DDB0 set, PORTB0 clear
    const char* Typed; // hexadecimal; empty: the edit is cancelled
    const char* Label;
    bool Level;
    std::uint8_t PortB;
};

class PinsWindowAnalog : public ::testing::TestWithParam<TAnalogCase> {};

TEST_P(PinsWindowAnalog, TheEditedValueSetsTheLevelAboveTheThreshold)
{
    const TAnalogCase& c = GetParam();
    TPinRig r;
    r.StartWith(c.Output ? "F \"1 -> r16\"\nF \"r16 -> DDRB\"\n" : "", c.Output ? 2 : 0);
    const int pin = r.Pin("PB0");
    r.Pins().ShowAnalog(pin);
    r.Debug.Refresh();
    QLabel& label = *r.PinsWindow().AnalogLabels.at(static_cast<std::size_t>(pin));
    ASSERT_TRUE(label.isVisible());
    EXPECT_EQ(label.text().toStdString(), "000");
    r.Answer(c.Typed);
    QTest::mouseDClick(&label, Qt::LeftButton);
    EXPECT_EQ(r.ValueEditor.ValueName, "Edit analog value at pin 12");
    EXPECT_EQ(r.ValueEditor.Max, 1023);
    EXPECT_EQ(label.text().toStdString(), c.Label);
    EXPECT_EQ(r.LevelBox("PB0").isChecked(), c.Level);
    EXPECT_EQ(r.IO("PORTB"), c.PortB);
    EXPECT_EQ((r.IO("PINB") & 1) != 0, c.Level);
    // The box of the pin sits right of the label.
    EXPECT_GT(r.LevelBox("PB0").x(), label.x() + label.width());
}

INSTANTIATE_TEST_SUITE_P(Pins, PinsWindowAnalog,
    ::testing::Values(TAnalogCase{"ThresholdReadsLow", false, "200", "200", false, 0},
        TAnalogCase{"AboveTheThresholdReadsHigh", false, "201", "201", true, 0},
        TAnalogCase{"Cancelled", false, "", "000", false, 0},
        // On an output pin the level goes to the PORT bit and the value
        // is not kept.
        TAnalogCase{"OutputPinTakesTheLevelAsItsPortBit", true, "201", "3FF", true, 1}),
    [](const ::testing::TestParamInfo<TAnalogCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- the port windows

struct TPortCase {
    const char* Name;
    const char* Chip;
    char Letter;
    bool Available;
    std::array<bool, 3> Rows; // PORT, DDR, PIN shown
};

class PortWindows : public ::testing::TestWithParam<TPortCase> {};

TEST_P(PortWindows, ShowTheRegistersTheChipHasAndOnlyThePortsItHas)
{
    const TPortCase& c = GetParam();
    TPinRig r(c.Chip);
    ASSERT_TRUE(r.C.Loaded());
    TPortForm& port = r.Port(c.Letter);
    port.SetShowed(true);
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\n");
    r.Debug.Start();
    EXPECT_EQ(port.Available, c.Available);
    EXPECT_EQ(port.isVisible(), c.Available);
    EXPECT_EQ(port.Showed(), c.Available);
    int rows = 0;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(port.RegisterPanels[static_cast<std::size_t>(row)]->isVisible(), c.Available && c.Rows[row]) << row;
        rows += c.Rows[row];
        for (QCheckBox* box : port.Boxes[static_cast<std::size_t>(row)])
            EXPECT_EQ(box->isVisible(), c.Available && c.Rows[row]) << row;
    }
    if (c.Available) {
        // The window is as high as the rows it shows.
        const int panel = port.RegisterPanels[0]->height();
        const int dpi = port.logicalDpiX();
        EXPECT_EQ(port.height(), ScaleByPixelsPerInch(18, dpi) + rows * panel + ScaleByPixelsPerInch(4, dpi));
        EXPECT_EQ(port.windowTitle().toStdString(), std::string("Port ") + c.Letter);
        EXPECT_TRUE(KeepPicture(port, QStringLiteral("PortWindow-%1-%2.png").arg(c.Chip).arg(c.Letter)));
    }
    EXPECT_TRUE(r.C.UI.Boxes.empty()) << r.C.UI.Boxes.front().Text;
}

INSTANTIATE_TEST_SUITE_P(Ports, PortWindows,
    ::testing::Values(TPortCase{"AT90S2313_B", "AT90S2313", 'B', true, {true, true, true}},
        TPortCase{"AT90S2313_A_Lacking", "AT90S2313", 'A', false, {}},
        TPortCase{"AT90S2313_F_Lacking", "AT90S2313", 'F', false, {}},
        TPortCase{"ATmega103_C_OutputOnly", "ATmega103", 'C', true, {true, false, false}},
        TPortCase{"ATmega103_E", "ATmega103", 'E', true, {true, true, true}},
        TPortCase{"ATmega103_F_InputOnly", "ATmega103", 'F', true, {false, false, true}}),
    [](const ::testing::TestParamInfo<TPortCase>& info) { return std::string(info.param.Name); });

struct TSpellingCase {
    const char* Name;
    const char* Register; // PORTB as the chip file writes it
    const char* Bits;     // PORTB0 .. PORTB7 without the digit
};

class PortWindowNames : public ::testing::TestWithParam<TSpellingCase> {};

TEST_P(PortWindowNames, AreFoundWhateverTheirLetterCase)
{
    const TSpellingCase& c = GetParam();
    TPinRig r;
    std::string base = ReadTextFile(std::string(TRELMIX_TEST_DATA) + "/../../data/chips/AT90S2313.txt");
    base = std::regex_replace(base, std::regex("\nPORTB\n"), std::string("\n") + c.Register + "\n");
    base = std::regex_replace(base, std::regex("\nPORTB([0-7])\n"), std::string("\n") + c.Bits + "$1\n");
    ASSERT_TRUE(r.C.LoadText("AT90S2313", base));
    r.Compile("V 2 2 \"Start\"\nF \"#hA5 -> r16\"\nF \"r16 -> PORTB\"\nF \"NOP\"\n");
    r.Debug.Start();
    TPortForm& port = r.Port('B');
    port.ShowForm();
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    r.Debug.Refresh();
    ASSERT_TRUE(port.RegisterPanels[TPortModel::Port]->isVisible());
    EXPECT_EQ(port.StaticTexts[TPortModel::Port]->text().toStdString(), "A5");
    for (int b = 0; b < 8; ++b) {
        QCheckBox* box = port.Boxes[TPortModel::Port][static_cast<std::size_t>(b)];
        EXPECT_TRUE(box->isVisible()) << b;
        EXPECT_EQ(box->isChecked(), ((0xA5 >> b) & 1) != 0) << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PortWindowNames,
    ::testing::Values(TSpellingCase{"Capitals", "PORTB", "PORTB"}, TSpellingCase{"Mixed", "PortB", "PortB"},
        TSpellingCase{"Small", "portb", "pOrTb"}),
    [](const ::testing::TestParamInfo<TSpellingCase>& info) { return std::string(info.param.Name); });

TEST(PortWindow, BoxesWriteTheRegistersAndThePinsAndPinxFollowsThePins)
{
    TPinRig r;
    r.StartWith("F \"8 -> r16\"\nF \"r16 -> DDRB\"\n", 2);
    TPortForm& port = r.Port('B');
    port.ShowForm();
    r.Debug.Refresh();
    EXPECT_EQ(port.StaticTexts[TPortModel::Dir]->text().toStdString(), "08");
    EXPECT_TRUE(port.Boxes[TPortModel::Dir][3]->isChecked());

    // PORTB3 with DDB3 set: the pin follows, PINB3 after the next
    // instruction.
    Tick(*port.Boxes[TPortModel::Port][3]);
    EXPECT_EQ(r.IO("PORTB"), 0x08);
    r.Debug.TraceInto();
    EXPECT_EQ(r.IO("PINB"), 0x08);
    EXPECT_TRUE(port.Boxes[TPortModel::Pin][3]->isChecked());
    EXPECT_TRUE(r.LevelBox("PB3").isChecked());

    // A DDR box writes its bit only.
    Tick(*port.Boxes[TPortModel::Dir][0]);
    EXPECT_EQ(r.IO("DDRB"), 0x09);
    Tick(*port.Boxes[TPortModel::Dir][0]);
    EXPECT_EQ(r.IO("DDRB"), 0x08);

    // A PIN box sets the level of an input pin.
    Tick(*port.Boxes[TPortModel::Pin][1]);
    EXPECT_TRUE(r.LevelBox("PB1").isChecked());
    r.Debug.TraceInto();
    EXPECT_EQ(r.IO("PINB"), 0x0A);

    // PINB edited to FF holds until the next instruction rebuilds it from
    // the pins. (An open pins window writes the levels into the PIN bits
    // when it refreshes, as a cycle does.)
    r.PinsWindow().CloseForm();
    r.Answer("FF");
    QTest::mouseDClick(port.StaticTexts[TPortModel::Pin], Qt::LeftButton);
    EXPECT_EQ(r.ValueEditor.ValueName, "PinB");
    EXPECT_EQ(r.IO("PINB"), 0xFF);
    EXPECT_EQ(port.StaticTexts[TPortModel::Pin]->text().toStdString(), "FF");
    r.Debug.TraceInto();
    EXPECT_EQ(r.IO("PINB"), 0x0A);
    EXPECT_TRUE(KeepPicture(port, "PortWindow-B-after-edits.png"));
}

// Right after a port write the Pin row shows what the program's next read
// gives, also for the pins a model watches (PB0 and PB1, the comparator's
// inputs on the AT90S2313), with only the port's window open.
TEST(PortWindow, ThePinRowShowsAPortWriteAtOnce)
{
    TPinRig r;
    r.Compile("V 2 2 \"Start\"\nF \"#hFF -> r16\"\nF \"r16 -> DDRB\"\nF \"#hFE -> r19\"\n"
              "F \"r19 -> PORTB\"\nF \"#h01 -> r19\"\nF \"r19 -> PORTB\"\nF \"PINB -> r20\"\nF \"NOP\"\n");
    r.Debug.Start();
    TPortForm& port = r.Port('B');
    port.ShowForm();
    ASSERT_FALSE(r.PinsWindow().isVisible());
    for (int i = 0; i < 4; ++i)
        r.Debug.TraceInto();
    EXPECT_EQ(port.StaticTexts[TPortModel::Pin]->text().toStdString(), "FE");
    EXPECT_FALSE(port.Boxes[TPortModel::Pin][0]->isChecked());
    EXPECT_TRUE(port.Boxes[TPortModel::Pin][1]->isChecked());
    EXPECT_TRUE(KeepPicture(port, "PortWindow-B-after-port-write.png"));
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    EXPECT_EQ(port.StaticTexts[TPortModel::Pin]->text().toStdString(), "01");
    EXPECT_TRUE(port.Boxes[TPortModel::Pin][0]->isChecked());
    EXPECT_FALSE(port.Boxes[TPortModel::Pin][1]->isChecked());
    // The program reads what the row showed.
    r.Debug.TraceInto();
    EXPECT_EQ(r.R(20), 0x01);
}

TEST(PortWindow, RegisterEditAndRadixMenu)
{
    TPinRig r;
    r.StartWith("", 0);
    TPortForm& port = r.Port('B');
    port.ShowForm();
    r.Answer("5A");
    QTest::mouseDClick(port.StaticTexts[TPortModel::Port], Qt::LeftButton);
    EXPECT_EQ(r.ValueEditor.ValueName, "PortB");
    EXPECT_EQ(r.ValueEditor.Max, 255);
    EXPECT_TRUE(r.ValueEditor.SignLocked);
    EXPECT_EQ(r.IO("PORTB"), 0x5A);
    // A cancelled edit writes nothing.
    r.Answer("");
    QTest::mouseDClick(port.StaticTexts[TPortModel::Dir], Qt::LeftButton);
    EXPECT_EQ(r.ValueEditor.ValueName, "DDRB");
    EXPECT_EQ(r.IO("DDRB"), 0);
    // The radix of the numbers, from the pop-up menu.
    port.RadixItems[0]->trigger();
    EXPECT_EQ(port.StaticTexts[TPortModel::Port]->text().toStdString(), "01011010");
    EXPECT_TRUE(port.RadixItems[0]->isChecked());
    port.RadixItems[2]->trigger();
    EXPECT_EQ(QString(port.StaticTexts[TPortModel::Port]->text()).trimmed().toStdString(), "90");
    EXPECT_FALSE(port.RadixItems[3]->isChecked());
    // The window grows with its numbers' width.
    const int narrow = port.width();
    port.RadixItems[0]->trigger();
    EXPECT_GT(port.width(), narrow);
    port.CloseItem->trigger();
    EXPECT_FALSE(port.isVisible());
}

TEST(PortWindow, APinThatTheChipLacksIsReportedOnceAndItsBitReadsZero)
{
    TPinRig r;
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\nF \"NOP\"\n");
    TXDim<TPinRecord>& pins = r.C.Model.Pins.Pins;
    for (std::int32_t i = 0; i < pins.GetCount(); ++i)
        if (pins[i].SecondName == "PB5")
            pins[i].SecondName.clear();
    r.Debug.Start();
    ASSERT_EQ(r.C.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.C.UI.Boxes[0].Text, "Can not find Pin \"PB5\" for Port");
    EXPECT_EQ(r.Port('B').Available, true);
    r.IO("PINB") = 0xFF;
    r.Debug.TraceInto();
    EXPECT_EQ(r.IO("PINB"), 0x00);
}

// ---------------------------------------------------------------- layout blocks

TEST(PinAndPortWindows, LayoutBlocksAreReadAndWrittenByteForByte)
{
    TPinRig r;
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    auto start = [&](const std::string& name) {
        const auto at = std::find(lines.begin(), lines.end(), name);
        EXPECT_NE(at, lines.end()) << name;
        return static_cast<std::size_t>(at - lines.begin()) - 1;
    };
    const std::vector<std::string> pins = {"", "PinsForm:", "310", "220", "400", "400", "Showed", "Normal"};
    const std::vector<std::string> port = {"", "PortBForm:", "700", "90", "999", "888", "Showed", "Minimazed"};
    std::copy(pins.begin(), pins.end(), lines.begin() + static_cast<std::ptrdiff_t>(start("PinsForm:")));
    std::copy(port.begin(), port.end(), lines.begin() + static_cast<std::ptrdiff_t>(start("PortBForm:")));
    TLineReader in(lines);
    r.Layouts.LoadLayout(in);
    EXPECT_EQ(in.At, lines.size());
    EXPECT_EQ(r.PinsWindow().geometry().topLeft(), QPoint(310, 220));
    EXPECT_EQ(r.PinsWindow().size(), QSize(400, 400));
    EXPECT_EQ(r.Port('B').geometry().topLeft(), QPoint(700, 90));
    // The port window keeps its own size.
    const QSize portSize = r.Port('B').size();
    EXPECT_NE(portSize, QSize(999, 888));

    // Until its set-up for a chip sizes it, the port window writes back the
    // size its block was read with, so the file round-trips byte for byte.
    std::vector<std::string> again;
    r.Layouts.SaveLayout(again);
    ASSERT_EQ(again.size(), lines.size());
    const std::vector<std::string>& portWritten = port;
    const std::size_t pinsAt = start("PinsForm:"), portAt = start("PortBForm:");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n >= portAt && n < portAt + 8)
            EXPECT_EQ(again[n], portWritten[n - portAt]) << "line " << n;
        else if (n >= pinsAt && n < pinsAt + 8)
            EXPECT_EQ(again[n], pins[n - pinsAt]) << "line " << n;
        else
            EXPECT_EQ(again[n], lines[n]) << "line " << n;
    }
}

} // namespace
