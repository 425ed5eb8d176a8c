/*
 * Drives DailyTally through a clock lambda that returns the test's m_now, so each case moves time
 * by assigning m_now instead of waiting. Cases feed observe(channel, inCall) samples as a poll
 * would, then check figures(), the text line, day() and the changed signal across midnight.
 * DailyTallyFile cases write and read the state file in a temporary directory and watch logMessage
 * for complaints. The last case goes through MonitorSection and ChannelMonitor::applyRecord to see
 * the tally reach a row's tooltip.
 */
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelRow.h"
#include "monitor/DailyTally.h"
#include "monitor/DailyTallyFile.h"
#include "monitor/MonitorSection.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>

// Today's figures per channel on an injected clock: counting, the turn of
// the day, and the file that keeps them across a restart.
class TestDailyTally : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void countsCalls();
    void resetsAtMidnight();
    void callAcrossMidnight();
    void keptAcrossRestart();
    void yesterdaysFileIsDropped();
    void damagedOrForeignFile_data();
    void damagedOrForeignFile();
    void writtenOnlyByTheMinuteTick();
    void rowTooltipFollowsThePoll();

private:
    // The lambda captures this, not a copy of m_now, so every later assignment to m_now is what
    // the tally reads next; no tally may outlive the test object.
    DailyTally::Clock clock()
    {
        return [this] {
            return m_now;
        };
    }
    // Every case shares this one path, which is why init() removes it before each case.
    QString statePath() const { return m_dir.filePath(QStringLiteral("contagem-do-dia.json")); }

    QTemporaryDir m_dir;
    QDateTime m_now;
};

void TestDailyTally::init()
{
    // A fixed mid-morning start keeps every case inside one day unless it moves the clock across
    // midnight on purpose.
    m_now = QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0));
    QFile::remove(statePath());
}

// Trace: the first call runs from 09:00:00 to 09:01:40, which is 90 + 10 = 100 s, and the repeated
// true sample does not start a second call. The second call starts at 09:11:40 and lasts 3725 s,
// so the figures are 2 calls, 100 + 3725 = 3825 s in all, and a longest of 3725 s.
void TestDailyTally::countsCalls()
{
    DailyTally tally(clock());
    tally.observe(4, true);
    m_now = m_now.addSecs(90);
    tally.observe(4, true); // the same call, polled again
    m_now = m_now.addSecs(10);
    tally.observe(4, false);
    m_now = m_now.addSecs(600);
    tally.observe(4, false);
    tally.observe(4, true);
    m_now = m_now.addSecs(3725);
    tally.observe(4, false);
    QCOMPARE(tally.figures(4), (DailyTally::Figures { 2, 3825, 3725 }));
    // 3825 s is 1 h 3 min 45 s and 3725 s is 1 h 2 min 5 s, printed as hh:mm:ss.
    QCOMPARE(tally.text(4),
             QStringLiteral("Hoje: 2 ligações, tempo em ligação 01:03:45, maior ligação 01:02:05"));
    // A channel that was never observed reads as zeros.
    QCOMPARE(tally.text(5),
             QStringLiteral("Hoje: 0 ligações, tempo em ligação 00:00:00, maior ligação 00:00:00"));
}

void TestDailyTally::resetsAtMidnight()
{
    DailyTally tally(clock());
    tally.observe(1, true);
    m_now = m_now.addSecs(60);
    tally.observe(1, false);
    // The spy is attached after the first call, so only emissions caused by turning the day are
    // counted.
    QSignalSpy changed(&tally, &DailyTally::changed);
    m_now = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59));
    // One second before midnight, rollOver() reports no change and the count stays.
    QVERIFY(!tally.rollOver());
    QCOMPARE(tally.figures(1).calls, 1);
    m_now = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0));
    QVERIFY(tally.rollOver());
    QCOMPARE(tally.figures(1), DailyTally::Figures {});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0); // every row
    QCOMPARE(tally.day(), QDate(2024, 3, 6));
    // A second rollOver() on the same day returns false, so repeated ticks emit changed only once
    // per day.
    QVERIFY(!tally.rollOver());
    // A clock set back a day turns the day too, and the new day has its own
    // midnight.
    m_now = QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0));
    QVERIFY(tally.rollOver());
    QCOMPARE(tally.day(), QDate(2024, 3, 5));
    m_now = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1));
    QVERIFY(tally.rollOver());
    // Three emissions: forward to 6 March, back to 5 March, then forward to 6 March again.
    QCOMPARE(changed.size(), 3);
}

void TestDailyTally::callAcrossMidnight()
{
    DailyTally tally(clock());
    m_now = QDateTime(QDate(2024, 3, 5), QTime(23, 50, 0));
    tally.observe(2, true);
    m_now = QDateTime(QDate(2024, 3, 6), QTime(0, 10, 0));
    // The call runs from 23:50 to 00:10, which is 1200 s, and only the 600 s after midnight are
    // kept. No rollOver() is called, so observe() itself must move day().
    tally.observe(2, false);
    // Counted on the day it ended, with the part of it in that day.
    QCOMPARE(tally.day(), QDate(2024, 3, 6));
    QCOMPARE(tally.figures(2), (DailyTally::Figures { 1, 600, 600 }));
}

// The inner block destroys the first tally and file, as a restart would, before a second pair
// reads the same path.
void TestDailyTally::keptAcrossRestart()
{
    {
        DailyTally tally(clock());
        DailyTallyFile file(&tally, statePath());
        file.load();
        tally.observe(9, true);
        m_now = m_now.addSecs(125);
        tally.observe(9, false);
        QVERIFY(file.save());
    }
    QFileInfo info(statePath());
    QVERIFY(info.isFile());
    // Neither the group nor others may read the saved file.
    QCOMPARE(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // Later on the same day, so load() accepts the file.
    m_now = QDateTime(QDate(2024, 3, 5), QTime(17, 0, 0));
    DailyTally again(clock());
    DailyTallyFile file(&again, statePath());
    QSignalSpy log(&file, &DailyTallyFile::logMessage);
    file.load();
    QVERIFY(log.isEmpty());
    QCOMPARE(again.figures(9), (DailyTally::Figures { 1, 125, 125 }));
    // Freshly loaded figures are not dirty, so the next tick does not rewrite them.
    QVERIFY(!again.isDirty());
}

void TestDailyTally::yesterdaysFileIsDropped()
{
    {
        DailyTally tally(clock());
        tally.observe(9, true);
        m_now = m_now.addSecs(30);
        tally.observe(9, false);
        // A temporary DailyTallyFile saves and is destroyed within this one statement.
        DailyTallyFile(&tally, statePath()).save();
    }
    // One day on, the file's day is yesterday's.
    m_now = m_now.addDays(1);
    DailyTally again(clock());
    DailyTallyFile file(&again, statePath());
    QSignalSpy log(&file, &DailyTallyFile::logMessage);
    file.load();
    QVERIFY(log.isEmpty()); // an old file is no fault
    QCOMPARE(again.figures(9), DailyTally::Figures {});
}

void TestDailyTally::damagedOrForeignFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    // good is the save() of an empty tally, taken at the same instant init() sets. Its day
    // therefore matches the test's day, and only the damage in each row can make load() refuse it.
    const QByteArray good = [] {
        QDateTime now(QDate(2024, 3, 5), QTime(9, 0, 0));
        DailyTally t([now] { return now; });
        return t.save();
    }();
    QTest::newRow("garbage") << QStringLiteral("file") << QByteArray("\x00\xff{{", 5);
    QTest::newRow("another program's JSON")
        << QStringLiteral("file") << QByteArray(R"({"formato":"outro","versao":1})");
    QTest::newRow("39 channels") << QStringLiteral("file")
                                 << QByteArray(good).replace("[0,0,0],", "");
    QTest::newRow("negative time")
        << QStringLiteral("file") << QByteArray(good).replace("[0,0,0]", "[1,-5,0]");
    // Numbers no integer holds: converting them would be undefined.
    QTest::newRow("time of 1e300")
        << QStringLiteral("file") << QByteArray(good).replace("[0,0,0]", "[1,1e300,0]");
    QTest::newRow("calls of -1e300")
        << QStringLiteral("file") << QByteArray(good).replace("[0,0,0]", "[-1e300,0,0]");
    QTest::newRow("beyond 64 bits")
        << QStringLiteral("file")
        << QByteArray(good).replace("[0,0,0]", "[1,1e19,18446744073709551616]");
    QTest::newRow("not a whole number")
        << QStringLiteral("file") << QByteArray(good).replace("[0,0,0]", "[1,2.5,0]");
    QTest::newRow("longest above the total")
        << QStringLiteral("file") << QByteArray(good).replace("[0,0,0]", "[1,5,9]");
    // Padding by kMaxBytes spaces takes the file past the size limit, whatever the length of good.
    QTest::newRow("huge") << QStringLiteral("file")
                          << QByteArray(good).append(QByteArray(DailyTallyFile::kMaxBytes, ' '));
    // The link's target holds a good file, so a refusal can only come from the path being a link.
    QTest::newRow("symbolic link to a good file") << QStringLiteral("link") << good;
    QTest::newRow("fifo") << QStringLiteral("fifo") << QByteArray();
}

void TestDailyTally::damagedOrForeignFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    // A file row writes straight to the state path. A link row writes the content under another
    // name and points the state path at it.
    if (kind == QLatin1String("file") || kind == QLatin1String("link")) {
        const QString target
            = kind == QLatin1String("file") ? statePath() : m_dir.filePath(QStringLiteral("alvo"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, statePath()));
    } else {
        // Mode 0600 lets only the owner read and write. A return of 0 means the FIFO was made.
        QCOMPARE(::mkfifo(QFile::encodeName(statePath()).constData(), 0600), 0);
    }
    DailyTally tally(clock());
    DailyTallyFile file(&tally, statePath());
    QSignalSpy log(&file, &DailyTallyFile::logMessage);
    file.load(); // a FIFO must not block here
    // Each kind gives exactly one log line with the refusal prefix and leaves every channel at
    // zero.
    QCOMPARE(log.size(), 1);
    QVERIFY(log.at(0).at(0).toString().startsWith(QStringLiteral("Contagem do dia ignorada")));
    for (int n = 1; n <= Channels::kCount; ++n)
        QCOMPARE(tally.figures(n), DailyTally::Figures {});
    // The next write replaces it with a sound file of our own.
    tally.observe(1, true);
    tally.observe(1, false);
    // save() must succeed even where a link or FIFO sat, leaving a regular file at the path.
    QVERIFY(file.save());
    QVERIFY(!QFileInfo(statePath()).isSymLink());
    // The target keeps its original size, so the save did not write through the link.
    if (kind == QLatin1String("link"))
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("alvo"))).size(), content.size());
}

void TestDailyTally::writtenOnlyByTheMinuteTick()
{
    DailyTally tally(clock());
    DailyTallyFile file(&tally, statePath());
    // With a 50 ms interval, the tick runs many times within QTRY's default wait.
    file.timer()->setInterval(50);
    file.timer()->start();
    tally.observe(3, true);
    tally.observe(3, false);
    QVERIFY(!QFile::exists(statePath())); // not at the change itself
    QTRY_VERIFY(QFile::exists(statePath()));
    // Nothing new: the tick writes nothing.
    QFile::remove(statePath());
    QTest::qWait(200);
    QVERIFY(!QFile::exists(statePath()));
    // The tick also turns the day without any call.
    m_now = m_now.addDays(1);
    // Nothing here calls rollOver() or observe(), so only the timer can move day(). The turned day
    // is dirty, so a following tick writes the file.
    QTRY_COMPARE(tally.day(), m_now.date());
    QTRY_VERIFY(QFile::exists(statePath()));
}

// Full path from status records to a tooltip. A recording field of "-1" and then "0" on channel 12
// counts as one call begun and ended.
void TestDailyTally::rowTooltipFollowsThePoll()
{
    TDM dm;
    QWidget window;
    MonitorSection section(&dm, &window);
    ChannelRow *row = section.channelBoard()->row(12);
    QCOMPARE(row->toolTip(),
             QStringLiteral("Hoje: 0 ligações, tempo em ligação 00:00:00, maior ligação 00:00:00"));
    const StatusRecord call { "A", "-1", "", "" };
    const StatusRecord idle { "A", "0", "", "SIM" };
    section.monitor()->applyRecord(12, call);
    section.monitor()->applyRecord(12, idle);
    QVERIFY(row->toolTip().startsWith(QStringLiteral("Hoje: 1 ligações, ")));
}

QTEST_MAIN(TestDailyTally)
#include "tst_dailytally.moc"
