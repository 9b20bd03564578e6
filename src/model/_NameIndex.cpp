#include "model/_NameIndex.h"

#include "model/_XStr.h"

#include <utility>

std::uint64_t TNameIndex::HashOf(std::string_view name)
{
    // FNV-1a over the folded characters, then a multiplication that moves
    // every character's influence into the high bits the table uses.
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(UpCase(c));
        h *= 1099511628211ull;
    }
    return h * 0x9E3779B97F4A7C15ull;
}

std::size_t TNameIndex::Locate(std::string_view name, std::uint64_t hash) const
{
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
        const TSlot& s = Slots[i];
        if (s.Value < 0 || (s.Hash == hash && SameTextCI(s.Name, name)))
            return i;
    }
}

bool TNameIndex::Add(std::string_view name, std::int32_t value)
{
    // At most half the slots are taken, so that probes stay short.
    if (2 * (Used + 1) > Slots.size())
        Grow();
    const std::uint64_t hash = HashOf(name);
    TSlot& s = Slots[Locate(name, hash)];
    if (s.Value >= 0)
        return false;
    s.Name.assign(name);
    s.Hash = hash;
    s.Value = value;
    ++Used;
    return true;
}

std::int32_t TNameIndex::Find(std::string_view name) const
{
    if (Used == 0)
        return -1;
    return Slots[Locate(name, HashOf(name))].Value;
}

void TNameIndex::Erase(std::string_view name, std::int32_t value)
{
    if (Used == 0)
        return;
    const std::size_t mask = Slots.size() - 1;
    std::size_t hole = Locate(name, HashOf(name));
    if (Slots[hole].Value < 0 || Slots[hole].Value != value)
        return;
    // Linear probing without markers: every later slot of the run whose
    // probe starts at or before the hole moves into it.
    for (std::size_t i = (hole + 1) & mask; Slots[i].Value >= 0; i = (i + 1) & mask) {
        const std::size_t home = Home(Slots[i].Hash);
        const bool reachesHole = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (reachesHole) {
            Slots[hole] = std::move(Slots[i]);
            Slots[i].Value = -1;
            hole = i;
        }
    }
    Slots[hole].Value = -1;
    Slots[hole].Name.clear();
    --Used;
}

void TNameIndex::Clear()
{
    if (Used == 0)
        return;
    for (TSlot& s : Slots)
        s.Value = -1;
    Used = 0;
}

void TNameIndex::Grow()
{
    std::vector<TSlot> old = std::move(Slots);
    const std::size_t size = old.empty() ? 16 : 2 * old.size();
    Slots.assign(size, TSlot{});
    Shift = 64;
    for (std::size_t n = size; n > 1; n >>= 1)
        --Shift;
    for (TSlot& s : old)
        if (s.Value >= 0)
            Slots[Locate(s.Name, s.Hash)] = std::move(s);
}
