#pragma once
// Settings in memory, for tests: the same matching rules as the store the
// program uses (key and value names ignoring letter case, the first
// spelling of a name kept), with switches that make writes fail.

#include "platform/Settings.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

class TMemorySettings : public ISettings {
public:
    bool KeyExists(std::string_view key) const override;
    void CreateKey(std::string_view key) override;
    bool ValueExists(std::string_view key, std::string_view name) const override;
    TRegDataType GetDataType(std::string_view key, std::string_view name) const override;
    std::int32_t ReadInteger(std::string_view key, std::string_view name) const override;
    std::string ReadString(std::string_view key, std::string_view name) const override;
    void WriteInteger(std::string_view key, std::string_view name, std::int32_t value) override;
    void WriteString(std::string_view key, std::string_view name, std::string_view value) override;
    void DeleteValue(std::string_view key, std::string_view name) override;
    void DeleteKey(std::string_view key) override;
    bool KeyIsEmpty(std::string_view key) const override;
    void SetLanguage(char letter) override { Language = letter; }

    // The stored spelling of a value's name; empty when missing.
    std::string StoredName(std::string_view key, std::string_view name) const;
    // Number of values in a key.
    std::size_t ValueCount(std::string_view key) const;

    // Every write (and CreateKey) throws ERegistryException while set.
    bool FailWrites = false;
    // The write with this number (counted from 1 over every write, failed
    // or not) throws; 0 for none.
    int FailWriteNumber = 0;
    int Writes = 0;
    // The language the failures are told in.
    char Language = 'E';

private:
    struct TValue {
        std::string Name;
        std::variant<std::int32_t, std::string> Data;
    };
    using TKey = std::map<std::string, TValue>; // by folded name

    const TValue* Find(std::string_view key, std::string_view name) const;
    TKey& Open(std::string_view key);
    void CheckWrite();

    std::set<std::string> Keys; // folded paths, each with all its parents
    std::map<std::string, TKey> Values;
};

// Key paths and names as they are compared: "\"-separated components
// without empty ones, letters folded to upper case (Latin and Cyrillic).
std::string SettingsKeyPath(std::string_view key);
std::string SettingsFoldName(std::string_view name);
