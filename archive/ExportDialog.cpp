/*
 * Runs the export's save dialog and returns the chosen file with whether the CSV filter was
 * picked. An empty file name means the dialog was cancelled.
 */
#include "archive/ExportDialog.h"

#include <QFileDialog>

namespace ExportDialog {

ExportTarget choose(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({ kTxtFilter, kCsvFilter });
    // Reapplied on every filter change: CSV gets ".csv" and the overwrite question, the text
    // filter gets ".ext" and no question.
    auto fitFilter = [&dialog](const QString &filter) {
        const bool csv = filter == kCsvFilter;
        dialog.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("ext"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !csv);
    };
    fitFilter(kTxtFilter);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, fitFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return { dialog.selectedFiles().constFirst(), dialog.selectedNameFilter() == kCsvFilter };
}

} // namespace ExportDialog
