#pragma once

#include <cstdint>

class TArithmetic {
public:
    // Byte n (0 to 7) of v; byte 0 is the least significant.
    static std::uint8_t ByteOf(int n, std::int64_t v)
    {
        if (n < 0 || n > 7)
            return 0;
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> (8 * n)) & 0xFF);
    }
};
