// The Intel HEX reader on arbitrary text: it reads an image or refuses the
// text with a clear error; an image it read, written again by the HEX
// writer, reads back the same.

#include "compiler/_FormatFiles.h"
#include "model/_Tools.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> image;
    try {
        image = TTools::ReadHex(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0;
    }
    if (image.size() > TTools::MaxImageSize)
        std::abort();
    try {
        if (TTools::ReadHex(FormatFiles::HexText(image.data(), image.size())) != image)
            std::abort();
    } catch (const Exception&) {
        std::abort();
    }
    return 0;
}
