#pragma once

#include <QString>

class QWidget;

// What the export's save dialog returned: a file and its type.
struct ExportTarget
{
    QString fileName; // empty when cancelled
    bool csv = false;
};

// SaveDialog1: "*.txt" as designed (default extension ".ext", no question
// on an existing file, since the export appends), or "Planilha CSV (*.csv)",
// which replaces a file and therefore asks first.
namespace ExportDialog {

inline const QString kTxtFilter = QStringLiteral("*.txt");
inline const QString kCsvFilter = QStringLiteral("Planilha CSV (*.csv)");

ExportTarget choose(QWidget *parent);

} // namespace ExportDialog
