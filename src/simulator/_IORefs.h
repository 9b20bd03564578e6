#pragma once
// I/O bits, bit fields and registers of the machine model resolved once at
// a model's set-up to data-space addresses, so that the per-cycle code reads
// and writes the bytes directly (no hooks, no name look-ups). An absent
// bit, field or register (index -1) resolves to address -1: reads give 0,
// writes do nothing.

#include "chip/_WComponents.h"

#include <cstdint>

struct TIOBitRef {
    std::int32_t Address = -1;
    std::uint8_t Mask = 0;

    void Resolve(const TWComponents& model, std::int32_t bit)
    {
        Address = -1;
        Mask = 0;
        if (bit < 0 || bit >= model.IOBits.GetCount())
            return;
        const std::uint64_t a = std::uint64_t{model.IORegisters.IOBase} + model.IOBits[bit].Register;
        if (a >= model.SRAM.Data.size())
            return;
        Address = static_cast<std::int32_t>(a);
        Mask = static_cast<std::uint8_t>(1u << (model.IOBits[bit].Bit & 7u));
    }
    bool Exists() const { return Address >= 0; }
    bool Get(const std::uint8_t* data) const { return Address >= 0 && (data[Address] & Mask) != 0; }
    void Set(std::uint8_t* data, bool value) const
    {
        if (Address < 0)
            return;
        data[Address] = static_cast<std::uint8_t>(value ? (data[Address] | Mask) : (data[Address] & ~Mask));
    }
};

// A field of width bits from its lowest bit up, within one register.
struct TIOFieldRef {
    std::int32_t Address = -1;
    std::uint8_t Shift = 0;
    std::uint8_t Mask = 0; // of the field, unshifted

    void Resolve(const TWComponents& model, std::int32_t bit, std::int32_t width)
    {
        TIOBitRef b;
        b.Resolve(model, bit);
        Address = width > 0 ? b.Address : -1;
        Shift = Address >= 0 ? static_cast<std::uint8_t>(model.IOBits[bit].Bit & 7u) : 0;
        Mask = Address >= 0 ? static_cast<std::uint8_t>((1u << (width > 8 ? 8 : width)) - 1u) : 0;
    }
    bool Exists() const { return Address >= 0; }
    // -1 when absent.
    std::int32_t Get(const std::uint8_t* data) const
    {
        return Address < 0 ? -1 : static_cast<std::int32_t>((data[Address] >> Shift) & Mask);
    }
    void Set(std::uint8_t* data, std::int32_t value) const
    {
        if (Address < 0)
            return;
        const unsigned m = static_cast<unsigned>(Mask) << Shift;
        data[Address] = static_cast<std::uint8_t>((data[Address] & ~m) | ((static_cast<unsigned>(value) << Shift) & m));
    }
};

// An I/O register by number, with an optional high register.
struct TIOWordRef {
    std::int32_t Low = -1;
    std::int32_t High = -1;

    static std::int32_t AddressOf(const TWComponents& model, std::int32_t number)
    {
        if (number < 0)
            return -1;
        const std::uint64_t a = std::uint64_t{model.IORegisters.IOBase} + static_cast<std::uint32_t>(number);
        return a < model.SRAM.Data.size() ? static_cast<std::int32_t>(a) : -1;
    }
    void Resolve(const TWComponents& model, std::int32_t low, std::int32_t high)
    {
        Low = AddressOf(model, low);
        High = Low >= 0 ? AddressOf(model, high) : -1;
    }
    bool Exists() const { return Low >= 0; }
    std::int32_t Get(const std::uint8_t* data) const
    {
        if (Low < 0)
            return -1;
        return data[Low] + (High >= 0 ? 256 * data[High] : 0);
    }
    void Set(std::uint8_t* data, std::int32_t value) const
    {
        if (Low >= 0)
            data[Low] = static_cast<std::uint8_t>(value & 0xFF);
        if (High >= 0)
            data[High] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
};
