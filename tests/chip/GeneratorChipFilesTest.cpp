// The chip-file generator: conversions of small text bases, every error it
// reports, the fixture chip read back through a reader that follows the
// chip description's format on its own, and the chipgen build tool.

#include "chip/_GeneratorChipFiles.h"

#include "platform/Files.h"
#include "platform/RecordingUserServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// ---- A reader of the chip description format, independent of the generator ----

struct TTemplateEntry {
    // In the stream an entry is the zero-ended pattern, two opcode bytes and four option bytes, so
    // "#->R" takes 5 + 2 + 4 = 11 bytes.
    std::string Pattern;
    std::uint16_t Opcode = 0;
    std::uint32_t Options = 0;
};

// Markers come in two kinds: one beginning with ":" is followed by eight bit names in the stream,
// one beginning with "." by nothing. Bits therefore stays empty for ".".
struct TRegisterEntry {
    std::uint32_t Number = 0;
    std::string Name;
    std::string Marker;
    std::vector<std::string> Bits; // eight for a ":" marker
};

struct TInterruptEntry {
    std::uint32_t Vector = 0;
    std::string Enable;
    // A "+" in the kind line gives 0x80 and PIN gives 0x01. So "+PIN" reads back as 0x81, "+IO" as
    // 0x80, "-PIN" as 0x01 and "-IO" as 0.
    std::uint8_t Flags = 0;
    std::string Source;
    std::string Name;
};

// The members stand in the order in which ReadChipImage takes them from the stream. A field added
// to the format belongs at the same place in both, because the stream has no tags to find it by.
struct TChipFields {
    // The index follows the first twelve sections of the text base: 0 is "Program Size:", 1 "SRAM
    // Size:", 8 "Programmer Mode:", 9 "Chip Code:". No count goes before them.
    std::array<std::uint32_t, 12> Header{};
    // Indexed in section order: 0 "Mnemonics:", 1 "MnemonicsC:", 2 "MnemonicsSkip:", 3
    // "MnemonicsISkip:".
    std::array<std::vector<TTemplateEntry>, 4> Templates;
    std::vector<TRegisterEntry> Registers;
    std::vector<std::string> AdcMux;
    std::uint32_t Adps000 = 0;
    // Indexed by the timer's number, 0 to 2. A timer without sources still has its list in the
    // stream, with a count of 0.
    std::array<std::vector<std::string>, 3> ClockSources;
    std::vector<std::string> SleepModes;
    std::vector<TInterruptEntry> Interrupts;
    // Slot 0 is the pin's name, 1 its second name, 2 to 7 up to six inputs filled from the left,
    // and 8 the output. Slots not used hold "" and still take one zero byte each in the stream.
    std::vector<std::array<std::string, 9>> Pins;
    std::vector<std::pair<std::string, std::string>> LockBits;
    std::vector<std::pair<std::string, std::string>> FuseBits;
    std::vector<std::string> WriteBits;
    std::vector<std::string> ReadBits;
    std::array<std::string, 3> Connection;
    // The serial programming section's integers, after its count; empty
    // when the description ends with the connection texts.
    std::vector<std::uint32_t> SerialProgramming;
};

// Reads the bytes from front to back and remembers failure instead of throwing. Once Ok is false
// it stays false, and reads past the end give 0 or "". A caller can thus take a run of fields and
// check Ok once afterwards. The reader keeps a view, so the bytes must outlive it.
class TFormatReader {
public:
    explicit TFormatReader(std::string_view bytes) : Bytes(bytes) {}

    bool Ok = true;

    std::uint32_t Integer()
    {
        std::uint32_t v = 0;
        // The lowest byte comes first: 00 04 00 00 gives 0x400. Taking one byte per pass also
        // fixes the order of the Byte() calls, which a single expression would not.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::uint16_t Word()
    {
        // The low byte is read in a statement of its own because C++ leaves the order of the
        // operands of "|" open, and two Byte() calls there could swap. The bytes 0F 2C give
        // 0x2C0F.
        std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::uint8_t Byte()
    {
        // Pos does not move here, so it never passes Bytes.size(). Count() needs that: its
        // subtraction is unsigned and would wrap to a huge number otherwise.
        if (Pos >= Bytes.size()) {
            Ok = false;
            return 0;
        }
        // The cast keeps bytes from 0x80 up positive. Where char is signed, 0xE0 would otherwise
        // be widened with its upper bits set and spoil the value built in Integer() or Word().
        return static_cast<std::uint8_t>(Bytes[Pos++]);
    }
    std::string String()
    {
        // A string must have its zero byte. Text that runs to the end of the data without one
        // counts as a failure and not as a last string.
        std::size_t zero = Bytes.find('\0', Pos);
        if (zero == std::string_view::npos) {
            Ok = false;
            // Moving to the end makes later reads fail as well, so nothing is decoded from the
            // middle of the broken string.
            Pos = Bytes.size();
            return {};
        }
        std::string s(Bytes.substr(Pos, zero - Pos));
        // The zero byte is consumed but not returned. An empty string moves Pos by one, which is
        // what lets empty pin slots and captions keep their places.
        Pos = zero + 1;
        return s;
    }
    // A count can never exceed the bytes left: every entry takes one or more.
    std::uint32_t Count()
    {
        std::uint32_t n = Integer();
        // A count read from the wrong place is mostly far too large, so this catches a reader and
        // writer that have drifted apart early. With 10 bytes left, a count of 11 fails. Returning
        // 0 makes the caller's loop do nothing.
        if (n > Bytes.size() - Pos) {
            Ok = false;
            return 0;
        }
        return n;
    }
    std::vector<std::string> Strings()
    {
        std::vector<std::string> list;
        // The loop also stops on a failed read. The list then ends with the "" that the failure
        // returned, so a list may be trusted only when Ok is still true.
        for (std::uint32_t n = Count(); n > 0 && Ok; --n)
            list.push_back(String());
        return list;
    }
    bool AtEnd() const { return Pos == Bytes.size(); }

private:
    std::string_view Bytes;
    std::size_t Pos = 0;
};

// True when the bytes hold exactly one chip description.
bool ReadChipImage(std::string_view bytes, TChipFields& image)
{
    // The lists are appended to, so the image must be a fresh one. When the result is false the
    // image holds whatever was read before the failure.
    TFormatReader r(bytes);
    for (std::uint32_t& v : image.Header)
        v = r.Integer();
    for (auto& list : image.Templates)
        for (std::uint32_t n = r.Count(); n > 0 && r.Ok; --n) {
            TTemplateEntry e;
            // The three reads are separate statements because each moves the position. Their order
            // is the format's order.
            e.Pattern = r.String();
            e.Opcode = r.Word();
            e.Options = r.Integer();
            list.push_back(e);
        }
    for (std::uint32_t n = r.Count(); n > 0 && r.Ok; --n) {
        TRegisterEntry e;
        e.Number = r.Integer();
        e.Name = r.String();
        e.Marker = r.String();
        // Only the marker's first character decides, so ":bits" is followed by eight names just
        // like ":". With a wrong choice here, the next register's number would be read out of bit
        // names, or the reverse.
        if (!e.Marker.empty() && e.Marker[0] == ':')
            for (int bit = 0; bit < 8; ++bit)
                e.Bits.push_back(r.String());
        image.Registers.push_back(e);
    }
    image.AdcMux = r.Strings();
    image.Adps000 = r.Integer();
    for (auto& list : image.ClockSources)
        list = r.Strings();
    image.SleepModes = r.Strings();
    for (std::uint32_t n = r.Count(); n > 0 && r.Ok; --n) {
        TInterruptEntry e;
        e.Vector = r.Integer();
        e.Enable = r.String();
        e.Flags = r.Byte();
        e.Source = r.String();
        e.Name = r.String();
        image.Interrupts.push_back(e);
    }
    for (std::uint32_t n = r.Count(); n > 0 && r.Ok; --n) {
        std::array<std::string, 9> pin;
        // All nine strings are present for every pin. "PD2" with the second name "INT0" takes 4 +
        // 5 bytes and seven zeros, 16 in all.
        for (std::string& s : pin)
            s = r.String();
        image.Pins.push_back(pin);
    }
    // The loop goes over pointers so that it fills the image's own lists. A braced list of the
    // vectors themselves would hold copies. The lock bits come first in the stream.
    for (auto* bits : {&image.LockBits, &image.FuseBits})
        for (std::uint32_t n = r.Count(); n > 0 && r.Ok; --n) {
            // The code is read before the call because the order in which arguments are evaluated
            // is not fixed. With both reads as arguments, character and name could change places.
            std::string code = r.String();
            bits->emplace_back(code, r.String());
        }
    image.WriteBits = r.Strings();
    image.ReadBits = r.Strings();
    for (std::string& s : image.Connection)
        s = r.String();
    // The description may end right after the connection texts, and that is no error. Bytes that
    // remain must be a count and that many integers.
    if (r.Ok && !r.AtEnd()) {
        // Integer() is enough here, since the loop checks Ok on each pass. A count that is too
        // large runs into the end of the data, clears Ok and makes the result false.
        const std::uint32_t n = r.Integer();
        for (std::uint32_t i = 0; r.Ok && i < n; ++i)
            image.SerialProgramming.push_back(r.Integer());
    }
    // Both conditions are needed: Ok alone would let bytes after the last field pass, and the end
    // alone could be reached by a read that failed.
    return r.Ok && r.AtEnd();
}

// ---- Text bases ----

using TSections = std::vector<std::pair<std::string, std::string>>;

// The smallest text base that converts: every section, lists empty where
// the format allows.
TSections MinimalSections()
{
    // A vector of pairs keeps the sections in the order written here, which matters because the
    // generator demands each key at its place. Register 3F is the highest that fits a "Ports
    // Size:" of 40, as numbers must stay below it.
    return {{"Program Size:", "400"}, {"SRAM Size:", "E0"}, {"SRAM Org:", "60"}, {"EEPROM Size:", "80"},
        {"Registers Size:", "20"}, {"Registers Org:", "0"}, {"Ports Size:", "40"}, {"Ports Org:", "20"},
        {"Programmer Mode:", "0"}, {"Chip Code:", "91FE"}, {"ExternalInterruptsType:", "0"}, {"CTCPWM:", "0"},
        {"Mnemonics:", "End."}, {"MnemonicsC:", "End."}, {"MnemonicsSkip:", "End."},
        {"MnemonicsISkip:", "End."}, {"IORegisters:", "3F\nSREG\n.\nEnd."}, {"ADC MUX:", "End."},
        {"ADPS_000:", "0"}, {"Timer0 Clock Source:", "End."}, {"Timer1 Clock Source:", "End."},
        {"Timer2 Clock Source:", "End."}, {"SleepModes:", "End."},
        {"Interrupts:", "1\nINT0\n-PIN\nPD2\nINT0\nEnd."}, {"Pins:", "PD2\nINT0\nEnd."}, {"Lock Bits:", "End."},
        {"Fuse Bits:", "End."}, {"Write Bits:", "End."}, {"Read Bits:", "End."},
        {"Programmer Connection:", "MOSI\nMISO\nSCK\nEnd."}};
}


// Each body gets its line end here, so a body is written without one at its end. A body that does
// end with "\n" adds an empty line, which the cases for broken entries and for the empty option
// use on purpose.
std::string Join(const TSections& sections)
{
    std::string text;
    for (const auto& [key, body] : sections)
        text += key + "\n" + body + "\n";
    return text;
}

// The minimal text base with some sections' contents replaced.
std::string Base(const TSections& replaced = {})
{
    TSections sections = MinimalSections();
    for (const auto& [key, body] : replaced) {
        // A misspelt key would leave the base unchanged and the test would check the minimal text
        // instead of its own. The flag turns that into a failure that names the key. It does not
        // stop the test, since ASSERT macros cannot be used in a function that returns a value.
        bool found = false;
        for (auto& s : sections)
            if (s.first == key) {
                s.second = body;
                found = true;
            }
        EXPECT_TRUE(found) << key;
    }
    return Join(sections);
}

// The serial programming section: polled flash, unpolled EEPROM.
const std::string SerialSection = "Serial Programming:\nFlash Write:\nFA0 2328 7F 7F\nEEPROM Write:\n2328 4E20\n"
                                  "Chip Erase:\n4E20\nFuse Write:\n0 0\nLock Write:\n2328 2328\n"
                                  "Fuses After Power Cycle:\n1\nEnable Echo:\n0\nEnd.\n";

// The minimal text base with a serial programming section (the given
// one) before the programmer connection.
std::string SerialBase(const std::string& section = SerialSection)
{
    std::string text = Join(MinimalSections());
    // The section has to end with a line end of its own, or its last line and "Programmer
    // Connection:" would run together.
    return text.insert(text.find("Programmer Connection:"), section);
}

// The serial programming section with one line replaced.
std::string SerialWith(const std::string& line, const std::string& replacement)
{
    std::string section = SerialSection;
    // The line end is part of the search, so the text must reach to the end of a line. It may span
    // several lines: "Chip Erase:\n4E20" picks the 4E20 that follows this key and not the earlier
    // one in the EEPROM times.
    const std::size_t at = section.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    // Only the text's own length is replaced, so the line end found with it stays and the lines
    // after it keep their numbers, unless the replacement adds lines.
    return SerialBase(section.replace(at, line.size(), replacement));
}

// The minimal text base cut after the first line that begins with the text.
std::string BaseCutAfter(const std::string& text, const std::string& start)
{
    // The leading line end ties the match to the start of a line, so the very first line of the
    // text cannot be found. The text given may be just the beginning of the line.
    std::size_t p = text.find("\n" + start);
    EXPECT_NE(p, std::string::npos);
    // The cut keeps the line end of the last line. What the generator meets next is therefore the
    // end of the text and not an unfinished line. The line must have an end, because a failed
    // search plus 1 would give an empty text.
    return text.substr(0, text.find('\n', p + 1) + 1);
}

// The number (from 1) of the first line equal to the text.
int LineOf(const std::string& text, const std::string& line)
{
    // The comparison takes the whole line, and numbering starts at 1 like the numbers in the
    // generator's messages. Call it on text with LF ends: with CR LF each line would keep its CR
    // and match nothing.
    std::istringstream in(text);
    std::string l;
    for (int n = 1; std::getline(in, l); ++n)
        if (l == line)
            return n;
    ADD_FAILURE() << line;
    return 0;
}


void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes the CR and LF bytes as given. The temporary stream is closed at the end
    // of this statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::string FixtureText()
{
    std::string text = ReadTextFile(TRELMIX_TEST_DATA "/chips/AT90Sfix.txt");
    // An empty fixture is reported here, where the cause is plain, and not just through the
    // conversion error that follows from it.
    EXPECT_FALSE(text.empty());
    return text;
}

// Expects text with bare LF ends. A CR already in front of an LF would be doubled.
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Keeps the order in which the boxes were shown, so comparing the list also checks their sequence
// and number.
std::vector<std::string> BoxTexts(const TRecordingUserServices& ui)
{
    std::vector<std::string> texts;
    for (const auto& box : ui.Boxes)
        texts.push_back(box.Text);
    return texts;
}

// EAbort has to look different from success, which is an empty Error, and from every message the
// cases expect.
const std::string Aborted = "<aborted>";

// The error that the conversion stops with ("" when it converts), and the
// boxes shown on the way.
struct TOutcome {
    std::string Error;
    std::vector<std::string> Boxes;
    // Stays empty when the conversion throws, because the assignment in Convert() is then never
    // reached.
    std::string Bytes;
};

// Every call has its own generator and its own record of boxes, so no result depends on an earlier
// conversion. An exception of another type is not caught and fails the running test.
TOutcome Convert(const std::string& text)
{
    TRecordingUserServices ui;
    TGeneratorChipFiles generator(ui);
    TOutcome outcome;
    try {
        outcome.Bytes = generator.Convert(text);
    } catch (const EChipBaseError& e) {
        outcome.Error = e.Message;
    } catch (const EAbort&) {
        outcome.Error = Aborted;
    }
    outcome.Boxes = BoxTexts(ui);
    // Holds for warnings too: the box about a clock source count appears in conversions that
    // succeed, and it is expected to be an error box with one OK button as well.
    for (const auto& box : ui.Boxes) {
        EXPECT_EQ(box.Type, TMsgDlgType::mtError);
        EXPECT_EQ(box.Buttons, TMsgDlgButtons(mbOK));
    }
    return outcome;
}

// For texts that must convert. A failure is recorded but the image is returned all the same,
// perhaps half filled, so callers check a list's size with ASSERT or use at() before they look at
// an entry.
TChipFields ConvertToImage(const std::string& text)
{
    TOutcome outcome = Convert(text);
    EXPECT_EQ(outcome.Error, "");
    TChipFields image;
    EXPECT_TRUE(ReadChipImage(outcome.Bytes, image));
    return image;
}

// An instruction is four bytes of two nibbles: 32 bit characters, a blank inside each byte and "|"
// between bytes, 39 characters together. This one holds the lock characters B and A and no fuse
// character.
const std::string W1 = "1010 1100|1111 1BA1|xxxx xxxx|xxxx xxxx";
// Holds the fuse character F. Neither this line nor W1 has an S, and the cases use the pair to
// show that S may be absent from the write list.
const std::string W2 = "1010 1100|1011 111F|xxxx xxxx|xxxx xxxx";
// Holds S, B, A and F, so one read line covers both fuse bits and both lock bits of the fixture.
const std::string R1 = "0101 1000|xxxx xxxx|xxxx xxxx|SBAx xxxF";

// ---- Every case the generator's checks tell apart ----

struct TCase {
    // Shown with each failure through SCOPED_TRACE, so it should tell the cases apart.
    const char* Name;
    std::string Text;
    std::string Error; // "" when the text base converts
    // Filled independently of Error. A case can convert and still show boxes, or stop with an
    // error after showing some.
    std::vector<std::string> Boxes;
};

// The list is built by a function because many expected messages contain line numbers, which are
// worked out from the text itself. Adding a section to the minimal base then leaves the
// expectations right.
std::vector<TCase> Cases()
{
    const std::string base = Base();
    std::string spaced = base;
    // The key's own line end is part of the search text. The result has two empty lines before the
    // key and two between the key and its value, so skipping is tested at both places.
    for (const char* key : {"Program Size:\n", "SRAM Size:\n", "CTCPWM:\n"})
        spaced.replace(spaced.find(key), std::string(key).size(), std::string("\n\n") + key + "\n\n");
    // Two blanks are not an empty line, so the line is not skipped and reaches the hexadecimal
    // conversion.
    std::string blankHex = Base({{"SRAM Org:", "  "}});
    // The text stops after the name of the second pin, while the generator still needs the line
    // that tells what follows the name.
    std::string cutInPins = BaseCutAfter(Base({{"Pins:", "PB0\nAIN0\n:in\nAIN0\n\nPB1\n:out"}}), "PB1");
    std::string kindBase = Base({{"Interrupts:", "1\nINT0\n*PIN\nPD2\nINT0\nEnd."}});
    // Below the key come the vector, the enable bit and then the kind line, hence + 3. The other
    // cases with a bad kind change this same line only, so they share the number.
    int kindLine = LineOf(kindBase, "Interrupts:") + 3;
    std::string pinBase = Base({{"Pins:", "PD2\n\nEnd."}});
    // The pin's name is one line below the key and the empty line is two below it.
    int pinLine = LineOf(pinBase, "Pins:") + 2;
    std::string big(200, 'x');
    // Built by length because the literal "\0" would be taken as an empty C string and the zero
    // byte would be lost. Joining std::string values keeps it.
    const std::string zero(1, '\0');
    // Sixteen sources pass without a box, while lists of 1 and 4 bring one. Every caption ends its
    // own line, so "End." can be added directly.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "CK/" + std::to_string(i) + "\n";

    // In the box for a broken template entry, "-----" stands for a line that was not read. With
    // "NOP", "000" the opcode is refused, so the option still shows dashes. The list is then given
    // up, the leftover ":" meets the check for the next key, and the error names "MnemonicsC:". An
    // opcode accepted before a bad option shows the option's text instead of dashes.
    return {
        {"minimal", base, "", {}},
        {"empty lines around the first keys", spaced, "", {}},
        {"no line end after the last line", base.substr(0, base.size() - 1), "", {}},
        {"empty text", "", "Read after end of File", {}},
        {"wrong key", "Program size:\n400\n", "\"Program Size:\" Expected", {}},
        {"key with a trailing blank", "Program Size: \n400\n", "\"Program Size:\" Expected", {}},
        {"blank line as a hex value", blankHex, "'  ' is not a valid integer value", {}},
        {"hex with a prefix", Base({{"SRAM Org:", "0x60"}}), "'0x60' is not a valid integer value", {}},
        {"hex with a digit beyond F", Base({{"SRAM Org:", "6G"}}), "'6G' is not a valid integer value", {}},
        {"hex beyond 32 bits", Base({{"SRAM Org:", "100000000"}}), "'100000000' is not a valid integer value", {}},
        {"hex with a sign", Base({{"SRAM Org:", "-1"}}), "'-1' is not a valid integer value", {}},

        // Template lists.
        {"opcode of three digits", Base({{"Mnemonics:", "NOP\n000\n:\nEnd."}}), "\"MnemonicsC:\" Expected",
            {"S= NOP\r\nSCode= 000\r\nSOption= -----"}},
        {"opcode of five digits", Base({{"MnemonicsC:", "Z=#\nF4010\n:BC\nEnd."}}), "\"MnemonicsSkip:\" Expected",
            {"S= Z=#\r\nSCode= F4010\r\nSOption= -----"}},
        {"empty opcode line", Base({{"Mnemonics:", "NOP\n\n:\nEnd."}}), "\"MnemonicsC:\" Expected",
            {"S= NOP\r\nSCode= \r\nSOption= -----"}},
        {"opcode not hexadecimal", Base({{"Mnemonics:", "NOP\n00G0\n:\nEnd."}}), "\"MnemonicsC:\" Expected",
            {"S= NOP\r\nSCode= 00G0\r\nSOption= -----"}},
        {"option without its colon", Base({{"MnemonicsSkip:", "R=R\n1000\nR\nEnd."}}),
            "\"MnemonicsISkip:\" Expected", {"S= R=R\r\nSCode= 1000\r\nSOption= R"}},
        {"empty option line", Base({{"MnemonicsISkip:", "R.=#\nFE00\n\nEnd."}}), "\"IORegisters:\" Expected",
            {"S= R.=#\r\nSCode= FE00\r\nSOption= "}},
        {"text base ends inside an entry", "Program Size:\n400\nSRAM Size:\nE0\nSRAM Org:\n60\nEEPROM Size:\n80\n"
                                           "Registers Size:\n20\nRegisters Org:\n0\nPorts Size:\n40\nPorts Org:\n20\n"
                                           "Programmer Mode:\n0\nChip Code:\n91FE\nExternalInterruptsType:\n0\n"
                                           "CTCPWM:\n0\nMnemonics:\nNOP\n",
            "Read after end of File", {"S= NOP\r\nSCode= -----\r\nSOption= -----"}},
        // The rest of a broken list may happen to start with the next key;
        // the result would hold the broken entry's bytes without its count.
        {"broken entry followed by its list's next key", Base({{"Mnemonics:", "NOP\n0000\n"}}), Aborted,
            {"S= NOP\r\nSCode= 0000\r\nSOption= "}},

        // I/O registers.
        {"register number equal to Ports Size", Base({{"IORegisters:", "40\nX\n.\nEnd."}}),
            "IORegisterIndex(64) > IORegistersSize(64)", {}},
        {"register number beyond 31 bits", Base({{"IORegisters:", "FFFFFFFF\nX\n.\nEnd."}}),
            "IORegisterIndex(4294967295) > IORegistersSize(64)", {}},
        {"register number not hexadecimal", Base({{"IORegisters:", "SREG\nX\n.\nEnd."}}),
            "'SREG' is not a valid integer value", {}},
        {"register without a name", Base({{"IORegisters:", "3F\n\n.\nEnd."}}), "no string", {}},
        {"empty marker", Base({{"IORegisters:", "3F\nSREG\n\nEnd."}}),
            "\":\" or \".\" Expected but Readed \"\"", {}},
        {"marker of another kind", Base({{"IORegisters:", "3F\nSREG\n#\nEnd."}}),
            "\":\" or \".\" Expected but Readed \"#\"", {}},
        {"marker of three dots", Base({{"IORegisters:", "3F\nSREG\n...\nEnd."}}),
            "\":\" or \".\" Expected but Readed \"...\"", {}},
        {"empty bit name", Base({{"IORegisters:", "3F\nSREG\n:\nC\nZ\n\nV\nS\nH\nT\nI\nEnd."}}), "no string", {}},
        {"bit name beginning with a minus", Base({{"IORegisters:", "3F\nSREG\n:\nC\n-Z\nN\nV\nS\nH\nT\nI\nEnd."}}),
            "Bad Bit Name: \" -Z \"", {}},

        // Text lists and clock sources.
        {"clock sources of 4", Base({{"Timer1 Clock Source:", "Stop\nCK\nCK/8\nCK/64\nEnd."}}), "",
            {"Error TimerClockSource Count of 1"}},
        {"clock sources of 16", Base({{"Timer2 Clock Source:", sixteen + "End."}}), "", {}},
        {"clock sources of 1 in every timer",
            Base({{"Timer0 Clock Source:", "CK\nEnd."}, {"Timer1 Clock Source:", "CK\nEnd."},
                {"Timer2 Clock Source:", "CK\nEnd."}}),
            "", {"Error TimerClockSource Count of 0", "Error TimerClockSource Count of 1",
                    "Error TimerClockSource Count of 2"}},

        // Interrupts.
        {"interrupt kind without a sign", kindBase, "\"+\" or \"-\" Expected in Line " + std::to_string(kindLine),
            {}},
        {"empty interrupt kind", Base({{"Interrupts:", "1\nINT0\n\nPD2\nINT0\nEnd."}}),
            "\"+\" or \"-\" Expected in Line " + std::to_string(kindLine), {}},
        {"interrupt source other than IO or PIN", Base({{"Interrupts:", "1\nINT0\n+Pin\nPD2\nINT0\nEnd."}}),
            "\"IO\" or \"PIN\" Expected in Line " + std::to_string(kindLine), {}},
        {"interrupt sign alone", Base({{"Interrupts:", "1\nINT0\n-\nPD2\nINT0\nEnd."}}),
            "\"IO\" or \"PIN\" Expected in Line " + std::to_string(kindLine), {}},
        {"interrupt without a name", Base({{"Interrupts:", "1\nINT0\n-PIN\nPD2\n\nEnd."}}), "no string", {}},

        // Pins.
        {"empty line after a pin name", pinBase, "Second name or \":\" Expected in Line " + std::to_string(pinLine),
            {}},
        {"output without a name", Base({{"Pins:", "PB2\n:out\n\nEnd."}}), "no string", {}},
        {"text base ends inside the pin list", cutInPins, "Read after end of File", {}},

        // Lock bits.
        {"lock bits in order", Base({{"Lock Bits:", "3 LockBit1\n4 LockBit2\nEnd."},
                                   {"Write Bits:", "1010 1100|1111 1431|xxxx xxxx|xxxx xxxx\nEnd."}}),
            "", {}},
        {"lock bit with a bad character", Base({{"Lock Bits:", "1 LockBit1\nEnd."}}),
            "Bad LockFuse Char in: \" 1 \"", {}},
        {"empty lock line", Base({{"Lock Bits:", "\nEnd."}}), "Bad LockFuse Char in: \"  \"", {}},
        {"lock bit out of order", Base({{"Lock Bits:", "3 LockBit2\nEnd."}}), "Bad Lock Bit: \" 3 LockBit2 \"", {}},
        {"lock bit without its blank", Base({{"Lock Bits:", "3-LockBit1\nEnd."}}),
            "Bad Lock Bit: \" 3-LockBit1 \"", {}},
        {"seventh lock bit", Base({{"Lock Bits:", "a LockBit1\na LockBit2\na BootLockBit01\na BootLockBit02\n"
                                                "a BootLockBit11\na BootLockBit12\na LockBit1\nEnd."}}),
            "Bad Lock Bit: \" a LockBit1 \"", {}},

        // Fuse bits.
        {"fuse bit with a bad character", Base({{"Fuse Bits:", "x SPIEN\nEnd."}}), "Bad LockFuse Char in: \" x \"",
            {}},
        {"unknown fuse bit", Base({{"Fuse Bits:", "3 SPIE\nEnd."}}), "Bad Fuse Bit: \" 3 SPIE \"", {}},
        {"fuse name used twice", Base({{"Fuse Bits:", "3 SPIEN\n4 SPIEN\nEnd."}}),
            "Duplicate Name Fuse Bit: \" 4 SPIEN \"", {}},
        {"fuse character used twice", Base({{"Fuse Bits:", "3 SPIEN\n3 CKSEL0\nEnd."}}),
            "Duplicate Char Fuse Bit: \" 3 CKSEL0 \"", {}},

        // Instruction lists.
        {"write list without S", Base({{"Fuse Bits:", "F FSTRT\nS SPIEN\nEnd."}, {"Lock Bits:", "A LockBit1\nB LockBit2\nEnd."},
                                     {"Write Bits:", W1 + "\n" + W2 + "\nEnd."}, {"Read Bits:", R1 + "\nEnd."}}),
            "", {}},
        {"read list without S", Base({{"Fuse Bits:", "F FSTRT\nS SPIEN\nEnd."},
                                    {"Write Bits:", W2 + "\nEnd."},
                                    {"Read Bits:", "0101 1000|xxxx xxxx|xxxx xxxx|xxxx xxxF\nEnd."}}),
            "Fuse Char: \"S\" not founded in: \"R\"", {}},
        {"fuse missing in the write list", Base({{"Fuse Bits:", "F FSTRT\nEnd."}, {"Read Bits:", R1 + "\nEnd."}}),
            "Fuse Char: \"F\" not founded in: \"W\"", {}},
        {"fuse twice in the read list", Base({{"Fuse Bits:", "F FSTRT\nEnd."}, {"Write Bits:", W2 + "\nEnd."},
                                            {"Read Bits:", "0101 1000|xxxx xxxx|xxxx xxxF|xxxx xxxF\nEnd."}}),
            "Duplicate Fuse Char: \"F: in: \"R\"", {}},
        {"lock missing in the write list", Base({{"Lock Bits:", "A LockBit1\nEnd."}}),
            "Lock Char: \"A\" not founded in: \"W\"", {}},
        {"lock a and b may be missing from the write list", Base({{"Lock Bits:", "a LockBit1\nb LockBit2\nEnd."}}),
            "", {}},
        {"lock twice over two write lines", Base({{"Lock Bits:", "A LockBit1\nEnd."},
                                                {"Write Bits:", W1 + "\n" + W1 + "\nEnd."}}),
            "Duplicate Lock Char: \"A: in: \"W\"", {}},
        {"lock twice in the read list", Base({{"Lock Bits:", "a LockBit1\nEnd."},
                                            {"Read Bits:", "0101 0000|xxxx xxxx|xxxx xxxx|aaxx xxxx\nEnd."}}),
            "Duplicate Lock Char: \"a: in: \"R\"", {}},
        {"instruction too short", Base({{"Write Bits:", "1010 1100|1111 1111\nEnd."}}),
            "Bad length: \" 1010 1100|1111 1111 \"", {}},
        {"instruction too long", Base({{"Read Bits:", R1 + "x\nEnd."}}), "Bad length: \" " + R1 + "x \"", {}},
        {"empty instruction line", Base({{"Read Bits:", "\nEnd."}}), "Bad length: \"  \"", {}},
        {"write line with a read command", Base({{"Write Bits:", R1 + "\nEnd."}}),
            "Bad Write Bits Command in: " + R1, {}},
        {"read line with a write command", Base({{"Read Bits:", W1 + "\nEnd."}}), "Bad Read Bits Command in: " + W1,
            {}},
        {"read line with the other read command", Base({{"Read Bits:", "0101 0000|xxxx xxxx|xxxx xxxx|xxxx xxxx\nEnd."}}),
            "", {}},
        {"bad byte separator", Base({{"Write Bits:", "1010 1100|1111 1111 xxxx xxxx|xxxx xxxx\nEnd."}}),
            "Bad separator in: 1010 1100|1111 1111 xxxx xxxx|xxxx xxxx", {}},
        {"bad nibble separator", Base({{"Write Bits:", "1010 1100|1111 1111|xxxx xxxx|xxxxxxxxx\nEnd."}}),
            "Bad separator in: 1010 1100|1111 1111|xxxx xxxx|xxxxxxxxx", {}},
        {"bad bit character", Base({{"Write Bits:", "1010 1100|1111 1111|xxxx xxxx|xxxx xxXx\nEnd."}}),
            "Bad LockFuse Char in: \" 1010 1100|1111 1111|xxxx xxxx|xxxx xxXx \"", {}},
        {"five write lines", Base({{"Write Bits:", W2 + "\n" + W2 + "\n" + W2 + "\n" + W2 + "\n" + W2 + "\nEnd."}}),
            "", {}},
        {"six write lines",
            Base({{"Write Bits:", W2 + "\n" + W2 + "\n" + W2 + "\n" + W2 + "\n" + W2 + "\n" + W2 + "\nEnd."}}),
            "Too many Bits Commands in: \"W\"", {}},

        // Programmer connection and the end of the text base.
        {"empty connection text", Base({{"Programmer Connection:", "MOSI\n\nSCK\nEnd."}}), "no string", {}},
        {"no line after the connection texts", BaseCutAfter(base, "SCK"), "Read after end of File", {}},
        {"anything after the closing line", base + "whatever\n\n" + big + "\n", "", {}},

        // The serial programming section: optional, and whole when given.
        {"serial programming section", SerialBase(), "", {}},
        {"serial write with three values", SerialWith("FA0 2328 7F 7F", "FA0 2328 7F"),
            "\"Flash Write:\" takes 2 or 4 values, Line " + std::to_string(LineOf(SerialBase(), "Flash Write:") + 1) +
                " has 3", {}},
        {"serial write with five values", SerialWith("FA0 2328 7F 7F", "FA0 2328 7F 7F 7F"),
            "\"Flash Write:\" takes 2 or 4 values, Line " + std::to_string(LineOf(SerialBase(), "Flash Write:") + 1) +
                " has 5", {}},
        {"serial write shortest above longest", SerialWith("2328 4E20", "4E20 2328"),
            "Shortest time above the longest in Line " + std::to_string(LineOf(SerialBase(), "EEPROM Write:") + 1), {}},
        {"serial polling value above FF", SerialWith("FA0 2328 7F 7F", "FA0 2328 7F 100"),
            "Polling value above FF in Line " + std::to_string(LineOf(SerialBase(), "Flash Write:") + 1), {}},
        {"serial value not hexadecimal", SerialWith("Chip Erase:\n4E20", "Chip Erase:\n20ms"),
            "'20ms' is not a valid integer value in Line " + std::to_string(LineOf(SerialBase(), "Chip Erase:") + 1),
            {}},
        {"serial values with two blanks", SerialWith("Fuse Write:\n0 0", "Fuse Write:\n0  0"),
            "'' is not a valid integer value in Line " + std::to_string(LineOf(SerialBase(), "Fuse Write:") + 1), {}},
        {"serial flag of 2", SerialWith("Enable Echo:\n0", "Enable Echo:\n2"),
            "\"Enable Echo:\" is 0 or 1, Line " + std::to_string(LineOf(SerialBase(), "Enable Echo:") + 1), {}},
        {"serial key missing", SerialWith("Chip Erase:", "Erase:"), "\"Chip Erase:\" Expected", {}},
        {"serial section without its end", SerialBase(SerialSection.substr(0, SerialSection.size() - 5)),
            "\"End.\" Expected", {}},

        // No line holds a zero byte: a string would end early, and any
        // other line would change its meaning silently.
        {"zero byte in a name", Base({{"Pins:", std::string("PD2\nIN\0T0\nEnd.", 14)}}),
            "Zero character in Line " + std::to_string(LineOf(base, "Pins:") + 2), {}},
        {"zero byte after :in", Base({{"Pins:", "PD2\n:in" + zero + "\nINT0\nEnd."}}),
            "Zero character in Line " + std::to_string(LineOf(base, "Pins:") + 2), {}},
        {"zero byte in :out", Base({{"Pins:", "PD2\n:o" + zero + "ut\nTXD\nEnd."}}),
            "Zero character in Line " + std::to_string(LineOf(base, "Pins:") + 2), {}},
        {"zero byte as a separator line", Base({{"IORegisters:", "3F\nSREG\n.\n" + zero + "\n3E\nSPH\n.\nEnd."}}),
            "Zero character in Line " + std::to_string(LineOf(base, "IORegisters:") + 4), {}},
        {"zero byte after an option line's colon", Base({{"Mnemonics:", "NOP\n0000\n:" + zero + "K\nEnd."}}),
            "Zero character in Line " + std::to_string(LineOf(base, "Mnemonics:") + 3), {}},
        {"zero byte in a hex line", Base({{"SRAM Org:", "6" + zero + "0"}}),
            "Zero character in Line " + std::to_string(LineOf(base, "SRAM Org:") + 1), {}},
        {"zero byte in the closing line", Base({{"Programmer Connection:", "MOSI\nMISO\nSCK\nEnd." + zero}}),
            "Zero character in Line " + std::to_string(LineOf(base, "Programmer Connection:") + 4), {}},
    };
}

TEST(GeneratorChipFilesTest, EveryCaseGivesItsErrorAndBoxes)
{
    // All checks in the loop are EXPECTs, so one wrong case does not hide those after it.
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TOutcome outcome = Convert(c.Text);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Boxes, c.Boxes);
        // A text that converts must also give bytes the independent reader accepts to the last
        // one. That reveals a count that does not match its entries, which the absence of an error
        // would not.
        if (c.Error.empty()) {
            TChipFields image;
            EXPECT_TRUE(ReadChipImage(outcome.Bytes, image));
        } else {
            EXPECT_EQ(outcome.Bytes, "");
        }
    }
}

TEST(GeneratorChipFilesTest, OutputBeyondTwiceTheTextIsRefused)
{
    // One-letter pins without functions give 10 bytes from 4 of text.
    std::string pins;
    // Each pin writes 10 bytes while its 4 bytes of text allow 8, so it uses up 2 bytes of the
    // room left by the rest of the base. A thousand pins overdraw that by 2000, which is more than
    // the short sections leave free.
    for (int i = 0; i < 1000; ++i)
        pins += "A\n:\n";
    pins += "A\nB\nEnd.";
    TOutcome outcome = Convert(Base({{"Pins:", pins}}));
    EXPECT_EQ(outcome.Error, "Out of PSize");
}

// ---- What the conversion writes ----

TEST(GeneratorChipFilesTest, MinimalBaseGivesTheFormatsBytes)
{
    // Compares against bytes written out by hand, without TFormatReader. A mistake that the reader
    // and the generator had in common would show up here.
    std::string bytes = Convert(Base()).Bytes;
    // Writes a value with its lowest byte first: 0x400 gives 00 04 00 00. The braces build a
    // string of exactly four characters, so zero bytes count like others.
    auto le = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    std::string expected;
    // The twelve values in section order. The text base gives them as hexadecimal digits without a
    // prefix, so its "400" is 0x400 here.
    for (std::uint32_t v : {0x400u, 0xE0u, 0x60u, 0x80u, 0x20u, 0u, 0x40u, 0x20u, 0u, 0x91FEu, 0u, 0u})
        expected += le(v);
    expected += le(0) + le(0) + le(0) + le(0);                                 // four empty template lists
    // The length is given because a string made from a literal alone stops at its first zero: 4 +
    // 1 for the name and 1 + 1 for the marker make 7. The "." marker has no bit names after it.
    expected += le(1) + le(0x3F) + std::string("SREG\0.\0", 7);                // one register
    expected += le(0) + le(0) + le(0) + le(0) + le(0) + le(0);                 // ADC MUX, ADPS_000, clocks, sleep
    // One entry, vector 1. The byte 01 between the strings is the flag byte for "-PIN". The
    // lengths are 5 + 1 + 4 + 5 = 15.
    expected += le(1) + le(1) + std::string("INT0\0\x01PD2\0INT0\0", 15);      // one interrupt
    expected += le(1) + std::string("PD2\0INT0\0\0\0\0\0\0\0\0", 16);         // one pin
    expected += le(0) + le(0) + le(0) + le(0);                                 // bits and instructions
    // The three texts come without a count, as their number is fixed.
    expected += std::string("MOSI\0MISO\0SCK\0", 14);
    EXPECT_EQ(bytes, expected);
}

// The section's integers come after the connection texts, where a loader
// of older descriptions ends; a text base without it ends there.
TEST(GeneratorChipFilesTest, TheSerialProgrammingSectionGoesAfterTheConnection)
{
    const std::string plain = Convert(Base()).Bytes;
    const std::string bytes = Convert(SerialBase()).Bytes;
    // The whole description without the section must be an unchanged prefix, so the section may
    // add bytes at the end and alter none before.
    ASSERT_EQ(bytes.substr(0, plain.size()), plain);
    TChipFields image;
    ASSERT_TRUE(ReadChipImage(bytes, image));
    // Times are hexadecimal in the text: FA0 is 4000, 2328 is 9000 and 4E20 is 20000. A write line
    // with four values gives both times, both polling values and a 1. The EEPROM line has two
    // values, so 0xFF, 0xFF and 0 fill the remaining places. Erase, fuse and lock times and the
    // two flags follow, 17 integers altogether.
    EXPECT_EQ(image.SerialProgramming,
              (std::vector<std::uint32_t>{4000, 9000, 0x7F, 0x7F, 1, 9000, 20000, 0xFF, 0xFF, 0, 20000, 0, 0, 9000,
                                          9000, 1, 0}));
    TChipFields older;
    ASSERT_TRUE(ReadChipImage(plain, older));
    EXPECT_TRUE(older.SerialProgramming.empty());
}

TEST(GeneratorChipFilesTest, HexValuesTakeTheirWholeRange)
{
    // Size is judged by value and not by the number of digits: fourteen digits with leading zeros
    // are fine, while 100000000 is refused among the cases. Upper and lower case may be mixed.
    // "Ports Size:" is raised to 100 because register FF would not pass with the usual 40.
    TChipFields image = ConvertToImage(Base({{"Program Size:", "FFFFFFFF"}, {"SRAM Size:", "00000000000abc"},
        {"Programmer Mode:", "fFfFfFfF"}, {"Ports Size:", "100"}, {"IORegisters:", "FF\nX\n.\nEnd."}}));
    EXPECT_EQ(image.Header[0], 0xFFFFFFFFu);
    EXPECT_EQ(image.Header[1], 0xABCu);
    EXPECT_EQ(image.Header[8], 0xFFFFFFFFu); // read as -1 by the loader
    // at() throws on an empty list, so a failed conversion ends the test with a message instead of
    // reading outside the vector.
    EXPECT_EQ(image.Registers.at(0).Number, 0xFFu);
}

TEST(GeneratorChipFilesTest, OptionLettersSetTheirBits)
{
    // The mask is the OR of the letters' bits: K is 0x20 and M is 0x8, so ":K M" gives 0x28, and a
    // repeated K leaves 0x20. The long entry names eighteen letters and fills all eighteen low
    // bits, 0x3FFFF. Case matters, as k and K differ. A second colon counts as one of the ignored
    // characters.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {":", 0},
        {":k", 0x1},
        {":K", 0x20},
        {":q", 0x2},
        {":Q", 0x40},
        {":r", 0x4000},
        {":R", 0x4},
        {":h", 0x20000},
        {":H", 0x10000},
        {":kqRMSKQLCNDAB8rWHh", 0x3FFFF},
        {":K M, x? z", 0x28}, // other characters are ignored
        {":KK", 0x20},
        {"::k", 0x1},
    };
    // The entries share one pattern and one opcode and differ in the option line alone. Identical
    // patterns must be kept as separate entries in their order, since the checks below go by
    // index.
    std::string list;
    for (const auto& [option, mask] : cases)
        list += "R->R\n2c0F\n" + option + "\n";
    TChipFields image = ConvertToImage(Base({{"MnemonicsSkip:", list + "End."}}));
    // Stops the test when the number is wrong, because the loop below would index past the end of
    // a shorter list.
    ASSERT_EQ(image.Templates[2].size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(image.Templates[2][i].Pattern, "R->R");
        EXPECT_EQ(image.Templates[2][i].Opcode, 0x2C0F);
        EXPECT_EQ(image.Templates[2][i].Options, cases[i].second);
    }
    // The entries must land in the third list and in no other, so a generator that mixed up two
    // lists fails here.
    EXPECT_TRUE(image.Templates[0].empty());
    EXPECT_TRUE(image.Templates[1].empty());
    EXPECT_TRUE(image.Templates[3].empty());
}

TEST(GeneratorChipFilesTest, TemplateNamesSkipEmptyLinesButCodeAndOptionDoNot)
{
    // Empty lines are allowed where a pattern or "End." may stand, which is why the pairs before
    // "Z=#" and after ":BC" disappear. In the place of the opcode or the option an empty line
    // breaks the entry, as the cases above show.
    TChipFields image = ConvertToImage(Base({{"MnemonicsC:", "\n\nZ=#\nF401\n:BC\n\n\nEnd."}}));
    ASSERT_EQ(image.Templates[1].size(), 1u);
    EXPECT_EQ(image.Templates[1][0].Pattern, "Z=#");
    EXPECT_EQ(image.Templates[1][0].Options, 0x1100u);
}

TEST(GeneratorChipFilesTest, RegisterMarkersAndTheLineAfterEachEntry)
{
    // The line after an entry is dropped whatever it says, unless it is "End.". So "// skipped"
    // vanishes, and the two empty lines after it are skipped while the next number is looked for.
    // The last entry has "End." right behind its marker and closes the list.
    TChipFields image = ConvertToImage(Base({{"IORegisters:", "3F\nSREG\n:\nC\nZ\nN\nV\nS\nH\nT\nI\n"
                                                             "// skipped\n"
                                                             "\n\n2C\nTCNT1\n..\n"
                                                             "\n"
                                                             "3B\nGIMSK\n:bits\n-\n-\n-\n-\n-\n-\nINT0\nINT1\n"
                                                             "skipped too\n"
                                                             "0\nR0\n.\nEnd."}}));
    ASSERT_EQ(image.Registers.size(), 4u);
    EXPECT_EQ(image.Registers[0].Marker, ":");
    EXPECT_EQ(image.Registers[0].Bits, (std::vector<std::string>{"C", "Z", "N", "V", "S", "H", "T", "I"}));
    EXPECT_EQ(image.Registers[1].Number, 0x2Cu);
    EXPECT_EQ(image.Registers[1].Name, "TCNT1");
    EXPECT_EQ(image.Registers[1].Marker, "..");
    // The marker is written as it stands in the text and not shortened to ":".
    EXPECT_EQ(image.Registers[2].Marker, ":bits");
    EXPECT_EQ(image.Registers[2].Bits, (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "INT0", "INT1"}));
    // Register number 0 is valid and must not be taken for a missing one.
    EXPECT_EQ(image.Registers[3].Number, 0u);
    EXPECT_EQ(image.Registers[3].Marker, ".");
}

TEST(GeneratorChipFilesTest, TextListsKeepEmptyLinesAsCaptions)
{
    // Unlike in the template lists, an empty line counts here, so "ADC2" keeps index 2. A body of
    // "\nEnd." is a list of one empty caption, not an empty list.
    TChipFields image = ConvertToImage(Base({{"ADC MUX:", "ADC0\n\nADC2\nEnd."}, {"SleepModes:", "\nEnd."}}));
    EXPECT_EQ(image.AdcMux, (std::vector<std::string>{"ADC0", "", "ADC2"}));
    EXPECT_EQ(image.SleepModes, (std::vector<std::string>{""}));
}

TEST(GeneratorChipFilesTest, InterruptFlags)
{
    // The four entries go through the combinations of sign and source. As with registers, one line
    // between entries is dropped, whether it holds text or is empty, and the last entry is
    // followed directly by "End.".
    TChipFields image = ConvertToImage(Base({{"Interrupts:", "1\nINT0\n-PIN\nPD2\nINT0\n"
                                                            "comment\n"
                                                            "A\nTOIE0\n+IO\nTOV0\nTIMER0_OVF\n"
                                                            "\n"
                                                            "b\nEERIE\n-IO\nEEWE\nEE_RDY\n"
                                                            "\n"
                                                            "C\nX\n+PIN\nPD3\nINT1\nEnd."}}));
    ASSERT_EQ(image.Interrupts.size(), 4u);
    // Vectors are hexadecimal in either case, so "b" is 11. Each flag byte is 0x80 for "+" joined
    // with 0x01 for PIN.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> expected = {{1, 0x01}, {0xA, 0x80}, {0xB, 0}, {0xC, 0x81}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(image.Interrupts[i].Vector, expected[i].first);
        EXPECT_EQ(image.Interrupts[i].Flags, expected[i].second);
    }
    EXPECT_EQ(image.Interrupts[1].Enable, "TOIE0");
    EXPECT_EQ(image.Interrupts[1].Source, "TOV0");
    EXPECT_EQ(image.Interrupts[1].Name, "TIMER0_OVF");
}

TEST(GeneratorChipFilesTest, PinEntries)
{
    using P = std::array<std::string, 9>;
    // What follows a name decides how the entry goes on. A line without ":" is the second name,
    // ":in" starts the inputs and ":out" the output, and the combinations below try each path. P3
    // and P4 differ in how the inputs end: after the sixth, P4 is read as a new pin at once, while
    // ":out" in P4 still belongs to the same pin.
    TChipFields image = ConvertToImage(Base({{"Pins:",
        "P1\n:\n"                                  // no second name, no functions
        "P2\nSECOND\nignored\n"                     // a second name; the line in hand matters only as End.
        "P3\n:in\nA\nB\nC\nD\nE\nF\n"               // six inputs: the entry ends after the sixth
        "P4\n:in\nA\n:out\nO\n"                     // inputs end at a line beginning with ":"
        "skipped\n"
        "P5\nS\n:in\nA\n\n"                         // inputs end at an empty line
        "P6\n:out\nO\n"
        "\n"
        "P7\n:xyz\n"                                // any other ":" line
        "P8\nS\n:out\nO\n"
        "End."}}));
    // The output sits in slot 8 however many inputs there are: P4 has one input in slot 2, five
    // empty slots and then "O". P2 shows that the line after a second name leaves no trace.
    const std::vector<P> expected = {
        {"P1", "", "", "", "", "", "", "", ""},
        {"P2", "SECOND", "", "", "", "", "", "", ""},
        {"P3", "", "A", "B", "C", "D", "E", "F", ""},
        {"P4", "", "A", "", "", "", "", "", "O"},
        {"P5", "S", "A", "", "", "", "", "", ""},
        {"P6", "", "", "", "", "", "", "", "O"},
        {"P7", "", "", "", "", "", "", "", ""},
        {"P8", "S", "", "", "", "", "", "", "O"},
    };
    EXPECT_EQ(image.Pins, expected);

    // Inputs that end at "End." end the list as well.
    image = ConvertToImage(Base({{"Pins:", "P1\n:in\nA\nEnd."}}));
    // A single pin is expected, so "End." must be recognised while inputs are being read and not
    // be stored as a second input.
    EXPECT_EQ(image.Pins, (std::vector<P>{{"P1", "", "A", "", "", "", "", "", ""}}));
}

// ---- The fixture chip ----

TEST(GeneratorChipFilesTest, FixtureConvertsToTheExpectedFields)
{
    // Runs a complete chip through the generator and checks values picked from every kind of
    // section. The numbers below have to follow the fixture's text when that changes.
    std::string text = FixtureText();
    TOutcome outcome = Convert(text);
    ASSERT_EQ(outcome.Error, "");
    // The fixture is meant to be free of warnings. Its timers have 8, 8 and 0 clock sources, and
    // none of these counts brings a box.
    EXPECT_TRUE(outcome.Boxes.empty());
    TChipFields image;
    ASSERT_TRUE(ReadChipImage(outcome.Bytes, image));

    EXPECT_EQ(image.Header, (std::array<std::uint32_t, 12>{0x400, 0xE0, 0x60, 0x80, 0x20, 0, 0x40, 0x20, 0, 0x91FE,
                                0, 0}));
    // The AT90S family's lists; tests/compiler/TemplateEncodingTest.cpp
    // holds every entry to the assembler.
    EXPECT_EQ(image.Templates[0].size(), 107u);
    EXPECT_EQ(image.Templates[1].size(), 14u);
    EXPECT_EQ(image.Templates[2].size(), 3u);
    EXPECT_EQ(image.Templates[3].size(), 3u);
    const TTemplateEntry& ldi = image.Templates[0].at(0);
    EXPECT_EQ(ldi.Pattern, "#->R");
    EXPECT_EQ(ldi.Opcode, 0xE000);
    EXPECT_EQ(ldi.Options, 0x20u);
    const TTemplateEntry& breq = image.Templates[1].at(0);
    EXPECT_EQ(breq.Pattern, "=");
    EXPECT_EQ(breq.Opcode, 0xF001);
    EXPECT_EQ(breq.Options, 0x100u);

    ASSERT_EQ(image.Registers.size(), 19u);
    EXPECT_EQ(image.Registers[0].Name, "SREG");
    EXPECT_EQ(image.Registers[2].Name, "GIMSK");
    EXPECT_EQ(image.Registers[2].Bits, (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "INT0", "INT1"}));
    EXPECT_EQ(image.Registers[9].Name, "TCNT1");
    EXPECT_EQ(image.Registers[9].Marker, "..");
    // The fixture's "Ports Size:" is 0x40, and the generator refuses a register number that
    // reaches it.
    for (const TRegisterEntry& r : image.Registers)
        EXPECT_LT(r.Number, 0x40u) << r.Name;

    EXPECT_EQ(image.AdcMux, (std::vector<std::string>{"ADC0", "ADC1", "ADC2", "ADC3"}));
    EXPECT_EQ(image.Adps000, 2u);
    EXPECT_EQ(image.ClockSources[0].size(), 8u);
    EXPECT_EQ(image.ClockSources[1].size(), 8u);
    EXPECT_TRUE(image.ClockSources[2].empty());
    EXPECT_EQ(image.SleepModes, (std::vector<std::string>{"Idle", "Power Down"}));

    ASSERT_EQ(image.Interrupts.size(), 4u);
    EXPECT_EQ(image.Interrupts[0].Vector, 0u);
    EXPECT_EQ(image.Interrupts[0].Name, "RESET");
    EXPECT_EQ(image.Interrupts[1].Flags, 0x01);
    EXPECT_EQ(image.Interrupts[1].Source, "INT0");
    EXPECT_EQ(image.Interrupts[1].Name, "EXT_INT0");
    EXPECT_EQ(image.Interrupts[3].Vector, 6u);
    EXPECT_EQ(image.Interrupts[3].Flags, 0x80);
    EXPECT_EQ(image.Interrupts[3].Name, "TIMER0_OVF");

    ASSERT_EQ(image.Pins.size(), 8u);
    // "AIN0" stands twice because it is both the second name, slot 1, and the first input, slot 2.
    // "ADC0" is the second input.
    EXPECT_EQ(image.Pins[0], (std::array<std::string, 9>{"PB0", "AIN0", "AIN0", "ADC0", "", "", "", "", ""}));
    EXPECT_EQ(image.Pins[3], (std::array<std::string, 9>{"PB4", "", "", "", "", "", "", "", ""}));
    // No second name, one input and an output: slot 1 stays empty and the inputs still begin at
    // slot 2.
    EXPECT_EQ(image.Pins[7], (std::array<std::string, 9>{"PB2", "", "AIN2", "", "", "", "", "", "OC0"}));

    using B = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(image.LockBits, (B{{"A", "LockBit1"}, {"B", "LockBit2"}}));
    EXPECT_EQ(image.FuseBits, (B{{"F", "FSTRT"}, {"S", "SPIEN"}}));
    EXPECT_EQ(image.WriteBits, (std::vector<std::string>{W1, W2}));
    EXPECT_EQ(image.ReadBits, (std::vector<std::string>{R1}));
    // Connection texts are free text, so blanks and brackets must come through unchanged.
    EXPECT_EQ(image.Connection[0], "MOSI - PB5 (pin 17)");

    // The first bytes, as the format lays them out.
    EXPECT_EQ(outcome.Bytes.substr(0, 8), std::string("\x00\x04\x00\x00\xE0\x00\x00\x00", 8));
    // The twelve header integers take 48 bytes, so the first template list starts here. Its count
    // is 6B, or 107. The first entry follows with "#->R" and its zero, the opcode 0xE000 as 00 E0
    // and the options 0x20 in four bytes: 4 + 5 + 2 + 4 = 15.
    EXPECT_EQ(outcome.Bytes.substr(48, 15), std::string("\x6B\x00\x00\x00#->R\x00\x00\xE0\x20\x00\x00\x00", 15));
}

TEST(GeneratorChipFilesTest, CrLfConvertsLikeLf)
{
    for (const std::string& text : {FixtureText(), Base()}) {
        TOutcome lf = Convert(text);
        TOutcome crlf = Convert(Crlf(text));
        // Must hold before the comparison means anything, as two failed conversions would both
        // give empty bytes and look equal.
        ASSERT_EQ(lf.Error, "");
        EXPECT_EQ(crlf.Error, "");
        EXPECT_EQ(crlf.Bytes, lf.Bytes);
    }
    // Line numbers count CR LF lines like LF ones.
    std::string text = Base({{"Interrupts:", "1\nINT0\n*PIN\nPD2\nINT0\nEnd."}});
    // The bad kind line puts a line number into the message. If a CR counted as a line end of its
    // own, the number would grow and the texts would differ.
    EXPECT_EQ(Convert(Crlf(text)).Error, Convert(text).Error);
}

TEST(GeneratorChipFilesTest, ConvertingTwiceGivesTheSameBytes)
{
    TRecordingUserServices ui;
    TGeneratorChipFiles generator(ui);
    // Starts with a conversion that fails late, in a check against the write list, when most
    // sections have been handled. Anything the generator kept from it would show in the
    // conversions that follow.
    EXPECT_THROW(generator.Convert(Base({{"Fuse Bits:", "3 SPIEN\nEnd."}})), EChipBaseError);
    std::string first = generator.Convert(FixtureText());
    EXPECT_EQ(generator.Convert(FixtureText()), first);
    // Two equal results from one generator could both be wrong in the same way, so the bytes are
    // also compared with those of a fresh one.
    EXPECT_EQ(first, Convert(FixtureText()).Bytes);
}

// ---- Files ----

TEST(GeneratorChipFilesTest, GenerateWritesBesideTheTextBase)
{
    TTempDir dir;
    std::string base = dir.File("AT90Sfix.txt");
    // The file gets CR LF ends while the expected bytes come from the LF text, so reading from
    // disk and the line ends are tested together.
    WriteText(base, Crlf(FixtureText()));
    WriteText(dir.File("AT90Sfix.Chp"), "old");
    TRecordingUserServices ui;
    TGeneratorChipFiles generator(ui);
    EXPECT_TRUE(generator.Generate(base));
    // The earlier "old" must be gone completely, including when a result is compared byte for byte
    // with the conversion in memory.
    EXPECT_EQ(ReadTextFile(dir.File("AT90Sfix.Chp")), Convert(FixtureText()).Bytes);
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "Ok");
    EXPECT_EQ(ui.Boxes[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(ui.Boxes[0].Buttons, TMsgDlgButtons(mbOK));
    // Exactly the text base and its result may be in the folder, so a temporary file left behind
    // fails the test. The empty braces make the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(GeneratorChipFilesTest, GenerateFailuresWriteNothing)
{
    struct TFileCase {
        const char* Name;
        std::string File; // the text base's name in the folder
        std::string Text;
        std::vector<std::string> Boxes;
    };
    // An error adds a box with its message after those already shown. An abort adds none, so the
    // last case ends with the box for the template entry alone. The expected lists differ in just
    // this way.
    const std::vector<TFileCase> cases = {
        {"error", "X.txt", Base({{"Fuse Bits:", "3 SPIEN\n3 CKSEL0\nEnd."}}),
            {"Duplicate Char Fuse Bit: \" 3 CKSEL0 \""}},
        {"text base ends in the pins", "X.txt", BaseCutAfter(Base({{"Pins:", "PB0\n:in\nAIN0\n\nPB1"}}), "PB1"),
            {"Read after end of File"}},
        {"template entry box, then the key", "X.txt", Base({{"Mnemonics:", "NOP\n000\n:\nEnd."}}),
            {"S= NOP\r\nSCode= 000\r\nSOption= -----", "\"MnemonicsC:\" Expected"}},
        {"template entry box alone", "X.txt", Base({{"Mnemonics:", "NOP\n0000\n"}}),
            {"S= NOP\r\nSCode= 0000\r\nSOption= "}},
    };
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case keeps files of one case out of the count and the comparisons
        // of the next.
        TTempDir dir;
        WriteText(dir.File(c.File), c.Text);
        WriteText(dir.File("X.Chp"), "old");
        TRecordingUserServices ui;
        TGeneratorChipFiles generator(ui);
        EXPECT_FALSE(generator.Generate(dir.File(c.File)));
        EXPECT_EQ(BoxTexts(ui), c.Boxes);
        // An earlier chip description must survive a failed run, so the result may replace it only
        // after the conversion has succeeded.
        EXPECT_EQ(ReadTextFile(dir.File("X.Chp")), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    }
}

TEST(GeneratorChipFilesTest, GenerateRefusesWhatItCannotConvert)
{
    TTempDir dir;
    TRecordingUserServices ui;
    TGeneratorChipFiles generator(ui);

    // The open dialog cancelled.
    EXPECT_FALSE(generator.Generate(""));
    // A cancelled dialog is no error: the result is false, yet the user is told nothing.
    EXPECT_TRUE(ui.Boxes.empty());

    // A missing text base: the box names it.
    EXPECT_FALSE(generator.Generate(dir.File("Missing.txt")));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_NE(ui.Boxes[0].Text.find("Missing.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.File("Missing.Chp")));

    // A text base that is itself named .Chp would be replaced by its result.
    ui.Reset();
    WriteText(dir.File("Same.Chp"), FixtureText());
    EXPECT_FALSE(generator.Generate(dir.File("Same.Chp")));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Type, TMsgDlgType::mtError);
    // The text base must still be whole, which means the refusal has to come before anything is
    // written.
    EXPECT_EQ(ReadTextFile(dir.File("Same.Chp")), FixtureText());

    // A name without extension gets one.
    ui.Reset();
    WriteText(dir.File("NoExt"), FixtureText());
    EXPECT_TRUE(generator.Generate(dir.File("NoExt")));
    EXPECT_EQ(ReadTextFile(dir.File("NoExt.Chp")), Convert(FixtureText()).Bytes);
}

// ---- The chipgen tool ----

struct TToolRun {
    // Keeps -1 when the tool could not be started or was ended by a signal. No real exit code is
    // negative, so neither can be taken for a result of the tool.
    int ExitCode = -1;
    std::string Errors;
};

// Runs the tool as a child process, waits for it and returns its exit code with what it wrote to
// stderr. The error file is a scratch file and is removed before the return.
TToolRun RunChipgen(const std::vector<std::string>& args, const std::string& errFile)
{
    std::string tool = TRELMIX_PROGRAM_DIR "/chipgen";
    // execv wants pointers to writable characters, so the list points into tool and copies. Both
    // must stay unchanged until the call, because a vector that grew would move its strings and
    // leave the pointers dangling.
    std::vector<char*> argv;
    argv.push_back(tool.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    // The child sends its stderr to the file and becomes the tool. The argument list was prepared
    // before the fork, so few calls remain here. When a step fails it leaves through _exit, which
    // does not run the test program's exit handlers or flush its copied buffers a second time.
    if (pid == 0) {
        int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            ::_exit(127);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    TToolRun run;
    int status = 0;
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is checked first. The order
    // also keeps waitpid from being called with the -1 of a failed fork, which would wait for any
    // child.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.ExitCode = WEXITSTATUS(status);
    run.Errors = ReadTextFile(errFile);
    // Removed so that a later run whose child fails before opening the file cannot report this
    // run's text.
    std::filesystem::remove(errFile);
    return run;
}

TEST(GeneratorChipFilesTest, ChipgenExitCodes)
{
    // Without the tool the child ends with 127, and the failure cases below would accept that as
    // the non-zero code they ask for. The test therefore stops here first.
    ASSERT_TRUE(std::filesystem::exists(TRELMIX_PROGRAM_DIR "/chipgen")) << "build the chipgen target";
    // The stderr file has a folder of its own, apart from the one in which the tool reads and
    // writes.
    TTempDir work;
    TTempDir dir;
    std::string err = work.File("stderr");

    WriteText(dir.File("AT90Sfix.txt"), FixtureText());
    TToolRun ok = RunChipgen({dir.File("AT90Sfix.txt")}, err);
    EXPECT_EQ(ok.ExitCode, 0);
    EXPECT_EQ(ok.Errors, "");
    EXPECT_EQ(ReadTextFile(dir.File("AT90Sfix.Chp")), Convert(FixtureText()).Bytes);

    // A warning box is told, and the chip description still written.
    WriteText(dir.File("Warn.txt"), Base({{"Timer1 Clock Source:", "Stop\nCK\nCK/8\nCK/64\nEnd."}}));
    TToolRun warn = RunChipgen({dir.File("Warn.txt")}, err);
    EXPECT_EQ(warn.ExitCode, 0);
    // The box's text is all that appears, followed by one line end, and it leaves the exit code at
    // 0.
    EXPECT_EQ(warn.Errors, "Error TimerClockSource Count of 1\n");
    EXPECT_TRUE(std::filesystem::exists(dir.File("Warn.Chp")));

    // Failures: the error text on stderr, in UTF-8, and nothing written.
    WriteText(dir.File("Bad.txt"), Base({{"Pins:", "PD2\n\nEnd."}}));
    WriteText(dir.File("Bad.Chp"), "old");
    TToolRun bad = RunChipgen({dir.File("Bad.txt")}, err);
    EXPECT_NE(bad.ExitCode, 0);
    // Only the beginning of the message is compared, because the line number after it depends on
    // the minimal base.
    EXPECT_NE(bad.Errors.find("Second name or \":\" Expected in Line"), std::string::npos) << bad.Errors;
    EXPECT_EQ(ReadTextFile(dir.File("Bad.Chp")), "old");

    WriteText(dir.File("Cyr.txt"), Base({{"Program Size:", "\xCF\xF0"}})); // "Пр" in Windows-1251
    TToolRun cyr = RunChipgen({dir.File("Cyr.txt")}, err);
    EXPECT_NE(cyr.ExitCode, 0);
    // The tool has to convert the text from Windows-1251: CF becomes D0 9F and F0 becomes D1 80.
    // The whole output is compared, so raw bytes or extra text would fail.
    EXPECT_EQ(cyr.Errors, "'\xD0\x9F\xD1\x80' is not a valid integer value\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("Cyr.Chp")));

    TToolRun missing = RunChipgen({dir.File("Missing.txt")}, err);
    EXPECT_NE(missing.ExitCode, 0);
    EXPECT_NE(missing.Errors, "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("Missing.Chp")));

    // The tool takes exactly one text base. With none it explains its usage, and with two, checked
    // last, it must fail as well instead of converting the first.
    TToolRun usage = RunChipgen({}, err);
    EXPECT_NE(usage.ExitCode, 0);
    EXPECT_NE(usage.Errors.find("Usage"), std::string::npos);
    EXPECT_NE(RunChipgen({"a.txt", "b.txt"}, err).ExitCode, 0);
}

} // namespace
