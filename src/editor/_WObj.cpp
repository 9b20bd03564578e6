/*
 * Paints one record of the flow chart, turning grid cells into pixels and issuing canvas calls.
 * DrawObject reads the record under Obj, drops it when it is out of view, and picks the drawing
 * routines by its type letter. X0 and Y0 place each cell relative to the current page's scroll
 * origin, and path lines share DrawPath and DrawArrowHead. Canvas must be set before any drawing,
 * and Obj before DrawObject. Pen, brush and font settings stay on the canvas between routines, so
 * the order of calls matters.
 */
#include "editor/_WObj.h"

#include "model/_DB.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::int32_t Sign(std::int32_t v) { return v < 0 ? -1 : 1; }

// The unit step, in pixels, of move i of a path (odd-numbered moves are
// columns, even-numbered rows), by the move's sign.
TPoint StepOf(TPathMoves path, std::size_t i)
{
    // Here i counts from 0, so moves 0, 2, 4 run along columns and 1, 3 along rows: the path {3,
    // -2} gives the steps (1, 0) and (0, -1). A zero move gives a zero step, which leaves the
    // corner uncut on that side.
    const std::int32_t m = path[i];
    const std::int32_t d = m > 0 ? 1 : (m < 0 ? -1 : 0);
    return i % 2 == 0 ? TPoint{d, 0} : TPoint{0, d};
}

TPoint Offset(TPoint p, TPoint step, std::int32_t by) { return {p.X + step.X * by, p.Y + step.Y * by}; }

} // namespace

TWObj::TWObj(TWPage& page, TPg* const* pageVar) : Page(page), PageVar(pageVar) {}

// PageVar points at the variable, not at the page, so the origin is read afresh on each call and
// follows a change of page. With no page the view starts at cell 0.
std::int32_t TWObj::FirstColumn() const { return PageVar && *PageVar ? (*PageVar)->Algorithm.ViewColumn : 0; }

std::int32_t TWObj::FirstRow() const { return PageVar && *PageVar ? (*PageVar)->Algorithm.ViewRow : 0; }

// Without a stop point the result is the colour bit alone, which draws nothing until MarkerStyle
// adds msTick or msBox. For example 2 | 12 gives 14, an execution box with no coloured tick, and 3
// | 12 gives 15, both.
std::uint8_t TWObj::MarkerKind(std::uint16_t flags) { return (flags & ofBreakPoint) ? msStopPoint : msTickColor; }

std::string TWObj::SetterName(std::uint16_t kind) const { return GetSetterName ? GetSetterName(kind) : "Unknown"; }

void TWObj::SetLinePen(TColor color)
{
    TPen pen = Canvas->Pen();
    pen.Color = color;
    // The division gives 1 for an 18-pixel row. The pen's style is kept from whatever was drawn
    // before.
    pen.Width = Page.RowHeight / 16;
    Canvas->SetPen(pen);
}

void TWObj::DrawObject()
{
    const T_PObj& o = *Obj;
    Canvas->SetBrushStyle(TBrushStyle::bsClear);

    // Only these two types have a path that can leave the object's own row, so their extent comes
    // from MinRow and MaxRow. An arrow is thus still drawn when its object has scrolled out but
    // its path has not.
    const bool hasPath = o.ObjType == 'C' || o.ObjType == 'J';
    const std::int32_t top = hasPath ? o.MinRow : o.Row;
    const std::int32_t bottom = hasPath ? o.MaxRow : o.Row;
    const std::int32_t first = FirstRow();
    if (bottom < first)
        return;
    if ((top - first - Page.VisibleRows - 1) * Page.RowHeight > Canvas->ClipRect().Bottom)
        return;

    const std::uint16_t flags = o.Flags();
    const bool bold = (flags & ofMacro) != 0;
    const std::uint8_t marker = MarkerKind(flags) | MarkerStyle;
    const std::string_view text = o.Text;
    switch (o.ObjType) {
    case 'F':
        DrawText(o.Column, o.Row, bold, clWhite, Color, marker, text, 0);
        break;
    case 'C':
        DrawText(o.Column, o.Row, bold, clWhite, Color, marker, text, 0);
        DrawText(o.EndColumn, o.EndRow, false, clWhite, Color, 0, o.Text2, o.Dir);
        DrawCondition(o.Column, o.Row, Color, flags, PathMoves(o.Path), ObjWidth(std::int32_t(text.size())));
        // Raised, never lowered: a record with a smaller MaxRow leaves the higher value found
        // earlier in place.
        Page.MaxRow = std::max(Page.MaxRow, o.MaxRow);
        break;
    case 'J':
        DrawJump(o.Column, o.Row, Color, marker, o.Dir, PathMoves(o.Path));
        DrawText(o.EndColumn, o.EndRow, false, clWhite, Color, 0, o.Text2, o.Dir);
        Page.MaxRow = std::max(Page.MaxRow, o.MaxRow);
        break;
    case 'L':
        DrawLabelLine(o.Column, o.Row, Color);
        DrawText(o.Column, o.Row, bold, clWhite, Color, marker, text, o.Dir);
        break;
    case 'V':
        // The marker is drawn with the vertex mark, beside the line, so the text call passes style
        // 0 to avoid a second one.
        DrawVertexMark(o.Column, o.Row, Color, marker, o.Dir);
        DrawText(o.Column, o.Row, bold, clWhite, Color, 0, text, o.Dir);
        break;
    case 'S':
        // The frame fills its box, so it must come before the name, which would otherwise be
        // painted over. The name's silver background matches the fill.
        DrawSetterFrame(o.Column, o.Row, Color, marker, o.SetterKind);
        DrawText(o.Column, o.Row, true, clSilver, Color, 0, SetterName(o.SetterKind), 0);
        break;
    case 'Y':
    case 'T':
        DrawText(0, o.Row, false, clWhite, Color, 0, text, 1);
        // The following record's type tells the separator whether the text block goes on below
        // this row.
        DrawSeparator(o.Row, o.ObjType, o.NextType(o.Pos));
        break;
    default:
        break;
    }
}

void TWObj::DrawText(std::int32_t column, std::int32_t row, bool bold, TColor background, TColor color,
    std::uint8_t markerStyle, std::string_view text, std::int32_t alignment)
{
    TFont font = Canvas->Font();
    font.Color = color;
    font.Style = bold ? fsBold : 0;
    Canvas->SetFont(font);
    Canvas->SetBrushColor(background);
    const std::int32_t c = Page.CellWidth;
    const std::int32_t w = Canvas->TextWidth(text);
    // With an 18-pixel cell and a text 40 pixels wide, alignment 0 gives X0 - 20, 1 gives X0 + 4
    // and -1 gives X0 - 44.
    const std::int32_t x = X0(column) + ((alignment - 1) * w) / 2 + (c / 4) * alignment;
    const std::int32_t y = Y0(row);
    Canvas->TextOut(x, y, text);
    DrawMarker(x - 2, y, markerStyle);
}

void TWObj::DrawMarker(std::int32_t x, std::int32_t y, std::uint8_t style)
{
    // The colour bits alone draw nothing; msTick or msBox has to be present.
    if ((style & (msTick | msBox)) == 0)
        return;
    const std::int32_t c = Page.CellWidth;
    const std::int32_t h = Page.RowHeight;
    const TRect clip = Canvas->ClipRect();
    // The marker extends mostly to the left of x, so an x slightly past the right edge can still
    // show part of it; hence the slack of 20 pixels.
    if (x < clip.Left || x > clip.Right + 20 || y < clip.Top - h || y > clip.Bottom)
        return;
    Canvas->SetPenWidth(h / 9);
    // The tick runs from upper right to the low point to the left end: for 18-pixel cells (x, y +
    // 4), (x - 6, y + 14), (x - 9, y + 9).
    const TPoint tick[] = {{x, y + h / 4}, {x - c / 3, y + h - h / 4}, {x - c / 2, y + h / 2}};
    // The box goes first because it covers the tick's area. With style 7 a white box wipes the old
    // execution mark, then the stop-point tick is drawn again on top.
    if (style & msBox) {
        TColor box = clWhite;
        if (style & msBoxColor)
            box = (style & msErrorBoxColor) ? Page.ErrorExePointColor : Page.ExePointColor;
        Canvas->SetBrushColor(box);
        Canvas->FillRect({x - c / 2 - c / 9, y + h / 4 - h / 9, x + c / 9, y + h - h / 4 + h / 9});
        Canvas->SetPenColor(clWhite);
        Canvas->Polyline(tick);
    }
    if (style & msTick) {
        Canvas->SetPenColor((style & msTickColor) ? Page.BreakPointColor : clWhite);
        Canvas->Polyline(tick);
    }
}

void TWObj::DrawCondition(std::int32_t column, std::int32_t row, TColor color, std::uint16_t flags, TPathMoves path,
    std::int32_t textWidth)
{
    const std::int32_t c = Page.CellWidth;
    const std::int32_t h = Page.RowHeight;
    const std::int32_t x0 = X0(column);
    const std::int32_t y0 = Y0(row);
    // This is half the outline's width: the box reaches from x0 - w to x0 + w, so a textWidth of 2
    // makes it 4 cells wide.
    const std::int32_t w = textWidth * c;
    SetLinePen(color);
    if (flags & ofLongBranch) {
        const std::int32_t px = x0 + w + c / 4;
        Canvas->Polyline({{px, y0}, {px + c / 2, y0 + h / 6}, {px, y0 + h / 3}, {px, y0}});
    }
    // For an 18-pixel row the slanted corners end at y0 + 4 and y0 + 13, and the bottom edge is at
    // y0 + 17, inside the row. The first point is repeated at the end to close the outline.
    const std::int32_t upper = y0 + (h / 2) / 2;
    const std::int32_t lower = upper + h / 2;
    Canvas->Polyline({{x0 - w + c / 2, y0}, {x0 + w - c / 2, y0}, {x0 + w, upper}, {x0 + w, lower},
        {x0 + w - c / 2, y0 + h - 1}, {x0 - w + c / 2, y0 + h - 1}, {x0 - w, lower}, {x0 - w, upper},
        {x0 - w + c / 2, y0}});

    // A straight condition's target text stands at the box's side: no line.
    if (path.empty() || std::abs(std::int32_t(path[0])) <= textWidth)
        return;
    const std::int32_t d = Sign(path[0]);
    // The line starts at the box's side, but DrawPath still measures moves from the object's own
    // cell. With textWidth 2 and a first and only move of 5, it runs from x0 + 36 to x0 + 90.
    DrawPath({(column - FirstColumn() + textWidth * d) * c, y0 + h / 2}, column, row, path, false);
}

void TWObj::DrawJump(std::int32_t column, std::int32_t row, TColor color, std::uint8_t markerStyle,
    std::int32_t direction, TPathMoves path)
{
    const std::int32_t c = Page.CellWidth;
    const std::int32_t h = Page.RowHeight;
    const std::int32_t x0 = X0(column);
    const std::int32_t y0 = Y0(row);
    // This puts the marker across the line from text aligned by the same direction: for 18-pixel
    // cells x0 - 6 for 1, x0 + 4 for 0 and x0 + 14 for -1.
    DrawMarker(x0 - (c / 3) * direction - (c / 4) * (direction - 1), y0, markerStyle);
    // Set after DrawMarker, which may change the pen's colour and width.
    SetLinePen(color);
    // DrawPath needs at least one move, so a jump without any gets its short stub and down arrow
    // here.
    if (path.empty()) {
        Canvas->Polyline({{x0, y0}, {x0, y0 + h / 2 - h / 3}});
        DrawArrowHead(x0, y0 + h / 2, 1);
        return;
    }
    DrawPath({x0, y0}, column, row, path, true);
}

// The path must not be empty, since the first and last moves are read without a check. Each bend
// is replaced by a slant between two points a third of a row from the corner.
void TWObj::DrawPath(TPoint start, std::int32_t column, std::int32_t row, TPathMoves path, bool fromStub)
{
    const std::int32_t c = Page.CellWidth;
    const std::int32_t h = Page.RowHeight;
    const std::int32_t cut = h / 3;
    std::vector<TPoint> points;
    points.reserve(2 * path.size() + 2);
    points.push_back(start);
    // The corner the next segment leaves from: the row's middle of the
    // object's own cell.
    TPoint corner{X0(column), Y0(row) + h / 2};
    if (fromStub) {
        // The jump line comes down a stub and turns into its first move.
        points.push_back({start.X, corner.Y - cut});
        points.push_back(Offset(corner, StepOf(path, 0), cut));
    }
    // A jump with path {2, 3} and 18-pixel cells passes (x0, y0), (x0, y0 + 3), (x0 + 6, y0 + 9),
    // (x0 + 30, y0 + 9), (x0 + 36, y0 + 15) and ends at (x0 + 36, y0 + 63).
    for (std::size_t i = 0; i < path.size(); ++i) {
        const TPoint step = StepOf(path, i);
        const TPoint end = i % 2 == 0 ? TPoint{corner.X + path[i] * c, corner.Y} : TPoint{corner.X, corner.Y + path[i] * h};
        if (i + 1 < path.size()) {
            points.push_back(Offset(end, step, -cut));
            points.push_back(Offset(end, StepOf(path, i + 1), cut));
        } else {
            points.push_back(end);
        }
        corner = end;
    }
    Canvas->Polyline(points);
    const std::size_t last = path.size() - 1;
    // For a column move this flag means right rather than down. The path {2, 3} ends on index 1
    // with a positive move, so its arrowhead is kind 1.
    const bool down = path[last] >= 0;
    const std::int32_t kind = last % 2 == 0 ? (down ? 0 : 2) : (down ? 1 : 3);
    DrawArrowHead(corner.X, corner.Y, kind);
}

void TWObj::DrawArrowHead(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    const std::int32_t back = Page.CellWidth / 2;
    const std::int32_t side = Page.RowHeight / 6;
    // Only the width is set; the colour is the one the caller left in the pen through SetLinePen.
    Canvas->SetPenWidth(Page.RowHeight / 16);
    TPoint a, b;
    switch (kind) {
    case 0: a = {x - back, y - side}; b = {x - back, y + side}; break;
    case 1: a = {x - side, y - back}; b = {x + side, y - back}; break;
    case 2: a = {x + back, y - side}; b = {x + back, y + side}; break;
    default: a = {x - side, y + back}; b = {x + side, y + back}; break;
    }
    Canvas->Polyline({a, {x, y}, b});
}

void TWObj::DrawVertexMark(std::int32_t column, std::int32_t row, TColor color, std::uint8_t markerStyle,
    std::int32_t direction)
{
    const std::int32_t c = Page.CellWidth;
    const std::int32_t h = Page.RowHeight;
    const std::int32_t x0 = X0(column);
    const std::int32_t y0 = Y0(row);
    DrawMarker(x0 - (c / 3) * direction - (c / 4) * (direction - 1), y0, markerStyle);
    SetLinePen(color);
    // The mark fills the lower half of the cell, from y0 + 9 to y0 + 18 in an 18-pixel row.
    Canvas->MoveTo(x0, y0 + h / 2);
    Canvas->LineTo(x0, y0 + 2 * (h / 2));
}

void TWObj::DrawLabelLine(std::int32_t column, std::int32_t row, TColor color)
{
    const std::int32_t x0 = X0(column);
    const std::int32_t y0 = Y0(row);
    SetLinePen(color);
    Canvas->MoveTo(x0, y0 + 1);
    Canvas->LineTo(x0, y0 + 1 + Page.RowHeight);
}

void TWObj::DrawSetterFrame(std::int32_t column, std::int32_t row, TColor color, std::uint8_t markerStyle,
    std::uint16_t setterKind)
{
    (void)setterKind; // the name is written by the caller, over the box
    const std::int32_t c = Page.CellWidth;
    const std::int32_t h = Page.RowHeight;
    const std::int32_t x0 = X0(column);
    const std::int32_t y0 = Y0(row);
    Canvas->SetFontColor(color);
    Canvas->SetBrushColor(clSilver);
    Canvas->FillRect({x0 - 3 * c, y0, x0 + 3 * c, y0 + h});
    // Rows lower than 16 pixels would give a width of 0, so 1 is the least.
    const std::int32_t pw = std::max(h / 16, 1);
    TPen pen = Canvas->Pen();
    pen.Color = clGray;
    pen.Width = pw;
    Canvas->SetPen(pen);
    // Only the right and bottom edges are drawn, which gives the box a shadow. The bottom line is
    // raised by the pen width to stay inside the row.
    Canvas->Polyline({{x0 + 3 * c, y0}, {x0 + 3 * c, y0 + h - pw}, {x0 - 3 * c, y0 + h - pw}});
    DrawMarker(x0 - 3 * c - c / 8, y0, markerStyle);
}

void TWObj::DrawSeparator(std::int32_t row, char type, char nextType)
{
    const std::int32_t y0 = Y0(row);
    const TRect clip = Canvas->ClipRect();
    if (y0 < clip.Top || y0 >= clip.Bottom)
        return;
    TPen pen = Canvas->Pen();
    pen.Color = clGray;
    pen.Width = 1;
    pen.Style = TPenStyle::psDot;
    Canvas->SetPen(pen);
    if (type == 'Y') {
        Canvas->MoveTo(clip.Left, y0);
        Canvas->LineTo(clip.Right, y0);
    }
    // A following 'T' continues the block, so the line below is left to a later record. For Y, T,
    // T the block gets one line above the Y and one below the last T.
    if (nextType != 'T') {
        Canvas->MoveTo(clip.Left, y0 + Page.RowHeight);
        Canvas->LineTo(clip.Right, y0 + Page.RowHeight);
    }
    // SetLinePen keeps the pen's style, so a dotted pen left here would make later outlines and
    // arrows dotted.
    Canvas->SetPenStyle(TPenStyle::psSolid);
}
