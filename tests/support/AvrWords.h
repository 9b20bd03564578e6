#pragma once
// Machine words of the few AVR instructions the tests' hand-made programs
// are written with.

#include <cstdint>

// LDI Rd, K (d from 16 to 31).
constexpr std::uint16_t Ldi(unsigned reg, unsigned k)
{
    return static_cast<std::uint16_t>(0xE000 | ((k & 0xF0) << 4) | ((reg - 16) << 4) | (k & 0x0F));
}
// OUT A, Rr.
constexpr std::uint16_t Out(unsigned a, unsigned reg)
{
    return static_cast<std::uint16_t>(0xB800 | ((a & 0x30) << 5) | (reg << 4) | (a & 0x0F));
}
// IN Rd, A.
constexpr std::uint16_t In(unsigned reg, unsigned a)
{
    return static_cast<std::uint16_t>(0xB000 | ((a & 0x30) << 5) | (reg << 4) | (a & 0x0F));
}
