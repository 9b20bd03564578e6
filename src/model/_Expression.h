#pragma once
// The integer expressions of statements, data-table cells and text blocks:
// numbers, character literals and names joined by "+", "-", "*", "/" and
// parentheses, with an optional byte selector ".N" after the whole. "*"
// and "/" bind more strongly than "+" and "-", operators of one strength
// apply from left to right, "/" truncates toward zero. Blanks are not
// allowed inside an expression: a blank ends it. Arithmetic is 64-bit
// two's complement and wraps around.
//
// The compiler makes two passes: in pass 0 expressions are only parsed
// (syntax errors are raised, every value is 0), in pass 1 they are
// computed.

#include "model/_AlgorithmMessages.h"
#include "model/_XDim.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <cstdint>
#include <string>
#include <vector>

// What a resolver gives for a name.
struct TNameValue {
    std::int64_t Value = 0;
    bool Defined = true; // false while the name has no value yet (a label ahead in pass 0)
};

// Resolves the names of expressions: the machine model's registers, bits,
// constants, variables and labels.
class INameResolver {
public:
    virtual ~INameResolver() = default;
    // Called with xstr at the place of a possible name. When a name it
    // knows stands there, it moves xstr past it, fills result and returns
    // true; otherwise it returns false and leaves xstr where it was.
    virtual bool ResolveName(TXStr& xstr, TNameValue& result) = 0;
};

class TExpression {
public:
    TExpression(TXStr& xstr, IUserServices& ui, const TAlgorithmMessages& msgs);

    // "E" or "R": the language of the evaluator's own messages.
    void SetLanguage(char letter);
    // May be null: then no name is an operand.
    void SetResolver(INameResolver* resolver) { Resolver = resolver; }
    INameResolver* GetResolver() const { return Resolver; }

    // Evaluates the expression at the scanner's position. True when one was
    // found: Value holds it (0 in pass 0), Defined tells whether every name
    // had a value, the scanner stands after it. False, with the scanner
    // back where it was, when nothing could be read. Errors raise
    // ELineMessage with the scanner at their place.
    bool Evaluate();

    std::int64_t Value = 0;
    bool Defined = true;
    std::int32_t EndPosition = 0; // scanner position after the expression
    int Pass = 1;                 // 0 parses only, 1 computes
    // A quoted string of up to 4 characters is an operand. The data-list
    // reader clears this before each item, where a quoted string is text;
    // every Evaluate sets it again when it returns.
    bool CharLiteralsAllowed = true;
    // A byte selector ".N" after the whole expression. The template matcher
    // clears this for a bit index, after which a further ".N" is a second
    // bit index, not a byte of the first; every Evaluate sets it again when
    // it returns.
    bool ByteSelectorAllowed = true;

private:
    struct TToken {
        std::int64_t Value = -1; // the operand; -1 for operators and parentheses
        char Operator = 0;       // 0 for an operand, else ( ) + - * /
        std::int32_t Position = 0;
    };
    struct TGroup {
        std::uint64_t Sum = 0;
        std::uint64_t Term = 1;
        char AddOperator = '+';
        char MulOperator = '*';
        std::int32_t Position = 0;
    };

    // A number with no operator after it, evaluated without tokens; false,
    // the scanner unmoved, for anything else.
    bool LoneNumber();
    bool Tokenize();
    bool ReadOperand(std::uint64_t& operand);
    void Append(char op, std::int64_t value, std::int32_t position);
    std::uint64_t Compute();
    void Apply(TGroup& group, std::uint64_t operand, std::int32_t position);
    [[noreturn]] void Error(const std::string& text);

    TXStr& XStr;
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
    const std::string* OwnMessages;
    INameResolver* Resolver = nullptr;

    bool ExpectOperand = true;
    std::int32_t Depth = 0;
    TXDim<TToken> Tokens{256};
    std::vector<TGroup> Groups;
    bool NegateFirst = false; // a leading "-" before the first term
    bool FirstTermOpen = true; // the outermost group's first term is not complete yet
};
