// The Russian texts the environment shows word for word, read where the
// user meets them after the main window has switched to Russian: the AVR
// message table (compiler, simulated core and simulator windows), the
// message boxes' titles and buttons, the file dialogs' texts that Qt's own
// translation gives, the setter pages, the search dialog, the project
// options and the environment options. A text that drifts from its wording
// (or a part the language switch misses) names itself as a failing row.
//
// The menu captions and tool-button hints and the algorithm message table
// are held entry by entry, in both languages, by CommandStatesTest and
// AlgorithmMessagesTest.
#include "support/qt/QtTestApp.h"

#include "compiler/_AVRSetter.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/QtUserServices.h"
#include "shell/ShellCore.h"
#include "shell/qt/_EnviromentOptionsForm.h"
#include "shell/qt/_ProjectOptions.h"
#include "shell/qt/_SearchForm.h"
#include "shell/qt/_TrelmixForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using TShown = std::function<std::string(TTrelmixForm&)>;

struct TRussianText {
    const char* Name;
    const char* Text; // UTF-8
    TShown Shown;
};

std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }
std::string U(const QString& text) { return text.toStdString(); }

TShown Avr(TAVRMessage entry)
{
    return [entry](TTrelmixForm& f) { return U(f.Core().AVRMessages[entry]); };
}

TShown AvrExtra(TAVRExtra entry)
{
    return [entry](TTrelmixForm& f) { return U(f.Core().AVRMessages.Extra(entry)); };
}

// A message box as the main window's services make it: its title, or the
// caption of one of its buttons.
TShown BoxTitle(TMsgDlgType type)
{
    return [type](TTrelmixForm& f) {
        return U(TQtUserServices::MakeMessageBox("", type, mbOK, &f, f.Services().Language())->windowTitle());
    };
}
TShown BoxButton(QMessageBox::StandardButton button)
{
    return [button](TTrelmixForm& f) {
        auto box = TQtUserServices::MakeMessageBox(
            "", TMsgDlgType::mtWarning, mbYes | mbNo | mbOK | mbCancel, &f, f.Services().Language());
        return U(box->button(button)->text());
    };
}

// A text Qt shows itself, through its own translation.
TShown QtOwn(const char* context, const char* text)
{
    return [context, text](TTrelmixForm&) { return U(QCoreApplication::translate(context, text)); };
}

// A text of the core's setter pages.
TShown Setter(std::function<const std::string&(const TAVRSetter&)> text)
{
    return [text](TTrelmixForm& f) { return U(text(f.Core().Setter)); };
}

TShown Search(std::function<QString(const TSearchForm&)> text)
{
    return [text](TTrelmixForm& f) { return U(text(*f.SearchForm)); };
}

TShown ProjectOptions(std::function<QString(const TProjectOptionsForm&)> text)
{
    return [text](TTrelmixForm& f) { return U(text(*f.ProjectOptionsForm)); };
}

TShown EnvironmentOptions(std::function<QString(const TEnviromentOptionsForm&)> text)
{
    return [text](TTrelmixForm& f) { return U(text(*f.EnviromentOptionsForm)); };
}

using S = const TAVRSetter&;

const TRussianText Texts[] = {
    // ---- the AVR message table: entries joined differently from the English ones
    {"Avr12_RangeStart", "( может быть от 0 до ", Avr(avCanBeFromZeroTo)},
    {"Avr35_RegisterName", " имя регистра", Avr(avRegisterName)},
    {"Avr62_CannotSave", "Невозможно сохранить файл \" ", Avr(avCanNotSaveFile)},
    {"Avr81_ReadValue", "Прочитанное значение: ", Avr(avReadValue)},
    {"Avr132_BytesFree", " байт.\r\nСвободно ", Avr(avBytesFree)},
    // ---- the AVR message table: the simulated core's messages
    {"Avr28_ProgramAddress", "Адрес программы: ", Avr(avProgramAddress)},
    {"Avr101_ProgramCounter", "Програмный счётчик вышел за предел программы", Avr(avProgramCounter)},
    {"Avr102_StackPointer", "Указатель стека: ", Avr(avStackPointer)},
    {"Avr103_StackLimit", ", меньше границы контроля ", Avr(avBelowStackLimit)},
    {"Avr104_OutOfSRAM", ", вышел за границы SRAM: ", Avr(avOutOfSRAM)},
    {"Avr105_OutOfProgram", ", вышел за границу программы: ", Avr(avOutOfProgram)},
    {"Avr106_HardwareStackFull", "Аппаратный стек переполнен", Avr(avHardwareStackFull)},
    {"Avr107_HardwareStackEmpty", "Аппаратный стек пуст", Avr(avHardwareStackEmpty)},
    // ---- the simulator windows' messages
    {"Processor_ClockNotAboveZero", "Тактовая частота должна быть больше 0 Гц", AvrExtra(axClockNotAboveZero)},
    {"UART_NotHexByte", "Не шестнадцатеричный байт: ", AvrExtra(axNotHexByte)},
    {"Debug_MonitorPortUnusable", "Связь с монитором невозможна: ",
        AvrExtra(axMonitorPortUnusable)},
    {"Debug_MonitorNoReport", "Кристалл не сообщил об остановке в точке останова за ", AvrExtra(axMonitorNoReport)},
    {"Debug_MonitorNoReportCauses",
        " секунд после сброса.\r\nВероятные причины:\r\n"
        "- программа не устанавливает указатель стека до первой точки останова (вызову монитора нужен стек);\r\n"
        "- кабель: не подключен, подключен к другим выводам или у кристалла нет питания;\r\n"
        "- не работает тактовый генератор кристалла.\r\n"
        "Отладчик продолжает ждать: Сброс запускает кристалл заново, Закрыть завершает отладку.",
        AvrExtra(axMonitorNoReportCauses)},

    // ---- the message boxes: titles and buttons from our table, the file
    // dialogs from Qt's Russian translation
    {"Box_Warning", "Предупреждение", BoxTitle(TMsgDlgType::mtWarning)},
    {"Box_Error", "Ошибка", BoxTitle(TMsgDlgType::mtError)},
    {"Box_Information", "Информация", BoxTitle(TMsgDlgType::mtInformation)},
    {"Box_Confirm", "Подтверждение", BoxTitle(TMsgDlgType::mtConfirmation)},
    {"Box_Yes", "&Да", BoxButton(QMessageBox::Yes)},
    {"Box_No", "&Нет", BoxButton(QMessageBox::No)},
    {"Box_OK", "OK", BoxButton(QMessageBox::Ok)},
    {"Box_Cancel", "Отмена", BoxButton(QMessageBox::Cancel)},
    {"FileDialog_LookIn", "Перейти к:", QtOwn("QFileDialog", "Look in:")},
    {"FileDialog_FileName", "&Имя файла:", QtOwn("QFileDialog", "File &name:")},
    {"FileDialog_FilesOfType", "Типы файлов:", QtOwn("QFileDialog", "Files of type:")},
    {"FileDialog_Open", "Открыть", QtOwn("QFileDialog", "Open")},
    {"FileDialog_SaveAs", "Сохранить как", QtOwn("QFileDialog", "Save As")},

    // ---- the setter: state words and pages
    {"Setter_Enabled", "Включен", Setter([](S s) -> const std::string& { return s.StateWords.Enabled; })},
    {"Setter_Disabled", "Отключен", Setter([](S s) -> const std::string& { return s.StateWords.Disabled; })},
    {"SP_Group", "Указатель стека", Setter([](S s) -> const std::string& { return s.SPSetter.GroupCaption; })},
    {"SP_Check", "Загрузка конечного адреса SRAM",
        Setter([](S s) -> const std::string& { return s.SPSetter.CheckCaption; })},
    {"SP_Value", "Конкретное значение:", Setter([](S s) -> const std::string& { return s.SPSetter.ValueCaption; })},
    {"Timer_Group", "Управляющий регистр таймера-счетчика",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.GroupCaption; })},
    {"Timer_TIMSKGroup", "Таймер-счетчик 1",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.TIMSKGroupCaption; })},
    {"Timer_ClockSelect", "Источник счета:", Setter([](S s) -> const std::string& { return s.Timer1Setter.CSLabel; })},
    {"Timer_CompareOutputA", "Режим выхода компаратора A:",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.COMALabel; })},
    {"Timer_CompareOutputB", "Режим выхода компаратора B:",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.COMBLabel; })},
    {"Timer_PWM", "Режим PWM:", Setter([](S s) -> const std::string& { return s.Timer1Setter.PWMLabel; })},
    {"Timer_ClearOnCompare", "Сброс по совпадению компаратора",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.CTCCaption; })},
    {"Timer_NoiseCanceller", "Подавление шумов входа захвата",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.ICNCCaption; })},
    {"Timer_FallingEdge", "Захват по заднему фронту",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.FallingCaption; })},
    {"Timer_RisingEdge", "Захват по переднему фронту",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.RisingCaption; })},
    {"Timer_ForceA", "Форсирование выхода компаратора A",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.FOCACaption; })},
    {"Timer_ForceB", "Форсирование выхода компаратора B",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.FOCBCaption; })},
    {"Timer_TIMSKOverflow", "Переполнение",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.TIMSKCaptions[0]; })},
    {"Timer_TIMSKCompareA", "Совпадение компаратора A",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.TIMSKCaptions[1]; })},
    {"Timer_TIMSKCompareB", "Совпадение компаратора B",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.TIMSKCaptions[2]; })},
    {"Timer_TIMSKCapture", "Вход захвата",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.TIMSKCaptions[3]; })},
    {"Timer_ClearOnCompareText", "Сброс таймера/счетчика по компаратору",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.CTCText; })},
    {"Timer_NoiseCancellerText", "Подавление шумов входа захвата",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.ICNCText; })},
    {"Timer_FallingEdgeText", "Захват входа по заднему фронту",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.FallingText; })},
    {"Timer_RisingEdgeText", "Захват входа по переднему фронту",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.RisingText; })},
    {"Timer_Period", " Период: ", Setter([](S s) -> const std::string& { return s.Timer1Setter.PeriodPiece; })},
    {"Timer_OverflowPeriod", " Период переполнения: ",
        Setter([](S s) -> const std::string& { return s.Timer1Setter.OverflowPiece; })},
    {"Timer_Ns", " нс ", Setter([](S s) -> const std::string& { return s.Timer1Setter.NsPiece; })},
    {"Timer_Mcs", " мкс ", Setter([](S s) -> const std::string& { return s.Timer1Setter.McsPiece; })},
    {"Timer_Hz", " Гц ", Setter([](S s) -> const std::string& { return s.Timer1Setter.HzPiece; })},
    {"Timer0_TIMSKGroup", "Таймер-счетчик 0",
        Setter([](S s) -> const std::string& { return s.Timer0Setter.TIMSKGroupCaption; })},
    {"TIMSK_Group", "Регистр масок прерываний таймеров-счетчиков",
        Setter([](S s) -> const std::string& { return s.TIMSKSetter.GroupCaption; })},
    {"TIMSK_Overflow", "Переполнение", Setter([](S s) -> const std::string& { return s.TIMSKSetter.OverflowWord; })},
    {"TIMSK_Compare", "Компаратор", Setter([](S s) -> const std::string& { return s.TIMSKSetter.CompareWord; })},
    {"TIMSK_Capture", "Захват", Setter([](S s) -> const std::string& { return s.TIMSKSetter.CaptureWord; })},
    {"Watchdog_Group", "Управляющий регистр сторожевого таймера",
        Setter([](S s) -> const std::string& { return s.WDTCRSetter.GroupCaption; })},
    {"Watchdog_Period", "Период:", Setter([](S s) -> const std::string& { return s.WDTCRSetter.PeriodLabel; })},
    {"Watchdog_Enable", "Включен", Setter([](S s) -> const std::string& { return s.WDTCRSetter.EnableCaption; })},
    {"Watchdog_TurnOff", "Разрешение отключения",
        Setter([](S s) -> const std::string& { return s.WDTCRSetter.TurnOffCaption; })},
    {"ADC_ControlGroup", "Регистр управления и статуса АЦП",
        Setter([](S s) -> const std::string& { return s.ADCSetter.ControlGroupCaption; })},
    {"ADC_Prescaler", "Фактор деления частоты",
        Setter([](S s) -> const std::string& { return s.ADCSetter.PrescalerLabel; })},
    {"ADC_RangeNote", "( Должна быть между 50 и 200 кГц )",
        Setter([](S s) -> const std::string& { return s.ADCSetter.RangeNote; })},
    {"ADC_Start", "Старт преобразования", Setter([](S s) -> const std::string& { return s.ADCSetter.StartCaption; })},
    {"ADC_FreeRunning", "Автономный режим",
        Setter([](S s) -> const std::string& { return s.ADCSetter.FreeRunningCaption; })},
    {"ADC_ClearFlag", "Сброс флага прерывания",
        Setter([](S s) -> const std::string& { return s.ADCSetter.ClearFlagCaption; })},
    {"ADC_Interrupt", "Разрешение прерывания",
        Setter([](S s) -> const std::string& { return s.ADCSetter.InterruptCaption; })},
    {"ADC_Enable", "Включен", Setter([](S s) -> const std::string& { return s.ADCSetter.EnableCaption; })},
    {"ADC_MuxGroup", "Регистр выбора мультипрексора АЦП",
        Setter([](S s) -> const std::string& { return s.ADCSetter.MuxGroupCaption; })},
    {"ADC_Input", "Вход:", Setter([](S s) -> const std::string& { return s.ADCSetter.InputLabel; })},
    {"ADC_LeftAdjust", "Привязка результата влево",
        Setter([](S s) -> const std::string& { return s.ADCSetter.LeftAdjustCaption; })},
    {"ADC_Reference", "Опора:", Setter([](S s) -> const std::string& { return s.ADCSetter.ReferenceLabel; })},
    {"ADC_Clock", " Входная частота: ", Setter([](S s) -> const std::string& { return s.ADCSetter.ClockPiece; })},
    {"ADC_KHz", " кГц", Setter([](S s) -> const std::string& { return s.ADCSetter.KHzPiece; })},
    {"GIMSK_Group", "Регистр маски внешних прерываний",
        Setter([](S s) -> const std::string& { return s.GIMSKSetter.GroupCaption; })},
    {"GIMSK_PinChange", "Изменение на любом из входов",
        Setter([](S s) -> const std::string& { return s.GIMSKSetter.PinChangeCaption; })},
    {"ACSR_Group", "Управляющий и статусный регистр аналогого компаратора",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.GroupCaption; })},
    {"ACSR_Mode", "Режим прерывания:", Setter([](S s) -> const std::string& { return s.ACSRSetter.ModeLabel; })},
    {"ACSR_InputCapture", "Захват включен",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.BoxCaptions[0]; })},
    {"ACSR_Interrupt", "Прерывание включено",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.BoxCaptions[1]; })},
    {"ACSR_ClearFlag", "Сброс флага прерывания",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.BoxCaptions[2]; })},
    {"ACSR_Bandgap", "Внутренняя опора", Setter([](S s) -> const std::string& { return s.ACSRSetter.BoxCaptions[3]; })},
    {"ACSR_Disable", "Отключен", Setter([](S s) -> const std::string& { return s.ACSRSetter.BoxCaptions[4]; })},
    {"ACSR_ModeToggle", "По измнении выхода",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.ModeCaptions.at(0); })},
    {"ACSR_ModeReserved", "Не используется",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.ModeCaptions.at(1); })},
    {"ACSR_ModeFalling", "По заднему фронту выхода",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.ModeCaptions.at(2); })},
    {"ACSR_ModeRising", "По переднему фронту выхода",
        Setter([](S s) -> const std::string& { return s.ACSRSetter.ModeCaptions.at(3); })},
    {"SPI_Group", "Последовательный переферийный интерфейс",
        Setter([](S s) -> const std::string& { return s.SPISetter.GroupCaption; })},
    {"SPI_Rate", "Задающая частота:", Setter([](S s) -> const std::string& { return s.SPISetter.RateLabel; })},
    {"SPI_Phase", "Фаза задающей частоты", Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[0]; })},
    {"SPI_Polarity", "Полярность задающей частоты",
        Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[1]; })},
    {"SPI_Master", "Ведущий/Ведомый", Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[2]; })},
    {"SPI_DataOrder", "Направление передачи",
        Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[3]; })},
    {"SPI_Enable", "Включен", Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[4]; })},
    {"SPI_Interrupt", "Разрешение прерывания",
        Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[5]; })},
    {"SPI_DoubleSpeed", "Двойная скорость", Setter([](S s) -> const std::string& { return s.SPISetter.BoxCaptions[6]; })},
    {"UART_Receiver", "Приемник",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.ReceiverCaption; })},
    {"UART_Transmitter", "Передатчик",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.TransmitterCaption; })},
    {"UART_Enable", "Включен", Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.EnableCaption; })},
    {"UART_Complete", "Прерывание по завершении",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.CompleteCaption; })},
    {"UART_DataBit8", "8-й бит данных",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.DataBit8Caption; })},
    {"UART_Empty", "Прерывание по освобождении регистра данных",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.EmptyCaption; })},
    {"UART_NineBits", "9 символов",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.NineBitCaption; })},
    {"UART_DoubleSpeed", "Двойная скорость",
        Setter([](S s) -> const std::string& { return s.ControlUARTTabSheet.DoubleSpeedCaption; })},

    // ---- the search dialog
    {"Search_Window", "Поиск", Search([](const TSearchForm& d) { return d.windowTitle(); })},
    {"Search_TextToFind", "Текст для поиска", Search([](const TSearchForm& d) { return d.TextToFindLabel->text(); })},
    {"Search_Case", "Учитывать реистр", Search([](const TSearchForm& d) { return d.CaseCheckBox->text(); })},
    {"Search_Search", "Найти", Search([](const TSearchForm& d) { return d.SearchButton->text(); })},
    {"Search_Cancel", "Отмена", Search([](const TSearchForm& d) { return d.CancelButton->text(); })},
    {"Search_In", "В объектах", Search([](const TSearchForm& d) { return d.InGroupBox->title(); })},
    {"Search_Text", "Текст", Search([](const TSearchForm& d) { return d.TextRadioButton->text(); })},
    {"Search_Field", "Поле", Search([](const TSearchForm& d) { return d.FieldRadioButton->text(); })},
    {"Search_Vertex", "Вершина", Search([](const TSearchForm& d) { return d.VertexRadioButton->text(); })},
    {"Search_Label", "Метка", Search([](const TSearchForm& d) { return d.LabelRadioButton->text(); })},
    {"Search_Condition", "Условие", Search([](const TSearchForm& d) { return d.ConditionRadioButton->text(); })},
    {"Search_ConditionVector", "Вектор условия",
        Search([](const TSearchForm& d) { return d.ConditionVectorRadioButton->text(); })},
    {"Search_JMPVector", "Вектор перехода", Search([](const TSearchForm& d) { return d.JMPVectorRadioButton->text(); })},
    {"Search_All", "Во всех", Search([](const TSearchForm& d) { return d.AllRadioButton->text(); })},

    // ---- the project options
    {"Project_Caption", "Опции проекта",
        ProjectOptions([](const TProjectOptionsForm& d) { return d.CaptionLabel->text(); })},
    {"Project_ChipPage", "Кристалл",
        ProjectOptions([](const TProjectOptionsForm& d) { return d.PageControl->tabText(0); })},
    {"Project_ChipGroup", "Выберите тип кристалла",
        ProjectOptions([](const TProjectOptionsForm& d) { return d.ChipGroupBox->title(); })},
    {"Project_ClockPage", "Частота",
        ProjectOptions([](const TProjectOptionsForm& d) { return d.PageControl->tabText(1); })},
    {"Project_ClockGroup", "Тактовая частота",
        ProjectOptions([](const TProjectOptionsForm& d) { return d.ClockGroupBox->title(); })},
    {"Project_Hz", "( Гц )", ProjectOptions([](const TProjectOptionsForm& d) { return d.ClockLabel->text(); })},

    // ---- the environment options
    {"Environment_Window", "Опции среды",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.windowTitle(); })},
    {"Environment_General", "Общие",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.PageControl->tabText(0); })},
    {"Environment_Language", "Выберите язык:",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.LanguageLabel->text(); })},
    {"Environment_English", "Английский",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.LanguageComboBox->itemText(0); })},
    {"Environment_Russian", "Русский",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.LanguageComboBox->itemText(1); })},
    {"Environment_Colors", "Цвета",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.PageControl->tabText(1); })},
    {"Environment_OutputType", "Тип выхдного файла:",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.OutputTypeLabel->text(); })},
    {"Color_Algorithm", "Алгоритм",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(0)->text(); })},
    {"Color_Editing", "Редактируемый объект",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(1)->text(); })},
    {"Color_Disabled", "Отключенный объект",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(2)->text(); })},
    {"Color_Selected", "Выбранный фрагмент",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(3)->text(); })},
    {"Color_Pasting", "Иставляемый фрагмент",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(4)->text(); })},
    {"Color_BreakPoint", "Точка останова",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(5)->text(); })},
    {"Color_ExePoint", "Точка исполнения",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(6)->text(); })},
    {"Color_ErrorExePoint", "Точка ошибки исполнения",
        EnvironmentOptions([](const TEnviromentOptionsForm& d) { return d.ColorsListBox->item(7)->text(); })},
};

} // namespace

// One main window with a chip, switched to Russian as the language
// operation switches it; every row is read from it.
TEST(RussianTexts, AreShownWordForWord)
{
    EnsureApp();
    TMemorySettings settings;
    TTrelmixForm form(settings);
    // A chip whose timer 1 has compare outputs A and B and their force bits.
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    form.Core().Chip.LoadFromFile("ATmega163");
    SetProgramFolderForTests("");
    ASSERT_EQ(form.Core().Chip.GetName(), "ATmega163");
    form.Core().Ops.SetLanguage('R');
    for (const TRussianText& t : Texts)
        EXPECT_EQ(t.Shown(form), t.Text) << t.Name;

    // Back in English, the boxes and Qt's own texts are English again.
    form.Core().Ops.SetLanguage('E');
    EXPECT_EQ(BoxTitle(TMsgDlgType::mtConfirmation)(form), "Confirm");
    EXPECT_EQ(BoxButton(QMessageBox::Cancel)(form), "Cancel");
    EXPECT_EQ(QtOwn("QFileDialog", "Look in:")(form), "Look in:");
}
