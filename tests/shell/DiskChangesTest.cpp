// Saves that could lose someone's work or fail unseen: two environments on
// one project, each saving its pages and its layout file in turn; the exit
// with a layout file or settings that can not be written (a folder that is
// a file, a read-only folder, a read-only and a full small disk); saves
// and compiles killed half-way, whose temporaries the next save or compile
// of the same file removes.
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/OutputFileType.h"
#include "shell/ShellSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

std::string Changed(const std::string& file, char language)
{
    return language == 'R' ? "Файл \"" + file + "\" изменён на диске после того, как был прочитан.\r\nПерезаписать его?"
                           : "The file \"" + file + "\" has been changed on disk since it was read.\r\nOverwrite it?";
}

std::string Image(TShellRig& rig)
{
    return rig.Core->DB.Current->FileImage(rig.Core->DB.Signature);
}

void Edit(TShellRig& rig, const char* keys)
{
    rig.Keys(keys);
    rig.Core->Controller.EndEditing();
    ASSERT_TRUE(rig.Core->DB.Current->Modified);
}

} // namespace

// ---------------------------------------------------------------- two environments on one project

class TwoEnvironments : public ::testing::TestWithParam<char> {};

TEST_P(TwoEnvironments, APageTheOtherSavedIsOverwrittenOnlyWhenTheUserSaysSo)
{
    const char language = GetParam();
    TShellRig mine, theirs;
    const std::string file = mine.Page("Shared.alp", OneChainPage);
    mine.Open(file);
    theirs.Open(file);
    mine.Core->Ops.SetLanguage(language);

    Edit(theirs, "{Down}{Down}b");
    theirs.Core->Controller.Save();
    const std::string saved = ReadTextFile(file);
    ASSERT_EQ(saved, Image(theirs));

    Edit(mine, "{Down}{Down}a");
    mine.UI.Reset();
    mine.UI.Answers = {TModalResult::mrNo};
    mine.Core->Controller.Save();
    ASSERT_THAT(BoxTexts(mine.UI), ElementsAre(Changed(file, language)));
    EXPECT_EQ(mine.UI.Boxes[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(mine.UI.Boxes[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(ReadTextFile(file), saved) << "No keeps the other's page";
    EXPECT_TRUE(mine.Core->DB.Current->Modified);

    mine.UI.Reset();
    mine.UI.Answers = {TModalResult::mrYes};
    mine.Core->Controller.Save();
    EXPECT_THAT(BoxTexts(mine.UI), ElementsAre(Changed(file, language)));
    EXPECT_EQ(ReadTextFile(file), Image(mine));
    EXPECT_FALSE(mine.Core->DB.Current->Modified);

    // The page is now as this environment wrote it: its next save asks
    // nothing; the other's does.
    Edit(mine, "c");
    mine.UI.Reset();
    mine.Core->Controller.Save();
    EXPECT_TRUE(mine.UI.Boxes.empty()) << BoxTexts(mine.UI)[0];
    EXPECT_EQ(ReadTextFile(file), Image(mine));
    Edit(theirs, "d");
    theirs.UI.Reset();
    theirs.UI.Answers = {TModalResult::mrNo};
    theirs.Core->Controller.Save();
    EXPECT_THAT(BoxTexts(theirs.UI), ElementsAre(Changed(file, 'E')));
    EXPECT_EQ(ReadTextFile(file), Image(mine));
}

TEST_P(TwoEnvironments, TheLayoutFileTheOtherWroteIsOverwrittenOnlyWhenTheUserSaysSo)
{
    const char language = GetParam();
    TShellRig mine, theirs;
    const std::string file = mine.Page("Shared.alp", OneChainPage);
    const std::string layout = mine.File("Shared.bld");
    mine.Open(file);
    mine.Core->RFile.SaveBuild();
    theirs.Open(file);
    mine.Core->Ops.SetLanguage(language);

    // The other environment, its window moved, closes first.
    theirs.Window.WindowBounds = {10, 20, 600, 400};
    ASSERT_EQ(theirs.Core->Controller.CloseQuery(false), TCloseAction::caFree);
    const std::string written = ReadTextFile(layout);
    ASSERT_NE(written.find("\r\n10\r\n20\r\n600\r\n400\r\n"), std::string::npos);

    // Save all here: the layout file is asked about and kept on No.
    mine.UI.Reset();
    mine.UI.Answers = {TModalResult::mrNo};
    mine.Core->Controller.SaveAll();
    EXPECT_THAT(BoxTexts(mine.UI), ElementsAre(Changed(layout, language)));
    EXPECT_EQ(ReadTextFile(layout), written);

    // Closing asks again; Yes writes this window's layout.
    mine.UI.Reset();
    mine.UI.Answers = {TModalResult::mrYes};
    EXPECT_EQ(mine.Core->Controller.CloseQuery(false), TCloseAction::caFree);
    EXPECT_THAT(BoxTexts(mine.UI), ElementsAre(Changed(layout, language)));
    EXPECT_NE(ReadTextFile(layout).find("\r\n323\r\n285\r\n471\r\n275\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, TwoEnvironments, ::testing::Values('E', 'R'),
    [](const ::testing::TestParamInfo<char>& info) { return std::string(info.param == 'R' ? "Russian" : "English"); });

TEST(TwoEnvironmentsCompile, APageKeptOnNoStopsTheCompileWithoutSuccess)
{
    TShellRig mine(true), theirs(true);
    const std::string file = mine.Page("Shared.alp", OneChainPage);
    mine.Open(file);
    theirs.Open(file);
    Edit(theirs, "{Down}{Down}b");
    theirs.Core->Controller.Save();
    const std::string saved = ReadTextFile(file);
    Edit(mine, "{Down}{Down}a");
    mine.FakeOperations.ChipName = "AT90S2313";
    mine.UI.Reset();
    mine.UI.Answers = {TModalResult::mrNo};
    mine.Core->Controller.Compile();
    EXPECT_THAT(BoxTexts(mine.UI), ElementsAre(Changed(file, 'E'))) << "no \"Compiled\" after the page was kept";
    EXPECT_EQ(ReadTextFile(file), saved);
    EXPECT_TRUE(mine.Core->DB.Current->Modified);
}

// ---------------------------------------------------------------- writes that fail at exit

namespace {

// A small tmpfs on a folder while the object lives; Mounted() is false
// where this process may not mount one.
class TSmallDisk {
public:
    explicit TSmallDisk(const std::string& folder) : Folder(folder)
    {
        fs::create_directories(folder);
        Ok = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~TSmallDisk()
    {
        if (Ok)
            ::umount2(Folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return Ok; }
    bool MakeReadOnly()
    {
        return ::mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k,mode=0755") == 0;
    }
    // Fills the disk to its last block.
    void Fill() const
    {
        std::ofstream out(Folder + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }

private:
    std::string Folder;
    bool Ok = false;
};

enum class TBreak { FolderIsAFile, ReadOnlyFolder, ReadOnlyDisk, FullDisk, Nothing };

struct TExitCase {
    const char* Name;
    TBreak Break;
    bool SettingsFail;
    const char* Reason; // why the layout file was not written; null: it was
    int Error;          // the error number of that reason
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

const TExitCase ExitCases[] = {
    {"FolderIsAFile", TBreak::FolderIsAFile, false, "Not a directory", ENOTDIR},
    {"FolderIsAFileAndTheSettings", TBreak::FolderIsAFile, true, "Not a directory", ENOTDIR},
    {"ReadOnlyFolder", TBreak::ReadOnlyFolder, false, "Permission denied", EACCES},
    {"ReadOnlyDisk", TBreak::ReadOnlyDisk, true, "Read-only file system", EROFS},
    {"FullDisk", TBreak::FullDisk, false, "No space left on device", ENOSPC},
    {"OnlyTheSettings", TBreak::Nothing, true, nullptr, 0},
};

// What closing the window did, as a child process saw it.
struct TExitSeen {
    TCloseAction Action = TCloseAction::caNone;
    std::vector<std::string> Boxes; // UTF-8
};

struct TExitJob {
    TShellRig* Rig;
    char Language;
    int Pipe;
};

int CloseTheWindow(void* arg)
{
    auto* job = static_cast<TExitJob*>(arg);
    job->Rig->Core->Ops.SetLanguage(job->Language);
    job->Rig->UI.Reset();
    const TCloseAction action = job->Rig->Core->Controller.CloseQuery(false);
    std::string report(1, static_cast<char>('0' + static_cast<int>(action)));
    for (const std::string& box : BoxTexts(job->Rig->UI))
        report += '\0' + box;
    return ::write(job->Pipe, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}

// Closes the window in a child process (without root's rights when asked,
// so that folder permissions hold), in the language.
TExitSeen CloseInChild(TShellRig& rig, char language, bool unprivileged)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    TExitJob job{&rig, language, fds[1]};
    int code = -1;
    if (unprivileged) {
        code = RunUnprivileged(CloseTheWindow, &job);
    } else {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(CloseTheWindow(&job));
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            code = WEXITSTATUS(status);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(code, 0);
    TExitSeen seen;
    if (report.empty())
        return seen;
    seen.Action = static_cast<TCloseAction>(report[0] - '0');
    for (std::size_t at = 1; at < report.size();) {
        const std::size_t end = std::min(report.find('\0', at + 1), report.size());
        seen.Boxes.push_back(report.substr(at + 1, end - at - 1));
        at = end;
    }
    return seen;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

class ExitWrites : public ::testing::TestWithParam<TExitCase> {};

TEST_P(ExitWrites, OneBoxNamesEachFileNotWrittenAndWhyAndTheWindowCloses)
{
    const TExitCase& c = GetParam();
    TShellRig rig;
    const std::string folder = rig.File("project");
    std::optional<TSmallDisk> disk;
    if (c.Break == TBreak::ReadOnlyDisk || c.Break == TBreak::FullDisk) {
        disk.emplace(folder);
        if (!disk->Mounted())
            GTEST_SKIP() << "no small disk can be mounted here";
    }
    fs::create_directories(folder);
    const std::string page = rig.Page("project/Main.alp", OneChainPage);
    rig.Open(page);
    rig.Core->RFile.SaveBuild();
    std::string layout = folder + "/Main.bld";
    const std::string before = ReadTextFile(layout);
    ASSERT_FALSE(before.empty());
    rig.Window.WindowBounds = {1, 2, 300, 200};
    rig.Settings.FailWrites = c.SettingsFail;

    // Where the layout file goes, nothing can be written.
    std::string look = folder; // the folder whose entries must not change
    switch (c.Break) {
    case TBreak::FolderIsAFile:
        fs::rename(folder, rig.File("moved"));
        std::ofstream(folder) << "a file where the project's folder was";
        look = rig.File("moved");
        layout = look + "/Main.bld";
        break;
    case TBreak::ReadOnlyFolder:
        ::chmod(rig.Folder.Path().c_str(), 0755);
        ::chmod(folder.c_str(), 0555);
        break;
    case TBreak::ReadOnlyDisk:
        ASSERT_TRUE(disk->MakeReadOnly());
        break;
    case TBreak::FullDisk:
        disk->Fill();
        break;
    case TBreak::Nothing:
        break;
    }
    const std::set<std::string> entries = Entries(look);

    for (const char language : {'E', 'R'}) {
        SCOPED_TRACE(language);
        const TExitSeen seen = CloseInChild(rig, language, c.Break == TBreak::ReadOnlyFolder);
        EXPECT_EQ(seen.Action, TCloseAction::caFree) << "the window closes all the same";
        std::string expected;
        if (c.Reason) {
            const std::string why =
                language == 'E' ? std::string(c.Reason) : Cp1251ToUtf8(SystemErrorText(c.Error, language));
            const std::string name = folder + "/Main.bld";
            expected = language == 'R' ? "Файл расположения \"" + name + "\" (окна и опции проекта) не записан: " + why
                                       : "The layout file \"" + name +
                                             "\" (the windows and the project options) was not written: " + why;
        }
        if (c.SettingsFail)
            expected += std::string(expected.empty() ? "" : "\r\n") +
                        (language == 'R' ? "Настройки не записаны: " : "The settings were not written: ") +
                        "Failed to write the settings";
        EXPECT_THAT(seen.Boxes, ElementsAre(expected));
        EXPECT_EQ(Entries(look), entries) << "no temporary left, nothing else written";
        if (c.Reason) {
            EXPECT_EQ(ReadTextFile(layout), before);
        } else {
            EXPECT_NE(ReadTextFile(layout).find("\r\n1\r\n2\r\n300\r\n200\r\n"), std::string::npos);
            // As this environment last had it, for the next language's
            // exit.
            std::ofstream(layout, std::ios::binary) << before;
        }
    }
    ::chmod(folder.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitWrites, ::testing::ValuesIn(ExitCases),
    [](const ::testing::TestParamInfo<TExitCase>& info) { return std::string(info.param.Name); });

TEST(ExitWritesNothingFails, NoBox)
{
    TShellRig rig;
    rig.Open(rig.Page("Main.alp", OneChainPage));
    rig.UI.Reset();
    EXPECT_EQ(rig.Core->Controller.CloseQuery(false), TCloseAction::caFree);
    EXPECT_TRUE(rig.UI.Boxes.empty());
    EXPECT_TRUE(fs::exists(rig.File("Main.bld")));
    EXPECT_EQ(ReadShellSettings(rig.Settings).AutoLoad, rig.File("Main.alp"));
}

// ---------------------------------------------------------------- killed saves and compiles

namespace {

struct TKillCase {
    const char* Name;
    const char* Target; // the file whose write is killed
    void (*Command)(TShellRig& rig);
};

void PrintTo(const TKillCase& c, std::ostream* os) { *os << c.Name; }

void Save(TShellRig& rig)
{
    rig.Keys("{Down}{Down}k");
    rig.Core->Controller.EndEditing();
    rig.Core->Controller.Save();
}

void Compile(TShellRig& rig)
{
    rig.Keys("{Down}{Down}{End} ");
    rig.Core->Controller.EndEditing();
    rig.Core->Controller.Compile();
}

const TKillCase KillCases[] = {
    {"Save", "Main.alp", Save},
    {"SaveOfAnotherPage", "Lib.alg", Save},
    {"CompileWritingItsImage", "Main.hex", Compile},
    {"CompileWritingTheLayout", "Main.bld", Compile},
};

const char* KilledTarget = nullptr;

void KillAtTarget(const std::string& temporary)
{
    if (temporary.find(std::string("/.") + KilledTarget + ".") != std::string::npos)
        ::raise(SIGKILL);
}

std::set<std::string> Hidden(const std::string& folder)
{
    std::set<std::string> names;
    for (const std::string& name : Entries(folder))
        if (name[0] == '.')
            names.insert(name);
    return names;
}

} // namespace

class KilledCommands : public ::testing::TestWithParam<TKillCase> {};

TEST_P(KilledCommands, TheNextSameCommandRemovesTheTemporariesTheyLeftAndNoOther)
{
    const TKillCase& c = GetParam();
    TShellRig rig;
    WriteOutputFileType(rig.Settings, otIntelHex);
    const std::string main = rig.Page("Main.alp", "V 5 2 \"A\"\nF \"NOP\"\n");
    rig.Page("Lib.alg", OneChainPage);
    rig.Open(main);
    rig.Core->Ops.SetChipName("AT90S2313");
    ASSERT_EQ(rig.Core->Chip.GetName(), "AT90S2313");
    rig.Core->Controller.Compile();
    ASSERT_TRUE(fs::exists(rig.File("Main.hex"))) << BoxTexts(rig.UI).back();
    if (std::string(c.Target) == "Lib.alg")
        rig.Open(rig.File("Lib.alg"));
    // A temporary of another file, left by a killed write of it.
    std::ofstream(rig.File(".Other.alp.~tmpA1b2C3")) << "another file's";
    const std::set<std::string> before = Hidden(rig.Folder.Path());

    KilledTarget = c.Target;
    const pid_t pid = ::fork();
    if (pid == 0) {
        AtomicWriteHook = KillAtTarget;
        c.Command(rig);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed in the write of " << c.Target;
    std::set<std::string> left = Hidden(rig.Folder.Path());
    for (const std::string& name : before)
        left.erase(name);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->rfind(std::string(".") + c.Target + ".", 0), 0u) << *left.begin();

    rig.UI.Reset();
    c.Command(rig);
    EXPECT_FALSE(fs::exists(rig.File(*left.begin()))) << "removed by the next " << c.Name;
    EXPECT_EQ(Hidden(rig.Folder.Path()), before) << "another file's temporary stays";
    EXPECT_FALSE(rig.Core->DB.Current->Modified);
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledCommands, ::testing::ValuesIn(KillCases),
    [](const ::testing::TestParamInfo<TKillCase>& info) { return std::string(info.param.Name); });
