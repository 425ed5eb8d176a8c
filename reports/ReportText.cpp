/*
 * Turns report figures into the Brazilian Portuguese texts shown on the page and in the exports.
 * Counts and percentages go through one shared pt-BR locale, which gives the dot as thousands
 * separator and the comma as decimal mark. Durations, dates and labels are formatted by hand.
 * status assembles the line shown under the page from the filter, the totals, the elapsed time and
 * the flags.
 */
#include "reports/ReportText.h"

#include <QLocale>

namespace ReportText {

namespace {
const QLocale &brazil()
{
    // Built once, on first use, and shared by every call.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}
} // namespace

QString duration(qint64 seconds)
{
    // Negative input reads as 00:00:00. The hours field has at least two digits and grows beyond
    // them; for example, 450187 s gives "125:03:07".
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString count(qint64 n)
{
    return brazil().toString(n);
}

QString share(qint64 part, qint64 whole)
{
    // A zero or negative whole reads as 0 % instead of dividing. For example, 12 of 293 gives 4.1,
    // shown as "12 (4,1 %)".
    const double percent = whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
    return QStringLiteral("%1 (%2 %)").arg(count(part), brazil().toString(percent, 'f', 1));
}

QString date(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QStringList weekdayNames()
{
    // Sunday comes first to match the map's row index, which is DAYOFWEEK minus 1.
    return { QStringLiteral("Dom"), QStringLiteral("Seg"), QStringLiteral("Ter"),
             QStringLiteral("Qua"), QStringLiteral("Qui"), QStringLiteral("Sex"),
             QStringLiteral("Sáb") };
}

QStringList hourNames()
{
    QStringList names;
    for (int h = 0; h < ReportData::kHours; ++h)
        names << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return names;
}

QStringList durationBucketNames()
{
    // Seven names, in the order of the duration buckets 0 to 6 counted by the durations statement.
    return { QStringLiteral("até 30 s"),      QStringLiteral("30 s–1 min"),
             QStringLiteral("1–2 min"),       QStringLiteral("2–5 min"),
             QStringLiteral("5–10 min"),      QStringLiteral("10–20 min"),
             QStringLiteral("mais de 20 min") };
}

QString barLabel(ReportBucket bucket, const TimeBar &bar)
{
    switch (bucket) {
    case ReportBucket::Hour:
        return QStringLiteral("%1").arg(bar.hour, 2, 10, QLatin1Char('0'));
    case ReportBucket::Day:
    case ReportBucket::Week:
        // A week bar is labelled by its first day within the period, which for the first bar may
        // be later than its Monday.
        return bar.from.toString(QStringLiteral("dd/MM"));
    case ReportBucket::Month:
        return bar.from.toString(QStringLiteral("MM/yyyy"));
    }
    return {};
}

QString bucketTitle(ReportBucket bucket)
{
    switch (bucket) {
    case ReportBucket::Hour:
        return QStringLiteral("Hora");
    case ReportBucket::Day:
        return QStringLiteral("Dia");
    case ReportBucket::Week:
        return QStringLiteral("Semana (início)");
    case ReportBucket::Month:
        return QStringLiteral("Mês");
    }
    return {};
}

QString indexHint()
{
    return QStringLiteral("Dica: o banco de dados não tem nenhum dos índices recomendados; "
                          "veja /usr/share/vorlan-client/sql/indices-recomendados.sql.");
}

QString status(const ReportData &data, qint64 milliseconds)
{
    const ReportFilter &f = data.filter;
    QString text = QStringLiteral("Relatório");
    if (!f.extension.isEmpty())
        text += QStringLiteral(" do ramal ") + f.extension;
    text += QStringLiteral(" de %1 a %2: ").arg(date(f.from), date(f.to));
    const qint64 n = data.totals.calls;
    // An empty period gets a sentence of its own, and a single call takes the singular.
    if (n == 0)
        text += QStringLiteral("nenhuma ligação no período");
    else
        text += count(n) + (n == 1 ? QStringLiteral(" ligação") : QStringLiteral(" ligações"));
    // Under a second the hundredths show (a month on an indexed archive).
    text += QStringLiteral(" em %1 s")
                .arg(brazil().toString(double(milliseconds) / 1000.0, 'f',
                                       milliseconds < 1000 ? 2 : 1));
    // Added only when the extensions table was cut at its maximum.
    if (data.extensionsCut)
        text += QStringLiteral(" (a tabela mostra os %1 ramais com mais ligações)")
                    .arg(count(ReportData::kMaxExtensions));
    text += QLatin1Char('.');
    // The hint is added only when the index check found none of the recommended indexes.
    if (!data.hasRecommendedIndex)
        text += QLatin1Char(' ') + indexHint();
    return text;
}

QList<QPair<QString, QString>> figures(const ReportData &data)
{
    const CallFigures &t = data.totals;
    // The order and the captions match the page's summary labels.
    return {
        { QStringLiteral("Ligações"), count(t.calls) },
        { QStringLiteral("Não atendidas"), share(t.unanswered, t.calls) },
        { QStringLiteral("Tempo total"), duration(t.totalSeconds) },
        { QStringLiteral("Média"), duration(t.averageSeconds()) },
        { QStringLiteral("Mais longa"), duration(t.longestSeconds) },
        { QStringLiteral("Sem duração"), count(t.withoutDuration()) },
    };
}

} // namespace ReportText
