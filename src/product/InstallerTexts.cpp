#include "product/InstallerTexts.h"

#include "platform/CodePage.h"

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
    {TInstallerText::CanNotOpenFile, "Can not open file %1", "Не удается открыть файл %1"},
    {TInstallerText::BadVersion, "Bad version of file: \"%1\"", "Неверная версия файла: \"%1\""},
    {TInstallerText::Damaged, "Damaged file: \"%1\" (%2)", "Поврежденный файл: \"%1\" (%2)"},
    {TInstallerText::TitleHasNoEnd, "the title has no end", "у заголовка нет конца"},
    {TInstallerText::FolderNameHasNoEnd, "the folder name has no end", "у имени папки нет конца"},
    {TInstallerText::RequiredSizeMissing, "the required size is missing", "нет необходимого размера"},
    {TInstallerText::NegativeRequiredSize, "a negative required size: %1", "отрицательный необходимый размер: %1"},
    {TInstallerText::BadProductFolder, "the product folder: %1", "папка продукта: %1"},
    {TInstallerText::FolderNameNoEnd, "a folder name without its end", "имя папки без конца"},
    {TInstallerText::FileNameNoEnd, "a file name without its end", "имя файла без конца"},
    {TInstallerText::LengthPastTheEnd, "a length past the end", "длина за концом файла"},
    {TInstallerText::NegativeLength, "a negative length", "отрицательная длина"},
    {TInstallerText::UpAboveTheDestination, "going up above the destination", "выход выше папки размещения"},
    {TInstallerText::EndsInsideAFolder, "the commands end inside a folder", "команды кончаются внутри папки"},
    {TInstallerText::NoFolder, "no folder", "нет ни одной папки"},
    {TInstallerText::ReservedFileName, "a file named as the installation's list: %1",
        "файл с именем списка установки: %1"},
    {TInstallerText::BadCommand, "Bad Command: %1", "Неверная команда: %1"},
    {TInstallerText::EmptyName, "an empty name", "пустое имя"},
    {TInstallerText::DotName, "the name \"%1\"", "имя \"%1\""},
    {TInstallerText::NameWithASeparator, "a name with a separator", "имя с разделителем"},
    {TInstallerText::NameWithADrive, "a name with a drive", "имя с диском"},
    {TInstallerText::NameWithAControlCharacter, "a name with a control character", "имя с управляющим символом"},
    {TInstallerText::CanNotEnterFolder, "Can not enter folder %1: %2", "Не удается войти в папку %1: %2"},
    {TInstallerText::CanNotCreateFolder, "Can not create folder %1: %2", "Не удается создать папку %1: %2"},
    {TInstallerText::CanNotWriteFile, "Can not write file %1: %2", "Не удается записать файл %1: %2"},
    {TInstallerText::CanNotReadFile, "Can not read file %1: %2", "Не удается прочитать файл %1: %2"},
    {TInstallerText::CanNotRemoveFile, "Can not remove file %1: %2", "Не удается удалить файл %1: %2"},
    {TInstallerText::CanNotRemoveFolder, "Can not remove folder %1: %2", "Не удается удалить папку %1: %2"},
    {TInstallerText::LinkNotFollowed, "a link is not followed", "символическая ссылка не допускается"},
    {TInstallerText::ControlCharacterInFolder, "A folder name with a control character can not be used: %1",
        "Нельзя использовать имя папки с управляющим символом: %1"},
    {TInstallerText::CanNotWriteSettings, "Can not write the settings: %1", "Не удается записать настройки: %1"},
    {TInstallerText::NoUninstallMark, "Start the uninstallation from Varkoda: Options / UnInstall...",
        "Запустите деинсталляцию из Varkoda: Опции / Деинсталляция..."},
    {TInstallerText::StillRunning,
        "Varkoda is still running, so nothing was removed. Close Varkoda, then start %1 again.",
        "Varkoda еще работает, поэтому ничего не удалено. Закройте Varkoda и снова запустите %1."},
    {TInstallerText::NotInstalled, "Varkoda is not installed: its folder is not in the settings",
        "Varkoda не установлена: ее папки нет в настройках"},
    {TInstallerText::DamagedList, "Damaged file %1", "Поврежденный файл %1"},
    {TInstallerText::OutsideTheInstallation, "The file %1 names %2, which is outside the installation: nothing was removed",
        "Файл %1 называет %2 вне установки: ничего не удалено"},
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
