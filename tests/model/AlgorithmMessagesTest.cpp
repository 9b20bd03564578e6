#include "model/_AlgorithmMessages.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {
std::string U(const TAlgorithmMessages& m, int i) { return Cp1251ToUtf8(m.Table()[static_cast<std::size_t>(i)]); }
const std::string Q = "\"";
} // namespace

// Every entry in both languages, exactly as the table gives it.
TEST(AlgorithmMessages, EveryEntryInBothLanguages)
{
    const char* english[TAlgorithmMessages::Count] = {"Object too long", "Can not get memory",
        "Can not save file:", "Can not open file:", "Can not read file:", "Algorithm is modified\r\nSave it?",
        "Text: \" ", " \" not Found", "Bad version of file \"", "Compiled succeful.\r\r\n",
        "Program is runing...", "Value out of range", "\" ) \" - expected", "File:", "not found",
        "Error in file:", "Data expected", "Out of memory", "( \" ) expected", "Compile canceled",
        "Redundant \" ) \" in expression", "Byte number expected", "Byte number can be from 0 to 7",
        "Close project?", "\"Int16\", \"Int24\" or \"Int32\" expected", "Can not define constant",
        "One-byte format expected", "Value expected", "Name expected", "Bad Setter type",
        "This peripherial component does not exist in selected chip", "Do you want to uninstall the Varkoda?",
        "Cancel uninstalling the Varkoda?", "Now the Varkoda will be uninstalled!", "The Varkoda uninstalled!",
        " expexted", "Format declaration expected", "Too many format declarations",
        "Such operation can not be created", "", ""};
    const char* russian[TAlgorithmMessages::Count] = {"Объект слишком велик", "Невозможно выделить память",
        "Невозможно сохранить файл:", "Невозможно открыть файл:", "Невозможно считать фаил:",
        "Алгоритм изменен\r\nСохранить?", "Строка: \" ", " \" не найдена", "Недопустимая версия файла \"",
        "Компиляция прошла успешно.\r\r\n", "Программа исполняется...", "Величина выходит за предел",
        "Должна быть \" ) \"", "Файл:", "не найден", "Ошибка в файле:", "Должны быть данные",
        "Выход за пределы памяти", "Должна быть ( \" )", "Компилирование отменено",
        "В выражении избыточная скобка \")\"", "Должен быть номер байта", "Номер байта может быть от 0 до 7",
        "Закрыть проект?", "Должно быть \"Int16\", \"Int24\" или \"Int32\"", "Невозможно определить константу",
        "Должен быть однобайтный формат", "Должно быть значение", "Должно быть имя",
        "Недопустимый тип настройщика", "Такого периферийного компонента нет в выбранном кристалле",
        "Вы хотите деинсталлировать Varkoda?", "Отменить деинсталляцию Varkoda?",
        "Сейчас Varkoda будет деинсталлирован!", "Varkoda деинсталлирован!", " должно быть",
        "Должно быть объявление формата", "Слишком много объявлений формата",
        "Такой макрооператор создать невозможно", "", ""};
    TAlgorithmMessages m;
    for (int i = 0; i < TAlgorithmMessages::Count; ++i)
        EXPECT_EQ(U(m, i), english[i]) << "English entry " << i;
    m.SetLanguage('R');
    for (int i = 0; i < TAlgorithmMessages::Count; ++i)
        EXPECT_EQ(U(m, i), russian[i]) << "Russian entry " << i;
}

TEST(AlgorithmMessages, CaptionPairs)
{
    TAlgorithmMessages m;
    EXPECT_EQ(Cp1251ToUtf8(m.EnableCaptions()[0]), "Enable");
    EXPECT_EQ(Cp1251ToUtf8(m.EnableCaptions()[1]), "Disable");
    EXPECT_EQ(Cp1251ToUtf8(m.MacroCaptions()[0]), "As operation");
    EXPECT_EQ(Cp1251ToUtf8(m.MacroCaptions()[1]), "As macrooperator");
    m.SetLanguage('R');
    EXPECT_EQ(Cp1251ToUtf8(m.EnableCaptions()[0]), "Активизировать");
    EXPECT_EQ(Cp1251ToUtf8(m.EnableCaptions()[1]), "Заблокировать");
    EXPECT_EQ(Cp1251ToUtf8(m.MacroCaptions()[0]), "Как оператор");
    EXPECT_EQ(Cp1251ToUtf8(m.MacroCaptions()[1]), "Как макрооператор");
}

TEST(AlgorithmMessages, LanguageLetters)
{
    TAlgorithmMessages m;
    m.SetLanguage('R');
    EXPECT_EQ(U(m, 0), "Объект слишком велик");
    m.SetLanguage('X');
    EXPECT_EQ(U(m, 0), "Объект слишком велик");
    m.SetLanguage('E');
    EXPECT_EQ(U(m, 0), "Object too long");
    // The compiler's report is appended after CR CR LF.
    EXPECT_EQ(m[alCompiled].substr(m[alCompiled].size() - 3), "\r\r\n");
    EXPECT_EQ(m[alBadFileVersion], "Bad version of file " + Q);
}

// The names callers quote point at the entries that say what the names say.
TEST(AlgorithmMessages, NamedEntries)
{
    struct TCase {
        TAlgorithmMessage Name;
        const char* Text;
    };
    const TCase cases[] = {
        {alObjectTooLong, "Object too long"},
        {alCanNotSaveFile, "Can not save file:"},
        {alAlgorithmModified, "Algorithm is modified\r\nSave it?"},
        {alSearchText, "Text: \" "},
        {alSearchNotFound, " \" not Found"},
        {alValueOutOfRange, "Value out of range"},
        {alNotFound, "not found"},
        {alCompileCanceled, "Compile canceled"},
        {alCloseProject, "Close project?"},
        {alNameExpected, "Name expected"},
        {alNoComponent, "This peripherial component does not exist in selected chip"},
        {alUninstalled, "The Varkoda uninstalled!"},
        {alExpected, " expexted"},
        {alOperationNotCreated, "Such operation can not be created"},
    };
    TAlgorithmMessages m;
    for (const TCase& c : cases)
        EXPECT_EQ(m[c.Name], c.Text) << "entry " << int(c.Name);
}
