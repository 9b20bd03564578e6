#pragma once
// The per-cycle peripheral models of a chip that a machine is made with:
// timers 0, 1 and 2, the EEPROM access registers, the watchdog, the pin
// model and the UARTs, ticked in that order; the pin model is set up first,
// so that the others can bind to its pins. The timers read the
// chip's timer descriptions (none: no timers) and, at each set-up, the
// chip's fast-PWM flag.

#include "simulator/_EEPROMControl.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"
#include "simulator/_TimerModel.h"
#include "simulator/_UARTModel.h"
#include "simulator/_Watchdog.h"

#include <array>

class TChip;
class TPeripherialComponents;

class TChipModels {
public:
    TChipModels() = default;
    TChipModels(const TChipModels&) = delete;
    TChipModels& operator=(const TChipModels&) = delete;

    // periphery and chip may be null. The models join the machine for
    // good.
    void AddTo(TMachine& machine, const TPeripherialComponents* periphery, const TChip* chip);

    std::array<TTimerModel, 3> Timers{TTimerModel(0), TTimerModel(1), TTimerModel(2)};
    TEEPROMControl EEPROM;
    TWatchdog Watchdog;
    TPinModel Pins;
    // UART, UART0, UART1: ticked after the pins, in this order.
    std::array<TUARTModel, 3> UARTs{TUARTModel(-1), TUARTModel(0), TUARTModel(1)};

private:
    // Ticks the pins after the other models of the cycle.
    class TPinTicker : public TPeripheralModel {
    public:
        explicit TPinTicker(TPinModel& pins) : Pins(pins) {}
        void SetupForChip(TMachine&) override {}
        void Reset() override {}
        void Tick() override { Pins.Tick(); }
        bool Ticks() const override { return Pins.Available; }

    private:
        TPinModel& Pins;
    };
    TPinTicker PinTicker{Pins};
};
