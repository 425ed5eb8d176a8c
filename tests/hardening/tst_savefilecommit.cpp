#include "FileFault.h"
#include "core/SaveFileCommit.h"
#include "core/VorlanError.h"
#include "reports/ReportCsv.h"
#include "reports/ReportData.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// A file written whole beside its place and renamed over the old one, on a
// real full disk (a 64 kB tmpfs of the test's own): the failure is told and
// the old file stays as it was. Qt's own commit reports success there and
// puts an empty file in the old one's place.
class TestSaveFileCommit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

void TestSaveFileCommit::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("report");
    QTest::newRow("a file through SaveFileCommit") << false;
    QTest::newRow("the reports page's spreadsheet") << true;
}

void TestSaveFileCommit::fullDiskKeepsTheOldFile()
{
    QFETCH(bool, report);
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    QTemporaryDir dir;
    FileFault::SmallFileSystem disk(dir.path(), 64);
    if (!disk.ok())
        QSKIP("no tmpfs in a mount namespace of our own here");
    const QString target = dir.filePath(QStringLiteral("relatorio.csv"));
    const QByteArray old("the earlier file\r\n");
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), qint64(old.size()));
    }
    QVERIFY(disk.fill());

    if (report) {
        ReportData data;
        QVERIFY_THROWS_EXCEPTION(VorlanError, ReportCsv::write(data, target));
    } else {
        QSaveFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        QCOMPARE(SaveFileCommit::commit(file), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
}

QTEST_GUILESS_MAIN(TestSaveFileCommit)
#include "tst_savefilecommit.moc"
