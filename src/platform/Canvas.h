#pragma once
// The drawing surface of the painters: the flow chart, the line editor, the
// data table and the simulator's tables draw through it. It keeps a pen, a
// brush, a font and a pen position as the class library's canvas does, and
// draws in pixels of its device. Back ends: the screen (a back-buffer
// image, platform/qt), the printer and the metafile export, and a
// recording canvas for tests.
//
// Colours are Windows colour values, 0x00BBGGRR: red in the low byte. Only
// the low three bytes count; a value with anything in its high byte (a hand
// set registry value) draws as its low three bytes.
//
// Texts are Windows-1251 bytes, like every text of the core.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GreenOf(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

// The class library's sixteen named colours, which the painters and the
// colour choice of the environment options use.
inline constexpr TColor clBlack = RGBColor(0, 0, 0);
inline constexpr TColor clMaroon = RGBColor(128, 0, 0);
inline constexpr TColor clGreen = RGBColor(0, 128, 0);
inline constexpr TColor clOlive = RGBColor(128, 128, 0);
inline constexpr TColor clNavy = RGBColor(0, 0, 128);
inline constexpr TColor clPurple = RGBColor(128, 0, 128);
inline constexpr TColor clTeal = RGBColor(0, 128, 128);
inline constexpr TColor clGray = RGBColor(128, 128, 128);
inline constexpr TColor clSilver = RGBColor(192, 192, 192);
inline constexpr TColor clRed = RGBColor(255, 0, 0);
inline constexpr TColor clLime = RGBColor(0, 255, 0);
inline constexpr TColor clYellow = RGBColor(255, 255, 0);
inline constexpr TColor clBlue = RGBColor(0, 0, 255);
inline constexpr TColor clFuchsia = RGBColor(255, 0, 255);
inline constexpr TColor clAqua = RGBColor(0, 255, 255);
inline constexpr TColor clWhite = RGBColor(255, 255, 255);

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive, as on the class library's canvas.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

enum class TPenStyle : std::uint8_t { psSolid, psDot };
// Copy paints the pen's colour; Xor combines it with the pixels beneath,
// so a figure drawn twice is gone again (a white pen inverts).
enum class TPenMode : std::uint8_t { pmCopy, pmXor };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

// Font style bits; or them together.
enum TFontStyle : std::uint8_t {
    fsBold = 1u << 0,
    fsItalic = 1u << 1,
    fsUnderline = 1u << 2,
};
using TFontStyles = std::uint8_t;

struct TPen {
    TColor Color = clBlack;
    std::int32_t Width = 1; // pixels; 0 draws as 1
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
    friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

// The monospaced font of the page grid and of the tool windows' tables.
inline constexpr const char* GridFontName = "Liberation Mono";

// A font size in points as pixels at a resolution, rounded as the
// platform's MulDiv rounds (9 points at 96 pixels per inch: 12 pixels).
constexpr std::int32_t PointsToPixels(std::int32_t points, std::int32_t pixelsPerInch)
{
    const std::int64_t n = std::int64_t(points) * pixelsPerInch;
    return std::int32_t(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

struct TFont {
    std::string Name = GridFontName;
    std::int32_t Size = 9; // points, at the canvas's resolution
    TFontStyles Style = 0;
    TColor Color = clBlack;
    friend bool operator==(const TFont&, const TFont&) = default;
};

class ICanvas {
public:
    virtual ~ICanvas() = default;

    // Drawing state. The pen draws lines and outlines, the brush fills
    // rectangles, polygons and the background of text (none when clear),
    // the font writes text.
    virtual void SetPen(const TPen& pen) = 0;
    virtual const TPen& Pen() const = 0;
    virtual void SetBrush(const TBrush& brush) = 0;
    virtual const TBrush& Brush() const = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual const TFont& Font() const = 0;

    // Lines: LineTo draws from the pen position and moves it there.
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    virtual TPoint PenPos() const = 0;
    // Connected segments through the points; the pen position is not used
    // and not changed.
    virtual void Polyline(std::span<const TPoint> points) = 0;
    // A closed figure filled with the brush and outlined with the pen.
    virtual void Polygon(std::span<const TPoint> points) = 0;
    // Outlined with the pen and filled with the brush.
    virtual void Rectangle(const TRect& rect) = 0;
    // Filled with the brush, no outline.
    virtual void FillRect(const TRect& rect) = 0;

    // Text with its top-left corner at (x, y), in the font's colour, on the
    // brush's colour unless the brush is clear.
    virtual void TextOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;
    // The same, clipped to rect.
    virtual void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text) = 0;
    // Width and height of the text in the current font, in pixels.
    virtual TSize TextExtent(std::string_view text) const = 0;

    // The area drawing reaches: the whole surface unless clipped.
    virtual TRect ClipRect() const = 0;
    // Limits drawing to rect (within the surface); ResetClipRect lifts it.
    virtual void SetClipRect(const TRect& rect) = 0;
    virtual void ResetClipRect() = 0;

    // Moves the picture in source to dest (same size) on this surface;
    // the scroll of the views. Surfaces that cannot read back their own
    // picture (printer, metafile) do nothing.
    virtual void CopyRect(const TRect& dest, const TRect& source) = 0;

    // Device resolution: font points are converted with it, and printing
    // scales the grid by it.
    virtual TSize PixelsPerInch() const = 0;

    // Shorthands over the state above.
    void SetPenColor(TColor color) { SetPen(With(Pen(), &TPen::Color, color)); }
    void SetPenWidth(std::int32_t width) { SetPen(With(Pen(), &TPen::Width, width)); }
    void SetPenStyle(TPenStyle style) { SetPen(With(Pen(), &TPen::Style, style)); }
    void SetPenMode(TPenMode mode) { SetPen(With(Pen(), &TPen::Mode, mode)); }
    // Setting a colour makes a clear brush solid, as the class library's
    // brush does.
    void SetBrushColor(TColor color) { SetBrush({color, TBrushStyle::bsSolid}); }
    void SetBrushStyle(TBrushStyle style) { SetBrush(With(Brush(), &TBrush::Style, style)); }
    void SetFontColor(TColor color) { SetFont(With(Font(), &TFont::Color, color)); }
    void SetFontStyle(TFontStyles style) { SetFont(With(Font(), &TFont::Style, style)); }
    void SetFontSize(std::int32_t size) { SetFont(With(Font(), &TFont::Size, size)); }
    void SetFontName(const std::string& name) { SetFont(With(Font(), &TFont::Name, name)); }
    std::int32_t TextWidth(std::string_view text) const { return TextExtent(text).cx; }
    std::int32_t TextHeight(std::string_view text) const { return TextExtent(text).cy; }
    void Polyline(std::initializer_list<TPoint> points) { Polyline(std::span<const TPoint>(points.begin(), points.size())); }
    void Polygon(std::initializer_list<TPoint> points) { Polygon(std::span<const TPoint>(points.begin(), points.size())); }

private:
    // A copy of a pen, brush or font with one field changed.
    template <class TState, class V>
    static TState With(const TState& state, V TState::*field, const V& value)
    {
        TState changed = state;
        changed.*field = value;
        return changed;
    }
};
