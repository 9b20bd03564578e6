#pragma once
// simavr as an independent reference for tests: runs a flash image on one
// of simavr's chips and reads its state back. Linked into the tests only,
// and only when libsimavr-dev is installed; without it Available() is
// false and every test that needs it skips.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TSimavrState {
    std::uint64_t Cycles = 0;       // clock cycles since reset
    std::uint32_t Pc = 0;           // word address of the next instruction
    std::uint16_t Sp = 0;
    std::uint8_t Sreg = 0;
    std::uint8_t Regs[32] = {};
    std::vector<std::uint8_t> Data; // the data space from address 0 (registers, I/O, SRAM)
};

class TSimavr {
public:
    // True when the tests were built with libsimavr.
    static bool Available();

    // A chip of simavr's by its name ("atmega16"); Ok() is false when
    // simavr does not know it (or is not available).
    explicit TSimavr(const std::string& mcu = "atmega16", std::uint32_t frequency = 4000000);
    ~TSimavr();
    TSimavr(const TSimavr&) = delete;
    TSimavr& operator=(const TSimavr&) = delete;

    bool Ok() const;

    // Loads bytes into flash at a byte address (program words are little-endian).
    void LoadFlash(const std::vector<std::uint8_t>& bytes, std::uint32_t byteAddress = 0);
    void LoadWords(const std::vector<std::uint16_t>& words, std::uint32_t wordAddress = 0);
    // Loads an Intel HEX text into flash; false when simavr cannot read it.
    bool LoadHex(const std::string& hexText);

    // Runs one instruction (simavr's step; an interrupt entry counts as one).
    // False once the program has ended: a SLEEP with interrupts off, or a crash.
    bool Step();
    // Steps until the program ends or the cycle count reaches maxCycles.
    // True when it ended at a SLEEP with interrupts off.
    bool RunUntilSleep(std::uint64_t maxCycles);
    // The program executed SLEEP while interrupts were off.
    bool SleptWithInterruptsOff() const;
    bool Crashed() const;

    TSimavrState State() const;
    std::uint8_t Data(std::uint16_t address) const;
    void SetData(std::uint16_t address, std::uint8_t value);
    std::vector<std::uint8_t> Eeprom() const;
    // Bytes into the EEPROM from an address; beyond its end nothing.
    void SetEeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes);
    std::uint32_t Pc() const;
    std::uint64_t Cycles() const;

    // An ADC input channel at a voltage in millivolts, with AVCC and AREF
    // at 5 V.
    void SetAdcInput(int channel, std::uint32_t millivolts);
    // A pin of a port ('A' to 'D') driven from outside the chip.
    void SetPin(char port, int bit, bool level);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};
