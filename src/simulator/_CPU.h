#pragma once
// The simulated AVR processor: program counter, cycle bookkeeping, the
// instruction set decoded the same way for every chip, executed on the
// machine model (working registers, I/O registers and SRAM as one data
// space). What differs between chips comes from the machine model (sizes,
// the program image, the data space with its masks and hooks) and from
// the processor facts (SREG, SPL, SPH, the SE bit, the stack limit).
//
// The debugger clocks it one cycle at a time, after every peripheral's tick
// of that cycle: an instruction takes effect on its first clock and lets
// its remaining cycles pass. Runners that clock nothing else take whole
// instructions with RunInstruction, or runs of them with RunInstructions,
// with the same effect.
//
// Every program word is decoded once into a small record kept beside the
// program image. The record remembers the word it was made from and is
// made again whenever the image holds another word there, so any change of
// program memory (a compilation, a loaded file, an edit in a window) is
// seen at the next fetch without anyone telling the core.
//
// Errors of the simulated program are EAVRMessage exceptions raised out of
// Clock; the core writes nothing anywhere else. The failing instruction
// keeps what it changed before the failing check.
//
// The core takes the places of the registers, SREG and the stack pointer
// at Reset (and sees by itself when the memories are sized anew): reset it
// after a chip change or a new processor set-up. Hooks of the data space
// must not resize the memories.

#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "platform/UserServices.h"
#include "simulator/_InstructionTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The hot path's small helpers are forced inline in the optimised builds.
// An unoptimised build (a plain Debug build defines no __OPTIMIZE__) and
// one that defines TRELMIX_NO_FORCED_INLINE (the sanitizer build) leave
// inlining to the compiler, which compiles the core many times faster
// there: forcing every instruction's helpers into one function costs
// about a minute and gigabytes of memory at -O0 and gains nothing.
#if defined(TRELMIX_NO_FORCED_INLINE) || !defined(__OPTIMIZE__)
#define TRELMIX_FORCE_INLINE
#else
#define TRELMIX_FORCE_INLINE __attribute__((always_inline))
#endif

// The return stack of chips without a stack pointer.
class THardwareStack {
public:
    THardwareStack(std::int32_t size, IUserServices& ui, const TAVRMessages& msgs);

    void Clear() { Count = 0; }
    // "Hardware stack is full" when Count has reached Size.
    void Push(std::uint32_t address);
    // "Hardware stack is empty" when Count is 0.
    std::uint32_t Pop();

    std::int32_t Count = 0;
    std::int32_t Size = 0;
    std::vector<std::uint32_t> Entries;

private:
    IUserServices& UI;
    const TAVRMessages& Messages;
};

// A call-back of the core into a model (the watchdog's restart on WDR,
// the ADC's start on SLEEP).
struct TCPUAction {
    using TFunction = void (*)(void* self);
    void* Self = nullptr;
    TFunction Function = nullptr;

    explicit operator bool() const { return Function != nullptr; }
    void operator()() const { Function(Self); }

    // TCPUAction::Bind<&TWatchdog::Restart>(model)
    template <auto Method, typename C>
    static TCPUAction Bind(C* object)
    {
        return {object, [](void* self) { (static_cast<C*>(self)->*Method)(); }};
    }
};

class TCPU {
public:
    TCPU(TWComponents& model, const TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs);
    TCPU(const TCPU&) = delete;
    TCPU& operator=(const TCPU&) = delete;

    // The word's instruction and operands: the first row of the
    // instruction table that matches it.
    static TDecoded Decode(std::uint16_t word);

    // Not sleeping, PC 0, no cycles pending, cycle counter 0, no last
    // access, the hardware stack empty. Registers and memories stay.
    void Reset();

    // One clock cycle: true when the current instruction has used its last
    // cycle. An exception leaves CyclesLeft at 0, so the next clock fetches
    // at the program counter as it then stands.
    bool Clock()
    {
        ++CycleCounter;
        if (CyclesLeft == 0)
            CyclesLeft = Instruction();
        return --CyclesLeft == 0;
    }

    // The start of a debugger step, before the interrupt dispatch: no call
    // or return is reported for it yet, also when an interrupt entry takes
    // the step instead of an instruction.
    void BeginStep()
    {
        CallDone = false;
        ReturnDone = false;
    }

    // One step with nothing else clocked: BeginStep, then clocks until the
    // instruction (or the cycles an interrupt entry left) has ended.
    void RunInstruction()
    {
        BeginStep();
        if (CyclesLeft == 0) {
            ++CycleCounter;
            CycleCounter += Instruction() - 1;
        } else {
            CycleCounter += CyclesLeft;
            CyclesLeft = 0;
        }
    }

    // RunInstruction again and again until the cycle counter has reached
    // cycleLimit or an instruction has executed SLEEP, with the same
    // effect: for runners that clock nothing else and see no interrupts.
    // At least one step is taken. What the masks and hooks of the data
    // space hold is taken at the start and again after a model's code has
    // run (the data space's Generation); masks written from outside take
    // effect at the next run.
    void RunInstructions(std::int64_t cycleLimit);

    // For a machine whose models wait (TMachine::Run): steps of one
    // instruction each, with the effect of RunInstruction, while each
    // instruction reads and writes only data-space bytes whose Watched
    // entry is 0 (one entry per data-space byte) and is none of those that
    // always need the machine (their rows say so: the I/O bit instructions,
    // the sleep and the watchdog reset, the store to program memory,
    // unknown words). Stops before such an instruction, before an
    // instruction that would start at or past StartBefore cycles, before
    // one that is plain but whose cycles could end past EndBy (Event: the
    // longest its kind can take counts, a skip over a two-word instruction,
    // a call, a return; none takes more than LongestInstructionCycles),
    // after MaxSteps steps, and after a step that ends on a word whose stop
    // bit is set. The caller has seen that the working registers have no
    // mask and no hook. No step while cycles are pending, the core sleeps
    // or the memories have been sized anew (NotPlain).
    static constexpr std::int64_t LongestInstructionCycles = 4;
    struct TPlainRun {
        const std::uint8_t* Watched = nullptr;
        std::int64_t StartBefore = 0;
        std::int64_t EndBy = std::int64_t{1} << 62;
        std::int64_t MaxSteps = 0;
        const std::uint64_t* StopBits = nullptr;
        std::size_t StopWords = 0;
    };
    enum class TPlainEnd : std::uint8_t { Steps, Cycles, StopPoint, NotPlain, Event };
    TPlainEnd RunPlain(const TPlainRun& run, std::int64_t& steps);
    // The program counter is a word the core can fetch and the memories
    // have kept their sizes (a sleeping core's cycle then passes as it
    // always does).
    bool CanFetch() const;
    // The data-space address the instruction at the program counter reads
    // when reading that one byte is all it does in the data space beyond
    // the working registers (its row reads the byte its reach gives: an I/O
    // register, X, Y or Z, a direct address; the address inside the data
    // space); -1 for every other instruction and when the core cannot
    // fetch.
    std::int64_t OnlyReadAt() const;
    // The data-space address the word at the program counter writes when
    // it writes an I/O register and nothing else (its row's reach and
    // access); -1 for every other word. Whether the core can fetch it now
    // is not asked.
    std::int64_t OnlyWrittenAt() const;

    // SREG, read and stored directly (no hooks, not marked as last
    // written). A chip without SREG has a status byte of the core's own.
    std::uint8_t GetSREG() const { return SREGByte(); }
    void SetSREG(std::uint8_t value) { SREGByte() = value; }
    // I/O register A: read directly; written through the data space's
    // write (hooks and masks apply).
    std::uint8_t ReadIO(std::uint32_t a) const;
    void WriteIO(std::uint32_t a, std::uint8_t value);
    // The stack pointer, SPL plus SPH when the chip has it, stored directly.
    std::uint32_t GetSP() const;
    void SetSP(std::uint32_t value);
    // The data-space stack, with its checks against the data-space size
    // and the stack limit.
    void Push(std::uint8_t value);
    std::uint8_t Pop();
    // Return addresses: PC + length, within the program counter's width,
    // is pushed (high byte at the lower address) and becomes the program
    // counter; the interrupt entry pushes with length 0. On chips without
    // a stack pointer the hardware stack holds them. Both restore the
    // program counter when they fail.
    void PushPC(std::uint32_t length);
    void PopPC();
    // PC + 1, or PC := word, with the check against the program's last
    // address.
    void NextPC();
    void SetPC(std::uint32_t word);

    // Word address of the instruction to execute next.
    std::uint32_t PC = 0;
    // Clock cycles since the last reset; the EEPROM model adds its own.
    std::int64_t CycleCounter = 0;
    // Cycles the current instruction still takes; 0: the next clock
    // fetches. The interrupt entry sets 4.
    std::int32_t CyclesLeft = 0;
    // Set by RCALL, CALL and ICALL / by RET and RETI; cleared at every
    // fetch and by BeginStep. Trace-over and trace-out read them.
    bool CallDone = false;
    bool ReturnDone = false;
    // Set by SEI, by RETI and by an OUT or a store that sets I in SREG;
    // cleared at every fetch: the interrupt controller enters no interrupt
    // before one more instruction has run.
    bool InterruptsHeld = false;
    THardwareStack HardwareStack;
    // The word being executed.
    std::uint16_t Opcode = 0;
    // Set by SLEEP while SE is set; cleared by Reset and by the interrupt
    // controller when it wakes the core.
    bool Sleeping = false;
    // Called on WDR; the watchdog model binds it.
    TCPUAction WatchdogReset;

private:
    // The memories as one instruction sees them, taken after the checks of
    // the fetch.
    struct TMemories {
        TSRAM* SRAM = nullptr;
        std::uint8_t* Data = nullptr;
        std::uint8_t* Registers = nullptr;
        std::uint8_t* SREG = nullptr;
        const std::uint8_t* Implemented = nullptr;
        const std::uint8_t* OneToClear = nullptr;
        const TWriteAction* WriteHooks = nullptr;
        const TReadAction* ReadHooks = nullptr;
        // Bytes whose accesses go through the data space's Sync.
        const std::uint8_t* Synced = nullptr;
        std::uint32_t RegisterBase = 0;
        std::uint32_t IOBase = 0;
        // Data-space addresses of SPL and SPH, -1 when absent, and the
        // stack pointer's values (0xFF without SPH).
        std::int32_t SPL = -1;
        std::int32_t SPH = -1;
        std::uint32_t SPMask = 0xFFFF;
        std::uint32_t End = 0; // past the program's last address, never past program memory
        // The relative jumps' wrap-around: the program counter's width.
        std::uint32_t PCMask = 0xFFFF;
        // No register has a mask or a hook (taken by a run of instructions,
        // and again whenever a model's code may have bound one).
        bool PlainRegisters = false;
    };

    // Where the core finds its registers and program words, refreshed by
    // Reset and whenever the data space or the program image has been
    // sized anew. Every address in it has been checked against the
    // memories it was taken from; the pointers hold while those memories
    // keep their storage.
    struct TView {
        const std::uint8_t* DataFor = nullptr; // the data space the view was taken from
        std::size_t DataSize = 0;
        const std::uint16_t* WordsFor = nullptr; // the program image, and its size
        std::size_t WordsSize = 0;
        // The addresses past the data space and the program image as
        // taken: the starts plus the sizes in bytes.
        std::uintptr_t DataEnd = 0;
        std::uintptr_t WordsEnd = 0;
        std::uint32_t RegisterBase = 0;
        std::uint32_t IOBase = 0;
        std::uint8_t* Registers = nullptr; // r0
        std::uint8_t* SREGByte = nullptr;  // in the data space or the core's own
        // Data-space addresses, -1 when absent.
        std::int32_t SREG = -1;
        std::int32_t SPL = -1;
        std::int32_t SPH = -1;
        std::int32_t RAMPZ = -1;
        bool RegistersFit = false; // 32 registers and 32 bit-addressable I/O registers
        // The program's size and last address the fetch bounds were taken
        // from: the first address a fetch refuses, and Memories.End.
        std::uint32_t PgmSize = 0;
        std::int32_t Highest = -1;
        std::uint32_t FetchLimit = 0;
        TMemories Memories;
    };

    // Decodes and executes the instruction at PC, giving its cycles.
    std::int32_t Instruction();
    bool ViewIsCurrent() const;
    // The view and the fetch bounds still hold, checked together at a fetch.
    bool BoundsAreCurrent() const;
    // Refreshes the view when it no longer holds (entry 16 when the
    // registers do not fit) and takes the fetch bounds again.
    void TakeBounds();
    void TakeBoundsOfProgram();
    std::uint16_t BeginFetch(std::uint32_t pc);
    std::int32_t FetchAndPerform();
    [[gnu::noinline]] std::int32_t InstructionAfterBounds();
    // e made again from the word it no longer matches, and executed.
    [[gnu::noinline]] std::int32_t PerformDecoded(TDecoded& e, std::uint16_t word);
    TMemories Memories() const;
    // Past the program's last address, never past the given program size.
    std::uint32_t ProgramEnd(std::size_t words) const;
    // The program counter's bits for the relative jumps.
    std::uint32_t PCMask() const;
    bool RegistersArePlain() const;
    // The instruction op (e's, or the same known at compile time) on m.
    // plainRegisters: the registers it writes have no mask and no hook
    // (m.PlainRegisters in a run; for the one instruction in a step).
    // PerformOne is a step's: the instruction's Perform on View.Memories,
    // PerformChecked the same with every register write checked.
    // plainMemory: every byte it reaches has been seen to lie inside the
    // data space without a hook (a run of plain instructions).
    // pc: the program counter the instruction reads and moves (PC, or a
    // run's own copy, which the run stores wherever it stops).
    std::int32_t Perform(TOp op, const TDecoded& e, const TMemories& m, bool plainRegisters, bool plainMemory,
        std::uint32_t& pc);
    template <TOp Op>
    static std::int32_t PerformOne(TCPU& cpu, const TDecoded& e);
    template <TOp Op>
    static std::int32_t PerformChecked(TCPU& cpu, const TDecoded& e);
    using TPerformOne = std::int32_t (*)(TCPU& cpu, const TDecoded& e);
    static constexpr std::size_t OpCount = InstructionCount;
    // PerformOne of every instruction, by TOp.
    static const std::array<TPerformOne, OpCount> StepHandlers;
    void Refresh();
    // SREG's byte in the data space, or the core's own.
    std::uint8_t& SREGByte() const;
    // The program word at pc + 1 as the low 16 bits of a 22-bit address
    // whose high bits the decoded word carries.
    std::uint32_t DecodeK22(std::int32_t high, std::uint32_t pc) const;

    void CheckStackPointer(std::uint32_t sp) const;
    [[noreturn]] void PCOutOfProgram(std::int64_t value) const;
    [[noreturn]] void ReturnOutOfProgram(std::uint32_t address) const;
    [[noreturn]] void PCBeyondProgram() const;
    [[noreturn]] void UnknownInstruction() const;
    [[noreturn]] void RegistersOutside() const;

    TWComponents& Model;
    const TProcessorState& Processor;
    IUserServices& UI;
    const TAVRMessages& Messages;
    TView View;
    std::vector<TDecoded> Cache;
    mutable std::uint8_t OwnSREG = 0;

public:
    // Called when SLEEP has put the core to sleep (Sleeping set); the ADC
    // model binds it on the chips whose ADC starts on entering sleep. Kept
    // past the members the instruction loop reads, whose offsets stay
    // short.
    TCPUAction SleepEntered;
};
