#include "shell/_EnviromentOptionsForm.h"

#include "editor/_WPage.h"
#include "model/_DB.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/OutputFileType.h"
#include "support/ModelFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using ::testing::ElementsAre;

constexpr const char* General = "Software\\Varkoda\\General\\";
constexpr const char* Colors = "Software\\Varkoda\\Colors\\";

struct TEnvRig : TModelFixture {
    TEnvRig()
    {
        Options.SetMainLanguage = [this](char letter) {
            Languages.push_back(letter);
            Options.SetLanguage(letter); // the main window passes it on to every window
        };
        DB.AddPage(0);
    }
    TMemorySettings Settings;
    TWPage WPage{Settings};
    TDB DB{Ctx};
    TEnviromentOptions Options{Settings, WPage, UI, &DB};
    std::vector<char> Languages;
};

struct TStoredCase {
    const char* Name;
    std::variant<std::monostate, std::int32_t, const char*> Stored;
    std::int32_t Type;
};

void PrintTo(const TStoredCase& c, std::ostream* os) { *os << c.Name; }

const TStoredCase StoredCases[] = {
    {"Missing", std::monostate{}, 0},
    {"Minus5", -5, 0},
    {"Seven", 7, 0},
    {"Minus1", -1, 0},
    {"AText", "abc", 0},
    {"IntelHex", 1, 1},
    {"General", 2, 2},
    {"Binary", 0, 0},
};

class EnviromentOptionsStored : public ::testing::TestWithParam<TStoredCase> {};

TEST_P(EnviromentOptionsStored, ReadsAsTheTypeAndShowsIt)
{
    const TStoredCase& c = GetParam();
    TMemorySettings settings;
    if (const auto* i = std::get_if<std::int32_t>(&c.Stored))
        settings.WriteInteger(General, "Type of output file", *i);
    else if (const auto* t = std::get_if<const char*>(&c.Stored))
        settings.WriteString(General, "Type of output file", *t);
    EXPECT_EQ(ReadOutputFileType(settings), c.Type) << "what the compiler's writers read";
    TWPage wpage(settings);
    TModelFixture f;
    TEnviromentOptions options(settings, wpage, f.UI);
    EXPECT_EQ(options.OutputType, c.Type);
    EXPECT_EQ(options.OutputTypeIndex, c.Type) << "the box shows it";
    EXPECT_TRUE(f.UI.Boxes.empty());
    // The stored value is rewritten only by Ok, and then as a known type.
    const int writes = settings.Writes;
    options.Execute();
    EXPECT_EQ(settings.Writes, writes);
    options.Apply();
    EXPECT_EQ(settings.ReadInteger(General, "type of output file"), c.Type);
}

INSTANTIATE_TEST_SUITE_P(Values, EnviromentOptionsStored, ::testing::ValuesIn(StoredCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EnviromentOptions, NoTypeOtherThan0To2IsEverStored)
{
    TMemorySettings settings;
    for (std::int32_t type : {-1, 3, 1000})
        WriteOutputFileType(settings, type);
    EXPECT_EQ(settings.ReadInteger(General, "Type of output file"), 0);
    TWPage wpage(settings);
    TModelFixture f;
    TEnviromentOptions options(settings, wpage, f.UI);
    options.OutputTypeIndex = -1; // a box with no choice
    options.Apply();
    EXPECT_EQ(settings.ReadInteger(General, "Type of output file"), 0);
}

TEST(EnviromentOptions, OkWritesTheColoursAndTheTypeAndAppliesTheLanguage)
{
    TEnvRig r;
    r.Options.SetLanguage('E');
    r.Options.Execute();
    EXPECT_EQ(r.Options.LanguageIndex, 0);
    // Ok without a change still writes everything and applies the language.
    r.DB.Compiled = 1;
    r.Options.Apply();
    EXPECT_THAT(r.Languages, ElementsAre('E'));
    EXPECT_EQ(r.Settings.ValueCount(Colors), 8u);
    EXPECT_EQ(r.Settings.ReadInteger(Colors, "Algorithm"), static_cast<std::int32_t>(clBlack));
    EXPECT_EQ(r.Settings.ReadInteger(General, "Type of output file"), 0);
    EXPECT_EQ(r.DB.Compiled, 1) << "the type did not change";

    // Russian, Intel HEX and a new colour for "Editing object" (item 1).
    r.Options.Execute();
    r.Options.LanguageIndex = 1;
    r.Options.OutputTypeIndex = 1;
    r.Options.SelectColorItem(1);
    EXPECT_EQ(r.Options.GridIndex, TEnviromentOptions::GridIndexOf(clRed));
    r.Options.ChooseGridColor(TEnviromentOptions::GridIndexOf(clNavy));
    EXPECT_EQ(r.WPage.EditColor, clRed) << "the painter keeps its colour until Ok";
    r.Options.Apply();
    EXPECT_THAT(r.Languages, ElementsAre('E', 'R'));
    EXPECT_EQ(r.Options.Texts().Caption, Utf8ToCp1251("Опции среды"));
    EXPECT_EQ(r.WPage.EditColor, clNavy);
    EXPECT_EQ(r.Settings.ReadInteger(Colors, "Edit"), static_cast<std::int32_t>(clNavy));
    EXPECT_EQ(r.Settings.ReadInteger(General, "Type of output file"), 1);
    EXPECT_EQ(r.Options.OutputType, 1);
    EXPECT_EQ(r.DB.Compiled, 0) << "a new type of output file needs a new compile";
    EXPECT_TRUE(r.UI.Boxes.empty());
}

TEST(EnviromentOptions, CancelChangesNothingButTheBoxKeepsItsChoice)
{
    TEnvRig r;
    r.Options.SetLanguage('E');
    r.Options.Execute();
    const int writes = r.Settings.Writes;
    r.Options.OutputTypeIndex = 1;
    r.Options.LanguageIndex = 1;
    r.Options.SelectColorItem(0);
    r.Options.ChooseGridColor(TEnviromentOptions::GridIndexOf(clGreen));
    // Cancel only closes the dialog.
    EXPECT_EQ(r.Settings.Writes, writes);
    EXPECT_EQ(r.WPage.AlgorithmColor, clBlack);
    EXPECT_EQ(ReadOutputFileType(r.Settings), 0) << "the compiler still writes the previous type";
    EXPECT_TRUE(r.Languages.empty());
    // The next showing: the painter's colours again, the box as it was left.
    r.Options.Execute();
    EXPECT_EQ(r.Options.Colors[0], clBlack);
    EXPECT_EQ(r.Options.OutputTypeIndex, 1);
    EXPECT_EQ(r.Options.LanguageIndex, 0);
    r.Options.Apply();
    EXPECT_EQ(ReadOutputFileType(r.Settings), 1) << "Ok then applies it";
}

TEST(EnviromentOptions, WhatCannotBeStoredStaysInUseAndIsSaid)
{
    TEnvRig r;
    r.Options.SetLanguage('R');
    r.Options.Execute();
    r.Options.ChooseGridColor(TEnviromentOptions::GridIndexOf(clTeal));
    r.Options.OutputTypeIndex = 2;
    r.Settings.FailWrites = true;
    r.Options.Apply();
    EXPECT_EQ(r.WPage.AlgorithmColor, clTeal) << "the user's colours stay in memory";
    EXPECT_EQ(r.Options.OutputType, 2);
    ASSERT_EQ(r.UI.Boxes.size(), 2u);
    EXPECT_EQ(r.UI.Boxes[0].Text, TEnviromentOptions::LanguageTexts('R').ColorsNotStored);
    EXPECT_EQ(r.UI.Boxes[1].Text, TEnviromentOptions::LanguageTexts('R').OutputTypeNotStored);
    EXPECT_EQ(r.UI.Boxes[0].Type, TMsgDlgType::mtError);
    // The next showing shows the colours in use.
    r.Options.Execute();
    EXPECT_EQ(r.Options.Colors[0], clTeal);
}

TEST(EnviromentOptions, TextsByLanguage)
{
    TEnvRig r;
    const TEnviromentOptionsTexts& form = r.Options.Texts();
    EXPECT_EQ(form.Caption, "Varkoda");
    EXPECT_EQ(form.LanguageLabel, "Select the Language:");
    EXPECT_EQ(form.OutputTypeLabel, "Type of output file");
    EXPECT_EQ(form.ColorItems[1], "Edited object");
    EXPECT_EQ(form.ColorItems[4], "Pasing fragment");
    // Another letter keeps the texts; the box then shows no choice and Ok
    // leaves the language alone.
    r.Options.SetLanguage('X');
    EXPECT_EQ(r.Options.Texts().Caption, "Varkoda");
    r.Options.Execute();
    EXPECT_EQ(r.Options.LanguageIndex, -1);
    r.Options.Apply();
    EXPECT_TRUE(r.Languages.empty());

    r.Options.SetLanguage('E');
    const TEnviromentOptionsTexts& e = r.Options.Texts();
    EXPECT_EQ(e.Caption, "Enviroment Options");
    EXPECT_EQ(e.LanguageLabel, "Select the language:");
    EXPECT_EQ(e.OutputTypeLabel, "Type of output file:");
    EXPECT_THAT(e.ColorItems,
        ElementsAre("Algorithm", "Editing object", "Disabled object", "Selected fragment", "Pasting fragment",
            "Break point", "Exe point", "Error Exe point"));
    r.Options.SetLanguage('R');
    const TEnviromentOptionsTexts& ru = r.Options.Texts();
    EXPECT_EQ(Cp1251ToUtf8(ru.GeneralPage), "Общие");
    EXPECT_EQ(Cp1251ToUtf8(ru.OutputTypeLabel), "Тип выхдного файла:");
    EXPECT_EQ(Cp1251ToUtf8(ru.LanguageItems[0]), "Английский");
    EXPECT_EQ(Cp1251ToUtf8(ru.ColorItems[4]), "Иставляемый фрагмент");
    EXPECT_EQ(Cp1251ToUtf8(ru.ColorItems[7]), "Точка ошибки исполнения");
    r.Options.Execute();
    EXPECT_EQ(r.Options.LanguageIndex, 1);
}

TEST(EnviromentOptions, TheGridFollowsTheItemsAndAForeignColourStays)
{
    TEnvRig r;
    EXPECT_EQ(r.Options.GridIndex, 4) << "the grid's first choice";
    r.WPage.PrePasteColor = RGBColor(1, 2, 3); // set by hand in the settings
    r.Options.Execute();
    EXPECT_EQ(r.Options.ColorIndex, 0);
    EXPECT_EQ(r.Options.GridIndex, TEnviromentOptions::GridIndexOf(clBlack));
    r.Options.SelectColorItem(4);
    EXPECT_EQ(r.Options.GridIndex, -1) << "no cell for a colour the grid lacks";
    EXPECT_EQ(r.Options.Colors[4], RGBColor(1, 2, 3)) << "the item keeps its colour until a cell is chosen";
    r.Options.ChooseGridColor(15);
    EXPECT_EQ(r.Options.Colors[4], clWhite);
    // The items in their order are the painter's colours.
    r.Options.Execute();
    EXPECT_THAT(
        r.Options.Colors, ElementsAre(clBlack, clRed, clSilver, clRed, RGBColor(1, 2, 3), clFuchsia, clBlue, clRed));
}

} // namespace
