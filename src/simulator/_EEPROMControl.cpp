#include "simulator/_EEPROMControl.h"

#include "simulator/_ChipModels.h"

void TEEPROMControl::Inherit(const TPeripheralModel& previous)
{
    if (const auto* p = dynamic_cast<const TEEPROMControl*>(&previous))
        WriteCycles = p->WriteCycles;
}

void TEEPROMControl::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    TWComponents& m = machine.Model;
    for (std::int32_t i = 0; i < m.IORegisters.Names.GetCount(); ++i) {
        const TPortNameRecord& r = m.IORegisters.Names[i];
        const auto n = static_cast<std::int32_t>(r.Number);
        if (r.Name == "EEAR" || r.Name == "EEARL")
            AddrLowReg = n;
        else if (r.Name == "EEARH")
            AddrHighReg = n;
        else if (r.Name == "EEDR")
            DataReg = n;
    }
    if (AddrLowReg >= 0) {
        ReadBit = m.FindIOBitExact("EERE");
        WriteBit = m.FindIOBitExact("EEWE");
        MasterBit = m.FindIOBitExact("EEMWE");
        ReadyIntBit = m.FindIOBitExact("EERIE");
        if (ReadBit < 0)
            machine.UI.MessageDlg("Can not AutoDetect EERE", TMsgDlgType::mtError, mbOK);
        if (WriteBit < 0)
            machine.UI.MessageDlg("Can not AutoDetect EEWE", TMsgDlgType::mtError, mbOK);
    }
    Addr.Resolve(m, AddrLowReg, AddrHighReg);
    DataRegister.Resolve(m, DataReg, -1);
    ReadStrobe.Resolve(m, ReadBit);
    Write.Resolve(m, WriteBit);
    Master.Resolve(m, MasterBit);
    ReadyEnable.Resolve(m, ReadyIntBit);
    HasEEPROM = m.EEPROM.Size != 0 && m.EEPROM.Data.size() >= m.EEPROM.Size;
    WriteCountdown = MasterCountdown = 0;
    // It runs on every chip with an EEPROM, whether or not the registers
    // were found.
    Available = HasEEPROM;
    // EECR is the model's: its bits clear themselves, and its writes start
    // what the model does. A write completes with the address and the data
    // as they stand then: their writes come after it.
    for (const std::int32_t a : {ReadStrobe.Address, Write.Address, Master.Address, ReadyEnable.Address})
        machine.Own(a, *this);
    for (const std::int32_t a : {Addr.Low, Addr.High, DataRegister.Low})
        machine.Own(a, *this, TSRAM::SyncWrites);
}

void TEEPROMControl::Reset()
{
    WriteCountdown = 0;
    MasterCountdown = 0;
    if (Machine)
        Machine->Model.EEPROM.LastWritten = -1;
}

void TEEPROMControl::Resume()
{
    // A strobe set in a window reads at the next cycle, as a program's
    // does at once.
    if (HasEEPROM && ReadStrobe.Get(Machine->Model.SRAM.Data.data()))
        Read(Machine->Model.SRAM.Data.data());
}

std::int32_t TEEPROMControl::Address() const
{
    if (!Machine || !HasEEPROM)
        return 0;
    const std::int32_t a = Addr.Get(Machine->Model.SRAM.Data.data());
    return a < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a) % Machine->Model.EEPROM.Size);
}

void TEEPROMControl::Read(std::uint8_t* data)
{
    ReadStrobe.Set(data, false);
    DataRegister.Set(data, Machine->Model.EEPROM.Data[static_cast<std::size_t>(Address())]);
}

void TEEPROMControl::Tick()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    TEEPROM& e = Machine->Model.EEPROM;
    if (ReadStrobe.Get(data))
        Read(data);
    if (Master.Exists()) {
        if (Master.Get(data)) {
            if (MasterCountdown == 0)
                MasterCountdown = 4;
            if (--MasterCountdown == 0)
                Master.Set(data, false);
        } else {
            MasterCountdown = 0;
            if (WriteCountdown == 0)
                Write.Set(data, false);
        }
    }
    if (Write.Get(data)) {
        if (WriteCountdown == 0)
            WriteCountdown = WriteCycles < 1 ? 1 : WriteCycles;
        if (--WriteCountdown == 0) {
            Write.Set(data, false);
            const std::int32_t a = Address();
            e.LastWritten = a;
            e.Data[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(DataRegister.Get(data) & 0xFF);
        }
    } else {
        WriteCountdown = 0;
    }
}

std::int64_t TEEPROMControl::NextExactTick() const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (ReadStrobe.Get(data) || Master.Get(data))
        return Now + 1;
    if (!Write.Get(data))
        return Never;
    // EEWE without EEMWE ends at the next tick, a write starts at the next
    // tick, a running one when its count runs out.
    if (WriteCountdown < 2)
        return Now + 1;
    return Now + WriteCountdown;
}

void TEEPROMControl::AdvanceTo(std::int64_t cycle)
{
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick();
        const std::int64_t last = std::min(exact - 1, cycle);
        if (last > Now) {
            // Cycles that only count a running write down.
            const std::uint8_t* data = Machine->Model.SRAM.Data.data();
            if (Master.Exists())
                MasterCountdown = 0;
            if (Write.Get(data))
                WriteCountdown -= static_cast<std::int32_t>(last - Now);
            else
                WriteCountdown = 0;
            Now = last;
        }
        if (Now < cycle) {
            Tick();
            ++Now;
        }
    }
}

std::int64_t TEEPROMControl::NextEvent()
{
    // The ready interrupt reads EEWE: its end is seen at once.
    if (!ReadyEnable.Get(Machine->Model.SRAM.Data.data()))
        return Never;
    return NextExactTick();
}

void TEEPROMControl::BringUpFor(std::uint32_t address, std::int64_t cycle)
{
    TPeripheralModel::BringUpFor(address, cycle);
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    MasterBefore = Master.Get(data);
    WriteBefore = Write.Get(data);
}

void TEEPROMControl::Accessed(std::uint32_t address, bool write)
{
    if (!write || !HasEEPROM)
        return;
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    // The write sequence: EEWE written 1 takes only while EEMWE is set
    // from before, and EEMWE is set only by a write of EEWE 0.
    if (Master.Exists() && static_cast<std::int32_t>(address) == Write.Address && Write.Get(data) && !WriteBefore &&
        !MasterBefore) {
        Write.Set(data, false);
        Master.Set(data, false);
    }
    if (ReadStrobe.Get(data)) {
        // The byte is there for the next instruction, which the core
        // starts two cycles late.
        Read(data);
        Machine->Stall(2);
    }
    // A write that starts (EEWE set with the master window open, or on a
    // chip without one) halts the core two cycles.
    if (Write.Get(data) && WriteCountdown == 0 && (!Master.Exists() || Master.Get(data)))
        Machine->Stall(2);
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{15}, "EEPROMControlForm", "EEPROM Control", {"EEPROM", 11, TMenuRule::WhenAvailable},
        {15, 995, 745, 260, 220, false, false, TLayoutKind::EEPROMControl}, {13, 2, 16, NotInOrder},
        NthModel<TEEPROMControl>},
};

constexpr TModelKind EEPROMControlKind{MakeModels<TEEPROMControl>, KindWindows};
