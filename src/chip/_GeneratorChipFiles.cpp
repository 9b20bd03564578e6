/*
 * Converts a chip's text base into the binary description that TChip loads. Generate reads the
 * file, passes its text to Convert and writes the result under the extension .Chp. Convert calls
 * the section readers in one fixed order; they take lines from a shared read position and append
 * fields to a shared output, so moving a call changes both the text expected and the bytes
 * written. Some readers leave values for later ones: the ports size, the lock and fuse characters,
 * the serial programming values. A failed check throws and ends the run, except inside a template
 * entry, where the abort comes at the end.
 */
#include "chip/_GeneratorChipFiles.h"

#include "chip/_Chip.h"
#include "chip/_ClicheOptions.h"
#include "platform/Files.h"

#include <array>
#include <string>

namespace {

constexpr char dq = '"';
const std::string EndLine = "End.";
// Stands in the error box for those lines of a template entry that were not reached when it
// failed.
const std::string NotRead = "-----";

// The places of the lock bits, in the only order a chip may list them.
const std::array<std::string, 6> LockBitNames = {
    "LockBit1", "LockBit2", "BootLockBit01", "BootLockBit02", "BootLockBit11", "BootLockBit12"};

// Unlike the lock bits, these may be listed in any order; ReadFuseBits checks that a name is known
// and not repeated, not its place.
const std::array<std::string, 16> FuseBitNames = {"FSTRT", "RCEN", "SPIEN", "CKSEL0", "CKSEL1", "CKSEL2",
    "CKSEL3", "BODEN", "BODLEVEL", "SUT0", "SUT1", "EESAVE", "BOOTRST", "BOOTSZ0", "BOOTSZ1", "RSTDISBL"};

// A zero byte in a line: the text base is damaged, whatever the line was
// to hold, so no entry of a template list is blamed for it.
class EZeroCharacter : public EChipBaseError {
public:
    using EChipBaseError::EChipBaseError;
};

// Four bytes of 9 characters (two groups of four bits with a blank between) and three bars between
// the bytes: 4 * 9 + 3 = 39.
constexpr std::size_t InstructionLength = 39;
constexpr std::size_t MaxInstructions = 5;

// The option line after its colon, by the emitter's own letter table.
std::uint32_t OptionMask(const std::string& line)
{
    // The colon at index 0 is skipped. The test for an empty line keeps substr from throwing on a
    // start beyond the end.
    return ClicheOptionMask(std::string_view(line).substr(line.empty() ? 0 : 1));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Quoted(const std::string& text)
{
    return std::string(1, dq) + text + dq;
}

// The form of the messages that show a whole line: dq, blank, line, blank, dq.
std::string Spaced(const std::string& text)
{
    return std::string(1, dq) + " " + text + " " + dq;
}

} // namespace

TGeneratorChipFiles::TGeneratorChipFiles(IUserServices& ui) : UI(ui) {}

// Never returns, and callers rely on it: code after a failed check goes on to index or convert the
// text that was just tested.
void TGeneratorChipFiles::Fail(const std::string& text) const
{
    throw EChipBaseError(text);
}

// ---- Reading lines ----

// Lines end with LF or CR LF; the last one may lack its line end.
std::string TGeneratorChipFiles::ReadRawLine()
{
    // This check is what ends the endless loops of the list readers when a text breaks off before
    // its end mark. A line end at the very end of the text does not start another, empty line.
    if (Position >= Text.size())
        Fail("Read after end of File");
    std::size_t end = Text.find('\n', Position);
    std::size_t next = end == std::string_view::npos ? Text.size() : end + 1;
    if (end == std::string_view::npos)
        end = Text.size();
    // The test against Position keeps an empty line from looking at the character before its own
    // start.
    if (end > Position && Text[end - 1] == '\r')
        --end;
    std::string line(Text.substr(Position, end - Position));
    Position = next;
    // Counted before the zero check below, so that messages about this line number it from 1.
    ++LineCounter;
    // No line of a text base holds a zero byte: in a string it would end
    // the string early and shift every field after it, elsewhere it would
    // change a key, a marker or an option silently.
    if (line.find('\0') != std::string::npos)
        throw EZeroCharacter("Zero character in Line " + std::to_string(LineCounter));
    return line;
}

// Blank lines are thus free before keys, single hex values and template names. Readers that call
// ReadRawLine instead take an empty line as data or as an error. A line of blanks is not empty.
std::string TGeneratorChipFiles::ReadNonEmptyLine()
{
    for (;;) {
        std::string line = ReadRawLine();
        if (!line.empty())
            return line;
    }
}

// The comparison is exact, letter case and trailing blanks included. A section that held more
// lines than its reader took is therefore noticed here, at the next key.
void TGeneratorChipFiles::ReadKeyLine(const std::string& key)
{
    if (ReadNonEmptyLine() != key)
        Fail(Quoted(key) + " Expected");
}

namespace {

// The digits alone, no prefix, no blanks; the value must fit 32 bits.
bool ParseHex(const std::string& text, std::uint32_t& value)
{
    // Without this test an empty text would pass as 0.
    if (text.empty())
        return false;
    // The accumulator is wider than the result so that the range test can see an overflow:
    // FFFFFFFF passes, while 100000000 reaches 2^32 at its ninth digit and is refused. Since the
    // test runs after each digit, v itself cannot wrap however long the text is. On failure value
    // is left untouched.
    std::uint64_t v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

std::string ConversionError(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

} // namespace

std::uint32_t TGeneratorChipFiles::ReadHexLine()
{
    std::string line = ReadNonEmptyLine();
    std::uint32_t value = 0;
    if (!ParseHex(line, value))
        Fail(ConversionError(line));
    return value;
}

std::string TGeneratorChipFiles::ReadNameLine()
{
    // Read raw on purpose: skipping an empty line would take the next field for this name and
    // shift everything after it.
    std::string line = ReadRawLine();
    if (line.empty())
        Fail("no string");
    return line;
}

// ---- Writing the chip description ----

void TGeneratorChipFiles::Reserve(std::size_t count)
{
    // Compared by subtraction so that no sum can wrap; the first test keeps OutputLimit - count
    // from going below zero. With a limit of 10 and a count of 4, an output of 6 bytes still
    // passes and 7 fails.
    if (count > OutputLimit || Output.size() > OutputLimit - count)
        Fail("Out of PSize");
}

void TGeneratorChipFiles::WriteInteger(std::uint32_t value)
{
    // Low byte first, whatever the machine's own byte order: 0x1234 is written as 34 12 00 00.
    Reserve(4);
    for (int i = 0; i < 4; ++i)
        Output.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void TGeneratorChipFiles::WriteWord(std::uint16_t value)
{
    Reserve(2);
    Output.push_back(static_cast<char>(value & 0xFF));
    Output.push_back(static_cast<char>(value >> 8));
}

void TGeneratorChipFiles::WriteByte(std::uint8_t value)
{
    Reserve(1);
    Output.push_back(static_cast<char>(value));
}

// Every text comes from a line, which holds no zero byte.
void TGeneratorChipFiles::WriteString(const std::string& text)
{
    Reserve(text.size() + 1);
    Output += text;
    Output.push_back('\0');
}

void TGeneratorChipFiles::WriteNameLine()
{
    WriteString(ReadNameLine());
}

std::size_t TGeneratorChipFiles::BeginList()
{
    // The length of a list is unknown until its end mark, so a zero count is written first and
    // CountEntry raises it in place. The place is kept as an offset because Output may move in
    // memory while it grows.
    std::size_t position = Output.size();
    WriteInteger(0);
    return position;
}

void TGeneratorChipFiles::CountEntry(std::size_t countPosition)
{
    // The count lives only in the output bytes: it is read back, raised and stored again, so FF 00
    // 00 00 becomes 00 01 00 00. The cast to unsigned char matters where char is signed; a byte of
    // 80 or more would otherwise be sign-extended and spoil the higher bytes.
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
        count |= static_cast<std::uint32_t>(static_cast<unsigned char>(Output[countPosition + i])) << (8 * i);
    ++count;
    for (int i = 0; i < 4; ++i)
        Output[countPosition + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
}

// ---- Sections ----

void TGeneratorChipFiles::ReadHexSection(const std::string& key, std::uint32_t* value)
{
    ReadKeyLine(key);
    std::uint32_t v = ReadHexLine();
    WriteInteger(v);
    if (value)
        *value = v;
}

// An error inside an entry is shown with the entry's lines; the list is
// then given up and the next key, which the rest of the list stands in
// place of, normally fails.
void TGeneratorChipFiles::ReadTemplateList(const std::string& key)
{
    ReadKeyLine(key);
    std::size_t count = BeginList();
    for (;;) {
        std::string name = NotRead;
        std::string code = NotRead;
        std::string option = NotRead;
        try {
            // Blank lines may separate entries, but the code and the option must follow the name
            // on the very next lines. The end mark is recognised only here, where an entry would
            // begin.
            name = ReadNonEmptyLine();
            if (name == EndLine)
                return;
            WriteString(name);
            code = ReadRawLine();
            // Exactly four digits guarantee that the value fits the 16-bit word: 940C is written
            // as 0C 94.
            if (code.size() != 4)
                Fail("Error in Length of code (" + code + ")");
            std::uint32_t opcode = 0;
            if (!ParseHex(code, opcode))
                Fail(ConversionError(code));
            WriteWord(static_cast<std::uint16_t>(opcode));
            option = ReadRawLine();
            if (option.empty() || option[0] != ':')
                Fail(Quoted(":") + " expected in begin of Option (" + option + ")");
            WriteInteger(OptionMask(option));
            // Counted last, when all three fields are out. An entry that fails midway leaves bytes
            // in the output that the count does not cover, which is why EntryFailed later stops
            // Convert from returning the result.
            CountEntry(count);
        } catch (const EZeroCharacter&) {
            // This handler must stand before the one for the base class, which would otherwise
            // catch the error, show the entry and let the conversion run on.
            throw;
        } catch (const EChipBaseError&) {
            EntryFailed = true;
            ShowErrorBox(UI, "S= " + name + "\r\nSCode= " + code + "\r\nSOption= " + option);
            return;
        }
    }
}

void TGeneratorChipFiles::ReadRegisterList()
{
    ReadKeyLine("IORegisters:");
    std::size_t count = BeginList();
    for (;;) {
        std::uint32_t number = ReadHexLine();
        // PortsSize must have been read by now. With a Ports Size of 40 hex, numbers 0 to 3F pass;
        // the message shows both values in decimal.
        if (number >= PortsSize)
            Fail("IORegisterIndex(" + std::to_string(number) + ") > IORegistersSize(" + std::to_string(PortsSize) +
                ")");
        WriteInteger(number);
        WriteNameLine();
        // The loader knows only these markers; any other would be read as
        // one of them.
        std::string marker = ReadRawLine();
        bool named = !marker.empty() && marker[0] == ':';
        if (!named && marker != "." && marker != "..")
            Fail(Quoted(":") + " or " + Quoted(".") + " Expected but Readed " + Quoted(marker));
        WriteString(marker);
        // The eight names follow in bit order, bit 0 first. A missing bit keeps its line as "-",
        // so that the bits after it keep their numbers.
        if (named)
            for (int bit = 0; bit < 8; ++bit) {
                std::string name = ReadNameLine();
                // The loader takes a name beginning with "-" for a missing bit.
                if (name[0] == '-' && name != "-")
                    Fail("Bad Bit Name: " + Spaced(name));
                WriteString(name);
            }
        CountEntry(count);
        // The line after an entry is used up whatever it holds: the end mark closes the list,
        // anything else merely separates two registers. The list therefore needs at least one
        // entry; an end mark straight after the key fails as a hex number.
        if (ReadRawLine() == EndLine)
            return;
    }
}

std::uint32_t TGeneratorChipFiles::ReadTextList(const std::string& key)
{
    ReadKeyLine(key);
    std::size_t countPosition = BeginList();
    std::uint32_t count = 0;
    for (;;) {
        // An empty line is an entry here and is kept as an empty string; dropping it would move
        // the captions after it to other indexes.
        std::string line = ReadRawLine();
        if (line == EndLine)
            return count;
        WriteString(line);
        CountEntry(countPosition);
        ++count;
    }
}

void TGeneratorChipFiles::ReadClockSources(char timer)
{
    std::uint32_t count = ReadTextList(std::string("Timer") + timer + " Clock Source:");
    // An odd count brings a box but does not stop the conversion; the list stays in the output as
    // read.
    if (count != 0 && count != 8 && count != 16)
        ShowErrorBox(UI, std::string("Error TimerClockSource Count of ") + timer);
}

void TGeneratorChipFiles::ReadInterruptList()
{
    ReadKeyLine("Interrupts:");
    std::size_t count = BeginList();
    for (;;) {
        WriteInteger(ReadHexLine()); // vector
        WriteNameLine();             // enable bit
        std::string kind = ReadRawLine();
        std::uint8_t flags = 0;
        // The sign sets ifWriteOneToClear and the word after it sets ifPin: "+PIN" gives 81, "+IO"
        // gives 80, "-IO" gives 0. An empty line fails here, so the substr below has a character
        // to skip.
        if (!kind.empty() && kind[0] == '+')
            flags = 0x80;
        else if (kind.empty() || kind[0] != '-')
            Fail(Quoted("+") + " or " + Quoted("-") + " Expected in Line " + std::to_string(LineCounter));
        std::string source = kind.substr(1);
        if (source == "PIN")
            flags |= 0x01;
        else if (source != "IO")
            Fail(Quoted("IO") + " or " + Quoted("PIN") + " Expected in Line " + std::to_string(LineCounter));
        WriteByte(flags);
        WriteNameLine(); // flag bit or pin
        WriteNameLine(); // interrupt name
        CountEntry(count);
        if (ReadRawLine() == EndLine)
            return;
    }
}

void TGeneratorChipFiles::ReadPinList()
{
    ReadKeyLine("Pins:");
    std::size_t count = BeginList();
    for (;;) {
        // A pin is always written as nine strings: two names, six inputs, one output. What the
        // text leaves out becomes an empty string, so the position alone tells which string is
        // which.
        WriteNameLine();
        std::string line = ReadRawLine();
        if (line.empty())
            Fail("Second name or " + Quoted(":") + " Expected in Line " + std::to_string(LineCounter));
        // Without a leading colon the line is the second name, and the next one has to be fetched
        // for the marker tests below. With a colon the line is itself the marker and must not be
        // skipped.
        if (line[0] != ':') {
            WriteString(line);
            line = ReadRawLine();
        } else {
            WriteString("");
        }
        int inputs = 0;
        if (line == ":in")
            while (inputs < 6) {
                line = ReadRawLine();
                // The line that ends the inputs stays in line, because the tests for ":out" and
                // the end mark still need it.
                if (line.empty() || line[0] == ':' || line == EndLine)
                    break;
                WriteString(line);
                ++inputs;
            }
        for (; inputs < 6; ++inputs)
            WriteString("");
        if (line == ":out") {
            WriteNameLine();
            line = ReadRawLine();
        } else {
            WriteString("");
        }
        CountEntry(count);
        if (line == EndLine)
            return;
    }
}

namespace {

std::string CharText(const std::string& line)
{
    return line.empty() ? std::string() : line.substr(0, 1);
}

// "C NAME": the code character, one blank, the name; empty when the line
// has not that form.
std::string BitName(const std::string& line)
{
    // "a LockBit1" gives "LockBit1". "a " and "aLockBit1" give an empty name, which is in neither
    // name list, so the callers refuse the line.
    return line.size() > 2 && line[1] == ' ' ? line.substr(2) : std::string();
}

} // namespace

void TGeneratorChipFiles::ReadLockBits()
{
    ReadKeyLine("Lock Bits:");
    std::size_t count = BeginList();
    // place is both the number of entries so far and the index of the one name allowed next. A
    // chip may stop after the first two bits, but its third must be BootLockBit01.
    for (std::size_t place = 0;; ++place) {
        std::string line = ReadRawLine();
        if (line == EndLine)
            return;
        if (line.empty() || !IsLockFuseCode(line[0]))
            Fail("Bad LockFuse Char in: " + Spaced(CharText(line)));
        std::string name = BitName(line);
        if (place >= LockBitNames.size() || name != LockBitNames[place])
            Fail("Bad Lock Bit: " + Spaced(line));
        WriteString(line.substr(0, 1));
        WriteString(name);
        LockChars.push_back(line[0]);
        CountEntry(count);
    }
}

void TGeneratorChipFiles::ReadFuseBits()
{
    ReadKeyLine("Fuse Bits:");
    std::size_t count = BeginList();
    std::vector<std::string> names;
    for (;;) {
        std::string line = ReadRawLine();
        if (line == EndLine)
            return;
        if (line.empty() || !IsLockFuseCode(line[0]))
            Fail("Bad LockFuse Char in: " + Spaced(CharText(line)));
        std::string name = BitName(line);
        bool known = false;
        for (const std::string& n : FuseBitNames)
            known = known || n == name;
        if (!known)
            Fail("Bad Fuse Bit: " + Spaced(line));
        for (const std::string& n : names)
            if (n == name)
                Fail("Duplicate Name Fuse Bit: " + Spaced(line));
        // A character marks the fuse's place in the instruction patterns, so two fuses sharing one
        // could not be told apart there.
        if (FuseChars.find(line[0]) != std::string::npos)
            Fail("Duplicate Char Fuse Bit: " + Spaced(line));
        WriteString(line.substr(0, 1));
        WriteString(name);
        names.push_back(name);
        FuseChars.push_back(line[0]);
        CountEntry(count);
    }
}

void TGeneratorChipFiles::ReadInstructionList(const std::string& key, char kind)
{
    ReadKeyLine(key);
    std::size_t count = BeginList();
    std::vector<std::string> lines;
    for (;;) {
        std::string line = ReadRawLine();
        if (line == EndLine)
            break;
        // Tested before the line is added: the fifth pattern passes, a sixth fails.
        if (lines.size() >= MaxInstructions)
            Fail("Too many Bits Commands in: " + Quoted(std::string(1, kind)));
        if (line.size() != InstructionLength)
            Fail("Bad length: " + Spaced(line));
        // The first nine characters are the instruction's first byte with its blank: 1010 1100 is
        // AC, and the two read commands are 50 and 58.
        std::string command = line.substr(0, 9);
        if (kind == 'W') {
            if (command != "1010 1100")
                Fail("Bad Write Bits Command in: " + line);
        } else if (command != "0101 0000" && command != "0101 1000") {
            Fail("Bad Read Bits Command in: " + line);
        }
        for (std::size_t i = 0; i < InstructionLength; ++i) {
            // Counted from 1, blanks fall on places 5, 15, 25 and 35 and bars on 10, 20 and 30.
            // The next loop skips both, as multiples of 5.
            std::size_t place = i + 1;
            if (place % 10 == 5) {
                if (line[i] != ' ')
                    Fail("Bad separator in: " + line);
            } else if (place % 10 == 0) {
                if (line[i] != '|')
                    Fail("Bad separator in: " + line);
            }
        }
        for (std::size_t i = 0; i < InstructionLength; ++i) {
            std::size_t place = i + 1;
            char c = line[i];
            // 0 and 1 are fixed bits and, like x, are not among the lock and fuse codes, so they
            // have to be allowed separately.
            if (place % 5 != 0 && !IsLockFuseCode(c) && c != 'x' && c != '0' && c != '1')
                Fail("Bad LockFuse Char in: " + Spaced(line));
        }
        WriteString(line);
        CountEntry(count);
        lines.push_back(line);
    }

    // Counts over the whole list, not per line, so a character used once in each of two patterns
    // counts as a duplicate.
    auto occurrences = [&lines](char c) {
        std::size_t n = 0;
        for (const std::string& line : lines)
            for (char x : line)
                n += x == c;
        return n;
    };
    std::string k(1, kind);
    // These checks need the characters gathered by ReadLockBits and ReadFuseBits, which must have
    // run before. A lock character may occur once at most; the write list must hold it unless it
    // is a or b, while the read list may lack it.
    for (char c : LockChars) {
        std::size_t n = occurrences(c);
        if (n > 1)
            Fail("Duplicate Lock Char: " + std::string(1, dq) + c + ": in: " + Quoted(k));
        if (n == 0 && kind == 'W' && c != 'a' && c != 'b')
            Fail("Lock Char: " + Quoted(std::string(1, c)) + " not founded in: " + Quoted(k));
    }
    // Stricter than for lock bits: a fuse character must occur exactly once in the write list and
    // once in the read list. S alone may be absent from the write list.
    for (char c : FuseChars) {
        std::size_t n = occurrences(c);
        if (n > 1)
            Fail("Duplicate Fuse Char: " + std::string(1, dq) + c + ": in: " + Quoted(k));
        if (n == 0 && !(kind == 'W' && c == 'S'))
            Fail("Fuse Char: " + Quoted(std::string(1, c)) + " not founded in: " + Quoted(k));
    }
}

std::vector<std::uint32_t> TGeneratorChipFiles::ReadHexValues(const std::string& key, std::size_t fewest,
                                                             std::size_t most)
{
    ReadKeyLine(key);
    const std::string line = ReadNonEmptyLine();
    std::vector<std::uint32_t> values;
    // For "A 1F" the loop takes "A" at 0, "1F" at 2, and ends with at = 5 above the size 4. The
    // bound includes the size so that a trailing blank yields one more, empty value, which
    // ParseHex refuses; two blanks in a row fail the same way.
    for (std::size_t at = 0; at <= line.size();) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        std::uint32_t v = 0;
        if (!ParseHex(line.substr(at, end - at), v))
            Fail(ConversionError(line.substr(at, end - at)) + " in Line " + std::to_string(LineCounter));
        values.push_back(v);
        at = end + 1;
    }
    if (values.size() < fewest || values.size() > most)
        Fail(Quoted(key) + " takes " + std::to_string(fewest) + (most > fewest ? " or " + std::to_string(most) : "") +
             " values, Line " + std::to_string(LineCounter) + " has " + std::to_string(values.size()));
    return values;
}

void TGeneratorChipFiles::ReadSerialProgramming()
{
    SerialProgramming.clear();
    // Text bases written before the section go straight on to the
    // programmer connection; their chips get the programmer's default.
    const std::size_t position = Position;
    const std::uint32_t lines = LineCounter;
    if (ReadNonEmptyLine() != "Serial Programming:") {
        // Both are put back together, so that ReadProgrammerConnection finds its key line again
        // and later messages still number lines correctly. SerialProgramming stays empty, which
        // makes WriteSerialProgramming write nothing.
        Position = position;
        LineCounter = lines;
        return;
    }
    auto times = [this](const std::vector<std::uint32_t>& v) {
        // Equal times pass, so a write of fixed length can be given.
        if (v[0] > v[1])
            Fail("Shortest time above the longest in Line " + std::to_string(LineCounter));
        SerialProgramming.push_back(v[0]);
        SerialProgramming.push_back(v[1]);
    };
    // A write of flash or EEPROM: its times and, when it can be polled, the
    // two values the location reads while it runs.
    for (const char* key : {"Flash Write:", "EEPROM Write:"}) {
        const std::vector<std::uint32_t> v = ReadHexValues(key, 2, 4);
        // ReadHexValues accepts any number from 2 to 4, but polling values come as a pair or not
        // at all.
        if (v.size() == 3)
            Fail(Quoted(key) + " takes 2 or 4 values, Line " + std::to_string(LineCounter) + " has 3");
        times(v);
        const bool polled = v.size() == 4;
        // Both forms give five integers. "10 20" becomes 10, 20, FF, FF and a polling flag of 0;
        // "10 20 0 FF" becomes 10, 20, 0, FF and 1.
        for (std::size_t i = 2; i < 4; ++i) {
            const std::uint32_t busy = polled ? v[i] : 0xFF;
            if (busy > 0xFF)
                Fail("Polling value above FF in Line " + std::to_string(LineCounter));
            SerialProgramming.push_back(busy);
        }
        SerialProgramming.push_back(polled ? 1 : 0);
    }
    SerialProgramming.push_back(ReadHexValues("Chip Erase:", 1, 1)[0]);
    times(ReadHexValues("Fuse Write:", 2, 2));
    times(ReadHexValues("Lock Write:", 2, 2));
    for (const char* key : {"Fuses After Power Cycle:", "Enable Echo:"}) {
        const std::uint32_t flag = ReadHexValues(key, 1, 1)[0];
        if (flag > 1)
            Fail(Quoted(key) + " is 0 or 1, Line " + std::to_string(LineCounter));
        SerialProgramming.push_back(flag);
    }
    ReadKeyLine(EndLine);
}

void TGeneratorChipFiles::WriteSerialProgramming()
{
    if (SerialProgramming.empty())
        return;
    // The count is 17, as in SerialProgrammingFields: two writes of 5, the chip erase, two pairs
    // of times and two flags, 10 + 1 + 4 + 2.
    WriteInteger(static_cast<std::uint32_t>(SerialProgramming.size()));
    for (std::uint32_t v : SerialProgramming)
        WriteInteger(v);
}

void TGeneratorChipFiles::ReadProgrammerConnection()
{
    ReadKeyLine("Programmer Connection:");
    for (int i = 0; i < 3; ++i)
        WriteNameLine();
    // Some line must be there, though: a text that stops after the third connection text fails
    // with "Read after end of File".
    ReadNonEmptyLine(); // closes the text base; its content does not matter
}

// ---- The conversion ----

std::string TGeneratorChipFiles::Convert(std::string_view text)
{
    // An earlier run may have thrown halfway, so its state is cleared before anything is read.
    // SerialProgramming is cleared by its own reader.
    Text = text;
    Position = 0;
    LineCounter = 0;
    Output.clear();
    // The output may grow to twice the length of the text, 2000 bytes for a text of 1000. The
    // comparison keeps the doubling from overflowing.
    OutputLimit = text.size() <= Output.max_size() / 2 ? text.size() * 2 : Output.max_size();
    PortsSize = 0;
    LockChars.clear();
    FuseChars.clear();
    EntryFailed = false;

    ReadHexSection("Program Size:");
    ReadHexSection("SRAM Size:");
    ReadHexSection("SRAM Org:");
    ReadHexSection("EEPROM Size:");
    ReadHexSection("Registers Size:");
    ReadHexSection("Registers Org:");
    ReadHexSection("Ports Size:", &PortsSize);
    ReadHexSection("Ports Org:");
    ReadHexSection("Programmer Mode:");
    ReadHexSection("Chip Code:");
    ReadHexSection("ExternalInterruptsType:");
    ReadHexSection("CTCPWM:");
    ReadTemplateList("Mnemonics:");
    ReadTemplateList("MnemonicsC:");
    ReadTemplateList("MnemonicsSkip:");
    ReadTemplateList("MnemonicsISkip:");
    ReadRegisterList();
    ReadTextList("ADC MUX:");
    ReadHexSection("ADPS_000:");
    ReadClockSources('0');
    ReadClockSources('1');
    ReadClockSources('2');
    ReadTextList("SleepModes:");
    ReadInterruptList();
    ReadPinList();
    // Lock and fuse bits must come before the two instruction lists, which are checked against
    // their characters.
    ReadLockBits();
    ReadFuseBits();
    ReadInstructionList("Write Bits:", 'W');
    ReadInstructionList("Read Bits:", 'R');
    ReadSerialProgramming();
    ReadProgrammerConnection();
    // After the connection, where a loader of older descriptions stops.
    WriteSerialProgramming();

    // A template list given up after its entry's box must not end in a
    // chip description whose counts disagree with its contents, even when
    // the next key happened to follow.
    if (EntryFailed)
        throw EAbort();

    // Text is only a view of the caller's buffer and must not outlive this call. The swap hands
    // the result over without copying and leaves Output empty.
    Text = {};
    std::string result;
    result.swap(Output);
    return result;
}

bool TGeneratorChipFiles::Generate(const std::string& fileName)
{
    // No file name means nothing to do: false, without a box.
    if (fileName.empty())
        return false;
    try {
        std::string target = ChangeFileExt(fileName, ".Chp");
        if (target == fileName)
            Fail("The chip description would replace its text base: " + FileNameText(fileName));
        std::vector<std::uint8_t> bytes = ReadFileBytes(fileName);
        // Convert works on a view of bytes, so the vector must stay alive and unchanged until it
        // returns.
        std::string chip =
            Convert(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Reached only when the whole conversion succeeded, so a faulty text base leaves an
        // existing description as it was.
        WriteFileAtomic(target, chip);
    } catch (const EAbort&) {
        // Convert aborts after a failed template entry, whose box the user has already seen; a
        // second one would add nothing.
        return false;
    } catch (const Exception& e) {
        ShowErrorBox(UI, e.Message);
        return false;
    }
    UI.MessageDlg("Ok", TMsgDlgType::mtInformation, mbOK);
    return true;
}
