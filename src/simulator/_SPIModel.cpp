#include "simulator/_SPIModel.h"

#include "simulator/_ChipModels.h"
#include "simulator/_ModelIO.h"

#include "chip/_Periphery.h"

namespace {

// A line's output: enabled in the mode whose output it is. Its direction
// stays the program's: the pin shows the line while its DDxn bit is set
// and is an ordinary input while it is clear.
void LineDrive(TPinDrive& drive, bool enabled, std::uint8_t level)
{
    drive.Enable = enabled ? 1 : 0;
    drive.Level = level;
}

using IO = TIOItem<TSPIModel, TCustomSPI>;
constexpr const char* BitMissing = "Can not autodetect \"%\"";
constexpr const char* PinMissing = "Can not AutoDetect pin \"%\"";

} // namespace

// SPCR, SPSR and SPDR are the SPI's; each read of SPSR is hooked (SPIF and
// WCOL share it on every chip, read-only). In master mode SCK and MOSI are the SPI's
// outputs, in slave mode MISO, where the data-direction bits make them
// outputs; a level set on such a pin from outside goes to the line. The
// other pins of the mode are inputs whatever those bits say (the PORT bits
// still give their pull-ups): a master's MISO, a slave's SCK, MOSI and SS.
// A master's SS is the program's. Later pins of the same function replace
// earlier ones.
const TIOItem<TSPIModel, TCustomSPI> TSPIModel::Declared[] = {
    IO::Byte(&TSPIModel::DataAddress, &TCustomSPI::SPDR)
        .IsNeeded()
        .Owned(OwnBoth)
        .Writes<&TSPIModel::SPDRWrite>()
        .Reads<&TSPIModel::SPDRRead>(),
    IO::Bit(&TSPIModel::Wcol, &TCustomSPI::WCOL)
        .Owned(OwnBoth)
        .IsReadOnly()
        .Reads<&TSPIModel::SPSRRead>()
        .Missing("WCOL", BitMissing),
    IO::Bit(&TSPIModel::Spif, &TCustomSPI::SPIF)
        .Owned(OwnBoth)
        .IsReadOnly()
        .Reads<&TSPIModel::SPSRRead>()
        .Missing("SPIF", BitMissing),
    IO::Field(&TSPIModel::Spr, &TCustomSPI::SPR0, 2).Owned(OwnBoth).Missing("SPR", BitMissing),
    IO::Bit(&TSPIModel::Cpha, &TCustomSPI::CPHA).Owned(OwnBoth).Missing("CPHA", BitMissing),
    IO::Bit(&TSPIModel::Cpol, &TCustomSPI::CPOL).Owned(OwnBoth).Missing("CPOL", BitMissing),
    IO::Bit(&TSPIModel::Mstr, &TCustomSPI::MSTR).Owned(OwnBoth).Missing("MSTR", BitMissing),
    IO::Bit(&TSPIModel::Dord, &TCustomSPI::DORD).Owned(OwnBoth).Missing("DORD", BitMissing),
    IO::Bit(&TSPIModel::Spe, &TCustomSPI::SPE).Owned(OwnBoth).Missing("SPE", BitMissing),
    IO::Bit(&TSPIModel::Spie, &TCustomSPI::SPIE).Owned(OwnBoth).Missing("SPIE", BitMissing),
    IO::Bit(&TSPIModel::Spi2x, &TCustomSPI::SPI2X).Owned(OwnBoth),
    IO::Pin(&TSPIModel::SSPin, "SS", TPinFound::LastByInput)
        .Claims<&TSPIModel::SlaveInput>()
        .Watched()
        .Missing(PinMissing),
    IO::Pin(&TSPIModel::SCKPin, "SCK", TPinFound::LastByInput)
        .Drives<&TSPIModel::SCKDrive, &TSPIModel::SCKSet>()
        .Claims<&TSPIModel::SlaveInput>()
        .Watched()
        .Missing(PinMissing),
    IO::Pin(&TSPIModel::MOSIPin, "MOSI", TPinFound::LastByInput)
        .Drives<&TSPIModel::MOSIDrive, &TSPIModel::MOSISet>()
        .Claims<&TSPIModel::SlaveInput>()
        .Watched()
        .Missing(PinMissing),
    IO::Pin(&TSPIModel::MISOPin, "MISO", TPinFound::LastByOutput)
        .Drives<&TSPIModel::MISODrive, &TSPIModel::MISOSet>()
        .Claims<&TSPIModel::MasterInput>()
        .Watched()
        .Missing(PinMissing),
};

void TSPIModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    if (!Description || !Description->Exists || !DeclareIO(machine, *this, *Description, Declared, Pins))
        return;
    Available = true;
    Reset();
}

void TSPIModel::Reset()
{
    SeenSPIF = SeenWCOL = false;
    Enabled = false;
    ReceiveBuffer = DataAddress >= 0 ? Data()[DataAddress] : 0;
    ResetView();
    ShowLines();
}

void TSPIModel::ResetView()
{
    PrescalerCount = 0;
    BitCount = 0;
    TransmitShift = 0;
    SCKLine.Level = MOSILine.Level = MISOLine.Level = 0;
    Busy = false;
    UpdateLines();
    PrevSCKLine = SCKLine;
}

TPinState TSPIModel::PinState(std::int32_t pin, bool missingLevel) const
{
    TPinState s;
    s.Level = missingLevel ? 1 : 0;
    if (Pins)
        Pins->GetPin(pin, s);
    return s;
}

std::int32_t TSPIModel::NextDivider(const std::uint8_t* data) const
{
    if (!Description)
        return Divider;
    // Without the rate bits the fastest rate.
    const std::int32_t rate = Spr.Get(data);
    return Description->DividerFor(Spi2x.Get(data), rate < 0 ? 0 : rate);
}

void TSPIModel::Clock()
{
    std::uint8_t* data = Data();
    TPinState sck = SCKLine, mosi = MOSILine, miso = MISOLine;
    // A mode fault turns the master's lines over to the port: the pins
    // take them anew.
    const bool master = Master(data);
    SSState = PinState(SSPin, true);
    Divider = NextDivider(data);
    if (!Enabled) {
        // SCK at the level it had when the SPI was enabled is no edge.
        PrevSCKLine = PinState(SCKPin, false);
        Enabled = true;
    }
    if (Mstr.Get(data))
        MasterTick(data);
    else
        SlaveTick(data);
    UpdateLines();
    PrevSCKLine = SCKLine;
    if (Master(data) != master)
        sck.Driven = mosi.Driven = miso.Driven = 2;
    LinesMoved(sck, mosi, miso);
}

void TSPIModel::LinesMoved(const TPinState& sck, const TPinState& mosi, const TPinState& miso)
{
    // The SPI comes after the pins in a cycle: they see its lines at the
    // next one.
    if (!Pins)
        return;
    const std::int64_t at = TickAt + 1;
    const std::pair<const TPinState*, std::pair<const TPinState*, std::int32_t>> lines[] = {
        {&sck, {&SCKLine, SCKPin}}, {&mosi, {&MOSILine, MOSIPin}}, {&miso, {&MISOLine, MISOPin}}};
    for (const auto& [before, now] : lines)
        if ((before->Level != now.first->Level || before->Driven != now.first->Driven) && Pins->Watched(now.second))
            Pins->OutputChanged(now.second, at);
}

void TSPIModel::ExpectedLines(TPinState& sck, TPinState& mosi, TPinState& miso) const
{
    const std::uint8_t* data = Data();
    const TPinState ss = PinState(SSPin, true);
    sck = SCKLine;
    mosi = MOSILine;
    miso = MISOLine;
    auto fromPin = [this](TPinState& line, std::int32_t pin) {
        line.Driven = 0;
        line.Level = PinLevel(pin);
    };
    if (Mstr.Get(data) && (ss.FromChip || ss.Level)) {
        sck.Driven = mosi.Driven = 1;
        fromPin(miso, MISOPin);
        return;
    }
    if (!Mstr.Get(data) && !ss.FromChip)
        sck = PinState(SCKPin, false);
    fromPin(sck, SCKPin);
    fromPin(mosi, MOSIPin);
    miso.Driven = 1;
    if (!Mstr.Get(data))
        miso.Level = OutBit(Dord.Get(data));
}

namespace {

bool SameLine(const TPinState& a, const TPinState& b)
{
    return a.Driven == b.Driven && a.FromChip == b.FromChip && a.Level == b.Level && a.Analog == b.Analog;
}

} // namespace

std::int64_t TSPIModel::NextExactTick() const
{
    const std::uint8_t* data = Data();
    // The pins take the lines a cycle late.
    if (ShownSCK != SCKLine.Level || ShownMOSI != MOSILine.Level || ShownMISO != MISOLine.Level)
        return Now + 1;
    if (!Spe.Get(data))
        return Never;
    const TPinState ss = PinState(SSPin, true);
    if (!Enabled || !SameLine(ss, SSState) || NextDivider(data) != Divider)
        return Now + 1;
    TPinState sck, mosi, miso;
    ExpectedLines(sck, mosi, miso);
    if (!SameLine(sck, SCKLine) || !SameLine(mosi, MOSILine) || !SameLine(miso, MISOLine) ||
        !SameLine(PrevSCKLine, SCKLine))
        return Now + 1;
    const std::uint8_t cpol = Cpol.Get(data) ? 1 : 0;
    const bool dord = Dord.Get(data);
    const bool lowInput = !ss.FromChip && !ss.Level;
    if (Mstr.Get(data)) {
        if (lowInput)
            return Now + 1; // a mode fault
        if (!Busy)
            return SCKLine.Level == cpol && MOSILine.Level == 1 ? Never : Now + 1;
        const std::int32_t half = Divider / 2;
        const std::uint8_t cpha = Cpha.Get(data) ? 1 : 0;
        if (SCKLine.Level != (((PrescalerCount >= half) ? 1 : 0) ^ cpol ^ cpha) || MOSILine.Level != OutBit(dord))
            return Now + 1;
        const std::int32_t next = PrescalerCount + 1;
        if (next >= Divider || next == half)
            return Now + 1;
        return Now + (next < half ? half - PrescalerCount : Divider - PrescalerCount);
    }
    if (MISOLine.Level != OutBit(dord))
        return Now + 1;
    if (!ss.FromChip) {
        if (ss.Level)
            return PrescalerCount || BitCount || Busy ? Now + 1 : Never;
        if (Busy != (BitCount > 0))
            return Now + 1;
    }
    // Nothing moves until a line does.
    return Never;
}

void TSPIModel::AdvanceTo(std::int64_t cycle)
{
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick();
        const std::int64_t last = std::min(exact - 1, cycle);
        if (last > Now) {
            // A master's cycles between two edges only count.
            if (Busy && Spe.Get(Data()) && Mstr.Get(Data()))
                PrescalerCount += static_cast<std::int32_t>(last - Now);
            if (!Spe.Get(Data()))
                Enabled = false;
            ShowLines();
            Now = last;
        }
        if (Now < cycle) {
            // The tick's cycle is done before it runs: a pin it moves may
            // bring its watchers up, this model among them, within it.
            TickAt = ++Now;
            Tick();
        }
    }
}

std::int64_t TSPIModel::NextEvent()
{
    const std::uint8_t* data = Data();
    if (!Spe.Get(data))
        return Never;
    if (Mstr.Get(data)) {
        // A mode fault gives the master's lines back to the port, whoever
        // looks: a pin then left to itself keeps the level of that cycle.
        const TPinState ss = PinState(SSPin, true);
        if (!ss.FromChip && !ss.Level)
            return Now + 1;
    }
    const bool watched = Pins && (Pins->Watched(SCKPin, this) || Pins->Watched(MOSIPin, this) ||
                                     Pins->Watched(MISOPin, this));
    if (watched)
        return NextExactTick();
    if (!Spie.Get(data))
        return Never;
    const std::int64_t exact = NextExactTick();
    if (exact == Now + 1 || !Busy || !Mstr.Get(data))
        return exact;
    // Only the byte's end sets SPIF.
    return Now + (Divider - PrescalerCount) + std::int64_t{7 - BitCount} * Divider;
}

bool TSPIModel::WatchesPin(std::int32_t pin) const
{
    if (!Available || pin < 0 || !Spe.Get(Data()))
        return false;
    if (pin == SSPin)
        return true;
    if (Mstr.Get(Data()))
        return pin == MISOPin;
    return pin == SCKPin || pin == MOSIPin;
}

void TSPIModel::Receive(bool dord, std::uint8_t level)
{
    if (dord)
        ReceiveShift = static_cast<std::uint8_t>((ReceiveShift >> 1) | (level ? 0x80 : 0));
    else
        ReceiveShift = static_cast<std::uint8_t>((ReceiveShift << 1) | (level ? 1 : 0));
}

void TSPIModel::Shift(bool dord)
{
    TransmitShift = static_cast<std::uint8_t>(dord ? TransmitShift >> 1 : TransmitShift << 1);
}

void TSPIModel::ByteDone(std::uint8_t* data)
{
    BitCount = 0;
    Busy = false;
    ReceiveBuffer = ReceiveShift;
    data[DataAddress] = ReceiveShift;
    // One shift register on the chip: what was shifted in goes out next
    // unless the program writes another byte.
    TransmitShift = ReceiveShift;
    Spif.Set(data, true);
}

void TSPIModel::MasterTick(std::uint8_t* data)
{
    const bool cpol = Cpol.Get(data);
    if (!SSState.FromChip && SSState.Level == 0) {
        // Mode fault: another master selects this chip.
        Mstr.Set(data, false);
        Spif.Set(data, true);
        ResetView();
        return;
    }
    if (!Busy) {
        SCKLine.Level = cpol ? 1 : 0;
        MOSILine.Level = 1;
        return;
    }
    const bool dord = Dord.Get(data);
    const std::int32_t half = Divider / 2;
    ++PrescalerCount;
    if (PrescalerCount == half)
        Receive(dord, PinLevel(MISOPin));
    if (PrescalerCount >= Divider) {
        Shift(dord);
        PrescalerCount = 0;
        if (++BitCount == 8)
            ByteDone(data);
    }
    if (!Busy) {
        // The last bit's second half has passed: SCK back to idle at once,
        // with no extra edge.
        SCKLine.Level = cpol ? 1 : 0;
        MOSILine.Level = 1;
        return;
    }
    SCKLine.Level = static_cast<std::uint8_t>((PrescalerCount >= half) ^ cpol ^ Cpha.Get(data));
    MOSILine.Level = OutBit(dord);
}

void TSPIModel::SlaveTick(std::uint8_t* data)
{
    const bool dord = Dord.Get(data);
    if (!SSState.FromChip) {
        if (SSState.Level) {
            // Not selected: the shift logic in reset, a byte the program
            // wrote kept for the next selection.
            PrescalerCount = 0;
            BitCount = 0;
            Busy = false;
            SCKLine = PinState(SCKPin, false);
        } else {
            SCKLine = PinState(SCKPin, false);
            const bool m = Cpol.Get(data) != Cpha.Get(data);
            const bool rise = SCKLine.Level && !PrevSCKLine.Level;
            const bool fall = !SCKLine.Level && PrevSCKLine.Level;
            if (m ? fall : rise) {
                Receive(dord, PinLevel(MOSIPin));
                if (++BitCount == 8)
                    ByteDone(data);
            } else if ((m ? rise : fall) && BitCount > 0) {
                // Between two bits of a byte only: the first bit is on
                // MISO from the selection on, and the edge after the
                // eighth bit begins no new one.
                Shift(dord);
            }
            Busy = BitCount > 0;
        }
    }
    MISOLine.Level = OutBit(dord);
}

bool TSPIModel::MasterActive()
{
    std::uint8_t* data = Data();
    if (!Spe.Get(data))
        return false;
    SSState = PinState(SSPin, true);
    if (!Mstr.Get(data))
        return false;
    if (SSState.FromChip || SSState.Level)
        return true;
    Mstr.Set(data, false);
    Spif.Set(data, true);
    return false;
}

void TSPIModel::UpdateLines()
{
    if (!Machine)
        return;
    auto fromPin = [this](TPinState& line, std::int32_t pin) {
        line.Driven = 0;
        line.Level = PinLevel(pin);
    };
    if (!Spe.Get(Data())) {
        fromPin(SCKLine, SCKPin);
        fromPin(MOSILine, MOSIPin);
        fromPin(MISOLine, MISOPin);
    } else if (MasterActive()) {
        SCKLine.Driven = MOSILine.Driven = 1;
        fromPin(MISOLine, MISOPin);
    } else {
        fromPin(SCKLine, SCKPin);
        fromPin(MOSILine, MOSIPin);
        MISOLine.Driven = 1;
    }
}

// The pins take the lines of the cycle before theirs: the lines as they
// stand, or as they stood before the cycle the SPI has already made.
void TSPIModel::SCKDrive(TPinDrive& drive) const
{
    LineDrive(drive, Master(Data()), Now >= drive.At ? ShownSCK : SCKLine.Level);
}

void TSPIModel::MOSIDrive(TPinDrive& drive) const
{
    LineDrive(drive, Master(Data()), Now >= drive.At ? ShownMOSI : MOSILine.Level);
}

void TSPIModel::MISODrive(TPinDrive& drive) const
{
    LineDrive(drive, Slave(Data()), Now >= drive.At ? ShownMISO : MISOLine.Level);
}

void TSPIModel::SCKSet(bool level) { SCKLine.Level = ShownSCK = level ? 1 : 0; }
void TSPIModel::MOSISet(bool level) { MOSILine.Level = ShownMOSI = level ? 1 : 0; }
void TSPIModel::MISOSet(bool level) { MISOLine.Level = ShownMISO = level ? 1 : 0; }

void TSPIModel::ClearSeenFlags(std::uint8_t* data)
{
    if (SeenSPIF)
        Spif.Set(data, false);
    if (SeenWCOL)
        Wcol.Set(data, false);
    SeenSPIF = SeenWCOL = false;
}

std::uint8_t TSPIModel::SPSRRead()
{
    const std::uint8_t* data = Data();
    SeenSPIF = Spif.Get(data);
    SeenWCOL = Wcol.Get(data);
    return data[Spif.Exists() ? Spif.Address : Wcol.Address];
}

std::uint8_t TSPIModel::SPDRRead()
{
    std::uint8_t* data = Data();
    ClearSeenFlags(data);
    return data[DataAddress];
}

void TSPIModel::SPDRWrite(std::uint8_t value)
{
    std::uint8_t* data = Data();
    ClearSeenFlags(data);
    // SPDR goes on reading the received byte; the written one goes to the
    // shift register.
    data[DataAddress] = ReceiveBuffer;
    if (Busy) {
        // The byte being shifted goes on unchanged.
        Wcol.Set(data, true);
        return;
    }
    TransmitShift = value;
    if (Mstr.Get(data)) {
        // The first bit begins in the cycle of the write.
        const TPinState sck = SCKLine, mosi = MOSILine, miso = MISOLine;
        Busy = true;
        PrescalerCount = 0;
        BitCount = 0;
        SCKLine.Level = static_cast<std::uint8_t>(Cpol.Get(data) ^ Cpha.Get(data));
        MOSILine.Level = OutBit(Dord.Get(data));
        TickAt = Machine->CPU.CycleCounter;
        LinesMoved(sck, mosi, miso);
    }
}

void TSPIModel::SetDataRegister(std::uint8_t value)
{
    ReceiveBuffer = value;
    if (DataAddress >= 0)
        Data()[DataAddress] = value;
}

const TIOBitRef& TSPIModel::BitRef(TBit bit) const
{
    const std::array<const TIOBitRef*, 9> refs{&Spe, &Spie, &Spif, &Wcol, &Cpol, &Cpha, &Mstr, &Dord, &Spi2x};
    return *refs[bit];
}

bool TSPIModel::GetBit(TBit bit) const { return Machine && BitRef(bit).Get(Data()); }

void TSPIModel::SetBit(TBit bit, bool value)
{
    if (Machine)
        BitRef(bit).Set(Data(), value);
}

std::int32_t TSPIModel::Rate() const { return Machine ? Spr.Get(Data()) : -1; }

void TSPIModel::SetRate(std::int32_t rate)
{
    if (Machine)
        Spr.Set(Data(), rate);
}

void TSPIModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    (void)chip;
    Description = periphery ? &periphery->SPI : nullptr;
    Pins = models.Find<TPinModel>();
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{25}, "SPIForm", "SPI", {"", 25, TMenuRule::HiddenUnless},
        {25, 615, 240, 260, 220, false, false}, {25, 17, 25, NotInOrder}, NthModel<TSPIModel>},
};

constexpr TModelKind SPIModelKind{MakeModels<TSPIModel>, KindWindows};
