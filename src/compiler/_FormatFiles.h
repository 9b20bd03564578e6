#pragma once
// The output image writers: the program image and the EEPROM image of the
// machine model as raw binary, Intel HEX or text lines of address and
// value, in a byte variant and a word variant each. Program words go out
// low byte first.
//
// Intel HEX records hold 16 data bytes from the image's start with no
// gaps; an image that reaches past 64 KB gets extended address records,
// as avr-objcopy writes them (extended segment records up to 1 MB,
// extended linear records beyond). Text files end their lines with CR LF
// and write hexadecimal digits in upper case.
//
// Every writer adds its extension to the base name and replaces the file
// atomically: a file that cannot be written raises EInOutError and leaves
// the old file whole.

#include "chip/_WComponents.h"
#include "platform/OutputFileType.h"
#include "platform/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The type of output file of the environment options.
enum TOutputType : std::int32_t { otBinary = 0, otIntelHex = 1, otGeneral = 2 };

// Where the writers learn the type of output file; asked each time the
// images are written.
class IOutputType {
public:
    virtual ~IOutputType() = default;
    virtual std::int32_t OutputType() const = 0;
};

// The type kept in the settings, as the environment options store it
// (platform/OutputFileType.h): missing, not an integer, or an integer other
// than 0, 1 and 2 reads as binary.
class TSettingsOutputType : public IOutputType {
public:
    static constexpr const char* Key = GeneralSettingsKey;
    static constexpr const char* ValueName = OutputFileTypeValue;

    explicit TSettingsOutputType(const ISettings& settings) : Settings(settings) {}
    std::int32_t OutputType() const override;

private:
    const ISettings& Settings;
};

// A fixed type, for tools and tests.
class TFixedOutputType : public IOutputType {
public:
    explicit TFixedOutputType(std::int32_t type = otBinary) : Type(type) {}
    std::int32_t OutputType() const override { return Type; }
    std::int32_t Type;
};

class FormatFiles {
public:
    // ".bin", ".hex", ".rom"; empty for any other type.
    static std::string Extension(std::int32_t outputType);

    static void WriteBin(const std::uint8_t* data, std::size_t count, const std::string& baseName);
    static void WriteHexBytes(const std::uint8_t* data, std::size_t count, const std::string& baseName);
    static void WriteHexWords(const std::uint16_t* data, std::size_t count, const std::string& baseName);
    static void WriteRomBytes(const std::uint8_t* data, std::size_t count, const std::string& baseName);
    static void WriteRomWords(const std::uint16_t* data, std::size_t count, const std::string& baseName);

    // The file contents the writers produce.
    static std::string HexText(const std::uint8_t* data, std::size_t count);
    static std::string RomBytesText(const std::uint8_t* data, std::size_t count);
    static std::string RomWordsText(const std::uint16_t* data, std::size_t count);
    // Words as bytes, low byte first.
    static std::string WordBytes(const std::uint16_t* data, std::size_t count);

    // The base names of a project page's images: the page's name without
    // its extension, and the same with "EE_" before the file name.
    static std::string ProgramBaseName(const std::string& projectFile);
    static std::string EEPROMBaseName(const std::string& projectFile);

    // The images in the output type (any other type writes nothing): the
    // program's words up to the highest one placed, the EEPROM's bytes up
    // to the highest one declared. EInOutError when a file can not be
    // written.
    static void SaveProgram(const TPgm& pgm, const std::string& baseName, std::int32_t outputType);
    static void SaveEEPROM(const TEEPROM& eeprom, const std::string& baseName, std::int32_t outputType);
};
