#pragma once
// What a peripheral model uses of the chip, declared once as data: its
// bits, bit fields and registers (where the chip's description names them,
// the model's member that keeps the resolved reference, whether the model
// owns their bytes and hooks their reads or writes), the enable bits of
// its flags' interrupts and the flags an interrupt's entry leaves set, and
// its pins (the function they are found by, the methods through which the
// model drives them or claims their input, whether it watches them).
//
// DeclareIO resolves such a table for the chip being set up and tells the
// machine, the data space, the interrupt controller and the pin model.
// The references it fills are what the per-cycle code reads: nothing of
// the table is looked at while the machine runs, and the pins' hooks are
// the model's methods called directly.
//
// A '#' in a name stands for the model's number ("RXD#": RXD, RXD0, RXD1;
// "OC#A": OC1A); a '%' in a missing-item message for the item's name.

#include "chip/_Periphery.h"
#include "simulator/_IORefs.h"
#include "simulator/_InterruptController.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <cstdint>
#include <string>

// The bytes of a declared item are the model's for the machine: their
// reads, their writes or both bring the model up first.
inline constexpr std::uint8_t OwnReads = TSRAM::SyncReads;
inline constexpr std::uint8_t OwnWrites = TSRAM::SyncWrites;
inline constexpr std::uint8_t OwnBoth = TSRAM::SyncReads | TSRAM::SyncWrites;

// How a pin is found in the chip's pin table by its function's name.
enum class TPinFound : std::uint8_t {
    LastByInput,  // the last pin with an input function so named
    LastByOutput, // the last pin whose output function is so named
    FirstByOutput,
};

template <class M, class D>
struct TIOItem {
    enum class TKind : std::uint8_t { Bit, Field, Word, Byte, Pin };
    TKind Kind = TKind::Bit;

    // The model's member that keeps the resolved item (one of them): a bit,
    // a field, a register pair, a byte's data-space address, a pin's index.
    TIOBitRef M::*BitRef = nullptr;
    TIOFieldRef M::*FieldRef = nullptr;
    TIOWordRef M::*WordRef = nullptr;
    std::int32_t M::*Index = nullptr;

    // Where the description names it: a bit's slot (the lowest of a field),
    // the field's width (or the description's member giving it), the
    // register and its high register.
    std::int32_t D::*Slot = nullptr;
    std::int32_t Width = 0;
    std::int32_t D::*WidthOf = nullptr;
    TRegisterSlot D::*Low = nullptr;
    TRegisterSlot D::*High = nullptr;

    // A pin's function; a flag's interrupt (by its flag's name) whose entry
    // leaves the flag set; the name a missing-item message gives.
    const char* Name = nullptr;
    // An error box when the description lacks the item (a bit without a
    // slot, a pin not in the table).
    const char* MissingText = nullptr;
    // Without it the model is absent: nothing is resolved or hooked.
    bool Needed = false;

    std::uint8_t Own = 0;
    // A program's write leaves the item's bits (all of a register's bytes)
    // as they are.
    bool ReadOnly = false;
    TReadAction::TFunction OnRead = nullptr;
    TWriteAction::TFunction OnWrite = nullptr;
    // The enable bit of the flag's interrupt (owned for writes: it decides
    // what is seen at once), and whether its entry leaves the flag set.
    TInterruptController::TEnableBit M::*Enable = nullptr;
    bool KeptOnEntry = false;

    TPinFound Found = TPinFound::LastByInput;
    // The pin is looked for only where this register exists.
    TIOWordRef M::*OnlyWith = nullptr;
    bool Watch = false;
    bool Analog = false;
    decltype(TPinOutputGetter::Function) Output = nullptr;
    decltype(TPinInputSetter::Function) Input = nullptr;
    decltype(TPinInputClaim::Function) Claim = nullptr;

    // ---- the items

    static constexpr TIOItem Bit(TIOBitRef M::*ref, std::int32_t D::*slot)
    {
        return {.Kind = TKind::Bit, .BitRef = ref, .Slot = slot};
    }
    static constexpr TIOItem Field(TIOFieldRef M::*ref, std::int32_t D::*slot, std::int32_t width)
    {
        return {.Kind = TKind::Field, .FieldRef = ref, .Slot = slot, .Width = width};
    }
    static constexpr TIOItem Field(TIOFieldRef M::*ref, std::int32_t D::*slot, std::int32_t D::*width)
    {
        return {.Kind = TKind::Field, .FieldRef = ref, .Slot = slot, .WidthOf = width};
    }
    static constexpr TIOItem Word(TIOWordRef M::*ref, TRegisterSlot D::*low, TRegisterSlot D::*high = nullptr)
    {
        return {.Kind = TKind::Word, .WordRef = ref, .Low = low, .High = high};
    }
    static constexpr TIOItem Byte(std::int32_t M::*address, TRegisterSlot D::*reg)
    {
        return {.Kind = TKind::Byte, .Index = address, .Low = reg};
    }
    static constexpr TIOItem Pin(std::int32_t M::*index, const char* name, TPinFound found)
    {
        return {.Kind = TKind::Pin, .Index = index, .Name = name, .Found = found};
    }

    // ---- what goes with them

    constexpr TIOItem Owned(std::uint8_t how) const { return With([&](TIOItem& i) { i.Own = how; }); }
    constexpr TIOItem IsReadOnly() const { return With([](TIOItem& i) { i.ReadOnly = true; }); }
    constexpr TIOItem IsNeeded() const { return With([](TIOItem& i) { i.Needed = true; }); }
    constexpr TIOItem Missing(const char* name, const char* text) const
    {
        return With([&](TIOItem& i) {
            i.Name = name;
            i.MissingText = text;
        });
    }
    constexpr TIOItem Missing(const char* text) const { return With([&](TIOItem& i) { i.MissingText = text; }); }
    constexpr TIOItem Interrupt(TInterruptController::TEnableBit M::*enable) const
    {
        return With([&](TIOItem& i) { i.Enable = enable; });
    }
    // Entering the interrupt of the flag so named leaves the flag set.
    constexpr TIOItem KeptByEntryOf(const char* flagName) const
    {
        return With([&](TIOItem& i) {
            i.Name = flagName;
            i.KeptOnEntry = true;
        });
    }
    template <auto Method>
    constexpr TIOItem Reads() const
    {
        return With([](TIOItem& i) {
            i.OnRead = [](void* self) -> std::uint8_t { return (static_cast<M*>(self)->*Method)(); };
        });
    }
    template <auto Method>
    constexpr TIOItem Writes() const
    {
        return With([](TIOItem& i) {
            i.OnWrite = [](void* self, std::uint8_t value) { (static_cast<M*>(self)->*Method)(value); };
        });
    }
    constexpr TIOItem OnlyWhereExists(TIOWordRef M::*reg) const
    {
        return With([&](TIOItem& i) { i.OnlyWith = reg; });
    }
    constexpr TIOItem Watched() const { return With([](TIOItem& i) { i.Watch = true; }); }
    constexpr TIOItem ShowsAnalog() const { return With([](TIOItem& i) { i.Analog = true; }); }
    // The model's output on the pin (Get(TPinDrive&)) and a level set on
    // the pin from outside while the output is the model's (Set(bool)).
    template <auto Get, auto Set>
    constexpr TIOItem Drives() const
    {
        return With([](TIOItem& i) {
            i.Output = [](void* self, TPinDrive& drive) { (static_cast<M*>(self)->*Get)(drive); };
            i.Input = [](void* self, bool level) { (static_cast<M*>(self)->*Set)(level); };
        });
    }
    // The pin is the model's input while Claim() says so, whatever its
    // direction bit says.
    template <auto Method>
    constexpr TIOItem Claims() const
    {
        return With([](TIOItem& i) { i.Claim = [](void* self) -> bool { return (static_cast<M*>(self)->*Method)(); }; });
    }

private:
    template <class F>
    constexpr TIOItem With(F change) const
    {
        TIOItem i = *this;
        change(i);
        return i;
    }
};

namespace ModelIO {

// The name with '#' standing for the model's number.
std::string Named(const char* name, const std::string& number);
// The error box of a missing item: the text with '%' standing for its name.
void ShowMissing(IUserServices& ui, const char* text, const std::string& name);
std::int32_t FindPin(const TPinModel& pins, const std::string& name, TPinFound found);
// Entering the first interrupt whose flag is so named leaves the flag set.
void KeepFlagOnEntry(TMachine& machine, const std::string& flagName);
// A program's write leaves the bits of the byte at address (-1: none) as
// they are; its writes then bring the model up (the data space keeps the
// bits only on such bytes).
void MarkReadOnly(TMachine& machine, TPeripheralModel& model, std::int32_t address, std::uint8_t mask);

} // namespace ModelIO

// The table resolved for the loaded chip and told to the machine (see
// above). The pins are looked for in pins (none: every pin is absent).
// False, with nothing resolved but the needed items, when one of those
// is absent: the model then stays absent.
template <class M, class D, std::size_t N>
bool DeclareIO(TMachine& machine, M& model, const D& description, const TIOItem<M, D> (&items)[N],
    TPinModel* pins, const std::string& number = {})
{
    using TItem = TIOItem<M, D>;
    using TKind = typename TItem::TKind;
    const TWComponents& m = machine.Model;
    // An item resolved: its data-space addresses (-1: none; a register's
    // high byte second) and, for a bit, its mask.
    struct TPlace {
        std::int32_t Address[2] = {-1, -1};
        std::uint8_t Mask = 0xFF;
    };
    auto resolve = [&](const TItem& i) {
        TPlace p;
        switch (i.Kind) {
        case TKind::Bit: {
            TIOBitRef& r = model.*i.BitRef;
            r.Resolve(m, description.*i.Slot);
            p.Address[0] = r.Address;
            p.Mask = r.Mask;
            break;
        }
        case TKind::Field: {
            TIOFieldRef& r = model.*i.FieldRef;
            r.Resolve(m, description.*i.Slot, i.WidthOf ? description.*i.WidthOf : i.Width);
            p.Address[0] = r.Address;
            p.Mask = static_cast<std::uint8_t>(r.Mask << r.Shift);
            break;
        }
        case TKind::Word: {
            TIOWordRef& r = model.*i.WordRef;
            r.Resolve(m, (description.*i.Low).Number, i.High ? (description.*i.High).Number : -1);
            p.Address[0] = r.Low;
            p.Address[1] = r.High;
            p.Mask = 0xFF;
            break;
        }
        case TKind::Byte:
            p.Address[0] = model.*i.Index = TIOWordRef::AddressOf(m, (description.*i.Low).Number);
            p.Mask = 0xFF;
            break;
        case TKind::Pin:
            break;
        }
        return p;
    };

    TPlace places[N];
    for (std::size_t k = 0; k < N; ++k)
        if (items[k].Needed) {
            places[k] = resolve(items[k]);
            if (places[k].Address[0] < 0)
                return false;
        }
    for (std::size_t k = 0; k < N; ++k) {
        const TItem& i = items[k];
        if (i.Kind == TKind::Pin || i.Needed)
            continue;
        if (i.MissingText && (i.Kind == TKind::Bit || i.Kind == TKind::Field) && description.*i.Slot == NoSlot)
            ModelIO::ShowMissing(machine.UI, i.MissingText, ModelIO::Named(i.Name, number));
        places[k] = resolve(i);
    }
    for (std::size_t k = 0; k < N; ++k) {
        const TItem& i = items[k];
        const TPlace& p = places[k];
        if (i.Kind == TKind::Pin)
            continue;
        if (i.OnRead && p.Address[0] >= 0)
            machine.Model.SRAM.SetReadAction(p.Address[0], TReadAction{&model, i.OnRead});
        if (i.OnWrite && p.Address[0] >= 0)
            machine.Model.SRAM.SetWriteAction(p.Address[0], TWriteAction{&model, i.OnWrite});
        if (i.Own)
            for (const std::int32_t address : p.Address)
                machine.Own(address, model, i.Own, p.Mask);
        if (i.ReadOnly)
            for (const std::int32_t address : p.Address)
                ModelIO::MarkReadOnly(machine, model, address, p.Mask);
        if (i.Enable) {
            model.*i.Enable = machine.Interrupts.EnableOf(p.Address[0], p.Mask);
            machine.Own((model.*i.Enable).Address, model, OwnWrites);
        }
        if (i.KeptOnEntry)
            ModelIO::KeepFlagOnEntry(machine, ModelIO::Named(i.Name, number));
    }
    for (const TItem& i : items) {
        if (i.Kind != TKind::Pin || (i.OnlyWith && !(model.*i.OnlyWith).Exists()))
            continue;
        const std::string name = ModelIO::Named(i.Name, number);
        const std::int32_t pin = pins ? ModelIO::FindPin(*pins, name, i.Found) : -1;
        model.*i.Index = pin;
        if (pin < 0 && i.MissingText)
            ModelIO::ShowMissing(machine.UI, i.MissingText, name);
        if (!pins)
            continue;
        if (i.Output)
            pins->BindPeripheral(pin, {&model, i.Output}, {&model, i.Input}, &model);
        if (i.Claim)
            pins->BindPinHook(pin, {&model, i.Claim}, &model);
        if (i.Analog)
            pins->ShowAnalog(pin);
        if (i.Watch)
            pins->MayWatch(pin, model);
    }
    return true;
}
