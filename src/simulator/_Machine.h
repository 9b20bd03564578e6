#pragma once
// One simulated machine: the core, the machine model's memories, the
// processor facts (with the clock frequency every model reads), the
// interrupt controller and the chip's peripheral models, made for a chip
// by one set-up. The debugger owns one for the environment; a test, a
// headless runner or a second simulated chip make their own. Nothing of it
// is a global and nothing lives in a window.
//
// Time. The core counts clock cycles. Cycle t is, in this order, the work
// of every model in that cycle (its "tick" t, in the models' order: the
// order in which they joined the machine, for a chip's models the order of
// their kinds, ModelKinds), then the core's clock t. An instruction that starts when the counter
// reads c does all it does at clock c + 1 and lets its further cycles pass.
// A boundary is the moment between two instructions: the interrupt
// controller dispatches there, and the models that look once per
// instruction look there.
//
// What a model provides, and why:
// - Its state as of a cycle, Now: its ticks up to Now are done. AdvanceTo
//   does the ticks up to a later cycle, computed forward from the cycles
//   elapsed (in one go where nothing happens in between). This is the one
//   place where the model's behaviour is written.
// - NextEvent: the first tick after Now at which the model does something
//   another part of the machine sees without reading the model's own bytes
//   (an interrupt flag whose enable bit is set, a pin level a model
//   watches, a reset of the chip, a stop of the run); Never when none will
//   come while the registers stand as they are. The machine lets the core
//   run up to the earliest event of all, handles it at the next boundary
//   and asks again.
// - Owned bytes: the data-space bytes whose value the model computes (its
//   counters and flags) or whose writes change what it does (its control
//   registers, its interrupts' enable bits). The core's access of an owned
//   byte first brings its owners up to the access's cycle; after it they
//   are asked for their next event again.
// - Watched pins: a model that reads a pin's level says so (WatchesPin);
//   every change of a watched pin's level is an event, before which the
//   watchers are brought up to the cycle before the change.
// So a run ends in the state single steps give, and a model the program
// leaves idle costs nothing between the program's accesses to it.

#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/UserServices.h"
#include "simulator/_CPU.h"
#include "simulator/_InterruptController.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

class TChip;
class TChipModels;
class TMachine;
class TPeripherialComponents;
class TPinModel;

// A peripheral model of the machine; the kinds of a chip's models are
// listed by ModelKinds.
class TPeripheralModel {
public:
    static constexpr std::int64_t Never = std::int64_t{1} << 62;

    virtual ~TPeripheralModel() = default;
    // Once, when a set's model has joined the machine (Host is set): the
    // models of the set it works with and its description among the
    // chip's (periphery and chip may be null).
    virtual void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip)
    {
        (void)models;
        (void)periphery;
        (void)chip;
    }
    // Before joining, when the model replaces one of its kind at the same
    // place for a new chip: what the user set on the previous one (its
    // settings, not its state) taken over.
    virtual void Inherit(const TPeripheralModel& previous) { (void)previous; }
    // For the loaded chip, after the processor facts and the interrupt
    // controller: the registers, bits and pins resolved and the owned
    // bytes, hooks and watched pins told to the machine (a model's table
    // of them, DeclareIO; or Own, TPinModel::MayWatch).
    // A model is set up for one chip only (a new chip has new models,
    // TChipModels::Renew); a set-up again for the same chip changes
    // nothing. The machine drops the hooks of the set-up before.
    virtual void SetupForChip(TMachine& machine) = 0;
    // The machine's reset (debug start, the Reset command, a watchdog
    // reset): the model's own state as after the chip's reset, as of cycle 0.
    virtual void Reset() = 0;
    // The registers may have been changed from outside the program (a
    // window's edit) since the model last ran: the model takes what it
    // keeps of them again. At the start of every step and run, with the
    // model up to the core's counter.
    virtual void Resume() {}
    // The model's ticks from Now + 1 to cycle (cycle > Now); Now := cycle.
    virtual void AdvanceTo(std::int64_t cycle) { Now = cycle; }
    // The cycle of the model's next event after Now; Never when none.
    virtual std::int64_t NextEvent() { return Never; }
    // Before the core's access of an owned byte at clock cycle, every
    // event up to it handled: the model brought up to it. A model whose
    // byte shows what others drive (the pins' PIN registers) brings them
    // up too.
    virtual void BringUpFor(std::uint32_t address, std::int64_t cycle);
    // After the core's access of an owned byte (its hook has run): what
    // the access changes for the model.
    virtual void Accessed(std::uint32_t address, bool write)
    {
        (void)address;
        (void)write;
    }
    // A model that looks once per instruction says so; the machine then
    // calls AtBoundary at every boundary the model asks for (Look), and
    // after every single step.
    virtual bool LooksAtBoundaries() const { return false; }
    virtual void AtBoundary() {}
    // A pin the model watches has changed its level (the model has been
    // brought up to the cycle before the change).
    virtual void PinChanged(std::int32_t pin) { (void)pin; }
    // The model reads the pin's level now (a pin it registered with
    // TPinModel::MayWatch).
    virtual bool WatchesPin(std::int32_t pin) const
    {
        (void)pin;
        return false;
    }

    // Set by a model that looks at boundaries when it must look at the
    // next one; cleared by the machine when it has looked.
    bool Look = false;
    // Ticks done up to this cycle.
    std::int64_t Now = 0;
    bool Available = false;
    // The model's place in the machine's list (its order), and the
    // machine (set when the model joins it).
    std::uint32_t Index = 0;
    TMachine* Host = nullptr;
};

class TMachine {
public:
    TMachine(TWComponents& model, TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs);
    ~TMachine();
    TMachine(const TMachine&) = delete;
    TMachine& operator=(const TMachine&) = delete;

    // A model joins the machine for good, in tick order. The machine does
    // not own it. The pin model is the one whose levels the others watch.
    void AddPeripheral(TPeripheralModel& peripheral);
    void SetPins(TPinModel& pins) { Pins = &pins; }
    // Every model leaves the machine (the chip's models are about to be
    // made afresh); a set-up must follow before the machine runs again.
    void RemovePeripherals();
    const std::vector<TPeripheralModel*>& Peripherals() const { return All; }

    // For the loaded chip: the processor facts, the interrupt controller,
    // then every model. Error boxes for what the chip description lacks;
    // set-up goes on.
    void SetupForChip();
    // The kinds of reset, for the reset flags of the chips that have them.
    enum class TResetKind { PowerOn, External, Watchdog };
    // Every I/O register 0 (the reset flags of the kind kept and set), the
    // core reset, every model reset.
    void Reset(TResetKind kind = TResetKind::PowerOn);
    // A reset asked for by a model (the watchdog): done at the next
    // boundary, through the hook when one is bound (the debugger binds its
    // own reset), else Reset. The run goes on from address 0.
    void RequestReset(TResetKind kind);
    std::function<void(TResetKind)> OnResetRequest;

    // Cycles run since the set-up, across resets: the counter at the last
    // resets plus the core's counter.
    std::int64_t TotalCycles() const { return CyclesBeforeReset + CPU.CycleCounter; }

    // During a set-up: the byte at address is the model's (see above); its
    // reads, its writes or both (TSRAM::SyncReads, SyncWrites) need the
    // model brought up to them. Addresses outside the data space are
    // ignored.
    // bits: the byte's bits that are the model's (all when not told).
    void Own(std::int32_t address, TPeripheralModel& model,
        std::uint8_t how = TSRAM::SyncReads | TSRAM::SyncWrites, std::uint8_t bits = 0xFF);
    // The models that own the byte (bit i for model i).
    std::uint64_t OwnersOf(std::int32_t address) const;
    // Those of them that own one of the bits given.
    std::uint64_t OwnersOf(std::int32_t address, std::uint8_t bits) const;

    // ---- for the models

    // Brings the model up to cycle, after every event up to it.
    void Advance(TPeripheralModel& model, std::int64_t cycle);
    // The same after the events before cycle only: a pin's driver asked
    // for its output in the middle of the pins' event at cycle.
    void AdvanceDriver(TPeripheralModel& model, std::int64_t cycle);
    // The model's registers or state have changed outside its own ticks
    // (a hook, the pins): its next event is asked again.
    void Replan(TPeripheralModel& model);
    // Every event up to the cycle handled, every model left as it is.
    void HandleEventsThrough(std::int64_t cycle);
    // Every model brought up to the core's counter.
    void AdvanceAll();
    // The core halted for cycles more after the current instruction (the
    // EEPROM's accesses); the models go on.
    void Stall(std::int32_t cycles) { StallCycles += cycles; }
    // For tests and windows: cycles pass in which the core does nothing
    // and the models work (what a window changed taken first).
    void PassCycles(std::int64_t cycles);

    // One instruction (or interrupt entry, or a cycle of sleep). Errors
    // of the program pass on as exceptions; the state keeps what the
    // failing instruction changed, every model up to it.
    void Step();
    // Steps until one of the limits is met, with the same effect as Step
    // again and again and the same tests after each step: the core runs
    // on by itself between the models' events and the program's accesses
    // of their bytes. Errors pass on as from Step.
    struct TRun {
        std::int64_t MaxSteps = 1000;
        // No step starts once TotalCycles has reached it.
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

    // For tests: every model advanced one cycle at a time and every step
    // taken alone, the reference the runs are held to.
    bool OneCycleAtATime = false;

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
    TPinModel* Pins = nullptr;

private:
    // Every event up to the counter handled, then the owners of the byte
    // brought up to it.
    void BringUpOwners(std::uint32_t address);
    // The data space's call-backs for the owned bytes.
    static void BeforeAccess(void* self, std::uint32_t address, bool write);
    static void AfterAccess(void* self, std::uint32_t address, bool write);
    // After the steps' instruction: the events up to the counter, the
    // looks, a reset asked for.
    void EndInstruction();
    void Looks();
    // True when a reset was done.
    bool DoPendingReset();
    // At the start of a step or a run: the models up to the counter take
    // outside changes.
    void Resume();
    // The earliest of the models' next events, taken again.
    void TakeNextAny();
    // What the plain run may not touch: the owned bytes, the bytes with
    // hooks and the interrupts' enable and flag bytes.
    void TakeWatched();
    // A step that runs the instruction at the counter the general way.
    void CarefulStep();
    // The models that own the flag bit an interrupt's entry clears (mask),
    // kept once found.
    std::uint64_t EntryOwnersOf(std::int32_t flag, std::uint8_t mask);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> EntryOwners;
    // Every model up to the counter and the pins' levels as of it: how a
    // step, a run and passed cycles end.
    void SettleAll();
    bool Ends(TRun& run, TRunEnd& end);

    std::vector<TPeripheralModel*> All;
    std::vector<TPeripheralModel*> Lookers;
    // Per model: its next event as last asked.
    std::vector<std::int64_t> Next;
    std::int64_t NextAny = TPeripheralModel::Never;
    // Per data-space byte: the models owning it (bit i for model i).
    std::vector<std::uint64_t> Owners;
    // The bits each model owns of a byte that several own (by the byte's
    // address times 64 plus the model's place); every bit when absent.
    std::unordered_map<std::uint64_t, std::uint8_t> OwnedBits;
    // What the plain run may not touch, and what it was taken from.
    std::vector<std::uint8_t> Watched;
    std::uint32_t WatchedGeneration = 0;
    const std::uint8_t* WatchedFor = nullptr;
    std::size_t WatchedSize = 0;
    bool WatchedTaken = false;
    // The working registers are plain bytes (no owner, hook, mask): the
    // core may run on by itself. Taken with Watched.
    bool PlainRegisters = false;
    std::uint32_t WatchedRegisterBase = 0;
    // Some interrupt is pending but for SREG's I (taken at every
    // boundary the machine looks at).
    bool Pending = false;
    // A reset asked for by a model, done at the next boundary.
    bool ResetPending = false;
    TResetKind PendingKind = TResetKind::Watchdog;
    std::int64_t CyclesBeforeReset = 0;
    std::int32_t StallCycles = 0;
    // The models that may watch a pin, and those that drive one.
    std::uint64_t PinWatchers = 0;
    std::uint64_t PinDrivers = 0;
};
