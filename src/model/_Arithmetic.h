#pragma once

#include <cstdint>
#include <limits>

class TArithmetic {
public:
    // Byte n (0 to 7) of v; byte 0 is the least significant.
    static std::uint8_t ByteOf(int n, std::int64_t v)
    {
        if (n < 0 || n > 7)
            return 0;
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> (8 * n)) & 0xFF);
    }

    // The end of count elements of size bytes from address (none of them
    // negative, size above 0): address + size x count, or the largest value
    // when that does not fit.
    static std::int64_t EndOf(std::int64_t address, std::int64_t size, std::int64_t count)
    {
        constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
        if (count > (most - address) / size)
            return most;
        return address + size * count;
    }
};
