#include "platform/MemorySettings.h"

#include "platform/CodePage.h"

#include <algorithm>

std::string SettingsFoldName(std::string_view name)
{
    std::string s(name);
    for (char& ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 'a' && b <= 'z')
            ch = static_cast<char>(b - 32);
        else if (b >= 0xE0) // Windows-1251 а..я
            ch = static_cast<char>(b - 32);
        else if (b == 0xB8) // ё
            ch = static_cast<char>(0xA8);
    }
    return s;
}

std::string SettingsKeyPath(std::string_view key)
{
    std::string path;
    std::size_t i = 0;
    while (i <= key.size()) {
        const std::size_t j = std::min(key.find('\\', i), key.size());
        if (j > i) {
            if (!path.empty())
                path += '\\';
            path += SettingsFoldName(key.substr(i, j - i));
        }
        i = j + 1;
    }
    return path;
}

bool TMemorySettings::KeyExists(std::string_view key) const
{
    const std::string path = SettingsKeyPath(key);
    return path.empty() || Keys.count(path) != 0;
}

void TMemorySettings::CheckWrite()
{
    ++Writes;
    if (FailWrites || Writes == FailWriteNumber)
        throw ERegistryException(
            Language == 'R' ? Utf8ToCp1251("Невозможно записать файл настроек") : std::string("Failed to write the settings"));
}

TMemorySettings::TKey& TMemorySettings::Open(std::string_view key)
{
    const std::string path = SettingsKeyPath(key);
    for (std::size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1))
        Keys.insert(path.substr(0, i));
    if (!path.empty())
        Keys.insert(path);
    return Values[path];
}

void TMemorySettings::CreateKey(std::string_view key)
{
    CheckWrite();
    Open(key);
}

const TMemorySettings::TValue* TMemorySettings::Find(std::string_view key, std::string_view name) const
{
    const auto k = Values.find(SettingsKeyPath(key));
    if (k == Values.end())
        return nullptr;
    const auto v = k->second.find(SettingsFoldName(name));
    return v == k->second.end() ? nullptr : &v->second;
}

bool TMemorySettings::ValueExists(std::string_view key, std::string_view name) const
{
    return Find(key, name) != nullptr;
}

TRegDataType TMemorySettings::GetDataType(std::string_view key, std::string_view name) const
{
    const TValue* v = Find(key, name);
    if (!v)
        return TRegDataType::rdUnknown;
    return std::holds_alternative<std::int32_t>(v->Data) ? TRegDataType::rdInteger : TRegDataType::rdString;
}

std::int32_t TMemorySettings::ReadInteger(std::string_view key, std::string_view name) const
{
    const TValue* v = Find(key, name);
    if (!v || !std::holds_alternative<std::int32_t>(v->Data))
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return std::get<std::int32_t>(v->Data);
}

std::string TMemorySettings::ReadString(std::string_view key, std::string_view name) const
{
    const TValue* v = Find(key, name);
    if (!v || !std::holds_alternative<std::string>(v->Data))
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return std::get<std::string>(v->Data);
}

void TMemorySettings::WriteInteger(std::string_view key, std::string_view name, std::int32_t value)
{
    CheckWrite();
    TValue& v = Open(key)[SettingsFoldName(name)];
    if (v.Name.empty())
        v.Name = name;
    v.Data = value;
}

void TMemorySettings::WriteString(std::string_view key, std::string_view name, std::string_view value)
{
    CheckWrite();
    TValue& v = Open(key)[SettingsFoldName(name)];
    if (v.Name.empty())
        v.Name = name;
    v.Data = std::string(value);
}

std::string TMemorySettings::StoredName(std::string_view key, std::string_view name) const
{
    const TValue* v = Find(key, name);
    return v ? v->Name : std::string();
}

std::size_t TMemorySettings::ValueCount(std::string_view key) const
{
    const auto k = Values.find(SettingsKeyPath(key));
    return k == Values.end() ? 0 : k->second.size();
}

void TMemorySettings::DeleteValue(std::string_view key, std::string_view name)
{
    CheckWrite();
    const auto k = Values.find(SettingsKeyPath(key));
    if (k != Values.end())
        k->second.erase(SettingsFoldName(name));
}

void TMemorySettings::DeleteKey(std::string_view key)
{
    CheckWrite();
    const std::string path = SettingsKeyPath(key);
    const auto below = [&](const std::string& p) { return p == path || path.empty() || p.starts_with(path + '\\'); };
    std::erase_if(Keys, below);
    std::erase_if(Values, [&](const auto& v) { return below(v.first); });
}

bool TMemorySettings::KeyIsEmpty(std::string_view key) const
{
    const std::string path = SettingsKeyPath(key);
    for (const std::string& k : Keys)
        if (path.empty() || k.starts_with(path + '\\'))
            return false;
    const auto v = Values.find(path);
    return v == Values.end() || v->second.empty();
}
