#pragma once
// The environment's own settings under "Software\Varkoda\General\": the
// project page open at exit ("AutoLoad", a full file name) and the
// language letter ("Language").

#include <string>

class ISettings;

inline constexpr const char* GeneralKey = "Software\\Varkoda\\General\\";

struct TShellSettings {
    // In the file system's encoding; empty when none is recorded.
    std::string AutoLoad;
    // The stored text; empty when none is.
    std::string Language;
};

// Each value that exists and is a text; nothing is created.
TShellSettings ReadShellSettings(const ISettings& settings);
// Creates the key when missing and writes both values; false when the
// store could not be written, and then why in failure when one is given.
bool WriteShellSettings(
    ISettings& settings, const std::string& autoLoad, char language, std::string* failure = nullptr);

// "Port Advice Shown" holds the port device for which the start-up box
// without a port was shown, so that it comes once per device.
bool PortAdviceShown(const ISettings& settings, const std::string& device);
void MarkPortAdviceShown(ISettings& settings, const std::string& device);
