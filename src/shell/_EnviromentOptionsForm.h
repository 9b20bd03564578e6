#pragma once
// What the environment options dialog holds and does without its window:
// the language of the user interface, the eight editor colours of the
// painter and the type of output file that the compiler writes. The window
// (shell/qt/_EnviromentOptionsForm.h) shows and edits this state.
//
// Texts are Windows-1251.

#include "platform/Canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class ISettings;
class IUserServices;
class TDB;
class TWPage;

// The texts of the dialog in one language.
struct TEnviromentOptionsTexts {
    std::string Caption;
    std::string GeneralPage;
    std::string LanguageLabel;
    std::array<std::string, 2> LanguageItems;
    std::string ColorsPage;
    std::string OutputTypeLabel;
    std::array<std::string, 8> ColorItems;
    // The boxes shown when the settings could not be written.
    std::string ColorsNotStored;
    std::string OutputTypeNotStored;
};

class TEnviromentOptions {
public:
    // The colour choice: the class library's sixteen colours, as its colour
    // grid lays them out, four by four.
    static constexpr std::array<TColor, 16> GridColors = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal,
        clGray, clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
    // The output type box's items, the same in both languages.
    static constexpr std::array<const char*, 3> OutputTypeItems = {"Binary", "Intel HEX", "General"};

    // settings: the current user's; wpage: the painter's colours; db: its
    // compiled mark is cleared when the type of output file changes (may
    // be null). Reads the stored type of output file (the dialog's
    // creation).
    TEnviromentOptions(ISettings& settings, TWPage& wpage, IUserServices& ui, TDB* db = nullptr);

    // Stores the letter; "E" and "R" set the texts of that language, any
    // other letter changes no text.
    void SetLanguage(char letter);
    // The type of output file from the settings into OutputType and the box.
    void ReadOutputType();
    // The box's type into OutputType and the settings.
    void WriteOutputType();

    // Shows the dialog modally; FormShow has run. Without a window (tests)
    // the state stands as it was set.
    std::function<void(TEnviromentOptions&)> ShowModal;
    // The dialog's show: the language box from the language, the working
    // colours from the painter, the first colour item selected.
    void FormShow();
    // FormShow, then the dialog.
    void Execute();

    // Selecting a colour item: the grid follows it.
    void SelectColorItem(std::int32_t item);
    // Choosing a cell of the grid: the selected item takes its colour.
    void ChooseGridColor(std::int32_t index);
    // The grid's cell of a colour; -1 for a colour not among the sixteen.
    static std::int32_t GridIndexOf(TColor color);

    // Ok: the language applied (even when unchanged), the colours given to
    // the painter and stored, the type of output file stored. What cannot
    // be stored is said in an error box; the choices stay in use.
    void Apply();

    // The main window's language switch, which passes the letter on to
    // every window, this dialog included.
    std::function<void(char)> SetMainLanguage;

    const TEnviromentOptionsTexts& Texts() const { return *CurrentTexts; }
    static const TEnviromentOptionsTexts& FormTexts();
    static const TEnviromentOptionsTexts& LanguageTexts(char letter); // "E" or "R"

    char Language = 0;
    std::int32_t OutputType = 0;
    std::array<TColor, 8> Colors{};

    // The controls' state.
    std::int32_t LanguageIndex = -1; // 0 English, 1 Russian, -1 no choice
    std::int32_t OutputTypeIndex = 0; // set from the settings only at creation
    std::int32_t ColorIndex = 0; // the selected colour item
    std::int32_t GridIndex = 4; // the grid's chosen cell, -1 none

private:
    ISettings& Settings;
    TWPage& WPage;
    IUserServices& UI;
    TDB* DB;
    const TEnviromentOptionsTexts* CurrentTexts;
};
