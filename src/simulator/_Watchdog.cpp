#include "simulator/_Watchdog.h"

#include "simulator/_ChipModels.h"

#include <algorithm>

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
    machine.CPU.WatchdogReset = TCPUAction::Bind<&TWatchdog::Restart>(this);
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
    // WDR reloads the countdown only: the turn-off window and the
    // watchdog's being on stay as they are.
    if (Machine && Available)
        Machine->Advance(*this, Machine->CPU.CycleCounter);
    Countdown = CountingFrom = ReloadValue();
    if (Machine && Available)
        Machine->Replan(*this);
}

void TWatchdog::Resume()
{
    // A window's edit is taken as a write in the cycle the model stands
    // at; a time-out chosen in the window moves the time-out as the
    // program's write does.
    if (Available) {
        FollowPrescaler();
        TakeWrite();
    }
}

void TWatchdog::Accessed(std::uint32_t, bool write)
{
    // A new prescaler moves the time-out at once: the cycles counted stay.
    if (write) {
        FollowPrescaler();
        TakeWrite();
    }
}

void TWatchdog::TakeWrite()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    bool enabled = Enable.Get(data);
    if (TurnOff.Exists()) {
        // WDE clears only while WDTOE reads 1 from an earlier write: the
        // window as it stood before this one.
        if (!enabled && EnableLatched && TurnOffWindow == 0) {
            Enable.Set(data, true);
            enabled = true;
        }
        if (!TurnOff.Get(data))
            TurnOffWindow = 0;
        else if (TurnOffWindow == 0)
            TurnOffWindow = 4;
    }
    EnableLatched = enabled;
    PrevEnable = enabled;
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
    // The hardware clears WDTOE at the end of its four cycles.
    if (TurnOffWindow > 0 && --TurnOffWindow == 0)
        TurnOff.Set(data, false);
    if (Enable.Get(data)) {
        if (--Countdown <= 0) {
            Countdown = CountingFrom;
            // The machine's reset reloads the countdown again and clears
            // WDE with the I/O registers.
            Machine->RequestReset(TMachine::TResetKind::Watchdog);
        }
    } else {
        Countdown = CountingFrom;
    }
}

std::int64_t TWatchdog::NextExactTick() const
{
    const std::int64_t window = TurnOffWindow > 0 ? Now + TurnOffWindow : Never;
    if (!Enable.Get(Machine->Model.SRAM.Data.data()))
        return window;
    const std::int64_t countdown = Countdown + (ReloadValue() - CountingFrom);
    return std::min(window, countdown < 2 ? Now + 1 : Now + countdown);
}

void TWatchdog::AdvanceTo(std::int64_t cycle)
{
    while (Now < cycle) {
        const std::int64_t exact = Machine->OneCycleAtATime ? Now + 1 : NextExactTick();
        const std::int64_t last = std::min(exact - 1, cycle);
        if (last > Now) {
            // Cycles that only count down (or stand, while WDE is off)
            // and shorten the turn-off window without closing it.
            FollowPrescaler();
            const std::int64_t n = last - Now;
            if (TurnOffWindow > 0)
                TurnOffWindow -= static_cast<std::int32_t>(n);
            if (Enable.Get(Machine->Model.SRAM.Data.data()))
                Countdown -= n;
            else
                Countdown = CountingFrom;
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
    // The time-out resets the chip; WDTOE's clearing is seen only in the
    // model's own byte, but costs no more than its one tick.
    return NextExactTick();
}

// The kind's windows (const, so of this file alone).
constexpr TDebugWindowInfo KindWindows[] = {
    {TDebugWindow{18}, "WatchDogTimerForm", "Watchdog Timer", {"Timers", 19, TMenuRule::WhenAvailable},
        {18, 995, 905, 260, 160, false, false}, {19, 10, 19, NotInOrder}, NthModel<TWatchdog>},
};

constexpr TModelKind WatchdogKind{MakeModels<TWatchdog>, KindWindows};
