#pragma once
// A canvas that measures text like another canvas but draws nothing. The
// flow-chart editor gives it to the line editor, whose own drawing would
// go straight onto the screen: the editor paints retained instead, the
// whole visible page anew after every change, and the line editor then
// only measures its text and keeps its caret's state.
//
// Its font is the other canvas's font (the paint box's: name and size set
// by the page geometry) with this canvas's own style and colour.

#include "platform/Canvas.h"

class TMeasuringCanvas : public ICanvas {
public:
    explicit TMeasuringCanvas(ICanvas& measure) : Measure(&measure) {}

    void SetMeasure(ICanvas& measure) { Measure = &measure; }

    void SetPen(const TPen& pen) override { CurPen = pen; }
    const TPen& Pen() const override { return CurPen; }
    void SetBrush(const TBrush& brush) override { CurBrush = brush; }
    const TBrush& Brush() const override { return CurBrush; }
    void SetFont(const TFont& font) override;
    const TFont& Font() const override;

    void MoveTo(std::int32_t x, std::int32_t y) override { Pos = {x, y}; }
    void LineTo(std::int32_t x, std::int32_t y) override { Pos = {x, y}; }
    TPoint PenPos() const override { return Pos; }
    void Polyline(std::span<const TPoint>) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Rectangle(const TRect&) override {}
    void FillRect(const TRect&) override {}
    void TextOut(std::int32_t, std::int32_t, std::string_view) override {}
    void TextRect(const TRect&, std::int32_t, std::int32_t, std::string_view) override {}
    TSize TextExtent(std::string_view text) const override;
    TRect ClipRect() const override { return Measure->ClipRect(); }
    void SetClipRect(const TRect&) override {}
    void ResetClipRect() override {}
    void CopyRect(const TRect&, const TRect&) override {}
    TSize PixelsPerInch() const override { return Measure->PixelsPerInch(); }

    using ICanvas::Polygon;
    using ICanvas::Polyline;

private:
    ICanvas* Measure;
    TPen CurPen;
    TBrush CurBrush;
    TFontStyles Style = 0;
    TColor Color = clBlack;
    mutable TFont Current;
    TPoint Pos;
};
