// Every chip text base of data/chips/ against the names that the setter
// pages and the simulator's peripheral models look up in a chip
// description. The look-ups and the conditions under which a chip must
// have each name are a table, tests/data/chips/lookups.txt; this file reads
// it, loads every chip the way the environment does and checks each line
// that applies.
//
// The repository's chips are loaded from the .Chp files that the build
// makes of data/chips/*.txt. To try text bases that are not in the
// repository yet, point TRELMIX_CHIP_BASES at their folder: they are then
// converted here, in memory, and nothing is read from the build.

#include "chip/_Chip.h"
#include "chip/_GeneratorChipFiles.h"
#include "chip/_Periphery.h"
#include "chip/_WComponents.h"
#include "compiler/_Cliche.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "platform/SysUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// TRELMIX_TEST_DATA must be a string literal, because it is joined to the rest of the path by
// placing the two side by side.
const std::string LookupsFile = TRELMIX_TEST_DATA "/chips/lookups.txt";

// Where the chips come from: the repository's text bases and the build's
// chip descriptions, or a folder of draft text bases converted here.
struct TChipSource {
    std::string Bases;
    // True when Bases holds drafts: LoadChip then converts each .txt in memory instead of opening
    // the .Chp of the same name in TRELMIX_PROGRAM_DIR.
    bool Convert = false;
};

TChipSource ChipSource()
{
    // A variable that is set but empty counts as not set, so it falls through to the repository's
    // chips.
    if (const char* drafts = std::getenv("TRELMIX_CHIP_BASES"); drafts && *drafts)
        return {drafts, true};
    return {TRELMIX_TEST_DATA "/../../data/chips", false};
}

// The chip names: the text bases at the top of the folder, sorted.
std::vector<std::string> ChipNames()
{
    std::vector<std::string> names;
    // With the error code, a folder that can not be opened gives an empty range instead of an
    // exception. The list then stays empty, and ChipParameters turns that into one skipped case.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ChipSource().Bases, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    // The order in which a folder is listed is unspecified; sorting keeps the order of the test
    // cases the same from machine to machine.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path)
{
    // Opened only to turn an unreadable file into an exception that names the path. The text
    // itself comes from ReadTextFile.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can not read " + path);
    return ReadTextFile(path);
}

// Keeps empty parts and returns one part more than there are separators: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part. The result therefore has at least one element,
// which callers rely on when they take part 0 unchecked.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// substr stops at the end of the text, so a text shorter than the head simply compares unequal.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::string Joined(const std::vector<std::string>& parts, std::string_view glue)
{
    std::string text;
    for (const auto& p : parts) {
        // The glue depends on whether any text has been gathered, not on the index, so empty parts
        // at the front add no glue. No parts give an empty text, which Clocks, Interrupts and
        // SecondNames pass on as "nothing found".
        if (!text.empty())
            text += glue;
        text += p;
    }
    return text;
}

// ------------------------------------------------------------ the table

struct TTerm {
    // Set by a leading '!'. Only Evaluate looks at it; the checks behind it answer the plain
    // question.
    bool Negated = false;
    std::string Kind;
    std::string Args;
    std::string Text; // as written
};

// One requirement after placeholder expansion. A line of the table with placeholders gives several
// of these, all with the same Line.
struct TLookup {
    int Line = 0;
    std::string Area;
    std::string When; // as written
    // All of them must hold for the line to apply. "always" leaves the list empty, which counts as
    // holding.
    std::vector<TTerm> Conditions;
    // An unmet need fails the chip's test; an unmet want is only printed as a note.
    bool Need = true;
    TTerm Check;

    std::string Describe() const
    {
        return "line " + std::to_string(Line) + ", " + Area + ": when " + When + ": " + (Need ? "need " : "want ") +
               Check.Text;
    }
};

// The kinds ParseTerm lets through. Each one needs its branch in TLookupChecker::EvaluatePlain: a
// kind added only here would read without complaint and throw "bad term" once it is evaluated.
const std::set<std::string, std::less<>> TermKinds = {"reg", "regci", "bit", "bitci", "in", "out", "pin", "at", "field",
    "regnum", "eeprom", "chip", "code", "value", "clocks", "clockcount", "extclock", "muxcaption", "irq", "secondnames",
    "sleepmodes", "stmt"};

// "!reg:TIMSK,ETIMSK" becomes Negated, Kind "reg" and Args "TIMSK,ETIMSK". The form of the
// arguments is not examined here beyond their being present or absent; the branch that evaluates
// the kind takes them apart.
TTerm ParseTerm(const std::string& text)
{
    TTerm term;
    term.Text = text;
    // Only this view is shortened when the '!' goes; Text keeps the term with it for the messages.
    std::string_view t = text;
    if (!t.empty() && t[0] == '!') {
        term.Negated = true;
        t.remove_prefix(1);
    }
    // The first colon separates kind and arguments, so an argument may contain further colons.
    // Without a colon the whole term is the kind.
    const std::size_t colon = t.find(':');
    term.Kind = std::string(t.substr(0, colon));
    if (colon != std::string_view::npos)
        term.Args = std::string(t.substr(colon + 1));
    if (!TermKinds.count(term.Kind))
        throw std::invalid_argument("unknown kind \"" + term.Kind + "\" in \"" + text + "\"");
    // The two flags must agree: "secondnames" without arguments passes, while "secondnames:PB0",
    // "reg" and "reg:" are refused.
    const bool takesNoArgs = term.Kind == "secondnames" || term.Kind == "sleepmodes";
    if (takesNoArgs != term.Args.empty())
        throw std::invalid_argument("bad arguments in \"" + text + "\"");
    return term;
}

// Every placeholder and the values it stands for.
struct TPlaceholder {
    std::string_view Name;
    std::vector<std::string> Values;
};

const std::vector<TPlaceholder>& Placeholders()
{
    // The empty value of {s} covers chips whose only unit has no number: UDR{s} stands for UDR,
    // UDR0 and UDR1. No value may contain a placeholder name, or the replacing loop in Expand
    // would not end.
    static const std::vector<TPlaceholder> all = {
        {"{n}", {"0", "1", "2"}},
        {"{s}", {"", "0", "1"}},
        {"{x}", {"A", "B", "C", "D", "E", "F"}},
        {"{b}", {"0", "1", "2", "3", "4", "5", "6", "7"}},
    };
    return all;
}

// Takes the first placeholder of the list that occurs in the line, writes one copy per value and
// calls itself for the placeholders still left. "port{x}{b}" thus becomes 6 * 8 = 48 lines, with
// {x} changing slowest. A line without placeholders is appended as it is.
void Expand(const std::string& line, std::vector<std::string>& out)
{
    for (const auto& p : Placeholders()) {
        if (line.find(p.Name) == std::string::npos)
            continue;
        for (const auto& value : p.Values) {
            std::string expanded = line;
            // Replaces every occurrence with the same value, so a placeholder in the condition and
            // in the check of one line always agree: reg:UDR1 goes with in:RXD1.
            for (std::size_t at; (at = expanded.find(p.Name)) != std::string::npos;)
                expanded.replace(at, p.Name.size(), value);
            Expand(expanded, out);
        }
        // The recursion has already dealt with the remaining placeholders. Going on would expand
        // the original line a second time, by the next placeholder.
        return;
    }
    out.push_back(line);
}

// The table's lines, each placeholder line once per value. Throws
// std::invalid_argument naming the line for anything it can not read.
std::vector<TLookup> ReadLookups(const std::string& text)
{
    std::vector<TLookup> lookups;
    std::istringstream in(text);
    std::string line;
    // Counts comments and blank lines too, so the number in a message is the one an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // A table saved with CR LF leaves the CR at the end. Without this a blank line would not
        // look blank and would be refused for having no fields.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> lines;
        // Expanded before the line is cut into fields, so a placeholder may stand in any column,
        // the area included.
        Expand(line, lines);
        for (const auto& l : lines) {
            std::istringstream fields(l);
            // Fields are separated by any run of blanks. No term can therefore contain a blank,
            // not even a statement or a multiplexer caption.
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            try {
                if (f.size() != 4)
                    throw std::invalid_argument("four fields expected");
                if (f[2] != "need" && f[2] != "want")
                    throw std::invalid_argument("\"need\" or \"want\" expected, not \"" + f[2] + "\"");
                TLookup lookup;
                lookup.Line = number;
                lookup.Area = f[0];
                lookup.When = f[1];
                if (f[1] != "always")
                    for (const auto& c : Split(f[1], '&'))
                        lookup.Conditions.push_back(ParseTerm(c));
                lookup.Need = f[2] == "need";
                lookup.Check = ParseTerm(f[3]);
                lookups.push_back(std::move(lookup));
            } catch (const std::invalid_argument& e) {
                // Catches the refusals of ParseTerm as well as the two above and adds the line
                // number, which ParseTerm does not know.
                throw std::invalid_argument("lookups.txt line " + std::to_string(number) + ": " + e.what());
            }
        }
    }
    return lookups;
}

// ------------------------------------------------------------ a loaded chip

// The chip store, the machine model and the peripheral descriptions, as
// the environment has them after a chip load.
struct TLoadedChip {
    // The order of the members matters: each is built from references to those before it, and
    // destruction runs in the opposite order. UI and Msgs must stay first and Model before Chip
    // and Periphery.
    TRecordingUserServices UI;
    TAVRMessages Msgs;
    TWComponents Model{UI, Msgs};
    TChip Chip{UI, Msgs, &Model};
    TPeripherialComponents Periphery{UI, Model};

    // Registered at construction, hence before any load, so that the peripheral descriptions are
    // there to be told of the chip that is loaded afterwards.
    TLoadedChip() { Chip.AddListener(Periphery); }
    // Periphery is declared after Chip and is destroyed first. Taking it off the list here, while
    // both still exist, keeps the chip from holding a listener that is gone.
    ~TLoadedChip() { Chip.RemoveListener(Periphery); }

    void LoadImage(const std::string& name, const std::string& bytes)
    {
        Chip.LoadFromImage(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name + ".Chp");
    }
};

// The timer model's clock sources, as it decodes them.
bool IsKnownClockSource(const std::string& caption)
{
    // Captions are compared letter for letter: "CK / 8" is known, "CK/8" is not. The spelling
    // "adge" is part of the text that the chip descriptions use, so correcting it only here would
    // make their external clock sources unknown.
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> s = {
            "Stopped", "CK", "External pin T, falling adge", "External pin T, rising adge"};
        for (int n : {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024})
            s.insert("CK / " + std::to_string(n));
        for (int n : {2, 4, 8, 16})
            s.insert("CK * " + std::to_string(n));
        return s;
    }();
    return known.count(caption) != 0;
}

std::uint32_t Hex(const std::string& text)
{
    // stoul stops quietly at the first character that is no digit; comparing the count with the
    // length refuses "3Dx" instead of reading it as 3D. A text without any digit makes stoul
    // itself throw std::invalid_argument.
    std::size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size())
        throw std::invalid_argument("not a hexadecimal number: " + text);
    return static_cast<std::uint32_t>(v);
}

std::int32_t Decimal(const std::string& text)
{
    // The same check for left-over characters as in Hex. A minus sign is accepted.
    std::size_t used = 0;
    const int v = std::stoi(text, &used, 10);
    if (used != text.size())
        throw std::invalid_argument("not a number: " + text);
    return v;
}

// The outcome of one term: whether it holds, and what was found when that
// tells more than the term itself.
struct TResult {
    bool Holds = false;
    // May stay empty; CheckChip then prints the requirement alone, without the " -- " part.
    std::string Found;
};

// Answers the terms of the table for one loaded chip. The scanner for labels and the compiler for
// statements are built at first use and kept, the latter with the chip's templates, so a checker
// belongs to one load: make a new one after loading another chip.
class TLookupChecker {
public:
    // M is the model inside the same TLoadedChip, so the chip must outlive the checker.
    explicit TLookupChecker(TLoadedChip& chip) : C(chip), M(chip.Model) {}

    TResult Evaluate(const TTerm& term)
    {
        TResult r = EvaluatePlain(term);
        // Only the verdict is turned round. Found still describes what the plain term saw, so a
        // failed "!regnum:SPL=3D" reports where SPL is.
        if (term.Negated)
            r.Holds = !r.Holds;
        return r;
    }

    // Stops at the first condition that does not hold, so an earlier condition can guard a later
    // one that makes sense only when it holds.
    bool Applies(const TLookup& lookup)
    {
        return std::all_of(lookup.Conditions.begin(), lookup.Conditions.end(),
            [&](const TTerm& t) { return Evaluate(t).Holds; });
    }

private:
    static bool Same(std::string_view a, std::string_view b, bool ignoreCase)
    {
        return ignoreCase ? SameTextCI(a, b) : a == b;
    }

    // The I/O register number of the last chip register so named, -1.
    std::int32_t RegisterNumber(std::string_view name, bool ignoreCase = false) const
    {
        // The loop runs on after a match, which is what makes the last entry win. Number 0 is a
        // possible register, so callers test for < 0 and not for zero. ChipNameCount keeps the
        // search to the chip's own names.
        std::int32_t number = -1;
        for (std::int32_t i = 0; i < M.IORegisters.ChipNameCount; ++i)
            if (Same(M.IORegisters.Names[i].Name, name, ignoreCase))
                number = static_cast<std::int32_t>(M.IORegisters.Names[i].Number);
        return number;
    }

    // The way back from number to name, for messages only. It takes the first name with that
    // number, and a number without a name is still printed.
    std::string RegisterName(std::uint32_t number) const
    {
        for (std::int32_t i = 0; i < M.IORegisters.ChipNameCount; ++i)
            if (M.IORegisters.Names[i].Number == number)
                return M.IORegisters.Names[i].Name;
        return "register " + std::to_string(number);
    }

    // The index of the last of the chip's own bits so named, -1.
    std::int32_t Bit(std::string_view name, bool ignoreCase = false) const
    {
        // This is an index into IOBits, not the position within the register; that is the Bit
        // field of the record found.
        std::int32_t found = -1;
        for (std::int32_t i = 0; i < M.ChipIOBitCount; ++i)
            if (Same(M.IOBits[i].Name, name, ignoreCase))
                found = i;
        return found;
    }

    // Takes an index returned by Bit, which must not be -1. For the faulty chip below it gives
    // "PINB2 is bit 1 of PINB".
    std::string Where(std::int32_t bit) const
    {
        const TIOBitRecord& b = M.IOBits[bit];
        return b.Name + " is bit " + std::to_string(b.Bit) + " of " + RegisterName(b.Register);
    }

    template <typename Fn>
    bool AnyPin(Fn&& fn) const
    {
        // Stops at the first pin that the predicate accepts; a chip without pins gives false.
        for (std::int32_t i = 0; i < M.Pins.Pins.GetCount(); ++i)
            if (fn(M.Pins.Pins[i]))
                return true;
        return false;
    }

    bool HasInputFunction(const std::string& name) const
    {
        // Looks only at the input functions, with exact case, not at the pin's names: for a pin
        // with second name PB1 and input INT0, "in:INT0" holds and "in:PB1" does not.
        return AnyPin([&](const TPinRecord& p) {
            return std::find(p.InputNames.begin(), p.InputNames.end(), name) != p.InputNames.end();
        });
    }

    // A comma means "or": "reg:TIMSK,ETIMSK" holds as soon as one of the two exists. When none
    // does, the message lists them all: "no I/O register TIMSK or ETIMSK".
    TResult AnyOf(const std::string& args, const std::string& what, const std::function<bool(const std::string&)>& has)
    {
        const auto names = Split(args, ',');
        for (const auto& n : names)
            if (has(n))
                return {true, {}};
        return {false, "no " + what + " " + Joined(names, " or ")};
    }

    // The timer is given as its index in Periphery.Timers. Nothing here compares it with the
    // number of timers, so the table must name one that the model has.
    const std::vector<std::string>& ClockSources(const std::string& timer) const
    {
        return C.Periphery.Timers[static_cast<std::size_t>(Decimal(timer))].CSCaptions;
    }

    // Evaluates the term without regard to '!'. Each branch defines the syntax of its arguments.
    // Found is left empty where repeating the term would say as much.
    TResult EvaluatePlain(const TTerm& t)
    {
        const std::string& a = t.Args;
        const std::string& k = t.Kind;
        if (k == "reg" || k == "regci")
            return AnyOf(a, "I/O register", [&](const std::string& n) { return RegisterNumber(n, k == "regci") >= 0; });
        if (k == "bit" || k == "bitci")
            return AnyOf(a, "I/O bit", [&](const std::string& n) { return Bit(n, k == "bitci") >= 0; });
        if (k == "in")
            return AnyOf(a, "pin with the input function", [&](const std::string& n) { return HasInputFunction(n); });
        if (k == "out")
            return AnyOf(a, "pin with the output function",
                [&](const std::string& n) { return AnyPin([&](const TPinRecord& p) { return p.OutputName == n; }); });
        if (k == "pin")
            return AnyOf(a, "pin with the second name",
                [&](const std::string& n) { return AnyPin([&](const TPinRecord& p) { return p.SecondName == n; }); });
        if (k == "at")
            return At(a);
        if (k == "field")
            return Field(Split(a, ','));
        // NAME=HEX, while the message gives the number in decimal: for SPL=3D the register is 61,
        // since 3 * 16 + 13 = 61. A chip without the register fails before the number is read.
        if (k == "regnum") {
            const auto parts = Split(a, '=');
            const std::int32_t number = RegisterNumber(parts.at(0));
            if (number < 0)
                return {false, "no I/O register " + parts[0]};
            const bool ok = static_cast<std::uint32_t>(number) == Hex(parts.at(1));
            return {ok, parts[0] + " is I/O register " + std::to_string(number)};
        }
        // Only "<=" and ">" exist, followed by a decimal size. The faulty chip below gives its
        // size as hexadecimal 80, which is 128 bytes, so "<=128" holds for it and ">128" does not.
        if (k == "eeprom") {
            const std::uint32_t size = M.EEPROM.Size;
            if (StartsWith(a, "<="))
                return {size <= static_cast<std::uint32_t>(Decimal(a.substr(2))), {}};
            if (StartsWith(a, ">"))
                return {size > static_cast<std::uint32_t>(Decimal(a.substr(1))), {}};
            throw std::invalid_argument("bad term " + t.Text);
        }
        if (k == "chip")
            return {C.Chip.GetName() == a, {}};
        if (k == "code") {
            // Written in hexadecimal because the table gives the code that way: "code:193" means
            // 0x193.
            std::ostringstream found;
            found << "Chip Code is " << std::hex << std::uppercase << C.Chip.ChipCode();
            return {C.Chip.ChipCode() == Hex(a), found.str()};
        }
        if (k == "value")
            return Value(a);
        if (k == "clocks")
            return Clocks(a);
        // TIMER=COUNT. "1=0" is how a line asks for a timer without clock sources, which
        // "clocks:1" would report as a fault.
        if (k == "clockcount") {
            const auto parts = Split(a, '=');
            return {ClockSources(parts.at(0)).size() == static_cast<std::size_t>(Decimal(parts.at(1))), {}};
        }
        if (k == "extclock") {
            // Comparing the beginning is enough to accept either edge of the external pin.
            const auto& captions = ClockSources(a);
            return {std::any_of(captions.begin(), captions.end(),
                        [](const std::string& c) { return StartsWith(c, "External pin T"); }),
                {}};
        }
        if (k == "muxcaption") {
            // The whole argument is one caption; unlike the names of "reg" or "bit" it is not cut
            // at commas.
            const auto& mux = C.Periphery.ADC.MuxCaptions;
            return {std::find(mux.begin(), mux.end(), a) != mux.end(), {}};
        }
        if (k == "irq")
            return Interrupts(a);
        if (k == "secondnames")
            return SecondNames();
        if (k == "sleepmodes")
            return SleepModes();
        if (k == "stmt")
            return Statement(a);
        throw std::invalid_argument("bad term " + t.Text);
    }

    // B@R.N,R.N: bit B lies in one of the registers (at bit N when given).
    TResult At(const std::string& args)
    {
        const auto parts = Split(args, '@');
        const std::int32_t bit = Bit(parts.at(0));
        if (bit < 0)
            return {false, "no I/O bit " + parts[0]};
        const TIOBitRecord& b = M.IOBits[bit];
        // The places are alternatives. With INT1 at bit 7 of GIMSK, "INT1@EIMSK,GIMSK.7" holds on
        // a chip without EIMSK: the first place is passed over and the second fits.
        for (const auto& place : Split(parts.at(1), ',')) {
            const auto regAndBit = Split(place, '.');
            const std::int32_t number = RegisterNumber(regAndBit[0]);
            // A register the chip lacks has number -1. It must be sorted out before the cast,
            // which would turn it into a large unsigned number.
            if (number < 0 || b.Register != static_cast<std::uint32_t>(number))
                continue;
            if (regAndBit.size() == 1 || b.Bit == Decimal(regAndBit[1]))
                return {true, {}};
        }
        return {false, Where(bit)};
    }

    // The names run from the lowest bit up and must lie side by side in one register. With ISC00,
    // ISC01 and ISC10 at bits 0, 1 and 2 of MCUCR, "ISC00,ISC01" holds, while "ISC00,ISC10" fails
    // because 2 is not 0 + 1. "SE,SM" fails for its order alone, as SM is the lower bit.
    TResult Field(const std::vector<std::string>& names)
    {
        std::vector<std::int32_t> bits;
        for (const auto& n : names) {
            const std::int32_t bit = Bit(n);
            if (bit < 0)
                return {false, "no I/O bit " + n};
            bits.push_back(bit);
        }
        // Split returns at least one name and every missing bit has already returned, so there is
        // a first bit to measure from.
        const TIOBitRecord& low = M.IOBits[bits[0]];
        for (std::size_t i = 1; i < bits.size(); ++i) {
            const TIOBitRecord& b = M.IOBits[bits[i]];
            if (b.Register != low.Register || static_cast<std::size_t>(b.Bit) != low.Bit + i)
                return {false, Where(bits[0]) + ", " + Where(bits[i])};
        }
        return {true, {}};
    }

    // NAME=a,b,c holds when the value is one of those listed. "<0" stands for any negative value
    // and is compared as text first, because Decimal would throw on it.
    TResult Value(const std::string& args)
    {
        const auto parts = Split(args, '=');
        const std::string& name = parts.at(0);
        std::int64_t v = 0;
        if (name == "ProgrammerMode")
            v = C.Chip.ProgrammerMode();
        else if (name == "ExternalInterruptsType")
            v = C.Chip.Description.ExternalInterruptsType;
        else if (name == "CTCPWM")
            v = C.Chip.CTCPWM();
        else
            throw std::invalid_argument("unknown value " + name);
        for (const auto& allowed : Split(parts.at(1), ','))
            if (allowed == "<0" ? v < 0 : v == Decimal(allowed))
                return {true, {}};
        return {false, name + " is " + std::to_string(v)};
    }

    // A timer needs 8 or 16 captions, each spelt as IsKnownClockSource expects. Both faults are
    // gathered into one message. A timer without any captions fails too, so the table has to ask
    // for the timer in a condition.
    TResult Clocks(const std::string& timer)
    {
        const auto& captions = ClockSources(timer);
        std::vector<std::string> unknown;
        for (const auto& c : captions)
            if (!IsKnownClockSource(c))
                unknown.push_back("\"" + c + "\"");
        std::string found;
        if (captions.size() != 8 && captions.size() != 16)
            found = std::to_string(captions.size()) + " clock sources";
        // The std::string is needed for the addition: on both sides of the + there would otherwise
        // be plain character pointers.
        if (!unknown.empty())
            found += (found.empty() ? "" : "; ") + std::string("not decoded: ") + Joined(unknown, ", ");
        return {found.empty(), found};
    }

    // Gathers the faults of all interrupts instead of stopping at the first. Entry 0 is taken to
    // be the reset, which has neither enable bit nor flag, so "enable" and "flag" begin at entry
    // 1; "label" covers every entry. For entry 0 those two reach the last branch, which is why it
    // lists the known words again. A chip without interrupts has no faults.
    TResult Interrupts(const std::string& what)
    {
        std::vector<std::string> faults;
        for (std::int32_t i = 0; i < M.Interrupts.GetCount(); ++i) {
            const TInterruptRecord& r = M.Interrupts[i];
            const std::string quoted = "\"" + r.Name + "\"";
            if (what == "reset") {
                if (i == 0 && r.Vector != 0)
                    faults.push_back(quoted + " comes first, at vector " + std::to_string(r.Vector));
            } else if (what == "enable" && i > 0 && Bit(r.EnableBitName) < 0)
                faults.push_back(quoted + ": no I/O bit " + r.EnableBitName);
            else if (what == "flag" && i > 0) {
                // Flag and pin are each checked when given, and having neither is a fault. In the
                // faulty chip EXT_INT1 gives PB2, which is a pin's second name and not an input
                // function, so it is reported.
                if (!r.FlagBitName.empty() && Bit(r.FlagBitName) < 0)
                    faults.push_back(quoted + ": no I/O bit " + r.FlagBitName);
                if (!r.PinName.empty() && !HasInputFunction(r.PinName))
                    faults.push_back(quoted + ": no pin with the input function " + r.PinName);
                if (r.FlagBitName.empty() && r.PinName.empty())
                    faults.push_back(quoted + ": neither flag nor pin");
            } else if (what == "label") {
                if (auto fault = LabelFault(r.Name))
                    faults.push_back(quoted + ": " + *fault);
            } else if (what != "enable" && what != "flag" && what != "reset")
                throw std::invalid_argument("unknown irq:" + what);
        }
        return {faults.empty(), Joined(faults, "; ")};
    }

    // Why the compiler would refuse an interrupt label of that name.
    std::optional<std::string> LabelFault(const std::string& name)
    {
        if (name.empty() || !IsNameStart(name[0]) ||
            !std::all_of(name.begin(), name.end(), [](char c) { return IsNameChar(c); }))
            return "not a name";
        // Built once, at the first label, and used for all later ones.
        if (!Scanner) {
            // The declaration tables as a compilation pass sees them: the
            // built-in register names with the chip's names.
            M.Clear();
            Scanner.emplace(C.UI, AlgorithmMessages);
        }
        // The scanner is shared, so text and position are both set again before each name.
        Scanner->SetText(name);
        Scanner->Position = 0;
        // CheckNewName refuses a name by throwing, and its message becomes the fault. An interrupt
        // named TOIE0 is refused this way because the chip already has a bit of that name.
        try {
            M.CheckNewName(*Scanner, true);
        } catch (const EAVRMessage& e) {
            return e.Message;
        }
        return std::nullopt;
    }

    TResult SecondNames() const
    {
        std::vector<std::string> odd;
        for (std::int32_t i = 0; i < M.Pins.Pins.GetCount(); ++i) {
            const TPinRecord& p = M.Pins.Pins[i];
            const std::string& s = p.SecondName;
            // A second name is optional; only one that is given must have the form of a port pin,
            // from PA0 to PF7.
            if (s.empty())
                continue;
            // The length is tested first, so the characters after it are read only when there are
            // three of them.
            if (s.size() != 3 || s[0] != 'P' || s[1] < 'A' || s[1] > 'F' || s[2] < '0' || s[2] > '7')
                odd.push_back("pin " + p.Name + ": \"" + s + "\"");
        }
        return {odd.empty(), Joined(odd, ", ")};
    }

    TResult SleepModes() const
    {
        const auto& s = C.Periphery.SleepMode;
        // The first mode bit is taken from the peripheral description and not looked up as "SM0".
        // The faulty chip calls its only mode bit SM and is still expected to pass with two modes.
        std::size_t width = s.SM0 >= 0 ? 1 : 0;
        for (const char* more : {"SM1", "SM2"})
            if (width > 0 && Bit(more) >= 0)
                ++width;
        const std::size_t count = s.Captions.size();
        // There must be at least one mode and no more than the bits can tell apart: 2 for one bit,
        // 4 for two, 8 for three. Without a mode bit exactly one is allowed.
        const bool ok = count >= 1 && count <= (std::size_t{1} << width);
        return {ok, std::to_string(count) + " sleep modes for " + std::to_string(width) + " mode bits"};
    }

    // The chip's templates compile the statement, as the compiler hands a
    // setter's statements to the template matcher.
    TResult Statement(const std::string& statement)
    {
        // Built at the first statement with the templates of the loaded chip, after the model is
        // cleared, and kept for the statements that follow.
        if (!Compiler) {
            M.Clear();
            Compiler.emplace(C.UI, C.Msgs, M);
            Compiler->Cliche.SetTemplates(C.Chip.Description.Templates);
        }
        // Done for every statement, so that none starts from the program the previous one left in
        // the model.
        M.Pgm.Reset();
        try {
            if (Compiler->Cliche.CompileTemplate(statement, ""))
                return {true, {}};
            return {false, "no template takes " + Compiler->Cliche.State.Signature};
        } catch (const Exception& e) {
            // The message is in code page 1251, while the test's output is UTF-8.
            return {false, Cp1251ToUtf8(e.Message)};
        }
    }

    // The template matcher with the scanner and evaluator it works on.
    struct TStatementCompiler {
        TStatementCompiler(IUserServices& ui, const TAVRMessages& msgs, TWComponents& model)
            : XStr(ui, Messages), Expression(XStr, ui, Messages), Cliche(ui, msgs, Messages, XStr, Expression, model)
        {
            Expression.SetResolver(&model);
            Expression.Pass = 1;
        }
        // The members are built in this order, whatever the initializer list says: XStr needs
        // Messages, Expression needs both, and Cliche needs all three. Keep it when adding to
        // them.
        TAlgorithmMessages Messages;
        TXStr XStr;
        TExpression Expression;
        TCliche Cliche;
    };

    TLoadedChip& C;
    TWComponents& M;
    TAlgorithmMessages AlgorithmMessages;
    // Empty until LabelFault first needs it.
    std::optional<TXStr> Scanner;
    // Empty until Statement first needs it, so a chip to which no "stmt" line applies never pays
    // for it.
    std::optional<TStatementCompiler> Compiler;
};

// What the table says of a loaded chip: the unmet "need" lines and the
// unmet "want" lines.
struct TFindings {
    std::vector<std::string> Needs;
    std::vector<std::string> Wants;
};

TFindings CheckChip(TLoadedChip& chip, const std::vector<TLookup>& lookups)
{
    TFindings findings;
    // One checker for the whole table, so that its scanner and compiler are built at most once per
    // chip.
    TLookupChecker checker(chip);
    for (const auto& lookup : lookups) {
        // Lines whose conditions fail leave no trace, neither as a need nor as a want.
        if (!checker.Applies(lookup))
            continue;
        const TResult r = checker.Evaluate(lookup.Check);
        if (r.Holds)
            continue;
        std::string text = lookup.Describe();
        if (!r.Found.empty())
            text += " -- " + r.Found;
        (lookup.Need ? findings.Needs : findings.Wants).push_back(text);
    }
    return findings;
}

const std::vector<TLookup>& Lookups()
{
    // Read at the first call and shared by all chips. If reading throws, nothing is stored and the
    // next call tries again, so a bad table fails every test that uses it and not just the first.
    static const std::vector<TLookup> lookups = ReadLookups(ReadFile(LookupsFile));
    return lookups;
}

// Both texts must occur in the same finding. With b left out only a is looked for.
bool Mentions(const std::vector<std::string>& findings, std::string_view a, std::string_view b = {})
{
    return std::any_of(findings.begin(), findings.end(), [&](const std::string& f) {
        return f.find(a) != std::string::npos && f.find(b) != std::string::npos;
    });
}

// ------------------------------------------------------------ the table itself

TEST(ChipLookupsTable, EveryLineReads)
{
    EXPECT_NO_THROW(Lookups());
    // Counted after the placeholders are expanded. It catches a table that reads without error but
    // has lost most of its lines.
    EXPECT_GT(Lookups().size(), 100u);
}

TEST(ChipLookupsTable, RefusesWhatItCanNotRead)
{
    // Each text has a single fault, so that no refusal can hide another that has stopped working.
    const char* bad[] = {
        "timer  always  need\n",                  // three fields
        "timer  always  must  reg:TCNT0\n",       // level
        "timer  always  need  register:TCNT0\n",  // kind
        "timer  regs:TCNT0  need  reg:TCCR0\n",   // kind of a condition
        "timer  always  need  reg\n",             // no names
        "pins   always  need  secondnames:PB0\n", // names where none go
    };
    for (const char* text : bad)
        EXPECT_THROW(ReadLookups(text), std::invalid_argument) << text;
}

TEST(ChipLookupsTable, PlaceholdersRepeatTheLineForEveryValue)
{
    const auto lookups = ReadLookups("# comment\n\n"
                                     "uart{s}  reg:UDR{s}  need  in:RXD{s}\n"
                                     "port{x}{b}  always  want  bit:PIN{x}{b}\n");
    // Three lines for the values of {s} and 6 * 8 = 48 for {x} with {b}. The first group fills 0
    // to 2, so index 3 is PINA0 and the last is PINF7.
    ASSERT_EQ(lookups.size(), 3u + 48u);
    EXPECT_EQ(lookups[0].Area, "uart");
    EXPECT_EQ(lookups[0].Check.Args, "RXD");
    EXPECT_EQ(lookups[2].Conditions.at(0).Args, "UDR1");
    EXPECT_EQ(lookups[3].Check.Args, "PINA0");
    EXPECT_EQ(lookups.back().Check.Args, "PINF7");
    EXPECT_EQ(lookups.back().Line, 4);
    EXPECT_FALSE(lookups.back().Need);
}

// A small chip with known faults: its interrupt list starts without the
// reset, a pin interrupt gives a pin's second name instead of an input
// function, an interrupt is named like a bit, a clock source is spelt in a
// way the timer model does not decode, the watchdog and SPH are missing and
// PINB2 sits at bit 1 of PINB.
const char* const FaultyChip = "Program Size:\n400\nSRAM Size:\nE0\nSRAM Org:\n60\nEEPROM Size:\n80\n"
                               "Registers Size:\n20\nRegisters Org:\n0\nPorts Size:\n40\nPorts Org:\n20\n"
                               "Programmer Mode:\n0\nChip Code:\n193\nExternalInterruptsType:\n0\nCTCPWM:\n0\n"
                               "Mnemonics:\n#->R\nE000\n:K\nR->P\nB800\n:\nEnd.\n"
                               "MnemonicsC:\nEnd.\nMnemonicsSkip:\nEnd.\nMnemonicsISkip:\nEnd.\n"
                               "IORegisters:\n"
                               "3D\nSPL\n.\n\n"
                               "3B\nGIMSK\n:\n-\n-\n-\n-\n-\n-\nINT0\nINT1\n\n"
                               "39\nTIMSK\n:\n-\nTOIE0\n-\n-\n-\n-\n-\n-\n\n"
                               "38\nTIFR\n:\n-\nTOV0\n-\n-\n-\n-\n-\n-\n\n"
                               "35\nMCUCR\n:\nISC00\nISC01\nISC10\nISC11\nSM\nSE\n-\n-\n\n"
                               "33\nTCCR0\n:\nCS00\nCS01\nCS02\n-\n-\n-\n-\n-\n\n"
                               "32\nTCNT0\n.\n\n"
                               "1E\nEEAR\n.\n\n"
                               "1D\nEEDR\n.\n\n"
                               "1C\nEECR\n:\nEERE\nEEWE\nEEMWE\n-\n-\n-\n-\n-\n\n"
                               "18\nPORTB\n:\nPORTB0\nPORTB1\nPORTB2\n-\n-\n-\n-\n-\n\n"
                               "17\nDDRB\n:\nDDB0\nDDB1\nDDB2\n-\n-\n-\n-\n-\n\n"
                               "16\nPINB\n:\nPINB0\nPINB2\nPINB1\n-\n-\n-\n-\n-\n"
                               "End.\n"
                               "ADC MUX:\nEnd.\nADPS_000:\n0\n"
                               "Timer0 Clock Source:\nStopped\nCK\nCK/8\nCK / 64\nCK / 256\nCK / 1024\n"
                               "External pin T, falling adge\nExternal pin T, rising adge\nEnd.\n"
                               "Timer1 Clock Source:\nEnd.\nTimer2 Clock Source:\nEnd.\n"
                               "SleepModes:\nIdle\nPower Down\nEnd.\n"
                               "Interrupts:\n"
                               "1\nINT0\n-PIN\nINT0\nEXT_INT0\n\n"
                               "2\nINT1\n-PIN\nPB2\nEXT_INT1\n\n"
                               "6\nTOIE0\n+IO\nTOV0\nTOIE0\n"
                               "End.\n"
                               "Pins:\n"
                               "1\nPB0\n:in\nT0\n\n"
                               "2\nPB1\n:in\nINT0\n\n"
                               "3\nPB2\n:out\nOC0\n\n"
                               "4\nAIN0\n:in\nAC+\nEnd.\n"
                               "Lock Bits:\nEnd.\nFuse Bits:\nEnd.\nWrite Bits:\nEnd.\nRead Bits:\nEnd.\n"
                               "Programmer Connection:\nPB5\nPB7\nPB6\nEnd.\n";

// Converts and loads the faulty chip afresh for each test. A constructor can not use the ASSERT_
// macros, so each test begins by checking the chip's name to see that the load worked.
struct ChipLookupsChecker : ::testing::Test {
    ChipLookupsChecker()
    {
        TRecordingUserServices generatorUI;
        Chip.LoadImage("Faulty", TGeneratorChipFiles(generatorUI).Convert(FaultyChip));
    }
    TLoadedChip Chip;
};

TEST_F(ChipLookupsChecker, FindsTheFaultsOfAChip)
{
    ASSERT_EQ(Chip.Chip.GetName(), "Faulty");
    // Runs the real table and not a sample, so editing lookups.txt can make this test fail.
    const TFindings f = CheckChip(Chip, Lookups());
    // The first text is part of the requirement as Describe writes it, the second part of what was
    // found. An empty second text leaves only the requirement to be checked.
    const std::pair<const char*, const char*> found[] = {
        {"need irq:reset", "\"EXT_INT0\" comes first, at vector 1"},
        {"need irq:flag", "\"EXT_INT1\": no pin with the input function PB2"},
        {"need irq:label", "\"TOIE0\": Name is already declared as"},
        {"need clocks:0", "not decoded: \"CK/8\""},
        {"watchdog: when always: need bit:WDP0", "no I/O bit WDP0"},
        {"need regnum:SPH=3E", "no I/O register SPH"},
        {"need at:PINB2@PINB.2", "PINB2 is bit 1 of PINB"},
        {"extint1: when bit:INT1: need in:INT1", ""},
    };
    for (auto [check, detail] : found)
        EXPECT_TRUE(Mentions(f.Needs, check, detail)) << check << " -- " << detail;
    EXPECT_TRUE(Mentions(f.Wants, "want secondnames", "pin 4: \"AIN0\""));
    // What the chip does have passes.
    for (const char* check : {"irq:enable", "EXT_INT0\": no pin", "regnum:SPL", "eeprom", "setter-MCUCR",
             "setter-TIMSK", "setter-timer0", "field:CS00", "in:T0", "at:PINB0", "stmt:"})
        EXPECT_FALSE(Mentions(f.Needs, check)) << check;
}

TEST_F(ChipLookupsChecker, EveryKindOfTerm)
{
    ASSERT_EQ(Chip.Chip.GetName(), "Faulty");
    // One checker for all terms, as in CheckChip, so the later ones also show that label checks
    // and statements leave the model fit for use.
    TLookupChecker checker(Chip);
    // The expected values follow from FaultyChip. "clockcount:0=8" holds while "clocks:0" fails,
    // as all eight sources are there but one is misspelt. "stmt:r5->r6" fails because the chip has
    // templates only for a constant to a register and a register to a port.
    const std::pair<const char*, bool> terms[] = {
        {"reg:TIMSK", true}, {"reg:timsk", false}, {"regci:timsk", true}, {"reg:TIMSK,ETIMSK", true},
        {"!reg:TIMSK", false}, {"reg:SPH", false}, {"bit:TOIE0", true}, {"bit:toie0", false},
        {"bitci:toie0", true}, {"in:INT0", true}, {"in:PB1", false}, {"in:AC+", true}, {"out:OC0", true},
        {"out:T0", false}, {"pin:PB2", true}, {"pin:2", false}, {"at:TOIE0@TIMSK", true},
        {"at:TOIE0@TIMSK.1", true}, {"at:TOIE0@TIMSK.2", false}, {"at:TOIE0@TIFR", false},
        {"at:INT1@EIMSK,GIMSK.7", true}, {"at:TOIE1@TIMSK", false}, {"field:ISC00,ISC01", true},
        {"field:ISC00,ISC10", false}, {"field:SM,SE", true}, {"field:SE,SM", false}, {"field:CS00,CS01,CS02", true},
        {"field:CS00,CS01,CS02,CS03", false}, {"regnum:SPL=3D", true}, {"regnum:SPL=3E", false},
        {"eeprom:<=128", true}, {"eeprom:>128", false}, {"eeprom:>0", true}, {"chip:Faulty", true},
        {"chip:faulty", false}, {"code:193", true}, {"code:191", false}, {"value:ProgrammerMode=0", true},
        {"value:ProgrammerMode=1,2,<0", false}, {"value:ExternalInterruptsType=0,1", true},
        {"value:CTCPWM=1", false}, {"clocks:0", false}, {"clocks:1", false}, {"clockcount:0=8", true},
        {"clockcount:1=0", true}, {"extclock:0", true}, {"extclock:1", false}, {"muxcaption:ADC0", false},
        {"irq:enable", true}, {"irq:flag", false}, {"irq:reset", false}, {"irq:label", false},
        {"secondnames", false}, {"sleepmodes", true}, {"stmt:255->r16", true}, {"stmt:r16->TIMSK", true},
        {"stmt:r16->p61", true}, {"stmt:r16->NOSUCH", false}, {"stmt:1->TOIE0", false},
        {"stmt:r5->r6", false},
    };
    for (auto [text, holds] : terms)
        EXPECT_EQ(checker.Evaluate(ParseTerm(text)).Holds, holds) << text;
}

// ------------------------------------------------------------ every chip

class ChipLookups : public ::testing::TestWithParam<std::string> {
protected:
    // LoadChip may have pointed the program folder at the build. Resetting it in the destructor
    // also covers tests that fail or stop half way, so the setting does not reach the next test.
    ~ChipLookups() override { SetProgramFolderForTests(""); }
};

// Loads the chip of the test's parameter as the environment does.
void LoadChip(TLoadedChip& chip, const std::string& name)
{
    // The ASSERT_ and FAIL macros below only leave this function, which must return void for them.
    // The caller has to wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    const TChipSource source = ChipSource();
    if (source.Convert) {
        // The converter gets its own user services, so its boxes do not mix with those of the chip
        // load, which the test requires to be none.
        TRecordingUserServices generatorUI;
        std::string bytes;
        try {
            bytes = TGeneratorChipFiles(generatorUI).Convert(ReadFile(source.Bases + "/" + name + ".txt"));
        } catch (const Exception& e) {
            FAIL() << name << ".txt does not convert: " << e.Message;
        }
        chip.LoadImage(name, bytes);
    } else {
        const std::string file = std::string(TRELMIX_PROGRAM_DIR) + "/" + name + ".Chp";
        // Checked before loading, so that a missing file is reported with its probable cause and
        // not merely as a chip that does not load.
        ASSERT_TRUE(fs::exists(file)) << name << ".txt has no chip description " << file
                                      << ": the build makes it; a text base that fails to convert leaves none";
        // Must come before the load, as LoadFromFile is given only the bare chip name.
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        chip.Chip.LoadFromFile(name);
    }
    std::vector<std::string> boxes;
    for (const auto& b : chip.UI.Boxes)
        boxes.push_back(b.Text);
    // The chip's name is the sign of a successful load. When it differs, the boxes shown on the
    // way are the best account of why.
    ASSERT_EQ(chip.Chip.GetName(), name) << name << " does not load: " << Joined(boxes, " | ");
}

TEST_P(ChipLookups, HasEveryNameTheModelsLookUp)
{
    const std::string& name = GetParam();
    if (name.empty())
        GTEST_SKIP() << "no chip text base (*.txt) in " << ChipSource().Bases << ": nothing to check";

    TLoadedChip chip;
    ASSERT_NO_FATAL_FAILURE(LoadChip(chip, name));
    std::vector<std::string> boxes;
    for (const auto& b : chip.UI.Boxes)
        boxes.push_back(b.Text);
    // An EXPECT, so the table is still checked after a box has been shown and one run reports
    // both.
    EXPECT_TRUE(boxes.empty()) << name << " shows boxes while it loads:\n  " << Joined(boxes, "\n  ");

    const TFindings f = CheckChip(chip, Lookups());
    // ADD_FAILURE does not end the test, so every unmet need of the chip appears in a single run.
    for (const auto& need : f.Needs)
        ADD_FAILURE() << name << ": " << need;
    if (!f.Wants.empty())
        std::cout << "[  NOTE    ] " << name << " lacks names that only hide a control or a feature:\n  "
                  << Joined(f.Wants, "\n  ") << "\n";
}

std::vector<std::string> ChipParameters()
{
    // The folder is listed while the tests are being registered, so TRELMIX_CHIP_BASES must be set
    // before the program starts.
    std::vector<std::string> names = ChipNames();
    if (names.empty())
        names.push_back(""); // one case that says why nothing was checked
    return names;
}

INSTANTIATE_TEST_SUITE_P(TextBases, ChipLookups, ::testing::ValuesIn(ChipParameters()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        // GoogleTest allows only letters, digits and underscores in these names and wants each to
        // be unique. Two chips whose names differ only in other characters would collide.
        std::string id = info.param.empty() ? "NoChip" : info.param;
        // The cast matters: isalnum is undefined for negative values, which a plain char may have
        // for characters outside ASCII.
        for (char& c : id)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return id;
    });

} // namespace
