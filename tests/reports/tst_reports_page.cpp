/*
 * Drives the reports page end to end against the database fixture. initTestCase creates and loads
 * the schema once, init builds a fresh WorkerRunner and a shown ReportsPage for each test, and
 * cleanup destroys the page before the runner. Most tests set a period and extension through
 * generate, click Gerar and wait on reportFinished. They then compare labels, table models, charts
 * and exports with expected() from ReportFixture. Error notices are collected in m_messages
 * through the presenter installed once, and the export tests read the files back with pdftotext
 * and python3 found on the path.
 */
#include "core/AccessLog.h"
#include "core/ErrorReport.h"
#include "core/VorlanError.h"
#include "database/RecordingsDb.h"
#include "reports/ReportDrill.h"
#include "reports/ReportText.h"
#include "reports/ReportsPage.h"
#include "tests/reports/ReportFixture.h"
#include "tests/reports/WorkerRunner.h"
#include "tests/support/DbFixture.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

using namespace ReportFixture;

namespace {
// A fourteen-day window, 1 to 14 March 2026, with an empty extension filter. charts relies on it
// giving 14 day categories, with bar index 4 being 05/03/2026.
const ReportFilter kTwoWeeks { QDate(2026, 3, 1), QDate(2026, 3, 14), {} };

// Python's csv module, as a spreadsheet user's tools would read the file.
const char *const kReader = R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f))))
)";

// Returns the program's standard output. If it does not finish within 60 s or exits nonzero, it
// returns text starting with "failed: " plus stderr, so the parse or contains check that follows
// fails and shows that text.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A double-click as the mouse makes it: the view acts on the item it was
// pressed on.
void doubleClick(QWidget *viewport, const QPoint &pos)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
}

// Settings for the fixture server on a chosen port, so noConnection can aim the worker at a closed
// port while every other test uses DbFixture::port(); timeoutSeconds is set to 3.
ConnectionSettings fixtureSettings(int port)
{
    ConnectionSettings settings;
    settings.host = DbFixture::kHost;
    settings.port = port;
    settings.user = DbFixture::kUser;
    settings.password = DbFixture::kPassword;
    settings.databaseName = kDatabase;
    settings.timeoutSeconds = 3;
    return settings;
}
} // namespace

// The page "Relatórios" on the private server through the database worker: its
// figures and tables, the click-throughs, the export and the failures.
class TestReportsPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void defaults();
    void figuresAndTables();
    void windowStaysLiveWhileReportRuns();
    void clickThroughs();
    void charts();
    void exportFileNames_data();
    void exportFileNames();
    void exportPdf();
    void exportCsv();
    void emptyPeriod();
    void noConnection();
    void serverLostThenBack();

private:
    // Looks up a page child by its objectName, so the tests reach the same named controls the page
    // builds.
    template<typename T> T *find(const char *name)
    {
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }
    bool generate(const ReportFilter &filter);

    std::unique_ptr<WorkerRunner> m_runner;
    std::unique_ptr<ReportsPage> m_page;
    // Every message passed to the ErrorReport presenter during the current test; init clears it.
    QStringList m_messages;
};

void TestReportsPage::initTestCase()
{
    // Stops the whole suite at once when the fixture has no port, since every test connects to it.
    QVERIFY2(DbFixture::port() > 0, "the archive_db fixture did not start");
    try {
        // The admin connection runs createStatements() without a database name; a second
        // connection aimed at kDatabase then loads the rows.
        RecordingsDb admin(QStringLiteral("admin"));
        DbFixture::aim(admin);
        for (const QString &s : createStatements())
            admin.exec(s);
        RecordingsDb db(QStringLiteral("loader"));
        DbFixture::aim(db, kDatabase);
        load(db);
    } catch (const VorlanError &e) {
        // Any VorlanError while creating or loading fails the setup with its own message.
        QFAIL(qPrintable(e.message()));
    }
    // Installed once for the suite; the lambda captures this, so every test's notices land in the
    // same m_messages, which init clears.
    ErrorReport::setPresenter([this](const QString &message) { m_messages << message; });
}

void TestReportsPage::init()
{
    m_messages.clear();
    // A fresh runner and page per test, so a held or replaced worker in one test does not carry
    // into the next.
    m_runner = std::make_unique<WorkerRunner>(fixtureSettings(DbFixture::port()));
    m_page = std::make_unique<ReportsPage>(m_runner->runner());
    m_page->resize(1200, 900);
    // Shown at a fixed size so that visualRect and the mouse positions used in clickThroughs fall
    // on real, laid-out cells.
    m_page->show();
}

void TestReportsPage::cleanup()
{
    // The page is reset before the runner it was built from, the reverse of the order in init;
    // noConnection also calls this directly to swap both.
    m_page.reset();
    m_runner.reset();
}

// Sets period and extension, clicks Gerar and waits up to 60 s for reportFinished. It returns
// false on timeout, otherwise the signal's first argument, which the tests read as success. The
// spy exists before the click, so the emission is not missed.
bool TestReportsPage::generate(const ReportFilter &filter)
{
    m_page->setPeriod(filter.from, filter.to);
    find<QLineEdit>("edRelRamal")->setText(filter.extension);
    QSignalSpy finished(m_page.get(), &ReportsPage::reportFinished);
    QTest::mouseClick(find<QPushButton>("btGerarRelatorio"), Qt::LeftButton);
    if (!finished.wait(60000))
        return false;
    return finished.first().first().toBool();
}

void TestReportsPage::defaults()
{
    // The defaults are the first day of the current month through today.
    const QDate today = QDate::currentDate();
    QCOMPARE(find<QDateEdit>("dtRelIni")->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(find<QDateEdit>("dtRelFim")->date(), today);
    QCOMPARE(find<QDateEdit>("dtRelIni")->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    QVERIFY(find<QLineEdit>("edRelRamal")->text().isEmpty());
    QCOMPARE(find<QPushButton>("btGerarRelatorio")->text(), QStringLiteral("Gerar"));
    QCOMPARE(find<QPushButton>("btRelExportar")->text(), QStringLiteral("Exportar"));
    QCOMPARE(find<QComboBox>("cbRelMapa")->currentText(), QStringLiteral("Ligações"));
    for (const char *name : { "chRelDia", "chRelDuracao" })
        QVERIFY2(find<QChartView>(name), name);
    // Export before any report: a notice, no dialog.
    bool asked = false;
    // The chooser replaces the file dialog and returns the chosen path and the selected filter as
    // a pair; here it only records whether it was asked.
    m_page->setExportChooser([&](QWidget *) {
        asked = true;
        return qMakePair(QString(), QString());
    });
    m_page->btRelExportarClick();
    QVERIFY(!asked);
    // m_messages was cleared in init, so this one entry is the notice raised by the export
    // attempt.
    QCOMPARE(m_messages.size(), 1);
}

void TestReportsPage::figuresAndTables()
{
    QVERIFY(generate(kTwoWeeks));
    const ReportData want = expected(kTwoWeeks);
    const CallFigures &t = want.totals;
    QCOMPARE(find<QLabel>("lbRelLigacoes")->text(), ReportText::count(t.calls));
    QCOMPARE(find<QLabel>("lbRelNaoAtendidas")->text(), ReportText::share(t.unanswered, t.calls));
    QCOMPARE(find<QLabel>("lbRelTempoTotal")->text(), ReportText::duration(t.totalSeconds));
    // The average divides total seconds by withDuration rather than by calls, so calls with no
    // duration do not pull it down.
    QCOMPARE(find<QLabel>("lbRelMedia")->text(),
             ReportText::duration(t.totalSeconds / t.withDuration));
    // Compared against a fixed string rather than a ReportText call, so the label's own duration
    // formatting is checked.
    QCOMPARE(find<QLabel>("lbRelMaisLonga")->text(), QStringLiteral("900:00:00"));
    // Calls without a duration are shown as the difference calls minus withDuration.
    QCOMPARE(find<QLabel>("lbRelSemDuracao")->text(), QString::number(t.calls - t.withDuration));
    // Checks the data itself: the period must hold calls without duration and unanswered calls, or
    // the labels above would only be comparing zeros.
    QVERIFY(t.calls > t.withDuration && t.unanswered > 0);

    auto *ramais = find<QTableView>("tbRelRamais")->model();
    QCOMPARE(ramais->columnCount(), 6);
    QStringList titles;
    for (int c = 0; c < 6; ++c)
        titles << ramais->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles,
             (QStringList { QStringLiteral("Ramal"), QStringLiteral("Ligações"),
                            QStringLiteral("Não atendidas"), QStringLiteral("Tempo total"),
                            QStringLiteral("Média"), QStringLiteral("Mais longa") }));
    // Rows follow want.extensions in order; per row only columns 0, 1, 2 and 5 are compared.
    QCOMPARE(ramais->rowCount(), want.extensions.size());
    for (int r = 0; r < ramais->rowCount(); ++r) {
        const CallFigures &f = want.extensions[r].figures;
        QCOMPARE(ramais->index(r, 0).data().toString(), want.extensions[r].extension);
        QCOMPARE(ramais->index(r, 1).data().toString(), ReportText::count(f.calls));
        QCOMPARE(ramais->index(r, 2).data().toString(), ReportText::count(f.unanswered));
        QCOMPARE(ramais->index(r, 5).data().toString(), ReportText::duration(f.longestSeconds));
    }

    auto *map = find<QTableView>("tbRelHoraSemana")->model();
    // Seven weekday rows, with Dom as row 0 and Sáb as row 6, by 24 hour columns labelled 0 to 23.
    QCOMPARE(map->rowCount(), 7);
    QCOMPARE(map->columnCount(), 24);
    QCOMPARE(map->headerData(0, Qt::Vertical).toString(), QStringLiteral("Dom"));
    QCOMPARE(map->headerData(6, Qt::Vertical).toString(), QStringLiteral("Sáb"));
    QCOMPARE(map->headerData(23, Qt::Horizontal).toString(), QStringLiteral("23"));
    int emptyCells = 0;
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            QCOMPARE(map->index(d, h).data().toString(), QString::number(want.callsMap[d][h]));
            // Counts empty cells so the white-background check below is known to have such cells
            // to look at.
            emptyCells += want.callsMap[d][h] == 0;
        }
    }
    QVERIFY(emptyCells > 0);
    // The busiest cell is the darkest, an empty one white.
    find<QComboBox>("cbRelMapa")->setCurrentIndex(1);
    // Index 1 of cbRelMapa switches the cell values to unanswered counts; the size and headers
    // stay the same.
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h)
            QCOMPARE(map->index(d, h).data().toString(), QString::number(want.unansweredMap[d][h]));
    // The tooltip carries both counts whichever mode is selected; row 1, column 10 is Seg at 10h.
    QCOMPARE(map->index(1, 10).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Seg 10h: %1 ligações, %2 não atendidas")
                 .arg(want.callsMap[1][10])
                 .arg(want.unansweredMap[1][10]));
    // Row 0, column 1 must be empty in this period, so it reads 0 on a white background.
    const QModelIndex empty = map->index(0, 1);
    QCOMPARE(empty.data().toString(), QStringLiteral("0"));
    QCOMPARE(empty.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    const QString status = find<QLabel>("lbRelStatus")->text();
    // The elapsed time is matched only by its shape, digits, a comma and digits, since its value
    // changes from run to run; the call count is matched exactly.
    static const QRegularExpression line(
        QStringLiteral("^Relatório de 01/03/2026 a 14/03/2026: %1 ligações em [0-9]+,[0-9]+ s\\.$")
            .arg(want.totals.calls));
    QVERIFY2(line.match(status).hasMatch(), qPrintable(status));
}

void TestReportsPage::windowStaysLiveWhileReportRuns()
{
    // While the job is held the test expects no reportFinished, until release lets it complete.
    m_runner->hold();
    m_page->setPeriod(kTwoWeeks.from, kTwoWeeks.to);
    QSignalSpy finished(m_page.get(), &ReportsPage::reportFinished);
    // Calls the slot directly rather than clicking, so the second call reaches the page even
    // though the button is already disabled; the page's running state alone must keep it from
    // queuing a job.
    m_page->btGerarRelatorioClick();
    QVERIFY(m_page->isRunning());
    QVERIFY(!find<QPushButton>("btGerarRelatorio")->isEnabled());
    // A second click while it runs starts nothing.
    m_page->btGerarRelatorioClick();
    // jobs() counts work handed to the worker; one means the second call was ignored.
    QCOMPARE(m_runner->jobs(), 1);
    // The event loop turns while the worker holds the job.
    int ticks = 0;
    // A 10 ms timer must fire at least five times, which needs the GUI event loop to keep turning
    // while the job waits.
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(10);
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(finished.isEmpty());
    m_runner->release();
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.first().first().toBool());
    QVERIFY(find<QPushButton>("btGerarRelatorio")->isEnabled());
}

void TestReportsPage::clickThroughs()
{
    QVERIFY(generate(kTwoWeeks));
    QSignalSpy opened(m_page.get(), &ReportsPage::callsRequested);
    // Requires exactly one callsRequested with the drill's condition string and bound values, then
    // clears the spy for the next click.
    auto expectDrill = [&](const ReportDrill &drill) {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), drill.condition);
        QCOMPARE(opened.first().at(1).toMap(), drill.values);
        opened.clear();
    };
// A QCOMPARE failure inside the lambda returns only from the lambda, so the macro checks
// currentTestFailed and returns from the test itself, stopping at the first mismatch.
#define EXPECT_DRILL(drill)                                                                        \
    do {                                                                                           \
        expectDrill(drill);                                                                        \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

    auto *ramais = find<QTableView>("tbRelRamais");
    const ExtensionFigures first = expected(kTwoWeeks).extensions.first();
    // Any cell of a row drills into that row's extension; column 2 is used here, and isNull is
    // passed along with the extension text.
    const QRect rowRect = ramais->visualRect(ramais->model()->index(0, 2));
    doubleClick(ramais->viewport(), rowRect.center());
    EXPECT_DRILL(ReportDrill::extension(kTwoWeeks, first.extension, first.isNull));

    auto *map = find<QTableView>("tbRelHoraSemana");
    // The last argument of ReportDrill::cell follows the combo box mode: false while the map shows
    // calls, true after switching to unanswered.
    const QRect cellRect = map->visualRect(map->model()->index(4, 15));
    doubleClick(map->viewport(), cellRect.center());
    EXPECT_DRILL(ReportDrill::cell(kTwoWeeks, 4, 15, false));
    find<QComboBox>("cbRelMapa")->setCurrentIndex(1);
    doubleClick(map->viewport(), cellRect.center());
    EXPECT_DRILL(ReportDrill::cell(kTwoWeeks, 4, 15, true));

    // A double-click on the unanswered label drills into the unanswered calls of the whole period.
    QTest::mouseDClick(find<QLabel>("lbRelNaoAtendidas"), Qt::LeftButton);
    EXPECT_DRILL(ReportDrill::unanswered(kTwoWeeks));

    auto *series = qobject_cast<QAbstractBarSeries *>(
        find<QChartView>("chRelDia")->chart()->series().constFirst());
    QVERIFY(series);
    // The signal is emitted directly rather than clicking a bar; the drill for index 4 is built
    // from the page's own report().bars entry.
    Q_EMIT series->doubleClicked(4, series->barSets().constFirst());
    EXPECT_DRILL(ReportDrill::bar(kTwoWeeks, m_page->report().bars.at(4)));
#undef EXPECT_DRILL
}

void TestReportsPage::charts()
{
    QVERIFY(generate(kTwoWeeks));
    const ReportData want = expected(kTwoWeeks);
    QChart *day = find<QChartView>("chRelDia")->chart();
    QChart *durations = find<QChartView>("chRelDuracao")->chart();
    // Both charts must show a legend and exactly two axes, each with a title.
    for (QChart *chart : { day, durations }) {
        QVERIFY(chart->legend()->isVisible());
        QCOMPARE(chart->axes().size(), 2);
        for (QAbstractAxis *axis : chart->axes())
            QVERIFY(!axis->titleText().isEmpty());
    }
    auto *x = qobject_cast<QBarCategoryAxis *>(day->axes(Qt::Horizontal).constFirst());
    // A two-week period gives one category per day, labelled dd/MM.
    QCOMPARE(x->count(), 14);
    QCOMPARE(x->at(0), QStringLiteral("01/03"));
    auto *stacked = qobject_cast<QAbstractBarSeries *>(day->series().constFirst());
    // The daily chart is stacked: set 0 holds answered calls (calls minus unanswered) and set 1
    // unanswered, so a day with 10 calls and 3 unanswered stacks 7 under 3.
    QCOMPARE(stacked->barSets().size(), 2);
    QCOMPARE(stacked->barSets().at(1)->label(), QStringLiteral("Não atendidas"));
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(qint64(stacked->barSets().at(0)->at(i)),
                 want.bars[i].calls - want.bars[i].unanswered);
        QCOMPARE(qint64(stacked->barSets().at(1)->at(i)), want.bars[i].unanswered);
    }
    // Hovering bar 4 sets the chart view's tooltip; counting from 01/03, index 4 is 05/03/2026.
    Q_EMIT stacked->hovered(true, 4, stacked->barSets().constFirst());
    const TimeBar &bar = want.bars[4];
    QCOMPARE(find<QChartView>("chRelDia")->toolTip(),
             QStringLiteral("05/03/2026: %1 ligações, %2 atendidas, %3 não atendidas")
                 .arg(bar.calls)
                 .arg(bar.calls - bar.unanswered)
                 .arg(bar.unanswered));

    auto *histogram = qobject_cast<QAbstractBarSeries *>(durations->series().constFirst());
    auto *buckets = qobject_cast<QBarCategoryAxis *>(durations->axes(Qt::Horizontal).constFirst());
    QCOMPARE(buckets->categories(), ReportText::durationBucketNames());
    QCOMPARE(buckets->at(0), QStringLiteral("até 30 s"));
    // Seven duration buckets named by ReportText::durationBucketNames; bucket 6 is the last, whose
    // tooltip reads "mais de 20 min".
    for (int b = 0; b < 7; ++b)
        QCOMPARE(qint64(histogram->barSets().constFirst()->at(b)), want.durations[b]);
    Q_EMIT histogram->hovered(true, 6, histogram->barSets().constFirst());
    QCOMPARE(find<QChartView>("chRelDuracao")->toolTip(),
             QStringLiteral("mais de 20 min: %1 ligações").arg(want.durations[6]));

    // One day: by hour.
    QVERIFY(generate({ QDate(2026, 3, 5), QDate(2026, 3, 5), {} }));
    // Fetched again after the new report; a single-day period makes the x axis 24 hourly
    // categories titled Hora.
    x = qobject_cast<QBarCategoryAxis *>(day->axes(Qt::Horizontal).constFirst());
    QCOMPARE(x->count(), 24);
    QCOMPARE(x->titleText(), QStringLiteral("Hora"));
}

void TestReportsPage::exportFileNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pdf");
    const QString pdf = ReportsPage::pdfFilter();
    const QString csv = ReportsPage::csvFilter();
    // A typed .pdf or .csv, in any letter case, wins over the chosen filter. With no extension,
    // the filter's extension is added. Any other extension is kept and the filter's is appended,
    // giving a.txt.csv.
    QTest::newRow("typed pdf wins") << "/t/a.pdf" << csv << "/t/a.pdf" << true;
    QTest::newRow("typed csv wins") << "/t/a.CSV" << pdf << "/t/a.CSV" << false;
    QTest::newRow("filter pdf") << "/t/a" << pdf << "/t/a.pdf" << true;
    QTest::newRow("filter csv") << "/t/a" << csv << "/t/a.csv" << false;
    QTest::newRow("other extension") << "/t/a.txt" << csv << "/t/a.txt.csv" << false;
}

void TestReportsPage::exportFileNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, file);
    QFETCH(bool, pdf);
    // isPdf starts as the opposite of the expected value, so the comparison proves that
    // exportFileName wrote it.
    bool isPdf = !pdf;
    QCOMPARE(ReportsPage::exportFileName(typed, filter, &isPdf), file);
    QCOMPARE(isPdf, pdf);
}

void TestReportsPage::exportPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QVERIFY(generate(kTwoWeeks));
    QTemporaryDir dir;
    // A name without extension plus the PDF filter, so the file is written as relatorio.pdf.
    m_page->setExportChooser([&](QWidget *) {
        return qMakePair(dir.filePath(QStringLiteral("relatorio")), ReportsPage::pdfFilter());
    });
    m_page->btRelExportarClick();
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    const QString file = dir.filePath(QStringLiteral("relatorio.pdf"));
    // -layout keeps table columns on their lines, and "-" sends the text to standard output.
    const QString text = run(pdftotext, { QStringLiteral("-layout"), file, QStringLiteral("-") });
    const ReportData want = expected(kTwoWeeks);
    for (const QString &needle :
         { QStringLiteral("01/03/2026"), QStringLiteral("14/03/2026"),
           ReportText::share(want.totals.unanswered, want.totals.calls),
           ReportText::duration(want.totals.totalSeconds), QStringLiteral("900:00:00"),
           QStringLiteral("Não atendidas"), QStringLiteral("Sáb"), QStringLiteral("N/B") })
        QVERIFY2(text.contains(needle), qPrintable(needle + QStringLiteral(" in:\n") + text));
    // A successful export names the written path in the status label.
    QVERIFY(find<QLabel>("lbRelStatus")->text().contains(file));
}

void TestReportsPage::exportCsv()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed to read the CSV back");
    QVERIFY(generate(kTwoWeeks));
    QTemporaryDir dir;
    // The access log writes into the temporary folder and is installed globally only around this
    // export.
    AccessLog log(dir.filePath(QStringLiteral("acessos")));
    AccessLog::install(&log);
    m_page->setExportChooser([&](QWidget *) {
        // A typed .csv name with the PDF filter selected: the typed extension wins, so a CSV is
        // written.
        return qMakePair(dir.filePath(QStringLiteral("relatorio.csv")), ReportsPage::pdfFilter());
    });
    m_page->btRelExportarClick();
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    // The export leaves its access-log entry: the file, the format, the calls.
    QVERIFY(log.flush(10000));
    AccessLog::install(nullptr);
    // Entries go to a file named by fileNameFor from today's date; the trimmed contents are parsed
    // as a single JSON object, so the file must hold only this entry.
    QFile month(log.folder() + QLatin1Char('/') + AccessLog::fileNameFor(QDate::currentDate()));
    QVERIFY(month.open(QIODevice::ReadOnly));
    const QJsonObject entry = QJsonDocument::fromJson(month.readAll().trimmed()).object();
    QCOMPARE(entry.value(QLatin1String("acao")).toString(), QStringLiteral("exportacao"));
    QCOMPARE(entry.value(QLatin1String("alvo")).toString(),
             dir.filePath(QStringLiteral("relatorio.csv")));
    const QJsonObject detail = entry.value(QLatin1String("detalhe")).toObject();
    QCOMPARE(detail.value(QLatin1String("formato")).toString(), QStringLiteral("relatorio_csv"));
    // registros equals the report's total call count.
    QCOMPARE(detail.value(QLatin1String("registros")).toInteger(),
             expected(kTwoWeeks).totals.calls);
    QCOMPARE(entry.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));
    const QString json = run(python,
                             { QStringLiteral("-c"), QString::fromLatin1(kReader),
                               dir.filePath(QStringLiteral("relatorio.csv")) });
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    QVERIFY2(!rows.isEmpty(), qPrintable(json));
    // Returns the first CSV row whose first cell matches, or an empty array when none does.
    auto rowOf = [&](const QString &first) {
        for (const QJsonValue &r : rows)
            if (r.toArray().at(0).toString() == first)
                return r.toArray();
        return QJsonArray();
    };
    const ReportData want = expected(kTwoWeeks);
    QCOMPARE(rowOf(QStringLiteral("Ligações")).at(1).toString(),
             QString::number(want.totals.calls));
    QCOMPARE(rowOf(QStringLiteral("Não atendidas")).at(1).toString(),
             QString::number(want.totals.unanswered));
    QCOMPARE(rowOf(QStringLiteral("Tempo total")).at(1).toString(),
             ReportText::duration(want.totals.totalSeconds));
    // Extension rows have six cells, one per table column; the N/B row is found by its text.
    const QJsonArray nb = rowOf(QStringLiteral("N/B"));
    QCOMPARE(nb.size(), 6);
    for (const ExtensionFigures &e : want.extensions)
        if (e.extension == QLatin1String("N/B"))
            QCOMPARE(nb.at(1).toString(), QString::number(e.figures.calls));
    const QJsonArray saturday = rowOf(QStringLiteral("Sáb"));
    // A map row holds the weekday name and then 24 hourly counts; Sáb is map row 6.
    QCOMPARE(saturday.size(), 25);
    for (int h = 0; h < 24; ++h)
        QCOMPARE(saturday.at(h + 1).toString(), QString::number(want.callsMap[6][h]));
}

void TestReportsPage::emptyPeriod()
{
    // April 2026 has no calls, yet the run succeeds and shows zeros rather than failing.
    QVERIFY(generate({ QDate(2026, 4, 1), QDate(2026, 4, 30), {} }));
    QCOMPARE(find<QLabel>("lbRelLigacoes")->text(), QStringLiteral("0"));
    // A share of zero calls is shown as "0 (0,0 %)", so zero calls do not break the percentage.
    QCOMPARE(find<QLabel>("lbRelNaoAtendidas")->text(), QStringLiteral("0 (0,0 %)"));
    QCOMPARE(find<QLabel>("lbRelMedia")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(find<QTableView>("tbRelRamais")->model()->rowCount(), 0);
    QCOMPARE(find<QTableView>("tbRelHoraSemana")->model()->index(3, 10).data().toString(),
             QStringLiteral("0"));
    QVERIFY(
        find<QLabel>("lbRelStatus")->text().contains(QStringLiteral("nenhuma ligação no período")));
    QVERIFY(find<QPushButton>("btGerarRelatorio")->isEnabled());
    // The later date first: said, nothing run.
    const int jobs = m_runner->jobs();
    QVERIFY(!generate({ QDate(2026, 4, 30), QDate(2026, 4, 1), {} }));
    QCOMPARE(m_runner->jobs(), jobs);
    QVERIFY(find<QLabel>("lbRelStatus")->text().contains(QStringLiteral("posterior")));
}

void TestReportsPage::noConnection()
{
    // Listening on an ephemeral local port and then closing it gives a port with nothing
    // listening.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    // Replaces the runner and page from init with ones aimed at the closed port; this page is not
    // shown.
    cleanup();
    m_runner = std::make_unique<WorkerRunner>(fixtureSettings(deadPort));
    m_page = std::make_unique<ReportsPage>(m_runner->runner());
    QVERIFY(!generate(kTwoWeeks));
    QVERIFY2(find<QLabel>("lbRelStatus")->text().startsWith(QStringLiteral("Sem conexão")),
             qPrintable(find<QLabel>("lbRelStatus")->text()));
    // After a failed run the figures show a dash and Exportar is disabled, while Gerar stays
    // enabled for a retry.
    QCOMPARE(find<QLabel>("lbRelLigacoes")->text(), QStringLiteral("—"));
    QVERIFY(find<QPushButton>("btGerarRelatorio")->isEnabled());
    QVERIFY(!find<QPushButton>("btRelExportar")->isEnabled());

    // No worker at all: said the same way.
    ReportsPage alone(ReportsPage::Runner {});
    QSignalSpy finished(&alone, &ReportsPage::reportFinished);
    alone.btGerarRelatorioClick();
    QCOMPARE(finished.size(), 1);
    QVERIFY(alone.findChild<QLabel *>(QStringLiteral("lbRelStatus"))
                ->text()
                .startsWith(QStringLiteral("Sem conexão")));
}

void TestReportsPage::serverLostThenBack()
{
    QVERIFY(generate(kTwoWeeks));
    const int port = DbFixture::port();
    // Stops the server after a good report. The result and status are captured first, and the
    // checks run only after the server is restarted on the same port, so a failed check cannot
    // leave it down for later tests.
    QVERIFY(DbFixture::serverScript({ QStringLiteral("stop"), DbFixture::dir() }));
    const bool ok = generate(kTwoWeeks);
    const QString failure = find<QLabel>("lbRelStatus")->text();
    QVERIFY(DbFixture::serverScript(
        { QStringLiteral("start"), DbFixture::dir(), QString::number(port) }));
    QVERIFY(!ok);
    QVERIFY2(failure.contains(QStringLiteral("banco de dados")), qPrintable(failure));
    QCOMPARE(find<QLabel>("lbRelLigacoes")->text(), QStringLiteral("—"));
    QVERIFY(find<QPushButton>("btGerarRelatorio")->isEnabled());
    // The page is usable again once the server is back.
    QVERIFY(generate(kTwoWeeks));
    QCOMPARE(find<QLabel>("lbRelLigacoes")->text(),
             ReportText::count(expected(kTwoWeeks).totals.calls));
}

QTEST_MAIN(TestReportsPage)
#include "tst_reports_page.moc"
