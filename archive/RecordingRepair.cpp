/*
 * Runs WaveRepair::repairRecording on a pool thread through QtConcurrent and hands its Result back
 * through finished(); m_running is set by start() and cleared in the watcher's handler, so a
 * second start() is refused while a repair runs.
 */
#include "archive/RecordingRepair.h"

#include "core/ErrorReport.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace {
RecordingRepair::Result repair(const QString &storedPath, const QString &recordingsDirectory)
{
    RecordingRepair::Result result;
    // A std::exception from the repair becomes the Result's error text instead of leaving the pool
    // thread, and the outcome keeps its default NothingThere.
    try {
        result.outcome = WaveRepair::repairRecording(storedPath, recordingsDirectory);
    } catch (const std::exception &failure) {
        result.error = ErrorReport::textOf(failure);
    }
    return result;
}
} // namespace

RecordingRepair::RecordingRepair(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFutureWatcher<Result>(this))
{
    // m_running is cleared before finished() is emitted, so a slot connected to it may call
    // start() again at once.
    connect(m_watcher, &QFutureWatcher<Result>::finished, this, [this] {
        m_running = false;
        Q_EMIT finished(m_watcher->result());
    });
}

// A repair still running finishes on its own: it holds only its two paths.
RecordingRepair::~RecordingRepair() = default;

bool RecordingRepair::start(const QString &storedPath, const QString &recordingsDirectory)
{
    if (m_running)
        return false;
    m_running = true;
    m_watcher->setFuture(QtConcurrent::run(&repair, storedPath, recordingsDirectory));
    return true;
}
