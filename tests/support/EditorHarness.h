#pragma once
// The flow-chart editor for tests, in the environment's shell as the main
// window makes it (support/ShellRig.h, with the main window's operations
// recorded): a document with one page built from page-builder lines, the
// geometry (cells 18 x 18 pixels, "X" 7 pixels wide) on a recording
// canvas, and a fake of the editor's view and its setter and search
// dialogs, which records what it was asked and answers as told.
//
// Keys and the mouse go where the main window sends them: into the
// window's routing, the one key map and the command controller.
// Keys(script) sends keys as the window does:
//   plain characters are typed (UTF-8, typed as Windows-1251 bytes);
//   {Name} presses a key, with modifiers in front: S- Shift, C- Ctrl,
//   A- Alt, combined as SC-, CA-, SA-, SCA-. Names: Up Down Left Right Home
//   End PgUp PgDn Enter Esc BS Del Ins Tab (released, as the key map takes
//   it), F1 to F12, and single letters or digits for shortcuts ({A-T}).
// Mouse helpers take grid cells (column, row) of the page or pixels.

#include "editor/EditorShell.h"
#include "editor/ViewInput.h"
#include "editor/_Editor.h"
#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "model/_DB.h"
#include "support/FakeEditorShell.h"
#include "support/ShellRig.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TEditorHarness : public TShellRig {
public:
    explicit TEditorHarness(std::string_view lines = {}, std::int32_t width = 900, std::int32_t height = 540);
    // The editor made on another canvas (a view's paint box).
    TEditorHarness(ICanvas& screen, std::string_view lines);

    // A new page from lines (an empty page for none), bound as after Open.
    void Load(std::string_view lines);
    void LoadBytes(const std::vector<std::uint8_t>& bytes);

    // Keys as the main window takes them (TShellRig::Keys), and one key
    // by name, pressed and released. First the command states are brought
    // up to date, as every command of the environment leaves them: a test
    // also places the cursor or sets a state directly, which the
    // environment does only inside its commands.
    void Keys(std::string_view script);
    void Key(std::string_view name);

    // The command controller's state, and a state set as the shell sets it.
    TControllerState State() const { return Core->Controller.State(); }
    void SetState(TControllerState state) { Core->Controller.SetState(state); }
    // The chip checks the editor asked for, and their answer.
    int ChipChecks() const;
    void SetChipDefined(bool defined) { FakeOperations.ChipName = defined ? "AT90S8515" : ""; }
    // The surface's events as the flow-chart view hands them on.
    IViewInput& Input() { return Core->Routing; }

    // Mouse events in pixels; shift as held, buttons included.
    void Press(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button = TMouseButton::mbLeft);
    void Move(std::int32_t x, std::int32_t y, TShiftState shift);
    // shift is what stays held after the release.
    void Release(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button = TMouseButton::mbLeft);
    // A click: press and release without moving.
    void Click(std::int32_t x, std::int32_t y, TShiftState keys = 0);
    // The pixel of a cell's top-left corner in the view.
    std::int32_t X(std::int32_t column) const;
    std::int32_t Y(std::int32_t row) const;

    // The view's picture on the recording canvas, as the view paints it.
    void Paint();

    std::vector<std::uint8_t> Bytes() const;
    std::vector<std::string> Dump() const;
    TPg& Page() const { return *DB.Current; }
    // The cursor object's line as the dump writes it.
    std::string CursorLine() const;
    // The record number (0-based) of the cursor; -1 when it is on none.
    int CursorIndex() const;
    // Positions of the records, in order.
    std::vector<std::int32_t> Positions() const;
    // The ranges of the selection as record numbers, "first-last" each.
    std::vector<std::string> Selection() const;
    // The page's undo steps.
    int UndoCount() const { return Page().Algorithm.UndoRing.GetCount(); }
    // The line editor's text as bound, trailing blanks dropped.
    std::string LineText() const;

    TDB& DB = Core->DB;
    TWPage& WPage = Core->WPage;
    TWObj& WObj = Core->WObj;
    TEditor& Editor = Core->Editor;
    // The editor's view and dialogs.
    TFakeEditorShell& Shell = Dialogs;
};

// Records 0 to 9: a text block (rows 0-2), two vertex chains at column 5
// (rows 4-6 and 8-9) and a second text block (rows 12-13).
inline constexpr const char* ChainsPage = R"(
    Y 0 "Head"
    T "line one"
    T "line two"
    V 5 4 "A"
    F "f1"
    F "f2"
    V 5 8 "B"
    F "g1"
    Y 12 "Tail"
    T "last"
)";

// A dump line without the link number that the link web writes into it.
std::string WithoutLink(std::string line);

// What is wrong with the structure of a page: its records as the page
// reader checks them, a head first, text lines only inside text blocks
// and nothing else inside them. Empty when nothing is.
std::string PageProblems(TPg* const* pageVar);

// Realistic pages for the editor's round trips and its property test:
// every object kind, arrows to vertices and labels and onto other arrows,
// text blocks, setters, flags.
struct TSamplePage {
    const char* Name;
    const char* Lines;
};
const std::vector<TSamplePage>& EditorSamplePages();
