#include "platform/EmfCanvas.h"

#include "platform/CodePage.h"
#include "platform/RecordingCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Record types of the enhanced metafile format.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_RECTANGLE = 43,
    EMR_LINETO = 54,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
};

constexpr std::uint32_t MM_TEXT = 1;
constexpr std::uint32_t TRANSPARENT = 1, OPAQUE = 2;
constexpr std::uint32_t R2_XORPEN = 7, R2_COPYPEN = 13;
constexpr std::uint32_t PS_SOLID = 0, PS_DOT = 2;
constexpr std::uint32_t BS_SOLID = 0;
constexpr std::uint32_t RGN_COPY = 5;
constexpr std::uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
constexpr std::uint32_t GM_COMPATIBLE = 1;
constexpr std::uint32_t StockNullBrush = 0x80000005, StockNullPen = 0x80000008;

std::int32_t HundredthsMmToPixels(std::int32_t v)
{
    return static_cast<std::int32_t>(std::lround(v / 2540.0 * TEmfCanvas::Resolution));
}

std::uint32_t ColorRef(TColor c) { return c & 0xFFFFFF; }

} // namespace

// One record: its type, then its fields; the size is filled in and the
// record padded to whole 32-bit words.
class TEmfCanvas::TRecord {
public:
    explicit TRecord(std::uint32_t type)
    {
        U32(type);
        U32(0);
    }
    TRecord& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Data += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    TRecord& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    TRecord& U16(std::uint16_t v)
    {
        Data += static_cast<char>(v & 0xFF);
        Data += static_cast<char>(v >> 8);
        return *this;
    }
    TRecord& U8(std::uint8_t v)
    {
        Data += static_cast<char>(v);
        return *this;
    }
    TRecord& F32(float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return U32(u);
    }
    TRecord& Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return I32(l).I32(t).I32(r).I32(b); }
    std::size_t Size() const { return Data.size(); }
    std::string Finish() const
    {
        std::string d = Data;
        while (d.size() % 4)
            d += '\0';
        const auto n = static_cast<std::uint32_t>(d.size());
        for (int i = 0; i < 4; ++i)
            d[4 + static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return d;
    }

private:
    std::string Data;
};

TEmfCanvas::TEmfCanvas(std::int32_t widthHundredthsMm, std::int32_t heightHundredthsMm)
    : WidthMm100(std::max(widthHundredthsMm, 1)), HeightMm100(std::max(heightHundredthsMm, 1)),
      WidthPx(std::max(HundredthsMmToPixels(WidthMm100), 1)), HeightPx(std::max(HundredthsMmToPixels(HeightMm100), 1)),
      Clip{0, 0, WidthPx, HeightPx}
{
    Add(TRecord(EMR_SETMAPMODE).U32(MM_TEXT));
    Add(TRecord(EMR_SETTEXTALIGN).U32(0)); // top left, the pen position not moved
}

void TEmfCanvas::Add(const TRecord& record)
{
    Records += record.Finish();
    ++RecordCount;
}

std::uint32_t TEmfCanvas::NewHandle()
{
    for (std::size_t i = 1; i < HandleUsed.size(); ++i)
        if (!HandleUsed[i]) {
            HandleUsed[i] = true;
            return static_cast<std::uint32_t>(i);
        }
    HandleUsed.push_back(true);
    return static_cast<std::uint32_t>(HandleUsed.size() - 1);
}

// Selects the object and deletes the one it replaces.
void TEmfCanvas::Select(std::uint32_t handle, std::uint32_t& current)
{
    Add(TRecord(EMR_SELECTOBJECT).U32(handle));
    if (current != 0) {
        Add(TRecord(EMR_DELETEOBJECT).U32(current));
        HandleUsed[current] = false;
    }
    current = (handle & 0x80000000u) ? 0 : handle;
}

void TEmfCanvas::SetRop(std::uint32_t rop)
{
    if (Rop == static_cast<std::int32_t>(rop))
        return;
    Rop = static_cast<std::int32_t>(rop);
    Add(TRecord(EMR_SETROP2).U32(rop));
}

void TEmfCanvas::UsePen(bool nullPen)
{
    if (nullPen) {
        if (!PenIsNull) {
            Select(StockNullPen, PenHandle);
            PenIsNull = true;
        }
        return;
    }
    SetRop(CurPen.Mode == TPenMode::pmXor ? R2_XORPEN : R2_COPYPEN);
    if (!PenIsNull && PenHandle != 0 && SelectedPen == CurPen)
        return;
    const std::uint32_t h = NewHandle();
    Add(TRecord(EMR_CREATEPEN)
            .U32(h)
            .U32(CurPen.Style == TPenStyle::psDot ? PS_DOT : PS_SOLID)
            .I32(std::max(CurPen.Width, 1))
            .I32(0)
            .U32(ColorRef(CurPen.Color)));
    Select(h, PenHandle);
    PenIsNull = false;
    SelectedPen = CurPen;
}

void TEmfCanvas::UseBrush(bool nullBrush)
{
    if (nullBrush || CurBrush.Style == TBrushStyle::bsClear) {
        if (!BrushIsNull) {
            Select(StockNullBrush, BrushHandle);
            BrushIsNull = true;
        }
        return;
    }
    if (!BrushIsNull && BrushHandle != 0 && SelectedBrush == CurBrush)
        return;
    const std::uint32_t h = NewHandle();
    Add(TRecord(EMR_CREATEBRUSHINDIRECT).U32(h).U32(BS_SOLID).U32(ColorRef(CurBrush.Color)).U32(0));
    Select(h, BrushHandle);
    BrushIsNull = false;
    SelectedBrush = CurBrush;
}

void TEmfCanvas::UseFont()
{
    if (FontHandle != 0 && SelectedFont.Name == CurFont.Name && SelectedFont.Size == CurFont.Size &&
        SelectedFont.Style == CurFont.Style)
        return;
    const std::uint32_t h = NewHandle();
    TRecord r(EMR_EXTCREATEFONTINDIRECTW);
    r.U32(h);
    // LOGFONTW: the character height as a negative pixel count.
    r.I32(-std::max(PointsToPixels(CurFont.Size, Resolution), 1)).I32(0).I32(0).I32(0);
    r.I32((CurFont.Style & fsBold) ? 700 : 400);
    r.U8((CurFont.Style & fsItalic) ? 1 : 0).U8((CurFont.Style & fsUnderline) ? 1 : 0).U8(0);
    r.U8(204); // RUSSIAN_CHARSET: the texts are Cyrillic Windows text
    r.U8(0).U8(0).U8(0).U8(0x31); // default precisions and quality; fixed pitch, modern
    std::u16string wide;
    for (unsigned char c : CurFont.Name)
        wide += static_cast<char16_t>(Cp1251ToCodePoint(c));
    wide.resize(32, u'\0');
    wide[31] = u'\0';
    for (char16_t c : wide)
        r.U16(static_cast<std::uint16_t>(c));
    Add(r);
    Select(h, FontHandle);
    SelectedFont = CurFont;
}

void TEmfCanvas::UseTextColors(bool opaque)
{
    const std::int32_t mode = opaque ? OPAQUE : TRANSPARENT;
    if (BackMode != mode) {
        BackMode = mode;
        Add(TRecord(EMR_SETBKMODE).U32(static_cast<std::uint32_t>(mode)));
    }
    if (TextColor != ColorRef(CurFont.Color)) {
        TextColor = ColorRef(CurFont.Color);
        Add(TRecord(EMR_SETTEXTCOLOR).U32(ColorRef(CurFont.Color)));
    }
    if (opaque && BackColor != ColorRef(CurBrush.Color)) {
        BackColor = ColorRef(CurBrush.Color);
        Add(TRecord(EMR_SETBKCOLOR).U32(ColorRef(CurBrush.Color)));
    }
}

void TEmfCanvas::MoveTo(std::int32_t x, std::int32_t y)
{
    Pos = {x, y};
    Add(TRecord(EMR_MOVETOEX).I32(x).I32(y));
}

void TEmfCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    UsePen();
    Add(TRecord(EMR_LINETO).I32(x).I32(y));
    Pos = {x, y};
}

void TEmfCanvas::Points(std::uint32_t type, std::span<const TPoint> points)
{
    std::int32_t l = points[0].X, t = points[0].Y, r = l, b = t;
    for (const TPoint& p : points) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    TRecord rec(type);
    rec.Rect(l, t, r, b).U32(static_cast<std::uint32_t>(points.size()));
    for (const TPoint& p : points)
        rec.I32(p.X).I32(p.Y);
    Add(rec);
}

void TEmfCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return;
    UsePen();
    Points(EMR_POLYLINE, points);
}

void TEmfCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return;
    UsePen();
    UseBrush();
    Points(EMR_POLYGON, points);
}

void TEmfCanvas::Rectangle(const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    UsePen();
    UseBrush();
    Add(TRecord(EMR_RECTANGLE).Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1));
}

void TEmfCanvas::FillRect(const TRect& rect)
{
    if (CurBrush.Style == TBrushStyle::bsClear || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    SetRop(R2_COPYPEN);
    UsePen(true);
    UseBrush();
    // With no pen the figure covers the rectangle without its far edges.
    Add(TRecord(EMR_RECTANGLE).Rect(rect.Left, rect.Top, rect.Right, rect.Bottom));
}

TSize TEmfCanvas::TextExtent(std::string_view text) const
{
    const TGridFontMetrics m = GridFontMetrics(std::max(PointsToPixels(CurFont.Size, Resolution), 1));
    return {m.CharWidth * static_cast<std::int32_t>(text.size()), m.Height()};
}

void TEmfCanvas::DrawText(std::int32_t x, std::int32_t y, std::string_view text, const TRect* clip)
{
    const bool opaque = CurBrush.Style == TBrushStyle::bsSolid;
    UseFont();
    UseTextColors(opaque);
    SetRop(R2_COPYPEN);
    const TSize extent = TextExtent(text);
    const TGridFontMetrics m = GridFontMetrics(std::max(PointsToPixels(CurFont.Size, Resolution), 1));
    const TRect box = clip ? *clip : TRect{x, y, x + extent.cx, y + extent.cy};
    std::uint32_t options = 0;
    if (opaque)
        options |= ETO_OPAQUE;
    if (clip)
        options |= ETO_CLIPPED;
    std::u16string wide;
    for (unsigned char c : text)
        wide += static_cast<char16_t>(Cp1251ToCodePoint(c));
    // Fixed part: 8 header, 16 bounds, 4 mode, 8 scales, 40 text head.
    const std::uint32_t offString = 76;
    const std::uint32_t stringBytes = static_cast<std::uint32_t>((wide.size() * 2 + 3) / 4 * 4);
    const std::uint32_t offDx = offString + stringBytes;
    TRecord r(EMR_EXTTEXTOUTW);
    r.Rect(box.Left, box.Top, box.Right - 1, box.Bottom - 1);
    r.U32(GM_COMPATIBLE).F32(0.0f).F32(0.0f);
    r.I32(x).I32(y).U32(static_cast<std::uint32_t>(wide.size())).U32(offString).U32(options);
    r.Rect(box.Left, box.Top, box.Right, box.Bottom);
    r.U32(offDx);
    for (char16_t c : wide)
        r.U16(static_cast<std::uint16_t>(c));
    while (r.Size() < offDx)
        r.U8(0);
    for (std::size_t i = 0; i < wide.size(); ++i)
        r.U32(static_cast<std::uint32_t>(m.CharWidth));
    Add(r);
}

void TEmfCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text) { DrawText(x, y, text, nullptr); }

void TEmfCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text)
{
    DrawText(x, y, text, &rect);
}

void TEmfCanvas::SetClipRect(const TRect& rect)
{
    ResetClipRect();
    Clip = {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, WidthPx), std::min(rect.Bottom, HeightPx)};
    Add(TRecord(EMR_INTERSECTCLIPRECT).Rect(rect.Left, rect.Top, rect.Right, rect.Bottom));
}

void TEmfCanvas::ResetClipRect()
{
    Clip = {0, 0, WidthPx, HeightPx};
    Add(TRecord(EMR_EXTSELECTCLIPRGN).U32(0).U32(RGN_COPY));
}

std::string TEmfCanvas::Bytes() const
{
    // The end record.
    TRecord eof(EMR_EOF);
    eof.U32(0).U32(16).U32(20);
    const std::string end = eof.Finish();

    // The header, with the format's two extensions (no pixel format, the
    // reference device's size in micrometres). The reference device has
    // 96 pixels per inch: 960 pixels on 254 mm.
    TRecord h(EMR_HEADER);
    h.Rect(0, 0, WidthPx - 1, HeightPx - 1);
    h.Rect(0, 0, WidthMm100, HeightMm100);
    h.U32(0x464D4520); // " EMF"
    h.U32(0x00010000);
    const std::uint32_t headerSize = 108;
    h.U32(static_cast<std::uint32_t>(headerSize + Records.size() + end.size()));
    h.U32(RecordCount + 2);
    h.U16(static_cast<std::uint16_t>(HandleUsed.size())).U16(0);
    h.U32(0).U32(0).U32(0); // no description, no palette
    h.I32(960).I32(960);
    h.I32(254).I32(254);
    h.U32(0).U32(0).U32(0);
    h.I32(254000).I32(254000);
    return h.Finish() + Records + end;
}
