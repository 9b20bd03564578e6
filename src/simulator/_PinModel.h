#pragma once
// The pin model: for every package pin of the chip, who drives it (its
// port bit, a peripheral, or nobody), its logic level and its analog value
// (0 to AnalogMax); every clock cycle each pin is classified again and its
// level written into its PIN bit. The peripheral models read levels and
// analog values through it, set levels on their input pins through it and
// bind their output and input hooks to the pins they own. Levels set from
// outside the chip survive the chip's reset; a set-up for a chip drops every
// entry and every hook, and the peripherals bind again in their own set-ups,
// which run after this one.

#include "simulator/_IORefs.h"
#include "simulator/_InterruptController.h"
#include "simulator/_Machine.h"

#include <cstdint>
#include <string>
#include <vector>

// What a peripheral's output getter says about a pin; all zero before the
// getter runs, and a getter may leave fields untouched.
struct TPinDrive {
    std::uint8_t Enable = 0; // the peripheral's output function is active on the pin
    std::uint8_t Level = 0;  // its output level
    std::uint8_t Owned = 0;  // it sets the direction itself, whatever DDxn says
};

// The state of a pin as the peripherals receive it.
struct TPinState {
    std::uint8_t Driven = 0;   // the chip drives the pin
    std::uint8_t FromChip = 0; // same as Driven
    std::uint8_t Level = 0;    // 0 or 1
    std::int32_t Analog = 0;   // Level * AnalogMax on a driven pin
};

// Hooks of a peripheral model: plain function pointers with their object,
// so that the per-cycle classification makes no indirect allocation.
struct TPinOutputGetter {
    void* Self = nullptr;
    void (*Function)(void* self, TPinDrive& drive) = nullptr;
    explicit operator bool() const { return Function != nullptr; }
};
struct TPinInputSetter {
    void* Self = nullptr;
    void (*Function)(void* self, bool level) = nullptr;
    explicit operator bool() const { return Function != nullptr; }
};
struct TPinInputClaim {
    void* Self = nullptr;
    bool (*Function)(void* self) = nullptr;
    explicit operator bool() const { return Function != nullptr; }
};

// Who drives a pin.
enum TPinKind : std::int32_t { PinFree = 0, PinPortOutput = 1, PinPeripheralOutput = 2 };

struct TPinEntry {
    // Indexes in the machine model's I/O bits of "PORT" + xy, "DD" + xy and
    // "PIN" + xy (xy: B3 for the pin PB3), -1 when absent; and the bytes
    // they stand in.
    std::int32_t PortBit = -1;
    std::int32_t DirBit = -1;
    std::int32_t PinBit = -1;
    TIOBitRef Port, Dir, Pin;
    TPinOutputGetter OutputGetter;
    TPinInputSetter InputSetter;
    TPinInputClaim InputClaim;
    TPinState State;
    TPinDrive Drive;
    bool AnalogShown = false;
};

class TPinModel : public TPeripheralModel, public IPinLevels {
public:
    static constexpr std::int32_t AnalogMax = 1023;
    // An analog value above it reads as level 1; the threshold itself as 0.
    static constexpr std::int32_t Threshold = (AnalogMax + 1) / 2;

    void SetupForChip(TMachine& machine) override;
    // Levels, drives and analog values survive a reset.
    void Reset() override {}
    // Every pin classified, in index order, as GetPinState does.
    void Tick() override;
    bool Ticks() const override { return Available && TickedByMachine; }
    // Every tick gives the same levels until a register, a peripheral's
    // output or a level from outside changes: one tick stands for many.
    bool Advances() const override { return true; }
    std::int64_t QuietTicks() override { return QuietForEver; }
    void Advance(std::int64_t ticks) override
    {
        if (ticks > 0)
            Tick();
    }
    // A tick writes the pins' PIN bits.
    bool AdvanceWrites(std::uint32_t address) const override;
    bool ClassifiesPins() const override { return true; }
    // False when the owner ticks the model itself: the peripherals bind to
    // the pins in their set-ups, so the pin model is set up before them
    // but ticks after them.
    bool TickedByMachine = true;

    std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
    bool Valid(std::int32_t i) const { return i >= 0 && i < Count(); }
    const TPinEntry& Entry(std::int32_t i) const { return Entries[static_cast<std::size_t>(i)]; }
    // The pin serves no input function of the chip's pin table but the
    // named one (none, without a name): a level another model drives on it
    // then matters to the pin model and that function alone.
    bool ServesNoOtherInput(std::int32_t i, const std::string& name = {}) const;

    // Pin operations; an index outside the table (-1 for a pin that does
    // not exist) is ignored.
    std::int32_t GetPinKind(std::int32_t i);
    // Classifies, updates the state, writes the PIN bit, returns a copy
    // (all zero for an index outside the table).
    TPinState GetPinState(std::int32_t i);
    // The state as last stored; false (state untouched) outside the table.
    bool GetPin(std::int32_t i, TPinState& state) const;
    void SetPinLevel(std::int32_t i, bool level) override;
    void SetPinAnalog(std::int32_t i, std::int32_t value);
    void BindPeripheral(std::int32_t i, TPinOutputGetter getter, TPinInputSetter setter);
    void BindPinHook(std::int32_t i, TPinInputClaim claim);
    void ShowAnalog(std::int32_t i);

    // Counts every change of a stored level (and every set-up), so that a
    // reader of the levels can tell that none has changed since it last
    // looked.
    std::uint64_t LevelChanges = 0;

    // No model but self (or none) drives the pin or claims its input; true
    // outside the table.
    bool DrivenOnlyBy(std::int32_t i, const void* self) const
    {
        if (!Valid(i))
            return true;
        const TPinEntry& e = Entry(i);
        return (!e.OutputGetter || e.OutputGetter.Self == self) && (!e.InputClaim || e.InputClaim.Self == self);
    }

    // The level the pin's classification would give now, nothing stored
    // (0 outside the table).
    std::uint8_t PresentLevel(std::int32_t i) const;

    // IPinLevels, for the interrupt controller: the stored level.
    bool GetPin(std::int32_t i) const override { return Valid(i) && Entry(i).State.Level != 0; }

    // The caption of the pin's box: head (the output function, "Port" + xy
    // or "Pin" + xy) and the input-function names.
    std::string Caption(std::int32_t i) const;
    // The pin index whose second name is exactly name; -1 when none.
    std::int32_t FindBySecondName(std::string_view name) const;
    // The first / last pin with the output / an input function so named.
    std::int32_t FindByOutputName(std::string_view name) const;
    std::int32_t FindLastByInputName(std::string_view name) const;

private:
    std::uint8_t* Data() const { return Model->SRAM.Data.data(); }
    std::int32_t Kind(TPinEntry& e, const std::uint8_t* data) const;
    void Classify(TPinEntry& e, std::uint8_t* data);
    void ClassifyLevel(TPinEntry& e, std::uint8_t* data);

    TWComponents* Model = nullptr;
    std::vector<TPinEntry> Entries;

    // Plain port pins (no hook, direction, port and PIN bits at the same
    // place of one DDR, PORT and PIN register each, a PIN bit of their
    // own) of one port, classified again only when their DDR or PORT
    // register has changed since; otherwise their PIN bits are written
    // again as they were. Every other pin is classified every tick.
    struct TPortGroup {
        std::int32_t Dir = -1, Port = -1, Pin = -1;
        std::uint8_t Mask = 0;
        std::uint8_t PinBits = 0;
        std::int16_t LastDir = -1, LastPort = -1;
        std::vector<std::uint32_t> Members;
    };
    std::vector<TPortGroup> Groups;
    std::vector<std::uint32_t> Singles;
    bool GroupsValid = false;
    void BuildGroups();
    // A level set from outside: the groups classify again.
    void ForgetGroups();
};
