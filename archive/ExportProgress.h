#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

class QWidget;

// An export's progress. The rows are written on the window's thread, so the
// export hands the window its events at least every 8 ms of work (and every
// 200 rows), well inside a frame. Once the modal dialog shows it handles
// them itself; before that (a short export, or its first half-second) they
// are handled here, all but the user's input, which waits for the end rather
// than reach a list that is being written out.
class ExportProgress final
{
public:
    explicit ExportProgress(QWidget *parent);
    Q_DISABLE_COPY_MOVE(ExportProgress)

    // False once the user has cancelled.
    bool report(int done, int total);

    static constexpr qint64 kSliceNs = 8'000'000;
    static constexpr int kSliceRows = 200;

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_slice;
};
