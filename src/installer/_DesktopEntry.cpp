#include "installer/_DesktopEntry.h"

#include <algorithm>
#include <cctype>

std::string DesktopString(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    // A leading blank would be taken for the separator's.
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

std::string DesktopExecArgument(std::string_view path)
{
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return DesktopString(quoted);
}

std::string FileUrl(std::string_view path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~' || b == '/') {
            url += c;
        } else {
            url += '%';
            url += hex[b >> 4];
            url += hex[b & 15];
        }
    }
    return url;
}

namespace {

// The comment line; none when it would only repeat the name.
std::string Comment(std::string_view name, std::string_view comment)
{
    if (comment.size() == name.size() &&
        std::equal(comment.begin(), comment.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
        return {};
    return "Comment=" + DesktopString(comment) + "\n";
}

} // namespace

std::string ApplicationEntry(std::string_view name, std::string_view comment, std::string_view program,
    std::string_view workingFolder, std::string_view icon)
{
    return "[Desktop Entry]\nType=Application\nName=" + DesktopString(name) + "\n" + Comment(name, comment) +
           "Exec=" + DesktopExecArgument(program) + "\nPath=" + DesktopString(workingFolder) +
           "\nIcon=" + DesktopString(icon) + "\nTerminal=false\nCategories=Development;Electronics;\n";
}

std::string LinkEntry(std::string_view name, std::string_view comment, std::string_view url, std::string_view icon)
{
    return "[Desktop Entry]\nType=Link\nName=" + DesktopString(name) + "\n" + Comment(name, comment) +
           "URL=" + DesktopString(url) + "\nIcon=" + DesktopString(icon) + "\n";
}
