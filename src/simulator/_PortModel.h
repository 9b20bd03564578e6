#pragma once
// A parallel port of the chip, one per letter A to F: its three registers
// (PORTx, DDRx, PINx, found by name ignoring letter case), their bits, and
// the package pin of each bit (found by the pin's second name, Px0 to
// Px7), as the port's window shows them. The pin model keeps the levels
// and writes them into PINx. A chip without the port (neither PORTx nor
// PINx) leaves the model unavailable.

#include "simulator/_Machine.h"

#include <array>
#include <cstdint>

class TPinModel;

class TPortModel : public TPeripheralModel {
public:
    // The three registers, in the order their rows are shown.
    enum TRegister : std::uint8_t { Port = 0, Dir = 1, Pin = 2 };

    explicit TPortModel(char letter) : Letter(letter) {}

    // The pins of a chip that has the port lacking one of its bits' pins
    // each give an error box "Can not find Pin "Px3" for Port"; the set-up
    // goes on without that pin.
    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    void Reset() override {}
    // A PIN bit whose pin the chip lacks reads 0, whatever a window wrote.
    void Resume() override;

    // The register's number in the chip's I/O register list, -1 when the
    // chip has none of that name.
    std::int32_t Number(TRegister r) const { return Registers[r]; }
    // Its value (-1 when absent), and writing it directly, without the
    // program's write hooks.
    std::int32_t Value(TRegister r) const;
    void SetValue(TRegister r, std::int32_t value);
    // The index in the machine model's I/O bits of the register's bit b
    // (-1 when absent), its value, and the bit written into the register
    // byte directly.
    std::int32_t BitIndex(TRegister r, int b) const { return Bits[r][static_cast<std::size_t>(b & 7)]; }
    bool BitValue(TRegister r, int b) const;
    void SetBit(TRegister r, int b, bool value);
    // The port's pins take the change the next cycle brings them, so that
    // the PIN row shows what the program's next read gives.
    void TakeNextCycle();
    // The pin of bit b in the pin model, -1 when none.
    std::int32_t PinIndex(int b) const { return Pins_[static_cast<std::size_t>(b & 7)]; }

    const char Letter;
    // Given by whoever makes the models: the pin model the port reads and
    // sets levels through.
    TPinModel* Pins = nullptr;

private:
    TWComponents* Model = nullptr;
    std::array<std::int32_t, 3> Registers{-1, -1, -1};
    std::array<std::array<std::int32_t, 8>, 3> Bits{{{-1, -1, -1, -1, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}}};
    std::array<std::int32_t, 8> Pins_{-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t PinAddress = -1;
    // The PIN register's bits that name a pin the chip lacks.
    std::uint8_t MissingPins = 0;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind PortModelKind;
