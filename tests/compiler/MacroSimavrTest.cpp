// The macro layer's code run on a real core: every macro kind and condition
// compiled through the ATmega163's and the AT90S8515's templates runs on
// simavr's ATmega16 (the same core, SRAM from 60h, the same EEPROM and
// timer registers), over boundary values; the registers, memory, EEPROM
// and branch it leaves must equal what the test computes from the operands
// with plain integer arithmetic.

#include "support/CompilerRig.h"

#include "support/Simavr.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The cases repeat these places as numbers. Sum takes 100h and 101h, so Long starts at 102h; EVar
// takes EEPROM bytes 16 and 17, so Small is at 18. A change of order or type here must be carried
// into Cases().
const char* const Declarations = R"(Working Registers:
2 Lo Int16
4 Big Int32
18 Pair Int16
20 Cnt Int16
SRAM:
#h100 Sum Int16
Long Int32
EEPROM:
16 EVar Int16
Small)";

// Lies clear of Sum and Long, which end at 105h, and inside the SRAM that is compared after the
// run.
constexpr std::int32_t Buffer = 0x180; // where the pointers point
constexpr std::int32_t SRAMFirst = 0x60;
constexpr std::int32_t SRAMEnd = 0x260; // the AT90S8515's
// The first 64 bytes hold EVar and Small with bytes on both sides of them, so a write to a
// neighbouring address is seen.
constexpr std::int32_t EEPROMCompared = 64;

// An operand's place: a data-space address (registers, I/O registers and
// SRAM alike), an EEPROM address, or a constant written into the statement.
struct TLoc {
    // None, with Size 0, marks the missing second operand of a one-operand statement.
    enum TSpace { None, Data, Eeprom, Constant } Space = None;
    std::int32_t Address = 0;
    std::int32_t Size = 0;
};

// The AVR maps its registers to data addresses 0 to 1Fh, so a register number serves as an address
// unchanged.
TLoc Reg(std::int32_t r, std::int32_t size = 1) { return {TLoc::Data, r, size}; }
TLoc Mem(std::int32_t a, std::int32_t size = 1) { return {TLoc::Data, a, size}; }
// I/O registers start at data address 20h: port 18h becomes 38h, and 2Ah becomes 4Ah.
TLoc Io(std::int32_t p, std::int32_t size = 1) { return {TLoc::Data, 0x20 + p, size}; }
TLoc EE(std::int32_t a, std::int32_t size = 1) { return {TLoc::Eeprom, a, size}; }
// A constant has no address. Only its size counts, to cut the value to width before it is written
// into the statement.
TLoc Const(std::int32_t size) { return {TLoc::Constant, 0, size}; }

// The order matters: IsCondition takes everything from Eq on as a condition, so a new operation
// must go before Eq and a new condition after it.
enum class TOp {
    Move, Add, Sub, And, Or, Xor, Test, Inc, Dec, Com, Lsr, Ror, Asr, Lsl, Rol, // operations
    Eq, Ne, Lo, Sh, Lt, Ge, DecNz,                                          // conditions
};

bool IsCondition(TOp op)
{
    return op >= TOp::Eq;
}

// One statement and its meaning. For Move, A is the source and B the destination; in the other
// operations A is both the first operand and the place of the result. Conditions compare A with B,
// and DecNz also writes A.
struct TSemCase {
    const char* Statement; // "{a}" and "{b}" stand for the constant operands
    TOp Op;
    TLoc A;
    TLoc B;
    bool Long = false;
    // A pointer register pair (26 X, 28 Y, 30 Z) set to From before the run
    // and expected at To after it.
    std::int32_t Pointer = -1, From = 0, To = 0;
    bool CarryMatters = false; // run with the carry flag 0 and 1
};

// The list is built once and then stays unchanged, so the index kept in TParam names the same case
// when the parameters are made, when a test is named and when it runs.
const std::vector<TSemCase>& Cases()
{
    static const std::vector<TSemCase> cases = [] {
        std::vector<TSemCase> c = {
            // Moves.
            {"Cnt -> Pair", TOp::Move, Reg(20, 2), Reg(18, 2)},
            {"Cnt -> r5", TOp::Move, Reg(20, 2), Reg(5)},
            {"r5 -> Cnt", TOp::Move, Reg(5), Reg(20, 2)},
            {"r5 -> Lo", TOp::Move, Reg(5), Reg(2, 2)},
            {"{a} -> Lo", TOp::Move, Const(2), Reg(2, 2)},
            {"{a} -> Cnt", TOp::Move, Const(2), Reg(20, 2)},
            {"Sum -> Cnt", TOp::Move, Mem(0x100, 2), Reg(20, 2)},
            {"Cnt -> Sum", TOp::Move, Reg(20, 2), Mem(0x100, 2)},
            {"Sum -> Long", TOp::Move, Mem(0x100, 2), Mem(0x102, 4)},
            {"{a} -> Sum", TOp::Move, Const(2), Mem(0x100, 2)},
            {"EVar -> Cnt", TOp::Move, EE(16, 2), Reg(20, 2)},
            {"Cnt -> EVar", TOp::Move, Reg(20, 2), EE(16, 2)},
            {"r5 -> EVar", TOp::Move, Reg(5), EE(16, 2)},
            {"EVar -> Sum", TOp::Move, EE(16, 2), Mem(0x100, 2)},
            {"{a} -> Small", TOp::Move, Const(1), EE(18, 1)},
            {"[X++]:Int16 -> W", TOp::Move, Mem(Buffer, 2), Reg(24, 2), false, 26, Buffer, Buffer + 2},
            {"Cnt -> [Y++]:Int16", TOp::Move, Reg(20, 2), Mem(Buffer, 2), false, 28, Buffer, Buffer + 2},
            {"[Z+3]:Int16 -> Cnt", TOp::Move, Mem(Buffer + 3, 2), Reg(20, 2), false, 30, Buffer, Buffer},
            {"W -> OCR1A", TOp::Move, Reg(24, 2), Io(0x2A, 2)},
            {"OCR1A -> Cnt", TOp::Move, Io(0x2A, 2), Reg(20, 2)},
            {"r20 -> OCR1A", TOp::Move, Reg(20), Io(0x2A, 2)},
            {"{a} -> PORTB", TOp::Move, Const(1), Io(0x18)},
            // Arithmetic and logic.
            {"Cnt + Pair", TOp::Add, Reg(20, 2), Reg(18, 2)},
            {"Cnt - Pair", TOp::Sub, Reg(20, 2), Reg(18, 2)},
            {"Cnt + {b}", TOp::Add, Reg(20, 2), Const(2)},
            {"Cnt - {b}", TOp::Sub, Reg(20, 2), Const(2)},
            {"Cnt+{b}", TOp::Add, Reg(20, 2), Const(2)},
            {"Cnt-{b}", TOp::Sub, Reg(20, 2), Const(2)},
            {"Lo + {b}", TOp::Add, Reg(2, 2), Const(2)},
            {"Lo - Pair", TOp::Sub, Reg(2, 2), Reg(18, 2)},
            {"Cnt + r5", TOp::Add, Reg(20, 2), Reg(5)},
            {"Cnt - r5", TOp::Sub, Reg(20, 2), Reg(5)},
            {"Lo - r5", TOp::Sub, Reg(2, 2), Reg(5)},
            {"Big + {b}", TOp::Add, Reg(4, 4), Const(4)},
            {"Big - Cnt", TOp::Sub, Reg(4, 4), Reg(20, 2)},
            {"Cnt & Pair", TOp::And, Reg(20, 2), Reg(18, 2)},
            {"Cnt & r5", TOp::And, Reg(20, 2), Reg(5)},
            {"Cnt ! {b}", TOp::Or, Reg(20, 2), Const(2)},
            {"Lo ! {b}", TOp::Or, Reg(2, 2), Const(2)},
            {"Cnt ^ {b}", TOp::Xor, Reg(20, 2), Const(2)},
            {"Cnt ^ Pair", TOp::Xor, Reg(20, 2), Reg(18, 2)},
            {"Sum + Cnt", TOp::Add, Mem(0x100, 2), Reg(20, 2)},
            {"Cnt - Sum", TOp::Sub, Reg(20, 2), Mem(0x100, 2)},
            {"Long + Sum", TOp::Add, Mem(0x102, 4), Mem(0x100, 2)},
            {"Sum + {b}", TOp::Add, Mem(0x100, 2), Const(2)},
            {"EVar + Cnt", TOp::Add, EE(16, 2), Reg(20, 2)},
            {"Cnt - EVar", TOp::Sub, Reg(20, 2), EE(16, 2)},
            {"EVar + r5", TOp::Add, EE(16, 2), Reg(5)},
            {"PORTB + {b}", TOp::Add, Io(0x18), Const(1)},
            {"[X++]:Int16 + W", TOp::Add, Mem(Buffer, 2), Reg(24, 2), false, 26, Buffer, Buffer + 2},
            // One operand. Each byte alone sets the flags: they tell of the
            // last one.
            {"Cnt", TOp::Test, Reg(20, 2), {}},
            {"Sum", TOp::Test, Mem(0x100, 2), {}},
            {"Cnt++", TOp::Inc, Reg(20, 2), {}},
            {"Cnt--", TOp::Dec, Reg(20, 2), {}},
            {"Lo++", TOp::Inc, Reg(2, 2), {}},
            {"Lo--", TOp::Dec, Reg(2, 2), {}},
            {"Big++", TOp::Inc, Reg(4, 4), {}},
            {"EVar--", TOp::Dec, EE(16, 2), {}},
            {"-Cnt-", TOp::Com, Reg(20, 2), {}},
            {"Cnt>>", TOp::Lsr, Reg(20, 2), {}},
            {">Cnt>>", TOp::Ror, Reg(20, 2), {}, false, -1, 0, 0, true},
            {"±Cnt>>", TOp::Asr, Reg(20, 2), {}},
            {"±Big>>", TOp::Asr, Reg(4, 4), {}},
            {"<<Cnt", TOp::Lsl, Reg(20, 2), {}},
            {"<<Cnt<", TOp::Rol, Reg(20, 2), {}, false, -1, 0, 0, true},
            {"<<Sum", TOp::Lsl, Mem(0x100, 2), {}},
            {"[--Y]:Int16 >>", TOp::Lsr, Mem(Buffer, 2), {}, false, 28, Buffer + 2, Buffer},
            {"<<[Y+4]:Int16<", TOp::Rol, Mem(Buffer + 4, 2), {}, false, 28, Buffer, Buffer, true},
        };
        // Conditions, each in the short and the long form.
        const std::vector<TSemCase> conditions = {
            {"Cnt = Pair", TOp::Eq, Reg(20, 2), Reg(18, 2)},
            {"Cnt -= Pair", TOp::Ne, Reg(20, 2), Reg(18, 2)},
            {"Cnt < Pair", TOp::Lo, Reg(20, 2), Reg(18, 2)},
            {"Cnt >= Pair", TOp::Sh, Reg(20, 2), Reg(18, 2)},
            {"Cnt ±< Pair", TOp::Lt, Reg(20, 2), Reg(18, 2)},
            {"Cnt ±>= Pair", TOp::Ge, Reg(20, 2), Reg(18, 2)},
            {"Cnt = {b}", TOp::Eq, Reg(20, 2), Const(2)},
            {"Cnt -= {b}", TOp::Ne, Reg(20, 2), Const(2)},
            {"Cnt < {b}", TOp::Lo, Reg(20, 2), Const(2)},
            {"Lo ±< {b}", TOp::Lt, Reg(2, 2), Const(2)},
            {"Lo >= Pair", TOp::Sh, Reg(2, 2), Reg(18, 2)},
            {"Big ±>= {b}", TOp::Ge, Reg(4, 4), Const(4)},
            {"Sum = Cnt", TOp::Eq, Mem(0x100, 2), Reg(20, 2)},
            {"Cnt < Sum", TOp::Lo, Reg(20, 2), Mem(0x100, 2)},
            {"EVar -= Cnt", TOp::Ne, EE(16, 2), Reg(20, 2)},
            {"[X++]:Int16 = W", TOp::Eq, Mem(Buffer, 2), Reg(24, 2), false, 26, Buffer, Buffer + 2},
            {"[X++]:Int16 ±< W", TOp::Lt, Mem(Buffer, 2), Reg(24, 2), false, 26, Buffer, Buffer + 2},
            {"r5--", TOp::DecNz, Reg(5), {}},
        };
        // Copies every condition twice, first all in the short form and then all in the long form,
        // so both are held to the same expected result.
        for (bool longForm : {false, true})
            for (TSemCase k : conditions) {
                k.Long = longForm;
                c.push_back(k);
            }
        return c;
    }();
    return cases;
}

// Boundary values: 0, FFh, 100h, FF00h, FFFFh, carries and borrows out of
// every byte, the signed limits, equal operands.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> Values = {
    {0, 0}, {0xFFFFFFFF, 1}, {0xFF, 1}, {0x100, 1}, {0, 1}, {0xFF00, 0x100}, {0x7FFF, 1}, {0x8000, 0x7FFF},
    {0x7FFF, 0x8000}, {0x1234, 0x1234}, {0xFFFF, 0xFFFF}, {1, 0xFFFF}, {0xFF, 0x100}, {0x7FFFFFFF, 1},
    {0x80000000, 0x7FFFFFFF}, {0x00FFFFFF, 1},
};

// The lowest size bytes set: size 2 gives FFFFh and size 0 gives 0. Eight bytes are handled apart
// because shifting a 64-bit value by 64 is undefined.
std::uint64_t Mask(std::int32_t size)
{
    return size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
}

// Reads the low size bytes as two's complement; v must have no bits above them. For size 2, 8000h
// becomes 0 after the exclusive or and -32768 after the subtraction, while 7FFFh becomes FFFFh and
// then 7FFFh again.
std::int64_t Signed(std::uint64_t v, std::int32_t size)
{
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

// The machine as the test sees it.
struct TState {
    // Registers, I/O and SRAM lie in one array indexed by data address, as on the chip, so a TLoc
    // of any of the three is reached in the same way.
    std::vector<std::uint8_t> Data = std::vector<std::uint8_t>(SRAMEnd + 0x200, 0);
    std::vector<std::uint8_t> Eeprom = std::vector<std::uint8_t>(512, 0xFF);

    // Everything but Eeprom goes to Data, a constant included, which would land on r0 upward.
    // Callers therefore check for Constant before they write an operand.
    std::uint8_t& Byte(const TLoc& l, std::int32_t k)
    {
        return l.Space == TLoc::Eeprom ? Eeprom[static_cast<std::size_t>(l.Address + k)]
                                       : Data[static_cast<std::size_t>(l.Address + k)];
    }
    std::uint64_t Read(const TLoc& l)
    {
        std::uint64_t v = 0;
        for (std::int32_t k = l.Size - 1; k >= 0; --k)
            v = (v << 8) | Byte(l, k);
        return v;
    }
    // The low byte goes to the lowest address, as the macro layer is expected to store it: 1234h
    // in Cnt puts 34h in r20 and 12h in r21. Bits above l.Size bytes are dropped.
    void Write(const TLoc& l, std::uint64_t v)
    {
        for (std::int32_t k = 0; k < l.Size; ++k, v >>= 8)
            Byte(l, k) = static_cast<std::uint8_t>(v);
    }
};

struct TParam {
    std::string Chip;
    std::size_t Case = 0;
};

// GoogleTest calls this to show the parameter, so a failure names the chip and the statement and
// not the raw bytes of TParam.
void PrintTo(const TParam& p, std::ostream* os)
{
    *os << p.Chip << " " << Cases()[p.Case].Statement;
}

// GoogleTest allows only letters, digits and underscores in these names and wants each to be
// unique. Signs become words, and spaces, brackets and colons vanish, so "Cnt + {b}" and "Cnt+{b}"
// both read CntPlusK; the case index keeps them apart. The first case on the ATmega163 is
// ATmega163_0_CntToPair.
std::string CaseName(const ::testing::TestParamInfo<TParam>& info)
{
    const TSemCase& c = Cases()[info.param.Case];
    std::string name = info.param.Chip + "_" + std::to_string(info.param.Case) + "_";
    const std::string s = c.Statement;
    // The longer tokens are tried before single signs, or "->" would come out as MinusGt. Each of
    // them moves i over its remaining bytes.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
        else if (s.compare(i, 2, "->") == 0)
            name += "To", ++i;
        else if (s.compare(i, 3, "{a}") == 0 || s.compare(i, 3, "{b}") == 0)
            name += "K", i += 2;
        else if (ch == '+')
            name += "Plus";
        else if (ch == '-')
            name += "Minus";
        else if (ch == '=')
            name += "Eq";
        else if (ch == '<')
            name += "Lt";
        else if (ch == '>')
            name += "Gt";
        else if (ch == '&')
            name += "And";
        else if (ch == '!')
            name += "Or";
        else if (ch == '^')
            name += "Xor";
        else if (static_cast<unsigned char>(ch) == 0xC2) // "±" in UTF-8
            name += "Signed", ++i;
    }
    return name + (c.Long ? "_long" : "");
}

// Every case runs on both chips, since each compiles through its own templates.
std::vector<TParam> Params()
{
    std::vector<TParam> params;
    for (const char* chip : {"ATmega163", "AT90S8515"})
        for (std::size_t i = 0; i < Cases().size(); ++i)
            params.push_back({chip, i});
    return params;
}

// Each test has one compiler rig, which Program clears and uses again for every pair of values.
class MacroOnSimavr : public ::testing::TestWithParam<TParam> {
protected:
    // The skip and the failed assertion both leave SetUp early, and GoogleTest then does not run
    // the test body.
    void SetUp() override
    {
        if (!TSimavr::Available())
            GTEST_SKIP() << "libsimavr-dev is not installed: the macro layer is not run";
        C = std::make_unique<TCompilerRig>(GetParam().Chip);
        ASSERT_TRUE(C->Loaded()) << "the chip description was not built";
    }

    // The program: the carry flag set, the statement, SLEEP where the code
    // falls through and SLEEP at the branch target.
    std::vector<std::uint16_t> Program(const TSemCase& c, const std::string& statement, bool carry,
        std::int32_t& fallThrough, std::int32_t& target)
    {
        // Compiles the whole start of the program afresh for the branch target t and returns the
        // address after it. It is run twice, because the target lies behind the code and its
        // address is known only once the length is.
        auto compile = [&](std::int32_t t) {
            // As a new pass starts.
            C->Model.Clear();
            C->Compiler.ClearPartNames();
            C->Compiler.Section = TCompiler::scProgram;
            C->Declare(Declarations);
            // The carry flag is set by the program's own first instruction, so the lengths and
            // addresses here include that instruction.
            C->Cliche.CompileTemplate(carry ? "C=1" : "C=0", "");
            const std::string text = Utf8ToCp1251(statement);
            if (IsCondition(c.Op)) {
                // The condition takes its branch target from DefaultConstant, so this must be set
                // before the compile call.
                C->Cliche.DefaultConstant = t;
                C->Cliche.CompileMacroCondition(text, c.Long);
            } else {
                C->Cliche.CompileMacroOperation(text);
            }
            return C->Model.Pgm.Address;
        };
        // The first run uses target 0 just to measure the length.
        fallThrough = compile(0);
        // Farther than a conditional branch reaches, for the long forms.
        target = fallThrough + (c.Long ? 200 : 1);
        // The second run must have the same length, or the target worked out from the first would
        // be wrong. With a length of 5 the short form has its SLEEPs at 5 and 6, the long form at
        // 5 and 205; a conditional branch reaches only about 64 words.
        EXPECT_EQ(compile(target), fallThrough);
        C->Cliche.CompileTemplate("SLEEP", "");
        // Moving the address places the second SLEEP exactly at the target, whatever the distance.
        // In the short form it is already there, since SLEEP takes one word.
        C->Model.Pgm.Address = target;
        C->Cliche.CompileTemplate("SLEEP", "");
        return C->Words();
    }

    std::unique_ptr<TCompilerRig> C;
};

// For each pair of values it compiles the program, fills a start state, works out the wanted state
// in plain C++, runs the simulator from the same start and compares the two.
TEST_P(MacroOnSimavr, LeavesWhatTheArithmeticGives)
{
    const TSemCase& c = Cases()[GetParam().Case];
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(1234);
    int taken = 0, passed = 0;
    for (const auto& [va, vb] : Values)
        for (int carry = 0; carry <= (c.CarryMatters ? 1 : 0); ++carry) {
            // The 32-bit values are cut to the operands' widths: FFFFFFFFh and 1 become FFFFh and
            // 1 for two-byte operands, FFh and 1 for single bytes.
            const std::uint64_t a0 = va & Mask(c.A.Size);
            const std::uint64_t b0 = c.B.Size ? vb & Mask(c.B.Size) : 0;
            std::string statement = c.Statement;
            for (const char* key : {"{a}", "{b}"})
                if (std::size_t at = statement.find(key); at != std::string::npos)
                    statement.replace(at, 3, std::to_string(key[1] == 'a' ? a0 : b0));
            SCOPED_TRACE(statement + " with a=" + std::to_string(a0) + " b=" + std::to_string(b0) +
                         " carry=" + std::to_string(carry));

            std::int32_t fallThrough = 0, target = 0;
            const std::vector<std::uint16_t> words = Program(c, statement, carry != 0, fallThrough, target);
            // An unequal length in Program is only an EXPECT and does not stop it, so the test
            // ends here before running code with a misplaced target.
            ASSERT_FALSE(HasFailure());

            // Everything else holds noise, so that a stray write shows.
            TState start;
            // The I/O area from 20h to 5Fh gets no noise: it holds the stack pointer, the status
            // register and the controls of the peripherals, and random bytes there could change
            // how the program runs.
            for (std::int32_t i = 0; i < SRAMEnd; ++i)
                if (i < 0x20 || i >= SRAMFirst)
                    start.Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
            for (std::size_t i = 0; i < EEPROMCompared; ++i)
                start.Eeprom[i] = static_cast<std::uint8_t>(random());
            // Operands are written after the noise, which would otherwise overwrite them.
            // Constants are left out, as they are already in the statement's text.
            if (c.A.Space != TLoc::Constant)
                start.Write(c.A, a0);
            if (c.B.Size && c.B.Space != TLoc::Constant)
                start.Write(c.B, b0);
            if (c.Pointer >= 0)
                start.Write(Reg(c.Pointer, 2), static_cast<std::uint64_t>(c.From));

            // What it must leave.
            TState want = start;
            // The wanted state began as a copy of the start, so whatever the switch and the
            // pointer step leave alone must come out of the run unchanged.
            const std::int32_t bits = 8 * c.A.Size;
            const std::uint64_t m = Mask(c.A.Size);
            const std::uint64_t a = a0, b = b0;
            bool branch = false;
            switch (c.Op) {
            // A wider destination is filled with zeros and a narrower one takes the low bytes: FFh
            // in r5 gives 00FFh in Cnt, and 1234h in Cnt gives 34h in r5.
            case TOp::Move: want.Write(c.B, a & Mask(std::min(c.A.Size, c.B.Size))); break;
            // The sum wraps at the width of A, so FFFFh + 1 gives 0 in two bytes. A shorter B
            // counts as unsigned, with zeros above it.
            case TOp::Add: want.Write(c.A, (a + b) & m); break;
            case TOp::Sub: want.Write(c.A, (a - b) & m); break;
            case TOp::And: want.Write(c.A, a & b); break;
            case TOp::Or: want.Write(c.A, a | b); break;
            case TOp::Xor: want.Write(c.A, a ^ b); break;
            case TOp::Inc: want.Write(c.A, (a + 1) & m); break;
            case TOp::Dec: want.Write(c.A, (a - 1) & m); break;
            case TOp::Com: want.Write(c.A, ~a & m); break;
            case TOp::Lsr: want.Write(c.A, a >> 1); break;
            // The old carry enters at the top: 0001h with carry 1 gives 8000h.
            case TOp::Ror: want.Write(c.A, (a >> 1) | (std::uint64_t(carry) << (bits - 1))); break;
            // Going through the signed value keeps the top bit: 8000h gives C000h, where Lsr gives
            // 4000h.
            case TOp::Asr: want.Write(c.A, static_cast<std::uint64_t>(Signed(a, c.A.Size) >> 1) & m); break;
            case TOp::Lsl: want.Write(c.A, (a << 1) & m); break;
            // The old carry enters at the bottom and the top bit falls out: 8000h with carry 1
            // gives 0001h.
            case TOp::Rol: want.Write(c.A, ((a << 1) | std::uint64_t(carry)) & m); break;
            case TOp::Test: break;
            case TOp::Eq: branch = a == b; break;
            case TOp::Ne: branch = a != b; break;
            // Lo and Sh compare unsigned, Lt and Ge signed. With 8000h and 7FFFh, Lo does not
            // branch but Lt does, since 8000h is -32768.
            case TOp::Lo: branch = a < b; break;
            case TOp::Sh: branch = a >= b; break;
            case TOp::Lt: branch = Signed(a, c.A.Size) < Signed(b, c.A.Size); break;
            case TOp::Ge: branch = Signed(a, c.A.Size) >= Signed(b, c.A.Size); break;
            // Both a write and a branch: 1 becomes 0 and falls through, while 0 wraps to FFh and
            // branches.
            case TOp::DecNz:
                want.Write(c.A, (a - 1) & m);
                branch = ((a - 1) & m) != 0;
                break;
            }
            // For [X++]:Int16 the pointer must have moved by 2, the size of the operand; for a
            // fixed offset such as [Z+3] To equals From, so it must not have moved.
            if (c.Pointer >= 0)
                want.Write(Reg(c.Pointer, 2), static_cast<std::uint64_t>(c.To));

            TSimavr sim("atmega16");
            ASSERT_TRUE(sim.Ok());
            sim.LoadWords(words);
            for (std::int32_t i = 0; i < SRAMEnd; ++i)
                if (i < 0x20 || i >= SRAMFirst)
                    sim.SetData(static_cast<std::uint16_t>(i), start.Data[static_cast<std::size_t>(i)]);
            // Of the I/O registers only those the case names as operands are set.
            for (const TLoc& l : {c.A, c.B})
                if (l.Space == TLoc::Data && l.Address >= 0x20 && l.Address < SRAMFirst)
                    for (std::int32_t k = 0; k < l.Size; ++k)
                        sim.SetData(static_cast<std::uint16_t>(l.Address + k), start.Byte(l, k));
            sim.SetEeprom(0, std::vector<std::uint8_t>(start.Eeprom.begin(), start.Eeprom.begin() + EEPROMCompared));
            // The limit makes a program that runs astray fail here and not hang the test.
            ASSERT_TRUE(sim.RunUntilSleep(1000000)) << "the program did not end at its SLEEP";

            const TSimavrState got = sim.State();
            for (std::int32_t r = 0; r < 32; ++r) {
                if (r != 16 && r != 17) { // the go-betweens
                    EXPECT_EQ(got.Regs[r], want.Data[static_cast<std::size_t>(r)]) << "r" << r;
                }
            }
            // All of the SRAM is compared, not just the operands, so a byte written beside them
            // shows against the noise.
            for (std::int32_t i = SRAMFirst; i < SRAMEnd; ++i)
                EXPECT_EQ(got.Data[static_cast<std::size_t>(i)], want.Data[static_cast<std::size_t>(i)])
                    << "SRAM " << i;
            // In the I/O area only the operands are compared, because other registers there, such
            // as the status register, change as the code runs.
            for (const TLoc& l : {c.A, c.B}) {
                if (l.Space != TLoc::Data || l.Address < 0x20 || l.Address >= SRAMFirst)
                    continue;
                for (std::int32_t k = 0; k < l.Size; ++k)
                    EXPECT_EQ(got.Data[static_cast<std::size_t>(l.Address + k)], want.Byte(l, k))
                        << "I/O " << l.Address + k;
            }
            const std::vector<std::uint8_t> eeprom = sim.Eeprom();
            ASSERT_GE(eeprom.size(), EEPROMCompared);
            for (std::size_t i = 0; i < EEPROMCompared; ++i)
                EXPECT_EQ(eeprom[i], want.Eeprom[i]) << "EEPROM " << i;
            // The program counter stands one word past the SLEEP that ended the run, so it tells
            // which way the condition went: with SLEEPs at 5 and 6, 6 means it fell through and 7
            // that it branched.
            if (IsCondition(c.Op)) {
                EXPECT_EQ(got.Pc, static_cast<std::uint32_t>((branch ? target : fallThrough) + 1))
                    << (branch ? "the branch was not taken" : "the branch was taken");
                (branch ? taken : passed)++;
            }
            // The flags follow the high byte, which is tested last: 00FFh must give Z = 1 although
            // the value is not zero, and 8000h must give N = 1. Z is bit 1 of the status register
            // and N is bit 2.
            if (c.Op == TOp::Test) {
                const std::uint64_t top = a >> (bits - 8);
                EXPECT_EQ((got.Sreg >> 1) & 1, top == 0 ? 1 : 0) << "Z";
                EXPECT_EQ((got.Sreg >> 2) & 1, (top >> 7) & 1) << "N";
            }
            // The first failing pair ends the test, so one wrong statement does not repeat its
            // mismatches for every later pair.
            if (HasFailure())
                return;
        }
    // Both ways out of every condition were tried.
    if (IsCondition(c.Op)) {
        // A condition that always went one way would match the expected branch without showing
        // that the other way works, so Values must hold pairs for both.
        EXPECT_GT(taken, 0) << "the values never take the branch";
        EXPECT_GT(passed, 0) << "the values always take the branch";
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, MacroOnSimavr, ::testing::ValuesIn(Params()), CaseName);

} // namespace
