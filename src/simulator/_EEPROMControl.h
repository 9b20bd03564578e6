#pragma once
// The EEPROM access registers: a read strobe (EERE) that loads EEDR at
// once and halts the core two cycles (the models go on), the master write
// enable (EEMWE) open for four cycles, and a write (EEWE) that halts the
// core two cycles and completes WriteCycles cycles after it was set, with
// the address and data as they stand at completion. On a chip with EEMWE
// a program's write of EECR takes EEWE only while EEMWE is already set,
// and sets EEMWE only while it writes EEWE 0: one write of both starts
// nothing and leaves both as they were. The EEPROM ready
// interrupt is read by the interrupt controller from EERIE and EEWE.
// Addresses are taken modulo the EEPROM's size, so no access leaves the
// image.
//
// Tick is the rule of one cycle; AdvanceTo runs it while the master
// window is open or a write starts or ends, and counts a running write
// down in one go.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"

#include <cstdint>

class TEEPROMControl : public TPeripheralModel {
public:
    void SetupForChip(TMachine& machine) override;
    // The write time the user set.
    void Inherit(const TPeripheralModel& previous) override;
    // A write in progress stops without writing.
    void Reset() override;
    void AdvanceTo(std::int64_t cycle) override;
    std::int64_t NextEvent() override;
    // A write of EECR: a read strobe reads at once; a write that starts
    // halts the core.
    void Accessed(std::uint32_t address, bool write) override;
    void Resume() override;
    // Before an access of EECR: what the write sequence needs of it as it
    // stands.
    void BringUpFor(std::uint32_t address, std::int64_t cycle) override;

    // One cycle of the access registers.
    void Tick();

    // I/O register numbers and bit indexes found by name, -1 when absent.
    std::int32_t AddrLowReg = -1, AddrHighReg = -1, DataReg = -1;
    std::int32_t ReadBit = -1, WriteBit = -1, MasterBit = -1, ReadyIntBit = -1;

    std::int32_t WriteCycles = 40000;
    std::int32_t WriteCountdown = 0;
    std::int32_t MasterCountdown = 0;

    // The address EEARL:EEARH selects, within the image.
    std::int32_t Address() const;

private:
    // The read strobe's work: EEDR loaded, EERE cleared.
    void Read(std::uint8_t* data);
    // The next cycle whose tick does more than count a write down.
    std::int64_t NextExactTick() const;

    TMachine* Machine = nullptr;
    bool HasEEPROM = false;
    // EEMWE and EEWE before the program's access of EECR.
    bool MasterBefore = false, WriteBefore = false;
    TIOWordRef Addr, DataRegister;
    TIOBitRef ReadStrobe, Write, Master, ReadyEnable;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind EEPROMControlKind;
