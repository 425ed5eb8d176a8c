#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Every value the window's start-up reads, in the order it reads them, with
// values that start it without any peer: the recorder's ports answer
// nothing, the chat port is free and no database listens on port 1.
// A test changes the values it is about, then writes the store.
class DemoStore final
{
public:
    DemoStore();

    // name must be one of the start-up values.
    DemoStore &set(const QString &name, const QString &value);
    QString value(const QString &name) const;

    // The first count values (all when count < 0) into the main settings
    // store, through SettingsStore as the settings page writes them.
    void write(int count = -1) const;
    // The same values as an administrator's INI file.
    QByteArray ini() const;

private:
    QList<QPair<QString, QString>> m_values;
};
