#include "simulator/_ChipModels.h"

#include "simulator/_ADCModel.h"
#include "simulator/_AnalogComparatorModel.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/_ExternalInterruptsModel.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"
#include "simulator/_PortModel.h"
#include "simulator/_SPIModel.h"
#include "simulator/_Stopwatches.h"
#include "simulator/_TimerModel.h"
#include "simulator/_UARTModel.h"
#include "simulator/_Watchdog.h"

namespace {

// The machine's order of a cycle: timers 0, 1 and 2, the EEPROM access
// registers, the watchdog, the pin model, the ports A to F (views of their
// registers and pins), the ADC, the SPI, the UARTs (UART, UART0, UART1),
// the external interrupts, the analog comparator, and last the
// stopwatches, which count the cycles every other model has added.
constexpr const TModelKind* Kinds[] = {&TimerModelKind, &EEPROMControlKind, &WatchdogKind, &PinModelKind,
    &PortModelKind, &ADCModelKind, &SPIModelKind, &UARTModelKind, &ExternalInterruptsModelKind,
    &AnalogComparatorModelKind, &StopwatchesKind};

} // namespace

std::span<const TModelKind* const> ModelKinds() { return Kinds; }

TChipModels::TChipModels()
{
    for (const TModelKind* kind : Kinds)
        kind->Make(Models);
}

TChipModels::~TChipModels() = default;

void TChipModels::AddTo(TMachine& machine, const TPeripherialComponents* periphery, TChip* chip)
{
    // The pin model is the one whose levels the others watch.
    if (TPinModel* pins = Find<TPinModel>())
        machine.SetPins(*pins);
    for (const auto& m : Models) {
        machine.AddPeripheral(*m);
        m->Join(*this, periphery, chip);
    }
}

void TChipModels::Renew(TMachine& machine, const TPeripherialComponents* periphery, TChip* chip)
{
    std::vector<std::unique_ptr<TPeripheralModel>> fresh;
    for (const TModelKind* kind : Kinds)
        kind->Make(fresh);
    // The kinds make the same models in the same order every time.
    for (std::size_t i = 0; i < fresh.size() && i < Models.size(); ++i)
        fresh[i]->Inherit(*Models[i]);
    machine.RemovePeripherals();
    Models = std::move(fresh);
    AddTo(machine, periphery, chip);
}
