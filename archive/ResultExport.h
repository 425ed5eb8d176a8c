#pragma once

#include <QString>
#include <functional>

class RecordingsModel;

// Button10Click without the dialog: one ";"-separated line per row of the
// result list, appended to the file one line at a time, each by its own write
// as the row is reached. A line that cannot be written is lost alone and the
// walk goes on (see LineAppender); the lines lost are counted for the end.
namespace ResultExport {

struct Outcome
{
    // The last row reached (the list's new current row), -1 when none.
    int last = -1;
    int linesNotWritten = 0;
    QString firstFailure;

    bool failed() const { return linesNotWritten > 0; }
    // What the user is told once at the end of a failed export.
    QString message(const QString &fileName) const;
};

// The line of one row; a NULL column is written as one blank.
QString line(const RecordingsModel &model, int row);

// Writes every row; progress(done, total) may return false to stop.
// Throws VorlanError when there is no result list.
Outcome exportAll(RecordingsModel &model, const QString &fileName,
                  const std::function<bool(int, int)> &progress = {});

} // namespace ResultExport
