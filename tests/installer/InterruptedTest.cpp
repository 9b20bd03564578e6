// Installs and uninstalls stopped at every step in turn, as a kill would
// stop them: every installed file is then the old or the new version,
// never a part of one, and the next run finishes the job. The steps are
// counted through the hook both programs call before each change.

#include "SetupRig.h"

#include "installer/InstalledList.h"
#include "installer/_UnInstaller.h"
#include "support/FileTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

// Not an Exception: nothing in the programs catches it, as nothing runs
// on after a kill.
struct TKilled {};

// Throws at the given step (counted from 1).
struct TKillAt {
    explicit TKillAt(int step) : Step(step)
    {
        InstallationStepHook = [this] {
            if (++Steps == Step)
                throw TKilled{};
        };
    }
    ~TKillAt() { InstallationStepHook = nullptr; }
    TKillAt(const TKillAt&) = delete;
    TKillAt& operator=(const TKillAt&) = delete;
    int Step;
    int Steps = 0;
};

// Runs, stopped at the step; false when the run ended before it (steps:
// the steps it took).
bool StoppedAt(int step, int& steps, const std::function<void()>& run)
{
    TKillAt kill(step);
    bool stopped = false;
    try {
        run();
    } catch (const TKilled&) {
        stopped = true;
    }
    steps = kill.Steps;
    if (!stopped)
        EXPECT_EQ(step, steps + 1);
    return stopped;
}

// The product's tree with each file's content naming the version; the
// second version drops one file and adds a file and a folder.
std::map<std::string, std::string> Files(int version)
{
    const std::string v = " v" + std::to_string(version);
    std::map<std::string, std::string> files = {
        {"Trelmix", Elf + "environment" + v},
        {"UninstallQZ.dcx", Elf + "uninstaller" + v},
        {ProductIconFile, "png" + v},
        {"help/en/index.md", "# Help" + v},
        {"help/ru/index.md", "# Help ru" + v},
        {"examples/Blink/Blink.alp", "page" + v},
    };
    if (version == 1)
        files["old.txt"] = "only in the first";
    else
        files["examples/New/New.alp"] = "only in the second";
    return files;
}

std::string Archive(int version)
{
    const auto files = Files(version);
    TPack pack(ProductTitle, ProductFolderName);
    pack.Enter(ProductRootFolder);
    for (const std::string name : {"Trelmix", "UninstallQZ.dcx", ProductIconFile, "old.txt"})
        if (files.count(name))
            pack.File(name, files.at(name));
    pack.Enter("help");
    for (const char* language : {"en", "ru"}) {
        pack.Enter(language);
        pack.File("index.md", files.at(std::string("help/") + language + "/index.md"));
        pack.Up();
    }
    pack.Up();
    pack.Enter("examples");
    pack.Enter("Blink");
    pack.File("Blink.alp", files.at("examples/Blink/Blink.alp"));
    pack.Up();
    if (files.count("examples/New/New.alp")) {
        pack.Enter("New");
        pack.File("New.alp", files.at("examples/New/New.alp"));
        pack.Up();
    }
    pack.Up();
    pack.Up();
    return pack.Bytes();
}

std::string Content(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A home as a desktop has it (its configuration, data and menu folders
// there), before anything is installed. A folder outside the product's own
// that a stopped first installation made (one of these, missing) is not
// known to the run that finishes it, and stays after the uninstallation.
struct THome : TSetupRig {
    THome() : TSetupRig(Archive(1))
    {
        fs::create_directories(Platform.Home + "/.config");
        fs::create_directories(Platform.DataHome + "/applications");
        Before = ReadFileTree(Platform.Home);
    }
    bool Remove() { return RemoveInstallation(UI, Settings, Platform.SettingsFile); }
    // Setup's default there: the data folder.
    std::string Program() const { return Platform.DataHome + "/Varkoda/AVR"; }
    // What the environment does after the installation: it writes its
    // settings file.
    void RunEnvironment() const
    {
        fs::create_directories(fs::path(Platform.SettingsFile).parent_path());
        std::ofstream(Platform.SettingsFile) << "[General]\n";
    }
    void ExpectInstalled(int version)
    {
        for (const auto& [path, content] : Files(version))
            EXPECT_EQ(Content(Program() + "/" + path), content) << path;
        ExpectRecorded(version);
    }
    // The settings lead to the program's folder, whose list names the
    // version's files.
    void ExpectRecorded(int version)
    {
        EXPECT_EQ(InstalledFolder(Settings), Program());
        std::vector<TInstalledEntry> entries;
        ASSERT_TRUE(ParseInstalledList(Content(Program() + "/" + InstalledListFile), entries));
        for (const auto& [path, content] : Files(version))
            EXPECT_EQ(std::count(entries.begin(), entries.end(), TInstalledEntry{'F', Program() + "/" + path}), 1) << path;
    }
    TFileTree Before;
};

// Over a first version, or the first installation.
class InterruptedInstall : public ::testing::TestWithParam<bool> {};

TEST_P(InterruptedInstall, LeavesEachFileOldOrNewAndTheNextRunFinishes)
{
    const bool over = GetParam();
    int steps = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("stopped at step " + std::to_string(step));
        THome home;
        if (over) {
            ASSERT_TRUE(home.Install());
            home.RunEnvironment();
            home.WriteArchive(Archive(2));
        }
        home.UI.Reset();
        if (!StoppedAt(step, steps, [&] { home.Install(); }))
            break;
        // Every file is whole: the old or the new version; over an
        // earlier installation none is missing.
        std::map<std::string, std::vector<std::string>> allowed;
        for (int v = 1; v <= (over ? 2 : 1); ++v)
            for (const auto& [path, content] : Files(v))
                allowed[path].push_back(content);
        for (const auto& [path, contents] : allowed) {
            const std::string file = home.Program() + "/" + path;
            if (!fs::exists(file)) {
                EXPECT_FALSE(over && Files(1).count(path)) << path << ": an installed file is gone";
                continue;
            }
            const std::string now = Content(file);
            EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end()) << path << " holds \"" << now << "\"";
        }
        if (over)
            home.ExpectRecorded(1); // it still looks installed, and is
        home.UI.Reset();
        ASSERT_TRUE(home.Install()) << (home.UI.Boxes.empty() ? "" : home.UI.Boxes.back().Text);
        home.ExpectInstalled(over ? 2 : 1);
        // What either version made is in the record: the uninstaller
        // leaves the home as it was.
        home.Mark();
        home.UI.Reset();
        ASSERT_TRUE(home.Remove()) << home.UI.Boxes.back().Text;
        EXPECT_EQ(FileTreeDifference(home.Before, ReadFileTree(home.Platform.Home)), "");
        EXPECT_TRUE(home.Settings.KeyIsEmpty(""));
    }
    // Folders, files written and renamed, menu entries, the record, the
    // settings.
    EXPECT_GT(steps, 20);
    std::printf("stopped at each of %d steps\n", steps);
}

INSTANTIATE_TEST_SUITE_P(Homes, InterruptedInstall, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "OverAnEarlierVersion" : "FirstInstallation"); });

// Stopped with a new copy written beside the file it replaces, and then
// uninstalled: the copy goes too.
TEST(InterruptedInstall, LeavesNoNewCopyToTheUninstallation)
{
    THome home;
    ASSERT_TRUE(home.Install());
    home.RunEnvironment();
    home.WriteArchive(Archive(2));
    const std::string copy = home.Program() + "/" + TemporaryNameOf("Trelmix");
    InstallationStepHook = [&] {
        if (fs::exists(copy))
            throw TKilled{};
    };
    EXPECT_THROW(home.Install(), TKilled);
    InstallationStepHook = nullptr;
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(Content(home.Program() + "/Trelmix"), Files(1).at("Trelmix")) << "the old one stays until the rename";
    home.Mark();
    home.UI.Reset();
    ASSERT_TRUE(home.Remove()) << home.UI.Boxes.back().Text;
    EXPECT_EQ(FileTreeDifference(home.Before, ReadFileTree(home.Platform.Home)), "");
}

TEST(InterruptedUninstall, IsFinishedByTheNextRun)
{
    int steps = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("stopped at step " + std::to_string(step));
        THome home;
        ASSERT_TRUE(home.Install());
        home.RunEnvironment();
        home.Mark();
        home.UI.Reset();
        if (!StoppedAt(step, steps, [&] { home.Remove(); }))
            break;
        // The next run skips what is gone and removes the rest.
        home.UI.Reset();
        ASSERT_TRUE(home.Remove()) << home.UI.Boxes.back().Text;
        ASSERT_EQ(home.UI.Boxes.size(), 1u);
        EXPECT_EQ(home.UI.Boxes[0].Type, TMsgDlgType::mtInformation);
        EXPECT_EQ(FileTreeDifference(home.Before, ReadFileTree(home.Platform.Home)), "");
        EXPECT_TRUE(home.Settings.KeyIsEmpty(""));
    }
    // Each file, folder and setting, and the settings file.
    EXPECT_GT(steps, 15);
    std::printf("stopped at each of %d steps\n", steps);
}

// The list is removed after every file it names and after its check file.
TEST(InterruptedUninstall, RemovesTheListLast)
{
    THome home;
    ASSERT_TRUE(home.Install());
    home.Mark();
    const std::string list = home.Program() + "/" + InstalledListFile;
    std::vector<std::string> goneBeforeTheList;
    bool listGone = false;
    InstallationStepHook = [&] {
        if (listGone)
            return;
        if (!fs::exists(list)) {
            listGone = true;
            return;
        }
        for (const auto& [path, content] : Files(1))
            if (!fs::exists(home.Program() + "/" + path) &&
                std::find(goneBeforeTheList.begin(), goneBeforeTheList.end(), path) == goneBeforeTheList.end())
                goneBeforeTheList.push_back(path);
    };
    const bool removed = home.Remove();
    InstallationStepHook = nullptr;
    ASSERT_TRUE(removed);
    EXPECT_TRUE(listGone);
    EXPECT_EQ(goneBeforeTheList.size(), Files(1).size());
    EXPECT_FALSE(fs::exists(home.Program() + "/" + InstalledCheckFile));
}

} // namespace
