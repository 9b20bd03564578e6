#pragma once
// The peripheral models of a chip that a machine is made with, in the
// machine's order of a cycle: timers 0, 1 and 2, the EEPROM access
// registers, the watchdog, the pin model, the ports A to F (views of
// their registers and pins), the ADC, the SPI, the UARTs, the external
// interrupts, the analog comparator and the stopwatches. The chip tells
// the external interrupts its type at every load. The timers read the
// chip's timer descriptions (none: no timers) and, at each set-up, the
// chip's fast-PWM flag.

#include "simulator/_ADCModel.h"
#include "simulator/_AnalogComparatorModel.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/_ExternalInterruptsModel.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"
#include "simulator/_SPIModel.h"
#include "simulator/_Stopwatches.h"
#include "simulator/_PortModel.h"
#include "simulator/_TimerModel.h"
#include "simulator/_UARTModel.h"
#include "simulator/_Watchdog.h"

#include <array>

class TChip;
class TPeripherialComponents;

class TChipModels {
public:
    TChipModels() = default;
    ~TChipModels();
    TChipModels(const TChipModels&) = delete;
    TChipModels& operator=(const TChipModels&) = delete;

    // periphery and chip may be null. The models join the machine for
    // good; the external interrupts listen to the chip until destroyed.
    void AddTo(TMachine& machine, const TPeripherialComponents* periphery, TChip* chip);

    std::array<TTimerModel, 3> Timers{TTimerModel(0), TTimerModel(1), TTimerModel(2)};
    // The start of the prescaler the synchronous timers share.
    std::int64_t TimersPrescalerOrigin = 0;
    TEEPROMControl EEPROM;
    TWatchdog Watchdog;
    TPinModel Pins;
    TSPIModel SPI;
    TStopwatches Stopwatches;
    std::array<TPortModel, 6> Ports{
        TPortModel('A'), TPortModel('B'), TPortModel('C'), TPortModel('D'), TPortModel('E'), TPortModel('F')};
    TADCModel ADC;
    TAnalogComparatorModel AnalogComparator;
    TExternalInterruptsModel ExternalInterrupts;
    // UART, UART0, UART1: ticked after the pins, in this order.
    std::array<TUARTModel, 3> UARTs{TUARTModel(-1), TUARTModel(0), TUARTModel(1)};

private:
    TChip* ListenedChip = nullptr;
};
