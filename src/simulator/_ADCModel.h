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
// On the chips with an ADC noise reduction sleep mode (the ATmega163, the
// ATtiny15) the noise canceler starts a conversion when the core enters
// that mode or idle with the converter on and no conversion running: ADSC
// is set in the SLEEP's cycle, as a program's write would set it, and the
// conversion's interrupt wakes the core.
//
// Tick is the rule of one cycle; AdvanceTo runs it at the ADC clocks that
// start or end a conversion and counts the cycles in between in one go.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <array>
#include <cstdint>

class TCustomADC;
template <class M, class D>
struct TIOItem;
class TCustomSleepMode;

class TADCModel : public TPeripheralModel {
public:
    // ADC clocks of a conversion, and of the first after switching on.
    static constexpr std::int32_t ConversionClocks = 13;
    static constexpr std::int32_t FirstConversionClocks = 25;

    // Bound by the owner before the set-up: the chip's ADC description
    // (none: no ADC) and the pin model (none: every input reads 0).
    const TCustomADC* Description = nullptr;
    TPinModel* Pins = nullptr;
    // The chip's sleep modes (none: the ADC does not start on sleep).
    const TCustomSleepMode* SleepModes = nullptr;

    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    void Reset() override;
    void AdvanceTo(std::int64_t cycle) override;
    // The end of a conversion whose flag may interrupt.
    std::int64_t NextEvent() override;
    // The selected input, while the converter is on.
    bool WatchesPin(std::int32_t pin) const override;

    // One cycle.
    void Tick()
    {
        std::uint8_t* data = Machine->Model.SRAM.Data.data();
        if (Aden.Get(data))
            Clock(data);
        else
            SwitchedOff(data);
    }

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

    // Entering idle or ADC noise reduction starts a conversion (set up
    // from the chip's sleep modes).
    bool StartsOnSleep = false;
    // The core has entered sleep (the core's call-back); another model's
    // call-back bound before it is called first.
    void SleepEntered();
    TCPUAction SleptBefore;

    // ADCL has been read and ADCH not yet: a conversion that ends now
    // loses its result, as on the chips (the program reads ADCL first).
    bool Locked = false;

    // The registers and bits as resolved for the chip, for the window.
    TIOBitRef Aden, Adsc, Adfr, Adif, Adie, Adlar;
    TIOFieldRef Adps, Mux, Refs;
    // All MUX bits of the chip (3 or 5).
    TIOFieldRef MuxField;
    TIOWordRef Result;

private:
    void Clock(std::uint8_t* data);
    // The next cycle whose tick starts or ends a conversion (or clears a
    // switched-off converter); Never when none comes.
    std::int64_t NextExactTick() const;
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

    // The data registers' reads (the data space's hooks).
    std::uint8_t ReadLow();
    std::uint8_t ReadHigh();

    TMachine* Machine = nullptr;
    // The enable bit of ADIF's interrupt.
    TInterruptController::TEnableBit AdifEnable;

    static const TIOItem<TADCModel, TCustomADC> Declared[];
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind ADCModelKind;
