#include "shell/CommandRouting.h"

#include "platform/UserServices.h"
#include "shell/KeyMap.h"
#include "shell/MainWindow.h"
#include "shell/_Controller.h"

TCommandRouting::TCommandRouting(TController& controller, TCommandStates& states, TAlgorithmTools& tools,
    IMainWindowOperations& operations, IMainWindow& window, IUserServices& ui)
    : Controller(controller), States(states), Tools(tools), Operations(operations), Window(window), UI(ui)
{
}

void TCommandRouting::RunWithMonitorChip()
{
    if (!Controller.RunWithMonitorChip())
        return;
    Tools.ShowDebugToolBar();
    Operations.OpenMonitorChip();
}

void TCommandRouting::Execute(TCommand command)
{
    TController& c = Controller;
    switch (command) {
    case TCommand::NewMenu: c.NewProject(); break;
    case TCommand::OpenMenu:
    case TCommand::OpenToolButton: c.Open(); break;
    case TCommand::SaveMenu:
    case TCommand::SaveToolButton: c.Save(); break;
    case TCommand::SaveAsMenu: c.SaveAs(); break;
    case TCommand::SaveAllMenu:
    case TCommand::SaveAllToolButton: c.SaveAll(); break;
    case TCommand::CloseMenu:
    case TCommand::ClosePagePopUpMenu: c.ClosePage(); break;
    case TCommand::CloseProjectMenu: c.CloseProject(); break;
    case TCommand::ToPrinterMenu: c.PrintToPrinter(); break;
    case TCommand::ToMetafileMenu: c.PrintToMetafile(); break;
    case TCommand::GenerateChipMenu: Operations.GenerateChipFile(); break;
    case TCommand::ExitMenu: Window.Close(); break;
    case TCommand::CutMenu: c.Cut(); break;
    case TCommand::CopyMenu: c.Copy(); break;
    case TCommand::PasteMenu: c.Paste(); break;
    case TCommand::DeleteSelectedMenu: c.DeleteSelected(); break;
    case TCommand::UndoMenu:
    case TCommand::UndoToolButton: c.Undo(); break;
    case TCommand::ToggleAlgorithmDataMenu:
    case TCommand::ToggleAlgorithmDataPopupMenu:
    case TCommand::ToggleAlgorithmDataToolButton:
    case TCommand::ToggleAlgorithmDataDebugMenu:
    case TCommand::ToggleAlgorithmDataDebugToolButton: c.ToggleView(); break;
    case TCommand::TemplatesMenu: Window.ShowTemplates(); break;
    case TCommand::FindMenu: c.Find(); break;
    case TCommand::SearchAgainMenu: c.SearchAgain(); break;
    case TCommand::TextMenu:
    case TCommand::TextObjToolButton: c.InsertText(); break;
    case TCommand::VertexMenu:
    case TCommand::VertexObjToolButton: c.InsertVertex(); break;
    case TCommand::FieldMenu:
    case TCommand::FieldObjToolButton: c.InsertField(); break;
    case TCommand::LabelMenu:
    case TCommand::LabelObjToolButton: c.InsertLabel(); break;
    case TCommand::ConditionMenu:
    case TCommand::ConditionObjToolButton: c.InsertCondition(); break;
    case TCommand::JMPVectorMenu:
    case TCommand::JmpVectorObjToolButton: c.InsertJmpVector(); break;
    case TCommand::SetterMenu:
    case TCommand::SetterObjToolButton: c.InsertSetter(); break;
    case TCommand::EnableDisableMenu: c.EnableDisable(); break;
    case TCommand::AsMacrooperatorMenu: c.ToggleMacro(); break;
    case TCommand::LongBranchMenu: c.ToggleLongBranch(); break;
    case TCommand::CompileMenu:
    case TCommand::CompileToolButton: c.Compile(); break;
    case TCommand::RunwithSimulatorMenu:
    case TCommand::RunWithSimulatorToolButton: c.RunWithSimulator(); break;
    case TCommand::RunWithMonitorChipMenu:
    case TCommand::RunWithMonitorChipToolButton: RunWithMonitorChip(); break;
    case TCommand::RunwithChipMenu:
    case TCommand::RunWithChipToolButton: c.RunWithChip(); break;
    case TCommand::ResetChipMenu: Operations.ResetChip(); break;
    case TCommand::AddDeleteStopPointMenu:
    case TCommand::DebugAddDeleteBreakPointsMenu:
        c.ToggleStopPoint();
        if (OnStopPointsChanged)
            OnStopPointsChanged();
        break;
    case TCommand::DeleteAllStopPointsMenu:
    case TCommand::DebugDeleteAllBreakPointsMenu:
        c.DeleteAllStopPoints();
        if (OnStopPointsChanged)
            OnStopPointsChanged();
        break;
    case TCommand::EnviromentOptionsMenu:
    case TCommand::EnviromentOptionsPopUpmenu: c.EnviromentOptions(); break;
    case TCommand::ProjectOptionsMenu:
    case TCommand::ProjectOptionsPopUpMenu: c.ProjectOptions(); break;
    case TCommand::UnInstallMenu:
        if (OnUninstall && OnUninstall())
            Window.Close();
        break;
    case TCommand::HelpContentsMenu: Window.ShowHelp(); break;
    case TCommand::AboutMenu: Window.ShowAbout(); break;
    case TCommand::CloseDebugMenu:
    case TCommand::CloseDebugToolButton: c.CloseDebug(); break;
    case TCommand::ResetDebugMenu:
    case TCommand::ResetDebugToolButton: Operations.ResetSimulator(); break;
    case TCommand::RunDebugMenu:
    case TCommand::RunDebugToolButton: Operations.RunSimulator(); break;
    case TCommand::StopDebugMenu:
    case TCommand::StopDebugToolButton: Operations.StopSimulator(); break;
    case TCommand::TraceIntoDebugMenu:
    case TCommand::TraceIntoDebugToolButton: Operations.TraceIntoSimulator(); break;
    case TCommand::TraceOverDebugMenu:
    case TCommand::TraceOverDebugToolButton: Operations.TraceOverSimulator(); break;
    case TCommand::TraceOutDebugMenu:
    case TCommand::TraceOutDebugToolButton: Operations.TraceOutSimulator(); break;
    default: break; // the menus themselves, and the items that do nothing
    }
}

bool TCommandRouting::FindShortcut(TKey key, TShiftState shift, TCommand& command) const
{
    const TCommandPlace menu = States.DebugLayout() ? TCommandPlace::DebugMenu : TCommandPlace::MainMenu;
    const TShiftState s = KeyShift(shift);
    for (const TCommandInfo& info : CommandTable())
        if (info.Place == menu && info.Key != 0 && info.Key == key && info.Shift == s) {
            command = info.Command;
            return true;
        }
    return false;
}

bool TCommandRouting::KeyDown(TKey key, TShiftState shift)
{
    bool taken = false;
    RunGuarded(UI, [&] {
        TCommand command;
        if (FindShortcut(key, shift, command)) {
            taken = true;
            if (States.Usable(command))
                Execute(command);
            return;
        }
        const TKeyBinding* binding = FindKeyBinding(key, shift, false);
        // The states are recomputed once a key: by its row, or here.
        const bool recomputed = binding && Controller.Key(*binding);
        if (!recomputed && !Controller.Floating())
            Controller.UpdateCommands();
    });
    return taken;
}

void TCommandRouting::KeyUp(TKey key, TShiftState shift)
{
    if (const TKeyBinding* binding = FindKeyBinding(key, shift, true))
        RunGuarded(UI, [&] { Controller.Key(*binding); });
}

void TCommandRouting::KeyPress(char c)
{
    RunGuarded(UI, [&] { Controller.KeyPress(c); });
}

void TCommandRouting::MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    RunGuarded(UI, [&] { Controller.MouseDown(x, y, shift, button); });
}

void TCommandRouting::MouseMove(std::int32_t x, std::int32_t y, TShiftState shift)
{
    RunGuarded(UI, [&] { Controller.MouseMove(x, y, shift); });
}

void TCommandRouting::MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    RunGuarded(UI, [&] { Controller.MouseUp(x, y, shift, button); });
}

void TCommandRouting::DoubleClick()
{
    RunGuarded(UI, [&] { Controller.DblClick(); });
}

void TCommandRouting::Wheel(std::int32_t delta, TShiftState shift)
{
    const TWheelSteps::TSteps s = WheelSteps.Take(delta, shift);
    if (s.Columns != 0 || s.Rows != 0)
        RunGuarded(UI, [&] { Controller.ScrollBy(s.Columns, s.Rows); });
}

void TCommandRouting::Blink()
{
    RunGuarded(UI, [&] { Controller.Blink(); });
}

void TCommandRouting::HScroll(std::int32_t position)
{
    RunGuarded(UI, [&] { Controller.HScroll(position); });
}

void TCommandRouting::VScroll(std::int32_t position)
{
    RunGuarded(UI, [&] { Controller.VScroll(position); });
}

bool TCommandRouting::FlowChartShown() const { return Controller.AlgorithmView(); }

void TCommandRouting::Resized(std::int32_t width, std::int32_t height)
{
    RunGuarded(UI, [&] { Controller.Resized(width, height); });
}
