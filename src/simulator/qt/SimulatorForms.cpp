#include "simulator/qt/SimulatorForms.h"

#include "shell/qt/_IntegerEditorForm.h"
#include "simulator/WindowLayouts.h"
#include "simulator/_PinModel.h"
#include "simulator/qt/_AllInterruptsForm.h"
#include "simulator/qt/_AddWatchForm.h"
#include "simulator/qt/_MapForm.h"
#include "simulator/qt/_PinsForm.h"
#include "simulator/qt/_PortForm.h"
#include "simulator/qt/_ProcessorForm.h"
#include "simulator/qt/_WatchForm.h"
#include "simulator/qt/_WorkingRegistersForm.h"

#include <type_traits>

// The layout file's blocks of the interrupt flags, pins and port A
// windows.
static constexpr std::size_t AllInterruptsBlock = 16;
static constexpr std::size_t PinsBlock = 19;
static constexpr std::size_t PortABlock = 6;

// The machine's model of the kind; none when it has none.
template <typename T>
static T* FindModel(TMachine& machine, char letter = 0)
{
    for (TPeripheralModel* p : machine.Peripherals())
        if (auto* m = dynamic_cast<T*>(p)) {
            if constexpr (std::is_same_v<T, TPortModel>) {
                if (m->Letter != letter)
                    continue;
            }
            return m;
        }
    return nullptr;
}

TSimulatorForms::TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, TXStr& xstr, IUserServices& ui,
    const TAlgorithmMessages& messages, QWidget* parent)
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
    if (TPinModel* pins = FindModel<TPinModel>(debug.Machine)) {
        PinsForm = std::make_unique<TPinsForm>(debug, *pins, layouts[PinsBlock], ValueEditor, parent);
        debug.SetView(TDebugWindow::Pins, PinsForm.get());
    }
    for (std::size_t i = 0; i < PortForms.size(); ++i)
        if (TPortModel* port = FindModel<TPortModel>(debug.Machine, static_cast<char>('A' + i))) {
            PortForms[i] = std::make_unique<TPortForm>(debug, *port, layouts[PortABlock + i], ValueEditor, parent);
            debug.SetView(static_cast<TDebugWindow>(static_cast<std::size_t>(TDebugWindow::PortA) + i),
                PortForms[i].get());
        }
}

void TSimulatorForms::SetLabels(const TWeb& web) { WatchForms[2]->SetLabels(&web); }

TSimulatorForms::~TSimulatorForms()
{
    Debug.SetView(TDebugWindow::Processor, nullptr);
    Debug.SetView(TDebugWindow::AllInterrupts, nullptr);
    Debug.SetView(TDebugWindow::WorkingRegisters, nullptr);
    for (TDebugWindow w : {TDebugWindow::PgmMap, TDebugWindow::SRAMMap, TDebugWindow::EEPROMMap,
             TDebugWindow::IORegistersMap, TDebugWindow::SRAMWatch, TDebugWindow::EEPROMWatch,
             TDebugWindow::PgmWatch, TDebugWindow::Pins, TDebugWindow::PortA, TDebugWindow::PortB,
             TDebugWindow::PortC, TDebugWindow::PortD, TDebugWindow::PortE, TDebugWindow::PortF})
        Debug.SetView(w, nullptr);
}
