#include "core/HostLookup.h"
#include "listen/AudioFileLocation.h"
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "tests/support/DeadProxy.h"
#include "tests/support/Ports.h"
#include "tests/support/WaveBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <memory>

using TestSupport::freePort;

// The audio listeners over real UDP: datagram size limit, the temporary
// file, the hand-over to the player, a port already taken, and audio only
// from the recorder (127.0.0.1 here; 127.0.0.2 is another host).
class TestLiveAudio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void usesAudioFolderOfProgramDirectory();
    void sizeLimit();
    void secondDatagramReplacesFirst();
    void bothListenersShareTheFile();
    void listenersBypassAProxy();
    void garbagePlaysNothing();
    void missingFolderIsCreated();
    void unwritableProgramFolderFallsBackToCache_data();
    void unwritableProgramFolderFallsBackToCache();
    void nowhereToWriteDropsSilently();
    void portTaken_data();
    void portTaken();
    void playerRejectsUnplayable();
    void onlyTheRecorderIsHeard();
    void recorderByName();

private:
    void send(quint16 port, const QByteArray &payload);
    QByteArray fileContent() const;
    void makeProgramFolderUnwritable(const QString &how);
    QString cacheVorlan() const;

    // Lives for the whole class; cleanup empties and recreates it between tests.
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    ListeningSection *m_section = nullptr;
    quint16 m_port = 0;
    quint16 m_port2 = 0;
    QStringList m_log;
    QUdpSocket m_sender;
};

void TestLiveAudio::initTestCase()
{
    // The cache fallback goes to a throw-away test location, not the user's.
    QStandardPaths::setTestModeEnabled(true);
}

QString TestLiveAudio::cacheVorlan() const
{
    // Some tests put a regular file at this path to block the cache fallback.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/vorlan");
}

void TestLiveAudio::init()
{
    // Both removals are needed: a previous run may have left either a file or a folder here.
    QFile::remove(cacheVorlan());
    QDir(cacheVorlan()).removeRecursively();
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).mkpath(QStringLiteral("audio"));
    m_window = std::make_unique<QWidget>();
    m_section = new ListeningSection(m_window.get(), m_window.get());
    // With the trailing slash, tempAudioFile still has a single slash; missingFolderIsCreated
    // passes the path without it and expects the same file.
    m_section->setProgramDirectory(m_dir.path() + QLatin1Char('/'));
    m_port = freePort();
    m_port2 = freePort();
    QVERIFY(m_port && m_port2 && m_port != m_port2);
    m_section->setAudioPorts(m_port, m_port2);
    // The recorder runs on this machine.
    m_section->configure(
        { .host1 = QStringLiteral("127.0.0.1"), .host2 = QStringLiteral("127.0.0.1") });
    m_log.clear();
    connect(m_section, &ListeningSection::logMessage, this,
            [this](const QString &message) { m_log.append(message); });
}

void TestLiveAudio::cleanup()
{
    m_window.reset();
    QFile::remove(cacheVorlan());
    QDir(cacheVorlan()).removeRecursively();
    // Removing and recreating the directory clears blockers made below it; init then recreates the
    // audio folder.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void TestLiveAudio::send(quint16 port, const QByteArray &payload)
{
    // The whole payload must leave as one datagram, otherwise the test fails.
    QCOMPARE(m_sender.writeDatagram(payload, QHostAddress(QHostAddress::LocalHost), port),
             qint64(payload.size()));
}

QByteArray TestLiveAudio::fileContent() const
{
    QFile file(m_section->tempAudioFile());
    // An unreadable file gives an empty array, so a comparison with a clip fails instead of
    // passing by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestLiveAudio::usesAudioFolderOfProgramDirectory()
{
    // The path is already fixed by setProgramDirectory, before the listeners are activated.
    QCOMPARE(m_section->tempAudioFile(), m_dir.path() + QStringLiteral("/audio/temp.wav"));
    QVERIFY(m_section->activateAudio());
    QVERIFY(m_section->audioReceiver()->isActive(1));
    QVERIFY(m_section->audioReceiver()->isActive(2));
}

void TestLiveAudio::sizeLimit()
{
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    QSignalSpy dropped(m_section->audioReceiver(), &AudioReceiver::datagramDropped);

    // 47804 bytes is one more than the largest datagram accepted; 47803 is the largest.
    const QByteArray tooBig = WaveBuilder::alawOfSize(47804, char(0x11));
    const QByteArray largest = WaveBuilder::alawOfSize(47803, char(0x22));
    send(m_port, tooBig);
    send(m_port, largest);

    // The oversized datagram comes first and is dropped, so the one write is the largest clip.
    QVERIFY(written.wait(2000));
    QCOMPARE(written.count(), 1);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(fileContent(), largest);
    QCOMPARE(played.count(), 1);
    // The player reports the data bytes after the 44-byte header: 47803 - 44 = 47759.
    QCOMPARE(played.first().at(0).toLongLong(), 47803 - 44);
    QVERIFY(m_log.isEmpty());
    // Audio is written and played without any listening connection.
    QVERIFY(!m_section->isConnected());
}

void TestLiveAudio::secondDatagramReplacesFirst()
{
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);

    // After the 44-byte header these carry 16000 and 800 data bytes, which the checks below
    // compare against.
    const QByteArray first = WaveBuilder::alawOfSize(16044, char(0x33));
    const QByteArray second = WaveBuilder::alawOfSize(844, char(0x44));
    send(m_port, first);
    send(m_port, second);

    QTRY_COMPARE(written.count(), 2);
    // The shorter second file leaves nothing of the first behind.
    QCOMPARE(fileContent(), second);
    QCOMPARE(played.count(), 2);
    QCOMPARE(played.at(0).at(0).toLongLong(), 16000);
    QCOMPARE(played.at(1).at(0).toLongLong(), 800);
}

void TestLiveAudio::bothListenersShareTheFile()
{
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    const QByteArray fromServer2 = WaveBuilder::alawOfSize(444, char(0x55));
    send(m_port2, fromServer2);
    QVERIFY(written.wait(2000));
    // clipWritten's first argument is the path written, the same file for either listener.
    QCOMPARE(written.first().at(0).toString(), m_section->tempAudioFile());
    QCOMPARE(fileContent(), fromServer2);

    const QByteArray fromServer1 = WaveBuilder::alawOfSize(144, char(0x66));
    send(m_port, fromServer1);
    QVERIFY(written.wait(2000));
    QCOMPARE(fileContent(), fromServer1);
}

// A proxy set for the whole application (a desktop's proxy settings may set
// one) is not asked: both listeners bind and hear the recorder directly.
void TestLiveAudio::listenersBypassAProxy()
{
    const TestSupport::DeadProxy proxy;
    m_sender.setProxy(QNetworkProxy::NoProxy); // the recorder's own socket
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    for (const quint16 port : { m_port, m_port2 }) {
        // The fill byte is the port's low seven bits, so each port gets its own clip content.
        const QByteArray clip = WaveBuilder::alawOfSize(144, char(port & 0x7f));
        send(port, clip);
        // Each wait needs a new clipWritten after the send in that pass.
        QVERIFY(written.wait(2000));
        QCOMPARE(fileContent(), clip);
    }
}

void TestLiveAudio::garbagePlaysNothing()
{
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    // Five bytes that are not a wave file.
    send(m_port, QByteArray("hello"));
    QVERIFY(written.wait(2000));
    // Written whole, handed to the player, which plays nothing and says nothing.
    QCOMPARE(fileContent(), QByteArray("hello"));
    QCOMPARE(played.count(), 0);
    QVERIFY(m_log.isEmpty());

    // The listener goes on with the next datagram.
    send(m_port, WaveBuilder::alawOfSize(100));
    QVERIFY(written.wait(2000));
    QCOMPARE(played.count(), 1);
}

void TestLiveAudio::missingFolderIsCreated()
{
    const QString audio = m_dir.path() + QStringLiteral("/audio");
    // Undoes the folder init made; setProgramDirectory must recreate it.
    QVERIFY(QDir(audio).removeRecursively());
    m_section->setProgramDirectory(m_dir.path());
    QCOMPARE(m_section->tempAudioFile(), audio + QStringLiteral("/temp.wav"));
    QVERIFY(QFileInfo(audio).isDir());

    // Removed while running: the next clip puts it back.
    QVERIFY(m_section->activateAudio());
    // Removed after activation, so only the write of the next clip can put it back.
    QVERIFY(QDir(audio).removeRecursively());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    const QByteArray clip = WaveBuilder::alawOfSize(300, char(0x02));
    send(m_port, clip);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.first().at(0).toString(), audio + QStringLiteral("/temp.wav"));
    QCOMPARE(fileContent(), clip);
    QCOMPARE(played.count(), 1);
    // Recreating the folder is enough, so the cache fallback is never touched.
    QVERIFY(!QFileInfo::exists(cacheVorlan()));
}

void TestLiveAudio::makeProgramFolderUnwritable(const QString &how)
{
    const QString audio = m_dir.path() + QStringLiteral("/audio");
    // The folder goes first so a regular file of the same name can be created in its place; the
    // file closes when blocker leaves scope.
    if (how == QLatin1String("below a file")) {
        // Nobody, root included, can create a folder below a regular file.
        QFile blocker(audio);
        QVERIFY(QDir(audio).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        // Any existing temp.wav file is removed first, so mkpath can put a folder of that name in
        // its place.
        QFile::remove(audio + QStringLiteral("/temp.wav"));
        QVERIFY(QDir(audio).mkpath(QStringLiteral("temp.wav")));
    }
}

void TestLiveAudio::unwritableProgramFolderFallsBackToCache_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("atStart");
    // Each blocking method is tried both before setProgramDirectory chooses the file and after the
    // listeners are already running.
    QTest::newRow("below a file, at start") << QStringLiteral("below a file") << true;
    QTest::newRow("temp.wav is a folder, at start") << QStringLiteral("folder") << true;
    QTest::newRow("below a file, while running") << QStringLiteral("below a file") << false;
    QTest::newRow("temp.wav is a folder, while running") << QStringLiteral("folder") << false;
}

void TestLiveAudio::unwritableProgramFolderFallsBackToCache()
{
    QFETCH(QString, how);
    QFETCH(bool, atStart);
    const QString cached = cacheVorlan() + QStringLiteral("/audio/temp.wav");
    // The fallback path sits below the test-mode cache folder.
    QCOMPARE(AudioFileLocation::cacheFile(), cached);
    // At start the cache is picked by setProgramDirectory; while running, the program folder is
    // picked first and the switch must happen when the clip arrives.
    if (atStart) {
        makeProgramFolderUnwritable(how);
        m_section->setProgramDirectory(m_dir.path());
        QCOMPARE(m_section->tempAudioFile(), cached);
    } else {
        QCOMPARE(m_section->tempAudioFile(), m_dir.path() + QStringLiteral("/audio/temp.wav"));
        makeProgramFolderUnwritable(how);
    }
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    QSignalSpy dropped(m_section->audioReceiver(), &AudioReceiver::datagramDropped);
    const QByteArray clip = WaveBuilder::alawOfSize(400, char(0x03));
    // Sent to the second listener, which must follow the same fallback.
    send(m_port2, clip);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.first().at(0).toString(), cached);
    QCOMPARE(m_section->tempAudioFile(), cached);
    QCOMPARE(fileContent(), clip);
    QCOMPARE(played.count(), 1);
    // Falling back to the cache is not counted as a drop.
    QCOMPARE(dropped.count(), 0);
    QVERIFY(m_log.isEmpty());
}

void TestLiveAudio::nowhereToWriteDropsSilently()
{
    makeProgramFolderUnwritable(QStringLiteral("below a file"));
    // A regular file at the cache folder's path blocks the fallback as well, after its parent
    // folders are made.
    QFile cacheBlocker(cacheVorlan());
    QVERIFY(QDir().mkpath(QFileInfo(cacheVorlan()).absolutePath()));
    QVERIFY(cacheBlocker.open(QIODevice::WriteOnly));
    cacheBlocker.close();
    m_section->setProgramDirectory(m_dir.path());
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    QSignalSpy dropped(m_section->audioReceiver(), &AudioReceiver::datagramDropped);
    send(m_port, WaveBuilder::alawOfSize(200, char(0x01)));
    // With both locations blocked, the clip is dropped without being written or played.
    QVERIFY(dropped.wait(2000));
    QCOMPARE(written.count(), 0);
    QCOMPARE(played.count(), 0);

    // The listener keeps running and chooses again once the cache is usable.
    QVERIFY(QFile::remove(cacheVorlan()));
    const QByteArray second = WaveBuilder::alawOfSize(300, char(0x02));
    send(m_port, second);
    QVERIFY(written.wait(2000));
    QCOMPARE(m_section->tempAudioFile(), cacheVorlan() + QStringLiteral("/audio/temp.wav"));
    QCOMPARE(fileContent(), second);
    QCOMPARE(played.count(), 1);
    QVERIFY(m_log.isEmpty());
}

void TestLiveAudio::portTaken_data()
{
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("firstActive");
    // taken picks which of the two test ports is occupied; firstActive is whether listener 1 still
    // binds.
    QTest::newRow("8501 taken") << 1 << false;
    QTest::newRow("8601 taken") << 2 << true;
}

void TestLiveAudio::portTaken()
{
    QFETCH(int, taken);
    QFETCH(bool, firstActive);
    // Bound for the whole test on AnyIPv4, which keeps the chosen port from being bound by the
    // section.
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress(QHostAddress::AnyIPv4), taken == 1 ? m_port : m_port2));

    // Activation fails as a whole but leaves no log line; listener 2 is never active in either
    // row.
    QVERIFY(!m_section->activateAudio());
    QCOMPARE(m_section->audioReceiver()->isActive(1), firstActive);
    QVERIFY(!m_section->audioReceiver()->isActive(2));
    QVERIFY(m_log.isEmpty());
}

void TestLiveAudio::playerRejectsUnplayable()
{
    WavePlayer player;
    QSignalSpy played(&player, &WavePlayer::clipStarted);
    // A RIFF/WAVE header followed by junk, then an empty array: neither plays or emits
    // clipStarted.
    QVERIFY(!player.playWave(QByteArray("RIFF\x10\0\0\0WAVEjunk", 16)));
    QVERIFY(!player.playWave(QByteArray()));
    QCOMPARE(played.count(), 0);
    // 44 + 8000 bytes gives 8000 data bytes at a sample rate of 8000.
    QVERIFY(player.playWave(WaveBuilder::alawOfSize(44 + 8000)));
    QCOMPARE(played.count(), 1);
    QCOMPARE(played.first().at(0).toLongLong(), 8000);
    QCOMPARE(played.first().at(1).toInt(), 8000);
    player.stop();
}

namespace {
// Filled by keepReceiverLines only while it is installed.
QStringList t_receiverLog;
QtMessageHandler t_previousHandler = nullptr;

// Keeps only the receiver's category and passes every message on to the handler installed before,
// so normal output goes on.
void keepReceiverLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "vorlan.listen.receiver")
        t_receiverLog.append(text);
    t_previousHandler(type, context, text);
}
} // namespace

// Another host's clips, on either port, are neither written nor played, with
// or without a listening connection; they are counted in the panel's tooltip
// and said once in the diagnostic log. The recorder's own are heard as ever.
void TestLiveAudio::onlyTheRecorderIsHeard()
{
    QVERIFY(m_section->activateAudio());
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    QSignalSpy foreign(m_section->audioReceiver(), &AudioReceiver::foreignDropped);
    QUdpSocket other;
    other.setProxy(QNetworkProxy::NoProxy);
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QByteArray clip = WaveBuilder::alawOfSize(8044, char(0x33));
    t_receiverLog.clear();
    t_previousHandler = qInstallMessageHandler(keepReceiverLines);
    // Three clips: the first port, the second, then the first again, so both ports and repeats are
    // covered.
    for (const quint16 port : { m_port, m_port2, m_port })
        QCOMPARE(other.writeDatagram(clip, QHostAddress(QHostAddress::LocalHost), port),
                 qint64(clip.size()));
    // The fourth foreign clip is sent after the section is shown as listening, covering the case
    // with a connection.
    m_section->ShowListeningState(QStringLiteral("7"), true);
    QCOMPARE(other.writeDatagram(clip, QHostAddress(QHostAddress::LocalHost), m_port),
             qint64(clip.size()));
    QTRY_COMPARE_WITH_TIMEOUT(foreign.count(), 4, 5000);
    qInstallMessageHandler(t_previousHandler);
    QCOMPARE(m_section->audioReceiver()->foreignDrops(), quint64(4));
    // Four drops, but the diagnostic line is written only once and names the foreign host.
    QCOMPARE(t_receiverLog.size(), 1);
    QVERIFY2(t_receiverLog.constFirst().contains(QStringLiteral("127.0.0.2")),
             qPrintable(t_receiverLog.constFirst()));
    // The panel's tooltip carries the drop count.
    QTRY_VERIFY(m_section->panel()->toolTip().contains(QStringLiteral(": 4 ")));
    QCOMPARE(written.count(), 0);
    QCOMPARE(played.count(), 0);
    QVERIFY(fileContent() != clip);

    const QByteArray own = WaveBuilder::alawOfSize(8044, char(0x44));
    send(m_port2, own);
    QVERIFY(written.wait(2000));
    QCOMPARE(fileContent(), own);
    QCOMPARE(played.count(), 1);
    // The recorder's own clip does not raise the foreign count.
    QCOMPARE(foreign.count(), 4);
}

// A host name in IPServidor: the addresses its look-up finds are the
// recorder's, and nothing is taken before it is known.
void TestLiveAudio::recorderByName()
{
    // A separate section in the same window, with its own ports and only server 1's host given as
    // a name.
    auto *section = new ListeningSection(m_window.get(), m_window.get());
    section->setProgramDirectory(m_dir.path() + QLatin1Char('/'));
    const quint16 port = freePort();
    const quint16 port2 = freePort();
    section->setAudioPorts(port, port2);
    section->configure({ .host1 = QStringLiteral("localhost") });
    QVERIFY(section->activateAudio());
    AudioReceiver *receiver = section->audioReceiver();
    QSignalSpy written(receiver, &AudioReceiver::clipWritten);
    QSignalSpy foreign(receiver, &AudioReceiver::foreignDropped);
    const QByteArray clip = WaveBuilder::alawOfSize(4044, char(0x55));
    send(port, clip);
    // Before the name is resolved no address is the recorder's, so even a localhost clip is
    // counted as foreign.
    QVERIFY(foreign.wait(2000));
    QCOMPARE(written.count(), 0);

    HostLookup lookup;
    // The addresses found by the look-up become server 1's recorder addresses.
    connect(&lookup, &HostLookup::addressesFound, receiver,
            [receiver](const QList<QHostAddress> &addresses) {
                receiver->setRecorderAddresses(1, addresses);
            });
    QHostAddress found;
    lookup.resolve(QStringLiteral("localhost"), [&](const QHostAddress &a) { found = a; });
    // The callback fills found; waiting on it makes sure the look-up has finished before the
    // checks.
    QTRY_VERIFY_WITH_TIMEOUT(!found.isNull(), 5000);
    QVERIFY(receiver->isRecorderAddress(QHostAddress(QHostAddress::LocalHost)));
    QVERIFY(!receiver->isRecorderAddress(QHostAddress(QStringLiteral("127.0.0.2"))));
    // Sent to the second port, the same clip is now written, and the foreign count stays at the
    // single earlier drop.
    send(port2, clip);
    QVERIFY(written.wait(2000));
    QCOMPARE(foreign.count(), 1);
}

QTEST_MAIN(TestLiveAudio)
#include "tst_liveaudio.moc"
