#include "simulator/MonitorChipDevice.h"

#include "platform/SysUtils.h"
#include "simulator/_PinModel.h"

#include <algorithm>
#include <limits>

TMonitorChipDevice::TMonitorChipDevice(const std::string& chipName)
{
    if (!Sim.Load(chipName)) {
        Error = Sim.Error;
        return;
    }
    TPinModel& pins = Models.Get<TPinModel>();
    MosiPin = pins.FindBySecondName(MosiPinName);
    SckPin = pins.FindBySecondName(SckPinName);
    MisoPin = pins.FindBySecondName(MisoPinName);
    HandshakePin = pins.FindBySecondName(HandshakePinName);
    LoadProgram({});
}

void TMonitorChipDevice::LoadProgram(const std::vector<std::uint16_t>& words, const std::vector<std::uint8_t>& eeprom)
{
    if (!Loaded())
        return;
    TPgm& pgm = Model.Pgm;
    pgm.Reset();
    const std::size_t n = std::min(words.size(), pgm.Words.size());
    std::copy_n(words.begin(), n, pgm.Words.begin());
    pgm.Highest = static_cast<std::int32_t>(n) - 1;
    std::vector<std::uint8_t>& ee = Model.EEPROM.Data;
    std::fill(ee.begin(), ee.end(), std::uint8_t{0xFF});
    std::copy_n(eeprom.begin(), std::min(eeprom.size(), ee.size()), ee.begin());
    std::fill(Model.SRAM.Data.begin(), Model.SRAM.Data.end(), std::uint8_t{0});
    Error.clear();
    InReset = true;
    if (Lines & ResetLine)
        StartChip();
}

void TMonitorChipDevice::StartChip()
{
    Machine.Reset();
    InReset = false;
    Error.clear();
    ++Resets;
    StartTime = Time;
    Dropped = 0;
    Cycles = 0;
    CyclesAtStart = Machine.TotalCycles();
    ApplyLines();
}

void TMonitorChipDevice::SetLines(std::uint8_t data, std::uint64_t now)
{
    AdvanceTo(now);
    // The reset pulse and the idle strobes write the same lines again and
    // again.
    if (data == Lines || !Loaded()) {
        Lines = data;
        return;
    }
    const std::uint8_t old = Lines;
    Lines = data;
    if (!(data & ResetLine))
        InReset = true;
    else if (!(old & ResetLine))
        StartChip();
    ApplyLines();
}

std::uint8_t TMonitorChipDevice::Status(std::uint64_t now)
{
    AdvanceTo(std::max(Time + PortAccessTime, now));
    std::uint8_t status = 0;
    if (LineLevel(MisoPin))
        status |= MisoStatus;
    if (!LineLevel(HandshakePin))
        status |= BusyStatus;
    return status;
}

bool TMonitorChipDevice::LineLevel(std::int32_t pin)
{
    if (!Loaded() || InReset || !Models.Get<TPinModel>().Valid(pin))
        return true;
    const TPinState state = Models.Get<TPinModel>().GetPinState(pin);
    return !state.Driven || state.Level != 0;
}

void TMonitorChipDevice::ApplyLines()
{
    // A line reaches a pin only while the chip does not drive it; the two
    // lines towards the port are pulled high there.
    TPinModel& pins = Models.Get<TPinModel>();
    const auto drive = [&pins](std::int32_t pin, bool level) {
        if (pins.Valid(pin) && pins.GetPinKind(pin) == PinFree)
            pins.SetPinLevel(pin, level);
    };
    drive(MosiPin, (Lines & MosiLine) != 0);
    drive(SckPin, (Lines & SckLine) != 0);
    drive(MisoPin, true);
    drive(HandshakePin, true);
}

void TMonitorChipDevice::AdvanceTo(std::uint64_t now)
{
    const std::uint64_t before = Time;
    Time = std::max(Time, now);
    if (ClockStopped) {
        // The time passes without the chip: it goes on from where it
        // stopped.
        StartTime += Time - before;
        return;
    }
    if (!Loaded() || !Running())
        return;
    const auto elapsed = static_cast<unsigned __int128>(Time - StartTime);
    const auto due = static_cast<std::int64_t>(elapsed * static_cast<std::uint64_t>(Processor.ClockHz()) / 1000000u);
    std::int64_t target = due - Dropped;
    if (target - Cycles > MaxCyclesPerAccess) {
        Dropped += target - Cycles - MaxCyclesPerAccess;
        target = Cycles + MaxCyclesPerAccess;
    }
    if (Cycles >= target)
        return;
    ApplyLines();
    TMachine::TRun run;
    run.MaxSteps = std::numeric_limits<std::int64_t>::max();
    run.CycleLimit = CyclesAtStart + target;
    try {
        Machine.Run(run);
    } catch (const Exception& e) {
        // What would stop the simulator stops the far-end chip.
        Error = e.Message.empty() ? "the far-end program stopped" : e.Message;
    }
    // Across the watchdog's resets.
    Cycles = Machine.TotalCycles() - CyclesAtStart;
}
