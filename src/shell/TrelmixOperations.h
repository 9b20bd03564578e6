#pragma once
// The AVR main window's operations, without the window: the only way by
// which the shell (controller, command states, file commands, editor)
// reaches the compiler, the chip store, the debugger and the programmer.
// It keeps what the window keeps for them: the language letter, the
// simulator windows' layout blocks, the interrupt-vector items of the
// Object menu.
//
// The simulator's commands go to the debugger, in monitor mode to the
// chip through the monitor link; the programmer and the link's port come
// from outside (OnRunProgrammer, OnMonitorLink). Without them their
// operations refuse to run.

#include "chip/_Chip.h"
#include "shell/MainWindow.h"
#include "simulator/WindowLayouts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAlgorithmTools;
class TDebug;
class TCommandStates;
class TAlgorithmMessages;
class TAVRMessages;
class TProcessorState;
class TGeneratorChipFiles;
class IProjectOptions;
class IEnvironmentOptions;
class IUserServices;
class THelpContents;

// The compiler as the main window drives it.
class IProjectCompiler {
public:
    virtual ~IProjectCompiler() = default;
    // A failure has been shown where it arose and ends in an exception.
    virtual void Compile(bool withMonitor) = 0;
    // The size report of the last compilation.
    virtual std::string Report() const = 0;
};

struct TTrelmixParts {
    IUserServices& UI;
    IMainWindow& Window;
    TChip& Chip;
    TProcessorState& Processor;
    TCommandStates& States;
    TAlgorithmTools& Tools;
    TAlgorithmMessages& Messages;
    TAVRMessages& AVRMessages;
    IProjectOptions& ProjectOptions;
    IEnvironmentOptions& EnvironmentOptions;
    TGeneratorChipFiles& Generator;
    THelpContents& Help;
};

class TTrelmixOperations : public IMainWindowOperations, public IChipListener {
public:
    static constexpr const char* ProductCaption = "Varkoda for AVR";
    static constexpr std::size_t InterruptVectorItemCount = 30;

    explicit TTrelmixOperations(const TTrelmixParts& parts);

    // The compiler, once it is made (it is made after the window's shared
    // objects); none compiles nothing.
    void SetCompiler(IProjectCompiler* compiler) { Compiler = compiler; }
    // The debugger, once it is made; none opens no simulator.
    void SetDebug(TDebug* debug) { Debug = debug; }

    void SetLanguage(char letter) override;
    void ResetChip() override;
    void RunSimulator() override;
    void StopSimulator() override;
    void TraceIntoSimulator() override;
    void TraceOverSimulator() override;
    void TraceOutSimulator() override;
    void GenerateChipFile() override;
    void ExecuteCompiler(bool withMonitor) override;
    void ResetSimulator() override;
    bool CanProgramChip() override;
    std::string GetCompileReport() override;
    void WriteProjectOptions(std::vector<std::string>& lines) override;
    void ReadProjectOptions(const std::vector<std::string>& lines, std::size_t& at) override;
    void OpenSimulator() override;
    void CloseSimulator() override;
    void RunProgrammer(bool withMonitor) override;
    void OpenMonitorChip() override;
    bool SelectChipType() override;
    void SetChipName(const std::string& name) override;
    std::string GetChipName() override;
    std::string GetProductCaption() override { return ProductCaption; }
    void NewProject() override;
    bool CheckChipDefined() override;

    // The chip loader's hand-off: one Object-menu item per interrupt of
    // the chip, the first 30.
    void SetInterrupts(const std::vector<TChipInterrupt>& interrupts) override;

    char Language() const { return LanguageLetter; }
    // The names of the interrupt-vector items shown (at most 30).
    const std::vector<std::string>& InterruptVectorItems() const { return InterruptNames; }

    // Told of a language change (the window's own parts: the dialogs, the
    // help) and of new interrupt-vector items.
    std::function<void(char)> OnLanguage;
    std::function<void()> OnInterruptsChanged;
    // The chip programmer: its window, and the reset of the chip on the
    // port. Without them programming is not part of the build.
    std::function<void(bool withMonitor)> OnRunProgrammer;
    std::function<void()> OnResetChip;
    // Told when the simulator has opened, every window set up for the
    // chip: the View menu's simulator items follow the chip.
    std::function<void()> OnSimulatorOpened;
    // The monitor link's port: given to the debugger before a monitor
    // debugging starts (true), taken back after it has ended (false).
    std::function<void(bool open)> OnMonitorLink;

    TWindowLayouts Layouts;
    // The port driver answered when it was opened.
    bool PortActive = false;
    // Shown in the status bar once the monitor debugging has started
    // (the debugger's reset empties the bar): the programming's outcome
    // on the way there, which has no box.
    std::string MonitorStartStatus;

private:
    [[noreturn]] void NotInThisBuild(const char* what);

    IUserServices& UI;
    IMainWindow& Window;
    TChip& Chip;
    TCommandStates& States;
    TAlgorithmTools& Tools;
    TAlgorithmMessages& Messages;
    TAVRMessages& AVRMessages;
    IProjectOptions& ProjectOptions;
    IEnvironmentOptions& EnvironmentOptions;
    TGeneratorChipFiles& Generator;
    THelpContents& Help;
    IProjectCompiler* Compiler = nullptr;
    TDebug* Debug = nullptr;
    char LanguageLetter = 'E';
    std::vector<std::string> InterruptNames;
};
