// The chip-file generator on arbitrary text bases, from memory. Expected
// failures are the generator's own errors (and the abort after a template
// entry's box). Anything else is a fault, and so is a chip description
// that does not read back field by field to its last byte, one larger than
// twice the text, or a CR LF copy of a text that converts differently.

#include "chip/_GeneratorChipFiles.h"
#include "platform/RecordingUserServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

class TWalker {
public:
    explicit TWalker(std::string_view bytes) : Bytes(bytes) {}
    bool Ok = true;

    std::uint32_t Integer()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::uint8_t Byte()
    {
        if (Pos >= Bytes.size()) {
            Ok = false;
            return 0;
        }
        return static_cast<std::uint8_t>(Bytes[Pos++]);
    }
    std::string String()
    {
        std::size_t zero = Bytes.find('\0', Pos);
        if (zero == std::string_view::npos) {
            Ok = false;
            Pos = Bytes.size();
            return {};
        }
        std::string s(Bytes.substr(Pos, zero - Pos));
        Pos = zero + 1;
        return s;
    }
    std::uint32_t Count()
    {
        std::uint32_t n = Integer();
        if (n > Bytes.size() - Pos)
            Ok = false;
        return Ok ? n : 0;
    }
    void Strings(int perEntry)
    {
        for (std::uint32_t n = Count(); n > 0 && Ok; --n)
            for (int i = 0; i < perEntry; ++i)
                String();
    }
    bool AtEnd() const { return Ok && Pos == Bytes.size(); }

private:
    std::string_view Bytes;
    std::size_t Pos = 0;
};

bool ReadsBack(std::string_view bytes)
{
    TWalker w(bytes);
    for (int i = 0; i < 12; ++i)
        w.Integer();
    for (int list = 0; list < 4; ++list)
        for (std::uint32_t n = w.Count(); n > 0 && w.Ok; --n) {
            w.String();
            w.Byte();
            w.Byte();
            w.Integer();
        }
    for (std::uint32_t n = w.Count(); n > 0 && w.Ok; --n) {
        w.Integer();
        w.String();
        std::string marker = w.String();
        if (marker != "." && marker != ".." && (marker.empty() || marker[0] != ':'))
            return false;
        if (marker[0] == ':')
            for (int bit = 0; bit < 8; ++bit) {
                std::string name = w.String();
                if (name.empty() || (name[0] == '-' && name != "-"))
                    return false;
            }
    }
    w.Strings(1);
    w.Integer();
    for (int timer = 0; timer < 3; ++timer)
        w.Strings(1);
    w.Strings(1);
    for (std::uint32_t n = w.Count(); n > 0 && w.Ok; --n) {
        w.Integer();
        w.String();
        if ((w.Byte() & 0x7E) != 0)
            return false;
        w.String();
        w.String();
    }
    w.Strings(9);
    w.Strings(2);
    w.Strings(2);
    w.Strings(1);
    w.Strings(1);
    for (int i = 0; i < 3; ++i)
        w.String();
    return w.AtEnd();
}

struct TResult {
    std::string Bytes;
    std::string Error;
    std::vector<std::string> Boxes;
};

TResult Run(std::string_view text)
{
    TRecordingUserServices ui;
    TGeneratorChipFiles generator(ui);
    TResult r;
    try {
        r.Bytes = generator.Convert(text);
    } catch (const EChipBaseError& e) {
        r.Error = e.Message;
        if (r.Error.empty())
            std::abort();
    } catch (const EAbort&) {
        r.Error = "<abort>";
    }
    for (const auto& box : ui.Boxes)
        r.Boxes.push_back(box.Text);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TResult lf = Run(text);
    if (lf.Error.empty() && (!ReadsBack(lf.Bytes) || lf.Bytes.size() > 2 * size))
        std::abort();

    // The CR LF copy has more room for its output, so only the outcomes
    // that no lack of room can have shaped must be the same.
    bool comparable = lf.Error.empty() || (lf.Boxes.empty() && lf.Error != "Out of PSize");
    if (comparable && text.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        TResult other = Run(crlf);
        if (other.Bytes != lf.Bytes || other.Error != lf.Error || other.Boxes != lf.Boxes)
            std::abort();
    }
    return 0;
}
