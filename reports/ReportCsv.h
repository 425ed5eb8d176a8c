#pragma once

#include "reports/ReportData.h"

#include <QString>

// A report as a spreadsheet file, by the grid export's CSV rules: the
// period and figures, the per-extension table and both heat maps, each block
// under a title row and apart from the next by an empty line. Replaces the
// file only whole. Throws VorlanError when it cannot be written.
namespace ReportCsv {

void write(const ReportData &data, const QString &fileName);

} // namespace ReportCsv
