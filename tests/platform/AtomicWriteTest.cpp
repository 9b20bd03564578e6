// Atomic writes: the temporaries that killed writes leave are removed by
// the next write of the same file, and only those; a write in progress
// keeps its own; what a file held when it was read tells whether someone
// has changed it since; a failed write says which file and why.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The write of bytes to path in a child process killed between writing its
// temporary and renaming it; the names the child left beside the target.
std::set<std::string> KilledWrite(const std::string& path, const std::string& bytes)
{
    const std::string folder = fs::path(path).parent_path().string();
    const std::set<std::string> before = Entries(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        AtomicWriteHook = [](const std::string&) { ::raise(SIGKILL); };
        try {
            WriteFileAtomic(path, bytes);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was killed in its write";
    std::set<std::string> left;
    for (const std::string& name : Entries(folder))
        if (!before.count(name))
            left.insert(name);
    return left;
}

} // namespace

TEST(AtomicWrite, TheNextWriteOfAFileRemovesTheTemporariesItsKilledWritesLeft)
{
    TTempDir dir;
    const std::string page = dir.File("p.alp");
    const std::string other = dir.File("q.alp");
    Write(page, "old");
    Write(other, "other");
    const std::set<std::string> first = KilledWrite(page, "new");
    const std::set<std::string> second = KilledWrite(page, "newer");
    const std::set<std::string> others = KilledWrite(other, "other new");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(first.begin()->rfind(".p.alp.", 0), 0u) << *first.begin() << ": hidden beside the page";
    EXPECT_FALSE(fs::exists(dir.File(*first.begin()))) << "the second write removed the first one's";
    EXPECT_EQ(ReadTextFile(page), "old") << "a killed write leaves the old file";

    // Files that only look like a temporary of the page, and one that is
    // another file's.
    const char* const bystanders[] = {".p.alp.backup", ".p.alp.~tmpABCDE", ".p.alp.~tmpABCDEFG", ".p.alp.~tmpAB-DEF",
        "p.alp.~tmpABCDEF", ".P.ALP.~tmpABCDEF", ".q.alp.~tmpABCDEF", ".p.alp~tmpABCDEF", "p.alp~"};
    for (const char* name : bystanders)
        Write(dir.File(name), name);
    fs::create_directory(dir.File(".p.alp.~tmpFOLDER"));
    Write(dir.File("outside"), "outside");
    fs::create_symlink(dir.File("outside"), dir.File(".p.alp.~tmpLINKED"));

    WriteFileAtomic(page, "saved");
    EXPECT_EQ(ReadTextFile(page), "saved");
    std::set<std::string> expected = {"p.alp", "q.alp", "outside", ".p.alp.~tmpFOLDER", ".p.alp.~tmpLINKED"};
    expected.insert(others.begin(), others.end());
    for (const char* name : bystanders)
        expected.insert(name);
    EXPECT_EQ(Entries(dir.Path()), expected);
    for (const char* name : bystanders)
        EXPECT_EQ(ReadTextFile(dir.File(name)), name);
    EXPECT_EQ(ReadTextFile(dir.File("outside")), "outside");

    // The other file's temporary goes with that file's next write.
    WriteFileAtomic(other, "other saved");
    EXPECT_FALSE(fs::exists(dir.File(*others.begin())));
    EXPECT_EQ(ReadTextFile(other), "other saved");
}

namespace {

int ToChild[2], FromChild[2];

// Tells the parent that the temporary is written, then waits for its word.
void PauseInWrite(const std::string&)
{
    char c = 'w';
    if (::write(FromChild[1], &c, 1) != 1 || ::read(ToChild[0], &c, 1) != 1)
        ::_exit(3);
}

} // namespace

TEST(AtomicWrite, AWriteInProgressKeepsItsTemporaryWhileAnotherWritesTheFile)
{
    TTempDir dir;
    const std::string page = dir.File("p.alp");
    Write(page, "old");
    ASSERT_EQ(::pipe(ToChild), 0);
    ASSERT_EQ(::pipe(FromChild), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        AtomicWriteHook = PauseInWrite;
        try {
            WriteFileAtomic(page, "from the other writer");
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(FromChild[0], &c, 1), 1) << "the other writer has its temporary";
    const std::set<std::string> during = Entries(dir.Path());
    EXPECT_EQ(during.size(), 2u);
    WriteFileAtomic(page, "from this writer");
    EXPECT_EQ(Entries(dir.Path()), during) << "the other writer's temporary stays";
    EXPECT_EQ(ReadTextFile(page), "from this writer");
    ASSERT_EQ(::write(ToChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other write ends well";
    EXPECT_EQ(ReadTextFile(page), "from the other writer");
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"p.alp"});
    for (int fd : {ToChild[0], ToChild[1], FromChild[0], FromChild[1]})
        ::close(fd);
}

TEST(AtomicWrite, AFailedWriteSaysWhichFileAndWhy)
{
    TTempDir dir;
    Write(dir.File("plain"), "a file where a folder should be");
    const std::string path = dir.File("plain/p.bld");
    try {
        WriteFileAtomic(path, "x");
        FAIL() << "written";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Path, path);
        EXPECT_EQ(e.Error, ENOTDIR);
        EXPECT_EQ(SystemErrorText(e.Error, 'E'), "Not a directory");
        EXPECT_EQ(e.Message, "Can not write " + path + ": Not a directory");
    }
}

struct TChangeCase {
    const char* Name;
    bool Existed;                                        // when the stamp was taken
    void (*Change)(const std::string& path, TTempDir&); // afterwards; null: none
    bool Changed;
};

void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

const TChangeCase ChangeCases[] = {
    {"Unchanged", true, nullptr, false},
    {"SameSizeOtherBytes", true, [](const std::string& p, TTempDir&) { Write(p, "page two"); }, true},
    {"OtherSize", true, [](const std::string& p, TTempDir&) { Write(p, "page one and more"); }, true},
    {"RewrittenWithTheSameBytes", true,
        [](const std::string& p, TTempDir&) {
            Write(p, "page one");
            const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        },
        false},
    {"ReplacedAtomicallyWithOtherBytes", true, [](const std::string& p, TTempDir&) { WriteFileAtomic(p, "page 1"); },
        true},
    {"Removed", true, [](const std::string& p, TTempDir&) { fs::remove(p); }, false},
    {"AFolderInItsPlace", true,
        [](const std::string& p, TTempDir&) {
            fs::remove(p);
            fs::create_directory(p);
        },
        false},
    {"ItsFolderAFile", true,
        [](const std::string& p, TTempDir& d) {
            fs::remove_all(fs::path(p).parent_path());
            Write(d.File("sub"), "file");
        },
        false},
    {"StillAbsent", false, nullptr, false},
    {"MadeWhereThereWasNone", false, [](const std::string& p, TTempDir&) { Write(p, "page one"); }, true},
};

class FileChangedSince : public ::testing::TestWithParam<TChangeCase> {};

TEST_P(FileChangedSince, WhatTheStampSays)
{
    const TChangeCase& c = GetParam();
    TTempDir dir;
    fs::create_directory(dir.File("sub"));
    const std::string path = dir.File("sub/p.alp");
    TFileStamp stamp = TFileStamp::Absent(path);
    if (c.Existed) {
        Write(path, "page one");
        stamp = TFileStamp::Of(path, "page one");
    }
    if (c.Change)
        c.Change(path, dir);
    EXPECT_EQ(ChangedSince(stamp, path), c.Changed);
    // No stamp, or one of another file, asks nothing.
    EXPECT_FALSE(ChangedSince(TFileStamp(), path));
    EXPECT_FALSE(ChangedSince(TFileStamp::Of(dir.File("sub/q.alp"), "x"), path));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileChangedSince, ::testing::ValuesIn(ChangeCases),
    [](const ::testing::TestParamInfo<TChangeCase>& info) { return std::string(info.param.Name); });
