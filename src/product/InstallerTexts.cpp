#include "product/InstallerTexts.h"

#include "platform/CodePage.h"
#include "platform/SystemErrorText.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

struct TPair {
    TInstallerText Id;
    const char* English;
    const char* Russian;
};

// Written in UTF-8, shown in Windows-1251.
const TPair Pairs[] = {
    {TInstallerText::CanNotOpenFile, "Can not open file %1", "Невозможно открыть файл %1"},
    {TInstallerText::BadVersion, "Bad version of file: \"%1\"", "Недопустимая версия файла: \"%1\""},
    {TInstallerText::Damaged, "Damaged file: \"%1\" (%2)", "Поврежденный файл: \"%1\" (%2)"},
    {TInstallerText::TitleHasNoEnd, "the title has no end", "заголовок не завершён"},
    {TInstallerText::FolderNameHasNoEnd, "the folder name has no end", "имя папки не завершено"},
    {TInstallerText::RequiredSizeMissing, "the required size is missing", "не указан необходимый размер"},
    {TInstallerText::NegativeRequiredSize, "a negative required size: %1", "необходимый размер отрицателен: %1"},
    {TInstallerText::BadProductFolder, "the product folder: %1", "папка продукта: %1"},
    {TInstallerText::FolderNameNoEnd, "a folder name without its end", "имя папки не завершено"},
    {TInstallerText::FileNameNoEnd, "a file name without its end", "имя файла не завершено"},
    {TInstallerText::LengthPastTheEnd, "a length past the end", "длина выходит за конец файла"},
    {TInstallerText::NegativeLength, "a negative length", "отрицательная длина"},
    {TInstallerText::UpAboveTheDestination, "going up above the destination", "выход за пределы папки установки"},
    {TInstallerText::EndsInsideAFolder, "the commands end inside a folder", "команды кончаются внутри папки"},
    {TInstallerText::NoFolder, "no folder", "нет ни одной папки"},
    {TInstallerText::ReservedFileName, "a file named as the installation's list: %1",
        "файл с именем списка установки: %1"},
    {TInstallerText::BadCommand, "Bad Command: %1", "Неверная команда: %1"},
    {TInstallerText::EmptyName, "an empty name", "пустое имя"},
    {TInstallerText::DotName, "the name \"%1\"", "имя \"%1\""},
    {TInstallerText::NameWithASeparator, "a name with a separator", "имя с разделителем"},
    {TInstallerText::NameWithADrive, "a name with a drive", "имя с буквой диска"},
    {TInstallerText::NameWithAControlCharacter, "a name with a control character", "имя с управляющим символом"},
    {TInstallerText::CanNotEnterFolder, "Can not enter folder %1: %2", "Невозможно войти в папку %1: %2"},
    {TInstallerText::CanNotCreateFolder, "Can not create folder %1: %2", "Невозможно создать папку %1: %2"},
    {TInstallerText::CanNotWriteFile, "Can not write file %1: %2", "Невозможно записать файл %1: %2"},
    {TInstallerText::CanNotReadFile, "Can not read file %1: %2", "Невозможно прочитать файл %1: %2"},
    {TInstallerText::CanNotRemoveFile, "Can not remove file %1: %2", "Невозможно удалить файл %1: %2"},
    {TInstallerText::CanNotRemoveFolder, "Can not remove folder %1: %2", "Невозможно удалить папку %1: %2"},
    {TInstallerText::LinkNotFollowed, "a link is not followed", "символическая ссылка не допускается"},
    {TInstallerText::ControlCharacterInFolder, "A folder name with a control character can not be used: %1",
        "Нельзя использовать имя папки с управляющим символом: %1"},
    {TInstallerText::CanNotWriteSettings, "Can not write the settings: %1", "Невозможно записать настройки: %1"},
    {TInstallerText::NoUninstallMark, "Start the uninstallation from Varkoda: Options / UnInstall...",
        "Запустите деинсталляцию из Varkoda: Опции / Деинсталляция..."},
    {TInstallerText::StillRunning,
        "Varkoda is still running, so nothing was removed. Close Varkoda, then start %1 again.",
        "Varkoda еще работает, поэтому ничего не удалено. Закройте Varkoda и снова запустите %1."},
    {TInstallerText::NotInstalled, "Varkoda is not installed: its folder is not in the settings",
        "Varkoda не установлен: его папки нет в настройках"},
    {TInstallerText::DamagedList, "Damaged file %1", "Поврежденный файл %1"},
    {TInstallerText::OutsideTheInstallation, "The file %1 names %2, which is outside the installation: nothing was removed",
        "В файле %1 указан %2 вне папки установки: ничего не удалено"},
    {TInstallerText::UninstallCaption, "Uninstall", "Деинсталляция"},
    {TInstallerText::UninstallQuestion, "Do you want to uninstall Varkoda?", "Вы хотите деинсталлировать Varkoda?"},
    {TInstallerText::UninstallDone, "The uninstallation of Varkoda is done.", "Деинсталляция Varkoda завершена."},
    {TInstallerText::ChangedFilesKept, "These files were changed after the installation and were kept:",
        "Эти файлы изменены после установки и оставлены:"},
};

struct TTable {
    TTable()
    {
        for (const TPair& p : Pairs) {
            const auto i = static_cast<std::size_t>(p.Id);
            if (i >= Texts.size())
                Texts.resize(i + 1);
            Texts[i] = {Utf8ToCp1251(p.English), Utf8ToCp1251(p.Russian)};
        }
    }
    std::vector<std::array<std::string, 2>> Texts;
};

const TTable& Table()
{
    static const TTable table;
    return table;
}

} // namespace

std::string InstallerText(int language, TInstallerText text, std::initializer_list<std::string_view> arguments)
{
    const auto i = static_cast<std::size_t>(text);
    const auto& texts = Table().Texts;
    const std::string& pattern = i < texts.size() ? texts[i][language == 1 ? 1 : 0] : std::string();
    std::string out;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char c = pattern[k];
        if (c == '%' && k + 1 < pattern.size() && pattern[k + 1] >= '1' && pattern[k + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[++k] - '1');
            if (n < arguments.size())
                out += arguments.begin()[n];
            continue;
        }
        out += c;
    }
    return out;
}

std::string InstallerReason(int language, int error)
{
    return SystemErrorText(error, language == 1 ? 'R' : 'E');
}

std::string InstallerReason(int language, const EInOutError& error)
{
    if (error.Errno != 0)
        return InstallerReason(language, error.Errno);
    const std::size_t colon = error.Message.rfind(": ");
    return colon == std::string::npos ? error.Message : error.Message.substr(colon + 2);
}

std::string PrintableName(std::string_view name)
{
    std::string out;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}
