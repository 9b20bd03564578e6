// The expression evaluator and the data-list reader over arbitrary lines,
// in both passes, with a resolver that knows a few names. Line messages
// are the expected errors; a crash, undefined behaviour, a position outside
// the line or passes that disagree on the syntax are faults.

#include "model/_AlgorithmMessages.h"
#include "model/_DataLine.h"
#include "model/_Expression.h"
#include "model/_LineMessage.h"
#include "model/_XStr.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"

#include "ScratchFolder.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace {

// Names of every kind the machine model resolves: plain values, the
// extremes, a name still without a value, and an "@" address that reads
// its own byte selector as the machine model does.
class TFuzzResolver : public INameResolver {
public:
    bool ResolveName(TXStr& xstr, TNameValue& result) override
    {
        std::int32_t start = xstr.Position;
        bool address = xstr.Char() == '@';
        if (address)
            ++xstr.Position;
        std::string name = xstr.ReadName();
        auto it = Names.find(name);
        if (name.empty() || !IsNameStart(name[0]) || it == Names.end() || address != (name == "var")) {
            xstr.Position = start;
            return false;
        }
        result.Value = it->second;
        result.Defined = name != "later";
        if (address && xstr.Char() == '.' && xstr.Char(1) >= '0' && xstr.Char(1) <= '3') {
            result.Value = (result.Value >> (8 * (xstr.Char(1) - '0'))) & 0xFF;
            xstr.Position += 2;
        }
        return true;
    }

    std::map<std::string, std::int64_t> Names = {{"x", 21}, {"big", std::numeric_limits<std::int64_t>::max()},
        {"min", std::numeric_limits<std::int64_t>::min()}, {"zero", 0}, {"m1", -1}, {"later", 0},
        {"var", 0x0160}};
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void SetUpFolder()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& folder = ScratchFolder("fuzz-expression");
    SetProgramFolderForTests(folder);
    std::FILE* f = std::fopen((folder + "/t.dcd").c_str(), "wb");
    Check(f != nullptr);
    std::fputs("\"a\"=\"A\"\n62=00\n", f);
    std::fclose(f);
}

struct TOutcome {
    bool Raised = false;
    bool Found = false;
    std::int32_t Position = 0;
};

TOutcome EvaluateLine(TXStr& x, TExpression& e, std::string_view line, int pass)
{
    TOutcome o;
    x.SetText(line);
    std::int32_t start = x.Position;
    e.Pass = pass;
    try {
        o.Found = e.Evaluate();
        Check(e.CharLiteralsAllowed);
        if (o.Found) {
            Check(e.EndPosition == x.Position);
            if (pass == 0)
                Check(e.Value == 0);
        } else {
            Check(x.Position == start);
        }
    } catch (const ELineMessage&) {
        o.Raised = true;
    }
    o.Position = x.Position;
    Check(o.Position >= 0 && o.Position <= x.Length());
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetUpFolder();
    static TRecordingUserServices ui;
    static TAlgorithmMessages messages;
    static TXStr x(ui, messages);
    static TExpression expression(x, ui, messages);
    static TDataLine dataLine(x, expression, ui, messages);
    static TFuzzResolver resolver;
    expression.SetResolver(&resolver);

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        std::string_view line = input.substr(0, input.find('\n'));
        input.remove_prefix(std::min(input.size(), line.size() + 1));

        // Pass 0 finds exactly the syntax errors that pass 1 finds, apart
        // from the arithmetic ones that only computing meets.
        TOutcome p0 = EvaluateLine(x, expression, line, 0);
        TOutcome p1 = EvaluateLine(x, expression, line, 1);
        if (p0.Raised)
            Check(p1.Raised);
        else if (!p1.Raised)
            Check(p0.Found == p1.Found && p0.Position == p1.Position);

        std::array<std::uint8_t, 32> buffer{};
        for (bool pad : {false, true}) {
            x.SetText(line);
            try {
                if (dataLine.ReadDataLine(buffer, pad)) {
                    Check(dataLine.Count >= 0 && static_cast<std::size_t>(dataLine.Count) <= buffer.size());
                    if (pad)
                        Check(dataLine.Count % 2 == 0);
                }
            } catch (const ELineMessage&) {
            }
            Check(expression.CharLiteralsAllowed);
        }

        try {
            x.StrToValue(line);
        } catch (const ELineMessage&) {
        }

        // The formatter over values taken from the line.
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < line.size() && i < 8; ++i)
            bits = (bits << 8) | static_cast<unsigned char>(line[i]);
        std::uint64_t maximum = line.empty() ? 0 : (~std::uint64_t{0} >> (static_cast<unsigned char>(line[0]) % 64));
        for (int radix = 0; radix <= 5; ++radix)
            for (int flags = 0; flags < 4; ++flags)
                Check(!TXStr::FormatValue(radix, flags & 1, flags & 2, maximum, static_cast<std::int64_t>(bits))
                           .empty());
        ui.Reset();
    }
    return 0;
}
