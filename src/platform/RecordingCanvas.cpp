#include "platform/RecordingCanvas.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Liberation Mono with full hinting, as the screen back end draws it:
// pixel size, advance, ascent, descent.
constexpr std::array<std::array<std::int32_t, 4>, 35> MetricsTable = {{
    {6, 4, 5, 2}, {7, 4, 6, 2}, {8, 5, 7, 2}, {9, 5, 8, 3}, {10, 6, 8, 3},
    {11, 7, 9, 3}, {12, 7, 10, 4}, {13, 8, 11, 4}, {14, 8, 12, 4}, {15, 9, 12, 5},
    {16, 10, 13, 5}, {17, 10, 14, 5}, {18, 11, 15, 5}, {19, 11, 16, 6}, {20, 12, 17, 6},
    {21, 13, 17, 6}, {22, 13, 18, 7}, {23, 14, 19, 7}, {24, 14, 20, 7}, {25, 15, 21, 8},
    {26, 16, 22, 8}, {27, 16, 22, 8}, {28, 17, 23, 8}, {29, 17, 24, 9}, {30, 18, 25, 9},
    {31, 19, 26, 9}, {32, 19, 27, 10}, {33, 20, 27, 10}, {34, 20, 28, 10}, {35, 21, 29, 11},
    {36, 22, 30, 11}, {37, 22, 31, 11}, {38, 23, 32, 11}, {39, 23, 32, 12}, {40, 24, 33, 12},
}};

std::string Num(std::int32_t v) { return std::to_string(v); }

std::string PointText(TPoint p) { return "(" + Num(p.X) + ", " + Num(p.Y) + ")"; }

std::string RectText(const TRect& r)
{
    return Num(r.Left) + ", " + Num(r.Top) + ", " + Num(r.Right) + ", " + Num(r.Bottom);
}

std::string PointsText(std::span<const TPoint> points)
{
    std::string s;
    for (const TPoint& p : points) {
        if (!s.empty())
            s += ", ";
        s += PointText(p);
    }
    return s;
}

std::string Quoted(std::string_view text) { return "\"" + Cp1251ToUtf8(text) + "\""; }

std::string StyleText(TFontStyles style)
{
    std::string s;
    auto add = [&s](const char* word) {
        if (!s.empty())
            s += "+";
        s += word;
    };
    if (style & fsBold)
        add("bold");
    if (style & fsItalic)
        add("italic");
    if (style & fsUnderline)
        add("underline");
    return s.empty() ? "plain" : s;
}

const char* PenStyleText(TPenStyle s) { return s == TPenStyle::psDot ? "dot" : "solid"; }
const char* PenModeText(TPenMode m) { return m == TPenMode::pmXor ? "xor" : "copy"; }

std::string PenNote(const TPen& p)
{
    std::string s = " pen(" + ColorName(p.Color) + ", " + Num(p.Width);
    if (p.Style != TPenStyle::psSolid)
        s += std::string(", ") + PenStyleText(p.Style);
    if (p.Mode != TPenMode::pmCopy)
        s += std::string(", ") + PenModeText(p.Mode);
    return s + ")";
}

std::string BrushNote(const TBrush& b)
{
    return b.Style == TBrushStyle::bsClear ? " brush(clear)" : " brush(" + ColorName(b.Color) + ")";
}

std::string FontNote(const TFont& f)
{
    std::string s = " font(" + ColorName(f.Color);
    if (f.Style != 0)
        s += ", " + StyleText(f.Style);
    if (f.Name != GridFontName || f.Size != 9)
        s += ", " + Quoted(f.Name) + " " + Num(f.Size);
    return s + ")";
}

} // namespace

TGridFontMetrics GridFontMetrics(std::int32_t pixelSize)
{
    for (const auto& m : MetricsTable)
        if (m[0] == pixelSize)
            return {m[1], m[2], m[3]};
    // Outside the table: the font's design metrics (advance 1229, ascent
    // 1705, descent 615 of 2048 units), rounded.
    const std::int32_t px = std::max(pixelSize, 1);
    return {(px * 1229 + 1024) / 2048, (px * 1705 + 1024) / 2048, (px * 615 + 1024) / 2048};
}

std::string ColorName(TColor color)
{
    static const std::array<std::pair<TColor, const char*>, 11> names = {{
        {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clTeal, "clTeal"},
        {clGray, "clGray"}, {clSilver, "clSilver"}, {clRed, "clRed"}, {clBlue, "clBlue"},
        {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    }};
    for (const auto& [c, name] : names)
        if (c == color)
            return name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
    return buf;
}

TRecordingCanvas::TRecordingCanvas(std::int32_t width, std::int32_t height, std::int32_t pixelsPerInch)
    : Width(width), Height(height), Ppi(pixelsPerInch), Clip{0, 0, width, height}
{
}

void TRecordingCanvas::Record(std::string call, std::string draw)
{
    Calls.push_back(std::move(call));
    if (!draw.empty())
        DrawList.push_back(std::move(draw));
}

void TRecordingCanvas::Clear()
{
    Calls.clear();
    DrawList.clear();
}

void TRecordingCanvas::SetPen(const TPen& pen)
{
    CurPen = pen;
    Record("SetPen(" + ColorName(pen.Color) + ", " + Num(pen.Width) + ", " + PenStyleText(pen.Style) + ", " +
        PenModeText(pen.Mode) + ")");
}

void TRecordingCanvas::SetBrush(const TBrush& brush)
{
    CurBrush = brush;
    Record("SetBrush(" + ColorName(brush.Color) + ", " +
        (brush.Style == TBrushStyle::bsClear ? "clear" : "solid") + ")");
}

void TRecordingCanvas::SetFont(const TFont& font)
{
    CurFont = font;
    Record("SetFont(" + Quoted(font.Name) + ", " + Num(font.Size) + ", " + StyleText(font.Style) + ", " +
        ColorName(font.Color) + ")");
}

void TRecordingCanvas::MoveTo(std::int32_t x, std::int32_t y)
{
    Pos = {x, y};
    Record("MoveTo(" + Num(x) + ", " + Num(y) + ")");
}

void TRecordingCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    const TPoint from = Pos;
    Pos = {x, y};
    Record("LineTo(" + Num(x) + ", " + Num(y) + ")",
        "Line(" + PointText(from) + ", " + PointText(Pos) + ")" + PenNote(CurPen));
}

void TRecordingCanvas::Polyline(std::span<const TPoint> points)
{
    const std::string call = "Polyline(" + PointsText(points) + ")";
    Record(call, call + PenNote(CurPen));
}

void TRecordingCanvas::Polygon(std::span<const TPoint> points)
{
    const std::string call = "Polygon(" + PointsText(points) + ")";
    Record(call, call + PenNote(CurPen) + BrushNote(CurBrush));
}

void TRecordingCanvas::Rectangle(const TRect& rect)
{
    const std::string call = "Rectangle(" + RectText(rect) + ")";
    Record(call, call + PenNote(CurPen) + BrushNote(CurBrush));
}

void TRecordingCanvas::FillRect(const TRect& rect)
{
    const std::string call = "FillRect(" + RectText(rect) + ")";
    Record(call, call + BrushNote(CurBrush));
}

void TRecordingCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text)
{
    const std::string call = "TextOut(" + Num(x) + ", " + Num(y) + ", " + Quoted(text) + ")";
    Record(call, call + FontNote(CurFont) + BrushNote(CurBrush));
}

void TRecordingCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text)
{
    const std::string call =
        "TextRect((" + RectText(rect) + "), " + Num(x) + ", " + Num(y) + ", " + Quoted(text) + ")";
    Record(call, call + FontNote(CurFont) + BrushNote(CurBrush));
}

TSize TRecordingCanvas::TextExtent(std::string_view text) const
{
    const TGridFontMetrics m = GridFontMetrics(PointsToPixels(CurFont.Size, Ppi));
    return {m.CharWidth * static_cast<std::int32_t>(text.size()), m.Height()};
}

void TRecordingCanvas::SetClipRect(const TRect& rect)
{
    Clip = {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, Width), std::min(rect.Bottom, Height)};
    if (Clip.Right < Clip.Left)
        Clip.Right = Clip.Left;
    if (Clip.Bottom < Clip.Top)
        Clip.Bottom = Clip.Top;
    Record("SetClipRect(" + RectText(rect) + ")");
}

void TRecordingCanvas::ResetClipRect()
{
    Clip = {0, 0, Width, Height};
    Record("ResetClipRect()");
}

void TRecordingCanvas::CopyRect(const TRect& dest, const TRect& source)
{
    const std::string call = "CopyRect((" + RectText(dest) + "), (" + RectText(source) + "))";
    Record(call, call);
}
