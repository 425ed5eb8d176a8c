#pragma once

#include "reports/ReportData.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class RecordingsDb;

// The report's statements and their run. Every figure is counted by the
// server (one GROUP BY statement per family of figures); no row of the
// period travels to the client. Widget-free: it runs on the database
// worker's thread.
namespace ReportQuery {

// The statements' shared condition: the period by Registro.Data_Ini and
// the optional extension, as bound parameters.
QString periodCondition(const ReportFilter &filter);
QVariantMap periodValues(const ReportFilter &filter);

ReportBucket bucketFor(const QDate &from, const QDate &to);

QString figuresStatement(const ReportFilter &filter);
QString extensionsStatement(const ReportFilter &filter);
QString mapStatement(const ReportFilter &filter);
QString barsStatement(const ReportFilter &filter);
QString durationsStatement(const ReportFilter &filter);
// The number of recommended indexes the database has.
QString indexStatement();

// Runs every statement; step(done, total) is called after each one.
// Throws VorlanError with a message for the supervisor: no connection,
// the connection lost during the report, or the server's refusal.
ReportData run(RecordingsDb &db, const ReportFilter &filter,
               const std::function<void(int, int)> &step = {});
// The message for a failure that reached the page: run()'s own, or the
// worker's when it could not connect before the job.
QString failureText(const QString &error);

} // namespace ReportQuery
