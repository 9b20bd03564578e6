#pragma once
// The chip-file generator: turns a hand-written chip text base into the
// binary chip description that the chip loader reads. The text is checked
// as it is converted; the first error stops the conversion with a text
// that names the place, and then nothing is written.

#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An error in a chip text base (or in reading it); the text names the place.
class EChipBaseError : public Exception {
public:
    using Exception::Exception;
};

class TGeneratorChipFiles {
public:
    explicit TGeneratorChipFiles(IUserServices& ui);

    // Converts the text base in the named file and writes the chip
    // description beside it, with the extension ".Chp", replacing an older
    // one; then shows "Ok". Any failure is shown in an error box and leaves
    // the file system as it was. An empty name (the open dialog was
    // cancelled) does nothing. True when the chip description was written.
    bool Generate(const std::string& fileName);

    // Converts a text base held in memory into the chip description's
    // bytes. The template-entry and clock-source boxes appear on the way;
    // the first error is raised as EChipBaseError. A conversion in which a
    // template entry failed never yields bytes: when nothing else stops it,
    // it ends in EAbort, as its error box has been shown already.
    std::string Convert(std::string_view text);

private:
    IUserServices& UI;

    // The text base and the reading position in it.
    std::string_view Text;
    std::size_t Position = 0;
    std::uint32_t LineCounter = 0; // lines read so far

    // The chip description being built, and its bound: twice the size of
    // the text base.
    std::string Output;
    std::size_t OutputLimit = 0;

    std::uint32_t PortsSize = 0;
    std::string LockChars; // code characters of the lock bits, in list order
    std::string FuseChars; // the same for the fuse bits
    bool EntryFailed = false;

    [[noreturn]] void Fail(const std::string& text) const;

    // Line readers.
    std::string ReadRawLine();
    std::string ReadNonEmptyLine();
    void ReadKeyLine(const std::string& key);
    std::uint32_t ReadHexLine();
    std::string ReadNameLine();

    // Output writers; each refuses to pass the output's bound.
    void Reserve(std::size_t count);
    void WriteInteger(std::uint32_t value);
    void WriteWord(std::uint16_t value);
    void WriteByte(std::uint8_t value);
    void WriteString(const std::string& text);
    void WriteNameLine();
    std::size_t BeginList();
    void CountEntry(std::size_t countPosition);

    // Sections.
    void ReadHexSection(const std::string& key, std::uint32_t* value = nullptr);
    void ReadTemplateList(const std::string& key);
    void ReadRegisterList();
    std::uint32_t ReadTextList(const std::string& key);
    void ReadClockSources(char timer);
    void ReadInterruptList();
    void ReadPinList();
    void ReadLockBits();
    void ReadFuseBits();
    void ReadInstructionList(const std::string& key, char kind);
    void ReadProgrammerConnection();
    // The optional "Serial Programming:" section; its integers go out after
    // the programmer connection.
    std::vector<std::uint32_t> ReadHexValues(const std::string& key, std::size_t fewest, std::size_t most);
    void ReadSerialProgramming();
    void WriteSerialProgramming();
    std::vector<std::uint32_t> SerialProgramming;
};
