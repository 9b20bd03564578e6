#include "programmer/ProgrammingDelays.h"

#include <algorithm>

namespace {

constexpr TWriteDelay W(std::uint32_t min, std::uint32_t max, std::uint8_t busy0 = 0xFF, std::uint8_t busy1 = 0xFF)
{
    return {min, max, {busy0, busy1}, true};
}

// The AT90S2323 and the ATtiny22 share the AT90S2343's serial programming
// characteristics, the ATmega603 the ATmega103's (one data sheet each).
const std::vector<TProgrammingDelays> Delays = {
    {"AT90S1200", W(4000, 9000), W(4000, 9000, 0x00, 0xFF), 20000, {}, W(9000, 20000), false},
    {"AT90S2313", W(4000, 9000, 0x7F, 0x7F), W(4000, 9000, 0x80, 0x7F), 20000, {}, W(9000, 9000), false},
    {"AT90S2323", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 18000, W(9000, 20000), W(9000, 20000), false},
    {"AT90S2333", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 20000, W(9000, 20000), W(9000, 20000), true},
    {"AT90S2343", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 18000, W(9000, 20000), W(9000, 20000), false},
    {"AT90S4414", W(9000, 20000, 0x7F, 0x7F), W(9000, 20000, 0x80, 0x7F), 20000, {}, W(9000, 9000), false},
    {"AT90S4433", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 20000, W(9000, 20000), W(9000, 20000), true},
    {"AT90S4434", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 20000, W(9000, 20000), W(9000, 20000), false},
    {"AT90S8515", W(4000, 9000, 0x7F, 0x7F), W(4000, 9000, 0x80, 0x7F), 20000, {}, W(9000, 9000), false},
    {"AT90S8535", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 20000, W(9000, 9000), W(9000, 9000), false},
    {"ATmega103", W(22000, 56000), W(4000, 9000, 0x80, 0x7F), 112000, W(9000, 9000), W(9000, 9000), false},
    {"ATmega161", W(14000, 14000), W(3400, 3400), 28000, W(2000, 2000), W(2000, 2000), false},
    {"ATmega163", W(16000, 16000), W(4000, 4000), 32000, W(2000, 2000), W(2000, 2000), false},
    {"ATmega603", W(22000, 56000), W(4000, 9000, 0x80, 0x7F), 112000, W(9000, 9000), W(9000, 9000), false},
    {"ATtiny12", W(4500, 20000), W(9000, 20000), 20000, W(9000, 9000), W(9000, 9000), false},
    {"ATtiny15", W(4100, 4100), W(8200, 8200), 8200, W(9000, 9000), W(9000, 9000), false},
    {"ATtiny22", W(9000, 20000), W(9000, 20000, 0x00, 0xFF), 18000, W(9000, 20000), W(9000, 20000), false},
};

TProgrammingDelays Longest()
{
    TProgrammingDelays slow;
    for (const TProgrammingDelays& d : Delays) {
        slow.Flash.Min = std::max(slow.Flash.Min, d.Flash.Min);
        slow.Flash.Max = std::max(slow.Flash.Max, d.Flash.Max);
        slow.EEPROM.Min = std::max(slow.EEPROM.Min, d.EEPROM.Min);
        slow.EEPROM.Max = std::max(slow.EEPROM.Max, d.EEPROM.Max);
        slow.ChipErase = std::max(slow.ChipErase, d.ChipErase);
        slow.Fuse.Max = std::max(slow.Fuse.Max, d.Fuse.Max);
        slow.Lock.Max = std::max(slow.Lock.Max, d.Lock.Max);
    }
    slow.Flash.Min = slow.Flash.Max;
    slow.EEPROM.Min = slow.EEPROM.Max;
    slow.Fuse.Min = slow.Fuse.Max;
    slow.Lock.Min = slow.Lock.Max;
    for (TWriteDelay* w : {&slow.Flash, &slow.EEPROM, &slow.Fuse, &slow.Lock})
        w->Polled = false;
    return slow;
}

} // namespace

const TProgrammingDelays& ProgrammingDelaysOf(const std::string& chipName)
{
    static const TProgrammingDelays slow = Longest();
    for (const TProgrammingDelays& d : Delays)
        if (chipName == d.Name)
            return d;
    return slow;
}

const std::vector<TProgrammingDelays>& AllProgrammingDelays() { return Delays; }
