#pragma once
// The hidden Tools menu's conversion of an Intel HEX file into a raw binary
// image. The open dialog belongs to the main window; here the chosen file
// is read, checked whole and written beside it with the extension ".bin".
//
// The reader understands the data, end, extended segment (02) and extended
// linear (04) address records, so images above 64 KB read correctly; the
// start-address records (03, 05) carry nothing for the image. It refuses a
// damaged file (a bad checksum or hex digit, a record shorter or longer
// than its byte count, an unknown record type, a record that overlaps one
// read before or lies beyond the largest AVR program) with a message
// naming the line, and then writes nothing.

#include "platform/UserServices.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTools {
public:
    explicit TTools(IUserServices& ui) : UI(ui) {}

    // The image of a HEX text: address 0 up to the end of the highest
    // record; bytes that no record sets are 0. A damaged text raises
    // EDamagedFile with the message for the user.
    static std::vector<std::uint8_t> ReadHex(std::string_view text);

    // Reads fileName and writes the image into fileName with the extension
    // ".bin" (created or overwritten, atomically). A file that cannot be
    // read or is damaged gets an error box and writes nothing; so does a
    // .bin that cannot be written. True when the image was written.
    bool ConvertHexToBinary(const std::string& fileName);

    // 4 M words, the reach of a 22-bit program address.
    static constexpr std::uint32_t MaxImageSize = 0x800000;
    // The box for a line that does not start with ":".
    static constexpr const char* ColonExpectedText = "\" : \" - expected";

private:
    IUserServices& UI;
};
