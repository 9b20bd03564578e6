#include "simulator/_SPIModel.h"

#include "chip/_Periphery.h"

namespace {

// A line's output: enabled in the mode whose output it is, the SPI then
// driving it whatever the data-direction bit says.
void LineDrive(TPinDrive& drive, bool enabled, const TPinState& line)
{
    drive.Enable = enabled ? 1 : 0;
    drive.Level = line.Level;
    drive.Owned = 1;
}

void NotFound(IUserServices& ui, const char* text, const char* name)
{
    ui.MessageDlg(std::string(text) + " \"" + name + "\"", TMsgDlgType::mtError, mbOK);
}

} // namespace

void TSPIModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    TWComponents& m = machine.Model;
    // Nothing of the previous chip may drive this one.
    Spe = Spie = Spif = Wcol = Cpol = Cpha = Mstr = Dord = Spi2x = {};
    Spr = {};
    SSPin = SCKPin = MOSIPin = MISOPin = -1;
    DataAddress = -1;
    PrivateLines = false;
    const TCustomSPI* d = Description;
    if (!d || !d->Exists)
        return;
    DataAddress = TIOWordRef::AddressOf(m, d->SPDR.Number);
    if (DataAddress < 0)
        return;
    Available = true;
    m.SRAM.SetWriteAction(DataAddress, TWriteAction::Bind<&TSPIModel::SPDRWrite>(this));
    m.SRAM.SetReadAction(DataAddress, TReadAction::Bind<&TSPIModel::SPDRRead>(this));

    IUserServices& ui = machine.UI;
    const std::pair<std::int32_t, const char*> bits[] = {{d->WCOL, "WCOL"}, {d->SPIF, "SPIF"}, {d->SPR0, "SPR"},
        {d->CPHA, "CPHA"}, {d->CPOL, "CPOL"}, {d->MSTR, "MSTR"}, {d->DORD, "DORD"}, {d->SPE, "SPE"},
        {d->SPIE, "SPIE"}};
    for (const auto& [slot, name] : bits)
        if (slot == NoSlot)
            NotFound(ui, "Can not autodetect", name);
    Spe.Resolve(m, d->SPE);
    Spie.Resolve(m, d->SPIE);
    Spif.Resolve(m, d->SPIF);
    Wcol.Resolve(m, d->WCOL);
    Cpol.Resolve(m, d->CPOL);
    Cpha.Resolve(m, d->CPHA);
    Mstr.Resolve(m, d->MSTR);
    Dord.Resolve(m, d->DORD);
    Spi2x.Resolve(m, d->SPI2X);
    Spr.Resolve(m, d->SPR0, 2);
    // SPIF and WCOL share SPSR on every chip; each register read is hooked.
    for (const TIOBitRef* flag : {&Spif, &Wcol})
        if (flag->Exists())
            m.SRAM.SetReadAction(flag->Address, TReadAction::Bind<&TSPIModel::SPSRRead>(this));

    // Later pins of the same function replace earlier ones.
    for (std::int32_t i = 0; i < m.Pins.Pins.GetCount(); ++i) {
        if (m.Pins.HasName(i, "SS"))
            SSPin = i;
        if (m.Pins.HasName(i, "SCK"))
            SCKPin = i;
        if (m.Pins.HasName(i, "MOSI"))
            MOSIPin = i;
        if (m.Pins.Pins[i].OutputName == "MISO")
            MISOPin = i;
    }
    if (!Pins)
        SSPin = SCKPin = MOSIPin = MISOPin = -1;
    const std::pair<std::int32_t, const char*> pins[] = {
        {SSPin, "SS"}, {SCKPin, "SCK"}, {MOSIPin, "MOSI"}, {MISOPin, "MISO"}};
    for (const auto& [pin, name] : pins)
        if (pin < 0)
            NotFound(ui, "Can not AutoDetect pin", name);
    PrivateLines = Pins && Pins->ServesNoOtherInput(SCKPin, "SCK") && Pins->ServesNoOtherInput(MOSIPin, "MOSI");
    if (Pins) {
        // In master mode SCK and MOSI are the SPI's outputs, in slave mode
        // MISO, whatever the data-direction bits say; a level set on such
        // a pin from outside goes to the line.
        Pins->BindPeripheral(SCKPin, {this, &TSPIModel::SCKGetter},
            {this, [](void* s, bool level) { static_cast<TSPIModel*>(s)->SCKLine.Level = level ? 1 : 0; }});
        Pins->BindPeripheral(MOSIPin, {this, &TSPIModel::MOSIGetter},
            {this, [](void* s, bool level) { static_cast<TSPIModel*>(s)->MOSILine.Level = level ? 1 : 0; }});
        Pins->BindPeripheral(MISOPin, {this, &TSPIModel::MISOGetter},
            {this, [](void* s, bool level) { static_cast<TSPIModel*>(s)->MISOLine.Level = level ? 1 : 0; }});
    }
    Reset();
}

void TSPIModel::Reset()
{
    SeenSPIF = SeenWCOL = false;
    ReceiveBuffer = DataAddress >= 0 ? Data()[DataAddress] : 0;
    ResetView();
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

bool TSPIModel::MISOSettled() const
{
    // The level a sample reads is the stored one: it must be what the pins'
    // next classification gives, so that it holds through the quiet ticks.
    return !Pins || !Pins->Valid(MISOPin) || Pins->PresentLevel(MISOPin) == PinLevel(MISOPin);
}

TPinState TSPIModel::NextPinState(std::int32_t pin, bool missingLevel) const
{
    TPinState s;
    s.Level = missingLevel ? 1 : 0;
    if (!Pins || !Pins->Valid(pin))
        return s;
    const TPinEntry& e = Pins->Entry(pin);
    const std::uint8_t* data = Data();
    // Without a claim the direction bit decides on a pin no peripheral
    // drives and on a line of the SPI's own that it does not drive now (its
    // getter leaves the direction to the bit then); the pin model's way for
    // every other pin. Asked after every step, the short way matters.
    bool byDirection = e.Dir.Exists() && !e.InputClaim;
    if (byDirection && e.OutputGetter) {
        const auto f = e.OutputGetter.Function;
        byDirection = e.OutputGetter.Self == this && (f == &TSPIModel::MISOGetter ? !Slave(data)
                                                         : (f == &TSPIModel::SCKGetter || f == &TSPIModel::MOSIGetter) && !Master(data));
    }
    if (byDirection) {
        s.FromChip = e.Dir.Get(data) ? 1 : 0;
        s.Level = s.FromChip ? (e.Port.Get(data) ? 1 : 0) : e.State.Level;
        return s;
    }
    s.FromChip = Pins->GetPinKind(pin) != PinFree ? 1 : 0;
    s.Level = Pins->PresentLevel(pin);
    return s;
}

std::int64_t TSPIModel::QuietTicks()
{
    const std::uint8_t* data = Data();
    if (!Spe.Get(data))
        return QuietForEver;
    const bool dord = Dord.Get(data);
    const TPinState ss = NextPinState(SSPin, true);
    const bool ssLowInput = !ss.FromChip && !ss.Level;
    if (!Mstr.Get(data)) {
        // A slave drives MISO with the shift register's next bit; selected,
        // it shifts on an edge of SCK.
        if (MISOLine.Level != OutBit(dord))
            return 0;
        if (ssLowInput && NextPinState(SCKPin, false).Level != PrevSCKLine.Level)
            return 0;
        return QuietForEver;
    }
    if (ssLowInput)
        return 0; // a mode fault
    const std::uint8_t idleSck = Cpol.Get(data) ? 1 : 0;
    if (!Busy)
        return SCKLine.Level == idleSck && MOSILine.Level == 1 ? QuietForEver : 0;
    if (MOSILine.Level != OutBit(dord))
        return 0;
    // Sending: SCK leaves its level of the bit's first half when the count
    // reaches half the divider (where MISO is sampled) and comes back when
    // the bit ends (where the shift register moves on).
    const std::int32_t divider = NextDivider(data);
    const std::int32_t half = divider / 2;
    const std::int32_t next = PrescalerCount + 1;
    if (PrivateLines && QuietEdges && divider == Divider && next <= divider && BitCount < 8 && MISOSettled()) {
        // Lines only the pins read: quiet up to the tick that ends the byte.
        return (divider - PrescalerCount) + std::int64_t{7 - BitCount} * divider - 1;
    }
    if (next >= divider || next == half)
        return 0;
    const bool second = next > half;
    if (SCKLine.Level != ((second ? 1 : 0) ^ idleSck ^ (Cpha.Get(data) ? 1 : 0)))
        return 0;
    return (second ? divider : half) - next;
}

void TSPIModel::Advance(std::int64_t ticks)
{
    const std::uint8_t* data = Data();
    if (!Spe.Get(data))
        return;
    // A sending master's quiet ticks count, sample MISO at each bit's half
    // and shift at each bit's end (none of them ends the byte); the others
    // repeat one tick's effect. The last tick runs as a tick, which also
    // takes the lines, SS and the divider as the ticks on the way took them.
    if (Mstr.Get(data) && Busy) {
        const std::int32_t divider = NextDivider(data);
        const std::int32_t half = divider / 2;
        const bool dord = Dord.Get(data);
        std::int64_t rest = ticks - 1;
        while (rest > 0) {
            const std::int32_t to = (PrescalerCount < half ? half : divider) - PrescalerCount;
            if (to > rest) {
                PrescalerCount += static_cast<std::int32_t>(rest);
                break;
            }
            PrescalerCount += to;
            rest -= to;
            if (PrescalerCount == half)
                Receive(dord, PinLevel(MISOPin));
            if (PrescalerCount >= divider) {
                Shift(dord);
                PrescalerCount = 0;
                ++BitCount;
            }
        }
    }
    Clock();
}

void TSPIModel::Clock()
{
    std::uint8_t* data = Data();
    SSState = PinState(SSPin, true);
    Divider = NextDivider(data);
    if (Mstr.Get(data))
        MasterTick(data);
    else
        SlaveTick(data);
    UpdateLines();
    PrevSCKLine = SCKLine;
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

void TSPIModel::SCKGetter(void* self, TPinDrive& drive)
{
    const auto* s = static_cast<TSPIModel*>(self);
    LineDrive(drive, s->Master(s->Data()), s->SCKLine);
}

void TSPIModel::MOSIGetter(void* self, TPinDrive& drive)
{
    const auto* s = static_cast<TSPIModel*>(self);
    LineDrive(drive, s->Master(s->Data()), s->MOSILine);
}

void TSPIModel::MISOGetter(void* self, TPinDrive& drive)
{
    const auto* s = static_cast<TSPIModel*>(self);
    LineDrive(drive, s->Slave(s->Data()), s->MISOLine);
}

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
        Busy = true;
        PrescalerCount = 0;
        BitCount = 0;
        SCKLine.Level = static_cast<std::uint8_t>(Cpol.Get(data) ^ Cpha.Get(data));
        MOSILine.Level = OutBit(Dord.Get(data));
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
