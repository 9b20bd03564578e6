/*
 * Folds a run of option letters into one mask; "kR" gives 5.
 */
#include "chip/_ClicheOptions.h"

std::uint32_t ClicheOptionMask(std::string_view letters)
{
    std::uint32_t mask = 0;
    for (char c : letters)
        for (const TClicheOptionLetter& o : ClicheOptionLetters)
            if (o.Letter == c)
                mask |= o.Bit;
    return mask;
}
