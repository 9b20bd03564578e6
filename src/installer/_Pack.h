#pragma once
// Writes the installer's archive (the format is described in _UnPack.h):
// the header, then the commands that rebuild a folder tree. Names the
// unpacker would refuse are refused here already.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPack {
public:
    TPack(std::string_view title, std::string_view folderName);

    void Enter(std::string_view folder);
    void Up();
    void File(std::string_view name, std::string_view content);
    // A file or a folder of the file system, by its own name; a folder with
    // everything in it (files first, then folders, each sorted by name).
    // Links and other special files are refused.
    void Add(const std::string& path);

    // The archive, every folder still open closed; its required size is
    // the sum of the files' lengths unless set.
    std::string Bytes() const;
    std::int64_t ContentBytes() const { return Content; }
    // Set to override the computed size.
    bool HasRequiredSize = false;
    std::int32_t RequiredSize = 0;

private:
    void Name(std::string_view name, bool file);

    std::string Header;
    std::string Commands;
    std::int64_t Content = 0;
    int Depth = 0;
};
