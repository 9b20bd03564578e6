#include "editor/_WPage.h"

#include <algorithm>
#include <array>

namespace {

// The eight kept colours and the names their values are read under.
struct TColorValue {
    TColor TWPage::*Field;
    const char* ReadName;
    const char* WriteName;
};

// "ErrorexePoint" is written under another case of its name than it is
// read; the settings match names ignoring case, so it is the same value.
constexpr std::array<TColorValue, 8> ColorValues = {{
    {&TWPage::AlgorithmColor, "Algorithm", "Algorithm"},
    {&TWPage::EditColor, "Edit", "Edit"},
    {&TWPage::SelectedColor, "Selected", "Selected"},
    {&TWPage::BreakPointColor, "BreakPoint", "BreakPoint"},
    {&TWPage::ExePointColor, "ExePoint", "ExePoint"},
    {&TWPage::ErrorExePointColor, "ErrorExePoint", "ErrorexePoint"},
    {&TWPage::DisabledColor, "Disabled", "Disabled"},
    {&TWPage::PrePasteColor, "PrePaste", "PrePaste"},
}};

} // namespace

TWPage::TWPage(ISettings& settings) : Settings(settings)
{
    SetDefaultColors();
    LoadColors();
    FontSize = PageFontSize;
}

void TWPage::SetSize(std::int32_t width, std::int32_t height, ICanvas& canvas)
{
    FontSize = PageFontSize;
    canvas.SetFontSize(FontSize);
    // The font's size in points, doubled, taken as pixels.
    CellWidth = 2 * FontSize;
    RowHeight = 2 * FontSize;
    // A panel smaller than two cells shows no whole row or column; the
    // counts stay at 0 rather than going negative.
    VisibleRows = std::max(height / RowHeight - 1, 0);
    VisibleColumns = std::max(width / CellWidth - 1, 0);
    XWidth = canvas.TextWidth("X");
    HalfXWidth = XWidth / 2;
}

void TWPage::SetDefaultColors()
{
    AlgorithmColor = clBlack;
    EditColor = clRed;
    SelectedColor = clRed;
    SelectedBackColor = clBlack;
    BreakPointColor = clFuchsia;
    ExePointColor = clBlue;
    ErrorExePointColor = clRed;
    DisabledColor = clSilver;
    PrePasteColor = clSilver;
}

void TWPage::LoadColors()
{
    try {
        if (!Settings.KeyExists(ColorsKey))
            return;
        for (const TColorValue& v : ColorValues)
            if (Settings.ValueExists(ColorsKey, v.ReadName))
                this->*v.Field = static_cast<TColor>(Settings.ReadInteger(ColorsKey, v.ReadName));
    } catch (const std::exception&) {
        SetDefaultColors();
    }
}

bool TWPage::SaveColors()
{
    try {
        Settings.CreateKey(ColorsKey);
        for (const TColorValue& v : ColorValues)
            Settings.WriteInteger(ColorsKey, v.WriteName, static_cast<std::int32_t>(this->*v.Field));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
