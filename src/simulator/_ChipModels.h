#pragma once
// The per-cycle peripheral models of a chip that a machine is made with:
// timers 0, 1 and 2, the EEPROM access registers, the watchdog, the pin
// model, the SPI and the stopwatches, ticked in that order; the pin model
// is set up first, so that the others can bind to its pins. The ports A
// to F rebuild their PIN registers from the pins after every instruction.
// The timers read the
// chip's timer descriptions (none: no timers) and, at each set-up, the
// chip's fast-PWM flag.

#include "simulator/_EEPROMControl.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"
#include "simulator/_SPIModel.h"
#include "simulator/_Stopwatches.h"
#include "simulator/_PortModel.h"
#include "simulator/_TimerModel.h"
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
    TSPIModel SPI;
    TStopwatches Stopwatches;
    std::array<TPortModel, 6> Ports{
        TPortModel('A'), TPortModel('B'), TPortModel('C'), TPortModel('D'), TPortModel('E'), TPortModel('F')};

private:
    // Ticks the pins after the other models of the cycle.
    class TPinTicker : public TPeripheralModel {
    public:
        explicit TPinTicker(TPinModel& pins) : Pins(pins) {}
        void SetupForChip(TMachine&) override {}
        void Reset() override {}
        void Tick() override { Pins.Tick(); }
        bool Ticks() const override { return Pins.Available; }
        bool Advances() const override { return true; }
        std::int64_t QuietTicks() override { return Pins.QuietTicks(); }
        void Advance(std::int64_t ticks) override { Pins.Advance(ticks); }

    private:
        TPinModel& Pins;
    };
    TPinTicker PinTicker{Pins};
};
