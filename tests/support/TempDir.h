#pragma once
// Files for tests: a private folder for one test, removed with everything
// in it, and whole-file reads.

#include <string>

// The file's bytes as a string; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

// Where a test keeps a file to be looked at after the run (a picture, a
// printout): the build's artefacts folder, made when it is missing.
std::string ArtefactFile(const std::string& name);

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs fn in a child process without root's rights (as "nobody"), so that
// folder permissions hold even when the tests run as root. Returns fn's
// result, or -1 when the child could not be run.
int RunUnprivileged(int (*fn)(void*), void* arg);

// Runs fn in a child process whose files may grow to at most maxBytes, so
// that a write past that fails as on a full disk. Returns fn's result, or
// -1 when the child could not be run.
int RunWithFileSizeLimit(int (*fn)(void*), void* arg, unsigned long maxBytes);
