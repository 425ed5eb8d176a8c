/*
 * Integration tests against a database server started by a test fixture, exercising the pieces the
 * archive page uses: a DatabaseWorker streaming results into a RecordingsModel, RecordingSearch
 * building each search kind, CommentUpdate, ResultExport, and connection handling when the server
 * is silent, stopped, restarted or killed. Searches are checked against expected recording ids and
 * then, cell by cell, against Qt's own SQL driver running the same statement on a direct
 * RecordingsDb connection. The fixture databases vorlan, vorlan_integra and vorlan_none hold the
 * same recordings and differ, as the row names show, in where a busy column is found, if anywhere.
 * Tests that change comments use recording 12, which searches never list, or put recording 3's
 * comment back afterwards. Several tests stop and start the fixture server, and each of them
 * leaves it running on the same port.
 */
#include "archive/ColumnLookup.h"
#include "archive/CommentUpdate.h"
#include "archive/RecordingSearch.h"
#include "archive/RecordingsModel.h"
#include "archive/ResultExport.h"
#include "core/VorlanError.h"
#include "core/Win1252.h"
#include "database/DatabaseWorker.h"
#include "database/RecordingsDb.h"
#include "database/ResultFeed.h"
#include "tests/support/DbFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {
// Collects the id column of every row in display order, so a search can be compared with a list of
// expected ids.
QList<int> ids(RecordingsModel &model)
{
    QList<int> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.value(row, QStringLiteral("id")).toInt();
    return out;
}

// Builds connection settings for the fixture server with a 2-second timeout.
ConnectionSettings settingsFor(const QString &database)
{
    ConnectionSettings s;
    s.host = DbFixture::kHost;
    s.port = DbFixture::port();
    s.user = DbFixture::kUser;
    s.password = DbFixture::kPassword;
    s.databaseName = database;
    s.timeoutSeconds = 2;
    return s;
}

// A search as the page runs it: on a worker of its own, into a model, with
// its notices and failures kept.
struct SearchRig
{
    // search receives the worker's and model's addresses and a callback that appends each notice
    // to messages. Failures reach failures through the failed signal.
    explicit SearchRig(const QString &database)
        : search(&worker, &model, [this](const QString &m) { messages << m; })
    {
        worker.setSettings(settingsFor(database));
        QObject::connect(&search, &RecordingSearch::failed,
                         [this](const QString &m) { failures << m; });
    }
    // Runs the search and waits for its end; false when it did not end.
    bool run(const SearchInputs &inputs)
    {
        search.run(inputs);
        return waitForEnd();
    }
    bool waitForEnd()
    {
        // Spins the event loop until the search stops running, giving up after 60 seconds.
        // Streamed rows are delivered only while this loop runs.
        return QTest::qWaitFor([this] { return !search.isRunning(); }, 60000);
    }

    // Members are constructed in declaration order, so the worker, the model and both lists exist
    // before search, which takes their addresses and appends to the lists. search is also
    // destroyed first.
    DatabaseWorker worker;
    RecordingsModel model;
    QStringList messages;
    QStringList failures;
    RecordingSearch search;
};

// A statement streamed straight into a model, as a search does.
void feedModel(DatabaseWorker &worker, RecordingsModel &model, const QString &statement,
               QObject *owner)
{
    // The feed's three signals drive the model: started opens a new list, each slice of rows is
    // appended, and finished marks the list complete. The tests pass either the model or a local
    // QObject as owner.
    ResultFeed *feed = worker.stream(statement, {}, owner);
    QObject::connect(feed, &ResultFeed::started, &model, &RecordingsModel::openList);
    QObject::connect(feed, &ResultFeed::rowsArrived, &model, &RecordingsModel::appendRows);
    QObject::connect(feed, &ResultFeed::finished, &model, &RecordingsModel::completeList);
}

// These are days of the fixture's recordings; the dated searches below span 13 to 16 May 2012.
const QDate d13(2012, 5, 13);
const QDate d14(2012, 5, 14);
const QDate d16(2012, 5, 16);
} // namespace

class TestArchiveDb final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void searches_data();
    void searches();
    void kindNineWithoutBusyFails();
    void inputErrors();
    void columnsAndCharset();
    void modelKeepsValuesAcrossChunks();
    void statementWhileListStreams();
    void listStreamsOnTheEventLoop();
    void fullListReplacesFirstPageInPlace_data();
    void fullListReplacesFirstPageInPlace();
    void firstPageOfKindsZeroAndSeven();
    void comments_data();
    void comments();
    void commentThatLatin1CannotHold();
    void exportLines();
    void exportHostileComment();
    void exportFolderRemovedMidway();
    void silentServerIsBounded();
    void serverDownThenUp();
    void serverRestartWhileConnected();
    void serverKilledWhileListStreams();

private:
    std::unique_ptr<RecordingsDb> connectTo(const QString &database,
                                            const QString &name = QStringLiteral("t"));
    // The fixture port is read once in initTestCase and reused to restart the server on the same
    // port.
    int m_port = 0;
    QStringList m_messages;
};

// Opens a RecordingsDb under the given name, aimed at a fixture database, with a 2-second timeout.
// A second name gives the comments test a separate connection.
std::unique_ptr<RecordingsDb> TestArchiveDb::connectTo(const QString &database, const QString &name)
{
    auto db = std::make_unique<RecordingsDb>(name);
    DbFixture::aim(*db, database);
    db->setTimeoutSeconds(2);
    return db;
}

// Stops the whole run early when the fixture gave no port.
void TestArchiveDb::initTestCase()
{
    m_port = DbFixture::port();
    QVERIFY2(m_port > 0, "the archive_db fixture did not start");
}

// Each row gives the database, kind, dates, the two time texts, the value, whether the row order
// is checked, and the expected ids. Rows whose order is not checked are sorted before the
// comparison.
void TestArchiveDb::searches_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QString>("hora1");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ordered");
    QTest::addColumn<QList<int>>("expected");

    const QString reg = QStringLiteral("vorlan");
    const QString integ = QStringLiteral("vorlan_integra");
    const QString none = QStringLiteral("vorlan_none");
    const QString e;
    const QString h8 = QStringLiteral("08:00");
    const QString h859 = QStringLiteral("08:59");
    auto row = [&](const char *name, const QString &db, int kind, QDate from, QDate to,
                   const QString &hora, const QString &hora1, const QString &value, bool ordered,
                   QList<int> expected) {
        QTest::newRow(name) << db << kind << from << to << hora << hora1 << value << ordered
                            << expected;
    };
    // Ids 5 and 7 are missing from kind 0 on databases that have a busy column. Without one, the
    // fallback statement returns all ten dated ids.
    const QList<int> notBusy { 1, 2, 3, 4, 6, 8, 9, 10 };
    row("0 busy in registro", reg, 0, d13, d16, e, e, e, true, notBusy);
    row("0 busy in integra", integ, 0, d13, d16, e, e, e, true, notBusy);
    row("0 no busy: fallback", none, 0, d13, d16, e, e, e, true, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    // Reversed dates give no rows rather than a swapped range.
    row("0 Data after Data1", reg, 0, d16, d13, e, e, e, true, {});
    row("1 extension", reg, 1, d13, d16, e, e, QStringLiteral("2002"), false, { 3, 4 });
    row("1 outside period", reg, 1, QDate(2012, 5, 15), d16, e, e, QStringLiteral("2002"), false,
        {});
    row("1 Data after Data1", reg, 1, d16, d13, e, e, QStringLiteral("2002"), false, {});
    // The 08:00–08:59 window applies on each day. Judging by the export test's lines, id 1 at
    // 07:59:59 is left out, while id 2 at 08:00:00 and id 4 at 08:59:59 sit on the edges and are
    // kept.
    row("2 window each day", reg, 2, d13, d16, h8, h859, e, false, { 2, 3, 4, 6, 9 });
    // One-digit hours give the same window and the same ids.
    row("2 one-digit hour", reg, 2, d13, d16, QStringLiteral("8:00"), QStringLiteral("8:59"), e,
        false, { 2, 3, 4, 6, 9 });
    row("2 start after end", reg, 2, d13, d16, QStringLiteral("09:00"), h8, e, false, {});
    row("3 extension window", reg, 3, d13, d16, h8, h859, QStringLiteral("2001"), false, { 2 });
    // Kind 4 takes no dates, so null dates are passed.
    row("4 extension", reg, 4, QDate(), QDate(), e, e, QStringLiteral("2002"), false, { 3, 4 });
    // A value containing a quote finds id 9 exactly, and a value ending in a backslash finds id
    // 11.
    row("4 quote", reg, 4, QDate(), QDate(), e, e, QStringLiteral("O'NEIL"), false, { 9 });
    row("4 backslash at end", reg, 4, QDate(), QDate(), e, e, QStringLiteral("X\\"), false, { 11 });
    // An empty value matches only the recording whose extension is empty, id 10.
    row("4 empty is the empty extension", reg, 4, QDate(), QDate(), e, e, e, false, { 10 });
    // 12:30 inside the quoted value is not taken as a parameter. The search runs and finds
    // nothing.
    row("4 colon is no parameter", reg, 4, QDate(), QDate(), e, e, QStringLiteral("12:30"), false,
        {});
    row("5 number part", reg, 5, QDate(), QDate(), e, e, QStringLiteral("4444"), false, { 1, 5 });
    // An empty value becomes '%%', which matches every number that is not null, so id 10 is left
    // out.
    row("5 empty matches non-null", reg, 5, QDate(), QDate(), e, e, e, false,
        { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11 });
    // The period 13 to 13 finds only the call of the 13th, and widening it to the 14th adds id 5.
    row("6 number in period", reg, 6, d13, d13, e, e, QStringLiteral("4444"), false, { 1 });
    row("6 wider period", reg, 6, d13, d14, e, e, QStringLiteral("4444"), false, { 1, 5 });
    row("7 whole archive", reg, 7, QDate(), QDate(), e, e, e, true,
        { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    row("8 comment", reg, 8, QDate(), QDate(), e, e, QStringLiteral("RETORNO"), false, { 2 });
    row("8 quote", reg, 8, QDate(), QDate(), e, e, QStringLiteral("O'BRIEN"), false, { 3 });
    // The stored comment VER C:\TEMP\ARQUIVO is found by a value with backslashes, which the
    // statement escapes for LIKE.
    row("8 backslash finds backslash", reg, 8, QDate(), QDate(), e, e, QStringLiteral("C:\\TEMP\\"),
        false, { 4 });
    // An upper-case value finds id 5, whose comment is stored in lower case as "ligação urgente".
    row("8 lower case stored", reg, 8, QDate(), QDate(), e, e, QStringLiteral("LIGAÇÃO"), false,
        { 5 });
    // An empty value finds every recording whose comment is not null.
    row("8 empty matches non-null", reg, 8, QDate(), QDate(), e, e, e, false, { 2, 3, 4, 5, 6 });
    // The quote-bearing text stays one literal, so it matches no comment and returns no rows
    // rather than all of them.
    row("8 injection attempt", reg, 8, QDate(), QDate(), e, e, QStringLiteral("\\' OR 1=1 -- "),
        false, {});
    row("8 placeholder-like text", reg, 8, QDate(), QDate(), e, e, QStringLiteral(":pInicial"),
        false, {});
    // _ is left as a LIKE wildcard, so R_TORNO matches RETORNO.
    row("8 underscore wildcard", reg, 8, QDate(), QDate(), e, e, QStringLiteral("R_TORNO"), false,
        { 2 });
    // Kind 9 lists only id 6, whose extension is N/B, on both databases that have a busy column.
    row("9 not billed", reg, 9, d13, d16, e, e, e, false, { 6 });
    row("9 busy in integra", integ, 9, d13, d16, e, e, e, false, { 6 });
}

// Runs a search the way the page does, then runs the same statement and values through the driver
// and compares the two results.
void TestArchiveDb::searches()
{
    QFETCH(QString, database);
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, hora);
    QFETCH(QString, hora1);
    QFETCH(QString, value);
    QFETCH(bool, ordered);
    QFETCH(QList<int>, expected);

    auto db = connectTo(database);
    SearchRig rig(database);
    RecordingsModel &model = rig.model;
    RecordingSearch &search = rig.search;
    // Connected first, so kind 0 has no notice to give.
    QString connectError = QStringLiteral("?");
    rig.worker.connectStreaming(&model, [&](const QString &e) { connectError = e; });
    QTRY_VERIFY_WITH_TIMEOUT(connectError != QStringLiteral("?"), 20000);
    QCOMPARE(connectError, QString());
    // run returns false only if the search did not end within a minute.
    QVERIFY(rig.run({ kind, from, to, hora, hora1, value }));
    QVERIFY(model.isComplete());
    QList<int> got = ids(model);
    // For unordered kinds, sorting makes the comparison independent of the order the server sends.
    if (!ordered)
        std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
    // No notices are expected, because the streaming connection was already up.
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(rig.failures.isEmpty());

    // The rows read off the wire are the ones Qt's own driver gives for the
    // same statement: names, types and every shown text.
    QSqlQuery driver = db->exec(search.lastStatement(), search.lastValues());
    const QSqlRecord streamed = model.record();
    QCOMPARE(streamed.count(), driver.record().count());
    for (int c = 0; c < streamed.count(); ++c) {
        QCOMPARE(streamed.fieldName(c), driver.record().fieldName(c));
        // Field types must match as well as names.
        QCOMPARE(streamed.field(c).metaType(), driver.record().field(c).metaType());
    }
    // driver.next walks the rows in the order the model holds them. For each cell, nullness and
    // the displayed text are compared.
    for (int row = 0; driver.next(); ++row) {
        for (int c = 0; c < streamed.count(); ++c) {
            const QVariant mine = model.index(row, c).data(Qt::EditRole);
            QCOMPARE(mine.isNull(), driver.value(c).isNull());
            QCOMPARE(RecordingsModel::displayText(mine),
                     RecordingsModel::displayText(driver.value(c)));
        }
    }
}

// Kind 9 on a database without a busy column ends with one failure that names busy, and leaves the
// grid closed and empty. run still returns true, because the search does end.
void TestArchiveDb::kindNineWithoutBusyFails()
{
    SearchRig rig(QStringLiteral("vorlan_none"));
    QVERIFY(rig.run({ 9, d13, d16, {}, {}, {} }));
    QCOMPARE(rig.failures.size(), 1);
    QVERIFY2(rig.failures.first().contains(QStringLiteral("busy")),
             qPrintable(rig.failures.first()));
    QVERIFY(!rig.model.isOpen());
    QCOMPARE(rig.model.rowCount(), 0);
}

void TestArchiveDb::inputErrors()
{
    SearchRig rig(QStringLiteral("vorlan"));
    RecordingsModel &model = rig.model;
    RecordingSearch &search = rig.search;
    QStringList &messages = rig.messages;

    // Not connected yet: kind 0 says so and goes on to connect.
    QVERIFY(rig.run({ 0, d13, d16, {}, {}, {} }));
    QCOMPARE(messages, QStringList { QStringLiteral("Esta Desconectado") });
    // 8 rows is kind 0's result on vorlan.
    QCOMPARE(model.rowCount(), 8);

    messages.clear();
    // Kind -1 is rejected before anything runs: only a message appears and no search starts.
    search.run({ -1, d13, d16, {}, {}, {} });
    QVERIFY(!search.isRunning());
    QCOMPARE(messages, QStringList { QStringLiteral("Selecione um tipo de Relatório.") });
    QCOMPARE(model.rowCount(), 8); // the grid keeps what it shows

    // An empty mask box reads ":"; kinds 2 and 3 cannot convert it.
    for (int kind : { 2, 3 }) {
        // The throw comes from run itself, and by then the grid is already closed and empty.
        QVERIFY_THROWS_EXCEPTION(VorlanError,
                                 search.run({ kind, d13, d16, QStringLiteral(":"),
                                              QStringLiteral("08:59"), QStringLiteral("2001") }));
        QVERIFY(!model.isOpen());
        QCOMPARE(model.rowCount(), 0);
    }
    // Other kinds ignore the empty time boxes.
    QVERIFY(
        rig.run({ 1, d13, d16, QStringLiteral(":"), QStringLiteral(":"), QStringLiteral("2001") }));
    // Kind 1 with 2001 finds its two rows despite the ":" in both time boxes.
    QCOMPARE(model.rowCount(), 2);
}

void TestArchiveDb::columnsAndCharset()
{
    SearchRig rig(QStringLiteral("vorlan"));
    RecordingsModel &model = rig.model;
    // Kind 7 lists every recording, so rows 0 to 10 hold ids 1 to 11 in order.
    QVERIFY(rig.run({ 7, {}, {}, {}, {}, {} }));
    const QSqlRecord rec = model.record();
    // The 11 columns come back under their aliases, with the accented ones decoded correctly.
    QCOMPARE(rec.count(), 11);
    const QStringList names { QStringLiteral("id_reg"), QStringLiteral("Ramal"),
                              QStringLiteral("id"),     QStringLiteral("Data"),
                              QStringLiteral("Hora"),   QStringLiteral("Duração"),
                              QStringLiteral("Número"), QStringLiteral("Bilhete"),
                              QStringLiteral("path"),   QStringLiteral("obs"),
                              QStringLiteral("Sentido") };
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(rec.fieldName(i), names.at(i));
    // indexOf folds case and accents, so número finds Número at column 6. An unknown name gives -1
    // here, while model.value throws for the same name.
    QCOMPARE(ColumnLookup::indexOf(rec, QStringLiteral("número")), 6);
    QCOMPARE(ColumnLookup::indexOf(rec, QStringLiteral("duração")), 5);
    QCOMPARE(ColumnLookup::indexOf(rec, QStringLiteral("data")), 3);
    QCOMPARE(ColumnLookup::indexOf(rec, QStringLiteral("nada")), -1);
    QVERIFY_THROWS_EXCEPTION(VorlanError, model.value(0, QStringLiteral("nada")));

    // Row 9 is id 10, whose path holds the marker text for an unanswered call.
    QCOMPARE(model.value(9, QStringLiteral("path")).toString(), QStringLiteral("Não Atendida"));
    QCOMPARE(model.value(1, QStringLiteral("sentido")).toString(), QStringLiteral("Saída"));
    QCOMPARE(model.value(4, QStringLiteral("obs")).toString(), QStringLiteral("ligação urgente"));
    QCOMPARE(model.value(0, QStringLiteral("data")).toDate(), d13);
    QCOMPARE(model.value(0, QStringLiteral("hora")).toTime(), QTime(7, 59, 59));
    // data() shows dates as dd/MM/yyyy and times as HH:mm:ss, while value() returns QDate and
    // QTime.
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("13/05/2012"));
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("07:59:59"));
    // A NULL comment stays null, not empty.
    QVERIFY(model.value(0, QStringLiteral("obs")).isNull());
}

void TestArchiveDb::modelKeepsValuesAcrossChunks()
{
    // Several chunks of rows of every column type the grid gets, read back
    // exactly after the rows are fetched in stages.
    DatabaseWorker worker;
    worker.setSettings(settingsFor(QStringLiteral("vorlan")));
    RecordingsModel model;
    // The spy records every rowsInserted, so the slices can be checked for order.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Each column covers one type: integers of both signs, a double, a date, a time, a text with
    // NULLs, an empty string against NULL, and a long text every 250 rows. seq_1_to_700 yields the
    // numbers 1 to 700.
    feedModel(
        worker, model,
        QStringLiteral(
            "SELECT seq, -seq 'neg', CAST(seq AS DOUBLE) / 4 'q', "
            "DATE('2020-01-01') + INTERVAL seq DAY 'd', SEC_TO_TIME(seq * 61) 'h', "
            "IF(seq % 3 = 0, NULL, CONCAT('Não ', seq)) 'txt', IF(seq % 5 = 0, '', NULL) 'e', "
            "IF(seq % 250 = 0, REPEAT('ção', 400 + seq), 'curto') 'longo' "
            "FROM seq_1_to_700"),
        &model);
    QTRY_VERIFY_WITH_TIMEOUT(model.isComplete(), 30000);
    QCOMPARE(model.rowCount(), 700);
    // The rows came in several slices, each announced to the views in order.
    QVERIFY(inserted.count() > 1);
    // Each slice must start one row past the previous slice's last row; arguments 1 and 2 are the
    // first and last rows of the slice.
    int next = 0;
    for (const QList<QVariant> &args : std::as_const(inserted)) {
        QCOMPARE(args.at(1).toInt(), next);
        next = args.at(2).toInt() + 1;
    }
    QCOMPARE(next, 700);
    // These rows lie on both sides of 255/256 and 511/512, plus both ends of the list; seq is
    // row+1.
    for (int row : { 0, 254, 255, 256, 511, 512, 699 }) {
        const int seq = row + 1;
        QCOMPARE(model.value(row, QStringLiteral("seq")).toLongLong(), seq);
        QCOMPARE(model.value(row, QStringLiteral("neg")).toLongLong(), -seq);
        QCOMPARE(model.value(row, QStringLiteral("q")).toDouble(), seq / 4.0);
        QCOMPARE(model.value(row, QStringLiteral("d")).toDate(), QDate(2020, 1, 1).addDays(seq));
        QCOMPARE(model.value(row, QStringLiteral("h")).toTime(), QTime(0, 0).addSecs(seq * 61));
        const QVariant txt = model.value(row, QStringLiteral("txt"));
        QCOMPARE(txt.isNull(), seq % 3 == 0);
        if (seq % 3 != 0)
            QCOMPARE(txt.toString(), QStringLiteral("Não %1").arg(seq));
        // e is '' for every fifth seq and NULL otherwise, so an empty text must not read back as
        // null.
        const QVariant e = model.value(row, QStringLiteral("e"));
        QCOMPARE(e.isNull(), seq % 5 != 0);
        // Column 5 is txt, and a NULL there shows as an empty string.
        QCOMPARE(model.data(model.index(row, 5)).toString(),
                 seq % 3 == 0 ? QString() : QStringLiteral("Não %1").arg(seq));
    }
    // Texts longer than a row buffer come whole, and the next row's short
    // text is not left with the long one's tail.
    for (int seq : { 250, 500 }) {
        // seq 250 sits at row 249 and holds 650 repeats of ção, 1950 characters. Row 250 holds seq
        // 251, whose text is curto.
        QCOMPARE(model.value(seq - 1, QStringLiteral("longo")).toString(),
                 QStringLiteral("ção").repeated(400 + seq));
        QCOMPARE(model.value(seq, QStringLiteral("longo")).toString(), QStringLiteral("curto"));
    }
}

void TestArchiveDb::statementWhileListStreams()
{
    // A comment saved while a large list is still coming in must neither
    // fail nor cut the list short: it runs on the short-statement connection.
    auto db = connectTo(QStringLiteral("vorlan"));
    DatabaseWorker worker;
    worker.setSettings(settingsFor(QStringLiteral("vorlan")));
    RecordingsModel model;
    // 200000 rows keep the stream busy while the save runs.
    feedModel(worker, model, QStringLiteral("SELECT seq FROM seq_1_to_200000"), &model);
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 30000);
    QString saved = QStringLiteral("?");
    // runShort runs the function on the worker's short-statement connection and calls back with
    // the result and an error text. An empty error text is expected.
    worker.runShort(
        &model,
        [](RecordingsDb &db) {
            CommentUpdate::save(db, 12, QStringLiteral("durante a lista"));
            return QVariant();
        },
        [&saved](const QVariant &, const QString &error) { saved = error; });
    QTRY_VERIFY_WITH_TIMEOUT(saved != QStringLiteral("?"), 30000);
    QCOMPARE(saved, QString());
    QTRY_VERIFY_WITH_TIMEOUT(model.isComplete(), 60000);
    QCOMPARE(model.rowCount(), 200000);
    QCOMPARE(model.value(199999, QStringLiteral("seq")).toInt(), 200000);
    // The saved comment is read back on a separate connection.
    QSqlQuery q = db->exec(QStringLiteral("SELECT obs FROM registro WHERE id=12"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("durante a lista"));
}

void TestArchiveDb::listStreamsOnTheEventLoop()
{
    // After the first screen the rest arrives by itself, in order, with
    // the views told of every row.
    DatabaseWorker worker;
    worker.setSettings(settingsFor(QStringLiteral("vorlan")));
    RecordingsModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    feedModel(worker, model, QStringLiteral("SELECT seq FROM seq_1_to_30000"), &model);
    QTRY_VERIFY_WITH_TIMEOUT(model.isComplete(), 30000);
    QCOMPARE(model.rowCount(), 30000);
    QVERIFY(inserted.count() >= 1);
    // The last slice must end at row 29999, the final row.
    QCOMPARE(inserted.last().at(2).toInt(), 29999);
    for (int row : { 0, 255, 256, 12345, 29999 })
        QCOMPARE(model.value(row, QStringLiteral("seq")).toInt(), row + 1);
}

void TestArchiveDb::fullListReplacesFirstPageInPlace_data()
{
    QTest::addColumn<int>("fullRows");
    QTest::newRow("longer list") << 3000;
    QTest::newRow("as long as the page") << 40;
    QTest::newRow("shorter than the page") << 25;
}

void TestArchiveDb::fullListReplacesFirstPageInPlace()
{
    // The first page of a search is shown while the full list is sorted on
    // the server; the full list then takes its place without a reset, so
    // that the view keeps its current row and scroll position.
    QFETCH(int, fullRows);
    DatabaseWorker worker;
    worker.setSettings(settingsFor(QStringLiteral("vorlan")));
    RecordingsModel model;
    QObject owner;
    // The page feed is never connected to completeList, so it does not mark the model complete;
    // pageEnded waits for its end instead.
    ResultFeed *page = worker.stream(
        QStringLiteral("SELECT seq, CONCAT('p', seq) 't' FROM seq_1_to_40"), {}, &owner);
    connect(page, &ResultFeed::started, &model, &RecordingsModel::openList);
    connect(page, &ResultFeed::rowsArrived, &model, &RecordingsModel::appendRows);
    QSignalSpy pageEnded(page, &ResultFeed::finished);
    QTRY_VERIFY_WITH_TIMEOUT(!pageEnded.isEmpty(), 30000);
    QCOMPARE(model.rowCount(), 40);
    QItemSelectionModel selection(&model);
    // Row 17 is made current so its survival can be checked. Row 17 exists in every case, even
    // with 25 rows.
    selection.setCurrentIndex(model.index(17, 0), QItemSelectionModel::SelectCurrent);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ResultFeed *full = worker.stream(
        QStringLiteral("SELECT seq, CONCAT('f', seq) 't' FROM seq_1_to_%1").arg(fullRows), {},
        &owner);
    // replaceList stands in for openList: there is no reset, and rows the two lists share are
    // announced through dataChanged.
    connect(full, &ResultFeed::started, &model, &RecordingsModel::replaceList);
    connect(full, &ResultFeed::rowsArrived, &model, &RecordingsModel::appendRows);
    connect(full, &ResultFeed::finished, &model, &RecordingsModel::completeList);
    QTRY_VERIFY_WITH_TIMEOUT(model.isComplete(), 30000);
    QCOMPARE(resets.count(), 0);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(model.rowCount(), fullRows);
    QCOMPARE(selection.currentIndex().row(), 17);
    // The f prefix shows the rows came from the full list; for example, row 17 reads f18.
    for (int row : { 0, 17, fullRows - 1 })
        QCOMPARE(model.value(row, QStringLiteral("t")).toString(),
                 QStringLiteral("f%1").arg(row + 1));
}

void TestArchiveDb::firstPageOfKindsZeroAndSeven()
{
    // Kinds 0 and 7 make the server sort every row before sending the
    // first: a first page of the same order comes meanwhile on the short
    // connection, and the full list then stands in the grid, in order.
    for (int kind : { 0, 7 }) {
        SearchRig rig(QStringLiteral("vorlan"));
        rig.search.run({ kind, d13, d16, {}, {}, {} });
        // The first page is shown as soon as run returns, and the flag is cleared once the full
        // list is in.
        QVERIFY(rig.search.showsFirstPage());
        QVERIFY(rig.waitForEnd());
        QVERIFY(!rig.search.showsFirstPage());
        QVERIFY(rig.failures.isEmpty());
        QVERIFY(rig.model.isComplete());
        QCOMPARE(ids(rig.model),
                 kind == 0 ? (QList<int> { 1, 2, 3, 4, 6, 8, 9, 10 })
                           : (QList<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    }
    // The other kinds have none.
    SearchRig rig(QStringLiteral("vorlan"));
    rig.search.run({ 4, d13, d16, {}, {}, QStringLiteral("2002") });
    QVERIFY(!rig.search.showsFirstPage());
    QVERIFY(rig.waitForEnd());
}

void TestArchiveDb::comments_data()
{
    // The texts cover colons, placeholder-like names, quotes, backslashes, line breaks, a NUL,
    // accents with the euro sign, and SQL-like pieces. Each one must be stored exactly as given.
    QTest::addColumn<QString>("text");
    QTest::newRow("colon") << QStringLiteral("it's 12:30");
    QTest::newRow("parameters") << QStringLiteral(":id :obs :pInicial");
    QTest::newRow("quotes") << QStringLiteral("a ' b '' c \" d");
    QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\ \\' \\");
    QTest::newRow("line breaks") << QStringLiteral("um\r\ndois\nfim");
    QTest::newRow("nul") << QStringLiteral("antes") + QChar(0) + QStringLiteral("depois");
    QTest::newRow("accents") << QStringLiteral("NÃO ligação é € ü");
    QTest::newRow("injection") << QStringLiteral("x' WHERE 1=1 -- ");
}

void TestArchiveDb::comments()
{
    QFETCH(QString, text);
    auto db = connectTo(QStringLiteral("vorlan"));
    // Recording 12 has no call row, so the searches never see it.
    const auto others = [&] {
        QSqlQuery q
            = db->exec(QStringLiteral("SELECT id, obs FROM registro WHERE id<>12 ORDER BY id"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out;
    };
    // A snapshot of every other row, taken before and after the save, shows that the update
    // touched only id 12.
    const QStringList before = others();
    CommentUpdate::save(*db, 12, text);
    QCOMPARE(others(), before);

    // A second connection sees the new text at once.
    auto second = connectTo(QStringLiteral("vorlan"), QStringLiteral("second"));
    QSqlQuery q = second->exec(QStringLiteral("SELECT obs, HEX(obs) FROM registro WHERE id=12"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), text);
    bool ok = false;
    // HEX(obs) exposes the stored bytes, which must equal the Win1252 encoding of the text, so the
    // euro sign is stored as one byte.
    QCOMPARE(q.value(1).toString(),
             QString::fromLatin1(Win1252::encode(text, &ok).toHex().toUpper()));
}

void TestArchiveDb::commentThatLatin1CannotHold()
{
    auto db = connectTo(QStringLiteral("vorlan"));
    // Gives the comment a known value first.
    CommentUpdate::save(*db, 12, QStringLiteral("ORFA"));
    // An emoji has no Win1252 byte, so save throws and the earlier value stays.
    QVERIFY_THROWS_EXCEPTION(VorlanError,
                             CommentUpdate::save(*db, 12, QStringLiteral("ok \U0001F600")));
    QSqlQuery q = db->exec(QStringLiteral("SELECT obs FROM registro WHERE id=12"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ORFA"));
}

void TestArchiveDb::exportLines()
{
    SearchRig rig(QStringLiteral("vorlan"));
    RecordingsModel &model = rig.model;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.txt"));

    // No search yet: nothing written.
    QVERIFY_THROWS_EXCEPTION(VorlanError, ResultExport::exportAll(model, file));
    QVERIFY(!QFile::exists(file));

    QVERIFY(rig.run({ 4, {}, {}, {}, {}, QStringLiteral("NADA") }));
    // An empty result gives last as -1 and creates no file.
    QCOMPARE(ResultExport::exportAll(model, file).last, -1);
    QVERIFY(!QFile::exists(file));

    QVERIFY(rig.run({ 0, d13, d16, {}, {}, {} }));
    // Exporting twice leaves two copies in the file, so exportAll appends to an existing file.
    // last is 7, the index of the eighth and final row.
    for (int copy = 0; copy < 2; ++copy) {
        const ResultExport::Outcome outcome = ResultExport::exportAll(model, file);
        QCOMPARE(outcome.last, 7);
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.firstFailure, QString());
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The fields are extension, date, time, duration, number, ticket and comment, joined by ; and
    // ended by CR LF. A null ticket, number or comment is written as a single space, while an
    // empty text is written as nothing.
    const QByteArray once = QByteArrayLiteral(
        "2001;13/05/2012;07:59:59;00:01:10;1133334444;B1; \r\n"
        "2001;13/05/2012;08:00:00;00:02:00;21999990000;B2;CLIENTE PEDIU RETORNO\r\n"
        "2002;14/05/2012;08:30:00;00:00:30;1133335555;B3;O'BRIEN LIGOU\r\n"
        "2002;14/05/2012;08:59:59;00:10:00;48333312; ;VER C:\\TEMP\\ARQUIVO\r\n"
        "N/B;15/05/2012;08:15:00;00:00:07;5555; ;\r\n"
        "Restr;15/05/2012;23:59:59;00:03:00;7777;B8; \r\n"
        "O'NEIL;16/05/2012;08:10:00;00:00:09;3333;B9; \r\n"
        ";16/05/2012;10:00:00;00:00:00; ; ; \r\n");
    QCOMPARE(bytes, once + once);
}

// The folder goes away after the third line: the walk still reaches the last
// row, and the five lines that found no folder are counted with the reason
// of the first, so that the page can tell the user.
void TestArchiveDb::exportFolderRemovedMidway()
{
    SearchRig rig(QStringLiteral("vorlan"));
    QVERIFY(rig.run({ 0, d13, d16, {}, {}, {} }));
    RecordingsModel &model = rig.model;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("exportacoes"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/lista.txt");
    QByteArray writtenBefore;
    // The callback receives the count of lines done and the total, and returns true to go on. At 3
    // it copies the file and then removes the folder.
    const ResultExport::Outcome outcome = ResultExport::exportAll(model, file, [&](int done, int) {
        if (done == 3) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                writtenBefore = f.readAll();
            QDir(folder).removeRecursively();
        }
        return true;
    });
    // Three lines were on disk before the folder was removed.
    QCOMPARE(writtenBefore.count("\r\n"), 3);
    QCOMPARE(outcome.last, 7);
    QVERIFY(outcome.failed());
    // 8 rows minus the 3 written gives 5. firstFailure is the system's text for ENOENT.
    QCOMPARE(outcome.linesNotWritten, 5);
    QCOMPARE(outcome.firstFailure, QString::fromLocal8Bit(std::strerror(ENOENT)));
    QVERIFY(!QFileInfo::exists(folder));
    const QString told = outcome.message(file);
    QCOMPARE(told,
             QStringLiteral("A exportação para o arquivo %1 ficou incompleta: 5 linhas não foram "
                            "gravadas. Primeiro erro: No such file or directory")
                 .arg(file));
    // A count of one line switches the message to the singular.
    ResultExport::Outcome one = outcome;
    one.linesNotWritten = 1;
    QCOMPARE(one.message(file),
             QStringLiteral("A exportação para o arquivo %1 ficou incompleta: 1 linha não foi "
                            "gravada. Primeiro erro: No such file or directory")
                 .arg(file));
}

void TestArchiveDb::exportHostileComment()
{
    auto db = connectTo(QStringLiteral("vorlan"));
    QSqlQuery q = db->exec(QStringLiteral("SELECT obs FROM registro WHERE id=3"));
    QVERIFY(q.next());
    const QString original = q.value(0).toString();
    // The new comment holds the separator, a CR LF and accented letters.
    CommentUpdate::save(*db, 3, QStringLiteral("a;b\r\nção"));
    SearchRig rig(QStringLiteral("vorlan"));
    RecordingsModel &model = rig.model;
    // Kind 8 with A;B finds the recording by its new comment.
    QVERIFY(rig.run({ 8, {}, {}, {}, {}, QStringLiteral("A;B") }));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.txt"));
    ResultExport::exportAll(model, file);
    // Puts the original comment back so other tests see recording 3 unchanged.
    CommentUpdate::save(*db, 3, original);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The comment is written as stored: its ; and line break are not escaped, and each accented
    // letter comes out as one byte.
    QCOMPARE(f.readAll(),
             QByteArray("2002;14/05/2012;08:30:00;00:00:30;1133335555;B3;a;b\r\n\xe7\xe3o\r\n"));
}

void TestArchiveDb::silentServerIsBounded()
{
    QTcpServer silent;
    // The server accepts TCP connections but never sends anything.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto db = connectTo(QStringLiteral("vorlan"));
    db->setPort(silent.serverPort());
    db->setTimeoutSeconds(1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(VorlanError, db->connect());
    // With a 1-second timeout, connect must give up well within 8 seconds.
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!db->isConnected());
}

void TestArchiveDb::serverDownThenUp()
{
    auto db = connectTo(QStringLiteral("vorlan"));
    SearchRig rig(QStringLiteral("vorlan"));
    // stop takes the fixture directory; start also takes the port.
    QVERIFY(DbFixture::serverScript({ QStringLiteral("stop"), DbFixture::dir() }));
    QVERIFY_THROWS_EXCEPTION(VorlanError, db->connect());
    QVERIFY(!db->isConnected());
    // run still returns true, because the search ends, with one failure.
    QVERIFY(rig.run({ 7, {}, {}, {}, {}, {} }));
    QCOMPARE(rig.failures.size(), 1);
    QVERIFY(!rig.model.isOpen());
    QVERIFY(DbFixture::serverScript(
        { QStringLiteral("start"), DbFixture::dir(), QString::number(m_port) }));
    QVERIFY(rig.run({ 7, {}, {}, {}, {}, {} }));
    QCOMPARE(rig.model.rowCount(), 11);
    // The failure count stays at 1, so the second search reconnected by itself.
    QCOMPARE(rig.failures.size(), 1);
}

void TestArchiveDb::serverRestartWhileConnected()
{
    SearchRig rig(QStringLiteral("vorlan"));
    QVERIFY(rig.run({ 4, {}, {}, {}, {}, QStringLiteral("2002") }));
    QCOMPARE(rig.model.rowCount(), 2);
    QVERIFY(rig.worker.isStreamingConnected());
    QVERIFY(DbFixture::serverScript({ QStringLiteral("stop"), DbFixture::dir() }));
    QVERIFY(DbFixture::serverScript(
        { QStringLiteral("start"), DbFixture::dir(), QString::number(m_port) }));
    QVERIFY(rig.worker.isStreamingConnected()); // the driver does not notice by itself
    // refresh repeats the last search. It must succeed on the restarted server with no failure
    // reported.
    rig.search.refresh();
    QVERIFY(rig.waitForEnd());
    QVERIFY2(rig.failures.isEmpty(), qPrintable(rig.failures.join(QLatin1Char('\n'))));
    QCOMPARE(rig.model.rowCount(), 2);
}

void TestArchiveDb::serverKilledWhileListStreams()
{
    SearchRig rig(QStringLiteral("vorlan"));
    RecordingsModel &model = rig.model;
    QStringList &failures = rig.failures;
    // open streams a raw statement. 3000000 rows with 200 characters of padding keep the stream
    // running when the server is killed.
    rig.search.open(QStringLiteral("SELECT seq, REPEAT('x', 200) 'pad' FROM seq_1_to_3000000"), {});
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 30000);

    // The server's pid file lives in the fixture directory.
    QFile pidFile(DbFixture::dir() + QStringLiteral("/mysqld.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const QString pid = QString::fromLatin1(pidFile.readAll().trimmed());
    // kill -9 ends the server at once, without closing the connection cleanly.
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), { QStringLiteral("-9"), pid }), 0);
    // The slices read what was already on the way, then tell the loss; the
    // rows that came stay, in order.
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 30000);
    QVERIFY2(failures.first().contains(QStringLiteral("connection"), Qt::CaseInsensitive),
             qPrintable(failures.first()));
    QVERIFY(model.isComplete());
    QVERIFY(!rig.search.isRunning());
    const int rows = model.rowCount();
    QVERIFY(rows > 0 && rows < 3000000);
    // The last row's seq equals the row count, so no row was skipped or reordered before the loss.
    QCOMPARE(model.value(rows - 1, QStringLiteral("seq")).toInt(), rows);

    // The next search finds the restarted server by itself.
    QTRY_VERIFY_WITH_TIMEOUT(
        QProcess::execute(QStringLiteral("kill"), { QStringLiteral("-0"), pid }) != 0, 10000);
    QVERIFY(DbFixture::serverScript(
        { QStringLiteral("start"), DbFixture::dir(), QString::number(m_port) }));
    QVERIFY(rig.run({ 7, {}, {}, {}, {}, {} }));
    QCOMPARE(model.rowCount(), 11);
}

// The moc include that follows is needed because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestArchiveDb)
#include "tst_archive_db.moc"
