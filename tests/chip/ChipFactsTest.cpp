// The shipped chip text bases (data/chips/*.txt) against public references
// for the same chips:
// - avr-libc's io headers: I/O register numbers, bit positions, memory
//   sizes and interrupt vectors;
// - avrdude's part list (/etc/avrdude.conf): the signature, whether the
//   chip can be programmed through the serial interface at all, its flash
//   page size, and the serial instructions that write and read the lock and
//   fuse bits.
// Every disagreement is a failure that names the chip and both sides. Names
// of the text base that a reference does not know, and facts that have no
// reference, are printed as notes to be checked by hand.

#include "chip/_Chip.h"

#include "platform/Files.h"
#include "support/ChipList.h"
#include "support/TempDir.h"
#include "support/TextBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

const std::string HeaderFolder = "/usr/lib/avr/include/avr/";
const std::string AvrdudeConf = "/etc/avrdude.conf";
const std::string ChipFolder = TRELMIX_TEST_DATA "/../../data/chips/";


std::string Hex(std::uint64_t v)
{
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << v;
    return s.str();
}

// Disagreements fail the test; notes are only printed.
struct TFindings {
    std::vector<std::string> Faults;
    std::vector<std::string> Notes;
};

// ---------------------------------------------------------------------------
// avr-libc io headers

struct TDefine {
    enum TKind { Io8, Io16, Mem8, Mem16, Number, Other } Kind = Other;
    std::uint64_t Value = 0;
    std::string Text;
};

// The #define lines of one header, in order, #undef honoured. Only plain
// numbers and the _SFR_ register forms are understood; the headers of these
// chips use nothing else for registers, bits and sizes. Every name a header
// undefines is kept apart as well: io1200.h undefines EEMWE before a block
// shared with its family's headers defines it again.
class THeader {
public:
    void Parse(const std::string& text)
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (std::size_t c = line.find("/*"); c != std::string::npos)
                line.erase(c);
            if (std::size_t c = line.find("//"); c != std::string::npos)
                line.erase(c);
            std::istringstream words(line);
            std::string hash, name;
            words >> hash;
            if (hash == "#") { // "#  define"
                words >> hash;
                hash = "#" + hash;
            }
            if (hash == "#undef") {
                words >> name;
                Defines.erase(name);
                Undefined.insert(name);
                continue;
            }
            if (hash != "#define" || !(words >> name) || name.find('(') != std::string::npos)
                continue;
            std::string rest;
            std::getline(words, rest);
            Defines[name] = Value(rest);
        }
    }

    const TDefine* Find(const std::string& name) const
    {
        auto it = Defines.find(name);
        if (it == Defines.end())
            return nullptr;
        // One level of aliasing: "#define XRAMEND RAMEND".
        if (it->second.Kind == TDefine::Other) {
            auto alias = Defines.find(it->second.Text);
            if (alias != Defines.end())
                return &alias->second;
        }
        return &it->second;
    }

    std::optional<std::uint64_t> Number(const std::string& name) const
    {
        const TDefine* d = Find(name);
        if (!d || d->Kind != TDefine::Number)
            return std::nullopt;
        return d->Value;
    }

    // Vector number -> the header's names for it (without "_vect_num").
    std::map<std::uint64_t, std::vector<std::string>> Vectors() const
    {
        std::map<std::uint64_t, std::vector<std::string>> v;
        const std::string suffix = "_vect_num";
        for (const auto& [name, d] : Defines)
            if (name.size() > suffix.size() && name.ends_with(suffix) && d.Kind == TDefine::Number)
                v[d.Value].push_back(name.substr(0, name.size() - suffix.size()));
        return v;
    }

    std::map<std::string, TDefine> Defines;
    std::set<std::string> Undefined;

private:
    static TDefine Value(std::string text)
    {
        TDefine d;
        text.erase(0, text.find_first_not_of(" \t"));
        text.erase(text.find_last_not_of(" \t\r") + 1);
        d.Text = text;
        std::string t;
        for (char c : text)
            if (c != ' ' && c != '\t')
                t += c;
        const std::pair<const char*, TDefine::TKind> forms[] = {{"_SFR_IO8(", TDefine::Io8},
            {"_SFR_IO16(", TDefine::Io16}, {"_SFR_MEM8(", TDefine::Mem8}, {"_SFR_MEM16(", TDefine::Mem16}};
        for (auto [prefix, kind] : forms)
            if (const std::size_t from = std::string_view(prefix).size(); t.starts_with(prefix) && t.back() == ')') {
                if (auto n = Literal(t.substr(from, t.size() - 1 - from))) {
                    d.Kind = kind;
                    d.Value = *n;
                }
                return d;
            }
        while (t.size() > 2 && t.front() == '(' && t.back() == ')')
            t = t.substr(1, t.size() - 2);
        if (auto n = Literal(t)) {
            d.Kind = TDefine::Number;
            d.Value = *n;
        }
        return d;
    }

    static std::optional<std::uint64_t> Literal(const std::string& t)
    {
        if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
            return std::nullopt;
        std::size_t used = 0;
        std::uint64_t v = 0;
        try {
            v = std::stoull(t, &used, 0);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return used == t.size() ? std::optional(v) : std::nullopt;
    }
};

// An I/O register of a header: number and width.
struct TIoRegister {
    std::uint64_t Number = 0;
    bool Wide = false;
};

std::optional<TIoRegister> IoRegisterOf(const TDefine& d)
{
    switch (d.Kind) {
    case TDefine::Io8:
        return TIoRegister{d.Value, false};
    case TDefine::Io16:
        return TIoRegister{d.Value, true};
    case TDefine::Mem8:
    case TDefine::Mem16:
        // A data-space address; the I/O registers start at 0x20.
        if (d.Value >= 0x20 && d.Value < 0x60)
            return TIoRegister{d.Value - 0x20, d.Kind == TDefine::Mem16};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// avrdude's part list

struct TAvrMemory {
    std::map<std::string, std::string> Fields; // key -> value text, quotes removed
};

struct TAvrPart {
    std::string Id;
    std::map<std::string, std::string> Fields;
    std::map<std::string, TAvrMemory> Memories;

    std::string Field(const std::string& key) const
    {
        auto it = Fields.find(key);
        return it == Fields.end() ? std::string() : it->second;
    }
};

// Reads the "part" entries of avrdude.conf (with their "parent"
// inheritance); everything else of the file is skipped.
class TAvrdudeConf {
public:
    void Parse(const std::string& text)
    {
        Tokenise(text);
        while (Pos < Tokens.size()) {
            if (Tokens[Pos] == "part")
                ParsePart();
            else
                SkipStatement();
        }
    }

    const TAvrPart* Find(const std::string& id) const
    {
        auto it = Parts.find(id);
        return it == Parts.end() ? nullptr : &it->second;
    }

private:
    void Tokenise(const std::string& text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '#') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '"') {
                std::size_t end = text.find('"', i + 1);
                if (end == std::string::npos)
                    end = text.size();
                Tokens.push_back("\"" + text.substr(i + 1, end - i - 1));
                i = end + 1;
            } else if (c == '=' || c == ';' || c == ',') {
                Tokens.emplace_back(1, c);
                ++i;
            } else {
                std::size_t start = i;
                while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '='
                    && text[i] != ';' && text[i] != ',' && text[i] != '"' && text[i] != '#')
                    ++i;
                Tokens.push_back(text.substr(start, i - start));
            }
        }
    }

    std::string Take() { return Pos < Tokens.size() ? Tokens[Pos++] : std::string(";"); }
    static std::string Unquote(const std::string& t) { return !t.empty() && t[0] == '"' ? t.substr(1) : t; }

    void SkipStatement()
    {
        // An assignment ("default_serial = ...;") or a block ("programmer
        // ... ;"), whose items end with ";" and which ends with a ";" where
        // an item would start.
        Take();
        if (Pos < Tokens.size() && Tokens[Pos] == "=") {
            while (Take() != ";") {
            }
            return;
        }
        if (Pos < Tokens.size() && Tokens[Pos] == "parent")
            Pos += 2;
        while (Pos < Tokens.size() && Tokens[Pos] != ";")
            Values();
        ++Pos;
    }

    // "= value, value ... ;" after a key; the values joined by blanks.
    std::string Values()
    {
        Take(); // the key
        std::string v;
        if (Pos < Tokens.size() && Tokens[Pos] == "=")
            ++Pos;
        for (std::string t = Take(); t != ";"; t = Take()) {
            if (t == ",")
                continue;
            if (!v.empty())
                v += ' ';
            v += Unquote(t);
        }
        return v;
    }

    void ParsePart()
    {
        ++Pos; // "part"
        TAvrPart part;
        if (Pos < Tokens.size() && Tokens[Pos] == "parent") {
            ++Pos;
            if (const TAvrPart* parent = Find(Unquote(Take())))
                part = *parent;
        }
        while (Pos < Tokens.size() && Tokens[Pos] != ";") {
            if (Tokens[Pos] == "memory") {
                ++Pos;
                const std::string name = Unquote(Take());
                if (Pos < Tokens.size() && Tokens[Pos] == "=") { // memory "x" = NULL;
                    while (Take() != ";") {
                    }
                    part.Memories.erase(name);
                    continue;
                }
                TAvrMemory& m = part.Memories[name];
                while (Pos < Tokens.size() && Tokens[Pos] != ";") {
                    const std::string key = Tokens[Pos];
                    m.Fields[key] = Values();
                }
                ++Pos;
            } else {
                const std::string key = Tokens[Pos];
                part.Fields[key] = Values();
            }
        }
        ++Pos;
        part.Id = part.Fields["id"];
        if (!part.Id.empty())
            Parts[part.Id] = part;
    }

    std::vector<std::string> Tokens;
    std::size_t Pos = 0;
    std::map<std::string, TAvrPart> Parts;
};

// ---------------------------------------------------------------------------
// Lock and fuse instructions: the text base's 39-character patterns against
// avrdude's instruction strings, both read as 32 bit characters, most
// significant bit of the first byte first.

struct TAvrInstruction {
    std::string Memory; // "lock", "fuse", "lfuse", "hfuse", ...
    std::string Bits;   // 32 characters of 0 1 x a i o
};

std::string PatternBits(const std::string& pattern)
{
    std::string bits;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (i % 5 != 4)
            bits += pattern[i];
    return bits;
}

std::string AvrdudeBits(const std::string& text)
{
    std::string bits;
    for (char c : text)
        if (c != '.' && c != '-' && c != ' ')
            bits += c;
    return bits;
}

// "byte 2 bit 3" for a bit character index.
std::string Place(std::size_t p) { return "byte " + std::to_string(p / 8 + 1) + " bit " + std::to_string(7 - p % 8); }

bool IsFuseMemory(const std::string& memory) { return memory.find("fuse") != std::string::npos; }

const char* const LockOrder[] = {
    "LockBit1", "LockBit2", "BootLockBit01", "BootLockBit02", "BootLockBit11", "BootLockBit12"};

// Where one code character sits in one list.
struct TCarrier {
    std::set<std::string> Memories;
    std::size_t BitNumber = 0; // 0-7 inside its byte
};

class TInstructionCheck {
public:
    TInstructionCheck(const TChipBits& bits, TFindings& findings) : Bits(bits), F(findings)
    {
        for (const TChipBit& b : bits.LockBits)
            LockNames[b.Code[0]] = b.Name;
        for (const TChipBit& b : bits.FuseBits)
            FuseNames[b.Code[0]] = b.Name;
    }

    void Run(const std::vector<TAvrInstruction>& writes, const std::vector<TAvrInstruction>& reads)
    {
        std::map<char, TCarrier> written, read;
        List("write", Bits.WriteBits, writes, written);
        List("read", Bits.ReadBits, reads, read);
        // avrdude's fuse bit numbers are the same in both directions.
        for (const auto& [code, w] : written) {
            auto r = read.find(code);
            if (!FuseNames.contains(code) || r == read.end() || r->second.Memories.empty())
                continue;
            std::set<std::string> both;
            std::set_intersection(w.Memories.begin(), w.Memories.end(), r->second.Memories.begin(),
                r->second.Memories.end(), std::inserter(both, both.end()));
            if (w.BitNumber != r->second.BitNumber || both.empty())
                F.Faults.push_back("fuse bit " + FuseNames[code] + " ('" + code + "') is written as bit "
                    + std::to_string(w.BitNumber) + " but read back as bit " + std::to_string(r->second.BitNumber)
                    + (both.empty() ? " of another fuse byte" : ""));
        }
    }

private:
    std::string NameOf(char c) const
    {
        if (auto it = LockNames.find(c); it != LockNames.end())
            return it->second;
        if (auto it = FuseNames.find(c); it != FuseNames.end())
            return it->second;
        return "?";
    }
    static bool IsCode(char c) { return c != '0' && c != '1' && c != 'x'; }

    void List(const std::string& kind, const std::vector<std::string>& lines, const std::vector<TAvrInstruction>& avr,
        std::map<char, TCarrier>& carriers)
    {
        const bool write = kind == "write";
        const char carry = write ? 'i' : 'o';
        const std::size_t sent = write ? 32 : 24; // a read's fourth byte is the reply
        std::vector<bool> used(avr.size(), false);
        for (const std::string& pattern : lines) {
            const std::string bits = PatternBits(pattern);
            if (bits.size() != 32) {
                F.Faults.push_back(kind + " line \"" + pattern + "\" is not a 4-byte pattern");
                continue;
            }
            if (avr.empty()) {
                F.Faults.push_back(kind + " line \"" + pattern + "\": avrdude has no serial " + kind
                    + " instruction for this chip's lock or fuse bits");
                continue;
            }
            // The avrdude instructions whose fixed bits differ least from
            // what the line sends.
            std::vector<std::size_t> misses(avr.size(), 0);
            for (std::size_t a = 0; a < avr.size(); ++a)
                for (std::size_t p = 0; p < sent; ++p) {
                    const char want = avr[a].Bits[p];
                    if ((want == '0' || want == '1') && (bits[p] == '0' ? '0' : '1') != want)
                        ++misses[a];
                }
            const std::size_t best = *std::min_element(misses.begin(), misses.end());
            std::vector<std::size_t> match;
            for (std::size_t a = 0; a < avr.size(); ++a)
                if (misses[a] == best) {
                    match.push_back(a);
                    used[a] = true;
                }
            const TAvrInstruction& first = avr[match[0]];
            if (best > 0) {
                std::string places;
                for (std::size_t p = 0; p < sent; ++p) {
                    const char want = first.Bits[p];
                    if ((want == '0' || want == '1') && (bits[p] == '0' ? '0' : '1') != want)
                        places += (places.empty() ? "" : ", ") + Place(p) + " sends " + (bits[p] == '0' ? "0" : "1")
                            + " for " + want;
                }
                F.Faults.push_back(kind + " line \"" + pattern + "\" is closest to avrdude's " + first.Memory + " "
                    + kind + " \"" + first.Bits + "\" but differs in its fixed bits: " + places);
            }
            for (std::size_t p = 0; p < 32; ++p) {
                std::set<std::string> memories;
                for (std::size_t a : match)
                    if (avr[a].Bits[p] == carry)
                        memories.insert(avr[a].Memory);
                const char c = bits[p];
                if (!IsCode(c)) {
                    if (write && !memories.empty() && c == '0')
                        F.Faults.push_back(kind + " line \"" + pattern + "\" writes 0 (programmed) into " + Place(p)
                            + ", a bit of avrdude's " + *memories.begin() + " byte");
                    else if (write && !memories.empty())
                        F.Notes.push_back(kind + " line \"" + pattern + "\" names no bit at " + Place(p)
                            + ", which avrdude writes as part of the " + *memories.begin() + " byte");
                    continue;
                }
                const bool lock = LockNames.contains(c), fuse = FuseNames.contains(c);
                if (!lock && !fuse) {
                    F.Notes.push_back(kind + " line \"" + pattern + "\": code character '" + std::string(1, c)
                        + "' at " + Place(p) + " is no declared lock or fuse bit");
                    continue;
                }
                const bool right = std::any_of(memories.begin(), memories.end(),
                    [&](const std::string& m) { return lock ? m == "lock" : IsFuseMemory(m); });
                // avrdude marks only the bits of its own lock or fuse byte
                // in a reply and leaves other bits the chip sends along
                // (SPIEN in the AT90S8535's lock and fuse read) as "x": a
                // bit read there is not checked.
                const bool unknown = !write && p >= sent
                    && std::all_of(match.begin(), match.end(), [&](std::size_t a) { return avr[a].Bits[p] == 'x'; });
                if (unknown) {
                    F.Notes.push_back(kind + " line \"" + pattern + "\": " + (lock ? "lock" : "fuse") + " bit "
                        + NameOf(c) + " ('" + std::string(1, c) + "') at " + Place(p)
                        + " is a bit avrdude does not read; check it by hand");
                    carriers[c] = {{}, 7 - p % 8};
                    continue;
                }
                if (!right) {
                    std::string theirs;
                    for (std::size_t a : match)
                        theirs += (theirs.empty() ? "" : " or ") + std::string(1, avr[a].Bits[p]) + " in avrdude's "
                            + avr[a].Memory + " " + kind + " \"" + avr[a].Bits + "\"";
                    F.Faults.push_back(kind + " line \"" + pattern + "\": " + (lock ? "lock" : "fuse") + " bit "
                        + NameOf(c) + " ('" + std::string(1, c) + "') at " + Place(p) + " where avrdude has "
                        + theirs);
                    continue;
                }
                carriers[c] = {memories, 7 - p % 8};
            }
            if (write)
                LockBitOrder(pattern, bits);
        }
        for (std::size_t a = 0; a < avr.size(); ++a)
            if (!used[a])
                F.Faults.push_back("avrdude " + kind + "s the " + avr[a].Memory + " byte with \"" + avr[a].Bits
                    + "\"; no " + kind + " line of the text base does");
    }

    // Every data sheet of these chips writes the lock bits in the order
    // LB1, LB2, BLB01, BLB02, BLB11, BLB12 from the least significant
    // written bit up ("1111 1211" on the AT90S, "11 65 43 21" on the
    // ATmega); reading them back the order differs between chips.
    void LockBitOrder(const std::string& pattern, const std::string& bits)
    {
        std::vector<std::string> names;
        for (std::size_t p = 32; p-- > 0;)
            if (auto it = LockNames.find(bits[p]); it != LockNames.end())
                names.push_back(it->second);
        std::vector<std::string> want;
        for (const char* name : LockOrder)
            if (std::find(names.begin(), names.end(), name) != names.end())
                want.push_back(name);
        if (names != want) {
            std::string got;
            for (const std::string& n : names)
                got += " " + n;
            F.Faults.push_back("write line \"" + pattern + "\" carries the lock bits from the lowest bit up as" + got
                + "; the chips write them in the order LockBit1, LockBit2, BootLockBit01 ...");
        }
    }

    const TChipBits& Bits;
    TFindings& F;
    std::map<char, std::string> LockNames, FuseNames;
};

// The lock and fuse instructions of an avrdude part.
void AvrdudeInstructions(
    const TAvrPart& part, std::vector<TAvrInstruction>& writes, std::vector<TAvrInstruction>& reads)
{
    for (const auto& [name, memory] : part.Memories) {
        if (name != "lock" && !IsFuseMemory(name))
            continue;
        if (auto w = memory.Fields.find("write"); w != memory.Fields.end())
            writes.push_back({name, AvrdudeBits(w->second)});
        if (auto r = memory.Fields.find("read"); r != memory.Fields.end())
            reads.push_back({name, AvrdudeBits(r->second)});
    }
}

// ---------------------------------------------------------------------------
// Where the references of each chip are.

struct TReference {
    const char* Chip;
    const char* Header;
    // avrdude's part of the chip ("" when it has none): its signature.
    const char* Part;
    // The avrdude part whose serial programming the chip shares: its
    // instructions, page size and whether it can be programmed serially.
    const char* ProgrammingPart;
    // The header's signature, for a chip that avrdude does not know.
    bool HeaderSignature = false;
    // Program memory in words where the header is that of a larger twin.
    std::uint32_t ProgramWords = 0;
    // EEPROM bytes where the header is that of a larger twin.
    std::uint32_t EEPROMBytes = 0;
    // Registers of the twin's header that the chip lacks.
    std::vector<std::string> Lacks = {};
};

const std::vector<TReference>& References()
{
    static const std::vector<TReference> refs = {
        {"AT90S1200", "io1200.h", "1200", "1200"},
        {"AT90S2313", "io2313.h", "2313", "2313"},
        // The AT90S2323 and the ATtiny22 share the AT90S2343's data sheet
        // and its serial programming; avrdude knows only the 2343.
        {"AT90S2323", "io2323.h", "", "2343", true},
        {"AT90S2343", "io2343.h", "2343", "2343"},
        {"AT90S2333", "io2333.h", "2333", "2333"},
        {"AT90S4433", "io4433.h", "4433", "4433"},
        {"AT90S4414", "io4414.h", "4414", "4414"},
        {"AT90S8515", "io8515.h", "8515", "8515"},
        // The AT90S4434 shares the AT90S8535's data sheet; avrdude's "4434"
        // reads and writes the lock and fuse bits as the AT90S4433 does
        // (five fuse bits, which the 4434 has not).
        {"AT90S4434", "io4434.h", "4434", "8535"},
        {"AT90S8535", "io8535.h", "8535", "8535"},
        // This ATtiny10 is the one-time-programmable ATtiny11: avr-libc's
        // iotn10.h and avrdude's "t10" are a later chip of the same name.
        // Its signature has no reference.
        {"ATtiny10", "iotn11.h", "", "t11"},
        {"ATtiny11", "iotn11.h", "t11", "t11"},
        {"ATtiny12", "iotn12.h", "t12", "t12"},
        {"ATtiny15", "iotn15.h", "t15", "t15"},
        {"ATtiny22", "iotn22.h", "", "2343", true},
        {"ATmega161", "iom161.h", "m161", "m161"},
        {"ATmega163", "iom163.h", "m163", "m163"},
        {"ATmega103", "iom103.h", "m103", "m103"},
        // The ATmega603 is the ATmega103 with 64 KB of program memory, and so
        // without RAMPZ and ELPM, and with 2 KB of EEPROM (the two chips'
        // data sheet); its signature has no reference.
        {"ATmega603", "iom103.h", "", "m103", false, 32768, 2048, {"RAMPZ"}},
    };
    return refs;
}

const TReference* ReferenceOf(const std::string& chip)
{
    for (const TReference& r : References())
        if (chip == r.Chip)
            return &r;
    return nullptr;
}

// Names this design spells differently from avr-libc: design name -> the
// header's names for it, tried in order.
const std::map<std::string, std::vector<std::string>>& Renames()
{
    static const std::map<std::string, std::vector<std::string>> renames = [] {
        std::map<std::string, std::vector<std::string>> r = {
            // The status register's flags: common.h calls them SREG_C ...
            {"C", {"SREG_C"}}, {"Z", {"SREG_Z"}}, {"N", {"SREG_N"}}, {"V", {"SREG_V"}}, {"S", {"SREG_S"}},
            {"H", {"SREG_H"}}, {"T", {"SREG_T"}}, {"I", {"SREG_I"}},
            // The UART's overrun flag.
            {"OR", {"DOR"}},
            // The high byte of the UART baud rate.
            {"UBRRHI", {"UBRRH", "UBRR1H"}},
            // The ADC control register, "ADCSRA" on later chips.
            {"ADCSRA", {"ADCSR"}},
            // The one compare register of the AT90S2333/4433's timer 1.
            {"OCR1AL", {"OCR1L"}}, {"OCR1AH", {"OCR1H"}},
            // The ATtiny15's comparator bandgap input.
            {"AINBG", {"GREF"}},
        };
        // The ATmega161's two UARTs: the header names the registers with the
        // UART's number but the bits without it.
        for (const char* bit : {"RXC", "TXC", "UDRE", "FE", "DOR", "U2X", "MPCM", "RXCIE", "TXCIE", "UDRIE", "RXEN",
                 "TXEN", "CHR9", "RXB8", "TXB8"})
            for (const char* n : {"0", "1"})
                r[std::string(bit) + n] = {bit};
        r["OR0"] = r["OR1"] = {"DOR"};
        return r;
    }();
    return renames;
}

// ---------------------------------------------------------------------------
// The chips of data/chips/ and what the test knows of them.

std::vector<std::string> ChipNames()
{
    std::vector<std::string> names = EveryChipName();
    if (names.empty())
        names.push_back(""); // one case that says why nothing is checked
    return names;
}

class ChipFactsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        Chip = GetParam();
        if (Chip.empty())
            GTEST_SKIP() << "no chip text base in data/chips/ yet";
        Ref = ReferenceOf(Chip);
        if (!Ref)
            GTEST_SKIP() << Chip << " has no public reference listed in this test";
        const std::string text = ReadTextFile(ChipFolder + Chip + ".txt");
        try {
            Base = TTextBaseReader(text).Read();
        } catch (const std::exception& e) {
            FAIL() << Chip << ".txt cannot be read: " << e.what();
        }
    }

    void TearDown() override
    {
        for (const std::string& fault : F.Faults)
            ADD_FAILURE() << Chip << ": " << fault;
        for (const std::string& note : F.Notes)
            std::cout << "[   NOTE   ] " << Chip << ": " << note << "\n";
    }

    // Loads the chip's avr-libc header (and common.h's names); skips the
    // test when avr-libc is not installed.
    bool LoadHeader()
    {
        const std::string path = HeaderFolder + Ref->Header;
        if (!std::filesystem::exists(path))
            return false;
        // The status register's flag names come from common.h, every
        // register from the chip's own header.
        THeader common;
        common.Parse(ReadTextFile(HeaderFolder + "common.h"));
        for (const auto& [name, d] : common.Defines)
            if (name.starts_with("SREG_"))
                Header.Defines[name] = d;
        Header.Parse(ReadTextFile(path));
        for (const std::string& name : Ref->Lacks)
            Header.Defines.erase(name);
        // common.h gives every chip SREG; a stack pointer only to chips with
        // SRAM (the others keep their return addresses in a hardware
        // stack), and SPH with a 16-bit SP only to those whose data space
        // passes 0xFF.
        Header.Defines.try_emplace("SREG", TDefine{TDefine::Io8, 0x3F, ""});
        if (Header.Number("RAMEND").value_or(0) >= Header.Number("RAMSTART").value_or(0x60)) {
            const bool wide = Header.Number("XRAMEND").value_or(0) >= 0x100;
            Header.Defines.try_emplace("SPL", TDefine{TDefine::Io8, 0x3D, ""});
            Header.Defines.try_emplace("SP", TDefine{wide ? TDefine::Io16 : TDefine::Io8, 0x3D, ""});
            if (wide)
                Header.Defines.try_emplace("SPH", TDefine{TDefine::Io8, 0x3E, ""});
        }
        return true;
    }

    // The part list is read once for all chips.
    static const TAvrPart* LoadPart(const char* id)
    {
        static const TAvrdudeConf conf = [] {
            TAvrdudeConf c;
            c.Parse(ReadTextFile(AvrdudeConf));
            return c;
        }();
        return conf.Find(id);
    }

    // The header's define for a name of the text base, after the renames;
    // the name found goes to headerName.
    const TDefine* Lookup(const std::string& name, std::string& headerName) const
    {
        headerName = name;
        if (const TDefine* d = Header.Find(name))
            return d;
        std::vector<std::string> others;
        if (auto it = Renames().find(name); it != Renames().end())
            others = it->second;
        // A port's data bits: PORTB0 here, PB0 in the headers.
        if (name.size() == 6 && name.starts_with("PORT"))
            others.push_back("P" + name.substr(4));
        for (const std::string& other : others)
            if (const TDefine* d = Header.Find(other)) {
                headerName = other;
                return d;
            }
        return nullptr;
    }

    std::string Chip;
    const TReference* Ref = nullptr;
    TChipDescription Base;
    THeader Header;
    TFindings F;
};

#define REQUIRE_HEADER()                                                                                               \
    if (!LoadHeader())                                                                                                 \
    GTEST_SKIP() << "avr-libc is not installed (package avr-libc; no " << HeaderFolder << Ref->Header << ")"

#define REQUIRE_AVRDUDE()                                                                                              \
    if (!std::filesystem::exists(AvrdudeConf))                                                                         \
    GTEST_SKIP() << "avrdude is not installed (package avrdude; no " << AvrdudeConf << ")"

TEST_P(ChipFactsTest, IORegisterNumbersAreTheHeaders)
{
    REQUIRE_HEADER();
    std::set<std::uint64_t> numbers;
    for (const TChipIORegister& r : Base.IORegisters) {
        numbers.insert(r.Number);
        std::string name;
        const TDefine* d = Lookup(r.Name, name);
        if (!d) {
            F.Notes.push_back("register " + r.Name + " (" + Hex(r.Number) + ") is not in " + Ref->Header);
            continue;
        }
        const std::optional<TIoRegister> io = IoRegisterOf(*d);
        if (!io) {
            F.Faults.push_back("register " + r.Name + ": " + Ref->Header + " defines " + name + " as \"" + d->Text
                + "\", no I/O register");
            continue;
        }
        if (io->Number != r.Number)
            F.Faults.push_back("register " + r.Name + " is " + Hex(r.Number) + ", " + Ref->Header + " has " + name
                + " at " + Hex(io->Number));
        if (r.Marker == ".." && !io->Wide)
            F.Faults.push_back("register " + r.Name + " is a 16-bit pair (\"..\"), " + Ref->Header + " has " + name
                + " as one byte");
    }
    // Registers of the header at I/O numbers the text base leaves unnamed.
    for (const auto& [name, d] : Header.Defines)
        if (auto io = IoRegisterOf(d); io && !numbers.contains(io->Number))
            F.Notes.push_back(Ref->Header + std::string(" has register ") + name + " at " + Hex(io->Number)
                + ", which the text base does not name");
}

TEST_P(ChipFactsTest, BitPositionsAreTheHeaders)
{
    REQUIRE_HEADER();
    for (const TChipIORegister& r : Base.IORegisters) {
        if (!r.HasNamedBits())
            continue;
        for (std::uint64_t b = 0; b < 8; ++b) {
            const std::string& bit = r.Bits[b];
            if (!TChipIORegister::BitExists(bit))
                continue;
            std::string name;
            const TDefine* d = Lookup(bit, name);
            if (!d) {
                F.Notes.push_back("bit " + bit + " (bit " + std::to_string(b) + " of " + r.Name + ") is not in "
                    + Ref->Header);
                continue;
            }
            if (d->Kind != TDefine::Number || d->Value > 7)
                F.Faults.push_back("bit " + bit + " of " + r.Name + ": " + Ref->Header + " defines " + name + " as \""
                    + d->Text + "\", no bit number");
            else if (d->Value != b)
                F.Faults.push_back("bit " + bit + " is bit " + std::to_string(b) + " of " + r.Name + ", "
                    + Ref->Header + " has " + name + " = " + std::to_string(d->Value));
        }
    }
}

// The EEPROM control register names the bits the chip has: EERE and EEWE;
// EEMWE unless the header undefines it (the AT90S1200 starts a write with
// EEWE alone, and a model that looks for EEMWE would clear EEWE at once);
// EERIE only where the header has an EEPROM-ready vector. The headers of
// the chips without that interrupt (AT90S1200, 2313, 2323, 2343, 4414,
// 8515, ATtiny22) define EERIE all the same, in a block their family's
// headers share, so the vector tells, not that define.
TEST_P(ChipFactsTest, EEPROMControlBitsAreTheHeaders)
{
    REQUIRE_HEADER();
    const TChipIORegister* eecr = nullptr;
    for (const TChipIORegister& r : Base.IORegisters)
        if (r.Name == "EECR")
            eecr = &r;
    const TDefine* header = Header.Find("EECR");
    if (!header || !IoRegisterOf(*header)) {
        if (eecr)
            F.Faults.push_back("the text base names EECR, which " + std::string(Ref->Header) + " has not");
        return;
    }
    if (!eecr) {
        if (Base.Sizes.EEPROMSize != 0)
            F.Faults.push_back(std::string(Ref->Header) + " has EECR, the text base does not name it");
        return;
    }
    std::set<std::string> want;
    for (const char* bit : {"EERE", "EEWE", "EEMWE"})
        if (Header.Number(bit) && !Header.Undefined.contains(bit))
            want.insert(bit);
    bool ready = false;
    for (const auto& [number, names] : Header.Vectors())
        for (const std::string& name : names)
            ready = ready || name == "EE_RDY" || name == "EE_READY";
    if (ready)
        want.insert("EERIE");
    std::set<std::string> have;
    for (const std::string& bit : eecr->Bits)
        if (TChipIORegister::BitExists(bit))
            have.insert(bit);
    auto list = [](const std::set<std::string>& names) {
        std::string text;
        for (const std::string& n : names)
            text += (text.empty() ? "" : " ") + n;
        return text.empty() ? std::string("none") : text;
    };
    if (have != want)
        F.Faults.push_back("EECR names the bits " + list(have) + "; " + Ref->Header + " gives " + list(want)
            + (ready ? "" : " (no EEPROM-ready vector, so no EERIE)")
            + (Header.Undefined.contains("EEMWE") ? " (it undefines EEMWE)" : ""));
}

TEST_P(ChipFactsTest, MemorySizesAreTheHeaders)
{
    REQUIRE_HEADER();
    const TMemorySizes& s = Base.Sizes;
    const std::uint64_t flashEnd = Header.Number("FLASHEND").value_or(0);
    const std::uint64_t words = Ref->ProgramWords ? Ref->ProgramWords : (flashEnd + 1) / 2;
    if (s.ProgramSize != words)
        F.Faults.push_back("Program Size is " + Hex(s.ProgramSize) + " words, the chip has " + Hex(words)
            + " (FLASHEND " + Hex(flashEnd) + (Ref->ProgramWords ? ", of the larger twin" : "") + ")");

    // avr-libc writes E2END 0 for a chip without EEPROM.
    const std::uint64_t e2end = Header.Number("E2END").value_or(0);
    const std::uint64_t eeprom = Ref->EEPROMBytes ? Ref->EEPROMBytes : e2end ? e2end + 1 : 0;
    if (s.EEPROMSize != eeprom)
        F.Faults.push_back("EEPROM Size is " + Hex(s.EEPROMSize) + ", the chip has " + Hex(eeprom) + " (E2END "
            + Hex(e2end) + (Ref->EEPROMBytes ? ", of the larger twin" : "") + ")");

    const std::uint64_t ramEnd = Header.Number("RAMEND").value_or(0);
    const std::uint64_t ramStart = Header.Number("RAMSTART").value_or(0x60);
    if (ramEnd >= ramStart) {
        if (s.SRAMSize != ramEnd + 1)
            F.Faults.push_back("SRAM Size (the whole data space) is " + Hex(s.SRAMSize) + ", the chip's ends at RAMEND "
                + Hex(ramEnd) + ": " + Hex(ramEnd + 1));
        if (s.SRAMOrg != ramStart)
            F.Faults.push_back("SRAM Org is " + Hex(s.SRAMOrg) + ", RAMSTART " + Hex(ramStart));
    } else {
        F.Notes.push_back("no SRAM (RAMEND " + Hex(ramEnd) + "): the text base says SRAM Size " + Hex(s.SRAMSize)
            + ", SRAM Org " + Hex(s.SRAMOrg));
    }

    // ELPM reaches past 64 KB through RAMPZ: only a chip with RAMPZ has it.
    if (!Header.Find("RAMPZ"))
        for (const TChipTemplateList& list : Base.Templates)
            for (const TChipTemplate& t : list)
                if (t.Opcode == 0x95D8 || (t.Opcode & 0xFE0E) == 0x9006)
                    F.Faults.push_back("template \"" + t.Pattern + "\" is ELPM (" + Hex(t.Opcode)
                        + "), but the chip has no RAMPZ");
}

TEST_P(ChipFactsTest, InterruptVectorsAreTheHeaders)
{
    REQUIRE_HEADER();
    const auto vectors = Header.Vectors();
    ASSERT_FALSE(vectors.empty()) << Ref->Header << " has no interrupt vectors";
    const std::uint64_t count = vectors.rbegin()->first + 1; // with the reset vector
    const std::uint64_t bytes = Header.Number("_VECTORS_SIZE").value_or(0);
    ASSERT_EQ(bytes % (count * 2), 0u) << Ref->Header << ": _VECTORS_SIZE " << bytes << " for " << count << " vectors";
    const std::uint64_t size = bytes / count / 2; // words per vector: 1 with RJMP, 2 with JMP

    std::map<std::uint64_t, std::string> seen;
    for (const TChipInterrupt& e : Base.Interrupts) {
        if (e.Vector % size != 0) {
            F.Faults.push_back("interrupt " + e.Name + " at " + Hex(e.Vector) + " is not on a vector boundary ("
                + std::to_string(size) + " words a vector)");
            continue;
        }
        const std::uint64_t number = e.Vector / size;
        if (auto [it, fresh] = seen.emplace(number, e.Name); !fresh) {
            F.Faults.push_back("interrupts " + it->second + " and " + e.Name + " share the vector at " + Hex(e.Vector));
            continue;
        }
        if (number == 0)
            continue; // the reset vector
        auto v = vectors.find(number);
        if (v == vectors.end()) {
            F.Faults.push_back("interrupt " + e.Name + " at " + Hex(e.Vector) + ": " + Ref->Header + " has no vector "
                + std::to_string(number));
            continue;
        }
        if (std::find(v->second.begin(), v->second.end(), e.Name) == v->second.end())
            F.Notes.push_back("interrupt " + e.Name + " at " + Hex(e.Vector) + " is " + v->second.front()
                + "_vect in " + Ref->Header);
    }
    for (const auto& [number, names] : vectors)
        if (!seen.contains(number))
            F.Faults.push_back("no interrupt at " + Hex(number * size) + ", where " + Ref->Header + " has "
                + names.front() + "_vect (vector " + std::to_string(number) + ")");
}

TEST_P(ChipFactsTest, ChipCodeIsTheSignature)
{
    std::vector<std::uint64_t> signature;
    std::string source;
    if (*Ref->Part) {
        REQUIRE_AVRDUDE();
        const TAvrPart* part = LoadPart(Ref->Part);
        ASSERT_NE(part, nullptr) << AvrdudeConf << " has no part \"" << Ref->Part << "\"";
        std::istringstream in(part->Field("signature"));
        for (std::string b; in >> b;)
            signature.push_back(std::stoull(b, nullptr, 16));
        source = "avrdude's part \"" + std::string(Ref->Part) + "\"";
    } else if (Ref->HeaderSignature) {
        REQUIRE_HEADER();
        for (const char* name : {"SIGNATURE_0", "SIGNATURE_1", "SIGNATURE_2"})
            if (auto v = Header.Number(name))
                signature.push_back(*v);
        source = Ref->Header;
    } else {
        GTEST_SKIP() << "no reference for the signature of " << Chip << "; its Chip Code is " << Hex(Base.ChipCode);
    }
    ASSERT_EQ(signature.size(), 3u) << source << " gives no 3-byte signature";
    EXPECT_EQ(signature[0], 0x1Eu) << source;
    const std::uint64_t code = signature[1] + 256 * signature[2];
    if (Base.ChipCode != code)
        F.Faults.push_back("Chip Code is " + Hex(Base.ChipCode) + ", the signature " + Hex(signature[0]) + " "
            + Hex(signature[1]) + " " + Hex(signature[2]) + " of " + source + " gives " + Hex(code));
}

TEST_P(ChipFactsTest, ProgrammerModeIsAvrdudes)
{
    REQUIRE_AVRDUDE();
    const TAvrPart* part = LoadPart(Ref->ProgrammingPart);
    ASSERT_NE(part, nullptr) << AvrdudeConf << " has no part \"" << Ref->ProgrammingPart << "\"";
    const std::string of = " (avrdude's part \"" + std::string(Ref->ProgrammingPart) + "\")";
    if (part->Field("serial") == "no") {
        if (Base.ProgrammerMode >= 0)
            F.Faults.push_back("the chip cannot be programmed through the serial interface" + of
                + ", but Programmer Mode is " + std::to_string(Base.ProgrammerMode) + ", not negative");
        return;
    }
    auto flash = part->Memories.find("flash");
    ASSERT_NE(flash, part->Memories.end()) << of;
    const auto& fields = flash->second.Fields;
    std::int32_t mode = 0; // word by word
    std::string how = "word by word";
    if (auto paged = fields.find("paged"); paged != fields.end() && paged->second == "yes") {
        const std::uint64_t words = std::stoull(fields.at("page_size"), nullptr, 0) / 2;
        how = "in pages of " + std::to_string(words) + " words";
        mode = words == 128 ? 1 : words == 64 ? 2 : -1;
        if (mode < 0) {
            F.Faults.push_back("the flash is written " + how + of + ", for which there is no Programmer Mode");
            return;
        }
    }
    if (Base.ProgrammerMode != mode)
        F.Faults.push_back("Programmer Mode is " + std::to_string(Base.ProgrammerMode) + ", the flash is written " + how
            + of + ": mode " + std::to_string(mode));
}

// The serial programming section: avrdude's write times, polling values,
// chip erase time, power cycle after a fuse write and the AT90S1200's
// missing enable echo, from the chip's own part (the AT90S4434's times are
// its own part's, not the AT90S8535's), else from the part it shares. A
// chip whose part gives no write times has no section.
TEST_P(ChipFactsTest, SerialProgrammingIsAvrdudes)
{
    REQUIRE_AVRDUDE();
    const char* id = *Ref->Part ? Ref->Part : Ref->ProgrammingPart;
    const TAvrPart* part = LoadPart(id);
    ASSERT_NE(part, nullptr) << AvrdudeConf << " has no part \"" << id << "\"";
    const std::string of = " (avrdude's part \"" + std::string(id) + "\")";
    auto field = [&](const char* memory, const char* key) -> std::optional<std::uint64_t> {
        auto m = part->Memories.find(memory);
        if (m == part->Memories.end() || !m->second.Fields.count(key))
            return std::nullopt;
        return std::stoull(m->second.Fields.at(key), nullptr, 0);
    };
    if (!field("flash", "max_write_delay")) {
        if (Base.SerialProgramming)
            F.Faults.push_back("a serial programming section, but avrdude gives no flash write times" + of);
        return;
    }
    ASSERT_TRUE(Base.SerialProgramming) << "no serial programming section" << of;
    const TProgrammingDelays& d = Base.SerialProgramming->Delays;
    auto times = [&](const char* memory, const char* ours, const TWriteDelay& w) {
        const std::uint64_t min = field(memory, "min_write_delay").value_or(0);
        const std::uint64_t max = field(memory, "max_write_delay").value_or(0);
        if (w.Min != min || w.Max != max)
            F.Faults.push_back(std::string(ours) + " takes " + std::to_string(w.Min) + " to " + std::to_string(w.Max)
                + " us, avrdude's " + memory + " " + std::to_string(min) + " to " + std::to_string(max) + of);
    };
    for (auto [memory, ours, w] : {std::tuple{"flash", "Flash Write", &d.Flash}, {"eeprom", "EEPROM Write", &d.EEPROM}}) {
        times(memory, ours, *w);
        const auto m = part->Memories.find(memory);
        std::istringstream in(m == part->Memories.end() || !m->second.Fields.count("readback")
                ? std::string() : m->second.Fields.at("readback"));
        std::vector<std::uint64_t> busy;
        for (std::string b; in >> b;)
            busy.push_back(std::stoull(b, nullptr, 0));
        const std::vector<std::uint64_t> mine = w->Polled
            ? std::vector<std::uint64_t>{w->Busy[0], w->Busy[1]} : std::vector<std::uint64_t>{};
        if (busy != mine)
            F.Faults.push_back(std::string(ours) + " polls for " + std::to_string(mine.size()) + " values, avrdude's "
                + memory + " readback has " + std::to_string(busy.size()) + " (or other ones)" + of);
    }
    const std::uint64_t erase = part->Field("chip_erase_delay").empty() ? 0 : std::stoull(part->Field("chip_erase_delay"));
    if (d.ChipErase != erase)
        F.Faults.push_back("Chip Erase takes " + std::to_string(d.ChipErase) + " us, avrdude " + std::to_string(erase) + of);
    const char* fuse = part->Memories.count("lfuse") ? "lfuse" : "fuse";
    times(fuse, "Fuse Write", d.Fuse);
    times("lock", "Lock Write", d.Lock);
    const auto power = part->Memories.find(fuse);
    const bool cycle = power != part->Memories.end() && power->second.Fields.count("pwroff_after_write")
        && power->second.Fields.at("pwroff_after_write") == "yes";
    if (d.PowerOffAfterFuseWrite != cycle)
        F.Faults.push_back(std::string("Fuses After Power Cycle is ") + (d.PowerOffAfterFuseWrite ? "1" : "0")
            + ", avrdude's " + fuse + " pwroff_after_write " + (cycle ? "yes" : "no") + of);
    const bool echo = part->Field("is_at90s1200") != "yes";
    if (Base.SerialProgramming->EnableEcho != echo)
        F.Faults.push_back(std::string("Enable Echo is ") + (Base.SerialProgramming->EnableEcho ? "1" : "0")
            + ", avrdude's is_at90s1200 is \"" + part->Field("is_at90s1200") + "\"" + of);
}

TEST_P(ChipFactsTest, LockAndFuseInstructionsAreAvrdudes)
{
    REQUIRE_AVRDUDE();
    const TAvrPart* part = LoadPart(Ref->ProgrammingPart);
    ASSERT_NE(part, nullptr) << AvrdudeConf << " has no part \"" << Ref->ProgrammingPart << "\"";
    if (part->Field("serial") == "no")
        GTEST_SKIP() << Chip << " cannot be programmed through the serial interface; its patterns are not used";
    std::vector<TAvrInstruction> writes, reads;
    AvrdudeInstructions(*part, writes, reads);
    if (Ref->ProgrammingPart != std::string(Ref->Part))
        F.Notes.push_back("lock and fuse instructions checked against avrdude's \"" + std::string(Ref->ProgrammingPart)
            + "\", which shares this chip's serial programming");
    TInstructionCheck(Base.Bits, F).Run(writes, reads);
}

INSTANTIATE_TEST_SUITE_P(TextBases, ChipFactsTest, ::testing::ValuesIn(ChipNames()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        return info.param.empty() ? std::string("none") : info.param;
    });

// ---------------------------------------------------------------------------
// The instruction comparison itself, on the AT90S8535's instructions as
// avrdude gives them: it must tell a misplaced or wrongly kinded bit.

// The pin of the text base that carries a port bit ("PB3"); null when the
// package has none.
const TPinRecord* PinOfPortBit(const TChipDescription& base, const std::string& bit)
{
    for (const TPinRecord& p : base.Pins)
        if (p.SecondName == bit)
            return &p;
    return nullptr;
}

// Every programmer connection text that names a port bit and a pin
// ("MOSI - PB0 (pin 5)") names the port bit that the chip's own pin list
// puts at that pin.
TEST_P(ChipFactsTest, ConnectionTextsNameThePortBitsOfTheirPins)
{
    for (const std::string& text : Base.ProgrammerConnection) {
        const std::size_t dash = text.find(" - ");
        const std::size_t open = text.find(" (pin ");
        if (dash == std::string::npos || open == std::string::npos || text.back() != ')')
            continue; // a chip that cannot be programmed serially says so
        const std::string bit = text.substr(dash + 3, open - dash - 3);
        const std::string number = text.substr(open + 6, text.size() - open - 7);
        const TPinRecord* pin = nullptr;
        for (const TPinRecord& p : Base.Pins)
            if (p.Name == number)
                pin = &p;
        if (!pin)
            F.Faults.push_back("\"" + text + "\": the chip has no pin " + number);
        else if (pin->SecondName != bit)
            F.Faults.push_back("\"" + text + "\": pin " + number + " carries " +
                               (pin->SecondName.empty() ? std::string("no port bit") : pin->SecondName));
    }
}

// avr-libc's headers of the small chips comment the functions of each port
// bit ("PB2 = SCK / ADC1 / T0 / INT0"). The text base's pin of that port bit
// has the input functions, and the programmer connection texts name that
// port bit and its pin for MOSI, MISO and SCK.
TEST_P(ChipFactsTest, PinFunctionsAreTheHeaders)
{
    REQUIRE_HEADER();
    std::map<std::string, std::vector<std::string>> functions;
    std::istringstream in(ReadTextFile(HeaderFolder + Ref->Header));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string bit, equals;
        if (!(words >> bit >> equals) || equals != "=" || bit.size() != 3 || bit[0] != 'P' || bit[2] < '0' ||
            bit[2] > '7')
            continue;
        std::string rest;
        std::getline(words, rest);
        std::istringstream parts(rest);
        for (std::string f; std::getline(parts, f, '/');) {
            f.erase(0, f.find_first_not_of(' '));
            f.erase(f.find_last_not_of(' ') + 1);
            if (!f.empty())
                functions[bit].push_back(f);
        }
    }
    if (functions.empty())
        GTEST_SKIP() << Ref->Header << " does not comment its pins";
    // This design's input names for the header's functions.
    std::map<std::string, std::string> inputs = {
        {"AIN0", "AC+"}, {"AIN1", "AC-"}, {"T0", "T0"}, {"T1", "T1"}, {"INT0", "INT0"}, {"INT1", "INT1"},
        // The ADC's reference captions follow whether AREF is a port pin's.
        {"AREF", "AREF"}};
    for (int i = 0; i < 8; ++i)
        inputs["ADC" + std::to_string(i)] = "ADC" + std::to_string(i);
    for (const auto& [bit, list] : functions) {
        const TPinRecord* pin = PinOfPortBit(Base, bit);
        if (!pin) {
            F.Notes.push_back("the package has no pin for " + bit);
            continue;
        }
        for (const std::string& f : list) {
            if (f == "MOSI" || f == "MISO" || f == "SCK") {
                const std::string want = f + " - " + bit + " (pin " + pin->Name + ")";
                if (std::find(Base.ProgrammerConnection.begin(), Base.ProgrammerConnection.end(), want) ==
                    Base.ProgrammerConnection.end())
                    F.Faults.push_back("the header puts " + f + " on " + bit + ": no connection text \"" + want + "\"");
            } else if (auto it = inputs.find(f); it != inputs.end()) {
                if (std::find(pin->InputNames.begin(), pin->InputNames.end(), it->second) == pin->InputNames.end())
                    F.Faults.push_back("the header puts " + f + " on " + bit + ", pin " + pin->Name +
                                       " has no input " + it->second);
            }
        }
    }
}

// The pin-outs of the 8-pin packages (the data sheets' pin configuration
// figures): which port bit each pin carries. The ATtiny15 differs from the
// ATtiny11 and ATtiny12 at pins 2 and 3.
TEST(ChipPinOuts, EightPinPackagesCarryTheirPortBits)
{
    const std::map<std::string, std::string> tiny = {
        {"1", "PB5"}, {"2", "PB3"}, {"3", "PB4"}, {"5", "PB0"}, {"6", "PB1"}, {"7", "PB2"}};
    const std::map<std::string, std::string> at2343 = {
        {"2", "PB3"}, {"3", "PB4"}, {"5", "PB0"}, {"6", "PB1"}, {"7", "PB2"}};
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>> chips = {
        {"AT90S2323", {{"5", "PB0"}, {"6", "PB1"}, {"7", "PB2"}}},
        {"AT90S2343", at2343},
        {"ATtiny22", at2343},
        {"ATtiny10", tiny},
        {"ATtiny11", tiny},
        {"ATtiny12", tiny},
        {"ATtiny15", {{"1", "PB5"}, {"2", "PB4"}, {"3", "PB3"}, {"5", "PB0"}, {"6", "PB1"}, {"7", "PB2"}}},
    };
    for (const auto& [chip, pinOut] : chips) {
        SCOPED_TRACE(chip);
        const TChipDescription base = TTextBaseReader(ReadTextFile(ChipFolder + chip + ".txt")).Read();
        std::map<std::string, std::string> carried;
        for (const TPinRecord& p : base.Pins)
            if (!p.SecondName.empty())
                carried[p.Name] = p.SecondName;
        EXPECT_EQ(carried, pinOut);
    }
}

TEST(LockAndFuseInstructionCheck, FindsWhatDiffersFromAvrdude)
{
    const std::vector<TAvrInstruction> writes = {{"fuse", AvrdudeBits("1010.1100--1011.111i--xxxx.xxxx--xxxx.xxxx")},
        {"lock", AvrdudeBits("1010.1100--1111.1ii1--xxxx.xxxx--xxxx.xxxx")}};
    const std::vector<TAvrInstruction> reads = {{"fuse", AvrdudeBits("0101.1000--xxxx.xxxx--xxxx.xxxx--xxxx.xxxo")},
        {"lock", AvrdudeBits("0101.1000--xxxx.xxxx--xxxx.xxxx--ooxx.xxxx")}};
    const std::string lockWrite = "1010 1100|1111 1BA1|xxxx xxxx|xxxx xxxx";
    const std::string fuseWrite = "1010 1100|1011 111F|xxxx xxxx|xxxx xxxx";
    const std::string read = "0101 1000|xxxx xxxx|xxxx xxxx|ABxx xxxF";

    struct TCase {
        const char* What;
        std::vector<std::string> Writes, Reads;
        std::vector<std::string> Faults; // a text each fault must contain, in order
    };
    const TCase cases[] = {
        {"as avrdude", {lockWrite, fuseWrite}, {read}, {}},
        {"lock bits one place up", {"1010 1100|1111 BA11|xxxx xxxx|xxxx xxxx", fuseWrite}, {read},
            {"lock bit LockBit2 ('B') at byte 2 bit 3"}},
        {"lock bits swapped", {"1010 1100|1111 1AB1|xxxx xxxx|xxxx xxxx", fuseWrite}, {read},
            {"from the lowest bit up as LockBit2 LockBit1"}},
        {"a fuse bit in the lock byte", {lockWrite, fuseWrite}, {"0101 1000|xxxx xxxx|xxxx xxxx|AFxx xxxB"},
            {"fuse bit FSTRT ('F') at byte 4 bit 6", "lock bit LockBit2 ('B') at byte 4 bit 0"}},
        {"the fuse never written", {lockWrite}, {read}, {"avrdude writes the fuse byte"}},
        {"a programmed bit", {lockWrite, "1010 1100|1011 1110|xxxx xxxx|xxxx xxxx"}, {read},
            {"writes 0 (programmed) into byte 2 bit 0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TChipBits bits;
        bits.LockBits = {{"A", "LockBit1"}, {"B", "LockBit2"}};
        bits.FuseBits = {{"F", "FSTRT"}};
        bits.WriteBits = c.Writes;
        bits.ReadBits = c.Reads;
        TFindings f;
        TInstructionCheck(bits, f).Run(writes, reads);
        ASSERT_EQ(f.Faults.size(), c.Faults.size()) << ::testing::PrintToString(f.Faults);
        for (std::size_t i = 0; i < c.Faults.size(); ++i)
            EXPECT_NE(f.Faults[i].find(c.Faults[i]), std::string::npos) << f.Faults[i];
    }
}

} // namespace

namespace {

// The chips the tests take for every chip are the shipped text bases, each
// built into its chip description, and nothing else.
TEST(EveryChip, IsEveryTextBaseOfDataChips)
{
    std::vector<std::string> bases;
    for (const auto& entry : std::filesystem::directory_iterator(ChipFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            bases.push_back(entry.path().stem().string());
    std::sort(bases.begin(), bases.end());
    EXPECT_EQ(EveryChipName(), bases);
    EXPECT_EQ(bases.size(), 19u);
}

} // namespace
