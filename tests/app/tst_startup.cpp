/*
 * Drives the main form's start-up against a settings store that each test writes, then checks
 * where the fixed read sequence stopped. Before each test, init points the main store at its own
 * ini file and swaps the error presenter and the confirmation asker for hooks that record what
 * they get. Each test builds a TDM and a TMainFormRemoteClient, calls FormCreate, and compares the
 * step it returns (7, 10 or 16), the captured error texts, the settings editors and the event log.
 * The log can hold its lines back while the database attempt runs, so the tests that read it wait
 * for isHeld to turn false first.
 */
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "core/ErrorReport.h"
#include "core/widgets/Confirmation.h"
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using TestSupport::freePort;

class TstStartup : public QObject
{
    Q_OBJECT

private:
    // Owns the per-test ini files; perTestPath builds each test's path inside it, and the
    // directory lasts as long as the test object.
    QTemporaryDir m_dir;
    // Every reported error text lands here instead of in a message box, so a test can compare the
    // exact messages and their count.
    QStringList m_errors;
    // Counts every question put through Confirmation, whatever its text.
    int m_asked = 0;
    // The reply the asker gives, and only to the exit question. init does not reset it, so each
    // test that closes the window sets it first.
    bool m_answer = false;

    // Writes the demo store with only TempoOcioso overridden; the default "2" gives a complete
    // store that passes every conversion.
    void writeCompleteStore(const QString &tempoOcioso = QStringLiteral("2"))
    {
        DemoStore().set(QStringLiteral("TempoOcioso"), tempoOcioso).write();
    }

private Q_SLOTS:
    // Runs before each test function, so no captured error or question carries over from the
    // previous test.
    void init()
    {
        SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                           TestSupport::perTestPath(m_dir, QStringLiteral(".ini")));
        m_errors.clear();
        m_asked = 0;
        ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
        Confirmation::setAsker([this](const QString &q) {
            ++m_asked;
            // Returns yes only for the exact exit question while m_answer is true; any other
            // question gets no.
            return q == QStringLiteral("Deseja realmente finalizar o aplicativo?") && m_answer;
        });
    }

    // Every widget named in the design must carry its object name as its accessible description.
    void designNamesAreAccessible()
    {
        TDM dm;
        TMainFormRemoteClient w(&dm);
        QStringList missing;
        int named = 0;
        for (const QWidget *child : w.findChildren<QWidget *>()) {
            const QString name = child->objectName();
            // Qt's own parts (the tab bar's scroll buttons among them) are no design widgets.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))
                || name.startsWith(QLatin1String("Scroll")))
                continue;
            // Counts only the widgets that get past the skip rules, which are the ones checked
            // against their description.
            ++named;
            if (child->accessibleDescription() != name)
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        // Samples names from across the window, so a section that failed to build shows up by
        // name.
        for (const char *name :
             { "PanelC1", "lbCanal12", "lbStatusC40", "lbTempoDuracaoC23", "Memo1", "edtURL",
               "cbHabTempoMax", "lbConect", "mChat", "cbCanal", "btSend" }) {
            const QWidget *widget = w.findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(widget, name);
        }
        // Keeps the check from passing trivially if the widgets lost their names and the loop
        // skipped nearly all of them.
        QVERIFY(named > 200);
    }

    // A store that exists with no values: the first integer read meets an empty text, so
    // FormCreate stops at step 7.
    void emptyStoreEndsAtFirstIntegerRead()
    {
        SettingsStore().createKey(); // an existing store without values (no store: tst_firstrun)
        TDM dm;
        TMainFormRemoteClient w(&dm);
        QCOMPARE(w.FormCreate(), 7);
        QCOMPARE(m_errors, QStringList { QStringLiteral("'' is not a valid integer value") });
        // The failed read leaves the store's key in place.
        QVERIFY(SettingsStore().keyExists());
        // Editors after the failing read stay empty, and nothing reaches the event log.
        QCOMPARE(w.settingsPage()->editor(QStringLiteral("edtURL"))->text(), QString());
        QVERIFY(w.eventLog()->messages().isEmpty());
        w.show(); // the window opens all the same
    }

    // Each row sets one stored value to a bad text; lastLoaded names an editor filled before that
    // read and notLoaded one after it. PortaBD rows leave notLoaded empty, so no later editor is
    // checked for them.
    void readOrderStopsAtFailingConversion_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("lastLoaded"); // an editor loaded before the failure
        QTest::addColumn<QString>("notLoaded"); // an editor after it
        QTest::newRow("PortaServidor")
            << QStringLiteral("PortaServidor") << QString()
            << QStringLiteral("'' is not a valid integer value") << QStringLiteral("edPortaStatus2")
            << QStringLiteral("edPortaServidor");
        QTest::newRow("IniWin") << QStringLiteral("IniWin") << QString()
                                << QStringLiteral("'' is not a valid boolean value")
                                << QStringLiteral("edPortaServidor2")
                                << QStringLiteral("edPathGrava");
        QTest::newRow("HabTempoMax")
            << QStringLiteral("HabTempoMax") << QStringLiteral("sim")
            << QStringLiteral("'sim' is not a valid boolean value")
            << QStringLiteral("edPortaServidor2") << QStringLiteral("edIPLocal");
        QTest::newRow("PortaBD") << QStringLiteral("PortaBD") << QStringLiteral("x")
                                 << QStringLiteral("'x' is not a valid integer value")
                                 << QStringLiteral("edNomeBanco") << QString();
        // Ports out of 0..65535 fail like any other number; none is wrapped.
        QTest::newRow("PortaServidor 70000")
            << QStringLiteral("PortaServidor") << QStringLiteral("70000")
            << QStringLiteral("'70000' is not a valid integer value")
            << QStringLiteral("edPortaStatus2") << QStringLiteral("edPortaServidor");
        QTest::newRow("PortaServidorChat 65536")
            << QStringLiteral("PortaServidorChat") << QStringLiteral("65536")
            << QStringLiteral("'65536' is not a valid integer value")
            << QStringLiteral("edPortaServidor2") << QStringLiteral("edPathGrava");
        QTest::newRow("PortaStatus2 -1")
            << QStringLiteral("PortaStatus2") << QStringLiteral("-1")
            << QStringLiteral("'-1' is not a valid integer value")
            << QStringLiteral("edPortaServidor2") << QStringLiteral("edPathGrava");
        QTest::newRow("PortaBD 70000") << QStringLiteral("PortaBD") << QStringLiteral("70000")
                                       << QStringLiteral("'70000' is not a valid integer value")
                                       << QStringLiteral("edNomeBanco") << QString();
    }

    void readOrderStopsAtFailingConversion()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, lastLoaded);
        QFETCH(QString, notLoaded);
        // The complete store comes first and then one value is overwritten, so only that one
        // conversion fails.
        writeCompleteStore();
        SettingsStore().write(value, text);
        TDM dm;
        TMainFormRemoteClient w(&dm);
        QCOMPARE(w.FormCreate(), 7);
        // Exactly one error is reported: the sequence ends at the first failure and reads nothing
        // further.
        QCOMPARE(m_errors, QStringList { error });
        QVERIFY(!w.settingsPage()->editor(lastLoaded)->text().isEmpty());
        if (!notLoaded.isEmpty())
            QVERIFY(w.settingsPage()->editor(notLoaded)->text().isEmpty());
        // The communication start-up never runs once the sequence has ended at step 7.
        QVERIFY(!w.eventLog()->messages().contains(
            QStringLiteral("Inicializando sistema de comunicação.")));
    }

    // 35791 is the last value accepted and 35792 the first that overflows. Negative and empty
    // values fail too, and every failing row ends at step 10.
    void idleTime_data()
    {
        QTest::addColumn<QString>("tempoOcioso");
        QTest::addColumn<int>("endStep");
        QTest::addColumn<QString>("error");
        QTest::newRow("0") << QStringLiteral("0") << 16 << QString();
        QTest::newRow("35791") << QStringLiteral("35791") << 16 << QString();
        QTest::newRow("35792") << QStringLiteral("35792") << 10
                               << QStringLiteral("Integer overflow");
        QTest::newRow("-1") << QStringLiteral("-1") << 10 << QStringLiteral("Range check error");
        QTest::newRow("empty") << QString() << 10
                               << QStringLiteral("'' is not a valid integer value");
    }

    void idleTime()
    {
        QFETCH(QString, tempoOcioso);
        QFETCH(int, endStep);
        QFETCH(QString, error);
        writeCompleteStore(tempoOcioso);
        TDM dm;
        TMainFormRemoteClient w(&dm);
        // Fresh free ports let the audio listeners bind, so success rows can reach their success
        // line.
        w.listening()->setAudioPorts(freePort(), freePort());
        QCOMPARE(w.FormCreate(), endStep);
        QCOMPARE(m_errors, error.isEmpty() ? QStringList() : QStringList { error });
        // The database's line comes when the attempt ends, before the rest.
        QTRY_VERIFY_WITH_TIMEOUT(!w.eventLog()->isHeld(), 30000);
        const QStringList log = w.eventLog()->messages();
        // The demo store's database is not reached here, so every row's log starts with the
        // database error.
        QCOMPARE(log.value(0),
                 QStringLiteral("Erro ao conectar ao banco de dados, verifique as configurações."));
        if (endStep == 16) {
            QCOMPARE(log.mid(1),
                     (QStringList {
                         QStringLiteral("Inicializando sistema de comunicação."),
                         QStringLiteral("Sistemas de comunicação inicializados com sucesso.") }));
            // After the full sequence the first page is current.
            QCOMPARE(w.pages()->currentIndex(), 0);
        } else {
            // A run that stops at step 10 logs only the database line.
            QCOMPARE(log.size(), 1);
        }
    }

    // A busy listener port is no start-up error: FormCreate still reaches 16 and reports nothing,
    // and the failure shows only as the log's last two lines.
    void listenerPortTaken()
    {
        writeCompleteStore();
        QUdpSocket squatter;
        // Port 0 lets the system pick a free port, which the squatter then holds for the rest of
        // the test.
        QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.listening()->setAudioPorts(squatter.localPort(), freePort());
        QCOMPARE(w.FormCreate(), 16);
        QVERIFY(m_errors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!w.eventLog()->isHeld(), 30000);
        const QStringList log = w.eventLog()->messages();
        QCOMPARE(log.mid(log.size() - 2),
                 (QStringList { QStringLiteral("Inicializando sistema de comunicação."),
                                QStringLiteral("Erro ao inicializar sistemas de comunicação.") }));
    }

    // A database server that takes the connection and never answers: the
    // attempt waits for its timeout off the window's thread. The polls and
    // the listeners start at once; their log lines wait behind the
    // database's line, so the log reads as the design's sequence.
    void silentDatabaseHoldsNothingBack()
    {
        // Binds to any free local port; serverPort then gives the port written as PortaBD.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QUdpSocket recorder; // both servers' status port
        QVERIFY(recorder.bind(QHostAddress::LocalHost, 0));
        DemoStore()
            .set(QStringLiteral("PortaBD"), QString::number(silent.serverPort()))
            .set(QStringLiteral("PortaStatus"), QString::number(recorder.localPort()))
            .set(QStringLiteral("PortaStatus2"), QString::number(recorder.localPort()))
            .write();
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.listening()->setAudioPorts(freePort(), freePort());
        // FormCreate returns at step 16 while the database attempt is still running.
        QCOMPARE(w.FormCreate(), 16);
        QVERIFY(m_errors.isEmpty());
        // The attempt is still on: the server has not said a word.
        QVERIFY(w.eventLog()->isHeld());
        QVERIFY(w.eventLog()->messages().isEmpty());
        // Listener 1 is already active even though the log is still held.
        QVERIFY(w.listening()->audioReceiver()->isActive(1));
        // The status poll goes out meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.hasPendingDatagrams() || !w.eventLog()->isHeld(), 20000);
        QVERIFY(recorder.hasPendingDatagrams());
        QVERIFY(w.eventLog()->isHeld());
        // Sizes the buffer to the pending datagram so it is read whole.
        QByteArray request(int(recorder.pendingDatagramSize()), '\0');
        recorder.readDatagram(request.data(), request.size());
        QCOMPARE(request, QByteArray("STATUS"));

        // Up to 60 s, since the attempt ends only when its timeout runs out.
        QTRY_VERIFY_WITH_TIMEOUT(!w.eventLog()->isHeld(), 60000);
        QCOMPARE(
            w.eventLog()->messages(),
            (QStringList {
                QStringLiteral("Erro ao conectar ao banco de dados, verifique as configurações."),
                QStringLiteral("Inicializando sistema de comunicação."),
                QStringLiteral("Sistemas de comunicação inicializados com sucesso.") }));
        // Each line keeps the time it happened at: the database's line the
        // time its attempt began, so the times still rise down the log.
        const QStringList lines = w.eventLog()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        // Compares the lines' first eight characters as text, which is where each line's time
        // sits.
        QVERIFY2(lines.at(0).left(8) <= lines.at(1).left(8),
                 qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Each close attempt asks once: a no keeps the window open and close returns false; a yes
    // closes it.
    void closeAsksFirst()
    {
        writeCompleteStore();
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.show();
        m_answer = false;
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(m_asked, 1);
        m_answer = true;
        QVERIFY(w.close());
        QCOMPARE(m_asked, 2);
    }

    // Fechar1Click asks once per click. A yes hides the window with no second question, so two
    // clicks make two questions.
    void trayFecharAsksOnce()
    {
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.show();
        m_answer = false;
        w.Fechar1Click();
        QVERIFY(w.isVisible());
        m_answer = true;
        w.Fechar1Click();
        QVERIFY(!w.isVisible());
        QCOMPARE(m_asked, 2); // Yes on "Fechar" closes without a second question
    }
};

// Builds the test program's main, which creates the application object and runs every private slot
// as a test.
QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
