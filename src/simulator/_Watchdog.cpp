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
    machine.CPU.WatchdogReset = TCPUAction{this, [](void* self) { static_cast<TWatchdog*>(self)->Reset(); }};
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
    Countdown = ReloadValue();
    TurnOffWindow = 0;
    PrevEnable = false;
    EnableLatched = false;
}

void TWatchdog::Tick()
{
    std::uint8_t* data = Machine->Model.SRAM.Data.data();
    bool enabled = Enable.Get(data);
    if (enabled) {
        EnableLatched = true;
        if (--Countdown <= 0) {
            Countdown = ReloadValue();
            // The machine's reset reloads the countdown again and clears
            // WDE with the I/O registers.
            Machine->RequestReset();
            return;
        }
    } else {
        Countdown = ReloadValue();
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

std::int64_t TWatchdog::QuietTicks()
{
    const std::uint8_t* data = Machine->Model.SRAM.Data.data();
    const bool enabled = Enable.Get(data);
    if (TurnOff.Exists() && (TurnOff.Get(data) || TurnOffWindow > 0 || (EnableLatched && !enabled)))
        return 0;
    if (!enabled)
        return QuietForEver;
    return Countdown < 2 ? 0 : Countdown - 1;
}

void TWatchdog::Advance(std::int64_t ticks)
{
    if (Enable.Get(Machine->Model.SRAM.Data.data())) {
        EnableLatched = true;
        Countdown -= ticks;
        PrevEnable = true;
    } else {
        Countdown = ReloadValue();
        PrevEnable = false;
    }
}
