#include "shell/TrelmixOperations.h"

#include "chip/_GeneratorChipFiles.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"
#include "platform/UserServices.h"
#include "shell/ShellDialogs.h"
#include "shell/_HelpForm.h"
#include "shell/_AlgorithmTools.h"
#include "simulator/_Debug.h"

#include <utility>

TTrelmixOperations::TTrelmixOperations(const TTrelmixParts& p)
    : Layouts(p.Processor), UI(p.UI), Window(p.Window), Chip(p.Chip), States(p.States), Tools(p.Tools), Messages(p.Messages),
      AVRMessages(p.AVRMessages), ProjectOptions(p.ProjectOptions), EnvironmentOptions(p.EnvironmentOptions),
      Generator(p.Generator), Help(p.Help)
{
}

void TTrelmixOperations::SetLanguage(char letter)
{
    // A letter that is neither keeps the language: every part shows the
    // same one.
    if (letter != 'E' && letter != 'R')
        return;
    LanguageLetter = letter;
    Tools.SetLanguage(letter);
    Messages.SetLanguage(letter);
    EnvironmentOptions.SetLanguage(letter);
    // The help in the language.
    Help.SetLanguage(letter);
    States.SetCaption(TCommand::InterruptVectorsMenu, Utf8ToCp1251(letter == 'E' ? "Interrupts" : "Прерывания"));
    States.SetCaption(TCommand::TemplatesMenu, Utf8ToCp1251(letter == 'E' ? "Templates..." : "Шаблоны..."));
    AVRMessages.SetLanguage(letter);
    ProjectOptions.SetLanguage(letter);
    if (OnLanguage)
        OnLanguage(letter);
}

void TTrelmixOperations::GenerateChipFile()
{
    std::string name;
    if (Window.ExecuteFileDialog(TFileDialog::ChipOpenDialog, name))
        Generator.Generate(name);
}

[[noreturn]] void TTrelmixOperations::NotInThisBuild(const char* what)
{
    ShowErrorBox(UI, std::string(what) + " is not part of this build");
    throw EAbort();
}

void TTrelmixOperations::ExecuteCompiler(bool withMonitor)
{
    if (!Compiler)
        NotInThisBuild("The compiler");
    Compiler->Compile(withMonitor);
}

bool TTrelmixOperations::CanProgramChip()
{
    return !Chip.GetName().empty() && PortActive && Chip.ProgrammerMode() >= 0;
}

std::string TTrelmixOperations::GetCompileReport() { return Compiler ? Compiler->Report() : std::string(); }

void TTrelmixOperations::WriteProjectOptions(std::vector<std::string>& lines)
{
    lines.emplace_back();
    lines.emplace_back("Chip:");
    lines.push_back(Chip.GetName());
    lines.emplace_back();
    lines.emplace_back("Simulator Windows:");
    // The count line reads 27 although 30 blocks follow: readers take the
    // blocks by position and never use it.
    lines.emplace_back("27");
    Layouts.SaveLayout(lines);
}

void TTrelmixOperations::ReadProjectOptions(const std::vector<std::string>& lines, std::size_t& at)
{
    TLineReader in(lines, at);
    try {
        in.ReadLine();
        in.ReadLine();
        const std::string chip = in.ReadLine();
        SetChipName(chip);
        if (Chip.GetName() != chip)
            throw EDamagedFile("The chip " + chip + " can not be loaded");
        in.ReadLine();
        in.ReadLine();
        in.ReadInteger();
        Layouts.LoadLayout(in);
    } catch (...) {
        at = in.At;
        NewProject();
        throw;
    }
    at = in.At;
}

void TTrelmixOperations::OpenSimulator()
{
    if (!Debug)
        NotInThisBuild("The simulator");
    Debug->Start();
    if (OnSimulatorOpened)
        OnSimulatorOpened();
}

// The debugger's commands act only while the simulator is open.
void TTrelmixOperations::CloseSimulator()
{
    if (Debug && Debug->Active()) {
        const bool monitor = Debug->MonitorMode();
        Debug->Finish();
        if (monitor && OnMonitorLink)
            OnMonitorLink(false);
    }
}

void TTrelmixOperations::RunSimulator()
{
    if (Debug && Debug->Active())
        Debug->Run();
}

void TTrelmixOperations::StopSimulator()
{
    if (Debug && Debug->Active())
        Debug->Stop();
}

void TTrelmixOperations::TraceIntoSimulator()
{
    if (Debug && Debug->Active())
        Debug->TraceInto();
}

void TTrelmixOperations::TraceOverSimulator()
{
    if (Debug && Debug->Active())
        Debug->TraceOver();
}

void TTrelmixOperations::TraceOutSimulator()
{
    if (Debug && Debug->Active())
        Debug->TraceOut();
}

void TTrelmixOperations::ResetSimulator()
{
    if (Debug && Debug->Active())
        Debug->ResetDebug();
}

void TTrelmixOperations::RunProgrammer(bool withMonitor)
{
    if (!OnRunProgrammer)
        NotInThisBuild("The chip programmer");
    OnRunProgrammer(withMonitor);
}

void TTrelmixOperations::ResetChip()
{
    if (OnResetChip)
        OnResetChip();
}

// The debugger is in monitor mode because the last compile linked the
// monitor.
void TTrelmixOperations::OpenMonitorChip()
{
    if (!Debug || !OnMonitorLink)
        NotInThisBuild("The monitor-chip link");
    OnMonitorLink(true);
    Debug->Start();
    if (!MonitorStartStatus.empty())
        UI.SetStatusText(std::exchange(MonitorStartStatus, std::string()));
    if (OnSimulatorOpened)
        OnSimulatorOpened();
}

bool TTrelmixOperations::SelectChipType() { return ProjectOptions.SelectChip(); }

void TTrelmixOperations::SetChipName(const std::string& name) { Chip.LoadFromFile(name); }

std::string TTrelmixOperations::GetChipName() { return Chip.GetName(); }

void TTrelmixOperations::NewProject() { Layouts.NewProject(); }

bool TTrelmixOperations::CheckChipDefined()
{
    if (!Chip.GetName().empty())
        return true;
    SelectChipType();
    return !Chip.GetName().empty();
}

void TTrelmixOperations::SetInterrupts(const std::vector<TChipInterrupt>& interrupts)
{
    InterruptNames.clear();
    for (const TChipInterrupt& i : interrupts) {
        if (InterruptNames.size() == InterruptVectorItemCount)
            break;
        InterruptNames.push_back(i.Name);
    }
    if (OnInterruptsChanged)
        OnInterruptsChanged();
}
