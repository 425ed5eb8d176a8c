// The reports page on a generated archive, driven by report-bench.sh:
//   bench_reports sql FROM TO            the report's statements with their
//                                        values written in, for the mariadb client
//   bench_reports report PORT FROM TO [RUNS]
//                                        the page "Relatórios" through the
//                                        database worker: time from "Gerar" to
//                                        the figures shown, the window's longest
//                                        stall meanwhile and the resident growth
#include "bench/ProcessStats.h"
#include "database/DatabaseWorker.h"
#include "reports/ReportQuery.h"
#include "reports/ReportsPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {
// The statement with each ":name" replaced by its value as a literal (the
// values here are dates and digits only).
QString literal(QString text, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant &v = it.value();
        const QString value
            = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        text.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(it.key())),
                     QLatin1Char('\'') + value + QLatin1Char('\''));
    }
    return text;
}

int printStatements(const ReportFilter &filter)
{
    QTextStream out(stdout);
    const QVariantMap values = ReportQuery::periodValues(filter);
    for (const QString &s :
         { ReportQuery::figuresStatement(filter), ReportQuery::extensionsStatement(filter),
           ReportQuery::mapStatement(filter), ReportQuery::barsStatement(filter),
           ReportQuery::durationsStatement(filter), ReportQuery::indexStatement() })
        out << literal(s, values) << ";\n";
    return 0;
}

int runReport(int port, const ReportFilter &filter, int runs)
{
    DatabaseWorker worker;
    ConnectionSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.user = settings.password = settings.databaseName = QStringLiteral("vorlan");
    settings.timeoutSeconds = 60;
    worker.setSettings(settings);
    ReportsPage page(
        [&worker](QObject *context, ReportsPage::ShortJob job, ReportsPage::ShortDone done) {
            worker.runShort(context, std::move(job), std::move(done));
        });
    page.resize(1280, 900);
    page.show();
    page.setPeriod(filter.from, filter.to);
    QApplication::processEvents();

    // The window's pulse: the longest gap between 5 ms ticks while a report runs.
    QElapsedTimer pulse;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, pulse.restart()); });
    const long rssBefore = ProcessStats::residentKiB();
    qint64 best = -1;
    for (int run = 0; run < runs; ++run) {
        QEventLoop loop;
        bool ok = false;
        const auto c
            = QObject::connect(&page, &ReportsPage::reportFinished, &loop, [&](bool success) {
                  ok = success;
                  loop.quit();
              });
        QElapsedTimer clock;
        clock.start();
        pulse.start();
        ticker.start();
        page.btGerarRelatorioClick();
        loop.exec();
        ticker.stop();
        QObject::disconnect(c);
        const qint64 ms = clock.elapsed();
        if (!ok) {
            std::fprintf(stderr, "report failed\n");
            return 1;
        }
        best = best < 0 ? ms : std::min(best, ms);
        std::printf("report_run=%.3f s calls=%lld\n", double(ms) / 1000.0,
                    static_cast<long long>(page.report().totals.calls));
    }
    std::printf("report_best=%.3f s window_stall_max=%lld ms rss_growth=%ld KB\n",
                double(best) / 1000.0, static_cast<long long>(longest),
                ProcessStats::residentKiB() - rssBefore);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto date = [&](int i) {
        return QDate::fromString(args.value(i), Qt::ISODate);
    };
    if (args.value(1) == QLatin1String("sql") && args.size() >= 4)
        return printStatements({ date(2), date(3), {} });
    if (args.value(1) == QLatin1String("report") && args.size() >= 5)
        return runReport(args.value(2).toInt(), { date(3), date(4), {} },
                         args.size() > 5 ? args.value(5).toInt() : 3);
    std::fprintf(stderr, "usage: bench_reports sql FROM TO | report PORT FROM TO [RUNS]\n");
    return 2;
}
