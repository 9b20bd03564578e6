#pragma once
// Settings in an INI file (QSettings): a key path is a group path, a value
// an entry. Integers are stored as they are in the registry's export
// files, "dword:" and eight hexadecimal digits; anything else is a text
// (a text that would read as one of the marked forms gets the prefix
// "sz:"). A hand-written "Algorithm=255" is therefore a text, and reading
// it as an integer fails as it would in the registry. Key and value names
// are found ignoring letter case; every write is flushed to the file at
// once and a file that cannot be written raises ERegistryException.

#include "platform/Settings.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

class TQtSettings : public ISettings {
public:
    explicit TQtSettings(const QString& fileName);
    ~TQtSettings() override;

    // The file of one settings root ("CurrentUser", "LocalMachine") in the
    // user's configuration folder: <config>/Varkoda/<root>.ini.
    static QString RootFileName(const QString& root);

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

    const QString& FileName() const { return File; }

private:
    // The stored group path of a key, found ignoring case; false when a
    // part is missing. Missing parts are appended as given in "created".
    bool ResolveKey(std::string_view key, QString& group, QStringList* created = nullptr) const;
    // The stored entry name of a value, found ignoring case.
    bool ResolveValue(const QString& group, std::string_view name, QString& entry) const;
    void Write(std::string_view key, std::string_view name, const QString& stored);
    // Sets an entry and writes the file; on failure the entry is as before
    // and ERegistryException is raised.
    void Put(const QString& entry, const QString& stored);
    // Writes the file after a removal; ERegistryException when it cannot.
    void Sync();
    // The store reopened after a failed write, and the failure to raise.
    ERegistryException WriteFailure();

    QString File;
    std::unique_ptr<QSettings> Store;
    char Language = 'E';
};
