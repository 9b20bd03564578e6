#pragma once
// One simulated machine: the core, the machine model's memories, the
// processor facts (with the clock frequency every model reads), the
// interrupt controller and the chip's peripheral models, made for a chip
// by one set-up. The debugger owns one for the environment; a test, a
// headless runner or a second simulated chip make their own. Nothing of it
// is a global and nothing lives in a window.
//
// A step is one instruction, cycle by cycle: the interrupt dispatch once,
// then per cycle every ticking model in its order and the core's clock,
// until the instruction (or an interrupt entry's 4 cycles) has ended; then
// the models that look at the state once per instruction. With no ticking
// model the cycles pass in one go, with the same effect.

#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/UserServices.h"
#include "simulator/_CPU.h"
#include "simulator/_InterruptController.h"

#include <cstdint>
#include <functional>
#include <vector>

class TMachine;

// A peripheral model of the machine (pins, ports, timers, EEPROM,
// watchdog, ADC, SPI, UART, external interrupts, stopwatches, ...). Each
// resolves its registers, bits and pins at set-up, resetting every index
// it resolved for the previous chip first, and says whether it ticks per
// cycle or looks at the state after each instruction; only those that do
// are called.
class TPeripheralModel {
public:
    virtual ~TPeripheralModel() = default;
    // For the loaded chip, after the processor facts and the interrupt
    // controller. Available: the chip has this peripheral.
    virtual void SetupForChip(TMachine& machine) = 0;
    // The machine's reset (debug start, the Reset command, a watchdog
    // reset): the model's own state as after the chip's reset.
    virtual void Reset() = 0;
    // Once per clock cycle, before the core's clock of that cycle.
    virtual void Tick() {}
    // Once after every instruction.
    virtual void AfterStep() {}
    // What the model takes part in; read after SetupForChip.
    virtual bool Ticks() const { return false; }
    virtual bool LooksAfterStep() const { return false; }

    bool Available = false;
};

class TMachine {
public:
    TMachine(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs);
    TMachine(const TMachine&) = delete;
    TMachine& operator=(const TMachine&) = delete;

    // A model joins the machine for good, in tick order (timers 0 to 2,
    // EEPROM, watchdog, pins, ADC, SPI, UARTs, external interrupts,
    // stopwatches). The machine does not own it.
    void AddPeripheral(TPeripheralModel& peripheral);
    const std::vector<TPeripheralModel*>& Peripherals() const { return All; }

    // For the loaded chip: the processor facts, the interrupt controller,
    // then every model; the tick and after-step lists rebuilt. Error boxes
    // for what the chip description lacks; set-up goes on.
    void SetupForChip();
    // Every I/O register 0, the core reset, every model reset.
    void Reset();
    // A reset asked for from inside a step (the watchdog): the hook when
    // one is bound (the debugger binds its own reset), else Reset. The step
    // goes on from address 0.
    void RequestReset();
    std::function<void()> OnResetRequest;

    // One instruction (or interrupt entry). Errors of the program pass on
    // as exceptions; the state keeps what the failing instruction changed.
    void Step()
    {
        CPU.BeginStep();
        InterruptEntered = false;
        InterruptEntered = Interrupts.Dispatch();
        if (!HasModels) {
            CPU.RunInstruction();
            return;
        }
        if (Tickers.empty())
            CPU.RunInstruction();
        else
            ClockModels();
        ModelsAfterStep();
    }
    // Ends a run after the current instruction: set by a model (a
    // stopwatch at its limit) and by the debugger, whose stop request this
    // is; cleared when a run starts.
    bool StopRequest = false;
    // The last step entered an interrupt instead of executing an
    // instruction.
    bool InterruptEntered = false;

    // The core has executed SLEEP while SREG's I was 0: the program's end
    // for the headless runners.
    bool SleptWithInterruptsOff() const
    {
        // An interrupt entry leaves the woken SLEEP's word as the last
        // opcode while I is 0.
        return CPU.Opcode == 0x9588 && !InterruptEntered && !(CPU.GetSREG() & 0x80);
    }

    TWComponents& Model;
    TProcessorState& Processor;
    IUserServices& UI;
    const TAVRMessages& Messages;
    TCPU CPU;
    TInterruptController Interrupts;

private:
    // The cycles of a step with the models ticking, and the models that
    // look after each instruction.
    void ClockModels();
    void ModelsAfterStep();

    std::vector<TPeripheralModel*> All;
    std::vector<TPeripheralModel*> Tickers;
    std::vector<TPeripheralModel*> Lookers;
    // Some model ticks or looks after the instructions.
    bool HasModels = false;
};
