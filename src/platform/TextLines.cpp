#include "platform/TextLines.h"

#include "platform/SysUtils.h"

#include <charconv>

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(from, i - from));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    if (from < text.size())
        lines.emplace_back(text.substr(from));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool ParseInt32(std::string_view text, std::int32_t& value)
{
    std::size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ')
        --b;
    if (a + 1 < b && text[a] == '+' && text[a + 1] != '-')
        ++a;
    const char* first = text.data() + a;
    const char* last = text.data() + b;
    if (first == last)
        return false;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last)
        return false;
    value = v;
    return true;
}

const std::string& TLineReader::ReadLine()
{
    if (AtEnd())
        throw EDamagedFile("The file ends early");
    return Lines[At++];
}

std::int32_t TLineReader::ReadInteger()
{
    const std::string& line = ReadLine();
    std::int32_t v = 0;
    if (!ParseInt32(line, v))
        throw EDamagedFile("Not an integer: " + line);
    return v;
}
