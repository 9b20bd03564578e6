#include "platform/OutputFileType.h"

namespace {

std::int32_t Known(std::int32_t type) { return type >= 0 && type < OutputFileTypeCount ? type : 0; }

} // namespace

std::int32_t ReadOutputFileType(const ISettings& settings)
{
    if (settings.GetDataType(GeneralSettingsKey, OutputFileTypeValue) != TRegDataType::rdInteger)
        return 0;
    try {
        return Known(settings.ReadInteger(GeneralSettingsKey, OutputFileTypeValue));
    } catch (const ERegistryException&) {
        return 0;
    }
}

void WriteOutputFileType(ISettings& settings, std::int32_t type)
{
    settings.CreateKey(GeneralSettingsKey);
    settings.WriteInteger(GeneralSettingsKey, OutputFileTypeValue, Known(type));
}
