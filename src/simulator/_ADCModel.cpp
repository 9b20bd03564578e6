#include "simulator/_ADCModel.h"

#include "simulator/_ChipModels.h"
#include "simulator/_ModelIO.h"

#include "chip/_Periphery.h"

#include <algorithm>

namespace {

using IO = TIOItem<TADCModel, TCustomADC>;

} // namespace

// The control and status register changes as conversions run; the
// multiplexer and the enable bit of ADIF's interrupt decide what is read
// and seen. The result is read-only.
const TIOItem<TADCModel, TCustomADC> TADCModel::Declared[] = {
    IO::Bit(&TADCModel::Aden, &TCustomADC::ADEN).Owned(OwnBoth),
    IO::Bit(&TADCModel::Adsc, &TCustomADC::ADSC).Owned(OwnBoth),
    IO::Bit(&TADCModel::Adfr, &TCustomADC::ADFR).Owned(OwnBoth),
    IO::Bit(&TADCModel::Adif, &TCustomADC::ADIF).Owned(OwnBoth).Interrupt(&TADCModel::AdifEnable),
    IO::Bit(&TADCModel::Adie, &TCustomADC::ADIE).Owned(OwnBoth),
    IO::Field(&TADCModel::Adps, &TCustomADC::ADPS0, 3).Owned(OwnBoth),
    IO::Word(&TADCModel::Result, &TCustomADC::ADCL, &TCustomADC::ADCH).Owned(OwnBoth).IsReadOnly(),
    IO::Field(&TADCModel::Mux, &TCustomADC::MUX0, 3).Owned(OwnWrites),
    IO::Field(&TADCModel::MuxField, &TCustomADC::MUX0, &TCustomADC::MuxBitCount).Owned(OwnWrites),
    IO::Bit(&TADCModel::Adlar, &TCustomADC::ADLAR).Owned(OwnWrites),
    IO::Field(&TADCModel::Refs, &TCustomADC::REFS0, 2).Owned(OwnWrites),
};

void TADCModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    const TCustomADC* d = Description;
    if (!d || !d->Exists) {
        Reset();
        return;
    }
    Available = true;
    DeclareIO(machine, *this, *d, Declared, Pins);
    if (Pins)
        for (std::size_t n = 0; n < ChannelPins.size(); ++n) {
            // The last pin of the input's name.
            ChannelPins[n] = Pins->FindLastByInputName("ADC" + std::to_string(n));
            Pins->ShowAnalog(ChannelPins[n]);
            Pins->MayWatch(ChannelPins[n], *this);
        }
    // The chips with an ADC noise reduction mode: their noise canceler
    // also works in idle.
    if (SleepModes)
        StartsOnSleep = std::find(SleepModes->Captions.begin(), SleepModes->Captions.end(), "ADC Noise Reduction") !=
                        SleepModes->Captions.end();
    if (StartsOnSleep && Adsc.Exists()) {
        SleptBefore = machine.CPU.SleepEntered.Self == this ? TCPUAction{} : machine.CPU.SleepEntered;
        machine.CPU.SleepEntered = TCPUAction::Bind<&TADCModel::SleepEntered>(this);
    }
    if (Result.Low >= 0 && Result.High >= 0) {
        machine.Model.SRAM.SetReadAction(Result.Low, TReadAction::Bind<&TADCModel::ReadLow>(this));
        machine.Model.SRAM.SetReadAction(Result.High, TReadAction::Bind<&TADCModel::ReadHigh>(this));
    }
    Reset();
}

std::uint8_t TADCModel::ReadLow()
{
    Locked = true;
    return Machine->Model.SRAM.Data[static_cast<std::size_t>(Result.Low)];
}

std::uint8_t TADCModel::ReadHigh()
{
    Locked = false;
    return Machine->Model.SRAM.Data[static_cast<std::size_t>(Result.High)];
}

void TADCModel::Reset()
{
    Locked = false;
    PrescalerCount = 0;
    ClockCount = 0;
    Converting = false;
    SampledValue = 0;
    RestartDelay = 0;
    FirstConversion = true;
}

void TADCModel::SleepEntered()
{
    if (SleptBefore)
        SleptBefore();
    if (!Machine || !Available)
        return;
    const TInterruptController::TSleepMode mode = Machine->Interrupts.SleepMode();
    if (mode != TInterruptController::TSleepMode::Idle && mode != TInterruptController::TSleepMode::AdcNoiseReduction)
        return;
    Machine->Advance(*this, Machine->CPU.CycleCounter);
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (!Aden.Get(data) || Converting || Adsc.Get(data))
        return;
    Adsc.Set(data, true);
    Machine->Replan(*this);
}

std::int32_t TADCModel::SelectedInput() const
{
    if (!Machine)
        return 0;
    const std::int32_t n = Mux.Get(Machine->Model.SRAM.Data.data());
    return n < 0 ? 0 : n & 7;
}

std::int32_t TADCModel::SampleInput() const
{
    TPinState s;
    if (!Pins || !Pins->GetPin(ChannelPins[static_cast<std::size_t>(SelectedInput())], s))
        return 0;
    return s.Analog;
}

std::int32_t TADCModel::Divider() const
{
    if (!Description || !Machine)
        return 0;
    const std::int32_t code = Adps.Get(Machine->Model.SRAM.Data.data());
    return Description->Dividers[static_cast<std::size_t>(code < 0 ? 0 : code & 7)];
}

std::int32_t TADCModel::TickDivider(const std::uint8_t* data) const
{
    const std::int32_t code = Adps.Address >= 0 ? (data[Adps.Address] >> Adps.Shift) & Adps.Mask : 0;
    return Description->Dividers[static_cast<std::size_t>(code)];
}

void TADCModel::Clock(std::uint8_t* data)
{
    // One ADC clock every divider cycles; every cycle for the divider 0 of
    // an invalid prescaler code (or once at the next cycle when a smaller
    // divider has been chosen).
    if (TickDivider(data) > ++PrescalerCount)
        return;
    PrescalerCount = 0;
    if (Converting) {
        if (++ClockCount < ConversionClocks)
            return;
        if (FirstConversion) {
            // The first conversion runs on to its 25th clock.
            FirstConversion = false;
            ClockCount = ConversionClocks - (FirstConversionClocks - ConversionClocks);
            return;
        }
        End(data);
    }
    if (!Converting) {
        if (Adfr.Get(data) && RestartDelay != 0) {
            --RestartDelay;
            return;
        }
        if (Adsc.Get(data)) {
            SampledValue = SampleInput();
            Converting = true;
            // The starting clock is clock 0.
            ClockCount = 0;
        }
    }
}

void TADCModel::End(std::uint8_t* data)
{
    ClockCount = 0;
    if (Adlar.Get(data))
        SampledValue <<= 6;
    if (!Locked)
        Result.Set(data, SampledValue & 0xFFFF);
    // The input of the next free-running conversion is taken now.
    SampledValue = SampleInput();
    if (!Adfr.Get(data)) {
        Adsc.Set(data, false);
        Converting = false;
        RestartDelay = Description->ConversionCount - 1;
        if (RestartDelay < 0)
            RestartDelay = 0;
    }
    Adif.Set(data, true);
}

namespace {

// The prescaler with divider as Clock counts it from count: the cycles up
// to the next ADC clock (at once when a smaller divider has just been
// chosen) and between ADC clocks.
struct TPrescale {
    std::int64_t First, Period;
    TPrescale(std::int32_t divider, std::int32_t count)
        : First(std::max<std::int64_t>(std::int64_t{divider} - count, 1)),
          Period(std::max<std::int64_t>(divider, 1))
    {
    }
};

} // namespace

std::int64_t TADCModel::NextExactTick() const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (!Aden.Get(data)) {
        // Off, a tick clears what is left of a conversion and ADSC.
        const bool idle = !(Adsc.Address >= 0 && (data[Adsc.Address] & Adsc.Mask)) && !Converting &&
            !PrescalerCount && !ClockCount && !SampledValue && FirstConversion;
        return idle ? Never : Now + 1;
    }
    // The ADC clock, counted from the next, that does something.
    std::int64_t clock = 1;
    if (Converting) {
        clock = std::max(ConversionClocks - ClockCount, 1);
    } else {
        if (!Adsc.Get(data))
            return Never;
        if (Adfr.Get(data) && RestartDelay > 0)
            clock = std::int64_t{RestartDelay} + 1;
    }
    const TPrescale p(TickDivider(data), PrescalerCount);
    return Now + p.First + (clock - 1) * p.Period;
}

void TADCModel::AdvanceTo(std::int64_t cycle)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick();
        const std::int64_t last = std::min(exact - 1, cycle);
        if (last > Now) {
            // Cycles of ADC clocks that only count.
            if (Aden.Get(data)) {
                const std::int64_t n = last - Now;
                const TPrescale p(TickDivider(data), PrescalerCount);
                if (n < p.First) {
                    PrescalerCount += static_cast<std::int32_t>(n);
                } else {
                    const std::int64_t clocks = 1 + (n - p.First) / p.Period;
                    PrescalerCount = static_cast<std::int32_t>((n - p.First) % p.Period);
                    if (Converting)
                        ClockCount += static_cast<std::int32_t>(clocks);
                    else if (Adfr.Get(data) && RestartDelay > 0)
                        RestartDelay -= static_cast<std::int32_t>(std::min<std::int64_t>(clocks, RestartDelay));
                }
            }
            Now = last;
        }
        if (Now < cycle) {
            Tick();
            ++Now;
        }
    }
}

std::int64_t TADCModel::NextEvent()
{
    if (!AdifEnable.Get(Machine->Model.SRAM.Data.data()))
        return Never;
    return NextExactTick();
}

bool TADCModel::WatchesPin(std::int32_t pin) const
{
    if (!Available || pin < 0 || !Aden.Get(Machine->Model.SRAM.Data.data()))
        return false;
    return ChannelPins[static_cast<std::size_t>(SelectedInput())] == pin;
}

void TADCModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    (void)chip;
    Description = periphery ? &periphery->ADC : nullptr;
    Pins = models.Find<TPinModel>();
    SleepModes = periphery ? &periphery->SleepMode : nullptr;
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{24}, "ADCForm", "AD Convertor", {"", 24, TMenuRule::HiddenUnless},
        {24, 615, 240, 320, 220, false, false}, {24, 16, 24, NotInOrder}, NthModel<TADCModel>},
};

constexpr TModelKind ADCModelKind{MakeModels<TADCModel>, KindWindows};
