/*
 * Builds the entries of a template palette, lays them out in columns, finds the one under a mouse
 * click and passes its text to the editor. Entries supplies the texts, DrawTemplates places them,
 * and a click runs that same layout with a click point set, so drawing and hit testing agree. The
 * choice lasts in ChosenText and ChosenIndex until the next click or tab change, and insertion
 * reads it from there.
 */
#include "shell/_ClicheForm.h"

#include "editor/_Editor.h"

#include <algorithm>

namespace {

// "±" is byte 177 of the Windows Cyrillic code page, the character the line
// editor makes of "+" followed by "-".
const std::array<const char*, 15> MacroOperations = {"* -> *", "* + *", "* - *", "* & *", "* ! *", "* ^ *", "  *",
    "* ++", "* --", "- * -", " * >>", "> * >>", "\xB1 * >>", "<< *", "<< * <"};
const std::array<const char*, 7> MacroConditions
    = {"* = *", "* -= *", "* < *", "* >= *", "* \xB1< *", "* \xB1>= *", "R--"};
const std::array<const char*, 18> MacroOperands = {"R", "#", "SRAM Var", "EEPROM Var", "[#]", "[X]", "[--X]", "[X++]",
    "[Y]", "[--Y]", "[Y++]", "[Y+#]", "[Z]", "[--Z]", "[Z++]", "[Z+#]", "EE[#]", "P"};

template <std::size_t N> std::vector<std::string> Fixed(const std::array<const char*, N>& table)
{
    return {table.begin(), table.end()};
}

} // namespace

const std::array<const char*, TClichePalette::TabCount> TClichePalette::TabCaptions
    = {"Operations", "Branch conditions", "Skip conditions", "Inverted skip conditions", "Macro operations",
        "Macro branch conditions ", "Macrooperands ( * )"};

TClichePalette::TClichePalette(const TChipTemplates& templates, TEditor& editor) : Templates(templates), Editor(editor)
{
}

std::string TClichePalette::DisplayText(std::string_view pattern)
{
    std::string text;
    // Room for a few additions; a longer result still grows as usual.
    text.reserve(pattern.size() + 8);
    char before = 0;
    for (const char c : pattern) {
        // The test looks at the pattern's previous character, not at what was added to the text:
        // "R#,Y#" becomes "R+(-)#,Y+#".
        if (c == '#') {
            if (before == 'R')
                text += "+(-)";
            else if (before == 'W' || before == 'X' || before == 'Y' || before == 'Z')
                text += '+';
        }
        text += c;
        if (c == '.')
            text += '#';
        before = c;
    }
    return text;
}

std::vector<std::string> TClichePalette::Entries(int tab) const
{
    switch (tab) {
    case MacroOperationsTab:
        return Fixed(MacroOperations);
    case MacroConditionsTab:
        return Fixed(MacroConditions);
    case MacroOperandsTab:
        return Fixed(MacroOperands);
    default:
        break;
    }
    std::vector<std::string> entries;
    // A tab without a template list gives no entries, so the index below stays in range.
    if (tab < 0 || tab >= static_cast<int>(Templates.size()))
        return entries;
    const TChipTemplateList& list = Templates[static_cast<std::size_t>(tab)];
    entries.reserve(list.size());
    for (const TChipTemplate& t : list)
        entries.push_back(DisplayText(t.Pattern));
    return entries;
}

std::vector<TClichePalette::TPlaced> TClichePalette::DrawTemplates(
    std::int32_t height, std::int32_t lineHeight, const TMeasure& width)
{
    std::vector<TPlaced> placed;
    // A line must advance, or a paint box smaller than it would hold no
    // column at all.
    lineHeight = std::max(lineHeight, 1);
    std::int32_t x = Margin, y = Margin, columnWidth = 0;
    std::int32_t index = 0;
    for (std::string& text : Entries(Tab)) {
        TPlaced entry;
        entry.X = x;
        entry.Y = y;
        entry.Width = width(text);
        entry.Height = lineHeight;
        // The right and bottom edges are exclusive, so a point on the border of two lines belongs
        // to the lower one only.
        if (ClickX >= 0 && ClickY >= 0 && ClickX >= x && ClickX < x + entry.Width && ClickY >= y
            && ClickY < y + entry.Height) {
            ChosenIndex = index;
            ChosenText = text;
        }
        entry.Chosen = index == ChosenIndex;
        // The text is moved out only after it has been measured and, on a hit, copied to
        // ChosenText.
        entry.Text = std::move(text);
        columnWidth = std::max(columnWidth, entry.Width);
        y += lineHeight;
        // With height 50 and lines of 15, entries go to y 10 and 25; the next would start at 40
        // and end at 55, so it opens a new column.
        if (y + lineHeight >= height) {
            x += columnWidth + ColumnGap;
            y = Margin;
        }
        placed.push_back(std::move(entry));
        ++index;
    }
    return placed;
}

void TClichePalette::TabControlChange(int tab)
{
    Tab = std::clamp(tab, 0, TabCount - 1);
    // The index counts within one tab's entries and would mark an unrelated entry in another.
    ChosenText.clear();
    ChosenIndex = -1;
}

void TClichePalette::PaintBoxMouseDown(
    std::int32_t x, std::int32_t y, std::int32_t height, std::int32_t lineHeight, const TMeasure& width)
{
    ChosenText.clear();
    ChosenIndex = -1;
    ClickX = x;
    ClickY = y;
    // Run only for its hit test; the measurements must match those used for painting.
    DrawTemplates(height, lineHeight, width);
    // A point left set would choose again at every later drawing.
    ClickX = -1;
    ClickY = -1;
}

void TClichePalette::InsertButtonClick()
{
    if (!InsertEnabled())
        return;
    Editor.InsertTemplate(ChosenText, Tab == MacroOperationsTab || Tab == MacroConditionsTab);
}
