#include "simulator/_TimerModel.h"

#include "simulator/_ChipModels.h"
#include "simulator/_ModelIO.h"

#include "chip/_Chip.h"
#include "chip/_Periphery.h"

#include <algorithm>
#include <limits>

namespace {

using IO = TIOItem<TTimerModel, TCustomTimer>;

} // namespace

void TTimerModel::DecodeClockSources(IUserServices& ui, const std::vector<std::string>& captions)
{
    const std::size_t n = std::min<std::size_t>(captions.size(), ClockSources.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& c = captions[i];
        TClockSource s;
        bool known = true;
        if (c == "Stopped")
            s = {'C', '*', 0};
        else if (c == "CK")
            s = {'C', '/', 1};
        else if (c == "External pin T, falling adge")
            s = {'T', '-', 1};
        else if (c == "External pin T, rising adge")
            s = {'T', '+', 1};
        else {
            known = false;
            for (const int d : {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024})
                if (c == "CK / " + std::to_string(d)) {
                    s = {'C', '/', d};
                    known = true;
                }
            for (const int m : {2, 4, 8, 16})
                if (c == "CK * " + std::to_string(m)) {
                    s = {'C', '*', m};
                    known = true;
                }
        }
        if (known)
            ClockSources[i] = s;
        else
            ui.MessageDlg("Do not Detected Timer" + std::to_string(TimerNumber) + " ClockSource", TMsgDlgType::mtError,
                mbOK);
    }
}

// The counter and the control registers are the timer's; so are its
// flags (set as the counter runs; a write of 1s clears a flag the timer
// may have set in the very cycle of the write) and the enable bits of its
// interrupts (which decide what is seen at once). The compare registers
// are read as written; the capture register is read-only. A compare output drives its pin where the timer
// has the compare register.
const TIOItem<TTimerModel, TCustomTimer> TTimerModel::Declared[] = {
    IO::Word(&TTimerModel::Tcnt, &TCustomTimer::TCNT, &TCustomTimer::TCNTH).Owned(OwnBoth),
    IO::Word(&TTimerModel::OcrARef, &TCustomTimer::OCRA, &TCustomTimer::OCRAH).Owned(OwnWrites),
    IO::Word(&TTimerModel::OcrBRef, &TCustomTimer::OCRB, &TCustomTimer::OCRBH).Owned(OwnWrites),
    IO::Word(&TTimerModel::Icr, &TCustomTimer::ICR, &TCustomTimer::ICRH).Owned(OwnBoth).IsReadOnly(),
    IO::Field(&TTimerModel::Cs, &TCustomTimer::CS0, &TCustomTimer::CSBitCount).Owned(OwnBoth),
    IO::Field(&TTimerModel::Pwm, &TCustomTimer::PWM0, &TCustomTimer::PWMBitCount).Owned(OwnBoth),
    IO::Field(&TTimerModel::ComARef, &TCustomTimer::COMA0, 2).Owned(OwnBoth),
    IO::Field(&TTimerModel::ComBRef, &TCustomTimer::COMB0, 2).Owned(OwnBoth),
    IO::Bit(&TTimerModel::Ctc, &TCustomTimer::CTC).Owned(OwnBoth),
    IO::Bit(&TTimerModel::Ices, &TCustomTimer::ICES).Owned(OwnBoth),
    IO::Bit(&TTimerModel::Icnc, &TCustomTimer::ICNC).Owned(OwnBoth),
    IO::Bit(&TTimerModel::FocA, &TCustomTimer::FOCA).Owned(OwnBoth),
    IO::Bit(&TTimerModel::FocB, &TCustomTimer::FOCB).Owned(OwnBoth),
    IO::Bit(&TTimerModel::As, &TCustomTimer::AS).Owned(OwnBoth),
    IO::Bit(&TTimerModel::Tov, &TCustomTimer::TOV).Owned(OwnBoth).Interrupt(&TTimerModel::TovEnable),
    IO::Bit(&TTimerModel::OcfA, &TCustomTimer::OCFA).Owned(OwnBoth).Interrupt(&TTimerModel::OcfAEnable),
    IO::Bit(&TTimerModel::OcfB, &TCustomTimer::OCFB).Owned(OwnBoth).Interrupt(&TTimerModel::OcfBEnable),
    IO::Bit(&TTimerModel::Icf, &TCustomTimer::ICF).Owned(OwnBoth).Interrupt(&TTimerModel::IcfEnable),
    IO::Pin(&TTimerModel::OcAPin, "OC#A", TPinFound::FirstByOutput)
        .OnlyWhereExists(&TTimerModel::OcrARef)
        .Drives<&TTimerModel::OutputADrive, &TTimerModel::OutputASet>(),
    IO::Pin(&TTimerModel::OcBPin, "OC#B", TPinFound::FirstByOutput)
        .OnlyWhereExists(&TTimerModel::OcrBRef)
        .Drives<&TTimerModel::OutputBDrive, &TTimerModel::OutputBSet>(),
    IO::Pin(&TTimerModel::TPin, "T#", TPinFound::LastByInput).Watched(),
    IO::Pin(&TTimerModel::IcpPin, "ICP#", TPinFound::LastByInput).Watched(),
};

void TTimerModel::OutputADrive(TPinDrive& drive) const { Drive(drive, ComARef, OutputA); }
void TTimerModel::OutputBDrive(TPinDrive& drive) const { Drive(drive, ComBRef, OutputB); }
void TTimerModel::OutputASet(bool level) { OutputA = level ? 1 : 0; }
void TTimerModel::OutputBSet(bool level) { OutputB = level ? 1 : 0; }

void TTimerModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    const TWComponents& m = machine.Model;
    // Nothing of the previous chip may drive this one.
    ClockSources = {};
    Tcnt = {};
    OcrARef = OcrBRef = Icr = {};
    Cs = Pwm = ComARef = ComBRef = {};
    Ctc = Ices = Icnc = FocA = FocB = Tov = OcfA = OcfB = Icf = As = {};
    Acic = Aco = Psr = {};
    UpdateBusy = {};
    UpdateEdges = {};
    PsrClears = false;
    TovEnable = OcfAEnable = OcfBEnable = IcfEnable = {};
    TPin = IcpPin = OcAPin = OcBPin = -1;
    HasAS = false;
    MatchAfterCount = false;
    PendingA = PendingB = false;
    CTCPWM = Chip ? Chip->CTCPWM() : 0;
    CounterWidth = 1;
    OutputA = OutputB = 0;
    Direction = 1;
    PrescalerCount = PrescalerShown = 0;
    OwnOrigin = 0;
    Origin = &OwnOrigin;
    const TCustomTimer* d = Description;
    if (!d || !d->TCNT.Found())
        return;
    DecodeClockSources(machine.UI, d->CSCaptions);
    Available = true;
    CounterWidth = d->TCNTH.Found() ? 2 : 1;
    DeclareIO(machine, *this, *d, Declared, Pins, std::to_string(TimerNumber));
    HasAS = As.Exists();
    if (HasAS) {
        UpdateBusy[0].Resolve(m, d->TCNUB);
        UpdateBusy[1].Resolve(m, d->OCRUB);
        UpdateBusy[2].Resolve(m, d->TCRUB);
        // The busy bits are read-only.
        for (const TIOBitRef& b : UpdateBusy)
            ModelIO::MarkReadOnly(machine, *this, b.Address, b.Mask);
    }
    {
        const std::string own = "PSR" + std::to_string(TimerNumber);
        const std::string shared = TimerNumber < 2 ? "PSR10" : "";
        bool ownBit = false;
        for (const std::string& n : {own, shared})
            if (!n.empty() && !Psr.Exists()) {
                Psr.Resolve(m, m.FindIOBitExact(n, true));
                PsrClears = Psr.Exists() && (n != "PSR10" || TimerNumber == 1);
                ownBit = Psr.Exists() && n == own;
            }
        // The synchronous timers share one prescaler, but for one with a
        // reset bit of its own (the ATtiny15's two).
        Origin = SharedOrigin && !ownBit ? SharedOrigin : &OwnOrigin;
    }
    if (Comparator && Comparator->Exists && Icr.Exists()) {
        Acic.Resolve(m, Comparator->ACIC);
        Aco.Resolve(m, Comparator->ACO);
        if (!Aco.Exists())
            Acic = {};
    }
    MatchAfterCount = TimerNumber == 1 && Chip && Chip->GetName().rfind("AT90S", 0) == 0;
    // ACIC switches the capture input; the comparator brings the timer up
    // before its output changes.
    machine.Own(Acic.Address, *this, OwnWrites);
    // The prescaler reset bit; read too where an asynchronous clock edge
    // clears it.
    machine.Own(Psr.Address, *this, HasAS ? OwnBoth : OwnWrites);
    if (CounterWidth == 2)
        BindTemp(machine.Model);
    Reset();
}

void TTimerModel::BindTemp(TWComponents& m)
{
    TSRAM& sram = m.SRAM;
    auto high = [&](std::int32_t a) {
        if (a >= 0)
            sram.SetWriteAction(a, TWriteAction::Bind<&TTimerModel::WriteHigh>(this));
    };
    if (Tcnt.High >= 0) {
        sram.SetReadAction(Tcnt.Low, TReadAction::Bind<&TTimerModel::ReadCounterLow>(this));
        sram.SetReadAction(Tcnt.High, TReadAction::Bind<&TTimerModel::ReadHigh>(this));
        sram.SetWriteAction(Tcnt.Low, TWriteAction::Bind<&TTimerModel::WriteCounterLow>(this));
        high(Tcnt.High);
    }
    if (Icr.High >= 0) {
        sram.SetReadAction(Icr.Low, TReadAction::Bind<&TTimerModel::ReadCaptureLow>(this));
        sram.SetReadAction(Icr.High, TReadAction::Bind<&TTimerModel::ReadHigh>(this));
    }
    if (OcrARef.High >= 0) {
        sram.SetWriteAction(OcrARef.Low, TWriteAction::Bind<&TTimerModel::WriteOcrALow>(this));
        high(OcrARef.High);
    }
    if (OcrBRef.High >= 0) {
        sram.SetWriteAction(OcrBRef.Low, TWriteAction::Bind<&TTimerModel::WriteOcrBLow>(this));
        high(OcrBRef.High);
    }
}

void TTimerModel::BringUpFor(std::uint32_t address, std::int64_t cycle)
{
    // The byte saved is the one the timer's ticks up to the write leave.
    Machine->Advance(*this, cycle);
    const auto a = static_cast<std::int32_t>(address);
    if (CounterWidth == 2 && (a == Tcnt.High || a == OcrARef.High || a == OcrBRef.High)) {
        SavedAddress = a;
        SavedByte = Machine->Model.SRAM.Data[address];
    }
}

std::uint8_t TTimerModel::ReadCounterLow()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    Temp = data[Tcnt.High];
    return data[Tcnt.Low];
}

std::uint8_t TTimerModel::ReadCaptureLow()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    Temp = data[Icr.High];
    return data[Icr.Low];
}

void TTimerModel::WriteHigh(std::uint8_t value)
{
    // The high byte waits in TEMP; the register keeps its byte.
    Temp = value;
    if (SavedAddress >= 0)
        Machine->Model.SRAM.Data[static_cast<std::size_t>(SavedAddress)] = SavedByte;
    SavedAddress = -1;
}

void TTimerModel::WriteCounterLow(std::uint8_t) { Machine->Model.SRAM.Data[static_cast<std::size_t>(Tcnt.High)] = Temp; }
void TTimerModel::WriteOcrALow(std::uint8_t) { Machine->Model.SRAM.Data[static_cast<std::size_t>(OcrARef.High)] = Temp; }
void TTimerModel::WriteOcrBLow(std::uint8_t) { Machine->Model.SRAM.Data[static_cast<std::size_t>(OcrBRef.High)] = Temp; }

void TTimerModel::Drive(TPinDrive& drive, const TIOFieldRef& com, std::uint8_t output) const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const std::int32_t c = com.Get(data);
    drive.Level = output;
    drive.Enable = Pwm.Get(data) <= 0 ? c > 0 : c >= 2;
}

void TTimerModel::Reset()
{
    Temp = 0;
    SavedAddress = -1;
    TLevelPrev = 0;
    // The registers are cleared: no edges are counted.
    CountedEdges = false;
    Direction = 1;
    OcrALatch = OcrBLatch = 0;
    CaptureHistory = 0;
    PrevComA = PrevComB = 0;
    PendingA = PendingB = false;
    ForceAt = Never;
    UpdateEdges = {};
    // The reset clears the free-running prescaler.
    if (!HasAS) {
        *Origin = 0;
        PrescalerCount = PrescalerShown = 0;
    }
}

void TTimerModel::Resume()
{
    if (Available) {
        // A clock select set from outside, together with a level set on
        // the T pin, counts that level's edge: the level before it is the
        // one last seen, as the pin's synchroniser keeps sampling.
        CountedEdges = CountsEdges(Machine->Model.SRAM.Data.data());
    }
    if (Available && !HasAS && PrescalerCount != PrescalerShown) {
        // A window's edit of the prescaler's count: the origin moves so
        // that the count stands as edited.
        const TClockSource* s = Source(Machine->Model.SRAM.Data.data());
        const std::int64_t factor = s ? Divider(*s) : 0;
        if (factor > 0) {
            const std::int64_t edited = (PrescalerCount % factor + factor) % factor;
            *Origin += Phase(Now, factor) - edited;
            PrescalerCount = static_cast<std::int32_t>(edited);
        }
        PrescalerShown = PrescalerCount;
    }
    if (Available)
        TakePrescalerReset(Machine->Model.SRAM.Data.data());
    // A window may have set or cleared an update busy bit.
    if (Available && HasAS)
        for (std::size_t i = 0; i < UpdateBusy.size(); ++i) {
            const bool busy = UpdateBusy[i].Get(Machine->Model.SRAM.Data.data());
            if (busy != (UpdateEdges[i] > 0))
                UpdateEdges[i] = busy ? 2 : 0;
        }
    // A window may have set a FOC bit: it acts at the next cycle.
    if (Available && (FocA.Get(Machine->Model.SRAM.Data.data()) || FocB.Get(Machine->Model.SRAM.Data.data())))
        ForceAt = Now + 1;
}

// ---------------------------------------------------------------------------
// One clock cycle

void TTimerModel::Tick()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    ReadRegisters(data);
    const bool edges = CountsEdges(data);
    Counted = false;
    ClearedFrom = -1;
    if (HasAS && Updating() && As.Get(data) && TLevel == 1 && TLevelPrev == 0)
        UpdateEdge(data);
    // Outside PWM, and while the clock stands, a write of a compare
    // register reaches the compare value at once; in PWM it waits for the
    // top.
    if (PwmMode == 0 || ClockSelect == 0) {
        OcrALatch = OcrA;
        OcrBLatch = OcrB;
    }
    const bool hold = PendingMatches(data);
    if (ClockSelect != 0) {
        Prescale(data, hold);
        Compare(data);
        InputCapture(data);
    }
    ForceCompare(data);
    WriteBack(data, edges);
}

void TTimerModel::ReadRegisters(const std::uint8_t* data)
{
    static constexpr std::int32_t TopMask[4] = {65535, 255, 511, 1023};
    ClockSelect = Cs.Get(data);
    PwmMode = Pwm.Get(data);
    if (PwmMode < 0)
        PwmMode = 0;
    Top = ((CounterWidth == 2) ? 65535 : 255) & TopMask[PwmMode & 3];
    ComA = ComARef.Get(data);
    ComB = ComBRef.Get(data);
    OcrA = OcrARef.Get(data);
    OcrB = OcrBRef.Get(data);
    Counter = Tcnt.Get(data);
    // The T pin's level as the pins have it: the timer watches it while
    // its edges count.
    if (TPin >= 0)
        TLevel = Pins->Entry(TPin).State.Level;
}

bool TTimerModel::PendingMatches(std::uint8_t* data)
{
    const bool a = PendingA, b = PendingB;
    PendingA = PendingB = false;
    if ((!a && !b) || PwmMode != 0)
        return false;
    bool reset = false;
    if (a) {
        OcfA.Set(data, true);
        std::uint8_t level = OutputA;
        OutputAction(ComA, level);
        SetOutput(OutputA, level, OcAPin);
        if (Ctc.Get(data)) {
            if (Counter == Top)
                Tov.Set(data, true);
            Counter = 0;
            reset = true;
        }
    }
    if (b) {
        OcfB.Set(data, true);
        std::uint8_t level = OutputB;
        OutputAction(ComB, level);
        SetOutput(OutputB, level, OcBPin);
    }
    return reset;
}

void TTimerModel::Prescale(std::uint8_t* data, bool hold)
{
    if (ClockSelect < 0 || ClockSelect >= static_cast<std::int32_t>(ClockSources.size()))
        return;
    const TClockSource& s = ClockSources[static_cast<std::size_t>(ClockSelect)];
    if (HasAS) {
        if (As.Get(data)) {
            if (!(TLevel == 1 && TLevelPrev == 0))
                return;
            // A prescaler reset written while the clock is asynchronous
            // acts at this edge, the first of the new period.
            if (Psr.Get(data)) {
                PrescalerCount = 0;
                Psr.Set(data, false);
            }
        }
        if (++PrescalerCount >= s.Factor) {
            PrescalerCount = 0;
            if (!hold)
                Increment(data);
        }
        return;
    }
    if (s.Kind == 'C' && s.Op == '*') {
        for (std::int32_t k = 0; k < s.Factor && !hold; ++k) {
            Increment(data);
            if (k + 1 < s.Factor)
                Compare(data);
        }
    } else if (s.Kind == 'C' && s.Op == '/') {
        // The prescaler runs on while a match resets the counter.
        PrescalerCount = PrescalerShown = static_cast<std::int32_t>(Phase(TickAt, s.Factor));
        if (PrescalerCount == 0 && !hold)
            Increment(data);
    } else if (s.Kind == 'T' && s.Op == '+') {
        if (TLevel == 1 && TLevelPrev == 0 && !hold)
            Increment(data);
    } else if (s.Kind == 'T' && s.Op == '-') {
        if (TLevel == 0 && TLevelPrev == 1 && !hold)
            Increment(data);
    }
}

void TTimerModel::SetOutput(std::uint8_t& output, std::uint8_t level, std::int32_t pin)
{
    if (output == level)
        return;
    output = level;
    // The timer comes before the pins in a cycle: they see the output of
    // this cycle.
    if (Pins && Pins->Watched(pin))
        Pins->OutputChanged(pin, TickAt);
}

void TTimerModel::Increment(std::uint8_t* data)
{
    Counted = true;
    ClearedFrom = -1;
    if (PwmMode == 0)
        Direction = 1;
    // Clear on compare: the count that leaves compare value A gives 0 (at
    // the top of the counter's width, the overflow too).
    if (PwmMode == 0 && !MatchAfterCount && Ctc.Get(data) && OcrARef.Exists() && Counter == OcrALatch) {
        ClearedFrom = Counter;
        Counter = 0;
        if (ClearedFrom == Top)
            Tov.Set(data, true);
        return;
    }
    Counter += Direction;
    if (Counter == Top + 1) {
        if (PwmMode == 0) {
            Counter = 0;
        } else {
            if (CTCPWM != 0 && Ctc.Get(data)) {
                // Fast PWM: the outputs set or cleared at the top.
                Counter = 0;
                if (ComA == 2)
                    SetOutput(OutputA, 1, OcAPin);
                else if (ComA == 3)
                    SetOutput(OutputA, 0, OcAPin);
                if (ComB == 2)
                    SetOutput(OutputB, 1, OcBPin);
                else if (ComB == 3)
                    SetOutput(OutputB, 0, OcBPin);
            } else {
                Counter -= 2;
                Direction = -1;
            }
            OcrALatch = OcrA;
            OcrBLatch = OcrB;
        }
    }
    if (Counter == 0) {
        Tov.Set(data, true);
        if (PwmMode != 0)
            Direction = 1;
    }
    if (MatchAfterCount && PwmMode == 0) {
        PendingA = PendingA || (OcrARef.Exists() && Counter == OcrALatch);
        PendingB = PendingB || (OcrBRef.Exists() && Counter == OcrBLatch);
    }
}

void TTimerModel::OutputAction(std::int32_t mode, std::uint8_t& output)
{
    if (mode == 1)
        output = static_cast<std::uint8_t>(1 - output);
    else if (mode == 2)
        output = 0;
    else if (mode == 3)
        output = 1;
}

void TTimerModel::Compare(std::uint8_t* data)
{
    if (!Counted || (MatchAfterCount && PwmMode == 0))
        return;
    const auto unit = [&](bool exists, std::int32_t latch, const TIOBitRef& flag, std::int32_t com,
                          std::uint8_t& output, std::int32_t pin) {
        if (!exists || (ClearedFrom >= 0 ? ClearedFrom != latch : latch + Direction != Counter))
            return;
        flag.Set(data, true);
        std::uint8_t level = output;
        if (PwmMode != 0) {
            if (com == 2)
                level = Direction < 0 ? 1 : 0;
            else if (com == 3)
                level = Direction > 0 ? 1 : 0;
        } else {
            OutputAction(com, level);
        }
        SetOutput(output, level, pin);
    };
    unit(OcrARef.Exists(), OcrALatch, OcfA, ComA, OutputA, OcAPin);
    unit(OcrBRef.Exists(), OcrBLatch, OcfB, ComB, OutputB, OcBPin);
}

std::uint8_t TTimerModel::CaptureInput(const std::uint8_t* data) const
{
    if (Acic.Get(data))
        return Aco.Get(data) ? 1 : 0;
    return IcpPin >= 0 ? Pins->Entry(IcpPin).State.Level : 0;
}

void TTimerModel::InputCapture(std::uint8_t* data)
{
    if (!HasCaptureInput())
        return;
    const bool icnc = !Icnc.Exists() || Icnc.Get(data);
    const bool ices = !Ices.Exists() || Ices.Get(data);
    if (CaptureInput(data) == 1)
        CaptureHistory = static_cast<std::uint8_t>(CaptureHistory + 1);
    bool capture;
    if (!icnc)
        capture = (CaptureHistory & 3) == (ices ? 1 : 2);
    else if (ices)
        capture = (CaptureHistory & 0x1F) == 0x0F;
    else
        capture = (CaptureHistory & 0x1F) == 0x10;
    if (capture) {
        Icf.Set(data, true);
        Icr.Set(data, Counter);
    }
}

void TTimerModel::ForceCompare(std::uint8_t* data)
{
    if (PwmMode == 0) {
        std::uint8_t a = OutputA, b = OutputB;
        if (FocA.Get(data))
            OutputAction(PrevComA, a);
        if (FocB.Get(data))
            OutputAction(PrevComB, b);
        SetOutput(OutputA, a, OcAPin);
        SetOutput(OutputB, b, OcBPin);
    }
    FocA.Set(data, false);
    FocB.Set(data, false);
    PrevComA = ComA;
    PrevComB = ComB;
    ForceAt = Never;
}

void TTimerModel::WriteBack(std::uint8_t* data, bool edges)
{
    Tcnt.Set(data, Counter & 0xFFFF);
    if (edges)
        TLevelPrev = TLevel;
    CaptureHistory = static_cast<std::uint8_t>(CaptureHistory << 1);
}

// ---------------------------------------------------------------------------
// Counting in one go

const TClockSource* TTimerModel::Source(const std::uint8_t* data) const
{
    const std::int32_t cs = Cs.Get(data);
    if (cs <= 0 || cs >= static_cast<std::int32_t>(ClockSources.size()))
        return nullptr;
    return &ClockSources[static_cast<std::size_t>(cs)];
}

std::int64_t TTimerModel::PlainCounts(const std::uint8_t* data) const
{
    // The counter as the next tick takes it: its register, the top of the
    // PWM mode, the compare values (the registers themselves outside PWM
    // and while the clock stands).
    static constexpr std::int32_t TopMask[4] = {65535, 255, 511, 1023};
    std::int32_t pwm = Pwm.Get(data);
    if (pwm < 0)
        pwm = 0;
    const std::int64_t width = CounterWidth == 2 ? 65536 : 256;
    const std::int64_t top = (width - 1) & TopMask[pwm & 3];
    const std::int64_t c = Tcnt.Get(data);
    const bool direct = pwm == 0 || Cs.Get(data) == 0;
    const std::int64_t latchA = direct ? OcrARef.Get(data) : OcrALatch;
    const std::int64_t latchB = direct ? OcrBRef.Get(data) : OcrBLatch;
    const std::int32_t direction = pwm == 0 ? 1 : Direction;
    // The values a count from which may do more than move the counter: the
    // top (a wrap or a turn), the compare values, and in PWM the bottom.
    std::int64_t plain = std::numeric_limits<std::int64_t>::max();
    auto candidate = [&](std::int64_t x, bool exists) {
        if (!exists)
            return;
        if (pwm == 0) {
            plain = std::min(plain, ((x - c) % width + width) % width);
        } else if (direction > 0) {
            if (x >= c)
                plain = std::min(plain, x - c);
        } else if (x <= c) {
            plain = std::min(plain, c - x);
        }
    };
    candidate(top, true);
    candidate(width - 1, true);
    candidate(latchA, OcrARef.Exists());
    candidate(latchB, OcrBRef.Exists());
    if (MatchAfterCount && pwm == 0) {
        // The count that reaches a compare value makes the match.
        candidate(latchA - 1, OcrARef.Exists());
        candidate(latchB - 1, OcrBRef.Exists());
    }
    if (pwm != 0) {
        candidate(0, true);
        candidate(1, true);
        // Counting down from above the top (the counter written past it):
        // the count that reaches top + 1 turns as the top does.
        candidate(top + 2, true);
    }
    if (c < 0 || c >= width)
        return 0;
    return plain == std::numeric_limits<std::int64_t>::max() ? 0 : plain;
}

std::uint8_t TTimerModel::SettledHistory(const std::uint8_t* data) const
{
    if (!HasCaptureInput() || Cs.Get(data) == 0)
        return 0;
    return CaptureInput(data) ? 0xFE : 0x00;
}

bool TTimerModel::CaptureSettled(const std::uint8_t* data) const
{
    return !HasCaptureInput() || Cs.Get(data) == 0 || CaptureHistory == SettledHistory(data);
}

std::int64_t TTimerModel::NextExactTick(const std::uint8_t* data) const
{
    if (ForceAt != Never || FocA.Get(data) || FocB.Get(data) || PendingA || PendingB || !CaptureSettled(data))
        return Now + 1;
    const TClockSource* s = Source(data);
    const std::uint8_t level = TPin >= 0 ? Pins->Entry(TPin).State.Level : 0;
    if (HasAS && As.Get(data))
        return (s || Updating()) && level == 1 && TLevelPrev == 0 ? Now + 1 : Never;
    if (!s)
        return Never;
    if (!HasAS && s->Kind == 'T')
        return level != TLevelPrev ? Now + 1 : Never;
    const std::int64_t factor = Divider(*s);
    if (factor == 0)
        return Never;
    const std::int64_t plain = PlainCounts(data);
    if (factor < 0)
        return Now + 1 + plain / -factor;
    const std::int64_t first =
        HasAS ? (PrescalerCount < factor ? factor - PrescalerCount : 1) : factor - Phase(Now, factor);
    return Now + first + plain * factor;
}

std::int64_t TTimerModel::Divider(const TClockSource& s) const
{
    // With an AS bit the entry's kind is not looked at, and a factor below
    // 1 counts every cycle.
    if (HasAS)
        return std::max<std::int64_t>(s.Factor, 1);
    if (s.Kind != 'C' || s.Factor <= 0)
        return 0;
    return s.Op == '*' ? -std::int64_t{s.Factor} : s.Factor;
}

void TTimerModel::PassTo(std::int64_t cycle, std::uint8_t* data)
{
    const std::int64_t n = cycle - Now;
    if (n <= 0)
        return;
    ReadRegisters(data);
    if (PwmMode == 0 || ClockSelect == 0) {
        OcrALatch = OcrA;
        OcrBLatch = OcrB;
    }
    const TClockSource* s = Source(data);
    std::int64_t counts = 0;
    const std::int64_t factor = s && !(HasAS && As.Get(data)) ? Divider(*s) : 0;
    if (factor < 0) {
        counts = n * -factor;
    } else if (factor > 0 && !HasAS) {
        // The counts are the whole periods of the prescaler's that end in
        // the cycles passed.
        counts = (cycle - *Origin) / factor - (Now - *Origin) / factor;
        PrescalerCount = PrescalerShown = static_cast<std::int32_t>(Phase(cycle, factor));
    } else if (factor > 0) {
        const std::int64_t first = PrescalerCount < factor ? factor - PrescalerCount : 1;
        if (n < first) {
            PrescalerCount += static_cast<std::int32_t>(n);
        } else {
            counts = 1 + (n - first) / factor;
            PrescalerCount = static_cast<std::int32_t>((n - first) % factor);
        }
    }
    if (counts > 0) {
        if (PwmMode == 0) {
            Direction = 1;
            const std::int64_t width = CounterWidth == 2 ? 65536 : 256;
            Counter = static_cast<std::int32_t>((Counter + counts) % width);
        } else {
            Counter += static_cast<std::int32_t>(counts) * Direction;
        }
    }
    // The capture samples: after eight cycles they hold only the last
    // level (a stopped clock takes none).
    const std::uint8_t sample = HasCaptureInput() && ClockSelect != 0 ? CaptureInput(data) : 0;
    for (std::int64_t i = 0; i < n && i < 8; ++i)
        CaptureHistory = static_cast<std::uint8_t>((CaptureHistory + sample) << 1);
    PrevComA = ComA;
    PrevComB = ComB;
    if (CountsEdges(data))
        TLevelPrev = TLevel;
    Tcnt.Set(data, Counter & 0xFFFF);
    Now = cycle;
}

bool TTimerModel::CountsEdges(const std::uint8_t* data) const
{
    if (TPin < 0)
        return false;
    const TClockSource* s = Source(data);
    if (HasAS)
        return As.Get(data) && (s || Updating());
    return s && s->Kind == 'T';
}

void TTimerModel::UpdateWritten(std::int32_t address, std::uint8_t* data)
{
    if (!As.Get(data)) {
        // A synchronous clock takes every write at once.
        UpdateEdges = {};
    } else if (address == Tcnt.Low || address == Tcnt.High) {
        UpdateEdges[0] = 2;
    } else if (address == OcrARef.Low || address == OcrARef.High || address == OcrBRef.Low ||
               address == OcrBRef.High) {
        UpdateEdges[1] = 2;
    } else if (address == Cs.Address || address == Pwm.Address || address == ComARef.Address ||
               address == Ctc.Address) {
        UpdateEdges[2] = 2;
    }
    // The bits read only: a write of their register leaves them as they
    // stand.
    ShowUpdates(data);
}

void TTimerModel::UpdateEdge(std::uint8_t* data)
{
    for (std::int8_t& e : UpdateEdges)
        if (e > 0)
            --e;
    ShowUpdates(data);
    // With the clock stopped, the edges are no longer watched once every
    // update is done.
    CountedEdges = CountsEdges(data);
}

void TTimerModel::ShowUpdates(std::uint8_t* data) const
{
    for (std::size_t i = 0; i < UpdateBusy.size(); ++i)
        UpdateBusy[i].Set(data, UpdateEdges[i] > 0);
}

void TTimerModel::AdvanceTo(std::int64_t cycle)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick(data);
        if (exact > cycle) {
            PassTo(cycle, data);
            break;
        }
        PassTo(exact - 1, data);
        TickAt = exact;
        // The tick counts as made while it runs: what it moves (an output
        // that another timer counts) may bring the models up to its cycle
        // from inside it.
        Now = exact;
        Tick();
    }
}

bool TTimerModel::Seen(const std::uint8_t* data) const
{
    if (TovEnable.Get(data) || OcfAEnable.Get(data) || OcfBEnable.Get(data) || IcfEnable.Get(data))
        return true;
    return Pins && ((ComARef.Get(data) > 0 && Pins->Watched(OcAPin)) || (ComBRef.Get(data) > 0 && Pins->Watched(OcBPin)));
}

std::int64_t TTimerModel::NextEvent()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (!Seen(data))
        return Never;
    // Every tick that may do more than count is taken as an event: the
    // flags it sets may interrupt, the outputs it moves may be watched.
    return NextExactTick(data);
}

void TTimerModel::TakePrescalerReset(std::uint8_t* data)
{
    // Clocked asynchronously, the prescaler is reset at the clock's next
    // edge: the bit reads 1 until then (Prescale).
    if (!Psr.Get(data) || (HasAS && As.Get(data)))
        return;
    // The next count comes a whole prescaler period after the write; the
    // timers sharing the prescaler restart with it.
    if (!HasAS)
        *Origin = Now;
    PrescalerCount = PrescalerShown = 0;
    if (PsrClears)
        Psr.Set(data, false);
}

void TTimerModel::Accessed(std::uint32_t address, bool write)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const auto a = static_cast<std::int32_t>(address);
    // A prescaler reset written, or one waiting for the asynchronous
    // clock when the synchronous clock is selected.
    if (write && (a == Psr.Address || a == As.Address))
        TakePrescalerReset(data);
    if (write && HasAS)
        UpdateWritten(a, data);
    // The T pin is watched while its edges count; the edges are those
    // from its level at the moment the counting begins.
    const bool edges = CountsEdges(data);
    if (write && edges && !CountedEdges)
        TLevelPrev = Pins->PresentLevel(TPin);
    CountedEdges = edges;
}

bool TTimerModel::WatchesPin(std::int32_t pin) const
{
    if (!Available || pin < 0)
        return false;
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (pin == TPin)
        return CountsEdges(data);
    return pin == IcpPin && Cs.Get(data) != 0;
}

void TTimerModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    Description = periphery ? &periphery->Timers[static_cast<std::size_t>(TimerNumber)] : nullptr;
    Pins = models.Find<TPinModel>();
    Chip = chip;
    Comparator = periphery ? &periphery->AC : nullptr;
    SharedOrigin = &models.TimersPrescalerOrigin;
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{12}, "Timer0Form", "Timer 0", {"Timers", 16, TMenuRule::HiddenUnless},
        {12, 615, 240, 340, 280, false, false, TLayoutKind::Timer}, {14, 7, 13, NotInOrder}, NthModel<TTimerModel, 0>},
    {TDebugWindow{13}, "Timer1Form", "Timer 1", {"Timers", 17, TMenuRule::HiddenUnless},
        {13, 615, 475, 340, 280, false, false, TLayoutKind::Timer}, {15, 8, 14, NotInOrder}, NthModel<TTimerModel, 1>},
    {TDebugWindow{14}, "Timer2Form", "Timer 2", {"Timers", 18, TMenuRule::HiddenUnless},
        {14, 615, 710, 340, 280, false, false, TLayoutKind::Timer}, {16, 9, 15, NotInOrder}, NthModel<TTimerModel, 2>},
};

constexpr TModelKind TimerModelKind{MakeModels<TTimerModel, 0, 1, 2>, KindWindows};
