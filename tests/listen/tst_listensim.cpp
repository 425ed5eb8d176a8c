/*
 * Runs a ListeningSection against the simulator process, which initTestCase starts once for the
 * whole class with two audio ports and every channel in a call except 1-10. init gives each test a
 * fresh window and section pointed at the simulator's two listen ports, activates audio on the
 * shared ports and collects every logMessage into m_log. The section is created with the window
 * and is not deleted on its own; cleanup resets the window. listen() sends a listen request and
 * blocks until requestFinished, so each test can check the log and the connection state right
 * after the reply.
 */
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "tests/support/Ports.h"
#include "tests/support/SimPeer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <memory>

using TestSupport::freePort;

// Live listening against the project's simulator: the listening control and
// the audio stream it sends while a call is listened to.
class TestListenSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noCallIsRefused();
    void listenedCallStreamsAudio();
    void stopIsConfirmedWithoutLogLine();

private:
    void listen(int channel);

    SimPeer m_sim;
    // Index 0 is passed as --audio-port (server 1), index 1 as --audio-port2 (server 2); both stay
    // the same for every test.
    quint16 m_audioPorts[2] = { 0, 0 };
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    // Only valid between init and cleanup.
    ListeningSection *m_section = nullptr;
    QStringList m_log;
};

void TestListenSim::initTestCase()
{
    m_audioPorts[0] = freePort();
    m_audioPorts[1] = freePort();
    // Rejects a zero port or the two ports being equal, because both listeners must bind
    // separately.
    QVERIFY(m_audioPorts[0] && m_audioPorts[1] && m_audioPorts[0] != m_audioPorts[1]);
    // Every channel but 1-10 is in a call.
    QVERIFY(m_sim.start({ QStringLiteral("--audio-port"), QString::number(m_audioPorts[0]),
                          QStringLiteral("--audio-port2"), QString::number(m_audioPorts[1]),
                          QStringLiteral("--all-calls") },
                        { QStringLiteral("hangup 1-10") }));
}

void TestListenSim::cleanupTestCase()
{
    m_sim.stop();
}

void TestListenSim::init()
{
    // With the audio folder present, the temporary clip lands in the program directory.
    QDir(m_dir.path()).mkpath(QStringLiteral("audio"));
    m_window = std::make_unique<QWidget>();
    m_section = new ListeningSection(m_window.get(), m_window.get());
    m_section->setProgramDirectory(m_dir.path());
    m_section->configure({ .host1 = QStringLiteral("127.0.0.1"),
                           .port1 = m_sim.listenPort(1),
                           .host2 = QStringLiteral("127.0.0.1"),
                           .port2 = m_sim.listenPort(2) });
    m_section->setAudioPorts(m_audioPorts[0], m_audioPorts[1]);
    QVERIFY(m_section->activateAudio());
    m_log.clear();
    connect(m_section, &ListeningSection::logMessage, this,
            [this](const QString &message) { m_log.append(message); });
}

void TestListenSim::cleanup()
{
    m_window.reset();
}

void TestListenSim::listen(int channel)
{
    // The spy exists before the request is sent, so a reply emitted during requestListen is still
    // counted.
    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->requestListen(channel, QStringLiteral("Gravando"));
    QVERIFY(done.wait(3000));
}

void TestListenSim::noCallIsRefused()
{
    // The simulator may take the hang-ups of start-up a little after it has
    // printed its ports: ask again until channel 5 is free.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Cleared on each attempt so lines from earlier attempts do not add up to two.
            m_log.clear();
            listen(5);
            // A refused request logs two lines; the second is the refusal checked below.
            return m_log.size() == 2;
        }(),
        3000);
    QCOMPARE(m_log.at(1), QStringLiteral("Não há nenhuma ligação corrente no Canal 5"));
    QVERIFY(!m_section->isConnected());
}

void TestListenSim::listenedCallStreamsAudio()
{
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    listen(23);
    // Channel 23 is outside the hung-up range 1-10, so it has a call and the only line is the
    // connect message.
    QCOMPARE(m_log, QStringList { QStringLiteral("Conectado ao Canal 23...") });
    QVERIFY(m_section->isConnected());
    // Server 2's stream arrives on the second audio port as A-law 8 kHz clips.
    QTRY_VERIFY_WITH_TIMEOUT(played.count() >= 2, 3000);
    // clipStarted's second argument is the sample rate and its first is a byte count.
    QCOMPARE(played.first().at(1).toInt(), 8000);
    QVERIFY(played.first().at(0).toLongLong() > 0);
    // More than the 44-byte WAV header, so the file holds audio data.
    QVERIFY(QFileInfo(m_section->tempAudioFile()).size() > 44);

    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    // Waiting for the reply keeps a request from still being open when cleanup destroys the
    // section.
    m_section->btDesconectaClick();
    QVERIFY(done.wait(3000));
}

void TestListenSim::stopIsConfirmedWithoutLogLine()
{
    listen(33);
    QVERIFY(m_section->isConnected());
    // Cleared so only lines produced by the stop reply are counted.
    m_log.clear();
    QSignalSpy done(m_section, &ListeningSection::requestFinished);
    m_section->btDesconectaClick();
    QVERIFY(done.wait(3000));
    // A reply came (a silent server would log), and it changes nothing.
    QVERIFY(m_log.isEmpty());
    QVERIFY(m_section->isConnected());
}

QTEST_MAIN(TestListenSim)
#include "tst_listensim.moc"
