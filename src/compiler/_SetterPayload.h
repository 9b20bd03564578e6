#pragma once
// What a setter object ('S' record) carries: the kind of peripheral it
// configures (which page of the setter dialog) and that page's control
// states as a count byte N and N payload bytes. The pages number the bytes
// from 1 (b1 .. bN) and lay them out by kind.
//
// The bytes are read within the stated count: a byte beyond N reads as 0,
// so a short or damaged payload never makes a page read what follows it in
// the record.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

class T_PObj;
class TEObj;

enum TSetterKind : std::uint16_t {
    skSP = 0,
    skTimer0 = 1,
    skTimer1 = 2,
    skTimer2 = 3,
    skTIMSK = 4,
    skWDTCR = 5,
    skADC = 6,
    skGIMSK = 7,
    skMCUCR = 8,
    skACSR = 9,
    skSPI = 10,
    skUART = 11,
    skUART0 = 12,
    skUART1 = 13,
};

// Kinds 0 to SetterKindCount - 1 exist; a record may hold any 16-bit kind.
inline constexpr int SetterKindCount = 14;

struct TSetterPayload {
    TSetterPayload() = default;
    TSetterPayload(std::uint16_t kind, std::vector<std::uint8_t> data);
    TSetterPayload(std::uint16_t kind, std::initializer_list<std::uint8_t> data)
        : TSetterPayload(kind, std::vector<std::uint8_t>(data))
    {
    }

    // The setter record under a cursor / in an editable object.
    static TSetterPayload Of(const T_PObj& obj);
    static TSetterPayload Of(const TEObj& obj);
    // Writes kind, count and bytes into an editable object.
    void StoreInto(TEObj& obj) const;

    std::int32_t Count() const { return static_cast<std::int32_t>(Data.size()); }
    // Byte n, counted from 1; 0 when n is beyond the count.
    std::uint8_t B(int n) const;
    // A flag byte: set when not 0.
    bool Flag(int n) const { return B(n) != 0; }
    // Byte n := value; the payload grows to n bytes (new bytes 0).
    void Set(int n, std::uint8_t value);

    bool operator==(const TSetterPayload&) const = default;

    std::uint16_t Kind = 0;
    std::vector<std::uint8_t> Data; // at most 255 bytes
};
