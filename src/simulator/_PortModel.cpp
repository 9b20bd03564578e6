#include "simulator/_PortModel.h"

#include "simulator/_ChipModels.h"

#include "model/_XStr.h"
#include "simulator/_IORefs.h"
#include "simulator/_PinModel.h"

#include <string>

void TPortModel::SetupForChip(TMachine& machine)
{
    Model = &machine.Model;
    const TWComponents& m = *Model;
    MissingPins = 0;

    const std::string letter(1, Letter);
    const std::string names[3] = {"Port" + letter, "DDR" + letter, "Pin" + letter};
    const std::string bitNames[3] = {"Port" + letter, "DD" + letter, "Pin" + letter};
    // The chip's own register names; a later one of the same name wins.
    const TNameTable<TPortNameRecord>& regs = m.IORegisters.Names;
    const std::int32_t chipRegs = std::min(m.IORegisters.ChipNameCount, regs.GetCount());
    for (std::int32_t i = 0; i < chipRegs; ++i)
        for (int r = 0; r < 3; ++r)
            if (SameTextCI(regs[i].Name, names[r]))
                Registers[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(regs[i].Number);
    if (Registers[Port] < 0 && Registers[Pin] < 0)
        return;
    Available = true;

    for (int r = 0; r < 3; ++r) {
        if (Registers[static_cast<std::size_t>(r)] < 0)
            continue;
        for (std::int32_t i = 0; i < m.IOBits.GetCount(); ++i)
            for (int b = 0; b < 8; ++b)
                if (SameTextCI(m.IOBits[i].Name, bitNames[r] + std::to_string(b)))
                    Bits[static_cast<std::size_t>(r)][static_cast<std::size_t>(b)] = i;
    }

    if (Registers[Pin] < 0)
        return;
    PinAddress = TIOWordRef::AddressOf(m, Registers[Pin]);
    for (int b = 0; b < 8; ++b) {
        if (Bits[Pin][static_cast<std::size_t>(b)] < 0)
            continue;
        const std::string name = "P" + letter + std::to_string(b);
        std::int32_t found = -1;
        for (std::int32_t i = 0; i < m.Pins.Pins.GetCount() && found < 0; ++i)
            if (m.Pins.Pins[i].SecondName == name)
                found = i;
        if (found < 0) {
            ShowErrorBox(machine.UI, "Can not find Pin \"" + name + "\" for Port");
            MissingPins = static_cast<std::uint8_t>(MissingPins | 1u << b);
        }
        Pins_[static_cast<std::size_t>(b)] = found;
    }
}

void TPortModel::Resume()
{
    if (MissingPins != 0 && PinAddress >= 0)
        Model->SRAM.Data[static_cast<std::size_t>(PinAddress)] &= static_cast<std::uint8_t>(~MissingPins);
}

std::int32_t TPortModel::Value(TRegister r) const
{
    if (!Model)
        return -1;
    const std::int32_t a = TIOWordRef::AddressOf(*Model, Registers[r]);
    return a < 0 ? -1 : Model->SRAM.Data[static_cast<std::size_t>(a)];
}

void TPortModel::SetValue(TRegister r, std::int32_t value)
{
    if (!Model)
        return;
    const std::int32_t a = TIOWordRef::AddressOf(*Model, Registers[r]);
    if (a >= 0)
        Model->SRAM.Data[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(value & 0xFF);
}

void TPortModel::TakeNextCycle()
{
    if (Pins)
        for (const std::int32_t pin : Pins_)
            Pins->TakeNextCycle(pin);
}

bool TPortModel::BitValue(TRegister r, int b) const { return Model && Model->GetIOBit(BitIndex(r, b)); }

void TPortModel::SetBit(TRegister r, int b, bool value)
{
    // The bit of the register byte itself: the register's own number, the
    // bit's place in it.
    const std::int32_t v = Value(r);
    if (v < 0)
        return;
    const unsigned mask = 1u << (b & 7);
    SetValue(r, static_cast<std::int32_t>(value ? (static_cast<unsigned>(v) | mask) : (static_cast<unsigned>(v) & ~mask)));
}

void TPortModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    (void)chip;
    (void)periphery;
    Pins = models.Find<TPinModel>();
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{5}, "PortAForm", "Port A", {"I/O Registers", 3, TMenuRule::HiddenUnless},
        {6, 995, 240, 260, 130, false, false}, {6, NotInOrder, 6, 7}, NthModel<TPortModel, 0>},
    {TDebugWindow{6}, "PortBForm", "Port B", {"I/O Registers", 4, TMenuRule::HiddenUnless},
        {7, 995, 324, 260, 130, false, false}, {7, NotInOrder, 7, 8}, NthModel<TPortModel, 1>},
    {TDebugWindow{7}, "PortCForm", "Port C", {"I/O Registers", 5, TMenuRule::HiddenUnless},
        {8, 995, 408, 260, 130, false, false}, {8, NotInOrder, 8, 9}, NthModel<TPortModel, 2>},
    {TDebugWindow{8}, "PortDForm", "Port D", {"I/O Registers", 6, TMenuRule::HiddenUnless},
        {9, 995, 492, 260, 130, false, false}, {9, NotInOrder, 9, 10}, NthModel<TPortModel, 3>},
    {TDebugWindow{9}, "PortEForm", "Port E", {"I/O Registers", 7, TMenuRule::HiddenUnless},
        {10, 995, 576, 260, 130, false, false}, {10, NotInOrder, 10, 11}, NthModel<TPortModel, 4>},
    {TDebugWindow{10}, "PortFForm", "Port F", {"I/O Registers", 8, TMenuRule::HiddenUnless},
        {11, 995, 660, 260, 130, false, false}, {11, NotInOrder, 11, 12}, NthModel<TPortModel, 5>},
};

constexpr TModelKind PortModelKind{MakeModels<TPortModel, 'A', 'B', 'C', 'D', 'E', 'F'>, KindWindows};
