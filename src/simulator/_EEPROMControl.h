#pragma once
// The EEPROM access registers, cycle by cycle: a read strobe (EERE) that
// loads EEDR at once and stalls the core two cycles, the master write
// enable (EEMWE) open for four cycles, and a write (EEWE) that completes
// WriteCycles cycles after it was set, with the address and data as they
// stand at completion. The EEPROM ready interrupt is read by the
// interrupt controller from EERIE and EEWE. Addresses are taken modulo
// the EEPROM's size, so no access leaves the image.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"

#include <cstdint>

class TEEPROMControl : public TPeripheralModel {
public:
    void SetupForChip(TMachine& machine) override;
    // A write in progress stops without writing.
    void Reset() override;
    void Tick() override;
    // Only when the chip has an EEPROM.
    bool Ticks() const override { return HasEEPROM; }
    // Quiet while idle and while a write runs towards its end.
    bool Advances() const override { return true; }
    bool KeepsToItself() const override { return true; }
    // Its quiet ticks count inside the model only.
    bool AdvanceWrites(std::uint32_t) const override { return false; }
    std::int64_t QuietTicks() override;
    void Advance(std::int64_t ticks) override;

    // I/O register numbers and bit indexes found by name, -1 when absent.
    std::int32_t AddrLowReg = -1, AddrHighReg = -1, DataReg = -1;
    std::int32_t ReadBit = -1, WriteBit = -1, MasterBit = -1, ReadyIntBit = -1;

    std::int32_t WriteCycles = 40000;
    std::int32_t WriteCountdown = 0;
    std::int32_t MasterCountdown = 0;

    // The address EEARL:EEARH selects, within the image.
    std::int32_t Address() const;

private:
    TMachine* Machine = nullptr;
    bool HasEEPROM = false;
    TIOWordRef Addr, DataRegister;
    TIOBitRef Read, Write, Master;
};
