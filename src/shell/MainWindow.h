#pragma once
// The main window as the shell's core sees it: its virtual operations,
// through which the controller, the command states, the file commands and
// the page tabs reach the compiler, the chip store, the debugger and the
// programmer (IMainWindowOperations, implemented headless by
// TTrelmixOperations), and the window's own services that only the window
// can give: its bounds and caption, the screen, printing and the file
// dialogs (IMainWindow, implemented by the Qt window; fakes in tests).
//
// Texts are Windows-1251; file names are in the file system's encoding.

#include "platform/Canvas.h"
#include "platform/ScreenBounds.h"

#include <cstdint>
#include <string>
#include <vector>

// The main window's virtual operations, in the order of their slots.
class IMainWindowOperations {
public:
    virtual ~IMainWindowOperations() = default;

    // "E" or "R"; any other letter changes nothing.
    virtual void SetLanguage(char letter) = 0;
    virtual void ResetChip() = 0;
    virtual void RunSimulator() = 0;
    virtual void StopSimulator() = 0;
    virtual void TraceIntoSimulator() = 0;
    virtual void TraceOverSimulator() = 0;
    virtual void TraceOutSimulator() = 0;
    virtual void GenerateChipFile() = 0;
    // Compiles the project; a failure has been shown where it arose and
    // ends in an exception (EAbort at least).
    virtual void ExecuteCompiler(bool withMonitor) = 0;
    virtual void ResetSimulator() = 0;
    virtual bool CanProgramChip() = 0;
    virtual std::string GetCompileReport() = 0;
    // The chip and simulator-window section of the layout file, as lines.
    virtual void WriteProjectOptions(std::vector<std::string>& lines) = 0;
    // Reads that section from lines[at] on and moves at past it. On any
    // failure NewProject runs and the failure goes on to the caller.
    virtual void ReadProjectOptions(const std::vector<std::string>& lines, std::size_t& at) = 0;
    virtual void OpenSimulator() = 0;
    virtual void CloseSimulator() = 0;
    virtual void RunProgrammer(bool withMonitor) = 0;
    virtual void OpenMonitorChip() = 0;
    // Shows the chip choice; true when the selected chip changed.
    virtual bool SelectChipType() = 0;
    // Loads the chip (an empty name unloads it).
    virtual void SetChipName(const std::string& name) = 0;
    virtual std::string GetChipName() = 0;
    virtual std::string GetProductCaption() = 0;
    // Empties the register and watch windows.
    virtual void NewProject() = 0;
    // With no chip set, asks for one; false when none was chosen.
    virtual bool CheckChipDefined() = 0;
};

// 75 % of the screen, rounded, centred (halves truncated).
TWindowBounds DefaultBounds(std::int32_t w, std::int32_t h);

// The file dialogs of the main window.
enum class TFileDialog : std::uint8_t {
    OpenDialog,         // algorithm pages
    SaveDialog,
    OpenDialogP,        // project pages
    SaveDialogP,
    MetafileSaveDialog, // the page as a metafile
    ChipOpenDialog,     // a chip text base for the chip-file generator
};

struct TFileDialogSpec {
    const char* Filter;           // "Description|*.ext"
    const char* DefaultExtension; // without the dot
    bool Save;                    // a save dialog, which asks before overwriting
};
const TFileDialogSpec& FileDialogSpec(TFileDialog dialog);
// The name with the dialog's default extension added when it has none.
std::string WithDefaultExtension(TFileDialog dialog, const std::string& name);

// The printer, for one printout.
class IPrinter {
public:
    virtual ~IPrinter() = default;
    // The print dialog; false when cancelled.
    virtual bool Execute() = 0;
    // Starts the document; its canvas, or null when it can not start.
    virtual ICanvas* BeginDoc() = 0;
    virtual void EndDoc() = 0;
};

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    virtual TWindowBounds Bounds() const = 0;
    virtual void SetBounds(const TWindowBounds& bounds) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The screen's size in pixels.
    virtual std::int32_t ScreenWidth() const = 0;
    virtual std::int32_t ScreenHeight() const = 0;
    // Shows the dialog with name preset (may be empty); false when
    // cancelled, else name is the chosen file.
    virtual bool ExecuteFileDialog(TFileDialog dialog, std::string& name) = 0;
    // The folder the project open dialog starts in when no project is
    // recorded.
    virtual void SetProjectDialogFolder(const std::string& folder) = 0;
    virtual IPrinter& Printer() = 0;
    // Closes the window (Exit, after an uninstall).
    virtual void Close() = 0;
    // The help in the current language: a page by its name, the contents
    // for an empty one.
    virtual void ShowHelp(const std::string& topic = std::string()) = 0;
    virtual void ShowAbout() = 0;
    // The template palette, shown non-modally.
    virtual void ShowTemplates() = 0;
};
