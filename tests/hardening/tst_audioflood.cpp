/*
 * Floods one or both audio UDP listeners with a pool of junk datagrams at a fixed rate, then
 * checks that the listeners handled a fair share, the event loop never stalled, the heap grew less
 * than a set limit, and the next real clip is still stored and played. FloodRig supplies the
 * window and the temporary program folder. init builds a ListeningSection on two free local ports
 * and wires plain counters to the receiver's and player's signals. Each data row lists server
 * numbers 1 and 2, which index m_ports, together with the datagrams per second each sender sends.
 */
#include "FloodRig.h"
#include "FloodSender.h"
#include "Garbage.h"
#include "LoopProbe.h"
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "tests/support/Ports.h"
#include "tests/support/WaveBuilder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <memory>

using TestSupport::freePort;

// Both audio listeners under a flood of random, oversized and malformed
// datagrams: the window keeps answering, memory returns to its level, and
// the next real clip is stored and played as usual.
class TestAudioFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void floodThenValidClip_data();
    void floodThenValidClip();

private:
    // Reads whichever file the section currently stores clips in, giving an empty array if it
    // cannot be opened.
    QByteArray fileContent() const;

    FloodRig m_rig;
    ListeningSection *m_section = nullptr;
    quint16 m_ports[2] = { 0, 0 };
    qint64 m_written = 0;
    qint64 m_dropped = 0;
    qint64 m_played = 0;
};

void TestAudioFlood::initTestCase()
{
    QVERIFY(m_rig.begin());
}

void TestAudioFlood::init()
{
    QWidget *window = m_rig.newWindow();
    m_section = new ListeningSection(window, window);
    m_section->setProgramDirectory(m_rig.dir.path() + QLatin1Char('/'));
    m_ports[0] = freePort();
    m_ports[1] = freePort();
    // Two listeners on one port would collide, so the two ports must be non-zero and differ.
    QVERIFY(m_ports[0] && m_ports[1] && m_ports[0] != m_ports[1]);
    m_section->setAudioPorts(m_ports[0], m_ports[1]);
    // The recorder floods from this machine.
    m_section->configure(
        { .host1 = QStringLiteral("127.0.0.1"), .host2 = QStringLiteral("127.0.0.1") });
    QVERIFY(m_section->activateAudio());
    // Counters rather than signal spies: a spy's record of every emission
    // would itself grow the heap under measurement.
    m_written = m_dropped = m_played = 0;
    connect(m_section->audioReceiver(), &AudioReceiver::clipWritten, this, [this] { ++m_written; });
    connect(m_section->audioReceiver(), &AudioReceiver::datagramDropped, this,
            [this] { ++m_dropped; });
    connect(m_section->player(), &WavePlayer::clipStarted, this, [this] { ++m_played; });
    QVERIFY(m_rig.show(400, 300));
}

void TestAudioFlood::cleanup()
{
    m_rig.end();
}

QByteArray TestAudioFlood::fileContent() const
{
    QFile file(m_section->tempAudioFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestAudioFlood::floodThenValidClip_data()
{
    QTest::addColumn<QList<int>>("servers");
    QTest::addColumn<int>("perSecond");
    QTest::newRow("UDPAudio") << QList<int> { 1 } << 4000;
    QTest::newRow("UDPAudio2") << QList<int> { 2 } << 4000;
    // With both servers each sender runs at 3000 a second, so the two listeners together receive
    // 6000 a second.
    QTest::newRow("both at once") << QList<int> { 1, 2 } << 3000;
}

void TestAudioFlood::floodThenValidClip()
{
    QFETCH(QList<int>, servers);
    QFETCH(int, perSecond);
    constexpr int kFloodMs = 2000;
    const QList<QByteArray> pool = Garbage::audioPool(8501, 400);

    // Warm up: first clip, first garbage, so that lazily built state is in
    // the baseline and not counted as growth.
    {
        FloodSender warm(pool);
        // Server numbers start at 1, so subtracting 1 gives the port index; only the first
        // listener in the row is warmed up, for 200 ms.
        warm.flood(m_ports[servers.first() - 1], perSecond, 200);
        QTRY_VERIFY(warm.floodOver());
        QVERIFY(LoopProbe::runUntilDrained(m_section->audioReceiver()));
    }
    const qint64 heapBefore = LoopProbe::heapInUse();
    // m_played is not reset, because the clip check below compares against its value taken before
    // each send.
    m_written = m_dropped = 0;

    LoopProbe probe;
    probe.start();
    std::vector<std::unique_ptr<FloodSender>> senders;
    for (int server : servers) {
        senders.push_back(std::make_unique<FloodSender>(pool));
        senders.back()->flood(m_ports[server - 1], perSecond, kFloodMs);
    }
    qint64 sent = 0;
    for (auto &sender : senders) {
        while (!sender->floodOver())
            LoopProbe::run(20);
        sent += sender->finish();
    }
    // What the socket buffers still hold is handled.
    QVERIFY(LoopProbe::runUntilDrained(m_section->audioReceiver()));
    probe.stop();
    const qint64 handled = m_written + m_dropped;
    const qint64 growth = LoopProbe::heapInUse() - heapBefore;
    qInfo("sent %lld, handled %lld (%lld stored, %lld dropped), longest stall %lld ms "
          "(%lld ms of it running), heap growth %lld KiB",
          sent, handled, m_written, m_dropped, probe.longestStallMs(), probe.longestStallCpuMs(),
          growth / 1024);

    // Datagrams may be lost in full socket buffers, so only a fiftieth must arrive: if 8000 were
    // sent, at least 161 must have been stored or dropped.
    QVERIFY2(handled > sent / 50, "the flood hardly reached the listeners");
    QVERIFY2(!FloodRig::stalled(probe), "the event loop stalled under the flood");
    QVERIFY2(growth < FloodRig::kGrowthLimit, "memory did not return to its level");

    // The next real clip, on every flooded listener.
    for (int server : servers) {
        // A size and fill byte unique to each server make the file's content show whose clip was
        // stored; with both servers the second clip overwrites the first, so each is checked
        // before the next one is sent.
        const QByteArray clip = WaveBuilder::alawOfSize(1600 + server, char(0x10 + server));
        const qint64 played = m_played;
        QUdpSocket sender;
        QCOMPARE(
            sender.writeDatagram(clip, QHostAddress(QHostAddress::LocalHost), m_ports[server - 1]),
            qint64(clip.size()));
        QTRY_COMPARE(fileContent(), clip);
        QTRY_COMPARE(m_played, played + 1);
        // The clips must still go to the folder beside the program, not to the cache fallback.
        QCOMPARE(m_section->tempAudioFile(),
                 QDir(m_rig.dir.path()).filePath(QStringLiteral("audio/temp.wav")));
    }
}

QTEST_MAIN(TestAudioFlood)
#include "tst_audioflood.moc"
