#include "model/_Expression.h"
#include "model/_LineMessage.h"
#include "platform/CodePage.h"
#include "platform/RecordingUserServices.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>

namespace {

const std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
const std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

// Knows a few names; "later" has no value yet, as a label ahead in pass 0.
class TFakeResolver : public INameResolver {
public:
    bool ResolveName(TXStr& xstr, TNameValue& result) override
    {
        ++Calls;
        std::string name = TXStr::ReadNameOf(std::string_view(xstr.Text()).substr(
            static_cast<std::size_t>(std::min(xstr.Position, xstr.Length()))));
        auto it = Names.find(name);
        if (!IsNameStart(xstr.Char()) || it == Names.end())
            return false;
        xstr.Position += static_cast<std::int32_t>(name.size());
        result.Value = it->second;
        result.Defined = name != "later";
        return true;
    }

    std::map<std::string, std::int64_t> Names = {
        {"x", 21}, {"big", Max64}, {"min", Min64}, {"later", 0}, {"zero", 0}};
    int Calls = 0;
};

struct TResult {
    bool Found;
    std::int64_t Value;
    int Position;
};

class ExpressionTest : public ::testing::Test {
protected:
    ExpressionTest() { Expression.SetResolver(&Resolver); }

    TResult Eval(const std::string& line, int pass = 1)
    {
        X.SetText(line);
        X.Position = 0;
        Expression.Pass = pass;
        bool found = Expression.Evaluate();
        return {found, Expression.Value, X.Position};
    }

    // The line message that evaluating line raises, in UTF-8, and where.
    std::string Error(const std::string& line, int pass = 1)
    {
        try {
            Eval(line, pass);
        } catch (const ELineMessage& e) {
            return Cp1251ToUtf8(e.Message) + " @" + std::to_string(X.Position);
        }
        return "(no line message)";
    }

    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TXStr X{UI, Messages};
    TExpression Expression{X, UI, Messages};
    TFakeResolver Resolver;
};

} // namespace

TEST_F(ExpressionTest, Values)
{
    struct {
        const char* Line;
        std::int64_t Value;
        int Position;
    } cases[] = {
        // Precedence, left to right within a strength, truncating division.
        {"2+3*4", 14, 5},
        {"(2+3)*4", 20, 7},
        {"7/2", 3, 3},
        {"-7/2", -3, 4},
        {"7/-2", -3, 4},
        {"-7/-2", 3, 5},
        {"10-2-3", 5, 6},
        {"2*3/4", 1, 5},
        {"2*(3/4)", 0, 7},
        {"100/10/5", 2, 8},
        {"-7/2*2", -6, 6},
        {"1+2*3-4/2", 5, 9},
        {"8-(3-1)", 6, 7},
        {"((1))", 1, 5},
        {"((2+3)*(4-1))/5", 3, 15},
        {"(1)+(2)*(3)", 7, 11},
        {"2*(1+(3-1)*2)-1", 9, 15},
        // A leading sign belongs to the first term only.
        {"-2+3", 1, 4},
        {"-2*3+1", -5, 6},
        {"-(2+3)", -5, 6},
        {"-(2+3)*2", -10, 8},
        // ... to the whole term, not to its first factor: they differ where
        // the term's product wraps around.
        {"-(#h80000000*#h80000000*2)/2", 4611686018427387904, 28},
        {"-#h80000000*#h80000000*2/2", 4611686018427387904, 26},
        {"-min/2", 4611686018427387904, 6},
        {"-min/2+1", 4611686018427387905, 8},
        {"+5", 5, 2},
        {"--2", 2, 3},
        {"-(-2)", 2, 5},
        {"(-2+3)", 1, 6},
        // Signs on operands.
        {"2*-3", -6, 4},
        {"2--3", 5, 4},
        {"2+-3", -1, 4},
        // Operands: radixes, character literals, names.
        {"#hFF+#b1+#o10", 264, 13},
        {"\"AB\"+1", 0x4242, 6},
        {"\"ABCD\"", 0x44434241, 6},
        {"\"\"", 0, 2},
        {"x*2", 42, 3},
        {"later+1", 1, 7},
        // The byte selector.
        {"#h1234.1", 0x12, 8},
        {"300.0", 44, 5},
        {"(#h1234).1", 0x12, 10},
        {"-1.7", 0xFF, 4},
        {"2+#h1234.0", 0x36, 10},
        // The expression ends at a blank or a character that fits nowhere;
        // a trailing operator is left out.
        {"1 +2", 1, 1},
        {"1,2", 1, 1},
        {"1+", 1, 1},
        {"(1)+", 1, 3},
        {"1+-y", 1, 1},
        {"2*-(3)", 2, 1},
        {"x+unknown", 21, 1},
        {"3//note", 3, 1},
        // 64-bit two's complement wraps around.
        {"big+1", Min64, 5},
        {"min-1", Max64, 5},
        {"big*2", -2, 5},
        {"-min", Min64, 4},
        {"min*-1", Min64, 6},
        {"#hFFFFFFFF*#hFFFFFFFF", -8589934591, 21},
        {"min/1", Min64, 5},
        {"min/-2", Min64 / -2, 6},
        {"(min+1)/-1", Max64, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TResult r = Eval(c.Line);
        EXPECT_TRUE(r.Found);
        EXPECT_EQ(r.Value, c.Value);
        EXPECT_EQ(r.Position, c.Position);
        EXPECT_EQ(Expression.EndPosition, c.Position);
    }
}

TEST_F(ExpressionTest, NoExpression)
{
    for (const char* line : {"", "abc", "-abc", "+", " 1", "*2", ")", "y+1", "//1"}) {
        SCOPED_TRACE(line);
        X.SetText(line);
        X.Position = 0;
        EXPECT_FALSE(Expression.Evaluate());
        EXPECT_EQ(X.Position, 0);
    }
}

TEST_F(ExpressionTest, Errors)
{
    struct {
        const char* Line;
        const char* Message;
    } cases[] = {
        {"(1+2", "\" ) \" - expected @4"},
        {"(1+", "\" ) \" - expected @3"},
        {"((1)", "\" ) \" - expected @4"},
        {"()", "\" ) \" - expected @1"},
        {"1+2)", "Redundant \" ) \" in expression @3"},
        {"(1))", "Redundant \" ) \" in expression @3"},
        {"x.8", "Byte number can be from 0 to 7 @2"},
        {"x.", "Byte number expected @2"},
        {"x.a", "Byte number expected @2"},
        {"\"abcde\"+1", "Character constant longer than 4 characters @0"},
        {"1+#x", "Radix letter B, O or H expected after \"#\" @3"},
        {"\"ab", "\" expexted @3"},
        // Division by zero and the one quotient that does not fit, at the divisor.
        {"1/0", "Division by zero @2"},
        {"5+1/zero", "Division by zero @4"},
        {"1/(2-2)", "Division by zero @2"},
        {"min/-1", "Division overflow: the result does not fit 64 bits @4"},
        {"(-big-1)/(2-3)", "Division overflow: the result does not fit 64 bits @9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Error(c.Line), c.Message) << c.Line;
}

TEST_F(ExpressionTest, ErrorBeepsAndShowsItsText)
{
    Error("1/0");
    EXPECT_EQ(UI.Beeps, 1);
    ASSERT_EQ(UI.StatusTexts.size(), 1u);
    EXPECT_EQ(UI.StatusTexts[0], "Division by zero");
}

TEST_F(ExpressionTest, OwnMessagesInRussian)
{
    Expression.SetLanguage('R');
    EXPECT_EQ(Error("1/0"), "Деление на ноль @2");
    EXPECT_EQ(Error("min/-1"), "Переполнение при делении: результат не помещается в 64 бита @4");
    EXPECT_EQ(Error("\"abcde\""), "Символьная константа длиннее 4 символов @0");
}

TEST_F(ExpressionTest, PassZeroParsesButDoesNotCompute)
{
    TResult r = Eval("2+3*x", 0);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Value, 0);
    EXPECT_EQ(r.Position, 5);
    EXPECT_EQ(Eval("1/0", 0).Value, 0);
    EXPECT_EQ(Eval("min/-1", 0).Value, 0);
    EXPECT_EQ(Eval("#h1234.1", 0).Value, 0);
    // Syntax errors are raised in both passes.
    EXPECT_EQ(Error("(1+2", 0), "\" ) \" - expected @4");
    EXPECT_EQ(Error("x.9", 0), "Byte number can be from 0 to 7 @2");
    EXPECT_EQ(Error("\"abcde\"", 0), "Character constant longer than 4 characters @0");
}

TEST_F(ExpressionTest, DefinedFollowsTheResolver)
{
    Eval("x+1");
    EXPECT_TRUE(Expression.Defined);
    Eval("x+later*2");
    EXPECT_FALSE(Expression.Defined);
    Eval("5");
    EXPECT_TRUE(Expression.Defined);
}

TEST_F(ExpressionTest, WithoutResolverNamesAreNoOperands)
{
    Expression.SetResolver(nullptr);
    EXPECT_FALSE(Eval("x").Found);
    TResult r = Eval("1+x");
    EXPECT_EQ(r.Value, 1);
    EXPECT_EQ(r.Position, 1);
}

TEST_F(ExpressionTest, CharacterLiteralsCanBeSwitchedOff)
{
    Expression.CharLiteralsAllowed = false;
    EXPECT_FALSE(Eval("\"ab\"").Found);
    // Every evaluation allows them again, found or not.
    EXPECT_TRUE(Expression.CharLiteralsAllowed);
    EXPECT_EQ(Eval("\"ab\"").Value, 0x6261);
    Expression.CharLiteralsAllowed = false;
    EXPECT_EQ(Eval("1+\"ab\"").Value, 1);
    EXPECT_TRUE(Expression.CharLiteralsAllowed);
}

TEST_F(ExpressionTest, TheByteSelectorCanBeSwitchedOff)
{
    Expression.ByteSelectorAllowed = false;
    TResult r = Eval("3.1");
    EXPECT_EQ(r.Value, 3);
    EXPECT_EQ(r.Position, 1); // at the dot, for whoever reads on
    // Every evaluation allows it again.
    EXPECT_TRUE(Expression.ByteSelectorAllowed);
    EXPECT_EQ(Eval("#h1234.1").Value, 0x12);
}

// Random expressions against a recursive-descent reference with the same
// 64-bit wrap-around and truncating division.
namespace {

class TReference {
public:
    explicit TReference(const std::string& s) : S(s) {}
    // Empty when the expression divides by zero or overflows a division.
    std::optional<std::uint64_t> Top()
    {
        bool negative = Peek() == '-';
        if (Peek() == '+' || Peek() == '-')
            ++I;
        return Sum(negative);
    }

private:
    char Peek() const { return I < S.size() ? S[I] : '\0'; }
    // negateFirst: the leading sign, which negates the first term.
    std::optional<std::uint64_t> Sum(bool negateFirst = false)
    {
        auto v = Product();
        if (v && negateFirst)
            v = 0 - *v;
        while (v && (Peek() == '+' || Peek() == '-')) {
            char op = S[I++];
            auto w = Product();
            if (!w)
                return w;
            v = op == '+' ? *v + *w : *v - *w;
        }
        return v;
    }
    std::optional<std::uint64_t> Product()
    {
        auto v = Factor();
        while (v && (Peek() == '*' || Peek() == '/')) {
            char op = S[I++];
            auto w = Factor();
            if (!w)
                return w;
            if (op == '*') {
                v = *v * *w;
                continue;
            }
            auto a = static_cast<std::int64_t>(*v), b = static_cast<std::int64_t>(*w);
            if (b == 0 || (a == Min64 && b == -1))
                return std::nullopt;
            v = static_cast<std::uint64_t>(a / b);
        }
        return v;
    }
    std::optional<std::uint64_t> Factor()
    {
        std::optional<std::uint64_t> v;
        if (Peek() == '(') {
            ++I;
            v = Sum();
            ++I; // ")"
        } else {
            bool negative = Peek() == '-';
            if (Peek() == '+' || Peek() == '-')
                ++I;
            std::uint64_t n = 0;
            int base = 10;
            if (Peek() == '#') {
                base = 16;
                I += 2;
            }
            for (; I < S.size() && std::isxdigit(static_cast<unsigned char>(S[I])); ++I) {
                char c = S[I];
                int digit = c <= '9' ? c - '0' : c - 'A' + 10;
                n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            }
            v = negative ? 0 - n : n;
        }
        return v;
    }

    const std::string& S;
    std::size_t I = 0;
};

std::string RandomExpression(std::mt19937& rng, int depth)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string s;
    int terms = 1 + pick(4);
    for (int t = 0; t < terms; ++t) {
        if (t > 0)
            s += "+-*/"[pick(4)];
        if (depth > 0 && pick(4) == 0) {
            s += "(" + RandomExpression(rng, depth - 1) + ")";
            continue;
        }
        if (pick(4) == 0)
            s += "+-"[pick(2)];
        static const char* const numbers[] = {"0", "1", "2", "3", "7", "10", "255", "#hFFFFFFFF", "#h80000000",
            "4294967296", "99999999999"};
        s += numbers[pick(11)];
    }
    return s;
}

} // namespace

TEST_F(ExpressionTest, AgreesWithAReferenceEvaluator)
{
    std::mt19937 rng(1234);
    int errors = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string line = RandomExpression(rng, 3);
        if (i % 3 == 0)
            line = (i % 2 ? "-" : "+") + line;
        std::string copy = line;
        std::optional<std::uint64_t> expected = TReference(copy).Top();
        X.SetText(line);
        Expression.Pass = 1;
        if (!expected) {
            ++errors;
            EXPECT_THROW(Expression.Evaluate(), ELineMessage) << line;
            continue;
        }
        ASSERT_TRUE(Expression.Evaluate()) << line;
        EXPECT_EQ(Expression.Value, static_cast<std::int64_t>(*expected)) << line;
        EXPECT_EQ(X.Position, static_cast<int>(line.size())) << line;
    }
    EXPECT_GT(errors, 0); // the division errors were met
}
