/*
 * Exercises the settings page through its line editors, each found by the name held in its
 * accessible description. Every editor writes its value to the store on each change, and the
 * user-name editor turns its text to capitals. The database editors pick their key from the
 * Windows version class, and loadStored fills an editor, writing only when the text differs.
 * Before every test function the fixture is reset, so stores and the collected error list start
 * empty. Results are read back through fresh SettingsStore objects rather than from the page.
 */
#include "core/ErrorReport.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/SettingsPageFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

class TstSettingsPage : public QObject
{
    Q_OBJECT

private:
    // Holds the state every test checks: errors collects the reported messages and mainFile names
    // the main store's file. init resets it before each test function, so one test's writes and
    // errors never reach the next.
    SettingsPageFixture m_fixture;

private Q_SLOTS:
    void init() { m_fixture.reset(); }

    void everyEditorStoresOnEachChange_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("value");
        // Each row pairs an editor's name with the name of the value it stores. The two need not
        // match, for example edtURL stores IPServidor.
        const char *rows[][2] = {
            { "edIPLocal", "IPLocal" },
            { "edtURL", "IPServidor" },
            { "edusuario", "UsuarioClient" },
            { "edPortaChatLocal", "PortaServidorChat" },
            { "edPortaServidor", "PortaServidor" },
            { "edPortaServidor2", "PortaServidor2" },
            { "edPortaStatus", "PortaStatus" },
            { "edPortaStatus2", "PortaStatus2" },
            { "edPathGrava", "PathGravacoes" },
            { "edHostBD", "HostBD" },
            { "edPortaBD", "PortaBD" },
            { "edUserBD", "UserBD" },
            { "edSenhaBD", "SenhaBD" },
            { "edNomeBanco", "NomeBanco" },
        };
        // The editor's name doubles as the row tag, so a failure names the editor.
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
    }

    void everyEditorStoresOnEachChange()
    {
        QFETCH(QString, editor);
        QFETCH(QString, value);
        SettingsStore().createKey(); // the database editors never create the key
        SettingsPage page;
        QLineEdit *ed = page.editor(editor);
        QVERIFY(ed);
        QCOMPARE(ed->accessibleDescription(), editor);
        QStringList seen;
        // One key per click, with a read after each. The reads show a growing prefix (9, 90, 905,
        // 9054) only if the editor stores on every change rather than once at the end.
        for (const char *key : { "9", "0", "5", "4" }) {
            QTest::keyClicks(ed, QString::fromLatin1(key));
            seen << SettingsStore().read(value);
        }
        QCOMPARE(seen,
                 (QStringList { QStringLiteral("9"), QStringLiteral("90"), QStringLiteral("905"),
                                QStringLiteral("9054") }));
        // Clearing is a change too, so it stores the empty text.
        ed->clear();
        QCOMPARE(SettingsStore().read(value), QString());
        // No editor may report an error, the database editors included, because the key was
        // created above.
        QVERIFY(m_fixture.errors.isEmpty());
    }

    void userNameTurnsToCapitals()
    {
        SettingsPage page;
        QTest::keyClicks(page.editor(QStringLiteral("edusuario")), QStringLiteral("Ana "));
        // insert goes in without key events, so the capitals here show that the conversion follows
        // the text rather than the keys pressed.
        page.editor(QStringLiteral("edusuario"))->insert(QStringLiteral("ção")); // as pasted
        // Upper-casing covers accented letters as well, and the stored value equals the shown
        // text.
        QCOMPARE(page.editor(QStringLiteral("edusuario"))->text(), QStringLiteral("ANA ÇÃO"));
        QCOMPARE(SettingsStore().read(QStringLiteral("UsuarioClient")), QStringLiteral("ANA ÇÃO"));
    }

    void databaseEditorKeyChoice_data() { SettingsPageFixture::addVersionClassRows(); }

    void databaseEditorKeyChoice()
    {
        QFETCH(int, versionClass);
        QFETCH(bool, toOverride);
        // With both keys present the write succeeds whichever key is chosen, so the assertions
        // below test only the choice.
        SettingsPageFixture::createBothKeys();
        SettingsPage page;
        page.setWindowsVersionClass(versionClass);
        QTest::keyClicks(page.editor(QStringLiteral("edHostBD")), QStringLiteral("db1"));
        // Exactly one of the two stores holds the value, and which one depends on toOverride for
        // the row's version class.
        QCOMPARE(SettingsStore(SettingsStore::Key::DbOverride).read(QStringLiteral("HostBD")),
                 toOverride ? QStringLiteral("db1") : QString());
        QCOMPARE(SettingsStore(SettingsStore::Key::Main).read(QStringLiteral("HostBD")),
                 toOverride ? QString() : QStringLiteral("db1"));
        // Every other editor keeps writing the main key.
        QTest::keyClicks(page.editor(QStringLiteral("edIPLocal")), QStringLiteral("1"));
        QCOMPARE(SettingsStore(SettingsStore::Key::Main).read(QStringLiteral("IPLocal")),
                 QStringLiteral("1"));
    }

    void databaseEditorWithoutKeyReportsAndKeepsText()
    {
        SettingsPage page;
        // Class 5 selects the override key. No key was created here, and these editors never
        // create one, so the write fails.
        page.setWindowsVersionClass(5);
        QTest::keyClicks(page.editor(QStringLiteral("edUserBD")), QStringLiteral("u"));
        // The single keystroke gives exactly one report, and its message names the value rather
        // than the editor.
        QCOMPARE(m_fixture.errors,
                 QStringList { QStringLiteral("Failed to set data for 'UserBD'") });
        // The failed write leaves the typed text in the editor.
        QCOMPARE(page.editor(QStringLiteral("edUserBD"))->text(), QStringLiteral("u"));
    }

    void loadStoresOnlyWhenDifferent()
    {
        SettingsPage page;
        // true means this page shows the value. The store held nothing, so the load also wrote it.
        QVERIFY(page.loadStored(QStringLiteral("IPServidor"), QStringLiteral("10.1.1.1")));
        QCOMPARE(page.editor(QStringLiteral("edtURL"))->text(), QStringLiteral("10.1.1.1"));
        QCOMPARE(SettingsStore().read(QStringLiteral("IPServidor")), QStringLiteral("10.1.1.1"));
        // With the file gone, any further write would create it again, which makes a write
        // visible.
        QFile::remove(m_fixture.mainFile);
        // same text: no write
        QVERIFY(page.loadStored(QStringLiteral("IPServidor"), QStringLiteral("10.1.1.1")));
        QVERIFY(!QFile::exists(m_fixture.mainFile));
        // The alarm values are shown on the page "Principal", not here.
        QVERIFY(!page.loadStored(QStringLiteral("TempoMax"), QStringLiteral("00:05:00")));
        QVERIFY(!QFile::exists(m_fixture.mainFile));
    }

    void loadOfDatabaseEditorThrowsWhenKeyMissing()
    {
        SettingsPage page;
        page.setWindowsVersionClass(5);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 page.loadStored(QStringLiteral("HostBD"), QStringLiteral("db")));
        // A missing database key during load throws instead of going to errors.
        QVERIFY(m_fixture.errors.isEmpty()); // the start-up sequence reports it, not the editor
    }

    void pageTexts()
    {
        SettingsPage page;
        QStringList titles;
        // The titles are collected from every group box, so the check does not depend on which box
        // holds which title.
        for (const QGroupBox *g : page.findChildren<QGroupBox *>())
            titles << g->title();
        for (const char *t : { "Comunicação", "Canais", "Selecione o diretório das gravações" })
            QVERIFY2(titles.contains(QString::fromUtf8(t)), t);
        bool note = false;
        for (const QLabel *l : page.findChildren<QLabel *>())
            note = note || l->text().contains(QStringLiteral("Pra reiniciar clique"));
        QVERIFY(note);
    }
};

QTEST_MAIN(TstSettingsPage)
#include "tst_settingspage.moc"
