/*
 * Builds the contents of the output files in memory and hands them to one helper that does the
 * disk write. SaveProgram and SaveEEPROM cut the image to its used length and choose a writer by
 * output type; the writer gets the finished string from a text builder, or takes raw bytes as they
 * are, and adds its extension. Program words bound for binary or Intel HEX are first split by
 * WordBytes, so HexText only needs to know bytes, while the address and value text keeps one line
 * per word. Nothing is remembered between calls.
 */
#include "compiler/_FormatFiles.h"

#include "platform/Files.h"

#include <algorithm>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Digits go out from the highest one down and are padded with zeros: 0x2A in 6 digits gives
// 00002A. Bits above the requested digits are dropped, so a 6-digit address holds up to 0xFFFFFF.
void AppendHex(std::string& out, std::uint32_t value, int digits)
{
    for (int d = digits - 1; d >= 0; --d)
        out += HexDigits[(value >> (4 * d)) & 0xF];
}

// The digits of a byte.
char* PutByte(char* p, std::uint32_t value)
{
    p[0] = HexDigits[(value >> 4) & 0xF];
    p[1] = HexDigits[value & 0xF];
    return p + 2;
}

// One record: count, 16-bit address, type, data, checksum. A line is made
// in a buffer of its own and appended whole.
void AppendRecord(std::string& out, std::uint32_t address, std::uint8_t type, const std::uint8_t* data, std::size_t n)
{
    // The sum starts with every header byte and takes in the data as it is written. The count
    // field is one byte, so n must not exceed 255.
    std::uint32_t sum = static_cast<std::uint32_t>(n) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
    char line[16];
    char* p = line;
    *p++ = ':';
    p = PutByte(p, static_cast<std::uint32_t>(n));
    p = PutByte(p, (address >> 8) & 0xFF);
    p = PutByte(p, address & 0xFF);
    p = PutByte(p, type);
    out.append(line, static_cast<std::size_t>(p - line));
    for (std::size_t i = 0; i < n;) {
        char bytes[32];
        char* q = bytes;
        // The buffer holds the digits of 16 bytes, which is a full record from HexText. A longer
        // record would go out in several pieces, with i carrying on across them.
        for (; i < n && q < bytes + sizeof bytes; ++i) {
            q = PutByte(q, data[i]);
            sum += data[i];
        }
        out.append(bytes, static_cast<std::size_t>(q - bytes));
    }
    // The checksum is the two's complement of the sum, so that all bytes of a record add up to 0
    // modulo 256: a sum of 0x14 gives EC. The outer mask turns 0x100 into 00 when the low byte of
    // the sum is already 0. The header is in the string by now, so its buffer is used again.
    p = PutByte(line, (0x100 - (sum & 0xFF)) & 0xFF);
    *p++ = '\r';
    *p++ = '\n';
    out.append(line, static_cast<std::size_t>(p - line));
}

void AppendBase(std::string& out, std::uint8_t type, std::uint32_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    AppendRecord(out, 0, type, bytes, 2);
}

void Write(const std::string& baseName, const char* extension, const std::string& text)
{
    WriteFileAtomic(baseName + extension, text);
}

} // namespace

std::int32_t TSettingsOutputType::OutputType() const
{
    return ReadOutputFileType(Settings);
}

std::string FormatFiles::Extension(std::int32_t outputType)
{
    // The writers below spell these extensions themselves, so a change here has to be made there
    // too.
    switch (outputType) {
    case otBinary:
        return ".bin";
    case otIntelHex:
        return ".hex";
    case otGeneral:
        return ".rom";
    default:
        return {};
    }
}

std::string FormatFiles::HexText(const std::uint8_t* data, std::size_t count)
{
    std::string out;
    // A full record takes 45 characters: 9 of header, 32 of data, 2 of checksum and the line end.
    // The 64 leaves room for a short last record and the end record.
    out.reserve(count / 16 * 45 + 64);
    std::uint32_t segment = 0; // extended segment base, up to 1 MB
    std::uint32_t linear = 0;  // extended linear base beyond
    for (std::size_t at = 0; at < count; at += 16) {
        const auto address = static_cast<std::uint32_t>(at);
        // Addresses advance by 16 and the bases are multiples of 64 KB, so the first address past
        // the window is its exact boundary and no data record straddles two windows.
        if (address > segment + linear + 0xFFFF) {
            if (linear == 0 && address <= 0xFFFFF) {
                // The segment record carries the base divided by 16: at address 0x10000 it holds
                // 1000, and the data records count from 0000 again.
                segment = address & 0xF0000;
                AppendBase(out, 2, segment >> 4);
            } else {
                // A reader may add both bases: the segment goes back to 0.
                if (segment != 0) {
                    AppendBase(out, 2, 0);
                    segment = 0;
                }
                linear = address & 0xFFFF0000u;
                AppendBase(out, 4, linear >> 16);
            }
        }
        // The record address is the offset from the current base, which the check above keeps
        // within 16 bits. The last record may be short: 20 bytes give records of 16 and 4.
        AppendRecord(out, address - segment - linear, 0, data + at, std::min<std::size_t>(16, count - at));
    }
    // The end record is written for an empty image too, and is then the whole file.
    out += ":00000001FF\r\n";
    return out;
}

std::string FormatFiles::RomBytesText(const std::uint8_t* data, std::size_t count)
{
    std::string out;
    out.reserve(count * 11);
    for (std::size_t i = 0; i < count; ++i) {
        AppendHex(out, static_cast<std::uint32_t>(i), 6);
        out += ':';
        AppendHex(out, data[i], 2);
        out += "\r\n";
    }
    return out;
}

std::string FormatFiles::RomWordsText(const std::uint16_t* data, std::size_t count)
{
    std::string out;
    out.reserve(count * 13);
    for (std::size_t i = 0; i < count; ++i) {
        AppendHex(out, static_cast<std::uint32_t>(i), 6);
        out += ':';
        AppendHex(out, data[i], 4);
        out += "\r\n";
    }
    return out;
}

std::string FormatFiles::WordBytes(const std::uint16_t* data, std::size_t count)
{
    std::string out(2 * count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        // 0x940C becomes 0C, then 94.
        out[2 * i] = static_cast<char>(data[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(data[i] >> 8);
    }
    return out;
}

void FormatFiles::WriteBin(const std::uint8_t* data, std::size_t count, const std::string& baseName)
{
    // The explicit count keeps zero bytes in the image from ending the string early.
    Write(baseName, ".bin", std::string(reinterpret_cast<const char*>(data), count));
}

void FormatFiles::WriteHexBytes(const std::uint8_t* data, std::size_t count, const std::string& baseName)
{
    Write(baseName, ".hex", HexText(data, count));
}

void FormatFiles::WriteHexWords(const std::uint16_t* data, std::size_t count, const std::string& baseName)
{
    const std::string bytes = WordBytes(data, count);
    Write(baseName, ".hex", HexText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void FormatFiles::WriteRomBytes(const std::uint8_t* data, std::size_t count, const std::string& baseName)
{
    Write(baseName, ".rom", RomBytesText(data, count));
}

void FormatFiles::WriteRomWords(const std::uint16_t* data, std::size_t count, const std::string& baseName)
{
    Write(baseName, ".rom", RomWordsText(data, count));
}

std::string FormatFiles::ProgramBaseName(const std::string& projectFile)
{
    return ChangeFileExt(projectFile, "");
}

std::string FormatFiles::EEPROMBaseName(const std::string& projectFile)
{
    const std::string base = ProgramBaseName(projectFile);
    // Either kind of slash ends the directory part, so the prefix lands on the file name: dir/main
    // becomes dir/EE_main. The prefix keeps the EEPROM image from replacing the program image,
    // which has the same extension.
    const std::size_t slash = base.find_last_of("/\\");
    if (slash == std::string::npos)
        return "EE_" + base;
    return base.substr(0, slash + 1) + "EE_" + base.substr(slash + 1);
}

void FormatFiles::SaveProgram(const TPgm& pgm, const std::string& baseName, std::int32_t outputType)
{
    // Highest is an index, so the length is one more; a Highest of -1 gives 0 and still writes a
    // file. The sum is made in 64 bits so that it can't overflow, and the upper limit keeps the
    // writers inside the array.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t{pgm.Highest} + 1, 0,
        static_cast<std::int64_t>(pgm.Words.size())));
    const std::uint16_t* words = pgm.Words.data();
    switch (outputType) {
    case otBinary: {
        const std::string bytes = WordBytes(words, n);
        WriteBin(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), baseName);
        break;
    }
    case otIntelHex:
        WriteHexWords(words, n, baseName);
        break;
    case otGeneral:
        WriteRomWords(words, n, baseName);
        break;
    default:
        break;
    }
}

void FormatFiles::SaveEEPROM(const TEEPROM& eeprom, const std::string& baseName, std::int32_t outputType)
{
    // The same length rule as for the program, but counted in bytes, so no byte order is involved.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t{eeprom.Highest} + 1, 0,
        static_cast<std::int64_t>(eeprom.Data.size())));
    const std::uint8_t* bytes = eeprom.Data.data();
    switch (outputType) {
    case otBinary:
        WriteBin(bytes, n, baseName);
        break;
    case otIntelHex:
        WriteHexBytes(bytes, n, baseName);
        break;
    case otGeneral:
        WriteRomBytes(bytes, n, baseName);
        break;
    default:
        break;
    }
}
