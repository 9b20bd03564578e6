#include "model/_Expression.h"

#include "model/_Arithmetic.h"
#include "model/_LineMessage.h"
#include "model/_MessageTable.h"
#include "platform/CodePage.h"

#include <array>
#include <limits>

namespace {

// The evaluator's messages that the algorithm message table has no entry for.
enum { msgLiteralTooLong, msgDivisionByZero, msgDivisionOverflow, msgCount };

const char* const EnglishUtf8[msgCount] = {
    "Character constant longer than 4 characters",
    "Division by zero",
    "Division overflow: the result does not fit 64 bits",
};
const char* const RussianUtf8[msgCount] = {
    "Символьная константа длиннее 4 символов",
    "Деление на ноль",
    "Переполнение при делении: результат не помещается в 64 бита",
};

const TBilingualTable<msgCount>& OwnTables()
{
    static const TBilingualTable<msgCount> tables(EnglishUtf8, RussianUtf8);
    return tables;
}

// Sets a flag again however the scope is left.
class TRestoreTrue {
public:
    explicit TRestoreTrue(bool& flag) : Flag(flag) {}
    ~TRestoreTrue() { Flag = true; }
    TRestoreTrue(const TRestoreTrue&) = delete;
    TRestoreTrue& operator=(const TRestoreTrue&) = delete;

private:
    bool& Flag;
};

} // namespace

TExpression::TExpression(TXStr& xstr, IUserServices& ui, const TAlgorithmMessages& msgs)
    : XStr(xstr), UI(ui), Messages(msgs), OwnMessages(OwnTables().English.data())
{
}

void TExpression::SetLanguage(char letter)
{
    if (letter == 'E')
        OwnMessages = OwnTables().English.data();
    else if (letter == 'R')
        OwnMessages = OwnTables().Russian.data();
}

void TExpression::Error(const std::string& text)
{
    throw ELineMessage(UI, text);
}

bool TExpression::Evaluate()
{
    TRestoreTrue literals(CharLiteralsAllowed);
    TRestoreTrue selector(ByteSelectorAllowed);
    Defined = true;
    std::int32_t start = XStr.Position;

    // A leading sign belongs to the first term only: -2+3 is 1, and
    // -a*b/c is -(a*b/c), whose value can differ from (-a)*b/c when a
    // product wraps.
    NegateFirst = false;
    if (XStr.Char() == '+' || XStr.Char() == '-') {
        NegateFirst = XStr.Char() == '-';
        ++XStr.Position;
    }
    if (!LoneNumber()) {
        if (!Tokenize()) {
            XStr.Position = start;
            return false;
        }
        Value = Pass == 0 ? 0 : static_cast<std::int64_t>(Compute());
    }

    if (ByteSelectorAllowed && XStr.Char() == '.') {
        ++XStr.Position;
        std::int32_t at = XStr.Position;
        if (!XStr.ReadNumber())
            Error(Messages[alByteNumberExpected]);
        if (XStr.Number > 7) {
            XStr.Position = at;
            Error(Messages[alByteNumberRange]);
        }
        Value = TArithmetic::ByteOf(static_cast<int>(XStr.Number), Value);
    }
    EndPosition = XStr.Position;
    return true;
}

bool TExpression::LoneNumber()
{
    // Most operands of statements are a number alone ("100", "#h0F"),
    // which needs neither tokens nor groups. Anything after it that the
    // tokens would read (an operator, a closing parenthesis) takes the
    // general way, from the number again.
    const char c = XStr.Char();
    if (c != '#' && (c < '0' || c > '9'))
        return false;
    const std::int32_t at = XStr.Position;
    if (!XStr.ReadNumber())
        return false;
    switch (XStr.Char()) {
    case ')':
    case '+':
    case '-':
    case '*':
    case '/':
        XStr.Position = at;
        return false;
    default:
        break;
    }
    const auto n = static_cast<std::uint64_t>(XStr.Number);
    Value = Pass == 0 ? 0 : static_cast<std::int64_t>(NegateFirst ? 0 - n : n);
    EndPosition = XStr.Position;
    return true;
}

void TExpression::Append(char op, std::int64_t value, std::int32_t position)
{
    TToken t;
    t.Value = value;
    t.Operator = op;
    t.Position = position;
    Tokens.Add(t);
}

bool TExpression::Tokenize()
{
    Tokens.SetCount(0);
    ExpectOperand = true;
    Depth = 0;
    for (;;) {
        std::int32_t at = XStr.Position;
        char c = XStr.Char();
        if (ExpectOperand) {
            if (c == '(') {
                if (Tokens.GetCount() == 0)
                    Append('(', -1, at); // encloses the whole expression
                ++Depth;
                Append('(', -1, at);
                ++XStr.Position;
                continue;
            }
            bool negative = false;
            if (c == '+' || c == '-') {
                negative = c == '-';
                ++XStr.Position;
            }
            std::uint64_t operand = 0;
            if (!ReadOperand(operand)) {
                XStr.Position = at;
                break;
            }
            if (Tokens.GetCount() == 0)
                Append('(', -1, at);
            Append(0, static_cast<std::int64_t>(negative ? 0 - operand : operand), at);
            ExpectOperand = false;
        } else if (c == ')') {
            if (Depth == 0)
                Error(Messages[alRedundantParenthesis]); // the scanner stands at the ")"
            Append(')', -1, at);
            --Depth;
            ++XStr.Position;
        } else if (c == '+' || c == '-' || c == '*' || c == '/') {
            Append(c, -1, at);
            ++XStr.Position;
            ExpectOperand = true;
        } else {
            break;
        }
    }

    if (Tokens.GetCount() == 0)
        return false;
    if (Depth > 0)
        Error(Messages[alClosingParenthesisExpected]);
    const TToken& last = Tokens[Tokens.LastIndex()];
    if (last.Operator != 0 && last.Operator != ')') {
        // An operator with no operand after it is not part of the expression.
        XStr.Position = last.Position;
        Tokens.SetCount(Tokens.GetCount() - 1);
    }
    Append(')', -1, XStr.Position);
    EndPosition = XStr.Position;
    return true;
}

bool TExpression::ReadOperand(std::uint64_t& operand)
{
    std::int32_t at = XStr.Position;
    if (XStr.ReadNumber()) {
        operand = static_cast<std::uint64_t>(XStr.Number);
        return true;
    }
    if (CharLiteralsAllowed && XStr.Char() == '"') {
        XStr.ReadString();
        if (XStr.String.size() > 4) {
            XStr.Position = at;
            Error(OwnMessages[msgLiteralTooLong]);
        }
        operand = 0;
        for (std::size_t i = 0; i < XStr.String.size(); ++i)
            operand |= std::uint64_t{static_cast<unsigned char>(XStr.String[i])} << (8 * i);
        return true;
    }
    TNameValue name;
    if (Resolver && Resolver->ResolveName(XStr, name)) {
        operand = static_cast<std::uint64_t>(name.Value);
        if (!name.Defined)
            Defined = false;
        return true;
    }
    return false;
}

// Left to right with one group per parenthesis: a group adds up its terms,
// a term multiplies and divides its operands; a closed group is an operand
// of the group around it.
std::uint64_t TExpression::Compute()
{
    Groups.clear();
    FirstTermOpen = true;
    std::uint64_t result = 0;
    for (const TToken& t : Tokens) {
        switch (t.Operator) {
        case '(':
            Groups.push_back(TGroup{});
            Groups.back().Position = t.Position;
            break;
        case 0:
            Apply(Groups.back(), static_cast<std::uint64_t>(t.Value), t.Position);
            break;
        case '*':
        case '/':
            Groups.back().MulOperator = t.Operator;
            break;
        case '+':
        case '-':
        case ')': {
            TGroup& g = Groups.back();
            if (FirstTermOpen && Groups.size() == 1) {
                FirstTermOpen = false;
                if (NegateFirst)
                    g.Term = 0 - g.Term;
            }
            g.Sum = g.AddOperator == '+' ? g.Sum + g.Term : g.Sum - g.Term;
            g.Term = 1;
            g.MulOperator = '*';
            if (t.Operator != ')') {
                g.AddOperator = t.Operator;
                break;
            }
            std::uint64_t sum = g.Sum;
            std::int32_t position = g.Position;
            Groups.pop_back();
            if (Groups.empty())
                result = sum;
            else
                Apply(Groups.back(), sum, position);
            break;
        }
        }
    }
    return result;
}

void TExpression::Apply(TGroup& group, std::uint64_t operand, std::int32_t position)
{
    if (group.MulOperator == '*') {
        group.Term *= operand;
        return;
    }
    std::int64_t divisor = static_cast<std::int64_t>(operand);
    std::int64_t dividend = static_cast<std::int64_t>(group.Term);
    if (divisor == 0) {
        XStr.Position = position;
        Error(OwnMessages[msgDivisionByZero]);
    }
    if (divisor == -1 && dividend == std::numeric_limits<std::int64_t>::min()) {
        XStr.Position = position;
        Error(OwnMessages[msgDivisionOverflow]);
    }
    group.Term = static_cast<std::uint64_t>(dividend / divisor);
}
