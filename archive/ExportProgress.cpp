/*
 * Throttles an export's progress reports. The dialog is updated, and non-input events are pumped,
 * only at row counts or time slices, and the caller learns whether the user cancelled.
 */
#include "archive/ExportProgress.h"

#include <QCoreApplication>

ExportProgress::ExportProgress(QWidget *parent)
    : m_dialog(QStringLiteral("Exportando..."), QStringLiteral("Cancelar"), 0, 0, parent)
{
    m_dialog.setObjectName(QStringLiteral("ExportProgress"));
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_slice.start();
}

bool ExportProgress::report(int done, int total)
{
    // For example, row 400 updates by count, while row 137 updates only once 8 ms have passed
    // since the last update.
    if (done % kSliceRows == 0 || done == total || m_slice.nsecsElapsed() >= kSliceNs) {
        m_dialog.setMaximum(total);
        m_dialog.setValue(done);
        if (done < total && !m_dialog.isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_slice.start();
    }
    return !m_dialog.wasCanceled();
}
