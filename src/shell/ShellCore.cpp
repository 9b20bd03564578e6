#include "shell/ShellCore.h"

#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "programmer/ProgrammerTexts.h"
#include "shell/ShellSettings.h"
#include "shell/Version.h"
#include "simulator/MonitorChipDevice.h"

#include <filesystem>

TShellCore::TShellCore(const TShellPlatform& p)
    : UI(p.UI), Settings(p.Settings), Window(p.Window), WPage(p.Settings),
      Editor(DB, WPage, WObj, p.Canvas,
          TEditorServices{p.UI, Controller, p.SetterDialog, p.SearchOverride ? *p.SearchOverride : PageSearch}),
      ProjectOptionsDialog(p.ProjectOptionsOverride ? *p.ProjectOptionsOverride : OptionsLink),
      EnvironmentOptionsDialog(p.EnvironmentOptionsOverride ? *p.EnvironmentOptionsOverride : EnvironmentLink),
      Operations(TTrelmixParts{p.UI, p.Window, Chip, Processor, States, AlgorithmTools, Messages, AVRMessages,
          ProjectOptionsDialog, EnvironmentOptionsDialog, Generator, Help}),
      Ops(p.OperationsOverride ? *p.OperationsOverride : Operations),
      AlgorithmTools(States, Controller, Editor, DB, Ops, Messages),
      RFile(DB, Pages, DataTable, p.Window, Ops, p.UI, Messages, Controller),
      Pages(DB, p.Tabs, RFile, p.Window, Ops, p.UI, Controller),
      Controller(TControllerParts{DB, Editor, DataTable, AlgorithmTools, RFile, Pages, p.Window, Ops, p.UI,
          Messages, WPage, WObj, p.Canvas, ProjectOptionsDialog, EnvironmentOptionsDialog}),
      Routing(Controller, States, AlgorithmTools, Ops, p.Window, p.UI),
      Compiler(TCompilerParts{p.UI, AVRMessages, Messages, XStr, Expression, DataLine, Model, Cliche, DB, Editor.Web,
          DataTableReader, DataTableCompiler, Setter, Chip, OutputType})
{
    // The environment options apply a language to the whole window.
    EnvironmentOptions.SetMainLanguage = [this](char letter) { Ops.SetLanguage(letter); };
    // The chip loader tells, in its order of steps, the template store,
    // the peripheral descriptions, the setter and the interrupt-vector
    // items.
    Chip.AddListener(Cliche);
    Chip.AddListener(Periphery);
    Chip.AddListener(Setter);
    Chip.AddListener(Operations);
    // A chip load clears the compiled mark.
    Chip.AddListener(Compiler);
    Debug.SetModels(SimModels, &Periphery, &Chip);
    Operations.Layouts.Models = &SimModels;
    Compiler.SetChipChooser(&CompilerLink);
    Compiler.SetErrorPlace(&CompilerLink);
    Operations.SetCompiler(&CompilerLink);
    Operations.SetDebug(&Debug);
    // Two of the debugger's command states clear the execution point.
    AlgorithmTools.ClearExePoint = [this] { Editor.ShowExePoint(-1, nullptr, false); };
    // A stop point toggled during a run is honoured from the next batch.
    Routing.OnStopPointsChanged = [this] {
        if (Debug.Active())
            Debug.StopPointsChanged();
    };
    // Closing the window writes the settings with the layout file, so
    // that one box can name every file the exit could not write.
    Controller.WriteSettings = [this] { return WriteSettings(); };
    Expression.SetResolver(&Model);
    DB.SetSignature(Signature());

    const TRect area = p.Canvas.ClipRect();
    WPage.SetSize(area.Width(), area.Height(), p.Canvas);
    WObj.Canvas = &p.Canvas;
    DataTable.SetCanvas(&p.Canvas);
    DataTable.SetSize(area.Width(), area.Height());

    AttachProgrammer();
    AlgorithmTools.UpdateCommands();
}

// Run with Chip goes to the programming window that the window attaches;
// Reset Chip needs only the port, and stays unavailable without one. The
// chip commands' status tips, and the status bar at start, say why they
// are disabled without a port.
void TShellCore::AttachProgrammer()
{
    Chip.AddListener(Programmer);
    Programmer.OpenPort();
    Operations.PortActive = Programmer.ActiveHW();
    if (Operations.PortActive) {
        Operations.OnResetChip = [this] {
            IProgrammerHost host;
            Programmer.ResetChip(host);
        };
    } else {
        AlgorithmTools.SetUnavailable(TCommand::ResetChipMenu);
        AlgorithmTools.ChipCommandsTip = [this](char letter) { return Programmer.NoPortText(letter); };
        AlgorithmTools.ShowChipCommandsTip(Operations.Language());
    }
    // On the simulated port the far end is a second simulated chip that
    // runs the program just compiled, with its EEPROM image.
    MakeMonitorFarEnd = [this]() -> std::unique_ptr<IPortDevice> {
        auto chip = std::make_unique<TMonitorChipDevice>(Chip.GetName());
        if (!chip->Loaded())
            return nullptr;
        chip->LoadProgram(Model.Pgm.Words, Model.EEPROM.Data);
        return chip;
    };
    // Run with Monitor Chip needs the port as Run with Chip does (both
    // follow CanProgramChip).
    Operations.OnMonitorLink = [this](bool open) {
        if (open)
            OpenMonitorLink();
        else
            CloseMonitorLink();
    };
}

void TShellCore::OpenMonitorLink()
{
    IParallelPort& port = Programmer.ParallelPort();
    Debug.Link.InvertedSignals = Programmer.Options.InvertedSignals;
    if (auto* simulated = dynamic_cast<TSimulatedPort*>(&port)) {
        FarEnd = MakeMonitorFarEnd ? MakeMonitorFarEnd() : nullptr;
        if (FarEnd)
            simulated->SetDevice(*FarEnd);
    }
    Debug.SetMonitorPort(&port);
}

void TShellCore::CloseMonitorLink()
{
    Debug.SetMonitorPort(nullptr);
    if (!FarEnd)
        return;
    if (auto* simulated = dynamic_cast<TSimulatedPort*>(&Programmer.ParallelPort())) {
        if (TSerialProgrammingChip* chip = Programmer.SimulatedChip())
            simulated->SetDevice(*chip);
        else
            Programmer.ChipChanged();
    }
    FarEnd.reset();
}

TShellCore::~TShellCore()
{
    // The debugger lets go of the port, and the cable of the far end.
    CloseMonitorLink();
    Chip.RemoveListener(Programmer);
    Chip.RemoveListener(Compiler);
    Chip.RemoveListener(Operations);
    Chip.RemoveListener(Setter);
    Chip.RemoveListener(Periphery);
    Chip.RemoveListener(Cliche);
}

void TShellCore::TCompilerLink::ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection,
    bool inSecondText, std::int32_t column, std::int32_t objectPosition)
{
    Core.Controller.ShowErrorPlace(page, inAlgorithm, dataSection, objectPosition, column, inSecondText);
}

std::string TShellCore::Signature() { return "Varkoda for AVR. Version " + VersionText; }

std::string TShellCore::ReadSettings()
{
    const TShellSettings s = ReadShellSettings(Settings);
    Ops.SetLanguage(s.Language.empty() ? 'E' : s.Language[0]);
    if (!s.AutoLoad.empty()) {
        // The project's other pages are bare names in its folder.
        std::error_code ec;
        std::filesystem::current_path(ExtractFileDir(s.AutoLoad), ec);
    } else {
        std::string folder = ProgramFolder();
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        Window.SetProjectDialogFolder(folder);
    }
    return s.AutoLoad;
}

std::string TShellCore::WriteSettings()
{
    std::string failure;
    WriteShellSettings(Settings, DB.PageFileName(0), Operations.Language(), &failure);
    return failure;
}

void TShellCore::Startup()
{
    StartSession();
    TellOfThePort();
}

void TShellCore::StartSession() { Controller.Startup([this] { return ReadSettings(); }); }

void TShellCore::TellOfThePort()
{
    if (Operations.PortActive)
        return;
    const char language = Operations.Language();
    const std::string advice = Programmer.NoPortText(language);
    UI.SetStatusText(advice);
    // The first start without this port says it in a box, where it can be
    // read whole; later starts leave it in the status bar and the chip
    // commands' tips, and do not ask for a click each time.
    if (PortAdviceShown(Settings, Programmer.Device()))
        return;
    MarkPortAdviceShown(Settings, Programmer.Device());
    ShowErrorBox(UI, ProgrammerText(ptCanNotOpenPortDriver, language) + "\r\n" + advice);
}
