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
    " program word",
    " program words",
    " program words",
    " EEPROM byte",
    " EEPROM bytes",
    " EEPROM bytes",
    "; not verified (the chip can not read them back)",
    "; power the chip off and on before verifying them",
    "Programming cancelled",
    "Programming failed: ",
    "The fuse bits could not be read from the chip",
    "Changing ",
    " ends serial programming: the chip can then no longer be programmed through this cable.\r\nChange it?",
    "The fuse bits have not been read from the chip: show the Fuse Bits tab to read them before writing them",
    "No chip answered, or its answers are out of step: check the cable, the chip's supply and its clock, or try Lower speed",
    "\r\nSignature = ",
    ". The chip commands need the parallel port: choose one with the setting \"Port Device\" or TRELMIX_PARPORT=simulated",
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
    "Fuse bits: not written",
    "Fuse bits written and verified, programmed: ",
    "Fuse bits written, programmed: ",
    "Lock bits: not written",
    "Lock bits written and verified, programmed: ",
    "Lock bits written, programmed: ",
    "none",
    "Can not Open Port Driver",
    "Verification failed: program memory word ",
    "Verification failed: EEPROM byte ",
    " reads ",
    ", the image has ",
    "The chip gives 00 01 02 for its signature, as a chip in lock mode 3 (further programming and verify disabled) does: "
    "to erase it, uncheck Check device and check Chip erase",
};
// UTF-8 here; converted once to the code page.
constexpr std::array<const char*, ptCount> RussianSource = {
    "Ошибка параллельного порта",
    "Параллельный порт недоступен: ",
    "Кристалл запрограммирован и проверен: ",
    " слово программы",
    " слова программы",
    " слов программы",
    " байт EEPROM",
    " байта EEPROM",
    " байт EEPROM",
    "; не проверены (кристалл не даёт их прочитать)",
    "; выключите и снова включите питание кристалла, прежде чем их проверять",
    "Программирование отменено",
    "Программирование не удалось: ",
    "Не удалось прочитать fuse биты кристалла",
    "Изменение ",
    " выключает последовательное программирование: через этот кабель кристалл больше нельзя будет запрограммировать.\r\nИзменить?",
    "Fuse биты не прочитаны из кристалла: откройте вкладку Fuse Bits, чтобы прочитать их перед записью",
    "Кристалл не отвечает или отвечает со сбоями: проверьте кабель, питание и тактирование кристалла или отметьте «Пониженная скорость»",
    "\r\nСигнатура = ",
    ". Для команд работы с кристаллом нужен параллельный порт: укажите его в параметре «Port Device» или TRELMIX_PARPORT=simulated",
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
    "Fuse биты: не записывались",
    "Fuse биты записаны и проверены, запрограммированы: ",
    "Fuse биты записаны, запрограммированы: ",
    "Блокирующие биты: не записывались",
    "Блокирующие биты записаны и проверены, запрограммированы: ",
    "Блокирующие биты записаны, запрограммированы: ",
    "нет",
    "Невозможно открыть драйвер порта",
    "Проверка не прошла: слово памяти программы ",
    "Проверка не прошла: байт EEPROM ",
    " читается как ",
    ", а в образе ",
    "Кристалл даёт сигнатуру 00 01 02, как кристалл в режиме блокировки 3 (запрещены программирование и чтение): "
    "чтобы его очистить, снимите \"Проверка типа кристалла\" и отметьте \"Очистка кристалла\"",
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

std::string CountText(std::int64_t n, TProgrammerText one, char language)
{
    const std::int64_t units = n % 10, tens = n % 100;
    int form = 2;
    if (language == 'R') {
        if (units == 1 && tens != 11)
            form = 0;
        else if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
            form = 1;
    } else if (n == 1) {
        form = 0;
    }
    return std::to_string(n) + ProgrammerText(static_cast<TProgrammerText>(one + form), language);
}
