#include "support/PageBuilder.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

// The encoder and decoder here are written apart from the model's own on
// purpose: tests compare the two.

namespace {

struct TRecordLine {
    char Type = 0; // 0 for a raw line
    std::int64_t Column = 0;
    std::int64_t Row = 0;
    std::int64_t Dir = 1;
    std::int64_t Kind = 0;
    std::int64_t Flags = 0;
    std::int64_t Link = 0;
    std::string Text; // Windows-1251, like To and Comment
    std::string To;
    std::string Comment;
    std::vector<std::int8_t> Path;
    std::vector<std::uint8_t> Payload;
    std::vector<std::uint8_t> Raw;
};

bool HasText(char t) { return t == 'V' || t == 'Y' || t == 'F' || t == 'T' || t == 'L' || t == 'C'; }
bool HasDir(char t) { return t == 'V' || t == 'L' || t == 'C' || t == 'J'; }
bool HasPath(char t) { return t == 'C' || t == 'J'; }

// ------------------------------------------------------------ parsing

struct TToken {
    std::string Key; // empty for a positional item
    std::string Value;
    bool Quoted = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The quoted text starting at s[i] (a double quote), as Windows-1251.
std::string Quoted(std::string_view s, std::size_t& i)
{
    std::string out, segment;
    auto flush = [&] {
        const std::string cp = Utf8ToCp1251(segment);
        if (Cp1251ToUtf8(cp) != segment)
            throw std::invalid_argument("text has a character that Windows-1251 lacks");
        out += cp;
        segment.clear();
    };
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            if (i < s.size() && !IsBlank(s[i]))
                throw std::invalid_argument("blank expected after a closing quote");
            flush();
            return out;
        }
        if (c != '\\') {
            segment += c;
            continue;
        }
        if (++i >= s.size())
            break;
        if (s[i] == '"' || s[i] == '\\') {
            segment += s[i];
        } else if (s[i] == 'x' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            flush();
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else {
            throw std::invalid_argument("unknown escape");
        }
    }
    throw std::invalid_argument("text without its closing quote");
}

std::vector<TToken> Tokens(std::string_view s)
{
    std::vector<TToken> tokens;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size())
            return tokens;
        TToken t;
        if (s[i] == '"') {
            t.Value = Quoted(s, i);
            t.Quoted = true;
        } else {
            std::size_t start = i;
            while (i < s.size() && !IsBlank(s[i]) && s[i] != '=')
                ++i;
            std::string word(s.substr(start, i - start));
            if (i < s.size() && s[i] == '=') {
                t.Key = word;
                if (t.Key.empty())
                    throw std::invalid_argument("option without a name");
                ++i;
                if (i < s.size() && s[i] == '"') {
                    t.Value = Quoted(s, i);
                    t.Quoted = true;
                } else {
                    start = i;
                    while (i < s.size() && !IsBlank(s[i]))
                        ++i;
                    t.Value = s.substr(start, i - start);
                }
            } else {
                t.Value = word;
            }
        }
        tokens.push_back(std::move(t));
    }
}

std::int64_t Number(const std::string& s, std::int64_t min, std::int64_t max, const char* what)
{
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        ++i;
    int base = 10;
    if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        throw std::invalid_argument(std::string("number expected for ") + what);
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0 || d >= base)
            throw std::invalid_argument(std::string("bad number for ") + what);
        v = v * base + d;
        if (v > (std::int64_t(1) << 40))
            throw std::invalid_argument(std::string("number out of range for ") + what);
    }
    if (negative)
        v = -v;
    if (v < min || v > max)
        throw std::invalid_argument(std::string(what) + " out of range");
    return v;
}

std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        items.push_back(s.substr(start, comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

std::uint8_t HexByte(const std::string& s)
{
    if (s.empty() || s.size() > 2 || HexDigit(s[0]) < 0 || (s.size() == 2 && HexDigit(s[1]) < 0))
        throw std::invalid_argument("hex byte expected, not \"" + s + "\"");
    return static_cast<std::uint8_t>(s.size() == 1 ? HexDigit(s[0]) : HexDigit(s[0]) * 16 + HexDigit(s[1]));
}

TRecordLine Parse(std::string_view line, bool version1)
{
    const std::vector<TToken> tokens = Tokens(line);
    TRecordLine r;
    const TToken& head = tokens.front();
    if (!head.Key.empty() || head.Quoted)
        throw std::invalid_argument("type letter expected");
    if (head.Value == "raw") {
        for (std::size_t k = 1; k < tokens.size(); ++k) {
            if (!tokens[k].Key.empty() || tokens[k].Quoted)
                throw std::invalid_argument("raw takes hex bytes only");
            for (const std::string& b : Split(tokens[k].Value))
                r.Raw.push_back(HexByte(b));
        }
        if (r.Raw.empty())
            throw std::invalid_argument("raw without bytes");
        return r;
    }
    const std::string letters = version1 ? "VYFTLCJ" : "VYFTLCJS";
    if (head.Value.size() != 1 || letters.find(head.Value[0]) == std::string::npos)
        throw std::invalid_argument("unknown record type \"" + head.Value + "\"");
    r.Type = head.Value[0];

    // Positional items: numbers first, then the text.
    const int numbers = r.Type == 'V' ? 2 : r.Type == 'Y' ? 1 : 0;
    std::size_t k = 1;
    for (int n = 0; n < numbers; ++n, ++k) {
        if (k >= tokens.size() || !tokens[k].Key.empty() || tokens[k].Quoted)
            throw std::invalid_argument(r.Type == 'V' ? "column and row expected" : "row expected");
        if (r.Type == 'V' && n == 0)
            r.Column = Number(tokens[k].Value, 0, 255, "column");
        else
            r.Row = Number(tokens[k].Value, 0, 65535, "row");
    }
    if (HasText(r.Type) && k < tokens.size() && tokens[k].Key.empty() && tokens[k].Quoted)
        r.Text = tokens[k++].Value;

    std::vector<std::string> seen;
    for (; k < tokens.size(); ++k) {
        const TToken& t = tokens[k];
        if (t.Key.empty())
            throw std::invalid_argument("unexpected \"" + t.Value + "\"");
        for (const std::string& s : seen)
            if (s == t.Key)
                throw std::invalid_argument("option " + t.Key + " given twice");
        seen.push_back(t.Key);
        const std::string& key = t.Key;
        auto allowed = [&](bool ok) {
            if (!ok)
                throw std::invalid_argument("option " + key + " does not apply to " + r.Type);
        };
        auto unquoted = [&] {
            if (t.Quoted)
                throw std::invalid_argument("option " + key + " takes no text");
        };
        if (key == "dir") {
            allowed(HasDir(r.Type)), unquoted();
            r.Dir = Number(t.Value, -128, 127, "dir");
        } else if (key == "path") {
            allowed(HasPath(r.Type)), unquoted();
            if (!t.Value.empty())
                for (const std::string& m : Split(t.Value))
                    r.Path.push_back(static_cast<std::int8_t>(Number(m, -128, 127, "path move")));
            if (r.Path.size() > 127)
                throw std::invalid_argument("a path has at most 127 moves");
        } else if (key == "to") {
            allowed(HasPath(r.Type));
            if (!t.Quoted)
                throw std::invalid_argument("to takes a quoted text");
            r.To = t.Value;
        } else if (key == "kind") {
            allowed(r.Type == 'S'), unquoted();
            r.Kind = Number(t.Value, 0, 65535, "kind");
        } else if (key == "payload") {
            allowed(r.Type == 'S'), unquoted();
            if (!t.Value.empty())
                for (const std::string& b : Split(t.Value))
                    r.Payload.push_back(HexByte(b));
            if (r.Payload.size() > 255)
                throw std::invalid_argument("a payload has at most 255 bytes");
        } else if (key == "flags") {
            unquoted();
            r.Flags = Number(t.Value, 0, version1 ? 255 : 65535, "flags");
        } else if (key == "link" && !version1) {
            unquoted();
            r.Link = Number(t.Value, 0, 0xFFFFFFFF, "link");
        } else if (key == "comment") {
            if (!t.Quoted)
                throw std::invalid_argument("comment takes a quoted text");
            r.Comment = t.Value;
        } else {
            throw std::invalid_argument("unknown option " + key);
        }
    }
    if (r.Type == 'S' && std::find(seen.begin(), seen.end(), "kind") == seen.end())
        throw std::invalid_argument("a setter needs kind=");
    return r;
}

// ------------------------------------------------------------ encoding

class TWriter {
public:
    void Byte(std::int64_t v) { Out.push_back(static_cast<std::uint8_t>(v)); }
    void Word(std::int64_t v) { Byte(v), Byte(v >> 8); }
    void Long(std::int64_t v) { Word(v), Word(v >> 16); }
    void Text(const std::string& s)
    {
        Out.insert(Out.end(), s.begin(), s.end());
        Byte(0);
    }
    std::size_t Slot()
    {
        Word(0);
        return Out.size() - 2;
    }
    void Here(std::size_t slot) { Put(slot, Out.size()); }
    void Put(std::size_t at, std::size_t v)
    {
        Out[at] = static_cast<std::uint8_t>(v);
        Out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void Path(const std::vector<std::int8_t>& p)
    {
        Byte(static_cast<std::int64_t>(p.size()));
        for (std::int8_t m : p)
            Byte(m);
    }
    std::vector<std::uint8_t> Out;
};

std::vector<std::uint8_t> Encode(const TRecordLine& r)
{
    if (!r.Type)
        return r.Raw;
    TWriter w;
    w.Byte(r.Type);
    const std::size_t length = w.Slot();
    w.Word(r.Flags);
    w.Long(r.Link);
    std::size_t comment = 0;
    switch (r.Type) {
    case 'V':
        w.Word(r.Row);
        w.Byte(r.Column);
        comment = w.Slot();
        w.Byte(r.Dir);
        w.Text(r.Text);
        break;
    case 'Y':
        w.Word(r.Row);
        comment = w.Slot();
        w.Text(r.Text);
        break;
    case 'F':
    case 'T':
        comment = w.Slot();
        w.Text(r.Text);
        break;
    case 'L':
        comment = w.Slot();
        w.Byte(r.Dir);
        w.Text(r.Text);
        break;
    case 'C': {
        const std::size_t path = w.Slot(), dir = w.Slot();
        comment = w.Slot();
        w.Text(r.Text);
        w.Here(path);
        w.Path(r.Path);
        w.Here(dir);
        w.Byte(r.Dir);
        w.Text(r.To);
        break;
    }
    case 'J': {
        const std::size_t dir = w.Slot();
        comment = w.Slot();
        w.Path(r.Path);
        w.Here(dir);
        w.Byte(r.Dir);
        w.Text(r.To);
        break;
    }
    case 'S':
        comment = w.Slot();
        w.Word(r.Kind);
        w.Byte(static_cast<std::int64_t>(r.Payload.size()));
        w.Out.insert(w.Out.end(), r.Payload.begin(), r.Payload.end());
        break;
    }
    w.Here(comment);
    w.Text(r.Comment);
    const std::size_t total = w.Out.size() + 2;
    if (total > 65535)
        throw std::invalid_argument("record longer than 65535 bytes");
    w.Word(static_cast<std::int64_t>(total));
    w.Put(length, total);
    return std::move(w.Out);
}

std::vector<std::uint8_t> EncodeVersion1(const TRecordLine& r)
{
    if (!r.Type)
        return r.Raw;
    TWriter w;
    w.Byte(r.Type);
    switch (r.Type) {
    case 'V':
        w.Byte(r.Column);
        w.Word(r.Row);
        w.Byte(r.Dir);
        w.Text(r.Text);
        break;
    case 'Y':
        w.Word(r.Row);
        w.Text(r.Text);
        break;
    case 'F':
    case 'T':
        w.Text(r.Text);
        break;
    case 'L':
        w.Byte(r.Dir);
        w.Text(r.Text);
        break;
    case 'C':
        w.Path(r.Path);
        w.Text(r.Text);
        w.Byte(r.Dir);
        w.Text(r.To);
        break;
    case 'J':
        w.Path(r.Path);
        w.Byte(r.Dir);
        w.Text(r.To);
        break;
    }
    w.Byte(r.Flags);
    w.Text(r.Comment);
    w.Byte(0); // the spare byte
    return std::move(w.Out);
}

template <typename TEncode>
std::vector<std::uint8_t> Build(std::string_view lines, bool version1, TEncode encode)
{
    std::vector<std::uint8_t> out;
    int number = 0;
    std::size_t start = 0;
    while (start <= lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos)
            end = lines.size();
        std::string_view line = lines.substr(start, end - start);
        start = end + 1;
        ++number;
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with("//"))
            continue;
        try {
            const std::vector<std::uint8_t> record = encode(Parse(line, version1));
            out.insert(out.end(), record.begin(), record.end());
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(
                "page line " + std::to_string(number) + " \"" + std::string(line) + "\": " + e.what());
        }
    }
    return out;
}

// ------------------------------------------------------------ dumping

// Reads a record's items in the order the encoder writes them; Ok turns
// false when an item would run past the record.
struct TReader {
    std::span<const std::uint8_t> R;
    std::size_t At = 0;
    bool Ok = true;

    std::int64_t Byte()
    {
        if (At >= R.size()) {
            Ok = false;
            return 0;
        }
        return R[At++];
    }
    std::int64_t Signed() { return static_cast<std::int8_t>(Byte()); }
    std::int64_t Word()
    {
        const std::int64_t lo = Byte();
        return lo | (Byte() << 8);
    }
    std::int64_t Long()
    {
        const std::int64_t lo = Word();
        return lo | (Word() << 16);
    }
    std::string Text()
    {
        std::string s;
        while (Ok) {
            const std::int64_t c = Byte();
            if (c == 0 || !Ok)
                break;
            s += static_cast<char>(c);
        }
        return s;
    }
    std::vector<std::int8_t> Path()
    {
        const std::int64_t n = Byte();
        if (n > 127)
            Ok = false;
        std::vector<std::int8_t> p;
        for (std::int64_t i = 0; i < n && Ok; ++i)
            p.push_back(static_cast<std::int8_t>(Byte()));
        return p;
    }
};

// The line of a record, when its bytes are exactly what the line builds.
std::optional<TRecordLine> Decode(std::span<const std::uint8_t> record)
{
    TReader in{record};
    TRecordLine r;
    r.Type = static_cast<char>(in.Byte());
    in.Word(); // the length
    r.Flags = in.Word();
    r.Link = in.Long();
    switch (r.Type) {
    case 'V':
        r.Row = in.Word();
        r.Column = in.Byte();
        in.Word();
        r.Dir = in.Signed();
        r.Text = in.Text();
        break;
    case 'Y':
        r.Row = in.Word();
        in.Word();
        r.Text = in.Text();
        break;
    case 'F':
    case 'T':
        in.Word();
        r.Text = in.Text();
        break;
    case 'L':
        in.Word();
        r.Dir = in.Signed();
        r.Text = in.Text();
        break;
    case 'C':
        in.Word(), in.Word(), in.Word();
        r.Text = in.Text();
        r.Path = in.Path();
        r.Dir = in.Signed();
        r.To = in.Text();
        break;
    case 'J':
        in.Word(), in.Word();
        r.Path = in.Path();
        r.Dir = in.Signed();
        r.To = in.Text();
        break;
    case 'S': {
        in.Word();
        r.Kind = in.Word();
        const std::int64_t k = in.Byte();
        for (std::int64_t i = 0; i < k && in.Ok; ++i)
            r.Payload.push_back(static_cast<std::uint8_t>(in.Byte()));
        break;
    }
    default:
        return std::nullopt;
    }
    r.Comment = in.Text();
    in.Word();
    if (!in.Ok || in.At != record.size())
        return std::nullopt;
    const std::vector<std::uint8_t> again = Encode(r);
    if (!std::equal(again.begin(), again.end(), record.begin(), record.end()))
        return std::nullopt;
    return r;
}

std::string Hex2(unsigned v)
{
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

std::string Quote(const std::string& cp1251)
{
    std::string s = "\"";
    for (char ch : cp1251) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
            s += '\\', s += ch;
        else if (c < 0x20 || c == 0x7F || c == 0x98)
            s += "\\x" + Hex2(c);
        else if (c < 0x80)
            s += ch;
        else
            s += Cp1251ToUtf8(std::string(1, ch));
    }
    return s + '"';
}

std::string Format(const TRecordLine& r)
{
    std::string s(1, r.Type);
    if (r.Type == 'V')
        s += ' ' + std::to_string(r.Column);
    if (r.Type == 'V' || r.Type == 'Y')
        s += ' ' + std::to_string(r.Row);
    if (HasText(r.Type))
        s += ' ' + Quote(r.Text);
    if (r.Type == 'S')
        s += " kind=" + std::to_string(r.Kind);
    if (!r.Path.empty()) {
        s += " path=";
        for (std::size_t i = 0; i < r.Path.size(); ++i)
            s += (i ? "," : "") + std::to_string(r.Path[i]);
    }
    if (HasDir(r.Type) && r.Dir != 1)
        s += " dir=" + std::to_string(r.Dir);
    if (!r.To.empty())
        s += " to=" + Quote(r.To);
    if (!r.Payload.empty()) {
        s += " payload=";
        for (std::size_t i = 0; i < r.Payload.size(); ++i)
            s += (i ? "," : "") + Hex2(r.Payload[i]);
    }
    if (r.Flags) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%X", static_cast<unsigned>(r.Flags));
        s += std::string(" flags=") + b;
    }
    if (r.Link)
        s += " link=" + std::to_string(r.Link);
    if (!r.Comment.empty())
        s += " comment=" + Quote(r.Comment);
    return s;
}

std::string RawLine(std::span<const std::uint8_t> bytes)
{
    std::string s = "raw";
    for (std::uint8_t b : bytes)
        s += ' ' + Hex2(b);
    return s;
}

} // namespace

std::vector<std::uint8_t> BuildRecords(std::string_view lines) { return Build(lines, false, Encode); }

std::vector<std::uint8_t> BuildVersion1Records(std::string_view lines) { return Build(lines, true, EncodeVersion1); }

std::vector<std::string> DumpRecords(std::span<const std::uint8_t> bytes)
{
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < bytes.size()) {
        const std::size_t rest = bytes.size() - p;
        const std::string_view letters = "VYFTLCJS";
        if (rest >= 3 && letters.find(static_cast<char>(bytes[p])) != std::string_view::npos) {
            const std::size_t len = bytes[p + 1] | (bytes[p + 2] << 8);
            if (len >= 3 && len <= rest) {
                const std::span<const std::uint8_t> record = bytes.subspan(p, len);
                const std::optional<TRecordLine> r = Decode(record);
                lines.push_back(r ? Format(*r) : RawLine(record));
                p += len;
                continue;
            }
        }
        lines.push_back(RawLine(bytes.subspan(p)));
        break;
    }
    return lines;
}

std::vector<std::string> RecordLines(std::string_view lines) { return DumpRecords(BuildRecords(lines)); }

void TTestPage::SetVersion1(std::string_view lines)
{
    SetBytes(BuildVersion1Records(lines));
    Page.Version = 1;
}

void TTestPage::SetBytes(const std::vector<std::uint8_t>& bytes)
{
    // The buffer gives spare room back when it has more than two growth
    // steps of it: made that roomy first, it ends up holding exactly the
    // bytes, so the sanitizer sees any read past their end.
    TP0& a = Page.Algorithm;
    a.SetCapacity(static_cast<std::int32_t>(bytes.size()) + 2 * a.Step() + 1);
    a.Assign(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::vector<std::uint8_t> TTestPage::Bytes() const
{
    const TP0& a = Page.Algorithm;
    return {a.Memory(), a.Memory() + a.Size()};
}

std::vector<std::uint8_t> BuildDataBlock(std::string_view rows)
{
    const auto appendWord = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::array<std::vector<std::string>, DataSectionCount> sections;
    std::size_t from = 0;
    while (from <= rows.size()) {
        std::size_t to = rows.find('\n', from);
        if (to == std::string_view::npos)
            to = rows.size();
        std::string line(rows.substr(from, to - from));
        from = to + 1;
        const std::size_t a = line.find_first_not_of(" \t\r");
        if (a == std::string::npos)
            continue;
        line = line.substr(a);
        const std::size_t mark = line.find_first_of(":!");
        if (mark == std::string::npos || mark == 0 || line.find_first_not_of("0123456789") != mark)
            throw std::invalid_argument("row without a section: " + line);
        const int s = std::stoi(line.substr(0, mark));
        if (s < 0 || s >= DataSectionCount)
            throw std::invalid_argument("no such section: " + line);
        const auto cellCount = static_cast<std::size_t>(DataSectionCells[static_cast<std::size_t>(s)]);
        std::string row(4, '\0');
        row[0] = line[mark] == '!' ? 1 : 0;
        std::string rest = line.substr(mark + 1);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        while (!rest.empty() && rest.back() == '\r')
            rest.pop_back();
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t bar = rest.find('|', at);
            cells.push_back(rest.substr(at, bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
        if (cells.size() > cellCount)
            throw std::invalid_argument("too many cells: " + line);
        cells.resize(cellCount);
        for (const std::string& c : cells)
            row += Utf8ToCp1251(c) + '\0';
        sections[static_cast<std::size_t>(s)].push_back(row);
    }
    std::string block(4, '\0');
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        auto& r = sections[static_cast<std::size_t>(s)];
        if (r.empty())
            r.push_back(std::string(4, '\0') + std::string(static_cast<std::size_t>(DataSectionCells[static_cast<std::size_t>(s)]), '\0'));
        appendWord(block, static_cast<std::uint32_t>(r.size()));
        for (const auto& x : r)
            block += x;
    }
    const auto length = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return {block.begin(), block.end()};
}

std::vector<std::string> DataRows(const TPD& d, std::int32_t section)
{
    std::vector<std::string> out;
    std::int32_t pos = 4;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        const std::int32_t count = d.Word(pos);
        pos += 4;
        for (std::int32_t r = 0; r < count; ++r) {
            const std::int32_t flags = d.Word(pos);
            pos += 4;
            std::vector<std::string> cells;
            for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(s)]; ++c) {
                const std::int32_t end = d.SkipStr(pos);
                cells.push_back(Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(d.Memory()) + pos,
                    static_cast<std::size_t>(end - 1 - pos))));
                pos = end;
            }
            while (!cells.empty() && cells.back().empty())
                cells.pop_back();
            std::string text = (flags & 1) ? "!" : "";
            for (std::size_t i = 0; i < cells.size(); ++i)
                text += (i ? "|" : "") + cells[i];
            if (s == section)
                out.push_back(text);
        }
    }
    return out;
}
