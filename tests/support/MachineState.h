#pragma once
// What a program or a window can see of a simulated machine besides its
// memories, as text, so that a difference between two machines names
// itself: the core, the interrupt controller and every model's state.

#include "simulator/ChipMachine.h"
#include "support/AllModels.h"

#include <sstream>
#include <string>

inline std::string MachineState(TChipMachine& r)
{
    std::ostringstream s;
    const TCPU& c = r.Machine.CPU;
    s << "pc " << c.PC << " cycles " << c.CycleCounter << " total " << r.Machine.TotalCycles() << " left "
      << c.CyclesLeft << " sleeping " << c.Sleeping << " opcode " << c.Opcode << " call " << c.CallDone << " return "
      << c.ReturnDone << " held " << c.InterruptsHeld << " last " << r.Model.SRAM.LastAccess << " entries "
      << r.Machine.Interrupts.Entries << " entered " << r.Machine.InterruptEntered << " sreg " << int(c.GetSREG())
      << " hw " << c.HardwareStack.Count << "\n";
    for (std::size_t i = 0; i < 3; ++i) {
        const TTimerModel& t = r.Models.Get<TTimerModel>(i);
        s << "timer " << t.TimerNumber << ": " << t.PrescalerCount << " " << t.Direction << " " << t.OcrALatch << " "
          << t.OcrBLatch << " " << int(t.CaptureHistory) << " " << int(t.OutputA) << " " << int(t.OutputB) << " "
          << int(t.TLevelPrev) << " " << t.PrevComA << " " << t.PrevComB << "\n";
    }
    const TWatchdog& w = r.Models.Get<TWatchdog>();
    s << "watchdog " << w.Countdown << " " << w.TurnOffWindow << " " << w.PrevEnable << " " << w.EnableLatched
      << "\n";
    const TEEPROMControl& eeprom = r.Models.Get<TEEPROMControl>();
    s << "eeprom " << eeprom.WriteCountdown << " " << eeprom.MasterCountdown << " " << r.Model.EEPROM.LastWritten << "\n";
    const TPinModel& pins = r.Models.Get<TPinModel>();
    for (std::int32_t i = 0; i < pins.Count(); ++i) {
        TPinState p;
        pins.GetPin(i, p);
        s << "pin " << i << ": " << int(p.Driven) << int(p.FromChip) << int(p.Level) << " " << p.Analog << "\n";
    }
    for (const TStopwatch& sw : r.Models.Get<TStopwatches>().Stopwatches)
        s << "stopwatch " << sw.Count << " " << sw.Stopped << " " << sw.PendingClear << "\n";
    const TSPIModel& spi = r.Models.Get<TSPIModel>();
    auto pin = [&s](const char* name, const TPinState& p) {
        s << " " << name << " " << int(p.Driven) << int(p.FromChip) << int(p.Level) << "/" << p.Analog;
    };
    s << "spi " << spi.PrescalerCount << " " << spi.BitCount << " " << spi.Divider << " " << int(spi.ReceiveShift)
      << " " << int(spi.TransmitShift) << " " << spi.Busy << " " << int(spi.DataRegister());
    for (const auto& [name, p] : {std::pair{"ss", spi.SSState}, std::pair{"sck", spi.SCKLine},
             std::pair{"mosi", spi.MOSILine}, std::pair{"miso", spi.MISOLine}, std::pair{"prev", spi.PrevSCKLine}})
        pin(name, p);
    s << "\n";
    for (std::size_t i = 0; i < 3; ++i) {
        const TUARTModel& u = r.Models.Get<TUARTModel>(i);
        s << "uart " << u.Number << ": " << u.Receiving << " " << u.ReceiveShift << " " << int(u.ReceivedBits) << " "
          << u.ReceivePrescaler << " " << u.SampleCount << " " << int(u.SampleSum) << " " << int(u.RXDLevel)
          << int(u.PrevRXDLevel) << " " << int(u.ReceiveBuffer) << " " << u.Transmitting << " " << u.TransmitShift
          << " " << int(u.TransmittedBits) << " " << u.TransmitPrescaler << " " << int(u.TransmitData) << " "
          << u.NineBits << " " << u.SamplesPerBit << " " << u.PendingSends() << " " << u.LineShift << " "
          << int(u.LineBits) << " " << u.LinePrescaler << " " << u.SentCount() << "\n";
    }
    s << "stop request " << r.Machine.StopRequest << "\n";
    const TADCModel& adc = r.Models.Get<TADCModel>();
    s << "adc " << adc.PrescalerCount << " " << adc.ClockCount << " " << adc.Converting << " " << adc.SampledValue
      << " " << adc.RestartDelay << " " << adc.FirstConversion << "\n";
    const TAnalogComparatorModel& ac = r.Models.Get<TAnalogComparatorModel>();
    s << "ac " << ac.Output << " " << ac.PrevOutput << "\n";
    const TExternalInterruptsModel& ei = r.Models.Get<TExternalInterruptsModel>();
    s << "ext " << int(ei.PrevPINB);
    for (const TExternalInterruptRecord& rec : ei.Records)
        s << " " << int(rec.PrevLevel);
    s << "\n";
    return s.str();
}
