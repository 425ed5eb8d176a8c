/*
 * Reads and writes the player's volume and speed through a fresh SettingsStore on each call. Each
 * store failure is logged under vorlan.player and becomes an empty read or a skipped write. Volume
 * is kept as decimal text, and speed as its PlaybackSpeed label rather than its index.
 */
#include "player/PlayerPreferences.h"

#include "core/VorlanError.h"
#include "player/PlaybackSpeed.h"
#include "settings/SettingsStore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlayerPrefs, "vorlan.player")

namespace {
const QString kVolume = QStringLiteral("VolumePlayer");
const QString kSpeed = QStringLiteral("VelocidadePlayer");

QString readText(const QString &name)
{
    try {
        return SettingsStore().read(name);
    } catch (const VorlanError &e) {
        qCWarning(lcPlayerPrefs).noquote() << e.message();
        return {};
    }
}

void writeText(const QString &name, const QString &text)
{
    try {
        SettingsStore().write(name, text);
    } catch (const VorlanError &e) {
        qCWarning(lcPlayerPrefs).noquote() << e.message();
    }
}
} // namespace

namespace PlayerPreferences {

int volume()
{
    bool ok = false;
    const int value = readText(kVolume).trimmed().toInt(&ok);
    // For example, a stored " 75 " trims to 75 and is kept, while "150", "abc" or an empty read
    // give kDefaultVolume, 50.
    return ok && value >= 0 && value <= 100 ? value : kDefaultVolume;
}

int speedIndex()
{
    const int index = PlaybackSpeed::indexOf(readText(kSpeed).trimmed());
    // An empty read, or a label not in the table, falls back to 1x.
    return index >= 0 ? index : PlaybackSpeed::normalIndex();
}

void storeVolume(int volume)
{
    // Clamped before storing, so 120 is written as 100.
    writeText(kVolume, QString::number(qBound(0, volume, 100)));
}

void storeSpeedIndex(int index)
{
    const QStringList texts = PlaybackSpeed::texts();
    // An index outside the table writes nothing and leaves the stored value as it was.
    if (index >= 0 && index < texts.size())
        writeText(kSpeed, texts.at(index));
}

} // namespace PlayerPreferences
