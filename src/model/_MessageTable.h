#pragma once
// A table of messages in English and Russian, written in UTF-8 in the
// source and converted once to the code page of the core.

#include "platform/CodePage.h"

#include <array>
#include <cstddef>
#include <string>

template <std::size_t N>
struct TBilingualTable {
    std::array<std::string, N> English, Russian;

    TBilingualTable(const char* const (&english)[N], const char* const (&russian)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            English[i] = Utf8ToCp1251(english[i]);
            Russian[i] = Utf8ToCp1251(russian[i]);
        }
    }
};
