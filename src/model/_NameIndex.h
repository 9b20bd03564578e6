#pragma once
// A hashed index of names, letter case ignored (as names compare), to a
// number: the first number given for each name. The compiler looks up
// every operand, label and signature of every statement in such indexes,
// so it is an open-addressing table of a power-of-two size, found by
// masking the hash rather than dividing it, and looked up with a view of
// the scanner's text, without a copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TNameIndex {
public:
    // Keeps the first value of a name: false, nothing changed, when an
    // equal name is in the index.
    bool Add(std::string_view name, std::int32_t value);
    // The value of the name; -1 when it is not in the index.
    std::int32_t Find(std::string_view name) const;
    // Removes the name when it maps to the value.
    void Erase(std::string_view name, std::int32_t value);
    void Clear();
    std::size_t Count() const { return Used; }

private:
    struct TSlot {
        std::string Name;
        std::uint64_t Hash = 0;
        std::int32_t Value = -1; // -1: the slot is free
    };

    static std::uint64_t HashOf(std::string_view name);
    // Where the probe for a hash starts.
    std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> Shift); }
    // The slot of the name, or of the free slot where its probe ends; the
    // table is never full.
    std::size_t Locate(std::string_view name, std::uint64_t hash) const;
    void Grow();

    std::vector<TSlot> Slots;
    std::size_t Used = 0;
    unsigned Shift = 64; // 64 - log2(slot count)
};
