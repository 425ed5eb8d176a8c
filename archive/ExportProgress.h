#pragma once

#include <QProgressDialog>

class QWidget;

// An export's progress, told every 200 rows. Once the modal dialog shows it
// handles the window's events itself; before that (a short export, or its
// first half-second) they are handled here, all but the user's input, which
// waits for the end rather than reach a list that is being written out.
class ExportProgress final
{
public:
    explicit ExportProgress(QWidget *parent);
    Q_DISABLE_COPY_MOVE(ExportProgress)

    // False once the user has cancelled.
    bool report(int done, int total);

private:
    QProgressDialog m_dialog;
};
