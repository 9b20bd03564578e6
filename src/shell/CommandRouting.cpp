#include "shell/CommandRouting.h"

#include "editor/_Editor.h"
#include "shell/MainWindow.h"
#include "shell/_Controller.h"

TCommandRouting::TCommandRouting(TController& controller, TEditor& editor, TCommandStates& states,
    TAlgorithmTools& tools, IMainWindowOperations& operations, IMainWindow& window)
    : Controller(controller), Editor(editor), States(states), Tools(tools), Operations(operations), Window(window)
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
    TCommand command;
    if (FindShortcut(key, shift, command)) {
        if (States.Usable(command))
            Execute(command);
        return true;
    }
    KeyMapRow(key, shift);
    if (!Controller.Floating())
        Controller.UpdateCommands();
    return false;
}

void TCommandRouting::KeyMapRow(TKey key, TShiftState shift)
{
    TController& c = Controller;
    switch (KeyShift(shift)) {
    case 0:
        switch (key) {
        case VK_BACK: c.KeyBackspace(); break;
        case VK_RETURN: c.KeyEnter(); break;
        case VK_ESCAPE: c.KeyEscape(); break;
        case VK_PRIOR: Editor.PageUp(); break;
        case VK_NEXT: Editor.PageDown(); break;
        case VK_HOME: c.KeyHome(); break;
        case VK_END: c.KeyEnd(); break;
        case VK_LEFT: c.KeyLeft(); break;
        case VK_RIGHT: c.KeyRight(); break;
        case VK_UP: c.KeyUp(); break;
        case VK_DOWN: c.KeyDown(); break;
        case VK_INSERT: c.KeyInsert(); break;
        case VK_DELETE: c.KeyDelete(); break;
        default: break;
        }
        break;
    case ssShift:
        switch (key) {
        case VK_RETURN: c.KeyShiftEnter(); break;
        case VK_HOME: c.KeyShiftHome(); break;
        case VK_END: c.KeyShiftEnd(); break;
        case VK_LEFT: c.KeyShiftLeft(); break;
        case VK_RIGHT: c.KeyShiftRight(); break;
        case VK_UP: c.KeyShiftUp(); break;
        case VK_DOWN: c.KeyShiftDown(); break;
        case VK_INSERT: c.Paste(); break;
        case VK_DELETE: c.Cut(); break;
        default: break;
        }
        break;
    case ssAlt:
        switch (key) {
        case VK_BACK: c.Undo(); break;
        case VK_LEFT: Editor.EditVector(-1, 0); break;
        case VK_RIGHT: Editor.EditVector(1, 0); break;
        case VK_UP: Editor.EditVector(0, -1); break;
        case VK_DOWN: Editor.EditVector(0, 1); break;
        default: break;
        }
        break;
    case ssCtrl:
        switch (key) {
        case VK_PRIOR: Editor.FirstObject(); break;
        case VK_NEXT: Editor.LastObject(); break;
        case VK_LEFT: Editor.MoveLeft(); break;
        case VK_RIGHT: Editor.MoveRight(); break;
        case VK_UP: Editor.MoveUp(); break;
        case VK_DOWN: Editor.MoveDown(); break;
        case VK_INSERT: c.Copy(); break;
        default: break;
        }
        break;
    case ssShift | ssCtrl:
        switch (key) {
        case VK_UP: Editor.ShiftRowsUp(); break;
        case VK_DOWN: Editor.ShiftRowsDown(); break;
        default: break;
        }
        break;
    default: break;
    }
}

void TCommandRouting::KeyUp(TKey key, TShiftState shift)
{
    if (key != VK_TAB)
        return;
    if (KeyShift(shift) == 0)
        Controller.KeyTab();
    else if (KeyShift(shift) == ssShift)
        Controller.KeyShiftTab();
}

void TCommandRouting::KeyPress(char c) { Controller.KeyPress(c); }
