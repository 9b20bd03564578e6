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
#include <limits>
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

    // A ticking model that can tell how long it will stay quiet says so
    // (read after SetupForChip); the machine may then run the core on
    // without ticking it and catch it up later, with the same effect. A
    // quiet tick changes nothing that the core, the interrupt controller or
    // another model reads, except registers of the model's own that the
    // core reaches only through the I/O registers (the machine catches
    // every model up before such an access).
    virtual bool Advances() const { return false; }
    // The ticks from now on that are quiet with the registers as they
    // stand: 0 when the next tick must run as a tick (it sets a flag,
    // changes a pin, resets the chip, ...); QuietForEver when nothing
    // will happen until the registers change.
    virtual std::int64_t QuietTicks() { return 0; }
    // The effect of ticks quiet ticks (1 <= ticks <= QuietTicks()).
    virtual void Advance(std::int64_t ticks) { (void)ticks; }
    static constexpr std::int64_t QuietForEver = std::int64_t{1} << 60;

    // A model that looks after the instructions and whose look, once
    // taken, changes nothing again until the core has accessed an I/O
    // register or a byte with a hook, a ticking model has done more than
    // quiet ticks, or the cycle counter has reached AfterStepDue(), says
    // so (read after SetupForChip). The machine may then take its look
    // only after such steps, with the same effect.
    virtual bool AfterStepWaits() const { return false; }
    // The cycle count from which the cycles alone may make the look change
    // something (a stopwatch reaching its limit), read after each look;
    // QuietForEver when never.
    virtual std::int64_t AfterStepDue() { return QuietForEver; }
    // A ticking model that advances and, while it is quiet, depends on
    // nothing another model's ticks can change (it reads no pin another
    // model drives or claims, no register another model writes, and its
    // quiet stretch holds until the core accesses an I/O register or it
    // ticks itself) says so (read after SetupForChip, after every model's
    // set-up). The machine then leaves it out of the exact steps other
    // models' events need.
    virtual bool KeepsToItself() const { return false; }
    // Whether the model's quiet ticks (Advance) may write the data-space
    // byte at address (its count, a flag that cannot interrupt); read at
    // the start of a run. A read of a byte no model's quiet ticks write
    // then needs no model caught up.
    virtual bool AdvanceWrites(std::uint32_t address) const
    {
        (void)address;
        return true;
    }
    // A model whose quiet ticks may move its output lines, which only the
    // pin model reads, says so (read after SetupForChip): the machine then
    // brings it up to the cycle before whenever the pin model classifies,
    // as a tick of the pins sees the lines of the cycle before.
    virtual bool MovesLinesWhileQuiet() const { return false; }
    // The ticker that classifies the pins says so.
    virtual bool ClassifiesPins() const { return false; }
    // Whether the model's read hook at address reads only the data space
    // and notes what it saw, changing nothing its quiet stretch, another
    // model or a look depends on (a status register read before a data
    // register): the read then needs the model not caught up.
    virtual bool ReadHookNotesOnly(std::uint32_t address) const
    {
        (void)address;
        return false;
    }
    // Whether the model's write hook at address changes only the model's
    // own state and registers (which no other model and no look reads)
    // and lines that only the pin model reads, and reads nothing another
    // model's quiet ticks change: a write of the byte then needs only the
    // model caught up (with the models whose quiet ticks write the byte),
    // and no look after it. Asked only of a model that keeps to itself.
    virtual bool WriteHookKeepsToItself(std::uint32_t address) const
    {
        (void)address;
        return false;
    }
    // Set by such a model's look when it changed a register or a level;
    // the machine then asks the ticking models again and clears it.
    bool LookChanged = false;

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
    // Steps until one of the limits is met, with the same effect as Step
    // again and again and the same tests after each step. When every
    // ticking model can tell how long it stays quiet and every model that
    // looks after the instructions waits for events, the core runs on
    // without ticking the models while they are quiet and no interrupt is
    // pending; they are caught up, and the looking models look, around
    // every access of an I/O register, every event, the cycle a look is
    // due and the end; otherwise each step is Step. Errors pass on as from Step
    // (the models caught up with the failing instruction).
    struct TRun {
        std::int64_t MaxSteps = 1000;
        // No step starts once the cycle counter has reached it.
        std::int64_t CycleLimit = std::numeric_limits<std::int64_t>::max();
        // One bit per program word: the run stops after a step that ends
        // at a word whose bit is set.
        const std::uint64_t* StopBits = nullptr;
        std::size_t StopWords = 0;
        // The run stops after a step that leaves SleptWithInterruptsOff.
        bool StopAtSleep = false;
        // Steps taken; a step that failed is not counted.
        std::int64_t Steps = 0;
    };
    enum class TRunEnd { Steps, CycleLimit, StopPoint, StopRequest, Slept };
    TRunEnd Run(TRun& run);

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

    // ---- Run's catching up. Ticker i has ticked up to the cycle count
    // SyncedAt[i] and its ticks up to QuietUntil[i] are known to be quiet;
    // Horizon is the least of these, and no model owes a tick past it.
    TRunEnd RunStepByStep(TRun& run);
    // After a step: the run's tests.
    bool Ends(TRun& run, TRunEnd& end);
    void CatchUp(std::size_t i, std::int64_t cycle);
    void CatchUpAll(std::int64_t cycle);
    // Every model has ticked up to the cycle counter.
    void SyncedAll();
    void LookAhead(std::size_t i);
    void LookAheadAll();
    void ExactStep();
    // ExactStep for a plain instruction near the next event: only the
    // models whose quiet stretch ends within the instruction's longest
    // cycles, and those that do not keep to themselves, caught up and
    // ticked; the others stay quiet through it.
    void EventStep();
    // The instruction at the program counter when all it does in the data
    // space is to read one watched byte without a read hook, away from the
    // next event and the looks' due cycle: only the models whose quiet
    // ticks write that byte caught up, and nothing else to do after it.
    // False, with nothing done, for every other instruction.
    bool QuickRead();
    // The instruction at the program counter when it is an OUT to a byte
    // whose write hook keeps to its model, away from the next event and
    // the looks' due cycle: only that model, the models whose quiet ticks
    // write the byte and the pins (whose first tick sees the lines before
    // the write) caught up, the model's quiet stretch taken again, no look
    // after it. False, with nothing done, for every other instruction.
    bool QuickWrite();
    // After a step the plain run did not take: the looking models look,
    // and what the ticking models wait for is taken again.
    void LookAfterStep();
    void TakeLookDue();
    // Some looking model has changed something since the last call.
    bool TakeLookChanged();
    // The instruction at the program counter with the models caught up
    // with its first cycle; its further cycles ticked one by one when they
    // are not quiet. False when the looking models need not look after it
    // (they have looked, or it was a WDR).
    bool CarefulStep();
    // The data-space bytes whose access needs the models caught up: the
    // I/O registers (but SREG and the stack pointer) and every byte with a
    // hook; taken again when the data space or its hooks have changed.
    void TakeWatched();
    std::vector<std::int64_t> SyncedAt;
    std::vector<std::int64_t> QuietUntil;
    std::int64_t Horizon = 0;
    // The ticker WDR restarts; Tickers.size() when none.
    std::size_t WatchdogTicker = 0;
    bool Pending = false;
    // The least of the looking models' due cycles.
    std::int64_t LookDue = 0;
    bool Owing = false;
    std::vector<std::uint8_t> Watched;
    const std::uint8_t* WatchedFor = nullptr;
    std::size_t WatchedSize = 0;
    std::uint32_t WatchedGeneration = 0;
    bool WatchedTaken = false;
    // Every ticking model advances, every looking model waits for events.
    bool CanAdvance = false;
    // Per ticker: it keeps to itself (taken at set-up). The tickers of the
    // current event step.
    std::vector<std::uint8_t> Keeps;
    // Per ticker: its quiet ticks move lines; the ticker that classifies
    // the pins (Tickers.size() when none).
    std::vector<std::uint8_t> MovesLines;
    std::size_t PinTicker = 0;
    bool AnyMovesLines = false;
    // CatchUp of the tickers of list (all when null) up to cycle, the
    // line movers after the pin ticker first up to the cycle before.
    void CatchUpList(const std::vector<std::size_t>* list, std::int64_t cycle);
    std::vector<std::size_t> EventTickers;
    // Per data-space byte: the tickers (bit i for ticker i) whose quiet
    // ticks write it; all bits set where one that does not keep to itself
    // does. Taken with the watched bytes; empty with more than 32 tickers.
    std::vector<std::uint32_t> WrittenBy;
    // Per data-space byte with a read hook: the ticker whose hook only
    // notes the read (bit i), when it keeps to itself; 0 for any other
    // hook.
    std::vector<std::uint32_t> NotingHookOf;
    // Per data-space byte with a write hook: the ticker whose hook keeps
    // to itself (bit i); 0 for any other hook and byte.
    std::vector<std::uint32_t> KeepingHookOf;
    // Counts the machine's resets, so that a step can tell that one came
    // from a tick.
    std::uint64_t Resets = 0;

    std::vector<TPeripheralModel*> All;
    std::vector<TPeripheralModel*> Tickers;
    std::vector<TPeripheralModel*> Lookers;
    // Some model ticks or looks after the instructions.
    bool HasModels = false;
};
