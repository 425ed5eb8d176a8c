// The reports page in the main window: a double-click on a figure opens
// exactly the calls it counts in the grid of the page "Player", in the
// grid's order, with their count.
#include "app/MainFormRemoteClient.h"
#include "archive/ArchiveSection.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "core/VorlanError.h"
#include "monitor/TDM.h"
#include "reports/ReportsPage.h"
#include "settings/SettingsStore.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/DbFixture.h"
#include "tests/support/DemoStore.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

// One test over the database fixture: it generates a report in the main window and double-clicks
// its figures.
class TestReportsClickThrough final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void figuresOpenTheirCalls();

private:
    QTemporaryDir m_dir;
    QStringList m_errors;
};

void TestReportsClickThrough::initTestCase()
{
    // Stops at once when the database fixture is not running, before any connection is tried.
    QVERIFY2(DbFixture::port() > 0, "the archive_db fixture did not start");
    // Setup failures arrive as VorlanError; catching them turns them into a test failure carrying
    // the error's message.
    try {
        // The admin connection runs the create statements; the loader connection is aimed at
        // kDatabase and fills it.
        RecordingsDb admin(QStringLiteral("admin"));
        DbFixture::aim(admin);
        for (const QString &s : createStatements())
            admin.exec(s);
        RecordingsDb db(QStringLiteral("loader"));
        DbFixture::aim(db, kDatabase);
        load(db);
    } catch (const VorlanError &e) {
        QFAIL(qPrintable(e.message()));
    }
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("config.ini")));
    // Error reports are collected instead of shown, and the test expects none.
    ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
}

void TestReportsClickThrough::figuresOpenTheirCalls()
{
    // The database keys point at the fixture and are written before the window exists, so
    // FormCreate connects there.
    DemoStore()
        .set(QStringLiteral("HostBD"), DbFixture::kHost)
        .set(QStringLiteral("PortaBD"), QString::number(DbFixture::port()))
        .set(QStringLiteral("UserBD"), DbFixture::kUser)
        .set(QStringLiteral("SenhaBD"), DbFixture::kPassword)
        .set(QStringLiteral("NomeBanco"), kDatabase)
        .write();
    TDM dm;
    TMainFormRemoteClient window(&dm);
    QCOMPARE(window.FormCreate(), 16);
    ReportsPage *reports = window.reports();
    // The reports page is the fourth page of the tab widget.
    QCOMPARE(window.pages()->indexOf(reports), 3);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.pages()->setCurrentWidget(reports);
    // The same filter sets the page's period and computes the expected figures and row ids, so
    // both sides use one range.
    const ReportFilter filter { QDate(2026, 3, 1), QDate(2026, 3, 14), {} };
    reports->setPeriod(filter.from, filter.to);
    // The spy exists before the click, so a quick finish is still caught.
    QSignalSpy finished(reports, &ReportsPage::reportFinished);
    QTest::mouseClick(reports->findChild<QPushButton *>(QStringLiteral("btGerarRelatorio")),
                      Qt::LeftButton);
    // Waits up to 60 seconds; on timeout the status label's text becomes the failure message.
    QVERIFY2(finished.wait(60000),
             qPrintable(reports->findChild<QLabel *>(QStringLiteral("lbRelStatus"))->text()));
    // The signal's first argument must be true.
    QVERIFY(finished.first().first().toBool());

    SearchPage *search = window.archive()->searchPage();
    auto *count = search->findChild<QLabel *>(QStringLiteral("lbregistros"));
    // Waits for the search to end, then checks that the Player page is shown, that the grid's ids
    // match in order and that the count label matches their number.
    const auto shown = [&](const QList<int> &want) {
        QTRY_VERIFY_WITH_TIMEOUT(!search->isSearching(), 30000);
        QCOMPARE(window.pages()->currentWidget(), window.archive()->page());
        RecordingsModel *model = search->model();
        // All rows are fetched first, so rowCount covers every row and not only the first batch.
        model->fetchAllRows();
        QList<int> got;
        for (int r = 0; r < model->rowCount(); ++r)
            got << model->value(r, QStringLiteral("id")).toInt();
        QCOMPARE(got, want);
        QCOMPARE(count->text(), QString::number(want.size()));
    };

    // The first extension of the table.
    const ReportData want = expected(filter);
    const ExtensionFigures first = want.extensions.first();
    auto *ramais = reports->findChild<QTableView *>(QStringLiteral("tbRelRamais"));
    // The centre of column 1 in the table's first row.
    const QPoint row = ramais->visualRect(ramais->model()->index(0, 1)).center();
    // The single click selects the row before the double-click opens its calls.
    QTest::mouseClick(ramais->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(ramais->viewport(), Qt::LeftButton, {}, row);
    // The expected rows are those whose ramal is not null and equals the first extension's text.
    shown(ids(filter, [&](const Row &r) {
        return !r.ramal.isNull() && r.ramal.toString() == first.extension;
    }));
    // A failed comparison inside the lambda only leaves the lambda, so the test checks its state
    // here and stops.
    if (QTest::currentTestFailed())
        return;

    // The unanswered calls.
    window.pages()->setCurrentWidget(reports);
    // The double-click lands on the label itself, opening the rows whose path is kUnanswered.
    QTest::mouseDClick(reports->findChild<QLabel *>(QStringLiteral("lbRelNaoAtendidas")),
                       Qt::LeftButton);
    shown(ids(filter, [](const Row &r) { return r.path == kUnanswered; }));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestReportsClickThrough)
#include "tst_reportsclickthrough.moc"
