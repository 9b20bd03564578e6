#include "shell/ShellSettings.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace {

std::string ReadText(const ISettings& settings, const char* name)
{
    if (settings.GetDataType(GeneralKey, name) != TRegDataType::rdString)
        return {};
    try {
        return settings.ReadString(GeneralKey, name);
    } catch (const ERegistryException&) {
        return {};
    }
}

} // namespace

TShellSettings ReadShellSettings(const ISettings& settings)
{
    TShellSettings s;
    if (!settings.KeyExists(GeneralKey))
        return s;
    // The settings keep Windows text; file names are the file system's.
    s.AutoLoad = Cp1251ToUtf8(ReadText(settings, "AutoLoad"));
    s.Language = ReadText(settings, "Language");
    return s;
}

bool WriteShellSettings(ISettings& settings, const std::string& autoLoad, char language, std::string* failure)
{
    try {
        settings.CreateKey(GeneralKey);
        settings.WriteString(GeneralKey, "AutoLoad", FileNameText(autoLoad));
        settings.WriteString(GeneralKey, "Language", std::string(1, language));
        return true;
    } catch (const ERegistryException& e) {
        if (failure)
            *failure = e.Message;
        return false;
    }
}

bool PortAdviceShown(const ISettings& settings, const std::string& device)
{
    return settings.KeyExists(GeneralKey) && ReadText(settings, "Port Advice Shown") == FileNameText(device);
}

void MarkPortAdviceShown(ISettings& settings, const std::string& device)
{
    try {
        settings.CreateKey(GeneralKey);
        settings.WriteString(GeneralKey, "Port Advice Shown", FileNameText(device));
    } catch (const ERegistryException&) {
        // Settings that cannot be written show the box again next time.
    }
}
