#pragma once
// The GNU AVR tools as independent references for tests: the assembler
// (avr-as with avr-objcopy) and the C compiler (avr-gcc). Tests that need
// them skip when the packages are missing.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// A program run with its exit code and what it wrote to its error stream.
struct TRun {
    int ExitCode = -1;
    std::string Errors;
};

// Runs argv[0] with the arguments (no shell), its error stream written to
// errFile.
TRun RunProgram(const std::vector<std::string>& argv, const std::string& errFile);

// One assembly of a source for one -mmcu.
struct TAssembly {
    bool Ok = false;
    std::string Errors;
    std::vector<std::uint16_t> Words; // the .text image from address 0
    std::set<int> ErrorLines;         // source lines avr-as refused
};

// With link, the object is linked at address 0 first (avr-ld), so that
// relative jumps and branches to labels are resolved; unlinked, avr-as
// leaves them as relocations and their words hold offset 0.
TAssembly AssembleAvr(const std::string& source, const std::string& mcu, bool link = false);

// avr-objdump's reading of a raw image file (program words, low byte
// first) for an architecture such as "avr:2" or "avr:5": byte address ->
// mnemonic and operands in lower case, blanks made single, the comment
// dropped. Empty when objdump fails (the reason in *errors when given).
std::map<std::uint32_t, std::string> ObjdumpImage(const std::string& file, const std::string& arch,
    std::string* errors = nullptr);
// The same for words.
std::map<std::uint32_t, std::string> ObjdumpWords(const std::vector<std::uint16_t>& words, const std::string& arch);

// avr-as and avr-objcopy are installed.
bool AvrAssemblerFound();

// One build of a C (or assembly, by the extension) source with avr-gcc into
// an Intel HEX image.
struct TAvrBuild {
    bool Ok = false;
    std::string Errors;
    std::string Hex;                  // the Intel HEX text of the flash image
    std::vector<std::uint8_t> Flash;  // the same image as bytes from address 0
    std::vector<std::uint8_t> Eeprom; // the .eeprom section from address 0
};

// Compiles source (named name, e.g. "t.c" or "t.S") for mcu with the
// flags, links it and converts .text and .data to HEX.
TAvrBuild BuildAvr(const std::string& name, const std::string& source, const std::string& mcu,
                   const std::vector<std::string>& flags = {"-Os"});

// Little-endian bytes (a flash image) as program words.
std::vector<std::uint16_t> FlashWords(const std::vector<std::uint8_t>& bytes);

// avr-gcc with avr-libc is installed.
bool AvrCompilerFound();
