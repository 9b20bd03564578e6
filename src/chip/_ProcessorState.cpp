#include "chip/_ProcessorState.h"

#include "chip/_WComponents.h"
#include "platform/UserServices.h"

#include <algorithm>

void TProcessorState::SetupForChip(const TWComponents& model, IUserServices& ui)
{
    SREGIndex = -1;
    SPLIndex = -1;
    SPHIndex = -1;
    RAMPZIndex = -1;
    // Backwards, so that the first register of the list that matches wins.
    const TNameTable<TPortNameRecord>& names = model.IORegisters.Names;
    const std::int32_t chipNames = std::min(model.IORegisters.ChipNameCount, names.GetCount());
    for (std::int32_t i = chipNames - 1; i >= 0; --i) {
        const TPortNameRecord& r = names[i];
        const int number = static_cast<int>(r.Number);
        if (SameTextCI(r.Name, "SREG"))
            SREGIndex = number;
        else if (SameTextCI(r.Name, "SPL") || SameTextCI(r.Name, "SP"))
            SPLIndex = number;
        else if (SameTextCI(r.Name, "SPH"))
            SPHIndex = number;
        else if (SameTextCI(r.Name, "RAMPZ"))
            RAMPZIndex = number;
    }

    SEBit = -1;
    const std::int32_t chipBits = std::min(model.ChipIOBitCount, model.IOBits.GetCount());
    for (std::int32_t i = 0; i < chipBits; ++i)
        if (model.IOBits[i].Name == "SE") {
            SEBit = i;
            break;
        }
    if (SEBit < 0)
        ShowErrorBox(ui, "Can not Detect SE-bit in ProcessorForm");
    if (SREGIndex < 0)
        ShowErrorBox(ui, "Can not Autodetect ProcessorForm");
}
