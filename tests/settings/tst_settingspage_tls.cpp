/*
 * Covers the TLS checkbox and the CA-path editor of the settings page. It checks where they sit,
 * how each change reaches the key chosen by the version class, and what happens when that key is
 * absent. A fixture reset before every test gives empty stores and an empty error list. Stored
 * values are read back through fresh SettingsStore objects, and the fixture's file paths reveal
 * whether anything was written at all.
 */
#include "core/ErrorReport.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/SettingsPageFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

// The two TLS values on the settings page: they sit with the database
// editors and store as those do.
class TstSettingsPageTls : public QObject
{
    Q_OBJECT

private:
    // errors holds reported messages, and dbFile and mainFile name the two stores' files that the
    // tests expect to stay absent.
    SettingsPageFixture m_fixture;

    // Reads one value from the given key through a fresh store, so nothing cached by the page can
    // answer.
    static QString read(SettingsStore::Key key, const char *name)
    {
        return SettingsStore(key).read(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void init() { m_fixture.reset(); }

    void inTheDatabaseGroup()
    {
        SettingsPage page;
        QCheckBox *tls = page.cbTLSBD();
        QLineEdit *ca = page.editor(QStringLiteral("edTLSCABD"));
        QVERIFY(tls && ca);
        QCOMPARE(tls->objectName(), QStringLiteral("cbTLSBD"));
        // Both widgets are also found by their accessible description, as the other editors are.
        QCOMPARE(tls->accessibleDescription(), QStringLiteral("cbTLSBD"));
        QCOMPARE(ca->accessibleDescription(), QStringLiteral("edTLSCABD"));
        // The parent of the host editor must be a group box. If that editor sat inside some other
        // widget, the cast gives null and the test stops here.
        auto *group = qobject_cast<QGroupBox *>(page.editor(QStringLiteral("edHostBD"))->parent());
        QVERIFY(group);
        QCOMPARE(tls->parent(), group);
        QCOMPARE(ca->parent(), group);
        // A fresh page starts unchecked with an empty path, before anything is loaded.
        QVERIFY(!tls->isChecked());
        QVERIFY(ca->text().isEmpty());
    }

    void storeAsTheDatabaseEditors_data() { SettingsPageFixture::addVersionClassRows(); }

    void storeAsTheDatabaseEditors()
    {
        QFETCH(int, versionClass);
        QFETCH(bool, toOverride);
        SettingsPageFixture::createBothKeys();
        // written is the key the version class selects and untouched is the other one, so every
        // row checks both directions.
        const SettingsStore::Key written
            = toOverride ? SettingsStore::Key::DbOverride : SettingsStore::Key::Main;
        const SettingsStore::Key untouched
            = toOverride ? SettingsStore::Key::Main : SettingsStore::Key::DbOverride;
        SettingsPage page;
        page.setWindowsVersionClass(versionClass);

        // The first click checks the box and the second unchecks it, and each stores the words
        // True and False rather than 1 and 0.
        QTest::mouseClick(page.cbTLSBD(), Qt::LeftButton);
        QCOMPARE(read(written, "TLSBD"), QStringLiteral("True"));
        QTest::mouseClick(page.cbTLSBD(), Qt::LeftButton);
        QCOMPARE(read(written, "TLSBD"), QStringLiteral("False"));

        QLineEdit *ca = page.editor(QStringLiteral("edTLSCABD"));
        QStringList seen;
        // One character per click with a read after each, so every change is stored: /, /c, /ca.
        for (const char *key : { "/", "c", "a" }) {
            QTest::keyClicks(ca, QString::fromLatin1(key));
            seen << read(written, "TLSCABD");
        }
        QCOMPARE(
            seen,
            (QStringList { QStringLiteral("/"), QStringLiteral("/c"), QStringLiteral("/ca") }));
        ca->clear();
        QCOMPARE(read(written, "TLSCABD"), QString());
        // Neither value may reach the other key, not even as an empty text.
        QCOMPARE(read(untouched, "TLSBD"), QString());
        QCOMPARE(read(untouched, "TLSCABD"), QString());
        QVERIFY(m_fixture.errors.isEmpty());
    }

    void withoutTheKeyReportsAndKeepsTheChoice()
    {
        SettingsPage page;
        // Class 5 selects the override key, which this test never creates.
        page.setWindowsVersionClass(5);
        QTest::mouseClick(page.cbTLSBD(), Qt::LeftButton);
        QTest::keyClicks(page.editor(QStringLiteral("edTLSCABD")), QStringLiteral("c"));
        // One report per change, in the order the changes happened.
        QCOMPARE(m_fixture.errors,
                 (QStringList { QStringLiteral("Failed to set data for 'TLSBD'"),
                                QStringLiteral("Failed to set data for 'TLSCABD'") }));
        // The failed write leaves the box checked.
        QVERIFY(page.cbTLSBD()->isChecked());
        // No store file is created for the override key.
        QVERIFY(!QFile::exists(m_fixture.dbFile));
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
        // A false flag with an empty path unchecks the box, and again nothing is reported or
        // written.
        page.loadTls(false, QString());
        QVERIFY(!page.cbTLSBD()->isChecked());
        QVERIFY(m_fixture.errors.isEmpty());
        QVERIFY(!QFile::exists(m_fixture.dbFile));
        QVERIFY(!QFile::exists(m_fixture.mainFile));
    }
};

QTEST_MAIN(TstSettingsPageTls)
#include "tst_settingspage_tls.moc"
