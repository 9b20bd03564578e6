#pragma once
// The canvas over a QPainter: the screen's back-buffer image, and any other
// device Qt paints on (the printer; a PDF file in tests). Pen, brush and
// font follow the class library's canvas: lines and outlines in the pen
// (exclusive-or mode included), fills in the brush, text on the brush's
// colour unless the brush is clear. No antialiasing, of lines or text, so
// that the grid's pixels are exact.
//
// The font is taken by pixel size (points at the device's resolution) with
// full hinting, so that every character of the monospaced grid font
// advances by a whole number of pixels and text extents add up.

#include "platform/Canvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <functional>

class TQtCanvas : public ICanvas {
public:
    // The painter must be active on its device for the canvas's life.
    explicit TQtCanvas(QPainter& painter);

    void SetPen(const TPen& pen) override { CurPen = pen; }
    const TPen& Pen() const override { return CurPen; }
    void SetBrush(const TBrush& brush) override { CurBrush = brush; }
    const TBrush& Brush() const override { return CurBrush; }
    void SetFont(const TFont& font) override;
    const TFont& Font() const override { return CurFont; }

    void MoveTo(std::int32_t x, std::int32_t y) override { Pos = {x, y}; }
    void LineTo(std::int32_t x, std::int32_t y) override;
    TPoint PenPos() const override { return Pos; }
    void Polyline(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void Rectangle(const TRect& rect) override;
    void FillRect(const TRect& rect) override;
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) const override;
    TRect ClipRect() const override;
    void SetClipRect(const TRect& rect) override;
    void ResetClipRect() override;
    void CopyRect(const TRect& dest, const TRect& source) override;
    TSize PixelsPerInch() const override;

    using ICanvas::Polygon;
    using ICanvas::Polyline;

    // Called after every drawing operation with the area it may have
    // changed (the paint box schedules a repaint with it).
    std::function<void(const TRect&)> OnChanged;

    // The Qt font for a canvas font at a resolution.
    static QFont MakeQFont(const TFont& font, std::int32_t pixelsPerInch);

private:
    void UsePen();
    void UseFill();
    void Changed(const TRect& r);
    TRect Bounds(std::span<const TPoint> points) const;
    void DrawText(std::int32_t x, std::int32_t y, std::string_view text, const TRect* opaque);

    QPainter& Painter;
    TPen CurPen;
    TBrush CurBrush;
    TFont CurFont;
    QFont QtFont;
    TPoint Pos;
};

// A white image with its painter and canvas: the back buffer of a paint
// box, at 96 pixels per inch whatever the screen. Resizing makes a new
// white image (the owner draws the picture again); the canvas stays the
// same object, with its pen, brush and font, so painters keep pointing at
// it.
class TImageCanvas {
public:
    TImageCanvas(std::int32_t width, std::int32_t height);
    ~TImageCanvas();
    TImageCanvas(const TImageCanvas&) = delete;
    TImageCanvas& operator=(const TImageCanvas&) = delete;

    void Resize(std::int32_t width, std::int32_t height);
    void Clear(); // white

    const QImage& Image() const { return Img; }
    TQtCanvas& Canvas() { return Cnv; }

    static constexpr std::int32_t ScreenPixelsPerInch = 96;

private:
    void Begin(std::int32_t width, std::int32_t height);

    QImage Img;
    QPainter Painter;
    TQtCanvas Cnv{Painter};
};
