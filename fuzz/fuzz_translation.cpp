// The translation-file reader on arbitrary contents, read both from memory
// and through a file in the program folder; the first line also serves as
// a table name. Expected failures are line messages; anything else, and a
// disagreement between the two ways, is a fault.

#include "model/_AlgorithmMessages.h"
#include "model/_LineMessage.h"
#include "model/_StringDecoder.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"

#include "ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The program folder, where the decoder looks for its tables.
const std::string& Folder()
{
    static const std::string& folder = []() -> const std::string& {
        const std::string& f = ScratchFolder("fuzz-translation");
        SetProgramFolderForTests(f);
        return f;
    }();
    return folder;
}

void WriteFile(const std::string& path, std::string_view contents)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), f) != contents.size())
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TAlgorithmMessages messages;
    TRecordingUserServices ui;
    std::string_view contents(reinterpret_cast<const char*>(data), size);
    WriteFile(Folder() + "/t.dcd", contents);

    TStringDecoder decoder(ui, messages);
    TStringDecoder::TCodeTable codes = TStringDecoder::Identity();
    bool parsed = decoder.ReadTable(contents, codes);

    std::string text(256, '\0');
    for (int i = 0; i < 256; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>(i);
    try {
        decoder.Decode("t", text);
        if (!parsed || decoder.Count() != 1)
            std::abort();
        for (int i = 0; i < 256; ++i)
            if (static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]) != codes[static_cast<std::size_t>(i)])
                std::abort();
    } catch (const ELineMessage&) {
        if (parsed || decoder.Count() != 0 || decoder.CurrentIndex() != -1)
            std::abort();
    }

    // The first line as a name: most are missing or refused; none may
    // reach outside the folder.
    std::string name(contents.substr(0, std::min<std::size_t>(contents.find('\n'), 64)));
    try {
        std::string sample = "abc";
        decoder.Decode(name, sample);
        std::string path = decoder.FileName();
        if (path.rfind(Folder() + "/", 0) != 0 || path.find('/', Folder().size() + 1) != std::string::npos)
            std::abort();
    } catch (const ELineMessage&) {
    }
    return 0;
}
