#include "compiler/qt/_AVRSetterForm.h"

#include "compiler/qt/SetterPages.h"
#include "model/_Obj.h"
#include "platform/SysUtils.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

TAVRSetterForm::TAVRSetterForm(TAVRSetter& setter, IUserServices& ui, QWidget* parent)
    : TSetterForm(parent), Setter(setter), UI(ui)
{
    setWindowTitle(QStringLiteral("Control Registers Setter"));
    for (int kind = 0; kind < SetterKindCount; ++kind) {
        Sheets[static_cast<std::size_t>(kind)] = new QWidget;
        new QVBoxLayout(Sheets[static_cast<std::size_t>(kind)]);
        PageControl->addTab(Sheets[static_cast<std::size_t>(kind)],
            SetterText(Setter.GetSetterName(static_cast<std::uint32_t>(kind))));
    }
    auto sheet = [this](int kind) { return Sheets[static_cast<std::size_t>(kind)]; };
    auto place = [&sheet](int kind, QWidget* page) {
        sheet(kind)->layout()->setContentsMargins(0, 0, 0, 0);
        sheet(kind)->layout()->addWidget(page);
    };
    place(skSP, SPPage = new TSPPage(Setter.SPSetter, sheet(skSP)));
    // The shared panels live on the first sheet of their kinds.
    place(skTimer0, TimerPanel = new TTimerPanel(sheet(skTimer0)));
    place(skTIMSK, TIMSKPage = new TTIMSKPage(Setter, sheet(skTIMSK)));
    place(skWDTCR, WDTCRPage = new TWDTCRPage(Setter.WDTCRSetter, sheet(skWDTCR)));
    place(skADC, ADCPage = new TADCPage(Setter.ADCSetter, sheet(skADC)));
    place(skGIMSK, GIMSKPage = new TGIMSKPage(Setter.GIMSKSetter, sheet(skGIMSK)));
    place(skMCUCR, MCUCRPage = new TMCUCRPage(Setter.MCUCRSetter, Setter.StateWords, sheet(skMCUCR)));
    place(skACSR, ACSRPage = new TACSRPage(Setter.ACSRSetter, sheet(skACSR)));
    place(skSPI, SPIPage = new TSPIPage(Setter.SPISetter, sheet(skSPI)));
    place(skUART, UARTPanel = new TUARTPanel(Setter.ControlUARTTabSheet, sheet(skUART)));
    for (int kind = skTimer1; kind <= skTimer2; ++kind)
        sheet(kind)->layout()->setContentsMargins(0, 0, 0, 0);
    for (int kind = skUART0; kind <= skUART1; ++kind)
        sheet(kind)->layout()->setContentsMargins(0, 0, 0, 0);

    // Every tab caption in view: the dialog is as wide as the chip's tabs
    // need (ChipChanged).
    PageControl->setUsesScrollButtons(false);
    connect(PageControl, &QTabWidget::currentChanged, this, &TAVRSetterForm::PageChanged);

    Setter.OnChipChanged = [this] { ChipChanged(); };
    SetLanguage(Setter.Language());
    ChipChanged();
}

TAVRSetterForm::~TAVRSetterForm()
{
    Setter.OnChipChanged = nullptr;
}

std::string TAVRSetterForm::GetCommentary(const T_PObj& obj)
{
    return Setter.GetCommentary(obj);
}

bool TAVRSetterForm::ComponentExists()
{
    return Buffer && Setter.ComponentExists(Buffer->SetterKind);
}

void TAVRSetterForm::SetLanguage(char language)
{
    Setter.SetLanguage(language);
    SPPage->ApplyLanguage();
    TIMSKPage->ApplyLanguage();
    WDTCRPage->ApplyLanguage();
    ADCPage->ApplyLanguage();
    GIMSKPage->ApplyLanguage();
    ACSRPage->ApplyLanguage();
    SPIPage->ApplyLanguage();
    UARTPanel->ApplyLanguage();
}

void TAVRSetterForm::ChipChanged()
{
    for (int kind = 0; kind < SetterKindCount; ++kind)
        PageControl->setTabVisible(kind, Setter.ComponentExists(static_cast<std::uint32_t>(kind)));
    PageControl->setTabText(skGIMSK, SetterText(Setter.GetSetterName(skGIMSK)));
    setFixedSize(std::max(620, PageControl->tabBar()->sizeHint().width() + 40), 480);
    SPPage->ChipChanged();
    TIMSKPage->ApplyLanguage();
    TIMSKPage->ChipChanged();
    WDTCRPage->ChipChanged();
    ADCPage->ChipChanged();
    GIMSKPage->ChipChanged();
    MCUCRPage->ChipChanged();
    ACSRPage->ChipChanged();
    SPIPage->ChipChanged();
}

void TAVRSetterForm::MovePanel(QWidget* panel, int kind)
{
    QWidget* target = Sheets[static_cast<std::size_t>(kind)];
    if (panel->parentWidget() == target)
        return;
    if (QWidget* old = panel->parentWidget(); old && old->layout())
        old->layout()->removeWidget(panel);
    target->layout()->addWidget(panel);
    panel->show();
}

void TAVRSetterForm::ShowPage(int kind)
{
    switch (kind) {
    case skSP: SPPage->Show(Working); break;
    case skTimer0:
    case skTimer1:
    case skTimer2:
        MovePanel(TimerPanel, kind);
        TimerPanel->Show(*Setter.TimerPage(static_cast<std::uint32_t>(kind)), static_cast<std::uint16_t>(kind), Working);
        break;
    case skTIMSK: TIMSKPage->Show(Working); break;
    case skWDTCR: WDTCRPage->Show(Working); break;
    case skADC: ADCPage->Show(Working); break;
    case skGIMSK: GIMSKPage->Show(Working); break;
    case skMCUCR: MCUCRPage->Show(Working); break;
    case skACSR: ACSRPage->Show(Working); break;
    case skSPI: SPIPage->Show(Working); break;
    case skUART:
    case skUART0:
    case skUART1:
        MovePanel(UARTPanel, kind);
        UARTPanel->Show(*Setter.UARTPage(static_cast<std::uint32_t>(kind)), Working);
        break;
    default: break;
    }
}

TSetterPayload TAVRSetterForm::StorePage(int kind)
{
    switch (kind) {
    case skSP: return SPPage->Store(Setter.Scanner());
    case skTimer0:
    case skTimer1:
    case skTimer2: return TimerPanel->Store();
    case skTIMSK: return TIMSKPage->Store();
    case skWDTCR: return WDTCRPage->Store();
    case skADC: return ADCPage->Store();
    case skGIMSK: return GIMSKPage->Store();
    case skMCUCR: return MCUCRPage->Store();
    case skACSR: return ACSRPage->Store();
    case skSPI: return SPIPage->Store();
    default: return UARTPanel->Store();
    }
}

void TAVRSetterForm::FormShow()
{
    Cancelled = false;
    if (!Buffer)
        return;
    Working = TSetterPayload::Of(*Buffer);
    int kind = Buffer->SetterKind;
    if (kind >= SetterKindCount)
        return;
    // A new object's buffer holds the kind of whatever stood under the
    // cursor; a page the chip lacks is hidden, and the dialog opens on the
    // first page the chip has instead.
    if (!Setter.ComponentExists(static_cast<std::uint32_t>(kind)))
        for (int k = 0; k < SetterKindCount; ++k)
            if (Setter.ComponentExists(static_cast<std::uint32_t>(k))) {
                kind = k;
                break;
            }
    Showing = true;
    PageControl->setCurrentIndex(kind);
    Showing = false;
    ShowPage(PageControl->currentIndex());
}

void TAVRSetterForm::PageChanged(int index)
{
    if (Showing || !isVisible())
        return;
    // The shared controls follow the tab and show the buffer's payload,
    // whatever kind it was written for.
    if ((index >= skTimer0 && index <= skTimer2) || (index >= skUART && index <= skUART1))
        ShowPage(index);
    else if (index == skADC)
        ADCPage->UpdateEnabling();
}

void TAVRSetterForm::OkButtonClick()
{
    const int kind = PageControl->currentIndex();
    if (Buffer && kind >= 0 && kind < SetterKindCount) {
        TSetterPayload p;
        try {
            p = StorePage(kind);
        } catch (const Exception& e) {
            // The value the stack-pointer page refuses: the dialog stays
            // open on it, the buffer unchanged.
            ShowErrorBox(UI, e.Message);
            if (kind == skSP) {
                SPPage->ValueEdit->setFocus();
                SPPage->ValueEdit->selectAll();
            }
            return;
        }
        p.Kind = static_cast<std::uint16_t>(kind);
        p.StoreInto(*Buffer);
    }
    TSetterForm::OkButtonClick();
}
