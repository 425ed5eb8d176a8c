// The access log's two costs for the window:
// 1. record(): how long an action waits for the log while the worker writes
//    and fdatasync()s every line (goal: never more than 5 ms);
// 2. the viewer: reading a year of entries (about 200,000 in 12 monthly
//    files) into tbAcessos, with the chain checked and the first screen
//    shown (goal: under 1 s), and what it keeps in memory meanwhile.
//    bench_accesslog [entries] [records]
#include "audit/AccessLogIndex.h"
#include "audit/AccessLogModel.h"
#include "core/AccessLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// A year of entries as the writer makes them: the same fields, chained,
// written in bulk (the writer's own fdatasync per line would take hours).
void writeYear(const QString &folder, int entries)
{
    QByteArray previous;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    const qint64 step = qint64(365) * 24 * 3600 * 1000 / entries;
    const char *const actions[]
        = { "pesquisa", "reproducao", "escuta_inicio", "escuta_fim", "exportacao", "comentario" };
    QFile file;
    QString open;
    for (int i = 0; i < entries; ++i) {
        const QDateTime when = start.addMSecs(step * i);
        const QString name = AccessLog::fileNameFor(when.date());
        if (name != open) {
            file.close();
            file.setFileName(folder + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            open = name;
        }
        QJsonObject o {
            { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
            { QStringLiteral("quando"),
              when.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODateWithMs) },
            { QStringLiteral("usuario_so"), QStringLiteral("supervisor%1").arg(i % 4) },
            { QStringLiteral("usuario"), QStringLiteral("SUPERVISOR %1").arg(i % 4) },
            { QStringLiteral("maquina"), QStringLiteral("posto-07") },
            { QStringLiteral("acao"), QLatin1String(actions[i % 6]) },
            { QStringLiteral("alvo"), QStringLiteral("Por Ramal") },
            { QStringLiteral("detalhe"),
              QJsonObject { { QStringLiteral("valor"), QStringLiteral("2002") },
                            { QStringLiteral("data_inicial"), QStringLiteral("2025-03-01") },
                            { QStringLiteral("registros"), i % 500 } } },
            { QStringLiteral("resultado"), QStringLiteral("ok") },
            { QStringLiteral("anterior"), QString::fromLatin1(previous) },
        };
        const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
        previous = AccessLog::lineHash(line);
        file.write(line + '\n');
    }
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? atoi(argv[1]) : 200000;
    const int records = argc > 2 ? atoi(argv[2]) : 2000;
    QTemporaryDir dir;

    // 1. record() against a writer that syncs every line.
    {
        AccessLog log(dir.path() + QStringLiteral("/gravacao"));
        QList<qint64> waits;
        QList<qint64> running;
        QElapsedTimer clock;
        auto threadNs = [] {
            timespec t;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        for (int i = 0; i < records; ++i) {
            const qint64 cpu = threadNs();
            clock.start();
            log.append(QStringLiteral("pesquisa"), QStringLiteral("Por Ramal"),
                       { { QStringLiteral("valor"), QString::number(i) } }, AccessLog::ok());
            waits << clock.nsecsElapsed();
            running << threadNs() - cpu;
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        clock.start();
        log.flush(600000);
        const qint64 drain = clock.elapsed();
        std::sort(waits.begin(), waits.end());
        std::sort(running.begin(), running.end());
        // Wall time includes waiting for a processor on a loaded machine; the
        // thread's own processor time is what the call itself costs.
        std::printf("record(): %d calls, median %.3f ms, p99 %.3f ms, max %.3f ms "
                    "(running: median %.3f ms, max %.3f ms); the worker wrote and synced "
                    "them all %lld ms later\n",
                    records, waits.at(waits.size() / 2) / 1e6,
                    waits.at(waits.size() * 99 / 100) / 1e6, waits.last() / 1e6,
                    running.at(running.size() / 2) / 1e6, running.last() / 1e6,
                    static_cast<long long>(drain));
    }

    // 2. A year in the viewer.
    const QString year = dir.path() + QStringLiteral("/ano");
    QDir().mkpath(year);
    writeYear(year, entries);
    qint64 bytes = 0;
    for (const QString &f : AccessLogIndex::monthFiles(year))
        bytes += QFileInfo(year + QLatin1Char('/') + f).size();
    const long before = residentKb();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        timespec cpu0;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        clock.start();
        AccessLogModel model;
        model.setIndex(
            AccessLogIndex::scan(year, { QDate(2025, 1, 1), QDate(2025, 12, 31), {}, {} }));
        // The first screen, as tbAcessos asks for it.
        for (int r = 0; r < 40; ++r) {
            for (int c = 0; c < AccessLogModel::Count; ++c)
                model.data(model.index(r, c));
        }
        const qint64 all = clock.elapsed();
        timespec cpu1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double cpuMs
            = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        clock.start();
        AccessLogModel filtered;
        filtered.setIndex(AccessLogIndex::scan(year,
                                               { QDate(2025, 6, 1), QDate(2025, 6, 30),
                                                 QStringLiteral("escuta_inicio"),
                                                 QStringLiteral("SUPERVISOR 2") }));
        const qint64 some = clock.elapsed();
        std::printf("viewer, run %d: %d entries (%.1f MB in %lld files), chain %s, listed %d "
                    "in %lld ms with the first screen (%.0f ms of processor); one month, action "
                    "and user: %d in %lld "
                    "ms; resident +%ld KB\n",
                    run + 1, entries, bytes / 1e6,
                    static_cast<long long>(AccessLogIndex::monthFiles(year).size()),
                    model.logIndex().chain().intact ? "intact" : "BROKEN", model.rowCount(),
                    static_cast<long long>(all), cpuMs, filtered.rowCount(),
                    static_cast<long long>(some), residentKb() - before);
    }
    return 0;
}
