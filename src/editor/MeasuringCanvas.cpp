#include "editor/MeasuringCanvas.h"

void TMeasuringCanvas::SetFont(const TFont& font)
{
    Style = font.Style;
    Color = font.Color;
}

const TFont& TMeasuringCanvas::Font() const
{
    Current = Measure->Font();
    Current.Style = Style;
    Current.Color = Color;
    return Current;
}

TSize TMeasuringCanvas::TextExtent(std::string_view text) const
{
    const TFont& font = Measure->Font();
    if (font.Style == Style)
        return Measure->TextExtent(text);
    const TFont saved = font;
    TFont styled = saved;
    styled.Style = Style;
    Measure->SetFont(styled);
    const TSize size = Measure->TextExtent(text);
    Measure->SetFont(saved);
    return size;
}
