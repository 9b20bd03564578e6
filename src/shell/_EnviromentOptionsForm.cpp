/*
 * Holds a working copy of the language, colours and output type that the options dialog edits, and
 * writes them back only in Apply. FormShow copies the painter's colours into Colors,
 * SelectColorItem and ChooseGridColor work on that copy, and Apply hands it to the painter, so
 * closing the dialog without Apply leaves the painter as it was. The output type is read in the
 * constructor, not at each show. The texts sit in one static table, and CurrentTexts points at the
 * set in use.
 */
#include "shell/_EnviromentOptionsForm.h"

#include "editor/_WPage.h"
#include "model/_DB.h"
#include "platform/CodePage.h"
#include "platform/OutputFileType.h"
#include "platform/Settings.h"
#include "platform/UserServices.h"

namespace {

// The painter's colour that each colour item edits, in the items' order.
constexpr std::array<TColor TWPage::*, 8> ItemColors
    = {&TWPage::AlgorithmColor, &TWPage::EditColor, &TWPage::DisabledColor, &TWPage::SelectedColor,
        &TWPage::PrePasteColor, &TWPage::BreakPointColor, &TWPage::ExePointColor, &TWPage::ErrorExePointColor};

// Written in UTF-8 here, converted once to the code page of the core.
TEnviromentOptionsTexts Convert(const TEnviromentOptionsTexts& utf8)
{
    // Goes field by field, so a text added to the struct must be added here too; otherwise it
    // reaches the window still in UTF-8.
    TEnviromentOptionsTexts t = utf8;
    auto conv = [](std::string& s) { s = Utf8ToCp1251(s); };
    conv(t.Caption);
    conv(t.GeneralPage);
    conv(t.LanguageLabel);
    for (std::string& s : t.LanguageItems)
        conv(s);
    conv(t.ColorsPage);
    conv(t.OutputTypeLabel);
    for (std::string& s : t.ColorItems)
        conv(s);
    conv(t.ColorsNotStored);
    conv(t.OutputTypeNotStored);
    return t;
}

// Members are built in the order they are declared, and Form copies two texts out of English, so
// English has to stay above it. Those two pass through Convert twice, which changes nothing
// because they are plain ASCII.
struct TTables {
    TEnviromentOptionsTexts English = Convert({
        "Enviroment Options",
        "General",
        "Select the language:",
        {"English", "Russian"},
        "Colors",
        "Type of output file:",
        {"Algorithm", "Editing object", "Disabled object", "Selected fragment", "Pasting fragment", "Break point",
            "Exe point", "Error Exe point"},
        "The colors could not be stored in the settings; they are used until the program ends.",
        "The type of output file could not be stored in the settings; the compiler goes on writing the "
        "type stored before.",
    });

    TEnviromentOptionsTexts Russian = Convert({
        "Опции среды",
        "Общие",
        "Выберите язык:",
        {"Английский", "Русский"},
        "Цвета",
        "Тип выхдного файла:",
        {"Алгоритм", "Редактируемый объект", "Отключенный объект", "Выбранный фрагмент", "Иставляемый фрагмент",
            "Точка останова", "Точка исполнения", "Точка ошибки исполнения"},
        "Цвета не удалось сохранить в настройках; они действуют до конца работы программы.",
        "Тип выходного файла не удалось сохранить в настройках; компилятор по-прежнему пишет прежний тип.",
    });

    // The dialog's own texts, before any language is set.
    TEnviromentOptionsTexts Form = Convert({
        "Varkoda",
        "General",
        "Select the Language:",
        {"English", "Russian"},
        "Colors",
        "Type of output file",
        {"Algorithm", "Edited object", "Disabled object", "Selected fragment", "Pasing fragment", "Break point",
            "Exe point", "Error Exe point"},
        English.ColorsNotStored,
        English.OutputTypeNotStored,
    });
};

const TTables& Tables()
{
    // Built on the first call and kept until the program ends, so the references handed out and
    // the pointer in CurrentTexts stay valid.
    static const TTables tables;
    return tables;
}

} // namespace

TEnviromentOptions::TEnviromentOptions(ISettings& settings, TWPage& wpage, IUserServices& ui, TDB* db)
    : Settings(settings), WPage(wpage), UI(ui), DB(db), CurrentTexts(&Tables().Form)
{
    ReadOutputType();
}

const TEnviromentOptionsTexts& TEnviromentOptions::FormTexts() { return Tables().Form; }

const TEnviromentOptionsTexts& TEnviromentOptions::LanguageTexts(char letter)
{
    return letter == 'R' ? Tables().Russian : Tables().English;
}

void TEnviromentOptions::SetLanguage(char letter)
{
    // The letter is stored even when it has no texts; FormShow then finds neither E nor R and
    // leaves the language box as it was.
    Language = letter;
    if (letter == 'E' || letter == 'R')
        CurrentTexts = &LanguageTexts(letter);
}

void TEnviromentOptions::ReadOutputType()
{
    OutputType = ReadOutputFileType(Settings);
    OutputTypeIndex = OutputType;
}

void TEnviromentOptions::WriteOutputType()
{
    const std::int32_t old = OutputType;
    // An index outside the known types, such as -1 for no choice, falls back to type 0. The
    // compiled mark is cleared before the settings are written, so it is gone even when the write
    // throws.
    OutputType = OutputTypeIndex >= 0 && OutputTypeIndex < OutputFileTypeCount ? OutputTypeIndex : 0;
    // Images written in the old type are not those the compiler would
    // write now.
    if (DB && OutputType != old)
        DB->Compiled = 0;
    WriteOutputFileType(Settings, OutputType);
}

void TEnviromentOptions::FormShow()
{
    if (Language == 'E')
        LanguageIndex = 0;
    else if (Language == 'R')
        LanguageIndex = 1;
    // Colors, ItemColors and the ColorItems texts share one order; moving an entry in one of them
    // alone would make an item edit another item's colour.
    for (std::size_t i = 0; i < Colors.size(); ++i)
        Colors[i] = WPage.*ItemColors[i];
    SelectColorItem(0);
}

void TEnviromentOptions::Execute()
{
    FormShow();
    if (ShowModal)
        ShowModal(*this);
}

std::int32_t TEnviromentOptions::GridIndexOf(TColor color)
{
    for (std::size_t i = 0; i < GridColors.size(); ++i)
        if (GridColors[i] == color)
            return static_cast<std::int32_t>(i);
    return -1;
}

void TEnviromentOptions::SelectColorItem(std::int32_t item)
{
    if (item < 0 || item >= static_cast<std::int32_t>(Colors.size()))
        return;
    ColorIndex = item;
    // A colour set by hand in the settings may be none of the grid's: then
    // no cell is chosen, and the item keeps its colour until one is.
    GridIndex = GridIndexOf(Colors[static_cast<std::size_t>(item)]);
}

void TEnviromentOptions::ChooseGridColor(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(GridColors.size()))
        return;
    GridIndex = index;
    Colors[static_cast<std::size_t>(ColorIndex)] = GridColors[static_cast<std::size_t>(index)];
}

void TEnviromentOptions::Apply()
{
    // The language goes first: the switch reaches this dialog too, so the error boxes below
    // already speak the new language. With -1, no choice, nothing is switched.
    if (SetMainLanguage) {
        if (LanguageIndex == 0)
            SetMainLanguage('E');
        else if (LanguageIndex == 1)
            SetMainLanguage('R');
    }

    for (std::size_t i = 0; i < Colors.size(); ++i)
        WPage.*ItemColors[i] = Colors[i];
    if (!WPage.SaveColors())
        ShowErrorBox(UI, Texts().ColorsNotStored);

    // A failed store ends in a message box, and the language and colours applied above stay in
    // force.
    try {
        WriteOutputType();
    } catch (const ERegistryException&) {
        ShowErrorBox(UI, Texts().OutputTypeNotStored);
    }
}
