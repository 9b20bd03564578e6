#include "simulator/_Machine.h"

#include <algorithm>

TMachine::TMachine(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs)
    : Model(model), Processor(processor), UI(ui), Messages(msgs), CPU(model, processor, ui, msgs),
      Interrupts(model, CPU, processor, ui)
{
}

void TMachine::AddPeripheral(TPeripheralModel& peripheral)
{
    if (std::find(All.begin(), All.end(), &peripheral) == All.end())
        All.push_back(&peripheral);
}

void TMachine::SetupForChip()
{
    Processor.SetupForChip(Model, UI);
    Interrupts.SetupForChip();
    Tickers.clear();
    Lookers.clear();
    for (TPeripheralModel* p : All) {
        p->Available = false;
        p->SetupForChip(*this);
        if (p->Ticks())
            Tickers.push_back(p);
        if (p->LooksAfterStep())
            Lookers.push_back(p);
    }
    HasModels = !Tickers.empty() || !Lookers.empty();
}

void TMachine::Reset()
{
    Model.ClearIORegisters();
    CPU.Reset();
    Interrupts.Reset();
    InterruptEntered = false;
    for (TPeripheralModel* p : All)
        p->Reset();
}

void TMachine::RequestReset()
{
    if (OnResetRequest)
        OnResetRequest();
    else
        Reset();
}

void TMachine::ClockModels()
{
    // A reset from a tick leaves the core fetching at address 0, so the
    // step ends with the first instruction there.
    do {
        for (TPeripheralModel* p : Tickers)
            p->Tick();
    } while (!CPU.Clock());
}

void TMachine::ModelsAfterStep()
{
    for (TPeripheralModel* p : Lookers)
        p->AfterStep();
}
