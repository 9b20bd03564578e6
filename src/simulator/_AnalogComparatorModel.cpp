#include "simulator/_AnalogComparatorModel.h"

#include "simulator/_ChipModels.h"
#include "simulator/_ModelIO.h"

#include "chip/_Periphery.h"
#include "simulator/_TimerModel.h"

namespace {

using IO = TIOItem<TAnalogComparatorModel, TCustomAC>;

} // namespace

// ACSR: its mode bits decide what a look does; ACO (read-only) and ACI
// are set by the looks. ACIC is the capture timer's to follow.
const TIOItem<TAnalogComparatorModel, TCustomAC> TAnalogComparatorModel::Declared[] = {
    IO::Bit(&TAnalogComparatorModel::Aco, &TCustomAC::ACO).Owned(OwnWrites).IsReadOnly(),
    IO::Bit(&TAnalogComparatorModel::Acd, &TCustomAC::ACD).Owned(OwnWrites),
    IO::Bit(&TAnalogComparatorModel::Aci, &TCustomAC::ACI).Owned(OwnWrites),
    IO::Bit(&TAnalogComparatorModel::Acie, &TCustomAC::ACIE).Owned(OwnWrites),
    IO::Bit(&TAnalogComparatorModel::Acic, &TCustomAC::ACIC),
    IO::Field(&TAnalogComparatorModel::Acis, &TCustomAC::ACIS0, 2).Owned(OwnWrites),
};

void TAnalogComparatorModel::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    const TCustomAC* d = Description;
    if (!d || !d->Exists)
        return;
    Available = true;
    DeclareIO(machine, *this, *d, Declared, Pins);
    if (Pins) {
        PositivePin = Pins->Valid(d->PositivePin) ? d->PositivePin : -1;
        NegativePin = Pins->Valid(d->NegativePin) ? d->NegativePin : -1;
        Pins->ShowAnalog(PositivePin);
        Pins->ShowAnalog(NegativePin);
        Pins->MayWatch(PositivePin, *this);
        Pins->MayWatch(NegativePin, *this);
    }
}

std::int32_t TAnalogComparatorModel::Analog(std::int32_t pin) const
{
    // Read in place: this runs after every instruction.
    return Pins && Pins->Valid(pin) ? Pins->Entry(pin).State.Analog : 0;
}

void TAnalogComparatorModel::CompareInputs()
{
    if (Machine)
        Aco.Set(Machine->Model.SRAM.Data.data(), Positive() > Negative());
}

void TAnalogComparatorModel::AfterStep()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    if (Acd.Get(data))
        return;
    // A capture timer samples the output: it is brought up to the cycle
    // before the change, and plans again after it.
    TTimerModel* timer = CaptureTimer && CaptureTimer->Available && CaptureTimer->Acic.Get(data) ? CaptureTimer : nullptr;
    const bool changes = (Positive() > Negative()) != Aco.Get(data);
    if (timer && changes)
        Machine->Advance(*timer, Machine->CPU.CycleCounter);
    CompareInputs();
    if (timer && changes)
        Machine->Replan(*timer);
    Output = Aco.Get(data);
    bool raise = false;
    switch (Acis.Get(data)) {
    case 0:
        raise = Output != PrevOutput;
        break;
    case 2:
        raise = PrevOutput && !Output;
        break;
    case 3:
        raise = !PrevOutput && Output;
        break;
    default: // 1, and no mode bits: never
        break;
    }
    if (raise)
        Aci.Set(data, true);
    PrevOutput = Output;
}

void TAnalogComparatorModel::Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
{
    (void)chip;
    Description = periphery ? &periphery->AC : nullptr;
    Pins = models.Find<TPinModel>();
    // The input capture of timer 1.
    CaptureTimer = models.Find<TTimerModel>(1);
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{23}, "AnalogComparatorForm", "Analog Comparator", {"", 23, TMenuRule::Always},
        {23, 615, 710, 260, 160, false, false}, {23, NotInOrder, 23, 6}, NthModel<TAnalogComparatorModel>},
};

constexpr TModelKind AnalogComparatorModelKind{MakeModels<TAnalogComparatorModel>, KindWindows};
