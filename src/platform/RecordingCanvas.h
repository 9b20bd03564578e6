#pragma once
// A canvas for tests: draws nothing and records every call that changes
// its state or draws, each as one line of text, so that a test compares
// what a painter did with a table of expected lines. Text extents come
// from the fixed metrics of the grid font (the same that the screen back
// end measures), so positions that depend on them are exact.
//
// Calls holds every call as made, e.g.
//   SetPen(clRed, 2, solid, copy)   SetBrush(clWhite, solid)
//   SetFont("Liberation Mono", 9, bold, clBlack)
//   MoveTo(1, 2)   LineTo(3, 4)   Polyline((1, 2), (3, 4))
//   TextOut(10, 0, "NOP")   FillRect(0, 0, 18, 18) ...
// Draws() keeps only what puts something on the surface, each with the
// state it is drawn in (only the parts that count, defaults left out):
//   Line((1, 2), (3, 4)) pen(clRed, 2)
//   Polyline((1, 2), (3, 4)) pen(clGray, 1, dot, xor)
//   FillRect(0, 0, 18, 18) brush(clSilver)
//   TextOut(10, 0, "NOP") font(clBlack, bold) brush(clWhite)
//   TextOut(10, 0, "NOP") font(clBlack, "Liberation Mono" 12) brush(clear)
// Colours show as the class library's names where they have one, else as
// $00BBGGRR; texts are shown in UTF-8.

#include "platform/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

// Metrics of the grid font at a pixel size (bold and regular alike: the
// font is monospaced, every character as wide as "X").
struct TGridFontMetrics {
    std::int32_t CharWidth;
    std::int32_t Ascent;
    std::int32_t Descent;
    std::int32_t Height() const { return Ascent + Descent; }
};
TGridFontMetrics GridFontMetrics(std::int32_t pixelSize);

std::string ColorName(TColor color);

class TRecordingCanvas : public ICanvas {
public:
    explicit TRecordingCanvas(std::int32_t width = 640, std::int32_t height = 480, std::int32_t pixelsPerInch = 96);

    void SetPen(const TPen& pen) override;
    const TPen& Pen() const override { return CurPen; }
    void SetBrush(const TBrush& brush) override;
    const TBrush& Brush() const override { return CurBrush; }
    void SetFont(const TFont& font) override;
    const TFont& Font() const override { return CurFont; }

    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    TPoint PenPos() const override { return Pos; }
    void Polyline(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void Rectangle(const TRect& rect) override;
    void FillRect(const TRect& rect) override;
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) const override;
    TRect ClipRect() const override { return Clip; }
    void SetClipRect(const TRect& rect) override;
    void ResetClipRect() override;
    void CopyRect(const TRect& dest, const TRect& source) override;
    TSize PixelsPerInch() const override { return {Ppi, Ppi}; }

    using ICanvas::Polygon;
    using ICanvas::Polyline;

    // Forgets the calls; the state stays.
    void Clear();
    const std::vector<std::string>& Draws() const { return DrawList; }

    std::vector<std::string> Calls;

private:
    void Record(std::string call, std::string draw = {});

    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Ppi;
    TPen CurPen;
    TBrush CurBrush;
    TFont CurFont;
    TPoint Pos;
    TRect Clip;
    std::vector<std::string> DrawList;
};
