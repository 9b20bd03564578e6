#include "platform/ParallelPort.h"

#include "platform/CodePage.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr std::uint8_t CableOutputs = 0x07; // data bits 0 to 2
constexpr std::uint8_t CableInput = 0x40;   // status bit 6

// The system's reason in Russian for the errors opening and using a port
// meets; others keep the system's own (English) text.
std::string SystemText(int e, bool russian)
{
    if (russian) {
        const char* text = nullptr;
        switch (e) {
        case ENOENT: text = "нет такого файла или устройства"; break;
        case EACCES: text = "доступ запрещён"; break;
        case EPERM: text = "операция не позволена"; break;
        case ENODEV: text = "нет такого устройства"; break;
        case ENXIO: text = "нет такого устройства или адреса"; break;
        case ENOTTY: text = "устройство не понимает запросов параллельного порта"; break;
        case EINVAL: text = "недопустимый аргумент"; break;
        case EBUSY: text = "устройство занято"; break;
        case EIO: text = "ошибка ввода-вывода"; break;
        case ENOTDIR: text = "часть пути не является папкой"; break;
        case EISDIR: text = "это папка"; break;
        case ELOOP: text = "слишком много символических ссылок"; break;
        case ENAMETOOLONG: text = "слишком длинное имя файла"; break;
        case EROFS: text = "файловая система только для чтения"; break;
        case EMFILE: text = "слишком много открытых файлов"; break;
        case ENFILE: text = "слишком много открытых файлов в системе"; break;
        case ENOMEM: text = "недостаточно памяти"; break;
        case EAGAIN: text = "ресурс временно недоступен"; break;
        case EINTR: text = "вызов прерван"; break;
        case ETIMEDOUT: text = "время ожидания истекло"; break;
        default: break;
        }
        if (text)
            return Utf8ToCp1251(text);
    }
    return std::strerror(e);
}

std::string OperationText(const std::string& operation, bool russian)
{
    if (!russian)
        return operation;
    const char* text = operation == "claim"            ? "захват"
                       : operation == "data direction" ? "направление данных"
                       : operation == "write"          ? "запись"
                       : operation == "read"           ? "чтение"
                       : operation == "read status"    ? "чтение состояния"
                       : operation == "release"        ? "освобождение"
                                                       : nullptr;
    return text ? Utf8ToCp1251(text) : operation;
}
} // namespace

std::string PortErrorText(const TPortError& error, char language)
{
    const bool ru = language == 'R';
    auto t = [ru](const char* english, const char* russian) { return ru ? Utf8ToCp1251(russian) : std::string(english); };
    switch (error.Kind) {
    case TPortError::None:
        return {};
    case TPortError::NoPort:
        return t("No parallel port", "Нет параллельного порта");
    case TPortError::Reason:
        return error.Text;
    case TPortError::CanNotOpen: {
        std::string s = t("Can not open the parallel port ", "Не удалось открыть параллельный порт ") + error.Device + ": " +
                        SystemText(error.Errno, ru);
        if (error.Errno == EACCES)
            s += t(" (the user must be in the device's group, usually \"lp\")",
                   " (пользователь должен входить в группу устройства, обычно \"lp\")");
        return s;
    }
    case TPortError::NotAPort:
        return t("Can not use the parallel port ", "Не удалось использовать параллельный порт ") + error.Device + ": " +
               SystemText(error.Errno, ru);
    case TPortError::InUse:
        return t("The parallel port is in use by another program", "Параллельный порт занят другой программой");
    case TPortError::Failed:
        return t("Parallel port ", "Параллельный порт ") + error.Device + ": " + OperationText(error.Operation, ru) + ": " +
               SystemText(error.Errno, ru);
    }
    return {};
}

void TSimulatedPort::writeData(std::uint8_t value)
{
    ++Writes;
    Data = value;
    Device->SetLines(InvertingCable ? static_cast<std::uint8_t>(value ^ CableOutputs) : value, Clock.Now());
}

std::uint8_t TSimulatedPort::readData()
{
    ++DataReads;
    return Data;
}

std::uint8_t TSimulatedPort::readStatus()
{
    ++StatusReads;
    std::uint8_t s = Device->Status(Clock.Now());
    return InvertingCable ? static_cast<std::uint8_t>(s ^ CableInput) : s;
}
