#pragma once
// Windows-1251 is the code page of every text in the core (page files,
// chip files, message tables). Qt and the file system speak Unicode; the
// conversion happens at their edge, through this one table.

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a Windows-1251 byte; 0 for the one byte (0x98)
// that the code page leaves undefined.
char32_t Cp1251ToCodePoint(unsigned char byte);

// The Windows-1251 byte of a code point, or -1 when the code page has none.
int CodePointToCp1251(char32_t cp);

// Undefined bytes become U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);

// Characters the code page lacks, and malformed UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view text);

// The line breaks of a text written for the desktop the material knew,
// where a carriage return alone breaks a line as well as one followed by a
// line feed ("\r\r" is two breaks), as Qt breaks lines: at line feeds.
std::string WithLineFeeds(std::string_view text);
