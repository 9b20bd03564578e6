#include "support/FileTree.h"

#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

TFileTree ReadFileTree(const std::string& root)
{
    namespace fs = std::filesystem;
    TFileTree tree;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec)))
        return tree;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = fs::relative(it->path(), root).string();
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
        if (S_ISLNK(st.st_mode))
            tree[path] = "link " + fs::read_symlink(it->path(), ec).string();
        else if (S_ISDIR(st.st_mode))
            tree[path] = std::string("dir ") + mode;
        else
            tree[path] = std::string("file ") + mode + " " + ReadTextFile(it->path().string());
    }
    return tree;
}

std::string FileTreeDifference(const TFileTree& before, const TFileTree& after)
{
    std::string out;
    for (const auto& [path, what] : before) {
        const auto a = after.find(path);
        if (a == after.end())
            out += "- " + path + "\n";
        else if (a->second != what)
            out += "~ " + path + "\n";
    }
    for (const auto& [path, what] : after)
        if (!before.count(path))
            out += "+ " + path + "\n";
    return out;
}
