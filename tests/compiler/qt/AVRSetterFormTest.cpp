// The setter dialog under the offscreen platform: the tabs each chip gets,
// the controls a payload fills, OK and Cancel on the edit buffer, the
// shared timer and UART controls, and a picture of every page kind kept as
// artefacts/SetterForm_<kind>.png in the build folder.

#include "support/CompilerRig.h"
#include "compiler/qt/SetterPages.h"
#include "compiler/qt/_AVRSetterForm.h"
#include "model/_Obj.h"
#include "support/PageBuilder.h"
#include "support/qt/QtTestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

std::string Text(const QString& s)
{
    return s.toStdString();
}

// The dialog on a loaded chip, editing one setter object.
struct TFormRig {
    explicit TFormRig(const std::string& chip)
    {
        EnsureApp();
        Loaded = Rig.Load(chip);
        Form = std::make_unique<TAVRSetterForm>(Rig.Setter, Rig.UI);
        Form->SetBuffer(&Object);
        Object.ObjType = 'S';
    }
    ~TFormRig()
    {
        Form->hide();
        Form.reset();
    }

    void Edit(const TSetterPayload& p)
    {
        p.StoreInto(Object);
        Form->show();
        QApplication::processEvents();
    }
    TSetterPayload Buffer() const { return TSetterPayload::Of(Object); }
    std::vector<std::string> VisibleTabs() const
    {
        std::vector<std::string> tabs;
        for (int i = 0; i < Form->PageControl->count(); ++i)
            if (Form->PageControl->isTabVisible(i))
                tabs.push_back(Text(Form->PageControl->tabText(i)));
        return tabs;
    }

    TCompilerRig Rig;
    bool Loaded = false;
    TTestPage Page;
    TEObj Object{&Page.Current};
    std::unique_ptr<TAVRSetterForm> Form;
};

const std::map<std::string, std::vector<std::string>> ChipTabs = {
    {"AT90S1200", {"Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR"}},
    {"AT90S2313", {"SP", "Timer 0", "Timer 1", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR", "UART"}},
    {"AT90S2323", {"SP", "Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR"}},
    {"AT90S2333",
        {"SP", "Timer 0", "Timer 1", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"AT90S2343", {"SP", "Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR"}},
    {"AT90S4414", {"SP", "Timer 0", "Timer 1", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"AT90S4433",
        {"SP", "Timer 0", "Timer 1", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"AT90S4434",
        {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"AT90S8515", {"SP", "Timer 0", "Timer 1", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"AT90S8535",
        {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"ATmega103",
        {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "ADC", "EIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"ATmega161", {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR", "SPI", "UART0",
                      "UART1"}},
    {"ATmega163",
        {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"ATmega603",
        {"SP", "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDTCR", "ADC", "EIMSK", "MCUCR", "ACSR", "SPI", "UART"}},
    {"ATtiny10", {"Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR"}},
    {"ATtiny11", {"Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR"}},
    {"ATtiny12", {"Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR", "ACSR"}},
    {"ATtiny15", {"Timer 0", "Timer 1", "TIMSK", "WDTCR", "ADC", "GIMSK", "MCUCR", "ACSR"}},
    {"ATtiny22", {"SP", "Timer 0", "TIMSK", "WDTCR", "GIMSK", "MCUCR"}},
};

class SetterFormTabs : public ::testing::TestWithParam<std::string> {};

TEST_P(SetterFormTabs, ShowsThePeripheralsOfTheChip)
{
    TFormRig f(GetParam());
    ASSERT_TRUE(f.Loaded);
    EXPECT_EQ(f.VisibleTabs(), ChipTabs.at(GetParam()));
    // Every tab sheet stays in place: the tab index is the kind.
    EXPECT_EQ(f.Form->PageControl->count(), SetterKindCount);
    EXPECT_EQ(f.Form->GetSetterName(skUART1), "UART1");
    EXPECT_EQ(f.Form->GetSetterName(14), "Unknown");
}

std::vector<std::string> ChipNames()
{
    std::vector<std::string> names;
    for (const auto& [chip, tabs] : ChipTabs)
        names.push_back(chip);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Chips, SetterFormTabs, ::testing::ValuesIn(ChipNames()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(SetterForm, AChipLoadWhileTheDialogExistsChangesItsTabs)
{
    TFormRig f("ATmega161");
    ASSERT_TRUE(f.Rig.Load("ATtiny12"));
    EXPECT_EQ(f.VisibleTabs(), ChipTabs.at("ATtiny12"));
    ASSERT_TRUE(f.Rig.Load("ATmega103"));
    EXPECT_EQ(Text(f.Form->PageControl->tabText(skGIMSK)), "EIMSK");
    EXPECT_FALSE(f.Form->GIMSKPage->IntBoxes[7]->isHidden());
}

// Payloads as the pages store them: showing one and pressing OK gives it back.
struct TRoundTrip {
    const char* Chip;
    TSetterPayload Payload;
};

TEST(SetterForm, OKStoresWhatThePageShows)
{
    const TRoundTrip trips[] = {
        {"ATmega163", {skSP, {}}},
        {"ATmega163", {skSP, {0x34, 0x02, 0}}},
        {"ATmega163", {skTimer0, Zeros(16, {5})}},
        {"ATmega163", {skTimer1, Zeros(16, {2, 2, 3, 1, 1, 1, 1, 1, 1})}},
        {"ATmega161", {skTimer2, Zeros(16, {7, 3, 0, 1, 1, 0, 0, 1})}},
        {"ATmega163", {skTIMSK, {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}}},
        {"AT90S8515", {skWDTCR, {6, 1, 1}}},
        {"ATmega163", {skADC, {5, 1, 1, 0, 1, 1, 31, 1, 3, 1, 0}}},
        {"ATmega161", {skGIMSK, {5, 0}}},
        {"ATtiny12", {skGIMSK, {1, 1}}},
        {"ATmega163", {skMCUCR, {1, 3, 1, 2, 3, 0, 0, 0, 0}}},
        {"AT90S8515", {skACSR, {3, 1, 0, 1, 0, 1}}},
        {"ATmega163", {skSPI, {3, 1, 0, 1, 0, 1, 1, 1}}},
        {"ATmega163", {skUART, Zeros(20, {1, 1, 0, 1, 1, 0, 1, 1, 1, 255, 15, 1, 1, 1})}},
        {"ATmega161", {skUART1, Zeros(20, {0, 0, 1, 0, 0, 1, 0, 0, 1, 7, 2, 1, 0, 1})}},
    };
    for (const TRoundTrip& t : trips) {
        SCOPED_TRACE(std::string(t.Chip) + " kind " + std::to_string(t.Payload.Kind));
        TFormRig f(t.Chip);
        ASSERT_TRUE(f.Loaded);
        f.Edit(t.Payload);
        EXPECT_EQ(f.Form->PageControl->currentIndex(), t.Payload.Kind);
        f.Form->OkButton->click();
        EXPECT_FALSE(f.Form->Cancelled);
        EXPECT_FALSE(f.Form->isVisible());
        EXPECT_EQ(f.Buffer(), t.Payload);
    }
}

TEST(SetterForm, ControlsShowThePayload)
{
    TFormRig f("ATmega163");
    f.Edit({skTimer1, Zeros(16, {2, 2, 3, 1, 1, 0, 1, 0, 1})});
    const TTimerPanel& t = *f.Form->TimerPanel;
    EXPECT_EQ(t.parentWidget(), f.Form->Sheets[skTimer1]);
    EXPECT_EQ(Text(t.CSList->currentText()), "CK / 8");
    EXPECT_EQ(Text(t.PWMList->currentText()), "8 - bit");
    EXPECT_EQ(Text(t.COMAList->currentText()), "Non-Inverted PWM");
    EXPECT_EQ(Text(t.COMBList->currentText()), "Inverted PWM");
    EXPECT_EQ(Text(t.COMALabel->text()), "Compare Output Mode A:");
    EXPECT_TRUE(t.CTCBox->isChecked());
    EXPECT_FALSE(t.ICNCBox->isChecked());
    EXPECT_TRUE(t.RisingButton->isChecked());
    EXPECT_TRUE(t.FOCBBox->isChecked());
    EXPECT_EQ(Text(t.PeriodLabel->text()), "( Period: 2000 ns ; Overflow Period: 131072.000 mcs (@4000000 Hz ) )");
    // Changing the PWM mode refills the compare-output lists, keeping the
    // choice; the clock select recomputes the period.
    t.PWMList->setCurrentIndex(0);
    EXPECT_EQ(Text(t.COMAList->currentText()), "Clear output line");
    t.CSList->setCurrentIndex(0);
    EXPECT_EQ(Text(t.PeriodLabel->text()), "( )");
    f.Form->CancelButton->click();

    // Timer 0 of this chip has only a clock select.
    f.Edit({skTimer0, Zeros(16, {1})});
    EXPECT_TRUE(t.COMAList->isHidden());
    EXPECT_TRUE(t.PWMList->isHidden());
    EXPECT_TRUE(t.FallingButton->isHidden());
    EXPECT_FALSE(t.CSList->isHidden());
    f.Form->CancelButton->click();

    f.Edit({skUART, Zeros(20, {1, 0, 0, 1, 0, 0, 0, 0, 1, 25, 0, 1, 0, 0})});
    const TUARTPanel& u = *f.Form->UARTPanel;
    EXPECT_EQ(Text(u.ControlGroup->title()), "UCSRB");
    EXPECT_EQ(u.NumberField->value(), 25);
    EXPECT_EQ(Text(u.BaudLabel->text()), "( Baud Rate = 9615\n @CK = 4000000 Hz )");
    EXPECT_TRUE(u.BaudGroup->isEnabled());
    EXPECT_FALSE(u.UCSRAGroup->isEnabled());
    EXPECT_FALSE(u.UCSRAGroup->isHidden());
    u.UCSRAWriteBox->click();
    EXPECT_TRUE(u.UCSRAGroup->isEnabled());
    u.DoubleSpeedBox->click();
    EXPECT_EQ(Text(u.BaudLabel->text()), "( Baud Rate = 19230\n @CK = 4000000 Hz )");
    u.UBRRWriteBox->click();
    EXPECT_FALSE(u.BaudGroup->isEnabled());
    f.Form->CancelButton->click();

    f.Edit({skSP, {}});
    EXPECT_TRUE(f.Form->SPPage->LoadEndBox->isChecked());
    EXPECT_EQ(Text(f.Form->SPPage->ValueEdit->text()), "#h45F");
    EXPECT_FALSE(f.Form->SPPage->ValueEdit->isEnabled());
    f.Form->CancelButton->click();

    f.Edit({skADC, {5, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1}});
    EXPECT_EQ(Text(f.Form->ADCPage->ClockLabel->text()), "(  Clock Friquency is 125 kHz (@4000 kHz) )");
    EXPECT_FALSE(f.Form->ADCPage->PrescalerList->isEnabled());
    EXPECT_TRUE(f.Form->ADCPage->InputList->isEnabled());
    EXPECT_EQ(Text(f.Form->ADCPage->InputList->currentText()), "ADC2");
    f.Form->CancelButton->click();
}

TEST(SetterForm, ADCReferencesAreTheChips)
{
    const auto items = [](const QComboBox* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(Text(list->itemText(i)));
        return texts;
    };
    TFormRig f("ATmega163");
    const TSetterPayload p(skADC, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1});
    f.Edit(p);
    EXPECT_EQ(items(f.Form->ADCPage->ReferenceList),
        (std::vector<std::string>{"AREF", "AVCC", "Reserved", "Internal 2.56 V"}));
    f.Form->CancelButton->click();

    // On the ATtiny15 REFS 01 is AREF on PB0, and 00 is VCC.
    ASSERT_TRUE(f.Rig.Load("ATtiny15"));
    f.Edit(p);
    EXPECT_EQ(items(f.Form->ADCPage->ReferenceList), (std::vector<std::string>{"VCC", "AREF (PB0)", "Internal 2.56 V",
                                                          "Internal 2.56 V, capacitor on AREF (PB0)"}));
    EXPECT_EQ(Text(f.Form->ADCPage->ReferenceList->currentText()), "AREF (PB0)");
    f.Form->CancelButton->click();
}

TEST(SetterForm, CancelLeavesTheObjectAsItWas)
{
    TFormRig f("ATmega163");
    // A timer payload whose clock select does not fit the list: the page
    // shows 0, but only in its copy.
    const TSetterPayload before(skTimer1, Zeros(16, {9, 1}));
    f.Edit(before);
    EXPECT_EQ(f.Form->TimerPanel->CSList->currentIndex(), 0);
    f.Form->TimerPanel->CTCBox->click();
    f.Form->PageControl->setCurrentIndex(skSPI);
    f.Form->CancelButton->click();
    EXPECT_TRUE(f.Form->Cancelled);
    EXPECT_EQ(f.Buffer(), before);
}

TEST(SetterForm, OKOnAnotherTabStoresThatTabsKind)
{
    TFormRig f("ATmega163");
    f.Edit({skWDTCR, {2, 1, 0}});
    f.Form->PageControl->setCurrentIndex(skTIMSK);
    f.Form->TIMSKPage->Boxes[1][0]->click();
    f.Form->OkButton->click();
    EXPECT_EQ(f.Buffer(), TSetterPayload(skTIMSK, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SetterForm, SharedControlsReloadFromTheBufferOnEveryTab)
{
    TFormRig f("ATmega161");
    // A UART payload read by the timer page: its indexes cut to the lists,
    // its flags read as bytes; OK stores the timer's own layout.
    f.Edit({skUART0, Zeros(20, {9, 1, 1, 1, 1, 0, 1, 1, 1, 255, 3, 1, 1, 1})});
    const TUARTPanel& u = *f.Form->UARTPanel;
    EXPECT_EQ(u.parentWidget(), f.Form->Sheets[skUART0]);
    u.RxBit8Box->click(); // not stored: the next tab reloads from the buffer
    f.Form->PageControl->setCurrentIndex(skUART1);
    EXPECT_EQ(u.parentWidget(), f.Form->Sheets[skUART1]);
    EXPECT_TRUE(u.RxBit8Box->isChecked());
    EXPECT_EQ(u.NumberField->value(), 255 + 3 * 256);

    f.Form->PageControl->setCurrentIndex(skTimer2);
    const TTimerPanel& t = *f.Form->TimerPanel;
    EXPECT_EQ(t.parentWidget(), f.Form->Sheets[skTimer2]);
    EXPECT_EQ(t.CSList->currentIndex(), 0);
    EXPECT_EQ(t.COMAList->currentIndex(), 1);
    EXPECT_TRUE(t.CTCBox->isChecked());
    f.Form->OkButton->click();
    EXPECT_EQ(f.Buffer(), TSetterPayload(skTimer2, Zeros(16, {0, 1, 1, 1, 1, 0, 1, 1, 1})));
}

TEST(SetterForm, RefusedStackPointerValueKeepsTheDialogOpen)
{
    TFormRig f("ATmega163");
    const TSetterPayload before(skTimer0, Zeros(16, {1}));
    f.Edit(before);
    f.Form->PageControl->setCurrentIndex(skSP);
    f.Form->SPPage->Show({skSP, {1, 0, 0}});
    f.Form->SPPage->ValueEdit->setText("#h100 +");
    f.Rig.UI.Boxes.clear();
    f.Form->OkButton->click();
    EXPECT_TRUE(f.Form->isVisible());
    ASSERT_EQ(f.Rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(f.Buffer(), before);
    EXPECT_EQ(Text(f.Form->SPPage->ValueEdit->selectedText()), "#h100 +");

    f.Form->SPPage->ValueEdit->setText("#h100");
    f.Form->OkButton->click();
    EXPECT_FALSE(f.Form->isVisible());
    EXPECT_EQ(f.Buffer(), TSetterPayload(skSP, {0x00, 0x01, 0}));
}

TEST(SetterForm, SenseTabsKeepOneChoiceEach)
{
    TFormRig f("ATmega163");
    f.Edit({skMCUCR, {0, 0, 0, 1, 3, 0, 0, 0, 0}});
    TMCUCRPage& m = *f.Form->MCUCRPage;
    ASSERT_EQ(m.SenseTabs->count(), 2);
    EXPECT_EQ(m.SenseList->currentIndex(), 1);
    EXPECT_EQ(Text(m.SenseList->currentText()), "Any logical change");
    m.SenseList->setCurrentIndex(2);
    m.SenseTabs->setCurrentIndex(1);
    EXPECT_EQ(m.SenseList->currentIndex(), 3);
    m.SenseList->setCurrentIndex(0);
    m.SenseTabs->setCurrentIndex(0);
    EXPECT_EQ(m.SenseList->currentIndex(), 2);
    f.Form->OkButton->click();
    EXPECT_EQ(f.Buffer(), TSetterPayload(skMCUCR, {0, 0, 0, 2, 0, 0, 0, 0, 0}));
}

TEST(SetterForm, WatchdogVoltageRewritesThePeriods)
{
    TFormRig f("AT90S8515");
    f.Edit({skWDTCR, {4, 0, 0}});
    TWDTCRPage& w = *f.Form->WDTCRPage;
    EXPECT_EQ(Text(w.PeriodList->currentText()), "0.24 s");
    w.VoltageList->setCurrentIndex(1);
    EXPECT_EQ(w.PeriodList->currentIndex(), 4);
    EXPECT_EQ(Text(w.PeriodList->currentText()), "0.75 s");
    // A stored object is described with the periods of the voltage chosen last.
    TTestPage page("S kind=5 payload=04,00,00");
    T_PObj cursor(&page.Current);
    cursor.Read();
    EXPECT_EQ(f.Form->GetCommentary(cursor), "Period: 0.75 s (@Vcc = 3.0 V)\r\nDisabled");
    f.Form->OkButton->click();
}

TEST(SetterForm, RussianTexts)
{
    TFormRig f("ATmega163");
    f.Form->SetLanguage('R');
    f.Edit({skSPI, {0, 0, 0, 0, 0, 0, 0, 0}});
    EXPECT_EQ(Text(f.Form->SPIPage->Group->title()), "Последовательный переферийный интерфейс");
    EXPECT_EQ(Text(f.Form->SPIPage->Boxes[1]->text()), "Полярность задающей частоты");
    f.Form->SPIPage->Boxes[6]->click();
    EXPECT_EQ(Text(f.Form->SPIPage->RateList->itemText(0)), "CK/2");
    f.Form->CancelButton->click();
    f.Edit({skTimer1, Zeros(16)});
    EXPECT_EQ(Text(f.Form->TimerPanel->FallingButton->text()), "Захват по заднему фронту");
    f.Form->CancelButton->click();
    f.Form->SetLanguage('E');
}

TEST(SetterForm, ExistenceOfTheBuffersKind)
{
    TFormRig f("ATtiny12");
    TSetterPayload({skUART, {}}).StoreInto(f.Object);
    EXPECT_FALSE(f.Form->ComponentExists());
    TSetterPayload({skWDTCR, {}}).StoreInto(f.Object);
    EXPECT_TRUE(f.Form->ComponentExists());
    TSetterForm generic;
    EXPECT_FALSE(generic.ComponentExists());
    TTestPage page("S kind=5");
    T_PObj cursor(&page.Current);
    cursor.Read();
    EXPECT_EQ(generic.GetCommentary(cursor), "Virtual...");
}

// One picture per page kind, filled with a payload that shows its controls.
TEST(SetterForm, Pictures)
{
    struct TPicture {
        const char* Chip;
        TSetterPayload Payload;
        char Language = 'E';
    };
    const TPicture pictures[] = {
        {"ATmega163", {skSP, {0x34, 0x02, 0}}},
        {"ATmega163", {skTimer1, Zeros(16, {2, 2, 3, 1, 1, 1, 1, 1, 0})}},
        {"ATmega163", {skTIMSK, {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}}},
        {"AT90S8515", {skWDTCR, {6, 1, 1}}},
        {"ATmega163", {skADC, {5, 1, 0, 1, 1, 1, 3, 1, 1, 1, 1}}},
        {"ATmega161", {skGIMSK, {5, 0}}},
        {"ATmega163", {skMCUCR, {1, 2, 0, 3, 2, 0, 0, 0, 0}}},
        {"ATmega163", {skACSR, {3, 1, 0, 1, 0, 0}}},
        {"ATmega163", {skSPI, {1, 1, 0, 1, 0, 1, 0, 1}}},
        {"ATmega161", {skUART1, Zeros(20, {1, 1, 0, 1, 0, 0, 0, 1, 1, 25, 0, 1, 1, 1})}},
        {"ATmega163", {skUART, Zeros(20, {1, 1, 0, 1, 0, 0, 0, 1, 1, 25, 0, 1, 1, 1})}, 'R'},
    };
    for (const TPicture& p : pictures) {
        TFormRig f(p.Chip);
        ASSERT_TRUE(f.Loaded);
        f.Form->SetLanguage(p.Language);
        f.Edit(p.Payload);
        const QImage image = f.Form->grab().toImage();
        EXPECT_EQ(image.size(), f.Form->size());
        const QString name = QStringLiteral("SetterForm_%1%2.png")
                                 .arg(SetterText(f.Rig.Setter.GetSetterName(p.Payload.Kind)).remove(' '))
                                 .arg(p.Language == 'R' ? QStringLiteral("_ru") : QString());
        EXPECT_TRUE(image.save(ArtefactPath(name))) << Text(name);
        f.Form->CancelButton->click();
        f.Form->SetLanguage('E');
    }
}

} // namespace
