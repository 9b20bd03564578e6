#pragma once
// The analog comparator, once per executed instruction: ACO := the analog
// value of the AC+ pin is strictly above that of the AC- pin, and ACI on
// the output change that ACIS selects (0 toggle, 1 none, 2 falling, 3
// rising). With ACD set nothing changes. The interrupt is the interrupt
// controller's, from ACI and ACIE. With ACIC set the output is Timer 1's
// capture input (the timer samples ACO). The previous output survives the
// machine's reset.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <cstdint>

class TCustomAC;
template <class M, class D>
struct TIOItem;
class TTimerModel;

class TAnalogComparatorModel : public TPeripheralModel {
public:
    // Bound by the owner before the set-up: the chip's comparator
    // description (none: no comparator) and the pin model (none: both
    // inputs read 0).
    const TCustomAC* Description = nullptr;
    TPinModel* Pins = nullptr;
    // The timer whose capture input the output is while ACIC is set
    // (none: no timer).
    TTimerModel* CaptureTimer = nullptr;

    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    void Reset() override {}
    // The look of one instruction.
    void AfterStep();
    // It looks after an instruction during which an input changed or ACSR
    // was written.
    bool LooksAtBoundaries() const override { return Available && Aco.Exists(); }
    void AtBoundary() override { AfterStep(); }
    bool WatchesPin(std::int32_t pin) const override { return pin == PositivePin || pin == NegativePin; }
    void PinChanged(std::int32_t) override { Look = true; }
    void Accessed(std::uint32_t, bool write) override
    {
        if (write)
            Look = true;
    }

    // ACO written from the inputs as they stand.
    void CompareInputs();
    // The analog values of the AC+ and AC- pins as last stored; 0 for a
    // missing pin.
    std::int32_t Positive() const { return Analog(PositivePin); }
    std::int32_t Negative() const { return Analog(NegativePin); }

    // ACO as computed at the last step, and at the step before.
    bool Output = false;
    bool PrevOutput = false;
    std::int32_t PositivePin = -1, NegativePin = -1;

    TIOBitRef Aco, Acd, Aci, Acie, Acic;
    TIOFieldRef Acis;

    static const TIOItem<TAnalogComparatorModel, TCustomAC> Declared[];

private:
    std::int32_t Analog(std::int32_t pin) const;

    TMachine* Machine = nullptr;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind AnalogComparatorModelKind;
