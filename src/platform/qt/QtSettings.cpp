#include "platform/qt/QtSettings.h"

#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString IntegerMark = QStringLiteral("dword:");
const QString TextMark = QStringLiteral("sz:");
// Every key lives under this group, so that the INI file's top level
// ("General") has no meaning of its own.
const QString RootGroup = QStringLiteral("Keys");
// An INI group exists only while it holds an entry: a key is made with
// this entry, which is not a value (no value name starts with a dot).
const QString KeyMarker = QStringLiteral(".key");

// Why the file cannot be written, as the system says it (QSettings keeps
// only that it failed): its folder takes no new file (the file is written
// beside itself and renamed over), or the file itself takes no writing.
// 0 when neither fails now.
int WriteError(const QString& file)
{
    const std::string path = QFile::encodeName(file).toStdString();
    const std::string folder = QFile::encodeName(QFileInfo(file).absolutePath()).toStdString();
    std::string probe = folder + "/.settings-probe-XXXXXX";
    const int made = ::mkstemp(probe.data());
    if (made < 0)
        return errno;
    ::close(made);
    ::unlink(probe.c_str());
    if (::access(path.c_str(), F_OK) != 0)
        return 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

QString ToQ(std::string_view text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

std::string FromQ(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

bool SameName(const QString& stored, std::string_view name)
{
    return SettingsFoldName(FromQ(stored)) == SettingsFoldName(name);
}

// QSettings cannot hold these in a name: they separate its groups.
void CheckName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        throw ERegistryException("Invalid settings value name '" + std::string(name) + "'");
}

QStringList KeyParts(std::string_view key)
{
    QStringList parts;
    std::size_t i = 0;
    while (i <= key.size()) {
        const std::size_t j = std::min(key.find('\\', i), key.size());
        if (j > i) {
            const std::string_view part = key.substr(i, j - i);
            if (part.find('/') != std::string_view::npos)
                throw ERegistryException("Invalid settings key '" + std::string(key) + "'");
            parts << ToQ(part);
        }
        i = j + 1;
    }
    return parts;
}

// The stored text of a value: its type and its data.
struct TStored {
    TRegDataType Type = TRegDataType::rdUnknown;
    std::int32_t Integer = 0;
    QString Text;
};

TStored Decode(const QVariant& v)
{
    TStored s;
    const QString raw = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
    if (raw.startsWith(IntegerMark)) {
        const QString digits = raw.mid(IntegerMark.size());
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        if (ok && digits.size() == 8) {
            s.Type = TRegDataType::rdInteger;
            s.Integer = static_cast<std::int32_t>(n);
        }
        return s;
    }
    s.Type = TRegDataType::rdString;
    s.Text = raw.startsWith(TextMark) ? raw.mid(TextMark.size()) : raw;
    return s;
}

QString EncodeText(std::string_view text)
{
    const QString t = ToQ(text);
    return t.startsWith(IntegerMark) || t.startsWith(TextMark) ? TextMark + t : t;
}

QString EncodeInteger(std::int32_t value)
{
    return IntegerMark + QStringLiteral("%1").arg(static_cast<std::uint32_t>(value), 8, 16, QLatin1Char('0'));
}

} // namespace

TQtSettings::TQtSettings(const QString& fileName)
    : File(fileName), Store(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

TQtSettings::~TQtSettings() = default;

QString TQtSettings::RootFileName(const QString& root)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir + QStringLiteral("/Varkoda/") + root + QStringLiteral(".ini");
}

bool TQtSettings::ResolveKey(std::string_view key, QString& group, QStringList* created) const
{
    QStringList path{RootGroup};
    bool exists = true;
    for (const QString& part : KeyParts(key)) {
        QString match;
        if (exists) {
            const std::string name = FromQ(part);
            Store->beginGroup(path.join(QLatin1Char('/')));
            const QStringList groups = Store->childGroups();
            Store->endGroup();
            for (const QString& g : groups)
                if (SameName(g, name)) {
                    match = g;
                    break;
                }
        }
        if (match.isEmpty()) {
            if (!created)
                return false;
            exists = false;
            match = part;
            *created << part;
        }
        path << match;
    }
    group = path.join(QLatin1Char('/'));
    return true;
}

bool TQtSettings::ResolveValue(const QString& group, std::string_view name, QString& entry) const
{
    Store->beginGroup(group);
    const QStringList keys = Store->childKeys();
    Store->endGroup();
    for (const QString& k : keys)
        if (k != KeyMarker && SameName(k, name)) {
            entry = k;
            return true;
        }
    return false;
}

bool TQtSettings::KeyExists(std::string_view key) const
{
    QString group;
    return ResolveKey(key, group);
}

void TQtSettings::Put(const QString& entry, const QString& stored)
{
    const bool existed = Store->contains(entry);
    const QVariant old = Store->value(entry);
    QDir().mkpath(QFileInfo(File).absolutePath());
    Store->setValue(entry, stored);
    Store->sync();
    if (Store->status() == QSettings::NoError)
        return;
    // The file keeps what it had: the change is taken back, so that this
    // object does not report a value the file never got.
    if (existed)
        Store->setValue(entry, old);
    else
        Store->remove(entry);
    throw WriteFailure();
}

void TQtSettings::CreateKey(std::string_view key)
{
    QString group;
    QStringList created;
    ResolveKey(key, group, &created);
    if (created.isEmpty())
        return;
    Put(group + QLatin1Char('/') + KeyMarker, QString());
}

bool TQtSettings::ValueExists(std::string_view key, std::string_view name) const
{
    QString group, entry;
    return ResolveKey(key, group) && ResolveValue(group, name, entry);
}

TRegDataType TQtSettings::GetDataType(std::string_view key, std::string_view name) const
{
    QString group, entry;
    if (!ResolveKey(key, group) || !ResolveValue(group, name, entry))
        return TRegDataType::rdUnknown;
    return Decode(Store->value(group + QLatin1Char('/') + entry)).Type;
}

std::int32_t TQtSettings::ReadInteger(std::string_view key, std::string_view name) const
{
    QString group, entry;
    if (ResolveKey(key, group) && ResolveValue(group, name, entry)) {
        const TStored s = Decode(Store->value(group + QLatin1Char('/') + entry));
        if (s.Type == TRegDataType::rdInteger)
            return s.Integer;
    }
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
}

std::string TQtSettings::ReadString(std::string_view key, std::string_view name) const
{
    QString group, entry;
    if (ResolveKey(key, group) && ResolveValue(group, name, entry)) {
        const TStored s = Decode(Store->value(group + QLatin1Char('/') + entry));
        if (s.Type == TRegDataType::rdString)
            return FromQ(s.Text);
    }
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
}

void TQtSettings::Write(std::string_view key, std::string_view name, const QString& stored)
{
    CheckName(name);
    QString group;
    QStringList created;
    ResolveKey(key, group, &created);
    QString entry;
    if (created.isEmpty() && ResolveValue(group, name, entry)) {
        // Another spelling of a stored name is the same value.
    } else {
        entry = ToQ(name);
    }
    Put(group + QLatin1Char('/') + entry, stored);
}

void TQtSettings::WriteInteger(std::string_view key, std::string_view name, std::int32_t value)
{
    Write(key, name, EncodeInteger(value));
}

void TQtSettings::WriteString(std::string_view key, std::string_view name, std::string_view value)
{
    Write(key, name, EncodeText(value));
}

void TQtSettings::DeleteValue(std::string_view key, std::string_view name)
{
    QString group, entry;
    if (!ResolveKey(key, group) || !ResolveValue(group, name, entry))
        return;
    Store->remove(group + QLatin1Char('/') + entry);
    Sync();
}

void TQtSettings::DeleteKey(std::string_view key)
{
    QString group;
    if (!ResolveKey(key, group))
        return;
    Store->remove(group);
    Sync();
}

bool TQtSettings::KeyIsEmpty(std::string_view key) const
{
    QString group;
    if (!ResolveKey(key, group))
        return true;
    Store->beginGroup(group);
    QStringList keys = Store->childKeys();
    const QStringList groups = Store->childGroups();
    Store->endGroup();
    keys.removeAll(KeyMarker);
    return keys.isEmpty() && groups.isEmpty();
}

void TQtSettings::Sync()
{
    Store->sync();
    if (Store->status() == QSettings::NoError)
        return;
    throw WriteFailure();
}

ERegistryException TQtSettings::WriteFailure()
{
    Store = std::make_unique<QSettings>(File, QSettings::IniFormat);
    std::string text = Language == 'R' ? Utf8ToCp1251("Невозможно записать файл настроек ")
                                       : std::string("Failed to write the settings file ");
    text += FromQ(File);
    if (const int error = WriteError(File); error != 0)
        text += ": " + SystemErrorText(error, Language);
    return ERegistryException(text);
}
