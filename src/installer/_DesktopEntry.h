#pragma once
// Desktop entries (the freedesktop.org Desktop Entry format), the Linux
// desktop's menu items: the installer writes one for the environment, its
// help and the maker's home page.

#include <string>
#include <string_view>

// A value of the string type: backslashes, line breaks and tabs escaped.
std::string DesktopString(std::string_view text);
// A program's path as the Exec key's one argument: in double quotes, with
// the characters the format reserves inside them escaped and "%" doubled,
// then escaped as a string value.
std::string DesktopExecArgument(std::string_view path);
// A file's path as a "file://" address, every byte but the unreserved ones
// and "/" percent-encoded.
std::string FileUrl(std::string_view path);

// An entry that starts a program (Type=Application).
std::string ApplicationEntry(std::string_view name, std::string_view comment, std::string_view program,
    std::string_view workingFolder, std::string_view icon);
// An entry that opens an address (Type=Link).
std::string LinkEntry(std::string_view name, std::string_view comment, std::string_view url, std::string_view icon);
