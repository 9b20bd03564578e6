#include "platform/ParallelPort.h"

#include "platform/CodePage.h"
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace {
constexpr std::uint8_t CableOutputs = 0x07; // data bits 0 to 2
constexpr std::uint8_t CableInput = 0x40;   // status bit 6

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
        std::string s = t("Can not open the parallel port ", "Невозможно открыть параллельный порт ") + error.Device + ": " +
                        SystemErrorText(error.Errno, language);
        if (error.Errno == EACCES)
            s += t(" (the user must be in the device's group, usually \"lp\")",
                   " (пользователь должен входить в группу устройства, обычно «lp»)");
        return s;
    }
    case TPortError::NotAPort:
        return t("Can not use the parallel port ", "Невозможно использовать параллельный порт ") + error.Device + ": " +
               SystemErrorText(error.Errno, language);
    case TPortError::InUse:
        return t("The parallel port is in use by another program", "Параллельный порт занят другой программой");
    case TPortError::Failed:
        return t("Parallel port ", "Параллельный порт ") + error.Device + ": " + OperationText(error.Operation, ru) + ": " +
               SystemErrorText(error.Errno, language);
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
