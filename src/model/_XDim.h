#pragma once
// A growable array of fixed-size records that grows and shrinks by whole
// steps, so that owners appending thousands of records reallocate rarely.
// The owner reads the records through operator[] (its "pointer" is always
// the current block) and appends a copy of a filled record with Add.

#include <cstdint>
#include <utility>
#include <vector>

template <typename T>
class TXDim {
public:
    explicit TXDim(std::int32_t step) : Step(step > 0 ? step : 1) { Clear(); }

    void Clear()
    {
        Count = 0;
        Blocks = 1;
        Items.clear();
        Items.shrink_to_fit();
        Items.resize(static_cast<std::size_t>(Step));
    }

    void Add(T element)
    {
        if (Step * Blocks <= Count) {
            ++Blocks;
            Reallocate();
        }
        Items[static_cast<std::size_t>(Count)] = std::move(element);
        ++Count;
    }

    void Delete(std::int32_t i)
    {
        if (i < 0 || i >= Count)
            return;
        for (std::int32_t k = i; k + 1 < Count; ++k)
            Items[static_cast<std::size_t>(k)] = std::move(Items[static_cast<std::size_t>(k + 1)]);
        --Count;
        Items[static_cast<std::size_t>(Count)] = T();
        if ((Blocks - 1) * Step >= Count) {
            --Blocks;
            Reallocate();
        }
    }

    // Callers never pass more than the capacity plus one step.
    void SetCount(std::int32_t n)
    {
        if (n < 0)
            n = 0;
        if (n >= Step * Blocks) {
            ++Blocks;
            Reallocate();
        }
        if (n > Step * Blocks)
            n = Step * Blocks;
        for (std::int32_t k = n; k < Count; ++k)
            Items[static_cast<std::size_t>(k)] = T();
        Count = n;
    }

    std::int32_t GetCount() const { return Count; }
    std::int32_t LastIndex() const { return Count - 1; }
    std::int32_t GetBlocks() const { return Blocks; }
    std::int32_t GetStep() const { return Step; }
    std::int32_t Capacity() const { return Step * Blocks; }

    T& operator[](std::int32_t i) { return Items[static_cast<std::size_t>(i)]; }
    const T& operator[](std::int32_t i) const { return Items[static_cast<std::size_t>(i)]; }
    T* begin() { return Items.data(); }
    T* end() { return Items.data() + Count; }
    const T* begin() const { return Items.data(); }
    const T* end() const { return Items.data() + Count; }

private:
    void Reallocate()
    {
        std::vector<T> block(static_cast<std::size_t>(Step * Blocks));
        for (std::int32_t k = 0; k < Count; ++k)
            block[static_cast<std::size_t>(k)] = std::move(Items[static_cast<std::size_t>(k)]);
        Items = std::move(block);
    }

    std::vector<T> Items;
    std::int32_t Step;
    std::int32_t Blocks = 1;
    std::int32_t Count = 0;
};
