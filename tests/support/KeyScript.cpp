#include "support/KeyScript.h"

#include "platform/CodePage.h"

#include <stdexcept>
#include <string>

namespace {

struct TNamedKey {
    const char* Name;
    TKey Key;
};

constexpr TNamedKey NamedKeys[] = {{"Up", VK_UP}, {"Down", VK_DOWN}, {"Left", VK_LEFT}, {"Right", VK_RIGHT},
    {"Home", VK_HOME}, {"End", VK_END}, {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT}, {"Enter", VK_RETURN},
    {"Esc", VK_ESCAPE}, {"BS", VK_BACK}, {"Del", VK_DELETE}, {"Ins", VK_INSERT}, {"Tab", VK_TAB}};

} // namespace

TKeyStroke ParseKey(std::string_view name)
{
    const std::string whole(name);
    TShiftState shift = 0;
    const std::size_t dash = name.find('-');
    if (dash != std::string_view::npos && dash + 1 < name.size()) {
        for (char m : name.substr(0, dash)) {
            if (m == 'S')
                shift |= ssShift;
            else if (m == 'C')
                shift |= ssCtrl;
            else if (m == 'A')
                shift |= ssAlt;
            else
                throw std::invalid_argument("unknown modifier in " + whole);
        }
        name = name.substr(dash + 1);
    }
    for (const TNamedKey& k : NamedKeys)
        if (name == k.Name)
            return {k.Key, shift};
    if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9')
        return {static_cast<TKey>(VK_F1 + std::stoi(std::string(name.substr(1))) - 1), shift};
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return {static_cast<TKey>(name[0]), shift};
    throw std::invalid_argument("unknown key " + whole);
}

void RunKeyScript(std::string_view script, const std::function<void(const TKeyStroke&)>& key,
    const std::function<void(char)>& type)
{
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i] == '{') {
            const std::size_t close = script.find('}', i);
            if (close == std::string_view::npos)
                throw std::invalid_argument("unclosed key in " + std::string(script));
            key(ParseKey(script.substr(i + 1, close - i - 1)));
            i = close + 1;
            continue;
        }
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(script[i]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        const std::string c = Utf8ToCp1251(script.substr(i, n));
        i += n;
        if (c.size() != 1)
            throw std::invalid_argument("a character Windows-1251 lacks");
        type(c[0]);
    }
}
