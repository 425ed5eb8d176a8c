// Archive benchmark, driven by bench/archive-bench.sh against a private
// server holding a generated archive. One measurement per process, so the
// peak resident size (VmHWM) belongs to that measurement alone.
//   bench_archive search PORT KIND VALUE FROM TO   grid timings and memory
//   bench_archive sql KIND VALUE FROM TO           the statement with literals
//   bench_archive export PORT VALUE FROM TO FILE   export of one extension
//   bench_archive repair DIR MEGABYTES             repair of a large file
#include "archive/RecordingSearch.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "archive/ResultExport.h"
#include "archive/SearchStatement.h"
#include "archive/WaveRepair.h"
#include "core/Escreve.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long vmHwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void report(const char *name, double value, const char *unit)
{
    std::printf("%s=%.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Wall time and the process's CPU time (user+sys), which the load from
// elsewhere on the machine moves far less than the wall time.
class Clocks
{
public:
    Clocks() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuNs();
    }
    double wallMs() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (cpuNs() - m_cpu) / 1e6; }

private:
    static qint64 cpuNs()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const auto ns = [](const timeval &t) {
            return qint64(t.tv_sec) * 1000000000 + t.tv_usec * 1000;
        };
        return ns(usage.ru_utime) + ns(usage.ru_stime);
    }
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

void reportBoth(const char *name, const Clocks &clocks, const char *note)
{
    std::printf("%s=%.1f ms cpu=%.1f ms %s\n", name, clocks.wallMs(), clocks.cpuMs(), note);
    std::fflush(stdout);
}

void connectDb(RecordingsDb &db, const QString &port)
{
    db.setHost(QStringLiteral("127.0.0.1"));
    db.setPort(port.toInt());
    db.setUser(QStringLiteral("vorlan"));
    db.setPassword(QStringLiteral("vorlan"));
    db.setDatabaseName(QStringLiteral("vorlan"));
    db.setTimeoutSeconds(600);
    db.connect();
}

SearchInputs inputs(const QStringList &args, int first)
{
    SearchInputs in;
    in.kind = args.value(first).toInt();
    in.value = args.value(first + 1);
    in.from = QDate::fromString(args.value(first + 2), Qt::ISODate);
    in.to = QDate::fromString(args.value(first + 3), Qt::ISODate);
    in.hora = QStringLiteral("00:00");
    in.hora1 = QStringLiteral("23:59");
    return in;
}

// The statement as the mariadb client must receive it: the bound dates
// written in as literals.
int printSql(const QStringList &args)
{
    const SearchInputs in = inputs(args, 2);
    QString text = SearchStatement::statement(in.kind, in.value);
    const auto quoted = [](const QDate &d) {
        return QLatin1Char('\'') + d.toString(Qt::ISODate) + QLatin1Char('\'');
    };
    text.replace(QStringLiteral(":pInicial"), quoted(in.from));
    text.replace(QStringLiteral(":pFinal"), quoted(in.to));
    QTextStream(stdout) << text << '\n';
    return 0;
}

void paint(QTableView &view)
{
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

int search(const QStringList &args)
{
    RecordingsDb db;
    connectDb(db, args.value(2));
    RecordingsModel model;
    RecordingSearch search(&db, &model, [](const QString &) {});
    QTableView view;
    view.resize(800, 600);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.setModel(&model);
    view.show();
    paint(view);

    QElapsedTimer clock;
    clock.start();
    search.run(inputs(args, 3));
    paint(view);
    const double firstRows = clock.nsecsElapsed() / 1e6;
    model.fetchAllRows();
    // The list arrives here in one go, not in slices between events as in
    // the window: the view's layout of the new rows is part of the whole
    // list, not of the first scroll.
    paint(view);
    const double total = clock.nsecsElapsed() / 1e6;
    const int rows = model.rowCount();

    clock.restart();
    view.scrollToBottom();
    paint(view);
    const double lastScreen = clock.nsecsElapsed() / 1e6;
    clock.restart();
    view.scrollToTop();
    paint(view);
    const double backToTop = clock.nsecsElapsed() / 1e6;

    // A screen read bottom-up, row by row, as a key held on the list would.
    clock.restart();
    for (int row = rows - 1; row >= 0 && row >= rows - 100; --row) {
        for (int c = 0; c < model.columnCount(); ++c)
            model.data(model.index(row, c));
    }
    const double last100 = clock.nsecsElapsed() / 1e6;

    std::printf("rows=%d\n", rows);
    report("first_rows", firstRows, "ms");
    report("total", total, "ms");
    report("last_screen", lastScreen, "ms");
    report("back_to_top", backToTop, "ms");
    report("last_100_rows_read", last100, "ms");
    report("peak_rss", vmHwmKb() / 1024.0, "MB");
    return 0;
}

// Export of one extension over a period, and beside it the floors: the same
// number of lines of the same length, each appended by its own open, write
// and close (through Escreve, and through the bare system calls), and the
// lines built without being written.
int exportRows(const QStringList &args)
{
    RecordingsDb db;
    connectDb(db, args.value(2));
    RecordingsModel model;
    RecordingSearch search(&db, &model, [](const QString &) {});
    // args: PORT VALUE FROM TO FILE, read as a kind-1 search.
    SearchInputs in = inputs(args, 2);
    in.kind = SearchStatement::PorDataRamal;
    const QString fileName = args.value(6);
    Clocks clocks;
    search.run(in);
    model.fetchAllRows();
    const double searchMs = clocks.wallMs();
    const int rows = model.rowCount();
    QFile::remove(fileName);
    // The longest time between two progress calls: the page lets the
    // window handle its events on every 200th.
    QElapsedTimer gapClock;
    qint64 lastCall = 0;
    qint64 longestGap = 0;
    clocks.restart();
    gapClock.start();
    ResultExport::exportAll(model, fileName, [&](int done, int) {
        if (done % 200 == 0) {
            const qint64 now = gapClock.nsecsElapsed();
            longestGap = qMax(longestGap, now - lastCall);
            lastCall = now;
        }
        return true;
    });
    const double exportMs = clocks.wallMs();
    std::printf("rows=%d\n", rows);
    report("search", searchMs, "ms");
    reportBoth("export", clocks, "(goal: under 1000 ms for 100,000 rows)");
    const qint64 fileSize = QFile(fileName).size();

    const QString floorName = fileName + QStringLiteral(".floor");
    const QString line(int(qMax<qint64>(0, fileSize / qMax(1, rows) - 2)), QLatin1Char('x'));
    QFile::remove(floorName);
    clocks.restart();
    for (int row = 0; row < rows; ++row)
        Escreve(line, floorName);
    const double floorMs = clocks.wallMs();
    reportBoth("floor_escreve", clocks, "(the same lines, one Escreve each: open/append/close)");
    report("export_over_floor", exportMs / qMax(0.001, floorMs), "x");
    // The system's own floor: open, write and close with nothing around them.
    const QByteArray floorPath = QFile::encodeName(floorName);
    const QByteArray raw = line.toLatin1() + "\r\n";
    QFile::remove(floorName);
    clocks.restart();
    for (int row = 0; row < rows; ++row) {
        const int fd = ::open(floorPath.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, raw.constData(), size_t(raw.size()));
            ::close(fd);
        }
    }
    reportBoth("floor_posix", clocks, "(open/write/close per line, nothing else)");
    // One write per line on a handle kept open: what is left of the floor
    // once the reopening goes.
    QFile::remove(floorName);
    clocks.restart();
    const int fd = ::open(floorPath.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    for (int row = 0; row < rows && fd >= 0; ++row)
        [[maybe_unused]] const auto written = ::write(fd, raw.constData(), size_t(raw.size()));
    if (fd >= 0)
        ::close(fd);
    reportBoth("floor_write_only", clocks, "(one write per line, the file opened once)");
    // The lines alone, built and not written.
    clocks.restart();
    qsizetype built = 0;
    for (int row = 0; row < rows; ++row)
        built += ResultExport::line(model, row).size();
    reportBoth("lines_only", clocks, built > 0 ? "(every line built, none written)" : "");
    report("longest_gap_between_progress", longestGap / 1e6, "ms");
    report("file_size", fileSize / 1048576.0, "MB");
    report("peak_rss", vmHwmKb() / 1024.0, "MB");
    QFile::remove(floorName);
    return 0;
}

int repair(const QStringList &args)
{
    const QString path = args.value(2) + QStringLiteral("/large.wav");
    const qint64 bytes = args.value(3).toLongLong() * 1024 * 1024;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        QByteArray block(1024 * 1024, char(0xd5));
        for (qint64 done = 0; done < bytes; done += block.size())
            file.write(block);
    }
    QElapsedTimer clock;
    clock.start();
    WaveRepair::repairFile(path);
    const double ms = clock.nsecsElapsed() / 1e6;
    report("file_size", QFile(path).size() / 1048576.0, "MB");
    report("repair", ms, "ms");
    report("peak_rss", vmHwmKb() / 1024.0, "MB");
    QFile::remove(path);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    try {
        if (mode == QLatin1String("search") && args.size() >= 7)
            return search(args);
        if (mode == QLatin1String("sql") && args.size() >= 6)
            return printSql(args);
        if (mode == QLatin1String("export") && args.size() >= 7)
            return exportRows(args);
        if (mode == QLatin1String("repair") && args.size() >= 4)
            return repair(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the head of bench_archive.cpp\n");
    return 2;
}
