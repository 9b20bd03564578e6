#include "shell/_ClicheForm.h"

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "compiler/_Cliche.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/RecordingUserServices.h"
#include "support/EditorHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

struct TTransformCase {
    const char* Pattern;
    const char* Shown;
};

void PrintTo(const TTransformCase& c, std::ostream* os) { *os << c.Pattern; }

const TTransformCase TransformCases[] = {
    {"R#", "R+(-)#"},
    {"R#-", "R+(-)#-"},
    {"W#", "W+#"},
    {"X#", "X+#"},
    {"Y#", "Y+#"},
    {"Z#", "Z+#"},
    {"[Y#]->R", "[Y+#]->R"},
    {"R->[Z#]", "R->[Z+#]"},
    {"R.->T", "R.#->T"},
    {"R.=#", "R.#=#"},
    {"P.=#", "P.#=#"},
    {"#->P.", "#->P.#"},
    {"..", ".#.#"},
    {"R+#", "R+#"},
    {"W-#", "W-#"},
    {"[Y+#]->R", "[Y+#]->R"},
    {"RJMP#", "RJMP#"},
    {"CALL#", "CALL#"},
    {"#->R", "#->R"},
    {"r#", "r#"},
    {"\xB1R>>", "\xB1R>>"},
    {"", ""},
};

class PaletteTransform : public ::testing::TestWithParam<TTransformCase> {};

TEST_P(PaletteTransform, ShowsThePatternReadably)
{
    EXPECT_EQ(TClichePalette::DisplayText(GetParam().Pattern), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PaletteTransform, ::testing::ValuesIn(TransformCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.Pattern))
        name += std::isalnum(static_cast<unsigned char>(c))
            ? std::string(1, c)
            : "_" + std::to_string(+static_cast<unsigned char>(c)) + "_";
    return name.empty() ? std::string("Empty") : name;
});

// Pixel widths of a fixed-pitch font: 7 a character; lines 12 high.
std::int32_t Width(const std::string& text) { return 7 * static_cast<std::int32_t>(text.size()); }
constexpr std::int32_t Line = 12;

struct TPaletteRig {
    TEditorHarness H{"Y 0\nV 10 2\nF \"r16\""};
    TChipTemplates Templates;
    TClichePalette Palette{Templates, H.Editor};

    // The page's field as stored from the line editor.
    std::string Field()
    {
        H.Editor.StoreEditString(false);
        return H.Dump()[2];
    }
};

TEST(Palette, EntriesWrapIntoColumnsTwentyPixelsApart)
{
    TPaletteRig r;
    r.Palette.TabControlChange(TClichePalette::MacroOperationsTab);
    // 10 + 4 lines of 12 = 58; the fifth would reach the bottom of 60.
    const auto placed = r.Palette.DrawTemplates(60, Line, Width);
    ASSERT_EQ(placed.size(), 15u);
    std::int32_t widest = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto& e = placed[i];
        widest = std::max(widest, e.Width);
        EXPECT_EQ(e.Y, 10 + 12 * static_cast<std::int32_t>(i % 4)) << i;
        EXPECT_EQ(e.Width, Width(e.Text));
        EXPECT_EQ(e.Height, Line);
        if (i % 4 == 3 && i + 1 < placed.size()) {
            EXPECT_EQ(placed[i + 1].X, e.X + widest + 20) << "the column width grows to the widest entry so far";
        }
    }
    EXPECT_EQ(placed[0].X, 10);
    EXPECT_EQ(placed[0].Text, "* -> *");
    EXPECT_EQ(placed[12].Text, "\xB1 * >>");
    // A paint box too small for a line still places every entry.
    EXPECT_EQ(r.Palette.DrawTemplates(0, Line, Width).size(), 15u);
}

TEST(Palette, AClickChoosesTheEntryUnderItOrNothing)
{
    TPaletteRig r;
    r.Palette.TabControlChange(TClichePalette::MacroConditionsTab);
    // "* -= *" is entry 1 at (10, 22), 6 characters: x 10 to 51, y 22 to 33.
    r.Palette.PaintBoxMouseDown(10, 22, 400, Line, Width);
    EXPECT_EQ(r.Palette.ChosenIndex, 1);
    EXPECT_EQ(r.Palette.ChosenText, "* -= *");
    EXPECT_TRUE(r.Palette.InsertEnabled());
    EXPECT_EQ(r.Palette.ClickX, -1) << "the click point is cleared again";
    auto placed = r.Palette.DrawTemplates(400, Line, Width);
    EXPECT_TRUE(placed[1].Chosen) << "drawn red until the next click";
    EXPECT_FALSE(placed[0].Chosen);
    // Beyond the text's end, and below the last entry: nothing.
    r.Palette.PaintBoxMouseDown(52, 22, 400, Line, Width);
    EXPECT_EQ(r.Palette.ChosenIndex, -1);
    EXPECT_FALSE(r.Palette.InsertEnabled());
    r.Palette.PaintBoxMouseDown(10, 10 + 7 * 12, 400, Line, Width);
    EXPECT_EQ(r.Palette.ChosenIndex, -1);
    // The operands' tab: chosen and drawn red, but not for inserting.
    r.Palette.TabControlChange(TClichePalette::MacroOperandsTab);
    r.Palette.PaintBoxMouseDown(12, 11, 400, Line, Width);
    EXPECT_EQ(r.Palette.ChosenText, "R");
    EXPECT_FALSE(r.Palette.InsertEnabled());
    r.Palette.InsertButtonClick();
    EXPECT_EQ(r.Field(), "F \"r16\"");
    // A tab change drops the choice.
    r.Palette.TabControlChange(0);
    EXPECT_EQ(r.Palette.ChosenIndex, -1);
    EXPECT_EQ(r.Palette.ChosenText, "");
}

TEST(Palette, InsertPutsTheTextAtTheCaretWithTheMacroFlagOfItsTab)
{
    TPaletteRig r;
    r.Templates[tkOperations] = {{"R#", 0x5000, 0}};
    r.H.Keys("{C-PgDn}{End}");
    r.Palette.TabControlChange(TClichePalette::MacroOperationsTab);
    r.Palette.PaintBoxMouseDown(10, 22, 400, Line, Width); // "* + *"
    r.Palette.InsertButtonClick();
    EXPECT_EQ(r.Field(), "F \"r16* + *\" flags=0x20") << "a macro-operator";
    r.Palette.TabControlChange(0);
    r.Palette.PaintBoxMouseDown(10, 10, 400, Line, Width);
    ASSERT_EQ(r.Palette.ChosenText, "R+(-)#");
    r.Palette.InsertButtonClick();
    EXPECT_EQ(r.Field(), "F \"r16* + *R+(-)#\"") << "a chip template clears the flag";
}

// Every chip the build made: the four lists as the template store holds
// them after a load, each pattern shown.
std::vector<std::string> BuiltChips()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TRELMIX_PROGRAM_DIR))
        if (entry.path().extension() == ".Chp")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Palette, EveryPatternOfEveryChipIsShown)
{
    const std::vector<std::string> chips = BuiltChips();
    ASSERT_GE(chips.size(), 19u);
    for (const std::string& name : chips) {
        TRecordingUserServices ui;
        TAVRMessages avr;
        TAlgorithmMessages messages;
        TXStr xstr(ui, messages);
        TExpression expression(xstr, ui, messages);
        TWComponents model(ui, avr);
        TCliche cliche(ui, avr, messages, xstr, expression, model);
        TChip chip(ui, avr, &model);
        chip.AddListener(cliche);
        chip.LoadFromFile(name);
        ASSERT_EQ(chip.GetName(), name);
        TEditorHarness h;
        TClichePalette palette(cliche.Templates(), h.Editor);
        for (int tab = 0; tab < 4; ++tab) {
            const TChipTemplateList& list = cliche.Templates()[static_cast<std::size_t>(tab)];
            palette.TabControlChange(tab);
            const auto placed = palette.DrawTemplates(300, Line, Width);
            ASSERT_EQ(placed.size(), list.size()) << name << " tab " << tab;
            for (std::size_t i = 0; i < list.size(); ++i)
                EXPECT_EQ(placed[i].Text, TClichePalette::DisplayText(list[i].Pattern)) << name << " tab " << tab;
            if (tab == 0) {
                EXPECT_FALSE(list.empty()) << name;
            }
        }
    }
}

} // namespace
