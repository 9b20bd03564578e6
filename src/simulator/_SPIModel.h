#pragma once
// The serial peripheral interface, bit by bit on the pins. As master it
// makes SCK from the CPU clock (the rate bits and the double-speed bit
// choose the cycles per bit), shifts the transmit byte out on MOSI and
// samples MISO in the middle of each bit; as slave it follows the SCK
// pin's level, set by the user or by another model, sampling MOSI on one
// edge and shifting MISO on the other (CPOL xor CPHA chooses which). It
// watches SS: an SS input held low makes a master a slave (mode fault),
// an SS input high holds a slave's shift logic in reset. SPIF is set
// after eight bits; WCOL on a write to SPDR while a byte is being shifted.
// A master's SCK and MOSI and a slave's MISO reach their pins only where
// the program has made them outputs (DDxn set); the mode's other pins are
// inputs whatever their DDxn bits say, a master's SS excepted.
//
// As on the chips, SPDR reads the last byte received (it is double
// buffered for receiving), never the shift register or a byte the program
// wrote; SPIF and WCOL are cleared by a read of SPSR with the flag set
// followed by an access (read or write) of SPDR; the interrupt entry
// clears SPIF too (the interrupt controller's clear on entry). A slave
// keeps a byte written to SPDR while SS is high and shifts it out once
// the master selects it; between two bytes of one selection it may be
// given the next. A chip without an SS pin reads SS high.
//
// The registers and bits come from the chip's SPI description; an absent
// bit reads 0 and is never written. Tick is the rule of one cycle;
// AdvanceTo runs it at a master's edges and at every change of the lines,
// and counts the cycles in between in one go.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <array>
#include <cstdint>

class TCustomSPI;
template <class M, class D>
struct TIOItem;

class TSPIModel : public TPeripheralModel {
public:
    // Bound by the owner before the set-up: the chip's SPI description
    // (none: no SPI) and the pin model (none: no pins).
    const TCustomSPI* Description = nullptr;
    TPinModel* Pins = nullptr;

    // Error boxes for the bits and pins the chip's description lacks; the
    // model then runs without them.
    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    // The chip's reset: the shift logic idle, no byte waiting.
    void Reset() override;
    void AdvanceTo(std::int64_t cycle) override;
    // A byte's end (SPIF), a mode fault, or a line another model watches.
    std::int64_t NextEvent() override;
    // SS always; a slave's SCK and MOSI, a master's MISO.
    bool WatchesPin(std::int32_t pin) const override;

    // One cycle.
    void Tick()
    {
        ShowLines();
        if (Spe.Get(Data()))
            Clock();
        else
            Enabled = false;
    }
    void ShowLines()
    {
        ShownSCK = SCKLine.Level;
        ShownMOSI = MOSILine.Level;
        ShownMISO = MISOLine.Level;
    }

    // The shift logic back to idle (a mode fault, the chip's reset): no
    // bit counted, no byte waiting, the lines' levels 0, then the lines
    // taken again. The received byte stays.
    void ResetView();
    // The program's write of SPDR (the data space's write hook).
    void SPDRWrite(std::uint8_t value);
    // The program's reads of SPDR and SPSR (the read hooks).
    std::uint8_t SPDRRead();
    std::uint8_t SPSRRead();

    // Which lines the SPI drives now, their levels taken from the pins
    // where it does not.
    void UpdateLines();
    // SPE and MSTR set and SS not an input held low; a low SS input makes
    // a mode fault here.
    bool MasterActive();

    // The byte a program reads from SPDR; written into SPDR too (the
    // window's edit).
    std::uint8_t DataRegister() const { return ReceiveBuffer; }
    void SetDataRegister(std::uint8_t value);

    // The state of the shift logic.
    std::int32_t SSPin = -1, SCKPin = -1, MOSIPin = -1, MISOPin = -1;
    // SPDR in the data space; -1 without SPI.
    std::int32_t DataAddress = -1;
    // Master: cycles counted in the current bit. Bits of the current byte
    // (0 to 7).
    std::int32_t PrescalerCount = 0;
    std::int32_t BitCount = 0;
    // Cycles per bit, from the rate bits.
    std::int32_t Divider = 4;
    std::uint8_t ReceiveShift = 0;
    std::uint8_t TransmitShift = 0;
    // Master: a byte written to SPDR is being (or waits to be) sent.
    // Slave: a byte is being shifted (from its first bit to its eighth),
    // when a write collides.
    bool Busy = false;
    // The SS pin at the start of the cycle.
    TPinState SSState;
    // The three lines as the SPI sees them: Driven, the SPI drives the
    // line; otherwise Level is the pin's.
    TPinState SCKLine, MOSILine, MISOLine;
    TPinState PrevSCKLine;
    // SPE was set at the last tick: a slave then compares SCK with its
    // level at that tick; just enabled, it takes the pin's present level as
    // its last, so that enabling is never an edge.
    bool Enabled = false;
    // The lines' levels as the pins take them: those of the cycle before
    // the one the model has come up to.
    std::uint8_t ShownSCK = 0, ShownMOSI = 0, ShownMISO = 0;

    // The bits the set-up found, for the window: SPE, SPIE, SPIF, WCOL,
    // CPOL, CPHA, MSTR, DORD, SPI2X.
    enum TBit : std::uint8_t { BitSPE, BitSPIE, BitSPIF, BitWCOL, BitCPOL, BitCPHA, BitMSTR, BitDORD, BitSPI2X };
    bool GetBit(TBit bit) const;
    void SetBit(TBit bit, bool value);
    bool HasBit(TBit bit) const { return BitRef(bit).Exists(); }
    // The two rate bits, 0 to 3; -1 without them.
    std::int32_t Rate() const;
    void SetRate(std::int32_t rate);

private:
    std::uint8_t* Data() const { return Machine->Model.SRAM.Data.data(); }
    const TIOBitRef& BitRef(TBit bit) const;
    void Clock();
    // The cycles per bit the next tick takes from the registers.
    std::int32_t NextDivider(const std::uint8_t* data) const;
    // The next cycle whose tick does more than count a bit's cycles.
    std::int64_t NextExactTick() const;
    // The lines as UpdateLines would take them now.
    void ExpectedLines(TPinState& sck, TPinState& mosi, TPinState& miso) const;
    // A line the SPI drives moved at the cycle being ticked: the pins see
    // it at the next.
    void LinesMoved(const TPinState& sck, const TPinState& mosi, const TPinState& miso);
    void MasterTick(std::uint8_t* data);
    void SlaveTick(std::uint8_t* data);
    // The pin's state; a missing SS pin reads high, other missing pins low.
    TPinState PinState(std::int32_t pin, bool missingLevel) const;
    std::uint8_t PinLevel(std::int32_t pin) const { return PinState(pin, false).Level; }
    // One bit into the receive register, in the data order.
    void Receive(bool dord, std::uint8_t level);
    void Shift(bool dord);
    std::uint8_t OutBit(bool dord) const
    {
        return static_cast<std::uint8_t>(dord ? TransmitShift & 1 : (TransmitShift >> 7) & 1);
    }
    // A byte complete: it becomes what SPDR reads, and SPIF is set.
    void ByteDone(std::uint8_t* data);
    // An access of SPDR after a read of SPSR clears the flags that read saw.
    void ClearSeenFlags(std::uint8_t* data);
    bool Master(const std::uint8_t* data) const { return Spe.Get(data) && Mstr.Get(data); }
    bool Slave(const std::uint8_t* data) const { return Spe.Get(data) && !Mstr.Get(data); }

    // The pins' hooks: each line's output and a level set on it from
    // outside; SS, SCK and MOSI are a slave's inputs, MISO a master's.
    void SCKDrive(TPinDrive& drive) const;
    void MOSIDrive(TPinDrive& drive) const;
    void MISODrive(TPinDrive& drive) const;
    void SCKSet(bool level);
    void MOSISet(bool level);
    void MISOSet(bool level);
    bool SlaveInput() const { return Slave(Data()); }
    bool MasterInput() const { return Master(Data()); }

    static const TIOItem<TSPIModel, TCustomSPI> Declared[];

    TMachine* Machine = nullptr;
    // The cycle of the tick being made (of the write, in the hook).
    std::int64_t TickAt = 0;
    TIOBitRef Spe, Spie, Spif, Wcol, Cpol, Cpha, Mstr, Dord, Spi2x;
    TIOFieldRef Spr;
    std::uint8_t ReceiveBuffer = 0;
    // SPSR was read with SPIF / WCOL set; the next SPDR access clears them.
    bool SeenSPIF = false;
    bool SeenWCOL = false;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind SPIModelKind;
