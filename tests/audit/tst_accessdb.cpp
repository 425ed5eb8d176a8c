// The access log's copy in the archive's database, on the private server:
// with the table and without it, without the right to insert, with the
// server stopped and started again, and with the client killed.
#include "audit/AccessDbStatements.h"
#include "audit/AccessLogIndex.h"
#include "core/AccessLog.h"
#include "tests/audit/AccessCopyRig.h"
#include "tests/support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Each test gets this database dropped and created again in init, so it starts without the access
// table; the check connection itself stays on the vorlan database.
const QString kDb = QStringLiteral("vorlan_acessos_t");

// The server's owner over its socket, for what the test account may not do.
bool asOwner(const QString &sql)
{
    // Runs the mariadb client over the private server's socket as the current system user, or root
    // when USER is unset; it returns true only if the client ends within 30 seconds with exit code
    // 0.
    QProcess p;
    p.start(QStringLiteral("mariadb"),
            { QStringLiteral("--no-defaults"), QStringLiteral("--protocol=socket"),
              QStringLiteral("--socket=") + DbFixture::dir() + QStringLiteral("/mysqld.sock"),
              QStringLiteral("-u") + qEnvironmentVariable("USER", QStringLiteral("root")),
              QStringLiteral("-e"), sql });
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Gathers the non-empty lines of every month file, in the order monthFiles gives them; a file that
// cannot be opened is skipped without notice.
QList<QByteArray> localLines(const QString &folder)
{
    QList<QByteArray> out;
    for (const QString &name : AccessLogIndex::monthFiles(folder)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &l : f.readAll().split('\n')) {
                if (!l.isEmpty())
                    out << l;
            }
        }
    }
    return out;
}

} // namespace

class TestAccessDb final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void copyWithTable();
    void copyWithoutTableThenWithIt();
    void withoutInsertRight();
    void serverStoppedAndStartedAgain();
    void killedBetweenWritingAndSending_data();
    void killedBetweenWritingAndSending();
    void comparisonShowsDeletions();

private:
    void createTable();
    void exec(const QString &sql);
    int rows();
    void sendAll(AccessCopyRig &rig);

    // A connection named "check" to the vorlan database; all counts here use qualified names so
    // the current database does not matter.
    QSqlDatabase m_db;
    // Replaced in each init, which deletes the previous temporary folder, so no test sees
    // another's log files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    // Kept so the stopped server can be started again on the same port.
    int m_port = 0;
};

void TestAccessDb::initTestCase()
{
    m_port = DbFixture::port();
    QVERIFY2(m_port > 0, "the private MariaDB server is not running");
    m_db = DbFixture::addConnection(QStringLiteral("check"), QStringLiteral("vorlan"));
    QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
}

void TestAccessDb::init()
{
    // The server test closes this connection and reopens it; if that reopen failed, the next test
    // reconnects here.
    if (!m_db.isOpen())
        QVERIFY(m_db.open());
    exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDb));
    exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(kDb));
    m_dir = std::make_unique<QTemporaryDir>();
    // Only a path inside the temporary folder; nothing here creates the directory.
    m_folder = m_dir->path() + QStringLiteral("/acessos");
}

void TestAccessDb::cleanupTestCase()
{
    // The result is ignored: the user exists only if withoutInsertRight ran.
    asOwner(QStringLiteral("DROP USER IF EXISTS 'insere'@'127.0.0.1'"));
    exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDb));
}

void TestAccessDb::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    // A failed QVERIFY2 returns from this helper only and marks the test failed; the caller's next
    // steps still run.
    QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
}

void TestAccessDb::createTable()
{
    // The script the package ships, as an administrator would run it.
    QFile script(qEnvironmentVariable("VORLAN_TEST_DB_SCRIPTS")
                 + QStringLiteral("/vorlan-acessos.sql"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    // The script's unqualified table names must land in the test database, so it is selected first
    // and vorlan is selected again afterwards.
    exec(QStringLiteral("USE %1").arg(kDb));
    exec(QString::fromUtf8(script.readAll()));
    exec(QStringLiteral("USE vorlan"));
}

int TestAccessDb::rows()
{
    QSqlQuery q(m_db);
    if (!q.exec(
            QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT id) FROM %1.vorlan_acessos").arg(kDb))
        || !q.next())
        return -1;
    // Returns -1 when the count fails, for instance with the table missing or renamed, and -2 when
    // an id repeats: 3 rows with 2 distinct ids gives -2, so a comparison against an expected
    // count also catches an entry sent twice.
    return q.value(0) == q.value(1) ? q.value(0).toInt() : -2;
}

void TestAccessDb::sendAll(AccessCopyRig &rig)
{
    // The spy is created before send so that a round ending quickly is still caught.
    QSignalSpy round(&rig.copy, &AccessDbCopy::roundFinished);
    rig.copy.send();
    QVERIFY(round.wait(30000));
}

void TestAccessDb::copyWithTable()
{
    createTable();
    AccessLog log(m_folder);
    log.setUserSource([] { return QStringLiteral("SUPERVISOR"); });
    AccessCopyRig rig(m_folder, kDb);
    connect(&log, &AccessLog::appended, &rig.copy, &AccessDbCopy::send);
    // Quotes, an apostrophe and non-ASCII letters in the value check that the row keeps them
    // unchanged.
    log.append(QStringLiteral("pesquisa"), QStringLiteral("Por Ramal"),
               { { QStringLiteral("valor"), QStringLiteral("JOÃO 'ç' \"x\"") },
                 { QStringLiteral("registros"), 12 } },
               AccessLog::ok());
    log.append(QStringLiteral("reparo"), QStringLiteral("/rec/a.wav"), {},
               AccessLog::failed(QStringLiteral("Arquivo não encontrado")));
    log.append(QStringLiteral("escuta_inicio"), QStringLiteral("Canal 3"), {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    // The log's appended signal drives the send, so the rows arrive without an explicit round.
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 3, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.copy.isSending(), 10000);
    QCOMPARE(rig.copy.state(), AccessDbCopy::State::On);
    QCOMPARE(AccessDbStatements::pendingCount(m_folder), 0);

    // Field by field, as the local file holds them.
    for (const QByteArray &line : localLines(m_folder)) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QSqlQuery q(m_db);
        QVERIFY(q.prepare(QStringLiteral("SELECT * FROM %1.vorlan_acessos WHERE id = ?").arg(kDb)));
        q.addBindValue(o.value(QLatin1String("id")).toString());
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.record().count(), 10);
        for (const QString &key : o.keys()) {
            const QJsonValue v = o.value(key);
            // A nested object is compared as its compact JSON text; any other value is compared
            // through toString.
            const QString expected = v.isObject()
                ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                : v.toString();
            QCOMPARE(q.value(key).toString(), expected);
        }
    }
}

void TestAccessDb::copyWithoutTableThenWithIt()
{
    AccessLog log(m_folder);
    AccessCopyRig rig(m_folder, kDb);
    QSignalSpy failed(&log, &AccessLog::writeFailed);
    for (int i = 0; i < 2; ++i)
        log.append(QStringLiteral("pesquisa"), QString::number(i), {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    sendAll(rig);
    // Without the table the copy turns Off, keeps both entries pending and raises no local write
    // failure.
    QCOMPARE(rig.copy.state(), AccessDbCopy::State::Off);
    QVERIFY(rig.copy.stateText().contains(QStringLiteral("desligada")));
    QCOMPARE(AccessDbStatements::pendingCount(m_folder), 2);
    QCOMPARE(failed.size(), 0); // the local log is not affected

    createTable();
    log.append(QStringLiteral("pesquisa"), QStringLiteral("2"), {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    // One round sends the two waiting entries and the new one, which gives 3 rows.
    sendAll(rig);
    QCOMPARE(rig.copy.state(), AccessDbCopy::State::On);
    QCOMPARE(rows(), 3);
    QCOMPARE(AccessDbStatements::pendingCount(m_folder), 0);
}

void TestAccessDb::withoutInsertRight()
{
    createTable();
    // A user that may only read, so the insert fails and the entry stays pending.
    QVERIFY(asOwner(QStringLiteral("DROP USER IF EXISTS 'insere'@'127.0.0.1';"
                                   "CREATE USER 'insere'@'127.0.0.1' IDENTIFIED BY 'insere';"
                                   "GRANT SELECT ON %1.* TO 'insere'@'127.0.0.1';")
                        .arg(kDb)));
    AccessLog log(m_folder);
    log.append(QStringLiteral("pesquisa"), {}, {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    {
        AccessCopyRig rig(m_folder, kDb, QStringLiteral("insere"), QStringLiteral("insere"));
        sendAll(rig);
        QCOMPARE(rig.copy.state(), AccessDbCopy::State::Off);
    }
    QCOMPARE(rows(), 0);
    QCOMPARE(AccessDbStatements::pendingCount(m_folder), 1);

    // The supervisors' grant of the script: INSERT only. The copy works; the
    // comparison cannot read the table and says so.
    QVERIFY(asOwner(QStringLiteral("REVOKE SELECT ON %1.* FROM 'insere'@'127.0.0.1';"
                                   "GRANT INSERT ON %1.vorlan_acessos TO 'insere'@'127.0.0.1';")
                        .arg(kDb)));
    AccessCopyRig rig(m_folder, kDb, QStringLiteral("insere"), QStringLiteral("insere"));
    sendAll(rig);
    QCOMPARE(rig.copy.state(), AccessDbCopy::State::On);
    QCOMPARE(rows(), 1);
    // The comparison answers through a callback, so the test waits on this flag.
    bool done = false;
    rig.copy.compare(QStringLiteral("m"), QStringLiteral("u"),
                     [&](const AccessDbStatements::Comparison &c) {
                         QVERIFY(!c.readable);
                         done = true;
                     });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
}

void TestAccessDb::serverStoppedAndStartedAgain()
{
    createTable();
    AccessLog log(m_folder);
    AccessCopyRig rig(m_folder, kDb);
    connect(&log, &AccessLog::appended, &rig.copy, &AccessDbCopy::send);
    log.append(QStringLiteral("pesquisa"), QStringLiteral("antes"), {}, AccessLog::ok());
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 30000);

    // Closed before the stop so that it can be opened again after the restart.
    m_db.close();
    QVERIFY(DbFixture::serverScript({ QStringLiteral("stop"), DbFixture::dir() }));
    for (int i = 0; i < 5; ++i)
        log.append(QStringLiteral("reproducao"), QString::number(i), {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    // With the server down, the copy reports Unreachable and all five entries stay pending.
    QTRY_COMPARE_WITH_TIMEOUT(rig.copy.state(), AccessDbCopy::State::Unreachable, 30000);
    QCOMPARE(AccessDbStatements::pendingCount(m_folder), 5);

    QVERIFY(DbFixture::serverScript(
        { QStringLiteral("start"), DbFixture::dir(), QString::number(m_port) }));
    QVERIFY(m_db.open());
    // The copy tries again by itself: every entry arrives once.
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 6, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(AccessDbStatements::pendingCount(m_folder), 0, 30000);
    QCOMPARE(rig.copy.state(), AccessDbCopy::State::On);
}

void TestAccessDb::killedBetweenWritingAndSending_data()
{
    QTest::addColumn<bool>("childSends");
    QTest::newRow("nothing sent yet") << false;
    QTest::newRow("while sending") << true;
}

void TestAccessDb::killedBetweenWritingAndSending()
{
    QFETCH(bool, childSends);
    createTable();
    QProcess child;
    // The child's stderr is forwarded, while its stdout is read for the entry counts.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/accesslog_child"),
                { m_folder, kDb, childSends ? QStringLiteral("send") : QStringLiteral("keep") });
    QVERIFY(child.waitForStarted(10000));
    // Killed once it has written a good number of entries (and sent some).
    int written = 0;
    // Drains the available lines and keeps the last count; it waits for 200 entries and, when the
    // child sends, for at least one row on the server.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (child.canReadLine())
                written = child.readLine().trimmed().toInt();
            return written >= 200 && (!childSends || rows() > 0);
        }(),
        60000);
    ::kill(pid_t(child.processId()), SIGKILL);
    // The child is killed with SIGKILL, so it cannot flush or finish a send; this only waits for
    // its exit.
    QVERIFY(child.waitForFinished(10000));
    // With keep the child never connects to the server, so nothing may be there.
    const int sentBefore = rows();
    if (childSends)
        QVERIFY(sentBefore > 0);
    else
        QCOMPARE(sentBefore, 0);

    const QList<QByteArray> local = localLines(m_folder);
    // The child can write more entries after its last printed count, so the file may hold more
    // than written.
    QVERIFY(local.size() >= written);
    QVERIFY(AccessLogIndex::scan(m_folder).chain().intact);

    // The next run sends what waited: every local entry once, nothing more.
    AccessCopyRig rig(m_folder, kDb);
    // A round may send only part of what waits, so rounds repeat, up to 100, until nothing is
    // pending.
    for (int round = 0; round < 100 && AccessDbStatements::pendingCount(m_folder) > 0; ++round)
        sendAll(rig);
    QCOMPARE(AccessDbStatements::pendingCount(m_folder), 0);
    // Together with the id check below, this shows each local entry on the server once and nothing
    // extra.
    QCOMPARE(rows(), int(local.size()));
    QSet<QString> ids;
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM %1.vorlan_acessos").arg(kDb)));
    while (q.next())
        ids.insert(q.value(0).toString());
    for (const QByteArray &line : local)
        QVERIFY(ids.contains(QString::fromUtf8(AccessLogIndex::rawField(line, "id"))));
}

void TestAccessDb::comparisonShowsDeletions()
{
    createTable();
    AccessLog log(m_folder);
    for (int i = 0; i < 4; ++i)
        log.append(QStringLiteral("pesquisa"), QString::number(i), {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    AccessCopyRig rig(m_folder, kDb);
    sendAll(rig);
    QCOMPARE(rows(), 4);
    // One more that waits: no loss.
    exec(QStringLiteral("RENAME TABLE %1.vorlan_acessos TO %1.fora").arg(kDb));
    log.append(QStringLiteral("pesquisa"), QStringLiteral("4"), {}, AccessLog::ok());
    QVERIFY(log.flush(10000));
    sendAll(rig);
    exec(QStringLiteral("RENAME TABLE %1.fora TO %1.vorlan_acessos").arg(kDb));

    QList<QByteArray> local = localLines(m_folder);
    // Indices follow append order in localLines: entry 1 stays on the server but leaves the file,
    // and entry 2 stays in the file but leaves the server.
    const QString onServerOnly = QString::fromUtf8(AccessLogIndex::rawField(local.at(1), "id"));
    const QString localOnly = QString::fromUtf8(AccessLogIndex::rawField(local.at(2), "id"));
    exec(QStringLiteral("DELETE FROM %1.vorlan_acessos WHERE id = '%2'").arg(kDb, localOnly));
    // An entry removed from the local file by hand.
    const QString file = m_folder + QLatin1Char('/') + AccessLogIndex::monthFiles(m_folder).first();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray content = f.readAll();
    f.close();
    // The line is removed together with its newline, so no blank line is left behind.
    content.replace(local.at(1) + '\n', QByteArray());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();

    bool done = false;
    // Traced: the server keeps 0, 1 and 3 out of 0 to 3, giving 3 rows; the file keeps 0, 2, 3 and
    // 4, giving 4; pending entry 4 is not listed as deleted on the server.
    rig.copy.compare(QSysInfo::machineHostName(), AccessLog::loginName(),
                     [&](const AccessDbStatements::Comparison &c) {
                         QVERIFY(c.readable);
                         QCOMPARE(c.deletedOnServer, QStringList { localOnly });
                         QCOMPARE(c.deletedLocally, QStringList { onServerOnly });
                         QCOMPARE(c.serverRows, 3);
                         QCOMPARE(c.localRows, 4);
                         done = true;
                     });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
}

QTEST_GUILESS_MAIN(TestAccessDb)
#include "tst_accessdb.moc"
