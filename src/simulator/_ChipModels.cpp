#include "simulator/_ChipModels.h"

#include "chip/_Chip.h"
#include "chip/_Periphery.h"


TChipModels::~TChipModels()
{
    if (ListenedChip)
        ListenedChip->RemoveListener(ExternalInterrupts);
}

void TChipModels::AddTo(TMachine& machine, const TPeripherialComponents* periphery, TChip* chip)
{
    machine.SetPins(Pins);
    for (std::size_t i = 0; i < Timers.size(); ++i) {
        Timers[i].Description = periphery ? &periphery->Timers[i] : nullptr;
        Timers[i].Pins = &Pins;
        Timers[i].Chip = chip;
        Timers[i].Comparator = periphery ? &periphery->AC : nullptr;
        Timers[i].SharedOrigin = &TimersPrescalerOrigin;
        machine.AddPeripheral(Timers[i]);
    }
    machine.AddPeripheral(EEPROM);
    machine.AddPeripheral(Watchdog);
    machine.AddPeripheral(Pins);
    for (TPortModel& port : Ports) {
        port.Pins = &Pins;
        machine.AddPeripheral(port);
    }
    ADC.Description = periphery ? &periphery->ADC : nullptr;
    ADC.Pins = &Pins;
    ADC.SleepModes = periphery ? &periphery->SleepMode : nullptr;
    machine.AddPeripheral(ADC);
    SPI.Description = periphery ? &periphery->SPI : nullptr;
    SPI.Pins = &Pins;
    machine.AddPeripheral(SPI);
    const TCustomUART* uarts[] = {periphery ? &periphery->UART : nullptr, periphery ? &periphery->UART0 : nullptr,
        periphery ? &periphery->UART1 : nullptr};
    for (std::size_t i = 0; i < UARTs.size(); ++i) {
        UARTs[i].Description = uarts[i];
        UARTs[i].Pins = &Pins;
        machine.AddPeripheral(UARTs[i]);
    }
    ExternalInterrupts.Pins = &Pins;
    ExternalInterrupts.UI = &machine.UI;
    machine.AddPeripheral(ExternalInterrupts);
    AnalogComparator.Description = periphery ? &periphery->AC : nullptr;
    AnalogComparator.Pins = &Pins;
    AnalogComparator.CaptureTimer = &Timers[1];
    machine.AddPeripheral(AnalogComparator);
    // The last: they count the cycles every other model has added.
    machine.AddPeripheral(Stopwatches);
    if (chip && !ListenedChip) {
        ListenedChip = chip;
        chip->AddListener(ExternalInterrupts);
        if (!chip->GetName().empty())
            ExternalInterrupts.SetInterruptType(chip->Description.ExternalInterruptsType);
    }
}
