#pragma once
// A page for the tests of the controller and the key map: the shell in one
// of its states and views, with a fingerprint of everything a command of
// the views can change.

#include "support/PageBuilder.h"
#include "support/ShellRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A field with the caret inside its text, a condition, a stop point and a
// second chain, so that every command of the flow chart changes something.
constexpr const char* Fixture = R"(
    Y 0 "Head"
    T "line one"
    V 5 3 "A"
    F "r16 = 5"
    F "NOP" flags=0x80
    C "r16 = 0" path=3,0,0,-3 to="A"
    V 5 9 "B"
    F "g1"
    S kind=0
)";

enum class TSetup { EditingAlg, EditingData, SimulatingAlg, SimulatingData, FloatingAlg, NoProject };
constexpr TSetup Setups[] = {TSetup::EditingAlg, TSetup::EditingData, TSetup::SimulatingAlg, TSetup::SimulatingData,
    TSetup::FloatingAlg, TSetup::NoProject};

using TPrepare = std::function<void(TShellRig&, bool data)>;

std::unique_ptr<TShellRig> Make(TSetup setup, const TPrepare& prepare = {})
{
    auto rig = std::make_unique<TShellRig>(true);
    if (setup == TSetup::NoProject)
        return rig;
    rig->Open(rig->Page("p.alp", Fixture));
    TController& c = rig->Core->Controller;
    const bool data = setup == TSetup::EditingData || setup == TSetup::SimulatingData;
    if (data) {
        c.ToggleView();
        // Three rows in the first section, the cell editor in the middle
        // one on its second cell with the caret inside the text; undo
        // steps taken.
        rig->Keys("var1{Tab}56{Enter}x{Tab}78{Enter}y{Up}{Tab}{Left}");
    } else {
        // The cursor on the field "r16 = 5", an undo step taken, the caret
        // inside the text.
        rig->Keys("{Down}{Down}{Down}{End}q{BS}{Left}{Left}");
    }
    if (setup == TSetup::FloatingAlg) {
        // The chain B copied whole and pasted: it floats.
        rig->Keys("{C-PgDn}{Up}{Up}{S-Down}{S-Down}{C-C}{C-V}");
        EXPECT_EQ(c.State(), TControllerState::Floating);
    }
    if (prepare)
        prepare(*rig, data);
    if (setup == TSetup::SimulatingAlg || setup == TSetup::SimulatingData) {
        c.SetState(TControllerState::Simulating);
        rig->Core->Editor.SetEditable(false);
        rig->Core->Editor.SetDebug(true);
    }
    return rig;
}

// Everything a command of the views can change.
std::string Fingerprint(TShellRig& r)
{
    TShellCore& k = *r.Core;
    std::ostringstream s;
    s << static_cast<int>(k.Controller.State()) << int(k.Controller.GetViewMode()) << '|';
    if (TPg* p = k.DB.Current) {
        s.write(reinterpret_cast<const char*>(p->Algorithm.Memory()), p->Algorithm.Size());
        s << '|';
        s.write(reinterpret_cast<const char*>(p->Data.Memory()), p->Data.Size());
        s << '|' << int(p->Modified) << ' ' << p->Algorithm.ViewColumn << ' ' << p->Algorithm.ViewRow << ' '
          << p->Data.ViewRow << ' ' << p->Data.Section << ' ' << p->Data.Row << ' ' << p->Data.Cell << ' '
          << p->Data.CellText << ' ' << p->Algorithm.UndoRing.GetCount() << ' ' << p->Data.UndoRing.GetCount();
    }
    const TEditor& e = k.Editor;
    s << '|' << e.Cur.Pos << ' ' << e.Cur.Flags << ' ' << e.Cur.Text << ' ' << e.Cur.Text2 << ' ' << e.SecondText;
    s << '|' << (e.EStr.Text ? *e.EStr.Text : std::string("-")) << ' ' << e.EStr.Caret << ' ' << e.EStr.SelFirst
      << ' ' << e.EStr.SelLast << ' ' << e.EStr.CaretShown << ' ' << e.EStr.Clipboard;
    s << '|' << e.Selector.RangeCount() << ' ' << e.Selector.Floating() << ' ' << e.Selector.FloatingColumn() << ' '
      << e.Selector.FloatingRow() << ' ' << e.Selector.Banding();
    for (std::int32_t i = 0; i < e.Selector.RangeCount(); ++i)
        s << ' ' << e.Selector.Range(i).First << '-' << e.Selector.Range(i).Last;
    s << '|' << k.DataTable.Selector.FirstByte << ' ' << k.DataTable.Selector.LastByte << ' '
      << k.DataTable.Selector.HoldsRows << ' ' << int(k.DataTable.Cursor) << ' ' << int(k.DataTable.Resizing);
    for (const auto& section : k.DataTable.Widths)
        for (std::int32_t w : section)
            s << ' ' << w;
    s << '|' << r.Dialogs.Repaints << ' ' << r.Canvas.Calls.size() << ' ' << r.Dialogs.Searches.size() << ' '
      << r.Dialogs.SetterShows << ' ' << r.Options.Shows << ' ' << r.FakeOperations.Calls.size() << ' '
      << r.UI.Boxes.size() << ' ' << r.Window.Dialogs.size() << ' ' << r.Window.PrinterFake.Documents;
    return s.str();
}

} // namespace
