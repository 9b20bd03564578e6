#include "programmer/ProgrammerTexts.h"

#include "platform/CodePage.h"

#include <array>
#include <cstddef>

namespace {
// UTF-8 here; converted once to the code page.
constexpr std::array<const char*, ptCount> EnglishSource = {
    "Parallel port error",
    "The parallel port is not available: ",
    "Chip programmed and verified: ",
    " program words, ",
    " EEPROM bytes",
    "Programming cancelled",
    "Programming failed: ",
    "The fuse bits could not be read from the chip",
    "Changing ",
    " ends serial programming: the chip can then not be programmed through this cable again.\r\nChange it?",
    "Operations",
    "Lock bits",
    "Options",
    "Connect",
    "Fuse Bits",
    "Start",
    "Skip",
    "Cancel",
    "Check device",
    "Chip erase",
    "Write to program memory",
    "Write to EEPROM",
    "Write lock bits",
    "Write fuse bits",
    "Lock bits",
    "Inverted signals",
    "Lower speed",
    "Parallel port (LPT)",
    "Progress",
    "Programming chip",
    "Programming with monitor chip",
    "No Memory Lock",
    "Further programming",
    "Further prodramming and verify",
    "Boot Lock Bit 0:",
    "Boot Lock Bits 1:",
    "No restrictions for LPM and SPM",
    "Is not allowed to update by SPM",
    "LPM and SPM prohibited",
    "It is not allowed to read",
};
// UTF-8 here; converted once to the code page.
constexpr std::array<const char*, ptCount> RussianSource = {
    "Ошибка параллельного порта",
    "Параллельный порт недоступен: ",
    "Кристалл запрограммирован и проверен: ",
    " слов программы, ",
    " байт EEPROM",
    "Программирование отменено",
    "Программирование не удалось: ",
    "Не удалось прочитать fuse биты кристалла",
    "Изменение ",
    " выключает последовательное программирование: через этот кабель кристалл больше не запрограммировать.\r\nИзменить?",
    "Операции",
    "Блокирующие биты",
    "Опции",
    "Подключение",
    "Fuse Bits",
    "Старт",
    "Пропустить",
    "Отмена",
    "Проверка типа кристалла",
    "Очистка кристалла",
    "Запись в память программы",
    "Запись в EEPROM",
    "Запись блокирующих битов",
    "Запись fuse битов",
    "Бокировка программы",
    "Инверсные сигналы",
    "Пониженная скорость",
    "Параллельный порт (LPT)",
    "Процесс",
    "Программирование кристалла",
    "Программирование с монитором кристалла",
    "Блокировок нет",
    "Программирование",
    "Программирование и чтение",
    "Boot Lock Bit 0:",
    "Boot Lock Bits 1:",
    "No restrictions for LPM and SPM",
    "Is not allowed to update by SPM",
    "LPM and SPM prohibited",
    "It is not allowed to read",
};

std::array<std::string, ptCount> Convert(const std::array<const char*, ptCount>& source)
{
    std::array<std::string, ptCount> t;
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = Utf8ToCp1251(source[i]);
    return t;
}
} // namespace

const std::string& ProgrammerText(TProgrammerText id, char language)
{
    static const std::array<std::string, ptCount> english = Convert(EnglishSource);
    static const std::array<std::string, ptCount> russian = Convert(RussianSource);
    return (language == 'R' ? russian : english)[static_cast<std::size_t>(id)];
}
