#include "AvrdudeConf.h"

#include <fstream>
#include <sstream>

namespace {

std::map<std::string, TAvrdudeValues> Read()
{
    std::map<std::string, TAvrdudeValues> parts;
    std::ifstream in("/etc/avrdude.conf");
    std::string line, part, memory;
    bool inPart = false;
    auto unquote = [](std::string v) {
        const auto a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
        v = a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        return v;
    };
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "part") {
            inPart = true;
            part.clear();
            memory.clear();
            continue;
        }
        if (!inPart)
            continue;
        if (key == "memory") {
            memory = unquote(line.substr(line.find("memory") + 6));
            continue;
        }
        if (key == ";") {
            if (memory.empty())
                inPart = false;
            memory.clear();
            continue;
        }
        const auto eq = line.find('='), end = line.rfind(';');
        if (eq == std::string::npos || end == std::string::npos || end < eq)
            continue;
        const std::string value = unquote(line.substr(eq + 1, end - eq - 1));
        if (key == "desc" && memory.empty() && part.empty()) {
            part = value;
            continue;
        }
        if (!part.empty())
            parts[part][memory.empty() ? key : memory + "." + key] = value;
    }
    return parts;
}

} // namespace

const std::map<std::string, TAvrdudeValues>& AvrdudeParts()
{
    static const auto parts = Read();
    return parts;
}

std::optional<std::uint32_t> AvrdudeNumber(const TAvrdudeValues& part, const std::string& key)
{
    auto v = part.find(key);
    if (v == part.end())
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(v->second, nullptr, 0));
}
