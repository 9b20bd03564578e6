#pragma once
// The canvas of the metafile export: every drawing operation becomes a
// record of an enhanced metafile (EMF), the picture format that other
// programs read. The picture has a size in hundredths of a millimetre and
// is drawn at 96 pixels per inch; lines, rectangles, polygons and texts
// keep their pen, brush and font as the screen draws them.
//
// Text extents come from the metrics of the monospaced grid font at the
// font's pixel size, as on the recording canvas: the painters place
// texts exactly where the screen has them.

#include "platform/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

class TEmfCanvas : public ICanvas {
public:
    static constexpr std::int32_t Resolution = 96;

    // The picture's width and height in hundredths of a millimetre.
    TEmfCanvas(std::int32_t widthHundredthsMm, std::int32_t heightHundredthsMm);

    void SetPen(const TPen& pen) override { CurPen = pen; }
    const TPen& Pen() const override { return CurPen; }
    void SetBrush(const TBrush& brush) override { CurBrush = brush; }
    const TBrush& Brush() const override { return CurBrush; }
    void SetFont(const TFont& font) override { CurFont = font; }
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
    // A metafile keeps no picture to copy from.
    void CopyRect(const TRect&, const TRect&) override {}
    TSize PixelsPerInch() const override { return {Resolution, Resolution}; }

    using ICanvas::Polygon;
    using ICanvas::Polyline;

    // The picture's size in pixels.
    std::int32_t Width() const { return WidthPx; }
    std::int32_t Height() const { return HeightPx; }

    // The whole file: the header, the records and the end record.
    std::string Bytes() const;

private:
    class TRecord;

    void Add(const TRecord& record);
    // The objects of the current state selected into the picture.
    void UsePen(bool nullPen = false);
    void UseBrush(bool nullBrush = false);
    void UseFont();
    void UseTextColors(bool opaque);
    void SetRop(std::uint32_t rop);
    std::uint32_t NewHandle();
    void Select(std::uint32_t handle, std::uint32_t& current);
    void DrawText(std::int32_t x, std::int32_t y, std::string_view text, const TRect* clip);
    void Points(std::uint32_t type, std::span<const TPoint> points);

    std::int32_t WidthMm100;
    std::int32_t HeightMm100;
    std::int32_t WidthPx;
    std::int32_t HeightPx;
    TPen CurPen;
    TBrush CurBrush;
    TFont CurFont;
    TPoint Pos;
    TRect Clip;

    std::string Records;
    std::uint32_t RecordCount = 0;
    std::vector<bool> HandleUsed{true}; // index 0 is the metafile's own
    // What the picture has selected; 0 for a stock object or none.
    std::uint32_t PenHandle = 0, BrushHandle = 0, FontHandle = 0;
    bool PenIsNull = false, BrushIsNull = false;
    TPen SelectedPen;
    TBrush SelectedBrush;
    TFont SelectedFont;
    std::int32_t Rop = -1, BackMode = -1;
    std::int64_t TextColor = -1, BackColor = -1;
};
