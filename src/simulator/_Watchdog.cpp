#include "simulator/_Watchdog.h"

void TWatchdog::SetupForChip(TMachine& machine)
{
    Machine = &machine;
    TWComponents& m = machine.Model;
    PrescalerBit = m.FindIOBitExact("WDP0");
    EnableBit = m.FindIOBitExact("WDE");
    TurnOffBit = m.FindIOBitExact("WDTOE");
    if (PrescalerBit < 0)
        machine.UI.MessageDlg("Not found IOBit \"WDP0\"", TMsgDlgType::mtError, mbOK);
    if (EnableBit < 0)
        machine.UI.MessageDlg("Not found IOBit \"WDE\"", TMsgDlgType::mtError, mbOK);
    Prescaler.Resolve(m, PrescalerBit, 3);
    Enable.Resolve(m, EnableBit);
    TurnOff.Resolve(m, TurnOffBit);
    Available = Enable.Exists();
    for (const std::int32_t a : {Prescaler.Address, Enable.Address, TurnOff.Address})
        machine.Own(a, *this);
    machine.CPU.WatchdogReset = TCPUAction{this, [](void* self) { static_cast<TWatchdog*>(self)->Restart(); }};
    Reset();
}

std::int64_t TWatchdog::ReloadValue() const
{
    if (!Machine)
        return 0;
    const std::int32_t wdp = Prescaler.Get(Machine->Model.SRAM.Data.data());
    const std::int64_t us = TimeoutMicroseconds[static_cast<std::size_t>(wdp < 0 ? 0 : wdp & 7)];
    // Rounded to the nearest cycle.
    return (us * Machine->Processor.ClockHz() + 500000) / 1000000;
}

void TWatchdog::Reset()
{
    Countdown = CountingFrom = ReloadValue();
    TurnOffWindow = 0;
    PrevEnable = false;
    EnableLatched = false;
}

void TWatchdog::Restart()
{
    if (Machine && Available)
        Machine->Advance(*this, Machine->CPU.CycleCounter);
    Reset();
    if (Machine && Available)
        Machine->Replan(*this);
}

void TWatchdog::Resume()
{
    // A time-out chosen in the window moves the time-out as the program's
    // write does.
    if (Available)
        FollowPrescaler();
}

void TWatchdog::Accessed(std::uint32_t, bool write)
{
    // A new prescaler moves the time-out at once: the cycles counted stay.
    if (write)
        FollowPrescaler();
}

void TWatchdog::FollowPrescaler()
{
    const std::int64_t reload = ReloadValue();
    if (reload != CountingFrom) {
        Countdown += reload - CountingFrom;
        CountingFrom = reload;
    }
}

void TWatchdog::Tick()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    FollowPrescaler();
    bool enabled = Enable.Get(data);
    if (enabled) {
        EnableLatched = true;
        if (--Countdown <= 0) {
            Countdown = CountingFrom;
            // The machine's reset reloads the countdown again and clears
            // WDE with the I/O registers.
            Machine->RequestReset(TMachine::TResetKind::Watchdog);
            return;
        }
    } else {
        Countdown = CountingFrom;
    }
    if (TurnOff.Exists()) {
        if (TurnOff.Get(data) && TurnOffWindow == 0)
            TurnOffWindow = 4;
        if (TurnOffWindow > 0)
            --TurnOffWindow;
        if (TurnOffWindow == 0) {
            TurnOff.Set(data, false);
        } else if (PrevEnable && !enabled) {
            EnableLatched = false;
        }
        if (EnableLatched) {
            Enable.Set(data, true);
            enabled = true;
        }
    }
    PrevEnable = enabled;
}

std::int64_t TWatchdog::NextExactTick() const
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const bool enabled = Enable.Get(data);
    if (TurnOff.Exists() && (TurnOff.Get(data) || TurnOffWindow > 0 || (EnableLatched && !enabled)))
        return Now + 1;
    if (enabled != PrevEnable)
        return Now + 1;
    if (!enabled)
        return Never;
    const std::int64_t countdown = Countdown + (ReloadValue() - CountingFrom);
    return countdown < 2 ? Now + 1 : Now + countdown;
}

void TWatchdog::AdvanceTo(std::int64_t cycle)
{
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick();
        const std::int64_t last = std::min(exact - 1, cycle);
        if (last > Now) {
            // Cycles that only count down (or stand, while WDE is off).
            FollowPrescaler();
            if (Enable.Get(Machine->Model.SRAM.Data.data())) {
                EnableLatched = true;
                Countdown -= last - Now;
                PrevEnable = true;
            } else {
                Countdown = CountingFrom;
                PrevEnable = false;
            }
            Now = last;
        }
        if (Now < cycle) {
            Tick();
            ++Now;
        }
    }
}

std::int64_t TWatchdog::NextEvent()
{
    // The time-out resets the chip; the turn-off window is the program's
    // to read.
    return NextExactTick();
}
