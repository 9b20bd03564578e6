#include "simulator/qt/SimulatorForms.h"

#include "shell/qt/_IntegerEditorForm.h"
#include "simulator/WindowLayouts.h"
#include "simulator/_ChipModels.h"
#include "simulator/qt/_ADCForm.h"
#include "simulator/qt/_AllInterruptsForm.h"
#include "simulator/qt/_AnalogComparatorForm.h"
#include "simulator/qt/_ExternalInterruptsForm.h"
#include "simulator/qt/_AddWatchForm.h"
#include "simulator/qt/_EEPROMControlForm.h"
#include "simulator/qt/_TimerForm.h"
#include "simulator/qt/_WatchDogTimerForm.h"
#include "simulator/qt/_MapForm.h"
#include "simulator/qt/_ProcessTimeForm.h"
#include "simulator/qt/_PinsForm.h"
#include "simulator/qt/_PortForm.h"
#include "simulator/qt/_ProcessorForm.h"
#include "simulator/qt/_SPIForm.h"
#include "simulator/qt/_UARTForm.h"
#include "simulator/qt/_WatchForm.h"
#include "simulator/qt/_WorkingRegistersForm.h"

// The layout file's blocks of the interrupt flags, watchdog, SPI, pins and
// port A windows.
static constexpr std::size_t AllInterruptsBlock = 16;
static constexpr std::size_t WatchDogTimerBlock = 18;
static constexpr std::size_t SPIBlock = 25;
static constexpr std::size_t PinsBlock = 19;
static constexpr std::size_t PortABlock = 6;
// The blocks of the external interrupts, comparator and ADC windows.
static constexpr std::size_t ExternalInterruptsBlock = 17, AnalogComparatorBlock = 23, ADCBlock = 24;
static constexpr std::size_t UARTBlock = 26;

TSimulatorForms::TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, TXStr& xstr, IUserServices& ui,
    const TAlgorithmMessages& messages, QWidget* parent, TChipModels* models)
    : ValueEditor(xstr, ui, messages), Debug(debug)
{
    ValueEditorForm = std::make_unique<TIntegerEditorForm>(ValueEditor, ui, parent);
    ProcessorForm = std::make_unique<TProcessorForm>(debug, *layouts.Processor, ValueEditor, ui, parent);
    AllInterruptsForm = std::make_unique<TAllInterruptsForm>(debug, layouts[AllInterruptsBlock], parent);
    debug.SetView(TDebugWindow::Processor, ProcessorForm.get());
    debug.SetView(TDebugWindow::AllInterrupts, AllInterruptsForm.get());
    WorkingRegistersForm =
        std::make_unique<TWorkingRegistersForm>(debug, *layouts.WorkingRegisters, ValueEditor, ui, parent);
    debug.SetView(TDebugWindow::WorkingRegisters, WorkingRegistersForm.get());
    // The maps' blocks follow the processor window's in the layout file.
    const TMapKind kinds[] = {TMapKind::Program, TMapKind::SRAM, TMapKind::EEPROM, TMapKind::IORegisters};
    const TDebugWindow windows[] = {TDebugWindow::PgmMap, TDebugWindow::SRAMMap, TDebugWindow::EEPROMMap,
        TDebugWindow::IORegistersMap};
    for (std::size_t i = 0; i < MapForms.size(); ++i) {
        MapForms[i] = std::make_unique<TMapForm>(kinds[i], debug, layouts[1 + i], ValueEditor, parent);
        debug.SetView(windows[i], MapForms[i].get());
    }
    AddWatchForm = std::make_unique<TAddWatchForm>(ui, parent);
    const TWatchKind watchKinds[] = {TWatchKind::SRAM, TWatchKind::EEPROM, TWatchKind::Program};
    const TDebugWindow watchWindows[] = {TDebugWindow::SRAMWatch, TDebugWindow::EEPROMWatch, TDebugWindow::PgmWatch};
    for (std::size_t i = 0; i < WatchForms.size(); ++i) {
        WatchForms[i] = std::make_unique<TWatchForm>(
            watchKinds[i], debug, *layouts.Watches[i], ValueEditor, *AddWatchForm, ui, parent);
        debug.SetView(watchWindows[i], WatchForms[i].get());
    }
    if (models) {
        const TDebugWindow timers[] = {TDebugWindow::Timer0, TDebugWindow::Timer1, TDebugWindow::Timer2};
        for (std::size_t i = 0; i < TimerForms.size(); ++i) {
            TimerForms[i] = std::make_unique<TTimerForm>(
                debug, models->Timers[i], models->Pins, *layouts.Timers[i], ValueEditor, ui, parent);
            debug.SetView(timers[i], TimerForms[i].get());
        }
        EEPROMControlForm = std::make_unique<TEEPROMControlForm>(
            debug, models->EEPROM, *layouts.EEPROMControl, ValueEditor, ui, parent);
        debug.SetView(TDebugWindow::EEPROMControl, EEPROMControlForm.get());
        WatchDogTimerForm = std::make_unique<TWatchDogTimerForm>(
            debug, models->Watchdog, layouts[WatchDogTimerBlock], ValueEditor, ui, parent);
        debug.SetView(TDebugWindow::WatchDogTimer, WatchDogTimerForm.get());
        SPIForm = std::make_unique<TSPIForm>(debug, models->SPI, layouts[SPIBlock], ValueEditor, ui, parent);
        debug.SetView(TDebugWindow::SPI, SPIForm.get());
        ProcessTimeForm = std::make_unique<TProcessTimeForm>(models->Stopwatches, *layouts.ProcessTime, parent);
        debug.SetView(TDebugWindow::ProcessTime, ProcessTimeForm.get());
        PinsForm = std::make_unique<TPinsForm>(debug, models->Pins, layouts[PinsBlock], ValueEditor, parent);
        debug.SetView(TDebugWindow::Pins, PinsForm.get());
        for (std::size_t i = 0; i < PortForms.size(); ++i) {
            PortForms[i] = std::make_unique<TPortForm>(
                debug, models->Ports[i], layouts[PortABlock + i], ValueEditor, parent);
            debug.SetView(static_cast<TDebugWindow>(static_cast<std::size_t>(TDebugWindow::PortA) + i),
                PortForms[i].get());
        }
    }
    ExternalInterruptsForm = std::make_unique<TExternalInterruptsForm>(debug, layouts[ExternalInterruptsBlock], parent);
    debug.SetView(TDebugWindow::ExternalInterrupts, ExternalInterruptsForm.get());
    AnalogComparatorForm = std::make_unique<TAnalogComparatorForm>(debug, layouts[AnalogComparatorBlock], parent);
    debug.SetView(TDebugWindow::AnalogComparator, AnalogComparatorForm.get());
    ADCForm = std::make_unique<TADCForm>(debug, layouts[ADCBlock], ValueEditor, ui, parent);
    debug.SetView(TDebugWindow::ADC, ADCForm.get());
    UARTBlocks[0] = std::make_unique<TWindowLayout>("UART0Form", 320, 200, 320, 260, false, false);
    UARTBlocks[1] = std::make_unique<TWindowLayout>("UART1Form", 340, 220, 320, 260, false, false);
    UARTForms[0] = std::make_unique<TUARTForm>(debug, layouts[UARTBlock], ValueEditor, ui, parent);
    UARTForms[1] = std::make_unique<TUART0Form>(debug, *UARTBlocks[0], ValueEditor, ui, parent);
    UARTForms[2] = std::make_unique<TUART1Form>(debug, *UARTBlocks[1], ValueEditor, ui, parent);
    const TDebugWindow uartWindows[] = {TDebugWindow::UART, TDebugWindow::UART0, TDebugWindow::UART1};
    for (std::size_t i = 0; i < UARTForms.size(); ++i)
        debug.SetView(uartWindows[i], UARTForms[i].get());
}

void TSimulatorForms::SetLabels(const TWeb& web) { WatchForms[2]->SetLabels(&web); }

TSimulatorForms::~TSimulatorForms()
{
    Debug.SetView(TDebugWindow::Processor, nullptr);
    Debug.SetView(TDebugWindow::AllInterrupts, nullptr);
    Debug.SetView(TDebugWindow::WorkingRegisters, nullptr);
    for (TDebugWindow w : {TDebugWindow::PgmMap, TDebugWindow::SRAMMap, TDebugWindow::EEPROMMap,
             TDebugWindow::IORegistersMap, TDebugWindow::SRAMWatch, TDebugWindow::EEPROMWatch,
             TDebugWindow::PgmWatch, TDebugWindow::Timer0, TDebugWindow::Timer1, TDebugWindow::Timer2,
             TDebugWindow::EEPROMControl, TDebugWindow::WatchDogTimer, TDebugWindow::SPI, TDebugWindow::ProcessTime,
             TDebugWindow::Pins, TDebugWindow::PortA, TDebugWindow::PortB, TDebugWindow::PortC,
             TDebugWindow::PortD, TDebugWindow::PortE, TDebugWindow::PortF,
             TDebugWindow::ExternalInterrupts, TDebugWindow::AnalogComparator, TDebugWindow::ADC,
             TDebugWindow::UART, TDebugWindow::UART0, TDebugWindow::UART1})
        Debug.SetView(w, nullptr);
}
