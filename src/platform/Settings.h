#pragma once
// The program's settings, kept as the registry keeps them: keys named by a
// path ("Software\Varkoda\Colors\"), each holding named values that are
// integers or texts. Booleans are integers 0 and 1. Key and value names
// match ignoring letter case; a value written under another case of an
// existing name replaces it and keeps the stored name. Writes reach the
// store at once.
//
// One ISettings is one root (the current user's settings or the local
// machine's). The Qt back end keeps each root in an INI file under the
// user's configuration folder (platform/qt); tests use TMemorySettings.
//
// Texts are Windows-1251 bytes, like every text of the core.

#include "platform/SysUtils.h"

#include <cstdint>
#include <string>
#include <string_view>

// A settings key or value could not be read or written: a missing value, a
// value of another type than asked, a store that cannot be written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class TRegDataType { rdUnknown, rdString, rdInteger };

class ISettings {
public:
    virtual ~ISettings() = default;

    // Key paths are separated by "\"; leading and trailing separators do
    // not count.
    virtual bool KeyExists(std::string_view key) const = 0;
    // Creates the key (and the keys above it) when missing.
    virtual void CreateKey(std::string_view key) = 0;
    virtual bool ValueExists(std::string_view key, std::string_view name) const = 0;
    // rdUnknown when the value (or its key) is missing or its stored form
    // is neither type.
    virtual TRegDataType GetDataType(std::string_view key, std::string_view name) const = 0;

    // ERegistryException when the value is missing or not of the type.
    virtual std::int32_t ReadInteger(std::string_view key, std::string_view name) const = 0;
    virtual std::string ReadString(std::string_view key, std::string_view name) const = 0;
    bool ReadBool(std::string_view key, std::string_view name) const { return ReadInteger(key, name) != 0; }

    // Create the key when missing; ERegistryException when the store
    // cannot be written.
    virtual void WriteInteger(std::string_view key, std::string_view name, std::int32_t value) = 0;
    virtual void WriteString(std::string_view key, std::string_view name, std::string_view value) = 0;
    void WriteBool(std::string_view key, std::string_view name, bool value) { WriteInteger(key, name, value ? 1 : 0); }

    // Removal, for the uninstaller: a value, or a key with everything below
    // it; nothing when missing. ERegistryException when the store cannot
    // be written.
    virtual void DeleteValue(std::string_view key, std::string_view name) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // True when the key (the whole root for an empty path) holds no value
    // and no key, or is missing.
    virtual bool KeyIsEmpty(std::string_view key) const = 0;

    // The language of the texts of a store that cannot be written ('R'
    // Russian, any other letter English).
    virtual void SetLanguage(char /*letter*/) {}
};
