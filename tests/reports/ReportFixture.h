/*
 * Builds a fixed, deterministic set of call rows, writes them into a fresh MariaDB database
 * through the recorder's own schema scripts, and works out from the same rows the report and the
 * drill-down id lists that the database should produce. A test first runs createStatements() on a
 * connection to another database, then load() on a connection to the new one. expected() and ids()
 * need no database and read only rows(). inFilter(), seconds() and weekday() hold the rules that
 * both sides must agree on: inclusive dates, an exact extension match, h:mm:ss durations and
 * Sunday as day 0.
 */
#pragma once

#include "database/RecordingsDb.h"
#include "reports/ReportData.h"
#include "tests/support/DbFixture.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <map>

// A small archive with what a report must get right: rows on every weekday
// and on both sides of midnight, NULL and unreadable durations, durations
// past TIME's range, unanswered calls, a NULL extension, rows just outside
// the period, rows of other years and rows that the inner join leaves out.
// The expected figures are computed here from the rows, in C++, without SQL.
namespace ReportFixture {

// Name of the database that createStatements() drops and recreates.
inline const QString kDatabase = QStringLiteral("vorlan_reports");
// Path value that marks a call as unanswered; any other path counts as answered.
inline const QString kUnanswered = QStringLiteral("Não Atendida");

// One call as the fixture knows it: a registro row and the integra row that shares its id.
struct Row
{
    int id;
    QDate date;
    QTime time;
    QVariant ramal; // null: NULL
    // Raw duration text as stored; it may be NULL or unreadable (see seconds()).
    QVariant duracao;
    QString path;
};

// Returns the same rows on every call, with ids 1 to 56 in insertion order: 47 generated over 14
// days, then 9 hand-written edge cases.
inline QList<Row> rows()
{
    QList<Row> out;
    int id = 0;
    // Each row takes entry id % 18, so every value recurs across the days. The list holds the
    // edges of the duration buckets in expected() (29/30 s, 19:59/20:00) and texts that seconds()
    // rejects.
    const QList<QVariant> durations {
        QStringLiteral("00:01:05"),   QStringLiteral("00:00:29"),
        QStringLiteral("00:00:30"),   QStringLiteral("00:19:59"),
        QStringLiteral("00:20:00"),   QVariant(QMetaType(QMetaType::QString)),
        QStringLiteral("abc"),        QStringLiteral("1:02:03"),
        QStringLiteral("00:60:00"),   QStringLiteral("0:00:5"),
        QStringLiteral("125:03:07"),  QStringLiteral("00:04:59"),
        QStringLiteral("00:09:59"),   QStringLiteral("00:01:59"),
        QStringLiteral(""),           QStringLiteral("00:00:59"),
        QStringLiteral("1234:00:00"), QStringLiteral("00:02:00"),
    };
    const QStringList ramais { QStringLiteral("2001"), QStringLiteral("2002"),
                               QStringLiteral("2003"), QStringLiteral("N/B") };
    const QDate first(2026, 3, 1); // a Sunday
    for (int day = 0; day < 14; ++day) {
        // Between 2 and 5 calls a day (day % 4 + 2), 47 over the two weeks.
        for (int k = 0; k < day % 4 + 2; ++k) {
            ++id;
            // Spreads the hours over the day; for example, day 3 with k 2 gives 05:26:34.
            const QTime time((day * 5 + k * 7) % 24, (k * 13) % 60, (k * 17) % 60);
            // About one row in five is unanswered, for example day 0 k 0 and day 5 k 0.
            const QString path = (day * 3 + k) % 5 == 0
                ? kUnanswered
                : QStringLiteral("D:\\Gravacoes\\2026\\%1.wav").arg(id);
            // The extension rotates with day + k, so "N/B" appears alongside the numbers.
            out.append({ id, first.addDays(day), time, ramais.at((day + k) % 4),
                         durations.at(id % durations.size()), path });
        }
    }
    // Appends each edge case with the next id after the generated rows.
    auto add = [&](QDate d, QTime t, QVariant ramal, QVariant duracao, QString path) {
        out.append({ ++id, d, t, ramal, duracao, path });
    };
    const QString s2001 = QStringLiteral("2001");
    const QString path = QStringLiteral("D:\\Gravacoes\\x.wav");
    // This row and the next one straddle midnight between Thursday and Friday.
    add({ 2026, 3, 5 }, { 23, 59, 59 }, s2001, QStringLiteral("00:03:00"), path);
    add({ 2026, 3, 6 }, { 0, 0, 0 }, s2001, QStringLiteral("00:03:00"), kUnanswered);
    // NULL extension, which expected() keeps apart from the empty string.
    add({ 2026, 3, 9 }, { 10, 0, 0 }, QVariant(QMetaType(QMetaType::QString)),
        QStringLiteral("00:00:10"), path);
    // 900 hours, which seconds() still reads, giving 3240000.
    add({ 2026, 3, 10 }, { 11, 0, 0 }, QStringLiteral("2002"), QStringLiteral("900:00:00"), path);
    // This row and the next one lie one day outside 2026-03-01..2026-03-14.
    add({ 2026, 2, 28 }, { 23, 59, 59 }, s2001, QStringLiteral("00:01:00"), path);
    add({ 2026, 3, 15 }, { 0, 0, 0 }, s2001, QStringLiteral("00:01:00"), kUnanswered);
    // Rows in other years and in January, reached only by the longer periods of the tests.
    add({ 2024, 6, 10 }, { 9, 30, 0 }, QStringLiteral("2003"), QStringLiteral("00:07:00"),
        kUnanswered);
    add({ 2025, 1, 20 }, { 14, 0, 0 }, s2001, QStringLiteral("00:00:45"), path);
    add({ 2026, 1, 12 }, { 8, 0, 0 }, QStringLiteral("2002"), QStringLiteral("00:30:00"), path);
    return out;
}

// A fresh database of that name, run on a connection to another one.
inline QStringList createStatements()
{
    return { QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDatabase),
             QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(kDatabase) };
}

// The statements of one of the scripts in scripts/mariadb.
inline QStringList scriptStatements(const QString &name)
{
    // The scripts directory comes from the environment variable; if it is unset, the path becomes
    // "/" followed by the name.
    QFile f(qEnvironmentVariable("VORLAN_TEST_DB_SCRIPTS") + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return { QStringLiteral("missing script ") + name }; // fails loudly
    QString body;
    // Whole-line comments starting with "--" are dropped before splitting, so a ';' inside them
    // cannot cut a statement.
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            body += line + QLatin1Char('\n');
    QStringList out;
    // Splits on every ';' and keeps the non-empty trimmed pieces.
    for (const QString &statement : body.split(QLatin1Char(';'))) {
        // The connection already speaks UTF-8.
        if (!statement.trimmed().isEmpty()
            && !statement.trimmed().startsWith(QLatin1String("SET NAMES")))
            out << statement.trimmed();
    }
    return out;
}

// Loads the rows, on a connection to the fresh database, into the recorder's
// schema, with two extra rows the join drops.
inline void load(RecordingsDb &db)
{
    // The base schema first, then the script that adds the busy column to registro, which the
    // inserts below fill.
    for (const QString &statement : scriptStatements(QStringLiteral("schema.sql"))
             + scriptStatements(QStringLiteral("schema-busy-registro.sql")))
        db.exec(statement);
    for (const Row &r : rows()) {
        // The time goes in as HH:mm:ss text, and every third id is busy 'SIM', the rest 'NÃO'. The
        // integra row below reuses the same id, with ramal and duracao bound as values so that a
        // NULL stays NULL.
        db.exec(
            QStringLiteral("INSERT INTO registro (id, data_ini, hora_ini, path, busy) VALUES "
                           "(:id, :d, :t, :p, :b)"),
            { { QStringLiteral("id"), r.id },
              { QStringLiteral("d"), r.date },
              { QStringLiteral("t"), r.time.toString(QStringLiteral("HH:mm:ss")) },
              { QStringLiteral("p"), r.path },
              { QStringLiteral("b"), r.id % 3 ? QStringLiteral("NÃO") : QStringLiteral("SIM") } });
        db.exec(QStringLiteral("INSERT INTO integra (id_reg, ramal, duracao, numero) VALUES "
                               "(:id, :r, :du, '1199')"),
                { { QStringLiteral("id"), r.id },
                  { QStringLiteral("r"), r.ramal },
                  { QStringLiteral("du"), r.duracao } });
    }
    // A registro without integra and an integra without registro.
    db.exec(QStringLiteral("INSERT INTO registro (id, data_ini, hora_ini, path) VALUES "
                           "(9000, '2026-03-03', '10:00:00', 'Não Atendida')"));
    // Neither this row nor registro 9000 above appears in rows(), so expected() never counts them.
    // Row 9000 is unanswered and falls inside the two weeks, so it would change the unanswered
    // figures if the join let it through.
    db.exec(QStringLiteral(
        "INSERT INTO integra (id_reg, ramal, duracao) VALUES (9001, '2001', '00:05:00')"));
}

inline bool inFilter(const Row &r, const ReportFilter &f)
{
    // Dates are inclusive at both ends. An empty extension keeps every row; otherwise the text
    // must match exactly and a NULL extension never matches, so the typed quote matches no row.
    return r.date >= f.from && r.date <= f.to
        && (f.extension.isEmpty() || (!r.ramal.isNull() && r.ramal.toString() == f.extension));
}

// -1 when the duration does not read as h:mm:ss.
inline qint64 seconds(const QVariant &duracao)
{
    // Hours take one to three digits, minutes and seconds 00 to 59. "1:02:03" gives 3723 and
    // "125:03:07" gives 450187, while "00:60:00", "0:00:5", "1234:00:00", "" and "abc" give -1.
    static const QRegularExpression readable(
        QStringLiteral("^([0-9]{1,3}):([0-5][0-9]):([0-5][0-9])$"));
    if (duracao.isNull())
        return -1;
    const auto m = readable.match(duracao.toString());
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60
        + m.captured(3).toLongLong();
}

inline void count(CallFigures &f, const Row &r)
{
    // Every row counts as a call, but only readable durations add to withDuration, the total and
    // the longest.
    ++f.calls;
    f.unanswered += r.path == kUnanswered;
    const qint64 s = seconds(r.duracao);
    if (s >= 0) {
        ++f.withDuration;
        f.totalSeconds += s;
        f.longestSeconds = std::max(f.longestSeconds, s);
    }
}

inline int weekday(const QDate &d)
{
    // QDate numbers Monday 1 through Sunday 7.
    return d.dayOfWeek() % 7; // Sunday 0
}

// The report the rows make, worked out row by row.
inline ReportData expected(const ReportFilter &f)
{
    ReportData e;
    e.filter = f;
    // Inclusive day count: 2026-03-01..2026-03-14 gives 14.
    const qint64 days = f.from.daysTo(f.to) + 1;
    // One day goes by hour, up to 62 days by day, under two years by week, and longer by month.
    // 2026-01-12..2026-03-14 is 62 days (Day), while starting 01-11 makes 63 (Week). Starting
    // 2024-03-15 the end falls before 2026-03-15 (Week); starting 2024-03-14 it does not (Month).
    e.bucket = days == 1            ? ReportBucket::Hour
        : days <= 62                ? ReportBucket::Day
        : f.to < f.from.addYears(2) ? ReportBucket::Week
                                    : ReportBucket::Month;
    if (e.bucket == ReportBucket::Hour) {
        // 24 bars on the single day, one per hour.
        for (int h = 0; h < 24; ++h)
            e.bars.append({ f.from, f.from, h });
    } else {
        for (QDate d = f.from; d <= f.to; d = d.addDays(1)) {
            // The first bar always starts at from; later bars start on each day, each Monday or
            // each 1st of the month. So the first and last week or month bars can be partial: a
            // weekly period from Sunday 2026-01-11 opens with a one-day bar.
            const bool starts = e.bars.isEmpty() || e.bucket == ReportBucket::Day
                || (e.bucket == ReportBucket::Week && d.dayOfWeek() == 1)
                || (e.bucket == ReportBucket::Month && d.day() == 1);
            if (starts)
                e.bars.append({ d, d });
            // Stretches the open bar to cover d.
            e.bars.last().to = d;
        }
    }
    // The key is (not null, text): a NULL extension gets {false, ""}, which stays separate from an
    // empty extension and sorts before any text.
    std::map<std::pair<bool, QString>, CallFigures> perExtension;
    for (const Row &r : rows()) {
        if (!inFilter(r, f))
            continue;
        count(e.totals, r);
        count(perExtension[{ !r.ramal.isNull(), r.ramal.toString() }], r);
        // Weekday/hour grid, with Sunday as row 0.
        e.callsMap[weekday(r.date)][r.time.hour()] += 1;
        e.unansweredMap[weekday(r.date)][r.time.hour()] += r.path == kUnanswered;
        for (TimeBar &b : e.bars) {
            // A negative hour means the bar covers whole days.
            if (r.date >= b.from && r.date <= b.to && (b.hour < 0 || b.hour == r.time.hour())) {
                ++b.calls;
                b.unanswered += r.path == kUnanswered;
            }
        }
        const qint64 s = seconds(r.duracao);
        if (s >= 0) {
            // The bucket is the number of limits at or below s, from 0 to 6: 29 s goes to 0, 30 s
            // to 1, 1199 s to 5, and 1200 s and 900 hours both go to 6.
            const qint64 limits[] { 30, 60, 120, 300, 600, 1200 };
            int bucket = 0;
            while (bucket < 6 && s >= limits[bucket])
                ++bucket;
            ++e.durations[bucket];
        }
    }
    // isNull is the inverse of the key's first member.
    for (const auto &[key, figures] : perExtension)
        e.extensions.append({ key.second, !key.first, figures });
    // Most calls first, then by extension, NULL before any text.
    std::stable_sort(e.extensions.begin(), e.extensions.end(),
                     [](const ExtensionFigures &a, const ExtensionFigures &b) {
                         if (a.figures.calls != b.figures.calls)
                             return a.figures.calls > b.figures.calls;
                         if (a.isNull != b.isNull)
                             return a.isNull;
                         return a.extension < b.extension;
                     });
    return e;
}

// The ids of the rows for which keep() holds, in the grid's order.
template<typename Keep> QList<int> ids(const ReportFilter &f, Keep keep)
{
    // Sorted by date, time and id, the order in which the drill-down list is compared.
    QList<Row> picked;
    for (const Row &r : rows())
        if (inFilter(r, f) && keep(r))
            picked << r;
    std::sort(picked.begin(), picked.end(), [](const Row &a, const Row &b) {
        return std::tie(a.date, a.time, a.id) < std::tie(b.date, b.time, b.id);
    });
    QList<int> out;
    for (const Row &r : picked)
        out << r.id;
    return out;
}

} // namespace ReportFixture
