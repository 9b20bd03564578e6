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
    const TCustomUART* uarts[] = {periphery ? &periphery->UART : nullptr, periphery ? &periphery->UART0 : nullptr,
        periphery ? &periphery->UART1 : nullptr};
    for (std::size_t i = 0; i < UARTs.size(); ++i) {
        UARTs[i].Description = uarts[i];
        UARTs[i].Pins = &Pins;
        machine.AddPeripheral(UARTs[i]);
    }
}
