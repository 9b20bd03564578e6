// Files from outside where something else stands: every reader of the
// environment (a page opened, a page brought in by "Compile:", a "Load:"
// file, the layout file, a chip description, a translation file, a HEX
// file) meets a FIFO, a folder and a device in the place of its file, and
// refuses each at once with its own message. A FIFO is the one that used
// to hang: its open waits for a writer. A watchdog plays that writer after
// a while, so that a reader that waits fails the test instead of hanging
// it.
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/SysUtils.h"
#include "model/_LineMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

enum class TKind { Fifo, Folder, Device };

const char* KindName(TKind k)
{
    switch (k) {
    case TKind::Fifo: return "Fifo";
    case TKind::Folder: return "Folder";
    default: return "Device";
    }
}

// After a while, opens the FIFO's writing end when a reader waits on it,
// which lets that reader go on; Unblocked then tells that one waited.
class TFifoWatchdog {
public:
    explicit TFifoWatchdog(std::string path) : Path(std::move(path)), Thread([this] { Watch(); }) {}
    ~TFifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Done = true;
        }
        Wake.notify_all();
        Thread.join();
    }
    bool Unblocked() const { return UnblockedFlag; }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        // Long enough that only a reader that waits for a writer is still
        // in its open when it ends.
        if (Wake.wait_for(lock, 3s, [this] { return Done; }))
            return;
        while (!Done) {
            // Succeeds only while a reader has the FIFO open.
            const int fd = ::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                UnblockedFlag = true;
                ::close(fd);
            }
            Wake.wait_for(lock, 100ms, [this] { return Done; });
        }
    }

    std::string Path;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Done = false;
    std::atomic<bool> UnblockedFlag{false};
    std::thread Thread;
};

// Puts a thing of the kind at path.
void Make(TKind kind, const std::string& path)
{
    switch (kind) {
    case TKind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; break;
    case TKind::Folder: ASSERT_TRUE(std::filesystem::create_directory(path)) << path; break;
    case TKind::Device: std::filesystem::create_symlink("/dev/zero", path); break;
    }
}

std::string LastBox(const TRecordingUserServices& ui)
{
    return ui.Boxes.empty() ? std::string("<no box>") : Cp1251ToUtf8(ui.Boxes.back().Text);
}

bool StatusShown(const TRecordingUserServices& ui, const std::string& text)
{
    for (const std::string& s : ui.StatusTexts)
        if (Cp1251ToUtf8(s) == text)
            return true;
    return false;
}

std::string StatusTexts(const TRecordingUserServices& ui)
{
    std::string all;
    for (const std::string& s : ui.StatusTexts)
        all += "[" + Cp1251ToUtf8(s) + "] ";
    return all;
}

// One reader: the name of the file it expects in the rig's folder, and
// the run that makes it read that file; the run checks the message.
struct TReader {
    const char* Name;
    const char* File;
    void (*Run)(TShellRig& rig, const std::string& path);
};

// A project page that a compile reads, with the first chip.
void CompileProject(TShellRig& rig, std::string_view lines)
{
    rig.Open(rig.Page("Main.alp", lines));
    rig.Core->Operations.SetChipName("AT90S2313");
    ASSERT_EQ(rig.Core->Chip.GetName(), "AT90S2313");
    rig.UI.Reset();
    rig.Core->Controller.Compile();
}

const TReader Readers[] = {
    {"Page", "Main.alp",
        [](TShellRig& rig, const std::string& path) {
            rig.Open(path);
            EXPECT_EQ(LastBox(rig.UI), "Can not open file:\"" + path + "\"");
            EXPECT_EQ(rig.Core->DB.LastIndex(), -1);
        }},
    {"CompiledPage", "Lib.alg",
        [](TShellRig& rig, const std::string&) {
            CompileProject(rig, "Y 0 \"Compile: Lib\"\n");
            EXPECT_TRUE(StatusShown(rig.UI, "Can not load file \"Lib.alg\"")) << StatusTexts(rig.UI);
        }},
    {"LoadedFile", "data.bin",
        [](TShellRig& rig, const std::string&) {
            CompileProject(rig, "Y 0 \"Load: data.bin\"\n");
            EXPECT_TRUE(StatusShown(rig.UI, "File not found")) << StatusTexts(rig.UI);
        }},
    {"LayoutFile", "Main.bld",
        [](TShellRig& rig, const std::string& path) {
            rig.Open(rig.Page("Main.alp", OneChainPage));
            EXPECT_EQ(LastBox(rig.UI), "Can not read file \"" + path + "\"");
            EXPECT_EQ(rig.Core->DB.LastIndex(), 0) << "the project opens";
        }},
    {"ChipDescription", "X1.Chp",
        [](TShellRig& rig, const std::string& path) {
            SetProgramFolderForTests(rig.Folder.Path());
            rig.Core->Chip.LoadFromFile("X1");
            EXPECT_EQ(LastBox(rig.UI), "Can not load file  \" " + path + " \"");
            EXPECT_EQ(rig.Core->Chip.GetName(), "");
        }},
    {"TranslationFile", "table.dcd",
        [](TShellRig& rig, const std::string& path) {
            SetProgramFolderForTests(rig.Folder.Path());
            rig.Core->XStr.SetText("\"ab\"(table)");
            std::string message = "<none>";
            try {
                rig.Core->XStr.ReadString();
            } catch (const ELineMessage& e) {
                message = Cp1251ToUtf8(e.Message);
            }
            EXPECT_EQ(message, "Can not open file: \"" + path + "\". ()");
        }},
    {"HexFile", "image.hex",
        [](TShellRig& rig, const std::string& path) {
            EXPECT_FALSE(rig.Core->Tools.ConvertHexToBinary(path));
            EXPECT_EQ(LastBox(rig.UI), "Not a file: " + path);
            EXPECT_FALSE(std::filesystem::exists(ChangeFileExt(path, ".bin")));
        }},
};

struct TCase {
    const TReader* Reader;
    TKind Kind;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Reader->Name << " " << KindName(c.Kind); }

std::vector<TCase> Cases()
{
    std::vector<TCase> cases;
    for (const TReader& r : Readers)
        for (TKind k : {TKind::Fifo, TKind::Folder, TKind::Device})
            cases.push_back({&r, k});
    return cases;
}

class OutsideFiles : public ::testing::TestWithParam<TCase> {};

TEST_P(OutsideFiles, AnythingButAPlainFileIsRefusedAtOnceWithTheReadersMessage)
{
    const TCase& c = GetParam();
    TShellRig rig;
    const std::string path = rig.File(c.Reader->File);
    Make(c.Kind, path);
    std::optional<TFifoWatchdog> watchdog;
    if (c.Kind == TKind::Fifo)
        watchdog.emplace(path);
    c.Reader->Run(rig, path);
    if (watchdog) {
        EXPECT_FALSE(watchdog->Unblocked()) << "the reader waited for a writer to the FIFO";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideFiles, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<TCase>& i) {
        return std::string(i.param.Reader->Name) + "_" + KindName(i.param.Kind);
    });

// A file far larger than a page can be, and sparse, so that it costs no
// disk: the page readers refuse it by its size before they read it (they
// used to allocate its whole size), each with its own message.
TEST(PageSize, AFileTooLargeToBeAPageIsRefusedByItsNameBeforeItIsRead)
{
    constexpr off_t Huge = off_t{64} << 30;
    TShellRig rig;
    const std::string lib = rig.File("Lib.alg");
    {
        const int fd = ::open(lib.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, Huge), 0);
        ::close(fd);
    }
    CompileProject(rig, "Y 0 \"Compile: Lib\"\n");
    EXPECT_TRUE(StatusShown(rig.UI, "Can not load file \"Lib.alg\"")) << StatusTexts(rig.UI);
    EXPECT_EQ(rig.Core->DB.LastIndex(), 0) << "only the project page is open";

    rig.UI.Reset();
    rig.Open(lib);
    EXPECT_EQ(LastBox(rig.UI), "Can not open file:\"" + lib + "\"");
    EXPECT_EQ(rig.Core->DB.LastIndex(), 0);
}

} // namespace
