#include "installer/_Pack.h"

#include "installer/_UnPack.h"
#include "platform/Files.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace {

void PutInt32(std::string& out, std::int64_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        throw EInOutError("A text of the archive holds a zero byte");
    out += text;
    out += '\0';
}

} // namespace

TPack::TPack(std::string_view title, std::string_view folderName)
{
    if (const std::string fault = ArchiveNameFault(folderName); !fault.empty())
        throw EInOutError("Can not pack " + fault + " as the product folder: \"" + std::string(folderName) + "\"");
    PutInt32(Header, ArchiveFormat::Version);
    PutText(Header, title);
    PutText(Header, folderName);
}

void TPack::Name(std::string_view name, bool file)
{
    const std::string fault = file ? ArchiveFileNameFault(name) : ArchiveNameFault(name);
    if (!fault.empty())
        throw EInOutError("Can not pack " + fault + ": \"" + std::string(name) + "\"");
    PutText(Commands, name);
}

void TPack::Enter(std::string_view folder)
{
    Commands += static_cast<char>(ArchiveFormat::EnterFolder);
    Name(folder, false);
    ++Depth;
}

void TPack::Up()
{
    if (Depth == 0)
        throw EInOutError("Can not pack a way up above the destination");
    Commands += static_cast<char>(ArchiveFormat::GoUp);
    --Depth;
}

void TPack::File(std::string_view name, std::string_view content)
{
    if (content.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EInOutError("A file is too large for the archive: \"" + std::string(name) + "\"");
    Commands += static_cast<char>(ArchiveFormat::WriteFile);
    Name(name, true);
    PutInt32(Commands, static_cast<std::int64_t>(content.size()));
    Commands += content;
    Content += static_cast<std::int64_t>(content.size());
}

void TPack::Add(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path p(path);
    const std::string name = p.filename().string();
    const fs::file_status status = fs::symlink_status(p);
    if (fs::is_regular_file(status)) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        File(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    if (!fs::is_directory(status))
        throw EInOutError("Can not pack " + path + ": neither a file nor a folder");
    std::vector<fs::path> files, folders;
    for (const fs::directory_entry& e : fs::directory_iterator(p)) {
        const fs::file_status s = e.symlink_status();
        if (fs::is_regular_file(s))
            files.push_back(e.path());
        else if (fs::is_directory(s))
            folders.push_back(e.path());
        else
            throw EInOutError("Can not pack " + e.path().string() + ": neither a file nor a folder");
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    Enter(name);
    for (const fs::path& f : files)
        Add(f.string());
    for (const fs::path& f : folders)
        Add(f.string());
    Up();
}

std::string TPack::Bytes() const
{
    std::string out = Header;
    const std::int64_t size = HasRequiredSize ? RequiredSize : std::min<std::int64_t>(Content, std::numeric_limits<std::int32_t>::max());
    PutInt32(out, size);
    // Every folder entered is closed: the unpacker takes an archive that
    // ends inside one for a damaged one.
    return out + Commands + std::string(static_cast<std::size_t>(Depth), static_cast<char>(ArchiveFormat::GoUp));
}
