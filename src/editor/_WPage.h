#pragma once
// The page geometry and the editor colours. The grid's cell width and row
// height follow from the page font's size in points, doubled and taken as
// pixels (18 for the 9-point font); the visible rows and columns from the
// paint box's size. Eight of the nine colours are kept in the settings
// under "Software\Varkoda\Colors\".

#include "platform/Canvas.h"
#include "platform/Settings.h"

#include <cstdint>

// The settings key of the colours; its values are named "Algorithm",
// "Edit", "Selected", "BreakPoint", "ExePoint", "ErrorExePoint",
// "Disabled" and "PrePaste".
inline constexpr const char* ColorsKey = "Software\\Varkoda\\Colors\\";

class TWPage {
public:
    // Default colours, then LoadColors; font size 9.
    explicit TWPage(ISettings& settings);

    // Called with the paint box's size, and its canvas, whenever the
    // algorithm panel changes size: sets the canvas's font size to the
    // page font's, and from it the cell size, the visible counts and the
    // width of "X".
    void SetSize(std::int32_t width, std::int32_t height, ICanvas& canvas);

    void SetDefaultColors();
    // Reads the eight colours that the settings hold; any failure sets all
    // colours back to their defaults, silently.
    void LoadColors();
    // Writes the eight colours. False when they could not all be written:
    // the colours in use stay as they are, so that the user's choice holds
    // until the program ends, and the caller says that it was not stored.
    bool SaveColors();

    static constexpr std::int32_t PageFontSize = 9;

    std::int32_t VisibleRows = 0;
    std::int32_t VisibleColumns = 0;
    // The highest row in use, found by the painting pass; it sets the
    // vertical scroll bar's range.
    std::int32_t MaxRow = 0;
    std::int32_t CellWidth = 2 * PageFontSize;
    std::int32_t RowHeight = 2 * PageFontSize;
    std::int32_t FontSize = PageFontSize;
    // Width of "X" in the page font, and half of it.
    std::int32_t XWidth = 0;
    std::int32_t HalfXWidth = 0;

    TColor AlgorithmColor = clBlack;       // objects
    TColor EditColor = clRed;              // the cursor object and the edited text
    TColor SelectedColor = clRed;          // selected objects and characters
    TColor SelectedBackColor = clBlack;    // background of selected characters; not kept
    TColor BreakPointColor = clFuchsia;    // stop-point tick
    TColor ExePointColor = clBlue;         // execution-point box
    TColor ErrorExePointColor = clRed;     // execution-point box after an error
    TColor DisabledColor = clSilver;       // disabled objects
    TColor PrePasteColor = clSilver;       // a floating fragment

private:
    ISettings& Settings;
};
