#pragma once
// The flow-chart editor: edits the algorithm of the document's current
// page, a sequence of object records, through its cursor object, an
// editable copy of the record under the cursor. It binds the in-place line
// editor to the cursor object's text, moves the cursor, inserts, splits,
// joins, deletes and moves objects, bends the arrows of conditions and jump
// vectors, toggles the object flags, keeps the page's arrows routed through
// the link web, records undo steps, and paints the page.
//
// Painting is retained: every edit asks the view for a repaint, and the
// view paints the visible page from the model with the caret and the
// rubber band over it (PaintView). The editor talks to the rest of the
// environment only through the interfaces of EditorShell.h.
//
// The page's chains: a head ('V' vertex, 'Y' text-block head) and the
// records up to the next head; every record lies one row below the one
// before, in its head's column. Text lines ('T') follow a text-block head.

#include "editor/EditorShell.h"
#include "editor/MeasuringCanvas.h"
#include "editor/PageView.h"
#include "editor/_EStr.h"
#include "editor/_Selector.h"
#include "model/_DB.h"
#include "model/_Obj.h"
#include "model/_Web.h"
#include "platform/Canvas.h"
#include "platform/Keys.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TWObj;
class TWPage;

struct TEditorServices {
    IUserServices& UI;
    IEditorController& Controller;
    ISetterDialog& Setter;
    ISearchDialog& Search;
};

// An interrupt label as the compiler declares it: a vertex or label whose
// flag word has the macro bit, or whose text, after an optional leading
// number, begins with "I:" in either letter case.
bool IsInterruptLabel(char type, std::string_view text, std::uint16_t flags);

class TEditor : public IPageView {
    // First, so that the parts below can be made from them.
    TDB& DB;
    TWPage& WPage;
    TWObj& WObj;
    TEditorServices Services;
    IEditorView* View = nullptr;
    mutable TMeasuringCanvas Measure;

public:
    // canvas: the paint box's canvas; texts are measured on it.
    TEditor(TDB& db, TWPage& wpage, TWObj& wobj, ICanvas& canvas, const TEditorServices& services);
    TEditor(const TEditor&) = delete;
    TEditor& operator=(const TEditor&) = delete;

    // The view that shows the page; none until one is made.
    void SetView(IEditorView* view) { View = view; }

    // ---- binding of the line editor to the cursor object
    void LoadEditString(bool reset);
    void StoreEditString(bool redraw);

    // ---- navigation (each acts only with a page open in the flow chart)
    void CursorUp();
    void CursorDown();
    void CursorLeft();
    void CursorRight();
    void CursorHome();
    void CursorEnd();
    void PageUp();
    void PageDown();
    void FirstObject();
    void LastObject();
    void SelectUp();
    void SelectDown();
    void SelectLeft();
    void SelectRight();
    void SelectHome();
    void SelectEnd();
    bool PrevObject();
    bool NextObject();

    // ---- lifecycle
    void NewAlgorithm();
    void Reset();
    void SetEditable(bool flag);
    bool IsEditable() const { return Editable; }
    void SetDebug(bool flag) { DebugFlag = flag; }
    bool IsDebugging() const { return DebugFlag; }

    // ---- display
    // The painting pass on the painter's canvas.
    void Paint(bool withCursor);
    // The whole picture of the view: white, the page, the caret and the
    // rubber band over it.
    void PaintView(ICanvas& canvas);
    void Repaint();
    void Refresh(bool reset);
    void ClearAndLoad(bool reset);
    void ClearAndScroll();
    void ScrollIntoView(std::int32_t column, std::int32_t row, std::int32_t caret, std::string_view text,
        std::int32_t alignment);
    void ScrollCaretIntoView();
    // Moves the view origin (never below 0) and repaints.
    void ScrollBy(std::int32_t columns, std::int32_t rows);
    // The scroll bars' positions, in grid cells.
    void HScroll(std::int32_t position);
    void VScroll(std::int32_t position);
    void UpdateScrollBars();
    void DrawCursorObject();
    void EraseCursorObject();
    void SavePagePosition();
    void RestorePagePosition();

    // ---- undo
    void SaveUndo(const std::string& name);
    void Undo();
    bool CanUndo() const;
    void CancelSelections();

    // ---- insertion, deletion, clipboard, block moves
    void InsertField();
    void InsertVertex();
    void InsertText();
    void InsertLabel();
    void InsertCondition();
    void InsertJmpVector();
    void InsertSetter();
    void EnterKey();
    void ShiftEnterKey();
    void TypeChar(char c) override;
    void EraseConditionVector();
    void RedrawConditionVector();
    void DeleteAt();
    void DeleteBefore();
    void DeleteSelected();
    void Copy();
    void Cut();
    void Paste();
    void CancelFragment();
    void DeleteFragment(char letter);
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveBlock(std::int32_t columns, std::int32_t rows);
    void ShiftRowsUp();
    void ShiftRowsDown();
    void ShiftChains(std::int32_t position, std::int32_t rows);
    bool CanInsertVertex() const;
    bool CanInsertLabel() const;
    bool CanInsertText() const;
    bool CanInsertOperator() const;
    bool CanInsertSetter() const;
    // Beeps when the deletion would be refused.
    bool CanDeleteFragment();

    // ---- arrows, flags, setters, mouse, search, execution point
    void EditVector(std::int32_t columns, std::int32_t rows);
    void EditConditionVector(bool horizontal, std::int32_t step);
    void EditJmpVector(bool horizontal, std::int32_t step);
    static std::int32_t ClampStep(std::int32_t move, std::int32_t step);
    void EditSecondText();
    void TabKey();
    void ToggleStopPoint();
    bool CanSetStopPoint() const;
    void ToggleEnabled();
    void ToggleMacro();
    void ToggleLongBranch();
    void DeleteAllStopPoints();
    bool IsEnabled() const;
    bool IsNotMacro() const;
    bool IsVertexOrLabel() const;
    void InsertTemplate(const std::string& text, bool macro);
    void EditSetter();
    void ShowSetterHint(std::int32_t x, std::int32_t y, TShiftState shift);
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) override;
    void MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    bool ClickObject(std::int32_t x, std::int32_t y, TShiftState shift);
    bool StartDrag(std::int32_t x, std::int32_t y, TShiftState shift);
    bool DoDrag(std::int32_t x, std::int32_t y, TShiftState shift);
    void StartPan(std::int32_t x, std::int32_t y);
    void Pan(std::int32_t x, std::int32_t y, bool continuing);
    std::int32_t FindVectorEnd(std::int32_t x, std::int32_t y);
    void StartVectorDrag(std::int32_t x, std::int32_t y);
    void DragVector(std::int32_t x, std::int32_t y, bool continuing);
    void InsertVertexAt(std::int32_t x, std::int32_t y);
    void DoubleClick();
    void Blink() override;
    void Find();
    void FindNext();
    // position: a record of the current page, or of page when one is given;
    // -1 for none.
    void ShowExePoint(std::int32_t position, TPg* page, bool isError);
    void EndDebug();

    // ---- the key map's and the editing commands' actions
    void Act(TViewAction action) override;

    // ---- for the view and the shell
    // Structural edits, paste, cut, undo and the line editor are allowed:
    // a page is open in the flow chart, the state is editing, the editor
    // is editable and not debugging.
    bool EditAllowed() const;
    // Puts the cursor on the record at position (the first record when it
    // is none) and binds it.
    void PlaceCursor(std::int32_t position, bool reset);
    void RequestRepaint();
    TPg* CurrentPage() const { return DB.Current; }
    TPg* const* PageVariable() const { return &DB.Current; }
    IEditorController& Controller() const { return Services.Controller; }
    IUserServices& UI() const { return Services.UI; }
    TWPage& Geometry() const { return WPage; }
    const TDB& Document() const { return DB; }

    // The cursor object and whether its text being edited is a condition's
    // target; the line editor; the selector and the link web.
    TEObj Cur;
    bool SecondText = false;
    TEStr EStr;
    TSelector Selector;
    TWeb Web;

    std::int32_t ExePos = -1;
    std::int32_t PrevExePos = -1;
    std::uint8_t CursorMarker = 0;
    std::uint8_t BaseMarker = 0;

private:
    bool Ready() const;
    // Decodes every record of the page in turn with o until each() says
    // stop; a damaged record ends the walk.
    template <typename F>
    void WalkPage(T_PObj& o, F each) const;
    bool HasPage() const { return DB.Current != nullptr; }
    TP0& Algorithm() const { return DB.Current->Algorithm; }
    // An empty algorithm gets a text head, so that the cursor has a record.
    void EnsureRecord();
    std::int32_t ValidPosition(std::int32_t position) const;
    std::int32_t LastRecordPosition() const;
    // The first head after position; -1 when none follows.
    std::int32_t HeadAfter(std::int32_t position) const;
    // Makes room below the chain at position (rows > 0) or closes the gap
    // below it (rows < 0): the chains from the first head after it move,
    // or, when none follows in the page, the chains from fallbackRow (the
    // row below the chain as it was) on.
    void ShiftBelow(std::int32_t position, std::int32_t rows, std::int32_t fallbackRow);
    void ShiftHeadsFromRow(std::int32_t row, std::int32_t rows);
    void SaveUndoAt(const std::string& name, std::int32_t position, std::int32_t caret);
    // Common steps of inserting the cursor copy, already filled, behind the
    // record at oldPosition.
    void InsertCursorCopy(std::int32_t oldPosition);
    void BeginInsert();
    // Inserts an object of the type with the text behind the cursor object.
    void InsertObject(char type, const char* text);
    // Writes the cursor copy's flag word into its record and rebinds it.
    void WriteFlags();
    void BindLine(std::string* text, std::int32_t column, std::int32_t row, std::int32_t alignment,
        std::uint8_t marker, bool bold);
    void FollowPathEnd();
    // Junctions left by deleting the selection (or the cursor object) keep
    // text blocks whole; beeps otherwise.
    bool DeletionKeepsBlocks();
    void DeleteObjects(bool toBuffer);
    // The arrow's every corner stays on the grid.
    bool PathFits() const;
    // A path edit ends: refused when the arrow would leave the grid.
    struct TPathState {
        std::uint8_t Count;
        std::array<std::int8_t, 127> Moves;
        std::int8_t Dir;
    };
    TPathState SavePath() const;
    void FinishPathEdit(const TPathState& saved);
    void SelectStep(bool up);
    // Home and End: the caret moves in the text, the selection ends.
    void CaretStep(void (TEStr::*step)());
    void VerticalStep(std::int32_t rows);
    void Search(bool show);
    // The row of the last record of the chain that holds position.
    std::int32_t ChainLastRow(std::int32_t position) const;
    std::int32_t TextWidth(std::string_view text) const;
    std::int32_t ViewColumn() const;
    std::int32_t ViewRow() const;
    void SyncLineView();

    TEObj Walker;
    TPObj Exe;
    TPObj PaintCursor;

    bool DebugFlag = false;
    bool Editable = true;
    // After a rubber band the page is painted without the cursor object
    // until the cursor is bound again.
    bool CursorHidden = false;
    bool DragArmed = false;
    bool VectorDragArmed = false;
    bool Panning = false;
    TPoint LastMouse;
};
