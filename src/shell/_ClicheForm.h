#pragma once
// What the template palette holds and does without its window: the seven
// tabs' entries (the selected chip's four template lists, shown with the
// additions that make them readable, and three fixed tables of macro
// forms), their arrangement in columns, the entry chosen with the mouse and
// its insertion at the caret of the flow-chart editor. The window
// (shell/qt/_ClicheForm.h) draws this state.
//
// Texts are Windows-1251.

#include "chip/_Chip.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TEditor;

class TClichePalette {
public:
    static constexpr int TabCount = 7;
    // Tabs 0 to 3 show the chip's lists of that kind; 4 and 5 the macro
    // operations and conditions, inserted as macro statements; 6 the macro
    // operands, shown for reference only.
    static constexpr int MacroOperationsTab = 4;
    static constexpr int MacroConditionsTab = 5;
    static constexpr int MacroOperandsTab = 6;
    static const std::array<const char*, TabCount> TabCaptions;

    // The distance of the first entry from the paint box's corner, and the
    // gap between columns, in pixels.
    static constexpr std::int32_t Margin = 10;
    static constexpr std::int32_t ColumnGap = 20;

    // templates: the template store's four lists of the selected chip, read
    // whenever a tab is drawn; editor: where Insert puts the chosen text.
    TClichePalette(const TChipTemplates& templates, TEditor& editor);

    // A template's pattern as the palette shows it: "+(-)" before a "#"
    // that follows an "R", "+" before a "#" that follows "W", "X", "Y" or
    // "Z", and a "#" after every ".".
    static std::string DisplayText(std::string_view pattern);
    // The display texts of a tab's entries, in order.
    std::vector<std::string> Entries(int tab) const;
    static bool Bold(int tab) { return tab >= MacroOperationsTab; }

    // One entry where the drawing puts it.
    struct TPlaced {
        std::string Text;
        std::int32_t X = 0;
        std::int32_t Y = 0;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        bool Chosen = false;
    };
    // The text's width in pixels in the palette's font (bold on the macro
    // tabs), and the line height (that of "H").
    using TMeasure = std::function<std::int32_t(const std::string&)>;

    // Arranges the selected tab's entries from the top left corner down,
    // starting a new column when the next line would reach the bottom of a
    // paint box of the height; the entry under the click point, when one is
    // set, becomes the chosen one.
    std::vector<TPlaced> DrawTemplates(std::int32_t height, std::int32_t lineHeight, const TMeasure& width);

    // Events of the window.
    void TabControlChange(int tab);
    // The choice dropped, the entry under the point chosen (none between
    // entries), the point cleared again.
    void PaintBoxMouseDown(
        std::int32_t x, std::int32_t y, std::int32_t height, std::int32_t lineHeight, const TMeasure& width);
    // Tabs 0 to 3 insert the chosen text as it is, tabs 4 and 5 as a macro
    // statement.
    void InsertButtonClick();
    bool InsertEnabled() const { return !ChosenText.empty() && Tab != MacroOperandsTab; }

    int Tab = 0;
    std::int32_t ClickX = -1;
    std::int32_t ClickY = -1;
    std::string ChosenText;
    std::int32_t ChosenIndex = -1;

private:
    const TChipTemplates& Templates;
    TEditor& Editor;
};
