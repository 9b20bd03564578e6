#pragma once
// The simulator windows of the environment, made once with the main window
// and hidden: each bound to its block of the layout file and to the
// debugger as its view; the value editor dialog their value tables share.
// The windows of peripherals and memories that are not built yet are not
// made; the debugger's table holds none for them.

#include "shell/_IntegerEditorForm.h"
#include "simulator/_Debug.h"

#include <array>
#include <memory>

class IUserServices;
class QWidget;
class TADCForm;
class TAnalogComparatorForm;
class TExternalInterruptsForm;
class TAlgorithmMessages;
class TAllInterruptsForm;
class TIntegerEditorForm;
class TAddWatchForm;
class TChipModels;
class TEEPROMControlForm;
class TTimerForm;
class TWatchDogTimerForm;
class TMapForm;
class TPinsForm;
class TPortForm;
class TWatchForm;
class TWeb;
class TProcessorForm;
class TProcessTimeForm;
class TSPIForm;
class TUARTForm;
class TWorkingRegistersForm;
class TWindowLayout;
class TWindowLayouts;
class TXStr;

class TSimulatorForms {
public:
    // models: the machine's peripheral models, whose windows are made only
    // with them.
    TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, TXStr& xstr, IUserServices& ui,
        const TAlgorithmMessages& messages, QWidget* parent, TChipModels* models = nullptr);
    ~TSimulatorForms();
    TSimulatorForms(const TSimulatorForms&) = delete;
    TSimulatorForms& operator=(const TSimulatorForms&) = delete;

    // The window a View-menu caption names, made or not.
    bool HasWindow(TDebugWindow window) const { return Debug.View(window) != nullptr; }

    TIntegerEditor ValueEditor;
    std::unique_ptr<TIntegerEditorForm> ValueEditorForm;
    std::unique_ptr<TProcessorForm> ProcessorForm;
    std::unique_ptr<TAllInterruptsForm> AllInterruptsForm;
    std::unique_ptr<TWorkingRegistersForm> WorkingRegistersForm;
    // Program, SRAM, EEPROM, I/O registers.
    std::array<std::unique_ptr<TMapForm>, 4> MapForms;
    std::unique_ptr<TAddWatchForm> AddWatchForm;
    // SRAM, EEPROM, program.
    std::array<std::unique_ptr<TWatchForm>, 3> WatchForms;
    std::unique_ptr<TSPIForm> SPIForm;
    std::unique_ptr<TProcessTimeForm> ProcessTimeForm;

    // Timers 0, 1 and 2, the EEPROM control, the watchdog: made with the
    // peripheral models.
    std::array<std::unique_ptr<TTimerForm>, 3> TimerForms;
    std::unique_ptr<TEEPROMControlForm> EEPROMControlForm;
    std::unique_ptr<TWatchDogTimerForm> WatchDogTimerForm;

    // Made when the debugger's machine has the pin and port models.
    std::unique_ptr<TPinsForm> PinsForm;
    std::array<std::unique_ptr<TPortForm>, 6> PortForms; // A to F
    std::unique_ptr<TExternalInterruptsForm> ExternalInterruptsForm;
    std::unique_ptr<TAnalogComparatorForm> AnalogComparatorForm;
    std::unique_ptr<TADCForm> ADCForm;
    // UART, UART0, UART1; the numbered ones have no block in the layout
    // file and keep theirs here.
    std::array<std::unique_ptr<TWindowLayout>, 2> UARTBlocks;
    std::array<std::unique_ptr<TUARTForm>, 3> UARTForms;

    // The program's labels, for the program watch.
    void SetLabels(const TWeb& web);

private:
    TDebug& Debug;
};
