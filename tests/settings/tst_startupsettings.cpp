/*
 * StartupSettings::read walks a fixed sequence of reads from a SettingsStore and converts texts to
 * hosts, ports and booleans. It passes each value an editor shows to a callback. The first failed
 * conversion or callback throw ends the sequence, and the result keeps how many reads were done,
 * the failure to rethrow and the sections filled so far. Before each test the store is filled from
 * kComplete, and the callback records in m_shown the values it receives. Tests then compare those
 * records, the counts, the failure messages and which optional fields were reached.
 */
#include "core/VorlanError.h"
#include "settings/SettingsStore.h"
#include "settings/StartupSettings.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A store that gets start-up through all 33 reads.
const QList<QPair<QString, QString>> kComplete = {
    { QStringLiteral("IPServidor"), QStringLiteral("10.0.0.5") },
    { QStringLiteral("UsuarioClient"), QStringLiteral("SUP") },
    { QStringLiteral("PortaServidorChat"), QStringLiteral("7000") },
    { QStringLiteral("PortaStatus"), QStringLiteral("7001") },
    { QStringLiteral("PortaStatus2"), QStringLiteral("$1B5A") }, // 7002
    { QStringLiteral("PortaServidor"), QStringLiteral("7003") },
    { QStringLiteral("PortaServidor2"), QStringLiteral("7004") },
    { QStringLiteral("IniWin"), QStringLiteral("False") },
    { QStringLiteral("HabTempoMax"), QStringLiteral("-1") },
    { QStringLiteral("HabTempoOcioso"), QStringLiteral("0") },
    { QStringLiteral("TempoMax"), QStringLiteral("00:05:00") },
    { QStringLiteral("TempoOcioso"), QStringLiteral("2") },
    { QStringLiteral("PathGravacoes"), QStringLiteral("/srv/gravacoes") },
    { QStringLiteral("IPLocal"), QStringLiteral("10.0.0.9") },
    { QStringLiteral("HostBD"), QStringLiteral("db") },
    { QStringLiteral("PortaBD"), QStringLiteral("3307") },
    { QStringLiteral("UserBD"), QStringLiteral("u") },
    { QStringLiteral("SenhaBD"), QStringLiteral("p") },
    { QStringLiteral("NomeBanco"), QStringLiteral("vorlan") },
};

// The values that editors show, in the order the reads reach them.
const QStringList kShown = {
    QStringLiteral("IPServidor"),        QStringLiteral("UsuarioClient"),
    QStringLiteral("PortaServidorChat"), QStringLiteral("PortaStatus"),
    QStringLiteral("PortaStatus2"),      QStringLiteral("PortaServidor"),
    QStringLiteral("PortaServidor2"),    QStringLiteral("TempoMax"),
    QStringLiteral("TempoOcioso"),       QStringLiteral("PathGravacoes"),
    QStringLiteral("IPLocal"),           QStringLiteral("HostBD"),
    QStringLiteral("PortaBD"),           QStringLiteral("UserBD"),
    QStringLiteral("SenhaBD"),           QStringLiteral("NomeBanco"),
};

// Returns the message of the VorlanError that rethrowFailure throws, or an empty string when it
// returns normally.
QString failureOf(const StartupSettings &settings)
{
    try {
        settings.rethrowFailure();
    } catch (const VorlanError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// The typed start-up reads without any window: their order, conversions,
// where they stop, and what each section gets.
class TstStartupSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The names passed to the callback during the last read, in call order.
    QStringList m_shown;

    // throwAt names the value whose callback throws. With no argument, none of the names in kShown
    // matches it and the sequence runs to its end.
    StartupSettings read(const QString &throwAt = QString())
    {
        m_shown.clear();
        return StartupSettings::read(SettingsStore(),
                                     [this, throwAt](const QString &value, const QString &text) {
                                         m_shown << value;
                                         // Each call must receive exactly the text a fresh store
                                         // reads for that name.
                                         QCOMPARE(text, SettingsStore().read(value));
                                         if (value == throwAt)
                                             throw VorlanError(QStringLiteral("refused"));
                                     });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No administrator's file of this machine may fill a gap.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
    }

    void init()
    {
        SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                           TestSupport::perTestPath(m_dir, QStringLiteral(".ini")));
        // Each write may create the key, so every test starts from a complete store.
        for (const auto &[name, text] : kComplete)
            SettingsStore().write(name, text);
    }

    void completeStore()
    {
        const StartupSettings s = read();
        // readsDone counts reads, not names: host1 and host2 both come from IPServidor.
        QCOMPARE(s.readsDone(), 33);
        QCOMPARE(failureOf(s), QString());
        QCOMPARE(m_shown, kShown);
        QCOMPARE(s.listening().host1, QStringLiteral("10.0.0.5"));
        QCOMPARE(s.listening().port1, quint16(7003));
        QCOMPARE(s.listening().host2, QStringLiteral("10.0.0.5"));
        QCOMPARE(s.listening().port2, quint16(7004));
        QCOMPARE(s.chat().listenPort, quint16(7000));
        QCOMPARE(s.monitor().status1->host, QStringLiteral("10.0.0.5"));
        QCOMPARE(s.monitor().status1->port, quint16(7001));
        QCOMPARE(s.monitor().status2->port, quint16(7002));
        // HabTempoMax is -1, which reads as true, and HabTempoOcioso is 0, which reads as false.
        QCOMPARE(s.monitor().maxAlarm, true);
        QCOMPARE(s.monitor().idleAlarm, false);
        // IniWin is stored as False.
        QCOMPARE(s.startWithWindows(), false);
        QCOMPARE(s.database().host, QStringLiteral("db"));
        QCOMPARE(s.database().port, quint16(3307));
        QCOMPARE(s.database().user, QStringLiteral("u"));
        QCOMPARE(s.database().password, QStringLiteral("p"));
        QCOMPARE(s.database().name, QStringLiteral("vorlan"));
    }

    void stopsAtFailingRead_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("readsDone");
        QTest::addColumn<QString>("error");
        // Each row gives a value and its bad text, how many reads completed, and the error.
        // readsDone is one less than the failing read's number, so the failing read is not
        // counted.
        QTest::newRow("read 7") << QStringLiteral("PortaServidor") << QString() << 6
                                << QStringLiteral("'' is not a valid integer value");
        // 65536 does not fit a 16-bit port, so it is refused like any other non-integer text.
        QTest::newRow("read 12") << QStringLiteral("PortaServidorChat") << QStringLiteral("65536")
                                 << 11 << QStringLiteral("'65536' is not a valid integer value");
        // -1 is refused as a port, although -1 is accepted as a boolean.
        QTest::newRow("read 15") << QStringLiteral("PortaStatus2") << QStringLiteral("-1") << 14
                                 << QStringLiteral("'-1' is not a valid integer value");
        QTest::newRow("read 17") << QStringLiteral("IniWin") << QString() << 16
                                 << QStringLiteral("'' is not a valid boolean value");
        QTest::newRow("read 18") << QStringLiteral("HabTempoMax") << QStringLiteral("sim") << 17
                                 << QStringLiteral("'sim' is not a valid boolean value");
        QTest::newRow("read 30") << QStringLiteral("PortaBD") << QStringLiteral("x") << 29
                                 << QStringLiteral("'x' is not a valid integer value");
    }

    // Each section gets exactly what was read before the failure.
    void stopsAtFailingRead()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(int, readsDone);
        QFETCH(QString, error);
        SettingsStore().write(value, text);

        const StartupSettings s = read();

        QCOMPARE(s.readsDone(), readsDone);
        QCOMPARE(failureOf(s), error);
        const auto reached = [&](int read) {
            // A field is filled exactly when its read number is at most readsDone. In row "read
            // 12", readsDone is 11, so port2 (read 9) is set and listenPort (read 12) is not.
            return read <= readsDone;
        };
        QCOMPARE(s.listening().host1.has_value(), reached(6));
        QCOMPARE(s.listening().port1.has_value(), reached(7));
        QCOMPARE(s.listening().host2.has_value(), reached(8));
        QCOMPARE(s.listening().port2.has_value(), reached(9));
        QCOMPARE(s.chat().listenPort.has_value(), reached(12));
        QCOMPARE(s.monitor().status1.has_value(), reached(14));
        QCOMPARE(s.monitor().status2.has_value(), reached(16));
        QCOMPARE(s.startWithWindows().has_value(), reached(17));
        QCOMPARE(s.monitor().maxAlarm.has_value(), reached(18));
        QCOMPARE(s.monitor().idleAlarm.has_value(), reached(19));
        QCOMPARE(s.database().host.has_value(), reached(29));
        QCOMPARE(s.database().port.has_value(), reached(30));
        // Every row fails at read 30 or earlier, so the database name is never reached.
        QVERIFY(!s.database().name.has_value());
        // Editor values up to the failing read were shown, none after it.
        const QList<int> shownReads = { 1, 2, 3, 4, 5, 10, 11, 20, 21, 22, 23, 24, 25, 26, 27, 28 };
        QStringList expected;
        for (int i = 0; i < shownReads.size(); ++i) {
            if (reached(shownReads.at(i)))
                expected << kShown.at(i);
        }
        QCOMPARE(m_shown, expected);
    }

    // An editor that refuses to store what it was given ends the reads there.
    void editorRefusalEndsReads()
    {
        const StartupSettings s = read(QStringLiteral("TempoMax"));
        // TempoMax is shown at read 20, and the refused read still counts as done, unlike a failed
        // conversion.
        QCOMPARE(s.readsDone(), 20);
        QCOMPARE(failureOf(s), QStringLiteral("refused"));
        QCOMPARE(m_shown.last(), QStringLiteral("TempoMax"));
        // The idle alarm (read 19) came before the refusal, so it is set.
        QCOMPARE(s.monitor().idleAlarm, false);
        // The database host comes at read 29, after the refusal.
        QVERIFY(!s.database().host.has_value());

        // A refusal at the very first read leaves every section empty, since host1 only arrives at
        // read 6.
        const StartupSettings first = read(QStringLiteral("IPServidor"));
        QCOMPARE(first.readsDone(), 1);
        QCOMPARE(m_shown, QStringList { QStringLiteral("IPServidor") });
        QVERIFY(!first.listening().host1.has_value());
    }

    void emptyStoreEndsAtRead7()
    {
        QFile::remove(SettingsStore().location());
        // The key exists but holds no values, so every read gets empty text.
        SettingsStore().createKey();
        const StartupSettings s = read();
        QCOMPARE(s.readsDone(), 6);
        // Reads 1 to 6 accept empty text, and the port at read 7 is the first conversion to fail.
        QCOMPARE(failureOf(s), QStringLiteral("'' is not a valid integer value"));
        // host1 was read, so it holds a value, and that value is the empty text.
        QCOMPARE(s.listening().host1, QString());
    }
};

QTEST_GUILESS_MAIN(TstStartupSettings)
#include "tst_startupsettings.moc"
