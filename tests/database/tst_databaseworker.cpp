/*
 * Drives DatabaseWorker against the running archive_db fixture. runShort runs a job on another
 * thread and calls the result callback back on this thread, tied to a context object; stream
 * returns a ResultFeed whose started, rowsArrived, finished and failed signals carry a list in
 * slices. cancel and the worker's destruction are checked on the server itself, through a separate
 * RecordingsDb connection that counts SLEEP(60) statements in PROCESSLIST. Answers come through
 * the event loop, so every test waits with the QTRY macros.
 */
#include "core/VorlanError.h"
#include "database/DatabaseWorker.h"
#include "database/RecordingsDb.h"
#include "database/ResultFeed.h"
#include "tests/support/DbFixture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
// The port argument lets a test aim at a dead port; the 3-second timeout keeps the no-server case
// short.
ConnectionSettings fixtureSettings(int port = DbFixture::port())
{
    ConnectionSettings s;
    s.host = DbFixture::kHost;
    s.port = port;
    s.user = DbFixture::kUser;
    s.password = DbFixture::kPassword;
    s.databaseName = DbFixture::kDatabase;
    s.timeoutSeconds = 3;
    return s;
}

// The longest gap between the ticks of a 5 ms timer on this thread while
// it runs: what a user of the window would feel.
class TickWatch final
{
public:
    // Fires every 5 ms on the constructing thread. Each tick takes the time since the previous
    // tick, or since construction, so any blocking of this thread raises the longest gap.
    TickWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_clock.restart());
            ++m_ticks;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// What a result callback received, and the thread it ran on.
struct ShortOutcome
{
    bool called = false;
    QVariant result;
    QString error;
    QThread *thread = nullptr;
};
} // namespace

class TestDatabaseWorker final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shortJobRunsOffThisThread();
    void shortJobFailures_data();
    void shortJobFailures();
    void callbackDroppedWithItsContext();
    void windowKeepsTickingWhileStatementWaits();
    void listArrivesInSlicesInOrder();
    void shortStatementDoesNotWaitBehindList();
    void cancelKillsStatementOnServer();
    void connectReportsOutcome();
    void shutdownEndsLongStatements();
};

void TestDatabaseWorker::initTestCase()
{
    QVERIFY2(DbFixture::port() > 0, "the archive_db fixture did not start");
}

void TestDatabaseWorker::shortJobRunsOffThisThread()
{
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings());
    QObject context;
    QThread *jobThread = nullptr;
    ShortOutcome out;
    // The job gets a RecordingsDb on the worker's thread; the callback gets its result, or an
    // error string.
    worker.runShort(
        &context,
        [&jobThread](RecordingsDb &db) {
            jobThread = QThread::currentThread();
            // :n is bound through the map, so the count is of rows with id 1 to 3.
            QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*) FROM registro WHERE id <= :n"),
                                  { { QStringLiteral("n"), 3 } });
            q.next();
            return q.value(0);
        },
        [&out](const QVariant &result, const QString &error) {
            out = { true, result, error, QThread::currentThread() };
        });
    QTRY_VERIFY_WITH_TIMEOUT(out.called, 20000);
    QCOMPARE(out.error, QString());
    QCOMPARE(out.result.toInt(), 3);
    // The callback ran on the test's thread, while the job ran on another.
    QCOMPARE(out.thread, QThread::currentThread());
    QVERIFY(jobThread && jobThread != QThread::currentThread());
}

void TestDatabaseWorker::shortJobFailures_data()
{
    QTest::addColumn<bool>("serverThere");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("syntax") << true << QStringLiteral("SELEKT 1") << QStringLiteral("syntax");
    QTest::newRow("unknown column")
        << true << QStringLiteral("SELECT nada FROM registro") << QStringLiteral("nada");
    QTest::newRow("no server") << false << QStringLiteral("SELECT 1") << QString();
}

void TestDatabaseWorker::shortJobFailures()
{
    QFETCH(bool, serverThere);
    QFETCH(QString, statement);
    QFETCH(QString, errorPart);
    // Listening and then closing leaves a port number where nothing accepts connections.
    QTcpServer closed; // a port where nothing answers once it is closed
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings(serverThere ? DbFixture::port() : deadPort));
    QObject context;
    ShortOutcome out;
    worker.runShort(
        &context,
        [statement](RecordingsDb &db) {
            db.exec(statement);
            return QVariant(true);
        },
        [&out](const QVariant &result, const QString &error) {
            out = { true, result, error, nullptr };
        });
    QTRY_VERIFY_WITH_TIMEOUT(out.called, 20000);
    // On failure the result is invalid even though the job would return true. For the no-server
    // row errorPart is empty, so only a non-empty error is required.
    QVERIFY(!out.result.isValid());
    QVERIFY(!out.error.isEmpty());
    QVERIFY2(out.error.contains(errorPart, Qt::CaseInsensitive), qPrintable(out.error));
}

void TestDatabaseWorker::callbackDroppedWithItsContext()
{
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings());
    // Allocated on the heap so it can be destroyed while its job is still running.
    auto context = std::make_unique<QObject>();
    bool called = false;
    // Set on the worker's thread, read on this one.
    std::atomic<bool> ran = false;
    worker.runShort(
        context.get(),
        [&ran](RecordingsDb &db) {
            db.exec(QStringLiteral("SELECT SLEEP(0.3)"));
            ran = true;
            return QVariant(1);
        },
        [&called](const QVariant &, const QString &) { called = true; });
    // Destroyed while the job is still sleeping on the worker's thread.
    context.reset();
    QTRY_VERIFY_WITH_TIMEOUT(ran, 20000);
    // A second job behind it has come back, so the first one's answer would have too.
    QObject second;
    bool secondCalled = false;
    worker.runShort(
        &second, [](RecordingsDb &) { return QVariant(); },
        [&secondCalled](const QVariant &, const QString &) { secondCalled = true; });
    QTRY_VERIFY_WITH_TIMEOUT(secondCalled, 20000);
    // The first callback was dropped along with its context.
    QVERIFY(!called);
}

// The job holds the server for 2 s while this thread's timer must keep ticking.
void TestDatabaseWorker::windowKeepsTickingWhileStatementWaits()
{
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings());
    QObject context;
    bool done = false;
    TickWatch watch;
    QElapsedTimer clock;
    clock.start();
    worker.runShort(
        &context,
        [](RecordingsDb &db) {
            db.exec(QStringLiteral("SELECT SLEEP(2)"));
            return QVariant();
        },
        [&done](const QVariant &, const QString &) { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY(clock.elapsed() >= 1900);
    // Generous for a loaded machine; a blocked thread would show the 2 s.
    QVERIFY2(watch.longestGapMs() < 1000, qPrintable(QString::number(watch.longestGapMs())));
    // More than 20 ticks in at least 1.9 s shows the loop ran the whole time.
    QVERIFY(watch.ticks() > 20);
}

void TestDatabaseWorker::listArrivesInSlicesInOrder()
{
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings());
    QObject owner;
    // A sequence table yields 1 through 20000; :from is bound to 1, so all 20000 rows are
    // expected.
    ResultFeed *feed = worker.stream(
        QStringLiteral("SELECT seq, CONCAT('r', seq) AS t FROM seq_1_to_20000 WHERE seq >= :from"),
        { { QStringLiteral("from"), 1 } }, &owner);
    QList<qint64> numbers;
    QStringList texts;
    int slices = 0;
    QStringList columns;
    // started delivers the header, whose record gives the column names.
    connect(feed, &ResultFeed::started, &owner, [&](const ResultHeader &header) {
        for (int c = 0; c < header.record.count(); ++c)
            columns << header.record.fieldName(c);
    });
    connect(feed, &ResultFeed::rowsArrived, &owner, [&](const RowSlice &slice) {
        ++slices;
        QVERIFY(slice.rows() > 0);
        for (int r = 0; r < slice.rows(); ++r) {
            // Values are laid out row by row, two per row: index r*2 holds seq and r*2+1 holds t.
            numbers << slice.value(qsizetype(r) * 2);
            texts << QString::fromUtf8(slice.bytes(qsizetype(r) * 2 + 1).toByteArray());
        }
    });
    QSignalSpy finished(feed, &ResultFeed::finished);
    QSignalSpy failed(feed, &ResultFeed::failed);
    // Waits for either end, so a failure stops the wait early and its message is printed.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), 30000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(columns, (QStringList { QStringLiteral("seq"), QStringLiteral("t") }));
    QCOMPARE(numbers.size(), 20000);
    // More than one slice: the 20000 rows are not delivered in one signal.
    QVERIFY(slices > 1);
    // Row i must hold i + 1 and "r" followed by i + 1, so slices arrived in order with none lost.
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers.at(i) != i + 1 || texts.at(i) != QStringLiteral("r%1").arg(i + 1))
            QFAIL(qPrintable(QStringLiteral("row %1 out of place").arg(i)));
    }
}

void TestDatabaseWorker::shortStatementDoesNotWaitBehindList()
{
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings());
    QObject owner;
    // The list holds the server for 4 s; the short job must come back before it finishes.
    ResultFeed *feed = worker.stream(QStringLiteral("SELECT SLEEP(4) AS s"), {}, &owner);
    QSignalSpy finished(feed, &ResultFeed::finished);
    bool shortDone = false;
    worker.runShort(
        &owner,
        [](RecordingsDb &db) {
            db.exec(QStringLiteral("SELECT 1"));
            return QVariant();
        },
        [&shortDone](const QVariant &, const QString &) { shortDone = true; });
    // Stops at whichever comes first; that must be the short job, with the list still unfinished.
    QTRY_VERIFY_WITH_TIMEOUT(shortDone || !finished.isEmpty(), 30000);
    QVERIFY(shortDone);
    QVERIFY(finished.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
}

void TestDatabaseWorker::cancelKillsStatementOnServer()
{
    DatabaseWorker worker;
    worker.setSettings(fixtureSettings());
    QObject owner;
    // A statement that would hold its connection for a minute.
    QPointer<ResultFeed> slow = worker.stream(QStringLiteral("SELECT SLEEP(60) AS s"), {}, &owner);
    QSignalSpy slowEnded(slow.data(), &ResultFeed::finished);
    // Until the server runs it, a cancel has nothing to kill.
    auto fixture = std::make_unique<RecordingsDb>(QStringLiteral("watch"));
    DbFixture::aim(*fixture);
    // Counts the statements on the server whose text begins with SELECT SLEEP(60), seen from a
    // separate connection.
    auto sleeping = [&fixture] {
        QSqlQuery q
            = fixture->exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                           "WHERE INFO LIKE 'SELECT SLEEP(60)%'"));
        q.next();
        return q.value(0).toInt();
    };
    // Waits until the server is actually running the slow statement.
    QTRY_COMPARE_WITH_TIMEOUT(sleeping(), 1, 20000);
    QElapsedTimer clock;
    clock.start();
    slow->cancel();
    // The next statement on the same connection runs at once.
    ResultFeed *next = worker.stream(QStringLiteral("SELECT 7 AS n"), {}, &owner);
    qint64 value = 0;
    connect(next, &ResultFeed::rowsArrived, &owner,
            [&value](const RowSlice &slice) { value = slice.value(0); });
    QSignalSpy nextEnded(next, &ResultFeed::finished);
    QTRY_VERIFY_WITH_TIMEOUT(!nextEnded.isEmpty(), 30000);
    QCOMPARE(value, 7);
    // Well under the 60 s sleep, so the statement was killed instead of waited out.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    // The slow statement is no longer on the server.
    QCOMPARE(sleeping(), 0);
    QVERIFY(slowEnded.isEmpty()); // nothing more from a cancelled feed
}

void TestDatabaseWorker::connectReportsOutcome()
{
    DatabaseWorker worker;
    QObject context;
    worker.setSettings(fixtureSettings());
    QString error = QStringLiteral("not called");
    // The callback gets an empty string on success and the error text on failure.
    worker.connectStreaming(&context, [&error](const QString &e) { error = e; });
    QTRY_VERIFY_WITH_TIMEOUT(error != QStringLiteral("not called"), 20000);
    QCOMPARE(error, QString());
    QVERIFY(worker.isStreamingConnected());

    ConnectionSettings wrong = fixtureSettings();
    // A wrong password must give an error containing "denied", and afterwards isStreamingConnected
    // is false.
    wrong.password = QStringLiteral("errada");
    worker.setSettings(wrong);
    error = QStringLiteral("not called");
    worker.connectStreaming(&context, [&error](const QString &e) { error = e; });
    QTRY_VERIFY_WITH_TIMEOUT(error != QStringLiteral("not called"), 20000);
    QVERIFY2(error.contains(QStringLiteral("denied")), qPrintable(error));
    QVERIFY(!worker.isStreamingConnected());
}

void TestDatabaseWorker::shutdownEndsLongStatements()
{
    // A list and a short job that would each hold their thread for a
    // minute: the worker's end kills both on the server rather than waiting.
    auto fixture = std::make_unique<RecordingsDb>(QStringLiteral("watch-shutdown"));
    DbFixture::aim(*fixture);
    auto sleeping = [&fixture] {
        QSqlQuery q
            = fixture->exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                           "WHERE INFO LIKE 'SELECT SLEEP(60)%'"));
        q.next();
        return q.value(0).toInt();
    };
    QObject owner;
    bool shortDone = false;
    QElapsedTimer clock;
    {
        DatabaseWorker worker;
        worker.setSettings(fixtureSettings());
        // Both statements begin with SELECT SLEEP(60), so the count below waits for 2.
        worker.stream(QStringLiteral("SELECT SLEEP(60) AS s"), {}, &owner);
        worker.runShort(
            &owner,
            [](RecordingsDb &db) {
                db.exec(QStringLiteral("SELECT SLEEP(60) AS t"));
                return QVariant();
            },
            [&shortDone](const QVariant &, const QString &) { shortDone = true; });
        QTRY_COMPARE_WITH_TIMEOUT(sleeping(), 2, 20000);
        // Started just before the worker goes out of scope, so the time measured is its
        // destruction.
        clock.start();
    }
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sleeping(), 0);
    // Delivers any queued callback before checking that the short job's answer never came.
    QCoreApplication::processEvents();
    QVERIFY(!shortDone); // its answer would come after the worker is gone
}

QTEST_GUILESS_MAIN(TestDatabaseWorker)
#include "tst_databaseworker.moc"
