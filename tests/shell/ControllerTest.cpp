// The controller's guards and state transitions, over the whole shell with
// a recording canvas and view and fakes of the window and its dialogs.
#include "ShellFixture.h"

#include "model/_Obj.h"
#include "platform/CodePage.h"
#include "platform/SysUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

using ::testing::ElementsAre;

namespace {

// The command states were recomputed: panel 2 shows the chip's name again.
constexpr const char* Sentinel = "<not recomputed>";

struct TGuardCase {
    const char* Name;
    std::function<void(TShellRig&)> Run;
    // Run before the setup's state is set, in its view.
    TPrepare Prepare;
    // One character per setup, in the order of Setups: '.' refused (nothing
    // changes, the states are not recomputed), '+' the view's operation
    // ran, 'o' admitted with no operation in that view.
    const char* Expected;
    bool RecomputesStates;
};

void PrintTo(const TGuardCase& c, std::ostream* os) { *os << c.Name; }

const TKeyBinding& Binding(const char* name)
{
    const TKeyStroke k = ParseKey(name);
    const TKeyBinding* b = FindKeyBinding(k.Key, k.Shift, k.Key == VK_TAB);
    if (!b)
        throw std::invalid_argument(std::string("no row of the key map for ") + name);
    return *b;
}

#define CMD(expr) [](TShellRig& r) { TController& c = r.Core->Controller; (void)c; expr; }
// The key map's row of a key (as ParseKey reads it), given to the
// controller as the window's routing gives it.
#define KEY(name) [](TShellRig& r) { r.Core->Controller.Key(Binding(name)); }
// Keys in the flow chart's setups only.
#define ALG(keys) [](TShellRig& r, bool data) { if (!data) r.Keys(keys); }
#define KEYS(alg, dat) [](TShellRig& r, bool data) { r.Keys(data ? dat : alg); }

const TGuardCase GuardCases[] = {
    // EA ED SA SD FA N
    {"KeyPress", CMD(c.KeyPress('q')), {}, "++....", true},
    {"KeyPressBackspaceCharacter", CMD(c.KeyPress('\x08')), {}, "......", true},
    {"KeyPressEscapeCharacter", CMD(c.KeyPress('\x1B')), {}, "......", true},
    {"KeyBackspace", KEY("BS"), {}, "++....", true},
    {"KeyDelete", KEY("Del"), {}, "++....", true},
    {"KeyEnter", KEY("Enter"), {}, "++....", true},
    {"KeyShiftEnter", KEY("S-Enter"), ALG("{C-PgDn}"), "+o....", true},
    {"KeyInsert", KEY("Ins"), {}, "o+....", true},
    {"KeyEscape", KEY("Esc"), {}, "++..+.", true},
    {"DeleteSelected", CMD(c.DeleteSelected()), {}, "++....", true},
    {"Copy", CMD(c.Copy()), {}, "++....", true},
    {"Cut", CMD(c.Cut()), {}, "++....", true},
    {"Paste", CMD(c.Paste()), KEYS("{S-Left}{C-C}{Right}", "{S-Left}{C-Ins}{Right}"), "++....", true},
    {"KeyTab", KEY("Tab"), {}, "++....", true},
    {"KeyShiftTab", KEY("S-Tab"), {}, "o+....", true},
    {"KeyHome", KEY("Home"), {}, "++....", true},
    {"KeyEnd", KEY("End"), {}, "++....", true},
    {"KeyLeft", KEY("Left"), {}, "++..+.", true},
    {"KeyRight", KEY("Right"), {}, "++..+.", true},
    {"KeyUp", KEY("Up"), {}, "+++++.", true},
    {"KeyDown", KEY("Down"), {}, "+++++.", true},
    {"KeyShiftLeft", KEY("S-Left"), {}, "++..+.", true},
    {"KeyShiftRight", KEY("S-Right"), {}, "++..+.", true},
    {"KeyShiftUp", KEY("S-Up"), {}, "++....", false},
    {"KeyShiftDown", KEY("S-Down"), {}, "++....", false},
    {"KeyShiftHome", KEY("S-Home"), {}, "++....", false},
    {"KeyShiftEnd", KEY("S-End"), {}, "++....", false},
    {"InsertText", CMD(c.InsertText()), {}, "+o....", true},
    {"InsertVertex", CMD(c.InsertVertex()), {}, "+o....", true},
    {"InsertField", CMD(c.InsertField()), {}, "+o....", true},
    {"InsertLabel", CMD(c.InsertLabel()), {}, "+o....", true},
    {"InsertCondition", CMD(c.InsertCondition()), {}, "+o....", true},
    {"InsertJmpVector", CMD(c.InsertJmpVector()), {}, "+o....", true},
    {"InsertSetter", CMD(c.InsertSetter()), {}, "+o....", true},
    {"ToggleMacro", CMD(c.ToggleMacro()), {}, "+o....", true},
    {"ToggleLongBranch", CMD(c.ToggleLongBranch()), ALG("{Down}{Down}"), "+o....", true},
    {"EnableDisable", CMD(c.EnableDisable()), {}, "++....", true},
    {"DblClick", CMD(c.DblClick()), ALG("{C-PgDn}"), "+o....", true},
    {"MouseDown", CMD(c.MouseDown(r.Core->Controller.AlgorithmView() ? 90 : 30, r.Core->Controller.AlgorithmView() ? 150 : 45, ssLeft, TMouseButton::mbLeft)), {}, "+++++.", true},
    {"MouseMove", CMD(c.MouseMove(r.Core->Controller.AlgorithmView() ? 300 : 90, 27, ssShift | ssLeft)),
        [](TShellRig& r, bool data) {
            // A rubber band begun; in the data table a column border held.
            if (data)
                r.Core->Controller.MouseDown(64, 27, ssLeft, TMouseButton::mbLeft);
            else
                r.Core->Controller.MouseDown(10, 10, ssShift | ssLeft, TMouseButton::mbLeft);
        },
        "+++++.", false},
    {"MouseUp", CMD(c.MouseUp(300, 300, ssShift, TMouseButton::mbLeft)),
        [](TShellRig& r, bool) {
            TController& c = r.Core->Controller;
            c.MouseDown(10, 10, ssShift | ssLeft, TMouseButton::mbLeft);
            c.MouseMove(300, 300, ssShift | ssLeft);
        },
        "+...+.", false},
    {"Blink", CMD(c.Blink()), {}, "++....", false},
    {"Undo", CMD(c.Undo()), {}, "++....", true},
    {"Find", CMD(c.Find()), {}, "++....", true},
    {"SearchAgain", CMD(c.SearchAgain()), {}, "++....", true},
    {"ToggleStopPoint", CMD(c.ToggleStopPoint()), {}, "+o+o..", true},
    {"DeleteAllStopPoints", CMD(c.DeleteAllStopPoints()), {}, "+o+o..", true},
    {"ToggleView", CMD(c.ToggleView()), {}, "++++..", true},
    {"HScroll", CMD(c.HScroll(7)), {}, "+.+.+.", false},
    {"VScroll", CMD(c.VScroll(3)), {}, "+++++.", false},
    {"Repaint", CMD(c.Repaint()), {}, "+++++.", false},
    {"ShowView", CMD(c.ShowView()), {}, "+++++.", false},
};

#undef CMD
#undef KEY
#undef ALG
#undef KEYS

class ControllerGuards : public ::testing::TestWithParam<TGuardCase> {};

TEST_P(ControllerGuards, AdmittedInTheStatesAndViewsOfTheTable)
{
    const TGuardCase& row = GetParam();
    std::string observed;
    std::string recomputed;
    for (TSetup setup : Setups) {
        auto rig = Make(setup, row.Prepare);
        rig->Core->States.SetPanel(2, Sentinel);
        const std::string before = Fingerprint(*rig);
        row.Run(*rig);
        const bool changed = Fingerprint(*rig) != before;
        const bool uc = rig->Core->States.Panel(2) != Sentinel;
        observed += changed ? '+' : uc ? 'o' : '.';
        recomputed += uc ? 'y' : '-';
    }
    EXPECT_EQ(observed, row.Expected) << "cells: editing/algorithm, editing/data, simulating/algorithm, "
                                         "simulating/data, floating/algorithm, no project";
    std::string expectedRecompute;
    for (const char* e = row.Expected; *e; ++e)
        expectedRecompute += *e != '.' && row.RecomputesStates ? 'y' : '-';
    EXPECT_EQ(recomputed, expectedRecompute) << "the command states recomputed after the command";
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerGuards, ::testing::ValuesIn(GuardCases),
    [](const ::testing::TestParamInfo<TGuardCase>& i) { return std::string(i.param.Name); });

} // namespace
