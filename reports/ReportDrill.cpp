/*
 * Builds the condition, ordering and bound values that select the calls behind one report figure.
 * Each factory adds one clause, with its parameters, to ReportQuery's period condition.
 */
#include "reports/ReportDrill.h"

#include "reports/ReportQuery.h"

namespace {
const QString kOrder = QStringLiteral(" order by registro.data_ini,Registro.hora_ini,Registro.id");

// The extra clause goes between the period condition and the fixed ordering. The extra values are
// merged over the period's, so a key in more replaces the same key.
ReportDrill make(const ReportFilter &filter, const QString &extra, QVariantMap more = {})
{
    ReportDrill drill { ReportQuery::periodCondition(filter) + extra + kOrder,
                        ReportQuery::periodValues(filter) };
    drill.values.insert(more);
    return drill;
}
} // namespace

ReportDrill ReportDrill::extension(const ReportFilter &filter, const QString &extension,
                                   bool isNull)
{
    // The report's own extension filter, if any, names the same extension.
    ReportFilter all = filter;
    // Cleared so the period condition adds no ramal clause of its own next to the one added here.
    all.extension.clear();
    if (isNull)
        return make(all, QStringLiteral(" and integra.ramal is null"));
    return make(all, QStringLiteral(" and integra.ramal =:pRamal"),
                { { QStringLiteral("pRamal"), extension } });
}

ReportDrill ReportDrill::cell(const ReportFilter &filter, int weekday, int hour,
                              bool unansweredOnly)
{
    QString extra = QStringLiteral(
        " and DAYOFWEEK(registro.data_ini) =:pDiaSemana and HOUR(registro.hora_ini) =:pHora");
    if (unansweredOnly)
        extra += QStringLiteral(" and registro.path = 'Não Atendida'");
    // DAYOFWEEK counts 1 for Sunday up to 7 for Saturday, so weekday 0 binds 1.
    return make(
        filter, extra,
        { { QStringLiteral("pDiaSemana"), weekday + 1 }, { QStringLiteral("pHora"), hour } });
}

ReportDrill ReportDrill::bar(const ReportFilter &filter, const TimeBar &bar)
{
    ReportFilter days = filter;
    days.from = bar.from;
    days.to = bar.to;
    // Hour bars carry the whole period as their dates, so only their hour narrows them; day, week
    // and month bars are matched by their own dates alone.
    if (bar.hour < 0)
        return make(days, {});
    return make(days, QStringLiteral(" and HOUR(registro.hora_ini) =:pHora"),
                { { QStringLiteral("pHora"), bar.hour } });
}

ReportDrill ReportDrill::unanswered(const ReportFilter &filter)
{
    return make(filter, QStringLiteral(" and registro.path = 'Não Atendida'"));
}
