#pragma once
// The pin model: for every package pin of the chip, who drives it (its
// port bit, a peripheral, or nobody), its logic level and its analog value
// (0 to AnalogMax), and its PIN bit. A pin is classified again at the
// cycle a change reaches it: the program's write of its port registers at
// the next cycle, a peripheral's output when the peripheral says it moved,
// a level set from outside at once. The classification of a pin nobody
// watches waits until something reads it (its PIN register, a window).
//
// A driver gives, for the pins' classification at a cycle, its output of
// that cycle when it comes before the pins in a cycle's order (the
// timers), of the cycle before when it comes after them (the SPI, the
// UARTs), as the pins see a cycle's lines; the pin model brings it up to
// that cycle first.
//
// A free pin (nothing of the chip drives it) has the level set on it from
// outside the chip; with none set, its pull-up gives 1 where its PORT bit
// is set (and the chip's PUD bit is clear), else it keeps its last level.
// Levels set from outside survive the chip's reset; a set-up for a chip
// drops every entry, hook and watcher, and the peripherals bind again in
// their own set-ups, which run after this one.

#include "simulator/_IORefs.h"
#include "simulator/_InterruptController.h"
#include "simulator/_Machine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a peripheral's output getter says about a pin; all zero before the
// getter runs, and a getter may leave fields untouched.
struct TPinDrive {
    std::uint8_t Enable = 0; // the peripheral's output function is active on the pin
    std::uint8_t Level = 0;  // its output level
    std::uint8_t Owned = 0;  // it sets the direction itself, whatever DDxn says
    // Set by the pin model before the getter runs: the cycle whose
    // classification asks (the getter gives its output as the pins take
    // it at that cycle).
    std::int64_t At = 0;
};

// The state of a pin as the peripherals receive it.
struct TPinState {
    std::uint8_t Driven = 0;   // the chip drives the pin
    std::uint8_t FromChip = 0; // same as Driven
    std::uint8_t Level = 0;    // 0 or 1
    std::int32_t Analog = 0;   // Level * AnalogMax on a driven pin
};

// Hooks of a peripheral model: plain function pointers with their object,
// so that a classification makes no indirect allocation.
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
    // The models whose getter, setter and claim these are (the pin's
    // driver), and those that may watch the pin.
    TPeripheralModel* Driver = nullptr;
    std::vector<TPeripheralModel*> Watchers;
    TPinState State;
    TPinDrive Drive;
    bool AnalogShown = false;
    // A level is set on the pin from outside the chip, with this value.
    bool External = false;
    std::int32_t ExternalAnalog = 0;
    // The cycle from which the pin must be classified again; Never when
    // its classification stands.
    std::int64_t DueAt = TPeripheralModel::Never;
    // A later cycle at which the pin must be classified again once the
    // change at DueAt is taken (its driver's output as of then, for a
    // read), Never when none.
    std::int64_t DueAgainAt = TPeripheralModel::Never;
    // The pin is in the model's list of pins with a change due.
    bool Listed = false;
};

class TPinModel : public TPeripheralModel, public IPinLevels {
public:
    static constexpr std::int32_t AnalogMax = 1023;
    // An analog value above it reads as level 1; the threshold itself as 0.
    static constexpr std::int32_t Threshold = (AnalogMax + 1) / 2;

    void SetupForChip(TMachine& machine) override;
    // Levels, drives and analog values survive a reset; the pins are
    // classified again from the cleared registers at the first cycle.
    void Reset() override;
    // Every pin classified again (a window may have written the port
    // registers).
    void Resume() override;
    // The changes due up to cycle classified.
    void AdvanceTo(std::int64_t cycle) override;
    // After a step or a run: every pin no model watches classified with
    // what the registers and the drivers say now, so that its state and
    // PIN bit show the machine as it stands (a watched pin always does).
    void Settle();
    // Before a read of a PIN register: the pins it shows classified, their
    // drivers brought up to the cycle whose levels the read sees.
    void BringUpFor(std::uint32_t address, std::int64_t cycle) override;
    // The first change due on a pin some model watches.
    std::int64_t NextEvent() override;
    // A write of a port register: its pins change at the next cycle; a
    // read of a PIN register sees the pins as the cycle gives them.
    void Accessed(std::uint32_t address, bool write) override;

    // ---- for the peripheral models

    // The model may watch the pin (asked through its WatchesPin). Ignored
    // outside the table.
    void MayWatch(std::int32_t pin, TPeripheralModel& model);
    // Some model (but except) watches the pin now.
    bool Watched(std::int32_t pin, const TPeripheralModel* except = nullptr) const;
    // The pin's driver (its getter's model) says that what its getter
    // gives changes from cycle at on.
    void OutputChanged(std::int32_t pin, std::int64_t at);
    // Before the program writes the byte at address (a port register, PUD,
    // or a register of the drivers given, bit i for model i) at cycle: the
    // pins the write may leave to themselves that no model watches
    // classified as the registers and their drivers stand, so that such a
    // pin keeps the level it had before the write in a run as after a
    // single step.
    void BeforeWrite(std::uint32_t address, std::uint64_t drivers, std::int64_t cycle);
    // The registers of the drivers (bit i for model i) were written: their
    // pins are classified again at cycle at.
    void DriversWritten(std::uint64_t drivers, std::int64_t at);
    // A level set from outside at cycle at by a model standing for what
    // is attached to the pin (the UART's far end); a pin the chip drives
    // keeps it for when it is free again.
    void SetExternalLevel(std::int32_t pin, bool level, std::int64_t at);

    std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
    bool Valid(std::int32_t i) const { return i >= 0 && i < Count(); }
    const TPinEntry& Entry(std::int32_t i) const { return Entries[static_cast<std::size_t>(i)]; }
    // The pin serves no input function of the chip's pin table but the
    // named one (none, without a name).
    bool ServesNoOtherInput(std::int32_t i, const std::string& name = {}) const;

    // Pin operations; an index outside the table (-1 for a pin that does
    // not exist) is ignored.
    std::int32_t GetPinKind(std::int32_t i);
    // Classifies now, updates the state, writes the PIN bit, returns a copy
    // (all zero for an index outside the table).
    TPinState GetPinState(std::int32_t i);
    // A change the next cycle brings the pin (a write of its port
    // registers in the last one) taken now, as GetPinState does: a window
    // then shows what the program's next read gives, also for a pin a
    // model watches (whose changes wait for their cycle).
    void TakeNextCycle(std::int32_t i);
    // The state as last stored; false (state untouched) outside the table.
    bool GetPin(std::int32_t i, TPinState& state) const;
    // Levels set from outside the chip (a window, a test) between steps.
    void SetPinLevel(std::int32_t i, bool level) override;
    void SetPinAnalog(std::int32_t i, std::int32_t value);
    // driver: the model of the hooks, when it is one.
    void BindPeripheral(std::int32_t i, TPinOutputGetter getter, TPinInputSetter setter,
        TPeripheralModel* driver = nullptr);
    void BindPinHook(std::int32_t i, TPinInputClaim claim, TPeripheralModel* driver = nullptr);
    void ShowAnalog(std::int32_t i);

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

    // Counts every change of a stored level (and every set-up), so that a
    // reader of the levels can tell that none has changed since it last
    // looked.
    std::uint64_t LevelChanges = 0;

    // IPinLevels, for the interrupt controller: the stored level.
    bool GetPin(std::int32_t i) const override { return Valid(i) && Entry(i).State.Level != 0; }

    // The caption of the pin's box: head (the output function, "Port" + xy
    // or "Pin" + xy) and the input-function names.
    std::string Caption(std::int32_t i) const;
    // The pin index whose second name is exactly name; -1 when none.
    std::int32_t FindBySecondName(std::string_view name) const;
    // The first or last pin with the output or an input function so named.
    std::int32_t FindByOutputName(std::string_view name) const;
    std::int32_t FindLastByOutputName(std::string_view name) const;
    std::int32_t FindLastByInputName(std::string_view name) const;

private:
    std::uint8_t* Data() const { return Model->SRAM.Data.data(); }
    std::int32_t Kind(const TPinEntry& e, const std::uint8_t* data, TPinDrive& drive, std::int64_t at) const;
    // What the pin's classification at cycle at gives with what the
    // registers and the drivers say (the drive the getter gave in drive).
    TPinState Classified(const TPinEntry& e, const std::uint8_t* data, TPinDrive& drive, std::int64_t at) const;
    // The driver up to what the classification at cycle at asks of it.
    void BringDriver(const TPinEntry& e, std::int64_t at);
    // The pin classified as of cycle at and stored with its PIN bit; when
    // its level changes, the models that watch it are brought up to the
    // cycle before first (in the pins' tick of that cycle, inTick, the
    // models before the pins in a cycle's order to the cycle itself) and
    // asked again after.
    void Apply(std::int32_t i, std::int64_t at, bool inTick);
    // An unwatched pin classified as of cycle at and stored with its PIN
    // bit, its due change left as it is (what Settle does for one pin).
    void Show(std::int32_t i, std::int64_t at);
    void Due(std::int32_t i, std::int64_t at);
    // The pins whose changes stand no more leave the list of due pins;
    // FirstDue taken again.
    void PruneDue();
    // The pin's change at DueAt taken, and the one due again after it
    // made due.
    void TakeOne(std::int32_t i);
    // Before a write of a port register at cycle: the changes due up to it
    // on the pins the register reaches taken.
    void TakeDue(std::int32_t address, std::int64_t cycle);
    // The pins of the drivers given (bit i for model i), each once.
    template <typename F>
    void ForDriversPins(std::uint64_t drivers, F&& f);
    bool PullUpsOff(const std::uint8_t* data) const { return Pud.Get(data); }

    TMachine* Machine = nullptr;
    TWComponents* Model = nullptr;
    std::vector<TPinEntry> Entries;
    TIOBitRef Pud;
    // Per data-space byte: its place in Bytes, -1 for a byte that holds
    // no bit of a pin.
    std::vector<std::int32_t> ByteOf;
    // A byte's bits: the pins whose PORT, DD or PIN bit each bit of it is,
    // Uses[Start[b]] to Uses[Start[b + 1]] for bit b; and the bits that
    // are some pin's PORT or DD bit, and some pin's PIN bit.
    enum TRole : std::uint8_t { RolePort = 1, RoleDir = 2, RolePin = 4 };
    struct TPinUse {
        std::int32_t Pin = -1;
        std::uint8_t Role = 0;
    };
    struct TPinByte {
        std::array<std::uint16_t, 9> Start{};
        std::uint8_t Written = 0;
        std::uint8_t Shown = 0;
        std::uint8_t Ports = 0;
        std::uint8_t Dirs = 0;
    };
    std::vector<TPinByte> Bytes;
    std::vector<TPinUse> Uses;
    // The pins each driver drives (by the driver's index), taken again
    // after a binding has changed.
    std::vector<std::vector<std::int32_t>> DriversPins;
    bool DriversPinsTaken = false;
    // The pins with a change due (Listed), in no order.
    std::vector<std::int32_t> DueList;
    // The pins of one cycle's changes, in pin order.
    std::vector<std::int32_t> Batch;
    // The due pins a port write looks at.
    std::vector<std::int32_t> Waiting;
    // The earliest DueAt of all pins.
    std::int64_t FirstDue = Never;
    // The port register being written and its byte before the write.
    std::int32_t WrittenAddress = -1;
    std::uint8_t WrittenBefore = 0;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind PinModelKind;
