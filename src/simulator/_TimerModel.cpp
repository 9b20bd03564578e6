#include "simulator/_TimerModel.h"

#include "chip/_Chip.h"
#include "chip/_Periphery.h"

#include <algorithm>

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
    TovEnable = OcfAEnable = OcfBEnable = {};
    TPin = IcpPin = OcAPin = OcBPin = -1;
    HasAS = false;
    CTCPWM = Chip ? Chip->CTCPWM() : 0;
    CounterWidth = 1;
    OutputA = OutputB = 0;
    Direction = 1;
    PrescalerCount = 0;
    const TCustomTimer* d = Description;
    if (!d || !d->TCNT.Found())
        return;
    DecodeClockSources(machine.UI, d->CSCaptions);
    Available = true;
    CounterWidth = d->TCNTH.Found() ? 2 : 1;
    Tcnt.Resolve(m, d->TCNT.Number, d->TCNTH.Number);
    OcrARef.Resolve(m, d->OCRA.Number, d->OCRAH.Number);
    OcrBRef.Resolve(m, d->OCRB.Number, d->OCRBH.Number);
    Icr.Resolve(m, d->ICR.Number, d->ICRH.Number);
    Cs.Resolve(m, d->CS0, d->CSBitCount);
    Pwm.Resolve(m, d->PWM0, d->PWMBitCount);
    ComARef.Resolve(m, d->COMA0, 2);
    ComBRef.Resolve(m, d->COMB0, 2);
    Ctc.Resolve(m, d->CTC);
    Ices.Resolve(m, d->ICES);
    Icnc.Resolve(m, d->ICNC);
    FocA.Resolve(m, d->FOCA);
    FocB.Resolve(m, d->FOCB);
    Tov.Resolve(m, d->TOV);
    OcfA.Resolve(m, d->OCFA);
    OcfB.Resolve(m, d->OCFB);
    Icf.Resolve(m, d->ICF);
    As.Resolve(m, d->AS);
    TovEnable = machine.Interrupts.EnableOf(Tov.Address, Tov.Mask);
    OcfAEnable = machine.Interrupts.EnableOf(OcfA.Address, OcfA.Mask);
    OcfBEnable = machine.Interrupts.EnableOf(OcfB.Address, OcfB.Mask);
    HasAS = As.Exists();
    if (Pins) {
        const std::string n = std::to_string(TimerNumber);
        if (OcrARef.Exists()) {
            OcAPin = Pins->FindByOutputName("OC" + n + "A");
            Pins->BindPeripheral(OcAPin,
                {this,
                    [](void* s, TPinDrive& dr) {
                        auto* t = static_cast<TTimerModel*>(s);
                        t->Drive(dr, t->ComARef, t->OutputA);
                    }},
                {this, [](void* s, bool level) { static_cast<TTimerModel*>(s)->OutputA = level ? 1 : 0; }});
        }
        if (OcrBRef.Exists()) {
            OcBPin = Pins->FindByOutputName("OC" + n + "B");
            Pins->BindPeripheral(OcBPin,
                {this,
                    [](void* s, TPinDrive& dr) {
                        auto* t = static_cast<TTimerModel*>(s);
                        t->Drive(dr, t->ComBRef, t->OutputB);
                    }},
                {this, [](void* s, bool level) { static_cast<TTimerModel*>(s)->OutputB = level ? 1 : 0; }});
        }
        TPin = Pins->FindLastByInputName("T" + n);
        IcpPin = Pins->FindLastByInputName("ICP" + n);
    }
    Reset();
}

void TTimerModel::Drive(TPinDrive& drive, const TIOFieldRef& com, std::uint8_t output) const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const std::int32_t c = com.Get(data);
    drive.Level = output;
    drive.Enable = Pwm.Get(data) <= 0 ? c > 0 : c >= 2;
}

void TTimerModel::Reset()
{
    TLevelPrev = 0;
    Direction = 1;
    OcrALatch = OcrBLatch = 0;
    CaptureHistory = 0;
    PrevComA = PrevComB = 0;
}

void TTimerModel::Tick()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    ReadRegisters(data);
    Counted = false;
    if (ClockSelect != 0) {
        Prescale(data);
        Compare(data);
        InputCapture(data);
    }
    ForceCompare(data);
    WriteBack(data);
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
    if (TPin >= 0)
        TLevel = Pins->GetPinState(TPin).Level;
}

void TTimerModel::Prescale(std::uint8_t* data)
{
    // Without PWM the compare values are not buffered: clear on compare
    // looks at the value as it stands (also in the first cycle after a
    // reset, which left the latch at 0).
    if (PwmMode == 0)
        OcrALatch = OcrA;
    if (PwmMode == 0 && Counter > OcrALatch && Ctc.Get(data)) {
        Counter = 0;
        return;
    }
    if (ClockSelect < 0 || ClockSelect >= static_cast<std::int32_t>(ClockSources.size()))
        return;
    const TClockSource& s = ClockSources[static_cast<std::size_t>(ClockSelect)];
    if (HasAS) {
        if (As.Get(data) && !(TLevel == 1 && TLevelPrev == 0))
            return;
        if (++PrescalerCount >= s.Factor) {
            PrescalerCount = 0;
            Increment(data);
        }
        return;
    }
    if (s.Kind == 'C' && s.Op == '*') {
        for (std::int32_t k = 0; k < s.Factor; ++k) {
            Increment(data);
            if (k + 1 < s.Factor)
                Compare(data);
        }
    } else if (s.Kind == 'C' && s.Op == '/') {
        if (++PrescalerCount >= s.Factor) {
            PrescalerCount = 0;
            Increment(data);
        }
    } else if (s.Kind == 'T' && s.Op == '+') {
        if (TLevel == 1 && TLevelPrev == 0)
            Increment(data);
    } else if (s.Kind == 'T' && s.Op == '-') {
        if (TLevel == 0 && TLevelPrev == 1)
            Increment(data);
    }
}

void TTimerModel::Increment(std::uint8_t* data)
{
    Counted = true;
    if (PwmMode == 0)
        Direction = 1;
    Counter += Direction;
    if (Counter == Top + 1) {
        if (PwmMode == 0) {
            Counter = 0;
        } else {
            if (CTCPWM != 0 && Ctc.Get(data)) {
                // Fast PWM: the outputs set or cleared at the top.
                Counter = 0;
                if (ComA == 2)
                    OutputA = 1;
                else if (ComA == 3)
                    OutputA = 0;
                if (ComB == 2)
                    OutputB = 1;
                else if (ComB == 3)
                    OutputB = 0;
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
    if (PwmMode == 0) {
        OcrALatch = OcrA;
        OcrBLatch = OcrB;
    }
    if (!Counted)
        return;
    const auto unit = [&](bool exists, std::int32_t latch, const TIOBitRef& flag, std::int32_t com,
                          std::uint8_t& output) {
        if (!exists || latch + Direction != Counter)
            return;
        flag.Set(data, true);
        if (PwmMode != 0) {
            if (com == 2)
                output = Direction < 0 ? 1 : 0;
            else if (com == 3)
                output = Direction > 0 ? 1 : 0;
        } else {
            OutputAction(com, output);
        }
    };
    unit(OcrARef.Exists(), OcrALatch, OcfA, ComA, OutputA);
    unit(OcrBRef.Exists(), OcrBLatch, OcfB, ComB, OutputB);
}

void TTimerModel::InputCapture(std::uint8_t* data)
{
    if (IcpPin < 0)
        return;
    const bool icnc = !Icnc.Exists() || Icnc.Get(data);
    const bool ices = !Ices.Exists() || Ices.Get(data);
    if (Pins->GetPinState(IcpPin).Level == 1)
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
        if (FocA.Get(data))
            OutputAction(PrevComA, OutputA);
        if (FocB.Get(data))
            OutputAction(PrevComB, OutputB);
    }
    FocA.Set(data, false);
    FocB.Set(data, false);
    PrevComA = ComA;
    PrevComB = ComB;
}

void TTimerModel::WriteBack(std::uint8_t* data)
{
    Tcnt.Set(data, Counter & 0xFFFF);
    TLevelPrev = TLevel;
    CaptureHistory = static_cast<std::uint8_t>(CaptureHistory << 1);
}

// ---------------------------------------------------------------------------
// Quiet stretches

std::int64_t TTimerModel::QuietDivider(const std::uint8_t* data) const
{
    const std::int32_t cs = Cs.Get(data);
    if (cs == 0)
        return 0;
    if (cs < 0 || cs >= static_cast<std::int32_t>(ClockSources.size()))
        return 0;
    const TClockSource& s = ClockSources[static_cast<std::size_t>(cs)];
    if (HasAS) {
        if (As.Get(data))
            return -1;
        return s.Factor < 1 ? 1 : s.Factor;
    }
    if (s.Kind == 'C' && s.Op == '/')
        return s.Factor < 1 ? 1 : s.Factor;
    if (s.Kind == 'C' && s.Op == '*')
        return s.Factor == 0 ? 0 : -1;
    if (s.Kind == 'T')
        return -1;
    return 0;
}

std::int64_t TTimerModel::QuietTicks()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (FocA.Get(data) || FocB.Get(data))
        return 0;
    const std::int32_t cs = Cs.Get(data);
    if (cs == 0)
        return QuietForEver;
    if (Pwm.Get(data) > 0)
        return 0;
    const std::int64_t divider = QuietDivider(data);
    if (divider < 0)
        return 0;
    const std::int64_t counter = Tcnt.Get(data);
    const std::int64_t ocrA = OcrARef.Get(data);
    // Clear on compare at the next tick.
    if (Ctc.Get(data) && counter > ocrA)
        return 0;
    // A capture may come while the last samples differ from the pin's level.
    if (IcpPin >= 0) {
        const unsigned level = Pins->PresentLevel(IcpPin);
        if (((CaptureHistory >> 1) & 0x0F) != (level ? 0x0Fu : 0u))
            return 0;
    }
    if (divider == 0)
        return QuietForEver;
    // The counts to the next event that must be ticked: the overflow or a
    // compare match (the count that makes the counter one past the compare
    // value) whose flag can interrupt, whose output acts, or which clears
    // the counter at the next tick. A flag that cannot interrupt is set by
    // Advance.
    const std::int64_t period = (CounterWidth == 2 ? 65535 : 255) + 1;
    auto matters = [&](const TIOBitRef& flag, const TInterruptController::TEnableBit& enable) {
        return flag.Exists() && enable.Get(data);
    };
    std::int64_t counts = QuietForEver;
    if (matters(Tov, TovEnable))
        counts = period - counter;
    const bool ctc = Ctc.Get(data);
    const struct {
        const TIOWordRef& Ocr;
        const TIOFieldRef& Com;
        const TIOBitRef& Flag;
        const TInterruptController::TEnableBit& Enable;
        bool Clears;
    } units[] = {{OcrARef, ComARef, OcfA, OcfAEnable, ctc}, {OcrBRef, ComBRef, OcfB, OcfBEnable, false}};
    for (const auto& u : units) {
        if (!u.Ocr.Exists() || !(u.Clears || u.Com.Get(data) > 0 || matters(u.Flag, u.Enable)))
            continue;
        const std::int64_t target = u.Ocr.Get(data) + 1;
        if (target < period)
            counts = std::min(counts, CountsTo(counter, target, period));
    }
    if (counts >= QuietForEver)
        return QuietForEver;
    const std::int64_t first = PrescalerCount + 1 >= divider ? 1 : divider - PrescalerCount;
    return first + (counts - 1) * divider - 1;
}

void TTimerModel::Advance(std::int64_t ticks)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    ReadRegisters(data);
    Counted = false;
    const bool counting = ClockSelect != 0;
    if (counting) {
        OcrALatch = OcrA;
        OcrBLatch = OcrB;
        const std::int64_t divider = QuietDivider(data);
        if (divider > 0) {
            const std::int64_t first = PrescalerCount + 1 >= divider ? 1 : divider - PrescalerCount;
            if (ticks < first) {
                PrescalerCount += static_cast<std::int32_t>(ticks);
            } else {
                // The undivided clock, the most common, without a division.
                const std::int64_t counts = divider == 1 ? 1 + (ticks - first) : 1 + (ticks - first) / divider;
                PrescalerCount = static_cast<std::int32_t>(ticks - first - (counts - 1) * divider);
                // The flags of the overflows and matches on the way (their
                // outputs do not act, their interrupts are off).
                const std::int64_t period = (CounterWidth == 2 ? 65535 : 255) + 1;
                if (CountsTo(Counter, 0, period) <= counts)
                    Tov.Set(data, true);
                if (OcrARef.Exists() && OcrA + 1 < period && CountsTo(Counter, OcrA + 1, period) <= counts)
                    OcfA.Set(data, true);
                if (OcrBRef.Exists() && OcrB + 1 < period && CountsTo(Counter, OcrB + 1, period) <= counts)
                    OcfB.Set(data, true);
                Counter = static_cast<std::int32_t>((Counter + counts) & (period - 1));
                Direction = 1;
            }
        }
    }
    PrevComA = ComA;
    PrevComB = ComB;
    Tcnt.Set(data, Counter & 0xFFFF);
    TLevelPrev = TLevel;
    // The capture samples: after eight ticks they hold only the last level.
    const unsigned level = counting && IcpPin >= 0 ? Pins->GetPinState(IcpPin).Level : 0;
    for (std::int64_t i = 0; i < ticks && i < 8; ++i)
        CaptureHistory = static_cast<std::uint8_t>((CaptureHistory + level) << 1);
}
