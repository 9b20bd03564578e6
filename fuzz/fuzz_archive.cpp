// The installer's archive reader on arbitrary bytes, unpacking into a
// scratch folder: it unpacks or refuses, and never writes outside the
// destination. Checked after every input:
// - nothing outside the destination changed (a file beside it and the
//   folders above it, two levels up, stay as they were), though the
//   destination holds a link to a folder outside and a link to that file;
// - the header's folder name is one plain name when the archive opens;
// - every name written is a plain name without a control character, no
//   file takes the name of the installation's list, and nothing written
//   is a link;
// - an archive that a plain reading of the format finds damaged (a bad
//   name, a length past the end, going up above the destination, ending
//   inside a folder, no folder at all) is refused by the check before
//   anything is written, and one it finds whole is unpacked.

#include "installer/_Product.h"
#include "installer/_UnPack.h"
#include "platform/RecordingUserServices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct TScratch {
    TScratch()
    {
        std::string root = (fs::temp_directory_path() / "fuzz_archive.XXXXXX").string();
        if (!::mkdtemp(root.data()))
            std::abort();
        Root = root;
        Dest = Root + "/one/two/dest";
        fs::create_directories(Dest);
        fs::create_directory(Root + "/outside");
        std::ofstream(Root + "/outside/beside") << "beside";
        Around = Tree();
    }
    ~TScratch() { fs::remove_all(Root); }

    // Every path outside the destination with its kind, and a file's content.
    std::string Tree() const
    {
        std::string tree;
        for (auto it = fs::recursive_directory_iterator(Root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string path = it->path().string();
            if (path == Dest) {
                it.disable_recursion_pending();
                continue;
            }
            if (path == Root + "/data.z")
                continue;
            if (it->is_symlink()) {
                tree += path + " link\n";
            } else if (it->is_directory()) {
                tree += path + " dir\n";
            } else {
                // The content itself: a write through a link may keep the size.
                std::ifstream in(path, std::ios::binary);
                tree += path + " file " + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
            }
        }
        return tree;
    }
    // A fresh destination with its two planted links.
    void Reset() const
    {
        fs::remove_all(Dest);
        fs::create_directory(Dest);
        fs::create_directory_symlink(Root + "/outside", Dest + "/L");
        fs::create_symlink(Root + "/outside/beside", Dest + "/F");
    }

    std::string Root, Dest, Around;
};

bool PlainName(std::string_view n)
{
    if (n.empty() || n == "." || n == "..")
        return false;
    for (const char c : n)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return !(n.size() >= 2 && n[1] == ':' && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')));
}

// A plain reading of the format: whether the archive is whole and every
// name in it plain (the header having been read).
bool Whole(std::string_view a, std::size_t at)
{
    const auto text = [&](std::string& out) {
        const std::size_t end = a.find('\0', at);
        if (end == std::string_view::npos)
            return false;
        out = std::string(a.substr(at, end - at));
        at = end + 1;
        return true;
    };
    int depth = 0;
    bool folder = false;
    while (at < a.size()) {
        const unsigned char command = static_cast<unsigned char>(a[at++]);
        std::string name;
        if (command == 0) {
            if (!text(name) || !PlainName(name))
                return false;
            ++depth;
            folder = true;
        } else if (command == 1) {
            if (depth-- == 0)
                return false;
        } else if (command == 2) {
            if (!text(name) || !PlainName(name) || name == InstalledListFile || name == InstalledCheckFile ||
                a.size() - at < 4)
                return false;
            std::uint32_t n = 0;
            std::memcpy(&n, a.data() + at, 4);
            at += 4;
            if (n > 0x7fffffffu || n > a.size() - at)
                return false;
            at += n;
        } else {
            return false;
        }
    }
    return depth == 0 && folder;
}

void Expect(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TScratch scratch;
    scratch.Reset();
    const std::string archiveFile = scratch.Root + "/data.z";
    std::ofstream(archiveFile, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
        static_cast<std::streamsize>(size));

    TRecordingUserServices ui;
    TUnPack archive(ui);
    archive.Language = size % 2;
    if (archive.Open(archiveFile)) {
        Expect(PlainName(archive.FolderName));
        Expect(archive.RequiredSize >= 0);
        archive.DestDir = scratch.Dest;
        const bool whole = Whole(std::string_view(reinterpret_cast<const char*>(data), size), archive.Position);
        bool checked = true;
        try {
            archive.Check();
        } catch (const EUnPackError&) {
            checked = false;
        }
        Expect(checked == whole);
        bool unpacked = true;
        try {
            archive.UnPack();
        } catch (const EUnPackError&) {
            unpacked = false;
        }
        if (!checked) {
            Expect(!unpacked && archive.Written.empty());
        }
        if (unpacked) {
            Expect(PlainName(archive.RootDir));
        }
        for (const TUnPack::TWritten& w : archive.Written) {
            Expect(w.Path.starts_with(scratch.Dest + "/"));
            const std::string rest = w.Path.substr(scratch.Dest.size() + 1);
            for (std::size_t start = 0;;) {
                const std::size_t end = rest.find('/', start);
                Expect(PlainName(std::string_view(rest).substr(start, end - start)));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            const std::string name = rest.substr(rest.find_last_of('/') + 1);
            Expect(w.Folder || (name != InstalledListFile && name != InstalledCheckFile));
            Expect(!fs::is_symlink(w.Path));
        }
    } else {
        Expect(archive.Buffer.empty());
    }
    // The planted links are still links, and what they lead to is as it was.
    Expect(fs::is_symlink(scratch.Dest + "/L") && fs::is_symlink(scratch.Dest + "/F"));
    Expect(scratch.Tree() == scratch.Around);
    return 0;
}
