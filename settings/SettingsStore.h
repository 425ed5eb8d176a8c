#pragma once

#include <QString>
#include <optional>

// The program's settings: named text values in one store. On Windows these
// are the registry keys the recorder's installer fills; elsewhere one INI
// file holds every value (under registry virtualisation the two Windows keys
// are the same storage anyway). Every operation opens the store, acts and
// closes it again: nothing is cached between calls, so another tool's edit
// is seen at the next read. Value names ignore letter case, as the registry.
//
// Elsewhere than Windows an administrator may provision the values for every
// user in a system-wide file, VorlanNH/config.ini in the system configuration
// folders (XDG_CONFIG_DIRS, /etc/xdg when unset): a value the user's own store
// lacks is read from there, the first folder holding it winning; a value the
// user's store holds, even empty, wins over the administrator's. Writes only
// ever go to the user's store. Names ignore letter case in both files.
class SettingsStore final
{
public:
    enum class Key {
        Main, // every read, and every editor's write
        DbOverride, // the database editors' writes on Windows version class 5
    };

    explicit SettingsStore(Key key = Key::Main);

    // Where the key lives: a registry path on Windows, a file path elsewhere
    // (VORLAN_SETTINGS, else VorlanNH/config.ini in the configuration folder).
    QString location() const;

    // Whether the user's own store exists (the administrator's files aside).
    bool keyExists() const;
    // Creates the key when it is missing; throws VorlanError when it cannot.
    void createKey() const;

    // The value's text, or empty text when absent from the user's store and
    // from the administrator's; throws VorlanError "Invalid data type for
    // '%s'" for a value that is not text.
    QString read(const QString &name) const;

    // Whether the user's own store holds a value under name (any letter case).
    bool holds(const QString &name) const;

    // The administrator's files, in the order they are consulted (none on
    // Windows), and the first of them that exists as a readable file.
    static QStringList systemLocations();
    static QString existingSystemLocation();

    // Stores text under name in the user's store (keeping an existing
    // value's spelling). With createKey false a missing key is not created
    // and the write fails. Throws VorlanError "Failed to set data for '%s'"
    // when nothing was stored. Text equal to the administrator's value for a
    // name the user's store lacks is not stored: the value goes on following
    // the administrator's file.
    void write(const QString &name, const QString &text, bool createKey = true) const;
    void writeNumber(const QString &name, int value, bool createKey = true) const;

    // Tests point a key somewhere else; an empty path restores the default.
    static void setLocationOverride(Key key, const QString &location);

    // The key a database editor writes to for a given version class.
    static Key databaseKey(int windowsVersionClass);

private:
    // The administrator's text for name: the first system file holding it.
    static std::optional<QString> providedText(const QString &name);
    void store(const QString &name, const QVariant &value, bool createKey) const;

    Key m_key;
};
