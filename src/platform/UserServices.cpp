#include "platform/UserServices.h"

#include "platform/CodePage.h"

#include <array>
#include <cstddef>

namespace {

// Written in UTF-8 here, converted once to the code page of the core. The
// ampersand marks a button's access key.
struct TBoxTexts {
    std::array<std::string, 5> Titles;
    std::array<std::string, 4> Buttons; // Yes, No, OK, Cancel

    TBoxTexts(std::array<const char*, 5> titles, std::array<const char*, 4> buttons)
    {
        for (std::size_t i = 0; i < Titles.size(); ++i)
            Titles[i] = Utf8ToCp1251(titles[i]);
        for (std::size_t i = 0; i < Buttons.size(); ++i)
            Buttons[i] = Utf8ToCp1251(buttons[i]);
    }
};

const TBoxTexts& Texts(char language)
{
    static const TBoxTexts english({"Warning", "Error", "Information", "Confirm", ""},
        {"&Yes", "&No", "OK", "Cancel"});
    static const TBoxTexts russian({"Предупреждение", "Ошибка", "Информация", "Подтверждение", ""},
        {"&Да", "&Нет", "OK", "Отмена"});
    return language == 'R' ? russian : english;
}

} // namespace

const std::string& MsgDlgTitle(TMsgDlgType type, char language)
{
    return Texts(language).Titles[static_cast<std::size_t>(type)];
}

const std::string& MsgDlgButtonCaption(TMsgDlgBtn button, char language)
{
    const auto& b = Texts(language).Buttons;
    switch (button) {
    case mbYes: return b[0];
    case mbNo: return b[1];
    case mbOK: return b[2];
    case mbCancel: return b[3];
    }
    return b[2];
}
