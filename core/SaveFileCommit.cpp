/*
 * Flushes the save file, forces its bytes to disk with fsync, or _commit on Windows, and only then
 * lets QSaveFile rename it over the target. It cancels at the first failure.
 */
#include "core/SaveFileCommit.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace SaveFileCommit {

QString commit(QSaveFile &file)
{
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
#ifdef Q_OS_WIN
    const int synced = ::_commit(file.handle());
#else
    const int synced = ::fsync(file.handle());
#endif
    if (synced != 0) {
        // errno is read right after the sync call, before another call can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace SaveFileCommit
