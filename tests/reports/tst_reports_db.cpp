/*
 * Runs ReportQuery against a MariaDB database loaded by ReportFixture and compares every figure
 * with ReportFixture::expected(). It then runs each drill-down condition through the archive's
 * search statement and compares the ids with ReportFixture::ids(). initTestCase must create and
 * load the database before the other slots run, and recommendedIndexes drops its keys and restores
 * them by script. The last three tests check the error messages for an unreachable server, a
 * database without the tables, and a server stopped mid-report, which is then restarted on the
 * same port.
 */
#include "archive/SearchStatement.h"
#include "core/VorlanError.h"
#include "database/RecordingsDb.h"
#include "reports/ReportDrill.h"
#include "reports/ReportQuery.h"
#include "reports/ReportText.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/DbFixture.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace ReportFixture;

// Lets ReportBucket serve as a QTest data column.
Q_DECLARE_METATYPE(ReportBucket)

namespace {
// Puts all five figures in one string, so a mismatch shows every field at once.
QString text(const CallFigures &f)
{
    return QStringLiteral("calls %1 unanswered %2 withDuration %3 total %4 longest %5")
        .arg(f.calls)
        .arg(f.unanswered)
        .arg(f.withDuration)
        .arg(f.totalSeconds)
        .arg(f.longestSeconds);
}
} // namespace

// Every figure of a report against the same figures worked out row by row
// from a small archive, and the calls each click-through opens.
class TestReportsDb final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void figures_data();
    void figures();
    void clickThroughs_data();
    void clickThroughs();
    void durationTexts_data();
    void durationTexts();
    void emptyPeriod();
    void recommendedIndexes();
    void noConnection();
    void refusedStatement();
    void connectionLostMidReport();

private:
    std::unique_ptr<RecordingsDb> connectTo(const QString &database, const QString &name);
    QList<int> drillIds(const ReportDrill &drill);
    std::unique_ptr<RecordingsDb> m_db;
};

// The three-second timeout keeps a failing connection from stalling the run.
std::unique_ptr<RecordingsDb> TestReportsDb::connectTo(const QString &database, const QString &name)
{
    auto db = std::make_unique<RecordingsDb>(name);
    DbFixture::aim(*db, database);
    db->setTimeoutSeconds(3);
    return db;
}

void TestReportsDb::initTestCase()
{
    QVERIFY2(DbFixture::port() > 0, "the archive_db fixture did not start");
    try {
        // The admin connection goes to the fixture's own database, because the report database is
        // the one being dropped and recreated.
        auto admin = connectTo(DbFixture::kDatabase, QStringLiteral("admin"));
        for (const QString &s : createStatements())
            admin->exec(s);
        m_db = connectTo(kDatabase, QStringLiteral("report"));
        load(*m_db);
    } catch (const VorlanError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestReportsDb::figures_data()
{
    QTest::addColumn<ReportFilter>("filter");
    QTest::addColumn<ReportBucket>("bucket");
    const QDate from(2026, 3, 1);
    const QDate to(2026, 3, 14);
    QTest::newRow("two weeks, by day") << ReportFilter { from, to, {} } << ReportBucket::Day;
    QTest::newRow("one extension")
        << ReportFilter { from, to, QStringLiteral("2002") } << ReportBucket::Day;
    QTest::newRow("extension with a slash")
        << ReportFilter { from, to, QStringLiteral("N/B") } << ReportBucket::Day;
    QTest::newRow("one day, by hour")
        << ReportFilter { QDate(2026, 3, 5), QDate(2026, 3, 5), {} } << ReportBucket::Hour;
    QTest::newRow("one day after midnight")
        << ReportFilter { QDate(2026, 3, 6), QDate(2026, 3, 6), QStringLiteral("2001") }
        << ReportBucket::Hour;
    QTest::newRow("62 days, by day")
        << ReportFilter { QDate(2026, 1, 12), QDate(2026, 3, 14), {} } << ReportBucket::Day;
    QTest::newRow("63 days, by week")
        << ReportFilter { QDate(2026, 1, 11), QDate(2026, 3, 14), {} } << ReportBucket::Week;
    QTest::newRow("two years, by week")
        << ReportFilter { QDate(2024, 3, 15), QDate(2026, 3, 14), {} } << ReportBucket::Week;
    QTest::newRow("past two years, by month")
        << ReportFilter { QDate(2024, 3, 14), QDate(2026, 3, 14), {} } << ReportBucket::Month;
    QTest::newRow("typed quote") << ReportFilter { from, to, QStringLiteral("2001' OR '1'='1") }
                                 << ReportBucket::Day;
}

void TestReportsDb::figures()
{
    QFETCH(ReportFilter, filter);
    QFETCH(ReportBucket, bucket);
    const ReportData got = ReportQuery::run(*m_db, filter);
    const ReportData want = expected(filter);
    // Both sides are checked against the row's bucket, so the fixture's bucket rule is tested too.
    QCOMPARE(got.bucket, bucket);
    QCOMPARE(want.bucket, bucket);
    QCOMPARE(text(got.totals), text(want.totals));
    QCOMPARE(got.extensions.size(), want.extensions.size());
    for (qsizetype i = 0; i < want.extensions.size(); ++i) {
        QCOMPARE(got.extensions[i].extension, want.extensions[i].extension);
        QCOMPARE(got.extensions[i].isNull, want.extensions[i].isNull);
        QCOMPARE(text(got.extensions[i].figures), text(want.extensions[i].figures));
    }
    // The report must list every extension, without cutting any.
    QVERIFY(!got.extensionsCut);
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            QCOMPARE(got.callsMap[d][h], want.callsMap[d][h]);
            QCOMPARE(got.unansweredMap[d][h], want.unansweredMap[d][h]);
        }
    }
    QCOMPARE(got.bars.size(), want.bars.size());
    for (qsizetype i = 0; i < want.bars.size(); ++i) {
        const TimeBar &g = got.bars[i];
        const TimeBar &w = want.bars[i];
        QCOMPARE(g.from, w.from);
        QCOMPARE(g.to, w.to);
        QCOMPARE(g.hour, w.hour);
        QCOMPARE(g.calls, w.calls);
        QCOMPARE(g.unanswered, w.unanswered);
    }
    for (int b = 0; b < ReportData::kDurationBuckets; ++b)
        QCOMPARE(got.durations[b], want.durations[b]);
}

QList<int> TestReportsDb::drillIds(const ReportDrill &drill)
{
    // Appends the drill's condition to the archive's select and from clauses and runs it with the
    // drill's bound values.
    QSqlQuery q = m_db->exec(SearchStatement::selectList() + SearchStatement::fromClause()
                                 + drill.condition,
                             drill.values);
    QList<int> out;
    while (q.next())
        out << q.value(QStringLiteral("id")).toInt();
    return out;
}

void TestReportsDb::clickThroughs_data()
{
    // The same filters as figures.
    figures_data();
}

void TestReportsDb::clickThroughs()
{
    QFETCH(ReportFilter, filter);
    const ReportData report = ReportQuery::run(*m_db, filter);
    int opened = 0;
    for (const ExtensionFigures &e : report.extensions) {
        const QList<int> want = ids(filter, [&](const Row &r) {
            return e.isNull ? r.ramal.isNull()
                            : (!r.ramal.isNull() && r.ramal.toString() == e.extension);
        });
        // Each extension's drill must open exactly the rows it was counted from, in the same
        // order.
        QCOMPARE(drillIds(ReportDrill::extension(filter, e.extension, e.isNull)), want);
        QCOMPARE(qint64(want.size()), e.figures.calls);
        ++opened;
    }
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            for (bool unansweredOnly : { false, true }) {
                const QList<int> want = ids(filter, [&](const Row &r) {
                    return weekday(r.date) == d && r.time.hour() == h
                        && (!unansweredOnly || r.path == kUnanswered);
                });
                const qint64 counted
                    = unansweredOnly ? report.unansweredMap[d][h] : report.callsMap[d][h];
                QCOMPARE(qint64(want.size()), counted);
                // Every count is checked, but empty cells are queried only where (d + h) % 5 is 0,
                // for example Sunday 05:00. For "typed quote", which matches no row, these sampled
                // cells are what make opened positive.
                if (counted == 0 && (d + h) % 5) // the empty cells: a sample is enough
                    continue;
                QCOMPARE(drillIds(ReportDrill::cell(filter, d, h, unansweredOnly)), want);
                ++opened;
            }
        }
    }
    for (const TimeBar &b : report.bars) {
        // Empty bars have nothing to open.
        if (b.calls == 0)
            continue;
        const QList<int> want = ids(filter, [&](const Row &r) {
            return r.date >= b.from && r.date <= b.to && (b.hour < 0 || r.time.hour() == b.hour);
        });
        QCOMPARE(drillIds(ReportDrill::bar(filter, b)), want);
        QCOMPARE(qint64(want.size()), b.calls);
        ++opened;
    }
    const QList<int> unanswered = ids(filter, [](const Row &r) { return r.path == kUnanswered; });
    QCOMPARE(drillIds(ReportDrill::unanswered(filter)), unanswered);
    QCOMPARE(qint64(unanswered.size()), report.totals.unanswered);
    QVERIFY(opened > 0);
}

void TestReportsDb::durationTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00:00");
    QTest::newRow("minute") << qint64(65) << QStringLiteral("00:01:05");
    // Hours are not folded into days: 450187 s reads 125:03:07.
    QTest::newRow("past a day") << qint64(125 * 3600 + 3 * 60 + 7) << QStringLiteral("125:03:07");
    // 3240000 s, more than a TIME value holds, still prints in full.
    QTest::newRow("past TIME's range") << qint64(900 * 3600) << QStringLiteral("900:00:00");
}

void TestReportsDb::durationTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(ReportText::duration(seconds), text);
}

void TestReportsDb::emptyPeriod()
{
    // April 2026 has no rows; its 30 days give day buckets and so 30 empty bars.
    const ReportFilter filter { QDate(2026, 4, 1), QDate(2026, 4, 30), {} };
    const ReportData data = ReportQuery::run(*m_db, filter);
    QCOMPARE(data.totals.calls, qint64(0));
    // With no calls, the average is 0.
    QCOMPARE(data.totals.averageSeconds(), qint64(0));
    QVERIFY(data.extensions.isEmpty());
    QCOMPARE(data.bars.size(), qsizetype(30));
    QVERIFY(ReportText::status(data, 120).contains(QStringLiteral("nenhuma ligação no período")));
    QCOMPARE(ReportText::share(0, 0), QStringLiteral("0 (0,0 %)"));
}

void TestReportsDb::recommendedIndexes()
{
    const ReportFilter filter { QDate(2026, 3, 1), QDate(2026, 3, 14), {} };
    // The recorder's schema has keys on all three columns; without any of
    // them the status line names the script.
    QVERIFY(ReportQuery::run(*m_db, filter).hasRecommendedIndex);
    m_db->exec(QStringLiteral("ALTER TABLE integra DROP INDEX id_reg, DROP INDEX ramal"));
    m_db->exec(QStringLiteral("ALTER TABLE registro DROP INDEX data_ini"));
    const ReportData bare = ReportQuery::run(*m_db, filter);
    QVERIFY(!bare.hasRecommendedIndex);
    QVERIFY(ReportText::status(bare, 10).contains(QStringLiteral("indices-recomendados.sql")));
    // The shipped script applies, twice without harm, and every figure stays.
    for (int pass = 0; pass < 2; ++pass)
        for (const QString &statement :
             scriptStatements(QStringLiteral("indices-recomendados.sql")))
            m_db->exec(statement);
    const ReportData indexed = ReportQuery::run(*m_db, filter);
    QVERIFY(indexed.hasRecommendedIndex);
    QVERIFY(!ReportText::status(indexed, 10).contains(QStringLiteral("indices-recomendados")));
    QCOMPARE(text(indexed.totals), text(bare.totals));
    // The doubled backslash reaches SQL as \_, so the underscore is taken literally and only index
    // names starting with "vorlan_" are counted.
    QSqlQuery q = m_db->exec(
        QStringLiteral("SELECT COUNT(DISTINCT INDEX_NAME) FROM information_schema.STATISTICS WHERE "
                       "TABLE_SCHEMA = DATABASE() AND INDEX_NAME LIKE 'vorlan\\_%'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
}

void TestReportsDb::noConnection()
{
    // Listening and then closing yields a local port with nothing listening on it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int deadPort = probe.serverPort();
    probe.close();
    RecordingsDb db(QStringLiteral("dead"));
    DbFixture::aimAt(db, deadPort);
    db.setTimeoutSeconds(2);
    try {
        ReportQuery::run(db, { QDate(2026, 3, 1), QDate(2026, 3, 14), {} });
        QFAIL("a report without a server");
    } catch (const VorlanError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Sem conexão com o banco de dados")),
                 qPrintable(e.message()));
    }
}

void TestReportsDb::refusedStatement()
{
    auto admin = connectTo(DbFixture::kDatabase, QStringLiteral("admin2"));
    // A database with no tables, so the report's own statement is refused.
    admin->exec(QStringLiteral("DROP DATABASE IF EXISTS vorlan_reports_bare"));
    admin->exec(QStringLiteral("CREATE DATABASE vorlan_reports_bare"));
    auto bare = connectTo(QStringLiteral("vorlan_reports_bare"), QStringLiteral("bare"));
    try {
        ReportQuery::run(*bare, { QDate(2026, 3, 1), QDate(2026, 3, 14), {} });
        QFAIL("a report on a database without the tables");
    } catch (const VorlanError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("O banco de dados recusou o relatório.")),
                 qPrintable(e.message()));
    }
    admin->exec(QStringLiteral("DROP DATABASE vorlan_reports_bare"));
}

void TestReportsDb::connectionLostMidReport()
{
    const int port = DbFixture::port();
    auto db = connectTo(kDatabase, QStringLiteral("lost"));
    bool stopped = false;
    try {
        // Stops the server once, when the progress callback reports 2 done, so the connection
        // drops partway through the report.
        ReportQuery::run(*db, { QDate(2026, 3, 1), QDate(2026, 3, 14), {} }, [&](int done, int) {
            if (done == 2 && !stopped)
                stopped = DbFixture::serverScript({ QStringLiteral("stop"), DbFixture::dir() });
        });
        QFAIL("the report went on without its server");
    } catch (const VorlanError &e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("A conexão com o banco de dados caiu durante o relatório")),
                 qPrintable(e.message()));
    }
    // Confirms that the server was stopped inside the report, not before or after it.
    QVERIFY(stopped);
    // Restarts the server on the same port, so the same connection can reach it again.
    QVERIFY(DbFixture::serverScript(
        { QStringLiteral("start"), DbFixture::dir(), QString::number(port) }));
    // The same connection serves the next report once the server is back.
    const ReportData again = ReportQuery::run(*db, { QDate(2026, 3, 1), QDate(2026, 3, 14), {} });
    QCOMPARE(text(again.totals), text(expected(again.filter).totals));
}

QTEST_GUILESS_MAIN(TestReportsDb)
#include "tst_reports_db.moc"
