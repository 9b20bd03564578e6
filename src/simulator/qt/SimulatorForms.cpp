#include "simulator/qt/SimulatorForms.h"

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

#include <stdexcept>

namespace {

using W = TDebugWindow;

// The window's model among the machine's, of the type its window takes.
template <typename T>
T& ModelOf(TDebugWindow window, TChipModels& models)
{
    const TDebugWindowInfo& w = DebugWindowInfo(window);
    T* model = w.Model ? dynamic_cast<T*>(w.Model(models)) : nullptr;
    if (!model)
        throw std::logic_error("the window table gives " + std::string(w.FormName) + " no model of its kind");
    return *model;
}

std::size_t Nth(TDebugWindow window, TDebugWindow first)
{
    return static_cast<std::size_t>(window) - static_cast<std::size_t>(first);
}

} // namespace

TSimulatorForms::TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, IValueEditor& editor, IUserServices& ui,
    QWidget* parent, TChipModels* models)
    : Debug(debug)
{
    AddWatchForm = std::make_unique<TAddWatchForm>(ui, parent);
    for (const TDebugWindowInfo& info : DebugWindows()) {
        const W w = info.Window;
        TWindowLayout& block = layouts.Block(w);
        // The windows of a model are made with the machine's models only.
        if (info.Model && !models)
            continue;
        IDebugView* view = nullptr;
        switch (w) {
        case W::PgmMap:
        case W::SRAMMap:
        case W::EEPROMMap:
        case W::IORegistersMap: {
            static constexpr TMapKind kinds[] = {TMapKind::Program, TMapKind::SRAM, TMapKind::EEPROM,
                TMapKind::IORegisters};
            auto& form = MapForms[Nth(w, W::PgmMap)];
            form = std::make_unique<TMapForm>(kinds[Nth(w, W::PgmMap)], debug, block, editor, parent);
            view = form.get();
            break;
        }
        case W::WorkingRegisters:
            WorkingRegistersForm =
                std::make_unique<TWorkingRegistersForm>(debug, *layouts.WorkingRegisters, editor, ui, parent);
            view = WorkingRegistersForm.get();
            break;
        case W::PortA:
        case W::PortB:
        case W::PortC:
        case W::PortD:
        case W::PortE:
        case W::PortF: {
            auto& form = PortForms[Nth(w, W::PortA)];
            form = std::make_unique<TPortForm>(debug, ModelOf<TPortModel>(w, *models), block, editor, parent);
            view = form.get();
            break;
        }
        case W::Processor:
            ProcessorForm = std::make_unique<TProcessorForm>(debug, *layouts.Processor, editor, ui, parent);
            view = ProcessorForm.get();
            break;
        case W::Timer0:
        case W::Timer1:
        case W::Timer2: {
            auto& form = TimerForms[Nth(w, W::Timer0)];
            form = std::make_unique<TTimerForm>(debug, ModelOf<TTimerModel>(w, *models),
                ModelOf<TPinModel>(W::Pins, *models), *layouts.Timers[Nth(w, W::Timer0)], editor, ui, parent);
            view = form.get();
            break;
        }
        case W::EEPROMControl:
            EEPROMControlForm = std::make_unique<TEEPROMControlForm>(
                debug, ModelOf<TEEPROMControl>(w, *models), *layouts.EEPROMControl, editor, ui, parent);
            view = EEPROMControlForm.get();
            break;
        case W::AllInterrupts:
            AllInterruptsForm = std::make_unique<TAllInterruptsForm>(debug, block, parent);
            view = AllInterruptsForm.get();
            break;
        case W::ExternalInterrupts:
            // Finds its model in the machine at every set-up.
            ExternalInterruptsForm = std::make_unique<TExternalInterruptsForm>(debug, block, parent);
            view = ExternalInterruptsForm.get();
            break;
        case W::WatchDogTimer:
            WatchDogTimerForm = std::make_unique<TWatchDogTimerForm>(
                debug, ModelOf<TWatchdog>(w, *models), block, editor, ui, parent);
            view = WatchDogTimerForm.get();
            break;
        case W::Pins:
            PinsForm = std::make_unique<TPinsForm>(debug, ModelOf<TPinModel>(w, *models), block, editor, parent);
            view = PinsForm.get();
            break;
        case W::SRAMWatch:
        case W::EEPROMWatch:
        case W::PgmWatch: {
            static constexpr TWatchKind kinds[] = {TWatchKind::SRAM, TWatchKind::EEPROM, TWatchKind::Program};
            const std::size_t i = Nth(w, W::SRAMWatch);
            WatchForms[i] = std::make_unique<TWatchForm>(
                kinds[i], debug, *layouts.Watches[i], editor, *AddWatchForm, ui, parent);
            view = WatchForms[i].get();
            break;
        }
        case W::AnalogComparator:
            AnalogComparatorForm = std::make_unique<TAnalogComparatorForm>(debug, block, parent);
            view = AnalogComparatorForm.get();
            break;
        case W::ADC:
            ADCForm = std::make_unique<TADCForm>(debug, block, editor, ui, parent);
            view = ADCForm.get();
            break;
        case W::SPI:
            SPIForm = std::make_unique<TSPIForm>(debug, ModelOf<TSPIModel>(w, *models), block, editor, ui, parent);
            view = SPIForm.get();
            break;
        case W::UART:
            UARTForms[0] = std::make_unique<TUARTForm>(debug, block, editor, ui, parent);
            view = UARTForms[0].get();
            break;
        case W::UART0:
            UARTForms[1] = std::make_unique<TUART0Form>(debug, block, editor, ui, parent);
            view = UARTForms[1].get();
            break;
        case W::UART1:
            UARTForms[2] = std::make_unique<TUART1Form>(debug, block, editor, ui, parent);
            view = UARTForms[2].get();
            break;
        case W::ProcessTime:
            ProcessTimeForm =
                std::make_unique<TProcessTimeForm>(ModelOf<TStopwatches>(w, *models), *layouts.ProcessTime, parent);
            view = ProcessTimeForm.get();
            break;
        }
        debug.SetView(w, view);
    }
}

void TSimulatorForms::SetLabels(const TWeb& web) { WatchForms[2]->SetLabels(&web); }

TSimulatorForms::~TSimulatorForms()
{
    for (const TDebugWindowInfo& info : DebugWindows())
        Debug.SetView(info.Window, nullptr);
}
