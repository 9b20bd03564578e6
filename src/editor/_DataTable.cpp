#include "editor/_DataTable.h"

#include "editor/_EStr.h"
#include "editor/_WPage.h"
#include "model/_LineMessage.h"
#include "editor/_SearchInDataTableForm.h"
#include "model/_XStr.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"

#include <algorithm>
#include <cmath>

namespace {

std::int32_t Cells(std::int32_t section)
{
    return DataSectionCells[static_cast<std::size_t>(section)];
}

// The text stored at pos (up to its zero).
std::string StoredText(const TPD& d, std::int32_t pos)
{
    const std::int32_t end = d.SkipStr(pos);
    if (pos < 0 || end - 1 <= pos)
        return {};
    return std::string(reinterpret_cast<const char*>(d.Memory()) + pos, static_cast<std::size_t>(end - 1 - pos));
}

// Calls f(section, row, cell, rowStart, cellPos) for every cell in order
// until it returns true.
template <typename F>
void WalkCells(const TPD& d, F&& f)
{
    std::int32_t pos = 4;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        const std::int32_t rows = d.Word(pos);
        pos += 4;
        for (std::int32_t r = 0; r < rows && pos < d.Size(); ++r) {
            const std::int32_t rowStart = pos;
            pos += 4;
            for (std::int32_t c = 0; c < Cells(s); ++c) {
                if (f(s, r, c, rowStart, pos))
                    return;
                pos = d.SkipStr(pos);
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------- TDataTableSelector

TDataTableSelector::TDataTableSelector(const TModelContext& ctx) : Clipboard(ctx, ClipboardSize) {}

void TDataTableSelector::Clear()
{
    FirstByte = -1;
    LastByte = -1;
    Section = -1;
    AnchorRow = -1;
    CurrentRow = -1;
}

void TDataTableSelector::CopyToClipboard(const TPD& data)
{
    if (!HasSelection() || LastByte >= data.Size())
        return;
    Clipboard.Assign(data.Memory() + FirstByte, LastByte - FirstByte + 1);
    HoldsRows = true;
}

void TDataTableSelector::Order(std::int32_t& first, std::int32_t& last) const
{
    first = std::min(AnchorRow, CurrentRow);
    last = std::max(AnchorRow, CurrentRow);
}

// ---------------------------------------------------------------- TDataTable

TDataTable::TDataTable(const TModelContext& ctx, TDB& db, TEStr& estr, const TWPage& wpage, TXStr& xstr,
    TDataTableSearch& search)
    : Selector(ctx), Ctx(ctx), DB(db), EStr(estr), WPage(wpage), XStr(xstr), SearchForm(search)
{
}

void TDataTable::AddSection(const std::string& title, std::initializer_list<const char*> columns)
{
    CellsPerSection.push_back(static_cast<std::int32_t>(columns.size()));
    Widths.emplace_back(columns.size(), DefaultWidth);
    ColumnTitles.emplace_back(columns.begin(), columns.end());
    SectionTitles.push_back({title, -1});
}

void TDataTable::SetSize(std::int32_t width, std::int32_t height)
{
    Width = std::max(width, 0);
    Height = std::max(height, 0);
}

// ---------------------------------------------------------------- geometry

TDataTable::TLines TDataTable::Lines() const
{
    TLines l;
    const TPD* d = Data();
    if (!d)
        return l;
    std::int32_t pos = 4;
    std::int32_t line = 0;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        const std::int32_t rows = std::max(d->Word(pos), 0);
        pos += 4;
        l.Heading[static_cast<std::size_t>(s)] = line;
        l.Rows[static_cast<std::size_t>(s)] = rows;
        line += 2 + rows;
        for (std::int32_t r = 0; r < rows && pos < d->Size(); ++r) {
            pos += 4;
            for (std::int32_t c = 0; c < Cells(s); ++c)
                pos = d->SkipStr(pos);
        }
    }
    l.Count = line;
    return l;
}

TDataTable::TLine TDataTable::LineAt(std::int32_t displayLine, const TLines& lines) const
{
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        const std::int32_t h = lines.Heading[static_cast<std::size_t>(s)];
        if (displayLine == h)
            return {TLineKind::Heading, s, -1};
        if (displayLine == h + 1)
            return {TLineKind::Titles, s, -1};
        const std::int32_t r = displayLine - h - 2;
        if (r >= 0 && r < lines.Rows[static_cast<std::size_t>(s)])
            return {TLineKind::Row, s, r};
    }
    return {};
}

std::int32_t TDataTable::LineTop(std::int32_t displayLine) const
{
    const TPD* d = Data();
    return (displayLine - (d ? d->ViewRow : 0)) * WPage.RowHeight;
}

std::int32_t TDataTable::ColumnWidth(std::int32_t section, std::int32_t column)
{
    std::int32_t stored = DefaultWidth;
    if (section >= 0 && section < SectionCount() && column >= 0 &&
        column < static_cast<std::int32_t>(Widths[static_cast<std::size_t>(section)].size())) {
        std::int32_t& w = Widths[static_cast<std::size_t>(section)][static_cast<std::size_t>(column)];
        w = std::clamp(w, MinWidth, MaxWidth);
        stored = w;
    }
    return static_cast<std::int32_t>(std::lround(double(stored) * WPage.CellWidth / WidthGrid));
}

std::int32_t TDataTable::ColumnLeft(std::int32_t section, std::int32_t column)
{
    std::int32_t x = 0;
    for (std::int32_t c = 0; c < column; ++c)
        x += ColumnWidth(section, c);
    return x;
}

std::int32_t TDataTable::ColumnRight(std::int32_t section, std::int32_t column)
{
    const std::int32_t right = ColumnLeft(section, column) + ColumnWidth(section, column);
    if (column == Cells(section) - 1)
        return std::max(right, Width);
    return right;
}

TDataTable::TCellHit TDataTable::CellAt(std::int32_t x, std::int32_t y)
{
    TCellHit hit;
    const TPD* d = Data();
    const std::int32_t h = WPage.RowHeight;
    if (!d || y < 0 || h <= 0)
        return hit;
    const std::int32_t displayLine = y / h + d->ViewRow;
    const TLine line = LineAt(displayLine, Lines());
    if (line.Kind != TLineKind::Row)
        return hit;
    const std::int32_t top = LineTop(displayLine);
    if (!(y > top && y < top + h))
        return hit;
    for (std::int32_t c = 0; c < Cells(line.Section); ++c) {
        const std::int32_t left = ColumnLeft(line.Section, c);
        const std::int32_t right = ColumnRight(line.Section, c);
        if (x > left && x < right) {
            hit.Found = true;
            hit.Section = line.Section;
            hit.Row = line.Row;
            hit.Cell = c;
            hit.Rect = {left, top, right, top + h};
            return hit;
        }
    }
    return hit;
}

bool TDataTable::BorderAt(std::int32_t x, std::int32_t y, std::int32_t& section, std::int32_t& column)
{
    const TPD* d = Data();
    const std::int32_t h = WPage.RowHeight;
    if (!d || y < 0 || h <= 0)
        return false;
    const TLine line = LineAt(y / h + d->ViewRow, Lines());
    if (line.Kind != TLineKind::Titles)
        return false;
    // The last column runs to the paint box's edge: it has no border to drag.
    for (std::int32_t c = 0; c + 1 < Cells(line.Section); ++c) {
        if (std::abs(x - ColumnRight(line.Section, c)) <= 3) {
            section = line.Section;
            column = c;
            return true;
        }
    }
    return false;
}

std::int32_t TDataTable::CaretAt(const TCellHit& hit, std::int32_t x, const std::string& text) const
{
    std::int32_t charWidth = WPage.XWidth;
    if (charWidth <= 0 && Canvas)
        charWidth = Canvas->TextWidth("X");
    if (charWidth <= 0)
        charWidth = 1;
    std::int32_t textLeft = hit.Rect.Left + WPage.CellWidth / 4;
    const TPD* d = Data();
    if (d && EditorShown && EditorOnCurrentCell() && hit.Section == d->Section && hit.Row == d->Row &&
        hit.Cell == d->Cell)
        textLeft -= EStr.ScrollOffset;
    const double chars = double(x - textLeft) / charWidth;
    const auto n = static_cast<std::int32_t>(std::lround(chars));
    return std::clamp(n, 0, static_cast<std::int32_t>(text.size())) + 1;
}

// ---------------------------------------------------------------- drawing

void TDataTable::Paint()
{
    TPD* d = Data();
    if (!Canvas || !d)
        return;
    if (EditorOnCurrentCell())
        EStr.HideCaret();
    if (Selector.Section >= 0)
        UpdateSelectionRange();
    const std::int32_t h = WPage.RowHeight;
    const std::int32_t quarter = WPage.CellWidth / 4;
    const std::int32_t w = Width;
    const TFont baseFont = Canvas->Font();
    Canvas->ResetClipRect();
    auto visible = [&](std::int32_t line) {
        const std::int32_t y = LineTop(line);
        return y + h > 0 && y < Height;
    };
    auto setFont = [&](TColor color, TFontStyles style) {
        TFont f = baseFont;
        f.Color = color;
        f.Style = style;
        Canvas->SetFont(f);
    };
    auto dottedLine = [&](std::int32_t y) {
        Canvas->SetPen({clSilver, 1, TPenStyle::psDot, TPenMode::pmCopy});
        Canvas->MoveTo(0, y);
        Canvas->LineTo(w, y);
        Canvas->SetPen({clBlack, 1, TPenStyle::psSolid, TPenMode::pmCopy});
    };

    std::int32_t pos = 4;
    std::int32_t line = 0;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        const std::int32_t rows = std::max(d->Word(pos), 0);
        pos += 4;
        // The heading: a silver band with the title.
        std::int32_t y = LineTop(line);
        if (s < SectionCount())
            SectionTitles[static_cast<std::size_t>(s)].Line = y;
        if (visible(line)) {
            Canvas->SetBrush({clSilver, TBrushStyle::bsSolid});
            Canvas->FillRect({0, y, w, y + h});
            Canvas->SetBrush({clSilver, TBrushStyle::bsClear});
            setFont(clMaroon, fsBold);
            if (s < SectionCount())
                Canvas->TextOut(quarter, y, SectionTitles[static_cast<std::size_t>(s)].Text);
        }
        ++line;
        // The column titles, their borders raised.
        y = LineTop(line);
        if (visible(line)) {
            Canvas->SetBrush({clWhite, TBrushStyle::bsSolid});
            Canvas->FillRect({0, y, w, y + h});
            setFont(clGreen, 0);
            for (std::int32_t c = 0; c < Cells(s); ++c) {
                const std::int32_t left = ColumnLeft(s, c);
                const std::int32_t right = ColumnRight(s, c);
                std::string title;
                if (s < SectionCount() && c < static_cast<std::int32_t>(ColumnTitles[static_cast<std::size_t>(s)].size()))
                    title = ColumnTitles[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)];
                Canvas->SetBrush({clWhite, TBrushStyle::bsClear});
                if (c == Cells(s) - 1)
                    Canvas->TextOut(left + quarter, y, title);
                else
                    Canvas->TextRect({left, y, right, y + h}, left + quarter, y, title);
                Canvas->SetPen({clWhite, 1, TPenStyle::psSolid, TPenMode::pmCopy});
                Canvas->MoveTo(left, y);
                Canvas->LineTo(left, y + h - 1);
                if (c < Cells(s) - 1) {
                    Canvas->SetPen({clGray, 1, TPenStyle::psSolid, TPenMode::pmCopy});
                    Canvas->MoveTo(right - 1, y);
                    Canvas->LineTo(right - 1, y + h - 1);
                }
            }
            Canvas->SetPen({clBlack, 1, TPenStyle::psSolid, TPenMode::pmCopy});
        }
        ++line;
        // The rows.
        for (std::int32_t r = 0; r < rows && pos < d->Size(); ++r, ++line) {
            const std::int32_t rowStart = pos;
            const std::int32_t flags = d->Word(pos);
            pos += 4;
            y = LineTop(line);
            const bool vis = visible(line);
            if (vis) {
                Canvas->SetBrush({clWhite, TBrushStyle::bsSolid});
                Canvas->FillRect({0, y, w, y + h});
            }
            TColor color = clBlack;
            if (Selector.Contains(rowStart))
                color = WPage.SelectedColor;
            else if (flags & 1)
                color = WPage.DisabledColor;
            for (std::int32_t c = 0; c < Cells(s); ++c) {
                const std::int32_t end = d->SkipStr(pos);
                const bool current = EditorShown && s == d->Section && r == d->Row && c == d->Cell;
                if (vis && !current && end - 1 > pos) {
                    const std::int32_t left = ColumnLeft(s, c);
                    const std::string_view text(reinterpret_cast<const char*>(d->Memory()) + pos,
                        static_cast<std::size_t>(end - 1 - pos));
                    setFont(color, 0);
                    Canvas->SetBrush({clWhite, TBrushStyle::bsSolid});
                    Canvas->TextRect({left, y, ColumnRight(s, c), y + h}, left + quarter, y, text);
                }
                pos = end;
            }
            if (vis)
                dottedLine(y + h - 1);
        }
    }
    // Below the table: white, and a dotted line closing it.
    const std::int32_t end = LineTop(line);
    if (end < Height) {
        Canvas->SetBrush({clWhite, TBrushStyle::bsSolid});
        Canvas->FillRect({0, std::max(end, 0), w, Height});
        if (end >= 0)
            dottedLine(end);
    }
    Canvas->SetFont(baseFont);
    Canvas->SetBrush({clWhite, TBrushStyle::bsSolid});

    VScroll = {std::max(line - WPage.VisibleRows, 0), d->ViewRow};
    HScroll = {std::max(256 - WPage.VisibleColumns, 0), d->ViewColumn};

    if (EditorShown && EditorOnCurrentCell()) {
        UpdateEditorGeometry();
        EStr.Paint();
    }
}

void TDataTable::Redraw()
{
    ClearSelection();
    Paint();
}

void TDataTable::Refresh()
{
    Paint();
}

bool TDataTable::EditorOnCurrentCell() const
{
    const TPD* d = Data();
    return d && EStr.Text == &d->CellText && EStr.CellMode;
}

void TDataTable::UpdateEditorGeometry()
{
    TPD* d = Data();
    if (!d)
        return;
    const std::int32_t left = ColumnLeft(d->Section, d->Cell);
    EStr.SetCanvas(Canvas);
    EStr.Column = 0;
    EStr.ViewColumn = 0;
    EStr.Row = d->DisplayLine;
    EStr.ViewRow = d->ViewRow;
    EStr.CellLeft = left;
    if (d->Cell == Cells(d->Section) - 1)
        EStr.CellWidth = std::max(Width - left, 0);
    else
        EStr.CellWidth = std::max(ColumnWidth(d->Section, d->Cell) - WPage.CellWidth / 4, 0);
}

void TDataTable::PlaceEditor(std::int32_t caret)
{
    TPD* d = Data();
    if (!d)
        return;
    if (EStr.Bound())
        EStr.HideCaret();
    EStr.Text = &d->CellText;
    EStr.Alignment = 1;
    EStr.MarkerStyle = 0;
    EStr.Bold = false;
    EStr.CellMode = true;
    UpdateEditorGeometry();
    EStr.Active = true;
    EStr.Caret = caret > 0 ? caret : static_cast<std::int32_t>(d->CellText.size()) + 1;
    EStr.Start(false, 0, true);
    EditorShown = true;
}

void TDataTable::ScrollIntoView()
{
    TPD* d = Data();
    if (!d)
        return;
    const std::int32_t visible = std::max(WPage.VisibleRows, 1);
    const std::int32_t line = d->DisplayLine;
    if (line < d->ViewRow)
        d->ViewRow = line;
    else if (line >= d->ViewRow + visible)
        d->ViewRow = line - visible + 1;
    d->ViewRow = std::max(d->ViewRow, 0);
}

void TDataTable::Rebuild()
{
    TPD* d = Data();
    if (!d)
        return;
    d->LocatePos();
    PlaceEditor(1);
    ScrollIntoView();
    Paint();
}

void TDataTable::ShowErrorCell(std::int32_t section)
{
    TPD* d = Data();
    if (!d)
        return;
    const std::int32_t s = std::clamp(section, 0, DataSectionCount - 1);
    const TPD::TSectionEntry& e = d->Sections[static_cast<std::size_t>(s)];
    d->Section = s;
    d->Row = e.RowsDone;
    d->Cell = std::max(e.CellsRead - 1, 0);
    d->LocateCell();
    PlaceEditor(1);
    ScrollIntoView();
    Paint();
}

void TDataTable::SaveCaret()
{
    TPD* d = Data();
    if (d && EditorOnCurrentCell())
        d->SavedCaret = EStr.Caret;
}

void TDataTable::RestoreCaret()
{
    TPD* d = Data();
    if (!d)
        return;
    PlaceEditor(std::max(d->SavedCaret, 1));
}

bool TDataTable::WriteCell()
{
    TPD* d = Data();
    const std::string stored = StoredText(*d, d->CellPosition);
    d->WriteStr();
    const bool changed = stored != d->CellText;
    if (changed)
        DB.SetModified(true);
    return changed;
}

void TDataTable::StoreEdit(bool hide)
{
    TPD* d = Data();
    if (!d)
        return;
    if (EditorOnCurrentCell()) {
        // The cell is stored trimmed, and the editor goes on with the
        // trimmed text: the caret keeps its place in it, so that it still
        // stands before the character it stood before (a search starts
        // there).
        const std::string typed = d->CellText;
        WriteCell();
        // The trimmed text starts at the first character that is kept.
        std::size_t lead = d->CellText.empty() ? typed.size() : typed.find(d->CellText);
        if (lead == std::string::npos)
            lead = 0;
        EStr.Caret = std::clamp(EStr.Caret - static_cast<std::int32_t>(lead), 1,
            static_cast<std::int32_t>(d->CellText.size()) + 1);
        if (hide) {
            EStr.HideCaret();
            EditorShown = false;
        }
    }
}

void TDataTable::SyncEdit()
{
    TPD* d = Data();
    if (!d || !EditorOnCurrentCell())
        return;
    // Stored trimmed; the editor goes on with the text as typed, trailing
    // blanks and all.
    std::string live = d->CellText;
    WriteCell();
    d->CellText = std::move(live);
}

void TDataTable::TakeUndo(const std::string& name)
{
    TPD* d = Data();
    if (!d)
        return;
    // The snapshot must hold the text typed so far: the cell editor works
    // on a copy of the cell.
    SyncEdit();
    d->SaveUndo(name, d->CellPosition, EStr.Caret);
}

void TDataTable::Navigate()
{
    TPD* d = Data();
    if (d)
        d->SaveUndo("//", d->CellPosition, EStr.Caret);
}

void TDataTable::Blink()
{
    if (EditorShown && EditorOnCurrentCell())
        EStr.Blink();
}

void TDataTable::ClearSelection()
{
    Selector.Clear();
    if (EditorOnCurrentCell())
        EStr.ClearSelection();
}

bool TDataTable::SelectedRows(std::int32_t& first, std::int32_t& last) const
{
    const TPD* d = Data();
    if (!d || Selector.Section != d->Section || Selector.AnchorRow < 0 || Selector.CurrentRow < 0 ||
        Selector.AnchorRow == Selector.CurrentRow)
        return false;
    Selector.Order(first, last);
    return true;
}

std::int32_t TDataTable::RowStartOf(std::int32_t section, std::int32_t row) const
{
    const TPD* d = Data();
    std::int32_t found = -1;
    WalkCells(*d, [&](std::int32_t s, std::int32_t r, std::int32_t c, std::int32_t rowStart, std::int32_t) {
        if (s == section && r == row && c == 0) {
            found = rowStart;
            return true;
        }
        return s > section;
    });
    return found;
}

std::int32_t TDataTable::CellPositionOf(std::int32_t section, std::int32_t row, std::int32_t cell) const
{
    std::int32_t found = -1;
    WalkCells(*Data(), [&](std::int32_t s, std::int32_t r, std::int32_t c, std::int32_t, std::int32_t pos) {
        if (s == section && r == row && c == cell) {
            found = pos;
            return true;
        }
        return s > section;
    });
    return found;
}

std::int32_t TDataTable::RowEndOf(std::int32_t rowStart, std::int32_t section) const
{
    const TPD* d = Data();
    std::int32_t pos = rowStart + 4;
    for (std::int32_t c = 0; c < Cells(section); ++c)
        pos = d->SkipStr(pos);
    return pos;
}

void TDataTable::UpdateSelectionRange()
{
    std::int32_t first, last;
    const TPD* d = Data();
    if (!d || Selector.Section < 0 || Selector.AnchorRow < 0 || Selector.CurrentRow < 0 ||
        Selector.AnchorRow == Selector.CurrentRow) {
        Selector.FirstByte = Selector.LastByte = -1;
        return;
    }
    Selector.Order(first, last);
    const std::int32_t a = RowStartOf(Selector.Section, first);
    const std::int32_t b = RowStartOf(Selector.Section, last);
    if (a < 0 || b < 0) {
        Selector.Clear();
        return;
    }
    Selector.FirstByte = a;
    Selector.LastByte = RowEndOf(b, Selector.Section) - 1;
}

void TDataTable::MoveTo(std::int32_t section, std::int32_t row, std::int32_t cell, std::int32_t caret)
{
    TPD* d = Data();
    if (!d)
        return;
    StoreEdit(false);
    d->Section = section;
    d->Row = row;
    d->Cell = cell;
    d->LocateCell();
    PlaceEditor(caret);
    ScrollIntoView();
}

bool TDataTable::NextCellOf(std::int32_t& s, std::int32_t& r, std::int32_t& c, const TLines& lines) const
{
    if (c + 1 < Cells(s)) {
        ++c;
        return true;
    }
    if (r + 1 < lines.Rows[static_cast<std::size_t>(s)]) {
        ++r;
        c = 0;
        return true;
    }
    for (std::int32_t n = s + 1; n < DataSectionCount; ++n)
        if (lines.Rows[static_cast<std::size_t>(n)] > 0) {
            s = n;
            r = 0;
            c = 0;
            return true;
        }
    return false;
}

bool TDataTable::PrevCellOf(std::int32_t& s, std::int32_t& r, std::int32_t& c, const TLines& lines) const
{
    if (c > 0) {
        --c;
        return true;
    }
    if (r > 0) {
        --r;
        c = Cells(s) - 1;
        return true;
    }
    for (std::int32_t n = s - 1; n >= 0; --n)
        if (lines.Rows[static_cast<std::size_t>(n)] > 0) {
            s = n;
            r = lines.Rows[static_cast<std::size_t>(n)] - 1;
            c = Cells(n) - 1;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- editing

void TDataTable::KeyPress(char c)
{
    TPD* d = Data();
    if (!d)
        return;
    if (!EditorShown || !EditorOnCurrentCell())
        PlaceEditor(EditorOnCurrentCell() ? EStr.Caret : 0);
    TakeUndo("Key");
    EStr.KeyPress(c);
}

void TDataTable::DeleteBefore()
{
    TPD* d = Data();
    if (!d || !EditorOnCurrentCell())
        return;
    TakeUndo("DeleteBefore");
    EStr.BackSpace();
    if (EStr.Modified)
        DB.SetModified(true);
}

void TDataTable::DeleteAt()
{
    TPD* d = Data();
    if (!d || !EditorOnCurrentCell())
        return;
    TakeUndo("DeleteAt");
    EStr.Delete();
    if (EStr.Modified)
        DB.SetModified(true);
}

void TDataTable::EnterKey()
{
    TPD* d = Data();
    if (!d)
        return;
    TakeUndo("Enter");
    StoreEdit(false);
    Selector.Clear();
    d->InsertRowAfter();
    DB.SetModified(true);
    PlaceEditor(1);
    ScrollIntoView();
    Paint();
}

void TDataTable::InsertRow()
{
    TPD* d = Data();
    if (!d)
        return;
    TakeUndo("Insert");
    StoreEdit(false);
    Selector.Clear();
    d->InsertRow();
    DB.SetModified(true);
    PlaceEditor(1);
    ScrollIntoView();
    Paint();
}

void TDataTable::ToggleRowDisabled()
{
    TPD* d = Data();
    if (!d)
        return;
    TakeUndo("");
    d->SetWord(d->RowStart, d->Word(d->RowStart) ^ 1);
    d->Changed = 1;
    DB.SetModified(true);
    Paint();
}

void TDataTable::CopyToClipboard()
{
    TPD* d = Data();
    if (!d)
        return;
    if (EditorOnCurrentCell() && EStr.HasSelection()) {
        EStr.Copy();
        return;
    }
    SyncEdit();
    std::int32_t first, last;
    if (SelectedRows(first, last)) {
        UpdateSelectionRange();
        Selector.CopyToClipboard(*d);
    } else {
        first = last = d->Row;
        Selector.Clipboard.Assign(d->Memory() + d->RowStart, d->RowEnd() - d->RowStart);
        Selector.HoldsRows = true;
    }
    Selector.CopiedRows = last - first + 1;
    Selector.CopiedSection = d->Section;
    // The next Paste inserts rows, not the line editor's text.
    EStr.ClipboardFlag = false;
}

void TDataTable::DeleteRowsOrText()
{
    TPD* d = Data();
    if (EditorOnCurrentCell() && EStr.HasSelection()) {
        EStr.DeleteSelection();
        if (EStr.Modified)
            DB.SetModified(true);
        return;
    }
    StoreEdit(false);
    std::int32_t first, last;
    if (!SelectedRows(first, last))
        first = last = d->Row;
    const std::int32_t s = d->Section;
    const std::int32_t a = RowStartOf(s, first);
    const std::int32_t b = RowStartOf(s, last);
    if (a < 0 || b < 0)
        return;
    d->DeleteRange(a, RowEndOf(b, s) - 1);
    // A section emptied this way gets one empty row where its rows were.
    d->RowStart = a;
    d->AddCount(-(last - first + 1));
    Selector.Clear();
    d->Section = s;
    d->Row = std::min(first, d->RowCount - 1);
    d->LocateCell();
    DB.SetModified(true);
    PlaceEditor(1);
    ScrollIntoView();
    Paint();
}

void TDataTable::DeleteSelection()
{
    if (!Data())
        return;
    TakeUndo("");
    DeleteRowsOrText();
}

void TDataTable::CutToClipboard()
{
    if (!Data())
        return;
    TakeUndo("");
    CopyToClipboard();
    DeleteRowsOrText();
}

void TDataTable::PasteFromClipboard()
{
    TPD* d = Data();
    if (!d)
        return;
    if (EStr.ClipboardFlag) {
        if (!EditorOnCurrentCell())
            PlaceEditor(0);
        TakeUndo("");
        EStr.Paste();
        if (EStr.Modified)
            DB.SetModified(true);
        return;
    }
    if (!Selector.HoldsRows || Selector.Clipboard.Size() == 0)
        return;
    if (Selector.CopiedSection != d->Section) {
        Ctx.UI.Beep();
        return;
    }
    TakeUndo("");
    const bool onCell = EditorOnCurrentCell();
    StoreEdit(false);
    const std::int32_t caret = onCell ? EStr.Caret : 1;
    Selector.Clear();
    d->InsertBytes(Selector.Clipboard.Memory(), d->RowEnd(), Selector.Clipboard.Size());
    d->AddCount(Selector.CopiedRows);
    d->LocateCell();
    DB.SetModified(true);
    PlaceEditor(caret);
    Paint();
}

void TDataTable::Undo()
{
    TPD* d = Data();
    if (!d)
        return;
    StoreEdit(false);
    ClearSelection();
    std::int32_t position = 0, caret = 1;
    if (!d->Undo(position, caret))
        return;
    d->CellPosition = position;
    d->LocatePos();
    DB.SetModified(true);
    PlaceEditor(1);
    ScrollIntoView();
    Paint();
}

bool TDataTable::CanUndo() const
{
    const TPD* d = Data();
    return d && !d->UndoRing.IsEmpty();
}

// ---------------------------------------------------------------- navigation

void TDataTable::KeyLeft()
{
    TPD* d = Data();
    if (!d)
        return;
    Navigate();
    if (EditorOnCurrentCell() && EStr.Caret > 1) {
        EStr.Left();
        return;
    }
    std::int32_t s = d->Section, r = d->Row, c = d->Cell;
    if (PrevCellOf(s, r, c, Lines())) {
        if (r != d->Row || s != d->Section)
            Selector.Clear();
        MoveTo(s, r, c, 0);
        Paint();
    }
}

void TDataTable::KeyRight()
{
    TPD* d = Data();
    if (!d)
        return;
    Navigate();
    if (EditorOnCurrentCell() && EStr.Caret <= static_cast<std::int32_t>(d->CellText.size())) {
        EStr.Right();
        return;
    }
    std::int32_t s = d->Section, r = d->Row, c = d->Cell;
    if (NextCellOf(s, r, c, Lines())) {
        if (r != d->Row || s != d->Section)
            Selector.Clear();
        MoveTo(s, r, c, 1);
        Paint();
    }
}

void TDataTable::KeyHome()
{
    if (!Data() || !EditorOnCurrentCell())
        return;
    Navigate();
    EStr.ClearSelection();
    EStr.Home();
}

void TDataTable::KeyEnd()
{
    if (!Data() || !EditorOnCurrentCell())
        return;
    Navigate();
    EStr.ClearSelection();
    EStr.GoEnd();
}

void TDataTable::KeyTab()
{
    StepCell(true);
}

void TDataTable::KeyShiftTab()
{
    StepCell(false);
}

void TDataTable::StepCell(bool forward)
{
    TPD* d = Data();
    if (!d)
        return;
    Navigate();
    std::int32_t s = d->Section, r = d->Row, c = d->Cell;
    if (forward ? NextCellOf(s, r, c, Lines()) : PrevCellOf(s, r, c, Lines())) {
        if (r != d->Row || s != d->Section)
            Selector.Clear();
        MoveTo(s, r, c, 0);
        Paint();
    }
}

void TDataTable::KeyUp()
{
    TPD* d = Data();
    if (!d)
        return;
    Navigate();
    const TLines lines = Lines();
    std::int32_t s = d->Section, r = d->Row - 1;
    while (r < 0 && s > 0) {
        --s;
        r = lines.Rows[static_cast<std::size_t>(s)] - 1;
    }
    if (r < 0)
        return;
    Selector.Clear();
    MoveTo(s, r, std::min(d->Cell, Cells(s) - 1), 0);
    Paint();
}

void TDataTable::KeyDown()
{
    TPD* d = Data();
    if (!d)
        return;
    Navigate();
    const TLines lines = Lines();
    std::int32_t s = d->Section, r = d->Row + 1;
    while (s < DataSectionCount && r >= lines.Rows[static_cast<std::size_t>(s)]) {
        ++s;
        r = 0;
    }
    if (s >= DataSectionCount)
        return;
    Selector.Clear();
    MoveTo(s, r, std::min(d->Cell, Cells(s) - 1), 0);
    Paint();
}

void TDataTable::KeyShiftLeft()
{
    if (!Data() || !EditorOnCurrentCell())
        return;
    Navigate();
    EStr.SelectLeft();
}

void TDataTable::KeyShiftRight()
{
    if (!Data() || !EditorOnCurrentCell())
        return;
    Navigate();
    EStr.SelectRight();
}

void TDataTable::KeyShiftHome()
{
    if (!Data() || !EditorOnCurrentCell())
        return;
    Navigate();
    EStr.SelectHome();
}

void TDataTable::KeyShiftEnd()
{
    if (!Data() || !EditorOnCurrentCell())
        return;
    Navigate();
    EStr.SelectEnd();
}

void TDataTable::ExtendRowSelection(std::int32_t step)
{
    TPD* d = Data();
    if (!d)
        return;
    Navigate();
    const std::int32_t s = d->Section;
    const std::int32_t row = d->Row + step;
    if (row < 0 || row >= d->RowCount)
        return;
    if (Selector.Section != s || Selector.AnchorRow < 0) {
        Selector.Clear();
        Selector.Section = s;
        Selector.AnchorRow = d->Row;
    }
    Selector.CurrentRow = row;
    MoveTo(s, row, d->Cell, 0);
    if (Selector.CurrentRow == Selector.AnchorRow)
        Selector.Clear();
    else
        UpdateSelectionRange();
    Paint();
}

void TDataTable::KeyShiftUp()
{
    ExtendRowSelection(-1);
}

void TDataTable::KeyShiftDown()
{
    ExtendRowSelection(1);
}

void TDataTable::Act(TViewAction action)
{
    using A = TViewAction;
    switch (action) {
    case A::Home: KeyHome(); break;
    case A::End: KeyEnd(); break;
    case A::Left: KeyLeft(); break;
    case A::Right: KeyRight(); break;
    case A::Up: KeyUp(); break;
    case A::Down: KeyDown(); break;
    case A::ShiftHome: KeyShiftHome(); break;
    case A::ShiftEnd: KeyShiftEnd(); break;
    case A::ShiftLeft: KeyShiftLeft(); break;
    case A::ShiftRight: KeyShiftRight(); break;
    case A::ShiftUp: KeyShiftUp(); break;
    case A::ShiftDown: KeyShiftDown(); break;
    case A::Tab: KeyTab(); break;
    case A::ShiftTab: KeyShiftTab(); break;
    case A::Backspace: DeleteBefore(); break;
    case A::Delete: DeleteAt(); break;
    case A::Enter: EnterKey(); break;
    case A::Insert: InsertRow(); break;
    case A::Escape: Redraw(); break;
    case A::Copy: CopyToClipboard(); break;
    case A::Cut: CutToClipboard(); break;
    case A::Paste: PasteFromClipboard(); break;
    case A::DeleteSelected: DeleteSelection(); break;
    case A::Undo: Undo(); break;
    case A::Find: Search(); break;
    case A::FindNext: SearchNext(); break;
    case A::ToggleEnabled: ToggleRowDisabled(); break;
    default: break; // the flow chart's own: pages, blocks, arrows
    }
}

// ---------------------------------------------------------------- mouse

void TDataTable::MouseDown(std::int32_t x, std::int32_t y, TShiftState, TMouseButton button)
{
    TPD* d = Data();
    if (!d || button != TMouseButton::mbLeft)
        return;
    StoreEdit(false);
    ClearSelection();
    std::int32_t s, c;
    if (BorderAt(x, y, s, c)) {
        Resizing = 1;
        ResizeSection = s;
        ResizeColumn = c;
        LastMouseX = x;
        return;
    }
    const TCellHit hit = CellAt(x, y);
    if (!hit.Found)
        return;
    Navigate();
    const bool current = hit.Section == d->Section && hit.Row == d->Row && hit.Cell == d->Cell;
    const std::string text = current ? d->CellText : StoredText(*d, CellPositionOf(hit.Section, hit.Row, hit.Cell));
    const std::int32_t caret = CaretAt(hit, x, text);
    MoveTo(hit.Section, hit.Row, hit.Cell, caret);
    Paint();
}

void TDataTable::MouseMove(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (!Data())
        return;
    if (!Resizing) {
        std::int32_t s, c;
        Cursor = BorderAt(x, y, s, c) ? TCursorShape::crHSplit : TCursorShape::crDefault;
        return;
    }
    if (shift & ssLeft) {
        if (ResizeSection >= 0 && ResizeSection < SectionCount() && ResizeColumn >= 0 &&
            ResizeColumn < static_cast<std::int32_t>(Widths[static_cast<std::size_t>(ResizeSection)].size()))
            Widths[static_cast<std::size_t>(ResizeSection)][static_cast<std::size_t>(ResizeColumn)] += x - LastMouseX;
        LastMouseX = x;
        Paint();
        return;
    }
    Resizing = 0;
    Cursor = TCursorShape::crDefault;
    Rebuild();
}

// ---------------------------------------------------------------- search

void TDataTable::Search()
{
    TPD* d = Data();
    if (!d)
        return;
    const bool onCell = EditorOnCurrentCell();
    StoreEdit(true);
    // Taken after the cell was stored: trimmed, its caret moved with it.
    const std::int32_t caret = onCell ? EStr.Caret : 1;
    SearchForm.Execute();
    if (SearchForm.Cancelled || SearchForm.Text.empty()) {
        PlaceEditor(caret);
        Paint();
        return;
    }
    EStr.Caret = caret;
    RunSearch(false);
}

void TDataTable::SearchNext()
{
    TPD* d = Data();
    if (!d)
        return;
    if (SearchForm.Text.empty()) {
        Search();
        return;
    }
    StoreEdit(true);
    RunSearch(true);
}

void TDataTable::RunSearch(bool repeat)
{
    TPD* d = Data();
    const std::int32_t s0 = d->Section, r0 = d->Row, c0 = d->Cell;
    const std::int32_t caret = std::max(EStr.Text == &d->CellText ? EStr.Caret : 1, 1);
    // A search finds a match at the caret; only a repeated search moves
    // past the match it stands on.
    std::int32_t start = caret - 1;
    if (repeat && LastMatch.Page == DB.Current && LastMatch.Section == s0 && LastMatch.Row == r0 &&
        LastMatch.Cell == c0 && LastMatch.Position == caret - 1)
        start = caret;

    bool reached = false;
    bool found = false;
    TMatch match;
    WalkCells(*d, [&](std::int32_t s, std::int32_t r, std::int32_t c, std::int32_t, std::int32_t pos) {
        std::int32_t from = 0;
        if (!reached) {
            if (s != s0 || r != r0 || c != c0)
                return false;
            reached = true;
            from = start;
        }
        const std::string text = StoredText(*d, pos);
        if (text.empty() || from > static_cast<std::int32_t>(text.size()))
            return false;
        XStr.SetText(text);
        XStr.Position = from;
        if (!SearchForm.FindNext(XStr))
            return false;
        match = {DB.Current, s, r, c, SearchForm.MatchPosition};
        found = true;
        return true;
    });

    if (!found) {
        Ctx.UI.MessageDlg(Ctx.Messages[alSearchText] + SearchForm.Text + Ctx.Messages[alSearchNotFound], TMsgDlgType::mtInformation, mbOK);
        PlaceEditor(caret);
        Paint();
        return;
    }
    LastMatch = match;
    d->Section = match.Section;
    d->Row = match.Row;
    d->Cell = match.Cell;
    d->LocateCell();
    PlaceEditor(match.Position + 1);
    ScrollIntoView();
    Paint();
}

// ---------------------------------------------------------------- widths block

void TDataTable::WriteWidths(std::vector<std::string>& lines) const
{
    lines.push_back(WidthsHeading);
    for (const auto& section : Widths)
        for (std::int32_t w : section)
            lines.push_back(std::to_string(w));
}

void TDataTable::ReadWidths(const std::vector<std::string>& lines, std::size_t& at)
{
    std::size_t pos = at;
    if (pos >= lines.size())
        throw EDamagedFile("The data table's widths are missing");
    ++pos; // the heading's text is not compared
    std::vector<std::vector<std::int32_t>> widths = Widths;
    for (auto& section : widths)
        for (std::int32_t& w : section) {
            if (pos >= lines.size())
                throw EDamagedFile("The data table's widths end early");
            if (!ParseInt32(lines[pos], w))
                throw EDamagedFile("A data table width is not an integer: " + lines[pos]);
            ++pos;
        }
    Widths = std::move(widths);
    at = pos;
}
