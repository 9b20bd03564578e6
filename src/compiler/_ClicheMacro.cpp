// The macro layer of the template matcher: operations and comparisons on
// operands of one to four bytes (multi-byte registers, the pairs W, X, Y
// and Z, SRAM and EEPROM variables, memory through the pointers, I/O
// registers, constants) rewritten into one-byte statements of the notation,
// which the chip's templates then compile like typed statements.
//
// A statement is first classified like any other; its signature is then
// read as a prefix, a first operand, a middle, and a second operand, each
// operand in one of the modes below. The generated texts name registers as
// "r" and a number, I/O registers as "p" and a number, SRAM bytes as "[",
// an address, "]", constants in decimal. Where an instruction cannot take
// an operand directly, r16 (the receiving side) and r17 (the other side)
// carry it; an EEPROM access loads its address through r17.
//
// Every statement is generated twice: a dry run that only checks (that no
// operand lies in a go-between register the statement overwrites while the
// operand is still needed), then the run that compiles, so that a refused
// statement leaves nothing in the program image.

#include "compiler/_Cliche.h"

#include "model/_Arithmetic.h"
#include "model/_LineMessage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Operand modes.
enum TMacroMode : int {
    mmLowRegister = 0, // r0 to r15
    mmHighRegister = 1, // r16 to r31
    mmConstant = 2,
    mmVariable = 3, // an SRAM variable
    mmAddress = 4,  // SRAM at a constant address, "[#]"
    mmX = 5,
    mmPreX = 6,
    mmPostX = 7,
    mmY = 8,
    mmPreY = 9,
    mmPostY = 10,
    mmYDisplaced = 11,
    mmZ = 12,
    mmPreZ = 13,
    mmPostZ = 14,
    mmZDisplaced = 15,
    mmPort = 16,
    mmEEVariable = 20,
    mmEEAddress = 21, // EEPROM at a constant address, "EE[#]"
};

// What an operand's signature form consumes from the parse state.
enum class TTake { Register, Constant, Variable, EEVariable, Port };

struct TMacroForm {
    const char* Signature;
    int Mode; // -1: a register, low or high by its number
    TTake Take;
    bool TakesConstant;
    // The pattern for moves and comparisons, and the read and write
    // patterns of an operand that receives a result.
    const char* Pattern;
    const char* Read;
    const char* Write;
    // A multi-byte operand may be processed from its lowest byte upwards /
    // from its highest byte downwards.
    bool Up;
    bool Down;
};

// Longer forms first where one begins like another.
constexpr TMacroForm Forms[] = {
    {"EEVAR", mmEEVariable, TTake::EEVariable, false, "", "", "", true, true},
    {"EE[#]", mmEEAddress, TTake::Constant, true, "", "", "", true, true},
    {"VAR", mmVariable, TTake::Variable, false, "VAR", "VAR", "VAR", true, true},
    {"[#]", mmAddress, TTake::Constant, true, "[#+i]", "[#+i]", "[#+i]", true, true},
    {"[X]", mmX, TTake::Register, false, "[X]", "[X]", "[X]", false, false},
    {"[--X]", mmPreX, TTake::Register, false, "[--X]", "[--X]", "[X]", false, true},
    {"[X++]", mmPostX, TTake::Register, false, "[X++]", "[X]", "[X++]", true, false},
    {"[Y]", mmY, TTake::Register, false, "[Y+i]", "[Y+i]", "[Y+i]", true, true},
    {"[--Y]", mmPreY, TTake::Register, false, "[--Y]", "[--Y]", "[Y]", false, true},
    {"[Y++]", mmPostY, TTake::Register, false, "[Y++]", "[Y]", "[Y++]", true, false},
    {"[Y#]", mmYDisplaced, TTake::Constant, true, "[Y+#+i]", "[Y+#+i]", "[Y+#+i]", true, true},
    {"[Z]", mmZ, TTake::Register, false, "[Z+i]", "[Z+i]", "[Z+i]", true, true},
    {"[--Z]", mmPreZ, TTake::Register, false, "[--Z]", "[--Z]", "[Z]", false, true},
    {"[Z++]", mmPostZ, TTake::Register, false, "[Z++]", "[Z]", "[Z++]", true, false},
    {"[Z#]", mmZDisplaced, TTake::Constant, true, "[Z+#+i]", "[Z+#+i]", "[Z+#+i]", true, true},
    {"R", -1, TTake::Register, false, "R", "R", "R", true, true},
    {"#", mmConstant, TTake::Constant, true, "#i", "#i", "#i", true, true},
    {"P", mmPort, TTake::Port, false, "P", "P", "P", true, true},
};

// The pointer forms consume nothing; only "R" takes a register.
bool TakesRegister(const TMacroForm& f)
{
    return f.Take == TTake::Register && f.Mode < 0;
}

struct TMacroOperand {
    const TMacroForm* Form = nullptr;
    int Mode = -1;
    int Size = 1;
    bool SizeGiven = false; // a format follows the operand, or its size is its own
    std::int32_t Register = -1;
    std::int32_t Port = -1;
    std::int64_t Constant = 0;
    std::uint32_t Address = 0;

    bool IsRegister() const { return Mode == mmLowRegister || Mode == mmHighRegister; }
    bool InEEPROM() const { return Mode == mmEEVariable || Mode == mmEEAddress; }
};

// Macro-operation kinds.
enum TOperationKind : int {
    okMove = 0,
    okAdd = 1,
    okSubtract = 2,
    okSubtractSigned = 3, // A B, the second a signed constant
    okAnd = 4,
    okOr = 5,
    okXor = 6,
    okTest = 10,
    okIncrement = 11,
    okDecrement = 12,
    okComplement = 13,
    okShiftRight = 14,
    okRotateRight = 15,
    okArithmeticShiftRight = 16,
    okShiftLeft = 17,
    okRotateLeft = 18,
};

constexpr char PlusMinus = '\xB1'; // "±" in the Windows Cyrillic code page

struct TOperationForm {
    const char* Prefix;
    const char* Middle;
    bool Second;
    int Kind;
};

const TOperationForm OperationForms[] = {
    {"", "->", true, okMove},
    {"", "+", true, okAdd},
    {"", "-", true, okSubtract},
    {"", "", true, okSubtractSigned},
    {"", "&", true, okAnd},
    {"", "!", true, okOr},
    {"", "^", true, okXor},
    {"", "", false, okTest},
    {"", "++", false, okIncrement},
    {"", "--", false, okDecrement},
    {"-", "-", false, okComplement},
    {"", ">>", false, okShiftRight},
    {">", ">>", false, okRotateRight},
    {"\xB1", ">>", false, okArithmeticShiftRight},
    {"<<", "", false, okShiftLeft},
    {"<<", "<", false, okRotateLeft},
};

// Macro-condition kinds.
enum TConditionKind : int {
    ckEqual = 0,
    ckNotEqual = 1,
    ckLower = 2,
    ckSameOrHigher = 3,
    ckLess = 4,
    ckGreaterOrEqual = 5,
    ckDecrement = 6,
};

struct TConditionForm {
    const char* Middle;
    bool Second;
    int Kind;
    const char* Branch;  // the branch when the condition holds
    const char* Negated; // the branch when it does not
};

const TConditionForm ConditionForms[] = {
    {"=", true, ckEqual, "=", "-="},
    {"-=", true, ckNotEqual, "-=", "="},
    {"<", true, ckLower, "<", ">="},
    {">=", true, ckSameOrHigher, ">=", "<"},
    {"\xB1<", true, ckLess, "\xB1<", "\xB1>="},
    {"\xB1>=", true, ckGreaterOrEqual, "\xB1>=", "\xB1<"},
    {"--", false, ckDecrement, "-=", "="},
};

std::int64_t Negated(std::int64_t v)
{
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v));
}

bool IsPostIncrement(const TMacroOperand& op)
{
    return op.Mode == mmPostX || op.Mode == mmPostY || op.Mode == mmPostZ;
}

std::uint64_t Bit(std::int64_t r)
{
    return r >= 0 && r < 64 ? std::uint64_t{1} << r : 0;
}

} // namespace

// ---------------------------------------------------------------------------

class TClicheMacro {
public:
    TClicheMacro(TCliche& cliche, std::string_view statement) : C(cliche), Statement(statement) {}

    void Operation();
    void Condition(bool longBranch);

private:
    // ---- classification
    void Classify(bool condition);
    void RewritePairs();
    const TMacroForm* FormAt(std::size_t i) const;
    TMacroOperand ReadOperand(std::size_t& i);
    void ResolveSizes();
    void CheckDirection(bool down);
    bool HasSecond() const { return Ops.size() == 2; }

    // ---- generation
    void Move();
    void Arithmetic();
    void Compare();
    std::string Expand(const char* pattern, const TMacroOperand& op, int b) const;
    std::string Plain(const TMacroOperand& op, int b) const { return Expand(op.Form->Pattern, op, b); }
    std::string ReadText(const TMacroOperand& op, int b) const { return Expand(op.Form->Read, op, b); }
    std::string WriteText(const TMacroOperand& op, int b) const { return Expand(op.Form->Write, op, b); }
    // Loads byte b of an operand into the go-between register, by the
    // given pattern (an EEPROM operand by an EEPROM read).
    void Load(int go, const TMacroOperand& op, int b, const std::string& text);
    // Stores the go-between register into byte b of an operand.
    void Store(int go, const TMacroOperand& op, int b);
    void EmitEepromAccess(const TMacroOperand& op, int b, bool write, std::int32_t data);
    std::string OperationText(bool first, const std::string& dst, const std::string& src) const;

    // ---- what goes out
    void Gen(const std::string& text, std::string_view kind = {});
    void Branch(const char* text, std::int32_t target);
    void Jump(std::int32_t target);
    std::int32_t Hole();
    void Fill(std::int32_t hole, const char* text, std::int32_t target);

    // ---- the go-between check
    void Protect(const TMacroOperand& op);
    void GoBetween(int r);
    void Wrote(const TMacroOperand& op, int b);

    // ---- errors: the scanner on the statement
    void RestoreScanner();
    [[noreturn]] void Fail(const std::string& text);
    [[noreturn]] void Unknown() { Fail(C.AVRMessages[avUnknownMacroOperation]); }

    template <typename F>
    void Run(F generate);

    TCliche& C;
    std::string Statement;
    std::int32_t Start = 0;
    TClicheState S; // the working copy of the parse state
    // How many operands of each kind the signature has consumed so far.
    struct {
        std::int32_t Registers = 0, Constants = 0, Variables = 0, EEVariables = 0, Ports = 0, Formats = 0;
    } Taken;
    std::string Prefix;
    std::string Middle;
    std::vector<TMacroOperand> Ops;
    int Kind = -1;
    const TConditionForm* Relation = nullptr;
    bool Long = false;
    std::int32_t Target = -1;

    bool Dry = true;
    std::uint64_t Protected = 0; // operand registers still needed
    std::uint64_t Written = 0;   // result registers already written
};

// ---------------------------------------------------------------------------
// Errors

void TClicheMacro::RestoreScanner()
{
    C.XStr.SetText(Statement);
    C.XStr.Position = Start;
}

void TClicheMacro::Fail(const std::string& text)
{
    RestoreScanner();
    throw EAVRMessage(C.UI, text);
}

// ---------------------------------------------------------------------------
// Classification

const TMacroForm* TClicheMacro::FormAt(std::size_t i) const
{
    const std::string_view rest = std::string_view(S.Signature).substr(i);
    for (const TMacroForm& f : Forms) {
        const std::size_t n = std::strlen(f.Signature);
        if (rest.size() >= n && SameTextCI(rest.substr(0, n), f.Signature))
            return &f;
    }
    return nullptr;
}

void TClicheMacro::RewritePairs()
{
    std::string& sig = S.Signature;
    for (std::size_t i = 0; i < sig.size(); ++i) {
        const char u = UpCase(sig[i]);
        if (u != 'W' && u != 'X' && u != 'Y' && u != 'Z')
            continue;
        if ((i > 0 && sig[i - 1] == '[') || (i + 1 < sig.size() && sig[i + 1] == ']'))
            continue;
        if (S.RegisterCount == 2)
            Fail(C.AVRMessages[avTooManyRegisters]);
        const std::int32_t k = C.Model.WorkingRegisters.Names.IndexOf(std::string_view(&u, 1));
        if (k < 0)
            Unknown();
        const TRegisterNameRecord& pair = C.Model.WorkingRegisters.Names[k];
        TClicheRegister& r = S.Registers[static_cast<std::size_t>(S.RegisterCount++)];
        r.Index = static_cast<std::int32_t>(pair.Number);
        r.Size = pair.Size;
        r.SignatureLength = static_cast<std::int32_t>(i);
        sig[i] = 'R';
    }
    // Operands are consumed in the order they stand in the signature.
    if (S.RegisterCount == 2 && S.Registers[0].SignatureLength > S.Registers[1].SignatureLength)
        std::swap(S.Registers[0], S.Registers[1]);
}

TMacroOperand TClicheMacro::ReadOperand(std::size_t& i)
{
    const TMacroForm* f = FormAt(i);
    TMacroOperand op;
    op.Form = f;
    op.Mode = f->Mode;
    i += std::strlen(f->Signature);

    if (TakesRegister(*f)) {
        if (Taken.Registers >= S.RegisterCount)
            Unknown();
        const TClicheRegister& r = S.Registers[static_cast<std::size_t>(Taken.Registers++)];
        op.Register = r.Index;
        op.Size = r.Size;
        op.SizeGiven = true;
        op.Mode = r.Index < 16 ? mmLowRegister : mmHighRegister;
    } else if (f->TakesConstant) {
        if (Taken.Constants >= S.ConstantCount)
            Unknown();
        op.Constant = S.Constants[static_cast<std::size_t>(Taken.Constants++)];
        op.SizeGiven = op.Mode != mmConstant; // a constant takes the other operand's size
    } else if (f->Take == TTake::Variable) {
        if (Taken.Variables >= S.SRAMCount)
            Unknown();
        const TClicheVariable& v = S.SRAMVariables[static_cast<std::size_t>(Taken.Variables++)];
        op.Address = v.Address;
        op.Size = static_cast<int>(v.Size);
        op.SizeGiven = true;
    } else if (f->Take == TTake::EEVariable) {
        if (Taken.EEVariables >= S.EEPROMCount)
            Unknown();
        const TClicheVariable& v = S.EEPROMVariables[static_cast<std::size_t>(Taken.EEVariables++)];
        op.Address = v.Address;
        op.Size = static_cast<int>(v.Size);
        op.SizeGiven = true;
    } else if (f->Take == TTake::Port) {
        if (Taken.Ports >= S.PortCount)
            Unknown();
        const TClichePort& p = S.Ports[static_cast<std::size_t>(Taken.Ports++)];
        op.Port = p.Index;
        op.Size = p.Size;
        op.SizeGiven = true;
    } else {
        op.SizeGiven = true; // memory through a pointer: one byte
    }

    // A format after the operand gives its size.
    if (i < S.Signature.size() && S.Signature[i] == 'F' && Taken.Formats < S.FormatCount) {
        op.Size = S.Formats[static_cast<std::size_t>(Taken.Formats++)];
        op.SizeGiven = true;
        ++i;
    }
    if (op.Size < 1 || op.Size > 4)
        Unknown();
    return op;
}

void TClicheMacro::ResolveSizes()
{
    // A constant is as large as the other operand.
    if (!HasSecond()) {
        if (!Ops[0].SizeGiven)
            Ops[0].Size = 1;
        return;
    }
    TMacroOperand& a = Ops[0];
    TMacroOperand& b = Ops[1];
    if (!a.SizeGiven)
        a.Size = b.SizeGiven ? b.Size : 1;
    if (!b.SizeGiven)
        b.Size = a.Size;
}

void TClicheMacro::Classify(bool condition)
{
    C.ParseOperation(Statement);
    Start = C.State.Start;
    S = C.State;
    if (S.Signature.empty()) {
        // An empty operation compiles to nothing and says nothing more.
        if (!condition)
            throw EAbort();
        Unknown();
    }
    RewritePairs();

    const std::string& sig = S.Signature;
    std::size_t i = 0;
    while (i < sig.size() && !FormAt(i))
        Prefix += sig[i++];
    if (i == sig.size())
        Unknown();
    Ops.push_back(ReadOperand(i));
    while (i < sig.size() && !FormAt(i))
        Middle += sig[i++];
    if (i < sig.size()) {
        Ops.push_back(ReadOperand(i));
        if (i < sig.size())
            Unknown();
    }

    if (condition) {
        if (!Prefix.empty())
            Unknown();
        for (const TConditionForm& f : ConditionForms)
            if (Middle == f.Middle && f.Second == HasSecond()) {
                Relation = &f;
                Kind = f.Kind;
            }
        if (!Relation || (Kind == ckDecrement && !Ops[0].IsRegister()))
            Unknown();
    } else {
        for (const TOperationForm& f : OperationForms)
            if (Prefix == f.Prefix && Middle == f.Middle && f.Second == HasSecond())
                Kind = f.Kind;
        if (Kind < 0)
            Unknown();
        // Nothing between two operands: the second must be the signed
        // constant that the expression reader took with its sign.
        if (Kind == okSubtractSigned && Ops[1].Mode != mmConstant)
            Unknown();
    }
    ResolveSizes();
}

void TClicheMacro::CheckDirection(bool down)
{
    for (const TMacroOperand& op : Ops)
        if (op.Size > 1 && !(down ? op.Form->Down : op.Form->Up)) {
            RestoreScanner();
            throw ELineMessage(C.UI, C.Messages[alOperationNotCreated]);
        }
}

// ---------------------------------------------------------------------------
// Texts

std::string TClicheMacro::Expand(const char* pattern, const TMacroOperand& op, int b) const
{
    // Byte 0 through Z without a displacement is "[Z]": the chips without
    // SRAM have no displacement form, and it is the same word where they do.
    if (op.Mode == mmZ && b == 0)
        return "[Z]";
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (std::strncmp(p, "VAR", 3) == 0) {
            out += "[" + std::to_string(std::int64_t{op.Address} + b) + "]";
            p += 2;
        } else if (*p == 'R') {
            out += "r" + std::to_string(std::int64_t{op.Register} + b);
        } else if (*p == 'P') {
            out += "p" + std::to_string(std::int64_t{op.Port} + b);
        } else if (*p == '#' && p[1] == 'i') {
            out += std::to_string(TArithmetic::ByteOf(b, op.Constant));
            ++p;
        } else if (*p == '#') {
            out += std::to_string(op.Constant);
        } else if (*p == 'i') {
            out += std::to_string(b);
        } else {
            out += *p;
        }
    }
    return out;
}

std::string TClicheMacro::OperationText(bool first, const std::string& dst, const std::string& src) const
{
    switch (Kind) {
    case okAdd:
        return dst + "+" + src + (first ? "" : "+");
    case okSubtract:
    case okSubtractSigned:
        return dst + "-" + src + (first ? "" : "-");
    case okAnd:
        return dst + "&" + src;
    case okOr:
        return dst + "!" + src;
    case okXor:
        return dst + "^" + src;
    case okTest:
        return dst;
    case okIncrement:
        return dst + (first ? "-255" : "-255-");
    case okDecrement:
        return dst + (first ? "-1" : "-0-");
    case okComplement:
        return "-" + dst + "-";
    case okShiftRight:
        return (first ? "" : ">") + dst + ">>";
    case okRotateRight:
        return ">" + dst + ">>";
    case okArithmeticShiftRight:
        return (first ? std::string(1, PlusMinus) : std::string(">")) + dst + ">>";
    case okShiftLeft:
        return "<<" + dst + (first ? "" : "<");
    case okRotateLeft:
        return "<<" + dst + "<";
    }
    return dst;
}

// ---------------------------------------------------------------------------
// What goes out

void TClicheMacro::Gen(const std::string& text, std::string_view kind)
{
    if (Dry)
        return;
    if (C.Recorder)
        C.Recorder->Generated(text, kind, C.Model.Pgm.Address, C.DefaultConstant);
    if (!C.CompileTemplate(text, kind))
        Unknown();
}

void TClicheMacro::Branch(const char* text, std::int32_t target)
{
    C.DefaultConstant = target;
    Gen(text, TCliche::ConditionsKind);
}

void TClicheMacro::Jump(std::int32_t target)
{
    C.DefaultConstant = target;
    Gen("RJMP");
}

std::int32_t TClicheMacro::Hole()
{
    if (Dry)
        return 0;
    // One word left free, filled by a branch once its target is known.
    C.Model.Pgm.CheckSpace(1);
    return C.Model.Pgm.Address++;
}

void TClicheMacro::Fill(std::int32_t hole, const char* text, std::int32_t target)
{
    if (Dry)
        return;
    const std::int32_t here = C.Model.Pgm.Address;
    C.Model.Pgm.Address = hole;
    Branch(text, target);
    C.Model.Pgm.Address = here;
}

// ---------------------------------------------------------------------------
// The go-between check. An operand register is needed until the statement
// ends (a source stays as it was); a result register is needed once it has
// been written. Loading r16 or r17 while either holds such a register would
// compile into wrong code.

void TClicheMacro::Protect(const TMacroOperand& op)
{
    if (op.IsRegister())
        for (int k = 0; k < op.Size; ++k)
            Protected |= Bit(std::int64_t{op.Register} + k);
}

void TClicheMacro::GoBetween(int r)
{
    if ((Protected | Written) & Bit(r))
        Fail(C.AVRMessages.Extra(axGoBetweenOperand));
}

void TClicheMacro::Wrote(const TMacroOperand& op, int b)
{
    if (op.IsRegister())
        Written |= Bit(std::int64_t{op.Register} + b);
}

// ---------------------------------------------------------------------------
// Generation

void TClicheMacro::Load(int go, const TMacroOperand& op, int b, const std::string& text)
{
    GoBetween(go);
    if (op.InEEPROM())
        EmitEepromAccess(op, b, false, go);
    else
        Gen(text + "->r" + std::to_string(go));
}

void TClicheMacro::Store(int go, const TMacroOperand& op, int b)
{
    if (op.InEEPROM())
        EmitEepromAccess(op, b, true, go);
    else
        Gen("r" + std::to_string(go) + "->" + WriteText(op, b));
}

void TClicheMacro::EmitEepromAccess(const TMacroOperand& op, int b, bool write, std::int32_t data)
{
    const TEEPROM& eeprom = C.Model.EEPROM;
    // In two's complement: a constant address may be any 64-bit value.
    const auto address = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(op.Mode == mmEEVariable ? std::int64_t{op.Address} : op.Constant) +
        static_cast<std::uint64_t>(b));
    if (address < 0 || address >= std::int64_t{eeprom.Size})
        Fail(C.AVRMessages[avEEPROMAddress] + std::to_string(address) + C.AVRMessages[avOutOfLimit] + std::to_string(std::int64_t{eeprom.Size} - 1));

    // The address, through r17.
    GoBetween(17);
    if (eeprom.AddressWidth == 1) {
        Gen(std::to_string(address) + "->r17");
        Gen("r17->eear");
    } else {
        Gen(std::to_string(address & 0xFF) + "->r17");
        Gen("r17->eearl");
        Gen(std::to_string((address >> 8) & 0xFF) + "->r17");
        Gen("r17->eearh");
    }
    const std::string reg = "r" + std::to_string(data);
    if (!write) {
        Gen("1->eere");
        Gen("eedr->" + reg);
        return;
    }
    Gen(reg + "->eedr");
    // The write enable must follow the master write enable within four
    // cycles: no interrupt may come between them. SREG waits in r17, whose
    // address is already in EEAR, so r16 keeps what it carries.
    GoBetween(17);
    Gen("SREG->r17");
    Gen("0->I");
    // The AT90S1200 has no master write enable: EEWE alone starts a write.
    if (C.Model.FindIOBitExact("EEMWE", true) >= 0)
        Gen("1->EEMWE");
    Gen("1->EEWE");
    Gen("r17->SREG");
    // Until the write has finished.
    const std::int32_t target = C.DefaultConstant;
    C.DefaultConstant = C.Model.Pgm.Address;
    Gen("EEWE=0", TCliche::SkipsKind);
    Gen("RJMP");
    C.DefaultConstant = target;
}

void TClicheMacro::Move()
{
    TMacroOperand& a = Ops[0];
    TMacroOperand& b = Ops[1];
    if (b.Mode == mmConstant)
        Fail(C.AVRMessages[avConstantAsResult]);
    // A 16-bit I/O register is written high byte first.
    const bool down = b.Mode == mmPort;
    CheckDirection(down);
    Protect(a);

    const bool through = (!a.IsRegister() && !b.IsRegister()) || (a.Mode == mmConstant && b.Mode == mmLowRegister);
    const int steps = std::min(a.Size, b.Size);
    const bool clear = a.Mode != mmConstant && b.Size > a.Size;

    auto step = [&](int k) {
        if (through) {
            Load(16, a, k, Plain(a, k));
            Store(16, b, k);
        } else if (a.InEEPROM()) {
            EmitEepromAccess(a, k, false, b.Register + k);
        } else if (b.InEEPROM()) {
            EmitEepromAccess(b, k, true, a.Register + k);
        } else {
            Gen(Plain(a, k) + "->" + Plain(b, k));
        }
        Wrote(b, k);
    };
    // The bytes of B above A are cleared.
    bool zeroLoaded = false;
    auto clearByte = [&](int k) {
        if (b.Mode == mmHighRegister) {
            Gen("0->" + Plain(b, k));
        } else {
            if (!zeroLoaded) {
                GoBetween(16);
                Gen("0->r16");
                zeroLoaded = true;
            }
            Store(16, b, k);
        }
        Wrote(b, k);
    };

    if (!down) {
        for (int k = 0; k < steps; ++k)
            step(k);
        if (clear)
            for (int k = steps; k < b.Size; ++k)
                clearByte(k);
    } else {
        if (clear)
            for (int k = b.Size - 1; k >= steps; --k)
                clearByte(k);
        for (int k = steps - 1; k >= 0; --k)
            step(k);
    }
}

void TClicheMacro::Arithmetic()
{
    TMacroOperand& a = Ops[0];
    if (a.Mode == mmConstant)
        Fail(C.AVRMessages[avConstantAsResult]);
    if (a.Mode == mmPort && a.Size == 2)
        Fail(C.AVRMessages[avDoubleIORegisterAsResult]);
    const bool second = HasSecond();
    const bool down = Kind == okShiftRight || Kind == okRotateRight || Kind == okArithmeticShiftRight;
    CheckDirection(down);
    Protect(a);
    if (second)
        Protect(Ops[1]);

    const bool aThrough =
        !a.IsRegister() || (a.Mode == mmLowRegister && (Kind == okIncrement || Kind == okDecrement));
    const bool bThrough = second && (Ops[1].Mode >= mmVariable || (Kind == okXor && !Ops[1].IsRegister()) ||
                                         (Ops[1].Mode == mmConstant && a.Mode == mmLowRegister));
    const int steps = second ? std::min(a.Size, Ops[1].Size) : a.Size;

    bool first = true;
    auto byteStep = [&](int k, const std::string& src, bool loadSecond) {
        if (aThrough)
            Load(16, a, k, ReadText(a, k));
        std::string s = src;
        if (loadSecond) {
            Load(17, Ops[1], k, Plain(Ops[1], k));
            s = "r17";
        }
        Gen(OperationText(first, aThrough ? "r16" : ReadText(a, k), s));
        if (aThrough)
            Store(16, a, k);
        first = false;
    };

    if (down) {
        for (int k = steps - 1; k >= 0; --k)
            byteStep(k, "", false);
    } else {
        for (int k = 0; k < steps; ++k)
            byteStep(k, second && !bThrough ? Plain(Ops[1], k) : "", bThrough);
    }

    // A larger than B: the rest of A with B's missing bytes as 0.
    if (second && a.Size > Ops[1].Size) {
        const bool subtract = Kind == okSubtract || Kind == okSubtractSigned;
        if (subtract && (aThrough || a.Mode == mmHighRegister)) {
            for (int k = steps; k < a.Size; ++k)
                byteStep(k, "0", false);
        } else {
            // An EEPROM operand's address goes through r17: the 0 is
            // loaded again after every such load.
            bool zeroLoaded = false;
            for (int k = steps; k < a.Size; ++k) {
                if (aThrough)
                    Load(16, a, k, ReadText(a, k));
                if (!zeroLoaded || (aThrough && a.InEEPROM())) {
                    GoBetween(17);
                    Gen("0->r17");
                    zeroLoaded = true;
                }
                Gen(OperationText(first, aThrough ? "r16" : ReadText(a, k), "r17"));
                if (aThrough)
                    Store(16, a, k);
                first = false;
            }
        }
    }
}

void TClicheMacro::Compare()
{
    TMacroOperand& a = Ops[0];
    const std::int32_t t = Target;

    if (Kind == ckDecrement) {
        if (a.Size != 1)
            Fail(C.AVRMessages[avOneByteRegisterExpected]);
        Gen("r" + std::to_string(a.Register) + "--");
        if (!Long) {
            Branch(Relation->Branch, t);
        } else {
            Branch(Relation->Negated, C.Model.Pgm.Address + 2);
            Jump(t);
        }
        return;
    }

    TMacroOperand& b = Ops[1];
    if (a.Mode != mmConstant && b.Mode != mmConstant && a.Size != b.Size)
        Fail(C.AVRMessages[avOperandFormatsDiffer]);
    CheckDirection(false);
    Protect(a);
    Protect(b);

    const bool aThrough = !a.IsRegister();
    const bool bThrough = b.Mode >= mmVariable || (b.Mode == mmConstant && a.Mode == mmLowRegister);
    // (In)equality tests byte by byte and leaves at the first byte that
    // tells; a post-increment pointer would then stop wherever that was.
    // With one, every byte is compared with carry, so that the pointer
    // always moves past the whole operand.
    const bool stepping = a.Size > 1 && (IsPostIncrement(a) || IsPostIncrement(b));
    const bool chained = (Kind != ckEqual && Kind != ckNotEqual) || stepping;
    const int steps = std::min(a.Size, b.Size);

    std::vector<std::int32_t> holes;
    for (int k = 0; k < steps; ++k) {
        // The plain pattern, so that a post-increment pointer reaches each
        // byte in turn.
        if (aThrough)
            Load(16, a, k, Plain(a, k));
        std::string src = Plain(b, k);
        if (bThrough) {
            Load(17, b, k, src);
            src = "r17";
        } else if (chained && k > 0 && b.Mode == mmConstant) {
            // No compare with carry takes a constant.
            GoBetween(17);
            Gen(src + "->r17");
            src = "r17";
        }
        Gen((aThrough ? std::string("r16") : Plain(a, k)) + "=" + src + (chained && k > 0 ? "=" : ""));
        // A chain ends in one branch; (in)equality may leave at each byte.
        const bool last = k == steps - 1;
        if (!chained && Kind == ckEqual && (Long || !last))
            holes.push_back(Hole());
        if (!chained && Kind == ckNotEqual) {
            if (!Long)
                Branch(Relation->Branch, t);
            else if (!last)
                holes.push_back(Hole());
        }
    }

    if (chained) {
        if (!Long) {
            Branch(Relation->Branch, t);
        } else {
            Branch(Relation->Negated, C.Model.Pgm.Address + 2);
            Jump(t);
        }
    } else if (Kind == ckEqual) {
        if (!Long)
            Branch(Relation->Branch, t);
        else
            Jump(t);
        const std::int32_t after = C.Model.Pgm.Address;
        for (std::int32_t h : holes)
            Fill(h, "-=", after);
    } else if (Long) {
        Branch(Relation->Negated, C.Model.Pgm.Address + 2);
        const std::int32_t jump = C.Model.Pgm.Address;
        Jump(t);
        for (std::int32_t h : holes)
            Fill(h, "-=", jump);
    }
}

template <typename F>
void TClicheMacro::Run(F generate)
{
    Dry = true;
    Protected = Written = 0;
    generate();
    Dry = false;
    Protected = Written = 0;
    try {
        generate();
    } catch (...) {
        // An error of a generated statement is shown on the statement.
        RestoreScanner();
        throw;
    }
    RestoreScanner();
}

void TClicheMacro::Operation()
{
    Classify(false);
    // Adding a constant is subtracting its negation, byte for byte: no
    // instruction adds a constant with carry.
    if (Kind == okSubtractSigned || (Kind == okAdd && Ops[1].Mode == mmConstant)) {
        Ops[1].Constant = Negated(Ops[1].Constant);
        Kind = okSubtractSigned;
    }
    Run([this] {
        if (Kind == okMove)
            Move();
        else
            Arithmetic();
    });
}

void TClicheMacro::Condition(bool longBranch)
{
    Long = longBranch;
    Target = C.DefaultConstant;
    Classify(true);
    Run([this] { Compare(); });
    C.DefaultConstant = Target;
}

// ---------------------------------------------------------------------------

void TCliche::CompileMacroOperation(std::string_view statement)
{
    TClicheMacro(*this, statement).Operation();
}

void TCliche::CompileMacroCondition(std::string_view statement, bool longBranch)
{
    TClicheMacro(*this, statement).Condition(longBranch);
}
