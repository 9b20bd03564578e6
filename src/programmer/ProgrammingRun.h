#pragma once
// One programming run, headless: the chip on the link is checked, erased,
// written with the program and EEPROM images (each byte or page read back)
// and given its fuse and lock bits. The window shows its progress through
// the link's host and answers its boxes through the user services.
//
// After the last write of the memories every word and byte written is read
// back once more: a byte read back as it was written can still have been
// changed by a later write that line noise sent to its address. Only that
// read makes the run "verified"; the first difference fails it.
//
// Every run ends with a visible outcome: the status text says the chip was
// programmed and verified, or the run was cancelled, or it failed (its
// error box already shown). A run that succeeded shows its outcome whole in
// a box too: the counts, and a line each for what was done to the fuse and
// the lock bits (those the chip has). Retries are bounded: a run that can never
// succeed ends with a message.

#include "programmer/ProgrammerBits.h"
#include "programmer/ProgrammerLink.h"
#include "programmer/ProgrammingDelays.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

struct TProgrammingImages {
    std::span<const std::uint16_t> Program;
    std::int32_t LastWord = -1; // highest word written, -1 for none
    std::span<const std::uint8_t> EEPROM;
    std::int32_t LastEEPROM = -1;
};

struct TProgrammingChoices {
    bool CheckDevice = true;
    bool ChipErase = true;
    bool WriteProgram = true;
    bool WriteEEPROM = true;
    bool WriteFuseBits = false;
    bool WriteLockBits = false;
};

// The selected chip, as its description gives it.
struct TProgrammingTarget {
    std::string Name;
    std::int32_t ProgrammerMode = 0; // 0 bytes, 1 pages of 128 words, 2 of 64
    std::uint32_t ChipCode = 0;      // signature byte 1 + 256 * signature byte 2
    TProgrammingDelays Delays = LongestProgrammingDelays();
    bool EnableEcho = true;
};
TProgrammingTarget ProgrammingTargetOf(const std::string& name, const TChipDescription& description);

enum class TRunOutcome { Succeeded, Cancelled, Failed };

class TProgrammingRun {
public:
    static constexpr int PortErrorLimit = 50;

    TProgrammingRun(TProgrammerLink& link, TProgrammerBits& bits, IParallelPort& port) : Link(link), Bits(bits), Port(port) {}

    TRunOutcome Run(const TProgrammingImages& images, const TProgrammingChoices& choices, const TProgrammingTarget& target);

    // Filled by Run.
    std::string Outcome;      // the outcome, a line for each part ("\r\n" between)
    int ProgressSteps = 0;
    std::int32_t WordsWritten = 0;
    std::int32_t EEPROMWritten = 0;

    // The outcome as the status bar shows it: its parts on one line.
    static std::string StatusLine(const std::string& outcome);

    static std::int32_t PageSize(std::int32_t programmerMode);
    // The signature read from no chip, or from one out of step: all three
    // bytes alike, or, with a first byte other than the maker's 0x1E, one
    // of them 0x00 or 0xFF (the line held or left at one level).
    static bool NoAnswer(const std::array<std::uint8_t, 3>& signature);

private:
    std::string OutcomeText(const TProgrammerBits::TOutcome& bits) const;
    void ProgressStep();
    void Progress(const std::string& caption, std::int64_t done, std::int64_t last);
    void EnterAndEnable();
    void CheckDevice(const TProgrammingTarget& target);
    void WriteProgram(const TProgrammingImages& images, bool write, std::int32_t mode);
    void WriteWords(const TProgrammingImages& images);
    void WritePages(const TProgrammingImages& images, std::int32_t pageSize);
    void VerifyPage(const TProgrammingImages& images, std::int32_t pageSize);
    void WriteEEPROM(const TProgrammingImages& images);
    void VerifyWritten(const TProgrammingImages& images, bool program, bool eeprom);
    const std::string& Text(int id) const;

    // The word or page the program memory phase has reached; a port error
    // steps the word back by one, so that its retry writes the word before
    // it again too.
    std::int32_t Address = 0;
    std::int32_t PageAddress = 0;
    TProgrammerLink& Link;
    TProgrammerBits& Bits;
    IParallelPort& Port;
};

// The programmer's options in the settings.
struct TProgrammerOptions {
    static constexpr const char* Key = "Software\\Varkoda\\Programmer Options\\";
    bool InvertedSignals = false;
    bool LowerSpeed = false;
};
class ISettings;
// Each value only when present.
void ReadProgrammerOptions(const ISettings& settings, TProgrammerOptions& options);
void WriteProgrammerOptions(ISettings& settings, const TProgrammerOptions& options);
