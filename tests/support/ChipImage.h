#pragma once
// Chip description images for tests, written field by field after the file
// format (32-bit little-endian integers, strings ending with one zero byte,
// lists that start with a 32-bit count, nothing padded), so that tests can
// make small chips and damage them at a known place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TSpecTemplate {
    std::string Pattern;
    std::uint16_t Opcode = 0;
    std::uint32_t Options = 0;
};

struct TSpecRegister {
    std::uint32_t Number = 0;
    std::string Name;
    std::string Marker = ".";
    std::vector<std::string> Bits; // written only for a marker beginning with ":"
};

struct TSpecInterrupt {
    std::uint32_t Vector = 0;
    std::string EnableBit;
    std::uint8_t Flags = 0; // 0x80 "+", 0x01 a pin interrupt
    std::string FlagBitOrPin;
    std::string Name;
};

struct TSpecPin {
    std::string Name;
    std::string SecondName;
    std::array<std::string, 6> InputNames;
    std::string OutputName;
};

struct TSpecBit {
    std::string Code;
    std::string Name;
};

struct TChipSpec {
    std::uint32_t ProgramSize = 0;
    std::uint32_t SRAMSize = 0;
    std::uint32_t SRAMOrg = 0;
    std::uint32_t EEPROMSize = 0;
    std::uint32_t RegistersSize = 0;
    std::uint32_t RegistersOrg = 0;
    std::uint32_t PortsSize = 0;
    std::uint32_t PortsOrg = 0;
    std::uint32_t ProgrammerMode = 0;
    std::uint32_t ChipCode = 0;
    std::uint32_t ExternalInterruptsType = 0;
    std::uint32_t CTCPWM = 0;
    std::array<std::vector<TSpecTemplate>, 4> Templates;
    std::vector<TSpecRegister> Registers;
    std::vector<std::string> ADCMux;
    std::uint32_t ADPS000 = 0;
    std::array<std::vector<std::string>, 3> TimerClockSources;
    std::vector<std::string> SleepModes;
    std::vector<TSpecInterrupt> Interrupts;
    std::vector<TSpecPin> Pins;
    std::vector<TSpecBit> LockBits;
    std::vector<TSpecBit> FuseBits;
    std::vector<std::string> WriteBits;
    std::vector<std::string> ReadBits;
    std::array<std::string, 3> ProgrammerConnection;
};

// A small chip with something in every field: 1 KB words of program, a
// data space of 0xE0 bytes (32 registers at 0, 64 I/O registers at 0x20),
// 64 bytes of EEPROM, templates in all four lists, registers of every
// marker, flag and pin interrupts, pins, lock and fuse bits and patterns.
TChipSpec SmallChipSpec();

class TChipImage {
public:
    void Int(std::uint32_t v);
    void Word(std::uint16_t v);
    void Byte(std::uint8_t v);
    void Str(std::string_view s);
    void StrList(const std::vector<std::string>& list);
    // Remembers where the field about to be written starts.
    void Mark(const std::string& field) { Offsets[field] = Bytes.size(); }

    std::vector<std::uint8_t> Bytes;
    // Field name ("Program Size", "Pins", ...) -> offset of its first byte.
    std::map<std::string, std::size_t> Offsets;
};

TChipImage WriteChipImage(const TChipSpec& layout);

// The chip description NAME.Chp that the build made of data/chips/NAME.txt;
// EInOutError when it is missing.
std::vector<std::uint8_t> BuiltChipDescription(const std::string& name);

// Writes a chip description file (NAME.Chp) of the bytes.
void WriteChipFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
