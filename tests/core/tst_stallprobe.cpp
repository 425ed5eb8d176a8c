#include "core/StallProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>

namespace {

// Blocks the thread the way a synchronous call would.
void block(int milliseconds)
{
    QThread::msleep(milliseconds);
}

QMap<QString, qint64> parse(const QByteArray &report)
{
    QMap<QString, qint64> values;
    for (const QByteArray &line : report.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toLongLong());
    }
    return values;
}

} // namespace

class TestStallProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void measuresABlockedLoop();
    void countsAStallStillRunning();
    void reportsToTheFileOnSignalAndAtExit();
    void staysOffWithoutTheVariable();
};

// A firing kept back by a blocked thread is late by about the time blocked;
// the histogram puts it in a long bucket and the report says the same.
void TestStallProbe::measuresABlockedLoop()
{
    StallProbe probe;
    probe.start();
    QTest::qWait(50);
    block(150);
    QTRY_VERIFY(probe.firings() > 2);
    QTest::qWait(20);
    probe.stop();

    // At least the time blocked, less one interval; more on a busy machine.
    QVERIFY2(probe.longestStallMs() >= 150 - StallProbe::kIntervalMs,
             qPrintable(QString::number(probe.longestStallMs())));
    const auto histogram = probe.histogram();
    qint64 total = 0;
    qint64 long_ = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        total += histogram[i];
        if (i >= 5) // over 50 ms
            long_ += histogram[i];
    }
    QCOMPARE(total, probe.firings());
    QVERIFY(long_ >= 1);

    const auto values = parse(probe.report().toUtf8());
    QCOMPARE(values.value(QStringLiteral("longest_stall_ms")), probe.longestStallMs());
    QCOMPARE(values.value(QStringLiteral("firings")), probe.firings());
    QCOMPARE(values.value(QStringLiteral("late_le_1ms")), histogram[0]);
    QCOMPARE(values.value(QStringLiteral("late_gt_5000ms")), histogram.back());
    QVERIFY(values.value(QStringLiteral("longest_stall_at_ms")) >= 150);
    QVERIFY(values.value(QStringLiteral("measured_ms")) >= 200);
}

// Asked during a stall (from the blocked thread itself), the probe already
// counts the stall so far.
void TestStallProbe::countsAStallStillRunning()
{
    StallProbe probe;
    probe.start();
    QTest::qWait(20);
    block(120);
    QVERIFY2(probe.longestStallMs() >= 120 - StallProbe::kIntervalMs,
             qPrintable(QString::number(probe.longestStallMs())));
}

// VORLAN_STALL_PROBE names the file; SIGUSR1 writes it and starts afresh,
// the end of the application writes it again.
void TestStallProbe::reportsToTheFileOnSignalAndAtExit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stalls.txt"));
    qputenv("VORLAN_STALL_PROBE", path.toLocal8Bit());
    QObject owner;
    StallProbe *probe = StallProbe::fromEnvironment(&owner);
    qunsetenv("VORLAN_STALL_PROBE");
    QVERIFY(probe);
    QCOMPARE(probe->reportPath(), path);
    QElapsedTimer sinceStart;
    sinceStart.start();

    QTest::qWait(20);
    block(150);
#ifdef Q_OS_UNIX
    QVERIFY(::raise(SIGUSR1) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto values = parse(file.readAll());
    QVERIFY2(values.value(QStringLiteral("longest_stall_ms")) >= 150 - StallProbe::kIntervalMs,
             qPrintable(QString::number(values.value(QStringLiteral("longest_stall_ms")))));
    QVERIFY(values.value(QStringLiteral("firings")) > 0);
    file.close();
    QVERIFY(QFile::remove(path));
    // The signal started a fresh measurement, after the stall.
    const qint64 measuredAfter
        = parse(probe->report().toUtf8()).value(QStringLiteral("measured_ms"));
    QVERIFY2(measuredAfter <= sinceStart.elapsed() - 150,
             qPrintable(QString::number(measuredAfter)));
#endif

    // What QCoreApplication::exec() does on its way out.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QVERIFY(QFile::exists(path));
    QFile last(path);
    QVERIFY(last.open(QIODevice::ReadOnly));
    QVERIFY(last.readAll().startsWith("longest_stall_ms="));
}

void TestStallProbe::staysOffWithoutTheVariable()
{
    qunsetenv("VORLAN_STALL_PROBE");
    QObject owner;
    QVERIFY(!StallProbe::fromEnvironment(&owner));
    qputenv("VORLAN_STALL_PROBE", "");
    QVERIFY(!StallProbe::fromEnvironment(&owner));
    qunsetenv("VORLAN_STALL_PROBE");
}

QTEST_GUILESS_MAIN(TestStallProbe)
#include "tst_stallprobe.moc"
