/*
 * Keeps the selection on the editor's current page and carries out what is done with it: extending
 * by keyboard, picking chains with a band, moving, copying, deleting and pasting. Positions are
 * byte offsets into the page's record buffer, so a step that changes the buffer's size has to
 * correct the positions still in use behind it. Copying gathers the ranges into a separate page
 * whose coordinates count from zero; pasting inserts those bytes behind the cursor or, for chains,
 * as a floating tail of the page. Mouse moves shift that tail, Drop replaces it with a copy
 * inserted by row, and CancelFloating just cuts it off. The floating state lives in the editor's
 * controller and the tail's start and cell live here, so both must change together.
 */
#include "editor/_Selector.h"

#include "editor/_Editor.h"
#include "editor/_WPage.h"
#include "model/_Obj.h"

#include <algorithm>
#include <cstdlib>

// Divides downwards first, so that the remainder is never negative, then rounds up past the half
// or on a half with an odd quotient. 5/2 gives 2, 7/2 gives 4, and -5/2 goes through q = -3, r = 1
// to -2. The 64-bit values keep 2 * r from overflowing.
std::int32_t RoundDiv(std::int32_t numerator, std::int32_t denominator)
{
    const std::int64_t n = numerator, d = denominator;
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    if (r < 0) { // floor division
        --q;
        r += d;
    }
    // q + r / d with 0 <= r < d: round r / d.
    if (2 * r > d || (2 * r == d && (q & 1) != 0))
        ++q;
    return static_cast<std::int32_t>(q);
}

namespace {

bool IsHead(char t) { return t == 'V' || t == 'Y'; }
bool IsText(char t) { return t == 'Y' || t == 'T'; }

} // namespace

TSelector::TSelector(TEditor& editor) : Editor(editor), BufferPage(editor.Document().Ctx) {}

TPg* TSelector::Page() const { return Editor.CurrentPage(); }

// ---------------------------------------------------------------- ranges

void TSelector::AddRange(std::int32_t first, std::int32_t last) { Ranges.Add({first, last, 0}); }

// Leaves the copy buffer and a floating fragment alone. MarkIndex goes back to 0 because it
// indexes the list just emptied.
void TSelector::Clear()
{
    Ranges.Clear();
    ChainMode = false;
    MarkIndex = 0;
}

bool TSelector::Floating() const { return Editor.Controller().State() == TControllerState::Floating; }

// MarkIndex only moves forward, which makes a painting pass cheap but requires rising positions.
// With ranges 10..20 and 40..50, asking for 30 steps to the second range and returns 0; asking for
// 15 after that would also return 0 until ResetMarks runs.
char TSelector::MarkOf(std::int32_t position)
{
    // The floating tail reaches to the end of the page, so its start alone decides, and it takes
    // precedence over a selection.
    if (Floating() && FloatStart >= 0 && position >= FloatStart)
        return 'P';
    while (MarkIndex < Ranges.GetCount() && Ranges[MarkIndex].Last < position)
        ++MarkIndex;
    if (MarkIndex < Ranges.GetCount() && Ranges[MarkIndex].First <= position)
        return 'S';
    return 0;
}

// Scans all ranges without touching MarkIndex, so it can be asked in any order, even during a
// painting pass.
bool TSelector::IsSelected(std::int32_t position) const
{
    for (const TSelRange& r : Ranges)
        if (position >= r.First && position <= r.Last)
            return true;
    return false;
}

void TSelector::SelectCursorIfEmpty()
{
    if (Ranges.GetCount() > 0)
        return;
    AddRange(Editor.Cur.Pos, Editor.Cur.Pos);
    ChainMode = false;
}

// The comparison is strict because a record that changes size keeps its own start; only what lies
// behind it moves. The idle FloatStart of -1 is below every valid position and so stays put.
void TSelector::ShiftRanges(std::int32_t position, std::int32_t delta)
{
    for (TSelRange& r : Ranges) {
        if (r.First > position)
            r.First += delta;
        if (r.Last > position)
            r.Last += delta;
    }
    if (FloatStart > position)
        FloatStart += delta;
}

// ---------------------------------------------------------------- keyboard selection

bool TSelector::SnapUp(std::int32_t& newPosition, std::int32_t oldPosition, TSelRange& r)
{
    const T_PObj c(Editor.PageVariable());
    // Going up from inside a chain stays a record-by-record selection. Leaving from a head enters
    // the chain above, and from then on both ends are widened to whole chains.
    if (!c.IsVertexAt(oldPosition))
        return false;
    newPosition = c.ChainStart(newPosition);
    r.First = newPosition;
    r.Last = c.ChainEnd(c.ChainStart(r.Last));
    ChainMode = true;
    return true;
}

bool TSelector::SnapDown(std::int32_t& newPosition, std::int32_t oldPosition, TSelRange& r)
{
    const T_PObj c(Editor.PageVariable());
    const TP0& b = Page()->Algorithm;
    // A text head does not count as the old position: Shift+Down from it
    // selects its lines one by one.
    const bool fromVertex = oldPosition < b.Size() && b.Memory()[oldPosition] == 'V';
    // Going down, either reaching a head or leaving a 'V' head turns the selection into whole
    // chains.
    if (!c.IsVertexAt(newPosition) && !fromVertex)
        return false;
    newPosition = c.ChainEnd(c.ChainStart(newPosition));
    r.Last = newPosition;
    r.First = c.ChainStart(r.First);
    ChainMode = true;
    return true;
}

// The side of the range that moves follows from where newPosition lies: outside the range it
// grows, inside it shrinks from the end the cursor came from. In chain mode each result is rounded
// to chain bounds, and newPosition is changed to match so that the cursor and the range end agree.
bool TSelector::ExtendTo(std::int32_t& newPosition, std::int32_t oldPosition)
{
    if (newPosition == oldPosition || !Page())
        return false;
    const T_PObj c(Editor.PageVariable());
    const bool down = newPosition > oldPosition;
    if (Ranges.GetCount() == 0) {
        TSelRange r = down ? TSelRange{oldPosition, newPosition, 0} : TSelRange{newPosition, oldPosition, 0};
        const bool snapped = down ? SnapDown(newPosition, oldPosition, r) : SnapUp(newPosition, oldPosition, r);
        if (r.First != r.Last)
            Ranges.Add(r);
        return snapped;
    }
    // A keyboard selection is one range; several (from a rubber band) are
    // taken as the one that spans them.
    TSelRange r{Ranges[0].First, Ranges[Ranges.LastIndex()].Last, 0};
    bool result = false;
    if (down) {
        // The old position lies before the new one, so here the cursor comes from in front of the
        // range and meets its first record; the selection is given up.
        if (newPosition == r.First) {
            Clear();
            return false;
        }
        if (newPosition > r.Last) {
            r.Last = ChainMode ? c.ChainEnd(c.ChainStart(newPosition)) : newPosition;
            if (ChainMode) {
                newPosition = r.Last;
                result = true;
            } else {
                r.Last = newPosition;
                result = SnapDown(newPosition, oldPosition, r);
            }
        } else if (ChainMode) {
            std::int32_t head = newPosition;
            // The top chain leaves the selection: First goes to the next head. If there is none up
            // to Last, First collapses onto Last and the range is dropped at the end of the
            // method.
            r.First = c.FindVertexFrom(head) && head <= r.Last ? head : r.Last;
            newPosition = r.First;
            result = true;
        } else {
            r.First = newPosition;
            result = SnapDown(newPosition, oldPosition, r);
        }
    } else {
        if (newPosition == r.Last) {
            Clear();
            return false;
        }
        if (newPosition < r.First) {
            if (ChainMode) {
                r.First = c.ChainStart(newPosition);
                newPosition = r.First;
                result = true;
            } else {
                r.First = newPosition;
                result = SnapUp(newPosition, oldPosition, r);
            }
        } else if (ChainMode) {
            const std::int32_t head = c.ChainStart(newPosition);
            // The chain holding newPosition leaves the selection, so Last becomes the record
            // before its head. If that is the first selected chain, Last falls onto First and the
            // range is dropped below.
            r.Last = head > r.First ? c.PrevPos(head) : head;
            newPosition = r.Last;
            result = true;
        } else {
            r.Last = newPosition;
            result = SnapUp(newPosition, oldPosition, r);
        }
    }
    const bool chains = ChainMode;
    Ranges.Clear();
    ChainMode = chains;
    // A range shrunk to one record counts as no selection for the keyboard, and chain mode ends
    // with it.
    if (r.First != r.Last)
        Ranges.Add(r);
    else
        ChainMode = false;
    return result;
}

// ---------------------------------------------------------------- rubber band

TPoint TSelector::PagePoint(std::int32_t x, std::int32_t y) const
{
    const TWPage& g = Editor.Geometry();
    const TP0& b = Page()->Algorithm;
    // Adding the view offset gives pixels of the whole page, so a band corner stays on its place
    // in the page when the view scrolls.
    return {b.ViewColumn * g.CellWidth + x, b.ViewRow * g.RowHeight + y};
}

// The shift set is compared for equality, so an additional key or button makes the event fall
// through to the caller. A right click also clears an ordinary selection, since CancelFloating
// does so even when nothing floats.
bool TSelector::MouseDown(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (!Page())
        return false;
    if (shift == ssLeft && Floating()) {
        Drop();
        return true;
    }
    if (shift == (ssShift | ssLeft)) {
        Clear();
        BandActive = true;
        BandStart = BandEnd = PagePoint(x, y);
        Editor.RequestRepaint();
        return true;
    }
    if (shift == ssRight) {
        CancelFloating();
        return true;
    }
    return false;
}

std::int32_t TSelector::MouseColumn(std::int32_t x) const
{
    // Rounds to the nearest cell, unlike the band, which truncates. With cells 20 wide and
    // ViewColumn 5, x = 29 gives column 6 and x = 31 gives column 7.
    return RoundDiv(x, Editor.Geometry().CellWidth) + Page()->Algorithm.ViewColumn;
}

std::int32_t TSelector::MouseRow(std::int32_t y) const
{
    return RoundDiv(y, Editor.Geometry().RowHeight) + Page()->Algorithm.ViewRow;
}

void TSelector::MouseMove(std::int32_t x, std::int32_t y, TShiftState shift)
{
    // Noted even without a page, because PasteAt uses the last mouse place to position a new
    // floating fragment.
    LastMouse = {x, y};
    if (!Page())
        return;
    if (Floating()) {
        // The offset is measured from the fragment's present cell, not from the last event, so
        // small moves add up until the nearest cell changes and rounding errors do not accumulate.
        const std::int32_t dc = MouseColumn(x) - FloatColumn;
        const std::int32_t dr = MouseRow(y) - FloatRow;
        if (dc != 0 || dr != 0)
            MoveFloating(dc, dr);
    }
    if (BandActive) {
        // Once Shift or the left button is no longer held, the band is abandoned and nothing is
        // selected.
        if (shift == (ssShift | ssLeft))
            BandEnd = PagePoint(x, y);
        else
            BandActive = false;
        Editor.RequestRepaint();
    }
}

void TSelector::DrawBand(ICanvas& canvas) const
{
    if (!BandActive || !Page())
        return;
    const TPoint origin = PagePoint(0, 0);
    const std::int32_t x1 = BandStart.X - origin.X, y1 = BandStart.Y - origin.Y;
    const std::int32_t x2 = BandEnd.X - origin.X, y2 = BandEnd.Y - origin.Y;
    TPen pen = canvas.Pen();
    pen.Color = clTeal;
    pen.Width = 1;
    pen.Style = TPenStyle::psSolid;
    pen.Mode = TPenMode::pmXor;
    canvas.SetPen(pen);
    canvas.Polyline({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
    // Copy mode is put back so that later drawing with this pen does not invert what is
    // underneath.
    pen.Mode = TPenMode::pmCopy;
    canvas.SetPen(pen);
}

bool TSelector::MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    if (!BandActive)
        return false;
    BandActive = false;
    // The released button is no longer in the shift set, so only ssShift is expected here. Any
    // other combination ends the band without selecting, yet the event still counts as taken.
    if (Page() && button == TMouseButton::mbLeft && shift == ssShift) {
        BandEnd = PagePoint(x, y);
        const TPoint a = BandStart, b = BandEnd;
        // The band may be drawn in any direction; SelectInBand needs the upper left corner in
        // BandStart and the lower right one in BandEnd.
        BandStart = {std::min(a.X, b.X), std::min(a.Y, b.Y)};
        BandEnd = {std::max(a.X, b.X), std::max(a.Y, b.Y)};
        SelectInBand();
    }
    Editor.RequestRepaint();
    return true;
}

void TSelector::SelectInBand()
{
    Clear();
    TPg* page = Page();
    if (!page || page->Algorithm.Size() == 0)
        return;
    const TWPage& g = Editor.Geometry();
    const std::int32_t left = BandStart.X / g.CellWidth, right = BandEnd.X / g.CellWidth;
    const std::int32_t top = BandStart.Y / g.RowHeight, bottom = BandEnd.Y / g.RowHeight;
    T_PObj c(Editor.PageVariable());
    c.Pos = 0;
    c.Row = 0;
    c.Column = 0;
    c.Read();
    // One chain at a time: from its head (the page's first record starts
    // the first chain) to the record before the next head.
    bool more = true;
    while (more) {
        const std::int32_t head = c.Pos;
        const char type = c.ObjType;
        const std::int32_t headRow = c.Row, headColumn = c.Column;
        std::int32_t last = c.Pos, lastRow = c.Row;
        // Next stops on the following head, which the outer loop then takes as its start, or
        // returns false at the end of the page, which ends both loops after the last chain has
        // been tested.
        while ((more = c.Next()) && !IsHead(c.ObjType)) {
            last = c.Pos;
            lastRow = c.Row;
        }
        // The bottom row is exclusive for the head, the top row inclusive for the last record.
        // With rows 20 high and a band from y = 30 to 70, top is 1 and bottom 3: a head in row 2
        // qualifies, one in row 3 does not. Columns are tested only for 'V' chains.
        const bool inRows = headRow < bottom && lastRow >= top;
        const bool inColumns = type != 'V' || (headColumn >= left && headColumn <= right);
        if (inRows && inColumns)
            AddRange(head, last);
    }
    ChainMode = Ranges.GetCount() > 0;
}

// ---------------------------------------------------------------- moving

void TSelector::MoveHeads(std::int32_t from, std::int32_t to, std::int32_t columns, std::int32_t rows)
{
    // Stops at the end of the page even if the given end lies beyond it. Records that are not
    // heads are stepped over unchanged.
    T_PObj c(Editor.PageVariable());
    std::int32_t p = from;
    const std::int32_t size = Page()->Algorithm.Size();
    while (p < to && p < size) {
        c.Pos = p;
        if (c.IsVertexAt(p))
            c.MoveBy(columns, rows);
        p = c.NextPos(p);
    }
}

void TSelector::MoveHeadsFrom(std::int32_t from, std::int32_t columns, std::int32_t rows)
{
    MoveHeads(from, Page()->Algorithm.Size(), columns, rows);
}

void TSelector::MoveBy(std::int32_t columns, std::int32_t rows)
{
    if (!Page() || Ranges.GetCount() == 0)
        return;
    const T_PObj c(Editor.PageVariable());
    if (ChainMode) {
        // MoveHeads excludes its end position, so the position after the last selected record is
        // passed.
        for (const TSelRange& r : Ranges)
            MoveHeads(r.First, c.NextPos(r.Last), columns, rows);
        return;
    }
    T_PObj head(Editor.PageVariable());
    // Outside chain mode the whole chain around the first selected record moves; further ranges
    // play no part.
    head.Pos = c.ChainStart(Ranges[0].First);
    head.MoveBy(columns, rows);
}

// ---------------------------------------------------------------- copy buffer

void TSelector::CopyToBuffer(char)
{
    TPg* page = Page();
    if (!page || Ranges.GetCount() == 0)
        return;
    TP0& buffer = BufferPage.Algorithm;
    buffer.Assign(nullptr, 0);
    std::int32_t minColumn = 255, maxColumn = 0, minRow = 65535, maxRow = 0;
    T_PObj c(Editor.PageVariable());
    c.Pos = 0;
    c.Row = 0;
    c.Column = 0;
    c.Read();
    std::int32_t r = 0;
    do {
        if (r >= Ranges.GetCount())
            break;
        TSelRange& range = Ranges[r];
        // In a do-while loop, continue still evaluates c.Next(), so this steps to the next record.
        // The single walk works because the ranges are in buffer order.
        if (c.Pos < range.First || c.Pos > range.Last)
            continue;
        minColumn = std::min(minColumn, c.Column);
        maxColumn = std::max(maxColumn, c.Column);
        minRow = std::min(minRow, c.Row);
        maxRow = std::max(maxRow, c.Row);
        if (c.Pos == range.First)
            range.Row = c.Row;
        if (c.Pos == range.Last) {
            // Last is the start of a record, not its end; the bytes to copy run up to the record
            // after it.
            const std::int32_t end = c.NextPos(c.Pos);
            buffer.InsertBytes(page->Algorithm.Memory() + range.First, buffer.Size(), end - range.First);
            ++r;
        }
    } while (c.Next());
    if (buffer.Size() == 0)
        return;
    BufferRows = maxRow - minRow + 1;

    // The fragment's coordinates start at 0,0; links are the page's own.
    T_PObj b(&BufferVar);
    std::int32_t p = 0;
    while (p < buffer.Size()) {
        b.Pos = p;
        // Only heads are moved back by the smallest column and row. With minimums 3 and 8, a head
        // at column 3, row 10 ends at 0, 2, so distances within the fragment are kept.
        if (b.IsVertexAt(p))
            b.MoveBy(-minColumn, -minRow);
        b.ClearLink();
        p = b.NextPos(p);
    }
    if (!ChainMode && buffer.Memory()[0] == 'Y') {
        // A run of text lines pastes into a text block.
        TEObj e(&BufferVar);
        e.Pos = 0;
        e.Load();
        e.ObjType = 'T';
        e.Replace();
    }
    BufferChains = ChainMode;
    // Tested after a leading 'Y' has become 'T', so a run that began with a text head keeps its
    // row count too.
    if (!BufferChains && buffer.Memory()[0] != 'T')
        BufferRows = 0;
    BufferUnusable = false;
}

void TSelector::CutToBuffer(char letter, std::int32_t& cursor)
{
    // Copying has to come first, since deleting removes the bytes and shifts the ranges.
    CopyToBuffer(letter);
    DeleteSelected(cursor);
}

void TSelector::FixTextHead(std::int32_t& cursor)
{
    TPg* page = Page();
    if (ChainMode || Ranges.GetCount() == 0 || !page)
        return;
    const TSelRange first = Ranges[0];
    TP0& b = page->Algorithm;
    // The page's first record is not deleted, so a head at position 0 needs no successor.
    if (first.First == 0 || b.Memory()[first.First] != 'Y')
        return;
    const T_PObj c(Editor.PageVariable());
    const std::int32_t next = c.NextPos(first.Last);
    if (next >= b.Size() || b.Memory()[next] != 'T')
        return;
    T_PObj head(Editor.PageVariable());
    head.Pos = first.First;
    head.Read();
    TEObj e(Editor.PageVariable());
    e.Pos = next;
    e.Load();
    e.ObjType = 'Y';
    // The new head takes over the old one's row, which must be read before the deletion removes
    // it.
    e.Row = static_cast<std::uint16_t>(head.Row);
    const std::int32_t delta = e.Replace();
    if (delta != 0) {
        // Rewriting the record may change its length. With next = 120 and delta = 4, a bound at
        // 150 becomes 154 while 120 stays.
        ShiftRanges(next, delta);
        if (cursor > next)
            cursor += delta;
    }
}

void TSelector::DeleteSelected(std::int32_t& cursor)
{
    TPg* page = Page();
    if (!page || Ranges.GetCount() == 0)
        return;
    FixTextHead(cursor);
    TP0& b = page->Algorithm;
    const T_PObj c(Editor.PageVariable());
    for (std::int32_t i = 0; i < Ranges.GetCount(); ++i) {
        std::int32_t first = Ranges[i].First;
        const std::int32_t last = Ranges[i].Last;
        if (first == 0)
            first = c.NextPos(0); // the page's first record stays
        // A range that held only the page's first record is now empty and is skipped.
        if (first > last || first >= b.Size())
            continue;
        const std::int32_t end = c.NextPos(last);
        // Example: first = 40 and end = 70 give length 30, so a cursor at 110 goes to 80 and a
        // later range 100..120 becomes 70..90. A cursor inside the deleted part goes to the record
        // before it.
        const std::int32_t length = end - first;
        if (cursor >= first && cursor < end)
            cursor = c.PrevPos(first);
        else if (cursor >= end)
            cursor -= length;
        b.DeleteBytes(first, length);
        for (std::int32_t k = i + 1; k < Ranges.GetCount(); ++k) {
            Ranges[k].First -= length;
            Ranges[k].Last -= length;
        }
    }
    if (cursor >= b.Size() && b.Size() > 0)
        cursor = c.PrevPos(b.Size());
}

// ---------------------------------------------------------------- pasting

bool TSelector::BufferIsText() const
{
    const TP0& b = BufferPage.Algorithm;
    return !BufferUnusable && !BufferChains && b.Size() > 0 && IsText(static_cast<char>(b.Memory()[0]));
}

bool TSelector::CanPaste() const
{
    const TP0& b = BufferPage.Algorithm;
    if (BufferUnusable || b.Size() == 0)
        return false;
    if (BufferChains)
        return true;
    // Text lines go only behind text, other objects only behind other objects, judged by the
    // cursor object and the buffer's first record.
    return IsText(Editor.Cur.ObjType) == IsText(static_cast<char>(b.Memory()[0]));
}

void TSelector::PasteAt(std::int32_t& cursor)
{
    TPg* page = Page();
    const TP0& buffer = BufferPage.Algorithm;
    if (!page || BufferUnusable || buffer.Size() == 0)
        return;
    TP0& b = page->Algorithm;
    std::int32_t at;
    if (BufferChains) {
        Editor.Controller().SetState(TControllerState::Floating);
        // At the end of the page no existing position shifts, and the fragment can be removed
        // later by cutting the tail.
        at = b.Size();
        FloatStart = at;
    } else {
        if (!CanPaste()) {
            Editor.UI().Beep();
            return;
        }
        const T_PObj c(Editor.PageVariable());
        at = c.NextPos(cursor);
    }
    b.InsertBytes(buffer.Memory(), at, buffer.Size());
    if (BufferChains) {
        // The buffer's coordinates start at zero, so the mouse cell is itself the distance to
        // move. Cells left of or above the page are clamped to 0.
        FloatColumn = std::max(MouseColumn(LastMouse.X), 0);
        FloatRow = std::max(MouseRow(LastMouse.Y), 0);
        MoveHeadsFrom(FloatStart, FloatColumn, FloatRow);
    }
}

bool TSelector::MoveFloating(std::int32_t columns, std::int32_t rows)
{
    if (!Floating() || !Page() || FloatStart < 0)
        return false;
    MoveHeadsFrom(FloatStart, columns, rows);
    // Kept in step with the heads, since MouseMove measures from this cell and Drop places the
    // fragment by it.
    FloatColumn += columns;
    FloatRow += rows;
    Editor.RequestRepaint();
    return true;
}

bool TSelector::Drop()
{
    TPg* page = Page();
    if (!Floating() || !page || FloatStart < 0)
        return false;
    Editor.Controller().SetState(TControllerState::Editing);
    TP0& b = page->Algorithm;
    // The tail goes before the search for the place, so the fragment's own heads are not found
    // there. The buffer still holds its content for the insertion.
    b.DeleteBytes(FloatStart, b.Size() - FloatStart);
    FloatStart = -1;
    // In front of the first chain below the drop row.
    std::int32_t at = b.Size();
    T_PObj c(Editor.PageVariable());
    for (std::int32_t p = 0; p < b.Size(); p = c.NextPos(p)) {
        if (c.IsVertexAt(p)) {
            c.Pos = p;
            c.Read();
            // A chain starting in the drop row itself stays in front. With FloatRow 5 and heads in
            // rows 2, 5 and 9, the fragment goes before the one in row 9.
            if (c.Row > FloatRow) {
                at = p;
                break;
            }
        }
    }
    const TP0& buffer = BufferPage.Algorithm;
    b.InsertBytes(buffer.Memory(), at, buffer.Size());
    // The fresh copy starts at zero again and needs the full move; the end position keeps the
    // chains behind it where they are.
    MoveHeads(at, at + buffer.Size(), FloatColumn, FloatRow);
    Clear();
    Editor.SetEditable(true);
    Editor.PlaceCursor(at, true);
    Editor.RequestRepaint();
    return true;
}

void TSelector::CancelFloating()
{
    Clear();
    TPg* page = Page();
    if (Floating()) {
        Editor.Controller().SetState(TControllerState::Editing);
        // Only the tail is cut off; the copy buffer remains, so the fragment can be pasted again.
        if (page && FloatStart >= 0 && FloatStart <= page->Algorithm.Size())
            page->Algorithm.DeleteBytes(FloatStart, page->Algorithm.Size() - FloatStart);
        FloatStart = -1;
        Editor.SetEditable(true);
    }
    Editor.RequestRepaint();
}
