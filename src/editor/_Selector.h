#pragma once
// The object selection of the flow-chart editor, its rubber band, the copy
// buffer of cut and copied objects, and the placing of pasted fragments:
// runs of records are inserted behind the cursor object at once, while
// whole chains first float under the mouse until a click drops them.
//
// A selection is a list of ranges, each the first and the last record
// position of a selected run (inclusive), in buffer order and apart. In
// chain mode the ranges cover whole chains (a head and every record up to
// the next head).

#include "model/_DB.h"
#include "model/_XDim.h"
#include "platform/Canvas.h"
#include "platform/Keys.h"

#include <cstdint>

class TEditor;

struct TSelRange {
    std::int32_t First = 0;
    std::int32_t Last = 0;
    std::int32_t Row = 0; // of the first record, noted while copying
};

class TSelector {
public:
    // The buffer letter the editor uses.
    static constexpr char EditorBuffer = 'C';

    explicit TSelector(TEditor& editor);
    TSelector(const TSelector&) = delete;
    TSelector& operator=(const TSelector&) = delete;

    std::int32_t RangeCount() const { return Ranges.GetCount(); }
    void AddRange(std::int32_t first, std::int32_t last);
    // Drops every range and chain mode.
    void Clear();
    // The painting pass calls MarkOf for every record in buffer order,
    // after ResetMarks: 'P' for a record of a floating fragment, 'S' for a
    // selected one, 0 otherwise.
    void ResetMarks() { MarkIndex = 0; }
    char MarkOf(std::int32_t position);
    bool IsSelected(std::int32_t position) const;
    // The cursor object alone, when nothing is selected.
    void SelectCursorIfEmpty();
    // Shift+Up and Shift+Down: grows or shrinks the selection from the
    // cursor's old position to its new one. True when newPosition was moved
    // to a chain boundary (the cursor must be reloaded there).
    bool ExtendTo(std::int32_t& newPosition, std::int32_t oldPosition);
    // Whole chains are selected.
    bool ChainsSelected() const { return ChainMode && RangeCount() > 0; }

    // The mouse (paint-box pixels, the exact set of held keys and buttons).
    // MouseDown and MouseUp say whether they took the event.
    bool MouseDown(std::int32_t x, std::int32_t y, TShiftState shift);
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift);
    bool MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button);
    // The rubber band over the painted page, while it is being drawn.
    void DrawBand(ICanvas& canvas) const;
    void SelectInBand();

    // Moves the selected chains, or the chain of the selected objects.
    void MoveBy(std::int32_t columns, std::int32_t rows);

    void CopyToBuffer(char letter);
    void CutToBuffer(char letter, std::int32_t& cursor);
    // Removes the selected records; the page's first record is never
    // removed. cursor is the editor's cursor position, kept on a record.
    void DeleteSelected(std::int32_t& cursor);
    // Outside chain mode, a text block whose head is deleted keeps its
    // first remaining line as its head.
    void FixTextHead(std::int32_t& cursor);

    bool BufferIsText() const;
    bool BufferUsable() const { return !BufferUnusable; }
    bool BufferHoldsChains() const { return BufferChains; }
    std::int32_t BufferRowCount() const { return BufferRows; }
    // The buffer fits behind the cursor object (whole chains always fit).
    bool CanPaste() const;
    // Inserts the buffer behind the record at cursor, or lets whole chains
    // float at the end of the page.
    void PasteAt(std::int32_t& cursor);
    bool MoveFloating(std::int32_t columns, std::int32_t rows);
    void CancelFloating();
    bool Drop();
    bool Floating() const;
    // Every range bound greater than position moves by delta.
    void ShiftRanges(std::int32_t position, std::int32_t delta);

    const TSelRange& Range(std::int32_t i) const { return Ranges[i]; }
    const TPg& Buffer() const { return BufferPage; }
    TPoint BandStartPoint() const { return BandStart; }
    TPoint BandEndPoint() const { return BandEnd; }
    bool Banding() const { return BandActive; }
    std::int32_t FloatingStart() const { return FloatStart; }
    std::int32_t FloatingColumn() const { return FloatColumn; }
    std::int32_t FloatingRow() const { return FloatRow; }

private:
    TPg* Page() const;
    TPoint PagePoint(std::int32_t x, std::int32_t y) const;
    // Moves every head from position from to the end of the page.
    void MoveHeadsFrom(std::int32_t from, std::int32_t columns, std::int32_t rows);
    // Moves every head among the records [from, to).
    void MoveHeads(std::int32_t from, std::int32_t to, std::int32_t columns, std::int32_t rows);
    bool SnapUp(std::int32_t& newPosition, std::int32_t oldPosition, TSelRange& r);
    bool SnapDown(std::int32_t& newPosition, std::int32_t oldPosition, TSelRange& r);
    // The mouse cell of the floating fragment: nearest whole cell.
    std::int32_t MouseColumn(std::int32_t x) const;
    std::int32_t MouseRow(std::int32_t y) const;

    TEditor& Editor;
    TXDim<TSelRange> Ranges{16};
    bool ChainMode = false;
    std::int32_t MarkIndex = 0;

    TPg BufferPage;
    TPg* BufferVar = &BufferPage;
    bool BufferChains = false;
    bool BufferUnusable = true;
    std::int32_t BufferRows = 0;

    bool BandActive = false;
    TPoint BandStart;
    TPoint BandEnd;

    std::int32_t FloatStart = -1;
    std::int32_t FloatColumn = 0;
    std::int32_t FloatRow = 0;
    TPoint LastMouse;
};

// The whole number nearest to numerator / denominator (denominator > 0),
// halves to the even number.
std::int32_t RoundDiv(std::int32_t numerator, std::int32_t denominator);
