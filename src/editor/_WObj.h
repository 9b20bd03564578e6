#pragma once
// The object painter: draws one object record, or one part of one, on a
// canvas in grid coordinates: texts, the condition's outline and arrow, the
// jump vector's line, label and vertex marks, setter boxes, text-block
// separators, arrowheads, and the small markers for stop points and the
// execution point.
//
// Grid cell (column, row) has its top-left pixel at
//   x0 = (column - first visible column) * cell width,
//   y0 = (row - first visible row) * row height,
// with the first visible column and row of the algorithm view of the page
// that the page variable holds. Divisions truncate toward zero.

#include "editor/_WPage.h"
#include "model/_Obj.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class TPg;

// Marker style bits.
inline constexpr std::uint8_t msTick = 1;           // draw the tick
inline constexpr std::uint8_t msTickColor = 2;      // tick in the stop-point colour (else white: erased)
inline constexpr std::uint8_t msBox = 4;            // draw the box
inline constexpr std::uint8_t msBoxColor = 8;       // box in the execution-point colour (else white)
inline constexpr std::uint8_t msErrorBoxColor = 16; // the error colour for the box
// Styles in use.
inline constexpr std::uint8_t msStopPoint = msTick | msTickColor;                   // 3
inline constexpr std::uint8_t msExePoint = msBox | msBoxColor;                      // 12
inline constexpr std::uint8_t msErrorExePoint = msBox | msBoxColor | msErrorBoxColor; // 28
inline constexpr std::uint8_t msPrevExePoint = msBox;                               // 4

// The moves of a path as the painter takes them: alternately columns and
// rows, in grid cells, from the object's own cell.
using TPathMoves = std::span<const std::int8_t>;
inline TPathMoves PathMoves(TPathView path)
{
    if (!path)
        return {};
    return {reinterpret_cast<const std::int8_t*>(path.Data + 1), static_cast<std::size_t>(path.Count())};
}

class TWObj {
public:
    // pageVar: the variable holding the current page (its view origin).
    TWObj(TWPage& page, TPg* const* pageVar);

    // Draws the record under Obj with Color and MarkerStyle. Skipped when
    // it lies wholly above the view or below the canvas's clip rectangle.
    void DrawObject();

    // alignment 0 centres the text on the cell's left edge, 1 starts it a
    // quarter cell right of it, -1 ends it a quarter cell left of it. The
    // marker goes 2 pixels left of the text.
    void DrawText(std::int32_t column, std::int32_t row, bool bold, TColor background, TColor color,
        std::uint8_t markerStyle, std::string_view text, std::int32_t alignment);
    // (x, y): pixel position, the text's left edge and the row's top.
    void DrawMarker(std::int32_t x, std::int32_t y, std::uint8_t style);
    // textWidth in grid cells (ObjWidth of the text's length).
    void DrawCondition(std::int32_t column, std::int32_t row, TColor color, std::uint16_t flags, TPathMoves path,
        std::int32_t textWidth);
    void DrawJump(std::int32_t column, std::int32_t row, TColor color, std::uint8_t markerStyle,
        std::int32_t direction, TPathMoves path);
    // kind: 0 right, 1 down, 2 left, 3 up; (x, y) the tip.
    void DrawArrowHead(std::int32_t x, std::int32_t y, std::int32_t kind);
    void DrawVertexMark(std::int32_t column, std::int32_t row, TColor color, std::uint8_t markerStyle,
        std::int32_t direction);
    void DrawLabelLine(std::int32_t column, std::int32_t row, TColor color);
    void DrawSetterFrame(std::int32_t column, std::int32_t row, TColor color, std::uint8_t markerStyle,
        std::uint16_t setterKind);
    // type: the record's type letter; nextType: the next record's (0 at
    // the end).
    void DrawSeparator(std::int32_t row, char type, char nextType);

    // 3 (the stop-point style) when the flag word has the stop point, else 2.
    static std::uint8_t MarkerKind(std::uint16_t flags);

    // The setter's name for its box; "Unknown" when not set.
    std::string SetterName(std::uint16_t kind) const;

    TColor Color = clBlack;
    std::uint8_t MarkerStyle = 0;
    // The record cursor of the object being drawn (the editor's during a
    // painting pass) and the canvas (the paint box's; the printer's or the
    // metafile's for one pass).
    T_PObj* Obj = nullptr;
    ICanvas* Canvas = nullptr;
    // The setters' names by kind, from the setter dialog.
    std::function<std::string(std::uint16_t kind)> GetSetterName;

private:
    std::int32_t FirstColumn() const;
    std::int32_t FirstRow() const;
    std::int32_t X0(std::int32_t column) const { return (column - FirstColumn()) * Page.CellWidth; }
    std::int32_t Y0(std::int32_t row) const { return (row - FirstRow()) * Page.RowHeight; }
    void SetLinePen(TColor color);
    // Draws a path from start with cut corners, and its arrowhead; a jump
    // line comes down a stub from start first.
    void DrawPath(TPoint start, std::int32_t column, std::int32_t row, TPathMoves path, bool fromStub);

    TWPage& Page;
    TPg* const* PageVar;
};
