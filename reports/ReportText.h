#pragma once

#include "reports/ReportData.h"

#include <QString>
#include <QStringList>

// The texts a report shows and exports, in Brazilian Portuguese.
namespace ReportText {

// hh:mm:ss; the hours may pass 24 ("125:03:07").
QString duration(qint64 seconds);
// "1.234"
QString count(qint64 n);
// "12 (4,1 %)"
QString share(qint64 part, qint64 whole);
QString date(const QDate &day);

// "Dom" .. "Sáb", Sunday first; "00" .. "23".
QStringList weekdayNames();
QStringList hourNames();
// "até 30 s" .. "mais de 20 min"
QStringList durationBucketNames();
// The label under one bar of the calls-over-time chart, and its axis title.
QString barLabel(ReportBucket bucket, const TimeBar &bar);
QString bucketTitle(ReportBucket bucket);

// "Relatório de 01/12/2026 a 13/12/2026: 1.234 ligações em 0,4 s", with the
// hint to the index script when the database has none of them.
QString status(const ReportData &data, qint64 milliseconds);
QString indexHint();

// The figures as label and value, in the order the page shows them.
QList<QPair<QString, QString>> figures(const ReportData &data);

} // namespace ReportText
