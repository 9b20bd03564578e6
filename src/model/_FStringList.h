#pragma once

#include <string>
#include <vector>

// A string list whose lines can be padded to the longest, for columns.
class TFStringList : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;

    // Pads every line with blanks to the greatest length: after the text
    // when right is set (left-aligned), before it otherwise.
    void UpLength(bool right)
    {
        std::size_t longest = 0;
        for (const auto& s : *this)
            longest = s.size() > longest ? s.size() : longest;
        for (auto& s : *this) {
            if (s.size() < longest) {
                std::string pad(longest - s.size(), ' ');
                s = right ? s + pad : pad + s;
            }
        }
    }
};
