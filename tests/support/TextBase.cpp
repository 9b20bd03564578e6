/*
 * Turns a text base into a TChipDescription in one pass from top to bottom. The constructor splits
 * the text into lines, and Read takes them through helpers that share the cursor Next, so the
 * order of its statements has to match the order of the sections. A key that does not match is
 * recorded as a test failure and reading goes on, while a number that cannot be parsed throws from
 * std::stoul. Next is not reset, so a reader is good for one Read.
 */
#include "support/TextBase.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

TTextBaseReader::TTextBaseReader(const std::string& text)
{
    std::size_t start = 0;
    // With <= a final newline yields one more, empty line: "a\n" becomes "a" and "". Empty text
    // gives a single empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Lines.push_back(line);
        start = end + 1;
    }
}

TChipDescription TTextBaseReader::Read()
{
    TChipDescription d;
    TMemorySizes& s = d.Sizes;
    // The pairs are read in the order listed, which must be that of the text.
    for (auto [key, value] : {std::pair{"Program Size:", &s.ProgramSize}, {"SRAM Size:", &s.SRAMSize},
             {"SRAM Org:", &s.SRAMOrg}, {"EEPROM Size:", &s.EEPROMSize}, {"Registers Size:", &s.RegistersSize},
             {"Registers Org:", &s.RegistersOrg}, {"Ports Size:", &s.PortsSize}, {"Ports Org:", &s.PortsOrg}})
        *value = Hex(key);
    d.ProgrammerMode = static_cast<std::int32_t>(Hex("Programmer Mode:"));
    d.ChipCode = Hex("Chip Code:");
    d.ExternalInterruptsType = Hex("ExternalInterruptsType:");
    d.CTCPWM = Hex("CTCPWM:");
    const char* const lists[] = {"Mnemonics:", "MnemonicsC:", "MnemonicsSkip:", "MnemonicsISkip:"};
    for (std::size_t k = 0; k < 4; ++k) {
        Key(lists[k]);
        // An entry takes three lines: pattern, hexadecimal opcode, options. Blank lines are
        // skipped only before the pattern.
        for (std::string name = NonEmpty(); name != "End."; name = NonEmpty()) {
            TChipTemplate t;
            t.Pattern = name;
            t.Opcode = static_cast<std::uint16_t>(std::stoul(Raw(), nullptr, 16));
            t.Options = Options(Raw());
            d.Templates[k].push_back(t);
        }
    }
    Key("IORegisters:");
    // The list needs at least one entry. The condition itself consumes the line after each entry,
    // either a separator or the closing End.
    do {
        TChipIORegister r;
        r.Number = static_cast<std::uint32_t>(std::stoul(NonEmpty(), nullptr, 16));
        r.Name = Raw();
        r.Marker = Raw();
        // Only a marker that starts with a colon is followed by bit names, one line for each
        // element of Bits; reading them for other registers would swallow the next entries.
        if (r.Marker[0] == ':')
            for (std::string& b : r.Bits)
                b = Raw();
        d.IORegisters.push_back(r);
    } while (Raw() != "End.");
    d.ADCMux = TextList("ADC MUX:");
    d.ADPS000 = Hex("ADPS_000:");
    for (int t = 0; t < 3; ++t)
        d.TimerClockSources[static_cast<std::size_t>(t)] = TextList("Timer" + std::to_string(t) + " Clock Source:");
    d.SleepModes = TextList("SleepModes:");
    Key("Interrupts:");
    do {
        TChipInterrupt e;
        e.Vector = static_cast<std::uint32_t>(std::stoul(NonEmpty(), nullptr, 16));
        e.EnableBit = Raw();
        const std::string kind = Raw();
        // The sign sets bit 7 and the word PIN after it sets bit 0, so "+PIN" gives 0x81 and
        // "-PIN" gives 0x01.
        e.Flags = static_cast<std::uint8_t>((kind[0] == '+' ? 0x80 : 0) | (kind.substr(1) == "PIN" ? 0x01 : 0));
        e.FlagBitOrPin = Raw();
        e.Name = Raw();
        d.Interrupts.push_back(e);
    } while (Raw() != "End.");
    Key("Pins:");
    std::string line;
    // Here line is a lookahead: each optional part is recognised by the line already read, and
    // what is left at the bottom is the separator or End.
    do {
        TPinRecord p;
        p.Name = Raw();
        line = Raw();
        if (line.empty() || line[0] != ':') {
            p.SecondName = line;
            line = Raw();
        }
        if (line == ":in") {
            // Up to six names; after the sixth the next pin begins.
            std::size_t n = 0;
            for (line = Raw(); !line.empty() && line[0] != ':' && line != "End.";) {
                p.InputNames[n++] = line;
                // After six names line still holds the sixth, so no separator is consumed and the
                // next Raw in the outer loop gives the next pin's name.
                if (n == 6)
                    break;
                line = Raw();
            }
        }
        if (line == ":out") {
            p.OutputName = Raw();
            line = Raw();
        }
        d.Pins.push_back(p);
    } while (line != "End.");
    for (auto [key, list] : {std::pair{"Lock Bits:", &d.Bits.LockBits}, {"Fuse Bits:", &d.Bits.FuseBits}}) {
        Key(key);
        // The first character is one field and the text from the third on is the other; the second
        // is dropped, so "1=abc" gives "1" and "abc". A line shorter than two characters throws.
        for (std::string l = Raw(); l != "End."; l = Raw())
            list->push_back({l.substr(0, 1), l.substr(2)});
    }
    d.Bits.WriteBits = TextList("Write Bits:");
    d.Bits.ReadBits = TextList("Read Bits:");
    // The serial programming section, which older text bases have not.
    const std::size_t before = Next;
    if (NonEmpty() == "Serial Programming:") {
        TSerialProgramming p;
        TProgrammingDelays& t = p.Delays;
        for (auto [key, w] : {std::pair{"Flash Write:", &t.Flash}, {"EEPROM Write:", &t.EEPROM}}) {
            const std::vector<std::uint32_t> v = HexValues(key);
            // Two values are the minimum and maximum; four add the two Busy bytes and mark the
            // write as polled. "9 A FF 7F" gives Min 9, Max 10 and Busy FF, 7F. The check only
            // records a failure, whereas at() throws if a value is missing.
            EXPECT_TRUE(v.size() == 2 || v.size() == 4) << key;
            w->Min = v.at(0);
            w->Max = v.at(1);
            w->Polled = v.size() == 4;
            if (w->Polled)
                w->Busy = {static_cast<std::uint8_t>(v.at(2)), static_cast<std::uint8_t>(v.at(3))};
        }
        t.ChipErase = HexValues("Chip Erase:").at(0);
        for (auto [key, w] : {std::pair{"Fuse Write:", &t.Fuse}, {"Lock Write:", &t.Lock}}) {
            const std::vector<std::uint32_t> v = HexValues(key);
            w->Min = v.at(0);
            w->Max = v.at(1);
        }
        t.PowerOffAfterFuseWrite = HexValues("Fuses After Power Cycle:").at(0) == 1;
        p.EnableEcho = HexValues("Enable Echo:").at(0) == 1;
        Key("End.");
        d.SerialProgramming = p;
    } else {
        // Gives back the heading just read, so that the Key call below can match it.
        Next = before;
    }
    Key("Programmer Connection:");
    for (std::string& t : d.ProgrammerConnection)
        t = Raw();
    return d;
}

// Past the end the result is a text that is not empty, which lets the loop in NonEmpty finish
// there.
std::string TTextBaseReader::Raw() { return Next < Lines.size() ? Lines[Next++] : std::string("(end of text)"); }

std::string TTextBaseReader::NonEmpty()
{
    std::string l;
    do
        l = Raw();
    while (l.empty());
    return l;
}

// The line is consumed even when it does not match.
void TTextBaseReader::Key(const std::string& key) { EXPECT_EQ(NonEmpty(), key); }

// The number stands on the next line that is not blank, not beside the key.
std::uint32_t TTextBaseReader::Hex(const std::string& key)
{
    Key(key);
    return static_cast<std::uint32_t>(std::stoul(NonEmpty(), nullptr, 16));
}

std::vector<std::uint32_t> TTextBaseReader::HexValues(const std::string& key)
{
    Key(key);
    std::istringstream in(NonEmpty());
    std::vector<std::uint32_t> values;
    for (std::string v; in >> v;)
        values.push_back(static_cast<std::uint32_t>(std::stoul(v, nullptr, 16)));
    EXPECT_FALSE(values.empty()) << key;
    return values;
}

std::vector<std::string> TTextBaseReader::TextList(const std::string& key)
{
    Key(key);
    std::vector<std::string> list;
    // Raw keeps blank lines, so they become entries and positions in the list stay those of the
    // text.
    for (std::string l = Raw(); l != "End."; l = Raw())
        list.push_back(l);
    return list;
}

// The first character is skipped, and each later one sets the bit of its position in letters:
// "-kR" sets bits 0 and 2, giving 5. Characters not in letters are ignored. Reordering letters
// would change every mask.
std::uint32_t TTextBaseReader::Options(const std::string& line)
{
    const std::string letters = "kqRMSKQLCNDAB8rWHh";
    std::uint32_t mask = 0;
    for (char c : line.substr(1))
        if (std::size_t i = letters.find(c); i != std::string::npos)
            mask |= 1u << i;
    return mask;
}
