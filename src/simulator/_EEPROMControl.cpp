#include "simulator/_EEPROMControl.h"

void TEEPROMControl::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    TWComponents& m = machine.Model;
    AddrLowReg = AddrHighReg = DataReg = -1;
    ReadBit = WriteBit = MasterBit = ReadyIntBit = -1;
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
        Available = true;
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
    Read.Resolve(m, ReadBit);
    Write.Resolve(m, WriteBit);
    Master.Resolve(m, MasterBit);
    HasEEPROM = m.EEPROM.Size != 0 && m.EEPROM.Data.size() >= m.EEPROM.Size;
    WriteCountdown = MasterCountdown = 0;
}

void TEEPROMControl::Reset()
{
    WriteCountdown = 0;
    MasterCountdown = 0;
    if (Machine)
        Machine->Model.EEPROM.LastWritten = -1;
}

std::int32_t TEEPROMControl::Address() const
{
    if (!Machine || !HasEEPROM)
        return 0;
    const std::int32_t a = Addr.Get(Machine->Model.SRAM.Data.data());
    return a < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a) % Machine->Model.EEPROM.Size);
}

void TEEPROMControl::Tick()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    TEEPROM& e = Machine->Model.EEPROM;
    if (Read.Get(data)) {
        Read.Set(data, false);
        Machine->CPU.CycleCounter += 2;
        DataRegister.Set(data, e.Data[static_cast<std::size_t>(Address())]);
    }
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

std::int64_t TEEPROMControl::QuietTicks()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (Read.Get(data) || Master.Get(data))
        return 0;
    if (!Write.Get(data))
        return QuietForEver;
    // A write: EEWE without EEMWE ends at the next tick, a running one
    // when its count runs out.
    if (WriteCountdown < 2)
        return 0;
    return WriteCountdown - 1;
}

void TEEPROMControl::Advance(std::int64_t ticks)
{
    if (Master.Exists())
        MasterCountdown = 0;
    if (Write.Get(Machine->Model.SRAM.Data.data()))
        WriteCountdown -= static_cast<std::int32_t>(ticks);
    else
        WriteCountdown = 0;
}
