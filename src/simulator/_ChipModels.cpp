#include "simulator/_ChipModels.h"

#include "chip/_Periphery.h"


void TChipModels::AddTo(TMachine& machine, const TPeripherialComponents* periphery, const TChip* chip)
{
    Pins.TickedByMachine = false;
    machine.AddPeripheral(Pins);
    for (std::size_t i = 0; i < Timers.size(); ++i) {
        Timers[i].Description = periphery ? &periphery->Timers[i] : nullptr;
        Timers[i].Pins = &Pins;
        Timers[i].Chip = chip;
        machine.AddPeripheral(Timers[i]);
    }
    machine.AddPeripheral(EEPROM);
    machine.AddPeripheral(Watchdog);
    machine.AddPeripheral(PinTicker);
    for (TPortModel& port : Ports) {
        port.Pins = &Pins;
        machine.AddPeripheral(port);
    }
    SPI.Description = periphery ? &periphery->SPI : nullptr;
    SPI.Pins = &Pins;
    machine.AddPeripheral(SPI);
    // The last: they count the cycles every other model has added.
    machine.AddPeripheral(Stopwatches);
}
