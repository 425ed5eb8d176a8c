#include "settings/SettingsStore.h"

#include "core/VorlanError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <optional>

namespace {

QString &overrideFor(SettingsStore::Key key)
{
    static QString main;
    static QString db;
    return key == SettingsStore::Key::Main ? main : db;
}

#ifdef Q_OS_WIN
constexpr QSettings::Format kFormat = QSettings::NativeFormat;
#else
constexpr QSettings::Format kFormat = QSettings::IniFormat;
#endif

// Finds the stored spelling of a name; the registry compares names without
// regard to letter case, and so do we.
QString storedName(const QSettings &settings, const QString &name)
{
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return QString();
}

// The text stored under name in one file, case ignored; nothing when the
// file has no such value.
std::optional<QString> textIn(const QString &location, const QString &name)
{
    const QSettings settings(location, kFormat);
    const QString stored = storedName(settings, name);
    if (stored.isEmpty())
        return std::nullopt;
    const QVariant value = settings.value(stored);
    if (value.typeId() != QMetaType::QString)
        throw VorlanError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value.toString();
}

// The administrator's file counts only as a readable regular file: a FIFO or
// device there would block or feed us without end. Mode and group are the
// administrator's choice (a file readable by the supervisors' group is fine).
bool usableSystemFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

QString failedToSet(const QString &name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}

} // namespace

SettingsStore::SettingsStore(Key key)
    : m_key(key)
{
}

void SettingsStore::setLocationOverride(Key key, const QString &location)
{
    overrideFor(key) = location;
}

SettingsStore::Key SettingsStore::databaseKey(int windowsVersionClass)
{
    return windowsVersionClass == 5 ? Key::DbOverride : Key::Main;
}

QString SettingsStore::location() const
{
    if (!overrideFor(m_key).isEmpty())
        return overrideFor(m_key);
#ifdef Q_OS_WIN
    if (m_key == Key::DbOverride)
        return QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE"
            "\\Wow6432Node\\VorlanNH\\config");
    return QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\VorlanNH\\config");
#else
    const QString fromEnv = qEnvironmentVariable("VORLAN_SETTINGS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/VorlanNH/config.ini");
#endif
}

bool SettingsStore::keyExists() const
{
#ifdef Q_OS_WIN
    if (overrideFor(m_key).isEmpty()) {
        const int cut = location().lastIndexOf(QLatin1Char('\\'));
        QSettings parent(location().left(cut), kFormat);
        return parent.childGroups().contains(location().mid(cut + 1), Qt::CaseInsensitive);
    }
#endif
    return QFileInfo::exists(location());
}

void SettingsStore::createKey() const
{
    if (keyExists())
        return;
#ifdef Q_OS_WIN
    if (overrideFor(m_key).isEmpty()) {
        QSettings settings(location(), kFormat);
        settings.setValue(QStringLiteral("."), QString());
        settings.remove(QStringLiteral("."));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw VorlanError(QStringLiteral("Failed to create key %1").arg(location()));
        return;
    }
#endif
    const QFileInfo info(location());
    QDir().mkpath(info.absolutePath());
    QFile file(location());
    // The store holds the database password: its owner alone may read it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw VorlanError(QStringLiteral("Failed to create key %1").arg(location()));
}

QStringList SettingsStore::systemLocations()
{
#ifdef Q_OS_WIN
    return {};
#else
    // The folders QSettings' system scope uses: XDG_CONFIG_DIRS, without the
    // user's own configuration folder that QStandardPaths puts first.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QStringList files;
    for (const QString &folder : std::as_const(folders))
        files << folder + QStringLiteral("/VorlanNH/config.ini");
    return files;
#endif
}

QString SettingsStore::existingSystemLocation()
{
    const QStringList files = systemLocations();
    for (const QString &file : files) {
        if (usableSystemFile(file))
            return file;
    }
    return QString();
}

bool SettingsStore::holds(const QString &name) const
{
    if (!keyExists())
        return false;
    const QSettings settings(location(), kFormat);
    return !storedName(settings, name).isEmpty();
}

QString SettingsStore::read(const QString &name) const
{
    if (keyExists()) {
        if (const auto text = textIn(location(), name))
            return *text;
    }
    return providedText(name).value_or(QString());
}

std::optional<QString> SettingsStore::providedText(const QString &name)
{
    const QStringList systemFiles = systemLocations();
    for (const QString &file : systemFiles) {
        if (!usableSystemFile(file))
            continue;
        if (const auto text = textIn(file, name))
            return text;
    }
    return std::nullopt;
}

void SettingsStore::write(const QString &name, const QString &text, bool createKey) const
{
    // Start-up puts every value into its editor, and the editor stores it
    // again: a value that comes from the administrator's file stays there
    // rather than being copied into the user's store.
    if (providedText(name) == text && !holds(name))
        return;
    store(name, QVariant(text), createKey);
}

void SettingsStore::writeNumber(const QString &name, int value, bool createKey) const
{
    store(name, QVariant(value), createKey);
}

void SettingsStore::store(const QString &name, const QVariant &value, bool create) const
{
    if (!keyExists()) {
        if (!create)
            throw VorlanError(failedToSet(name));
        this->createKey();
    }
#ifndef Q_OS_WIN
    // QSettings rewrites the file through a temporary one; fail early and
    // clearly when the folder or the file refuses writes.
    const QFileInfo info(location());
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable())
        throw VorlanError(failedToSet(name));
#endif
    {
        QSettings settings(location(), kFormat);
        const QString stored = storedName(settings, name);
        const QString key = stored.isEmpty() ? name : stored;
        const QVariant before = settings.value(key);
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            // QSettings keeps a refused value in its cache, shared by the
            // process: later reads would see it, and the next write that
            // succeeds would store it too. Put back what is stored.
            if (stored.isEmpty())
                settings.remove(key);
            else
                settings.setValue(key, before);
            throw VorlanError(failedToSet(name));
        }
    }
#ifndef Q_OS_WIN
    QFile::setPermissions(location(), QFile::ReadOwner | QFile::WriteOwner);
#endif
}
