#include "FileFault.h"
#include "listen/AudioFileLocation.h"
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "tests/support/WaveBuilder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// TempAudioFile faults the listen tests leave out: a file locked against
// writing while the program runs, a disk that fills up in the middle of a
// clip, and what another local user could do: plant a link or a pipe at the
// file's name, read the clips, or own or share the folder. No clip is ever
// played half-written or written through a planted name, nothing is shown
// to the user, and listening goes on.
class TestAudioFileFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lockedWhileRunningMovesToCache();
    void fullDiskDropsTheClipNotTheNext();
    void plantedNameIsReplaced_data();
    void plantedNameIsReplaced();
    void clipsAreForTheUserAlone();
    void folderOthersControlIsNotUsed_data();
    void folderOthersControlIsNotUsed();
    void playsTheBytesReceived();

private:
    void send(const QByteArray &payload);
    QString programFile() const;
    QString audioFolder() const { return QFileInfo(programFile()).absolutePath(); }
    static QStringList entries(const QString &folder);
    // The program's folder under the user's cache, the parent of its audio folder.
    static QString cacheVorlan()
    {
        return QFileInfo(QFileInfo(AudioFileLocation::cacheFile()).absolutePath()).absolutePath();
    }
    static int mode(const QString &path);
    static QByteArray content(const QString &path);

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    ListeningSection *m_section = nullptr;
    quint16 m_port = 0;
    QStringList m_log;
};

void TestAudioFileFaults::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestAudioFileFaults::init()
{
    QDir(cacheVorlan()).removeRecursively();
    m_window = std::make_unique<QWidget>();
    m_section = new ListeningSection(m_window.get(), m_window.get());
    m_section->setProgramDirectory(m_dir.path() + QLatin1Char('/'));
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    m_port = probe.localPort();
    probe.close();
    m_section->setAudioPorts(m_port, 0);
    m_section->configure({ .host1 = QStringLiteral("127.0.0.1") }); // the recorder
    QVERIFY(m_section->activateAudio());
    m_log.clear();
    connect(m_section, &ListeningSection::logMessage, this,
            [this](const QString &m) { m_log << m; });
}

void TestAudioFileFaults::cleanup()
{
    FileFault::setImmutable(programFile(), false);
    m_window.reset();
    QDir(cacheVorlan()).removeRecursively();
    QDir(audioFolder()).removeRecursively();
}

QStringList TestAudioFileFaults::entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System);
}

int TestAudioFileFaults::mode(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

QString TestAudioFileFaults::programFile() const
{
    return AudioFileLocation::programFile(m_dir.path());
}

QByteArray TestAudioFileFaults::content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestAudioFileFaults::send(const QByteArray &payload)
{
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(payload, QHostAddress(QHostAddress::LocalHost), m_port),
             qint64(payload.size()));
}

void TestAudioFileFaults::lockedWhileRunningMovesToCache()
{
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    const QByteArray first = WaveBuilder::alawOfSize(300, char(0x01));
    send(first);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.takeFirst().at(0).toString(), programFile());

    // Another program (or an administrator) locks the file.
    if (!FileFault::setImmutable(programFile(), true))
        QSKIP("the immutable flag needs root and a file system that keeps it");
    const QByteArray second = WaveBuilder::alawOfSize(500, char(0x02));
    send(second);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.takeFirst().at(0).toString(), AudioFileLocation::cacheFile());
    QCOMPARE(content(AudioFileLocation::cacheFile()), second);
    QCOMPARE(content(programFile()), first);
    QCOMPARE(played.count(), 2);
    QVERIFY(m_log.isEmpty());
}

void TestAudioFileFaults::fullDiskDropsTheClipNotTheNext()
{
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy dropped(m_section->audioReceiver(), &AudioReceiver::datagramDropped);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    {
        // No file of this process may grow past 2000 bytes: a 4000-byte
        // clip fails half-way, as on a full disk.
        FileFault::FileSizeLimit limit(2000);
        QVERIFY(limit.ok());
        send(WaveBuilder::alawOfSize(4000, char(0x03)));
        QVERIFY(dropped.wait(2000));
        QCOMPARE(written.count(), 0);
        QCOMPARE(played.count(), 0); // the cut clip is never played

        // The disk still has room for a short clip.
        const QByteArray small = WaveBuilder::alawOfSize(1000, char(0x04));
        send(small);
        QVERIFY(written.wait(2000));
        QCOMPARE(content(written.constFirst().at(0).toString()), small);
        QCOMPARE(played.count(), 1);
    }
    const QByteArray large = WaveBuilder::alawOfSize(4000, char(0x05));
    send(large);
    QVERIFY(written.wait(2000));
    QCOMPARE(content(written.constLast().at(0).toString()), large);
    QCOMPARE(played.count(), 2);
    QVERIFY(m_log.isEmpty());
}

void TestAudioFileFaults::plantedNameIsReplaced_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("atStart");
    for (const bool atStart : { true, false }) {
        const char *when = atStart ? "before start" : "while running";
        QTest::addRow("link to another file, %s", when) << QStringLiteral("link") << atStart;
        QTest::addRow("dangling link, %s", when) << QStringLiteral("dangling") << atStart;
        QTest::addRow("FIFO, %s", when) << QStringLiteral("fifo") << atStart;
    }
}

// Another user's link would have had every clip written through it, into
// a file of the link's choosing; a pipe would have hung the start (no one
// reads it) or each clip.
void TestAudioFileFaults::plantedNameIsReplaced()
{
    QFETCH(QString, planted);
    QFETCH(bool, atStart);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    const QByteArray victimContent("someone else's file");
    auto plant = [&] {
        QFile::remove(programFile());
        if (planted == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(programFile()).constData(), 0666), 0);
            return;
        }
        if (planted == QLatin1String("link")) {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(victimContent);
        }
        QVERIFY(QFile::link(victim, programFile()));
    };
    if (atStart) {
        m_window.reset();
        QVERIFY(QDir().mkpath(audioFolder()));
        QVERIFY(QFile::setPermissions(audioFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        plant();
        init();
    } else {
        plant();
    }
    QCOMPARE(m_section->tempAudioFile(), programFile());

    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    const QByteArray clip = WaveBuilder::alawOfSize(600, char(0x06));
    send(clip);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.constFirst().at(0).toString(), programFile());
    const QFileInfo now(programFile());
    QVERIFY(!now.isSymLink());
    QVERIFY(now.isFile());
    QCOMPARE(content(programFile()), clip);
    QCOMPARE(played.count(), 1);
    if (planted == QLatin1String("link"))
        QCOMPARE(content(victim), victimContent);
    else
        QVERIFY(!QFileInfo::exists(victim));
    QCOMPARE(entries(audioFolder()), QStringList { QStringLiteral("temp.wav") });
    QVERIFY(m_log.isEmpty());
}

// The clip is the call being listened to: the file is 0600, and a folder
// the program makes is 0700, beside the program and in the cache alike.
void TestAudioFileFaults::clipsAreForTheUserAlone()
{
    QCOMPARE(mode(audioFolder()), 0700);
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    send(WaveBuilder::alawOfSize(300, char(0x07)));
    QVERIFY(written.wait(2000));
    QCOMPARE(mode(programFile()), 0600);
    QCOMPARE(entries(audioFolder()), QStringList { QStringLiteral("temp.wav") });

    // An existing file that others could read is replaced by a private one.
    QVERIFY(QFile::setPermissions(
        programFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    send(WaveBuilder::alawOfSize(400, char(0x08)));
    QVERIFY(written.wait(2000));
    QCOMPARE(mode(programFile()), 0600);

    // The cache fallback, made from nothing: every level the program makes.
    m_window.reset();
    QDir(audioFolder()).removeRecursively();
    QFile blocker(audioFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!QFileInfo::exists(cacheVorlan()));
    init();
    QCOMPARE(m_section->tempAudioFile(), AudioFileLocation::cacheFile());
    QCOMPARE(mode(cacheVorlan()), 0700);
    QCOMPARE(mode(QFileInfo(AudioFileLocation::cacheFile()).absolutePath()), 0700);
    QVERIFY(QFile::remove(audioFolder()));
}

void TestAudioFileFaults::folderOthersControlIsNotUsed_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("group may write") << 0770 << false;
    QTest::newRow("others may write") << 0757 << false;
    QTest::newRow("anyone may write, sticky") << 01777 << false;
    QTest::newRow("owned by another user") << 0755 << true;
    QTest::newRow("control: ours alone, readable by others") << 0755 << false;
}

// Who may write the folder may swap or remove what is in it: such a folder
// beside the program is passed over for the user's cache folder.
void TestAudioFileFaults::folderOthersControlIsNotUsed()
{
    QFETCH(int, folderMode);
    QFETCH(bool, otherOwner);
    m_window.reset();
    QVERIFY(QDir(audioFolder()).removeRecursively());
    QVERIFY(QDir().mkpath(audioFolder()));
    const QByteArray folder8 = QFile::encodeName(audioFolder());
    QCOMPARE(::chmod(folder8.constData(), mode_t(folderMode)), 0);
    if (otherOwner && (::geteuid() != 0 || ::chown(folder8.constData(), 65534, 65534) != 0))
        QSKIP("giving the folder to another user needs root");
    init();
    const bool ours = !otherOwner && !(folderMode & 022);
    const QString expected = ours ? programFile() : AudioFileLocation::cacheFile();
    QCOMPARE(m_section->tempAudioFile(), expected);

    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    const QByteArray clip = WaveBuilder::alawOfSize(500, char(0x09));
    send(clip);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.constFirst().at(0).toString(), expected);
    QCOMPARE(content(expected), clip);
    QCOMPARE(played.count(), 1);
    if (!ours)
        QVERIFY(entries(audioFolder()).isEmpty());
    QCOMPARE(mode(audioFolder()), folderMode); // never changed behind the owner's back
    QVERIFY(m_log.isEmpty());
}

// The player is handed the bytes of the datagram, not the file's name: what
// is at the name by the time a file would be read plays no part.
void TestAudioFileFaults::playsTheBytesReceived()
{
    QSignalSpy written(m_section->audioReceiver(), &AudioReceiver::clipWritten);
    QSignalSpy played(m_section->player(), &WavePlayer::clipStarted);
    const QByteArray clip = WaveBuilder::alawOfSize(44 + 1234, char(0x0A));
    send(clip);
    QVERIFY(written.wait(2000));
    QCOMPARE(written.constFirst().at(1).toByteArray(), clip);
    QCOMPARE(played.takeFirst().at(0).toLongLong(), 1234);

    {
        QFile swapped(programFile());
        QVERIFY(swapped.open(QIODevice::WriteOnly | QIODevice::Truncate));
        swapped.write(WaveBuilder::alawOfSize(44 + 8000, char(0x0B)));
    }
    m_section->Play2(WaveBuilder::alawOfSize(44 + 321, char(0x0C)));
    QCOMPARE(played.takeFirst().at(0).toLongLong(), 321);
}

QTEST_MAIN(TestAudioFileFaults)
#include "tst_audiofilefaults.moc"
