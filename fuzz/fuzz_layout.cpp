// The project's layout file on arbitrary bytes, read as opening the project
// reads it: the main window's bounds, the page list, the data table's
// widths, the chip and the simulator windows' blocks. Reading must end,
// with or without its error box, never crash or hang; the main window
// stays on the screen; and the layout the program then writes reads back
// without a complaint and is written again line for line (nothing read is
// lost or changes on the way).
//
// The project lives in a scratch folder with pages beside it, in a
// subfolder and in a folder next to it, so that page lists of every kind
// open real pages.

#include "platform/Files.h"
#include "platform/MemorySettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingCanvas.h"
#include "platform/RecordingUserServices.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"
#include "shell/ShellCore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t ScreenW = 1280, ScreenH = 1024;

class TTabs : public ITabControl {
public:
    std::int32_t Count() const override { return static_cast<std::int32_t>(Captions.size()); }
    std::int32_t Add(const std::string& caption) override
    {
        Captions.push_back(caption);
        return Count() - 1;
    }
    void Remove(std::int32_t index) override
    {
        if (index < 0 || index >= Count())
            return;
        Captions.erase(Captions.begin() + index);
        if (Current >= Count())
            Current = Count() - 1;
    }
    void SetCaption(std::int32_t index, const std::string& caption) override
    {
        if (index >= 0 && index < Count())
            Captions[static_cast<std::size_t>(index)] = caption;
    }
    std::string Caption(std::int32_t index) const override
    {
        return index >= 0 && index < Count() ? Captions[static_cast<std::size_t>(index)] : std::string();
    }
    std::int32_t Selected() const override { return Current; }
    void Select(std::int32_t index) override { Current = index >= 0 && index < Count() ? index : -1; }

    std::vector<std::string> Captions;
    std::int32_t Current = -1;
};

class TPrinter : public IPrinter {
public:
    bool Execute() override { return false; }
    ICanvas* BeginDoc() override { return nullptr; }
    void EndDoc() override {}
};

class TWindow : public IMainWindow {
public:
    TWindowBounds Bounds() const override { return WindowBounds; }
    void SetBounds(const TWindowBounds& b) override
    {
        WindowBounds = b;
        // The window is never put off the screen, not even on the way.
        if (b.Left < 0 || b.Top < 0 || b.Width < 0 || b.Height < 0 || std::int64_t{b.Left} + b.Width > ScreenW
            || std::int64_t{b.Top} + b.Height > ScreenH)
            std::abort();
    }
    void SetCaption(const std::string&) override {}
    std::int32_t ScreenWidth() const override { return ScreenW; }
    std::int32_t ScreenHeight() const override { return ScreenH; }
    bool ExecuteFileDialog(TFileDialog, std::string&) override { return false; }
    void SetProjectDialogFolder(const std::string&) override {}
    IPrinter& Printer() override { return NoPrinter; }
    void Close() override {}
    void ShowHelp(const std::string&) override {}
    void ShowAbout() override {}
    void ShowTemplates() override {}

    TWindowBounds WindowBounds{323, 285, 471, 275};
    TPrinter NoPrinter;
};

class TSetterDialog : public ISetterDialog {
public:
    bool ComponentExists(const TEObj&) override { return false; }
    bool Edit(TEObj&, bool) override { return false; }
    std::string GetCommentary(const T_PObj&) override { return {}; }
    std::string GetSetterName(std::uint16_t) override { return "Setter"; }
};

// One environment without a window.
struct TEnvironment {
    TRecordingUserServices UI;
    TMemorySettings Settings;
    TRecordingCanvas Canvas{900, 540, 96};
    TTabs Tabs;
    TWindow Window;
    TSetterDialog Setter;
    std::unique_ptr<TShellCore> Core;

    TEnvironment() { Core = std::make_unique<TShellCore>(TShellPlatform{UI, Settings, Canvas, Tabs, Window, Setter}); }

    // Opens the project page; its layout file is read.
    void OpenProject(const std::string& page)
    {
        try {
            Core->RFile.OpenFile(page);
        } catch (const EAbort&) {
            std::abort(); // the project page itself always opens
        }
        if (Tabs.Count() < 1)
            std::abort();
    }
};

struct TScratch {
    std::string Root;
    std::string Project; // the project page
    std::string Layout;  // its layout file
};

// The scratch folder: project/Project.alp with A.alg and B.alg beside it,
// project/sub/C.alg, and lib/D.alg next to the project's folder.
const TScratch& Scratch()
{
    static const TScratch scratch = [] {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        // In memory where the system has a file system there: every save
        // (the layout file, each page's backup) is flushed to its disk.
        std::error_code ec;
        std::string pattern = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        pattern += "/trelmix-fuzz-layout-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        TScratch s;
        s.Root = pattern;
        // Removed when the fuzzer ends.
        static const struct TRemove {
            std::string Root;
            ~TRemove()
            {
                std::error_code ignored;
                std::filesystem::remove_all(Root, ignored);
            }
        } remove{s.Root};
        std::filesystem::create_directories(s.Root + "/project/sub");
        std::filesystem::create_directories(s.Root + "/lib");
        s.Project = s.Root + "/project/Project.alp";
        s.Layout = s.Root + "/project/Project.bld";
        TEnvironment maker;
        maker.Core->Controller.NewProject();
        TPg* page = maker.Core->DB.Current;
        if (!page)
            std::abort();
        for (const char* name : {"/project/A.alg", "/project/B.alg", "/project/sub/C.alg", "/lib/D.alg",
                 "/project/Project.alp"}) {
            page->FileName = s.Root + name;
            if (!maker.Core->RFile.SavePage())
                std::abort();
        }
        return s;
    }();
    return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TScratch& s = Scratch();
    {
        std::ofstream out(s.Layout, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }

    std::vector<std::string> written;
    {
        TEnvironment first;
        first.OpenProject(s.Project);
        written = first.Core->RFile.BuildLines();
        first.Core->RFile.SaveBuild();
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(s.Layout);
    if (SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != written)
        std::abort();

    // What the program wrote it reads again without a box, to the same
    // layout.
    TEnvironment again;
    again.OpenProject(s.Project);
    if (!again.UI.Boxes.empty())
        std::abort();
    if (again.Core->RFile.BuildLines() != written)
        std::abort();
    return 0;
}
