/*
 * Builds the report's SQL statements and runs them in a fixed order against one database, filling
 * a ReportData. Every statement shares the same join and the period condition with its bound
 * values. The bucket and its empty bars are fixed from the period before any statement runs, and
 * the bars statement's keys are mapped back onto them. Any failure is rethrown as a VorlanError
 * whose first line names the kind of failure, and failureText recognises messages by that first
 * line.
 */
#include "reports/ReportQuery.h"

#include "core/VorlanError.h"
#include "database/RecordingsDb.h"

#include <QSqlQuery>

namespace ReportQuery {

namespace {

// The inner join counts only calls that have both an integra row and a registro row.
const QString kFrom
    = QStringLiteral(" from (integra inner join registro on integra.id_reg=registro.id) ");
// A comparison that SQL evaluates to 1 or 0, so SUM over it counts the unanswered calls.
const QString kUnanswered = QStringLiteral("registro.path = 'Não Atendida'");
// A duration that reads as h:mm:ss with up to three digits of hours.
const QString kReadable
    = QStringLiteral("integra.duracao REGEXP '^[0-9]{1,3}:[0-5][0-9]:[0-5][0-9]$'");
// Its seconds, by hand: TIME_TO_SEC stops at 838:59:59, below three digits.
const QString kSeconds
    = QStringLiteral("(CAST(SUBSTRING_INDEX(integra.duracao, ':', 1) AS UNSIGNED) * 3600"
                     " + CAST(SUBSTRING(integra.duracao, -5, 2) AS UNSIGNED) * 60"
                     " + CAST(RIGHT(integra.duracao, 2) AS UNSIGNED))");

QString figureColumns()
{
    // Five columns in the order readFigures reads them: calls, unanswered, calls with a readable
    // duration, their total seconds, and the longest. An unreadable duration adds 0 to the total
    // and NULL to MAX. For example, "125:03:07" gives 125*3600 + 3*60 + 7 = 450187 seconds.
    return QStringLiteral("COUNT(*), SUM(%1), SUM(%2), SUM(IF(%2, %3, 0)), MAX(IF(%2, %3, NULL))")
        .arg(kUnanswered, kReadable, kSeconds);
}

qint64 number(const QSqlQuery &q, int column)
{
    return q.value(column).toLongLong(); // NULL (a sum over no row) is 0
}

// first is the column of the call count: 0 for the totals statement, 1 for the extensions
// statement, whose column 0 is the ramal.
CallFigures readFigures(const QSqlQuery &q, int first)
{
    CallFigures f;
    f.calls = number(q, first);
    f.unanswered = number(q, first + 1);
    f.withDuration = number(q, first + 2);
    f.totalSeconds = number(q, first + 3);
    f.longestSeconds = number(q, first + 4);
    return f;
}

// Week keys are the Monday of the call's week, since WEEKDAY counts Monday as 0. Month keys are
// text of the form 'YYYY-MM-01', which barIndex parses as a string.
QString bucketExpression(ReportBucket bucket)
{
    switch (bucket) {
    case ReportBucket::Hour:
        return QStringLiteral("HOUR(registro.hora_ini)");
    case ReportBucket::Day:
        return QStringLiteral("registro.data_ini");
    case ReportBucket::Week:
        return QStringLiteral("registro.data_ini - INTERVAL WEEKDAY(registro.data_ini) DAY");
    case ReportBucket::Month:
        return QStringLiteral("DATE_FORMAT(registro.data_ini, '%Y-%m-01')");
    }
    return {};
}

// Every bar of the period, in order, empty.
QList<TimeBar> emptyBars(const QDate &from, const QDate &to, ReportBucket bucket)
{
    QList<TimeBar> bars;
    if (!from.isValid() || !to.isValid() || to < from)
        return bars;
    // Hour bars all span the whole period and are appended in hour order, so an hour equals its
    // bar's index.
    if (bucket == ReportBucket::Hour) {
        for (int h = 0; h < ReportData::kHours; ++h)
            bars.append({ from, to, h });
        return bars;
    }
    QDate start = from;
    // QDate counts Monday as 1 and Sunday as 7, so a Sunday start moves back 6 days to the Monday.
    if (bucket == ReportBucket::Week)
        start = from.addDays(1 - from.dayOfWeek());
    else if (bucket == ReportBucket::Month)
        start = QDate(from.year(), from.month(), 1);
    while (start <= to) {
        QDate next = start.addDays(1);
        if (bucket == ReportBucket::Week)
            next = start.addDays(7);
        else if (bucket == ReportBucket::Month)
            next = start.addMonths(1);
        // The first and last bars are clipped to the period. For example, a Month bucket starting
        // on the 15th gives a first bar from the 15th to the month's end. The bars stay ordered
        // and contiguous.
        bars.append({ std::max(start, from), std::min(next.addDays(-1), to) });
        start = next;
    }
    return bars;
}

// The bar a bucket key of the bars statement belongs to, or -1.
qsizetype barIndex(const QList<TimeBar> &bars, ReportBucket bucket, const QVariant &key)
{
    if (key.isNull())
        return -1;
    if (bucket == ReportBucket::Hour) {
        const int hour = key.toInt();
        return hour >= 0 && hour < bars.size() ? hour : -1;
    }
    QDate start = key.toDate();
    if (bucket == ReportBucket::Month)
        start = QDate::fromString(key.toString(), QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid())
        return -1;
    // The bars are in order and contiguous: a binary search on their ends.
    const auto it = std::lower_bound(bars.cbegin(), bars.cend(), start,
                                     [](const TimeBar &b, const QDate &d) { return b.to < d; });
    // A key later than the last bar's end has no bar.
    return it == bars.cend() ? -1 : it - bars.cbegin();
}

} // namespace

// Both this and periodValues test the same empty extension, so each placeholder in the text always
// has its value.
QString periodCondition(const ReportFilter &filter)
{
    QString where
        = QStringLiteral("where Registro.Data_Ini >=:pInicial and Registro.Data_Ini <=:pFinal");
    if (!filter.extension.isEmpty())
        where += QStringLiteral(" and integra.ramal =:pRamal");
    return where;
}

QVariantMap periodValues(const ReportFilter &filter)
{
    QVariantMap values { { QStringLiteral("pInicial"), filter.from },
                         { QStringLiteral("pFinal"), filter.to } };
    if (!filter.extension.isEmpty())
        values.insert(QStringLiteral("pRamal"), filter.extension);
    return values;
}

ReportBucket bucketFor(const QDate &from, const QDate &to)
{
    // Examples: a single day gives 1 day and the Hour bucket; a period of 62 days gives Day; 63
    // days gives Week until the period reaches two years. A reversed period gives 0 or fewer days
    // and falls into Hour.
    const qint64 days = from.daysTo(to) + 1;
    if (days <= 1)
        return ReportBucket::Hour;
    if (days <= 62)
        return ReportBucket::Day;
    if (to < from.addYears(2))
        return ReportBucket::Week;
    return ReportBucket::Month;
}

QString figuresStatement(const ReportFilter &filter)
{
    return QStringLiteral("SELECT ") + figureColumns() + kFrom + periodCondition(filter);
}

QString extensionsStatement(const ReportFilter &filter)
{
    // ORDER BY 2 sorts by the call count. The limit asks for one row more than the table shows, so
    // run() can tell that the table was cut.
    return QStringLiteral("SELECT integra.ramal, ") + figureColumns() + kFrom
        + periodCondition(filter)
        + QStringLiteral(" GROUP BY integra.ramal ORDER BY 2 DESC, integra.ramal LIMIT ")
        + QString::number(ReportData::kMaxExtensions + 1);
}

QString mapStatement(const ReportFilter &filter)
{
    // DAYOFWEEK gives 1 to 7; run() shifts it down to 0 to 6.
    return QStringLiteral("SELECT DAYOFWEEK(registro.data_ini), HOUR(registro.hora_ini), "
                          "COUNT(*), SUM(%1)")
               .arg(kUnanswered)
        + kFrom + periodCondition(filter) + QStringLiteral(" GROUP BY 1, 2");
}

QString barsStatement(const ReportFilter &filter)
{
    // The bucket is derived from the same period as run()'s data.bucket, so the keys match the
    // bars built by emptyBars.
    return QStringLiteral("SELECT %1, COUNT(*), SUM(%2)")
               .arg(bucketExpression(bucketFor(filter.from, filter.to)), kUnanswered)
        + kFrom + periodCondition(filter) + QStringLiteral(" GROUP BY 1");
}

QString durationsStatement(const ReportFilter &filter)
{
    // The bucket boundaries are 30, 60, 120, 300, 600 and 1200 seconds, in the order of
    // ReportText::durationBucketNames. For example, 95 s falls into bucket 2. Only readable
    // durations are counted.
    return QStringLiteral("SELECT CASE WHEN %1 < 30 THEN 0 WHEN %1 < 60 THEN 1 WHEN %1 < 120 "
                          "THEN 2 WHEN %1 < 300 THEN 3 WHEN %1 < 600 THEN 4 WHEN %1 < 1200 "
                          "THEN 5 ELSE 6 END, COUNT(*)")
               .arg(kSeconds)
        + kFrom + periodCondition(filter) + QStringLiteral(" and ") + kReadable
        + QStringLiteral(" GROUP BY 1");
}

QString indexStatement()
{
    // An index helps when the column leads it.
    return QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
        "AND SEQ_IN_INDEX = 1 AND ((LOWER(TABLE_NAME) = 'registro' AND LOWER(COLUMN_NAME) = "
        "'data_ini') OR (LOWER(TABLE_NAME) = 'integra' AND LOWER(COLUMN_NAME) IN ('id_reg', "
        "'ramal')))");
}

namespace {

enum class Failure { NoConnection, Lost, Refused };

QString failureHead(Failure failure)
{
    switch (failure) {
    case Failure::NoConnection:
        return QStringLiteral("Sem conexão com o banco de dados: o relatório não foi gerado.");
    case Failure::Lost:
        return QStringLiteral("A conexão com o banco de dados caiu durante o relatório: "
                              "nada foi mostrado. Gere o relatório de novo.");
    case Failure::Refused:
        return QStringLiteral("O banco de dados recusou o relatório.");
    }
    return {};
}

[[noreturn]] void fail(Failure failure, const QString &reason)
{
    // The first line is the failure's head and the rest is the reason. failureText depends on this
    // layout when it matches by prefix.
    throw VorlanError(failureHead(failure) + QStringLiteral("\n") + reason.trimmed());
}

} // namespace

QString failureText(const QString &error)
{
    // A message that already starts with one of the heads passes unchanged.
    for (Failure f : { Failure::NoConnection, Failure::Lost, Failure::Refused })
        if (error.startsWith(failureHead(f)))
            return error;
    // Any other message, such as a connection error raised before the job ran, gets the
    // no-connection head.
    return failureHead(Failure::NoConnection) + QStringLiteral("\n") + error.trimmed();
}

ReportData run(RecordingsDb &db, const ReportFilter &filter,
               const std::function<void(int, int)> &step)
{
    if (!db.isConnected()) {
        try {
            // A connection is attempted only when there is none. Its failure is reported as no
            // connection, before any statement runs.
            db.connect();
        } catch (const VorlanError &e) {
            fail(Failure::NoConnection, e.message());
        }
    }
    ReportData data;
    data.filter = filter;
    // The bucket and its bars are set before any statement runs, so a period without calls still
    // has its full axis of zero bars.
    data.bucket = bucketFor(filter.from, filter.to);
    data.bars = emptyBars(filter.from, filter.to, data.bucket);
    const QVariantMap values = periodValues(filter);
    constexpr int kSteps = 6;
    int done = 0;
    auto exec = [&](const QString &text, const QVariantMap &v) {
        try {
            return db.exec(text, v);
        } catch (const VorlanError &e) {
            // A server that still answers refused the statement itself;
            // one that does not is gone (exec has already tried to reconnect).
            bool answers = true;
            try {
                db.exec(QStringLiteral("SELECT 1"));
            } catch (const VorlanError &) {
                answers = false;
            }
            // done counts the finished statements. A server that stops answering during the first
            // statement is therefore reported as no connection, and one that stops later as lost.
            fail(answers ? Failure::Refused : (done == 0 ? Failure::NoConnection : Failure::Lost),
                 e.message());
        }
    };
    auto next = [&] {
        if (step)
            step(++done, kSteps);
        else
            ++done;
    };

    QSqlQuery q = exec(figuresStatement(filter), values);
    // An aggregate without GROUP BY returns one row. Without a row, the totals keep their
    // defaults.
    if (q.next())
        data.totals = readFigures(q, 0);
    next();

    q = exec(extensionsStatement(filter), values);
    while (q.next()) {
        // The extra row requested by the LIMIT stops the loop and marks the table as cut.
        if (data.extensions.size() == ReportData::kMaxExtensions) {
            data.extensionsCut = true;
            break;
        }
        const QVariant ramal = q.value(0);
        // The NULL flag is kept so that a drill can select ramal IS NULL.
        data.extensions.append({ ramal.toString(), ramal.isNull(), readFigures(q, 1) });
    }
    next();

    q = exec(mapStatement(filter), values);
    while (q.next()) {
        // Shifted so that Sunday is row 0, the order of ReportText::weekdayNames.
        const int day = q.value(0).toInt() - 1;
        const QVariant hourValue = q.value(1);
        const int hour = hourValue.toInt();
        // A NULL date or time, or a stored time past 23:59:59, has no cell.
        if (q.value(0).isNull() || hourValue.isNull() || day < 0 || day >= ReportData::kWeekdays
            || hour < 0 || hour >= ReportData::kHours)
            continue;
        data.callsMap[day][hour] = number(q, 2);
        data.unansweredMap[day][hour] = number(q, 3);
    }
    next();

    q = exec(barsStatement(filter), values);
    while (q.next()) {
        // Rows whose key is NULL, unparsable or outside the bars are skipped.
        const qsizetype i = barIndex(data.bars, data.bucket, q.value(0));
        if (i < 0)
            continue;
        data.bars[i].calls += number(q, 1);
        data.bars[i].unanswered += number(q, 2);
    }
    next();

    q = exec(durationsStatement(filter), values);
    while (q.next()) {
        const int bucket = q.value(0).toInt();
        // Only bucket indexes within the durations array are stored.
        if (bucket >= 0 && bucket < ReportData::kDurationBuckets)
            data.durations[bucket] = number(q, 1);
    }
    next();

    q = exec(indexStatement(), {});
    // True when at least one of the checked columns leads an index.
    data.hasRecommendedIndex = q.next() && number(q, 0) > 0;
    next();
    return data;
}

} // namespace ReportQuery
