/*
 * Turns the text of a HEX file into a flat byte image and saves it. ReadHex takes one line at a
 * time, decodes it into bytes, checks length and checksum, and only then acts on the record type.
 * Data lands at base plus the record's address, and base stays in force until the next extended
 * address record, so the order of lines matters. A damaged line throws before anything is written,
 * and ConvertHexToBinary turns the exception into an error box and a false result.
 */
#include "model/_Tools.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>

namespace {

// Two hexadecimal digits at p; false when either is not one.
bool HexByte(const char* p, std::uint8_t& value)
{
    unsigned v = 0;
    const auto [end, error] = std::from_chars(p, p + 2, v, 16);
    value = static_cast<std::uint8_t>(v);
    // Parsing stops at the first character that is not a digit, so for "4G" end is p + 1 and the
    // pair is refused.
    return error == std::errc() && end == p + 2 && p[0] != '-' && p[0] != '+';
}

std::string HexText(std::uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The body runs at least once, so 0 gives a digit too; short values are then padded, 0x1F
    // becoming "001F".
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    while (text.size() < 4)
        text.insert(text.begin(), '0');
    return text;
}

[[noreturn]] void Damaged(std::size_t line, const std::string& what)
{
    throw EDamagedFile("Error in HEX file, line " + std::to_string(line) + ": " + what);
}

} // namespace

std::vector<std::uint8_t> TTools::ReadHex(std::string_view text)
{
    std::vector<std::uint8_t> image;
    std::vector<bool> written;
    std::uint64_t end = 0;  // end of the highest record
    std::uint64_t base = 0; // from the last extended address record
    std::vector<std::uint8_t> record;

    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        // Line ends of any system, and blanks after the record.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] != ':')
            throw EDamagedFile(ColonExpectedText);

        // Count, address, type and checksum are five bytes at least.
        const std::string_view digits = line.substr(1);
        record.clear();
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            std::uint8_t b = 0;
            // A last digit alone is checked with a copy of it and a 0.
            const char pair[2] = {digits[i], i + 1 < digits.size() ? digits[i + 1] : '0'};
            if (!HexByte(pair, b))
                Damaged(lineNumber, "not a hexadecimal digit");
            // A lone last digit is not stored. The record is still refused below, because an odd
            // number of digits can never equal 2 * wanted.
            if (i + 1 < digits.size())
                record.push_back(b);
        }
        // Five fixed bytes plus the data count in the first byte. The line :0100000041BE has count
        // 1, so 6 bytes or 12 digits are wanted.
        const std::size_t wanted = record.empty() ? 5 : 5u + record[0];
        if (digits.size() < 2 * wanted)
            Damaged(lineNumber, "the record is shorter than its byte count");
        if (digits.size() > 2 * wanted)
            Damaged(lineNumber, "the record is longer than its byte count");
        // The checksum byte is included, so a good record adds up to 0 modulo 256: 01 + 00 + 00 +
        // 00 + 41 + BE = 0x100.
        std::uint8_t sum = 0;
        for (std::uint8_t b : record)
            sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0)
            Damaged(lineNumber, "checksum error");

        const std::uint32_t count = record[0];
        const std::uint32_t address = record[1] * 256u + record[2];
        const std::uint8_t type = record[3];
        // Points into record, so it holds only until the next line clears it. The length check
        // guarantees the header bytes and count data bytes.
        const std::uint8_t* data = record.data() + 4;
        switch (type) {
        case 0x00: {
            const std::uint64_t first = base + address;
            // Checked before the resize, so a wild address cannot demand a huge image. The sum is
            // 64-bit and cannot wrap, even with the highest base.
            if (first + count > MaxImageSize)
                Damaged(lineNumber, "address " + HexText(first) + " is out of range");
            if (first + count > image.size()) {
                image.resize(static_cast<std::size_t>(first + count), 0);
                // Kept the same length as image, since both are indexed by the same address below.
                written.resize(image.size(), false);
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto a = static_cast<std::size_t>(first + i);
                if (written[a])
                    Damaged(lineNumber, "the record overlaps an earlier one at address " + HexText(a));
                written[a] = true;
                image[a] = data[i];
            }
            // A record without data may have grown the image above, but it does not move end, so
            // the final resize cuts that growth off again.
            if (count != 0)
                end = std::max<std::uint64_t>(end, first + count);
            break;
        }
        case 0x01:
            if (count != 0)
                Damaged(lineNumber, "bad end record");
            // Lines after the end record are not looked at.
            image.resize(static_cast<std::size_t>(end));
            return image;
        case 0x02:
        case 0x04:
            if (count != 2)
                Damaged(lineNumber, "bad extended address record");
            // Type 02 counts in units of 16 bytes, type 04 in units of 64 KB: data 10 00 under 02
            // and data 00 01 under 04 both give base 0x10000.
            base = (data[0] * 256u + data[1]) * (type == 0x02 ? 16ull : 65536ull);
            break;
        case 0x03:
        case 0x05:
            // Start addresses: nothing for the image.
            if (count != 4)
                Damaged(lineNumber, "bad start address record");
            break;
        default:
            Damaged(lineNumber, "unknown record type " + std::to_string(type));
        }
    }
    image.resize(static_cast<std::size_t>(end));
    return image;
}

bool TTools::ConvertHexToBinary(const std::string& fileName)
{
    try {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(fileName);
        // The whole text is converted before the output is opened, so a damaged file leaves an
        // existing .bin as it was.
        const std::vector<std::uint8_t> image =
            ReadHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        WriteFileAtomic(ChangeFileExt(fileName, ".bin"),
            std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
        return true;
    } catch (const Exception& e) {
        ShowErrorBox(UI, e.Message);
        return false;
    }
}
