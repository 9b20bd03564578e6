#include "compiler/_Cliche.h"

#include "model/_LineMessage.h"

#include <algorithm>
#include <bit>
#include <utility>

void TClicheState::Clear()
{
    Signature.clear();
    Registers = {};
    RegisterCount = 0;
    Constants = {};
    ConstantCount = 0;
    ConstantPosition = 0;
    Ports = {};
    PortCount = 0;
    PortPosition = 0;
    BitIndex = -1;
    BitPosition = 0;
    SRAMVariables = {};
    SRAMCount = 0;
    EEPROMVariables = {};
    EEPROMCount = 0;
    Formats = {};
    FormatCount = 0;
    Start = 0;
}

TCliche::TCliche(IUserServices& ui, const TAVRMessages& avrMessages, const TAlgorithmMessages& messages, TXStr& xstr,
    TExpression& expression, TWComponents& model)
    : UI(ui), AVRMessages(avrMessages), Messages(messages), XStr(xstr), Expression(expression), Model(model)
{
    State.Signature.reserve(64);
}

void TCliche::SetTemplates(const TChipTemplates& templates)
{
    TemplateLists = templates;
    for (std::size_t k = 0; k < TemplateLists.size(); ++k) {
        PatternIndex[k].Clear();
        for (std::size_t i = 0; i < TemplateLists[k].size(); ++i)
            PatternIndex[k].Add(TemplateLists[k][i].Pattern, static_cast<std::int32_t>(i));
    }
}

TTemplateKind TCliche::KindOf(std::string_view kind) const
{
    if (kind == ConditionsKind)
        return tkConditions;
    if (kind == SkipsKind)
        return tkSkips;
    if (kind == InvertedSkipsKind)
        return tkInvertedSkips;
    return tkOperations;
}

const TChipTemplateList& TCliche::List(std::string_view kind) const
{
    return TemplateLists[KindOf(kind)];
}

bool TCliche::SamePattern(std::string_view pattern, std::string_view signature)
{
    return SameTextCI(pattern, signature);
}

// ---------------------------------------------------------------------------
// Matching

bool TCliche::CompileTemplate(std::string_view statement, std::string_view kind)
{
    const TTemplateKind k = KindOf(kind);
    ParseOperation(statement);
    // The first equal pattern decides, even when its template declines:
    // template order is priority.
    const std::int32_t found = PatternIndex[static_cast<std::size_t>(k)].Find(State.Signature);
    if (found < 0)
        return false;
    if (!EmitTemplate(TemplateLists[static_cast<std::size_t>(k)][static_cast<std::size_t>(found)]))
        return false;
    ++Instructions;
    return true;
}

// ---------------------------------------------------------------------------
// Classifying

void TCliche::ParseOperation(std::string_view statement)
{
    // The operation compilers have the scanner on the statement already.
    XStr.ResetText(statement);
    State.Clear();
    OperandBefore = false;
    State.Start = XStr.Position;
    State.ConstantPosition = XStr.Position;
    for (;;) {
        // Blanks never reach the signature, and no operand starts with one.
        while (XStr.Char() == ' ')
            ++XStr.Position;
        if (XStr.AtEnd())
            break;
        if (PlainCharacter(XStr.Char(), XStr.Char(1))) {
            CopyCharacters();
            OperandBefore = false;
            continue;
        }
        if (ParseReservedWord()) {
            OperandBefore = false;
            continue;
        }
        // A format belongs to the operand before it. Registers and I/O
        // registers are tried first: no constant, variable or label may
        // carry their names or their "r"/"p" forms, so the order changes
        // nothing but spares the expression's name look-ups on the most
        // common operands.
        if (ParseRegister() || ParsePort() || ParseConstant() || ParseSRAMVariable() || ParseEEPROMVariable() ||
            ParseIOBit() || ParseBitIndex() || ParseFormat()) {
            OperandBefore = true;
            continue;
        }
        CopyCharacters();
        OperandBefore = false;
    }
}

bool TCliche::PlainCharacter(char c, char next) const
{
    // Every operand starts with a name character, a sign, a parenthesis,
    // a number's "#", a quote, an address's "@", a bit index's dot or a
    // format's colon, unless a table holds a name of other characters or
    // the expressions read names of another resolver (labels are names).
    if (IsNameChar(c) || Expression.GetResolver() != &Model || Model.WorkingRegisters.Names.MayStartWith(c) ||
        Model.IORegisters.Names.MayStartWith(c) || Model.SRAM.Names.MayStartWith(c) ||
        Model.EEPROM.Names.MayStartWith(c) || Model.IOBits.MayStartWith(c) || Model.Constants.MayStartWith(c))
        return false;
    switch (c) {
    case '(':
    case '#':
    case '"':
    case '@':
    case '.':
    case ':':
        return false;
    case '+':
    case '-':
        // A sign starts an expression only when an operand, another sign
        // or a parenthesis follows it ("->" and "++" are no expressions).
        switch (next) {
        case '+':
        case '-':
        case '(':
        case '#':
        case '"':
        case '@':
            return false;
        default:
            return !IsNameChar(next) && !Model.Constants.MayStartWith(next);
        }
    default:
        return true;
    }
}

bool TCliche::ParseReservedWord()
{
    const char first = XStr.Char();
    if (!IsNameStart(first))
        return false;
    // A reserved word is the whole run of name characters here; the words
    // are compared only with those of its length and its first letter: a
    // set of word numbers (table order) by length and folded first letter,
    // "_" after "Z".
    static constexpr std::size_t Longest = 15;
    static_assert(ReservedWords.size() <= 32);
    const auto slot = [](std::size_t length, char c) {
        const char u = UpCase(c);
        return length * 27 + static_cast<std::size_t>(u == '_' ? 26 : u - 'A');
    };
    static const std::array<std::uint32_t, (Longest + 1) * 27> words = [&] {
        std::array<std::uint32_t, (Longest + 1) * 27> sets{};
        for (std::size_t w = 0; w < ReservedWords.size(); ++w)
            sets.at(slot(ReservedWords[w].size(), ReservedWords[w][0])) |= std::uint32_t{1} << w;
        return sets;
    }();
    const std::int32_t start = XStr.Position;
    std::int32_t length = 1;
    while (IsNameChar(XStr.Char(length)))
        ++length;
    if (static_cast<std::size_t>(length) > Longest)
        return false;
    const std::string_view run =
        std::string_view(XStr.Text()).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    for (std::uint32_t set = words[slot(static_cast<std::size_t>(length), first)]; set != 0; set &= set - 1) {
        const std::string_view word = ReservedWords[static_cast<std::size_t>(std::countr_zero(set))];
        if (!SameTextCI(word, run))
            continue;
        // The words of the variable codes stand for a declared variable
        // in the templates; typed as such they would match a variable's
        // template with no variable behind it, and the access would go
        // to whatever address the default constant holds.
        if (SameTextCI(word, "VAR") || SameTextCI(word, "EEVAR"))
            FailAtVariableCode(start, word.size());
        XStr.Position += length;
        State.Signature.append(XStr.Text(), static_cast<std::size_t>(start), word.size());
        return true;
    }
    return false;
}

void TCliche::FailAtVariableCode(std::int32_t start, std::size_t length)
{
    XStr.Position = start;
    Fail(AVRMessages[avReservedWord] + " \"" + XStr.Text().substr(static_cast<std::size_t>(start), length) + "\"");
}

bool TCliche::ParseConstant()
{
    const std::int32_t start = XStr.Position;
    if (!Expression.Evaluate())
        return false;
    if (State.ConstantCount == 2)
        Fail(AVRMessages[avTooManyImmediates]);
    State.Constants[static_cast<std::size_t>(State.ConstantCount++)] = Expression.Value;
    State.ConstantPosition = start;
    State.Signature += '#';
    return true;
}

bool TCliche::ParseRegister()
{
    if (!Model.ParseRegisterNumber(XStr) && !Model.FindRegisterName(XStr))
        return false;
    if (State.RegisterCount == 2)
        Fail(AVRMessages[avTooManyRegisters]);
    const TOperandMatch& m = Model.WorkingRegisters.Match;
    TClicheRegister& r = State.Registers[static_cast<std::size_t>(State.RegisterCount++)];
    r.Index = static_cast<std::int32_t>(m.Number);
    r.Size = m.Size;
    r.Start = m.TextPosition;
    r.End = m.EndPosition;
    r.SignatureLength = static_cast<std::int32_t>(State.Signature.size());
    State.Signature += 'R';
    return true;
}

bool TCliche::ParseSRAMVariable()
{
    const std::int32_t i = Model.SRAM.Names.Find(XStr);
    if (i < 0)
        return false;
    const TVariableRecord& v = Model.SRAM.Names[i];
    XStr.Position += static_cast<std::int32_t>(v.Name.size());
    if (State.SRAMCount == 2)
        Fail(AVRMessages[avTooManySRAMVariables]);
    State.SRAMVariables[static_cast<std::size_t>(State.SRAMCount++)] = {v.Address, v.ElementSize};
    State.Signature += "VAR";
    return true;
}

bool TCliche::ParseEEPROMVariable()
{
    const std::int32_t i = Model.EEPROM.Names.Find(XStr);
    if (i < 0)
        return false;
    const TVariableRecord& v = Model.EEPROM.Names[i];
    XStr.Position += static_cast<std::int32_t>(v.Name.size());
    if (State.EEPROMCount == 2)
        Fail(AVRMessages[avTooManyEEPROMVariables]);
    State.EEPROMVariables[static_cast<std::size_t>(State.EEPROMCount++)] = {v.Address, v.ElementSize};
    State.Signature += "EEVAR";
    return true;
}

bool TCliche::ParsePort()
{
    if (!Model.ParsePortNumber(XStr) && !Model.FindPortName(XStr))
        return false;
    if (State.PortCount == 2)
        Fail(AVRMessages[avTooManyPorts]);
    const TOperandMatch& m = Model.IORegisters.Match;
    State.Ports[static_cast<std::size_t>(State.PortCount++)] = {static_cast<std::int32_t>(m.Number), m.Size, false};
    State.PortPosition = m.EndPosition;
    State.Signature += 'P';
    return true;
}

bool TCliche::ParseIOBit()
{
    const std::int32_t i = Model.IOBits.Find(XStr);
    if (i < 0)
        return false;
    const TIOBitRecord& b = Model.IOBits[i];
    const std::int32_t start = XStr.Position;
    XStr.Position += static_cast<std::int32_t>(b.Name.size());
    if (State.PortCount == 2)
        Fail(AVRMessages[avTooManyPorts]);
    if (State.BitIndex >= 0)
        Fail(AVRMessages[avTooManyBitIndexes]);
    State.Ports[static_cast<std::size_t>(State.PortCount++)] = {static_cast<std::int32_t>(b.Register), 1, true};
    State.PortPosition = XStr.Position;
    State.BitIndex = b.Bit;
    State.BitPosition = start;
    State.Signature += "P.";
    return true;
}

bool TCliche::ParseBitIndex()
{
    if (XStr.Char() != '.')
        return false;
    const std::int32_t dot = XStr.Position;
    ++XStr.Position;
    // The bit number takes no byte selector: a further ".N" is a second
    // bit index.
    Expression.ByteSelectorAllowed = false;
    if (!Expression.Evaluate()) {
        XStr.Position = dot;
        // After an operand the dot can only mean a bit of it; taken as an
        // ordinary character it would make the statement another one
        // ("PORTB. = 1" the form of a named bit, on bit 0 of the wrong
        // register).
        if (OperandBefore)
            Fail(AVRMessages[avBitIndexExpected]);
        return false;
    }
    if (State.BitIndex >= 0)
        FailAt(dot, AVRMessages[avTooManyBitIndexes]);
    if (Expression.Value < 0 || Expression.Value > 7)
        Fail(AVRMessages[avBitIndexRange]);
    State.BitIndex = static_cast<std::int32_t>(Expression.Value);
    State.BitPosition = dot + 1;
    State.Signature += '.';
    return true;
}

bool TCliche::ParseFormat()
{
    if (XStr.Char() != ':')
        return false;
    ++XStr.Position;
    if (XStr.AtEnd() || !XStr.MatchSize())
        throw ELineMessage(UI, Messages[alFormatDeclarationExpected]);
    if (State.FormatCount == 2)
        throw ELineMessage(UI, Messages[alTooManyFormatDeclarations]);
    State.Formats[static_cast<std::size_t>(State.FormatCount++)] = XStr.Size;
    State.Signature += 'F';
    return true;
}

void TCliche::CheckLoneLetter()
{
    // A lone "R" or "P" is a register or I/O register the user meant but
    // did not number: name it instead of copying it into the signature.
    const char c = XStr.Char();
    const char u = UpCase(c);
    if ((u == 'R' || u == 'P') && !IsNameChar(XStr.Char(-1)) && !IsNameChar(XStr.Char(1)))
        Fail(AVRMessages[avUndeclaredName] + " \"" + c + "\"");
}

void TCliche::CopyCharacters()
{
    // A word that is no operand is copied whole, never split into operands.
    const bool word = IsNameChar(XStr.Char()) && IsNameChar(XStr.Char(1));
    do {
        CheckLoneLetter();
        State.Signature += XStr.Char();
        ++XStr.Position;
    } while (word && IsNameChar(XStr.Char()));
}

// ---------------------------------------------------------------------------
// Emitting

void TCliche::Fail(std::string text)
{
    throw EAVRMessage(UI, std::move(text));
}

void TCliche::FailAt(std::int32_t position, std::string text)
{
    XStr.Position = position;
    Fail(std::move(text));
}

void TCliche::CheckByte(std::int64_t value)
{
    if (value < -128 || value > 255)
        FailAt(State.ConstantPosition, AVRMessages[avConstantIs] + std::to_string(value) + AVRMessages[avAtMost255]);
}

void TCliche::Emit(std::uint32_t word)
{
    Model.Pgm.Emit(static_cast<std::uint16_t>(word & 0xFFFF), Model.Cursor.Pos);
}

namespace {

// Negation and differences in two's complement, so that no value the
// evaluator can give overflows.
std::int64_t Negated(std::int64_t v)
{
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v));
}

std::int64_t Offset(std::int64_t target, std::int32_t address)
{
    const std::uint64_t from = static_cast<std::uint64_t>(std::int64_t{address}) + 1u;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(target) - from);
}

} // namespace

bool TCliche::EmitTemplate(const TChipTemplate& entry)
{
    const std::uint32_t o = entry.Options;
    std::uint32_t word = entry.Opcode;
    const TClicheState& s = State;
    const bool secondPass = Expression.Pass != 0;

    std::int64_t c0 = s.ConstantCount > 0 ? s.Constants[0] : std::int64_t{DefaultConstant};

    TClicheRegister r0 = s.Registers[0];
    TClicheRegister r1 = s.Registers[1];
    std::int32_t registers = s.RegisterCount;
    // Swapping needs two operands; with one it would leave register 0
    // unset.
    if ((o & optR) && registers == 2)
        std::swap(r0, r1);

    if (registers == 2 && (o & (optH | opth | optW))) {
        if (o & optH) {
            if (r0.Index < 16 || r0.Index > 31 || r1.Index < 16 || r1.Index > 31)
                Fail(AVRMessages[avRegister16To31Only]);
            word ^= (static_cast<std::uint32_t>(r0.Index & 15) << 4) | static_cast<std::uint32_t>(r1.Index & 15);
        } else if (o & opth) {
            if (r0.Index < 16 || r0.Index > 23 || r1.Index < 16 || r1.Index > 23)
                Fail(AVRMessages[avRegister16To23Only]);
            word ^= (static_cast<std::uint32_t>(r0.Index & 7) << 4) | static_cast<std::uint32_t>(r1.Index & 7);
        } else {
            for (const TClicheRegister* r : {&r0, &r1})
                if (r->Index & 1)
                    FailAt(r->End, AVRMessages[avEvenRegisterOnly]);
            word ^= (static_cast<std::uint32_t>(r0.Index / 2) << 4) | static_cast<std::uint32_t>(r1.Index / 2);
        }
        Emit(word);
        return true;
    }

    if ((o & optD) && registers >= 1) {
        r1 = r0;
        registers = 2;
    }

    if ((o & optK) && registers == 1) {
        if (r0.Index < 16)
            return false;
        r0.Index &= 15;
    }

    if (registers >= 1)
        word ^= static_cast<std::uint32_t>(r0.Index) << 4;
    if (registers == 2)
        word ^= static_cast<std::uint32_t>(r1.Index & 15) | (static_cast<std::uint32_t>(r1.Index & 16) << 5);

    if (o & optK) {
        // The statement's value must fit a byte, signed or unsigned. A
        // complement maps a byte to a byte, so the value is tested as
        // written; a negation is arithmetic ("r24-5" subtracts 5), so the
        // negated value is the one that must fit.
        std::int64_t v = c0;
        if (!(o & optM))
            CheckByte(v);
        if (o & optN)
            v = ~v;
        if (o & optM) {
            // The message gives the value as the statement writes it, with
            // the range that its negation fitting a byte leaves.
            v = Negated(v);
            if (v < -128 || v > 255)
                FailAt(State.ConstantPosition,
                    AVRMessages[avConstantIs] + std::to_string(c0) + AVRMessages.Extra(axNegatedConstantRange));
        }
        const auto b = static_cast<std::uint32_t>(v & 0xFF);
        word ^= (b & 0x0F) | ((b & 0xF0) << 4);
    }

    if (o & optq) {
        if (c0 < 0 || c0 > 63)
            FailAt(s.ConstantPosition, AVRMessages[avConstantIs] + std::to_string(c0) + AVRMessages[avAtMost63]);
        const auto q = static_cast<std::uint32_t>(c0);
        word ^= (q & 7) | (((q >> 3) & 3) << 10) | (((q >> 5) & 1) << 13);
    }

    if (o & optQ) {
        std::int64_t v = c0;
        if (v < 0) {
            word ^= 0x100; // the opposite instruction
            v = Negated(v);
        }
        if (v < 0 || v > 63)
            FailAt(s.ConstantPosition, AVRMessages[avConstantIs] + std::to_string(c0) + AVRMessages[avAtMost63]);
        const auto k = static_cast<std::uint32_t>(v);
        word ^= (k & 15) | (((k >> 4) & 3) << 6);
    }

    if (s.PortCount > 0) {
        const std::int32_t port = s.Ports[0].Index;
        const auto p = static_cast<std::uint32_t>(port);
        if (s.BitIndex < 0) {
            if (port > 63)
                FailAt(s.PortPosition, AVRMessages[avPortIndexIs] + std::to_string(port) + AVRMessages[avAtMost63]);
            word ^= (p & 15) | (((p >> 4) & 3) << 9);
        } else {
            if (port > 31)
                FailAt(s.PortPosition, AVRMessages[avPortIndexIs] + std::to_string(port) + AVRMessages[avAtMost31Here]);
            word ^= (p & 31) << 3;
        }
    }

    if (const std::uint32_t bits = o & (optA | optB | opt8)) {
        if (c0 != 0 && c0 != 1) {
            XStr.Position = s.ConstantPosition;
            if (o & optS)
                return false;
            Fail(AVRMessages[avConstantIs] + std::to_string(c0) + AVRMessages[avZeroOrOne]);
        }
        const auto v = static_cast<std::uint32_t>(c0);
        if (bits == optA)
            word ^= v << 9;
        else if (bits == optB)
            word ^= v << 10;
        else if (bits == opt8)
            word ^= v << 7;
        // A relative branch that follows takes the target.
        c0 = DefaultConstant;
    }

    if (s.BitIndex >= 0)
        word ^= static_cast<std::uint32_t>(s.BitIndex);

    if (o & optL) {
        // The address field has 22 bits.
        const std::int64_t limit = std::min<std::int64_t>(Model.Pgm.Size, std::int64_t{1} << 22);
        if (c0 < 0 || c0 >= limit)
            FailAt(s.ConstantPosition,
                AVRMessages[avProgramAddress] + std::to_string(c0) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
        const auto a = static_cast<std::uint32_t>(c0);
        word ^= ((a >> 16) & 1) | (((a >> 17) & 0x1F) << 4);
    }

    // Relative targets are known only in the second pass; the first keeps
    // the field 0 and tests nothing.
    if ((o & optr) && secondPass) {
        const std::int64_t offset = Offset(c0, Model.Pgm.Address);
        if (offset < -2048 || offset > 2047)
            FailAt(s.ConstantPosition, AVRMessages[avVectorTooLong]);
        word ^= static_cast<std::uint32_t>(offset) & 0xFFF;
    }

    if ((o & optC) && secondPass) {
        const std::int64_t offset = Offset(c0, Model.Pgm.Address);
        if (offset < -64 || offset > 63)
            FailAt(s.Start, AVRMessages[avVectorTooLong]);
        word ^= (static_cast<std::uint32_t>(offset) & 0x7F) << 3;
    }

    // The second word's address is tested before anything is stored, so a
    // failing statement leaves no word behind.
    std::int64_t address = 0;
    if (o & optk) {
        address = s.SRAMCount > 0 ? std::int64_t{s.SRAMVariables[0].Address} : c0;
        // The address word has 16 bits.
        const std::int64_t limit = std::min<std::int64_t>(Model.SRAM.Size, std::int64_t{1} << 16);
        if (address < 0 || address >= limit)
            FailAt(s.ConstantCount > 0 ? s.ConstantPosition : s.Start,
                AVRMessages[avSRAMAddress] + std::to_string(address) + AVRMessages[avOutOfLimit] + std::to_string(limit - 1));
    }

    const std::int32_t words = 1 + ((o & optk) ? 1 : 0) + ((o & optL) ? 1 : 0);
    if (words > 1)
        Model.Pgm.CheckSpace(words);
    Emit(word);
    if (o & optk)
        Emit(static_cast<std::uint32_t>(address));
    if (o & optL)
        Emit(static_cast<std::uint32_t>(c0));
    return true;
}
