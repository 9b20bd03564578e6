#pragma once
// The model of a kind among the machine's peripherals, for the windows
// that show it; null when the machine has none.

#include "simulator/_Machine.h"

template <typename T>
T* FindMachineModel(const TMachine& machine)
{
    for (TPeripheralModel* p : machine.Peripherals())
        if (auto* m = dynamic_cast<T*>(p))
            return m;
    return nullptr;
}
