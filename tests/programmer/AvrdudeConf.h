#pragma once
// avrdude.conf (Debian's avrdude package, a test-only reference) read for
// the parts' numbers: every "key = value;" of a part by its desc, the keys
// of a memory block as "memory.key", values as written without quotes.
// Missing file: no parts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

using TAvrdudeValues = std::map<std::string, std::string>;

const std::map<std::string, TAvrdudeValues>& AvrdudeParts();

// A number of the part (decimal or 0x hexadecimal), when it has the key.
std::optional<std::uint32_t> AvrdudeNumber(const TAvrdudeValues& part, const std::string& key);
