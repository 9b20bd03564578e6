#include "model/_AlgorithmMessages.h"

#include "model/_MessageTable.h"
#include "platform/CodePage.h"

namespace {

// Written in UTF-8 here, converted once to the code page of the core.
const char* const EnglishUtf8[TAlgorithmMessages::Count] = {
    "Object too long",
    "Can not get memory",
    "Can not save file:",
    "Can not open file:",
    "Can not read file:",
    "Algorithm is modified\r\nSave it?",
    "Text: \" ",
    " \" not Found",
    "Bad version of file \"",
    "Compiled succeful.\r\r\n",
    "Program is runing...",
    "Value out of range",
    "\" ) \" - expected",
    "File:",
    "not found",
    "Error in file:",
    "Data expected",
    "Out of memory",
    "( \" ) expected",
    "Compile canceled",
    "Redundant \" ) \" in expression",
    "Byte number expected",
    "Byte number can be from 0 to 7",
    "Close project?",
    "\"Int16\", \"Int24\" or \"Int32\" expected",
    "Can not define constant",
    "One-byte format expected",
    "Value expected",
    "Name expected",
    "Bad Setter type",
    "This peripherial component does not exist in selected chip",
    "Do you want to uninstall the Varkoda?",
    "Cancel uninstalling the Varkoda?",
    "Now the Varkoda will be uninstalled!",
    "The Varkoda uninstalled!",
    " expexted",
    "Format declaration expected",
    "Too many format declarations",
    "Such operation can not be created",
    "",
    "",
};

const char* const RussianUtf8[TAlgorithmMessages::Count] = {
    "Объект слишком велик",
    "Невозможно выделить память",
    "Невозможно сохранить файл:",
    "Невозможно открыть файл:",
    "Невозможно считать фаил:",
    "Алгоритм изменен\r\nСохранить?",
    "Строка: \" ",
    " \" не найдена",
    "Недопустимая версия файла \"",
    "Компиляция прошла успешно.\r\r\n",
    "Программа исполняется...",
    "Величина выходит за предел",
    "Должна быть \" ) \"",
    "Файл:",
    "не найден",
    "Ошибка в файле:",
    "Должны быть данные",
    "Выход за пределы памяти",
    "Должна быть ( \" )",
    "Компилирование отменено",
    "В выражении избыточная скобка \")\"",
    "Должен быть номер байта",
    "Номер байта может быть от 0 до 7",
    "Закрыть проект?",
    "Должно быть \"Int16\", \"Int24\" или \"Int32\"",
    "Невозможно определить константу",
    "Должен быть однобайтный формат",
    "Должно быть значение",
    "Должно быть имя",
    "Недопустимый тип настройщика",
    "Такого периферийного компонента нет в выбранном кристалле",
    "Вы хотите деинсталлировать Varkoda?",
    "Отменить деинсталляцию Varkoda?",
    "Сейчас Varkoda будет деинсталлирован!",
    "Varkoda деинсталлирован!",
    " должно быть",
    "Должно быть объявление формата",
    "Слишком много объявлений формата",
    "Такой макрооператор создать невозможно",
    "",
    "",
};

const char* const ExtraEnglishUtf8[amCount] = {
    "Can not write the backup copy ",
    ". The page is opened without a new backup.",
    "The file ",
    " has been changed on disk since it was read.\r\nOverwrite it?",
    "The layout file ",
    " (the windows and the project options) was not written: ",
    "The settings were not written: ",
};
const char* const ExtraRussianUtf8[amCount] = {
    "Невозможно записать резервную копию ",
    ". Страница открыта без новой резервной копии.",
    "Файл ",
    " изменён на диске после того, как был прочитан.\r\nПерезаписать его?",
    "Файл расположения ",
    " (окна и опции проекта) не записан: ",
    "Настройки не записаны: ",
};

template <std::size_t N>
std::array<std::string, N> Convert(const char* const (&utf8)[N])
{
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = Utf8ToCp1251(utf8[i]);
    return out;
}

struct TTables {
    TBilingualTable<TAlgorithmMessages::Count> Messages{EnglishUtf8, RussianUtf8};
    TBilingualTable<amCount> Extras{ExtraEnglishUtf8, ExtraRussianUtf8};
    TAlgorithmMessages::TPair EnableE = Convert({"Enable", "Disable"});
    TAlgorithmMessages::TPair EnableR = Convert({"Активизировать", "Заблокировать"});
    TAlgorithmMessages::TPair MacroE = Convert({"As operation", "As macrooperator"});
    TAlgorithmMessages::TPair MacroR = Convert({"Как оператор", "Как макрооператор"});
};

const TTables& Tables()
{
    static const TTables tables;
    return tables;
}

} // namespace

TAlgorithmMessages::TAlgorithmMessages()
    : Messages(&Tables().Messages.English), Enable(&Tables().EnableE), Macro(&Tables().MacroE),
      Extras(&Tables().Extras.English)
{
}

void TAlgorithmMessages::SetLanguage(char letter)
{
    const TTables& t = Tables();
    if (letter == 'E' || letter == 'R')
        Letter = letter;
    if (letter == 'E') {
        Messages = &t.Messages.English;
        Enable = &t.EnableE;
        Macro = &t.MacroE;
        Extras = &t.Extras.English;
    } else if (letter == 'R') {
        Messages = &t.Messages.Russian;
        Enable = &t.EnableR;
        Macro = &t.MacroR;
        Extras = &t.Extras.Russian;
    }
}
