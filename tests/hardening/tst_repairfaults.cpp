/*
 * Runs WaveRepair::repairFile on a recording of random bytes under one fault per data row, and
 * checks that a failure names the file and leaves the bytes and the folder listing untouched,
 * while a success rewrites only the header. repairFault builds a fresh folder and file for the
 * row, applies the fault, lists the folder, then repairs either as an unprivileged user or under a
 * file size limit. After that it restores permissions and compares the results. cleanup reads
 * m_folder and m_file as the last row left them, and undoes that row's flags and modes so that the
 * folder can be removed.
 */
#include "FileFault.h"
#include "archive/WaveRepair.h"
#include "core/VorlanError.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <optional>

// The header repair against files that cannot be read or replaced: every
// failure is reported with the file's path, and the recording and its
// folder come out exactly as they were.
class TestRepairFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void repairFault_data();
    void repairFault();

private:
    // Set by each row to a folder named after its fault, so rows never share a file.
    QString m_folder;
    QString m_file;
    QTemporaryDir m_dir;
};

void TestRepairFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Others may pass through, for the unprivileged cases.
    QVERIFY(QFile::setPermissions(m_dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther));
}

void TestRepairFaults::cleanup()
{
    // The immutable flags are lifted before the modes are changed and before removal, because
    // neither can change an immutable entry. Results are ignored, since most rows set no flag.
    FileFault::setImmutable(m_file, false);
    FileFault::setImmutable(m_folder, false);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QDir(m_folder).removeRecursively();
}

void TestRepairFaults::repairFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("length");
    // 65536 bytes, longer than the 44-byte header, so the repair only overwrites bytes already
    // there.
    constexpr int kLong = 64 * 1024;
    // The control row shows that the setup alone does not make repairs fail.
    QTest::newRow("control: writable file, unprivileged")
        << QStringLiteral("control") << false << kLong;
    QTest::newRow("read-only file") << QStringLiteral("read-only file") << true << kLong;
    QTest::newRow("unreadable file") << QStringLiteral("unreadable file") << true << kLong;
    // The header is written in place: the folder plays no part.
    QTest::newRow("read-only folder") << QStringLiteral("read-only folder") << false << kLong;
    QTest::newRow("immutable file") << QStringLiteral("immutable file") << true << kLong;
    QTest::newRow("immutable folder") << QStringLiteral("immutable folder") << false << kLong;
    QTest::newRow("vanished file") << QStringLiteral("vanished") << true << kLong;
    QTest::newRow("folder in place of the file") << QStringLiteral("folder") << true << kLong;
    // Only a file shorter than the header grows, so only there can the
    // write stop half-way (the size limit is set between the two lengths).
    QTest::newRow("write fails half-way") << QStringLiteral("half-way") << true << 20;
    // A 20-byte file must end up 44 bytes long: qMax(20, 44) in the checks below.
    QTest::newRow("control: short file grows to the header")
        << QStringLiteral("short") << false << 20;
}

void TestRepairFaults::repairFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(int, length);
    m_folder = m_dir.filePath(fault);
    m_file = m_folder + QStringLiteral("/ramal2001.wav");
    QVERIFY(QDir().mkpath(m_folder));
    // Samples behind a header the player cannot read.
    QByteArray original(length, Qt::Uninitialized);
    // A fixed seed makes the samples the same on every run.
    QRandomGenerator rng(2001);
    for (char &c : original)
        c = char(rng.bounded(256));
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(original), qint64(original.size()));
    }
    // World-writable, so the unprivileged user can still repair the file in the control rows.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    const auto readable
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(m_folder, all));
    QVERIFY(QFile::setPermissions(m_file, readable));

    // Other rows drop privileges so that permission bits bind even when the test runs as root. The
    // immutable and half-way rows keep the current user.
    bool unprivileged = true;
    std::optional<qint64> sizeLimit;
    if (fault == QLatin1String("read-only file")) {
        QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadOther));
    } else if (fault == QLatin1String("unreadable file")) {
        QVERIFY(QFile::setPermissions(m_file, {}));
    } else if (fault == QLatin1String("read-only folder")) {
        QVERIFY(QFile::setPermissions(m_folder, all & ~(QFile::WriteOwner | QFile::WriteOther)));
    } else if (fault.startsWith(QLatin1String("immutable"))) {
        if (!FileFault::setImmutable(fault.endsWith(QLatin1String("file")) ? m_file : m_folder,
                                     true))
            QSKIP("the immutable flag needs root and a file system that keeps it");
        unprivileged = false;
    } else if (fault == QLatin1String("vanished")) {
        QVERIFY(QFile::remove(m_file));
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QFile::remove(m_file));
        QVERIFY(QDir().mkpath(m_file));
    } else if (fault == QLatin1String("half-way")) {
        // 30 lies between the 20-byte file and the 44-byte header: the file may grow to 30 bytes,
        // and then the write fails.
        sizeLimit = 30;
        unprivileged = false;
    }
    // Taken after the fault is applied, including hidden and system entries, so a temporary file
    // left by the repair would show up.
    const QStringList before = QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                        | QDir::Hidden | QDir::System);

    QString error;
    {
        // Both guards live only inside this block, so the checks below run as the test's own user
        // without the limit.
        std::optional<FileFault::Unprivileged> user;
        if (unprivileged) {
            user.emplace();
            QVERIFY(user->ok());
        }
        std::optional<FileFault::FileSizeLimit> limit;
        if (sizeLimit) {
            limit.emplace(*sizeLimit);
            QVERIFY(limit->ok());
        }
        try {
            WaveRepair::repairFile(m_file);
        } catch (const VorlanError &e) {
            error = e.message();
        }
    }
    // The unreadable row cleared every permission, so the file has to be readable again before it
    // is read back and the folder listed.
    QFile::setPermissions(m_file, readable);
    QFile::setPermissions(m_folder, all);

    const QStringList after = QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                       | QDir::Hidden | QDir::System);
    QCOMPARE(after, before); // nothing left behind, nothing created
    if (!fails) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray repaired = f.readAll();
        // 65536 for the long rows and 44 for the short control.
        QCOMPARE(repaired.size(), qMax(length, 44));
        QCOMPARE(repaired.left(44), WaveRepair::header(qMax(length, 44)));
        QCOMPARE(repaired.mid(44), original.mid(44));
        return;
    }
    QVERIFY2(error.contains(m_file), qPrintable(error));
    // These rows never had a recording at the path, so there are no bytes to compare.
    if (fault == QLatin1String("vanished") || fault == QLatin1String("folder"))
        return;
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
}

QTEST_GUILESS_MAIN(TestRepairFaults)
#include "tst_repairfaults.moc"
