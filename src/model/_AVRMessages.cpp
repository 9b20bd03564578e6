#include "model/_AVRMessages.h"

#include "model/_MessageTable.h"

#include "platform/CodePage.h"

namespace {

// Written in UTF-8 here, converted once to the code page of the core.
const char* const EnglishUtf8[TAVRMessages::Count] = {
    "", // 0
    "Object \"TEXT\" expected.", // 1
    "", // 2
    "Name or array expected", // 3
    "Redundant parametr", // 4
    "It is incumbent to fill", // 5
    "Undeclared section", // 6
    "Name expected", // 7
    "Negative result of expression ", // 8
    "Error in expression", // 9
    "", // 10
    "Index is ", // 11
    " ( Can be from 0 to ", // 12
    "\")\" expected", // 13
    "Reserves word", // 14
    "Name is already declared as", // 15
    "SRAM address: ", // 16
    "It is standard notification of the register", // 17
    "It is standard notification of the port", // 18
    "Length expected", // 19
    "EEPROM address: ", // 20
    ", out of limit: ", // 21
    "Can not load file in this section", // 22
    "File name expected", // 23
    "File size out of limit", // 24
    "File not found", // 25
    "Data expected", // 26
    "Expression or value expected", // 27
    "Program address: ", // 28
    "Value:", // 29
    "Address:", // 30
    " of program is already occupited", // 31
    "Previous macros not closed", // 32
    "It impossible to set address of label into macros", // 33
    "Macros is already declared here", // 34
    "register name", // 35
    "port name", // 36
    "SRAM addresses name", // 37
    "EEPROM addresses name", // 38
    "constant name", // 39
    "label name", // 40
    "Label belong to macros: ", // 41
    "Label not belong to current macros", // 42
    "\"EndMacro\" expected", // 43
    "Macros was not declared", // 44
    "Byte number expected", // 45
    "Byte number can be from 0 to 7", // 46
    "Too many immediate values", // 47
    "Too many registers", // 48
    "Too many ports", // 49
    "Bit index expected", // 50
    "Bit index can be from 0 to 7", // 51
    "Too many bits indexes", // 52
    "Template not found", // 53
    "Registers index is ", // 54
    "Constant is: ", // 55
    ", can be less or equal then 255", // 56
    ", can be less or equal then 63", // 57
    "Port index is: ", // 58
    ", here can be less or equal then 31", // 59
    ", can be 0 or 1", // 60
    "Program address: ", // 61
    "Can not to save file \"", // 62
    ", can be from 16 to 31 here", // 63
    "Vector too long", // 64
    "\"SKIP\" - condition expected", // 65
    "Unknown condition", // 66
    "Vector without address", // 67
    "Vector and Label are in different macroses", // 68
    "Can not call macro here", // 69
    "Too many parametrs", // 70
    "Number of parameter expected", // 71
    "Parameter can be in macro only", // 72
    "Too great number of parameter ", // 73
    "Can not load file ", // 74
    "File \" ", // 75
    " \" not found", // 76
    "Chip type undefined", // 77
    "Can not enable programming\r\nEcho = ", // 78
    "Can not write byte", // 79
    " to program memory\r\nat address: ", // 80
    "\r\nReaded value: ", // 81
    " to EEPROM \r\nat address: ", // 82
    "This chip is not manufactured by ATMEL", // 83
    "Unknown chip type connected", // 84
    "Connected Chip ( ", // 85
    " )is equalate to selected type", // 86
    "Can not write to program memory at address: ", // 87
    "\r\nWord to wtite: ", // 88
    ". Readed Word: ", // 89
    "Program size: ", // 90
    " words.\r\nFree: ", // 91
    " words ", // 92
    "Cancel process?", // 93
    "Writing to EEPROM", // 94
    "Writing to program memory", // 95
    "Can not write lock bits", // 96
    "I/O register bit name", // 97
    "I/O register name expected", // 98
    "\" . \" expected", // 99
    "Bit index expected", // 100
    "Program Counter: ", // 101
    "Stack pointer: ", // 102
    ", less then Stack limit: ", // 103
    ", out of SRAM space: ", // 104
    ", out of end of program: ", // 105
    "Hardware stack is full", // 106
    "Hardware stack is empty", // 107
    "Conflict at pin ", // 108
    "Too many breakpoints for monitor", // 109
    "It is standard interrupts name", // 110
    "It impossible to define interrupts label into macros", // 111
    "Interrupts name expected", // 112
    "Unknown interrupts name", // 113
    "Bad file name", // 114
    "Undeclared name", // 115
    "Unknown macro condition", // 116
    "Declared as \"Int16\" working register expected", // 117
    "Working registers type are differs", // 118
    "Macro condition is for one byte register only", // 119
    "Too many SRAM variables", // 120
    "Too many EEPROM variables", // 121
    "One-byte working register expected", // 122
    "The double I\\O register can not be recipient of result in such macrooperation", // 123
    "Unknown macrooperation", // 124
    "The format of operands must be equal", // 125
    "The constant can not be the receiver of result", // 126
    "Can not write fuse bit", // 127
    "I/O Register name expected", // 128
    "String expected", // 129
    "(\") expected", // 130
    "EEPROM Data Size: ", // 131
    " bytes.\n\rFree: ", // 132: line feed before carriage return, kept as it has always been
    " bytes ", // 133
    "SRAM Data Size: ", // 134
    "Register index can be from 16 to 31 only", // 135
    "Register index can be from 16 to 23 only", // 136
    "Register index can be 0,2,4...30", // 137
    "", // 138
    "", // 139
    "", // 140
    "", // 141
};

// Entries 12, 35 to 40, 62, 81, 101, 103 and 132 are joined differently from
// their English ones; their callers rely on exactly these blanks and breaks.
const char* const RussianUtf8[TAVRMessages::Count] = {
    "", // 0
    "Должен быть объект \"TEXT\".", // 1
    "", // 2
    "Должно быть имя или массив", // 3
    "Лишний параметр", // 4
    "Обязательно для заполнения", // 5
    "Необъявленный раздел", // 6
    "Должно быть имя", // 7
    "Отрицательный результат выражения ", // 8
    "Ошибка в выражении", // 9
    "", // 10
    "Индекс равен ", // 11
    "( может быть от 0 до ", // 12
    "Должна быть \")\"", // 13
    "Зарезервированное слово", // 14
    "Имя уже объявлено как", // 15
    "Адрес SRAM: ", // 16
    "Это стандартное обозначение регистра", // 17
    "Это стандартное обозначение порта", // 18
    "Должна быть длина", // 19
    "Адрес EEPROM: ", // 20
    ", выходит за предел: ", // 21
    "Невозможно загрузить файл в этом разделе", // 22
    "Должно быть имя файла", // 23
    "Размер файла выходит за предел", // 24
    "Файл не найден", // 25
    "Должны быть данные", // 26
    "Должно быть выражение или значение", // 27
    "Адрес программы: ", // 28
    "Значение:", // 29
    "Адрес:", // 30
    " в программе уже занят", // 31
    "Предыдущий макрос не закрыт", // 32
    "Внутри макроса невозможно задать адрес метки", // 33
    "Макрос уже объявлен здесь", // 34
    " имя регистра", // 35
    " имя порта", // 36
    " имя адреса SRAM", // 37
    " имя адреса EEPROM", // 38
    " имя константы", // 39
    " имя метки", // 40
    "Метка принадлежит макросу: ", // 41
    "Метка не принадлежит текущему макросу", // 42
    "Должно быть \"EndMacro\"", // 43
    "Макрос не был объявлен", // 44
    "Должен быть номер байта", // 45
    "Номер байта может быть от 0 до 7", // 46
    "Слишком много непосредственных значений", // 47
    "Слишком много регистров", // 48
    "Слишком много портов", // 49
    "Должен быть номер бита", // 50
    "Номер бита может быть от 0 до 7", // 51
    "Слишком много номеров битов", // 52
    "Шаблон не найден", // 53
    "Номер регистра равен ", // 54
    "Константа равна: ", // 55
    ", может быть не больше 255", // 56
    ", может быть не больше 63", // 57
    "Номер порта равен: ", // 58
    ", здесь может быть не больше 31", // 59
    ", может быть 0 или 1", // 60
    "Адрес программы: ", // 61
    "Невозможно сохранить файл \" ", // 62
    ", здесь может быть от 16 до 31", // 63
    "Слишком большое смещение вектора", // 64
    "Должно быть условие \"SKIP\"", // 65
    "Неизвестное условие", // 66
    "Вектор без адреса", // 67
    "Вектор и метка находятся в разных макросах", // 68
    "Здесь невозможно вызвать макрос", // 69
    "Слишком много параметров", // 70
    "Должен быть номер параметра", // 71
    "Параметр может быть только в макросе", // 72
    "Слишком большой номер параметра ", // 73
    "Невозможно загрузить файл ", // 74
    "Файл \" ", // 75
    " \" не найден", // 76
    "Тип кристалла не определен", // 77
    "Невозможно включить режим программирования\r\nЭхо = ", // 78
    "Невозможно записать байт", // 79
    " в память программ\r\nпо адресу: ", // 80
    "Прочитанное значение: ", // 81
    " в EEPROM \r\nпо адресу: ", // 82
    "Этот кристалл произведен не фирмой ATMEL", // 83
    "Подключен кристалл неизвестного типа", // 84
    "Подключенный кристалл ( ", // 85
    " )не соответствует выбранному типу", // 86
    "Невозможно записать в память программ по адресу: ", // 87
    "\r\nЗаписываемое слово: ", // 88
    ". Прочитанное слово: ", // 89
    "Размер программы: ", // 90
    " слов.\r\nСвободно: ", // 91
    " слов ", // 92
    "Прервать процесс?", // 93
    "Запись в EEPROM", // 94
    "Запись в память программ", // 95
    "Невозможно записать блокирующие биты", // 96
    "имя бита регистра ввода-вывода", // 97
    "Должно быть имя регистра ввода-вывода", // 98
    "Должна быть \" . \"", // 99
    "Должен быть номер бита", // 100
    "Програмный счётчик вышел за предел программы", // 101
    "Указатель стека: ", // 102
    ", меньше границы контроля ", // 103
    ", вышел за границы SRAM: ", // 104
    ", вышел за границу программы: ", // 105
    "Аппаратный стек переполнен", // 106
    "Аппаратный стек пуст", // 107
    "Конфликт на выводе ", // 108
    "Слишком много точек останова для монитора", // 109
    "Это стандартное имя прерывания", // 110
    "Внутри макроса невозможно определить метку прерывания", // 111
    "Должно быть имя прерывания", // 112
    "Неизвестное имя прерывания", // 113
    "Недопустимое имя файла", // 114
    "Необъявленное имя", // 115
    "Неизвестное макроусловие", // 116
    "Должен быть рабочий регистр, объявленный как \"Int16\"", // 117
    "Типы рабочих регистров различаются", // 118
    "Макроусловие допустимо только для однобайтного регистра", // 119
    "Слишком много переменных в SRAM", // 120
    "Слишком много переменных в EEPROM", // 121
    "Должен быть однобайтный рабочий регистр", // 122
    "Двойной регистр ввода-вывода не может быть приемником результата в такой макрооперации", // 123
    "Неизвестная макрооперация", // 124
    "Форматы операндов должны совпадать", // 125
    "Константа не может быть приемником результата", // 126
    "Невозможно записать fuse бит", // 127
    "Должно быть имя регистра ввода-вывода", // 128
    "Должна быть строка", // 129
    "Должна быть (\")", // 130
    "Размер данных EEPROM: ", // 131
    " байт.\r\nСвободно ", // 132
    " байт ", // 133
    "Размер данных SRAM: ", // 134
    "Номер регистра может быть только от 16 до 31", // 135
    "Номер регистра может быть только от 16 до 23", // 136
    "Номер регистра может быть 0,2,4...30", // 137
    "", // 138
    "", // 139
    "", // 140
    "", // 141
};

const TBilingualTable<TAVRMessages::Count>& Tables()
{
    static const TBilingualTable<TAVRMessages::Count> tables(EnglishUtf8, RussianUtf8);
    return tables;
}

const char* const ExtraEnglishUtf8[axCount] = {
    "The macro statement needs r16 and r17 as go-between registers: an operand in them would be overwritten",
    "Unknown instruction: ",
    ", at address: ",
    "The code before this label compiles to another size in the second pass, so its address changed: ",
    "The monitor program needs a chip with SRAM",
    "The monitor program needs a chip with a stack pointer in SPL",
    ", no room for the monitor's frame in SRAM space: ",
    "The monitor program needs a chip with the pins PB4, PB5, PB6 and PB7 for its link to the PC",
    "The clock frequency must be above 0 Hz",
    "Not a hexadecimal byte: ",
    "The monitor link can not use the parallel port: ",
    "The condition before this object has no arrow and no target, so it skips only the next instruction, "
    "and this object is more than one: let an arrow of the condition lead past it",
    ", can be from -255 to 128 here",
    "The chip has not reported at a stop point in the ",
    " seconds since its reset.\r\nLikely causes:\r\n"
    "- the program does not set the stack pointer before its first stop point (the monitor's call needs a stack);\r\n"
    "- the cable: not connected, on other pins, or the chip without power;\r\n"
    "- the chip's clock does not run.\r\n"
    "The debugger goes on waiting: Reset starts the chip again, Close ends the debugging.",
    "The chip has not answered in the ",
    " seconds since the debugger sent it a command at a stop point.\r\nLikely causes:\r\n"
    "- the cable came loose, or the chip lost its power or its clock;\r\n"
    "- the chip was reset from outside the debugger.\r\n"
    "The debugger goes on waiting: Reset starts the chip again, Close ends the debugging.",
    "The chip runs: waiting for it to reach a stop point",
    "The chip reported stop point ",
    ", which the program does not have: noise on the cable?",
    "The state read back from the chip differs from the one written (noise on the cable?) at address: ",
};
const char* const ExtraRussianUtf8[axCount] = {
    "Макрооператору нужны r16 и r17 как промежуточные регистры: операнд в них был бы затёрт",
    "Неизвестная команда: ",
    ", по адресу: ",
    "Код перед этой меткой во втором проходе имеет другой размер, и её адрес изменился: ",
    "Программе монитора нужен кристалл с SRAM",
    "Программе монитора нужен кристалл с указателем стека в SPL",
    ", нет места для кадра стека монитора в пространстве SRAM: ",
    "Программе монитора нужен кристалл с выводами PB4, PB5, PB6 и PB7 для связи с компьютером",
    "Тактовая частота должна быть больше 0 Гц",
    "Не шестнадцатеричный байт: ",
    "Связь с монитором невозможна: ",
    "У условия перед этим объектом нет ни стрелки, ни цели, поэтому оно пропускает только следующую команду, "
    "а этот объект состоит из нескольких команд: проведите стрелку условия мимо него",
    ", здесь может быть от -255 до 128",
    "Кристалл не сообщил об остановке в точке останова за ",
    " секунд после сброса.\r\nВероятные причины:\r\n"
    "- программа не устанавливает указатель стека до первой точки останова (вызову монитора нужен стек);\r\n"
    "- кабель: не подключен, подключен к другим выводам или у кристалла нет питания;\r\n"
    "- не работает тактовый генератор кристалла.\r\n"
    "Отладчик продолжает ждать: Сброс запускает кристалл заново, Закрыть завершает отладку.",
    "Кристалл не ответил за ",
    " секунд после команды отладчика в точке останова.\r\nВероятные причины:\r\n"
    "- отсоединился кабель, у кристалла пропало питание или остановился тактовый генератор;\r\n"
    "- кристалл сброшен не из отладчика.\r\n"
    "Отладчик продолжает ждать: Сброс запускает кристалл заново, Закрыть завершает отладку.",
    "Кристалл работает: ожидание точки останова",
    "Кристалл сообщил о точке останова ",
    ", которой нет в программе: помехи в кабеле?",
    "Состояние, прочитанное из кристалла, отличается от записанного (помехи в кабеле?) по адресу: ",
};

const TBilingualTable<axCount>& ExtraTables()
{
    static const TBilingualTable<axCount> tables(ExtraEnglishUtf8, ExtraRussianUtf8);
    return tables;
}

} // namespace

TAVRMessages::TAVRMessages() : Messages(&Tables().English), Extras(&ExtraTables().English) {}

void TAVRMessages::SetLanguage(char letter)
{
    if (letter == 'E') {
        Messages = &Tables().English;
        Extras = &ExtraTables().English;
        Letter = letter;
    } else if (letter == 'R') {
        Messages = &Tables().Russian;
        Extras = &ExtraTables().Russian;
        Letter = letter;
    }
}
