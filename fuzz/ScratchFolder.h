#pragma once
// A private folder in the temporary folder for the files a fuzz target
// writes: made once per process, on first use, and removed with what it
// holds when the process exits. libFuzzer ends a run, and each process of
// -fork and -jobs, through exit(), so no folder is left behind; a crash
// leaves its folder beside the crash's input.

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& ScratchFolder(const char* prefix)
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}
