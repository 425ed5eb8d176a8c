#pragma once

#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/TestFiles.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// What the settings page tests start each test from: both settings stores
// in files of the test's own (neither created yet) and the error reports
// caught instead of shown.
class SettingsPageFixture
{
public:
    // From the test class's init().
    void reset()
    {
        const QString base = TestSupport::perTestPath(m_dir, {});
        mainFile = base + QStringLiteral("-main.ini");
        dbFile = base + QStringLiteral("-db.ini");
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, mainFile);
        SettingsStore::setLocationOverride(SettingsStore::Key::DbOverride, dbFile);
        errors.clear();
        ErrorReport::setPresenter([this](const QString &m) { errors << m; });
    }

    // Two Windows version classes and whether the database editors write
    // the override key under each (else the main key).
    static void addVersionClassRows()
    {
        QTest::addColumn<int>("versionClass");
        QTest::addColumn<bool>("toOverride");
        QTest::newRow("class 5") << 5 << true;
        QTest::newRow("class 4") << 4 << false;
    }

    // Both keys there, as on a machine where the client has run before.
    static void createBothKeys()
    {
        SettingsStore(SettingsStore::Key::Main).createKey();
        SettingsStore(SettingsStore::Key::DbOverride).createKey();
    }

    QString mainFile;
    QString dbFile;
    QStringList errors;

private:
    QTemporaryDir m_dir;
};
