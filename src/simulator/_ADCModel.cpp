#include "simulator/_ADCModel.h"

#include "chip/_Periphery.h"

#include <algorithm>

void TADCModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    const TWComponents& m = machine.Model;
    Aden = Adsc = Adfr = Adif = Adie = Adlar = {};
    Adps = Mux = Refs = MuxField = {};
    Result = {};
    AdifEnable = {};
    ChannelPins.fill(-1);
    const TCustomADC* d = Description;
    if (!d || !d->Exists) {
        Reset();
        return;
    }
    Available = true;
    Aden.Resolve(m, d->ADEN);
    Adsc.Resolve(m, d->ADSC);
    Adfr.Resolve(m, d->ADFR);
    Adif.Resolve(m, d->ADIF);
    Adie.Resolve(m, d->ADIE);
    Adlar.Resolve(m, d->ADLAR);
    Adps.Resolve(m, d->ADPS0, 3);
    Mux.Resolve(m, d->MUX0, 3);
    MuxField.Resolve(m, d->MUX0, d->MuxBitCount);
    Refs.Resolve(m, d->REFS0, 2);
    Result.Resolve(m, d->ADCL.Number, d->ADCH.Number);
    AdifEnable = machine.Interrupts.EnableOf(Adif.Address, Adif.Mask);
    if (Pins)
        for (std::size_t n = 0; n < ChannelPins.size(); ++n) {
            // The last pin of the input's name.
            ChannelPins[n] = Pins->FindLastByInputName("ADC" + std::to_string(n));
            Pins->ShowAnalog(ChannelPins[n]);
        }
    Reset();
}

void TADCModel::Reset()
{
    PrescalerCount = 0;
    ClockCount = 0;
    Converting = false;
    SampledValue = 0;
    RestartDelay = 0;
    FirstConversion = true;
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

bool TADCModel::EndsQuiet(const std::uint8_t* data) const
{
    if (!QuietEnds || AdifEnable.Get(data))
        return false;
    const std::int32_t pin = ChannelPins[static_cast<std::size_t>(SelectedInput())];
    if (!Pins || !Pins->Valid(pin))
        return true; // the input reads 0
    // A plain port pin keeps its value as an input; as an output its
    // classification gives the port bit's level.
    const TPinEntry& e = Pins->Entry(pin);
    if (e.OutputGetter || e.InputClaim || !e.Dir.Exists())
        return false;
    return !e.Dir.Get(data) || e.State.Analog == (e.Port.Get(data) ? TPinModel::AnalogMax : 0);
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

std::int64_t TADCModel::QuietTicks()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (!(data[Aden.Address] & Aden.Mask)) {
        // Off, a tick resets what is left of a conversion.
        const bool idle = !(Adsc.Address >= 0 && (data[Adsc.Address] & Adsc.Mask)) && !Converting &&
            !PrescalerCount && !ClockCount && !SampledValue && FirstConversion;
        return idle ? QuietForEver : 0;
    }
    // The ADC clocks that only count before the one that does something.
    std::int64_t clocks = 0;
    if (Converting && EndsQuiet(data))
        return QuietForEver;
    if (Converting) {
        // The clock that reaches the end writes the result and sets ADIF,
        // but in a first conversion, which counts on to its 25th.
        clocks = std::max(ConversionClocks - ClockCount, 1) - 1;
        if (FirstConversion)
            clocks += FirstConversionClocks - ConversionClocks;
    } else {
        const bool freeRunning = Adfr.Get(data);
        if (freeRunning && RestartDelay < 0)
            return 0;
        // Without ADSC nothing starts; the restart delay only counts down.
        if (!Adsc.Get(data))
            return QuietForEver;
        // The clock that starts takes the input.
        if (freeRunning)
            clocks = RestartDelay;
    }
    const TPrescale p(TickDivider(data), PrescalerCount);
    return p.First + clocks * p.Period - 1;
}

void TADCModel::Advance(std::int64_t ticks)
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (!(data[Aden.Address] & Aden.Mask))
        return;
    const TPrescale p(TickDivider(data), PrescalerCount);
    if (ticks < p.First) {
        PrescalerCount += static_cast<std::int32_t>(ticks);
        return;
    }
    const std::int64_t clocks = 1 + (ticks - p.First) / p.Period;
    PrescalerCount = static_cast<std::int32_t>((ticks - p.First) % p.Period);
    if (Converting) {
        // A first conversion passes its 13th clock, which only counts;
        // then, the ends being quiet, the ends on the way.
        std::int64_t rest = clocks;
        std::int64_t toEnd = std::max(ConversionClocks - ClockCount, 1);
        if (FirstConversion && rest >= toEnd) {
            FirstConversion = false;
            rest -= toEnd;
            ClockCount = ConversionClocks - (FirstConversionClocks - ConversionClocks);
            toEnd = std::max(ConversionClocks - ClockCount, 1);
        }
        if (rest < toEnd) {
            ClockCount += static_cast<std::int32_t>(rest);
            return;
        }
        // The first end; a free-running converter's next ones follow every
        // 13 clocks, with the input as it stands, and a single conversion
        // stops at its end.
        rest -= toEnd;
        End(data);
        if (Converting && rest >= ConversionClocks) {
            End(data);
            rest %= ConversionClocks;
            ClockCount = 0;
        }
        if (Converting)
            ClockCount = static_cast<std::int32_t>(rest);
    } else if (Adfr.Get(data) && RestartDelay > 0) {
        RestartDelay -= static_cast<std::int32_t>(std::min<std::int64_t>(clocks, RestartDelay));
    }
}
