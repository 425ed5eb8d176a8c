/*
 * Drives a ListeningSection inside a bare QWidget against two FakeRecorder servers over real UDP
 * on localhost, and checks the datagrams each server receives, the section's log lines and its
 * panel labels. Channels 1 to 20 go to the first server unchanged; 21 to 40 go to the second with
 * 20 taken off, so channel 23 is asked as ChamaCanal3 and stopped as DesligaC3. init builds a
 * fresh window, section and servers for every test. The section reads the user and address from
 * two line edits and its time from m_now, which tick advances one second before it calls the timer
 * slot directly. Requests finish asynchronously, so tests wait on requestFinished.
 */
#include "listen/ListeningSection.h"
#include "listen/SpinningIndicator.h"
#include "tests/listen/FakeRecorder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

// The listen and stop requests against fake recorder servers over real UDP,
// and the panel "Status da Conexão".
class TestListening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsDisconnected();
    void panelOnlyShowsTheChannel();
    void listenAccepted_data();
    void listenAccepted();
    void listenRefusedWithoutCall_data();
    void listenRefusedWithoutCall();
    void silentOrUnreachableServer_data();
    void silentOrUnreachableServer();
    void serverNamedByHost_data();
    void serverNamedByHost();
    void disabledChannelSendsNothing();
    void alreadyConnected_data();
    void alreadyConnected();
    void clickDuringPendingRequest_data();
    void clickDuringPendingRequest();
    void stopRequest_data();
    void stopRequest();
    void stopWithSilentServer();
    void stopWithoutConnection();
    void stopWithUnreadableChannel();
    void showStateConnectedOrder();
    void showStateDisconnectedClearsAll();
    void connectionTick_data();
    void connectionTick();
    void connectionTimerRuns();
    void connectionTimeAfterStall();

private:
    // One tick of the connection time, a second after the last on the clock.
    void tick();
    QLabel *label(const char *name) const;
    SpinningIndicator *roda() const;
    // Double-clicks channel on an enabled row and waits for the exchange.
    void listen(int channel);
    void connectTo(int channel);

    // Owns the whole widget tree. The section, the line edits and the servers below are its
    // children and are destroyed with it in cleanup.
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_edusuario = nullptr;
    QLineEdit *m_edtURL = nullptr;
    ListeningSection *m_section = nullptr;
    FakeRecorder *m_server1 = nullptr;
    FakeRecorder *m_server2 = nullptr;
    // Every logMessage of the section, in order. init empties it, and connectTo empties it again
    // after connecting.
    QStringList m_log;
    qint64 m_now = 0; // the section's clock, in ms
};

void TestListening::init()
{
    // A new parent for each test, so no connection state or received datagrams carry over from the
    // previous test.
    m_window = std::make_unique<QWidget>();
    m_edusuario = new QLineEdit(QStringLiteral("JOAO"), m_window.get());
    m_edtURL = new QLineEdit(QStringLiteral("192.168.0.10"), m_window.get());
    m_section = new ListeningSection(m_window.get(), m_window.get());
    m_server1 = new FakeRecorder(m_window.get());
    m_server2 = new FakeRecorder(m_window.get());
    // The lambdas read the line edits each time they are called, so lbUser and lbIP show whatever
    // the edits hold at that moment.
    m_section->setTextSources([user = m_edusuario] { return user->text(); },
                              [address = m_edtURL] { return address->text(); });
    m_section->configure({ .host1 = QStringLiteral("127.0.0.1"),
                           .port1 = m_server1->port(),
                           .host2 = QStringLiteral("127.0.0.1"),
                           .port2 = m_server2->port() });
    // After 200 ms without a reply the server counts as silent, which keeps those cases well under
    // the tests' 2000 ms waits.
    m_section->setReplyTimeout(200);
    m_now = 5000000;
    // Connection times come from m_now instead of the real clock, so tick and the tests move time
    // by hand.
    m_section->setClock([this] { return m_now; });
    m_log.clear();
    connect(m_section, &ListeningSection::logMessage, this,
            [this](const QString &message) { m_log.append(message); });
}

void TestListening::cleanup()
{
    // Destroys the section, edits and servers along with the window. init assigns fresh pointers
    // before the next test.
    m_window.reset();
}

QLabel *TestListening::label(const char *name) const
{
    auto *found = m_section->panel()->findChild<QLabel *>(QLatin1String(name));
    if (found)
        return found;
    // qFatal ends the run, so callers can use the result without a null check.
    qFatal("no label %s", name);
}

// May return null; startsDisconnected checks it before use.
SpinningIndicator *TestListening::roda() const
{
    return m_section->panel()->findChild<SpinningIndicator *>(QStringLiteral("Roda"));
}

void TestListening::listen(int channel)
{
    // The spy exists before the request is made, so a finish emitted inside requestListen is still
    // counted.
    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->requestListen(channel, QStringLiteral("Gravando"));
    QVERIFY(done.wait(2000));
}

void TestListening::tick()
{
    // The clock moves first, so the slot sees exactly one more second. The real timer plays no
    // part.
    m_now += 1000;
    m_section->tConectadoTimer();
}

void TestListening::connectTo(int channel)
{
    // A bare ConectadoC is enough to connect. Clearing the datagrams and the log leaves each test
    // only what follows.
    FakeRecorder *server = channel <= 20 ? m_server1 : m_server2;
    server->answer = "ConectadoC";
    listen(channel);
    QVERIFY(m_section->isConnected());
    server->received.clear();
    m_log.clear();
}

// The section keeps the connected channel itself: whatever the panel's
// label shows, the stop request and the messages name the channel connected.
void TestListening::panelOnlyShowsTheChannel()
{
    // Channel 27 would belong to server 2, yet the second listen names 5 and server 2 receives
    // nothing.
    connectTo(5);
    label("lbCanalConect")->setText(QStringLiteral("27"));

    m_section->requestListen(8, QStringLiteral("Gravando"));
    QCOMPARE(m_log, QStringList { QStringLiteral("Você já esta conectado ao 5") });
    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->btDesconectaClick();
    QVERIFY(done.wait(2000));
    QCOMPARE(m_server1->received, QList<QByteArray> { "DesligaC5" });
    QVERIFY(m_server2->received.isEmpty());
}

// A fresh section is disconnected, with a zero time, an empty channel, a stopped and disabled
// indicator and an idle connection timer. The button and the indicator carry their object names as
// accessible descriptions.
void TestListening::startsDisconnected()
{
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Desconectado"));
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:00"));
    QVERIFY(label("lbCanalConect")->text().isEmpty());
    QVERIFY(roda() && !roda()->isRunning() && !roda()->isEnabled());
    QVERIFY(!m_section->connectionTimer()->isActive());
    auto *button = m_section->panel()->findChild<QPushButton *>(QStringLiteral("btDesconecta"));
    QVERIFY(button);
    QCOMPARE(button->accessibleDescription(), QStringLiteral("btDesconecta"));
    QCOMPARE(roda()->accessibleDescription(), QStringLiteral("Roda"));
}

// The request carries the channel as numbered on its server: 21 becomes ChamaCanal1 and 40 becomes
// ChamaCanal20 on server 2. Answers such as x or ok connect just as ConectadoC5 does.
void TestListening::listenAccepted_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("server");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("row 5") << 5 << 1 << QByteArray("ChamaCanal5") << QByteArray("ConectadoC5");
    QTest::newRow("row 16") << 16 << 1 << QByteArray("ChamaCanal16") << QByteArray("x");
    QTest::newRow("row 20") << 20 << 1 << QByteArray("ChamaCanal20") << QByteArray("ok");
    QTest::newRow("row 21") << 21 << 2 << QByteArray("ChamaCanal1") << QByteArray("ok");
    QTest::newRow("row 23") << 23 << 2 << QByteArray("ChamaCanal3") << QByteArray("ConectadoC3");
    QTest::newRow("row 40") << 40 << 2 << QByteArray("ChamaCanal20") << QByteArray("ok");
    // Only the exact refusal of this channel refuses.
    QTest::newRow("other channel's refusal")
        << 5 << 1 << QByteArray("ChamaCanal5") << QByteArray("DesligadoC6");
    QTest::newRow("refusal with a suffix")
        << 23 << 2 << QByteArray("ChamaCanal3") << QByteArray("DesligadoC3 ");
}

void TestListening::listenAccepted()
{
    QFETCH(int, channel);
    QFETCH(int, server);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    FakeRecorder *target = server == 1 ? m_server1 : m_server2;
    FakeRecorder *other = server == 1 ? m_server2 : m_server1;
    target->answer = answer;

    listen(channel);

    // Exactly one datagram reaches the chosen server, and none reaches the other.
    QCOMPARE(target->received, QList<QByteArray> { request });
    QVERIFY(other->received.isEmpty());
    QVERIFY(m_section->isConnected());
    QCOMPARE(m_log, QStringList { QStringLiteral("Conectado ao Canal %1...").arg(channel) });
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Conectado"));
    QCOMPARE(label("lbCanalConect")->text(), QString::number(channel));
    // lbIP and lbUser come from the line edits set in init, not from the host configured for the
    // section.
    QCOMPARE(label("lbIP")->text(), QStringLiteral("192.168.0.10"));
    QCOMPARE(label("lbUser")->text(), QStringLiteral("JOAO"));
    QVERIFY(roda()->isRunning());
    QVERIFY(m_section->connectionTimer()->isActive());
    QVERIFY(!m_section->isRequestPending());
}

void TestListening::listenRefusedWithoutCall_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("answer");
    // The refusal names the channel as numbered on its server, as in DesligadoC3 for channel 23.
    QTest::newRow("row 5") << 5 << QByteArray("DesligadoC5");
    QTest::newRow("row 23 uses the server's number") << 23 << QByteArray("DesligadoC3");
}

void TestListening::listenRefusedWithoutCall()
{
    QFETCH(int, channel);
    QFETCH(QByteArray, answer);
    (channel <= 20 ? m_server1 : m_server2)->answer = answer;

    listen(channel);

    // The connecting line is logged before the refusal, and both lines name the panel's channel,
    // not the server's.
    const QStringList expected {
        QStringLiteral("Conectado ao Canal %1...").arg(channel),
        QStringLiteral("Não há nenhuma ligação corrente no Canal %1").arg(channel)
    };
    QCOMPARE(m_log, expected);
    QVERIFY(!m_section->isConnected());
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Desconectado"));
    QVERIFY(label("lbCanalConect")->text().isEmpty());
    QVERIFY(label("lbUser")->text().isEmpty());
    QVERIFY(!roda()->isRunning());
    QVERIFY(!m_section->connectionTimer()->isActive());
}

void TestListening::silentOrUnreachableServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("closedPort");
    QTest::newRow("silent server") << QStringLiteral("127.0.0.1") << false;
    QTest::newRow("nobody on the port") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("no address") << QString() << false;
    QTest::newRow("not an address") << QStringLiteral("servidor..") << false;
    QTest::newRow("name that does not resolve") << QStringLiteral("nao-existe.invalid") << false;
}

void TestListening::silentOrUnreachableServer()
{
    QFETCH(QString, host);
    QFETCH(bool, closedPort);
    m_section->configure({ .host2 = host });
    if (closedPort) {
        quint16 port = 0;
        {
            // The probe socket takes a free port from the system and closes at the end of this
            // block, so nothing listens on the port handed to the section.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
            port = probe.localPort();
        }
        m_section->configure({ .port2 = port });
    }

    listen(30);

    // Each case ends with the same single line and no connection.
    QCOMPARE(m_log, QStringList { QStringLiteral("Servidor não responde.") });
    QVERIFY(!m_section->isConnected());
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Desconectado"));
    QVERIFY(!m_section->isRequestPending());
}

void TestListening::serverNamedByHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("host name in capitals") << QStringLiteral("LOCALHOST");
    QTest::newRow("localhost") << QStringLiteral("localhost");
    QTest::newRow("address") << QStringLiteral("127.0.0.1");
}

// IPServidor is a host name or an address; the listen and the stop request
// reach the server either way.
void TestListening::serverNamedByHost()
{
    QFETCH(QString, host);
    m_section->configure({ .host1 = host, .host2 = host });
    m_server2->answer = "ConectadoC3";

    listen(23);
    QCOMPARE(m_log, QStringList { QStringLiteral("Conectado ao Canal 23...") });
    QVERIFY(m_section->isConnected());

    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->btDesconectaClick();
    QVERIFY(done.wait(2000));
    // The second server receives both the listen and the stop, whichever form the host takes.
    QCOMPARE(m_server2->received, (QList<QByteArray> { "ChamaCanal3", "DesligaC3" }));
    // The stop's reply adds no log line.
    QCOMPARE(m_log.size(), 1);
}

void TestListening::disabledChannelSendsNothing()
{
    // Server 1 would connect channel 12 if asked. The Desabilitado status keeps the request from
    // being sent at all, and the section is free again at once.
    m_server1->answer = "ConectadoC12";
    m_section->requestListen(12, QStringLiteral("Desabilitado"));
    QCOMPARE(m_log, QStringList { QStringLiteral("O Canal 12 está desabilitado") });
    QVERIFY(!m_section->isRequestPending());

    // The next request is the first datagram the server sees.
    listen(13);
    QCOMPARE(m_server1->received, QList<QByteArray> { "ChamaCanal13" });
}

void TestListening::alreadyConnected_data()
{
    // Any listen while connected to 5 is refused with a line naming 5, including a listen on 5
    // itself. For row 1 the line starts with the user name from m_edusuario.
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("line");
    QTest::newRow("row 9") << 9 << QStringLiteral("Você já esta conectado ao 5");
    QTest::newRow("row 1 starts with the user")
        << 1 << QStringLiteral("JOAO você já esta conectado ao 5");
    QTest::newRow("row 5 itself") << 5 << QStringLiteral("Você já esta conectado ao 5");
}

void TestListening::alreadyConnected()
{
    QFETCH(int, channel);
    QFETCH(QString, line);
    connectTo(5);

    m_section->requestListen(channel, QStringLiteral("Gravando"));
    QCOMPARE(m_log, QStringList { line });
    // The refusal is immediate: no request waits for a reply.
    QVERIFY(!m_section->isRequestPending());

    // Nothing was sent: the stop request is the next datagram.
    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->btDesconectaClick();
    QVERIFY(done.wait(2000));
    QCOMPARE(m_server1->received, QList<QByteArray> { "DesligaC5" });
}

void TestListening::clickDuringPendingRequest_data()
{
    // Clicks are "listen N" (a double-click on row N) and "stop" ("Desconectar").
    QTest::addColumn<int>("connectedTo");
    // connectedTo 0 starts disconnected; any other value runs connectTo first. answer is what
    // server 1 replies from then on, received is the datagrams it gets and log is the lines, in
    // order.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("during");
    QTest::addColumn<QList<QByteArray>>("received");
    QTest::addColumn<QStringList>("log");
    const QString listen6 = QStringLiteral("listen 6");
    const QString stop = QStringLiteral("stop");
    const QString connected5 = QStringLiteral("Conectado ao Canal 5...");
    const QString noReply = QStringLiteral("Servidor não responde.");
    // The queued double-click runs once the listen is accepted and is refused as already
    // connected, so only one datagram is sent.
    QTest::newRow("double-click while listening is asked")
        << 0 << QByteArray("ConectadoC") << QStringLiteral("listen 5") << QStringList { listen6 }
        << QList<QByteArray> { "ChamaCanal5" }
        << QStringList { connected5, QStringLiteral("Você já esta conectado ao 5") };
    // The queued stop runs after the connection, sends its own datagram and adds no line.
    QTest::newRow("Desconectar while listening is asked")
        << 0 << QByteArray("ConectadoC") << QStringLiteral("listen 5") << QStringList { stop }
        << QList<QByteArray> { "ChamaCanal5", "DesligaC5" } << QStringList { connected5 };
    // With no answer each request times out in turn, so the queued listen is still sent and both
    // log the no-reply line.
    QTest::newRow("double-click after a silent server")
        << 0 << QByteArray() << QStringLiteral("listen 5") << QStringList { listen6 }
        << QList<QByteArray> { "ChamaCanal5", "ChamaCanal6" } << QStringList { noReply, noReply };
    // Only the first click made during the wait is kept. The stop and listen 7 after it leave no
    // datagram and no line.
    QTest::newRow("one click kept, later ones dropped")
        << 0 << QByteArray("ConectadoC") << QStringLiteral("listen 5")
        << QStringList { listen6, stop, QStringLiteral("listen 7") }
        << QList<QByteArray> { "ChamaCanal5" }
        << QStringList { connected5, QStringLiteral("Você já esta conectado ao 5") };
    // The first stop's reply changes nothing, so the section is still connected and the queued
    // stop sends DesligaC5 again.
    QTest::newRow("Desconectar during a stop request")
        << 5 << QByteArray("DesligouC5") << stop << QStringList { stop }
        << QList<QByteArray> { "DesligaC5", "DesligaC5" } << QStringList();
    // A disabled row queued behind a stop logs its line after the reply and sends nothing.
    QTest::newRow("disabled row during a stop request")
        << 5 << QByteArray("DesligouC5") << stop << QStringList { QStringLiteral("disabled 12") }
        << QList<QByteArray> { "DesligaC5" }
        << QStringList { QStringLiteral("O Canal 12 está desabilitado") };
}

// A click while a request waits for its reply is handled after it, with its
// log line, as it would be behind a request that blocks.
void TestListening::clickDuringPendingRequest()
{
    QFETCH(int, connectedTo);
    QFETCH(QByteArray, answer);
    QFETCH(QString, first);
    QFETCH(QStringList, during);
    QFETCH(QList<QByteArray>, received);
    QFETCH(QStringList, log);
    if (connectedTo)
        connectTo(connectedTo);
    m_server1->answer = answer;
    // Turns a pair such as listen 6 or disabled 12 into the call a double-click makes, with the
    // row status Gravando or Desabilitado. stop presses Desconectar instead.
    auto click = [this](const QString &action) {
        const QStringList words = action.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("stop"))
            m_section->btDesconectaClick();
        else
            m_section->requestListen(words.at(1).toInt(),
                                     words.at(0) == QLatin1String("disabled")
                                         ? QStringLiteral("Desabilitado")
                                         : QStringLiteral("Gravando"));
    };

    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    click(first);
    // The first request is still waiting right after the click, so the clicks below arrive during
    // the wait.
    QVERIFY(m_section->isRequestPending());
    for (const QString &action : during)
        click(action);
    QVERIFY(m_log.isEmpty()); // nothing is handled before the reply
    // Waits for as many finished requests as expected datagrams. 3000 ms covers two 200 ms
    // timeouts in the silent row.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), received.size(), 3000);
    QVERIFY(!m_section->isRequestPending());
    QCOMPARE(m_server1->received, received);
    QCOMPARE(m_log, log);
}

void TestListening::stopRequest_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("server");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    // The stop names the channel as numbered on its server, so 33 becomes DesligaC13 on server 2.
    // The odd reply DesligadoC3 is handled like DesligouC3.
    QTest::newRow("channel 33") << 33 << 2 << QByteArray("DesligaC13") << QByteArray("DesligouC13");
    QTest::newRow("channel 20") << 20 << 1 << QByteArray("DesligaC20") << QByteArray("DesligouC20");
    QTest::newRow("channel 21") << 21 << 2 << QByteArray("DesligaC1") << QByteArray("DesligouC1");
    QTest::newRow("odd reply") << 3 << 1 << QByteArray("DesligaC3") << QByteArray("DesligadoC3");
}

void TestListening::stopRequest()
{
    QFETCH(int, channel);
    QFETCH(int, server);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    connectTo(channel);
    FakeRecorder *target = server == 1 ? m_server1 : m_server2;
    FakeRecorder *other = server == 1 ? m_server2 : m_server1;
    // Cleared so the check below sees only what the stop sends.
    other->received.clear();
    target->answer = answer;

    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->btDesconectaClick();
    QVERIFY(done.wait(2000));

    QCOMPARE(target->received, QList<QByteArray> { request });
    QVERIFY(other->received.isEmpty());
    // The reply changes nothing: the poll ends the listening later.
    QVERIFY(m_log.isEmpty());
    QVERIFY(m_section->isConnected());
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Conectado"));
    QCOMPARE(label("lbCanalConect")->text(), QString::number(channel));

    // Reporting the channel as not listening, as the poll would, disconnects the section without a
    // log line.
    m_section->ShowListeningState(QString::number(channel), false);
    QVERIFY(!m_section->isConnected());
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Desconectado"));
    QVERIFY(m_log.isEmpty());
}

void TestListening::stopWithSilentServer()
{
    connectTo(33);
    // With the answer cleared server 2 stays silent. The stop times out, logs the no-reply line
    // and leaves the section connected on 33.
    m_server2->answer.clear();
    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->btDesconectaClick();
    QVERIFY(done.wait(2000));
    QCOMPARE(m_server2->received, QList<QByteArray> { "DesligaC13" });
    QCOMPARE(m_log, QStringList { QStringLiteral("Servidor não responde.") });
    QVERIFY(m_section->isConnected());
    QCOMPARE(label("lbCanalConect")->text(), QStringLiteral("33"));
}

void TestListening::stopWithoutConnection()
{
    auto *button = m_section->panel()->findChild<QPushButton *>(QStringLiteral("btDesconecta"));
    // A real mouse click on Desconectar while not connected logs a line and sends nothing to
    // either server.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_log, QStringList { QStringLiteral("Você não esta conectado a nenhum canal.") });
    QVERIFY(!m_section->isRequestPending());
    QVERIFY(m_server1->received.isEmpty());
    QVERIFY(m_server2->received.isEmpty());
}

void TestListening::stopWithUnreadableChannel()
{
    // The flag and the label are set by hand, so lbCanalConect holds abc, which the stop cannot
    // read as a channel number. The section logs the conversion message and sends nothing.
    m_section->setConnected(true);
    m_section->ShowListeningState(QStringLiteral("abc"), true);
    m_log.clear();
    m_section->btDesconectaClick();
    QCOMPARE(m_log,
             QStringList { QStringLiteral("Não é possível converter abc para um valor inteiro") });
    QVERIFY(!m_section->isRequestPending());
}

void TestListening::showStateConnectedOrder()
{
    // At the moment of the log line the labels before it are set, the ones
    // after it not yet.
    struct Seen
    {
        // running starts false and timer starts true, so the checks below pass only if the handler
        // ran.
        bool running = false;
        QString user, channel, ip, status;
        bool timer = true;
    } seen;
    // Takes a snapshot of the panel at the moment the log line is emitted.
    connect(m_section, &ListeningSection::logMessage, this, [&](const QString &) {
        seen = { roda()->isRunning(),
                 label("lbUser")->text(),
                 label("lbCanalConect")->text(),
                 label("lbIP")->text(),
                 label("lbConect")->text(),
                 m_section->connectionTimer()->isActive() };
    });
    m_section->setConnectionTime(0, 3, 7);
    m_section->ShowListeningState(QStringLiteral("17"), true);

    QCOMPARE(m_log, QStringList { QStringLiteral("Conectado ao Canal 17...") });
    QVERIFY(seen.running);
    QCOMPARE(seen.user, QStringLiteral("JOAO"));
    QCOMPARE(seen.channel, QStringLiteral("17"));
    QCOMPARE(seen.ip, QStringLiteral("192.168.0.10"));
    // lbConect and the timer are set only after the log line. The indicator, user, channel and IP
    // are already set by then.
    QCOMPARE(seen.status, QStringLiteral("Desconectado"));
    QVERIFY(!seen.timer);
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Conectado"));
    QVERIFY(m_section->connectionTimer()->isActive());
    // The caller owns the flag; the counters carry on.
    QVERIFY(!m_section->isConnected());
    tick();
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:03:08"));
}

void TestListening::showStateDisconnectedClearsAll()
{
    // Counters at 1:02:03 and one tick give 01:02:04, so the reset below can be seen.
    connectTo(7);
    m_section->setConnectionTime(1, 2, 3);
    tick();
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("01:02:04"));

    // The channel passed need not match the connected one, here 3 against 7. False clears the
    // whole panel, stops the indicator and the timer, and zeroes the counters without a log line.
    m_section->ShowListeningState(QStringLiteral("3"), false);

    QVERIFY(m_log.isEmpty());
    QVERIFY(!m_section->isConnected());
    QVERIFY(!roda()->isRunning());
    QVERIFY(!roda()->isEnabled());
    QVERIFY(label("lbUser")->text().isEmpty());
    QCOMPARE(label("lbConect")->text(), QStringLiteral("Desconectado"));
    QVERIFY(label("lbCanalConect")->text().isEmpty());
    QVERIFY(label("lbIP")->text().isEmpty());
    QVERIFY(!m_section->connectionTimer()->isActive());
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:00"));
    // The counters restart from zero.
    tick();
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:01"));
}

void TestListening::connectionTick_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("errors");
    // Each row sets the counters and ticks once, so 0:00:59 carries to 00:01:00 and 0:59:59 to
    // 01:00:00. errors is the number of erro lines expected.
    QTest::newRow("first second") << 0 << 0 << 0 << QStringLiteral("00:00:01") << 0;
    QTest::newRow("minute carry") << 0 << 0 << 59 << QStringLiteral("00:01:00") << 0;
    QTest::newRow("hour carry") << 0 << 59 << 59 << QStringLiteral("01:00:00") << 0;
    QTest::newRow("last second of the day") << 23 << 59 << 58 << QStringLiteral("23:59:59") << 0;
    // The label stops at the day's last second, however the day was passed.
    QTest::newRow("24 hours") << 23 << 59 << 59 << QStringLiteral("23:59:59") << 1;
    QTest::newRow("past 24 hours") << 30 << 0 << 0 << QStringLiteral("23:59:59") << 1;
}

void TestListening::connectionTick()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QFETCH(int, errors);
    // The first tick leaves 23:59:58 on the label, so a row ending at 23:59:59 shows the label was
    // written, not left as it was.
    m_section->setConnectionTime(23, 59, 57);
    tick(); // the label shows 23:59:58
    m_section->setConnectionTime(hours, minutes, seconds);
    tick();
    QCOMPARE(label("lbTempoConect")->text(), text);
    // Every line logged is erro, and there are exactly errors of them.
    QCOMPARE(m_log.count(QStringLiteral("erro")), errors);
    QCOMPARE(m_log.size(), errors);
    // Every further tick past a day logs again.
    if (errors) {
        tick();
        QCOMPARE(m_log, (QStringList { QStringLiteral("erro"), QStringLiteral("erro") }));
        QCOMPARE(label("lbTempoConect")->text(), text);
    }
}

// The running timer shows the clock's time since the connection was shown.
void TestListening::connectionTimerRuns()
{
    // A 10 ms interval lets the real timer fire within the test. The first timeout comes with
    // m_now unchanged and shows 00:00:00.
    m_section->connectionTimer()->setInterval(10);
    connectTo(2);
    QSignalSpy ticks(m_section->connectionTimer(), &QTimer::timeout);
    QVERIFY(ticks.wait(5000));
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:00"));
    // 3400 ms after connecting shows 00:00:03, and 100 ms more makes 3500 ms, which shows
    // 00:00:04.
    m_now += 3400;
    QTRY_COMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:03"));
    m_now += 100; // rounded to the nearest second
    QTRY_COMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:04"));
    // Stopped so no further ticks run before cleanup.
    m_section->connectionTimer()->stop();
}

// The window held up for 5 s: no tick came meanwhile, and the next one shows
// the true connection time.
void TestListening::connectionTimeAfterStall()
{
    connectTo(4);
    // One tick, a 5000 ms stall and one more tick give 1000 + 5000 + 1000 = 7000 ms since
    // connecting. The label reads 00:00:07, not the two seconds the ticks alone would give, and
    // nothing is logged.
    tick();
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:01"));
    m_now += 5000;
    tick();
    QCOMPARE(label("lbTempoConect")->text(), QStringLiteral("00:00:07"));
    QVERIFY(m_log.isEmpty());
}

QTEST_MAIN(TestListening)
#include "tst_listening.moc"
