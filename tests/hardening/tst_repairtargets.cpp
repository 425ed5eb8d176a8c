#include "archive/HeaderRepair.h"
#include "archive/WaveRepair.h"
#include "core/VorlanError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// "Verifica Arquivo" reaches only the recording a row names: whatever else
// a database row may point at (a link, a pipe, a device, a folder, a file
// too large for the header, a file still being recorded) is refused with
// its reason and left exactly as it was; a recording is repaired in place.
class TestRepairTargets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refused_data();
    void refused();
    void repairedInPlace();
    void sizeLimit_data();
    void sizeLimit();
    void growingFileIsRefused();
    void repairBesideARecorderLosesNothing();

private:
    QString path(const char *name) const { return m_dir->filePath(QString::fromUtf8(name)); }
    static QByteArray samples(int size, quint32 seed);
    static void write(const QString &path, const QByteArray &bytes);
    static QByteArray read(const QString &path);
    static QString repairError(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

QByteArray TestRepairTargets::samples(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

void TestRepairTargets::write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray TestRepairTargets::read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QString TestRepairTargets::repairError(const QString &path)
{
    try {
        WaveRepair::repairFile(path);
    } catch (const VorlanError &e) {
        return e.message();
    }
    return {};
}

void TestRepairTargets::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRepairTargets::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("symlink to a recording")
        << QStringLiteral("symlink") << QStringLiteral("é um link simbólico");
    QTest::newRow("dangling symlink")
        << QStringLiteral("dangling") << QStringLiteral("é um link simbólico");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("é um pipe (FIFO)");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("é uma pasta");
    QTest::newRow("character device")
        << QStringLiteral("device") << QStringLiteral("é um dispositivo");
}

// Each path is what a row could name; afterwards the path, and whatever a
// link points to, must be exactly as before, and the message says why.
void TestRepairTargets::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString row = path("row.wav");
    const QString target = path("target.wav");
    const QByteArray original = samples(4000, 7);
    const QByteArray row8 = QFile::encodeName(row);
    if (kind == QLatin1String("symlink")) {
        write(target, original);
        QVERIFY(QFile::link(target, row));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target, row));
    } else if (kind == QLatin1String("fifo")) {
        // Opening it for reading, as the old repair did, hangs until a
        // writer comes; none ever does.
        QCOMPARE(::mkfifo(row8.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(row));
    } else if (::mknod(row8.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // A twin of /dev/null, so that nothing real is at stake.
        QSKIP("creating a device node needs root");
    }
    struct stat before;
    QCOMPARE(::lstat(row8.constData(), &before), 0);

    const QString error = repairError(row);
    QVERIFY2(error.contains(row), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Nada foi alterado.")), qPrintable(error));

    struct stat after;
    QCOMPARE(::lstat(row8.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_rdev, before.st_rdev);
    if (kind == QLatin1String("symlink")) {
        QCOMPARE(QFile::symLinkTarget(row), target);
        QCOMPARE(read(target), original);
    }
    // A dangling link must not have made the file it names.
    QCOMPARE(QFile::exists(target), kind == QLatin1String("symlink"));
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                 .size(),
             kind == QLatin1String("symlink") ? 2 : 1);
}

// A recording owned by another user, with its own mode and a second name:
// the header changes and nothing else does.
void TestRepairTargets::repairedInPlace()
{
    const QString recording = path("ramal2001.wav");
    const QString second = path("copia.wav");
    const QByteArray original = samples(64 * 1024, 2001);
    write(recording, original);
    const QByteArray name8 = QFile::encodeName(recording);
    QCOMPARE(::link(name8.constData(), QFile::encodeName(second).constData()), 0);
    QCOMPARE(::chmod(name8.constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(name8.constData(), 65534, 65534), 0);
    struct stat before;
    QCOMPARE(::lstat(name8.constData(), &before), 0);
    QCOMPARE(before.st_nlink, nlink_t(2));

    const QString error = repairError(recording);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    struct stat after;
    QCOMPARE(::lstat(name8.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    const QByteArray repaired = read(recording);
    QCOMPARE(repaired.left(44), WaveRepair::header(original.size()));
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 4), quint32(64 * 1024 - 8));
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 40), quint32(64 * 1024 - 44));
    QCOMPARE(repaired.mid(44), original.mid(44));
    QCOMPARE(read(second), repaired);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestRepairTargets::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("repaired");
    QTest::newRow("one byte under 4 GiB") << HeaderRepair::kTooLarge - 1 << true;
    QTest::newRow("4 GiB") << HeaderRepair::kTooLarge << false;
    QTest::newRow("5 GiB") << HeaderRepair::kTooLarge + (qint64(1) << 30) << false;
}

// Sparse files: the sizes are real, the disk holds a few blocks.
void TestRepairTargets::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, repaired);
    const QString recording = path("long.wav");
    const QByteArray head = samples(100, 3);
    {
        QFile f(recording);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(head), qint64(head.size()));
        if (!f.resize(size))
            QSKIP("this file system holds no sparse file of that size");
    }
    const QString error = repairError(recording);
    QCOMPARE(QFileInfo(recording).size(), size);
    QFile f(recording);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray start = f.read(head.size());
    if (!repaired) {
        QVERIFY2(error.contains(QStringLiteral("tem 4 GB ou mais")), qPrintable(error));
        QVERIFY2(error.contains(recording), qPrintable(error));
        QCOMPARE(start, head);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(qFromLittleEndian<quint32>(start.constData() + 4), quint32(size - 8));
    QCOMPARE(qFromLittleEndian<quint32>(start.constData() + 40), quint32(size - 44));
    QCOMPARE(start.mid(44), head.mid(44));
}

// The recorder appends between the check and the write: the header sized
// for the old length would be wrong at once, so nothing is written.
void TestRepairTargets::growingFileIsRefused()
{
    const QString recording = path("gravando.wav");
    const QByteArray original = samples(8000, 11);
    write(recording, original);
    HeaderRepair repair(recording);
    QCOMPARE(repair.size(), qint64(original.size()));

    // Another process, as the recorder is.
    QProcess recorder;
    recorder.start(QStringLiteral("sh"),
                   { QStringLiteral("-c"), QStringLiteral("printf 'more audio' >> \"$1\""),
                     QStringLiteral("sh"), recording });
    QVERIFY(recorder.waitForFinished(10000));
    QCOMPARE(recorder.exitCode(), 0);

    QString error;
    try {
        repair.writeHeader();
    } catch (const VorlanError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("ainda deve estar sendo gravado")), qPrintable(error));
    QVERIFY2(error.contains(recording), qPrintable(error));
    QCOMPARE(read(recording), original + QByteArray("more audio"));
}

// A recorder appending the whole time while the supervisor clicks the
// button again and again: each click either repairs the header or says
// the file is being recorded, and no byte the recorder wrote goes missing
// (a repair that rewrote or replaced the file would drop them).
void TestRepairTargets::repairBesideARecorderLosesNothing()
{
    const QString recording = path("ao-vivo.wav");
    const QByteArray original = QByteArray(44, 'h') + QByteArray(1000, char(0xD5));
    write(recording, original);
    constexpr int kAppends = 4000;
    QProcess recorder;
    recorder.start(QStringLiteral("sh"),
                   { QStringLiteral("-c"),
                     QStringLiteral("i=0; while [ $i -lt %1 ]; do printf 'x' >> \"$1\"; "
                                    "i=$((i+1)); done")
                         .arg(kAppends),
                     QStringLiteral("sh"), recording });
    QVERIFY(recorder.waitForStarted(10000));
    int repairs = 0;
    int refusals = 0;
    while (recorder.state() != QProcess::NotRunning) {
        const QString error = repairError(recording);
        if (error.isEmpty())
            ++repairs;
        else if (error.contains(QStringLiteral("ainda deve estar sendo gravado")))
            ++refusals;
        else
            QFAIL(qPrintable(error));
        QTest::qWait(1);
    }
    QCOMPARE(recorder.exitCode(), 0);
    qInfo("%d repairs, %d refusals while recording", repairs, refusals);
    const QByteArray bytes = read(recording);
    QCOMPARE(bytes.size(), original.size() + kAppends);
    QCOMPARE(bytes.mid(44), original.mid(44) + QByteArray(kAppends, 'x'));
    const QByteArray head = bytes.left(44);
    QVERIFY2(head == original.left(44) || head.mid(8, 32) == WaveRepair::header(100).mid(8, 32),
             head.toHex().constData());

    // Once the recorder is done the same click repairs it.
    QCOMPARE(repairError(recording), QString());
    QCOMPARE(read(recording).left(44), WaveRepair::header(bytes.size()));
}

QTEST_GUILESS_MAIN(TestRepairTargets)
#include "tst_repairtargets.moc"
