#pragma once
// Every shared object of the environment, made as the main window's
// creation makes them and each given its collaborators: the document, the
// scanner, expressions and data lists, the machine model, the template
// store, the chip store, the peripheral descriptions, the setter, the page
// geometry and painter, the flow-chart editor, the data table, the command
// states, the main window's operations, the file commands, the page tabs,
// the controller and the routing of the window's commands and keys.
//
// What only a window can give comes in from outside: the user services,
// the settings, the paint box's canvas, the tab control, the window's own
// services and the dialogs. The Qt main window gives its widgets; tests
// give fakes.

#include "chip/_Chip.h"
#include "chip/_GeneratorChipFiles.h"
#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "compiler/_AVRDataTableCompiler.h"
#include "compiler/_AVRSetter.h"
#include "compiler/_Cliche.h"
#include "compiler/_Compiler.h"
#include "compiler/_FormatFiles.h"
#include "editor/EditorShell.h"
#include "editor/_AVRDataTable.h"
#include "editor/_Editor.h"
#include "editor/_SearchInDataTableForm.h"
#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "model/_DataLine.h"
#include "model/_DataTableReader.h"
#include "model/_Expression.h"
#include "model/_Tools.h"
#include "model/_XStr.h"
#include "programmer/ChipProgrammer.h"
#include "shell/CommandRouting.h"
#include "shell/MainWindow.h"
#include "shell/ShellDialogs.h"
#include "shell/TrelmixOperations.h"
#include "shell/_ClicheForm.h"
#include "shell/_EnviromentOptionsForm.h"
#include "shell/_HelpForm.h"
#include "shell/_ProjectOptions.h"
#include "shell/_SearchForm.h"
#include "shell/_AlgorithmTools.h"
#include "shell/_Controller.h"
#include "shell/_DBPages.h"
#include "shell/_RFile.h"
#include "simulator/_ChipModels.h"
#include "simulator/_Debug.h"

#include <memory>
#include <string>

class ISettings;

struct TShellPlatform {
    IUserServices& UI;
    // The current user's settings.
    ISettings& Settings;
    // The paint box's canvas: the editor measures and paints on it, and
    // the data table draws on it.
    ICanvas& Canvas;
    ITabControl& Tabs;
    IMainWindow& Window;
    ISetterDialog& SetterDialog;
    // Tests may give the search, the option dialogs and the main window's
    // operations; by default the core's own serve.
    ISearchDialog* SearchOverride = nullptr;
    IProjectOptions* ProjectOptionsOverride = nullptr;
    IEnvironmentOptions* EnvironmentOptionsOverride = nullptr;
    IMainWindowOperations* OperationsOverride = nullptr;
};

class TShellCore {
private:
    // The option dialogs as the shell reaches them.
    class TOptionsLink : public IProjectOptions {
    public:
        explicit TOptionsLink(TShellCore& core) : Core(core) {}
        void Execute() override { Core.ProjectOptions.Execute(); }
        bool SelectChip() override
        {
            Core.ProjectOptions.Chipselector.Execute();
            return Core.ProjectOptions.Chipselector.Changed;
        }
        // The dialogs' windows take the language from the main window.
        void SetLanguage(char) override {}

    private:
        TShellCore& Core;
    };
    class TEnvironmentLink : public IEnvironmentOptions {
    public:
        explicit TEnvironmentLink(TShellCore& core) : Core(core) {}
        void Execute() override { Core.EnvironmentOptions.Execute(); }
        void SetLanguage(char letter) override { Core.EnvironmentOptions.SetLanguage(letter); }

    private:
        TShellCore& Core;
    };

public:
    explicit TShellCore(const TShellPlatform& platform);
    ~TShellCore();
    TShellCore(const TShellCore&) = delete;
    TShellCore& operator=(const TShellCore&) = delete;

    // The settings read (the language applied, the folder of the recorded
    // project made current); the recorded project's file name.
    std::string ReadSettings();
    // Empty when written; else why not.
    std::string WriteSettings();
    // The controller's start-up with ReadSettings, then TellOfThePort.
    void Startup();
    // The controller's start-up alone.
    void StartSession();
    // Without the parallel port the status bar says why, and the first
    // start with that port says it in a box as well.
    void TellOfThePort();

    // The signature written into every page file.
    static std::string Signature();

    IUserServices& UI;
    ISettings& Settings;
    IMainWindow& Window;

    TAlgorithmMessages Messages;
    TAVRMessages AVRMessages;
    TModelContext Ctx{UI, Messages};
    TDB DB{Ctx};
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TDataLine DataLine{XStr, Expression, UI, Messages};
    TWComponents Model{UI, AVRMessages, &DB.Current};
    TCliche Cliche{UI, AVRMessages, Messages, XStr, Expression, Model};
    TChip Chip{UI, AVRMessages, &Model};
    TPeripherialComponents Periphery{UI, Model};
    TProcessorState Processor;
    TAVRSetter Setter{UI, Messages, XStr, Model, Periphery, Processor};
    TGeneratorChipFiles Generator{UI};
    TTools Tools{UI};
    TCommandStates States;
    TWPage WPage;
    TWObj WObj{WPage, &DB.Current};
    // The dialogs' states: the search in pages, the project options, the
    // environment options, the help's contents.
    TPageSearch PageSearch{DB, XStr, UI, Messages};
    TProjectOptions ProjectOptions{Chip, DB, Processor, UI};
    TEnviromentOptions EnvironmentOptions{Settings, WPage, UI, &DB};
    THelpContents Help;
    TEditor Editor;
    TClichePalette Palette{Chip.Description.Templates, Editor};
    TDataTableSearch Search;
    TAVRDataTable DataTable{Ctx, DB, Editor.EStr, WPage, XStr, Search};
    TDataTableReader DataTableReader{Ctx, DB, XStr, Expression, DataLine};
    TAVRDataTableCompiler DataTableCompiler{DataTableReader, DB, Model, XStr, Expression, DataLine, UI, AVRMessages,
        Messages};
    // The option dialogs as the shell's parts call them: the core's own,
    // or the overrides.
    IProjectOptions& ProjectOptionsDialog;
    IEnvironmentOptions& EnvironmentOptionsDialog;
    TTrelmixOperations Operations;
    // The operations the shell's parts call: Operations, or the override.
    IMainWindowOperations& Ops;
    TAlgorithmTools AlgorithmTools;
    TRFile RFile;
    TDBPages Pages;
    TController Controller;
    TCommandRouting Routing;
    // The type of output file, from the environment options' setting.
    TSettingsOutputType OutputType{Settings};
    // Last, as the window makes it.
    TCompiler Compiler;
    // The chip programmer on the parallel port (opened at start-up).
    TChipProgrammer Programmer{UI, AVRMessages, Settings, Chip, Model};

private:
    void AttachProgrammer();
    // The monitor link on the programmer's port, and back.
    void OpenMonitorLink();
    void CloseMonitorLink();
    std::unique_ptr<IPortDevice> FarEnd;

    // The controller and the command states as the debugger calls them.
    class TDebugLink : public IDebugController {
    public:
        explicit TDebugLink(TShellCore& core) : Core(core) {}
        void ShowExePoint(std::int32_t objectPosition, TPg* page, bool isError) override
        {
            Core.Controller.ShowExePoint(objectPosition, page, isError);
        }
        void SetTraceCommands(bool running) override { Core.AlgorithmTools.SetTraceCommands(running); }
        void SetResetOnlyCommands() override { Core.AlgorithmTools.SetResetOnlyCommands(); }
        void SetResetAndStopPointCommands() override { Core.AlgorithmTools.SetResetAndStopPointCommands(); }
        void SetResetAndRunCommands() override { Core.AlgorithmTools.SetResetAndRunCommands(); }
        void ScheduleBatches() override
        {
            if (Core.ScheduleBatches)
                Core.ScheduleBatches();
        }

    private:
        TShellCore& Core;
    };
    TDebugLink DebugLink{*this};

public:
    // The simulator's debugger over the machine model and the processor
    // facts.
    TDebug Debug{Model, Processor, UI, AVRMessages, DebugLink};
    // The debugger's per-cycle peripheral models: pins, timers, EEPROM,
    // watchdog.
    TChipModels SimModels;
    // A run has started: the window runs one batch of it per event of its
    // event loop (TDebug::RunBatch while TDebug::Running()). Without one
    // the caller drives the batches.
    std::function<void()> ScheduleBatches;
    // On the simulated port, the chip at the monitor link's far end: made
    // when monitor debugging starts, for the chip and the program just
    // compiled, and put on the cable in the programmer's simulated chip's
    // place until it ends. None leaves the programmer's chip there.
    std::function<std::unique_ptr<IPortDevice>()> MakeMonitorFarEnd;
    IPortDevice* MonitorFarEnd() const { return FarEnd.get(); }

private:
    // The compiler as the main window drives it, and the services the
    // compile asks of the shell: the chip choice and the error place.
    class TCompilerLink : public IProjectCompiler, public IChipChooser, public IErrorPlace {
    public:
        explicit TCompilerLink(TShellCore& core) : Core(core) {}
        void Compile(bool withMonitor) override { Core.Compiler.Compile(withMonitor); }
        std::string Report() const override { return Core.Compiler.Report(); }
        void Execute() override { Core.Ops.SelectChipType(); }
        bool Cancelled() const override { return Core.Chip.GetName().empty(); }
        void ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection, bool inSecondText,
            std::int32_t column, std::int32_t objectPosition) override;

    private:
        TShellCore& Core;
    };
    TCompilerLink CompilerLink{*this};
    TOptionsLink OptionsLink{*this};
    TEnvironmentLink EnvironmentLink{*this};
};
