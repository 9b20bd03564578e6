#pragma once
// The simulator windows of the environment, made once with the main window
// and hidden, one for each row of the window table: each bound to its block
// of the layout file and to the debugger as its view, and sharing the value
// editor that the main window gives. Without the machine's models, the
// windows that show one are not made and the debugger holds none for them.

#include "simulator/_Debug.h"

#include <array>
#include <memory>

class IUserServices;
class QWidget;
class TADCForm;
class TAnalogComparatorForm;
class TExternalInterruptsForm;
class TAllInterruptsForm;
class IValueEditor;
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

class TSimulatorForms {
public:
    // models: the machine's peripheral models, whose windows are made only
    // with them.
    TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, IValueEditor& editor, IUserServices& ui,
        QWidget* parent, TChipModels* models = nullptr);
    ~TSimulatorForms();
    TSimulatorForms(const TSimulatorForms&) = delete;
    TSimulatorForms& operator=(const TSimulatorForms&) = delete;

    // The window, made or not.
    bool HasWindow(TDebugWindow window) const { return Debug.View(window) != nullptr; }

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
    // UART, UART0, UART1.
    std::array<std::unique_ptr<TUARTForm>, 3> UARTForms;

    // The program's labels, for the program watch.
    void SetLabels(const TWeb& web);

private:
    TDebug& Debug;
};
