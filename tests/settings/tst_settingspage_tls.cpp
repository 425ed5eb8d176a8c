#include "core/ErrorReport.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// The two TLS values on the settings page: they sit with the database
// editors and store as those do.
class TstSettingsPageTls : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_main;
    QString m_db;
    QStringList m_errors;

    static QString read(SettingsStore::Key key, const char *name)
    {
        return SettingsStore(key).read(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void init()
    {
        const QString base = m_dir.filePath(
            QString::fromLatin1(QTest::currentTestFunction())
            + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        m_main = base + QStringLiteral("-main.ini");
        m_db = base + QStringLiteral("-db.ini");
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, m_main);
        SettingsStore::setLocationOverride(SettingsStore::Key::DbOverride, m_db);
        m_errors.clear();
        ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
    }

    void inTheDatabaseGroup()
    {
        SettingsPage page;
        QCheckBox *tls = page.cbTLSBD();
        QLineEdit *ca = page.editor(QStringLiteral("edTLSCABD"));
        QVERIFY(tls && ca);
        QCOMPARE(tls->objectName(), QStringLiteral("cbTLSBD"));
        QCOMPARE(tls->accessibleDescription(), QStringLiteral("cbTLSBD"));
        QCOMPARE(ca->accessibleDescription(), QStringLiteral("edTLSCABD"));
        auto *group = qobject_cast<QGroupBox *>(page.editor(QStringLiteral("edHostBD"))->parent());
        QVERIFY(group);
        QCOMPARE(tls->parent(), group);
        QCOMPARE(ca->parent(), group);
        QVERIFY(!tls->isChecked());
        QVERIFY(ca->text().isEmpty());
    }

    void storeAsTheDatabaseEditors_data()
    {
        QTest::addColumn<int>("versionClass");
        QTest::addColumn<bool>("toOverride");
        QTest::newRow("class 5") << 5 << true;
        QTest::newRow("class 4") << 4 << false;
    }

    void storeAsTheDatabaseEditors()
    {
        QFETCH(int, versionClass);
        QFETCH(bool, toOverride);
        SettingsStore(SettingsStore::Key::Main).createKey();
        SettingsStore(SettingsStore::Key::DbOverride).createKey();
        const SettingsStore::Key written
            = toOverride ? SettingsStore::Key::DbOverride : SettingsStore::Key::Main;
        const SettingsStore::Key untouched
            = toOverride ? SettingsStore::Key::Main : SettingsStore::Key::DbOverride;
        SettingsPage page;
        page.setWindowsVersionClass(versionClass);

        QTest::mouseClick(page.cbTLSBD(), Qt::LeftButton);
        QCOMPARE(read(written, "TLSBD"), QStringLiteral("True"));
        QTest::mouseClick(page.cbTLSBD(), Qt::LeftButton);
        QCOMPARE(read(written, "TLSBD"), QStringLiteral("False"));

        QLineEdit *ca = page.editor(QStringLiteral("edTLSCABD"));
        QStringList seen;
        for (const char *key : { "/", "c", "a" }) {
            QTest::keyClicks(ca, QString::fromLatin1(key));
            seen << read(written, "TLSCABD");
        }
        QCOMPARE(
            seen,
            (QStringList { QStringLiteral("/"), QStringLiteral("/c"), QStringLiteral("/ca") }));
        ca->clear();
        QCOMPARE(read(written, "TLSCABD"), QString());
        QCOMPARE(read(untouched, "TLSBD"), QString());
        QCOMPARE(read(untouched, "TLSCABD"), QString());
        QVERIFY(m_errors.isEmpty());
    }

    void withoutTheKeyReportsAndKeepsTheChoice()
    {
        SettingsPage page;
        page.setWindowsVersionClass(5);
        QTest::mouseClick(page.cbTLSBD(), Qt::LeftButton);
        QTest::keyClicks(page.editor(QStringLiteral("edTLSCABD")), QStringLiteral("c"));
        QCOMPARE(m_errors,
                 (QStringList { QStringLiteral("Failed to set data for 'TLSBD'"),
                                QStringLiteral("Failed to set data for 'TLSCABD'") }));
        QVERIFY(page.cbTLSBD()->isChecked());
        QVERIFY(!QFile::exists(m_db));
    }

    // Start-up shows what it read and writes nothing back: an absent value
    // stays absent, and a missing key makes no error.
    void loadShowsWithoutStoring()
    {
        SettingsPage page;
        page.setWindowsVersionClass(5);
        page.loadTls(true, QStringLiteral("/etc/vorlan/ca.pem"));
        QVERIFY(page.cbTLSBD()->isChecked());
        QCOMPARE(page.editor(QStringLiteral("edTLSCABD"))->text(),
                 QStringLiteral("/etc/vorlan/ca.pem"));
        page.loadTls(false, QString());
        QVERIFY(!page.cbTLSBD()->isChecked());
        QVERIFY(m_errors.isEmpty());
        QVERIFY(!QFile::exists(m_db));
        QVERIFY(!QFile::exists(m_main));
    }
};

QTEST_MAIN(TstSettingsPageTls)
#include "tst_settingspage_tls.moc"
