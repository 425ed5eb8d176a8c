// The access log's writer, its chain and the viewer's reading of it, on
// real files in a temporary folder.
#include "audit/AccessCsv.h"
#include "audit/AccessLogIndex.h"
#include "audit/AccessLogModel.h"
#include "core/AccessLog.h"
#include "core/AccessScope.h"
#include "core/ErrorReport.h"
#include "core/VorlanError.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Splits a file into lines and drops only the empty piece after the final newline; empty lines
// inside are kept, and a file that cannot be opened gives an empty list.
QList<QByteArray> lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> out = f.readAll().split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A line that is not valid JSON, such as a cut one, gives an empty object, so its fields read as
// empty.
QJsonObject object(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

// The permission bits of a path, setuid, setgid and sticky included, or -1 when stat fails; for
// example 0700 for a folder only its owner may use.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Rewrites a file with each given line ended by a newline; used to put tampered log content back.
void writeLines(const QString &path, const QList<QByteArray> &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray &l : content)
        f.write(l + '\n');
}

} // namespace

// QTest runs the slots in the declared order; the tests that install the global log remove it
// again before withoutInstalledLogNothingHappens checks that none is installed.
class TestAccessLog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryHasEveryField();
    void monthlyFilesChainAcrossMonthsAndRestarts();
    void failedWriteIsRetriedAndToldOnce();
    void cutLineIsEndedNotJoined();
    void withoutInstalledLogNothingHappens();
    void scopeResults();
    void chainBroken_data();
    void chainBroken();
    void filters();
    void modelReadsOnlyShownRows();
    void csvExport();
};

void TestAccessLog::entryHasEveryField()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/acessos");
    AccessLog log(folder);
    // The user source supplies usuario; record only reaches a log once that log is installed.
    log.setUserSource([] { return QStringLiteral("SUPERVISOR"); });
    AccessLog::install(&log);
    QSignalSpy appended(&log, &AccessLog::appended);
    // The value holds quotes and a non-ASCII letter, so the check below proves that escaping
    // round-trips.
    AccessLog::record(QStringLiteral("pesquisa"), QStringLiteral("Por Ramal"),
                      { { QStringLiteral("valor"), QStringLiteral("2002 \"ç\"") } },
                      AccessLog::ok());
    AccessLog::record(QStringLiteral("reparo"), QStringLiteral("/x"), {},
                      AccessLog::failed(QStringLiteral("não deu")));
    QVERIFY(log.flush(10000));
    // The appended signals may arrive after flush returns, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 2, 10000);

    const QString file = folder + QLatin1Char('/') + AccessLog::fileNameFor(QDate::currentDate());
    const QList<QByteArray> written = lines(file);
    QCOMPARE(written.size(), 2);
    const QJsonObject e = object(written.at(0));
    // Exactly ten top-level fields; adding one makes this test fail.
    QCOMPARE(e.keys().size(), 10);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$"))
                .match(e.value(QLatin1String("id")).toString())
                .hasMatch());
    const QString when = e.value(QLatin1String("quando")).toString();
    QVERIFY2(QRegularExpression(
                 QStringLiteral(
                     "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"))
                 .match(when)
                 .hasMatch(),
             qPrintable(when));
    // quando is the time of writing, checked to be within a minute of now.
    QVERIFY(
        qAbs(QDateTime::fromString(when, Qt::ISODateWithMs).secsTo(QDateTime::currentDateTime()))
        < 60);
    QCOMPARE(e.value(QLatin1String("usuario_so")).toString(), AccessLog::loginName());
    QVERIFY(!AccessLog::loginName().isEmpty());
    QCOMPARE(e.value(QLatin1String("usuario")).toString(), QStringLiteral("SUPERVISOR"));
    QCOMPARE(e.value(QLatin1String("maquina")).toString(), QSysInfo::machineHostName());
    QCOMPARE(e.value(QLatin1String("acao")).toString(), QStringLiteral("pesquisa"));
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), QStringLiteral("Por Ramal"));
    QCOMPARE(e.value(QLatin1String("detalhe")).toObject().value(QLatin1String("valor")).toString(),
             QStringLiteral("2002 \"ç\""));
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));
    QCOMPARE(e.value(QLatin1String("anterior")).toString(), QString());
    const QJsonObject second = object(written.at(1));
    QCOMPARE(second.value(QLatin1String("resultado")).toString(), QStringLiteral("erro: não deu"));
    // anterior is lineHash of the previous line's bytes exactly as written, so any change to that
    // line breaks the link.
    QCOMPARE(second.value(QLatin1String("anterior")).toString().toLatin1(),
             AccessLog::lineHash(written.at(0)));
    QVERIFY(second.value(QLatin1String("id")) != e.value(QLatin1String("id")));
    // Uninstalled so the later tests start without a global log.
    AccessLog::install(nullptr);
}

void TestAccessLog::monthlyFilesChainAcrossMonthsAndRestarts()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/acessos");
    // Half a second before midnight on the last day of November: the first two entries go to the
    // November file, and the third, at 00:00:01 on 1 December, goes to a new December file.
    QDateTime now(QDate(2026, 11, 30), QTime(23, 59, 59, 500));
    {
        AccessLog log(folder);
        log.setClock([&] { return now; });
        log.append(QStringLiteral("pesquisa"), {}, {}, AccessLog::ok());
        log.append(QStringLiteral("pesquisa"), {}, {}, AccessLog::ok());
        QVERIFY(log.flush(10000));
        now = QDateTime(QDate(2026, 12, 1), QTime(0, 0, 1));
        log.append(QStringLiteral("reproducao"), {}, {}, AccessLog::ok());
        QVERIFY(log.flush(10000));
    }
    const QString nov = folder + QStringLiteral("/acessos-2026-11.jsonl");
    const QString dec = folder + QStringLiteral("/acessos-2026-12.jsonl");
    // The log creates its folder for its owner only and each file readable and writable by its
    // owner only.
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(nov), 0600);
    QCOMPARE(modeOf(dec), 0600);
    QCOMPARE(lines(nov).size(), 2);
    QCOMPARE(lines(dec).size(), 1);
    // The chain crosses files: the first December line points at the last November line.
    QCOMPARE(object(lines(dec).at(0)).value(QLatin1String("anterior")).toString().toLatin1(),
             AccessLog::lineHash(lines(nov).at(1)));

    // A new run (a restart) chains on from the newest line on disk; a folder
    // made wider by someone is narrowed again.
    QVERIFY(QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    {
        // A new log object on the same folder acts as a restart; it continues the chain from the
        // newest line on disk and narrows the folder, opened to others just above, back to 0700.
        AccessLog log(folder);
        // Five seconds after the December entry, so this entry stays in the December file.
        log.setClock([&] { return now.addSecs(5); });
        log.append(QStringLiteral("reparo"), {}, {}, AccessLog::ok());
        QVERIFY(log.flush(10000));
    }
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(lines(dec).size(), 2);
    QCOMPARE(object(lines(dec).at(1)).value(QLatin1String("anterior")).toString().toLatin1(),
             AccessLog::lineHash(lines(dec).at(0)));
    // scan reads every month's file in the folder and checks the links between them.
    QVERIFY(AccessLogIndex::scan(folder).chain().intact);
    QCOMPARE(AccessLogIndex::scan(folder).chain().text(), QStringLiteral("Registro íntegro"));
}

void TestAccessLog::failedWriteIsRetriedAndToldOnce()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/acessos");
    const QString month = AccessLog::fileNameFor(QDate::currentDate());
    // A folder in the file's place makes every open fail, even for root.
    QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + month));
    AccessLog log(folder);
    // Retries every 50 milliseconds.
    log.setRetryInterval(50);
    QSignalSpy failed(&log, &AccessLog::writeFailed);
    QSignalSpy appended(&log, &AccessLog::appended);
    for (int i = 0; i < 3; ++i)
        log.append(QStringLiteral("pesquisa"), QString::number(i), {}, AccessLog::ok());
    // Only the first failure is reported, with the month's file name in its text; the three
    // entries stay queued and none is reported as appended.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QVERIFY(failed.at(0).at(0).toString().contains(month));
    QTest::qWait(300); // several more tries
    QCOMPARE(failed.size(), 1);
    QCOMPARE(appended.size(), 0);

    // Once the directory is gone, the retries write all three entries in the order given, still
    // with one failure reported, and the chain is intact.
    QVERIFY(QDir(folder).rmdir(month));
    QVERIFY(log.flush(10000));
    QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 3, 10000);
    QCOMPARE(failed.size(), 1);
    const QList<QByteArray> written = lines(folder + QLatin1Char('/') + month);
    QCOMPARE(written.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(object(written.at(i)).value(QLatin1String("alvo")).toString(), QString::number(i));
    QVERIFY(AccessLogIndex::scan(folder).chain().intact);
}

void TestAccessLog::cutLineIsEndedNotJoined()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // No clock is set, so the file is named after today's month.
    const QString file = folder + QLatin1Char('/') + AccessLog::fileNameFor(QDate::currentDate());
    {
        AccessLog log(folder);
        log.append(QStringLiteral("pesquisa"), {}, {}, AccessLog::ok());
        QVERIFY(log.flush(10000));
    }
    // A crash in the middle of a line.
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    // A fragment with no newline, as a crash would leave it.
    f.write("{\"acao\":\"pesq");
    f.close();
    {
        AccessLog log(folder);
        log.append(QStringLiteral("reparo"), {}, {}, AccessLog::ok());
        QVERIFY(log.flush(10000));
    }
    const QList<QByteArray> written = lines(file);
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(1), QByteArray("{\"acao\":\"pesq"));
    QCOMPARE(object(written.at(2)).value(QLatin1String("acao")).toString(),
             QStringLiteral("reparo"));
    // The new entry chains on the hash of the fragment as it stands.
    QCOMPARE(object(written.at(2)).value(QLatin1String("anterior")).toString().toLatin1(),
             AccessLog::lineHash(written.at(1)));
    // The cut line is shown as incomplete, at its own place.
    const AccessChainState chain = AccessLogIndex::scan(folder).chain();
    QVERIFY(!chain.intact);
    // brokenLine is 1-based; the fragment is the file's second line.
    QCOMPARE(chain.brokenLine, 2);
}

void TestAccessLog::withoutInstalledLogNothingHappens()
{
    // This holds only because the earlier tests installed nullptr again.
    QVERIFY(!AccessLog::installed());
    // Neither the static record nor the end of a scope may fail when no log is installed.
    AccessLog::record(QStringLiteral("pesquisa"), {}, {}, AccessLog::ok());
    {
        AccessScope scope(QStringLiteral("pesquisa"));
    }
    QVERIFY(!AccessLog::installed());
}

void TestAccessLog::scopeResults()
{
    QTemporaryDir dir;
    AccessLog log(dir.path());
    AccessLog::install(&log);
    // setPresenter returns the previous presenter, which is put back at the end; the empty one
    // keeps messages from being shown.
    const auto previous = ErrorReport::setPresenter([](const QString &) {});
    {
        // Traced results: a, ended with only an information message, records ok; b, with a
        // warning, records erro and that text; c, thrown inside guarded, records erro with the
        // exception's text; d is cancelled and writes nothing; f expects done but ends with a
        // message and no done, so erro; g calls done, so ok; e's exception is caught by the caller
        // and recorded as "erro: " with no text, after all the others.
        AccessScope s(QStringLiteral("reparo"), QStringLiteral("a"));
        s.set(QStringLiteral("n"), 1);
        ErrorReport::show(QStringLiteral("Arquivo corrigido"), ErrorReport::Severity::Information);
    }
    {
        AccessScope s(QStringLiteral("reproducao"), QStringLiteral("b"));
        ErrorReport::show(QStringLiteral("Não há registro"), ErrorReport::Severity::Warning);
    }
    ErrorReport::guarded([] {
        AccessScope s(QStringLiteral("exportacao"), QStringLiteral("c"));
        throw VorlanError(QStringLiteral("Disco cheio"));
    });
    {
        AccessScope s(QStringLiteral("exportacao"), QStringLiteral("d"));
        s.cancel();
    }
    {
        AccessScope s(QStringLiteral("reproducao"), QStringLiteral("f"));
        s.expectDone();
        ErrorReport::show(QStringLiteral("Sem áudio"), ErrorReport::Severity::Information);
    }
    {
        AccessScope s(QStringLiteral("reproducao"), QStringLiteral("g"));
        s.expectDone();
        s.done();
    }
    try {
        AccessScope s(QStringLiteral("comentario"), QStringLiteral("e"));
        throw VorlanError(QStringLiteral("engolido"));
    } catch (const VorlanError &) {
    }
    QTest::qWait(50); // the swallowed failure is recorded from the event loop
    QVERIFY(log.flush(10000));
    ErrorReport::setPresenter(previous);
    AccessLog::install(nullptr);

    const QList<QByteArray> written
        = lines(dir.path() + QLatin1Char('/') + AccessLog::fileNameFor(QDate::currentDate()));
    // Six lines for seven scopes, because the cancelled d writes none.
    QCOMPARE(written.size(), 6);
    QStringList results;
    for (const QByteArray &l : written)
        results << object(l).value(QLatin1String("alvo")).toString() + QLatin1Char('=')
                + object(l).value(QLatin1String("resultado")).toString();
    QCOMPARE(
        results,
        QStringList({ QStringLiteral("a=ok"), QStringLiteral("b=erro: Não há registro"),
                      QStringLiteral("c=erro: Disco cheio"), QStringLiteral("f=erro: Sem áudio"),
                      QStringLiteral("g=ok"), QStringLiteral("e=erro: ") }));
    // set puts its value into detalhe, kept as a JSON number.
    QCOMPARE(
        object(written.at(0)).value(QLatin1String("detalhe")).toObject().value(QLatin1String("n")),
        QJsonValue(1));
}

// Target t lives in the November file when below 5 and in December otherwise, at position t mod 5;
// the expected line is 1-based, and the break is reported at the line the next one no longer
// chains to.
void TestAccessLog::chainBroken_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    // Five entries in November, five in December; lines are 1-based.
    QTest::newRow("edited in December") << "edit 7"
                                        << "acessos-2026-12.jsonl" << 3;
    QTest::newRow("deleted in December") << "delete 7"
                                         << "acessos-2026-12.jsonl" << 2;
    QTest::newRow("edited in November") << "edit 2"
                                        << "acessos-2026-11.jsonl" << 3;
    QTest::newRow("last of November deleted") << "delete 4"
                                              << "acessos-2026-11.jsonl" << 4;
    QTest::newRow("first of December deleted") << "delete 5"
                                               << "acessos-2026-11.jsonl" << 5;
    QTest::newRow("first deleted") << "delete 0"
                                   << "acessos-2026-11.jsonl" << 0;
    QTest::newRow("cut short") << "cut 8"
                               << "acessos-2026-12.jsonl" << 4;
}

void TestAccessLog::chainBroken()
{
    QFETCH(QString, change);
    QFETCH(QString, file);
    QFETCH(int, line);
    QTemporaryDir dir;
    {
        AccessLog log(dir.path());
        int n = 0;
        log.setClock([&] {
            // Each call moves the clock one minute on; the first five calls fall on 20 November
            // and the rest on 2 December, giving five entries per file when the clock is called
            // once per entry.
            const QDate day = n < 5 ? QDate(2026, 11, 20) : QDate(2026, 12, 2);
            return QDateTime(day, QTime(10, n++, 0));
        });
        for (int i = 0; i < 10; ++i)
            log.append(QStringLiteral("pesquisa"), QString::number(i), {}, AccessLog::ok());
        QVERIFY(log.flush(10000));
    }
    // The untouched log must scan as intact, so any break found below comes from the change.
    QVERIFY(AccessLogIndex::scan(dir.path()).chain().intact);
    const QStringList parts = change.split(QLatin1Char(' '));
    const int target = parts.at(1).toInt();
    const QString name = target < 5 ? QStringLiteral("acessos-2026-11.jsonl")
                                    : QStringLiteral("acessos-2026-12.jsonl");
    const QString path = dir.path() + QLatin1Char('/') + name;
    QList<QByteArray> content = lines(path);
    // The position inside the month's file; for example, 7 gives 2 in December.
    const int at = target % 5;
    // An edit changes only alvo and keeps the line valid JSON; a cut removes the last five bytes,
    // so the line no longer parses.
    if (parts.at(0) == QLatin1String("edit"))
        content[at].replace("\"alvo\":\"" + QByteArray::number(target) + '"', "\"alvo\":\"x\"");
    else if (parts.at(0) == QLatin1String("delete"))
        content.removeAt(at);
    else
        content[at].chop(5);
    writeLines(path, content);

    const AccessChainState chain = AccessLogIndex::scan(dir.path()).chain();
    QVERIFY(!chain.intact);
    QCOMPARE(chain.brokenFile, file);
    QCOMPARE(int(chain.brokenLine), line);
    QVERIFY2(chain.text().startsWith(QStringLiteral("Registro alterado ou incompleto a partir d")),
             qPrintable(chain.text()));
}

void TestAccessLog::filters()
{
    QTemporaryDir dir;
    {
        AccessLog log(dir.path());
        QDateTime when(QDate(2026, 12, 1), QTime(9, 0));
        log.setClock([&] { return when; });
        QString user = QStringLiteral("ANA");
        log.setUserSource([&] { return user; });
        const QStringList actions { QStringLiteral("pesquisa"), QStringLiteral("reproducao"),
                                    QStringLiteral("exportacao") };
        // Entry i falls on December 1 + i mod 10 at 9:i, its user is ANA when i is odd and the
        // quoted name when i is even, and its action cycles through the three by i mod 3.
        for (int i = 0; i < 30; ++i) {
            when = QDateTime(QDate(2026, 12, 1 + i % 10), QTime(9, i));
            user = i % 2 ? QStringLiteral("ANA") : QStringLiteral("JOSÉ \"Z\"");
            // Keys of the entry itself repeated inside the detail mislead nothing.
            log.append(actions.at(i % 3), QString::number(i),
                       { { QStringLiteral("usuario"), QStringLiteral("ANA") },
                         { QStringLiteral("quando"), QStringLiteral("2026-12-03") },
                         { QStringLiteral("acao"), QStringLiteral("pesquisa") },
                         { QStringLiteral("id"), QStringLiteral("1") } },
                       AccessLog::ok());
        }
        QVERIFY(log.flush(10000));
    }
    // Returns the targets of the entries a filter keeps, in the index's order.
    auto alvos = [&](const AccessFilter &filter) {
        const AccessLogIndex index = AccessLogIndex::scan(dir.path(), filter);
        QStringList out;
        for (const auto &p : index.places())
            out << AccessEntry::parse(index.readLine(p)).alvo;
        return out;
    };
    QCOMPARE(alvos({}).size(), 30);
    QCOMPARE(alvos({}).first(), QStringLiteral("29")); // newest first
    // The filter's members go from, to, action, user; reproducao is i mod 3 = 1, which ten of the
    // thirty entries have.
    QCOMPARE(alvos({ {}, {}, QStringLiteral("reproducao"), {} }).size(), 10);
    QCOMPARE(alvos({ {}, {}, {}, QStringLiteral("JOSÉ \"Z\"") }).size(), 15);
    // pesquisa and ANA need i mod 3 = 0 and i odd, so i = 3, 9, 15, 21 and 27, listed newest
    // first.
    QCOMPARE(alvos({ {}, {}, QStringLiteral("pesquisa"), QStringLiteral("ANA") }),
             QStringList({ QStringLiteral("27"), QStringLiteral("21"), QStringLiteral("15"),
                           QStringLiteral("9"), QStringLiteral("3") }));
    // The 3rd and 4th of December are i mod 10 = 2 or 3. The order follows position in the file,
    // last written first, not quando: 13, on the 4th, comes after 22, on the 3rd.
    QCOMPARE(alvos({ QDate(2026, 12, 3), QDate(2026, 12, 4), {}, {} }),
             QStringList({ QStringLiteral("23"), QStringLiteral("22"), QStringLiteral("13"),
                           QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("2") }));
    // users lists each distinct usuario once, from the top-level field only.
    const QStringList users = AccessLogIndex::scan(dir.path()).users();
    QCOMPARE(users, QStringList({ QStringLiteral("ANA"), QStringLiteral("JOSÉ \"Z\"") }));
}

void TestAccessLog::modelReadsOnlyShownRows()
{
    QTemporaryDir dir;
    {
        AccessLog log(dir.path());
        for (int i = 0; i < 2000; ++i)
            log.append(QStringLiteral("pesquisa"), QString::number(i), {}, AccessLog::ok());
        // The longer wait covers 2000 queued entries.
        QVERIFY(log.flush(30000));
    }
    AccessLogModel model;
    model.setIndex(AccessLogIndex::scan(dir.path()));
    QCOMPARE(model.rowCount(), 2000);
    // Row 0 is the last entry written and the last row is the first.
    QCOMPARE(model.data(model.index(0, AccessLogModel::Alvo)).toString(), QStringLiteral("1999"));
    QCOMPARE(model.data(model.index(1999, AccessLogModel::Alvo)).toString(), QStringLiteral("0"));
    // The index holds places, not entries: a few bytes a row.
    QCOMPARE(sizeof(AccessLogIndex::Place), size_t(16));
}

void TestAccessLog::csvExport()
{
    QTemporaryDir dir;
    {
        AccessLog log(dir.path());
        // A user name starting with "=" is written to the CSV with a leading apostrophe, so it is
        // not taken as a formula.
        log.setUserSource([] { return QStringLiteral("=SOMA(A1)"); });
        log.append(QStringLiteral("exportacao"), QStringLiteral("a,b \"c\""),
                   { { QStringLiteral("arquivo"), QStringLiteral("/tmp/x.txt") } },
                   AccessLog::ok());
        QVERIFY(log.flush(10000));
    }
    const AccessLogIndex index = AccessLogIndex::scan(dir.path());
    const QString csv = dir.path() + QStringLiteral("/out.csv");
    // An empty string means the write succeeded.
    QCOMPARE(AccessCsv::write(index, csv), QString());
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // The header lists the columns in the order the rows follow and ends with CRLF.
    QVERIFY(content.startsWith("\xEF\xBB\xBFQuando,Ação,Alvo,Usuário,Login,Máquina,Resultado,"
                               "Detalhe,Id\r\n"));
    const QList<QByteArray> rows = content.split('\n');
    QCOMPARE(rows.size(), 3); // header, one row, the empty rest
    // A target with a comma and quotes is wrapped in quotes, with the inner quotes doubled;
    // detalhe appears as "key: value".
    QVERIFY2(rows.at(1).contains(",exportacao,\"a,b \"\"c\"\"\",'=SOMA(A1),"),
             rows.at(1).constData());
    QVERIFY(rows.at(1).contains("arquivo: /tmp/x.txt"));
    QVERIFY(rows.at(1).endsWith("\r"));
}

// No widgets are made here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAccessLog)
#include "tst_accesslog.moc"
