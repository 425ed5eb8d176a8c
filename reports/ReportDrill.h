#pragma once

#include "reports/ReportData.h"

#include <QString>
#include <QVariantMap>

// The calls behind one figure of a report, as the condition and ordering
// that follow the search grid's select list and FROM clause, with the
// values it binds. Typed values are always bound, never pasted.
struct ReportDrill
{
    QString condition; // "where ... order by ..."
    QVariantMap values;

    // The calls of one extension of the table (isNull: a NULL ramal).
    static ReportDrill extension(const ReportFilter &filter, const QString &extension, bool isNull);
    // The calls of one weekday (0 Sunday .. 6 Saturday) and hour.
    static ReportDrill cell(const ReportFilter &filter, int weekday, int hour, bool unansweredOnly);
    // The calls of one bar of the calls-over-time chart.
    static ReportDrill bar(const ReportFilter &filter, const TimeBar &bar);
    static ReportDrill unanswered(const ReportFilter &filter);
};
