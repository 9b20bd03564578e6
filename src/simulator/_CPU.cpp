#include "simulator/_CPU.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace {

// SREG bits.
constexpr std::uint8_t fC = 0x01;
constexpr std::uint8_t fZ = 0x02;
constexpr std::uint8_t fN = 0x04;
constexpr std::uint8_t fV = 0x08;
constexpr std::uint8_t fS = 0x10;
constexpr std::uint8_t fH = 0x20;
constexpr std::uint8_t fT = 0x40;
constexpr std::uint8_t fI = 0x80;

// N, Z and S from a result whose N and V are known; S is always N xor V.
TRELMIX_FORCE_INLINE constexpr std::uint8_t NZS(std::uint8_t flags, unsigned n, unsigned v, bool zero)
{
    return static_cast<std::uint8_t>(flags | (n ? fN : 0) | (v ? fV : 0) | ((n ^ v) ? fS : 0) | (zero ? fZ : 0));
}

// N, Z and S of every 8-bit result with V = 0 (so S = N).
constexpr std::array<std::uint8_t, 256> ResultFlags = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned r = 0; r < 256; ++r)
        t[r] = NZS(0, r >> 7, 0, r == 0);
    return t;
}();

// N, Z, S and V of an 8-bit result: V set flips S, so S stays N xor V.
TRELMIX_FORCE_INLINE inline std::uint8_t NVZS(unsigned r, bool v)
{
    return static_cast<std::uint8_t>(ResultFlags[r & 0xFF] ^ (v ? fV | fS : 0));
}

// Flags of sum := a + b (+ carry), the sum taken to 9 bits: C is the carry
// out of bit 7, H the carry out of bit 3 (into bit 4), V a sum whose sign
// differs from that of two operands of equal signs.
TRELMIX_FORCE_INLINE inline std::uint8_t AddFlags(std::uint8_t sreg, unsigned a, unsigned b, unsigned sum)
{
    const unsigned h = (a ^ b ^ sum) & 0x10;
    const bool v = (~(a ^ b) & (a ^ sum) & 0x80) != 0;
    return static_cast<std::uint8_t>((sreg & (fT | fI)) | ((sum >> 8) & 1) | (h << 1) | NVZS(sum, v));
}

// Flags of difference := a - b (- carry), in unsigned arithmetic (bit 8
// is the borrow out of bit 7, bit 4 of a ^ b ^ difference the borrow out of
// bit 3); chained: Z stays 1 only when the result is 0 and Z was 1 (the
// high bytes of a multi-byte subtraction or compare).
TRELMIX_FORCE_INLINE inline std::uint8_t SubFlags(std::uint8_t sreg, unsigned a, unsigned b, unsigned difference,
    bool chained)
{
    const unsigned h = (a ^ b ^ difference) & 0x10;
    const bool v = ((a ^ b) & (a ^ difference) & 0x80) != 0;
    std::uint8_t nvzs = NVZS(difference, v);
    if (chained && !(sreg & fZ))
        nvzs = static_cast<std::uint8_t>(nvzs & ~fZ);
    return static_cast<std::uint8_t>((sreg & (fT | fI)) | ((difference >> 8) & 1) | (h << 1) | nvzs);
}

// AND, OR, EOR and their immediate forms: V := 0; H and C stay.
TRELMIX_FORCE_INLINE inline std::uint8_t LogicFlags(std::uint8_t sreg, unsigned r)
{
    return static_cast<std::uint8_t>((sreg & (fT | fI | fH | fC)) | ResultFlags[r & 0xFF]);
}

// The multiplications: C := bit 15 of the product (before the fractional
// shift), Z from the result; N and V stay, S is made N xor V again.
TRELMIX_FORCE_INLINE inline std::uint8_t MulFlags(std::uint8_t sreg, unsigned carryBit, unsigned result)
{
    const std::uint8_t f = static_cast<std::uint8_t>((sreg & (fT | fI | fH)) | (carryBit ? fC : 0));
    return NZS(f, (sreg & fN) != 0, (sreg & fV) != 0, (result & 0xFFFF) == 0);
}

std::string Hex(std::uint64_t value, int digits = 1)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// THardwareStack

THardwareStack::THardwareStack(std::int32_t size, IUserServices& ui, const TAVRMessages& msgs)
    : Size(size), Entries(static_cast<std::size_t>(std::max(size, 0))), UI(ui), Messages(msgs)
{
}

void THardwareStack::Push(std::uint32_t address)
{
    if (Count >= Size)
        throw EAVRMessage(UI, Messages[avHardwareStackFull]);
    Entries[static_cast<std::size_t>(Count)] = address;
    ++Count;
}

std::uint32_t THardwareStack::Pop()
{
    if (Count <= 0)
        throw EAVRMessage(UI, Messages[avHardwareStackEmpty]);
    --Count;
    return Entries[static_cast<std::size_t>(Count)];
}

// ---------------------------------------------------------------------------
// Decoding

// Here, beside its callers, so that its calls on the core's rare ways cost
// the hot ways no registers.
TDecoded TCPU::Decode(std::uint16_t word)
{
    const InstructionTable::TCandidates& candidates = InstructionTable::RowsByHighByte[word >> 8];
    for (std::size_t i = 0; i < candidates.Count; ++i) {
        const std::size_t row = candidates.Rows[i];
        if (InstructionSet[row].Matches(word))
            return InstructionTable::Operands(word, static_cast<TOp>(row), InstructionSet[row].Operands);
    }
    return {word, TOp::Unknown};
}

// ---------------------------------------------------------------------------
// TCPU

TCPU::TCPU(TWComponents& model, const TProcessorState& processor, IUserServices& ui, const TAVRMessages& msgs)
    : HardwareStack(3, ui, msgs), Model(model), Processor(processor), UI(ui), Messages(msgs)
{
    Refresh();
}

void TCPU::Reset()
{
    Sleeping = false;
    PC = 0;
    CyclesLeft = 0;
    CycleCounter = 0;
    CallDone = false;
    ReturnDone = false;
    InterruptsHeld = false;
    Model.SRAM.LastAccess = -1;
    HardwareStack.Clear();
    Refresh();
}

void TCPU::Refresh()
{
    std::vector<std::uint8_t>& data = Model.SRAM.Data;
    const std::uint64_t size = data.size();
    View.DataFor = data.data();
    View.DataSize = static_cast<std::size_t>(size);
    View.RegisterBase = Model.WorkingRegisters.RegisterBase;
    View.IOBase = Model.IORegisters.IOBase;
    // The register fields of the opcodes reach r0 to r31, the bit
    // instructions I/O registers 0 to 31; both are read in place.
    View.RegistersFit = std::uint64_t{View.RegisterBase} + 32 <= size && std::uint64_t{View.IOBase} + 32 <= size;
    View.Registers = View.RegistersFit ? data.data() + View.RegisterBase : nullptr;
    if (!View.RegistersFit)
        View.DataFor = nullptr; // checked again at every fetch, so that every fetch fails

    auto ioAddress = [&](int index) -> std::int32_t {
        if (index < 0)
            return -1;
        const std::uint64_t a = std::uint64_t{View.IOBase} + static_cast<unsigned>(index);
        return a < size ? static_cast<std::int32_t>(a) : -1;
    };
    View.SREG = ioAddress(Processor.SREGIndex);
    View.SREGByte = View.SREG >= 0 ? data.data() + View.SREG : &OwnSREG;
    View.SPL = ioAddress(Processor.SPLIndex);
    View.SPH = View.SPL >= 0 ? ioAddress(Processor.SPHIndex) : -1;
    View.RAMPZ = ioAddress(Processor.RAMPZIndex);

    const std::vector<std::uint16_t>& words = Model.Pgm.Words;
    View.WordsFor = words.data();
    View.WordsSize = words.size();
    TSRAM& sram = Model.SRAM;
    TMemories& m = View.Memories;
    m = {};
    m.SRAM = &sram;
    m.Data = sram.Data.data();
    m.Registers = View.Registers;
    m.SREG = View.SREGByte;
    m.Implemented = sram.ImplMask.data();
    m.OneToClear = sram.W1CMask.data();
    m.WriteHooks = sram.WriteActions.data();
    m.ReadHooks = sram.ReadActions.data();
    m.Synced = sram.Synced.data();
    m.RegisterBase = View.RegisterBase;
    m.IOBase = View.IOBase;
    m.SPL = View.SPL;
    m.SPH = View.SPH;
    m.SPMask = View.SPH >= 0 ? 0xFFFF : 0xFF;
    View.DataEnd = reinterpret_cast<std::uintptr_t>(View.DataFor) + View.DataSize;
    View.WordsEnd = reinterpret_cast<std::uintptr_t>(View.WordsFor) + View.WordsSize * sizeof(std::uint16_t);
    TakeBoundsOfProgram();
    if (Cache.size() != words.size()) {
        Cache.resize(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            Cache[i] = Decode(words[i]);
    }
}

// ----- SREG, I/O registers and the stack

std::uint8_t& TCPU::SREGByte() const
{
    std::vector<std::uint8_t>& data = Model.SRAM.Data;
    if (ViewIsCurrent())
        return *View.SREGByte;
    if (View.SREG >= 0 && static_cast<std::size_t>(View.SREG) < data.size())
        return data[static_cast<std::size_t>(View.SREG)];
    return OwnSREG;
}

std::uint8_t TCPU::ReadIO(std::uint32_t a) const
{
    const std::uint64_t address = std::uint64_t{View.IOBase} + a;
    return address < Model.SRAM.Data.size() ? Model.SRAM.Data[static_cast<std::size_t>(address)] : 0;
}

void TCPU::WriteIO(std::uint32_t a, std::uint8_t value)
{
    Model.SRAM.Write(static_cast<std::int32_t>(View.IOBase + a), value);
}

std::uint32_t TCPU::GetSP() const
{
    const std::vector<std::uint8_t>& data = Model.SRAM.Data;
    if (View.SPL < 0 || static_cast<std::size_t>(View.SPL) >= data.size())
        return 0;
    std::uint32_t sp = data[static_cast<std::size_t>(View.SPL)];
    if (View.SPH >= 0 && static_cast<std::size_t>(View.SPH) < data.size())
        sp += 256u * data[static_cast<std::size_t>(View.SPH)];
    return sp;
}

void TCPU::SetSP(std::uint32_t value)
{
    std::vector<std::uint8_t>& data = Model.SRAM.Data;
    if (View.SPL < 0 || static_cast<std::size_t>(View.SPL) >= data.size())
        return;
    data[static_cast<std::size_t>(View.SPL)] = static_cast<std::uint8_t>(value);
    if (View.SPH >= 0 && static_cast<std::size_t>(View.SPH) < data.size())
        data[static_cast<std::size_t>(View.SPH)] = static_cast<std::uint8_t>(value >> 8);
}

void TCPU::CheckStackPointer(std::uint32_t sp) const
{
    // Strictly between the stack limit and the end of the data space.
    if (sp >= Model.SRAM.Size)
        throw EAVRMessage(UI, Messages[avStackPointer] + std::to_string(sp) + Messages[avOutOfSRAM] +
                                  std::to_string(std::int64_t{Model.SRAM.Size} - 1));
    if (static_cast<std::int64_t>(sp) <= Processor.StackLimit)
        throw EAVRMessage(UI, Messages[avStackPointer] + std::to_string(sp) + Messages[avBelowStackLimit] + std::to_string(Processor.StackLimit));
}

void TCPU::Push(std::uint8_t value)
{
    const std::uint32_t sp = GetSP();
    CheckStackPointer(sp);
    Model.SRAM.Write(static_cast<std::int32_t>(sp), value);
    SetSP(sp - 1);
}

std::uint8_t TCPU::Pop()
{
    SetSP(GetSP() + 1);
    const std::uint32_t sp = GetSP();
    CheckStackPointer(sp);
    return Model.SRAM.Read(static_cast<std::int32_t>(sp));
}

void TCPU::PushPC(std::uint32_t length)
{
    const std::uint32_t old = PC;
    const std::uint32_t address = (PC + length) & PCMask();
    PC = address;
    try {
        if (View.SPL >= 0) {
            // As on the chips: the low byte first, so the high byte lies at
            // the lower address, one above the final stack pointer.
            Push(static_cast<std::uint8_t>(address));
            Push(static_cast<std::uint8_t>(address >> 8));
        } else {
            HardwareStack.Push(address);
        }
    } catch (...) {
        PC = old;
        throw;
    }
}

void TCPU::PopPC()
{
    const std::uint32_t old = PC;
    try {
        if (View.SPL >= 0) {
            const std::uint32_t high = Pop();
            PC = 256 * high + Pop();
        } else {
            PC = HardwareStack.Pop();
        }
        if (PC >= Model.Pgm.Size)
            ReturnOutOfProgram(PC);
    } catch (...) {
        PC = old;
        throw;
    }
}

// ----- The program counter

std::uint32_t TCPU::ProgramEnd(std::size_t words) const
{
    // Highest is -1 without a program: the end is then 0.
    const std::int32_t highest = Model.Pgm.Highest;
    const std::uint64_t end = highest < 0 ? 0u : std::uint64_t{static_cast<std::uint32_t>(highest)} + 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, words));
}

std::uint32_t TCPU::PCMask() const
{
    // Chips of up to 4K words have a program counter of only their program
    // memory's width: a relative jump or call reaches every word from every
    // word, across the end, and avr-gcc links programs for them that rely
    // on it. The larger chips' relative jumps stay within 64K words.
    const std::uint32_t size = Model.Pgm.Size;
    if (size == 0 || size > 4096)
        return 0xFFFF;
    std::uint32_t width = 1;
    while (width < size)
        width <<= 1;
    return width - 1;
}

void TCPU::ReturnOutOfProgram(std::uint32_t address) const
{
    throw EAVRMessage(UI, Messages[avProgramCounter] + Hex(address) + Messages[avOutOfProgram] + Hex(Model.Pgm.Size - 1));
}

void TCPU::PCOutOfProgram(std::int64_t value) const
{
    throw EAVRMessage(UI, Messages[avProgramCounter] + std::to_string(value) + Messages[avOutOfProgram] + std::to_string(Model.Pgm.Highest));
}

void TCPU::NextPC()
{
    const std::uint32_t next = PC + 1;
    if (next >= ProgramEnd(Model.Pgm.Words.size()))
        PCOutOfProgram(next);
    PC = next;
}

void TCPU::SetPC(std::uint32_t word)
{
    if (word >= ProgramEnd(Model.Pgm.Words.size()))
        PCOutOfProgram(word);
    PC = word;
}

std::uint32_t TCPU::DecodeK22(std::int32_t high, std::uint32_t pc) const
{
    // The second word must be part of the program.
    if (pc + 1 >= ProgramEnd(Model.Pgm.Words.size()))
        PCOutOfProgram(std::int64_t{pc} + 1);
    const std::uint32_t k = static_cast<std::uint32_t>(high) * 65536u + Model.Pgm.Words[pc + 1];
    if (std::int64_t{k} > Model.Pgm.Highest)
        throw EAVRMessage(UI, Messages[avProgramAddress] + std::to_string(k) + Messages[avOutOfProgram] + std::to_string(Model.Pgm.Highest));
    return k;
}

std::int64_t TCPU::OnlyWrittenAt() const
{
    const std::vector<std::uint16_t>& words = Model.Pgm.Words;
    if (PC >= words.size())
        return -1;
    const TDecoded e = Decode(words[PC]);
    const TInstructionRow& row = InstructionOf(e.Op);
    if (row.Reach != TDataReach::IO || row.Access != TDataAccess::Write)
        return -1;
    return std::int64_t{Model.IORegisters.IOBase} + e.K;
}

// ----- Errors

void TCPU::UnknownInstruction() const
{
    throw EAVRMessage(UI, Messages.Extra(axUnknownInstruction) + Hex(Opcode, 4) + Messages.Extra(axAtAddress) + Hex(PC));
}

void TCPU::RegistersOutside() const
{
    const std::uint64_t address = std::uint64_t{View.RegisterBase} + 32 > Model.SRAM.Data.size()
                                      ? View.RegisterBase + 31ull
                                      : View.IOBase + 31ull;
    throw EAVRMessage(UI, Messages[avSRAMAddress] + std::to_string(address) + Messages[avOutOfLimit] + std::to_string(Model.SRAM.Size));
}

// ----- Execute

TCPU::TMemories TCPU::Memories() const
{
    TMemories m = View.Memories;
    m.End = ProgramEnd(View.WordsSize);
    m.PCMask = PCMask();
    return m;
}



bool TCPU::RegistersArePlain() const
{
    const TSRAM& sram = Model.SRAM;
    for (std::uint32_t a = View.RegisterBase; a < View.RegisterBase + 32; ++a)
        if (sram.ImplMask[a] != 0xFF || sram.W1CMask[a] != 0 || sram.ReadActions[a] || sram.WriteActions[a] ||
            (a < sram.Synced.size() && sram.Synced[a]))
            return false;
    return true;
}

namespace {

// Instructions after which a run of instructions looks whether a model's
// code has run: those that may reach a hook (their rows reach the data
// space beyond the registers, or call into a model: the watchdog reset, and
// the sleep, which ends the run). AfterAny marks every instruction, for machines whose
// registers have masks or hooks.
constexpr std::array<bool, 256> AfterSome = [] {
    std::array<bool, 256> t{};
    for (std::size_t op = 0; op < InstructionCount; ++op)
        t[op] = InstructionSet[op].Reach != TDataReach::None || InstructionSet[op].Needs == TCoreNeeds::Model;
    return t;
}();
constexpr std::array<bool, 256> AfterAny = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    return t;
}();

} // namespace

TRELMIX_FORCE_INLINE inline bool TCPU::ViewIsCurrent() const
{
    const TPgm& pgm = Model.Pgm;
    const TSRAM& sram = Model.SRAM;
    // The ends compared as addresses: with the starts equal, the same as
    // comparing the sizes.
    auto end = [](const auto& v) TRELMIX_FORCE_INLINE {
        return reinterpret_cast<std::uintptr_t>(v.data() + v.size());
    };
    return pgm.Words.data() == View.WordsFor && end(pgm.Words) == View.WordsEnd && sram.Data.data() == View.DataFor &&
           end(sram.Data) == View.DataEnd;
}

TRELMIX_FORCE_INLINE inline bool TCPU::BoundsAreCurrent() const
{
    const TPgm& pgm = Model.Pgm;
    return ViewIsCurrent() && pgm.Size == View.PgmSize && pgm.Highest == View.Highest;
}

void TCPU::TakeBoundsOfProgram()
{
    View.PgmSize = Model.Pgm.Size;
    View.Highest = Model.Pgm.Highest;
    View.FetchLimit = static_cast<std::uint32_t>(std::min<std::uint64_t>(View.PgmSize, View.WordsSize));
    View.Memories.End = ProgramEnd(View.WordsSize);
    View.Memories.PCMask = PCMask();
}

void TCPU::TakeBounds()
{
    if (!ViewIsCurrent()) {
        Refresh();
        if (!View.RegistersFit)
            RegistersOutside();
    }
    TakeBoundsOfProgram();
}

template <TOp Op>
[[gnu::noinline]] std::int32_t TCPU::PerformChecked(TCPU& cpu, const TDecoded& e)
{
    return cpu.Perform(Op, e, cpu.View.Memories, false, false, cpu.PC);
}

// One function for each instruction, so that a step pays for what its
// instruction needs alone. The instructions that only write registers take
// the plain way when the registers they write have no mask and no hook:
// nothing they do can bind one before their writes.
template <TOp Op>
std::int32_t TCPU::PerformOne(TCPU& cpu, const TDecoded& e)
{
    constexpr int writes = InstructionOf(Op).RegisterWrites;
    if constexpr (writes > 0) {
        const TMemories& m = cpu.View.Memories;
        auto plain = [&m](std::uint32_t a) TRELMIX_FORCE_INLINE {
            return m.Implemented[a] == 0xFF && m.OneToClear[a] == 0 && !m.WriteHooks[a] && !m.Synced[a];
        };
        const std::uint32_t a = m.RegisterBase + e.D;
        if (plain(a) && (writes == 1 || plain(a + 1))) [[likely]]
            return cpu.Perform(Op, e, m, true, false, cpu.PC);
        return PerformChecked<Op>(cpu, e);
    } else {
        return cpu.Perform(Op, e, cpu.View.Memories, false, false, cpu.PC);
    }
}

constinit const std::array<TCPU::TPerformOne, TCPU::OpCount> TCPU::StepHandlers =
    []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<TPerformOne, sizeof...(I)>{&PerformOne<static_cast<TOp>(I)>...};
    }(std::make_index_sequence<OpCount>());

void TCPU::PCBeyondProgram() const
{
    throw EAVRMessage(UI, Messages[avProgramCounter]);
}

// What every fetch of a step or of a run of instructions does first: no
// call, return or held interrupts yet, no last access, the word at pc.
TRELMIX_FORCE_INLINE inline std::uint16_t TCPU::BeginFetch(std::uint32_t pc)
{
    CallDone = false;
    ReturnDone = false;
    InterruptsHeld = false;
    Model.SRAM.LastAccess = -1;
    const std::uint16_t word = View.WordsFor[pc];
    Opcode = word;
    return word;
}

// The fetch at PC once the view and the bounds hold (entry 101 beyond
// program memory; one cycle while the core sleeps) and the instruction.
// Its rare ways are calls at its end, so that the usual way saves nothing.
TRELMIX_FORCE_INLINE inline std::int32_t TCPU::FetchAndPerform()
{
    const std::uint32_t pc = PC;
    if (pc >= View.FetchLimit) [[unlikely]]
        PCBeyondProgram();
    if (Sleeping) [[unlikely]]
        return 1;
    const std::uint16_t word = BeginFetch(pc);
    TDecoded& e = Cache[pc];
    if (e.Word != word) [[unlikely]]
        return PerformDecoded(e, word);
    return StepHandlers[static_cast<std::size_t>(e.Op)](*this, e);
}

std::int32_t TCPU::PerformDecoded(TDecoded& e, std::uint16_t word)
{
    e = Decode(word);
    return StepHandlers[static_cast<std::size_t>(e.Op)](*this, e);
}

std::int32_t TCPU::InstructionAfterBounds()
{
    TakeBounds();
    return FetchAndPerform();
}

std::int32_t TCPU::Instruction()
{
    if (!BoundsAreCurrent()) [[unlikely]]
        return InstructionAfterBounds();
    return FetchAndPerform();
}

void TCPU::RunInstructions(std::int64_t cycleLimit)
{
    constexpr TOp sleep = TOp::SLEEP; // ends the run
    const TSRAM& sram = Model.SRAM;
    TMemories m = Memories();
    std::uint32_t limit = 0;
    std::uint32_t generation = 0;
    const bool* lookAgain = nullptr;
    // What only a model can change, taken again whenever a model may have
    // changed it: a hook has run, or one was bound or dropped.
    auto look = [&] {
        generation = sram.Generation;
        m = Memories();
        m.PlainRegisters = RegistersArePlain();
        limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(Model.Pgm.Size, View.WordsSize));
        lookAgain = (m.PlainRegisters ? AfterSome : AfterAny).data();
    };
    for (;;) {
        // Steps the general way while one needs it: the cycles an interrupt
        // entry left, a sleeping core, a machine sized anew.
        while (CyclesLeft > 0 || Sleeping || !ViewIsCurrent()) {
            const bool asleep = Sleeping;
            const bool fetches = CyclesLeft == 0 && !asleep;
            RunInstruction();
            if (asleep) {
                // Nothing wakes the core within a run: one cycle a step up to
                // the limit.
                CycleCounter = std::max(CycleCounter, cycleLimit);
                return;
            }
            if ((fetches && InstructionOf(sleep).Matches(Opcode)) || CycleCounter >= cycleLimit)
                return;
        }
        look();
        do {
            // A fetch's work, with what only a model could change taken once.
            ++CycleCounter;
            const std::uint32_t pc = PC;
            if (pc >= limit) [[unlikely]]
                throw EAVRMessage(UI, Messages[avProgramCounter]);
            const std::uint16_t word = BeginFetch(pc);
            TDecoded& e = Cache[pc];
            if (e.Word != word) [[unlikely]]
                e = Decode(word);
            // One case a row, so that each instruction's facts are constants.
            std::int32_t cycles = 0;
            switch (e.Op) {
#define TRELMIX_RUN_CASE(op, ...)                                                                                      \
    case TOp::op: cycles = Perform(TOp::op, e, m, m.PlainRegisters, false, PC); break;
                TRELMIX_INSTRUCTIONS(TRELMIX_RUN_CASE)
#undef TRELMIX_RUN_CASE
            default: __builtin_unreachable(); // Decode makes no other value
            }
            CycleCounter += cycles - 1;
            if (lookAgain[static_cast<std::size_t>(e.Op)]) [[unlikely]] {
                if (e.Op == sleep)
                    return;
                if (sram.Generation != generation) {
                    if (CyclesLeft > 0 || Sleeping || !ViewIsCurrent())
                        break;
                    look();
                }
            }
        } while (CycleCounter < cycleLimit);
        if (CycleCounter >= cycleLimit)
            return;
    }
}

bool TCPU::CanFetch() const { return BoundsAreCurrent() && PC < View.FetchLimit; }

namespace {

// The data-space address of the byte the row's reach gives, for a pointer
// reach, the I/O reach and the direct reach (the pointer before a
// post-increment, after a pre-decrement); NoAddress, past every data space,
// when the next word lies outside the image.
constexpr std::uint32_t NoAddress = 0xFFFFFFFF;
TRELMIX_FORCE_INLINE inline std::uint32_t ReachedAt(const TInstructionRow& row, const TDecoded& e,
    const std::uint8_t* regs, std::uint32_t ioBase, const std::uint16_t* words, std::size_t wordCount,
    std::uint32_t pc)
{
    if (row.Pointer != 0) {
        std::uint32_t a = regs[row.Pointer] | regs[row.Pointer + 1] << 8;
        if (row.Step < 0)
            a = (a - 1) & 0xFFFF;
        if (row.Displaced)
            a += static_cast<std::uint32_t>(e.K);
        return a;
    }
    if (row.Reach == TDataReach::IO)
        return ioBase + static_cast<std::uint32_t>(e.K);
    if (row.Reach == TDataReach::Direct)
        return pc + 1 < wordCount ? words[pc + 1] : NoAddress;
    return NoAddress;
}

// The most cycles an instruction of each kind takes, by TOp.
constexpr std::array<std::uint8_t, 256> LongestCycles = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t op = 0; op < InstructionCount; ++op)
        t[op] = InstructionSet[op].Longest();
    return t;
}();

// Every instruction's longest is known ahead.
static_assert([] {
    std::int64_t longest = 0;
    for (const TInstructionRow& row : InstructionSet)
        longest = std::max<std::int64_t>(longest, row.Longest());
    return longest;
}() == TCPU::LongestInstructionCycles);

} // namespace

TCPU::TPlainEnd TCPU::RunPlain(const TPlainRun& run, std::int64_t& steps)
{
    if (CyclesLeft != 0 || Sleeping || !BoundsAreCurrent())
        return TPlainEnd::NotPlain;
    const TMemories m = Memories();
    const std::uint32_t limit = View.FetchLimit;
    const std::uint16_t* const words = View.WordsFor;
    const std::size_t wordCount = View.WordsSize;
    TDecoded* const cache = Cache.data();
    const std::uint8_t* const watched = run.Watched;
    const std::uint8_t* const regs = m.Registers;
    const std::uint8_t* const data = m.Data;
    const std::uint32_t size = static_cast<std::uint32_t>(View.DataSize);
    // The run's parameters and its count of steps in locals, which the data
    // space's stores cannot reach.
    const std::int64_t startBefore = run.StartBefore;
    const std::int64_t endBy = run.EndBy;
    const std::int64_t maxSteps = run.MaxSteps;
    const std::uint64_t* const stopBits = run.StopBits;
    const std::size_t stopWords = run.StopWords;
    std::int64_t count = steps;
    // The cycle counter as well: no instruction of a plain run reaches a
    // hook, so nothing but the run reads or changes it.
    std::int64_t cycleCounter = CycleCounter;
    // A byte the instruction reaches: inside the data space and not watched.
    auto free = [&](std::uint32_t a) TRELMIX_FORCE_INLINE { return a < size && !watched[a]; };
    auto stackPointer = [&]() TRELMIX_FORCE_INLINE -> std::uint32_t {
        const std::uint32_t low = data[m.SPL];
        return m.SPH >= 0 ? low | data[m.SPH] << 8 : low;
    };
    // The bytes an instruction of the row reaches are all free (the row is
    // known at compile time in every case of the dispatch below).
    auto plain = [&](const TInstructionRow& row, const TDecoded& e, std::uint32_t pc) TRELMIX_FORCE_INLINE -> bool {
        if (row.Needs != TCoreNeeds::Plain)
            return false;
        switch (row.Reach) {
        case TDataReach::None: return true;
        case TDataReach::Push: return m.SPL < 0 || free(stackPointer());
        case TDataReach::Pop: return m.SPL < 0 || free(stackPointer() + 1);
        case TDataReach::PushPC:
            if (m.SPL >= 0) {
                const std::uint32_t sp = stackPointer();
                return sp >= 1 && free(sp) && free(sp - 1);
            }
            return true;
        case TDataReach::PopPC:
            if (m.SPL >= 0) {
                const std::uint32_t sp = stackPointer();
                return free(sp + 1) && free(sp + 2);
            }
            return true;
        default: return free(ReachedAt(row, e, regs, m.IOBase, words, wordCount, pc));
        }
    };
    std::int32_t& lastAccess = m.SRAM->LastAccess;
    // The program counter, kept here as well and stored, with the cycle
    // counter and the steps, wherever the run ends: at a return below, and
    // when an instruction fails (its message then finds the state it
    // always found).
    std::uint32_t pc = PC;
    auto leave = [&](TPlainEnd end) TRELMIX_FORCE_INLINE {
        PC = pc;
        CycleCounter = cycleCounter;
        steps = count;
        return end;
    };
    // Below this cycle an instruction that starts there reaches neither
    // the run's cycle limit nor the next event, and the run has steps left
    // (a step takes at least one cycle).
    std::int64_t farBefore = std::min(startBefore, endBy - (LongestInstructionCycles - 1));
    if (const std::int64_t left = std::max<std::int64_t>(maxSteps - count, 0); left < farBefore - cycleCounter)
        farBefore = cycleCounter + left;
    try {
        for (;;) {
            const bool near = cycleCounter >= farBefore;
            if (near) [[unlikely]] {
                if (count >= maxSteps)
                    return leave(TPlainEnd::Steps);
                if (cycleCounter >= startBefore)
                    return leave(TPlainEnd::Cycles);
            }
            if (pc >= limit) [[unlikely]]
                return leave(TPlainEnd::NotPlain);
            const std::uint16_t word = words[pc];
            TDecoded& e = cache[pc];
            if (e.Word != word) [[unlikely]]
                e = Decode(word);
            // One dispatch on the instruction for its reach and its execution
            // (RunInstructions' fetch and execution).
            std::int32_t cycles = 0;
            switch (e.Op) {
#define TRELMIX_PLAIN_CASE(op, ...)                                                                                    \
    case TOp::op: {                                                                                                    \
        if (!plain(InstructionOf(TOp::op), e, pc))                                                                     \
            return leave(TPlainEnd::NotPlain);                                                                         \
        if (near && cycleCounter + LongestCycles[static_cast<std::size_t>(TOp::op)] > endBy)                           \
            return leave(TPlainEnd::Event);                                                                            \
        CallDone = false;                                                                                              \
        ReturnDone = false;                                                                                            \
        InterruptsHeld = false;                                                                                        \
        lastAccess = -1;                                                                                               \
        Opcode = word;                                                                                                 \
        cycles = Perform(TOp::op, e, m, true, true, pc);                                                               \
        break;                                                                                                         \
    }
                TRELMIX_INSTRUCTIONS(TRELMIX_PLAIN_CASE)
#undef TRELMIX_PLAIN_CASE
            default: __builtin_unreachable(); // Decode makes no other value
            }
            cycleCounter += cycles;
            ++count;
            if (pc / 64 < stopWords && ((stopBits[pc / 64] >> (pc % 64)) & 1u))
                return leave(TPlainEnd::StopPoint);
        }
    } catch (...) {
        // The failing instruction's fetch cycle has passed.
        ++cycleCounter;
        leave(TPlainEnd::NotPlain);
        throw;
    }
}

TRELMIX_FORCE_INLINE inline std::int32_t TCPU::Perform(TOp op, const TDecoded& e, const TMemories& m,
    bool plainRegisters, bool plainMemory, std::uint32_t& pc)
{
    TSRAM& sram = *m.SRAM;
    const TPgm& pgm = Model.Pgm;
    std::uint8_t* const data = m.Data;
    const std::uint32_t rb = m.RegisterBase;
    std::uint8_t* const regs = m.Registers;
    std::uint8_t& sreg = *m.SREG;
    const unsigned d = e.D;
    const unsigned r = e.R;
    const int k = e.K;

    // The data space's write and read (masks, hooks, last access) at an
    // address inside the data space.
    auto write = [&](std::uint32_t a, std::uint8_t v) TRELMIX_FORCE_INLINE {
        if (!plainMemory && (m.Synced[a] & TSRAM::SyncWrites)) [[unlikely]] {
            // The data space's own write, which brings the models up to it.
            sram.Write(static_cast<std::int32_t>(a), v);
            return;
        }
        sram.LastAccess = static_cast<std::int32_t>(a);
        if (const std::uint8_t mask = m.OneToClear[a]) [[unlikely]]
            v = static_cast<std::uint8_t>((v & ~mask) | (~v & data[a] & mask));
        data[a] = static_cast<std::uint8_t>(v & m.Implemented[a]);
        if (plainMemory)
            return;
        if (const TWriteAction& hook = m.WriteHooks[a]) [[unlikely]] {
            ++sram.Generation;
            hook(v);
        }
    };
    auto read = [&](std::uint32_t a) TRELMIX_FORCE_INLINE -> std::uint8_t {
        if (plainMemory)
            return data[a];
        if (m.Synced[a] & TSRAM::SyncReads) [[unlikely]]
            return sram.Read(static_cast<std::int32_t>(a));
        if (const TReadAction& hook = m.ReadHooks[a]) [[unlikely]] {
            ++sram.Generation;
            return hook();
        }
        return data[a];
    };
    // The same at any address the instruction gives: in a plain run the
    // byte is inside the data space and has no hook; elsewhere the data
    // space's own checks of the address apply.
    auto dataRead = [&](std::uint32_t a) TRELMIX_FORCE_INLINE -> std::uint8_t {
        return plainMemory ? data[a] : sram.Read(static_cast<std::int32_t>(a));
    };
    auto dataWrite = [&](std::uint32_t a, std::uint8_t v) TRELMIX_FORCE_INLINE {
        // An OUT or a store that sets I in SREG holds interrupts for one
        // more instruction, as SEI does: the core is the same whichever
        // instruction writes the bit.
        if (static_cast<std::int32_t>(a) == View.SREG && (v & fI) && !(sreg & fI)) [[unlikely]]
            InterruptsHeld = true;
        if (plainMemory)
            write(a, v);
        else
            sram.Write(static_cast<std::int32_t>(a), v);
    };
    // The same for a register.
    auto setReg = [&](unsigned reg, unsigned value) TRELMIX_FORCE_INLINE {
        const std::uint32_t a = rb + reg;
        const auto v = static_cast<std::uint8_t>(value);
        if (plainRegisters) [[likely]] {
            sram.LastAccess = static_cast<std::int32_t>(a);
            data[a] = v;
            return;
        }
        write(a, v);
    };
    // The data-space stack as Push, Pop, PushPC and PopPC keep it, where
    // the chip has a stack pointer and the stack's bytes lie strictly
    // between the stack limit and the end of the data space; the general
    // ways (and their messages) otherwise.
    auto stackPointer = [&]() TRELMIX_FORCE_INLINE -> std::uint32_t {
        const std::uint32_t low = data[m.SPL];
        return m.SPH >= 0 ? low | data[m.SPH] << 8 : low;
    };
    auto setStackPointer = [&](std::uint32_t sp) TRELMIX_FORCE_INLINE {
        data[m.SPL] = static_cast<std::uint8_t>(sp);
        if (m.SPH >= 0)
            data[m.SPH] = static_cast<std::uint8_t>(sp >> 8);
    };
    auto onStack = [&](std::uint32_t sp) TRELMIX_FORCE_INLINE {
        return sp < sram.Size && static_cast<std::int64_t>(sp) > Processor.StackLimit;
    };
    auto push = [&](std::uint8_t value) TRELMIX_FORCE_INLINE {
        if (m.SPL >= 0) [[likely]] {
            const std::uint32_t sp = stackPointer();
            if (onStack(sp)) [[likely]] {
                write(sp, value);
                setStackPointer(sp - 1);
                return;
            }
        }
        Push(value);
    };
    auto pop = [&]() TRELMIX_FORCE_INLINE -> std::uint8_t {
        if (m.SPL >= 0) [[likely]] {
            const std::uint32_t sp = (stackPointer() + 1) & m.SPMask;
            if (onStack(sp)) [[likely]] {
                setStackPointer(sp);
                return read(sp);
            }
        }
        return Pop();
    };
    // Without hooks on the two bytes, so that nothing can fail between the
    // checks and the writes.
    auto pushPC = [&](std::uint32_t length) TRELMIX_FORCE_INLINE {
        if (m.SPL >= 0) [[likely]] {
            const std::uint32_t sp = stackPointer(), next = (sp - 1) & m.SPMask;
            if (onStack(sp) && onStack(next) && !m.WriteHooks[sp] && !m.WriteHooks[next] && !m.Synced[sp] &&
                !m.Synced[next]) [[likely]] {
                const std::uint32_t address = (pc + length) & m.PCMask;
                write(sp, static_cast<std::uint8_t>(address));
                write(next, static_cast<std::uint8_t>(address >> 8));
                setStackPointer(next - 1);
                pc = address;
                return;
            }
        }
        PC = pc;
        PushPC(length);
        pc = PC;
    };
    auto popPC = [&]() TRELMIX_FORCE_INLINE {
        if (m.SPL >= 0) [[likely]] {
            const std::uint32_t high = (stackPointer() + 1) & m.SPMask, low = (high + 1) & m.SPMask;
            if (onStack(high) && onStack(low) && !m.ReadHooks[high] && !m.ReadHooks[low] && !m.Synced[high] &&
                !m.Synced[low]) [[likely]] {
                setStackPointer(high);
                std::uint32_t address = data[high] << 8;
                setStackPointer(low);
                address |= data[low];
                if (address >= pgm.Size) [[unlikely]]
                    ReturnOutOfProgram(address);
                pc = address;
                return;
            }
        }
        PC = pc;
        PopPC();
        pc = PC;
    };
    // SetPC, with the bounds of the machine.
    auto jump = [&](std::uint32_t target) TRELMIX_FORCE_INLINE {
        if (target >= m.End) [[unlikely]]
            PCOutOfProgram(target);
        pc = target;
    };
    auto pointer = [&](unsigned low) TRELMIX_FORCE_INLINE -> unsigned { return regs[low] | (regs[low + 1] << 8); };
    auto setPointer = [&](unsigned low, unsigned value) TRELMIX_FORCE_INLINE {
        regs[low] = static_cast<std::uint8_t>(value);
        regs[low + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    auto load = [&](unsigned address) TRELMIX_FORCE_INLINE {
        setReg(d, dataRead(address));
    };
    auto store = [&](unsigned address) TRELMIX_FORCE_INLINE { dataWrite(address, regs[d]); };
    // Through X, Y or Z as the instruction's reach says: the pointer moved
    // after the access, or before it, is stored directly.
    auto indirect = [&](auto access) TRELMIX_FORCE_INLINE {
        const TInstructionRow& row = InstructionOf(op);
        const std::uint32_t address = ReachedAt(row, e, regs, 0, nullptr, 0, pc);
        if (row.Step < 0)
            setPointer(row.Pointer, address);
        access(address);
        if (row.Step > 0)
            setPointer(row.Pointer, address + 1);
    };
    // The register as stored, for the flags of the one-operand group.
    auto stored = [&](unsigned reg) TRELMIX_FORCE_INLINE -> unsigned { return regs[reg]; };
    // NextPC.
    auto advance = [&]() TRELMIX_FORCE_INLINE {
        const std::uint32_t next = pc + 1;
        if (next >= m.End) [[unlikely]]
            PCOutOfProgram(next);
        pc = next;
    };

    // The program memory's byte at the byte address z, and DecodeK22
    // where it does not fail (its message where it does).
    auto programByte = [&](std::uint32_t z) TRELMIX_FORCE_INLINE {
        const std::uint32_t word = z / 2;
        if (word >= m.End) [[unlikely]]
            PCOutOfProgram(word);
        return static_cast<std::uint8_t>(pgm.Words[word] >> (8 * (z & 1)));
    };
    auto k22 = [&]() TRELMIX_FORCE_INLINE {
        if (pc + 1 >= m.End) [[unlikely]]
            return DecodeK22(k, pc);
        const std::uint32_t target = static_cast<std::uint32_t>(k) * 65536u + pgm.Words[pc + 1];
        if (std::int64_t{target} > pgm.Highest) [[unlikely]]
            return DecodeK22(k, pc);
        return target;
    };
    // Past the instruction at pc (Skip's): the extra cycles it took.
    auto skip = [&]() TRELMIX_FORCE_INLINE -> std::int32_t {
        const std::uint16_t skipped = pgm.Words[pc];
        advance();
        if (IsTwoWordInstruction(skipped)) {
            advance();
            return 2;
        }
        return 1;
    };

    std::int32_t cycles = InstructionOf(op).Cycles;
    switch (op) {
    // ----- Two registers
    case TOp::ADD: {
        const unsigned a = regs[d], b = regs[r], sum = a + b;
        setReg(d, sum);
        sreg = AddFlags(sreg, a, b, sum);
        advance();
        break;
    }
    case TOp::ADC: {
        const unsigned a = regs[d], b = regs[r], sum = a + b + (sreg & fC);
        setReg(d, sum);
        sreg = AddFlags(sreg, a, b, sum);
        advance();
        break;
    }
    case TOp::SUB: {
        const unsigned a = regs[d], b = regs[r], difference = a - b;
        setReg(d, difference);
        sreg = SubFlags(sreg, a, b, difference, false);
        advance();
        break;
    }
    case TOp::SBC: {
        const unsigned a = regs[d], b = regs[r], difference = a - b - (sreg & fC);
        setReg(d, difference);
        sreg = SubFlags(sreg, a, b, difference, true);
        advance();
        break;
    }
    case TOp::CP: {
        const unsigned a = regs[d], b = regs[r];
        sreg = SubFlags(sreg, a, b, a - b, false);
        advance();
        break;
    }
    case TOp::CPC: {
        const unsigned a = regs[d], b = regs[r];
        sreg = SubFlags(sreg, a, b, a - b - (sreg & fC), true);
        advance();
        break;
    }
    case TOp::AND: {
        const unsigned res = regs[d] & regs[r];
        setReg(d, res);
        sreg = LogicFlags(sreg, res);
        advance();
        break;
    }
    case TOp::OR: {
        const unsigned res = regs[d] | regs[r];
        setReg(d, res);
        sreg = LogicFlags(sreg, res);
        advance();
        break;
    }
    case TOp::EOR: {
        const unsigned res = regs[d] ^ regs[r];
        setReg(d, res);
        sreg = LogicFlags(sreg, res);
        advance();
        break;
    }
    case TOp::MOV:
        setReg(d, dataRead(rb + r));
        advance();
        break;
    case TOp::MUL:
    case TOp::MULS:
    case TOp::MULSU:
    case TOp::FMUL:
    case TOp::FMULS:
    case TOp::FMULSU: {
        const int a = (op == TOp::MUL || op == TOp::FMUL) ? regs[d] : static_cast<std::int8_t>(regs[d]);
        const int b = (op == TOp::MULS || op == TOp::FMULS) ? static_cast<std::int8_t>(regs[r]) : regs[r];
        const unsigned product = static_cast<unsigned>(a * b) & 0xFFFF;
        const bool fractional = op == TOp::FMUL || op == TOp::FMULS || op == TOp::FMULSU;
        const unsigned result = fractional ? (product << 1) & 0xFFFF : product;
        regs[0] = static_cast<std::uint8_t>(result);
        regs[1] = static_cast<std::uint8_t>(result >> 8);
        sreg = MulFlags(sreg, product >> 15, result);
        advance();
        break;
    }
    case TOp::CPSE:
        advance();
        if (regs[d] == regs[r])
            cycles += skip();
        break;
    case TOp::MOVW:
        regs[d] = regs[r];
        regs[d + 1] = regs[r + 1];
        advance();
        break;

    // ----- Branches
    case TOp::BRBS:
    case TOp::BRBC: {
        advance();
        const bool set = (sreg >> r) & 1;
        if (set == (op == TOp::BRBS)) {
            jump((pc + static_cast<std::uint32_t>(k)) & m.PCMask);
            ++cycles;
        }
        break;
    }

    // ----- Register pairs with a constant
    case TOp::ADIW:
    case TOp::SBIW: {
        const unsigned high = regs[d + 1];
        const unsigned value = pointer(d);
        const bool add = op == TOp::ADIW;
        const unsigned res = (add ? value + static_cast<unsigned>(k) : value - static_cast<unsigned>(k)) & 0xFFFF;
        setReg(d, res & 0xFF);
        setReg(d + 1, res >> 8);
        const unsigned h7 = (high >> 7) & 1, r15 = (res >> 15) & 1;
        const unsigned v = add ? (!h7 && r15) : (h7 && !r15);
        const unsigned c = add ? (!r15 && h7) : (r15 && !h7);
        sreg = NZS(static_cast<std::uint8_t>((sreg & (fT | fI | fH)) | (c ? fC : 0)), r15, v, res == 0);
        advance();
        break;
    }

    // ----- I/O bits
    case TOp::CBI:
    case TOp::SBI: {
        const std::uint32_t address = m.IOBase + static_cast<std::uint32_t>(k);
        const unsigned mask = 1u << r;
        // The register as it stands at the access: the models that keep it
        // come up to it before its bits are read.
        if (m.Synced[address] & TSRAM::SyncReads) [[unlikely]]
            sram.Sync.Before(sram.Sync.Self, address, false);
        const unsigned value = op == TOp::SBI ? (data[address] | mask) : (data[address] & ~mask);
        sram.Write(static_cast<std::int32_t>(address), static_cast<std::uint8_t>(value));
        advance();
        break;
    }
    case TOp::SBIC:
    case TOp::SBIS: {
        const unsigned value = sram.Read(static_cast<std::int32_t>(m.IOBase + static_cast<std::uint32_t>(k)));
        advance();
        if (((value >> r) & 1) == (op == TOp::SBIS ? 1u : 0u))
            cycles += skip();
        break;
    }

    // ----- A register with a constant
    case TOp::CPI: {
        const unsigned a = regs[d], b = static_cast<unsigned>(k);
        sreg = SubFlags(sreg, a, b, a - b, false);
        advance();
        break;
    }
    case TOp::SBCI: {
        const unsigned a = regs[d], b = static_cast<unsigned>(k), difference = a - b - (sreg & fC);
        setReg(d, difference);
        sreg = SubFlags(sreg, a, b, difference, true);
        advance();
        break;
    }
    case TOp::SUBI: {
        const unsigned a = regs[d], b = static_cast<unsigned>(k), difference = a - b;
        setReg(d, difference);
        sreg = SubFlags(sreg, a, b, difference, false);
        advance();
        break;
    }
    case TOp::ORI: {
        const unsigned res = regs[d] | static_cast<unsigned>(k);
        setReg(d, res);
        sreg = LogicFlags(sreg, res);
        advance();
        break;
    }
    case TOp::ANDI: {
        const unsigned res = regs[d] & static_cast<unsigned>(k);
        setReg(d, res);
        sreg = LogicFlags(sreg, res);
        advance();
        break;
    }
    case TOp::LDI:
        setReg(d, static_cast<unsigned>(k));
        advance();
        break;
    case TOp::RJMP:
        pc = (pc + 1 + static_cast<std::uint32_t>(k)) & m.PCMask;
        break;
    case TOp::RCALL:
        pushPC(1);
        pc = (pc + static_cast<std::uint32_t>(k)) & m.PCMask;
        CallDone = true;
        break;

    // ----- Loads and stores
    case TOp::LD_X:
    case TOp::LD_XInc:
    case TOp::LD_XDec:
    case TOp::LD_Y:
    case TOp::LD_YInc:
    case TOp::LD_YDec:
    case TOp::LDD_Y:
    case TOp::LD_Z:
    case TOp::LD_ZInc:
    case TOp::LD_ZDec:
    case TOp::LDD_Z:
        indirect(load);
        advance();
        break;
    case TOp::ST_X:
    case TOp::ST_XInc:
    case TOp::ST_XDec:
    case TOp::ST_Y:
    case TOp::ST_YInc:
    case TOp::ST_YDec:
    case TOp::STD_Y:
    case TOp::ST_Z:
    case TOp::ST_ZInc:
    case TOp::ST_ZDec:
    case TOp::STD_Z:
        indirect(store);
        advance();
        break;
    case TOp::LDS:
        advance();
        load(pgm.Words[pc]);
        advance();
        break;
    case TOp::STS:
        advance();
        store(pgm.Words[pc]);
        advance();
        break;
    case TOp::PUSH:
        push(regs[d]);
        advance();
        break;
    case TOp::POP:
        setReg(d, pop());
        advance();
        break;
    case TOp::LPM_Z:
    case TOp::LPM_ZInc:
    case TOp::LPM:
    case TOp::ELPM: {
        const unsigned z = pointer(30);
        // The extended load takes the byte address's bits 16 to 23 from
        // RAMPZ, where the chip has it.
        const std::uint32_t high = op == TOp::ELPM && View.RAMPZ >= 0 ? data[View.RAMPZ] : 0u;
        setReg(d, programByte(high << 16 | z));
        if (op == TOp::LPM_ZInc)
            setPointer(30, z + 1);
        advance();
        break;
    }

    // ----- One register
    case TOp::COM: {
        setReg(d, 0xFF - regs[d]);
        const unsigned res = stored(d);
        sreg = static_cast<std::uint8_t>((sreg & (fT | fI | fH)) | fC | ResultFlags[res]);
        advance();
        break;
    }
    case TOp::NEG: {
        const unsigned a = regs[d], res = (0u - a) & 0xFF;
        const unsigned h = ((res >> 3) | (a >> 3)) & 1;
        sreg = static_cast<std::uint8_t>((sreg & (fT | fI)) | (h ? fH : 0) | (res != 0 ? fC : 0) | NVZS(res, res == 0x80));
        setReg(d, res);
        advance();
        break;
    }
    case TOp::SWAP: {
        const unsigned a = regs[d];
        setReg(d, ((a << 4) | (a >> 4)) & 0xFF);
        advance();
        break;
    }
    case TOp::INC:
    case TOp::DEC: {
        const unsigned a = op == TOp::INC ? dataRead(rb + d) : regs[d];
        const unsigned res = (op == TOp::INC ? a + 1 : a - 1) & 0xFF;
        setReg(d, res);
        const unsigned s = stored(d);
        sreg = static_cast<std::uint8_t>((sreg & (fT | fI | fH | fC)) | NVZS(s, res == (op == TOp::INC ? 0x80u : 0x7Fu)));
        advance();
        break;
    }
    case TOp::ASR:
    case TOp::LSR:
    case TOp::ROR: {
        const unsigned a = regs[d];
        const unsigned top = op == TOp::ASR ? (a & 0x80) : op == TOp::ROR ? ((sreg & fC) << 7) : 0;
        setReg(d, (a >> 1) | top);
        const unsigned s = stored(d), n = (s >> 7) & 1, c = a & 1;
        sreg = static_cast<std::uint8_t>((sreg & (fT | fI | fH)) | c | NVZS(s, (n ^ c) != 0));
        advance();
        break;
    }

    // ----- I/O registers
    case TOp::IN:
        setReg(d, dataRead(m.IOBase + static_cast<std::uint32_t>(k)));
        advance();
        break;
    case TOp::OUT:
        dataWrite(m.IOBase + static_cast<std::uint32_t>(k), regs[d]);
        advance();
        break;

    // ----- SREG and register bits
    case TOp::BSET:
        sreg = static_cast<std::uint8_t>(sreg | (1u << r));
        if (r == 7)
            InterruptsHeld = true;
        advance();
        break;
    case TOp::BCLR:
        sreg = static_cast<std::uint8_t>(sreg & ~(1u << r));
        advance();
        break;
    case TOp::BLD:
        regs[d] = static_cast<std::uint8_t>((sreg & fT) ? (regs[d] | (1u << r)) : (regs[d] & ~(1u << r)));
        advance();
        break;
    case TOp::BST:
        sreg = static_cast<std::uint8_t>(((regs[d] >> r) & 1) ? (sreg | fT) : (sreg & ~fT));
        advance();
        break;
    case TOp::SBRC:
    case TOp::SBRS:
        advance();
        if (((regs[d] >> r) & 1) == (op == TOp::SBRS ? 1u : 0u))
            cycles += skip();
        break;

    // ----- Absolute jumps and calls
    case TOp::JMP:
        jump(k22());
        break;
    case TOp::CALL: {
        const std::uint32_t target = k22();
        pushPC(2);
        jump(target);
        CallDone = true;
        break;
    }

    // ----- Whole words
    case TOp::NOP:
    case TOp::SPM:
        advance();
        break;
    case TOp::IJMP:
        jump(pointer(30));
        break;
    case TOp::ICALL:
        pushPC(1);
        jump(pointer(30));
        CallDone = true;
        break;
    case TOp::RET:
        popPC();
        ReturnDone = true;
        break;
    case TOp::RETI:
        popPC();
        sreg = static_cast<std::uint8_t>(sreg | fI);
        ReturnDone = true;
        InterruptsHeld = true;
        break;
    case TOp::SLEEP:
        if (Model.GetIOBit(Processor.SEBit)) {
            Sleeping = true;
            if (SleepEntered) {
                ++sram.Generation; // the model may change what a run took
                SleepEntered();
            }
        } else {
            advance();
        }
        break;
    case TOp::WDR:
        if (WatchdogReset) {
            ++sram.Generation; // the model may change what a run took
            WatchdogReset();
        }
        advance();
        break;

    case TOp::Unknown:
        UnknownInstruction();
    default:
        __builtin_unreachable(); // Decode makes no other value
    }
    return cycles;
}

std::int64_t TCPU::OnlyReadAt() const
{
    if (CyclesLeft != 0 || Sleeping || !CanFetch() || !View.Registers)
        return -1;
    const std::uint16_t word = View.WordsFor[PC];
    const TDecoded e = Cache[PC].Word == word ? Cache[PC] : Decode(word);
    const TInstructionRow& row = InstructionOf(e.Op);
    if (!row.OnlyReadsOneByte())
        return -1;
    const std::uint32_t a = ReachedAt(row, e, View.Registers, View.IOBase, View.WordsFor, View.WordsSize, PC);
    return a < View.DataSize ? std::int64_t{a} : -1;
}
