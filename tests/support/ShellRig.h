#pragma once
// The environment's shell without a window: every shared object made as
// the main window makes them, on a recording canvas, with fakes of what a
// window gives (the tabs, the window's bounds, caption, file dialogs and
// printer, the option dialogs), recorded user services and settings in
// memory. The main window's operations are the core's own, or a recording
// fake when a test asks for it.
//
// Pages go into a private folder: Page() writes a page file from
// page-builder lines; Open() opens one as the Open command would.

#include "editor/EditorShell.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingCanvas.h"
#include "platform/RecordingUserServices.h"
#include "shell/MainWindow.h"
#include "shell/ShellCore.h"
#include "shell/ShellDialogs.h"
#include "shell/_DBPages.h"
#include "support/FakeEditorShell.h"
#include "support/ModelFixture.h"
#include "support/KeyScript.h"
#include "support/TempDir.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TFakeTabs : public ITabControl {
public:
    std::int32_t Count() const override { return static_cast<std::int32_t>(Captions.size()); }
    std::int32_t Add(const std::string& caption) override;
    void Remove(std::int32_t index) override;
    void SetCaption(std::int32_t index, const std::string& caption) override;
    std::string Caption(std::int32_t index) const override;
    std::int32_t Selected() const override { return Current; }
    void Select(std::int32_t index) override;

    std::vector<std::string> Captions; // Windows-1251
    std::int32_t Current = -1;
};

class TFakePrinter : public IPrinter {
public:
    bool Execute() override
    {
        ++Dialogs;
        return Confirm;
    }
    ICanvas* BeginDoc() override
    {
        ++Documents;
        Canvas.Clear();
        return Other ? Other : &Canvas;
    }
    void EndDoc() override { ++Ended; }

    bool Confirm = true;
    int Dialogs = 0, Documents = 0, Ended = 0;
    // A printer of 600 pixels per inch, unless another canvas is given.
    TRecordingCanvas Canvas{4800, 6600, 600};
    ICanvas* Other = nullptr;
};

class TFakeWindow : public IMainWindow {
public:
    TWindowBounds Bounds() const override { return WindowBounds; }
    void SetBounds(const TWindowBounds& b) override
    {
        WindowBounds = b;
        BoundsSet.push_back(b);
    }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    std::int32_t ScreenWidth() const override { return 1280; }
    std::int32_t ScreenHeight() const override { return 1024; }
    // Answers from Answers in turn: a name, or nullopt for Cancel; Cancel
    // when none is left.
    bool ExecuteFileDialog(TFileDialog dialog, std::string& name) override;
    void SetProjectDialogFolder(const std::string& folder) override { ProjectFolder = folder; }
    IPrinter& Printer() override { return PrinterFake; }
    void Close() override { ++Closes; }
    void ShowHelp(const std::string&) override { ++Helps; }
    void ShowAbout() override { ++Abouts; }
    void ShowTemplates() override { ++Templates; }

    TWindowBounds WindowBounds{323, 285, 471, 275};
    std::vector<TWindowBounds> BoundsSet;
    std::string Caption;
    std::string ProjectFolder;
    struct TShown {
        TFileDialog Dialog;
        std::string Preset;
    };
    std::vector<TShown> Dialogs;
    std::deque<std::optional<std::string>> Answers;
    TFakePrinter PrinterFake;
    int Closes = 0, Helps = 0, Abouts = 0, Templates = 0;
};

class TFakeOptions : public IProjectOptions, public IEnvironmentOptions {
public:
    void Execute() override { ++Shows; }
    bool SelectChip() override
    {
        ++ChipChoices;
        return OnSelectChip ? OnSelectChip() : false;
    }
    void SetLanguage(char letter) override { Languages.push_back(letter); }

    int Shows = 0, ChipChoices = 0;
    std::function<bool()> OnSelectChip;
    std::vector<char> Languages;
};

// The main window's operations as a recording: every call by name; a call
// named in Throws raises (EAbort after its box, as a compile error does).
class TRecordingOperations : public IMainWindowOperations {
public:
    void SetLanguage(char letter) override { Call(std::string("SetLanguage ") + letter); }
    void ResetChip() override { Call("ResetChip"); }
    void RunSimulator() override { Call("RunSimulator"); }
    void StopSimulator() override { Call("StopSimulator"); }
    void TraceIntoSimulator() override { Call("TraceIntoSimulator"); }
    void TraceOverSimulator() override { Call("TraceOverSimulator"); }
    void TraceOutSimulator() override { Call("TraceOutSimulator"); }
    void GenerateChipFile() override { Call("GenerateChipFile"); }
    void ExecuteCompiler(bool withMonitor) override
    {
        Call(withMonitor ? "ExecuteCompiler monitor" : "ExecuteCompiler");
        if (OnCompile)
            OnCompile();
    }
    void ResetSimulator() override { Call("ResetSimulator"); }
    bool CanProgramChip() override { return ProgramChip; }
    std::string GetCompileReport() override { return Report; }
    void WriteProjectOptions(std::vector<std::string>& lines) override
    {
        Call("WriteProjectOptions");
        lines.push_back("<project options>");
    }
    void ReadProjectOptions(const std::vector<std::string>& lines, std::size_t& at) override;
    void OpenSimulator() override { Call("OpenSimulator"); }
    void CloseSimulator() override { Call("CloseSimulator"); }
    void RunProgrammer(bool withMonitor) override { Call(withMonitor ? "RunProgrammer monitor" : "RunProgrammer"); }
    void OpenMonitorChip() override { Call("OpenMonitorChip"); }
    bool SelectChipType() override
    {
        Call("SelectChipType");
        return false;
    }
    void SetChipName(const std::string& name) override
    {
        Call("SetChipName " + name);
        ChipName = name;
    }
    std::string GetChipName() override { return ChipName; }
    std::string GetProductCaption() override { return "Varkoda for AVR"; }
    void NewProject() override { Call("NewProject"); }
    bool CheckChipDefined() override
    {
        Call("CheckChipDefined");
        return !ChipName.empty();
    }

    std::vector<std::string> Calls;
    std::vector<std::string> Throws;
    std::function<void()> OnCompile;
    bool ProgramChip = false;
    std::string Report = "Report";
    std::string ChipName;

private:
    void Call(const std::string& name);
};

// A page of one chain (a text head, a vertex and a field), in page-builder
// lines, for tests that need pages but not what is on them.
inline constexpr const char* OneChainPage = R"(
    Y 0 "Head"
    V 5 2 "A"
    F "NOP"
)";

// The texts of the message boxes shown, in UTF-8.
std::vector<std::string> BoxTexts(const TRecordingUserServices& ui);

class TShellRig : public TModelFixture {
public:
    // withFakeOperations: the shell's parts call a TRecordingOperations.
    // The paint box's canvas is width x height pixels.
    explicit TShellRig(bool withFakeOperations = false, std::int32_t width = 900, std::int32_t height = 540);
    // The shell made on another canvas (a view's paint box).
    TShellRig(bool withFakeOperations, ICanvas& screen);
    ~TShellRig();

    // A page file in the rig's folder from page-builder lines; its path.
    std::string Page(const std::string& name, std::string_view lines);
    // Opens the file as the Open command does (the dialog answered with
    // it).
    void Open(const std::string& path);
    // A new project page in tab 0, as the New command makes it.
    void New();

    // Keys as the main window takes them, in the notation of
    // support/KeyScript.h; Tab acts on release.
    void Keys(std::string_view script);

    std::string File(const std::string& name) const { return Folder.File(name); }
    // The page of a tab.
    TPg* TabPage(std::int32_t tab) const;

    TTempDir Folder;
    TMemorySettings Settings;
    TRecordingCanvas Canvas;
    TFakeTabs Tabs;
    TFakeWindow Window;
    TFakeEditorShell Dialogs; // the setter and search dialogs, and a recording view
    TFakeOptions Options;
    TRecordingOperations FakeOperations;
    std::unique_ptr<TShellCore> Core;

private:
    void Make(bool withFakeOperations, ICanvas& screen);
};
