#pragma once

#include "reports/ReportData.h"

#include <QImage>
#include <QString>

// A report as one A4 PDF through Qt's own writer: the period, the figures,
// both charts (as pictures) and both tables, all text selectable. Replaces
// the file only whole. Throws VorlanError when it cannot be written.
namespace ReportDocument {

QString html(const ReportData &data);
void writePdf(const ReportData &data, const QImage &dayChart, const QImage &durationChart,
              const QString &fileName);

} // namespace ReportDocument
