#include "editor/FlowChartInput.h"

#include "editor/_Editor.h"
#include "model/_DB.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"

bool TFlowChartInput::Project() const { return Editor.CurrentPage() != nullptr; }

bool TFlowChartInput::Editing() const
{
    return Project() && Editor.Controller().State() == TControllerState::Editing;
}

void TFlowChartInput::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowErrorBox(Editor.UI(), e.Message);
    }
}

void TFlowChartInput::UpdateCommands()
{
    if (Editor.Controller().State() != TControllerState::Floating)
        Editor.Controller().UpdateCommands();
}

void TFlowChartInput::KeyDown(TKey key, TShiftState shift)
{
    if (!Project() || !Editor.Controller().AlgorithmView())
        return;
    Guarded([&] {
        const TControllerState state = Editor.Controller().State();
        const bool editing = state == TControllerState::Editing;
        const bool moving = editing || state == TControllerState::Floating;
        const bool open = state != TControllerState::NoProject;
        switch (KeyShift(shift)) {
        case 0:
            switch (key) {
            case VK_BACK: if (editing) Editor.DeleteBefore(); break;
            case VK_RETURN: if (editing) Editor.EnterKey(); break;
            case VK_ESCAPE: if (moving) Editor.CancelFragment(); break;
            case VK_PRIOR: Editor.PageUp(); break;
            case VK_NEXT: Editor.PageDown(); break;
            case VK_HOME: if (editing) Editor.CursorHome(); break;
            case VK_END: if (editing) Editor.CursorEnd(); break;
            case VK_LEFT: if (moving) Editor.CursorLeft(); break;
            case VK_RIGHT: if (moving) Editor.CursorRight(); break;
            case VK_UP: if (open) Editor.CursorUp(); break;
            case VK_DOWN:
                if (open) {
                    Editor.StoreEditString(true);
                    Editor.CursorDown();
                }
                break;
            case VK_DELETE: if (editing) Editor.DeleteAt(); break;
            default: MenuShortcut(key, shift); break;
            }
            break;
        case ssShift:
            switch (key) {
            case VK_RETURN: if (editing) Editor.ShiftEnterKey(); break;
            case VK_HOME: if (editing) Editor.SelectHome(); break;
            case VK_END: if (editing) Editor.SelectEnd(); break;
            case VK_LEFT: if (moving) Editor.SelectLeft(); break;
            case VK_RIGHT: if (moving) Editor.SelectRight(); break;
            case VK_UP: if (editing) Editor.SelectUp(); break;
            case VK_DOWN: if (editing) Editor.SelectDown(); break;
            case VK_INSERT: if (editing) Editor.Paste(); break;
            case VK_DELETE: if (editing) Editor.Cut(); break;
            default: MenuShortcut(key, shift); break;
            }
            break;
        case ssAlt:
            switch (key) {
            case VK_BACK: if (editing && Editor.CanUndo()) Editor.Undo(); break;
            case VK_LEFT: Editor.EditVector(-1, 0); break;
            case VK_RIGHT: Editor.EditVector(1, 0); break;
            case VK_UP: Editor.EditVector(0, -1); break;
            case VK_DOWN: Editor.EditVector(0, 1); break;
            default: MenuShortcut(key, shift); break;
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
            case VK_INSERT: if (editing) Editor.Copy(); break;
            default: MenuShortcut(key, shift); break;
            }
            break;
        case ssShift | ssCtrl:
            switch (key) {
            case VK_UP: Editor.ShiftRowsUp(); break;
            case VK_DOWN: Editor.ShiftRowsDown(); break;
            default: MenuShortcut(key, shift); break;
            }
            break;
        default:
            MenuShortcut(key, shift);
            break;
        }
    });
    UpdateCommands();
}

// The menu items of the flow chart's commands, by their shortcuts. While a
// fragment floats every one of them is disabled.
void TFlowChartInput::MenuShortcut(TKey key, TShiftState shift)
{
    const TControllerState state = Editor.Controller().State();
    const bool editing = state == TControllerState::Editing;
    const bool running = editing || state == TControllerState::Simulating;
    const TShiftState s = KeyShift(shift);
    const TKey F2 = VK_F1 + 1, F3 = VK_F1 + 2, F4 = VK_F1 + 3, F5 = VK_F1 + 4;
    if (s == 0) {
        if (key == F2 && editing)
            Editor.ToggleMacro();
        else if (key == F4 && editing)
            Editor.ToggleEnabled();
        else if (key == F5 && running && Editor.CanSetStopPoint())
            Editor.ToggleStopPoint();
        else if (key == F3 && editing)
            Editor.FindNext();
    } else if (s == ssCtrl) {
        if (key == 'X' && editing)
            Editor.Cut();
        else if (key == 'C' && editing)
            Editor.Copy();
        else if (key == 'V' && editing)
            Editor.Paste();
        else if (key == VK_DELETE && editing)
            Editor.DeleteSelected();
        else if (key == 'F' && editing)
            Editor.Find();
        else if (key == F5 && running && Editor.CanSetStopPoint())
            Editor.DeleteAllStopPoints();
    } else if (s == ssAlt && editing) {
        switch (key) {
        case 'T': if (Editor.CanInsertText()) Editor.InsertText(); break;
        case 'V': if (Editor.CanInsertVertex()) Editor.InsertVertex(); break;
        case 'F': if (Editor.CanInsertOperator()) Editor.InsertField(); break;
        case 'L': if (Editor.CanInsertLabel()) Editor.InsertLabel(); break;
        case 'C': if (Editor.CanInsertOperator()) Editor.InsertCondition(); break;
        case 'J': if (Editor.CanInsertOperator()) Editor.InsertJmpVector(); break;
        case 'S': if (Editor.CanInsertSetter()) Editor.InsertSetter(); break;
        default: break;
        }
    } else if (s == (ssCtrl | ssAlt) && editing && key == 'J' && Editor.Cur.ObjType == 'C') {
        Editor.ToggleLongBranch();
    }
}

void TFlowChartInput::KeyUp(TKey key, TShiftState shift)
{
    if (key == VK_TAB && KeyShift(shift) == 0 && Editing() && Editor.Controller().AlgorithmView())
        Guarded([&] { Editor.TabKey(); });
}

void TFlowChartInput::KeyPress(char c)
{
    if (c == '\x08' || c == '\x1B' || !Editing() || !Editor.Controller().AlgorithmView())
        return;
    Guarded([&] { Editor.TypeChar(c); });
    UpdateCommands();
}

void TFlowChartInput::MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    if (!Project() || Editor.Controller().State() == TControllerState::NoProject)
        return;
    Guarded([&] { Editor.MouseDown(x, y, shift, button); });
    UpdateCommands();
}

void TFlowChartInput::MouseMove(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (!Project() || Editor.Controller().State() == TControllerState::NoProject)
        return;
    Guarded([&] { Editor.MouseMove(x, y, shift); });
}

void TFlowChartInput::MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    // A rubber band may also be drawn while a fragment floats: its release
    // ends it then too.
    const TControllerState state = Editor.Controller().State();
    if (!Project() || (state != TControllerState::Editing && state != TControllerState::Floating))
        return;
    Guarded([&] { Editor.MouseUp(x, y, shift, button); });
}

void TFlowChartInput::DoubleClick()
{
    if (!Editing())
        return;
    Guarded([&] { Editor.DoubleClick(); });
    UpdateCommands();
}

TWheelSteps::TSteps TWheelSteps::Take(std::int32_t delta, TShiftState shift)
{
    Rest += delta;
    const std::int32_t notches = Rest / 120;
    Rest -= notches * 120;
    TSteps s;
    if (KeyShift(shift) == ssShift)
        s.Columns = -3 * notches;
    else
        s.Rows = -3 * notches;
    return s;
}

void TFlowChartInput::Wheel(std::int32_t delta, TShiftState shift)
{
    if (!Project() || Editor.Controller().State() == TControllerState::NoProject)
        return;
    const TWheelSteps::TSteps s = WheelSteps.Take(delta, shift);
    if (s.Columns != 0 || s.Rows != 0)
        Guarded([&] { Editor.ScrollBy(s.Columns, s.Rows); });
}

void TFlowChartInput::Blink()
{
    if (Editing())
        Guarded([&] { Editor.BlinkCursor(); });
}

void TFlowChartInput::HScroll(std::int32_t position)
{
    if (Project())
        Guarded([&] { Editor.HScroll(position); });
}

void TFlowChartInput::VScroll(std::int32_t position)
{
    if (Project())
        Guarded([&] { Editor.VScroll(position); });
}
