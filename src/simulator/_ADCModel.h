#pragma once
// The analog-to-digital converter, at the granularity of its own clock: a
// prescaler divides the CPU clock by the divider the ADPS field selects
// (every cycle for the divider 0 of an invalid code), a conversion takes 13
// ADC clocks from the clock that starts it, the first after the converter
// is switched on 25, as on the chips. The input is the analog value of the
// pin that the low three MUX bits select, held from the clock that starts
// the conversion; the result goes to ADCL:ADCH (left adjusted with ADLAR)
// with ADIF at the conversion's last clock, and ADSC drops then unless the
// converter runs free (ADFR), when the next conversion follows at once with
// the input taken at the result. The interrupt is the interrupt
// controller's, from ADIF and ADIE.
//
// Switched off (ADEN clear) the converter costs one byte test per cycle.
// Switched on, it tells the run loop how many cycles pass before the next
// ADC clock that starts or ends a conversion, and counts them in one go;
// ends that cannot interrupt, on an input that stands still, pass in the
// same go.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <array>
#include <cstdint>

class TCustomADC;

class TADCModel : public TPeripheralModel {
public:
    // ADC clocks of a conversion, and of the first after switching on.
    static constexpr std::int32_t ConversionClocks = 13;
    static constexpr std::int32_t FirstConversionClocks = 25;

    // Bound by the owner before the set-up: the chip's ADC description
    // (none: no ADC) and the pin model (none: every input reads 0).
    const TCustomADC* Description = nullptr;
    TPinModel* Pins = nullptr;

    void SetupForChip(TMachine& machine) override;
    void Reset() override;
    void Tick() override
    {
        std::uint8_t* data = Machine->Model.SRAM.Data.data();
        if (data[Aden.Address] & Aden.Mask)
            Clock(data);
        else
            SwitchedOff(data);
    }
    // Only a chip whose ADC can be switched on ticks it.
    bool Ticks() const override { return Available && Aden.Exists(); }
    // Switched off and already idle, a tick does nothing; switched on, the
    // ticks before the ADC clock that starts or ends a conversion only
    // count (a first conversion's 13th clock among them), and quiet ends
    // (below) are among them.
    bool Advances() const override { return true; }
    // Only the ticks that take the input read a pin.
    bool KeepsToItself() const override { return true; }
    // A conversion's end writes the result, ADIF and (a single conversion)
    // ADSC. It is quiet, like the counting before it, while ADIF cannot
    // interrupt and the selected input is a plain port pin whose stored
    // value is that of its next classification: the input it takes then
    // stands still until the core writes a register. A quiet stretch then
    // runs through any number of ends.
    bool AdvanceWrites(std::uint32_t address) const override
    {
        const auto a = static_cast<std::int32_t>(address);
        return a >= 0 && (a == Result.Low || a == Result.High || a == Adif.Address || a == Adsc.Address);
    }
    std::int64_t QuietTicks() override;
    void Advance(std::int64_t ticks) override;
    // Off: every end is ticked (the tests of the stretches between them).
    bool QuietEnds = true;

    // The value of the input the low three MUX bits select, as the pin
    // last stored it; 0 for an input without a pin.
    std::int32_t SampleInput() const;
    // The input number the low three MUX bits select (0 when the chip has
    // no MUX bits).
    std::int32_t SelectedInput() const;
    // The divider the ADPS field selects (code 0 without the field).
    std::int32_t Divider() const;

    // CPU cycles counted towards the next ADC clock, ADC clocks of the
    // running conversion.
    std::int32_t PrescalerCount = 0;
    std::int32_t ClockCount = 0;
    bool Converting = false;
    std::int32_t SampledValue = 0;
    // ADC clocks an idle free-running converter lets pass before it takes
    // a start.
    std::int32_t RestartDelay = 0;
    // The next conversion to complete is the first since the converter
    // was switched on (or since the machine's reset).
    bool FirstConversion = true;
    // Pin of each input 0 to 7, -1 when the chip has none.
    std::array<std::int32_t, 8> ChannelPins{-1, -1, -1, -1, -1, -1, -1, -1};

    // The registers and bits as resolved for the chip, for the window.
    TIOBitRef Aden, Adsc, Adfr, Adif, Adie, Adlar;
    TIOFieldRef Adps, Mux, Refs;
    // All MUX bits of the chip (3 or 5).
    TIOFieldRef MuxField;
    TIOWordRef Result;

private:
    void Clock(std::uint8_t* data);
    // The ends of conversions are quiet with the registers and the input
    // as they stand.
    bool EndsQuiet(const std::uint8_t* data) const;
    // A conversion's end: the result written, the next input taken, ADIF
    // set; a single conversion stops.
    void End(std::uint8_t* data);
    // The divider of the prescaler code as the ticks read it.
    std::int32_t TickDivider(const std::uint8_t* data) const;
    void SwitchedOff(std::uint8_t* data)
    {
        if (Adsc.Address >= 0)
            data[Adsc.Address] = static_cast<std::uint8_t>(data[Adsc.Address] & ~Adsc.Mask);
        if (Converting || PrescalerCount || ClockCount || SampledValue || !FirstConversion) {
            PrescalerCount = ClockCount = SampledValue = 0;
            Converting = false;
            FirstConversion = true;
        }
    }

    TMachine* Machine = nullptr;
    // The enable bit of ADIF's interrupt.
    TInterruptController::TEnableBit AdifEnable;
};
