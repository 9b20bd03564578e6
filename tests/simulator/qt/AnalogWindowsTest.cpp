// The ADC, analog comparator and external interrupts windows over a
// debugger whose machine has every model of the chip: what they show of the
// models, what their controls write, and their set-up for chips with and
// without the peripheral.

#include "simulator/qt/_ADCForm.h"
#include "simulator/qt/_AnalogComparatorForm.h"
#include "simulator/qt/_ExternalInterruptsForm.h"
#include "simulator/qt/_WTable.h"
#include "simulator/_ChipModels.h"
#include "WindowsRig.h"
#include "support/AllModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TModelsRig : TWindowsRig {
    explicit TModelsRig(const char* chip = "ATmega163") : TWindowsRig(chip)
    {
        Compile("V 2 2 \"Start\"\nF \"NOP\"\nF \"NOP\"\n");
        Debug.Start();
    }
    std::uint8_t& Data(std::uint32_t a) { return C.Model.SRAM.Data.at(a); }
    // A list's choice as the user makes it.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        box->activated(index);
    }
};

// A click on a box's indicator.
void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

constexpr std::uint32_t ADMUX = 0x27, ADCSR = 0x26, ADCL = 0x24, ACSR = 0x28, MCUCR = 0x55, GIMSK = 0x5B;

std::vector<std::string> TableNames(TWTable& t)
{
    std::vector<std::string> names;
    for (int i = 0; i < t.Count(); ++i)
        names.push_back(t.GetTrimmedName(i));
    return names;
}

TEST(ADCWindow, ShowsTheConverterAndWritesItsBitsAndFields)
{
    TModelsRig r;
    ASSERT_TRUE(r.C.Loaded());
    TADCForm& form = r.Forms->Form<TADCForm>("ADCForm");
    EXPECT_TRUE(form.Available);
    form.ShowWindow();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "ADC");
    EXPECT_EQ(TableNames(*form.Table),
        (std::vector<std::string>{"ADC Register", "Prescaler", "Clock pulses", "Conversion time, mks"}));
    EXPECT_EQ(form.ADPSComboBox->count(), 8);
    EXPECT_EQ(form.ADPSComboBox->itemText(0), "CK/2");
    EXPECT_EQ(form.MUXComboBox->count(), 32);
    EXPECT_EQ(form.REFSComboBox->count(), 4);
    EXPECT_FALSE(form.ADFRCheckBox->isHidden());

    Click(form.ADENCheckBox);
    EXPECT_EQ(r.Data(ADCSR), 0x80);
    TModelsRig::Choose(form.ADPSComboBox, 5);
    EXPECT_EQ(r.Data(ADCSR), 0x85);
    // All five MUX bits of the chip are written; the low three select.
    TModelsRig::Choose(form.MUXComboBox, 25);
    EXPECT_EQ(r.Data(ADMUX) & 0x1F, 25);
    TModelsRig::Choose(form.REFSComboBox, 1);
    EXPECT_EQ(r.Data(ADMUX) >> 6, 1);

    form.TrackBar->setValue(700);
    TPinState s;
    ASSERT_TRUE(r.Models.Get<TPinModel>().GetPin(r.Models.Get<TADCModel>().ChannelPins[1], s));
    EXPECT_EQ(s.Analog, 700);
    EXPECT_EQ(form.InputLabel->text(), "Inp:2BC");
    // 15 ADC clocks of 32 CPU cycles at 4 MHz.
    EXPECT_EQ(form.ConversionTime, 120);
    r.Data(ADCL) = 0x34;
    r.Data(ADCL + 1) = 0x12;
    EXPECT_EQ(form.Table->GetValue(0), 0x1234);
    EXPECT_TRUE(KeepPicture(form, "ADCWindow.png"));

    // A clock of 0 has no conversion time.
    r.Debug.Machine.Processor.ClockFrequency = 0;
    r.Debug.Refresh();
    EXPECT_EQ(form.ConversionTime, 0);

    r.Debug.EnableWindows(false);
    EXPECT_FALSE(form.ADENCheckBox->isEnabled());
    EXPECT_FALSE(form.TrackBar->isEnabled());
    r.Debug.EnableWindows(true);
    EXPECT_TRUE(form.MUXComboBox->isEnabled());
}

TEST(ADCWindow, ChipWithoutAdcHasNoWindow)
{
    TModelsRig r("AT90S2313");
    TADCForm& form = r.Forms->Form<TADCForm>("ADCForm");
    EXPECT_FALSE(form.Available);
    EXPECT_FALSE(form.Showed());
    EXPECT_EQ(form.Table->Count(), 0);
}

TEST(AnalogComparatorWindow, ComparesAtEveryRefreshAndWritesItsBits)
{
    TModelsRig r;
    TAnalogComparatorForm& form = r.Forms->Form<TAnalogComparatorForm>("AnalogComparatorForm");
    form.ShowWindow();
    EXPECT_EQ(form.windowTitle(), "Analog comparator");
    Click(form.ACDCheckBox);
    EXPECT_EQ(r.Data(ACSR), 0x80);
    form.PositiveTrackBar->setValue(601);
    form.NegativeTrackBar->setValue(600);
    // Disabled, and still the window's refresh follows the inputs.
    EXPECT_TRUE(form.ACOCheckBox->isChecked());
    EXPECT_EQ(r.Data(ACSR) & 0x20, 0x20);
    EXPECT_EQ(form.PositiveLabel->text(), "(+) 601 ");
    EXPECT_EQ(form.NegativeLabel->text(), "(-) 600 ");
    TModelsRig::Choose(form.ACISComboBox, 3);
    EXPECT_EQ(r.Data(ACSR) & 3, 3);
    EXPECT_EQ(form.ACISComboBox->itemText(2), "On Falling Output Edge");
    form.NegativeTrackBar->setValue(700);
    EXPECT_FALSE(form.ACOCheckBox->isChecked());
    EXPECT_TRUE(KeepPicture(form, "AnalogComparatorWindow.png"));
}

TEST(ExternalInterruptsWindow, OneTabPerInterruptWithItsBitsSenseAndPin)
{
    TModelsRig r;
    TExternalInterruptsForm& form = r.Forms->Form<TExternalInterruptsForm>("ExternalInterruptsForm");
    form.ShowWindow();
    EXPECT_EQ(form.windowTitle(), "External Interrupts");
    ASSERT_EQ(form.Tabs->count(), 2);
    EXPECT_EQ(form.Tabs->tabText(0), "0");
    EXPECT_EQ(form.Tabs->tabText(1), "1");
    ASSERT_EQ(form.ISCComboBox->count(), 4);
    EXPECT_EQ(form.ISCComboBox->itemText(1), "Any logical change");

    form.Tabs->setCurrentIndex(1);
    Click(form.INTCheckBox);
    EXPECT_EQ(r.Data(GIMSK), 0x80);
    TModelsRig::Choose(form.ISCComboBox, 2);
    EXPECT_EQ(r.Data(MCUCR), 0x08);
    Click(form.PinCheckBox);
    EXPECT_TRUE(r.Models.Get<TPinModel>().GetPin(r.Models.Get<TExternalInterruptsModel>().Records[1].PinIndex));
    r.Debug.TraceInto();
    EXPECT_FALSE(form.INTFCheckBox->isChecked()) << "a rising edge does not flag";
    EXPECT_TRUE(KeepPicture(form, "ExternalInterruptsWindow.png"));
    // A falling edge made with the box flags the interrupt in the next
    // cycle.
    Click(form.PinCheckBox);
    r.Debug.TraceInto();
    EXPECT_TRUE(form.INTFCheckBox->isChecked());

    form.Tabs->setCurrentIndex(0);
    EXPECT_FALSE(form.INTCheckBox->isChecked());
    EXPECT_TRUE(form.ISCComboBox->isEnabled());
}

TEST(ExternalInterruptsWindow, TypeZeroChipListsDisabled)
{
    TModelsRig r("AT90S8515");
    TExternalInterruptsForm& form = r.Forms->Form<TExternalInterruptsForm>("ExternalInterruptsForm");
    form.ShowWindow();
    ASSERT_EQ(form.ISCComboBox->count(), 4);
    EXPECT_EQ(form.ISCComboBox->itemText(1), "Disabled");
    EXPECT_EQ(form.Tabs->count(), 2);
}

} // namespace
