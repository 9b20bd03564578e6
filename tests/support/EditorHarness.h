#pragma once
// The flow-chart editor for tests: a document with one page built from
// page-builder lines, the geometry (cells 18 x 18 pixels, "X" 7 pixels
// wide) on a recording canvas, and a fake of everything the editor asks of
// the shell, which records what it was asked and answers as told.
//
// Keys(script) runs keys through the flow chart's key routing:
//   plain characters are typed (UTF-8, typed as Windows-1251 bytes);
//   {Name} presses a key, with modifiers in front: S- Shift, C- Ctrl,
//   A- Alt, combined as SC-, CA-, SA-, SCA-. Names: Up Down Left Right Home
//   End PgUp PgDn Enter Esc BS Del Ins Tab (released, as the key map takes
//   it), F1 to F12, and single letters or digits for shortcuts ({A-T}).
// Mouse helpers take grid cells (column, row) of the page or pixels.

#include "editor/EditorShell.h"
#include "editor/FlowChartInput.h"
#include "editor/_Editor.h"
#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "model/_DB.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingCanvas.h"
#include "support/ModelFixture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFakeEditorShell : public IEditorView, public IEditorController, public ISetterDialog, public ISearchDialog {
public:
    // The view.
    void RequestRepaint() override { ++Repaints; }
    void SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos) override
    {
        HMax = hMax;
        HPos = hPos;
        VMax = vMax;
        VPos = vPos;
    }
    void SetCursorShape(TViewCursor shape) override { Cursor = shape; }
    void ShowHint(const std::string& text) override { Hint = text; }

    // The controller.
    TControllerState State() const override { return StateValue; }
    void SetState(TControllerState state) override { StateValue = state; }
    bool AlgorithmView() const override { return Algorithm; }
    bool CanEditText() const override { return StateValue == TControllerState::Editing; }
    bool CanScroll() const override { return StateValue != TControllerState::NoProject; }
    bool CheckChipDefined() override
    {
        ++ChipChecks;
        return ChipDefined;
    }
    void UpdateCommands() override { ++CommandUpdates; }
    void DisableAllCommands() override { ++CommandsDisabled; }
    void SelectPage(TPg* page) override { SelectedPages.push_back(page); }

    // The setter dialog: OK stores NextKind and NextPayload.
    bool ComponentExists(const TEObj&) override { return HasComponent; }
    bool Edit(TEObj& setter, bool isNew) override;
    std::string GetCommentary(const T_PObj& setter) override;
    std::string GetSetterName(std::uint16_t kind) override { return "Kind" + std::to_string(kind); }

    // The search dialog: answers with Found* when Found is set, or hands
    // the search to SearchDialog when one is given.
    bool Find(std::int32_t& objectPosition, std::int32_t& charPosition, bool& inSecondText, bool show) override;

    int Repaints = 0;
    std::int32_t HMax = 0, HPos = 0, VMax = 0, VPos = 0;
    TViewCursor Cursor = TViewCursor::crDefault;
    std::string Hint;

    TControllerState StateValue = TControllerState::Editing;
    bool Algorithm = true;
    bool ChipDefined = true;
    int ChipChecks = 0;
    int CommandUpdates = 0;
    int CommandsDisabled = 0;
    std::vector<TPg*> SelectedPages;

    bool HasComponent = true;
    bool SetterOk = true;
    std::uint16_t NextKind = 1;
    std::vector<std::uint8_t> NextPayload{0x10, 0x20};
    int SetterShows = 0;
    bool SetterNew = false;

    bool Found = false;
    std::int32_t FoundPosition = 0, FoundChar = 1;
    bool FoundInSecondText = false;
    std::vector<bool> Searches; // show, one entry a search
    std::int32_t SearchedPosition = -1, SearchedChar = -1;
    bool SearchedInSecondText = false;
    ISearchDialog* SearchDialog = nullptr;
};

class TEditorHarness : public TModelFixture {
public:
    explicit TEditorHarness(std::string_view lines = {}, std::int32_t width = 900, std::int32_t height = 540);

    // A new page from lines (an empty page for none), bound as after Open.
    void Load(std::string_view lines);
    void LoadBytes(const std::vector<std::uint8_t>& bytes);

    void Keys(std::string_view script);
    // One key by name, as in a script.
    void Key(std::string_view name);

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

    TDB DB{Ctx};
    TMemorySettings Settings;
    TWPage WPage{Settings};
    TRecordingCanvas Canvas;
    TWObj WObj{WPage, &DB.Current};
    TFakeEditorShell Shell;
    TEditor Editor;
    TFlowChartInput Input{Editor};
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
